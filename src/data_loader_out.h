/* The result export: the result tables the request writes, then RES_MESSAGE. */
#ifndef ZDL_DATA_LOADER_OUT_H
#define ZDL_DATA_LOADER_OUT_H

#include "io_adapters.h"

struct request;
struct workflow_manager;

#define MAX_TABLES 255

void export_response_data(request *r, workflow_manager *wm);
/* RES_MESSAGE alone, for the fatal stop. */
void export_res_message(workflow_manager *wm);
io_table_info *init_exp_res_message(io_table_info *info);
void exp_res_message(void *context, zdl_table *handle, io_table_info *info);

#endif
