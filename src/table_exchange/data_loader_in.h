/*
 * The input readers: one descriptor constructor (init_imp_*) and one row
 * function (imp_*) per input table, plus the checks that follow the option
 * tables.
 */
#ifndef ZDL_DATA_LOADER_IN_H
#define ZDL_DATA_LOADER_IN_H

#include "io_adapters.h"
#include "request.h"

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

/* ---- hierarchy, delivery, attribute, need, size and inventory tables ---- */
struct sku;
struct style;

/* Hierarchy, delivery and attribute tables; the context is the request. */
io_table_info *init_imp_delivery(io_table_info *info);
io_table_info *init_imp_size_translation(io_table_info *info);
io_table_info *init_imp_products(io_table_info *info);
io_table_info *init_imp_product_hierarchy(io_table_info *info);
io_table_info *init_imp_geos(io_table_info *info);
io_table_info *init_imp_geography_hierarchy(io_table_info *info);
io_table_info *init_imp_product_attr(io_table_info *info);
io_table_info *init_imp_requested_product_attr(io_table_info *info);
io_table_info *init_imp_profile_relevant_attr(io_table_info *info);
io_table_info *init_imp_store_cat(io_table_info *info);
void imp_delivery(void *context, zdl_table *handle, io_table_info *info);
void imp_size_translation(void *context, zdl_table *handle, io_table_info *info);
void imp_products(void *context, zdl_table *handle, io_table_info *info);
void imp_product_hierarchy(void *context, zdl_table *handle, io_table_info *info);
void imp_geos(void *context, zdl_table *handle, io_table_info *info);
void imp_geography_hierarchy(void *context, zdl_table *handle, io_table_info *info);
void imp_product_attr(void *context, zdl_table *handle, io_table_info *info);
void imp_requested_product_attr(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_relevant_attr(void *context, zdl_table *handle, io_table_info *info);
void imp_store_cat(void *context, zdl_table *handle, io_table_info *info);
/* The record a key cell names (io_get_key), or null: a cell that names
 * nothing reaches no record, whatever keys the records have. Inline: a
 * need row looks up three. */
inline struct product *imp_product_named(request *r, io_key key)
{
    return key.names ? request_get_product_by_sk(r, key.sk()) : nullptr;
}
inline struct geo *imp_geo_named(request *r, io_key key)
{
    return key.names ? request_get_geo_by_sk(r, key.sk()) : nullptr;
}
inline struct sku *imp_sku_named(request *r, io_key key)
{
    return key.names ? request_get_sku_by_sk(r, key.sk()) : nullptr;
}
inline struct delivery *imp_delivery_named(request *r, io_key key)
{
    return key.names ? request_get_delivery(r, key.sk()) : nullptr;
}
inline struct delivery_type *imp_delivery_type_named(request *r, io_key key)
{
    return key.names ? request_get_delivery_type_by_id(r, key.sk()) : nullptr;
}

/* Need, size and inventory tables; the context is the request. */
io_table_info *init_imp_prod_geo(io_table_info *info);
io_table_info *init_imp_req_prod_size(io_table_info *info);
io_table_info *init_imp_store_size_need(io_table_info *info);
/* Gives back the memory the need reader kept for one import of its table. */
void end_imp_store_size_need(request *r, io_table_info *info);
io_table_info *init_imp_inventory(io_table_info *info);
io_table_info *init_imp_inventory_fact(io_table_info *info);
io_table_info *init_imp_future_receipts(io_table_info *info);
void imp_prod_geo(void *context, zdl_table *handle, io_table_info *info);
void imp_req_prod_size(void *context, zdl_table *handle, io_table_info *info);
void imp_store_size_need(void *context, zdl_table *handle, io_table_info *info);
void imp_inventory(void *context, zdl_table *handle, io_table_info *info);
void imp_inventory_fact(void *context, zdl_table *handle, io_table_info *info);
void imp_future_receipts(void *context, zdl_table *handle, io_table_info *info);
/* The SKU lists of every style and the store-SKU delivery lists of every
 * store delivery, once every table that adds store-SKU deliveries is read. */
void populate_sku_array_lists(request *r);
/* Names a virtual SKU after the size a request row asked for:
 * "<style id> size <code>". */
void imp_rename_virtual_sku(sku *k, style *st, int64_t size_cd);

/* ---- pack, DC-store, constraint and cost tables; data validation ---- */
struct workflow_manager;
struct pack;
struct sku;
struct store_delivery;

/* Pack and DC-store tables; the context is the request. */
io_table_info *init_imp_dc_store(io_table_info *info);
io_table_info *init_imp_pack(io_table_info *info);
io_table_info *init_imp_pack_hier(io_table_info *info);
io_table_info *init_imp_prod_dc_store(io_table_info *info);
void imp_dc_store(void *context, zdl_table *handle, io_table_info *info);
void imp_pack(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_hier(void *context, zdl_table *handle, io_table_info *info);
void imp_prod_dc_store(void *context, zdl_table *handle, io_table_info *info);
/* Makes sure the store delivery carries the SKU (unrequested when it did
 * not); 1 when it already had a requested store SKU delivery of it. */
int reconcile_pack_skus_at_stores(request *r, struct sku *s, struct store_delivery *sd);
/* The style records last looked up for a store delivery. */
struct settled_style_memo {
    struct store_delivery *sd;
    struct style *st;
    struct store_style *sst;
    struct store_style_delivery *here; /* sst's record of sd's delivery */
};
/* What reconcile_pack_skus_at_stores would return without changing
 * anything, or -1 when the call has work to do. Once 0 or 1, the answer
 * holds while packs are assigned to stores: that pass only adds the
 * records it reads (never replaces or drops one), and a store SKU
 * delivery's requested flag is set when it is made. memo (zero-filled, or
 * null) is for a run of calls that adds nothing in between: SKUs of one
 * style in a row share the style's lookups. */
int reconcile_settled_answer(struct sku *k, struct store_delivery *sd, settled_style_memo *memo);
void assign_packs_to_stores(request *r, struct pack *p, struct store_delivery *sd);
void assign_packs_to_dcs(request *r);
void validate_packs_are_fully_specified(request *r);

/* Pack master data (PACK_DM, PACK_PROD) and pack groups. */
io_table_info *init_imp_pack_dm_create(io_table_info *info);
io_table_info *init_imp_pack_dm(io_table_info *info);
io_table_info *init_imp_pack_prod_create(io_table_info *info);
io_table_info *init_imp_pack_prod(io_table_info *info);
io_table_info *init_imp_pack_pack_group(io_table_info *info);
io_table_info *init_imp_pack_group_setting(io_table_info *info);
void imp_pack_dm_create(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_dm(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_prod_create(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_prod(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_pack_group(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_group_setting(void *context, zdl_table *handle, io_table_info *info);
void lookup_default_pack_definitions(request *r, struct workflow_manager *wm);
void populate_pack_sku_array_lists(request *r);
void read_default_handling_costs(request *r, struct workflow_manager *wm);

/* Constraint tables. */
io_table_info *init_imp_sku_store_min(io_table_info *info);
io_table_info *init_imp_pack_type_constr(io_table_info *info);
io_table_info *init_imp_pack_geo_constr(io_table_info *info);
io_table_info *init_imp_order_qty_constr(io_table_info *info);
void imp_sku_store_min(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_type_constr(void *context, zdl_table *handle, io_table_info *info);
void imp_pack_geo_constr(void *context, zdl_table *handle, io_table_info *info);
void imp_order_qty_constr(void *context, zdl_table *handle, io_table_info *info);
void read_pack_constr_data(request *r, struct workflow_manager *wm);
/* Imports REQ_PACK_GEO_COST, finding the packs of a row's id through an index. */
void read_pack_geo_costs(request *r, struct workflow_manager *wm);

/* Cost and penalty tables. */
io_table_info *init_imp_pack_geo_cost(io_table_info *info);
io_table_info *init_imp_prod_geo_mismatch(io_table_info *info);
io_table_info *init_imp_zandrel_prod_geo_setting(io_table_info *info);
io_table_info *init_imp_prod_geo_cost(io_table_info *info);
io_table_info *init_imp_prod_geo_cost_rate(io_table_info *info);
io_table_info *init_imp_zandrel_prod_geo_cost_rate(io_table_info *info);
void imp_pack_geo_cost(void *context, zdl_table *handle, io_table_info *info);
void imp_prod_geo_mismatch(void *context, zdl_table *handle, io_table_info *info);
void imp_zandrel_prod_geo_setting(void *context, zdl_table *handle, io_table_info *info);
void imp_prod_geo_cost(void *context, zdl_table *handle, io_table_info *info);
void imp_prod_geo_cost_rate(void *context, zdl_table *handle, io_table_info *info);
void imp_zandrel_prod_geo_cost_rate(void *context, zdl_table *handle, io_table_info *info);

/* The checks and defaults after every table is read. */
void perform_data_validation(request *r);

/* Pack recommendation tables; the context is the request. */
struct store_sku_delivery;
io_table_info *init_imp_packrec_delivery_type(io_table_info *info);
io_table_info *init_imp_packrec_setting(io_table_info *info);
io_table_info *init_imp_packrec_inner(io_table_info *info);
io_table_info *init_imp_packrec_geo_cost(io_table_info *info);
void imp_packrec_delivery_type(void *context, zdl_table *handle, io_table_info *info);
void imp_packrec_setting(void *context, zdl_table *handle, io_table_info *info);
void imp_packrec_inner(void *context, zdl_table *handle, io_table_info *info);
void imp_packrec_geo_cost(void *context, zdl_table *handle, io_table_info *info);
/* The settings of a style agree across the deliveries of its type (622). */
void validate_delivery_types_for_pack_rec(request *r);
/* Sizes common to the styles of shared-configuration settings (624, 625). */
void validate_sizes_for_shared_pack_configs(request *r);
/* Files every recommended style's store SKU deliveries under its subsetting
 * attribute value in each store delivery. */
void read_pack_constraint_data_for_packrec(request *r);
/* The store delivery's store SKU delivery of the SKU, made when missing. */
struct store_sku_delivery *reconcile_pack_rec_skus_at_stores(request *r, struct sku *k, struct store_delivery *sd);

/* ---- profile tables ---- */
struct store_style_delivery;
struct profile_plan;

/* Profile library, lookup weights, profiles chosen in advance and
 * request-specific shares; the context is the request. */
io_table_info *init_imp_profiles(io_table_info *info);
io_table_info *init_imp_profile_attrs(io_table_info *info);
io_table_info *init_imp_profile_cluster(io_table_info *info);
io_table_info *init_imp_profile_cluster_contrib(io_table_info *info);
/* After the library's shares are read: a cluster whose shares add up to no
 * number keeps as not given (519) each share too large for any sum. */
void end_imp_profile_cluster_contrib(request *r);
io_table_info *init_imp_prod_geo_profile(io_table_info *info);
io_table_info *init_imp_req_profile_cluster_contrib(io_table_info *info);
io_table_info *init_imp_profile_score(io_table_info *info);
io_table_info *init_imp_profile_score_setting(io_table_info *info);
void imp_profiles(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_attrs(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_cluster(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_cluster_contrib(void *context, zdl_table *handle, io_table_info *info);
void imp_prod_geo_profile(void *context, zdl_table *handle, io_table_info *info);
void imp_req_profile_cluster_contrib(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_score(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_score_setting(void *context, zdl_table *handle, io_table_info *info);
/* Checks each store-style delivery's requested sizes against its profile
 * and gives a single-size delivery without a plan its one-size profile. */
void validate_size_sets(request *r);
/* The plan that covers a SKU the store did not request: the delivery's
 * first plan, or a new one on the style's profile -1, cluster 0; the SKU's
 * size gets an unrequested share of 0 when its cluster has none. */
struct profile_plan *create_profile_for_unrequested_prod(request *r, struct store_style_delivery *ssd,
                                                         struct sku *k);

/* ---- profile apply settings ---- */

/* REQ_PROFILE_APPLY_SETTING (the request's own) and PROFILE_APPLY_SETTING
 * (defaults for what the request left unset); the context is the request. */
io_table_info *init_imp_profile_apply_setting(io_table_info *info);
io_table_info *init_imp_profile_apply_defaults(io_table_info *info);
void imp_profile_apply_setting(void *context, zdl_table *handle, io_table_info *info);
void imp_profile_apply_defaults(void *context, zdl_table *handle, io_table_info *info);

#endif
