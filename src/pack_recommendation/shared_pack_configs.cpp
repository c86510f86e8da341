/*
 * Builds pack configurations shared across the styles of a group. construct_common_packs copies
 * each style's cluster packs to the other styles by standard size and groups each pack with its
 * copies into a pack set keyed by style. narrow_down_common_pack_sets then keeps sets greedily by
 * purchase-order cost, unsatisfied need and off quantity within the recommended, vendor and total
 * maxima, and unregisters the rest. For multi-colour packs,
 * pack_rec_heuristic_add_stores_and_bundles first gathers the group's store deliveries, SKUs and
 * packs into one new cluster of the bundle heuristic. pack_rec_heuristic_build_packs_from_bundles
 * then combines the kept sets' packs along per-store style sets into packs of several styles. Pack
 * sets share their packs with the clusters, and deleting a set frees only its map and itself.
 */
#include "shared_pack_configs.h"

#include <cmath>

#include "base.h"
#include "cluster.h"
#include "cluster_ou.h"
#include "delivery.h"
#include "delivery_type.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "options.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_set.h"

/* ---- the pack set ---- */

pack_set *pack_set_new(request *r)
{
    // The set and its map come from the request pool; the map is keyed by style pointer and sized
    // for the request's style count.
    pack_set *ps = BASE_NEW(r->pool, pack_set);
    NEW_HASH_MAP(ps->packs_by_style, r->styles_size, style_hash, hash_map_ptr_eq, r->pool);
    return ps;
}

void pack_set_delete(pack_set *ps)
{
    if (!ps) return;
    // The pool handle is stored inside the set, so it is read before the map and the set are
    // released; the set's packs are not touched.
    pool_handle pool = ps->packs_by_style_pool;
    DELETE_HASH_MAP(ps->packs_by_style);
    BASE_FREE(pool, ps, sizeof(pack_set));
}

// Callers take a null result to mean the style has no pack in the set.
static pack *set_pack_for(pack_set *ps, style *st) { return static_cast<pack *>(GET_HASH_MAP(ps->packs_by_style, st)); }

// A null list of heuristics counts as empty.
static int heuristic_count(array_list *list) { return list ? list->items_size : 0; }
static pack_rec_heuristic *heuristic_at(array_list *list, int i)
{
    return GET_ARRAY_LIST(list->items, pack_rec_heuristic *, i);
}
static cluster *first_cluster(pack_rec_heuristic *h)
{
    // Only the first cluster of a heuristic is used throughout the file; the result is null when
    // the heuristic has none.
    return h->clusters_size > 0 ? GET_ARRAY_LIST(h->clusters, cluster *, 0) : nullptr;
}
static int set_count(array_list *common) { return common ? common->items_size : 0; }
static pack_set *set_at(array_list *common, int i) { return GET_ARRAY_LIST(common->items, pack_set *, i); }

/* ---- construct_common_packs ---- */

/* The copy of p for style sk: the same count of sk's SKU of each standard
 * size. A size the other style lacks has nothing to fill it and stays out. */
static pack *copy_pack_to_style(pack_rec_delivery *ref, pack *p, style *sk)
{
    request *r = global_request;
    pack *copy = pack_new(r, "PR");
    pack_set_source_flg(copy, p->pack_source);
    pack_set_pack_rec_delivery(copy, ref);
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        // Matches by standard size. For example, p with sizes S:2, M:3, L:1 copied to a style
        // without an L SKU gives S:2, M:3.
        sku *k = style_get_sku_by_std_size(sk, sku_get_std_size(e->sku), 0);
        if (!k) continue;
        pack_sku *c = pack_add_sku(copy, k);
        /* Only recommended packs list their planning SKUs as they are added;
         * a vendor copy must list them too to be compared by inner. */
        if (copy->pack_source != PACK_SOURCE_RECOMMENDED) {
            ADD_ARRAY_LIST(copy->pack_skus, c);
            ADD_HASH_MAP(copy->pack_skus_by_sku, k, c);
        }
        pack_sku_set_count(c, e->count);
    }
    copy->num_inners = p->num_inners;
    return copy;
}

array_list *construct_common_packs(pack_rec_delivery *ref, array_list *kept)
{
    double start = wzdtgmt(0);
    // A single kept style has nothing to share with, so null comes back; a null or empty list
    // still yields an empty list of sets.
    if (heuristic_count(kept) == 1) return nullptr;
    request *r = global_request;
    array_list *common = BASE_NEW(r->pool, array_list);
    // The list starts with room for the recommended maximum, and never for fewer than one set.
    int cap = ref->num_pack_rec_max > 1 ? ref->num_pack_rec_max : 1;
    NEW_ARRAY_LIST(common->items, cap, pack_set *, 0, r->pool);
    // Counts the styles with packs seen so far, so it is 1 while the first such style's packs are
    // walked.
    int styles_with_packs = 0;
    int set_number = 0;

    for (int hi_i = 0; hi_i < heuristic_count(kept); ++hi_i) {
        pack_rec_heuristic *hi = heuristic_at(kept, hi_i);
        style *si = hi->style;
        if (trace) xpslog("  Examining packs created for Style %s", si ? style_get_prod_id(si) : "");
        cluster *c = first_cluster(hi);
        if (!c) continue;
        if (c->packs_size > 0) styles_with_packs += 1;
        if (trace) xpslog("    This Cluster has %d packs", c->packs_size);
        for (int32_t pi = 0; pi < c->packs_size; ++pi) {
            pack *p = GET_ARRAY_LIST(c->packs, pack *, pi);
            pack_set *ps = pack_set_new(r);
            ps->source = p->pack_source;
            ps->number = ++set_number;
            // Each set starts with the style's own pack; the entries for the other styles follow.
            ADD_HASH_MAP(ps->packs_by_style, si, p);
            if (trace) {
                xpslog("      Create Pack Set %d", ps->number);
                xpslog("        Copying Pack %s: ", p->id);
                for (int32_t e = 0; e < p->pack_skus_size; ++e) {
                    pack_sku *x = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e);
                    xpslog("            SKU: %s, Count: %d", sku_get_product_id(x->sku), x->count);
                }
            }
            int all_had = 1;
            for (int hk_i = 0; hk_i < heuristic_count(kept); ++hk_i) {
                pack_rec_heuristic *hk = heuristic_at(kept, hk_i);
                style *sk = hk->style;
                // The style itself, and styles without a cluster, get no entry.
                if (sk == si || !first_cluster(hk)) continue;
                if (trace) xpslog("          Copying pack to style %s", sk ? style_get_prod_id(sk) : "");
                pack *copy = copy_pack_to_style(ref, p, sk);
                int units = copy->units_per_inner;
                // An identical pack that the other style already holds stands in for the copy, and
                // the copy is then freed.
                pack *same = pack_rec_heuristic_get_identical_pack(hk, copy, units, copy->pack_source);
                if (same) {
                    pack_delete(copy);
                    ADD_HASH_MAP(ps->packs_by_style, sk, same);
                    continue;
                }
                all_had = 0;
                // A new recommended copy is registered with the other heuristic and joins its
                // first cluster. A vendor copy with no match gets no entry in the set.
                if (copy->pack_source == PACK_SOURCE_RECOMMENDED) {
                    pack_rec_heuristic_add_rec_pack(hk, copy, units);
                    cluster *ck = first_cluster(hk);
                    ADD_ARRAY_LIST(ck->packs, copy);
                    ADD_HASH_MAP(ps->packs_by_style, sk, copy);
                }
            }

            // A set that every style already had is kept only while the first style with packs is
            // walked, and is dropped later. A recommended set that added copies is kept. A vendor
            // set that some style lacked is dropped, and its packs are unpublished.
            if (styles_with_packs == 1 && all_had) {
                ADD_ARRAY_LIST(common->items, ps);
                if (trace) xpslog(" Keep this pack set (%d)", ps->number);
            } else if (ps->source == PACK_SOURCE_RECOMMENDED) {
                if (!all_had) {
                    ADD_ARRAY_LIST(common->items, ps);
                    if (trace) xpslog(" Keep this pack set (%d)", ps->number);
                } else {
                    if (trace) xpslog("  All styles already had this pack set (%d), DELETE IT.", ps->number);
                    pack_set_delete(ps);
                }
            } else if (all_had) {
                if (trace) xpslog("  All styles already had this pack set (%d), DELETE IT.", ps->number);
                pack_set_delete(ps);
            } else {
                if (trace) xpslog("  Not all styles had this pack, DELETE pack set %d and UNPUBLISH", ps->number);
                int own_removed = 0;
                for (int hk_i = 0; hk_i < heuristic_count(kept); ++hk_i) {
                    pack_rec_heuristic *hk = heuristic_at(kept, hk_i);
                    pack *q = set_pack_for(ps, hk->style);
                    if (!q) continue;
                    pack_rec_heuristic_remove_vendor_pack(hi, q);
                    // Only packs still in this cluster's list are taken out of it; own_removed
                    // records whether p itself was among them.
                    if (INDEX_ARRAY_LIST(c->packs, q) >= 0) {
                        REMOVE_ARRAY_LIST(c->packs, q);
                        if (q == p) own_removed = 1;
                    }
                }
                /* The walk steps back once, and only for the pack it stood on. */
                if (own_removed) pi -= 1;
                // Deleting the set frees only its map and the set; the packs themselves are not
                // freed here.
                pack_set_delete(ps);
            }
        }
    }
    if (trace) xpslog("TIME: Total time to construct common packs = %f", wzdtgmt(0) - start);
    return common;
}

/* ---- narrow_down_common_pack_sets ---- */

struct set_costing {
    // Sums over every kept style and delivery: cost from cluster_solve_ou's result, and unsat and
    // off from its two outputs.
    double cost, unsat, off;
};

// Tests membership by pointer.
static int in_list(array_list *list, void *x) { return INDEX_ARRAY_LIST(list->items, x) >= 0; }

/* Whether keeping one more set reaches one of the setting's own maxima. */
static int set_fits(pack_rec_delivery *ref, int nR, int nV, int nT)
{
    // Non-positive maxima count as unset. For example, R=2, V=0, T=0 with nR=1 gives 2 <= 2, so
    // the next set reaches the recommended maximum. The candidate's source plays no part, so
    // within one round the answer is the same for every candidate.
    int R = ref->num_pack_rec_max, V = ref->num_vendor_pack_max, T = ref->num_total_pack_max;
    if (R > 0 && V > 0) return (T > 0 && T <= nT + 1) || (R + V <= nT + 1);
    if (R > 0) return R <= nR + 1 || (T > 0 && T <= nT + 1);
    return (V > 0 && V <= nV + 1) || (T > 0 && T <= nT + 1);
}

/* The whole delivery type's purchase-order cost of every kept style with
 * this set's pack ahead of the packs of the sets kept so far. */
static set_costing evaluate_set(pack_rec_delivery *ref, array_list *kept, array_list *kept_sets, array_list *subset,
                                pack_set *ps)
{
    set_costing out = {0.0, 0.0, 0.0};
    request *r = global_request;
    if (trace) xpslog("Evaluating cost of pack set %d (%d)", ps->number, ps->source);
    // When additional configs are allowed, bulk user packs are left out of the subset.
    int leave_out_bulk = ref->allow_additional_configs != 0 ? 1 : 0;
    for (int hi = 0; hi < heuristic_count(kept); ++hi) {
        pack_rec_heuristic *h = heuristic_at(kept, hi);
        cluster *c = first_cluster(h);
        if (!c) continue;
        style *s = h->style;
        pack *own = set_pack_for(ps, s);
        if (own) {
            // size_key ranks a pack within the subset. The candidate gets the rank after the kept
            // sets, which hold ranks 1..n in kept order.
            own->size_key = kept_sets->items_size + 1;
            ADD_ARRAY_LIST(subset->items, own);
        }
        for (int32_t j = 0; j < kept_sets->items_size; ++j) {
            pack *q = set_pack_for(GET_ARRAY_LIST(kept_sets->items, pack_set *, j), s);
            if (!q) continue;
            q->size_key = j + 1;
            ADD_ARRAY_LIST(subset->items, q);
        }
        if (hi == 0 && trace && own) {
            for (int32_t e = 0; e < own->pack_skus_size; ++e) {
                pack_sku *x = GET_ARRAY_LIST(own->pack_skus, pack_sku *, e);
                xpslog("    Size:  %d: %d", static_cast<int>(sku_get_std_size(x->sku)), x->count);
            }
        }
        double style_cost = 0.0;
        delivery_type *t = h->delivery_type;
        for (int32_t di = 0; t && di < t->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(t->deliveries, delivery *, di);
            array_list *users = static_cast<array_list *>(GET_HASH_MAP(h->user_packs, d));
            pack_rec_heuristic_add_user_packs_to_subset(users, subset, leave_out_bulk);
            // Tracing is switched off around the solve and then restored, so costing runs log
            // nothing.
            int saved_trace = trace;
            trace = 0;
            double u = 0.0, o = 0.0;
            double cost = cluster_solve_ou(c, subset, d, s, 1, &u, &o);
            trace = saved_trace;
            style_cost += cost;
            out.unsat += u;
            out.off += o;
            /* A set that leaves a SKU of the cluster without any pack pays
             * tenfold when every SKU must be packed; the factor compounds
             * with each delivery of the type. */
            if (style_cost > -1 && request_get_include_all_skus(r) == 1 &&
                packs_num_missing_skus(subset, static_cast<sku **>(c->skus), c->skus_size) > 0 && own &&
                own->pack_skus_size > 1)
                style_cost *= 10;
            // User packs are taken out again so that the next delivery starts from the pack-set
            // packs alone.
            pack_rec_heuristic_remove_user_packs_from_subset(users, subset);
        }
        // Emptying the subset keeps one style's packs out of the next style's costing.
        subset->items_size = 0;
        out.cost += style_cost;
    }
    if (trace) xpslog("  Final pack set cost = %f (unsat = %f)", out.cost, out.unsat);
    return out;
}

static void trace_maxima(int R, int V, int T)
{
    if (trace) xpslog("    num_pack_rec_max: %d, num_vendor_pack_max: %d, num_total_pack_max: %d", R, V, T);
}

void narrow_down_common_pack_sets(pack_rec_delivery *ref, array_list *kept, array_list *common)
{
    double start = wzdtgmt(0);
    request *r = global_request;
    int R = ref->num_pack_rec_max, V = ref->num_vendor_pack_max, T = ref->num_total_pack_max;
    int nR = 0, nV = 0, nT = 0;
    double prev_unsat = -1.0, prev_off = -1.0;
    /* The configuration improvement that justifies one more set: 0.05,
     * taken as a whole number, which makes it 0. */
    const int threshold = 0;
    const int n_sets = set_count(common);

    int rec_sets = 0, vendor_sets = 0;
    for (int i = 0; i < n_sets; ++i) {
        pack_set *ps = set_at(common, i);
        if (trace) xpslog("    Pack Set (%d): Pack Source: %d", ps->number, ps->source);
        for (int hi = 0; trace && hi < heuristic_count(kept); ++hi) {
            pack_rec_heuristic *h = heuristic_at(kept, hi);
            pack *p = set_pack_for(ps, h->style);
            if (p) xpslog("        Pack %s (%d) for Style %s", p->id, static_cast<int>(p->serial), style_get_prod_id(h->style));
        }
        if (ps->source == PACK_SOURCE_RECOMMENDED)
            rec_sets += 1;
        else
            vendor_sets += 1;
    }
    if (trace) {
        xpslog("  Starting With:");
        xpslog("    Recommended Pack Sets: %d, Vendor Pack Sets: %d, Total Pack Sets: %d", rec_sets, vendor_sets, n_sets);
    }
    trace_maxima(R, V, T);

    // Nothing is narrowed when the total maximum is positive and not exceeded, or when it is
    // negative and each other maximum is negative or not exceeded. A total maximum of zero never
    // exits here.
    if ((T > 0 && n_sets <= T) || (T < 0 && (R < 0 || rec_sets <= R) && (V < 0 || vendor_sets <= V))) {
        if (trace) xpslog("       ... Selecting all pack sets");
        return;
    }

    array_list kept_sets, subset;
    NEW_ARRAY_LIST(kept_sets.items, n_sets, pack_set *, 0, r->pool);
    NEW_ARRAY_LIST(subset.items, n_sets + 10, pack *, 0, r->pool);
    // Greedy selection: each round costs every remaining set alongside the kept ones and keeps the
    // best. Only positive maxima keep the loop running, and R or T may be raised inside it.
    while (nR < R || nV < V || nT < T) {
        pack_set *best = nullptr;
        set_costing b = {0.0, 0.0, 0.0};
        for (int i = 0; i < n_sets; ++i) {
            pack_set *ps = set_at(common, i);
            if (in_list(&kept_sets, ps)) continue;
            // A candidate is skipped once a non-negative total cap, or the positive cap for its
            // source, is met.
            if (T >= 0 && nT >= T) continue;
            if (ps->source == PACK_SOURCE_RECOMMENDED && R > 0 && nR >= R) continue;
            if (ps->source != PACK_SOURCE_RECOMMENDED && V > 0 && nV >= V) continue;
            set_costing e = evaluate_set(ref, kept, &kept_sets, &subset, ps);
            int fits = set_fits(ref, nR, nV, nT);
            // The first candidate is taken outright. While the next set does not reach a maximum,
            // a lower non-negative cost wins. Once it does, less unsatisfied need wins, or equal
            // need with a lower cost. A vendor set within 0.001 of a recommended best displaces
            // it.
            int better = !best || (e.cost >= 0 && e.cost < b.cost && !fits) ||
                         (e.cost <= b.cost + 0.001 && ps->source != PACK_SOURCE_RECOMMENDED &&
                          best->source == PACK_SOURCE_RECOMMENDED) ||
                         (fits && e.unsat < b.unsat) || (fits && e.unsat <= b.unsat && e.cost < b.cost);
            if (better) {
                best = ps;
                b = e;
                if (trace) xpslog(" Current Best Pack Set: %d (Unsatisfied sskuds = %f | off by %f)", ps->number, e.unsat, e.off);
            }
        }
        if (!best) break;
        if (trace) xpslog("Best Pack Set %d: (cost %.3f, unsat sskuds = %f, off by %f)", best->number, b.cost, b.unsat, b.off);

        // beyond holds when the kept count for the best set's source, or the total count, has
        // already met the setting's own maximum. The comparison is with ref, not with the possibly
        // raised R and T, so beyond holds after a raise.
        int beyond = best->source == PACK_SOURCE_RECOMMENDED
                         ? ((R > 0 && nR >= ref->num_pack_rec_max) || (T > 0 && nT >= ref->num_total_pack_max))
                         : ((T > 0 && nT >= ref->num_total_pack_max) || (V > 0 && nV >= ref->num_vendor_pack_max));
        // Past a maximum, a set is still kept if it lowers the unsatisfied need; otherwise the
        // truncated drop in off decides. For example, prev_off 3.2 and off 4.5 give d = -1 < 0
        // with off > 0.01, so the loop stops. prev_off 3.7 and off 3.2 give d = 0 with off not
        // below 0.0001, so the set is kept.
        if (beyond && !(prev_unsat > b.unsat)) {
            double d = std::trunc(prev_off - b.off);
            if ((d < threshold && b.off > 0.01) || (d <= 0 && b.off < 0.0001)) {
                if (trace) xpslog(" Do not keep this pack set");
                break;
            }
        }

        ADD_ARRAY_LIST(kept_sets.items, best);
        if (best->source == PACK_SOURCE_RECOMMENDED)
            nR += 1;
        else
            nV += 1;
        nT += 1;
        if (trace) {
            xpslog("  Now We have:");
            xpslog("    Recommended Pack Sets Kept: %d, Vendor Pack Sets Kept: %d, Total Pack Sets Kept: %d", nR, nV, nT);
        }
        trace_maxima(R, V, T);

        // Applies when additional configs are allowed, the recommended or total maximum is met,
        // the vendor maximum is met or unset, and unkept sets remain. The cap then grows by one in
        // four cases. Need above 0.01 is left on the first pick. Need dropped but stays above
        // 0.01. Off did not rise and is above 0.01. Need fell to at most 0.01 but off stays above
        // 0.01. R grows if positive, otherwise T.
        if (ref->allow_additional_configs != 0 && ((R > 0 && nR >= R) || (T > 0 && nT >= T)) && (V <= 0 || nV >= V) &&
            nT < n_sets) {
            int raise = (prev_unsat == -1.0 && b.unsat > 0.01) || (b.unsat < prev_unsat && b.unsat > 0.01) ||
                        (prev_off - b.off >= threshold && b.off > 0.01) ||
                        (b.unsat < prev_unsat && b.unsat <= 0.01 && b.off > 0.01);
            if (raise && (R > 0 || T > 0)) {
                int now = R > 0 ? ++R : ++T;
                if (trace) xpslog("* we need to keep more packs to satisfy the sskud needs -- set to %d", now);
            }
        }
        // These values become the baseline for the next round; -1.0 marks that no set has been
        // kept yet.
        prev_unsat = b.unsat;
        prev_off = b.off;
    }

    // Ranks of kept packs are rewritten in kept order, replacing those left by the last costing.
    for (int32_t j = 0; j < kept_sets.items_size; ++j) {
        pack_set *ps = GET_ARRAY_LIST(kept_sets.items, pack_set *, j);
        for (int hi = 0; hi < heuristic_count(kept); ++hi) {
            pack_rec_heuristic *h = heuristic_at(kept, hi);
            if (!first_cluster(h)) continue;
            pack *p = set_pack_for(ps, h->style);
            if (p) p->size_key = j + 1;
        }
    }
    // i moves on only past kept sets; the next set takes a removed set's place.
    for (int i = 0; i < common->items_size;) {
        pack_set *ps = set_at(common, i);
        if (in_list(&kept_sets, ps)) {
            ++i;
            continue;
        }
        for (int hi = 0; hi < heuristic_count(kept); ++hi) {
            pack_rec_heuristic *h = heuristic_at(kept, hi);
            cluster *c = first_cluster(h);
            pack *p = c ? set_pack_for(ps, h->style) : nullptr;
            if (!p) continue;
            if (trace)
                xpslog("   Remove pack %s (%d) from PRH for style %s", p->id, static_cast<int>(p->serial),
                       style_get_prod_id(h->style));
            // An unkept set's packs leave the cluster, the set and the heuristic's registry, and
            // lose their cached store costs. Only recommended packs are freed.
            REMOVE_ARRAY_LIST(c->packs, p);
            REMOVE_HASH_MAP(ps->packs_by_style, h->style);
            if (ps->source == PACK_SOURCE_RECOMMENDED) {
                pack_rec_heuristic_remove_rec_pack(h, p, p->units_per_inner);
                cluster_remove_pack_store_costs(c, p);
                pack_delete(p);
            } else {
                pack_rec_heuristic_remove_vendor_pack(h, p);
                cluster_remove_pack_store_costs(c, p);
            }
        }
        REMOVE_ARRAY_LIST(common->items, ps);
        pack_set_delete(ps);
    }

    // A raised maximum is written to every kept heuristic: the recommended one if it grew,
    // otherwise the total one.
    if (R > 0 && nR > ref->num_pack_rec_max) {
        for (int hi = 0; hi < heuristic_count(kept); ++hi) heuristic_at(kept, hi)->num_pack_rec_max = nR;
    } else if (T > 0 && nT > ref->num_total_pack_max) {
        for (int hi = 0; hi < heuristic_count(kept); ++hi) heuristic_at(kept, hi)->num_total_pack_max = nT;
    }
    DELETE_ARRAY_LIST(kept_sets.items);
    DELETE_ARRAY_LIST(subset.items);
    if (trace) xpslog("TIME: Total time to narrow down pack sets = %f", wzdtgmt(0) - start);
}

/* ---- multi-colour packs ---- */

static int cluster_number(cluster *c) { return c && c->heuristic ? c->heuristic->clusters_size : 0; }

void pack_rec_heuristic_add_stores_and_bundles(pack_rec_heuristic *b, array_list *kept)
{
    request *r = global_request;
    // The bundle heuristic gets one new cluster, which receives the group's store deliveries, SKUs
    // and packs.
    cluster *c = cluster_new(b, nullptr, 0, nullptr, nullptr);
    pack_rec_heuristic_add_cluster(b, c);
    // This is read after the cluster is added, so it equals the cluster count including the new
    // one; it is used only in trace.
    const int number = cluster_number(c);
    double start = wzdtgmt(0);
    pack_rec_delivery *ref = b->ref_prd;

    array_list skus;
    NEW_ARRAY_LIST(skus.items, 100, sku *, 0, b->pool);
    // SKUs of every style of the reference delivery make up the bundle's range.
    for (int32_t i = 0; i < ref->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(ref->styles, style *, i);
        for (int32_t k = 0; k < st->skus_size; ++k) ADD_ARRAY_LIST(skus.items, GET_ARRAY_LIST(st->skus, sku *, k));
    }
    if (trace) {
        char buffer[8000];
        buffer[0] = 0;
        for (int32_t k = 0; k < skus.items_size; ++k) {
            wzstcat(buffer, sizeof buffer, sku_get_product_id(GET_ARRAY_LIST(skus.items, sku *, k)), -1);
            wzstcat(buffer, sizeof buffer, " ", -1);
        }
        xpslog("  Create a single cluster for ");
        xpslog("    - SKUs: %s", buffer);
        xpslog("    - Stores: %d", r->stores_size);
        xpslog("    - Delivery Type: %d", b->delivery_type ? b->delivery_type->id : 0);
    }

    delivery_type *t = b->delivery_type;
    for (int32_t di = 0; t && di < t->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(t->deliveries, delivery *, di);
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store_delivery *sd = store_get_delivery(GET_ARRAY_LIST(r->stores, store *, si), d);
            if (!sd) continue;
            ADD_ARRAY_LIST(c->store_deliveries, sd);
            // The relevant lists are rebuilt from scratch. They keep only the bundle's SKUs and,
            // when shared configs are used, only sizes common to the reference delivery.
            sd->relevant_sskuds_size = 0;
            sd->relevant_ssds_size = 0;
            for (int32_t k = 0; k < sd->store_sku_delivs_size; ++k) {
                store_sku_delivery *x = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
                if (INDEX_ARRAY_LIST(skus.items, x->sku) < 0) continue;
                if (b->use_shared_pack_configs && !pack_rec_delivery_has_common_size(ref, sku_get_std_size(x->sku)))
                    continue;
                ADD_ARRAY_LIST(sd->relevant_sskuds, x);
                // A store-style delivery is listed once, however many of its SKUs qualify.
                if (x->store_style_delivery && INDEX_ARRAY_LIST(sd->relevant_ssds, x->store_style_delivery) < 0)
                    ADD_ARRAY_LIST(sd->relevant_ssds, x->store_style_delivery);
            }
            /* Every store's SKUs: a SKU that the first store lacks is still
             * one the bundle's packs must serve. */
            cluster_add_skus(c, static_cast<store_sku_delivery **>(sd->relevant_sskuds), sd->relevant_sskuds_size,
                             nullptr);
        }
        // A vendor pack is added once, even if several deliveries list it.
        array_list *vendor = static_cast<array_list *>(GET_HASH_MAP(b->vendor_packs, d));
        for (int32_t k = 0; vendor && k < vendor->items_size; ++k) {
            pack *p = GET_ARRAY_LIST(vendor->items, pack *, k);
            if (INDEX_ARRAY_LIST(c->packs, p) >= 0) continue;
            ADD_ARRAY_LIST(c->packs, p);
            if (trace) xpslog("      Added Pack %s to Cluster %d", p->id, number);
        }
    }

    int rec_max = 0, total_max = 0;
    for (int hi = 0; hi < heuristic_count(kept); ++hi) {
        pack_rec_heuristic *h = heuristic_at(kept, hi);
        cluster *hc = first_cluster(h);
        if (!hc) continue;
        if (trace) xpslog("      Adding Packs for Style-Color: %s", h->style ? style_get_prod_id(h->style) : "");
        // Each kept style's packs join the bundle cluster without a duplicate check.
        for (int32_t k = 0; k < hc->packs_size; ++k) {
            pack *p = GET_ARRAY_LIST(hc->packs, pack *, k);
            ADD_ARRAY_LIST(c->packs, p);
            /* Registering renames a pack: a vendor's pack keeps its own name. */
            if (p->pack_source == PACK_SOURCE_RECOMMENDED) pack_rec_heuristic_add_rec_pack(b, p, p->units_per_inner);
            if (trace) xpslog("      Added Pack %s to Cluster %d and to the PRH", p->id, number);
        }
        // The bundle takes the largest recommended and total maxima among the kept styles, and
        // keeps its own when none is positive.
        if (h->num_pack_rec_max > rec_max) rec_max = h->num_pack_rec_max;
        if (h->num_total_pack_max > total_max) total_max = h->num_total_pack_max;
    }
    if (rec_max > 0) b->num_pack_rec_max = rec_max;
    if (total_max > 0) b->num_total_pack_max = total_max;
    DELETE_ARRAY_LIST(skus.items);
    if (trace) xpslog("TIME: Total time to combine stores into one cluster = %f", wzdtgmt(0) - start);
}

// Views the list's items as style sets for the style_set lookups.
static style_set **sets_of(array_list *list) { return static_cast<style_set **>(list->items); }

static int requested_with_need(store_style_delivery *ssd, double least)
{
    // A null store-style delivery never counts.
    return ssd && store_style_delivery_get_requested(ssd) && ssd->need >= least;
}

/* The style sets of the group: per store, the styles asked for with the
 * same sizes; equal sets of different stores become one. */
static void find_style_sets(pack_rec_heuristic *b, array_list *S)
{
    request *r = global_request;
    if (trace) xpslog(" Determine Style Sets to Construct Multi-Color Packs");
    array_list T;
    // T holds one store delivery's style sets at a time and is cleared for each store.
    NEW_ARRAY_LIST(T.items, 10, style_set *, 0, b->pool);
    for (int32_t pi = 0; pi < b->prds_size; ++pi) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(b->prds, pack_rec_delivery *, pi);
        delivery *d = prd->delivery;
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store_delivery *sd = store_get_delivery(GET_ARRAY_LIST(r->stores, store *, si), d);
            if (!sd) continue;
            T.items_size = 0;
            // When unrequested SKUs are allowed, each store delivery also gets one set of all its
            // requested styles, whatever their need or sizes.
            if (r->options->allow_unrequested_skus == 1) {
                style_set *any = style_set_new(b, d, nullptr);
                style_set_add_store_delivery(any, sd);
                ADD_ARRAY_LIST(T.items, any);
                for (int32_t k = 0; k < prd->styles_size; ++k) {
                    store_style_delivery *ssd = store_deliv_get_style(sd, GET_ARRAY_LIST(prd->styles, style *, k));
                    if (ssd && store_style_delivery_get_requested(ssd)) style_set_add_style(any, b, ssd);
                }
            }
            for (int32_t k = 0; k < prd->styles_size; ++k) {
                store_style_delivery *ssd = store_deliv_get_style(sd, GET_ARRAY_LIST(prd->styles, style *, k));
                // Styles with a need below 1e-05 join no size-based set.
                if (!requested_with_need(ssd, 1e-05)) continue;
                style_set *set = style_set_get_set_with_identical_sizes(sets_of(&T), T.items_size, ssd, b->ref_prd);
                if (!set) {
                    set = style_set_new(b, d, ssd);
                    style_set_add_store_delivery(set, sd);
                    ADD_ARRAY_LIST(T.items, set);
                }
                style_set_add_style(set, b, ssd);
            }
            for (int32_t k = 0; k < T.items_size; ++k) {
                style_set *set = GET_ARRAY_LIST(T.items, style_set *, k);
                // A set equal to one already in S is merged into it and freed, so S holds each
                // distinct set once across all stores.
                style_set *same = style_set_get_identical_set(set, sets_of(S), S->items_size);
                if (same) {
                    style_set_absorb(same, set);
                    style_set_delete(set, b);
                    continue;
                }
                // New sets go to the front, so S lists them newest first.
                INSERT_ARRAY_LIST(S->items, set, 0);
                if (trace) {
                    xpslog(" Keep Style Set %d with Styles: ", S->items_size);
                    for (int32_t v = 0; v < set->style_volumes_size; ++v)
                        xpslog("  Style %s",
                               style_get_prod_id(GET_ARRAY_LIST(set->style_volumes, style_volume *, v)->style));
                    xpslog("  With Sizes: ");
                    for (int32_t z = 0; z < set->sizes_size; ++z)
                        xpslog("   Size %d", static_cast<int>(GET_ARRAY_LIST(set->sizes, size_object *, z)->value));
                }
            }
        }
    }
    DELETE_ARRAY_LIST(T.items);
    if (trace) xpslog("  * We have identified %d style sets", S->items_size);
}

static void trace_created(pack *p)
{
    if (!trace) return;
    xpslog("Created Pack:");
    for (int32_t e = 0; e < p->pack_skus_size; ++e) {
        pack_sku *x = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e);
        xpslog("   SKU: %s: %d", sku_get_product_id(x->sku), x->count);
    }
}

/* Seeds of m times the pack of volume a, each grown by up to m times the
 * packs of the smaller volumes while the outer has room. */
static void combine_set(pack_rec_heuristic *b, cluster *c, pack_set *ps, style_set *ss, int OM, array_list *P)
{
    request *r = global_request;
    const int nv = ss->style_volumes_size;
    for (int a = 0; a < nv; ++a) {
        style_volume *va = GET_ARRAY_LIST(ss->style_volumes, style_volume *, a);
        pack *p0 = set_pack_for(ps, va->style);
        if (!p0) continue;
        int u0 = p0->units_per_inner;
        if (u0 <= 0) continue;
        // kmax is how many inners of style a fit in an outer; for example, OM 24 and u0 6 give 4.
        double kmax = std::floor(static_cast<double>(OM) / u0);
        // mmax starts at 1 and can rise inside the loop to a volume ratio, which adds rounds with
        // larger seeds.
        int mmax = 1;
        for (int m = 1; m <= mmax; ++m) {
            // Each multiple m starts a fresh chain of candidates from its own seed.
            P->items_size = 0;
            pack *seed = pack_new(r, "PR");
            pack_set_source_flg(seed, PACK_SOURCE_RECOMMENDED);
            seed->num_inners = 1;
            // The seed holds m inners of style a. It only starts the chain and is not registered
            // or added to the cluster.
            pack_absorb_style(seed, p0, m);
            ADD_ARRAY_LIST(P->items, seed);
            for (int bi = a + 1; bi < nv; ++bi) {
                style_volume *vb = GET_ARRAY_LIST(ss->style_volumes, style_volume *, bi);
                if (vb->volume < 0.0001) continue;
                // For example, volumes 30 and 12 give ceil(2.5) = 3, so mmax becomes 3 and seeds
                // of 2 and 3 inners follow; ratios of 1e6 or more are ignored.
                double ratio = std::ceil(va->volume / vb->volume);
                if (ratio > mmax && ratio < 1e6) mmax = static_cast<int>(ratio);
                // Style bi is added only to packs already holding style bi-1, so styles join in
                // the set's volume order.
                style *prev = GET_ARRAY_LIST(ss->style_volumes, style_volume *, bi - 1)->style;
                pack *pb = set_pack_for(ps, vb->style);
                // P is reread on each pass, so copies made for one style are grown by later
                // styles; copies that already hold style bi are skipped.
                for (int32_t qi = 0; qi < P->items_size; ++qi) {
                    pack *q = GET_ARRAY_LIST(P->items, pack *, qi);
                    int units = pack_get_qty(q);
                    // Units are counted in inners of style a by integer division; a pack already
                    // at kmax grows no further.
                    if (!(units / u0 < kmax)) continue;
                    if (pack_get_qty_by_style(q, vb->style) > 0) continue;
                    int qp = pack_get_qty_by_style(q, prev);
                    if (qp <= 0 || !pb) continue;
                    // m2 inners of style bi are added while the outer has room, m2 is at most the
                    // seed multiple, and the pack holds at least m2 inners' worth of the previous
                    // style. For example, kmax 4 and a seed of m=1 with 6 units allow only m2 = 1.
                    for (int m2 = 1; units / u0 + m2 <= kmax && m2 <= m && qp / u0 >= m2; ++m2) {
                        pack *copy = pack_create_copy(q);
                        copy->num_inners = 1;
                        pack_absorb_style(copy, pb, m2);
                        // Each grown copy is registered with its full quantity as units per inner,
                        // and it joins both the chain and the cluster.
                        pack_rec_heuristic_add_rec_pack(b, copy, pack_get_qty(copy));
                        trace_created(copy);
                        ADD_ARRAY_LIST(P->items, copy);
                        ADD_ARRAY_LIST(c->packs, copy);
                    }
                }
            }
        }
    }
}

void pack_rec_heuristic_build_packs_from_bundles(pack_rec_heuristic *b, array_list *common)
{
    double start = wzdtgmt(0);
    // The combined packs go into the bundle's first cluster; without one, nothing is built.
    cluster *c = first_cluster(b);
    if (!c) return;
    // OM is the reference delivery's unit maximum per outer and bounds each combined pack.
    const int OM = b->ref_prd->units_per_outer_max;
    array_list S, P;
    NEW_ARRAY_LIST(S.items, 10, style_set *, 0, b->pool);
    NEW_ARRAY_LIST(P.items, 10, pack *, 0, b->pool);
    find_style_sets(b, &S);
    if (trace) xpslog(" Combine Bundles into Multi-Color Packs");
    // Every kept pack set is combined along every style set.
    for (int i = 0; i < set_count(common); ++i)
        for (int32_t k = 0; k < S.items_size; ++k)
            combine_set(b, c, set_at(common, i), GET_ARRAY_LIST(S.items, style_set *, k), OM, &P);
    // The style sets are freed; P held only references, and its packs stay with the cluster.
    for (int32_t k = 0; k < S.items_size; ++k) style_set_delete(GET_ARRAY_LIST(S.items, style_set *, k), b);
    DELETE_ARRAY_LIST(S.items);
    DELETE_ARRAY_LIST(P.items);
    if (trace) xpslog("TIME: Total time to construct multi-color packs = %f", wzdtgmt(0) - start);
}
