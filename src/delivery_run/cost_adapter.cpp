/*
 * The cost adapter and mismatch-cost population.
 *
 * Both walk the request's own lists (deliveries in read order, stores,
 * styles, SKUs and DCs in request order): the penalties they write are
 * priced by every solve, and messages come out in the order a planner can
 * follow through the input.
 */
#include "cost_adapter.h"

#include "array_list.h"
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "vendor.h"
#include "vendor_order_in.h"

/* Messages. */
#define MSG_STYLE_COST_MISSING 404   /* markdown or lost-sale cost of a store style not given */
#define MSG_PROFILE_SHARE_GAP 501    /* the requested sizes cover too little or too much of the cluster */

/* A ratio inside this band means the requested sizes cover the cluster
 * closely enough that the planner need not hear of it. */
static const double RATIO_LOW = 0.98;
static const double RATIO_HIGH = 1.01;
/* An inverse share this close to 0 is a size that takes the whole style. */
static const double INVERSE_ZERO = 1e-7;


/* ---- the cost adapter ---- */

/* Sizes of the style that the cluster has no share for get a zero share,
 * not requested, so that the ratio and the inverse shares below find every
 * size. The cluster is shared by every store that uses it: the added sizes
 * stay for the rest of the run. */
static void complete_cluster(profile_cluster *pc, store_style_delivery *ssd)
{
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        int64_t code = sku_get_std_size(sskud->sku);
        if (profile_cluster_get_size(pc, code)) continue;
        profile_cluster_size *pcs = profile_cluster_add_size(pc, code, 0.0);
        profile_cluster_size_set_requested(pcs, pc, 0);
    }
}

/* One store-style delivery with a chosen cluster: each SKU's penalties are
 * the style's costs weighted by how much of the style its size leaves to
 * the other sizes, relative to the mean over the requested sizes. A size
 * that holds most of the style is cheap to miss by a unit; a small size is
 * dear, because each unit of it is a larger share of its own need. */
static void adapt_store_style(request *r, store_style_delivery *ssd, profile_plan *plan, profile_cluster *pc,
                              store *s, style *st, delivery *d)
{
    complete_cluster(pc, ssd);
    double ratio = get_profile_percent_adjustment(ssd, plan, pc);

    if ((ratio > RATIO_HIGH || ratio < RATIO_LOW) && profile_plan_get_near_match_flg(plan) == 0 &&
        r->options->run_lkd == 0) {
        log_detailed_message(r->error_handler, MSG_PROFILE_SHARE_GAP, st->product, s->geo, d, MSG_WARNING,
                             {style_get_prod_id(st), pc->profile ? pc->profile->id : -1, pc->id,
                              profile_percent_covered(ratio)});
    }

    int32_t n = ssd->store_sku_delivs_size;
    double inverse_sum = 0.0;
    int32_t requested = 0;
    for (int32_t i = 0; i < n; ++i) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        profile_cluster_size *pcs = profile_cluster_get_size(pc, sku_get_std_size(sskud->sku));
        double inv = profile_cluster_size_get_inverse(pcs, sskud->requested, ratio);
        if (sskud->requested == 1) {
            inverse_sum += inv;
            requested += 1;
        }
    }
    double mean = requested > 0 ? inverse_sum / requested : 1.0;

    for (int32_t i = 0; i < n; ++i) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        profile_cluster_size *pcs = profile_cluster_get_size(pc, sku_get_std_size(sskud->sku));
        double inv = profile_cluster_size_get_inverse(pcs, sskud->requested, ratio);
        double factor;
        /* A mean of exactly 0 can only come from shares that contradict one
         * another; such sizes keep the style's own costs. */
        if ((inv > -INVERSE_ZERO && inv < INVERSE_ZERO) || sskud->requested == 0 || mean == 0.0)
            factor = 1.0;
        else
            factor = inv / mean;
        store_sku_deliv_set_penalty(sskud, ssd->markdown_cost * factor, ssd->lost_sale_cost * factor);
    }
}

void cost_adapter(request *r)
{
    for (int32_t di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store *s = GET_ARRAY_LIST(r->stores, store *, si);
            for (int32_t ti = 0; ti < r->styles_size; ++ti) {
                style *st = GET_ARRAY_LIST(r->styles, style *, ti);
                store_style *ss = store_get_style(s, st);
                if (!ss) continue;
                store_style_delivery *ssd = store_style_get_delivery(ss, d);
                if (!ssd) continue;
                profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);
                if (!plan) continue;
                if (ssd->markdown_cost == -1.0 || ssd->lost_sale_cost == -1.0) {
                    log_detailed_message(r->error_handler, MSG_STYLE_COST_MISSING, st->product, s->geo, d,
                                         MSG_FATAL, {d->id, style_get_prod_id(st), store_get_geo_id(s)});
                    continue;
                }
                profile_cluster *pc = profile_plan_get_cluster(plan);
                if (!pc) continue;
                adapt_store_style(r, ssd, plan, pc, s, st, d);
            }
        }
    }
    if (terminate_flg) terminate();
}

/* ---- mismatch-cost population ---- */

void mismatch_limit_scales(int32_t min_units, int32_t max_units, double need_total, double *under_scale,
                           double *over_scale)
{
    /* Without a need there is nothing to stretch: the default breakpoints
     * stand as they are (and no division by a zero need happens). */
    if (need_total <= 0) {
        *under_scale = 1.0;
        *over_scale = 1.0;
        return;
    }
    /* Limits that cannot meet the need: shortages up to the gap are
     * unavoidable, so the under breakpoints shrink with the share that can
     * be met. */
    if (max_units < 0) {
        *under_scale = 1.0;
    } else {
        double share = max_units / need_total;
        *under_scale = share < 1.0 ? share : 1.0;
    }
    /* Minimums beyond the need: the excess is forced, so the over
     * breakpoints start only past it. */
    double forced = min_units / need_total;
    if (min_units != 0 && forced > 1.0)
        *over_scale = forced - 1.0;
    else
        *over_scale = 1.0;
}

/* Adds one order-in record's units of the SKU to the sums: every minimum
 * adds; a record without a maximum makes the maximum unbounded for good,
 * but only when its pack holds the SKU. -2 means no maximum seen yet. */
static void add_order_in_units(pack *p, sku *k, int32_t outers_min, int32_t outers_max, int32_t *min_units,
                               int32_t *max_units)
{
    int32_t q = pack_get_qty_by_sku(p, k);
    int32_t n = pack_get_num_inners(p);
    if (outers_min > 0) *min_units = sat_add(*min_units, sat_mul(sat_mul(outers_min, q), n));
    if (outers_max < 0 || *max_units == -1) {
        if (q > 0) *max_units = -1;
    } else if (*max_units == -2) {
        *max_units = sat_mul(sat_mul(outers_max, q), n);
    } else {
        *max_units = sat_add(*max_units, sat_mul(sat_mul(outers_max, q), n));
    }
}

/* Virtual SKUs and SKUs without a virtual parent carry the needs; the
 * actual SKUs behind a virtual one keep the ranges they have. */
static int is_planning_sku(const sku *k) { return k->virtual_sku == nullptr; }

static store_sku_delivery *store_sku_delivery_of(store *s, sku *k, delivery *d)
{
    store_sku *ss = store_get_sku(s, k);
    return ss ? store_sku_get_delivery(ss, d) : nullptr;
}

/* The vendor scenario: the vendor's limits are the only ones. */
static void populate_by_vendor(request *r, delivery *d)
{
    vendor *v = request_get_vendor(r);
    for (int32_t ki = 0; ki < r->skus_size; ++ki) {
        sku *k = GET_ARRAY_LIST(r->skus, sku *, ki);
        if (!is_planning_sku(k)) continue;
        int32_t min_units = 0;
        int32_t max_units = -2;
        for (int32_t i = 0; v && i < v->vendor_orders_in_size; ++i) {
            vendor_order_in *oi = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, i);
            if (oi->delivery != d) continue;
            add_order_in_units(oi->pack, k, oi->num_outers_min, oi->num_outers_max, &min_units, &max_units);
        }
        double need_total = 0.0;
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store_sku_delivery *sskud = store_sku_delivery_of(GET_ARRAY_LIST(r->stores, store *, si), k, d);
            if (sskud && sskud->need > 0) need_total += sskud->need;
        }
        double under = 1.0, over = 1.0;
        mismatch_limit_scales(min_units, max_units, need_total, &under, &over);
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store_sku_delivery *sskud = store_sku_delivery_of(GET_ARRAY_LIST(r->stores, store *, si), k, d);
            if (sskud) store_sku_deliv_calc_penalty_ranges(sskud, under, over);
        }
    }
}

/* The DC scenarios: each DC's limits scale the SKU at the stores it serves. */
static void populate_by_dc(request *r, delivery *d)
{
    for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
        dc_delivery *dcd = dc_get_delivery(GET_ARRAY_LIST(r->dcs, dc *, ci), d);
        if (!dcd) continue;
        for (int32_t ki = 0; ki < r->skus_size; ++ki) {
            sku *k = GET_ARRAY_LIST(r->skus, sku *, ki);
            if (!is_planning_sku(k)) continue;
            int32_t min_units = 0;
            int32_t max_units = -2;
            for (int32_t i = 0; i < dcd->dc_orders_in_size; ++i) {
                dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, i);
                add_order_in_units(oi->pack, k, oi->num_outers_min, oi->num_outers_max, &min_units, &max_units);
            }
            double need_total = 0.0;
            for (int32_t i = 0; i < dcd->store_deliveries_size; ++i) {
                store_sku_delivery *sskud =
                    store_deliv_get_sku(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i), k);
                if (sskud && sskud->need > 0) need_total += sskud->need;
            }
            double under = 1.0, over = 1.0;
            mismatch_limit_scales(min_units, max_units, need_total, &under, &over);
            for (int32_t i = 0; i < dcd->store_deliveries_size; ++i) {
                store_sku_delivery *sskud =
                    store_deliv_get_sku(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i), k);
                if (sskud) store_sku_deliv_calc_penalty_ranges(sskud, under, over);
            }
        }
    }
}

/* 1 when some store SKU delivery of the delivery has no cost settings: its
 * ranges then come from the defaults, which the limits scale. */
static int some_store_sku_lacks_settings(request *r, delivery *d)
{
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store_delivery *sd = w.store_delivery;
        for (int32_t i = 0; i < sd->store_sku_delivs_size; ++i)
            if (GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i)->cost_settings_size == 0) return 1;
    }
    return 0;
}

void populate_mismatch_costs(request *r, delivery *d)
{
    if (some_store_sku_lacks_settings(r, d)) {
        if (request_get_scenario_cd(r) == 2)
            populate_by_vendor(r, d);
        else
            populate_by_dc(r, d);
    } else {
        /* Every record has settings of its own, which ignore the scales. */
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
            store_delivery *sd = w.store_delivery;
            for (int32_t i = 0; i < sd->store_sku_delivs_size; ++i) {
                store_sku_delivery *sskud = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i);
                store_sku_deliv_calc_penalty_ranges(sskud, sskud->need, sskud->need);
            }
        }
    }
    if (terminate_flg) terminate();
}
