/*
 * Records, compares and prunes the pack sets a cluster's selection tries. A selection records its
 * kept list as a pack_solution, and checks later kept lists against what is recorded
 * (pack_solution_exist, pack_solutions_have_pack). A pack is dropped from both the kept list and
 * the cluster's candidates when its best order quantity misses the per-pack minimum, or when it
 * belongs to a cheaper recorded set. Order quantities are copied from the cluster into a
 * pack_qty_map, with the int stored as the map's value word. pack_solutions_choose_best ends a
 * selection: one solution survives and the others are freed.
 */
#include "pack_selection.h"

#include "base.h"
#include "cluster.h"
#include "delivery.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "product.h"
#include "sku.h"
#include "style.h"

// Compares pointers only, so two distinct packs with the same contents count as different.
static int list_has(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return 1;
    return 0;
}

static pack_solution *solution_at(array_list *solutions, int32_t i)
{
    return GET_ARRAY_LIST(solutions->items, pack_solution *, i);
}

static pack *pack_at(array_list *packs, int32_t i) { return GET_ARRAY_LIST(packs->items, pack *, i); }

pack_solution *pack_solution_new(pack_rec_heuristic *h, cluster *c, array_list *kept, double unsat_need,
                                 double off_by)
{
    pool_handle pool = h->pool;
    pack_solution *s = BASE_NEW(pool, pack_solution);
    s->cluster = c;
    NEW_ARRAY_LIST(s->packs, 10, pack *, 0, pool);
    // The kept packs are copied pointer by pointer, so later removals from the kept list (as in
    // the order-minimum and cost tests) leave the recorded set as it was.
    for (int32_t i = 0; i < kept->items_size; ++i) ADD_ARRAY_LIST(s->packs, pack_at(kept, i));
    NEW_ARRAY_LIST(s->pack_store_costs, c->store_deliveries_size, pack_store_cost *, 0, pool);
    // The map exists only when the run has a per-pack minimum; pack_solution_delete checks for it
    // before deleting.
    if (h->has_rec_pack_order_min == 1) NEW_HASH_MAP(s->pack_order_mins, 10, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    // -1.0 marks a cost not yet set; pack_solutions_choose_best compares total_cost as it stands,
    // so the cost must be set before the choice.
    s->total_cost = -1.0;
    s->unsat_need = unsat_need;
    s->off_by = off_by;
    return s;
}

void pack_solution_delete(pack_solution *s)
{
    if (!s) return;
    pool_handle pool = s->packs_pool;
    DELETE_ARRAY_LIST(s->packs);
    DELETE_ARRAY_LIST(s->pack_store_costs);
    if (s->pack_order_mins) DELETE_HASH_MAP(s->pack_order_mins);
    BASE_FREE(pool, s, sizeof(pack_solution));
}

void pack_solution_dump(pack_solution *s)
{
    xpslog("Pack Solution %d: has_pack_min: %d, num_packs = %d, num pscs = %d, cluster = %d", s->number,
           s->has_pack_min, s->packs_size, s->pack_store_costs_size,
           s->cluster ? s->cluster->number : 0);
    for (int32_t i = 0; i < s->packs_size; ++i) xpslog("  Pack %s", GET_ARRAY_LIST(s->packs, pack *, i)->id);
    for (int32_t i = 0; i < s->pack_store_costs_size; ++i) xpslog("  Pack Store Cost %d", i);
}

// Matches as sets: equal sizes and every kept pack found in the solution. For lists without
// repeats this means the same packs in any order; an empty kept list matches the first solution
// with no packs.
int pack_solution_exist(array_list *solutions, array_list *kept)
{
    for (int32_t i = 0; i < solutions->items_size; ++i) {
        pack_solution *s = solution_at(solutions, i);
        if (s->packs_size != kept->items_size) continue;
        int all = 1;
        for (int32_t k = 0; k < kept->items_size && all; ++k) all = list_has(s->packs, s->packs_size, pack_at(kept, k));
        if (all) {
            if (trace) xpslog("Solution already exists");
            return 1;
        }
    }
    return 0;
}

int pack_solutions_have_pack(array_list *solutions, pack *p)
{
    for (int32_t i = 0; i < solutions->items_size; ++i) {
        pack_solution *s = solution_at(solutions, i);
        if (list_has(s->packs, s->packs_size, p)) return 1;
    }
    return 0;
}

int pack_rec_heuristic_get_keep_pack_qty(pack_rec_heuristic *h, int, int rmax)
{
    /* A run without clusters has nothing to share the maximum with. */
    if (h->clusters_size <= 0) return rmax;
    // The unnamed int argument is not read. Worked numbers: rmax 10 over 3 clusters gives 10/3+2 =
    // 5, below 10, so 5; rmax 3 over 1 cluster gives 5, capped to 3.
    int keep = rmax / h->clusters_size + 2;
    return keep < rmax ? keep : rmax;
}

int pack_qty_map_get(pack_qty_map *m, pack *p)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(GET_HASH_MAP(m->items, p)));
}

void pack_rec_heuristic_recalc_best_pack_quantities(pack_qty_map *best_qtys, cluster *c, array_list *subset)
{
    // Cleared first, so packs outside this subset keep no quantities from an earlier candidate.
    CLEAR_HASH_MAP(best_qtys->items);
    for (int32_t i = 0; i < subset->items_size; ++i) {
        pack *p = pack_at(subset, i);
        // The cluster's running total, which cluster_eval_cost_for_packs adds to once per costed
        // store delivery.
        intptr_t q = cluster_get_pack_order_qty(c, p);
        ADD_HASH_MAP(best_qtys->items, p, reinterpret_cast<void *>(q));
    }
}

int pack_rec_heuristic_is_pack_in_use(pack_rec_heuristic *h, pack *p)
{
    for (int32_t i = 0; i < h->clusters_size; ++i) {
        cluster *c = GET_ARRAY_LIST(h->clusters, cluster *, i);
        if (list_has(c->packs, c->packs_size, p)) return 1;
    }
    return 0;
}

int pack_rec_heuristic_does_pack_meet_order_min(pack_rec_heuristic *h, int order_min, array_list *kept, cluster *c,
                                                pack_qty_map *best_qtys, array_list *solutions)
{
    for (int32_t i = 0; i < kept->items_size; ++i) {
        pack *p = pack_at(kept, i);
        // Input packs are exempt; only recommended packs must reach order_min.
        if (p->pack_source == PACK_SOURCE_INPUT) continue;
        int q = pack_qty_map_get(best_qtys, p);
        if (trace) xpslog("  Pack %s (%d) order quantity = %d", p->id, static_cast<int>(p->serial), q);
        if (q >= order_min) continue;
        if (trace) xpslog("  Pack %s does not meet rec_pack_order_min with an order qty of %d", p->id, q);
        // At most one pack is removed per call, and the loop ends at the return below, so the
        // shifted lists are never walked again here. A kept list with two short packs needs two
        // calls.
        REMOVE_ARRAY_LIST(kept->items, p);
        REMOVE_ARRAY_LIST(c->packs, p);
        /* A recorded solution may still be chosen with it, so it stays
         * registered until the final choice. */
        if (!pack_rec_heuristic_is_pack_in_use(h, p) && !pack_solutions_have_pack(solutions, p)) {
            // Only a pack that no cluster and no recorded solution still holds is withdrawn from
            // the run, and its cached costings are dropped from this cluster.
            pack_rec_heuristic_remove_rec_pack(h, p, pack_get_qty(p));
            cluster_remove_pack_store_costs(c, p);
        }
        return 0;
    }
    return 1;
}

int pack_rec_heuristic_solution_cost_improves(double best_cost, pack_rec_heuristic *, array_list *kept, cluster *c,
                                              array_list *solutions)
{
    for (int32_t i = 0; i < kept->items_size; ++i) {
        pack *p = pack_at(kept, i);
        for (int32_t k = 0; k < solutions->items_size; ++k) {
            pack_solution *r = solution_at(solutions, k);
            // The test is written negated, so a solution whose cost is NaN never counts as
            // cheaper. The first kept pack found in a cheaper solution is dropped and 0 returned;
            // 1 means no kept pack is in one.
            if (!list_has(r->packs, r->packs_size, p) || !(r->total_cost < best_cost)) continue;
            if (trace)
                xpslog("Another solution with Pack %s scores better, deleting pack %s from keep_packs", p->id, p->id);
            REMOVE_ARRAY_LIST(kept->items, p);
            REMOVE_ARRAY_LIST(c->packs, p);
            return 0;
        }
    }
    return 1;
}

int pack_rec_heuristic_get_is_style_covered(array_list *packs, style *st)
{
    for (int32_t i = 0; i < packs->items_size; ++i)
        if (pack_get_qty_by_style(pack_at(packs, i), st) > 0) return 1;
    return 0;
}

int pack_rec_heuristic_get_is_sku_covered(array_list *packs, sku *k)
{
    for (int32_t i = 0; i < packs->items_size; ++i)
        if (pack_get_qty_by_sku(pack_at(packs, i), k) > 0) return 1;
    return 0;
}

int pack_rec_heuristic_needs_pack_to_meet_total_co_constraint(pack_rec_heuristic *h, pack *p, array_list *kept)
{
    // Returns 1 when p carries a style or SKU of some group delivery that has an order minimum and
    // that no kept pack supplies yet.
    for (int32_t i = 0; i < h->prds_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i);
        int delivery_id = prd->delivery ? prd->delivery->id : -1;
        for (int32_t j = 0; j < prd->styles_size; ++j) {
            style *st = GET_ARRAY_LIST(prd->styles, style *, j);
            // Styles and SKUs both look up the minimum through their product: st->product here,
            // x->product below.
            if (pack_rec_delivery_get_product_order_min(prd, st->product) > 0 &&
                !pack_rec_heuristic_get_is_style_covered(kept, st) && pack_get_qty_by_style(p, st) > 0) {
                if (trace)
                    xpslog("   Keeping pack to meet style %s order min in delivery %d", st->product->id, delivery_id);
                return 1;
            }
            for (int32_t k = 0; k < st->skus_size; ++k) {
                sku *x = GET_ARRAY_LIST(st->skus, sku *, k);
                if (pack_rec_delivery_get_product_order_min(prd, x->product) > 0 &&
                    !pack_rec_heuristic_get_is_sku_covered(kept, x) && pack_get_qty_by_sku(p, x) > 0) {
                    if (trace)
                        xpslog("   Keeping pack to meet sku %s order min in delivery %d", x->product->id, delivery_id);
                    return 1;
                }
            }
        }
    }
    return 0;
}

int pack_rec_heuristic_solution_covers_more_sskuds(pack_rec_heuristic *, pack_solution *s, array_list *solutions,
                                                   pack_solution **prev)
{
    *prev = nullptr;
    for (int32_t i = 0; i < solutions->items_size; ++i) {
        pack_solution *r = solution_at(solutions, i);
        if (r == s) continue;
        if (trace)
            xpslog(" Solution %d fails to cover %f sskuds but this one fails to cover %f", r->number, r->unsat_need,
                   s->unsat_need);
        // Ties count against s. With s at 4.0 and solutions at 6.0 then 4.0, the second sets prev
        // and 0 is returned.
        if (s->unsat_need >= r->unsat_need) {
            *prev = r;
            return 0;
        }
    }
    return 1;
}

double pack_rec_heuristic_get_constraint_off_by_diff(pack_rec_heuristic *, pack_solution *s, pack_solution *prev)
{
    if (!prev) return 0.0;
    // Positive when s is closer to the limits than prev: prev 7.5 and s 2.0 give 5.5.
    double diff = prev->off_by - s->off_by;
    if (trace)
        xpslog(" Solution %d is off by %f but this one is off by %f (diff = %f)", prev->number, prev->off_by, s->off_by,
               diff);
    return diff;
}

/* A cheaper set wins; within 5% of the best a set with more packs wins too,
 * since more configurations fit the stores better at almost the same cost.
 * Sets that cost nothing are told apart by their number of packs alone. */
pack_solution *pack_solutions_choose_best(array_list *solutions)
{
    if (solutions->items_size == 0) return nullptr;
    pack_solution *best = solution_at(solutions, 0);
    for (int32_t i = 1; i < solutions->items_size; ++i) {
        pack_solution *s = solution_at(solutions, i);
        // Each candidate is compared with the current best, so the result can depend on list
        // order. Worked numbers: with best at cost 100 and 3 packs, a set at 104 with 4 packs wins
        // (104 < 105), while one at 106 with 5 packs loses. A set at 0 beats any positive best
        // through the first clause.
        if (s->total_cost < best->total_cost ||
            (s->total_cost > 0.000001 && s->total_cost < 1.05 * best->total_cost && s->packs_size > best->packs_size) ||
            (s->total_cost < 0.000001 && s->packs_size > best->packs_size))
            best = s;
    }
    for (int32_t i = 0; i < solutions->items_size; ++i) {
        pack_solution *s = solution_at(solutions, i);
        // Every other solution goes back to the pool, so pointers to them, such as a prev from the
        // sskud test, must not be used after this.
        if (s != best) pack_solution_delete(s);
    }
    // The list is emptied by size only; the chosen solution is no longer reachable through it.
    solutions->items_size = 0;
    return best;
}
