/*
 * Carry-over between deliveries. Deliveries are planned one after another;
 * what one delivery ordered changes what the next one has to do. After a
 * delivery is solved (or, for a lookup-and-apply request, applied) its
 * per-SKU mismatch is handed to the next delivery that plans the SKU, and
 * the store and total order limits of the next limited delivery are moved
 * by what this delivery ordered.
 */
#include <cstdint>

#include "base.h"
#include "delivery.h"
#include "options.h"
#include "request.h"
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
#include "workflow_steps.h"

/* The mismatch only corrects the later need when the request's own
 * solution is what the later delivery builds on; lookup-and-apply requests
 * leave the correction to profile apply, which reads `mismatch`. */
static int carryover_corrects_need(request *r, int algo)
{
    // Without the correction switch the need never changes; otherwise optimization and REQ_RECO
    // requests correct, recommendation requests correct only for algorithms other than 0 and 3,
    // and no other request type does.
    if (!r->options->correct_opt_mismatch) return 0;
    if (r->req_type == REQ_OPT || r->req_type == REQ_RECO) return 1;
    return r->req_type == REQ_REC && algo != 0 && algo != 3;
}

void update_sku_mismatch(request *r, delivery *d, int algo)
{
    options *o = r->options;
    if (trace) xpslog("Computing Mismatch Amounts in this Delivery ... ");
    // With one delivery there is nothing later to hand mismatch to, so only the optimal quantities
    // are set.
    int several = r->deliveries_size > 1;

    // Solved runs: optimization, or recommendation with an algorithm other than 0 and 3; each
    // SKU's optimal quantity is its order quantity in the solution.
    if (o->run_opt || (o->run_rec && algo != 0 && algo != 3)) {
        int correct = carryover_corrects_need(r, algo);
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
            store *s = w.store;
            store_delivery *sd = w.store_delivery;
            // qtys is read at the same index k as store_sku_delivs, so
            // store_deliv_get_sku_order_qtys must fill it in that list's order.
            size_t bytes = sizeof(int) * (sd->store_sku_delivs_size + 1);
            int *qtys = static_cast<int *>(BASE_MALLOC(r->pool, bytes));
            store_deliv_get_sku_order_qtys(sd, qtys);
            for (int k = 0; k < sd->store_sku_delivs_size; k++) {
                store_sku_delivery *sskud = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
                // Only records of this delivery take an optimal quantity.
                if (sskud->delivery != d) continue;
                store_sku_deliv_set_optimal_qty(sskud, qtys[k]);
                if (!several) continue;
                store_sku *ss = store_get_sku(s, sskud->sku);
                if (!ss) continue;
                // The mismatch goes to the first later delivery whose style is requested there and
                // then stops; later deliveries without the SKU or with an unrequested style are
                // skipped.
                for (delivery *n = request_get_next_delivery(r, d); n; n = request_get_next_delivery(r, n)) {
                    store_sku_delivery *later = store_sku_get_delivery(ss, n);
                    if (!later || !later->store_style_delivery || later->store_style_delivery->requested != 1)
                        continue;
                    // Ordered minus need, e.g. 12 ordered against a need of 10 gives 2; with
                    // correction a later need of 15 becomes 13, and a shortfall raises it instead.
                    double mismatch = sskud->optimal_qty - sskud->need;
                    later->mismatch = mismatch;
                    if (correct) later->need = later->need - mismatch;
                    break;
                }
            }
            // Freed with the same byte count it was allocated with.
            BASE_FREE(r->pool, qtys, bytes);
        }
    } else if (r->req_type == REQ_LKD) {
        for (int t = 0; t < r->styles_size; t++) {
            style *st = GET_ARRAY_LIST(r->styles, style *, t);
            if (!style_get_stored_flg(st)) continue;
            for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
                store *s = w.store;
                store_delivery *sd = w.store_delivery;
                for (int k = 0; k < sd->store_sku_delivs_size; k++) {
                    store_sku_delivery *sskud = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
                    if (sskud->delivery != d || !sskud->sku || sku_get_style(sskud->sku) != st) continue;
                    sskud->optimal_qty = sskud->need > 0.0 ? sskud->need : 0.0;
                    if (!several) continue;
                    store_sku *ss = store_get_sku(s, sskud->sku);
                    if (!ss) continue;
                    for (delivery *n = request_get_next_delivery(r, d); n; n = request_get_next_delivery(r, n)) {
                        store_sku_delivery *later = store_sku_get_delivery(ss, n);
                        // Here the first later delivery that has the SKU at all takes the
                        // mismatch, whatever its style's requested state, and its need is left
                        // unchanged.
                        if (!later) continue;
                        later->mismatch = sskud->optimal_qty - sskud->need;
                        break;
                    }
                }
            }
        }
    }
}

/* The next minimum shrinks by what this delivery ordered above its own
 * minimum and is never raised; computed wide so that large limits cannot
 * overflow before the min() brings the result back under m2. */
static int32_t carry_min(int32_t m, int32_t m2, int32_t ordered)
{
    // E.g. m 10, m2 8: ordered 15 gives 3; ordered 5 gives 13, held to 8; ordered 30 gives -12,
    // floored at 0.
    int64_t v = (int64_t)m + (int64_t)m2 - (int64_t)ordered;
    if (v < 0) v = 0;
    return v < m2 ? (int32_t)v : m2;
}

/* The next maximum grows by what this delivery left below its own maximum
 * and is never lowered; a sum beyond the field's range is held at its top. */
static int32_t carry_max(int32_t M, int32_t M2, int32_t ordered)
{
    // E.g. M 20, M2 25: ordered 12 gives 33; ordered 30 gives 15, raised back to 25.
    int64_t v = (int64_t)M + (int64_t)M2 - (int64_t)ordered;
    if (v < 0) v = 0;
    if (v < M2) v = M2;
    return v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

// A negative maximum counts as no maximum, so only a positive minimum or a maximum of 0 or more is
// a limit.
static int has_limit(int32_t order_min, int32_t order_max) { return order_min > 0 || order_max >= 0; }

void adjust_store_order_min_max_for_mismatch(request *r, delivery *d)
{
    if (r->deliveries_size == 1) return;
    if (trace) xpslog("Adjusting Store Order Constraints in this Delivery ... ");
    options *o = r->options;
    // Limits move only in an optimization run with the mismatch correction switch on.
    if (!o->run_opt || !o->correct_opt_mismatch) return;

    for (int t = 0; t < r->styles_size; t++) {
        style *st = GET_ARRAY_LIST(r->styles, style *, t);
        for (int i = 0; i < r->stores_size; i++) {
            store *s = GET_ARRAY_LIST(r->stores, store *, i);
            store_delivery *sd = store_get_delivery(s, d);
            store_style *sst = store_get_style(s, st);
            if (!sd || !sst) continue;
            store_style_delivery *ssd = store_style_get_delivery(sst, d);
            // A store style delivery that is not requested here or has no limit carries nothing.
            if (!ssd || ssd->requested == 0 || !has_limit(ssd->order_min, ssd->order_max)) continue;

            int32_t ordered = store_style_deliv_get_order_qty(ssd, sd);
            // An unset adjusted minimum (-1) counts as 0, so every ordered unit is surplus over
            // it; an adjusted maximum of -1 keeps the next maximum from moving.
            int32_t m = ssd->order_min_adj_mismatch == -1 ? 0 : ssd->order_min_adj_mismatch;
            int32_t M = ssd->order_max_adj_mismatch;

            store_style_delivery *next = nullptr;
            // The first later delivery where the store style is requested and limited takes the
            // carry; those in between are skipped.
            for (delivery *n = request_get_next_delivery(r, d); n; n = request_get_next_delivery(r, n)) {
                store_style_delivery *c = store_style_get_delivery(sst, n);
                if (c && c->requested == 1 && has_limit(c->order_min, c->order_max)) {
                    next = c;
                    break;
                }
            }
            if (!next) continue;
            int32_t m2 = next->order_min_adj_mismatch;
            int32_t M2 = next->order_max_adj_mismatch;
            if (trace) {
                xpslog("    this delivery min=%d max=%d ordered=%d", m, M, ordered);
                xpslog("    next delivery min=%d max=%d", m2, M2);
            }
            // A next minimum of -1 is left unset; the adjusted field takes the new limit because
            // the next delivery's own carry starts from it.
            if (m2 != -1) {
                next->order_min = carry_min(m, m2, ordered);
                next->order_min_adj_mismatch = next->order_min;
            }
            // The maximum moves only when both deliveries have an adjusted maximum.
            if (M != -1 && M2 != -1) {
                next->order_max = carry_max(M, M2, ordered);
                next->order_max_adj_mismatch = next->order_max;
            }
            if (trace)
                xpslog("adjusting store order constraint: store %s, style %s, delivery %d, min %d, max %d",
                       store_get_geo_id(s), style_get_prod_id(st), next->delivery->id, next->order_min,
                       next->order_max);
        }
    }
}

/* The four limit fields that style and SKU deliveries share. */
struct total_limits {
    // Pointers into a style or SKU delivery, so carry_total_limits writes the delivery's own
    // fields.
    int32_t *order_min, *order_max, *min_adj, *max_adj;
};

/* One request-wide limit carried from this delivery to the next limited
 * one, as the store version does it, each bound only when its switch asks. */
static void carry_total_limits(options *o, total_limits here, total_limits next, int32_t ordered)
{
    int32_t m = *here.min_adj == -1 ? 0 : *here.min_adj;
    int32_t M = *here.max_adj;
    int32_t m2 = *next.min_adj;
    int32_t M2 = *next.max_adj;
    if (trace) {
        xpslog("    this delivery min=%d max=%d ordered=%d", m, M, ordered);
        xpslog("    next delivery min=%d max=%d", m2, M2);
    }
    // Each bound moves only when its own adjust switch is 1, whereas the store limits always move.
    if (o->adjust_order_qty_min == 1 && m2 != -1) {
        *next.order_min = carry_min(m, m2, ordered);
        *next.min_adj = *next.order_min;
    }
    if (o->adjust_order_qty_max == 1 && M != -1 && M2 != -1) {
        *next.order_max = carry_max(M, M2, ordered);
        *next.max_adj = *next.order_max;
    }
}

static total_limits style_limits(style_delivery *x)
{
    return {&x->order_min, &x->order_max, &x->order_min_adj_mismatch, &x->order_max_adj_mismatch};
}

static total_limits sku_limits(sku_delivery *x)
{
    return {&x->order_min, &x->order_max, &x->order_min_adj_mismatch, &x->order_max_adj_mismatch};
}

void adjust_total_order_min_max_for_mismatch(request *r, delivery *d)
{
    options *o = r->options;
    if (r->deliveries_size == 1) return;
    // Nothing to do when neither adjust switch is on.
    if (o->adjust_order_qty_min == 0 && o->adjust_order_qty_max == 0) return;
    if (trace) xpslog("Adjusting Total Order Constraints in this Delivery ... ");
    if (!o->run_opt || !o->correct_opt_mismatch) return;

    for (int t = 0; t < r->styles_size; t++) {
        style *st = GET_ARRAY_LIST(r->styles, style *, t);
        style_delivery *here = style_get_delivery(st, d);
        if (!here || !has_limit(here->order_min, here->order_max)) continue;
        int32_t ordered = 0;
        // The style's ordered quantity summed over every store delivery of this delivery.
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);)
            ordered += store_deliv_get_style_order_qty(w.store_delivery, st);
        style_delivery *next = nullptr;
        // Stops at the first later delivery with a limit; unlike the store limits, no requested
        // state is checked.
        for (delivery *n = request_get_next_delivery(r, d); n && !next; n = request_get_next_delivery(r, n)) {
            style_delivery *c = style_get_delivery(st, n);
            if (c && has_limit(c->order_min, c->order_max)) next = c;
        }
        if (!next) continue;
        carry_total_limits(o, style_limits(here), style_limits(next), ordered);
        if (trace)
            xpslog("adjusting total order constraint by style: style %s, delivery %d, min %d, max %d",
                   style_get_prod_id(st), next->delivery->id, next->order_min, next->order_max);
    }

    // The same carry for each SKU's own limits, done after all the styles.
    for (int k = 0; k < r->skus_size; k++) {
        sku *s = GET_ARRAY_LIST(r->skus, sku *, k);
        sku_delivery *here = sku_get_delivery(s, d);
        if (!here || !has_limit(here->order_min, here->order_max)) continue;
        int32_t ordered = 0;
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);)
            ordered += store_deliv_get_sku_order_qty(w.store_delivery, s);
        sku_delivery *next = nullptr;
        for (delivery *n = request_get_next_delivery(r, d); n && !next; n = request_get_next_delivery(r, n)) {
            sku_delivery *c = sku_get_delivery(s, n);
            if (c && has_limit(c->order_min, c->order_max)) next = c;
        }
        if (!next) continue;
        carry_total_limits(o, sku_limits(here), sku_limits(next), ordered);
        if (trace)
            xpslog("adjusting total order constraint by sku: sku %s, delivery %d, min %d, max %d",
                   sku_get_product_id(s), next->delivery->id, next->order_min, next->order_max);
    }
}
