/*
 * Reduces a run's clusters to one and chooses which candidate packs that cluster keeps within the
 * run's pack limits. pack_rec_heuristic_merge_clusters removes candidates identical to user packs,
 * may narrow each cluster first, and repeats merge passes until one cluster remains. It then runs
 * rounds of cluster_merge on that cluster, adding bulk packs once, until the pack counts fit.
 * cluster_merge keeps packs one at a time through find_best_pack, records the kept sets as
 * solutions, keeps the best one and withdraws the other packs from the run. A selection struct
 * carries the limits, counters and best candidate of one call.
 */
#include "cluster_merge.h"

#include "base.h"
#include "cluster.h"
#include "cluster_ou.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_selection.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "style.h"
#include "style_delivery.h"

static int cluster_count(pack_rec_heuristic *h) { return h->clusters_size; }
static cluster *cluster_at(pack_rec_heuristic *h, int i) { return GET_ARRAY_LIST(h->clusters, cluster *, i); }
static int cluster_number(cluster *c) { return c->number; }

// Pack counts of the run: recommended packs, distinct vendor packs and their sum.
struct pack_counts {
    int rec, vendor, total;
};

// Reads the counts afresh from the run's registries, so it must be called again after any step
// that adds or removes packs.
static pack_counts count_packs(pack_rec_heuristic *h)
{
    pack_counts n;
    n.rec = pack_rec_heuristic_get_num_rec_packs(h);
    n.vendor = pack_rec_heuristic_get_num_distinct_vendor_packs(h);
    n.total = n.rec + n.vendor;
    return n;
}

static int has_pack(cluster *c, pack *p)
{
    for (int32_t i = 0; i < c->packs_size; ++i)
        if (GET_ARRAY_LIST(c->packs, pack *, i) == p) return 1;
    return 0;
}

static int list_has_pack(pack_solution *s, pack *p)
{
    for (int32_t i = 0; i < s->packs_size; ++i)
        if (GET_ARRAY_LIST(s->packs, pack *, i) == p) return 1;
    return 0;
}

static int32_t list_index(array_list *l, pack *p) { return index_array_list_by_ptr(l, p); }

// A recommended pack identical to a user pack is removed from every cluster's packs and cached
// costings before it is unregistered and deleted, so that no cluster still names it.
static void remove_user_pack_duplicates(pack_rec_heuristic *h)
{
    if (trace) xpslog("  Removing candidate packs that are identical to user packs...");
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, h->user_packs);
    while (it.has_next) {
        array_list *users = static_cast<array_list *>(it.next(&it)->value);
        for (int32_t i = 0; i < users->items_size; ++i) {
            pack *u = GET_ARRAY_LIST(users->items, pack *, i);
            int units = pack_get_qty(u);
            pack *p = pack_rec_heuristic_get_identical_pack(h, u, units, 1);
            if (!p) continue;
            if (trace) xpslog("Remove pack %s because it is identical to a user pack", p->id);
            for (int32_t k = 0; k < cluster_count(h); ++k) {
                cluster *c = cluster_at(h, k);
                REMOVE_ARRAY_LIST(c->packs, p);
                cluster_remove_pack_store_costs(c, p);
            }
            pack_rec_heuristic_remove_rec_pack(h, p, units);
            pack_delete(p);
        }
    }
}

static void log_counts(const pack_counts &n)
{
    if (trace) xpslog("    rec packs %d: vendor packs %d: total packs %d", n.rec, n.vendor, n.total);
}

/* Every other cluster joins c1 at once: few enough candidates that one
 * selection over all of them is affordable. */
static void pool_into(pack_rec_heuristic *h, cluster *c1)
{
    // i moves on only past c1; each other cluster is removed from the run's list after it is
    // absorbed, so the loop ends with c1 as the only cluster.
    for (int32_t i = 0; i < cluster_count(h);) {
        cluster *c2 = cluster_at(h, i);
        if (c2 == c1) {
            ++i;
            continue;
        }
        cluster_absorb(c1, c2);
        // cluster_absorb moves only store deliveries and costings, so c2's packs are copied here,
        // skipping any that c1 already has.
        for (int32_t k = 0; k < c2->packs_size; ++k) {
            pack *p = GET_ARRAY_LIST(c2->packs, pack *, k);
            if (!has_pack(c1, p)) ADD_ARRAY_LIST(c1->packs, p);
        }
        pack_rec_heuristic_remove_cluster(h, c2);
        cluster_delete(c2);
    }
}

// Makes one sweep over the clusters: each c1 either takes in every other cluster at once or is
// merged with its nearest cluster, until a single cluster is left.
static void merge_pass(pack_rec_heuristic *h)
{
    int rmax = h->num_pack_rec_max;
    int r0 = pack_rec_heuristic_get_num_rec_packs(h);
    for (int32_t i = 0; i < cluster_count(h); ++i) {
        cluster *c1 = cluster_at(h, i);
        if (trace)
            xpslog("    Candidate cluster 1: %d - store_deliveries_size=%d, skus_size=%d, packs_size=%d",
                   cluster_number(c1), c1->store_deliveries_size, c1->skus_size, c1->packs_size);
        /* A maximum that means "no limit" is held at INT_MAX: ten times it is
         * compared in 64 bits. */
        if (rmax >= 1 && r0 <= 10 * static_cast<int64_t>(rmax)) {
            // Pooling applies when recommended packs number at most ten times the maximum, a count
            // taken once per pass. With a maximum of 5, 50 packs are pooled and 51 go to the
            // nearest-cluster merge.
            pool_into(h, c1);
        } else {
            cluster *nearest = nullptr;
            // This starting value is above the largest possible cluster_distance of 1250, so with
            // two or more clusters a nearest one is always found; the strict < keeps the first of
            // equal distances.
            double best = 1000000.0;
            for (int32_t k = 0; k < cluster_count(h); ++k) {
                cluster *c2 = cluster_at(h, k);
                if (c2 == c1) continue;
                double dist = cluster_distance(c1, c2);
                if (dist < best) {
                    best = dist;
                    nearest = c2;
                    if (trace)
                        xpslog("     - Cluster 2: %d - distance=%f - store_deliveries_size=%d, skus_size=%d, "
                               "packs_size=%d",
                               cluster_number(c2), dist, c2->store_deliveries_size, c2->skus_size, c2->packs_size);
                }
            }
            if (nearest) {
                cluster *absorber = c1, *absorbed = nearest;
                // The cluster with more store deliveries absorbs the other; on a tie c1 absorbs.
                if (nearest->store_deliveries_size > c1->store_deliveries_size) {
                    absorber = nearest;
                    absorbed = c1;
                }
                // cluster_merge absorbs the other cluster, selects packs for the result and
                // deletes the absorbed cluster.
                cluster_merge(absorber, absorbed, 0, 0, 0);
                pack_rec_heuristic_remove_cluster(h, absorbed);
                if (trace) cluster_print(absorber, "         ");
            }
        }
        // Stops as soon as a single cluster remains.
        if (cluster_count(h) <= 1) break;
    }
}

/* Single-SKU packs of the small inner sizes, so that the selection can
 * always fill what prepacks leave. */
static void create_bulk_packs(pack_rec_heuristic *h)
{
    pack_rec_delivery *ref = h->ref_prd;
    cluster *c = cluster_at(h, 0);
    request *r = h->request;
    // Inner sizes are scanned from the last entry down, and sizes of 5 units or more get no bulk
    // pack. Example: sizes 2, 3 and 6 with SKUs A and B give packs of 3 units of A, 3 of B, 2 of A
    // and 2 of B; each is deleted when an identical pack is found.
    for (int32_t i = ref->units_per_inner_size - 1; i >= 0; --i) {
        int u = GET_ARRAY_LIST(ref->units_per_inner, int32_t, i);
        if (u >= 5) continue;
        for (int32_t k = 0; k < c->skus_size; ++k) {
            sku *s = GET_ARRAY_LIST(c->skus, sku *, k);
            pack *p = pack_new(r, "PR");
            pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
            p->is_bulk = 1;
            pack_set_pack_rec_delivery(p, ref);
            pack_set_num_inners(p, pack_rec_delivery_get_inners_per_outer(ref, u));
            pack_sku_set_count(pack_add_sku(p, s), u);
            if (pack_rec_heuristic_get_identical_pack(h, p, u, 1)) {
                pack_delete(p);
                continue;
            }
            // Bulk packs go only to the first cluster; the merge loop calls this only when one
            // cluster remains.
            ADD_ARRAY_LIST(c->packs, p);
            pack_rec_heuristic_add_rec_pack(h, p, u);
            if (trace) xpslog("Create Bulk for : %s: %d", s->product->id, u);
        }
    }
}

// Returns 1 when the run's recommended-pack order minimum is set. Otherwise, outside a per-style
// pass, it returns 1 when any style of any pack rec delivery has both an order minimum and an
// order maximum. The result chooses cluster_solve_ou over plain costing.
static int uses_order_limits(pack_rec_heuristic *h, int per_style_pass)
{
    if (h->ref_prd->rec_pack_order_min > 0) return 1;
    if (per_style_pass != 0) return 0;
    for (int32_t i = 0; i < h->prds_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i);
        for (int32_t k = 0; k < prd->styles_size; ++k) {
            style_delivery *sdl = style_get_delivery(GET_ARRAY_LIST(prd->styles, style *, k), prd->delivery);
            if (sdl && sdl->order_min > 0 && sdl->order_max > 0) return 1;
        }
    }
    return 0;
}

void pack_rec_heuristic_merge_clusters(pack_rec_heuristic *h, int per_style_pass)
{
    if (cluster_count(h) == 0) {
        if (trace) xpslog("There are no clusters to merge, terminating...");
        return;
    }
    pack_rec_delivery *ref = h->ref_prd;
    // Smallest units-per-inner size, or -1 when there are none.
    int smallest = -1;
    for (int32_t i = 0; i < ref->units_per_inner_size; ++i) {
        int u = GET_ARRAY_LIST(ref->units_per_inner, int32_t, i);
        if (smallest < 0 || u < smallest) smallest = u;
    }
    // created_bulk starts at 1 when no bulk packs are to be made: multi-style runs on shared
    // configurations, runs with no inner sizes, or runs with no inner size below 5, for which
    // create_bulk_packs would make nothing.
    int created_bulk = (h->allow_multi_style_pack_rec == 1 && ref->use_shared_pack_configs == 1) ||
                       ref->units_per_inner_size == 0 || smallest >= 5;

    remove_user_pack_duplicates(h);
    pack_counts n = count_packs(h);
    if (trace) xpslog("Starting with rec packs %d: vendor packs %d: total packs %d", n.rec, n.vendor, n.total);

    int rmax = h->num_pack_rec_max;
    // Uses an integer quotient. With a maximum of 5, 55 recommended packs (quotient 11) narrow
    // every cluster first and 54 (quotient 10) do not; narrowing also needs at least two clusters.
    if (rmax >= 1 && n.rec / rmax > 10 && cluster_count(h) >= 2) {
        if (trace) xpslog("  Narrow down to top packs within each store before merging...");
        for (int32_t i = 0; i < cluster_count(h); ++i) cluster_merge(cluster_at(h, i), nullptr, 1, 0, 0);
    }

    if (trace) {
        xpslog("  Merging clusters loop");
        xpslog("  Determining number of distinct packs before merging...");
        log_counts(n);
    }
    // Merge passes continue until a single cluster remains.
    while (cluster_count(h) > 1) {
        merge_pass(h);
        n = count_packs(h);
        if (trace) xpslog("Now there are %d clusters with", cluster_count(h));
        log_counts(n);
    }

    int R = h->num_pack_rec_max, V = h->num_vendor_pack_max, T = h->num_total_pack_max;
    int S = h->use_shared_pack_configs;
    int rounds = 0;
    // Rounds continue while bulk packs are still due under a recommended or total limit, while
    // recommended packs exceed R, or, without shared configurations, while total or vendor packs
    // exceed their limits.
    while ((created_bulk == 0 && (R > 0 || T > 0)) || (R > 0 && n.rec > R) || (T > 0 && n.total > T && S == 0) ||
           (V > 0 && n.vendor > V && S == 0)) {
        // After PACK_REC_MERGE_ROUNDS_MAX rounds, a warning with the round count and pack counts
        // is logged and the loop ends even if the limits are still unmet.
        if (rounds == PACK_REC_MERGE_ROUNDS_MAX) {
            /* A multi-style run has no style to name. */
            log_detailed_message(h->request->error_handler, 382, h->style ? h->style->product : nullptr, nullptr,
                                 nullptr, MSG_WARNING,
                                 {h->style ? style_get_prod_id(h->style) : "",
                                  h->delivery_type ? h->delivery_type->id : 0, rounds, n.rec, n.vendor, n.total});
            break;
        }
        ++rounds;
        if (trace) {
            xpslog("Now there are %d clusters with", cluster_count(h));
            log_counts(n);
            xpslog("    num_pack_rec_max %d: vendor_pack_max %d: total_pack_max %d", R, V, T);
            xpslog("    created_bulk %d: use_shared_pack_configs %d:", created_bulk, S);
        }
        // Bulk packs are made once: in the first round where the counts fit a limit (or any round
        // with a total limit under shared configurations) and a single cluster remains.
        if (((R > 0 && n.rec <= R) || (T > 0 && n.total <= T && S == 0) || (T > 0 && S == 1)) &&
            cluster_count(h) == 1 && created_bulk == 0) {
            created_bulk = 1;
            create_bulk_packs(h);
        }
        int use_ou = uses_order_limits(h, per_style_pass);
        // Runs a narrowed selection on the single cluster, with the order minimum and, when order
        // limits apply, the order-limit solver.
        cluster_merge(cluster_at(h, 0), nullptr, 1, ref->rec_pack_order_min, use_ou);
        n = count_packs(h);
        // cluster_merge may raise the run's maxima; the loop takes the raised recommended maximum,
        // or failing that the raised total maximum, for its next test.
        if (h->num_pack_rec_max > R)
            R = h->num_pack_rec_max;
        else if (h->num_total_pack_max > T)
            T = h->num_total_pack_max;
    }
}

/* ---- selecting a cluster's packs ---- */

void cluster_absorb_packs(cluster *c, cluster *other)
{
    for (int32_t i = 0; i < other->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(other->packs, pack *, i);
        if (!has_pack(c, p)) ADD_ARRAY_LIST(c->packs, p);
    }
    // other's list is emptied so that it no longer lists the packs now added to c.
    other->packs_size = 0;
}

int cluster_get_num_packs_by_source(cluster *c, int source)
{
    int n = 0;
    for (int32_t i = 0; i < c->packs_size; ++i)
        if (GET_ARRAY_LIST(c->packs, pack *, i)->pack_source == source) ++n;
    return n;
}

// PACK_SOURCE_INPUT counts as a vendor pack; a pack of any source other than these two counts as
// neither.
static int is_vendor(pack *p) { return p->pack_source == PACK_SOURCE_INPUT; }
static int is_rec(pack *p) { return p->pack_source == PACK_SOURCE_RECOMMENDED; }

static array_list *new_list(pool_handle pool, int capacity)
{
    array_list *l = BASE_NEW(pool, array_list);
    NEW_ARRAY_LIST(l->items, capacity, void *, 0, pool);
    return l;
}

static void delete_list(pool_handle pool, array_list *l)
{
    DELETE_ARRAY_LIST(l->items);
    BASE_FREE(pool, l, sizeof(array_list));
}

/* The working state of one selection. */
struct selection {
    pack_rec_heuristic *h;
    cluster *c;
    int final_call;
    int order_min;
    int use_ou;
    // Limits of this selection: K recommended, V vendor and T total, with A telling whether
    // additional configurations are allowed. record_solution may move K or T by one.
    int K, V, T, A;
    // Packs kept so far, by source and in total.
    int nrec, nven, ntot;
    int multi_style_allowed;
    // kept is the growing set, subset is a scratch list rebuilt for each costing, and solutions
    // holds the recorded kept sets.
    array_list *kept, *subset, *solutions;
    // Pack quantities from the costing of the current best subset, read by the order-minimum
    // checks.
    pack_qty_map best_qtys;
    /* the pass's best candidate */
    pack *best;
    double best_cost, best_unsat, best_off_by;
    int best_q;
};

/* A deleted pack's address may come back for a new pack; no cached costing
 * of any cluster may still name it then. */
static void forget_pack_costs(pack_rec_heuristic *h, pack *p)
{
    for (int32_t i = 0; i < cluster_count(h); ++i) cluster_remove_pack_store_costs(cluster_at(h, i), p);
}

/* The cost of the subset at the cluster over every delivery of the type,
 * each with that delivery's user packs, which every costing includes. */
static double cost_subset(selection *x, double *unsat, double *off_by)
{
    pack_rec_heuristic *h = x->h;
    cluster *c = x->c;
    // Quantities from the previous costing are cleared, so cluster_get_pack_order_qty reflects
    // this subset only.
    cluster_clear_pack_quantities(c);
    double cost = 0.0;
    *unsat = 0.0;
    *off_by = 0.0;
    delivery_type *t = h->delivery_type;
    for (int32_t i = 0; t && i < t->deliveries_size; ++i) {
        delivery *d = GET_ARRAY_LIST(t->deliveries, delivery *, i);
        array_list *users = static_cast<array_list *>(GET_HASH_MAP(h->user_packs, d));
        // User packs are added for each delivery and removed afterwards, so between calls subset
        // holds only candidates.
        pack_rec_heuristic_add_user_packs_to_subset(users, x->subset, x->A == 1);
        double unsat_d = 0.0, off_by_d = 0.0, cd;
        if (x->use_ou == 0)
            cd = cluster_eval_cost_for_packs(c, x->subset, d, &unsat_d);
        else
            cd = cluster_solve_ou(c, x->subset, d, nullptr, 0, &unsat_d, &off_by_d);
        *unsat += unsat_d;
        *off_by += off_by_d;
        // A delivery costed at -1.0 adds nothing to the cost, while its unsatisfied need and
        // off-by still count.
        if (cd != -1.0) cost += cd;
        pack_rec_heuristic_remove_user_packs_from_subset(users, x->subset);
    }
    // With include-all-SKUs on, a subset that leaves any cluster SKU without a pack costs ten
    // times as much, so 40 becomes 400; a zero cost stays 0.
    if (cost != 0.0 && request_get_include_all_skus(h->request) == 1 &&
        packs_num_missing_skus(x->subset, static_cast<sku **>(c->skus), c->skus_size) > 0)
        cost = cost * 10;
    return cost;
}

/* Whether keeping one more pack reaches a limit, judged by the maxima the
 * run started with. */
static int keeping_completes(selection *x)
{
    // Example: a recommended maximum of 3, no vendor maximum and 2 kept recommended packs give 3
    // <= 3, so the next pack completes. With both recommended and vendor maxima, completion
    // compares the total against their sum or against T0.
    int R0 = x->h->orig_num_pack_rec_max, T0 = x->h->orig_num_total_pack_max, V = x->V;
    if (R0 > 0 && V > 0) return (T0 > 0 && T0 <= x->ntot + 1) || static_cast<int64_t>(R0) + V <= x->ntot + 1;
    if (R0 > 0) return R0 <= x->nrec + 1 || (T0 > 0 && T0 <= x->ntot + 1);
    return (V > 0 && V <= x->nven + 1) || (T0 > 0 && T0 <= x->ntot + 1);
}

static void evaluate_candidate(selection *x, pack *p)
{
    cluster *c = x->c;
    pack_rec_heuristic *h = x->h;
    /* The purchase-order heuristic tries packs by ascending size key: the
     * kept packs in kept order, the candidate last. */
    ADD_ARRAY_LIST(x->subset->items, p);
    // Kept packs get size keys 1..n in kept order; find_best_pack already gave the candidate key n
    // + 1.
    for (int32_t i = 0; i < x->kept->items_size; ++i) {
        pack *k = GET_ARRAY_LIST(x->kept->items, pack *, i);
        k->size_key = i + 1;
        ADD_ARRAY_LIST(x->subset->items, k);
    }
    if (trace) {
        xpslog("  Cluster Merge Eval Pack %d - %s:", static_cast<int>(p->serial), p->id);
        for (int32_t i = 0; i < p->pack_skus_size; ++i) {
            pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
            xpslog("    Pack %s: SKU %s: %d", p->id, ps->sku->product->id, ps->count);
        }
    }
    // Costing runs with tracing off, so each candidate logs only one summary line.
    int saved = trace;
    trace = 0;
    double unsat, off_by;
    double cost = cost_subset(x, &unsat, &off_by);
    trace = saved;
    if (trace) xpslog("   This Pack Cost = %.3f (unsat = %f, off by %f)", cost, unsat, off_by);

    int completes = keeping_completes(x);
    int final_call = x->final_call, order_min = x->order_min;
    // A candidate contends when it is the first; when it is cheaper and is not a completing pack
    // on a final call without an order minimum; when the current best had no order quantity; when
    // it is a vendor pack within 0.001 of a recommended best; or, when completing on such a final
    // call, when it leaves less need unmet, or no more and at lower cost.
    int contender = !x->best ||
                    (cost != -1.0 && cost < x->best_cost && (order_min > 0 || final_call == 0 || completes == 0)) ||
                    x->best_q == 0 ||
                    /* a vendor pack beats a recommended one within 0.001 */
                    (cost <= x->best_cost + 0.001 && is_vendor(p) && is_rec(x->best)) ||
                    (completes && unsat < x->best_unsat && final_call == 1 && order_min <= 0) ||
                    (completes && unsat <= x->best_unsat && cost < x->best_cost && final_call == 1 && order_min <= 0);
    if (contender) {
        int q = cluster_get_pack_order_qty(c, p);
        // A contender replaces the best only if the cluster ordered it in this costing (at least
        // the order minimum when one is set), or if the total co-constraint requires it.
        if ((q > 0 && (order_min <= 0 || q >= order_min)) ||
            pack_rec_heuristic_needs_pack_to_meet_total_co_constraint(h, p, x->kept)) {
            x->best = p;
            x->best_cost = cost;
            x->best_unsat = unsat;
            x->best_off_by = off_by;
            x->best_q = q;
            // Quantities are taken while subset still holds this costing's packs.
            pack_rec_heuristic_recalc_best_pack_quantities(&x->best_qtys, c, x->subset);
        }
    }
    // subset is emptied for the next candidate.
    x->subset->items_size = 0;
}

/* One pass over the cluster's packs: the best pack to keep next, or none. */
static pack *find_best_pack(selection *x)
{
    cluster *c = x->c;
    pack_rec_heuristic *h = x->h;
    x->best = nullptr;
    x->best_cost = x->best_unsat = x->best_off_by = 0.0;
    x->best_q = 0;
    // The clock is read only on final calls, where the selection time is logged.
    double clock = x->final_call ? wzdtgmt(0) : 0.0;
    for (int32_t i = 0; i < c->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(c->packs, pack *, i);
        // Every pack, kept ones included, is first given the size key that follows the kept packs.
        p->size_key = x->kept->items_size + 1;
        if (list_index(x->kept, p) >= 0) continue;
        // Under shared configurations, vendor packs are kept as they are (nven is preset in
        // cluster_merge) and never compete.
        if (is_vendor(p) && h->use_shared_pack_configs == 1) continue;
        // On a final multi-style call, once record_solution has cleared multi_style_allowed, packs
        // without a style are skipped.
        if (h->allow_multi_style_pack_rec == 1 && x->final_call == 1 && x->multi_style_allowed == 0 && !p->style) {
            xpslog(" skip multi-color packs (pack style is %d)", 0);
            continue;
        }
        // A pack is costed only if the total limit has room or its own source's limit does.
        // Example: K = 2 with two recommended packs kept and no positive T skips every recommended
        // pack.
        int eligible =
            (x->T > 0 && x->ntot < x->T) || (is_rec(p) && x->nrec < x->K) || (is_vendor(p) && x->nven < x->V);
        if (!eligible) continue;
        evaluate_candidate(x, p);
    }
    pack *best = x->best;
    if (best && trace) {
        xpslog(" New Best Pack %s: (cost %.3f | unsatisfied SSKUDs = %f | off by %f)", best->id, x->best_cost,
               x->best_unsat, x->best_off_by);
        for (int32_t i = 0; i < best->pack_skus_size; ++i) {
            pack_sku *ps = GET_ARRAY_LIST(best->pack_skus, pack_sku *, i);
            xpslog("    SKU %s : %d", ps->sku->product->id, ps->count);
        }
        if (x->final_call) xpslog("TIME: Time to select pack= %f", wzdtgmt(0) - clock);
    }
    return best;
}

enum pass_outcome { PASS_AGAIN, PASS_RECORD };

/* After a pack is kept: whether the kept set may be recorded, or the
 * selection must go on because a recommended pack falls short of the
 * minimum order. Packs the checks take out of kept are not taken off the
 * counters. */
static pass_outcome check_order_min(selection *x)
{
    // With no order minimum, or no recommended pack kept, the set can be recorded at once.
    if (x->order_min <= 0 || x->nrec <= 0) return PASS_RECORD;
    // Below the recommended limit, every non-vendor kept pack must reach the minimum in the best
    // quantities; otherwise the search goes on adding packs.
    if (x->nrec < x->K) {
        for (int32_t i = 0; i < x->kept->items_size; ++i) {
            pack *p = GET_ARRAY_LIST(x->kept->items, pack *, i);
            if (!is_vendor(p) && pack_qty_map_get(&x->best_qtys, p) < x->order_min) return PASS_AGAIN;
        }
        return PASS_RECORD;
    }
    // At the limit, the run checks the minimum over the kept set and, if it is met, whether the
    // cost improves on the recorded solutions.
    int m = pack_rec_heuristic_does_pack_meet_order_min(x->h, x->order_min, x->kept, x->c, &x->best_qtys, x->solutions);
    if (m == 1) m = pack_rec_heuristic_solution_cost_improves(x->best_cost, x->h, x->kept, x->c, x->solutions);
    // Fewer kept packs than K here means the check took packs out, so the selection restarts from
    // an empty set with counters at zero and multi-style packs allowed again.
    if (x->kept->items_size < x->K) {
        if (trace) xpslog("  Eliminating the pack and Starting over...");
        x->kept->items_size = 0;
        x->subset->items_size = 0;
        CLEAR_HASH_MAP(x->best_qtys.items);
        x->nrec = x->nven = x->ntot = 0;
        x->multi_style_allowed = 1;
        return PASS_AGAIN;
    }
    return m == 1 ? PASS_RECORD : PASS_AGAIN;
}

static void add_solution(selection *x, pack_solution *s)
{
    // Solutions are numbered by their position in the list.
    s->number = x->solutions->items_size;
    ADD_ARRAY_LIST(x->solutions->items, s);
    if (trace)
        xpslog("    solution=%d total_cost=%.3f num_packs=%d num_solutions=%d", s->number, s->total_cost, s->packs_size,
               x->solutions->items_size);
}

enum record_outcome { RECORDED, SELECTION_DONE };

/* Records the kept set. With additional configurations allowed and a limit
 * reached, a set that leaves need unmet or limits broken raises the limit
 * by one, and a set that covers no more than an earlier one lowers it and
 * ends the selection. */
static record_outcome record_solution(selection *x)
{
    pack_rec_heuristic *h = x->h;
    // A kept set equal to one already recorded is skipped but reported as recorded, so the
    // selection continues.
    if (x->solutions->items_size > 0 && pack_solution_exist(x->solutions, x->kept)) return RECORDED;
    pack_solution *s = pack_solution_new(h, x->c, x->kept, x->best_unsat, x->best_off_by);
    s->total_cost = x->best_cost;
    int K = x->K, T = x->T, V = x->V;
    int limit_reached = (K > 0 && x->nrec >= K) || (T > 0 && x->ntot >= T);
    // The set is recorded as it is when additional configurations are off, when no recommended or
    // total limit is reached, or when vendor packs are still short of V.
    if (x->A == 0 || !limit_reached || (V > 0 && x->nven < V)) {
        add_solution(x, s);
        return RECORDED;
    }
    pack_solution *prev = nullptr;
    int covers = pack_rec_heuristic_solution_covers_more_sskuds(h, s, x->solutions, &prev);
    double diff = pack_rec_heuristic_get_constraint_off_by_diff(h, s, prev);
    // On a final multi-style call with need all but met, packs without a style stop competing.
    if (h->allow_multi_style_pack_rec == 1 && x->final_call == 1 && x->best_unsat < 0.01) x->multi_style_allowed = 0;
    if (trace) {
        xpslog("  This pack covers more SKUs = %d (keep_rec_pack_qty = %d, num_rec_packs_kept = %d)", covers, K,
               x->nrec);
        xpslog("  Difference in constr off by %f, best off by %f", diff, x->best_off_by);
    }
    int raise = 0, drop_test = 0;
    // While the cluster has packs beyond those kept, a set that covers more store-SKU deliveries
    // raises the limit if need is unmet or constraints are off by more than 0.01. A set that
    // covers no more raises it only if off-by exceeds 0.01 and the difference is not negative;
    // otherwise the drop test applies.
    if (x->ntot < x->c->packs_size) {
        if (covers == 1)
            raise = x->best_unsat > 0.01 || x->best_off_by > 0.01;
        else if (diff >= 0 && x->best_off_by > 0.01)
            raise = 1;
        else
            drop_test = 1;
    } else {
        drop_test = 1;
    }
    // Example: K = 4, run maximum 3, 4 recommended packs kept, nothing more covered, difference 0
    // and off-by 0. K drops to 3, a final call sets the run maximum to 3, the set is discarded and
    // the selection ends.
    if (drop_test && covers == 0 &&
        ((diff < 0 && x->best_off_by > 0.01) || (diff < 0.0001 && x->best_off_by < 0.0001)) &&
        ((K > 0 && x->nrec > h->num_pack_rec_max) || (T > 0 && x->ntot > h->num_total_pack_max))) {
        if (K > 0) {
            x->K = K - 1;
            if (x->final_call) h->num_pack_rec_max = x->K;
        } else {
            x->T = T - 1;
            if (x->final_call) h->num_total_pack_max = x->T;
        }
        if (trace) xpslog(" * This pack does not cover more SSKUDs, so we will not keep it.  No New Pack Solution.");
        pack_solution_delete(s);
        return SELECTION_DONE;
    }
    // A raised limit lets select_packs keep one more pack; the current set is still recorded.
    if (raise) {
        if (K > 0) {
            x->K = K + 1;
            if (trace) xpslog("* we need to keep more packs to satisfy the sskud needs -- set to %d", x->K);
        } else if (T > 0) {
            x->T = T + 1;
            if (trace) xpslog("* we need to keep more packs to satisfy the sskud needs -- set to %d", x->T);
        }
    }
    add_solution(x, s);
    return RECORDED;
}

static void select_packs(selection *x)
{
    for (;;) {
        // Ends when each counter reaches its limit, and a limit of 0 or below is met at once.
        // Example: K = 3, V = 0 and T = 0 stop after three recommended packs.
        if (x->nrec >= x->K && x->nven >= x->V && x->ntot >= x->T) return;
        pack *best = find_best_pack(x);
        // The selection ends when no eligible candidate contends.
        if (!best) return;
        ADD_ARRAY_LIST(x->kept->items, best);
        x->ntot += 1;
        if (is_rec(best))
            x->nrec += 1;
        else
            x->nven += 1;
        if (trace)
            xpslog(" Keeping pack %s with source %d. We are keeping %d rec packs, %d vendor packs, %d total packs",
                   best->id, best->pack_source, x->nrec, x->nven, x->ntot);
        // A set that fails the order minimum is not recorded, and the loop looks for another pack.
        if (check_order_min(x) == PASS_AGAIN) continue;
        if (record_solution(x) == SELECTION_DONE) return;
    }
}

/* Drops a candidate from the cluster, and from the run when no cluster
 * holds it any more: a recommended pack is unregistered and deleted, a
 * vendor pack only leaves the run's vendor packs. The cluster's cached
 * costings of the pack go with it always, or only with the run. */
static void withdraw_pack(pack_rec_heuristic *h, cluster *c, pack *p, int drop_costs_always)
{
    REMOVE_ARRAY_LIST(c->packs, p);
    if (drop_costs_always) cluster_remove_pack_store_costs(c, p);
    if (pack_rec_heuristic_is_pack_in_use(h, p)) return;
    if (!drop_costs_always) cluster_remove_pack_store_costs(c, p);
    if (is_rec(p)) {
        pack_rec_heuristic_remove_rec_pack(h, p, pack_get_qty(p));
        forget_pack_costs(h, p);
        pack_delete(p);
    } else {
        pack_rec_heuristic_remove_vendor_pack(h, p);
    }
}

static void keep_best_solution(selection *x, pack_solution *best)
{
    pack_rec_heuristic *h = x->h;
    cluster *c = x->c;
    pool_handle pool = h->pool;
    if (trace) {
        xpslog(" ** Best Pack Solution: (%d) Cost %f**", best->number, best->total_cost);
        for (int32_t i = 0; i < best->packs_size; ++i)
            xpslog("    Pack : %s", GET_ARRAY_LIST(best->packs, pack *, i)->id);
    }
    for (int32_t i = 0; i < best->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(best->packs, pack *, i);
        // Size keys follow the solution's order.
        p->size_key = i + 1;
        if (is_rec(p)) {
            int units = pack_get_qty(p);
            // A recommended pack in the solution may have been unregistered earlier; it is
            // registered again under its unit quantity.
            if (!pack_rec_heuristic_has_rec_pack(h, p, units)) {
                if (trace) xpslog("Adding pack %s from best_solution to the prh (rec packs)", p->id);
                pack_rec_heuristic_add_rec_pack(h, p, units);
            }
        } else {
            // A vendor pack is registered for each pack rec delivery whose delivery it belongs to
            // and that does not list it yet.
            for (int32_t k = 0; k < h->prds_size; ++k) {
                delivery *d = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, k)->delivery;
                if (pack_get_delivery(p, d) && !pack_rec_heuristic_has_vendor_pack(h, p, d))
                    pack_rec_heuristic_add_vendor_pack(h, p, d);
            }
        }
        // Each pack of the solution is made a candidate of the cluster if it is not one already.
        if (!has_pack(c, p)) ADD_ARRAY_LIST(c->packs, p);
    }

    /* The registry changes while the losers go, so they are listed first. */
    array_list *losers = new_list(pool, 10);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, h->rec_packs);
    while (it.has_next) {
        array_list *list = static_cast<array_list *>(it.next(&it)->value);
        for (int32_t i = 0; i < list->items_size; ++i) {
            pack *p = GET_ARRAY_LIST(list->items, pack *, i);
            if (!list_has_pack(best, p)) ADD_ARRAY_LIST(losers->items, p);
        }
    }
    // Vendor packs count as losers only without shared configurations; under shared configurations
    // they were never selectable.
    if (h->use_shared_pack_configs == 0)
        for (int32_t i = 0; i < h->distinct_vendor_packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(h->distinct_vendor_packs, pack *, i);
            if (!list_has_pack(best, p)) ADD_ARRAY_LIST(losers->items, p);
        }
    // With drop_costs_always at 0, the cluster's costings of a loser that is still in use
    // elsewhere are kept.
    for (int32_t i = 0; i < losers->items_size; ++i) withdraw_pack(h, c, GET_ARRAY_LIST(losers->items, pack *, i), 0);
    delete_list(pool, losers);

    // With an order minimum, each pack rec delivery's quantities are replaced: the old size
    // objects are freed from the request pool and each recommended pack of the solution gets the
    // order minimum.
    if (x->order_min > 0) {
        pool_handle rpool = h->request->pool;
        for (int32_t k = 0; k < h->prds_size; ++k) {
            pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, k);
            hash_map_iterator e;
            INIT_HASH_MAP_ITERATOR(e, prd->pack_qty_by_pack);
            while (e.has_next) BASE_FREE(rpool, e.next(&e)->value, sizeof(size_object));
            CLEAR_HASH_MAP(prd->pack_qty_by_pack);
            for (int32_t i = 0; i < best->packs_size; ++i) {
                pack *p = GET_ARRAY_LIST(best->packs, pack *, i);
                if (is_rec(p))
                    ADD_HASH_MAP(prd->pack_qty_by_pack, p,
                                 size_object_new(rpool, static_cast<uintptr_t>(x->order_min)));
            }
        }
    }
    // The chosen solution is freed here once its packs have been applied.
    pack_solution_delete(best);
}

static void recommend_nothing(selection *x)
{
    pack_rec_heuristic *h = x->h;
    cluster *c = x->c;
    pool_handle pool = h->pool;
    if (trace) xpslog("WARNING: There was no feasible pack solution.  We will not recommend any packs.");
    // Every candidate is withdrawn except vendor packs under shared configurations; the candidates
    // are listed first because withdraw_pack changes c->packs.
    array_list *gone = new_list(pool, c->packs_size);
    for (int32_t i = 0; i < c->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(c->packs, pack *, i);
        if (is_vendor(p) && h->use_shared_pack_configs != 0) continue;
        ADD_ARRAY_LIST(gone->items, p);
    }
    for (int32_t i = 0; i < gone->items_size; ++i) withdraw_pack(h, c, GET_ARRAY_LIST(gone->items, pack *, i), 1);
    delete_list(pool, gone);

    request *r = h->request;
    // The fatal message is raised only with run_opt set and an order minimum, once for each
    // delivery of the type that has no user packs.
    if (r->options->run_opt == 0 || x->order_min <= 0) return;
    /* A run over several styles has no style to name: the message then
     * names none rather than reading one that is not there. */
    style *st = h->style;
    delivery_type *t = h->delivery_type;
    for (int32_t i = 0; t && i < t->deliveries_size; ++i) {
        delivery *d = GET_ARRAY_LIST(t->deliveries, delivery *, i);
        array_list *users = static_cast<array_list *>(GET_HASH_MAP(h->user_packs, d));
        if (users && users->items_size > 0) continue;
        log_detailed_message(r->error_handler, 683, st ? st->product : nullptr, nullptr, d, MSG_FATAL,
                             {x->order_min, st ? st->product->id : "", d->id});
    }
}

void cluster_merge(cluster *c, cluster *other, int narrow, int order_min, int use_ou)
{
    pack_rec_heuristic *h = c->heuristic;
    pool_handle pool = h->pool;
    int saved_trace = trace;
    /* Selection traces are long: only for small runs at the first level. */
    trace = (trace == 1 && cluster_count(h) <= 2) ? 1 : 0;

    selection x{};
    x.h = h;
    x.c = c;
    // final_call marks the last selection of the run: either order-limit solving or a single
    // remaining cluster.
    x.final_call = use_ou == 1 || cluster_count(h) == 1;
    x.use_ou = use_ou;
    x.K = pack_rec_heuristic_get_keep_pack_qty(h, narrow, h->num_pack_rec_max);
    x.V = h->num_vendor_pack_max;
    x.T = h->num_total_pack_max;
    x.A = h->ref_prd->allow_additional_configs;
    // A merge takes in other's store deliveries, costings and packs, and sets aside any order
    // minimum.
    if (other) {
        cluster_absorb(c, other);
        cluster_absorb_packs(c, other);
        order_min = 0;
    }
    x.order_min = order_min;

    int R1 = cluster_get_num_packs_by_source(c, PACK_SOURCE_RECOMMENDED);
    int V1 = cluster_get_num_packs_by_source(c, PACK_SOURCE_INPUT);
    // Selection is needed when T is 0, when packs exceed a positive T, or, with T negative, when
    // recommended or vendor packs exceed their limits. Example: T = 6 with 4 recommended and 3
    // vendor packs gives 7 > 6.
    int needed = (x.T > 0 && R1 + V1 > x.T) || x.T == 0 ||
                 (x.T < 0 && ((x.K >= 0 && R1 > x.K) || (x.V >= 0 && V1 > x.V)));
    if (!needed) {
        if (trace) xpslog("       ... Selecting all (%d) packs", c->packs_size);
        // Without an order minimum, every pack stays and nothing is selected. With one, selection
        // runs with K set to every recommended pack, so the minimum is still checked.
        if (order_min <= 0) {
            if (other) cluster_delete(other);
            trace = saved_trace;
            return;
        }
        x.K = R1;
    }

    x.kept = new_list(pool, c->packs_size);
    x.subset = new_list(pool, c->packs_size);
    x.solutions = new_list(pool, c->packs_size);
    NEW_HASH_MAP(x.best_qtys.items, c->packs_size > 1 ? c->packs_size : 1, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    x.multi_style_allowed = 1;
    if (h->use_shared_pack_configs == 1) {
        /* Shared configurations keep every vendor pack as it is. */
        x.nven = V1;
        if (trace) xpslog("  Not narrowing down. Keeping %d vendor packs", V1);
    }

    select_packs(&x);

    // When no solution was recorded, no set was feasible, and every candidate is withdrawn.
    pack_solution *best = pack_solutions_choose_best(x.solutions);
    if (best)
        keep_best_solution(&x, best);
    else
        recommend_nothing(&x);

    // other is deleted only after the selection; the absorbs have already emptied its costings and
    // packs.
    if (other) cluster_delete(other);
    // A final selection with additional configurations that reached its limits passes its K and T,
    // which may have changed, back to the run, where the merge loop picks them up.
    if (x.A != 0 && x.final_call == 1 && ((x.K > 0 && x.nrec >= x.K) || (x.T > 0 && x.ntot >= x.T)) &&
        (x.V <= 0 || x.nven >= x.V)) {
        h->num_pack_rec_max = x.K;
        h->num_total_pack_max = x.T;
    }
    DELETE_HASH_MAP(x.best_qtys.items);
    delete_list(pool, x.kept);
    delete_list(pool, x.subset);
    delete_list(pool, x.solutions);
    // trace is restored on both return paths.
    trace = saved_trace;
}
