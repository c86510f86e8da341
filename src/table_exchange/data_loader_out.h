/* The result export: the result tables the request writes, then RES_MESSAGE. */
#ifndef ZDL_DATA_LOADER_OUT_H
#define ZDL_DATA_LOADER_OUT_H

#include "io_adapters.h"

struct request;
struct workflow_manager;

/* Capacity of the descriptor array that export_response_data fills. Its list can choose up to ten
   result tables, and RES_MESSAGE is always added after them, so at most eleven entries are used. */
#define MAX_TABLES 255

/* Writes the result tables that the options turn on as one group, and writes RES_MESSAGE last,
   outside that group. It checks terminate_flg after each table. */
void export_response_data(request *r, workflow_manager *wm);
/* RES_MESSAGE alone, for the fatal stop. */
void export_res_message(workflow_manager *wm);
/* Fills the caller's descriptor from the RES_MESSAGE template and returns it, so the call can be
   passed straight to io_export_table. */
io_table_info *init_exp_res_message(io_table_info *info);
/* Writes one row for each error the request's handler holds. A missing delivery is written as -1,
   and a missing product or geography as an empty string. */
void exp_res_message(void *context, zdl_table *handle, io_table_info *info);

/* The result tables' descriptors and row functions; every row function
 * empties its table before its first row. */
io_table_info *init_exp_res_pack_total(io_table_info *info);
/* Also sets each pack's in_result, which the later pack tables read, so it must come before them
   in export_response_data's list. */
void exp_res_pack_total(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_pack_geo_qty(io_table_info *info);
void exp_res_pack_geo_qty(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_prod_geo_size_qty(io_table_info *info);
void exp_res_prod_geo_size_qty(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_opt_objective_value(io_table_info *info);
void exp_res_opt_objective_value(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_pack(io_table_info *info);
void exp_res_pack(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_pack_hier(io_table_info *info);
void exp_res_pack_hier(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_pack_geo_constr(io_table_info *info);
void exp_res_pack_geo_constr(void *context, zdl_table *handle, io_table_info *info);
/* These and the cluster table run when run_pss or run_plk is set; the size-need table runs under
   run_lkd. */
io_table_info *init_exp_res_prod_geo_profile(io_table_info *info);
void exp_res_prod_geo_profile(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_profile_cluster_contrib(io_table_info *info);
void exp_res_profile_cluster_contrib(void *context, zdl_table *handle, io_table_info *info);
io_table_info *init_exp_res_store_size_need(io_table_info *info);
void exp_res_store_size_need(void *context, zdl_table *handle, io_table_info *info);

#endif
