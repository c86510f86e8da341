/*
 * Chooses how many inners of each pack a store delivery orders, by local search.
 * solve_po_store_delivery gathers or reuses the store's relevant SKU and style deliveries and
 * hands them to solve_po_local_search. That function seeds the store with the cheapest prepack,
 * costs the start with po_get_cost, and searches style by style. Each search adds, removes or
 * exchanges one pack move at a time through the evaluate functions, and opens bulk packs when
 * prepacks alone do not settle. One search_state carries the cost, status, evaluation count, bulk
 * permission and two exclusion lists through all styles of a call.
 */
#include "store_local_search.h"

#include "base.h"
#include "bulk_pack_adjust.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "error_handler.h"
#include "hash_map.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_move_eval.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"

/* Iterations of one style's search before it is given up as not settling
 * (message 385). The evaluation budget ends a search long before. */
#define PO_SEARCH_ITERATION_LIMIT 100000

namespace {

options *store_options(store_delivery *sd)
{
    return sd->store->request->options;
}

/* Packs that share a SKU with p may pay again once p has moved. */
void unexclude_sharing(po_excluded_packs *list, pack *p)
{
    // The list is walked from its end, so removing q leaves the entries still to visit at their
    // indexes. A pack is freed from the list when it holds any unit of any SKU of p.
    for (int i = list->packs_size - 1; i >= 0; --i) {
        pack *q = GET_ARRAY_LIST(list->packs, pack *, i);
        for (int k = 0; k < p->pack_skus_size; ++k) {
            if (pack_get_qty_by_sku(q, GET_ARRAY_LIST(p->pack_skus, pack_sku *, k)->sku) > 0) {
                REMOVE_ARRAY_LIST(list->packs, q);
                break;
            }
        }
    }
}

void trace_store_start(store_delivery *sd, pack **packs, int pack_count)
{
    // Every SKU's need and every pack's contents are appended as pieces into this bounded buffer.
    char text[2000];
    text[0] = '\0';
    for (int i = 0; i < sd->relevant_sskuds_size; ++i) {
        store_sku_delivery *k = GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, i);
        char piece[200];
        xpsstr(piece, sizeof piece, "%s/%.1f ", k->sku->product->id, k->need);
        wzstcat(text, sizeof text, piece, -1);
    }
    xpslog("          Sizes:           %s", text);
    for (int i = 0; i < pack_count; ++i) {
        pack *p = packs[i];
        text[0] = '\0';
        for (int k = 0; k < p->pack_skus_size; ++k) {
            pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, k);
            char piece[200];
            xpsstr(piece, sizeof piece, "%s/%d ", e->sku->product->id, e->count);
            wzstcat(text, sizeof text, piece, -1);
        }
        xpslog("          Pack %s: Type: %d: Key: %d: %s", p->id, p->pack_type, p->size_key, text);
    }
}

}  // namespace

void solve_po_store_delivery(store_delivery *sd, optimization_unit *unit, pack **packs, int pack_count, int rebuild)
{
    // A unit without packs leaves the store delivery untouched, its cost included.
    if (unit->packs_size == 0)
        return;
    sd->current_cost = 0.0;
    sd->current_mismatch_cost = 0.0;
    // When no rebuild is asked for and the store already has SKU deliveries, its lists are reused
    // and only its orders-out list is emptied. Otherwise the unit's whole SKU and style lists are
    // scanned for this store.
    if (rebuild != 1 && sd->relevant_sskuds_size > 0) {
        sd->relevant_orders_out_size = 0;
    } else {
        store_deliv_clear_relevant_arrays(sd);
        for (int i = 0; i < unit->store_sku_deliveries_size; ++i) {
            store_sku_delivery *k = GET_ARRAY_LIST(unit->store_sku_deliveries, store_sku_delivery *, i);
            if (k->store == sd->store)
                store_deliv_add_relevant_sskud(sd, k);
        }
        for (int i = 0; i < unit->store_style_deliveries_size; ++i) {
            store_style_delivery *r = GET_ARRAY_LIST(unit->store_style_deliveries, store_style_delivery *, i);
            if (r->store == sd->store)
                store_deliv_add_relevant_ssd(sd, r);
        }
        // A store left without SKU deliveries has nothing to search; its costs stay at the zero
        // set above.
        if (sd->relevant_sskuds_size == 0)
            return;
    }
    if (trace)
        trace_store_start(sd, packs, pack_count);
    // The search is passed no status pointer and skip_start 0, so it seeds its own start.
    solve_po_local_search(unit, sd, unit->num_bulk_packs, static_cast<store_style_delivery **>(sd->relevant_ssds),
                          sd->relevant_ssds_size, static_cast<store_sku_delivery **>(sd->relevant_sskuds),
                          sd->relevant_sskuds_size, packs, pack_count, nullptr, 0);
}

/*
 * Store by store, the rebuild walks all of the unit's store-SKU and
 * store-style deliveries for each store, which grows with the square of
 * the stores a DC serves. One walk that hands each record to its store's
 * lists gives every store the same records in the same unit order.
 */
int po_rebuild_relevant_lists(optimization_unit *unit, dc_delivery *dcd)
{
    request *r = unit->request;
    struct {
        // Each store is mapped to the one store delivery of this DC that belongs to the unit's
        // delivery and has SKU deliveries.
        HASH_MAP_FIELDS(sds); /* store -> its store delivery searched in this loop */
    } by_store;
    int count = dcd->store_deliveries_size;
    // At least one bucket is made when the DC has no store deliveries.
    NEW_HASH_MAP(by_store.sds, count > 0 ? count : 1, hash_map_ptr_hash, hash_map_ptr_eq, r->pool);
    int shared = 0;
    for (int i = 0; i < count && !shared; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
        if (sd->delivery != unit->delivery || sd->store_sku_delivs_size == 0)
            continue;
        // A second qualifying delivery for the same store sets shared, which ends the scan.
        // Nothing is then cleared or filled, and the function returns 0.
        if (GET_HASH_MAP(by_store.sds, sd->store))
            shared = 1;
        else
            ADD_HASH_MAP(by_store.sds, sd->store, sd);
    }
    if (!shared) {
        for (int i = 0; i < count; ++i) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
            // Only the delivery the map holds for its store is cleared. Deliveries skipped above
            // keep their lists.
            if (GET_HASH_MAP(by_store.sds, sd->store) == sd)
                store_deliv_clear_relevant_arrays(sd);
        }
        for (int i = 0; i < unit->store_sku_deliveries_size; ++i) {
            store_sku_delivery *k = GET_ARRAY_LIST(unit->store_sku_deliveries, store_sku_delivery *, i);
            // Records of stores outside the map are dropped. Records are added in unit order, as
            // the per-store scan would add them.
            store_delivery *sd = static_cast<store_delivery *>(GET_HASH_MAP(by_store.sds, k->store));
            if (sd)
                store_deliv_add_relevant_sskud(sd, k);
        }
        for (int i = 0; i < unit->store_style_deliveries_size; ++i) {
            store_style_delivery *x = GET_ARRAY_LIST(unit->store_style_deliveries, store_style_delivery *, i);
            store_delivery *sd = static_cast<store_delivery *>(GET_HASH_MAP(by_store.sds, x->store));
            if (sd)
                store_deliv_add_relevant_ssd(sd, x);
        }
    }
    DELETE_HASH_MAP(by_store.sds);
    return shared ? 0 : 1;
}

void solve_po_init_local_search(optimization_unit *unit, store_delivery *sd, pack **packs, int pack_count,
                                store_sku_delivery **sskuds, int sskud_count, int eligibility_check)
{
    if (trace) xpslog("            Initializing local search with starting solution ...");
    // The cheapest prepack with a count of zero or more wins; on equal cost the earlier pack is
    // kept, since the test is strict.
    pack *best = nullptr;
    double best_cost = 0.0;
    int best_n = 0;
    for (int i = 0; i < pack_count; ++i) {
        pack *p = packs[i];
        // Bulk packs never seed the search.
        if (p->is_bulk == 1)
            continue;
        if (eligibility_check == 1 && !store_deliv_check_pre_pack_eligibility(sd, p))
            continue;
        double c = 0.0;
        int n = store_deliv_calc_num_inners_to_meet_need(sd, p, &c, sskuds, sskud_count);
        if (trace) xpslog("              Pre-pack %s/%d => cost = %.1f (key %d)", p->id, n, c, p->size_key);
        if (n >= 0 && (best == nullptr || c < best_cost)) {
            best = p;
            best_cost = c;
            best_n = n;
        }
    }
    // When the cheapest pack needs no inners, no seed is set, even if a costlier pack would need
    // some.
    if (best != nullptr && best_n > 0) {
        if (trace) xpslog("            Choosing Pre-pack %s initial solution", best->id);
        // The chosen count is set outright rather than added to what the store holds.
        store_deliv_set_pack_qty(sd, best, 0, best_n, unit);
    }
}

double po_get_cost(store_delivery *sd, store_sku_delivery **sskuds, int sskud_count, int *status_out,
                   optimization_unit *unit, double mismatch_factor, double over_factor, double under_factor)
{
    // The old cost is kept so the unit's total can be moved by the difference.
    double old = sd->current_cost;
    int below_min = 0;
    int has_min = 0;
    if (sskud_count > 0) {
        double sku_cost = 0.0;
        for (int i = 0; i < sskud_count; ++i) {
            store_sku_delivery *k = sskuds[i];
            // A SKU whose optimal quantity truncates to zero (0.4, say) is reset to 0.0, and its
            // mismatch cost is recomputed for zero units. Other SKUs keep their cached mismatch
            // cost.
            if (static_cast<int64_t>(k->optimal_qty) == 0) {
                k->optimal_qty = 0.0;
                k->current_mismatch_cost =
                    store_sku_deliv_calc_cost(k, 0, k->need, mismatch_factor, over_factor, under_factor);
            }
            sku_cost += k->current_mismatch_cost;
            // The quantity is truncated before the compare: 2.9 against a minimum of 3 counts as
            // below it.
            if (static_cast<int64_t>(k->optimal_qty) < k->order_min)
                below_min = 1;
            if (k->order_min > 0)
                has_min = 1;
        }
        sd->current_mismatch_cost = sku_cost;
    }
    // With no SKUs given, the previous mismatch cost stays in the total.
    sd->current_cost = sd->current_mismatch_cost +
                       store_deliv_calc_pack_handling_cost(sd, static_cast<store_order_out **>(sd->relevant_orders_out),
                                                           sd->relevant_orders_out_size);
    if (status_out != nullptr)
        *status_out = below_min ? -2 : (has_min ? 2 : 0);
    if (unit != nullptr)
        opt_unit_update_current_cost(unit, old, sd->current_cost);
    return sd->current_cost;
}

int solve_po_simple_replace(store_delivery *sd, pack *from_pack, pack *to_pack, store_sku_delivery **sskuds,
                            int sskud_count, store_style_delivery **ssds, double base_cost, int ssd_count,
                            double *new_cost_out)
{
    int oc = 0, ptc = 0, ocor = 0, ptcor = 0, sc = 0, scor = 0, unreq = 0;
    // This what-if takes one inner of from_pack and adds one of to_pack without changing the
    // store. The counters return the limits broken and mended, and whether a SKU the store did not
    // request would appear.
    double c = store_deliv_whatif_cost_add2(sd, from_pack, -1, to_pack, 1, sskuds, sskud_count, ssds, ssd_count,
                                            static_cast<store_order_out **>(sd->relevant_orders_out),
                                            sd->relevant_orders_out_size, &oc, &ptc, &ocor, &ptcor, 1, &sc, &scor,
                                            &unreq);
    if (unreq && store_options(sd)->allow_unrequested_skus == 0)
        return 0;
    // A swap that breaks more weighted limits than it mends is refused, whatever its cost.
    if (store_cost_item_calc_constraint_score(ptc, oc, sc, ptcor, ocor, scor) < 0)
        return 0;
    // A gain of 0.0001 or less counts as none.
    if (c < base_cost - 0.0001) {
        *new_cost_out = c;
        return 1;
    }
    return 0;
}

namespace {

/* One style's search state; lives for one call. */
struct search_state {
    optimization_unit *unit;
    store_delivery *sd;
    int num_bulk_packs;
    store_style_delivery **ssds;
    int ssd_count;
    store_sku_delivery **sskuds;
    int sskud_count;
    pack **packs;
    int pack_count;
    // 1 when prepack eligibility is checked, for the seed and for every add evaluation.
    int eligibility;
    double cost;
    // Starts as po_get_cost's -2, 0 or 2. Each style's range check then shifts it, and every
    // applied move overwrites it with that move's score.
    int status;
    double evaluations;
    // Once set to 1 this is never cleared, so it carries into all later styles of the call.
    int bulk_allowed;
    // Packs barred from adding. It is emptied at each style's start and before a plain exchange;
    // unexclude_sharing lifts single entries.
    po_excluded_packs add_excluded;
    po_excluded_packs remove_excluded;
};

void apply_exchange(search_state *s, pack *from, int from_n, pack *to, int to_n, double c, int score)
{
    // The removal comes before the addition. The exchange's cost and score then become the state;
    // the exclusion lists are left as they are.
    store_deliv_add_pack_qty(s->sd, from, 0, -from_n, s->unit);
    store_deliv_add_pack_qty(s->sd, to, 0, to_n, s->unit);
    s->status = score;
    s->cost = c;
    if (trace)
        xpslog("              ... Replacing %d of pack %s with %d of pack %s: cost=%.1f", from_n, from->id, to_n, to->id,
               c);
}

/* Fills with bulk inners when that beats the prepacks found so far. */
void try_bulk_fill(search_state *s, pack *a, double a_cost, int *bulk_filled)
{
    double b = 0.0;
    // The fill holds a count per pack, indexed as s->packs, and b receives the cost it would give.
    array_list *fill = solve_po_adjust_bulk(s->sd, s->ssds, s->ssd_count, s->sskuds, s->sskud_count, s->packs,
                                            s->pack_count, &b);
    // The fill must beat both the current cost and any add found. With a cost of 50 and an add at
    // 45, a fill at 44 is taken and one at 46 is not.
    if (b < s->cost && (a == nullptr || b < a_cost)) {
        *bulk_filled = 1;
        if (trace) {
            if (a != nullptr)
                xpslog("            Bulk pack cost %.2f is better than prepack cost %.2f", b, a_cost);
            else
                xpslog("            Bulk pack cost %.2f is better than last cost with prepacks only of %.2f", b,
                       s->cost);
        }
        for (int i = 0; i < s->pack_count; ++i) {
            int64_t n = bulk_fill_get(fill, i);
            if (n <= 0)
                continue;
            pack *p = s->packs[i];
            if (trace) xpslog("              ...Will order %d inners of pack %s", static_cast<int>(n), p->id);
            store_deliv_add_pack_qty(s->sd, p, 0, static_cast<int>(n), s->unit);
            // Packs sharing a SKU with each pack filled become eligible again in both exclusion
            // lists.
            unexclude_sharing(&s->add_excluded, p);
            unexclude_sharing(&s->remove_excluded, p);
        }
        s->cost = b;
    }
    // The fill is freed whether or not it was used.
    bulk_fill_delete(fill);
}

/* The search of one style; returns the style's ordered quantity as read at
 * the start of its last iteration. */
int search_style(search_state *s, store_style_delivery *r, int index)
{
    // bulk_mode makes the next iteration skip the add evaluation and try the bulk fill;
    // bulk_filled stops a second fill within this style.
    int bulk_mode = 0;
    int bulk_filled = 0;
    s->add_excluded.packs_size = 0;
    s->remove_excluded.packs_size = 0;
    int add_violation = 0;
    int remove_violation = 0;
    int exceeds = 0;

    // Without bulk packs, waiting to open bulk would gain nothing, so it is allowed at once.
    if (s->num_bulk_packs == 0) {
        s->bulk_allowed = 1;
        if (s->pack_count == 0)
            bulk_mode = 1;
    }
    // When every pack is bulk, the search starts straight in bulk mode.
    if (s->num_bulk_packs == s->pack_count) {
        s->bulk_allowed = 1;
        bulk_mode = 1;
    }
    // An order_min of -1 is read as no minimum.
    int min = r->order_min == -1 ? 0 : r->order_min;
    int max = r->order_max;
    if (trace) xpslog("           Style %s : Min = %d, Max = %d", r->style->product->id, min, max);
    int qty = r->ordered_qty;
    // A style outside its range lowers the status by 1, and one in range raises it only when it is
    // not negative. For example, 2 in range gives 3, and -2 out of range gives -3.
    if ((r->order_max > 0 && qty > r->order_max) || qty < min)
        s->status -= 1;
    else if (s->status >= 0)
        s->status += 1;
    // After the first style, a style with no minimum and no maximum is not searched; its current
    // quantity is returned.
    if (index > 0 && min == 0 && max < 0)
        return qty;

    double need = store_style_delivery_get_sum_pos_sku_needs(r);
    int q_last = qty;
    int iterations = 0;
    // The loop also runs past the budget while bulk is barred, so a search can still reach the
    // bulk stage; the iteration limit bounds it.
    while (s->evaluations < PO_SEARCH_EVALUATION_BUDGET || !s->bulk_allowed) {
        if (++iterations > PO_SEARCH_ITERATION_LIMIT) {
            log_detailed_message(s->sd->store->request->error_handler, 385, nullptr, s->sd->store->geo,
                                 s->sd->delivery, MSG_WARNING,
                                 {store_get_geo_id(s->sd->store), s->sd->delivery->id, PO_SEARCH_ITERATION_LIMIT});
            break;
        }
        int q = r->ordered_qty;
        // q_last is read before this iteration's moves, so the returned quantity lags any move
        // made in the last iteration.
        q_last = q;
        if (trace) {
            xpslog("            Iteration %.1f: cost=%.1f ...", s->evaluations, s->cost);
            xpslog("               Style Count for %s = %d", r->style->product->id, q);
        }
        pack *a = nullptr;
        double a_cost = 0.0;
        int a_score = 0;
        int fixing = 0;
        double ev = 0.0;
        if (!bulk_mode) {
            a = solve_po_evaluate_add(s->sd, s->packs, s->pack_count, s->sskuds, s->sskud_count, s->ssds, s->cost,
                                      need, s->ssd_count, &a_cost, &ev, q, min, &add_violation, r->style,
                                      s->bulk_allowed, &exceeds, &s->add_excluded, &fixing, &a_score, s->eligibility);
            s->evaluations += ev;
        }
        // The fill is tried once per style: in bulk mode, or when an add would exceed need without
        // mending a limit while bulk is still barred. After a fill attempt the add found is not
        // applied; the loop starts over.
        if (!bulk_filled && (bulk_mode || (!s->bulk_allowed && exceeds == 1 && fixing == 0))) {
            s->bulk_allowed = 1;
            bulk_mode = 0;
            if (s->num_bulk_packs > 0) {
                try_bulk_fill(s, a, a_cost, &bulk_filled);
                continue;
            }
        }
        if (a != nullptr) {
            // One inner of the best add is applied. Packs sharing its SKUs may then be removed
            // again.
            store_deliv_add_pack_qty(s->sd, a, 0, 1, s->unit);
            s->status = a_score;
            s->cost = a_cost;
            if (trace) xpslog("              ... Adding pack %s: cost=%.1f", a->id, a_cost);
            unexclude_sharing(&s->remove_excluded, a);
            continue;
        }
        // With one pack or none and no maximum, nothing but adds is tried, so the search ends once
        // no add helps.
        if (s->pack_count <= 1 && max == -1) {
            if (trace) xpslog("            Local minimum reached");
            break;
        }
        double r_cost = 0.0;
        int r_score = 0;
        int r_fixing = 0;
        ev = 0.0;
        pack *rem = solve_po_evaluate_remove(s->sd, s->packs, s->pack_count, s->sskuds, s->sskud_count, s->ssds,
                                             s->cost, s->ssd_count, &r_cost, &ev, q, max, &remove_violation, r->style,
                                             s->bulk_allowed, &s->remove_excluded, &r_fixing, &r_score);
        s->evaluations += ev;
        pack *to = nullptr;
        int from_n = 0;
        int to_n = 0;
        double x_cost = 0.0;
        int x_score = 0;
        if (rem != nullptr) {
            store_deliv_add_pack_qty(s->sd, rem, 0, -1, s->unit);
            s->status = r_score;
            s->cost = r_cost;
            if (trace) xpslog("              ... Removing pack %s: cost=%.1f", rem->id, r_cost);
            unexclude_sharing(&s->add_excluded, rem);
            // When both the add and the removal report violations, a style the removal has emptied
            // gets one add evaluated from zero, and an exchange is then sought. If none is found,
            // the search ends with the removal kept.
            if (add_violation == 1 && remove_violation == 1) {
                if (r->ordered_qty == 0) {
                    double a2_cost = 0.0;
                    int a2_score = 0;
                    int a2_fixing = 0;
                    ev = 0.0;
                    pack *a2 = solve_po_evaluate_add(s->sd, s->packs, s->pack_count, s->sskuds, s->sskud_count,
                                                     s->ssds, s->cost, need, s->ssd_count, &a2_cost, &ev, 0, min,
                                                     &add_violation, r->style, s->bulk_allowed, &exceeds,
                                                     &s->add_excluded, &a2_fixing, &a2_score, s->eligibility);
                    s->evaluations += ev;
                    // An add that would exceed need while bulk is barred opens bulk and, if no
                    // fill was done, sets bulk mode for the next iteration.
                    if (exceeds == 1 && !s->bulk_allowed) {
                        if (trace) xpslog("            Pack will exceed SKU need, Allowing Bulk");
                        s->bulk_allowed = 1;
                        if (!bulk_filled)
                            bulk_mode = 1;
                    }
                    if (a2 != nullptr) {
                        store_deliv_add_pack_qty(s->sd, a2, 0, 1, s->unit);
                        s->status = a2_score;
                        s->cost = a2_cost;
                        if (trace) xpslog("              ... Adding pack %s: cost=%.1f", a2->id, a2_cost);
                    }
                }
                // q_last is re-read after the removal and any add, so the returned quantity
                // includes them.
                q_last = r->ordered_qty;
                ev = 0.0;
                pack *x = solve_po_evaluate_replace(s->sd, s->packs, s->pack_count, s->sskuds, s->sskud_count, s->ssds,
                                                    s->cost, need, static_cast<double>(r->ordered_qty), s->ssd_count,
                                                    &x_cost, &ev, &to, &from_n, &to_n, s->bulk_allowed, r->style,
                                                    &x_score);
                s->evaluations += ev;
                if (x == nullptr) {
                    if (trace) xpslog("            Local minimum reached");
                    break;
                }
                apply_exchange(s, x, from_n, to, to_n, x_cost, x_score);
            }
            continue;
        }
        // With no removal found, both exclusion lists are emptied before an exchange is sought.
        s->add_excluded.packs_size = 0;
        s->remove_excluded.packs_size = 0;
        ev = 0.0;
        pack *x = solve_po_evaluate_replace(s->sd, s->packs, s->pack_count, s->sskuds, s->sskud_count, s->ssds,
                                            s->cost, need, static_cast<double>(r->ordered_qty), s->ssd_count, &x_cost,
                                            &ev, &to, &from_n, &to_n, s->bulk_allowed, r->style, &x_score);
        s->evaluations += ev;
        if (x != nullptr) {
            apply_exchange(s, x, from_n, to, to_n, x_cost, x_score);
            continue;
        }
        // When nothing improves and bulk is already allowed, the search has reached a local
        // minimum.
        if (s->bulk_allowed) {
            if (trace) xpslog("            Local minimum reached");
            break;
        }
        s->add_excluded.packs_size = 0;
        s->remove_excluded.packs_size = 0;
        if (trace) xpslog("            Allowing Bulk");
        // Otherwise bulk is opened and the budget restarts from zero. This branch needs bulk to be
        // barred, and bulk is never barred again, so the reset happens at most once per call.
        if (!bulk_filled)
            bulk_mode = 1;
        s->evaluations = 0.0;
        s->bulk_allowed = 1;
    }
    return q_last;
}

}  // namespace

double solve_po_local_search(optimization_unit *unit, store_delivery *sd, int num_bulk_packs,
                             store_style_delivery **ssds, int ssd_count, store_sku_delivery **sskuds, int sskud_count,
                             pack **packs, int pack_count, int *status_out, int skip_start)
{
    request *r = sd->store->request;
    options *o = r->options;
    // Zero initialisation leaves eligibility, bulk_allowed and evaluations at 0.
    search_state s{};
    s.unit = unit;
    s.sd = sd;
    s.num_bulk_packs = num_bulk_packs;
    s.ssds = ssds;
    s.ssd_count = ssd_count;
    s.sskuds = sskuds;
    s.sskud_count = sskud_count;
    s.packs = packs;
    s.pack_count = pack_count;

    // Eligibility is checked only for non-cluster units whose delivery asks for it, and only when
    // bulk packs exist. Otherwise warning 399 names the flag and the checks stay off.
    if (unit != nullptr && unit->is_cluster_unit == 0 && unit->delivery->eligibility_check_flg == 1) {
        if (num_bulk_packs > 0)
            s.eligibility = 1;
        else
            log_detailed_message(r->error_handler, 399, nullptr, sd->store->geo, sd->delivery, MSG_WARNING,
                                 {"PREPACK_ELIGIBILITY_CHECK_FLG"});
    }
    // Both lists come from the request's pool with room for 10 packs, and are deleted before
    // return.
    NEW_ARRAY_LIST(s.add_excluded.packs, 10, pack *, 0, r->pool);
    NEW_ARRAY_LIST(s.remove_excluded.packs, 10, pack *, 0, r->pool);
    // With skip_start set to 1, the store's current pack quantities are the start.
    if (skip_start != 1)
        solve_po_init_local_search(unit, sd, packs, pack_count, sskuds, sskud_count, s.eligibility);
    // The starting cost and status are set here, and the unit's total is moved to match.
    s.cost = po_get_cost(sd, sskuds, sskud_count, &s.status, unit, o->mismatch_penalty_factor, o->over_penalty_factor,
                         o->under_penalty_factor);

    int64_t total = 0;
    int64_t updated = 0;
    // Styles are searched in the given order; cost, status, evaluations and bulk_allowed carry
    // from one style to the next.
    for (int i = 0; i < ssd_count; ++i) {
        store_style_delivery *ssd = ssds[i];
        int q = search_style(&s, ssd, i);
        if (unit != nullptr) {
            double net = store_style_delivery_get_net_need(ssd);
            // Bulk is preferred when the option is on, the style's round type is 0, and the
            // quantity exceeds net need by more than one unit (14 against 12.5 qualifies; 14
            // against 13.2 does not). The store must also have both bulk packs and prepacks.
            if (o->prefer_bulk_packs != 0 && style_get_round_type(ssd->style) == 0 &&
                static_cast<double>(q) - net > 1.0 && num_bulk_packs != 0 && pack_count != num_bulk_packs) {
                if (trace) {
                    xpslog("            PREFER_BULK_PACKS : ");
                    xpslog("              Condition 1 : ou != 0 : %d", 1);
                    xpslog("              Condition 2 : ou->request->options->prefer_bulk_packs (%d)",
                           o->prefer_bulk_packs);
                    xpslog("              Condition 3 : style->round_type (%d) == 0", style_get_round_type(ssd->style));
                    xpslog("              Condition 4 : (double)style_total (%.2f) - ssd_need (%.2f) = %.2f",
                           static_cast<double>(q), net, static_cast<double>(q) - net);
                    xpslog("              Condition 5 : num_bulk_packs (%d) != 0", num_bulk_packs);
                    xpslog("              Condition 6 : packs_size (%d) != num_bulk_packs (%d)", pack_count,
                           num_bulk_packs);
                    xpslog("              This store has %.4f need but engine has allocated %d units", net, q);
                }
                prefer_bulk_over_pre_packs(unit, sd, ssds, ssd_count, sskuds, sskud_count, packs, pack_count, ssd);
                if (ssd->ordered_qty != q)
                    updated += ssd->ordered_qty;
            }
            // total and updated feed only the trace line below.
            total += q;
        }
        if (s.evaluations >= PO_SEARCH_EVALUATION_BUDGET && trace)
            xpslog("            Search timeout reached");
    }
    if (status_out != nullptr)
        *status_out = s.status;
    if (updated != 0 && trace)
        xpslog("          PREFER_BULK_PACKS : total_optimized_qty = %d, updated_optimized_qty = %d",
               static_cast<int>(total), static_cast<int>(updated));
    DELETE_ARRAY_LIST(s.add_excluded.packs);
    DELETE_ARRAY_LIST(s.remove_excluded.packs);
    // The search's running cost is returned; it is not recomputed after
    // prefer_bulk_over_pre_packs.
    return s.cost;
}
