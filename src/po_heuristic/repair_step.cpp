/*
 * Repairs a solved unit's store orders one DC delivery at a time. Single-inner moves first meet
 * each store's style order limits and SKU minimums; the unit style and SKU limits are then
 * enforced again if compensating packs were found. The same follows for each store's pack-type
 * limits, and then one-inner swaps between stores lower cost or mend limits, with a per-store
 * improve pass when the request allows it. A single-inner move changes both the store order and
 * the DC order and hands the pack's remaining inners to the DC rounding. repair_ctx carries the
 * unit, the request, the compensation pack list and the DC-split flag across the phases.
 */
#include "repair_step.h"

#include "repair_step_phases.h"

#include <cstdio>

#include "array_list.h"
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_split_repair.h"
#include "dc_delivery_rounding.h"
#include "delivery.h"
#include "error_handler.h"
#include "hash_map.h"
#include "optimization_unit.h"
#include "options.h"
#include "order_constraints_style.h"
#include "order_constraints_styles.h"
#include "pack.h"
#include "pack_type_constraint.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_local_search.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "vendor.h"
#include "vendor_order_in.h"

// Counts solve_po_repair_step calls; the pack-type repair re-enters the repair step only while
// this is below REPAIR_STEP_MAX_CALLS, and the unit solve resets it.
int repair_counter = 0;

namespace {

/* Single-inner moves one store limit may take before the repair gives up on
 * it, and improve scans of one store style: each move heads for the limit
 * and each accepted improvement lowers the store's cost, but the rounding
 * of the DC after a move may undo part of it at the same store. */
constexpr int kMaxRepairMoves = 1000;
constexpr int kMaxImproveScans = 1000;
// Upper bound on swap rounds; a round that makes no swap ends the phase earlier.
constexpr int kMaxSwapRounds = 10000;
// Seed for the best-cost comparisons; the first acceptable candidate is taken through the !best
// test whatever its cost.
constexpr double kStartCost = 999999.0;
// Margin by which one side's saving must exceed the other side's rise for a pure cost swap: donor
// -5.0 with receiver +4.995 is rejected, since 4.995 is not below 4.99, while +4.98 is accepted.
constexpr double kSwapTolerance = 0.01;

/* The what-if and room-check flags: both calls write the same three
 * "violated" places, and each rule reads what the latest call left. */
struct flags {
    int order = 0, pack_type = 0, sku = 0;
    int order_corrected = 0, pack_type_corrected = 0, sku_corrected = 0;
    // Written by the what-if; refused reads it together with the request's allow_unrequested_skus
    // option.
    int unrequested = 0;
};

// Returns the what-if cost of changing p by d inners at store s, filling all seven flags of f from
// one call.
double whatif(store_delivery *s, pack *p, int d, flags *f)
{
    return store_deliv_whatif_cost_add(
        s, p, d, static_cast<store_sku_delivery **>(s->relevant_sskuds), s->relevant_sskuds_size,
        static_cast<store_style_delivery **>(s->relevant_ssds), s->relevant_ssds_size,
        static_cast<store_order_out **>(s->relevant_orders_out), s->relevant_orders_out_size, &f->order,
        &f->pack_type, &f->order_corrected, &f->pack_type_corrected, 1, nullptr, &f->sku, &f->sku_corrected,
        &f->unrequested);
}

// Room check across the DC's stores; it overwrites only f's order, pack_type and sku, so the
// corrected flags and unrequested still hold what the last what-if left.
int room(optimization_unit *u, pack *p, int d, dc_delivery *dcd, flags *f)
{
    return ou_can_stores_accomodate_packs(u, p, d, dcd, &f->order, &f->pack_type, &f->sku);
}

// A candidate is refused only when the last what-if flagged an unrequested SKU and the request
// forbids those.
int refused(const request *r, const flags &f) { return f.unrequested == 1 && r->options->allow_unrequested_skus == 0; }

/* Which extra condition a compensating pack's room check must meet. */
enum { COMP_ROOM = 0, COMP_ROOM_OR_TYPE_FREE = 1 };

/* Adds to the compensation list every other pack of D that could move the
 * other way within the unit's limits; returns how many it added. */
int scan_compensation(repair_ctx *c, dc_delivery *dcd, pack *p, int d, int mode, flags *f)
{
    optimization_unit *u = c->unit;
    int added = 0;
    for (int32_t i = 0; i < dcd->packs_size; ++i) {
        pack *p2 = GET_ARRAY_LIST(dcd->packs, pack *, i);
        // The candidate itself and packs no longer in the unit are skipped.
        if (p2 == p || !opt_unit_has_pack(u, p2)) continue;
        // A compensating pack moves by -d, so it must itself stay within the unit style, SKU and
        // pack limits.
        if (ou_will_violate_style_order_constr(u, p2, -d) || ou_will_violate_sku_order_constr(u, p2, -d) ||
            ou_will_violate_pack_constr(u, dcd, p2, -d))
            continue;
        int ok = room(u, p2, -d, dcd, f);
        // In COMP_ROOM_OR_TYPE_FREE mode a pack without room still qualifies when the room check
        // left the pack-type flag clear.
        if (!(ok != 0 || (mode == COMP_ROOM_OR_TYPE_FREE && f->pack_type == 0))) continue;
        // The list is shared across candidates and stores, so a pack already listed is neither
        // added again nor counted in added.
        if (INDEX_ARRAY_LIST(c->comp, p2) < 0) {
            ADD_ARRAY_LIST(c->comp, p2);
            ++added;
        }
    }
    return added;
}

/* The unit style and SKU rules shared by the store repairs: sets *flagged,
 * and 0 when the candidate is rejected. */
int unit_limit_rules(repair_ctx *c, dc_delivery *dcd, pack *p, int d, int mode, int *flagged, flags *f)
{
    optimization_unit *u = c->unit;
    // A style-limit breach is accepted when the shared comp list is non-empty after the scan,
    // which includes packs listed for earlier candidates.
    if (ou_will_violate_style_order_constr(u, p, d)) {
        *flagged = 1;
        scan_compensation(c, dcd, p, d, mode, f);
        if (c->comp_size == 0) return 0;
    }
    if (ou_will_violate_sku_order_constr(u, p, d)) {
        *flagged = 1;
        // For the SKU limit this scan must add a pack itself; packs already listed do not count.
        if (scan_compensation(c, dcd, p, d, mode, f) == 0) return 0;
    }
    return 1;
}

/* Other packs of the same type that could move the other way; `need_sku`
 * also asks the room check to leave the SKU flag clear. */
int same_type_makes_up(repair_ctx *c, dc_delivery *dcd, pack *p, int d, int need_sku, flags *f)
{
    optimization_unit *u = c->unit;
    int count = 0;
    for (int32_t i = 0; i < dcd->packs_size; ++i) {
        pack *p2 = GET_ARRAY_LIST(dcd->packs, pack *, i);
        // Only other packs of p's pack type are counted.
        if (p2 == p || p2->pack_type != p->pack_type) continue;
        if (ou_will_violate_style_order_constr(u, p2, -d) || ou_will_violate_sku_order_constr(u, p2, -d) ||
            ou_will_violate_pack_constr(u, dcd, p2, -d))
            continue;
        int ok = room(u, p2, -d, dcd, f);
        // A pack counts with room, or without room when the room check cleared the order flag and,
        // if need_sku is set, the SKU flag.
        if (ok != 0 || (f->order == 0 && (!need_sku || f->sku == 0))) ++count;
    }
    return count;
}

// Inners of p the store currently orders, read from its store order out.
int ordered_inners(store_delivery *s, pack *p)
{
    return store_order_out_get_num_inners(store_deliv_get_store_order_out(s, p));
}

// Logs warning `number` with the store id, delivery id, limit label and the move or scan count.
void warn_limit(repair_ctx *c, int number, store_delivery *s, const char *what, int count)
{
    optimization_unit *u = c->unit;
    log_detailed_message(u->request->error_handler, number, nullptr, s->store->geo, u->delivery, MSG_WARNING,
                         {store_get_geo_id(s->store), u->delivery->id, what, count});
}

/* Best pack for a store style or SKU-minimum repair (1a: sku null; 1b:
 * style repair off, d = +1). */
pack *best_for_store_limit(repair_ctx *c, dc_delivery *dcd, store_delivery *s, style *st, sku *k, int d,
                           flags *f)
{
    optimization_unit *u = c->unit;
    pack *best = nullptr;
    double best_cost = kStartCost;
    int best_flagged = 0;
    for (int32_t i = 0; i < dcd->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(dcd->packs, pack *, i);
        if (!opt_unit_has_pack(u, p)) continue;
        // For a SKU minimum the pack must hold the SKU; for a style limit it must hold the style,
        // and a removal also needs the store to order the pack already.
        if (k) {
            if (pack_get_qty_by_sku(p, k) == 0) continue;
        } else {
            if (pack_get_qty_by_style(p, st) == 0) continue;
            if (d < 0 && ordered_inners(s, p) == 0) continue;
        }
        if (store_deliv_pack_will_violate_order_min_max(s, p, u, d) || ou_will_violate_pack_constr(u, dcd, p, d))
            continue;
        if (k && store_deliv_pack_will_violate_sku_min(s, p, 1)) continue;
        int flagged = 0;
        // Candidates that break a unit limit without compensation are dropped; those with
        // compensation are kept but flagged.
        if (!unit_limit_rules(c, dcd, p, d, COMP_ROOM, &flagged, f)) continue;
        // A pack-type breach is tolerated only if another pack of the same type could move the
        // other way.
        if (ou_will_violate_pack_type_constr(u, s, p, d)) {
            flagged = 1;
            if (same_type_makes_up(c, dcd, p, d, k != nullptr, f) == 0) continue;
        }
        // whatif overwrites f, so the flags read from here on belong to this candidate.
        double cost = whatif(s, p, d, f);
        if (refused(c->r, *f)) continue;
        // Unflagged beats flagged, and within the same kind the lower cost wins; e.g. an unflagged
        // best at 10.0 is kept against a flagged candidate at 5.0, while a flagged best gives way
        // to any unflagged candidate.
        int prefer = !best || (!flagged && cost < best_cost) || (best_flagged && !flagged) ||
                     (best_flagged && flagged && cost < best_cost);
        if (!prefer) continue;
        // Room is checked only for a winning candidate; without room it is still taken when the
        // order flag is clear and, for a SKU repair, the SKU flag too.
        int ok = room(u, p, d, dcd, f);
        if (ok != 0 || (f->order == 0 && (!k || f->sku == 0))) {
            best = p;
            best_cost = cost;
            best_flagged = flagged;
        }
    }
    return best;
}

void repair_store_limits(repair_ctx *c, dc_delivery *dcd, store_delivery *s)
{
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < s->relevant_ssds_size; ++i) {
        store_style_delivery *r = GET_ARRAY_LIST(s->relevant_ssds, store_style_delivery *, i);
        for (int moves = 0;; ++moves) {
            // Re-read on every move, since the rounding of the pack's other inners at the DC can
            // change the quantity as well.
            int q = store_style_deliv_get_order_qty(r, s);
            int d = 0;
            // A negative order_max means no maximum; below the minimum one inner is added, above
            // the maximum one is removed.
            if (q < r->order_min)
                d = 1;
            else if (r->order_max >= 0 && q > r->order_max)
                d = -1;
            if (d == 0) break;
            // After kMaxRepairMoves moves the style limit is abandoned with warning 387.
            if (moves >= kMaxRepairMoves) {
                warn_limit(c, 387, s, style_get_prod_id(r->style), moves);
                break;
            }
            if (trace)
                xpslog("      Repair store order min/max: Store %s Style %s Delivery %d.    Ordering %d, order min = "
                       "%d, max = %d",
                       store_get_geo_id(s->store), style_get_prod_id(r->style), u->delivery->id, q, r->order_min,
                       r->order_max);
            flags f;
            pack *best = best_for_store_limit(c, dcd, s, r->style, nullptr, d, &f);
            // No pack can move toward the limit, so this style is left as it is.
            if (!best) break;
            po_repair_single_inner_move(u, dcd, s, best, d);
        }
    }
    for (int32_t i = 0; i < s->relevant_sskuds_size; ++i) {
        store_sku_delivery *k = GET_ARRAY_LIST(s->relevant_sskuds, store_sku_delivery *, i);
        // SKU repairs only raise quantities: the loop runs while the SKU's optimal quantity,
        // truncated to int, is under its minimum.
        for (int moves = 0; static_cast<int>(k->optimal_qty) < k->order_min; ++moves) {
            if (moves >= kMaxRepairMoves) {
                warn_limit(c, 387, s, sku_get_product_id(k->sku), moves);
                break;
            }
            if (trace)
                xpslog("      Repair SKU/store order min: Store %s SKU %s Delivery %d.    Ordering %d, order min = %d",
                       store_get_geo_id(s->store), sku_get_product_id(k->sku), u->delivery->id,
                       static_cast<int>(k->optimal_qty), k->order_min);
            flags f;
            pack *best = best_for_store_limit(c, dcd, s, nullptr, k->sku, 1, &f);
            if (!best) break;
            if (trace)
                xpslog("      Best pack to adjust = %s.  Will violate order mm = %d, Will violate Pack Type = %d, will "
                       "violate SKU = %d",
                       pack_get_id(best), f.order, f.pack_type, f.sku);
            int qty_delta = 1;
            assert_fn(qty_delta > 0, "qty_delta > 0", "purchase_order_workflow", __LINE__);
            po_repair_single_inner_move(u, dcd, s, best, qty_delta);
        }
    }
}

void run_enforcement(repair_ctx *c, const char *line)
{
    // Enforcement reruns only when some candidate collected compensating packs; the list is then
    // emptied for the next phase.
    if (c->comp_size == 0) return;
    if (trace) xpslog("%s", line);
    solve_po_enforce_order_constraints(c->unit);
    if (c->unit->styles_size > 1) solve_po_enforce_order_constraints_multistyle(c->unit);
    c->comp_size = 0;
}

void repair_pack_types(repair_ctx *c, dc_delivery *dcd, store_delivery *s)
{
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < s->pack_type_constraints_size; ++i) {
        pack_type_constraint *ptc = GET_ARRAY_LIST(s->pack_type_constraints, pack_type_constraint *, i);
        int t = ptc->pack_type;
        // Constraints on pack types the unit has no packs of are skipped.
        if (!opt_unit_has_packs_of_type(u, t)) continue;
        for (int moves = 0;; ++moves) {
            int q = store_deliv_get_pack_type_order_qty(s, t);
            int d = 0;
            // A negative max means no maximum for the pack type.
            if (q < ptc->min)
                d = 1;
            else if (ptc->max >= 0 && q > ptc->max)
                d = -1;
            if (d == 0) break;
            // After kMaxRepairMoves moves the pack-type limit is abandoned with warning 388,
            // labelled with the type number.
            if (moves >= kMaxRepairMoves) {
                char what[32];
                snprintf(what, sizeof what, "pack type %d", t);
                warn_limit(c, 388, s, what, moves);
                break;
            }
            if (trace)
                xpslog("      Repair pack_type min/max: Store %s Delivery %d.    Ordering %d of pack type %d, order "
                       "min = %d, max = %d",
                       store_get_geo_id(s->store), u->delivery->id, q, t, ptc->min, ptc->max);
            pack *best = nullptr;
            double best_cost = kStartCost;
            int best_order = 0, best_sku = 0;
            flags f;
            for (int32_t j = 0; j < dcd->packs_size; ++j) {
                pack *p = GET_ARRAY_LIST(dcd->packs, pack *, j);
                // Only unit packs of the constrained type are candidates; a removal needs the
                // store to hold the pack.
                if (!opt_unit_has_pack(u, p) || p->pack_type != t) continue;
                if (d < 0 && ordered_inners(s, p) == 0) continue;
                if (ou_will_violate_pack_constr(u, dcd, p, d)) continue;
                // A store SKU-minimum breach only flags the candidate here, and the unit rules may
                // set the flag as well.
                int flagged = store_deliv_pack_will_violate_sku_min(s, p, d) ? 1 : 0;
                if (!unit_limit_rules(c, dcd, p, d, COMP_ROOM_OR_TYPE_FREE, &flagged, &f)) continue;
                // A candidate that would break the pack-type limit is dropped outright, with no
                // same-type compensation as in the store-limit search.
                if (ou_will_violate_pack_type_constr(u, s, p, d)) continue;
                double cost = whatif(s, p, d, &f);
                if (refused(c->r, f)) continue;
                // An unflagged candidate replaces the best when it is cheaper, when the best's
                // room check flagged the order, or when the best flagged the SKU and this one
                // flags SKU or leaves order clear; a flagged candidate only fills an empty best.
                int prefer = !best || (!flagged && (cost < best_cost || best_order ||
                                                    (best_sku && (f.sku || f.order == 0))));
                if (!prefer) continue;
                int ok = room(u, p, d, dcd, &f);
                // Taken with room, or without it when the pack-type flag stays clear; best_order
                // and best_sku keep this room check's flags for the next comparison.
                if (ok == 1 || f.pack_type == 0) {
                    best = p;
                    best_cost = cost;
                    best_order = f.order;
                    best_sku = f.sku;
                }
            }
            // No pack of the type can move, so this constraint is left.
            if (!best) break;
            if (trace)
                xpslog("      Best pack to adjust = %s. Will violate order mm = %d, Will violate pack type = %d, will "
                       "violate SKU min = %d",
                       pack_get_id(best), f.order, f.pack_type, f.sku);
            po_repair_single_inner_move(u, dcd, s, best, d);
            // A move that broke the store's order limits or a SKU minimum starts a nested full
            // repair step, at most one per test, while repair_counter is below
            // REPAIR_STEP_MAX_CALLS.
            if (store_deliv_violates_store_order_min_max(s) && repair_counter < REPAIR_STEP_MAX_CALLS)
                solve_po_repair_step(u, c->allow_additional);
            if (store_deliv_violates_sku_min(s) && repair_counter < REPAIR_STEP_MAX_CALLS)
                solve_po_repair_step(u, c->allow_additional);
        }
    }
}

/* A donor or receiver of one inner of a pack in the swap phase. */
store_cost_item *swap_item(repair_ctx *c, store_delivery *s, pack *p, int d)
{
    flags f;
    double cost = whatif(s, p, d, &f);
    // Items that create an order, pack-type or SKU violation, or add a refused unrequested SKU,
    // take no part.
    if (refused(c->r, f) || f.order || f.pack_type || f.sku) return nullptr;
    store_cost_item *it = store_cost_item_new(c->r, s, p, cost);
    it->base_cost = s->current_cost;
    // A negative cost_change means the move lowers the store's cost; e.g. current 120.0 and
    // what-if 115.5 give -4.5.
    it->cost_change = cost - s->current_cost;
    it->violations_created = 0;
    // Any corrected flag marks the item as mending a limit, which makes po_repair_is_swap accept
    // it regardless of cost.
    it->violations_corrected = (f.order_corrected || f.pack_type_corrected || f.sku_corrected) ? 1 : 0;
    store_cost_item_set_repair_step_key(it);
    return it;
}

/* The store deliveries a swap changed in the current round. */
struct moved_set {
    HASH_MAP_FIELDS(sds);
};

int in_moved(moved_set *moved, store_delivery *s) { return GET_HASH_MAP(moved->sds, s) != nullptr; }

void add_moved(moved_set *moved, store_delivery *s) { ADD_HASH_MAP(moved->sds, s, s); }

/* One inner of the pack from the donor's store to the receiver's. */
void swap_inner(repair_ctx *c, store_cost_item *donor, store_cost_item *receiver, pack *p)
{
    store_order_out *so_remove = store_deliv_get_store_order_out(donor->store_delivery, p);
    // Donor items exist only where the store orders the pack, so at least one inner is there to
    // take.
    assert_fn(store_order_out_get_num_inners(so_remove) > 0, "store_order_out_get_num_inners(so_remove) > 0",
              "purchase_order_workflow", __LINE__);
    // The inner comes off the loose inners; the outers stay as they are.
    store_order_out_update(so_remove, so_remove->num_outers, so_remove->num_loose_inners - 1, c->unit);
    store_order_out *so_add = store_deliv_get_store_order_out(receiver->store_delivery, p);
    // A receiver without an order of the pack gets a new one of zero outers and one loose inner.
    if (so_add)
        store_order_out_update(so_add, so_add->num_outers, so_add->num_loose_inners + 1, c->unit);
    else
        store_deliv_add_store_order_out(receiver->store_delivery, p, 0, 1, c->unit);
    // DC orders are moved only in the DC split and only between stores of different DC deliveries;
    // otherwise the swap leaves the DC totals unchanged.
    if (c->dc_split) {
        dc_delivery *from = store_deliv_get_dc_delivery(donor->store_delivery);
        dc_delivery *to = store_deliv_get_dc_delivery(receiver->store_delivery);
        if (from != to) solve_po_repair_update_dc_orders_for_swap(c->unit, donor, receiver, p);
    }
}

/* In the DC split a swap that would open an outer at the donor's DC is made
 * only for a receiver that mends a limit. */
int dc_split_swap_ok(store_cost_item *donor, store_cost_item *receiver, pack *p)
{
    dc_delivery *dcd = store_deliv_get_dc_delivery(donor->store_delivery);
    dc_order_out *oo = dcd ? dc_deliv_get_dc_order_out(dcd, p) : nullptr;
    return (oo && oo->num_loose_inners != 0) || receiver->violations_corrected ? 1 : 0;
}

int cost_swaps_allowed(repair_ctx *c, dc_delivery *dcd, pack *p)
{
    optimization_unit *u = c->unit;
    // Pure cost swaps stay allowed unless the request enforces fair sharing and the pack's
    // incoming order does too.
    if (c->r->options->enforce_fair_sharing != 1) return 1;
    int fair = 0;
    // In the DC split only scenario_cd 2 consults the vendor's incoming order; other scenarios
    // allow cost swaps.
    if (c->dc_split) {
        if (c->r->options->scenario_cd != 2) return 1;
        vendor_order_in *oi = u->vendor ? vendor_get_order_in(u->vendor, p, u->delivery) : nullptr;
        fair = oi && oi->enforce_fair_sharing == 1;
    } else if (c->r->options->scenario_cd == 2) {
        vendor_order_in *oi = u->vendor ? vendor_get_order_in(u->vendor, p, u->delivery) : nullptr;
        fair = oi && oi->enforce_fair_sharing == 1;
    } else {
        dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
        fair = oi && oi->enforce_fair_sharing == 1;
    }
    return fair ? 0 : 1;
}

/*
 * Donor and receiver items of the swap rounds, kept from round to round. A
 * store's what-ifs read only the store's own orders, SKU quantities and
 * costs, and within the swap phase only a swap changes those, at the two
 * stores it moves; so an item of a store that no swap touched in the last
 * round is what a new what-if would give, and only the moved stores are
 * costed again. Cells are (direction, pack position, store position).
 */
struct swap_cache {
    request *r;
    int32_t pack_count, sd_count;
    // 2 × packs × stores cells; zero when either count is zero.
    size_t cells;
    store_cost_item **items; /* the item, or null when the store takes no part */
    unsigned char *known;    /* 1 once the cell is costed for the present orders */
};

void swap_cache_new(swap_cache *sc, request *r, int32_t pack_count, int32_t sd_count)
{
    sc->r = r;
    sc->pack_count = pack_count;
    sc->sd_count = sd_count;
    // e.g. 3 packs and 4 stores give 24 cells.
    sc->cells = 2 * static_cast<size_t>(pack_count) * static_cast<size_t>(sd_count);
    sc->items = nullptr;
    sc->known = nullptr;
    // With no cells both arrays stay null and swap_cache_free returns at once.
    if (sc->cells == 0) return;
    sc->items = static_cast<store_cost_item **>(BASE_MALLOC(r->pool, sc->cells * sizeof(store_cost_item *)));
    sc->known = static_cast<unsigned char *>(BASE_MALLOC(r->pool, sc->cells));
}

size_t swap_cell(const swap_cache *sc, int receiver, int32_t i, int32_t j)
{
    // Direction-major, then pack, then store: with 3 packs and 4 stores, receiver 1, pack 2, store
    // 1 is (1*3+2)*4+1 = 21.
    return (static_cast<size_t>(receiver) * sc->pack_count + i) * sc->sd_count + j;
}

/* The donor (receiver 0: one inner less, only at a store that holds the
 * pack) or receiver item of pack i at store j. */
store_cost_item *swap_cache_item(swap_cache *sc, repair_ctx *c, int receiver, int32_t i, int32_t j, store_delivery *s,
                                 pack *p)
{
    size_t k = swap_cell(sc, receiver, i, j);
    // A cell is costed once; later calls return the stored item, which may be null, until the cell
    // is forgotten.
    if (!sc->known[k]) {
        if (receiver)
            sc->items[k] = swap_item(c, s, p, 1);
        else
            sc->items[k] = store_deliv_is_pack_ordered(s, p) ? swap_item(c, s, p, -1) : nullptr;
        sc->known[k] = 1;
    }
    return sc->items[k];
}

void swap_cache_forget_moved(swap_cache *sc, moved_set *moved, void *sds, int32_t sd_count)
{
    if (moved->sds_size == 0) return;
    for (int32_t j = 0; j < sd_count; ++j) {
        // Every cell of a moved store, in both directions and for all packs, is deleted and marked
        // unknown so the next round costs it again.
        if (!in_moved(moved, GET_ARRAY_LIST(sds, store_delivery *, j))) continue;
        for (int receiver = 0; receiver < 2; ++receiver)
            for (int32_t i = 0; i < sc->pack_count; ++i) {
                size_t k = swap_cell(sc, receiver, i, j);
                store_cost_item_delete(sc->items[k]);
                sc->items[k] = nullptr;
                sc->known[k] = 0;
            }
    }
}

void swap_cache_free(swap_cache *sc)
{
    if (sc->cells == 0) return;
    for (size_t k = 0; k < sc->cells; ++k) store_cost_item_delete(sc->items[k]);
    BASE_FREE(sc->r->pool, sc->items, sc->cells * sizeof(store_cost_item *));
    BASE_FREE(sc->r->pool, sc->known, sc->cells);
}

// Traces one item; with two set it also prints the item's delivery id, or -1 without one.
void trace_item(const char *fmt, pack *p, store_cost_item *it, int two)
{
    if (!trace) return;
    if (two)
        xpslog(fmt, pack_get_id(p), store_get_geo_id(it->store_delivery->store), it->cost_change,
               it->violations_corrected, it->store_delivery->delivery ? it->store_delivery->delivery->id : -1);
    else
        xpslog(fmt, pack_get_id(p), store_get_geo_id(it->store_delivery->store), it->cost_change,
               it->violations_corrected);
}

}  // namespace

// Accepts any pair where either side mends a limit; otherwise, only if cost swaps are allowed, it
// accepts when both stores get cheaper or one side's saving beats the other's rise by more than
// kSwapTolerance.
int po_repair_is_swap(double donor_change, int donor_corrects, double receiver_change, int receiver_corrects,
                      int cost_swaps_allowed)
{
    if (donor_corrects || receiver_corrects) return 1;
    if (!cost_swaps_allowed) return 0;
    if (donor_change < 0 && receiver_change < 0) return 1;
    // e.g. donor -3.0, receiver +2.5: 2.5 < 3.0 - 0.01, so the swap is made.
    if (donor_change < 0 && receiver_change < -donor_change - kSwapTolerance) return 1;
    if (receiver_change < 0 && donor_change < -receiver_change - kSwapTolerance) return 1;
    return 0;
}

// Moves one inner of p at store sd by d (+1 or -1) in the store order and the DC order, then
// passes the pack's other num_inners - 1 inners, in the same direction, to
// solve_po_add_inner_packs.
void po_repair_single_inner_move(optimization_unit *unit, dc_delivery *dcd, store_delivery *sd, pack *p, int d)
{
    store_order_out *so = store_deliv_get_store_order_out(sd, p);
    // A removal where the store has no order of the pack leaves the store side unchanged.
    if (!so && d == 1)
        store_deliv_add_store_order_out(sd, p, 0, 1, unit);
    else if (so)
        store_order_out_update(so, so->num_outers, so->num_loose_inners + d, unit);
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
    if (!oo && d == 1)
        oo = dc_delivery_add_order_out(dcd, p, 0, 1);
    else if (oo)
        dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners + d);
    // Without a DC order, as for a removal of a pack the DC does not carry, the rounding is
    // skipped.
    if (!oo) return;
    dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
    // Limits count when the incoming DC order has a non-negative maximum or a positive minimum of
    // outers.
    int has_limits = oi && (oi->num_outers_max >= 0 || oi->num_outers_min > 0) ? 1 : 0;
    double change = 0.0;
    int created = 0, corrected = 0;
    // e.g. a pack of 6 inners moved by -1 gives rest = -5; a single-inner pack gives 0 and no
    // rounding.
    int rest = d * (p->num_inners - 1);
    // The cost change and violation counts it reports are not used here.
    if (rest != 0) solve_po_add_inner_packs(unit, dcd, oo, rest, &change, &created, &corrected, has_limits);
}

// Entry points that expose the phase helpers outside this file's unnamed namespace.
void repair_phase_store_limits(repair_ctx *c, dc_delivery *dcd, store_delivery *s) { repair_store_limits(c, dcd, s); }

void repair_phase_enforce(repair_ctx *c, const char *line) { run_enforcement(c, line); }

void repair_phase_pack_types(repair_ctx *c, dc_delivery *dcd, store_delivery *s) { repair_pack_types(c, dcd, s); }

// Repeats rounds of one-inner swaps between the given store deliveries, for each given pack, until
// a round makes no swap or kMaxSwapRounds have run. Each round fills donor and receiver lists from
// the cache and walks them in two passes. Each store takes part in at most one swap per round, so
// every cached item it holds is still current when used.
void repair_phase_swaps(repair_ctx *c, dc_delivery *dcd, void *packs, int32_t pack_count, void *sds,
                        int32_t sd_count)
{
    optimization_unit *u = c->unit;
    request *r = c->r;
    if (trace) xpslog("      Swap packs to improve cost...");
    /* Donor and receiver lists per pack, in the order of the pack list. */
    array_list *donors = static_cast<array_list *>(BASE_MALLOC(r->pool, sizeof(array_list) * (pack_count + 1)));
    array_list *receivers = static_cast<array_list *>(BASE_MALLOC(r->pool, sizeof(array_list) * (pack_count + 1)));
    /* A list holds at most one item per store walked and the moved set at
     * most the stores walked; sized by the request's stores instead, every
     * DC delivery would zero the lists and clear the set's buckets each
     * round for the stores of all other DCs too. */
    int32_t room_for = sd_count > 0 ? sd_count : 1;
    for (int32_t i = 0; i < pack_count; ++i) {
        NEW_ARRAY_LIST(donors[i].items, room_for, store_cost_item *, 0, r->pool);
        NEW_ARRAY_LIST(receivers[i].items, room_for, store_cost_item *, 0, r->pool);
    }
    moved_set moved{};
    NEW_HASH_MAP(moved.sds, room_for, hash_map_ptr_hash, hash_map_ptr_eq, r->pool);
    swap_cache cache;
    swap_cache_new(&cache, r, pack_count, sd_count);
    for (int round = 1; round <= kMaxSwapRounds; ++round) {
        // The set covers one round only; at the end of the previous round it already served to
        // forget the moved stores' cells.
        CLEAR_HASH_MAP(moved.sds);
        int swapped = 0;
        int any_donor = 0;
        for (int32_t i = 0; i < pack_count; ++i) {
            pack *p = GET_ARRAY_LIST(packs, pack *, i);
            if (!opt_unit_has_pack(u, p)) continue;
            for (int32_t j = 0; j < sd_count; ++j) {
                // Donor items exist only where the store orders the pack and one inner less makes
                // no violation.
                store_cost_item *it = swap_cache_item(&cache, c, 0, i, j, GET_ARRAY_LIST(sds, store_delivery *, j), p);
                if (it) ADD_ARRAY_LIST(donors[i].items, it);
            }
            if (donors[i].items_size > 0) any_donor = 1;
            // any_donor is not reset per pack: once any pack so far has a donor, receivers are
            // costed for this pack and each later one.
            if (!any_donor) continue;
            for (int32_t j = 0; j < sd_count; ++j) {
                store_cost_item *it = swap_cache_item(&cache, c, 1, i, j, GET_ARRAY_LIST(sds, store_delivery *, j), p);
                if (it) ADD_ARRAY_LIST(receivers[i].items, it);
            }
        }
        // The outer item must lower its store's cost or mend a limit; pass 0 applies that to
        // donors and pass 1 to receivers, so each side gets to lead the pairing.
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t i = 0; i < pack_count; ++i) {
                pack *p = GET_ARRAY_LIST(packs, pack *, i);
                if (donors[i].items_size == 0 || receivers[i].items_size == 0) continue;
                // Lists are sorted once per round, and pass 1 walks them in the same order.
                if (pass == 0) {
                    SORT_ARRAY_LIST(donors[i].items, sort_elem_fn_sc_enforce);
                    SORT_ARRAY_LIST(receivers[i].items, sort_elem_fn_sc_enforce);
                }
                dc_delivery *own = dcd ? dcd : nullptr;
                int allowed = cost_swaps_allowed(c, own, p);
                array_list *outer = pass == 0 ? &donors[i] : &receivers[i];
                array_list *inner = pass == 0 ? &receivers[i] : &donors[i];
                for (int32_t a = 0; a < outer->items_size; ++a) {
                    store_cost_item *x = GET_ARRAY_LIST(outer->items, store_cost_item *, a);
                    if (in_moved(&moved, x->store_delivery)) continue;
                    if (!(x->cost_change <= 0 || x->violations_corrected)) continue;
                    for (int32_t b = 0; b < inner->items_size; ++b) {
                        store_cost_item *y = GET_ARRAY_LIST(inner->items, store_cost_item *, b);
                        // Donor and receiver must be different stores, and neither may have
                        // swapped earlier in this round.
                        if (y->store_delivery == x->store_delivery || in_moved(&moved, y->store_delivery)) continue;
                        store_cost_item *donor = pass == 0 ? x : y;
                        store_cost_item *receiver = pass == 0 ? y : x;
                        if (!po_repair_is_swap(donor->cost_change, donor->violations_corrected,
                                               receiver->cost_change, receiver->violations_corrected, allowed))
                            continue;
                        if (pass == 0) {
                            trace_item("     Pack %s Best Donor Store = %s cost change = %f (%d)(%d)", p, donor, 1);
                            trace_item("     Pack %s Best Receiver Store = %s cost change = %f (%d)(%d)", p, receiver,
                                       1);
                        } else {
                            trace_item("     Pack %s Best Receiver Store = %s cost change = %f (%d)", p, receiver, 0);
                            trace_item("     Pack %s Best Donor Store = %s cost change = %f (%d)", p, donor, 0);
                        }
                        // This check follows the trace, so in the DC split a traced pair may still
                        // be skipped.
                        if (c->dc_split && !dc_split_swap_ok(donor, receiver, p)) continue;
                        swap_inner(c, donor, receiver, p);
                        add_moved(&moved, donor->store_delivery);
                        add_moved(&moved, receiver->store_delivery);
                        swapped = 1;
                        // The outer item's store is now moved, so the search goes on with the next
                        // outer item.
                        break;
                    }
                }
            }
        }
        // Lists are emptied but their items stay owned by the cache.
        for (int32_t i = 0; i < pack_count; ++i) {
            donors[i].items_size = 0;
            receivers[i].items_size = 0;
        }
        // Cells of stores swapped this round are dropped so their items are costed anew; all other
        // cells carry over.
        swap_cache_forget_moved(&cache, &moved, sds, sd_count);
        if (!swapped) break;
    }
    swap_cache_free(&cache);
    for (int32_t i = 0; i < pack_count; ++i) {
        DELETE_ARRAY_LIST(donors[i].items);
        DELETE_ARRAY_LIST(receivers[i].items);
    }
    DELETE_HASH_MAP(moved.sds);
    BASE_FREE(r->pool, donors, sizeof(array_list) * (pack_count + 1));
    BASE_FREE(r->pool, receivers, sizeof(array_list) * (pack_count + 1));
}

// For each style of the store, scans the DC's single-inner unit packs for one-inner additions or
// removals that lower the store's cost without new violations, and for one-for-one replacements.
// The scan repeats while anything changed, up to kMaxImproveScans per style.
void repair_phase_improve(repair_ctx *c, dc_delivery *dcd, store_delivery *s)
{
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < s->relevant_ssds_size; ++i) {
        store_style_delivery *r = GET_ARRAY_LIST(s->relevant_ssds, store_style_delivery *, i);
        for (int scans = 0;; ++scans) {
            if (scans >= kMaxImproveScans) {
                warn_limit(c, 389, s, style_get_prod_id(r->style), scans);
                break;
            }
            if (trace)
                xpslog("      Improve: Store %s Style %s Delivery %d.  Current Cost %f", store_get_geo_id(s->store),
                       style_get_prod_id(r->style), u->delivery->id, s->current_cost);
            int changed = 0;
            for (int32_t j = 0; j < dcd->packs_size; ++j) {
                pack *p = GET_ARRAY_LIST(dcd->packs, pack *, j);
                // Only packs of one inner are tried, so each change moves exactly one inner at
                // both the store and the DC.
                if (p->num_inners != 1 || !opt_unit_has_pack(u, p)) continue;
                int accepted = 0;
                flags f;
                // An addition is tried when no store, pack, unit style, unit SKU or pack-type
                // limit would break; otherwise a removal is tried.
                int add_ok = !store_deliv_pack_will_violate_order_min_max(s, p, u, 1) &&
                             !ou_will_violate_pack_constr(u, dcd, p, 1) &&
                             !ou_will_violate_style_order_constr(u, p, 1) &&
                             !ou_will_violate_sku_order_constr(u, p, 1) &&
                             !ou_will_violate_pack_type_constr(u, s, p, 1);
                if (add_ok) {
                    double cost = whatif(s, p, 1, &f);
                    double diff = cost - s->current_cost;
                    // Accepted only for a strict cost drop with no new violation and no refused
                    // SKU.
                    if (!refused(c->r, f) && diff < 0 && !f.order && !f.pack_type && !f.sku) {
                        /* The order update re-prices the store itself; its
                         * figure is kept rather than the what-if's. */
                        store_deliv_add_pack_qty(s, p, 0, 1, u);
                        if (trace)
                            xpslog("        +Update Store Order for %s, pack %s, cost = %f, cost_diff = %f",
                                   store_get_geo_id(s->store), pack_get_id(p), s->current_cost, diff);
                        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
                        // The DC order follows the store by one loose inner, and is created if the
                        // DC has none.
                        if (oo)
                            dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners + 1);
                        else
                            dc_delivery_add_order_out(dcd, p, 0, 1);
                        accepted = changed = 1;
                    }
                } else if (store_deliv_is_pack_ordered(s, p) &&
                           !store_deliv_pack_will_violate_order_min_max(s, p, u, -1) &&
                           !store_deliv_pack_will_violate_sku_min(s, p, -1) &&
                           !ou_will_violate_pack_constr(u, dcd, p, -1) &&
                           !ou_will_violate_style_order_constr(u, p, -1) &&
                           !ou_will_violate_sku_order_constr(u, p, -1) &&
                           !ou_will_violate_pack_type_constr(u, s, p, -1)) {
                    double cost = whatif(s, p, -1, &f);
                    double diff = cost - s->current_cost;
                    if (trace)
                        xpslog("          cost with pack %s = %f.  Violate order %d, violate PTC %d, correct order %d, "
                               "correct PTC %d (DIFF %f)",
                               pack_get_id(p), cost, f.order, f.pack_type, f.order_corrected, f.pack_type_corrected,
                               diff);
                    if (diff < 0 && !f.order && !f.pack_type && !f.sku) {
                        store_deliv_add_pack_qty(s, p, 0, -1, u);
                        if (trace)
                            xpslog("        -Update Store Order for %s, pack %s, cost = %f, cost_diff = %f",
                                   store_get_geo_id(s->store), pack_get_id(p), s->current_cost, diff);
                        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
                        if (oo) dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners - 1);
                        accepted = changed = 1;
                    }
                }
                // Once anything has changed in this scan, the replacement search is skipped for
                // this and every later pack of the scan.
                if (accepted || changed) continue;
                if (ou_will_violate_pack_constr(u, dcd, p, -1) || store_deliv_pack_will_violate_sku_min(s, p, -1))
                    continue;
                // The replacement search stops as soon as the store no longer orders p.
                for (int32_t k = 0; k < dcd->packs_size && store_deliv_is_pack_ordered(s, p); ++k) {
                    pack *p2 = GET_ARRAY_LIST(dcd->packs, pack *, k);
                    if (p2 == p || p2->num_inners != 1 || !opt_unit_has_pack(u, p2)) continue;
                    if (ou_will_violate_pack_constr(u, dcd, p2, 1)) continue;
                    double new_cost = 0.0;
                    // The replacement of one p by one p2 is made only when solve_po_simple_replace
                    // returns 1, along with the new cost.
                    if (solve_po_simple_replace(s, p, p2, static_cast<store_sku_delivery **>(s->relevant_sskuds),
                                                s->relevant_sskuds_size,
                                                static_cast<store_style_delivery **>(s->relevant_ssds),
                                                s->current_cost, s->relevant_ssds_size, &new_cost) != 1)
                        continue;
                    // The unit style and SKU limits are checked for the pair together rather than
                    // for each move alone.
                    if (ou_will_violate_style_order_constr2(u, p, -1, p2, 1) ||
                        ou_will_violate_sku_order_constr2(u, p, -1, p2, 1))
                        continue;
                    store_deliv_add_pack_qty(s, p, 0, -1, u);
                    store_deliv_add_pack_qty(s, p2, 0, 1, u);
                    if (trace)
                        xpslog("              ... Replacing 1 of pack %s with 1 of pack %s: cost=%.1f", pack_get_id(p),
                               pack_get_id(p2), new_cost);
                    // The DC orders mirror the replacement: one loose inner of p less and one of
                    // p2 more, with p2's order created if needed.
                    dc_order_out *from = dc_deliv_get_dc_order_out(dcd, p);
                    if (from) dc_order_out_update(from, from->num_outers, from->num_loose_inners - 1);
                    dc_order_out *to = dc_deliv_get_dc_order_out(dcd, p2);
                    if (to)
                        dc_order_out_update(to, to->num_outers, to->num_loose_inners + 1);
                    else
                        dc_delivery_add_order_out(dcd, p2, 0, 1);
                    changed = 1;
                }
            }
            // A scan with no change ends this style.
            if (!changed) break;
        }
    }
}

void repair_ctx_init(repair_ctx *c, optimization_unit *unit, int allow_additional, int dc_split)
{
    c->unit = unit;
    c->r = unit->request;
    c->allow_additional = allow_additional;
    c->dc_split = dc_split;
    // comp starts empty with room for 10 packs, from the request's pool.
    NEW_ARRAY_LIST(c->comp, 10, pack *, 0, unit->request->pool);
}

void repair_ctx_free(repair_ctx *c) { DELETE_ARRAY_LIST(c->comp); }

void solve_po_repair_step(optimization_unit *unit, int allow_additional_repair_step)
{
    // Counted before the work, so nested calls from the pack-type repair already see the raised
    // count.
    ++repair_counter;
    if (trace) xpslog("    Performing Repair Step (iteration %d)...", repair_counter);
    // Zero-initialised so comp_size starts at 0; the DC-split flag is off for this step.
    repair_ctx c{};
    repair_ctx_init(&c, unit, allow_additional_repair_step, 0);
    for (int32_t i = 0; i < unit->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
        // The phases run per DC delivery in a fixed order: store limits, enforcement, pack types,
        // enforcement, swaps, then improve.
        for (int32_t j = 0; j < dcd->store_deliveries_size; ++j)
            repair_store_limits(&c, dcd, GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j));
        run_enforcement(&c, "    Repair Style/SKU order quantity constraints...");
        for (int32_t j = 0; j < dcd->store_deliveries_size; ++j)
            repair_pack_types(&c, dcd, GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j));
        run_enforcement(&c, "      Repair Style/SKU order quantity constraints...");
        // Swaps run over the DC delivery's own packs and store deliveries.
        repair_phase_swaps(&c, dcd, dcd->packs, dcd->packs_size, dcd->store_deliveries, dcd->store_deliveries_size);
        // The improve pass depends on the request option, not on allow_additional_repair_step,
        // which only travels to the nested repair calls.
        if (c.r->options->allow_additional_repair_step != 0)
            for (int32_t j = 0; j < dcd->store_deliveries_size; ++j)
                repair_phase_improve(&c, dcd, GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j));
    }
    repair_ctx_free(&c);
}
