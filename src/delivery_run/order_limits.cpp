/*
 * Order limits rounded to pack multiples, before a delivery is solved.
 *
 * The divisor of an item is the greatest common divisor of what the packs
 * offered in the delivery hold of it: every quantity the solve can order is
 * a multiple of it, so a limit between two multiples can never be met
 * exactly. A minimum is rounded up and a maximum down; a positive minimum
 * below the smallest pack content is raised to that content, since fewer
 * units cannot be ordered at all. Items whose divisor is 1 (or that no
 * offered pack holds) are left alone.
 */
#include "order_limits.h"

#include "array_list.h"
#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "feasibility.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "product.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

/* Messages. */
#define MSG_SSKUD_MIN_ROUNDED 644
#define MSG_SSD_MIN_RAISED 645
#define MSG_SSD_MIN_ABOVE_MAX 634
#define MSG_STYLE_DEL_MIN_RAISED 646
#define MSG_STYLE_DEL_MIN_ABOVE_MAX 633
#define MSG_SKU_DEL_MIN_RAISED 647
#define MSG_SKU_DEL_MIN_ABOVE_MAX 631
#define MSG_VSKU_DEL_MIN_ABOVE_MAX 637
#define MSG_SSD_ROUNDED 594
#define MSG_SSD_ROUNDED_CONTRADICT 595
#define MSG_TOTAL_ROUNDED 606
#define MSG_TOTAL_ROUNDED_CONTRADICT 607
#define MSG_VSKU_TOTAL_ROUNDED 615
#define MSG_VSKU_TOTAL_ROUNDED_CONTRADICT 616


/* ---- divisors ---- */

/* What a level counts of an item in one pack. */
enum { CONTENT_PER_INNER = 0, CONTENT_PER_OUTER = 1 };

struct divisor {
    int32_t g; /* -1 when no offered pack holds the item */
    int32_t s; /* the smallest positive content */
};

static int32_t content_of(pack *p, style *st, sku *k, int unit)
{
    int32_t q = st ? pack_get_qty_by_style(p, st) : pack_get_qty_by_sku(p, k);
    if (unit == CONTENT_PER_OUTER) q = sat_mul(q, pack_get_num_inners(p));
    return q;
}

/* The divisor of a style (st) or a SKU (k) over the packs offered in d. */
static divisor divisor_of(request *r, delivery *d, style *st, sku *k, int unit)
{
    divisor dv = {-1, -1};
    int first = 1;
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (!pack_get_delivery(p, d)) continue;
        int32_t q = content_of(p, st, k, unit);
        if (q <= 0) continue;
        if (first) {
            dv.g = q;
            dv.s = q;
            first = 0;
            continue;
        }
        /* Euclid; q > 0 on entry, so the remainder is never taken of 0. */
        int32_t g = dv.g;
        while (q > 0) {
            int32_t t = g % q;
            g = q;
            q = t;
        }
        dv.g = g;
        int32_t c = content_of(p, st, k, unit);
        if (c < dv.s) dv.s = c;
    }
    return dv;
}

int32_t order_limit_round_min(int32_t m, int32_t g, int32_t s, int *changed)
{
    /* g > 1 is the caller's promise; guard anyway so no remainder by 0 is
     * ever taken. */
    if (g <= 1) return m;
    if (m != -1 && m % g != 0) {
        /* A minimum that whole packs take past the range is held at its end:
         * still more than any plan can order, where a wrapped one would turn
         * negative and bind nothing. */
        m = sat_mul(g, static_cast<int32_t>((static_cast<int64_t>(g) + m - 1) / g));
        *changed = 1;
    }
    if (m > 0 && m < s) {
        m = s;
        *changed = 1;
    }
    return m;
}

int32_t order_limit_round_max(int32_t m, int32_t g, int *changed)
{
    if (g <= 1) return m;
    if (m != -1 && m % g != 0) {
        m = sat_mul(g, m / g);
        *changed = 1;
    }
    return m;
}

/* ---- helpers ---- */

static store_sku_delivery *store_sku_delivery_of(store *s, sku *k, delivery *d)
{
    store_sku *ss = store_get_sku(s, k);
    return ss ? store_sku_get_delivery(ss, d) : nullptr;
}

/* Sum of the positive store SKU minimums of the SKU in d over all stores,
 * held at the end of the range: a sum past it must still raise a minimum
 * above any plan, not wrap below 0 and raise none. */
static int32_t sum_store_sku_minimums(request *r, sku *k, delivery *d)
{
    int32_t sum = 0;
    for (int32_t si = 0; si < r->stores_size; ++si) {
        store_sku_delivery *sskud = store_sku_delivery_of(GET_ARRAY_LIST(r->stores, store *, si), k, d);
        if (sskud && sskud->order_min > 0) sum = sat_add(sum, sskud->order_min);
    }
    return sum;
}

static void stop_if_fatal()
{
    if (terminate_flg) terminate();
}

/* ---- store SKU minimums ---- */

void adjust_sskud_order_min_for_gcd(request *r, delivery *d)
{
    for (int32_t ki = 0; ki < r->skus_size; ++ki) {
        sku *k = GET_ARRAY_LIST(r->skus, sku *, ki);
        int present = 0;
        for (int32_t si = 0; si < r->stores_size && !present; ++si)
            if (store_sku_delivery_of(GET_ARRAY_LIST(r->stores, store *, si), k, d)) present = 1;
        if (!present) continue;
        divisor dv = divisor_of(r, d, nullptr, k, CONTENT_PER_INNER);
        if (dv.g <= 1) continue;
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store *s = GET_ARRAY_LIST(r->stores, store *, si);
            store_sku_delivery *sskud = store_sku_delivery_of(s, k, d);
            if (!sskud) continue;
            int changed = 0;
            int32_t m = order_limit_round_min(sskud->order_min, dv.g, dv.s, &changed);
            if (!changed) continue;
            store_sku_deliv_set_order_min(sskud, m);
            log_detailed_message(r->error_handler, MSG_SSKUD_MIN_ROUNDED, k->product, s->geo, d, MSG_WARNING,
                                 {sku_get_product_id(k), store_get_geo_id(s), d->id});
        }
    }
}

/* ---- minimums raised to the store SKU minimums below them ---- */

void increase_ssd_min_based_on_sskud_min(request *r, delivery *d)
{
    for (int32_t si = 0; si < r->stores_size; ++si) {
        store *s = GET_ARRAY_LIST(r->stores, store *, si);
        for (int32_t ti = 0; ti < s->store_styles_size; ++ti) {
            store_style *ss = GET_ARRAY_LIST(s->store_styles, store_style *, ti);
            store_style_delivery *ssd = store_style_get_delivery(ss, d);
            if (!ssd) continue;
            style *st = ss->style;
            int32_t sum = 0;
            for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
                store_sku_delivery *sskud = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
                if (sskud->order_min > 0) sum = sat_add(sum, sskud->order_min);
            }
            if (sum > 0 && sum > ssd->order_min) {
                if (trace)
                    xpslog(" Set ssd %s, %s, %d order min to %d", store_get_geo_id(s), style_get_prod_id(st), d->id,
                           sum);
                ssd->order_min = sum;
                log_detailed_message(r->error_handler, MSG_SSD_MIN_RAISED, st->product, s->geo, d, MSG_WARNING,
                                     {style_get_prod_id(st), store_get_geo_id(s), d->id});
            }
            if (ssd->order_max >= 0 && ssd->order_max < sum)
                log_detailed_message(r->error_handler, MSG_SSD_MIN_ABOVE_MAX, st->product, s->geo, d, MSG_FATAL,
                                     {style_get_prod_id(st), store_get_geo_id(s), d->id, ssd->order_min,
                                      ssd->order_max});
        }
    }
}

void increase_style_del_min_based_on_sskud_min(request *r, delivery *d)
{
    for (int32_t ti = 0; ti < r->styles_size; ++ti) {
        style *st = GET_ARRAY_LIST(r->styles, style *, ti);
        style_delivery *sd = style_get_delivery(st, d);
        if (!sd) continue;
        int32_t sum = 0;
        for (int32_t ki = 0; ki < st->skus_size; ++ki)
            sum = sat_add(sum, sum_store_sku_minimums(r, GET_ARRAY_LIST(st->skus, sku *, ki), d));
        if (sum > 0 && sum > sd->order_min) {
            if (trace) xpslog(" Set style-del %s, %d order min to %d", style_get_prod_id(st), d->id, sum);
            style_delivery_set_order_min(sd, sum);
            log_detailed_message(r->error_handler, MSG_STYLE_DEL_MIN_RAISED, st->product, nullptr, d, MSG_WARNING,
                                 {style_get_prod_id(st), d->id});
        }
        if (sd->order_max >= 0 && sd->order_max < sum)
            log_detailed_message(r->error_handler, MSG_STYLE_DEL_MIN_ABOVE_MAX, st->product, nullptr, d, MSG_FATAL,
                                 {style_get_prod_id(st), d->id, sd->order_min, sd->order_max});
    }
}

void increase_sku_del_min_based_on_sskud_min(request *r, delivery *d)
{
    for (int32_t ki = 0; ki < r->skus_size; ++ki) {
        sku *k = GET_ARRAY_LIST(r->skus, sku *, ki);
        sku_delivery *kd = sku_get_delivery(k, d);
        if (!kd) continue;
        int32_t sum = sum_store_sku_minimums(r, k, d);
        if (sum > 0 && sum > kd->order_min) {
            if (trace) xpslog(" Set sku-del %s, %d order min to %d", sku_get_product_id(k), d->id, sum);
            sku_delivery_set_order_min(kd, sum);
            log_detailed_message(r->error_handler, MSG_SKU_DEL_MIN_RAISED, k->product, nullptr, d, MSG_WARNING,
                                 {sku_get_product_id(k), d->id});
        }
        if (kd->order_max >= 0 && kd->order_max < sum) {
            if (k->is_virtual_sku) {
                style *st = sku_get_style(k);
                log_detailed_message(r->error_handler, MSG_VSKU_DEL_MIN_ABOVE_MAX, st ? st->product : k->product,
                                     nullptr, d, MSG_FATAL,
                                     {d->id, st ? style_get_prod_id(st) : sku_get_product_id(k),
                                      static_cast<long long>(k->req_src_size_cd), kd->order_min, kd->order_max});
            } else {
                log_detailed_message(r->error_handler, MSG_SKU_DEL_MIN_ABOVE_MAX, k->product, nullptr, d, MSG_FATAL,
                                     {sku_get_product_id(k), d->id, kd->order_min, kd->order_max});
            }
        }
    }
}

/* ---- store-style limits ---- */

/* A style whose packs are recommended across styles gets its store limits
 * from the recommendation, not from the packs offered now. */
static int recommended_across_styles(request *r, style *st, delivery *d)
{
    if (r->options->run_rec != 1) return 0;
    pack_rec_delivery *prd = style_get_pack_rec_delivery(st, d);
    return prd && prd->allow_multi_style_pack_rec == 1;
}

void adjust_ssd_order_min_max_for_gcd(request *r, delivery *d)
{
    for (int32_t ti = 0; ti < r->styles_size; ++ti) {
        style *st = GET_ARRAY_LIST(r->styles, style *, ti);
        if (recommended_across_styles(r, st, d)) continue;
        divisor dv = divisor_of(r, d, st, nullptr, CONTENT_PER_INNER);
        if (dv.g <= 1) continue;
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
            store *s = w.store;
            store_style *ss = store_get_style(s, st);
            if (!ss) continue;
            store_style_delivery *ssd = store_style_get_delivery(ss, d);
            if (!ssd) continue;
            int changed = 0;
            int32_t min = order_limit_round_min(ssd->order_min, dv.g, dv.s, &changed);
            int32_t max = order_limit_round_max(ssd->order_max, dv.g, &changed);
            if (!changed) continue;
            store_style_delivery_set_minmax(ssd, min, max);
            log_detailed_message(r->error_handler, MSG_SSD_ROUNDED, st->product, s->geo, d, MSG_WARNING,
                                 {style_get_prod_id(st), store_get_geo_id(s), d->id});
            if (max >= 0 && min > max)
                log_detailed_message(r->error_handler, MSG_SSD_ROUNDED_CONTRADICT, st->product, s->geo, d, MSG_FATAL,
                                     {style_get_prod_id(st), store_get_geo_id(s), d->id});
        }
    }
}

/* ---- style and SKU totals ---- */

static void adjust_sku_totals(request *r, delivery *d, style *st, sku *k)
{
    sku_delivery *kd = sku_get_delivery(k, d);
    if (!kd) return;
    divisor dv = divisor_of(r, d, nullptr, k, CONTENT_PER_OUTER);
    if (dv.g <= 1) return;
    int changed = 0;
    kd->order_min = order_limit_round_min(kd->order_min, dv.g, dv.s, &changed);
    kd->order_max = order_limit_round_max(kd->order_max, dv.g, &changed);
    if (!changed) return;
    int contradictory = kd->order_max >= 0 && kd->order_max < kd->order_min;
    if (k->is_virtual_sku == 1) {
        long long size = static_cast<long long>(k->req_src_size_cd);
        log_detailed_message(r->error_handler, MSG_VSKU_TOTAL_ROUNDED, st->product, nullptr, d, MSG_WARNING,
                             {style_get_prod_id(st), size, d->id});
        if (contradictory)
            log_detailed_message(r->error_handler, MSG_VSKU_TOTAL_ROUNDED_CONTRADICT, st->product, nullptr, d,
                                 MSG_FATAL, {style_get_prod_id(st), size, d->id});
    } else if (!k->virtual_sku) {
        log_detailed_message(r->error_handler, MSG_TOTAL_ROUNDED, k->product, nullptr, d, MSG_WARNING,
                             {sku_get_product_id(k), d->id});
        if (contradictory)
            log_detailed_message(r->error_handler, MSG_TOTAL_ROUNDED_CONTRADICT, k->product, nullptr, d, MSG_FATAL,
                                 {sku_get_product_id(k), d->id});
    }
    /* An actual SKU behind a virtual one is planned through the virtual
     * SKU, which is reported; its own limits change silently. */
}

void adjust_total_order_min_max_for_gcd(request *r, delivery *d)
{
    for (int32_t ti = 0; ti < r->styles_size; ++ti) {
        style *st = GET_ARRAY_LIST(r->styles, style *, ti);
        style_delivery *sd = style_get_delivery(st, d);
        if (!sd) continue;
        if (r->options->run_rec == 1 && style_delivery_is_covered_by_pack_rec(sd)) continue;
        if (sd->order_min > 0 || sd->order_max >= 0) {
            divisor dv = divisor_of(r, d, st, nullptr, CONTENT_PER_OUTER);
            /* Outers whose contents share no divisor can reach any total
             * closely enough; nor can the SKUs' totals then be rounded
             * meaningfully against them. */
            if (dv.g <= 1) continue;
            int changed = 0;
            style_delivery_set_order_min(sd, order_limit_round_min(sd->order_min, dv.g, dv.s, &changed));
            style_delivery_set_order_max(sd, order_limit_round_max(sd->order_max, dv.g, &changed));
            if (changed) {
                log_detailed_message(r->error_handler, MSG_TOTAL_ROUNDED, st->product, nullptr, d, MSG_WARNING,
                                     {style_get_prod_id(st), d->id});
                if (sd->order_max >= 0 && sd->order_max < sd->order_min)
                    log_detailed_message(r->error_handler, MSG_TOTAL_ROUNDED_CONTRADICT, st->product, nullptr, d,
                                         MSG_FATAL, {style_get_prod_id(st), d->id});
            }
        }
        for (int32_t ki = 0; ki < st->skus_size; ++ki) adjust_sku_totals(r, d, st, GET_ARRAY_LIST(st->skus, sku *, ki));
    }
}

/* ---- the whole preparation ---- */

void adjust_constraints_prior_to_optimization(request *r, delivery *d, int algo)
{
    adjust_sskud_order_min_for_gcd(r, d);
    if (algo == 1) {
        increase_ssd_min_based_on_sskud_min(r, d);
        stop_if_fatal();
        increase_style_del_min_based_on_sskud_min(r, d);
        stop_if_fatal();
        increase_sku_del_min_based_on_sskud_min(r, d);
        stop_if_fatal();
    }
    adjust_ssd_order_min_max_for_gcd(r, d);
    stop_if_fatal();
    adjust_total_order_min_max_for_gcd(r, d);
    stop_if_fatal();
    /* With packs still to be recommended, the limits are checked against
     * the recommended packs once they exist, not against today's. */
    if (!(r->options->run_rec && algo == 0)) {
        perform_feasibility_checks(r, d, 1);
        stop_if_fatal();
    }
}
