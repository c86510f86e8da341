/*
 * The input readers: one descriptor constructor (init_imp_*) and one row
 * function (imp_*) per input table, plus the checks that follow the option
 * tables.
 */
#ifndef ZDL_DATA_LOADER_IN_H
#define ZDL_DATA_LOADER_IN_H

#include "io_adapters.h"

struct options;
struct request;

/* Option tables; the row functions' context is the options record. */
io_table_info *init_imp_global_setting(io_table_info *info);
io_table_info *init_imp_data_lvl(io_table_info *info);
io_table_info *init_imp_attributes(io_table_info *info);
io_table_info *init_imp_store_cats(io_table_info *info);
void imp_global_setting(void *context, zdl_table *handle, io_table_info *info);
void imp_data_lvl(void *context, zdl_table *handle, io_table_info *info);
void imp_attributes(void *context, zdl_table *handle, io_table_info *info);
void imp_store_cats(void *context, zdl_table *handle, io_table_info *info);
/* -1.0 for an empty or unconvertible text, else its number. */
double qenatof(const char *text);
/* Checks the option values, replaces bad ones and fills defaults. */
void validate_options(options *o);

/* Request tables; the context is the request. */
io_table_info *init_imp_request(io_table_info *info);
io_table_info *init_imp_req_output_tables(io_table_info *info);
io_table_info *init_imp_suppress_message(io_table_info *info);
void imp_request(void *context, zdl_table *handle, io_table_info *info);
void imp_req_output_tables(void *context, zdl_table *handle, io_table_info *info);
void imp_suppress_message(void *context, zdl_table *handle, io_table_info *info);

#endif
