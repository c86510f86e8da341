/*
 * The profile and size-need result tables: which profile cluster each
 * style got at each store (or the eligible ones of a size-set lookup), the
 * size shares of those clusters, and the needs per store and SKU that
 * profile apply produced.
 */
#include "base.h"
#include "data_loader_out.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery_walk.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

static const io_table_info exp_res_prod_geo_profile_template = {
    "RES_PROD_GEO_PROFILE",
    11,
    {"DELIVERY_ID", "PROD_ID", "GEO_ID", "PROFILE_ID", "CLUSTER_ID", "TOTAL_SCORE", "START_DT", "END_DT",
     "NEAR_MATCH_FLG", "STORE_CATEGORY", "REQUEST_ID"},
    exp_res_prod_geo_profile,
    {0}};

static const io_table_info exp_res_profile_cluster_contrib_template = {
    "RES_PROFILE_CLUSTER_CONTRIB",
    7,
    {"DELIVERY_ID", "PROD_ID", "PROFILE_ID", "CLUSTER_ID", "SRC_SIZE_CD", "CONTRIB_PCT", "REQUEST_ID"},
    exp_res_profile_cluster_contrib,
    {0}};

static const io_table_info exp_res_store_size_need_template = {
    "RES_STORE_SIZE_NEED",
    7,
    {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SRC_SIZE_CD", "SKU_PROD_ID", "SIZE_NEED_QTY", "REQUEST_ID"},
    exp_res_store_size_need,
    {0}};

IO_TABLE_INFO_INIT(init_exp_res_prod_geo_profile, exp_res_prod_geo_profile_template)

IO_TABLE_INFO_INIT(init_exp_res_profile_cluster_contrib, exp_res_profile_cluster_contrib_template)

IO_TABLE_INFO_INIT(init_exp_res_store_size_need, exp_res_store_size_need_template)

/* The plans of a style in one delivery, in the order both profile tables
 * walk them: by store category for a size-set lookup, else store by store
 * over the requested store-style deliveries. */
typedef void (*plan_visitor)(request *r, delivery *d, style *st, store *s, profile_plan *plan, void *state);

static void visit_plans(request *r, delivery *d, style *st, plan_visitor visit, void *state)
{
    if (r->options->run_pss) {
        style_delivery *sd = style_get_delivery(st, d);
        if (!sd) return;
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, sd->profile_plans_by_store_cat);
        while (it.has_next) {
            hash_map_entry *e = it.next(&it);
            array_list *plans = static_cast<array_list *>(e->value);
            for (int i = 0; i < plans->items_size; ++i)
                visit(r, d, st, nullptr, GET_ARRAY_LIST(plans->items, profile_plan *, i), state);
        }
        return;
    }
    for (int si = 0; si < r->stores_size; ++si) {
        store *s = GET_ARRAY_LIST(r->stores, store *, si);
        store_style *ss = store_get_style(s, st);
        store_style_delivery *ssd = ss ? store_style_get_delivery(ss, d) : nullptr;
        if (!ssd || !ssd->requested) continue;
        for (int i = 0; i < ssd->profile_plans_size; ++i)
            visit(r, d, st, s, GET_ARRAY_LIST(ssd->profile_plans, profile_plan *, i), state);
    }
}

/* ---- RES_PROD_GEO_PROFILE ---- */

struct profile_rows {
    zdl_table *handle;
    io_table_info *info;
    const char *top_geo_id;
};

static void write_profile_row(request *r, delivery *d, style *st, store *s, profile_plan *plan, void *state)
{
    profile_rows *rows = static_cast<profile_rows *>(state);
    profile_cluster *pc = profile_plan_get_cluster(plan);
    /* A plan the lookup never gave a cluster names no profile to report. */
    if (!pc) return;
    profile *p = pc->profile;
    const char *cat = profile_get_store_cat_nm(p);
    zdl_table *handle = rows->handle;
    io_table_info *info = rows->info;
    io_set_int(handle, info, 0, d->id);
    io_set_string(handle, info, 1, style_get_prod_id(st));
    io_set_string(handle, info, 2, s ? store_get_geo_id(s) : rows->top_geo_id);
    io_set_int(handle, info, 3, p->id);
    io_set_int(handle, info, 4, pc->id);
    io_set_double(handle, info, 5, profile_plan_get_score(plan));
    io_set_int(handle, info, 6, p->start_dt);
    io_set_int(handle, info, 7, p->end_dt);
    io_set_int(handle, info, 8, profile_plan_get_near_match_flg(plan));
    io_set_string(handle, info, 9, cat ? cat : "");
    io_set_int(handle, info, 10, r->id);
    io_write_row(handle);
}

void exp_res_prod_geo_profile(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    geo *top = request_get_geo_by_sk(r, r->options->top_geo_sk);
    profile_rows rows = {handle, info, top ? top->id : ""};
    for (int di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        for (int ti = 0; ti < r->styles_size; ++ti)
            visit_plans(r, d, GET_ARRAY_LIST(r->styles, style *, ti), write_profile_row, &rows);
    }
}

/* ---- RES_PROFILE_CLUSTER_CONTRIB ---- */

struct contrib_rows {
    zdl_table *handle;
    io_table_info *info;
    array_list written; /* the clusters written for this style delivery */
    int failed;         /* a size could not be named: no more rows */
};

/* The size code the buyer knows for a cluster's standard size: the style's
 * own SKU of that size, or a code the size translations give. -1 when the
 * style cannot name the size. */
static int64_t cluster_size_code(request *r, style *st, int64_t std_size_cd)
{
    int use_std = r->options->use_std_size_cd == 1;
    sku *k = style_get_sku_by_std_size(st, std_size_cd, 0);
    if (k) return use_std ? sku_get_std_size(k) : sku_get_src_size(k);
    if (use_std) return std_size_cd;
    return request_get_any_src_size_cd(r, style_get_product(st), std_size_cd);
}

static void write_cluster_rows(request *r, delivery *d, style *st, store *, profile_plan *plan, void *state)
{
    contrib_rows *rows = static_cast<contrib_rows *>(state);
    profile_cluster *pc = profile_plan_get_cluster(plan);
    if (!pc || rows->failed) return;
    /* Many stores choose the same cluster; its shares are written once. */
    if (INDEX_ARRAY_LIST(rows->written.items, pc) >= 0) return;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, pc->size_pcts);
    while (it.has_next) {
        profile_cluster_size *pcs = static_cast<profile_cluster_size *>(it.next(&it)->value);
        if (!pcs->requested) continue;
        int64_t size_cd = pcs->size;
        if (!r->options->run_pss) {
            size_cd = cluster_size_code(r, st, pcs->size);
            if (size_cd == -1) {
                /* The run stops at the export's check right after this
                 * table, once the table is closed and RES_MESSAGE can be
                 * written. */
                log_message(r->error_handler, 617, MSG_FATAL, {pc->profile->id, static_cast<long long>(pcs->size)});
                rows->failed = 1;
                return;
            }
        }
        io_set_int(rows->handle, rows->info, 0, d->id);
        io_set_string(rows->handle, rows->info, 1, style_get_prod_id(st));
        io_set_int(rows->handle, rows->info, 2, pc->profile->id);
        io_set_int(rows->handle, rows->info, 3, pc->id);
        io_set_double(rows->handle, rows->info, 4, static_cast<double>(size_cd));
        /* The share as the library gave it: -1 for one not given, which
         * the steps counted as 0. */
        io_set_double(rows->handle, rows->info, 5, pcs->contrib_pct);
        io_set_int(rows->handle, rows->info, 6, r->id);
        io_write_row(rows->handle);
    }
    ADD_ARRAY_LIST(rows->written.items, pc);
}

void exp_res_profile_cluster_contrib(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    for (int di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        for (int ti = 0; ti < r->styles_size; ++ti) {
            style *st = GET_ARRAY_LIST(r->styles, style *, ti);
            if (!style_get_delivery(st, d)) continue;
            contrib_rows rows = {handle, info, {}, 0};
            NEW_ARRAY_LIST(rows.written.items, 10, profile_cluster *, 0, r->pool);
            visit_plans(r, d, st, write_cluster_rows, &rows);
            DELETE_ARRAY_LIST(rows.written.items);
            if (rows.failed) return;
        }
    }
}

/* ---- RES_STORE_SIZE_NEED ---- */

void exp_res_store_size_need(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
        delivery *d = w.delivery;
        store *s = w.store;
        for (int ki = 0; ki < s->store_skus_size; ++ki) {
            store_sku *ss = GET_ARRAY_LIST(s->store_skus, store_sku *, ki);
            sku *k = ss->sku;
            /* The virtual SKU's row stands for the actual SKUs under it. */
            if (!k->is_virtual_sku && k->virtual_sku) continue;
            store_sku_delivery *sskud = store_sku_get_delivery(ss, d);
            if (!sskud) continue;
            if (!store_sku_deliv_get_requested(sskud) && !(store_sku_deliv_get_need(sskud) > 0)) continue;
            io_set_int(handle, info, 0, d->id);
            io_set_string(handle, info, 1, style_get_prod_id(sku_get_style(k)));
            io_set_string(handle, info, 2, store_get_geo_id(s));
            io_set_double(handle, info, 3, static_cast<double>(sku_get_src_size(k)));
            io_set_string(handle, info, 4, k->is_virtual_sku ? "" : sku_get_product_id(k));
            io_set_double(handle, info, 5, store_sku_deliv_get_need(sskud));
            io_set_int(handle, info, 6, r->id);
            io_write_row(handle);
        }
    }
}
