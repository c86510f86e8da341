/*
 * Collects, for one delivery, references to the DCs, stores, packs, SKUs, styles and their
 * per-delivery records and orders that one optimization works over, with the solver's parameters
 * and results. Callers fill the lists through the add functions. The order-out functions create,
 * and clear, the orders whose pack is in the unit's pack list. The "will violate" tests and the
 * accommodation check predict whether moving n outers of a pack breaks a vendor, DC, style, SKU or
 * pack-type limit. Violation scores are kept per store delivery and summed on demand. A MILP
 * result is checked against each setting's pack-count limits once the feasibility flag is 1.
 */
#include "optimization_unit.h"

#include <cstdint>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "host/host.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_sku.h"
#include "pack_type_constraint.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

// Every list is made in the request's pool, so the unit must be released before that pool is. The
// capacities are only starting sizes.
optimization_unit *optimization_unit_new(request *r, delivery *d)
{
    pool_handle pool = r->pool;
    optimization_unit *u = BASE_NEW(pool, optimization_unit);
    u->request = r;
    u->delivery = d;
    u->vendor = request_get_vendor(r);
    NEW_ARRAY_LIST(u->dcs, 10, dc *, 0, pool);
    NEW_ARRAY_LIST(u->stores, 1000, store *, 0, pool);
    NEW_ARRAY_LIST(u->dc_deliveries, 10, dc_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->store_deliveries, 1000, store_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->packs, 10, pack *, 0, pool);
    NEW_ARRAY_LIST(u->pack_deliveries, 10, pack_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->dc_pack_deliveries, 100, dc_pack_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->store_pack_deliveries, 1000, store_pack_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->store_style_deliveries, 1000, store_style_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->skus, 10, sku *, 0, pool);
    NEW_ARRAY_LIST(u->styles, 5, style *, 0, pool);
    NEW_ARRAY_LIST(u->store_sku_deliveries, 1000, store_sku_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->style_deliveries, 100, style_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->sku_deliveries, 100, sku_delivery *, 0, pool);
    NEW_ARRAY_LIST(u->dc_orders_in, 100, dc_order_in *, 0, pool);
    NEW_ARRAY_LIST(u->vendor_orders_in, 10, vendor_order_in *, 0, pool);
    NEW_ARRAY_LIST(u->dc_orders_out, 100, dc_order_out *, 0, pool);
    NEW_ARRAY_LIST(u->store_orders_out, 1000, store_order_out *, 0, pool);
    NEW_ARRAY_LIST(u->pack_rec_deliveries, 1, pack_rec_delivery *, 0, pool);
    // Result fields start at -1 and keep that value until a setter writes them.
    u->abs_gap = -1.0;
    u->obj_value = -1.0;
    u->rel_gap = -1.0;
    u->solution_status = -1;
    u->solve_time = -1.0;
    u->handling_factor = 1.0;
    u->mismatch_factor = 1.0;
    u->over_factor = 1.0;
    u->under_factor = 1.0;
    u->separable_by_store = -1;
    u->solver = 2;
    u->doorderunitcount = 1;
    u->dobenchone = 1;
    u->dobencheachno = 1;
    u->domain = 1;
    // Both feasibility flags start at -1. opt_unit_check_milp_feasibility acts only on a MILP flag
    // of exactly 1, so a unit that was never marked is left alone.
    u->heur_feasible_flg = -1;
    u->milp_feasible_flg = -1;
    // Keyed by store_delivery pointer. Each value is the store's violation score held directly in
    // the value slot, not a pointer to a score.
    NEW_HASH_MAP(u->violations, 1000, store_deliv_hash, hash_map_ptr_eq, pool);
    return u;
}

void optimization_unit_delete(optimization_unit *u)
{
    // A null unit is a no-op.
    if (!u) return;
    /* Only the unit's own arrays go: everything they point at belongs to
     * the model, and the MILP options record may be shared by the caller. */
    DELETE_ARRAY_LIST(u->dcs);
    DELETE_ARRAY_LIST(u->stores);
    DELETE_ARRAY_LIST(u->dc_deliveries);
    DELETE_ARRAY_LIST(u->store_deliveries);
    DELETE_ARRAY_LIST(u->packs);
    DELETE_ARRAY_LIST(u->pack_deliveries);
    DELETE_ARRAY_LIST(u->dc_pack_deliveries);
    DELETE_ARRAY_LIST(u->store_pack_deliveries);
    DELETE_ARRAY_LIST(u->store_style_deliveries);
    DELETE_ARRAY_LIST(u->skus);
    DELETE_ARRAY_LIST(u->styles);
    DELETE_ARRAY_LIST(u->store_sku_deliveries);
    DELETE_ARRAY_LIST(u->style_deliveries);
    DELETE_ARRAY_LIST(u->sku_deliveries);
    DELETE_ARRAY_LIST(u->dc_orders_in);
    DELETE_ARRAY_LIST(u->vendor_orders_in);
    DELETE_ARRAY_LIST(u->dc_orders_out);
    DELETE_ARRAY_LIST(u->store_orders_out);
    DELETE_ARRAY_LIST(u->pack_rec_deliveries);
    DELETE_HASH_MAP(u->violations);
    // The unit itself goes last, because the pool it is returned to is read through u->request.
    BASE_FREE(u->request->pool, u, sizeof(optimization_unit));
}

/* ---- lists ---- */

void opt_unit_add_dc(optimization_unit *u, dc *d) { ADD_ARRAY_LIST(u->dcs, d); }
// The add functions append without checking for duplicates; callers that need a unique entry test
// first with the matching has function.
void opt_unit_add_store(optimization_unit *u, store *s) { ADD_ARRAY_LIST(u->stores, s); }
void opt_unit_add_dc_delivery(optimization_unit *u, dc_delivery *dcd) { ADD_ARRAY_LIST(u->dc_deliveries, dcd); }
void opt_unit_add_store_delivery(optimization_unit *u, store_delivery *sd) { ADD_ARRAY_LIST(u->store_deliveries, sd); }
void opt_unit_add_pack(optimization_unit *u, pack *p) { ADD_ARRAY_LIST(u->packs, p); }
// A pack taken out here is no longer found by opt_unit_has_pack, so the clear functions below stop
// removing its orders out.
void opt_unit_remove_pack(optimization_unit *u, pack *p) { REMOVE_ARRAY_LIST(u->packs, p); }
// A linear scan of the pack list that returns 1 or 0.
int opt_unit_has_pack(optimization_unit *u, pack *p) { return INDEX_ARRAY_LIST(u->packs, p) >= 0 ? 1 : 0; }
void opt_unit_remove_pack_delivery(optimization_unit *u, pack_delivery *pd) { REMOVE_ARRAY_LIST(u->pack_deliveries, pd); }
void opt_unit_add_dc_pack_delivery(optimization_unit *u, dc_pack_delivery *dpd)
{
    ADD_ARRAY_LIST(u->dc_pack_deliveries, dpd);
}
void opt_unit_remove_dc_pack_delivery(optimization_unit *u, dc_pack_delivery *dpd)
{
    REMOVE_ARRAY_LIST(u->dc_pack_deliveries, dpd);
}
void opt_unit_add_store_pack_delivery(optimization_unit *u, store_pack_delivery *spd)
{
    ADD_ARRAY_LIST(u->store_pack_deliveries, spd);
}
void opt_unit_remove_store_pack_delivery(optimization_unit *u, store_pack_delivery *spd)
{
    REMOVE_ARRAY_LIST(u->store_pack_deliveries, spd);
}
void opt_unit_add_store_style_delivery(optimization_unit *u, store_style_delivery *ssd)
{
    ADD_ARRAY_LIST(u->store_style_deliveries, ssd);
}
int opt_unit_has_store_style_delivery(optimization_unit *u, store_style_delivery *ssd)
{
    return INDEX_ARRAY_LIST(u->store_style_deliveries, ssd) >= 0 ? 1 : 0;
}
void opt_unit_add_sku(optimization_unit *u, sku *k) { ADD_ARRAY_LIST(u->skus, k); }
int opt_unit_has_sku(optimization_unit *u, sku *k) { return INDEX_ARRAY_LIST(u->skus, k) >= 0 ? 1 : 0; }
void opt_unit_add_style(optimization_unit *u, style *st) { ADD_ARRAY_LIST(u->styles, st); }
int opt_unit_has_style(optimization_unit *u, style *st) { return INDEX_ARRAY_LIST(u->styles, st) >= 0 ? 1 : 0; }
void opt_unit_add_store_sku_delivery(optimization_unit *u, store_sku_delivery *sskud)
{
    ADD_ARRAY_LIST(u->store_sku_deliveries, sskud);
}
void opt_unit_add_style_delivery(optimization_unit *u, style_delivery *sd) { ADD_ARRAY_LIST(u->style_deliveries, sd); }
void opt_unit_add_sku_delivery(optimization_unit *u, sku_delivery *kd) { ADD_ARRAY_LIST(u->sku_deliveries, kd); }
void opt_unit_add_dc_order_in(optimization_unit *u, dc_order_in *oi) { ADD_ARRAY_LIST(u->dc_orders_in, oi); }
void opt_unit_add_vendor_order_in(optimization_unit *u, vendor_order_in *oi) { ADD_ARRAY_LIST(u->vendor_orders_in, oi); }
void opt_unit_add_dc_order_out(optimization_unit *u, dc_order_out *oo) { ADD_ARRAY_LIST(u->dc_orders_out, oo); }
void opt_unit_add_store_order_out(optimization_unit *u, store_order_out *oo) { ADD_ARRAY_LIST(u->store_orders_out, oo); }
void opt_unit_add_pack_rec_delivery(optimization_unit *u, pack_rec_delivery *prd)
{
    ADD_ARRAY_LIST(u->pack_rec_deliveries, prd);
}

/* ---- fields ---- */

void opt_unit_set_abs_gap(optimization_unit *u, double v) { u->abs_gap = v; }
double opt_unit_get_abs_gap(const optimization_unit *u) { return u->abs_gap; }
void opt_unit_set_obj_value(optimization_unit *u, double v) { u->obj_value = v; }
double opt_unit_get_obj_value(const optimization_unit *u) { return u->obj_value; }
void opt_unit_set_rel_gap(optimization_unit *u, double v) { u->rel_gap = v; }
double opt_unit_get_rel_gap(const optimization_unit *u) { return u->rel_gap; }
void opt_unit_set_benchmark(optimization_unit *u, int v) { u->benchmark = v; }
int opt_unit_get_benchmark(const optimization_unit *u) { return u->benchmark; }
// Only the pointer is kept; optimization_unit_delete never releases this record.
void opt_unit_set_milp_options(optimization_unit *u, zandrel_milp_options *o) { u->milp_options = o; }
zandrel_milp_options *opt_unit_get_milp_options(const optimization_unit *u) { return u->milp_options; }
void opt_unit_set_separable_by_store(optimization_unit *u, int v) { u->separable_by_store = v; }
void opt_unit_set_solver(optimization_unit *u, int v) { u->solver = v; }
void opt_unit_set_pfloglevel(optimization_unit *u, int v) { u->pfloglevel = v; }
void opt_unit_set_doorderunitcount(optimization_unit *u, int v) { u->doorderunitcount = v; }
void opt_unit_set_dobenchone(optimization_unit *u, int v) { u->dobenchone = v; }
void opt_unit_set_dobencheachno(optimization_unit *u, int v) { u->dobencheachno = v; }
void opt_unit_set_domain(optimization_unit *u, int v) { u->domain = v; }
void opt_unit_set_has_pack_constraints(optimization_unit *u, int v) { u->has_pack_constraints = v; }
int opt_unit_get_has_pack_constraints(const optimization_unit *u) { return u->has_pack_constraints; }
void opt_unit_set_heur_feasible_flg(optimization_unit *u, int v) { u->heur_feasible_flg = v; }
int opt_unit_get_heur_feasible_flg(const optimization_unit *u) { return u->heur_feasible_flg; }
void opt_unit_set_milp_feasible_flg(optimization_unit *u, int v) { u->milp_feasible_flg = v; }
int opt_unit_get_milp_feasible_flg(const optimization_unit *u) { return u->milp_feasible_flg; }
void opt_unit_set_is_separable_by_dc(optimization_unit *u, int v) { u->is_separable_by_dc = v; }
int opt_unit_get_is_separable_by_dc(const optimization_unit *u) { return u->is_separable_by_dc; }

/* ---- costs and quantities ---- */

void opt_unit_update_current_cost(optimization_unit *u, double old_cost, double new_cost)
{
    // A running total adjusted by the difference: 100 with an old cost of 20 and a new one of 35
    // becomes 115.
    u->current_cost = u->current_cost - old_cost + new_cost;
}

// Stops at the first pack of the type; an empty pack list gives 0.
int opt_unit_has_packs_of_type(optimization_unit *u, int type)
{
    for (int32_t i = 0; i < u->packs_size; ++i)
        if (GET_ARRAY_LIST(u->packs, pack *, i)->pack_type == type) return 1;
    return 0;
}

int opt_unit_get_style_order_qty(optimization_unit *u, style *st)
{
    // The sum across all store deliveries is taken in 64 bits and then passed through sat_int, so
    // many large store quantities cannot wrap an int.
    int64_t qty = 0;
    for (int32_t i = 0; i < u->store_deliveries_size; ++i)
        qty += store_deliv_get_style_order_qty(GET_ARRAY_LIST(u->store_deliveries, store_delivery *, i), st);
    return sat_int(qty);
}

int opt_unit_get_sku_order_qty(optimization_unit *u, sku *k)
{
    int64_t qty = 0;
    for (int32_t i = 0; i < u->store_deliveries_size; ++i)
        qty += store_deliv_get_sku_order_qty(GET_ARRAY_LIST(u->store_deliveries, store_delivery *, i), k);
    return sat_int(qty);
}

/* ---- orders out ---- */

void opt_unit_create_store_order_out(optimization_unit *u, store *s, pack *p, int outers, int inners)
{
    // A store with no record for this unit's delivery gets no order, and nothing is reported.
    store_delivery *sd = store_get_delivery(s, u->delivery);
    if (!sd) return;
    store_order_out *o = store_deliv_add_store_order_out(sd, p, outers, inners, u);
    opt_unit_add_store_order_out(u, o);
}

void opt_unit_create_dc_order_out(optimization_unit *u, dc *d, pack *p, int a, int b)
{
    // As for stores: a DC without a record for this delivery is skipped.
    dc_delivery *dcd = dc_get_delivery(d, u->delivery);
    if (!dcd) return;
    opt_unit_add_dc_order_out(u, dc_delivery_add_order_out(dcd, p, a, b));
}

void opt_unit_clear_dc_orders_out(optimization_unit *u)
{
    // Only orders whose pack is in this unit's pack list are dropped. Orders for other packs on
    // the same DC delivery stay. Unlike the store side, no quantity is zeroed before removal.
    for (int32_t i = 0; i < u->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, i);
        /* From the end, so a removal never skips the order behind it. */
        for (int32_t j = dcd->dc_orders_out_size - 1; j >= 0; --j) {
            dc_order_out *o = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
            if (opt_unit_has_pack(u, o->pack)) REMOVE_ARRAY_LIST(dcd->dc_orders_out, o);
        }
    }
    // The unit's own list is emptied by its size alone; its storage is kept for the next orders.
    u->dc_orders_out_size = 0;
}

void opt_unit_clear_store_orders_out(optimization_unit *u)
{
    for (int32_t i = 0; i < u->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(u->store_deliveries, store_delivery *, i);
        // Walked from the end for the same reason as the DC loop above.
        for (int32_t j = sd->store_orders_out_size - 1; j >= 0; --j) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
            if (!opt_unit_has_pack(u, o->pack)) continue;
            /* Empty the order first: its units leave the store SKUs'
             * optimal_qty, the styles' ordered units and the store's and
             * unit's costs, so the orders written next (a solver's
             * replacement) are counted once, not on top of these. */
            if (o->num_outers != 0 || o->num_loose_inners != 0) store_order_out_update(o, 0, 0, u);
            // The order leaves all three places it is indexed by: the list, the by-pack map and
            // the relevant-orders list.
            REMOVE_ARRAY_LIST(sd->store_orders_out, o);
            REMOVE_HASH_MAP(sd->store_orders_out_by_pack, o->pack);
            REMOVE_ARRAY_LIST(sd->relevant_orders_out, o);
        }
    }
    // Emptied by size only, like the DC list.
    u->store_orders_out_size = 0;
}

/* ---- order-limit tests ---- */

/* Inners one outer of the pack holds; a pack without a positive count holds
 * none, so its outers add no units to any limit. */
static int inners_per_outer(const pack *p) { return p->num_inners > 0 ? p->num_inners : 0; }

// A DC delivery with no order for the pack counts as 0 outers.
static int dc_outers_of(dc_delivery *dcd, pack *p)
{
    dc_order_out *o = dc_deliv_get_dc_order_out(dcd, p);
    return o ? o->num_outers : 0;
}

// s is the total outers of the pack over all of the unit's DC deliveries. Example: max 10, s 8, n
// 3 gives 8 <= 10 and 10 < 11, so 1. With s already 12, no result is 1. For min 5, s 6, n -2: 6 >=
// 5 and 5 > 4, so 1. A negative max means no maximum.
int ou_will_violate_vendor_order_in(optimization_unit *u, pack *p, int n)
{
    // No vendor, or no vendor order-in for this pack and delivery, means there is no limit to
    // break.
    vendor_order_in *oi = u->vendor ? vendor_get_order_in(u->vendor, p, u->delivery) : nullptr;
    if (!oi) return 0;
    int64_t s = 0;
    for (int32_t i = 0; i < u->dc_deliveries_size; ++i)
        s += dc_outers_of(GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, i), p);
    /* Only a change that newly breaks a bound counts: a total already out
     * of bounds is the repair step's business, not this move's. */
    int max = oi->num_outers_max, min = oi->num_outers_min;
    if (max >= 0 && s <= max && max < s + n) return 1;
    if (s >= min && min > s + n) return 1;
    return 0;
}

// Same newly-broken rule as the vendor test, but for one DC's own outers. The sign of n picks the
// bound tested, and n of 0 always gives 0.
int ou_will_violate_dc_order_in(optimization_unit *u, pack *p, dc_delivery *dcd, int n)
{
    /* A DC that does not stock the pack in this delivery cannot ship it at all. */
    if (!dc_get_pack_delivery(dcd->dc, p, u->delivery)) return 1;
    dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
    if (!oi) return 0;
    int64_t c = dc_outers_of(dcd, p);
    if (n > 0) return oi->num_outers_max >= 0 && c <= oi->num_outers_max && oi->num_outers_max < c + n ? 1 : 0;
    if (n < 0) return c >= oi->num_outers_min && oi->num_outers_min > c + n ? 1 : 0;
    return 0;
}

// The vendor limit is tested before the DC one. Either one returning 1 stops the check.
int ou_will_violate_pack_constr(optimization_unit *u, dc_delivery *dcd, pack *p, int n)
{
    if (ou_will_violate_vendor_order_in(u, p, n)) return 1;
    return ou_will_violate_dc_order_in(u, p, dcd, n);
}

// per_outer is the pack's inners per outer times its quantity of the style. Styles the pack lacks
// are skipped. Only the total after the move is judged. Example: 6 inners times 2 gives 12 per
// outer; q 100 and n 3 give 136.
int ou_will_violate_style_order_constr(optimization_unit *u, pack *p, int n)
{
    for (int32_t i = 0; i < u->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(u->styles, style *, i);
        style_delivery *sd = style_get_delivery(st, u->delivery);
        if (!sd) continue;
        int per_outer = sat_mul(inners_per_outer(p), pack_get_qty_by_style(p, st));
        if (per_outer <= 0) continue;
        int q = opt_unit_get_style_order_qty(u, st);
        int moved = sat_int(q + static_cast<int64_t>(per_outer) * n);
        if (n > 0 && style_delivery_violates_order_max(sd, moved)) return 1;
        if (n < 0 && style_delivery_violates_order_min(sd, moved)) return 1;
    }
    return 0;
}

// Walks the pack's own SKUs. A SKU with no maximum is skipped on an addition, and one without a
// positive minimum on a removal. Only a limit that the move newly breaks counts.
int ou_will_violate_sku_order_constr(optimization_unit *u, pack *p, int n)
{
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        sku_delivery *kd = sku_get_delivery(e->sku, u->delivery);
        if (!kd) continue;
        if (n > 0 && kd->order_max == -1) continue;
        if (n < 0 && kd->order_min <= 0) continue;
        int q = opt_unit_get_sku_order_qty(u, e->sku);
        // n is widened to 64 bits before the three-way product, so it cannot overflow before
        // sat_int. Example: n 2, 4 inners, count 3 adds 24.
        int q2 = sat_int(q + static_cast<int64_t>(n) * inners_per_outer(p) * e->count);
        if (n > 0 && sku_delivery_violates_order_max(kd, q2) && !sku_delivery_violates_order_max(kd, q)) return 1;
        if (n < 0 && sku_delivery_violates_order_min(kd, q2) && !sku_delivery_violates_order_min(kd, q)) return 1;
    }
    return 0;
}

// Two packs move at once, for instance +1 outer of p1 and -1 of p2 in a swap. Both the max and the
// min are tested on the combined total whatever the signs, and a limit broken before the move also
// counts.
int ou_will_violate_style_order_constr2(optimization_unit *u, pack *p1, int count1, pack *p2, int count2)
{
    for (int32_t i = 0; i < u->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(u->styles, style *, i);
        style_delivery *sd = style_get_delivery(st, u->delivery);
        if (!sd) continue;
        int u1 = sat_mul(inners_per_outer(p1), pack_get_qty_by_style(p1, st));
        int u2 = sat_mul(inners_per_outer(p2), pack_get_qty_by_style(p2, st));
        if (u1 <= 0 && u2 <= 0) continue;
        int t = sat_int(opt_unit_get_style_order_qty(u, st) + static_cast<int64_t>(u1) * count1 +
                        static_cast<int64_t>(u2) * count2);
        if (style_delivery_violates_order_max(sd, t) || style_delivery_violates_order_min(sd, t)) return 1;
    }
    return 0;
}

// Unlike the single-pack SKU test, this one walks every SKU of the unit, and a SKU neither pack
// holds is skipped.
int ou_will_violate_sku_order_constr2(optimization_unit *u, pack *p1, int count1, pack *p2, int count2)
{
    for (int32_t i = 0; i < u->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(u->skus, sku *, i);
        sku_delivery *kd = sku_get_delivery(k, u->delivery);
        if (!kd) continue;
        int u1 = sat_mul(inners_per_outer(p1), pack_get_qty_by_sku(p1, k));
        int u2 = sat_mul(inners_per_outer(p2), pack_get_qty_by_sku(p2, k));
        if (u1 <= 0 && u2 <= 0) continue;
        int t = sat_int(opt_unit_get_sku_order_qty(u, k) + static_cast<int64_t>(u1) * count1 +
                        static_cast<int64_t>(u2) * count2);
        if (sku_delivery_violates_order_max(kd, t) || sku_delivery_violates_order_min(kd, t)) return 1;
    }
    return 0;
}

// Uses the same newly-broken rule as the vendor test, applied to each pack-type constraint of the
// store that matches the pack's type. The unit argument is not read.
int ou_will_violate_pack_type_constr(optimization_unit *, store_delivery *sd, pack *p, int n)
{
    for (int32_t i = 0; i < sd->pack_type_constraints_size; ++i) {
        pack_type_constraint *c = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
        if (c->pack_type != p->pack_type) continue;
        int64_t t = store_deliv_get_pack_type_order_qty(sd, c->pack_type);
        if (n > 0 && c->max >= 0 && t <= c->max && c->max < t + n) return 1;
        if (n < 0 && t >= c->min && c->min > t + n) return 1;
    }
    return 0;
}

static int min_int(int a, int b) { return a < b ? a : b; }

/* Takes a headroom into the running one: -1 means not limited yet. */
static int tighten(int current, int allowed) { return current == -1 ? allowed : min_int(current, allowed); }

/* Whole inners a SKU above its minimum can give up; the quotient of two
 * doubles is held within the integers before it is truncated. */
static int whole_inners(double units, int per_inner)
{
    double x = units / per_inner;
    // NaN, as 0.0/0 gives, is never equal to itself, so it yields 0. An infinite quotient falls
    // into the clamps below. Any finite value is truncated toward zero.
    if (x != x) return 0;
    if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int>(x);
}

// h is the number of inners to place or give up. Each store delivery under the DC adds the least
// of three headrooms: f from styles, m from its pack-type limit and l from SKU minimums. Example:
// 2 outers of 6 inners give h 12. Store A gives min(5, 8, 12) = 5, store B gives 9, and 14 >= 12
// returns 1 at B.
int ou_can_stores_accomodate_packs(optimization_unit *u, pack *p, int n, dc_delivery *dcd, int *style_short,
                                   int *type_short, int *sku_short)
{
    /* Inners to place or give up; held within the integers for any n. */
    int64_t wide = (n < 0 ? -static_cast<int64_t>(n) : static_cast<int64_t>(n)) * inners_per_outer(p);
    int h = wide > INT32_MAX ? INT32_MAX : static_cast<int>(wide);
    int64_t placeable = 0, style_total = 0, type_total = 0, sku_total = 0;
    int m = -1;
    for (int32_t i = 0; i < dcd->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
        pack_type_constraint *c = nullptr;
        // Only the first constraint whose pack type matches the pack is used.
        for (int32_t j = 0; j < sd->pack_type_constraints_size && !c; ++j) {
            pack_type_constraint *e = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, j);
            if (e->pack_type == p->pack_type) c = e;
        }
        int f = -1;
        int l = n > 0 ? h : -1; /* SKU minimums never limit an addition */
        for (int32_t j = 0; j < u->styles_size; ++j) {
            style *st = GET_ARRAY_LIST(u->styles, style *, j);
            store_style_delivery *ssd = store_deliv_get_style(sd, st);
            if (!ssd) continue;
            int q = pack_get_qty_by_style(p, st);
            int o = store_style_deliv_get_order_qty(ssd, sd);
            if (n > 0) {
                // A style with no maximum, or one the pack lacks, leaves the headroom at h. A
                // style already above its maximum closes this store entirely. Otherwise the room
                // is (max - ordered) / q, truncated, e.g. (50 - 38) / 5 = 2.
                if (ssd->order_max == -1 || q == 0) {
                    f = tighten(f, h);
                } else if (ssd->order_max < o) {
                    f = 0;
                    break;
                } else {
                    f = tighten(f, (ssd->order_max - o) / q);
                }
            } else if (n < 0) {
                // On a removal, the store's own inners of this pack bound what it can give up. A
                // store holding none gives nothing.
                int k = store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p));
                if (k == 0) {
                    f = 0;
                    break;
                }
                if (ssd->order_min <= 0 || q == 0) {
                    f = tighten(f, k);
                } else if (o < ssd->order_min) {
                    f = 0;
                    break;
                } else {
                    f = tighten(f, (o - ssd->order_min) / q);
                }
                for (int32_t s = 0; s < p->pack_skus_size; ++s) {
                    pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, s);
                    store_sku_delivery *r =
                        static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, e->sku));
                    /* A SKU the store does not carry has no minimum to keep. */
                    if (!r) continue;
                    // A SKU with no minimum, or a non-positive count in the pack, caps only at the
                    // inners held. A SKU already under its minimum gives 0. Otherwise the surplus
                    // over the minimum is divided by the SKU's count per inner.
                    if (r->order_min < 1 || e->count <= 0) {
                        l = tighten(l, k);
                    } else if (r->optimal_qty - r->order_min < 0) {
                        l = 0;
                        break;
                    } else {
                        l = tighten(l, whole_inners(r->optimal_qty - r->order_min, e->count));
                    }
                }
            }
        }
        // When adding, a maximum of -1 means unbounded (h); otherwise the room left is floored at
        // 0. When removing, the room is the total above a minimum that is floored at 0. With no
        // matching constraint, m copies f so it adds no limit of its own.
        if (c && n > 0) {
            int t = store_deliv_get_pack_type_order_qty(sd, c->pack_type);
            m = c->max == -1 ? h : (c->max - t > 0 ? c->max - t : 0);
        } else if (c && n < 0) {
            int t = store_deliv_get_pack_type_order_qty(sd, c->pack_type);
            m = sat_sub(t, c->min > 0 ? c->min : 0);
        } else {
            m = f;
        }
        placeable += min_int(min_int(f, m), l);
        style_total += f;
        type_total += m;
        sku_total += l;
        // Each total is compared with h alone, so the flags show which kind of limit would fall
        // short by itself. They are refreshed per store, so an early return leaves them consistent
        // with the stores seen so far.
        if (style_short) *style_short = style_total < h ? 1 : 0;
        if (type_short) *type_short = type_total < h ? 1 : 0;
        if (sku_short) *sku_short = sku_total < h ? 1 : 0;
        if (placeable >= h) return 1;
    }
    // Reached only when the stores together cannot take h; the flags then cover every store.
    if (style_short) *style_short = style_total < h ? 1 : 0;
    if (type_short) *type_short = type_total < h ? 1 : 0;
    if (sku_short) *sku_short = sku_total < h ? 1 : 0;
    return placeable >= h ? 1 : 0;
}

/* ---- violations ---- */

void opt_unit_update_store_violations(optimization_unit *u, store_delivery *sd)
{
    const char *store_id = store_get_geo_id(sd->store);
    // The weights are 2 per SKU under its minimum, 1 per style outside its min/max, and 3 per pack
    // type outside its limits. Example: one SKU short and one pack type over give 5.
    int score = 0;
    for (int32_t i = 0; i < sd->relevant_sskuds_size; ++i) {
        store_sku_delivery *e = GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, i);
        if (e->order_min > 0 && e->optimal_qty < e->order_min) {
            score += 2;
            if (trace) xpslog("Store %s Violates SKU Min for %s", store_id, sku_get_product_id(e->sku));
        }
    }
    for (int32_t i = 0; i < sd->relevant_ssds_size; ++i) {
        store_style_delivery *e = GET_ARRAY_LIST(sd->relevant_ssds, store_style_delivery *, i);
        // A style with neither a positive minimum nor a maximum set has nothing to break.
        if (!(e->order_min > 0 || e->order_max >= 0)) continue;
        if (e->ordered_qty < e->order_min || (e->order_max >= 0 && e->ordered_qty > e->order_max)) {
            score += 1;
            if (trace) xpslog("Store %s Violates Style Min/Max for %s", store_id, style_get_prod_id(e->style));
        }
    }
    for (int32_t i = 0; i < sd->pack_type_constraints_size; ++i) {
        pack_type_constraint *c = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
        int64_t inners = 0;
        for (int32_t j = 0; j < sd->store_orders_out_size; ++j) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
            // Packs with a pack type of 0 or below never count toward a type limit.
            if (o->pack->pack_type > 0 && o->pack->pack_type == c->pack_type)
                inners += store_order_out_get_num_inners(o);
        }
        if ((c->max >= 0 && inners > c->max) || (c->min > 0 && inners < c->min)) {
            score += 3;
            if (trace) xpslog("Store %s Violates Pack Type Min/Max for type %d", store_id, c->pack_type);
        }
    }
    /* The score rides in the value slot itself: no box to allocate on every
     * order change. */
    ADD_HASH_MAP(u->violations, sd, static_cast<intptr_t>(score));
}

int opt_unit_get_total_violations(optimization_unit *u)
{
    int total = 0;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, u->violations);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        // The score is read back from the pointer-sized slot it was stored in. Store deliveries
        // never scored add nothing.
        total += static_cast<int>(reinterpret_cast<intptr_t>(e->value));
    }
    return total;
}

/* A unit holds references only; the records it lists dump with their owners. */
void opt_unit_dump(optimization_unit *) {}

/* ---- the limit check after a MILP solve ---- */

void opt_unit_check_milp_feasibility(optimization_unit *u)
{
    // Runs only for a unit whose MILP flag is exactly 1.
    if (!u || u->milp_feasible_flg != 1) return;
    request *r = u->request;
    /* The packs that count against one setting's limits, gathered afresh for each. */
    array_list counted;
    // Sized to the pack count, with at least one slot. One list is reused for every setting.
    NEW_ARRAY_LIST(counted.items, u->packs_size > 0 ? u->packs_size : 1, pack *, 0, r->pool);
    for (int32_t i = 0; i < u->pack_rec_deliveries_size; ++i) {
        pack_rec_delivery *P = GET_ARRAY_LIST(u->pack_rec_deliveries, pack_rec_delivery *, i);
        if (!P) continue;
        // Emptied by size, so each setting gathers its packs afresh without reallocating.
        counted.items_size = 0;
        for (int32_t j = 0; j < u->packs_size; ++j) {
            pack *p = GET_ARRAY_LIST(u->packs, pack *, j);
            // A pack counts if it was recommended by this setting, or if it is a non-bulk input
            // pack. With a total maximum set, both kinds count. Otherwise each kind counts only if
            // its own maximum is set: with a total of -1, a recommended maximum of 4 and a vendor
            // maximum of -1, only this setting's recommended packs count.
            int recommended = p->pack_source == PACK_SOURCE_RECOMMENDED && p->pack_rec_delivery == P;
            int vendor = p->pack_source == PACK_SOURCE_INPUT && p->is_bulk != 1;
            int counts;
            if (P->num_total_pack_max >= 0)
                counts = recommended || vendor;
            else
                counts = (recommended && P->num_pack_rec_max >= 0) || (vendor && P->num_vendor_pack_max >= 0);
            if (counts) ADD_ARRAY_LIST(counted.items, p);
        }
        // The gathered packs go as a raw array with their count, together with the setting's
        // recommended and total maxima.
        pack_rec_delivery_validate_constraints(P, static_cast<pack **>(counted.items), counted.items_size,
                                               P->num_pack_rec_max, P->num_total_pack_max);
    }
    DELETE_ARRAY_LIST(counted.items);
}
