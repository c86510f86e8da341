/*
 * Tests of a solved result against the limits it had to respect.
 *
 * is_result_feasible answers the solve dispatch silently: a heuristic answer
 * that breaks a limit is handed on to the MILP. is_delivery_result_feasible
 * speaks to the planner after the whole delivery is solved: each limit the
 * result misses is one warning, so a planner sees what the plan breaks; only
 * a store SKU minimum that MUST_MEET_SKU_MIN makes binding stops the run.
 * Neither changes the result.
 */
#include "result_feasibility.h"

#include <cmath>
#include <cstdint>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_type_constraint.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"
#include "workflow_steps.h"

// An order counts as empty only when it has neither outers nor loose inners; empty orders of packs
// that are not stocked are never treated as faults, here or in the report below.
static int dc_order_out_is_empty(const dc_order_out *o) { return o->num_outers == 0 && o->num_loose_inners == 0; }
static int store_order_out_is_empty(const store_order_out *o)
{
    return o->num_outers == 0 && o->num_loose_inners == 0;
}

// A store can take a pack only through its DC, so a store delivery without a DC stocks nothing and
// any order it holds that is not empty fails both the silent test and the report.
static int store_stocks_pack(store_delivery *sd, pack *p, delivery *d)
{
    return sd->dc && dc_get_pack_delivery(sd->dc, p, d) ? 1 : 0;
}

/* A quantity kept as a real, as a message argument: truncated to an integer
 * when it is one; a value no integer can hold (not a number, infinite, out of
 * range) is passed as it stands rather than converted. */
static msg_arg qty_arg(double v)
{
    // The bounds stay below the long long limit of about 9.22e18, so the cast can never overflow;
    // the cast truncates toward zero, so 12.7 would go out as 12 and 40.0 as 40.
    if (std::isfinite(v) && v > -9.0e18 && v < 9.0e18) return msg_arg(static_cast<long long>(v));
    return msg_arg(v);
}

// A missing geography yields an empty id, so the message arguments never carry a null pointer.
static const char *geo_id(const geo *g) { return g ? g->id : ""; }

/* ---- the silent unit test ---- */

static int violates(int64_t qty, int64_t min, int64_t max) { return (max >= 0 && qty > max) || qty < min; }

// Returns 0 at the first limit the unit's result breaks and 1 only when every check passes. It
// looks only at the unit's own DC, store, style and SKU records, so a result is judged on what
// this unit planned. The order is: unstocked packs, order-in limits, pack-type limits, store-style
// limits, then style and SKU totals.
int is_result_feasible(request *r, optimization_unit *unit)
{
    delivery *d = unit->delivery;

    // A DC order of a pack that the DC does not carry for this delivery fails the result at once,
    // however few outers it holds.
    for (int i = 0; i < unit->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
        for (int j = 0; j < dcd->dc_orders_out_size; ++j) {
            dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
            if (!dc_order_out_is_empty(oo) && !dc_get_pack_delivery(dcd->dc, oo->pack, d)) return 0;
        }
    }
    // Store orders are held to the same rule, with each store's stock coming from its DC.
    for (int i = 0; i < unit->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i);
        for (int j = 0; j < sd->store_orders_out_size; ++j) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
            if (!store_order_out_is_empty(o) && !store_stocks_pack(sd, o->pack, d)) return 0;
        }
    }

    // In scenario 2 the vendor's order-in limits bind the outers of a pack summed over all DCs of
    // the unit. For example, with a maximum of 10 and two DCs ordering 6 and 5 outers, the sum of
    // 11 fails. A limit of -1 is never tested.
    if (r->options->scenario_cd == 2) {
        for (int v = 0; v < unit->vendor_orders_in_size; ++v) {
            vendor_order_in *voi = GET_ARRAY_LIST(unit->vendor_orders_in, vendor_order_in *, v);
            // Vendor records for packs outside the unit are skipped, because this unit's orders do
            // not reach them.
            if (!opt_unit_has_pack(unit, voi->pack)) continue;
            int64_t outers = 0;
            for (int i = 0; i < unit->dc_deliveries_size; ++i) {
                dc_delivery *dcd = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
                for (int j = 0; j < dcd->dc_orders_out_size; ++j) {
                    dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
                    if (oo->pack == voi->pack) outers += oo->num_outers;
                }
            }
            if (voi->num_outers_max >= 0 && outers > voi->num_outers_max) return 0;
            if (voi->num_outers_min >= 0 && outers < voi->num_outers_min) return 0;
        }
    } else if (unit->has_pack_constraints) {
        for (int i = 0; i < unit->dc_deliveries_size; ++i) {
            dc_delivery *dcd = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
            for (int j = 0; j < dcd->dc_orders_out_size; ++j) {
                dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
                if (!opt_unit_has_pack(unit, oo->pack)) continue;
                int has_record = 0;
                for (int k = 0; k < dcd->dc_orders_in_size; ++k) {
                    dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, k);
                    if (oi->pack != oo->pack) continue;
                    has_record = 1;
                    if (violates(oo->num_outers, oi->num_outers_min, oi->num_outers_max)) return 0;
                }
                // A pack with no order-in record still passes when the DC carries it for the
                // delivery; a pack with neither a record nor stock fails.
                if (!has_record && !dc_get_pack_delivery(dcd->dc, oo->pack, d)) return 0;
            }
        }
    }

    // Pack-type limits are counted in inners per store and only over packs of the unit. A
    // constraint on a type the unit has no packs of is skipped, since this unit's result cannot
    // change it.
    for (int i = 0; i < unit->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i);
        for (int c = 0; c < sd->pack_type_constraints_size; ++c) {
            pack_type_constraint *ptc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, c);
            if (!opt_unit_has_packs_of_type(unit, ptc->pack_type)) continue;
            int64_t inners = 0;
            for (int j = 0; j < sd->store_orders_out_size; ++j) {
                store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
                if (o->pack->pack_type == ptc->pack_type && opt_unit_has_pack(unit, o->pack))
                    inners += store_order_out_get_num_inners(o);
            }
            // For example, with a minimum of 4 and a maximum of 10, 6 inners of the type pass,
            // while 3 or 12 fail.
            if (violates(inners, ptc->min, ptc->max)) return 0;
        }
    }

    // Each store-style delivery of the unit is matched to its style and tested on the store's
    // order quantity of that style. The store's delivery record must exist for every such row,
    // which the assertion enforces.
    for (int i = 0; i < unit->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(unit->styles, style *, i);
        for (int j = 0; j < unit->store_style_deliveries_size; ++j) {
            store_style_delivery *ssd = GET_ARRAY_LIST(unit->store_style_deliveries, store_style_delivery *, j);
            if (ssd->style != st) continue;
            store_delivery *store_del = store_get_delivery(ssd->store, d);
            ZDL_ASSERT(store_del != 0);
            if (violates(store_deliv_get_style_order_qty(store_del, st), ssd->order_min, ssd->order_max)) return 0;
        }
    }

    // Style totals are summed over the unit's store deliveries in 64 bits, so many stores cannot
    // overflow the sum before it is compared.
    for (int i = 0; i < unit->style_deliveries_size; ++i) {
        style_delivery *sdl = GET_ARRAY_LIST(unit->style_deliveries, style_delivery *, i);
        int64_t qty = 0;
        for (int j = 0; j < unit->store_deliveries_size; ++j)
            qty += store_deliv_get_style_order_qty(GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, j),
                                                   sdl->style);
        if (violates(qty, sdl->order_min, sdl->order_max)) return 0;
    }
    // SKU totals are summed the same way, through each store's order quantity of the SKU.
    for (int i = 0; i < unit->sku_deliveries_size; ++i) {
        sku_delivery *kd = GET_ARRAY_LIST(unit->sku_deliveries, sku_delivery *, i);
        int64_t qty = 0;
        for (int j = 0; j < unit->store_deliveries_size; ++j)
            qty += store_deliv_get_sku_order_qty(GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, j), kd->sku);
        if (violates(qty, kd->order_min, kd->order_max)) return 0;
    }
    // Reached only when no check above returned 0.
    return 1;
}

/* ---- the delivery's report ---- */

/* The name message 589 gives the vendor's source of supply when the
 * geography has no node of key 1. */
static const char *const VENDOR_GEO_NAME = "VENDOR";

// Logs warning 564 for each order that is not empty and whose pack is not stocked: DC orders are
// counted in outers and store orders in inners. The same walk over store deliveries then reports
// store SKU minimums that the plan misses.
static void report_unstocked_orders(request *r, delivery *d)
{
    error_handler *h = r->error_handler;
    for (int i = 0; i < r->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (!dcd) continue;
        for (int j = 0; j < dcd->dc_orders_out_size; ++j) {
            dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
            if (dc_order_out_is_empty(oo) || dc_get_pack_delivery(c, oo->pack, d)) continue;
            log_detailed_message(h, 564, nullptr, c->geo, d, MSG_WARNING,
                                 {oo->num_outers, pack_get_id(oo->pack), geo_id(c->geo), d->id});
        }
    }
    // Only a setting of exactly 1 turns the missed-minimum warnings 630 and 640 into the fatal
    // messages 698 and 699.
    int must_meet = r->options->must_meet_sku_min == 1;
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store *s = w.store;
        store_delivery *sd = w.store_delivery;
        for (int j = 0; j < sd->store_orders_out_size; ++j) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
            if (store_order_out_is_empty(o) || store_stocks_pack(sd, o->pack, d)) continue;
            log_detailed_message(h, 564, nullptr, s->geo, d, MSG_WARNING,
                                 {store_order_out_get_num_inners(o), pack_get_id(o->pack), geo_id(s->geo), d->id});
        }
        for (int j = 0; j < sd->store_sku_delivs_size; ++j) {
            store_sku_delivery *x = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, j);
            // A record is skipped when it is not requested, has no positive minimum, or when its
            // optimal quantity reaches the minimum. For example, with a minimum of 6, an optimal
            // quantity of 4 is reported and 6 is not.
            if (x->requested == 0 || x->order_min <= 0 || !(x->optimal_qty < x->order_min)) continue;
            sku *k = x->sku;
            // A virtual SKU is reported under its style with its size code. Without a style, the
            // product is null and the style id is empty.
            if (k->is_virtual_sku) {
                style *st = k->style;
                log_detailed_message(h, must_meet ? 699 : 640, st ? st->product : nullptr, s->geo, d,
                                     must_meet ? MSG_FATAL : MSG_WARNING,
                                     {qty_arg(x->optimal_qty), st ? style_get_prod_id(st) : "", k->req_src_size_cd,
                                      geo_id(s->geo), d->id, x->order_min});
            } else {
                log_detailed_message(h, must_meet ? 698 : 630, k->product, s->geo, d,
                                     must_meet ? MSG_FATAL : MSG_WARNING,
                                     {qty_arg(x->optimal_qty), sku_get_product_id(k), geo_id(s->geo), x->order_min,
                                      d->id});
            }
        }
    }
}

// Compares ordered outers with order-in limits. When the maximum is broken, the minimum is not
// also reported, so each record yields at most one message. In scenario 2 the vendor's records for
// this delivery are used and this function returns before the DC records are looked at.
static void report_order_in_limits(request *r, delivery *d)
{
    error_handler *h = r->error_handler;
    if (r->options->scenario_cd == 2) {
        // Scenario 2 requires a vendor; the assertion stops a request that has none.
        vendor *v = request_get_vendor(r);
        ZDL_ASSERT(v != 0);
        geo *top = request_get_geo_by_sk(r, 1);
        // The geography named in message 589 falls back to the vendor's name when the top node of
        // key 1 is missing.
        const char *gid = top ? top->id : VENDOR_GEO_NAME;
        for (int k = 0; k < v->vendor_orders_in_size; ++k) {
            vendor_order_in *voi = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, k);
            if (voi->delivery != d) continue;
            int64_t outers = 0;
            for (int i = 0; i < r->dcs_size; ++i) {
                dc_delivery *dcd = dc_get_delivery(GET_ARRAY_LIST(r->dcs, dc *, i), d);
                if (!dcd) continue;
                for (int j = 0; j < dcd->dc_orders_out_size; ++j) {
                    dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
                    if (oo->pack == voi->pack) outers += oo->num_outers;
                }
            }
            if (voi->num_outers_max >= 0 && outers > voi->num_outers_max)
                log_detailed_message(h, 589, nullptr, nullptr, d, MSG_WARNING,
                                     {outers, pack_get_id(voi->pack), d->id, voi->num_outers_max, gid});
            else if (voi->num_outers_min >= 0 && outers < voi->num_outers_min)
                log_detailed_message(h, 552, nullptr, nullptr, d, MSG_WARNING,
                                     {outers, pack_get_id(voi->pack), voi->num_outers_min, d->id});
        }
        return;
    }
    // Each DC order is compared with every order-in record of its pack in that DC delivery, so
    // duplicate records each produce their own message.
    for (int i = 0; i < r->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (!dcd) continue;
        for (int j = 0; j < dcd->dc_orders_out_size; ++j) {
            dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
            for (int k = 0; k < dcd->dc_orders_in_size; ++k) {
                dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, k);
                if (oi->pack != oo->pack) continue;
                if (oi->num_outers_max >= 0 && oo->num_outers > oi->num_outers_max)
                    log_detailed_message(h, 589, nullptr, c->geo, d, MSG_WARNING,
                                         {oo->num_outers, pack_get_id(oo->pack), d->id, oi->num_outers_max,
                                          geo_id(c->geo)});
                else if (oo->num_outers < oi->num_outers_min)
                    log_detailed_message(h, 552, nullptr, c->geo, d, MSG_WARNING,
                                         {oo->num_outers, pack_get_id(oo->pack), oi->num_outers_min, d->id});
            }
        }
    }
}

// Unlike the silent test, this counts every pack of the type across the whole store delivery, not
// just the packs of one unit. A minimum is reported only when it is positive.
static void report_pack_type_limits(request *r, delivery *d)
{
    error_handler *h = r->error_handler;
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store *s = w.store;
        store_delivery *sd = w.store_delivery;
        for (int c = 0; c < sd->pack_type_constraints_size; ++c) {
            pack_type_constraint *ptc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, c);
            int64_t inners = 0;
            for (int j = 0; j < sd->store_orders_out_size; ++j) {
                store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
                if (o->pack->pack_type == ptc->pack_type) inners += store_order_out_get_num_inners(o);
            }
            if (ptc->max >= 0 && inners > ptc->max)
                log_detailed_message(h, 590, nullptr, s->geo, d, MSG_WARNING,
                                     {inners, ptc->pack_type, ptc->max, geo_id(s->geo), d->id});
            else if (ptc->min > 0 && inners < ptc->min)
                log_detailed_message(h, 553, nullptr, s->geo, d, MSG_WARNING,
                                     {inners, ptc->pack_type, geo_id(s->geo), d->id, ptc->min});
        }
    }
}

// For each style, it reports store-style limits per store, then the style total, then each SKU
// total, all taken over every store delivery of this delivery. Quantities are summed as doubles
// and passed on through qty_arg.
static void report_style_and_sku_limits(request *r, delivery *d)
{
    error_handler *h = r->error_handler;
    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        const char *sid = style_get_prod_id(st);
        double ordered = 0.0, needed = 0.0;
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
            store *s = w.store;
            store_delivery *sd = w.store_delivery;
            store_style_delivery *ssd = store_deliv_get_style(sd, st);
            if (!ssd) continue;
            // The store's whole order quantity of the style is compared with that store-style
            // delivery's limits.
            int q = store_deliv_get_style_order_qty(sd, st);
            if (ssd->order_max >= 0 && q > ssd->order_max)
                log_detailed_message(h, 591, st->product, s->geo, d, MSG_WARNING,
                                     {q, sid, ssd->order_max, geo_id(s->geo), d->id});
            else if (ssd->order_min > 0 && q < ssd->order_min)
                log_detailed_message(h, 554, st->product, s->geo, d, MSG_WARNING,
                                     {q, sid, geo_id(s->geo), d->id, ssd->order_min});
            // Ordered and needed units accumulate only over stores that have a store-style
            // delivery for the style.
            ordered += q;
            // Needed counts only the positive SKU needs. For example, needed 100 and ordered 40
            // gives 40 < 50, which logs 575; a style with no need never triggers it.
            needed += store_style_delivery_get_sum_pos_sku_needs(ssd);
        }
        /* A plan that covers less than half of what the stores need is more
         * likely a missing pack or limit than a choice. */
        if (r->options->scenario_cd == 0 && ordered < 0.5 * needed)
            log_detailed_message(h, 575, st->product, nullptr, d, MSG_WARNING, {sid, d->id});
        // The style total is tested only when a style delivery exists. A broken maximum takes
        // precedence over a missed minimum.
        style_delivery *sdl = style_get_delivery(st, d);
        if (sdl) {
            if (sdl->order_max >= 0 && ordered > sdl->order_max)
                log_detailed_message(h, 592, st->product, nullptr, d, MSG_WARNING,
                                     {qty_arg(ordered), sid, sdl->order_max, d->id});
            else if (sdl->order_min > 0 && ordered < sdl->order_min)
                log_detailed_message(h, 555, st->product, nullptr, d, MSG_WARNING,
                                     {qty_arg(ordered), sid, sdl->order_min, d->id});
        }
        // Each SKU's units are recounted over all store deliveries of the delivery, so this part
        // costs one extra walk per SKU.
        for (int k = 0; k < st->skus_size; ++k) {
            sku *sk = GET_ARRAY_LIST(st->skus, sku *, k);
            sku_delivery *kd = sku_get_delivery(sk, d);
            if (!kd) continue;
            int64_t units = 0;
            for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);)
                units += store_deliv_get_sku_order_qty(w.store_delivery, sk);
            // A virtual SKU is reported as its style and size code, and a plain SKU under its own
            // id. An actual SKU that has a virtual SKU set gets no message at all here.
            int is_virtual = sk->is_virtual_sku ? 1 : 0;
            int is_plain = !sk->is_virtual_sku && !sk->virtual_sku;
            if (kd->order_max >= 0 && units > kd->order_max) {
                if (is_virtual)
                    log_detailed_message(h, 603, st->product, nullptr, d, MSG_WARNING,
                                         {units, sid, sk->req_src_size_cd, kd->order_max, d->id});
                else if (is_plain)
                    log_detailed_message(h, 592, sk->product, nullptr, d, MSG_WARNING,
                                         {units, sku_get_product_id(sk), kd->order_max, d->id});
            } else if (kd->order_min > 0 && units < kd->order_min) {
                if (is_virtual)
                    log_detailed_message(h, 604, st->product, nullptr, d, MSG_WARNING,
                                         {units, sid, sk->req_src_size_cd, kd->order_min, d->id});
                else if (is_plain)
                    log_detailed_message(h, 555, sk->product, nullptr, d, MSG_WARNING,
                                         {units, sku_get_product_id(sk), kd->order_min, d->id});
            }
        }
    }
}

// Runs the four reports in a fixed order and changes nothing in the result. It calls no terminate
// check itself, so every report still runs after a fatal message has been logged.
void is_delivery_result_feasible(request *r, delivery *d)
{
    report_unstocked_orders(r, d);
    report_order_in_limits(r, d);
    report_pack_type_limits(r, d);
    report_style_and_sku_limits(r, d);
}
