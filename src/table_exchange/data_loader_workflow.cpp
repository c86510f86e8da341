#include "data_loader_workflow.h"

#include <cmath>

#include "base.h"
#include "data_loader_in.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "workflow_manager_record.h"

/* ---- requested sizes to SKUs ---- */

/* The store's record of the SKU in this delivery, made and registered when
 * the size is the first to ask for it, and tied to its store-style delivery. */
static void attach_requested_sku(store *s, store_delivery *sd, store_style_delivery *ssd, sku *k, delivery *d)
{
    store_sku *ssku = store_get_sku(s, k);
    if (!ssku) ssku = store_add_sku(s, k);
    store_sku_delivery *sskud = store_sku_get_delivery(ssku, d);
    if (!sskud) {
        sskud = store_sku_add_delivery(ssku, d);
        store_deliv_add_sku(sd, sskud);
        store_style_delivery_add_sku(ssd, sskud);
    }
    sskud->store_style_delivery = ssd;
}

/* One requested size of a store-style delivery. `reported` holds the sizes
 * already reported for this style with 475. */
static void resolve_requested_size(request *r, style *st, store *s, store_delivery *sd, store_style_delivery *ssd,
                                   delivery *d, int64_t z, array_list *reported)
{
    options *o = r->options;
    product *sp = style_get_product(st);
    sku *k;
    if (o->use_std_size_cd == 1) {
        k = style_get_sku_by_std_size(st, z, 0);
        if (k) sku_set_std_size(k, z);
    } else {
        k = style_get_sku_by_src_size(st, z);
    }
    if (!k) {
        log_detailed_message(r->error_handler, 432, sp, s->geo, d, MSG_FATAL,
                             {static_cast<long long>(z), sp->id, d->id, o->src_size_attr});
        xpslog("DEBUG: SKUs for Style %s:", sp->id);
        for (int32_t i = 0; i < st->actual_skus_size; ++i) sku_dump_debug(GET_ARRAY_LIST(st->actual_skus, sku *, i));
        return;
    }
    /* Two sizes that land on one SKU: the SKU keeps the first, and the
     * planner hears of the later one once per style. */
    if (o->use_std_size_cd == 0 && k->req_src_size_cd != -1 && k->req_src_size_cd != z &&
        INDEX_ARRAY_LIST(reported->items, &z) < 0) {
        int64_t std_size = request_get_size_translation(r, sp, z);
        log_detailed_message(r->error_handler, 475, sp, s->geo, d, MSG_WARNING,
                             {sp->id, static_cast<long long>(std_size), static_cast<long long>(k->req_src_size_cd)});
        ADD_ARRAY_LIST(reported->items, &z);
    }
    if (k->req_src_size_cd == -1) sku_set_req_src_size(k, z);
    if (k->is_virtual_sku) {
        imp_rename_virtual_sku(k, st, z);
        for (int32_t i = 0; i < k->actual_skus_size; ++i) {
            sku *a = GET_ARRAY_LIST(k->actual_skus, sku *, i);
            if (a->req_src_size_cd == -1) sku_set_req_src_size(a, z);
        }
    }
    attach_requested_sku(s, sd, ssd, k, d);
    if (k->is_virtual_sku) {
        for (int32_t i = 0; i < k->actual_skus_size; ++i)
            attach_requested_sku(s, sd, ssd, GET_ARRAY_LIST(k->actual_skus, sku *, i), d);
    }
}

void resolve_requested_sizes(request *r)
{
    array_list reported;
    NEW_ARRAY_LIST(reported.items, 15, int64_t, 1, r->pool);
    for (int32_t i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        reported.items_size = 0;
        for (int32_t j = 0; j < r->stores_size; ++j) {
            store *s = GET_ARRAY_LIST(r->stores, store *, j);
            if (!store_get_style(s, st)) continue;
            for (int32_t n = 0; n < r->deliveries_size; ++n) {
                delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, n);
                store_delivery *sd = store_get_delivery(s, d);
                if (!sd) continue;
                store_style_delivery *ssd = store_deliv_get_style(sd, st);
                if (!ssd || ssd->requested_sizes_size == 0) continue;
                for (int32_t m = 0; m < ssd->requested_sizes_size; ++m) {
                    int64_t z = GET_ARRAY_LIST(ssd->requested_sizes, int64_t, m);
                    resolve_requested_size(r, st, s, sd, ssd, d, z, &reported);
                }
            }
        }
    }
    DELETE_ARRAY_LIST(reported.items);
}

/* ---- style-delivery minimums from store needs ---- */

void force_allocation_qty_to_store_needs(request *r)
{
    if (trace >= 1) xpslog("Force Allocation Quantity to Sum of Store Quantities...");
    for (int32_t n = 0; n < r->deliveries_size; ++n) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, n);
        for (int32_t i = 0; i < r->styles_size; ++i) {
            style *st = GET_ARRAY_LIST(r->styles, style *, i);
            int32_t sum = 0;
            for (int32_t j = 0; j < r->stores_size; ++j) {
                store *s = GET_ARRAY_LIST(r->stores, store *, j);
                store_style *ss = store_get_style(s, st);
                store_style_delivery *ssd = ss ? store_style_get_delivery(ss, d) : nullptr;
                if (!ssd) continue;
                /* Whole units at every step: each store's fraction is
                 * dropped as it is added, as the allocation counts it. */
                double total = sum + store_style_delivery_get_need(ssd);
                if (!std::isfinite(total) || total >= 2147483648.0 || total <= -2147483649.0) continue;
                sum = static_cast<int32_t>(total);
            }
            if (sum <= 0) continue;
            style_delivery *sd = style_get_delivery(st, d);
            if (!sd) sd = style_add_delivery(st, d);
            ZDL_ASSERT(sd != 0);
            if (sum > style_delivery_get_order_min(sd)) style_delivery_set_order_min(sd, sum);
            int max = style_delivery_get_order_max(sd);
            if (max >= 0 && max < sum) {
                style_delivery_set_order_max(sd, -1);
                log_message(r->error_handler, 688, MSG_WARNING, {sum, style_get_prod_id(st), d->id});
            }
        }
    }
}

/* ---- needs no plan can count ---- */

/* Every count a plan keeps of a style in a delivery (a store's units of it,
 * a DC's inners and outers of its packs, the style's total) is a 32-bit
 * count at most as large as the units of the style that all stores of the
 * delivery receive. */
#define STYLE_UNITS_LIMIT 2147483647.0
#define MSG_STYLE_NEEDS_BEYOND_COUNTS 374

void refuse_needs_beyond_counts(request *r)
{
    options *o = r->options;
    const char *column = o->run_lkd ? "STORE_SUMMARY_NEED_QTY" : "SIZE_NEED_QTY";
    const char *table = o->run_lkd ? "REQ_PROD_GEO" : "REQ_STORE_SIZE_NEED";
    uint64_t bytes = sizeof(double) * static_cast<uint64_t>(r->deliveries_size > 0 ? r->deliveries_size : 1);
    double *totals = static_cast<double *>(BASE_MALLOC(r->pool, bytes));
    for (int32_t i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        for (int32_t n = 0; n < r->deliveries_size; ++n) totals[n] = 0.0;
        for (int32_t j = 0; j < r->stores_size; ++j) {
            store_style *ss = store_get_style(GET_ARRAY_LIST(r->stores, store *, j), st);
            if (!ss) continue;
            for (int32_t n = 0; n < r->deliveries_size; ++n) {
                store_style_delivery *ssd = store_style_get_delivery(ss, GET_ARRAY_LIST(r->deliveries, delivery *, n));
                double need = ssd ? store_style_delivery_get_need(ssd) : 0.0;
                if (need > 0.0) totals[n] += need;
            }
        }
        /* Each need fits on its own; together they would pass the range of
         * the counts, which would then stop adding up (stores receiving more
         * than their DCs buy, costs below 0). */
        for (int32_t n = 0; n < r->deliveries_size; ++n) {
            if (totals[n] <= STYLE_UNITS_LIMIT) continue;
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, n);
            product *sp = style_get_product(st);
            log_detailed_message(r->error_handler, MSG_STYLE_NEEDS_BEYOND_COUNTS, sp, nullptr, d, MSG_FATAL,
                                 {sp->id, d->id, totals[n], column, table});
        }
    }
    BASE_FREE(r->pool, totals, bytes);
}

/* ---- the import ---- */

void import_request_data(request *r, workflow_manager *wm)
{
    options *o = r->options;
    io_table_info info;
    int32_t rows = 0;

    /* The option tables come first and REQUEST after their validation, so
     * that a request's own values override the global settings. */
    io_import_table(o, wm, init_imp_global_setting(&info), &rows);
    io_import_table(r, wm, init_imp_suppress_message(&info), &rows);
    check_terminate();
    io_import_table(o, wm, init_imp_data_lvl(&info), &rows);
    io_import_table(o, wm, init_imp_attributes(&info), &rows);
    io_import_table(o, wm, init_imp_store_cats(&info), &rows);
    check_terminate();
    validate_options(o);
    check_terminate();
    io_import_table(r, wm, init_imp_request(&info), &rows);
    if (rows == 0) {
        /* Without a request row there is nothing to plan; running on as a
         * size-set lookup would report a success that never happened. */
        log_message(r->error_handler, 302, MSG_FATAL);
    }
    check_terminate();
    io_import_table(r, wm, init_imp_req_output_tables(&info), &rows);
    check_terminate();

    /* The hierarchies before every table that names a product or a place. */
    io_import_table(r, wm, init_imp_products(&info), &rows);
    check_terminate();
    io_import_table(r, wm, init_imp_product_hierarchy(&info), &rows);
    check_terminate();
    io_import_table(r, wm, init_imp_geos(&info), &rows);
    check_terminate();
    io_import_table(r, wm, init_imp_geography_hierarchy(&info), &rows);
    check_terminate();
    if (o->run_pss == 0) {
        io_import_table(r, wm, init_imp_size_translation(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_product_attr(&info), &rows);
        check_terminate();
    }
    io_import_table(r, wm, init_imp_delivery(&info), &rows);
    check_terminate();
    io_import_table(r, wm, init_imp_prod_geo(&info), &rows);
    check_terminate();

    int t = r->req_type;
    if (t == REQ_PLK || t == REQ_LKD || t == REQ_LDO || t == REQ_LDRO || t == REQ_LDR) {
        io_import_table(r, wm, init_imp_req_prod_size(&info), &rows);
        check_terminate();
        resolve_requested_sizes(r);
        check_terminate();
    }
    if (o->run_pss || o->run_plk || ((o->run_opt || o->run_rec) && o->use_adapter == 1)) {
        /* The profile library: lookups choose from it, and the cost
         * adapter prices by its shares. */
        io_import_table(r, wm, init_imp_profiles(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_profile_attrs(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_profile_cluster(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_profile_cluster_contrib(&info), &rows);
        end_imp_profile_cluster_contrib(r);
        check_terminate();
    }
    if (t == REQ_OPT || t == REQ_RECO || t == REQ_REC) {
        io_import_table(r, wm, init_imp_store_size_need(&info), &rows);
        end_imp_store_size_need(r, &info);
    }
    if ((o->run_opt || o->run_rec) && !terminate_flg) refuse_needs_beyond_counts(r);
    check_terminate();
    populate_sku_array_lists(r);
    if (o->run_pss == 0) {
        io_import_table(r, wm, init_imp_prod_geo_profile(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_req_profile_cluster_contrib(&info), &rows);
        check_terminate();
        validate_size_sets(r);
    }
    check_terminate();
    if (o->run_plk && o->use_profile_attrs != 0) {
        io_import_table(r, wm, init_imp_requested_product_attr(&info), &rows);
        check_terminate();
    }
    if ((o->run_pss || o->run_plk) && o->allow_store_cat == 1) {
        io_import_table(r, wm, init_imp_store_cat(&info), &rows);
        check_terminate();
    }
    if (o->run_plk) {
        io_import_table(r, wm, init_imp_profile_score(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_profile_score_setting(&info), &rows);
        check_terminate();
    }
    if (o->run_plk && o->use_profile_attrs != 0) {
        io_import_table(r, wm, init_imp_profile_relevant_attr(&info), &rows);
        check_terminate();
    }
    if (o->run_lkd) {
        /* The request's own settings first: the defaults fill only what
         * it left unset. The inventory tables that follow may still switch
         * the stock flags on. */
        io_import_table(r, wm, init_imp_profile_apply_setting(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_profile_apply_defaults(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_inventory(&info), &rows);
        check_terminate();
        if (rows == 0) {
            io_import_table(r, wm, init_imp_inventory_fact(&info), &rows);
            check_terminate();
            io_import_table(r, wm, init_imp_future_receipts(&info), &rows);
            check_terminate();
        }
    }
    if (o->run_opt || o->run_rec) {
        io_import_table(r, wm, init_imp_dc_store(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_pack(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_pack_hier(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_sku_store_min(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_prod_dc_store(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_prod_geo_cost_rate(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_zandrel_prod_geo_cost_rate(&info), &rows);
        check_terminate();
    }
    if (o->run_rec) {
        /* Delivery-type mode is settled by the first table before the
         * others read their DELIVERY_ID. */
        io_import_table(r, wm, init_imp_packrec_delivery_type(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_packrec_setting(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_packrec_inner(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_packrec_geo_cost(&info), &rows);
        check_terminate();
        validate_delivery_types_for_pack_rec(r);
        check_terminate();
        validate_sizes_for_shared_pack_configs(r);
        check_terminate();
    }
    if (!o->run_opt && !o->run_rec) {
        perform_data_validation(r);
        check_terminate();
        return;
    }

    /* Packs must be complete before the constraint and cost tables that
     * name them. */
    lookup_default_pack_definitions(r, wm);
    check_terminate();
    populate_pack_sku_array_lists(r);
    io_import_table(r, wm, init_imp_pack_type_constr(&info), &rows);
    check_terminate();
    validate_packs_are_fully_specified(r);
    check_terminate();
    read_pack_constr_data(r, wm);
    check_terminate();
    read_pack_geo_costs(r, wm);
    check_terminate();
    if (o->use_adapter == 0) {
        io_import_table(r, wm, init_imp_prod_geo_mismatch(&info), &rows);
        check_terminate();
        io_import_table(r, wm, init_imp_zandrel_prod_geo_setting(&info), &rows);
        check_terminate();
    } else {
        io_import_table(r, wm, init_imp_prod_geo_cost(&info), &rows);
        check_terminate();
    }
    int32_t order_qty_rows = 0;
    io_import_table(r, wm, init_imp_order_qty_constr(&info), &order_qty_rows);
    check_terminate();
    /* While every pack constraint fixes an exact quantity the order
     * limits are not applied; say so when some were given. */
    if (o->exact_pack_constr_flg == 1 && order_qty_rows > 0) log_message(r->error_handler, 184, MSG_WARNING);
    if (o->scenario_cd == 1 && o->force_allocation_qty == 1) force_allocation_qty_to_store_needs(r);
    if (trace) xpslog("Performing data validation...");
    perform_data_validation(r);
    check_terminate();
    read_default_handling_costs(r, wm);
    check_terminate();
}
