/*
 * Splits a unit's purchase order across its DCs and makes each pack's quantities whole. Stores are
 * solved one at a time with the unit's packs in size order. Then, for each pack, the stores' total
 * inners are pushed into the vendor's outer min/max, or rounded to whole outers, by adding or
 * removing single inners at the cheapest stores. Every such move updates the store's order and its
 * DC's order together. Trading loops then move single inners between stores of different DCs to
 * cut loose inners at the DCs, and a repair step closes the run.
 */
#include "dc_split_workflow.h"

#include <cstdlib>

#include "array_list.h"
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "dc_split_repair.h"
#include "delivery.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "repair_step.h"
#include "request.h"
#include "rounding_leaps.h"
#include "saturating.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_local_search.h"
#include "store_order_out.h"
#include "vendor.h"
#include "vendor_order_in.h"
#include "base.h"

namespace {

/* Rounds of the two trading loops; the second switches off its patience with
 * donors that break a limit once this many rounds have gone. */
constexpr int kTradeRounds = 1000;
constexpr int kOpenOuterTradeRounds = 10000;
constexpr int kOpenOuterPhaseRounds = 3000;
/* Work (inners x stores) above which inners are placed in sweeps. */
constexpr long kSingleModeWork = 10000;

/* One what-if of d inners of a pack at a store, with its flags. */
struct move_eval {
    double cost;       /* the store's cost after the move */
    double change;     /* cost after minus cost before */
    int score;         /* 3 x pack type + order + 2 x SKU minimum, corrected minus violated */
    // Nonzero when the move breaks (violated) or repairs (corrected) the store order min/max, pack
    // type or SKU minimum limits, as the what-if call reports.
    int order_violated, pack_type_violated, sku_violated;
    int order_corrected, pack_type_corrected, sku_corrected;
    int adds_unrequested;
};

// Prices adding d inners (a negative d removes them) through the store's what-if cost over its
// relevant SKU, style and order records; a move that corrects a pack type limit but breaks the
// order min/max scores 3 - 1 = 2.
move_eval evaluate(store_delivery *s, pack *p, int d)
{
    move_eval e{};
    e.cost = store_deliv_whatif_cost_add(
        s, p, d, static_cast<store_sku_delivery **>(s->relevant_sskuds), s->relevant_sskuds_size,
        static_cast<store_style_delivery **>(s->relevant_ssds), s->relevant_ssds_size,
        static_cast<store_order_out **>(s->relevant_orders_out), s->relevant_orders_out_size, &e.order_violated,
        &e.pack_type_violated, &e.order_corrected, &e.pack_type_corrected, 1, nullptr, &e.sku_violated,
        &e.sku_corrected, &e.adds_unrequested);
    e.change = e.cost - s->current_cost;
    e.score = 3 * (e.pack_type_corrected - e.pack_type_violated) + (e.order_corrected - e.order_violated) +
              2 * (e.sku_corrected - e.sku_violated);
    return e;
}

int refused_unrequested(const request *r, const move_eval &e)
{
    return e.adds_unrequested == 1 && r->options->allow_unrequested_skus == 0;
}

// Lower cost change wins; equal changes fall back to the lower resulting cost, so two moves of
// change 5.0 rank by costs 120 before 130.
int is_better(const move_eval &x, const move_eval &best)
{
    return x.change < best.change || (x.change == best.change && x.cost < best.cost);
}

// A store without a DC, or whose DC has no delivery of the pack in the unit's delivery, is never
// offered the pack.
int dc_offers(optimization_unit *unit, store_delivery *s, pack *p)
{
    dc *x = store_deliv_get_dc(s);
    return x && dc_get_pack_delivery(x, p, unit->delivery) ? 1 : 0;
}

int has_inners(store_delivery *s, pack *p)
{
    store_order_out *so = store_deliv_get_store_order_out(s, p);
    return so && (so->num_outers > 0 || so->num_loose_inners > 0) ? 1 : 0;
}

/* d inners of the pack at the store and at the store's DC. */
void move_inner(optimization_unit *unit, store_delivery *s, pack *p, int d)
{
    // d is +1 or -1 here: a missing order is created with one loose inner only for an addition,
    // and a removal from a store without an order changes nothing at the store.
    store_order_out *so = store_deliv_get_store_order_out(s, p);
    if (so)
        store_order_out_update(so, so->num_outers, so->num_loose_inners + d, unit);
    else if (d > 0)
        store_deliv_add_store_order_out(s, p, 0, 1, unit);
    dc_delivery *dcd = store_deliv_get_dc_delivery(s);
    if (!dcd) return;
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
    if (oo)
        dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners + d);
    else if (d > 0)
        dc_delivery_add_order_out(dcd, p, 0, 1);
}

int loose_of(dc_delivery *dcd, pack *p)
{
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
    return oo ? oo->num_loose_inners : 0;
}

/* Store cost items of the batch mode stand in ascending order of cost change. */
const void *key_fn_store_costs(const void *item) { return &static_cast<const store_cost_item *>(item)->cost_change; }

// Orders by the sign of the difference, so 1.5 against 2.0 gives -1 and two equal changes give 0.
int sort_key_fn_store_costs(const void *a, const void *b)
{
    double x = *static_cast<const double *>(a) - *static_cast<const double *>(b);
    if (x == 0) return 0;
    return x < 0 ? -1 : 1;
}

// Places |n| inners one at a time, each at the best-ranked store among those whose DC offers the
// pack, and applies each move before ranking the next, so later picks see earlier ones.
void add_inner_packs_single(optimization_unit *unit, pack *p, int n, int d)
{
    request *r = unit->request;
    int count = n < 0 ? -n : n;
    for (int i = 0; i < count; ++i) {
        store_delivery *best_sd = nullptr;
        move_eval best{};
        for (int32_t j = 0; j < unit->store_deliveries_size; ++j) {
            store_delivery *s = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, j);
            if (!dc_offers(unit, s, p)) continue;
            if (d < 0 && !has_inners(s, p)) continue;
            move_eval e = evaluate(s, p, d);
            if (refused_unrequested(r, e)) continue;
            if (!best_sd) {
                best_sd = s;
                best = e;
                continue;
            }
            // A cheaper store wins only if its score, doubled when positive, reaches the best's,
            // and the doubled score is kept: after a best of 2, a cheaper score 1 doubles to 2 and
            // wins, a cheaper score 0 does not.
            if (is_better(e, best)) {
                if (e.score > 0) e.score *= 2;
                if (e.score >= best.score) {
                    best_sd = s;
                    best = e;
                }
            } else if (e.score >= 0 && best.score < 0) {
                best_sd = s;
                best = e;
            }
        }
        // This inner is skipped and the loop goes on, so fewer than |n| inners may be placed.
        if (!best_sd) {
            if (trace) xpslog("ERROR: Could not find a store to add pack");
            continue;
        }
        if (trace) {
            const char *id = store_get_geo_id(best_sd->store);
            xpslog("        Lowest Store Cost: %s/%.1f", id, best.change);
            if (best.order_violated)
                xpslog("WARNING: Adding %d inner packs to store %s violates the store order min/max constraints.  "
                       "No better store was found.",
                       d, id);
            if (best.pack_type_violated)
                xpslog("WARNING: Adding %d inner packs to store %s violates the store pack type constraints.  No "
                       "better store was found.",
                       d, id);
        }
        move_inner(unit, best_sd, p, d);
    }
}

/* The leap's move: k inners at once at the store and at its DC, ending as
 * k single moves end. */
void move_inners(optimization_unit *unit, store_delivery *s, pack *p, int k, void *)
{
    // The store order is rewritten as no outers plus its whole inner count plus k, saturated, so
    // existing store outers become loose inners; the DC order keeps its outers.
    store_order_out *so = store_deliv_get_store_order_out(s, p);
    if (so)
        store_order_out_update(so, 0, sat_add(store_order_out_get_num_inners(so), k), unit);
    else if (k > 0)
        store_deliv_add_store_order_out(s, p, 0, k, unit);
    dc_delivery *dcd = store_deliv_get_dc_delivery(s);
    if (!dcd) return;
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
    if (oo)
        dc_order_out_update(oo, oo->num_outers, sat_add(oo->num_loose_inners, k));
    else if (k > 0)
        dc_delivery_add_order_out(dcd, p, 0, k);
}

// Places |n| inners in sweeps: each sweep prices every qualifying store once, sorts them by cost
// change and moves one inner at each of up to m stores, then prices again.
void add_inner_packs_batch(optimization_unit *unit, pack *p, int n, int d)
{
    request *r = unit->request;
    int count = n < 0 ? -n : n;
    // m is a tenth of the inners to place, capped at the store count and at least 1: 250 inners
    // over 20 stores give 20, and 5 inners give 1.
    int m = static_cast<int>(0.1 * count);
    if (m > unit->stores_size) m = unit->stores_size;
    if (m < 1) m = 1;
    ARRAY_LIST_FIELDS(items);
    NEW_ARRAY_LIST(items, unit->store_deliveries_size, store_cost_item *, 0, r->pool);
    // n moves toward zero by d for each placed inner; the items are rebuilt each sweep because the
    // previous sweep changed the stores' orders.
    while (n != 0) {
        for (int32_t i = 0; i < items_size; ++i) store_cost_item_delete(GET_ARRAY_LIST(items, store_cost_item *, i));
        items_size = 0;
        for (int32_t j = 0; j < unit->store_deliveries_size; ++j) {
            store_delivery *s = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, j);
            /* Only stores whose DC stocks the pack can take or give it, as
             * in the single mode; a store elsewhere would get a pack its DC
             * never buys. */
            if (!dc_offers(unit, s, p)) continue;
            if (d < 0 && store_order_out_get_num_inners(store_deliv_get_store_order_out(s, p)) == 0) continue;
            move_eval e = evaluate(s, p, d);
            if (refused_unrequested(r, e)) continue;
            store_cost_item *it = store_cost_item_new(r, s, p, e.cost);
            store_cost_item_set_constraint_score(it, e.pack_type_violated, e.order_violated, e.sku_violated,
                                                 e.pack_type_corrected, e.order_corrected, e.sku_corrected);
            it->base_cost = s->current_cost;
            it->cost_change = e.change;
            it->violations_created = (e.order_violated || e.pack_type_violated || e.sku_violated) ? 1 : 0;
            it->violations_corrected = (e.order_corrected || e.pack_type_corrected || e.sku_corrected) ? 1 : 0;
            ADD_ORDERED_ARRAY(items, it, sort_key_fn_store_costs, key_fn_store_costs);
        }
        if (items_size == 0) break;
        int e = items_size < m ? items_size : m;
        /* With none that breaks nothing the sweep takes its first stores
         * whatever they break. */
        int whatever = 1;
        for (int32_t i = 0; i < items_size && whatever; ++i)
            if (GET_ARRAY_LIST(items, store_cost_item *, i)->violations_created == 0) whatever = 0;
        double unused = 0.0;
        // The leap may place whole rounds of moves itself and update n; when it does, the sweep
        // starts over with fresh prices.
        if (rounding_leap_whole_rounds(unit, p, static_cast<store_cost_item **>(items), items_size, e, whatever, d, &n,
                                       &unused, move_inners, nullptr))
            continue;
        int applied = 0;
        // Otherwise the cheapest stores that break nothing each take one inner, up to e; removing
        // an item shifts the next into slot i, so i advances only past stores that break a limit.
        for (int32_t i = 0; i < items_size && applied < e && n != 0;) {
            store_cost_item *it = GET_ARRAY_LIST(items, store_cost_item *, i);
            if (it->violations_created != 0) {
                ++i;
                continue;
            }
            move_inner(unit, it->store_delivery, p, d);
            REMOVE_ARRAY_LIST(items, it);
            store_cost_item_delete(it);
            n -= d;
            ++applied;
        }
        // If every store breaks something, the first e by cost change take one each anyway; items
        // is nonempty, e is at least 1 and n is nonzero, so this always moves an inner.
        if (applied == 0) {
            while (items_size > 0 && applied < e && n != 0) {
                store_cost_item *it = GET_ARRAY_LIST(items, store_cost_item *, 0);
                move_inner(unit, it->store_delivery, p, d);
                REMOVE_ARRAY_LIST(items, it);
                store_cost_item_delete(it);
                n -= d;
                ++applied;
            }
        }
    }
    for (int32_t i = 0; i < items_size; ++i) store_cost_item_delete(GET_ARRAY_LIST(items, store_cost_item *, i));
    DELETE_ARRAY_LIST(items);
}

/* The cheapest store of the given DC deliveries for a move of d inners,
 * compared as the trading loops compare them. `adjusted` prices a move by
 * its constraint score as well (the trading that may open outers). */
store_delivery *find_trade_store(optimization_unit *unit, pack *p, int d, void *dcds, int32_t dcd_count,
                                 void *excluded, int32_t excluded_count, int donor_needs_loose, int adjusted,
                                 move_eval *best_out)
{
    request *r = unit->request;
    store_delivery *best_sd = nullptr;
    move_eval best{};
    for (int32_t i = 0; i < dcd_count; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(dcds, dc_delivery *, i);
        // DCs in the other role's list are never searched, which keeps an inner from going
        // straight back to the DC it left.
        if (index_array_list(excluded, excluded_count, dcd, sizeof(dc_delivery *), 0) >= 0) continue;
        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
        // A DC with no order for the pack is skipped, so both DC orders of a trade exist.
        if (!oo) continue;
        if (donor_needs_loose && oo->num_loose_inners == 0) continue;
        for (int32_t j = 0; j < dcd->store_deliveries_size; ++j) {
            store_delivery *s = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j);
            if (d < 0 && !has_inners(s, p)) continue;
            move_eval e = evaluate(s, p, d);
            if (refused_unrequested(r, e)) continue;
            if (adjusted) {
                // A positive score makes the cost hugely negative and a negative one inflates it:
                // cost 100 with score 1 becomes 100 x (1 - 999) = -99800, with score -1 it becomes
                // 100000.
                e.cost = e.cost * (1 - 999.0 * e.score);
                e.change = e.cost - s->current_cost;
            }
            if (!best_sd) {
                best_sd = s;
                best = e;
                continue;
            }
            int better = is_better(e, best);
            // Score decides and the ranking breaks ties: a better-ranked store with score 1
            // doubles to 2 and beats a best of 1, a worse one with score -1 drops to -2.
            if ((better && e.score > 0) || (!better && e.score < 0)) e.score *= 2;
            if (e.score > best.score || (e.score == best.score && better)) {
                best_sd = s;
                best = e;
            }
        }
    }
    *best_out = best;
    // With no qualifying store the result is null and best_out holds a zeroed evaluation.
    return best_sd;
}

void list_add_unique(void **items, int32_t *size, int32_t *cap, dc_delivery *dcd, pool_handle pool)
{
    if (index_array_list(*items, *size, dcd, sizeof(dc_delivery *), 0) < 0)
        add_array_list(items, size, cap, dcd, -1, sizeof(dc_delivery *), 0, pool);
}

int remaining_loose(optimization_unit *unit, pack *p)
{
    int remaining = 0;
    for (int32_t i = 0; i < unit->dc_deliveries_size; ++i)
        remaining += loose_of(GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i), p);
    return remaining;
}

}  // namespace

// Chooses by work: removing 300 inners over 50 stores is 15000 and goes to sweeps, adding 100 over
// 50 stores is 5000 and goes one by one.
void solve_dc_split_add_inner_packs(optimization_unit *unit, pack *p, int n)
{
    if (n == 0) return;
    int d = n > 0 ? 1 : -1;
    long work = static_cast<long>(n < 0 ? -n : n) * unit->stores_size;
    if (work <= kSingleModeWork)
        add_inner_packs_single(unit, p, n, d);
    else
        add_inner_packs_batch(unit, p, n, d);
}

// Sets the pack's target for the unit from the stores' total inners, places the difference and
// then trades the DC orders toward whole outers.
void solve_dc_split_vendor(vendor *v, optimization_unit *unit, pack *p)
{
    int64_t all_dcs = 0;
    for (int32_t i = 0; i < unit->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
        int64_t s = 0;
        for (int32_t j = 0; j < dcd->store_deliveries_size; ++j)
            s += store_order_out_get_num_inners(
                store_deliv_get_store_order_out(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j), p));
        // A DC order is created from its stores' inners only when missing; an existing one is left
        // as it stands.
        if (!dc_deliv_get_dc_order_out(dcd, p)) dc_delivery_add_order_out(dcd, p, 0, sat_int(s));
        all_dcs += s;
    }
    int total = sat_int(all_dcs);
    vendor_order_in *oi = v ? vendor_get_order_in(v, p, unit->delivery) : nullptr;
    int n = p->num_inners;
    /* Outers beyond the range (a "no limit" of 9e999) are held at its end. */
    int min = (!oi || oi->num_outers_min < 0) ? 0 : sat_mul(oi->num_outers_min, n);
    int max = (!oi || oi->num_outers_max < 0) ? -1 : sat_mul(oi->num_outers_max, n);
    if (trace) {
        xpslog("      Pack %s: Vendor Constraint in terms of inner packs: Min=%d, Max=%d", pack_get_id(p), min, max);
        xpslog("        Store Desired Inners = %d", total);
    }
    int c = 0;
    // The vendor's limits come first; rounding to whole outers applies only when the total lies
    // within them.
    if (max >= 0 && total > max) {
        c = max - total;
        if (trace) xpslog("        We must remove %d inner packs", c);
        if (oi && (total - max) / total > 0) oi->enforce_fair_sharing = 1;
    } else if (total < min) {
        c = min - total;
        if (trace) xpslog("        We must add %d inner packs", c);
        // Fair sharing is asked for when the shortfall is at least the total (total 10 and min 24
        // give c = 14, and 14 / 10 = 1), or, from nothing, when min exceeds a tenth of the stores.
        if (oi && ((total != 0 && c / total > 0) || (total == 0 && min > 0.1 * unit->stores_size)))
            oi->enforce_fair_sharing = 1;
    } else if (n > 0) {
        // Rounds to the nearer whole outer, halves going up: with 6 inners an outer, 16 adds 2 to
        // reach 18 and 13 removes 1 to reach 12.
        int rest = total % n;
        if (rest != 0) {
            if (rest >= n / 2) {
                c = n - rest;
                if (trace) xpslog("        We must add %d inner packs to make packs whole", c);
            } else {
                c = -rest;
                if (trace) xpslog("        We must remove %d inner packs to make packs whole", c);
            }
        }
    }
    /* Inners to add may be more than a plan can hold (a "no limit" written
     * as a huge outer or minimum): the total then goes down to the whole
     * outers the stores fill. */
    if (rounding_addition_too_large(unit, nullptr, p, c, n > 0 ? total % n : 0)) c = n > 0 ? -(total % n) : 0;
    // A negative c removes inners and a positive one adds them; the DC orders are traded
    // afterwards either way.
    if (c != 0) solve_dc_split_add_inner_packs(unit, p, c);
    solve_dc_split_adjust_dc_packs(unit, p);
}

// Trades single inners from a store at one DC to a store at another while any DC holds loose
// inners, for at most kTradeRounds rounds.
void solve_dc_split_adjust_dc_packs(optimization_unit *unit, pack *p)
{
    request *r = unit->request;
    int remaining = remaining_loose(unit, p);
    if (trace) xpslog("               Trading packs across DCs to make packs whole at the DC...");
    if (remaining < 1) return;
    ARRAY_LIST_FIELDS(donors);
    ARRAY_LIST_FIELDS(receivers);
    NEW_ARRAY_LIST(donors, 10, dc_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(receivers, 10, dc_delivery *, 0, r->pool);
    // donors and receivers collect the DCs that gave and took; each search excludes the other
    // list, so a DC that received does not give and one that gave does not receive until both
    // lists are cleared.
    for (int round = 0; round < kTradeRounds && remaining > 0; ++round) {
        /* A round without a trade that started from empty lists leaves them
         * empty again: every later round would repeat it. */
        int started_empty = donors_size == 0 && receivers_size == 0;
        move_eval give{}, take{};
        // The donor must hold inners of the pack at a DC that has loose inners and is not among
        // the receivers.
        store_delivery *donor = find_trade_store(unit, p, -1, unit->dc_deliveries, unit->dc_deliveries_size,
                                                 receivers, receivers_size, 1, 0, &give);
        if (!donor) {
            /* With both lists already empty the next search finds the same. */
            if (donors_size == 0 && receivers_size == 0) break;
            donors_size = 0;
            receivers_size = 0;
            continue;
        }
        dc_delivery *donor_dcd = store_deliv_get_dc_delivery(donor);
        // Adding the donor's DC before the receiver search rules it out there, so the receiver is
        // always at another DC.
        list_add_unique(&donors, &donors_size, &donors_capacity, donor_dcd, r->pool);
        if (trace)
            xpslog("                 Lowest Store Cost to Remove: %s/%.1f  (DC %s)", store_get_geo_id(donor->store),
                   give.change, dc_get_geo_id(donor_dcd->dc));
        // The receiver's DC must also hold loose inners and must not be among the donors.
        store_delivery *receiver = find_trade_store(unit, p, 1, unit->dc_deliveries, unit->dc_deliveries_size, donors,
                                                    donors_size, 1, 0, &take);
        if (!receiver) {
            // Empty lists at the start mean nothing was excluded, so clearing them cannot help and
            // trading stops.
            if (started_empty) break;
            donors_size = 0;
            receivers_size = 0;
            continue;
        }
        dc_delivery *receiver_dcd = store_deliv_get_dc_delivery(receiver);
        if (trace)
            xpslog("                 Lowest Store Cost to Add: %s/%.1f (DC %s)", store_get_geo_id(receiver->store),
                   take.change, dc_get_geo_id(receiver_dcd->dc));
        dc_order_out *from = dc_deliv_get_dc_order_out(donor_dcd, p);
        dc_order_out *to = dc_deliv_get_dc_order_out(receiver_dcd, p);
        // remaining changes by what the two DC orders report after the updates, not by an assumed
        // -1 and +1.
        int before = from->num_loose_inners + to->num_loose_inners;
        dc_order_out_update(from, from->num_outers, from->num_loose_inners - 1);
        int dc_num_inners = from->num_loose_inners;
        assert_fn(dc_num_inners >= 0, "dc_num_inners >= 0", "dc_split_workflow", __LINE__);
        store_order_out *so = store_deliv_get_store_order_out(donor, p);
        store_order_out_update(so, so->num_outers, so->num_loose_inners - 1, unit);
        dc_order_out_update(to, to->num_outers, to->num_loose_inners + 1);
        store_order_out *ro = store_deliv_get_store_order_out(receiver, p);
        if (ro)
            store_order_out_update(ro, ro->num_outers, ro->num_loose_inners + 1, unit);
        else
            store_deliv_add_store_order_out(receiver, p, 0, 1, unit);
        list_add_unique(&receivers, &receivers_size, &receivers_capacity, receiver_dcd, r->pool);
        remaining += from->num_loose_inners + to->num_loose_inners - before;
    }
    DELETE_ARRAY_LIST(donors);
    DELETE_ARRAY_LIST(receivers);
}

// Trades as the function above, but both searches weigh the constraint score through the adjusted
// cost, and the loop runs up to kOpenOuterTradeRounds rounds.
void solve_dc_split_adjust_dc_packs_allow_open_outer(optimization_unit *unit, pack *p)
{
    request *r = unit->request;
    int remaining = remaining_loose(unit, p);
    if (trace) xpslog("               Trading packs across DCs to make packs whole at the DC...");
    if (remaining < 1) return;
    ARRAY_LIST_FIELDS(donors);
    ARRAY_LIST_FIELDS(receivers);
    NEW_ARRAY_LIST(donors, 10, dc_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(receivers, 10, dc_delivery *, 0, r->pool);
    int patient = 1;
    for (int round = 0; round < kOpenOuterTradeRounds && remaining > 0; ++round) {
        // From this round on, donors that break a limit join the donor list like any other.
        if (round == kOpenOuterPhaseRounds) patient = 0;
        /* As above: a round without a trade that ends with the lists it
         * started with would be repeated by every later round. */
        int donors_started_empty = donors_size == 0;
        move_eval give{}, take{};
        // The donor search does not ask for loose inners, so the donor's DC may have none loose.
        store_delivery *donor = find_trade_store(unit, p, -1, unit->dc_deliveries, unit->dc_deliveries_size,
                                                 receivers, receivers_size, 0, 1, &give);
        if (!donor) {
            if (receivers_size == 0) break; /* the next search would find the same */
            receivers_size = 0;
            continue;
        }
        dc_delivery *donor_dcd = store_deliv_get_dc_delivery(donor);
        /* A donor that would break a limit may still receive while the
         * trading is young. */
        if ((give.order_violated || give.pack_type_violated || give.sku_violated) && patient)
            REMOVE_ARRAY_LIST(donors, donor_dcd);
        else
            list_add_unique(&donors, &donors_size, &donors_capacity, donor_dcd, r->pool);
        if (trace)
            xpslog("                 Lowest Store Cost to Remove: %s/%.1f  (DC %s)", store_get_geo_id(donor->store),
                   give.change, dc_get_geo_id(donor_dcd->dc));
        store_delivery *receiver = find_trade_store(unit, p, 1, unit->dc_deliveries, unit->dc_deliveries_size, donors,
                                                    donors_size, 1, 1, &take);
        if (!receiver) {
            donors_size = 0;
            if (donors_started_empty) {
                if (!patient) break;
                /* Only the end of the patient rounds can change the outcome. */
                round = kOpenOuterPhaseRounds - 1;
            }
            continue;
        }
        dc_delivery *receiver_dcd = store_deliv_get_dc_delivery(receiver);
        if (trace)
            xpslog("                 Lowest Store Cost to Add: %s/%.1f (DC %s)", store_get_geo_id(receiver->store),
                   take.change, dc_get_geo_id(receiver_dcd->dc));
        dc_order_out *from = dc_deliv_get_dc_order_out(donor_dcd, p);
        dc_order_out *to = dc_deliv_get_dc_order_out(receiver_dcd, p);
        // A donor DC with no loose inners leaves the donor list before its update, so it can
        // receive again in later rounds.
        if (!from || from->num_loose_inners == 0) REMOVE_ARRAY_LIST(donors, donor_dcd);
        int before = from->num_loose_inners + to->num_loose_inners;
        dc_order_out_update(from, from->num_outers, from->num_loose_inners - 1);
        dc_order_out_update(to, to->num_outers, to->num_loose_inners + 1);
        store_order_out *so = store_deliv_get_store_order_out(donor, p);
        store_order_out_update(so, so->num_outers, so->num_loose_inners - 1, unit);
        store_order_out *ro = store_deliv_get_store_order_out(receiver, p);
        if (ro)
            store_order_out_update(ro, ro->num_outers, ro->num_loose_inners + 1, unit);
        else
            store_deliv_add_store_order_out(receiver, p, 0, 1, unit);
        list_add_unique(&receivers, &receivers_size, &receivers_capacity, receiver_dcd, r->pool);
        remaining += from->num_loose_inners + to->num_loose_inners - before;
    }
    DELETE_ARRAY_LIST(donors);
    DELETE_ARRAY_LIST(receivers);
}

// Solves the unit from the start: resets the repair counter and cost, solves each store alone,
// adjusts each pack at the vendor and the DCs, then repairs.
void solve_dc_split_opt_unit(optimization_unit *unit, int allow_additional_repair_step)
{
    request *r = unit->request;
    repair_counter = 0;
    unit->current_cost = 0.0;
    ARRAY_LIST_FIELDS(packs);
    NEW_ARRAY_LIST(packs, unit->packs_size, pack *, 0, r->pool);
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        vendor_order_in *oi = unit->vendor ? vendor_get_order_in(unit->vendor, p, unit->delivery) : nullptr;
        // Packs the vendor caps at zero outers take no part; the rest are sorted by their pack
        // size key.
        if (oi && oi->num_outers_max == 0) continue;
        ADD_ORDERED_ARRAY(packs, p, sort_key_fn_pack_size, key_fn_pack_size);
    }
    // Bulk packs among them are added to the unit's count, which is not reset here.
    for (int32_t i = 0; i < packs_size; ++i)
        if (GET_ARRAY_LIST(packs, pack *, i)->is_bulk == 1) unit->num_bulk_packs += 1;

    for (int32_t i = 0; i < unit->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(unit->stores, store *, i);
        store_delivery *sd = store_get_delivery(s, unit->delivery);
        // Stores with no delivery, or with no SKU deliveries in it, are not solved.
        if (!sd || sd->store_sku_delivs_size == 0) continue;
        if (trace) xpslog("      Store %s:", store_get_geo_id(s));
        solve_po_store_delivery(sd, unit, static_cast<pack **>(packs), packs_size, 1);
        if (terminate_flg) terminate();
    }

    if (trace) xpslog("    Adjusting solution at the Vendor ...");
    for (int32_t i = 0; i < packs_size; ++i) solve_dc_split_vendor(unit->vendor, unit, GET_ARRAY_LIST(packs, pack *, i));

    // With DCs ignored in repair, the unit is repaired whole and each pack's DC orders are traded
    // again by the open-outer trading; otherwise the standard repair step runs.
    if (r->options->ignore_dc_in_repair == 1) {
        solve_po_repair_step_dc_split_changes(unit, allow_additional_repair_step);
        for (int32_t i = 0; i < packs_size; ++i)
            solve_dc_split_adjust_dc_packs_allow_open_outer(unit, GET_ARRAY_LIST(packs, pack *, i));
    } else {
        solve_po_repair_step(unit, allow_additional_repair_step);
    }
    DELETE_ARRAY_LIST(packs);
}
