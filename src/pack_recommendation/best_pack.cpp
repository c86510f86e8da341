/*
 * Builds recommended prepacks for one store delivery from need shares. Each build makes a pooled
 * best_pack_sku_info per SKU and rounds its share of u units to floor and ceiling counts, each
 * priced at the store. It picks one count per SKU, then adds or removes single units from the end
 * of the sorted list until the counts sum to u. A coin from the run's random stream, drawn once
 * per build, decides whether the sort is by need share or by cost difference. The window wrapper
 * runs the plain build at the floor and ceiling of the inners the need fills and keeps the cheaper
 * pack; the complementary wrapper does the same with a build that searches inner counts of a prior
 * pack, and losers that are not registered are discarded.
 */
#include "best_pack.h"

#include <climits>
#include <cmath>

#include "array_list.h"
#include "base.h"
#include "build_candidate_packs.h"
#include "delivery.h"
#include "error_handler.h"
#include "hash_map.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_sku_delivery.h"
#include "style.h"

/* ---- orderings of the infos: largest first ---- */

static int largest_first(double x, double y)
{
    /* A difference that is not a number counts as 1: such an info never
     * moves ahead of another. */
    double diff = y - x;
    // diff = y - x, so the larger value comes first: largest_first(5, 2) gives -1 and
    // largest_first(2, 5) gives 1.
    if (diff < 0.0) return -1;
    if (diff == 0.0) return 0;
    return 1;
}

const void *key_fn_sku_infos_by_need(const void *element)
{
    return &static_cast<const best_pack_sku_info *>(element)->share;
}

int sort_key_fn_sku_infos_by_need(const void *a, const void *b)
{
    return largest_first(*static_cast<const double *>(a), *static_cast<const double *>(b));
}

int sort_elem_fn_sku_infos_by_need(const void *a, const void *b)
{
    return sort_key_fn_sku_infos_by_need(key_fn_sku_infos_by_need(a), key_fn_sku_infos_by_need(b));
}

// The gap between a SKU's ceiling and floor cost, so SKUs whose rounding changes the cost most
// sort first.
const void *key_fn_sku_infos_by_cost_diff(const void *element)
{
    return &static_cast<const best_pack_sku_info *>(element)->cost_diff;
}

int sort_key_fn_sku_infos_by_cost_diff(const void *a, const void *b)
{
    return largest_first(*static_cast<const double *>(a), *static_cast<const double *>(b));
}

int sort_elem_fn_sku_infos_by_cost_diff(const void *a, const void *b)
{
    return sort_key_fn_sku_infos_by_cost_diff(key_fn_sku_infos_by_cost_diff(a), key_fn_sku_infos_by_cost_diff(b));
}

/* ---- helpers of both builds ---- */

best_pack_sku_info *best_pack_sku_info_new(pack_rec_heuristic *h) { return BASE_NEW(h->pool, best_pack_sku_info); }

/* Counts and inner multiples come from doubles of the input; out of range
 * they are held at a bound instead of overflowing. */
static int whole(double x)
{
    // NaN gives 0 and values at or past ±1e9 are held at that bound; anything else truncates
    // toward zero, so the floor and ceil results passed here come back as themselves, e.g. 2.0
    // gives 2.
    if (std::isnan(x)) return 0;
    if (x >= 1e9) return 1000000000;
    if (x <= -1e9) return -1000000000;
    return static_cast<int>(x);
}

/* Whole inner counts of a need, toward zero; beyond what a double holds
 * exactly they are held there. */
static int64_t whole64(double x)
{
    // 2^53 is the largest magnitude up to which every integer is exact in a double; the cast
    // truncates toward zero, so 4.9 gives 4.
    const double most = 9007199254740992.0; /* 2^53 */
    if (std::isnan(x)) return 0;
    if (x >= most) return static_cast<int64_t>(most);
    if (x <= -most) return -static_cast<int64_t>(most);
    return static_cast<int64_t>(x);
}

// Prices the store quantity q = count × inners, taken through sat_mul, against need with the
// request's mismatch, over and under penalty factors; e.g. 3 units per inner sent as 4 inners is q
// = 12.
static double units_cost(pack_rec_heuristic *h, store_sku_delivery *e, int count, int inners, double need)
{
    options *o = h->request->options;
    int q = sat_mul(count, inners);
    return store_sku_deliv_calc_cost(e, q, need, o->mismatch_penalty_factor, o->over_penalty_factor,
                                     o->under_penalty_factor);
}

// True when the store's own order minimum is positive, or the SKU's record for the same delivery
// has one; a missing record counts as none.
static int sku_info_has_min(store_sku_delivery *e)
{
    if (e->order_min > 0) return 1;
    sku_delivery *kd = sku_get_delivery(e->sku, e->delivery);
    return kd && kd->order_min > 0;
}

// With all SKUs included the threshold is 0, so every non-negative target passes the target ≥
// threshold tests that keep a SKU off zero.
static double include_threshold(pack_rec_heuristic *h)
{
    return request_get_include_all_skus(h->request) == 1 ? 0.0 : h->ref_prd->include_sku_threshold;
}

static void free_infos(pack_rec_heuristic *h, best_pack_sku_info **infos, int n)
{
    for (int i = 0; i < n; ++i) BASE_FREE(h->pool, infos[i], sizeof(best_pack_sku_info));
}

/* A new recommended pack from the chosen counts, in the infos' order; the
 * registered pack with the same inners when there is one. */
static pack *pack_from_infos(pack_rec_heuristic *h, best_pack_sku_info **infos, int n, int u)
{
    pack_rec_delivery *ref = h->ref_prd;
    pack *p = pack_new(h->request, "PR");
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    pack_set_pack_rec_delivery(p, ref);
    pack_set_num_inners(p, pack_rec_delivery_get_inners_per_outer(ref, u));
    for (int i = 0; i < n; ++i)
        if (infos[i]->chosen_count > 0)
            pack_sku_set_count(pack_add_sku(p, infos[i]->store_sku_delivery->sku), infos[i]->chosen_count);
    // When a registered pack matches, the fresh pack is discarded and the registered one returned,
    // so two builds can hand back the same pointer and callers compare pointers before dropping a
    // loser.
    pack *same = pack_rec_heuristic_get_identical_pack(h, p, u, 1);
    if (same) {
        pack_rec_heuristic_discard_pack(p);
        return same;
    }
    return p;
}

void pack_rec_heuristic_discard_pack(pack *p)
{
    request *r = p->request;
    if (p->pack_deliveries_size > 0 || INDEX_ARRAY_LIST(r->packs, p) >= 0) {
        pack_delete(p);
        return;
    }
    /* Never offered to a DC or store nor entered in the request: nothing
     * points at it, so its lists are all there is to release. Deleting it
     * the long way walks every store delivery of the request, once for each
     * losing window of each store. */
    pack_release_lists(p);
}

static void drop_unless_registered(pack_rec_heuristic *h, pack *p, int u)
{
    // Null-safe; a pack registered for u units is kept, since the identical-pack lookups can hand
    // it out again.
    if (p && !pack_rec_heuristic_has_rec_pack(h, p, u)) pack_rec_heuristic_discard_pack(p);
}

static double positive_need(store_sku_delivery **E, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        if (E[i]->need > 0.0) sum += E[i]->need;
    return sum;
}

pack *pack_rec_heuristic_get_identical_pack_by_skus(pack_rec_heuristic *h, int u, int k, best_pack_sku_info **infos,
                                                    int n)
{
    // Packs are bucketed by a key of SKU count k and units u, so only packs with as many SKUs as
    // the caller's chosen ones are checked.
    int64_t key = pack_rec_heuristic_get_pack_key_by_skus(k, u);
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(h->rec_packs, static_cast<intptr_t>(key)));
    for (int32_t i = 0; list && i < list->items_size; ++i) {
        pack *p = GET_ARRAY_LIST(list->items, pack *, i);
        int all = 1;
        // Every SKU of a candidate must appear among the infos with the same count; the first one
        // that does not rejects the candidate.
        for (int32_t j = 0; j < p->pack_skus_size && all; ++j) {
            pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, j);
            int found = 0;
            for (int x = 0; x < n && !found; ++x)
                found = infos[x]->store_sku_delivery->sku == ps->sku && infos[x]->chosen_count == ps->count;
            all = found;
        }
        if (all) return p;
    }
    return nullptr;
}

/* ---- the best pack of a window ---- */

static void set_floor(pack_rec_heuristic *h, best_pack_sku_info *x, int count, int m, double need)
{
    x->floor_count = count;
    x->cost_floor = units_cost(h, x->store_sku_delivery, count, m, need);
}

static void set_ceil(pack_rec_heuristic *h, best_pack_sku_info *x, int count, int m, double need)
{
    x->ceil_count = count;
    x->cost_ceil = units_cost(h, x->store_sku_delivery, count, m, need);
}

/* The ceiling becomes the count; the neighbours move to one below and one
 * above it. */
static void choose_ceil(pack_rec_heuristic *h, best_pack_sku_info *x, int m, double need)
{
    // Target 3.0 gives floor = ceil = 3, and choosing leaves chosen 3, floor 2, ceil 4; target 2.4
    // gives floor 2, ceil 3, and the result is chosen 3, floor 2, ceil 4.
    x->chosen_count = x->ceil_count;
    x->chosen_cost = x->cost_ceil;
    if (x->floor_count == 0 && x->ceil_count == 0) x->at_zero = 1;
    if (x->floor_count == x->ceil_count && x->floor_count > 0) set_floor(h, x, x->floor_count - 1, m, need);
    set_ceil(h, x, x->ceil_count + 1, m, need);
}

static void choose_floor(pack_rec_heuristic *h, best_pack_sku_info *x, int m, double need)
{
    // Target 2.4 gives chosen 2, floor 1, ceil 3; a floor of 0 chooses 0, marks at_zero and leaves
    // the neighbours alone, so a later raise goes to the old ceiling.
    x->chosen_count = x->floor_count;
    x->chosen_cost = x->cost_floor;
    if (x->chosen_count == 0) {
        x->at_zero = 1;
        return;
    }
    x->at_zero = 0;
    // A whole target has floor == ceil, so the ceiling must first move one above the chosen count
    // to serve as the next raise.
    if (x->floor_count == x->ceil_count) set_ceil(h, x, x->ceil_count + 1, m, need);
    set_floor(h, x, x->floor_count - 1, m, need);
}

// m is the inners per store used in every cost and u the units per inner; *cost stays 0 unless a
// pack is returned, and is then the sum of the chosen costs.
pack *pack_rec_heuristic_build_best_pack(pack_rec_heuristic *h, int m, store_sku_delivery **W, int L, int u,
                                         double *cost)
{
    request *r = h->request;
    int all_skus = request_get_include_all_skus(r) == 1;
    double threshold = include_threshold(h);
    /* One draw per call, before anything can end it. */
    int by_share = pack_rec_heuristic_flip_coin(h);
    array_list_compare_fn compare = by_share ? sort_key_fn_sku_infos_by_need : sort_key_fn_sku_infos_by_cost_diff;
    array_list_key_fn key_of = by_share ? key_fn_sku_infos_by_need : key_fn_sku_infos_by_cost_diff;
    *cost = 0.0;
    if (u <= 0) return nullptr;

    // T sums the non-negative needs; when it is 0 every SKU gets the share 1/L.
    double T = 0.0;
    for (int i = 0; i < L; ++i)
        if (W[i]->need >= 0.0) T += W[i]->need;

    array_list infos{};
    NEW_ARRAY_LIST(infos.items, L > 0 ? L : 1, best_pack_sku_info *, 0, h->pool);
    for (int i = 0; i < L; ++i) {
        store_sku_delivery *e = W[i];
        best_pack_sku_info *x = best_pack_sku_info_new(h);
        x->store_sku_delivery = e;
        double share;
        // Needs 6, 3 and 0 with u = 6 give T = 9, shares 0.667, 0.333 and 0, and targets 4, 2 and
        // 0.
        if (e->need > 0.0 && T > 0.0)
            share = e->need / T;
        else if (T != 0.0)
            share = 0.0;
        else
            share = 1.0 / L;
        // A requested SKU when all are included, or a SKU with no need but a store minimum, gets
        // share 0.001: its target is tiny but its ceiling is 1, so it can still get a unit.
        if (share <= 0.0 && ((all_skus && e->requested) || (e->need <= 0.0 && e->order_min > 0))) share = 0.001;
        x->share = share;
        x->has_min = sku_info_has_min(e);
        x->target = share * u;
        set_floor(h, x, whole(std::floor(x->target)), m, e->need);
        set_ceil(h, x, whole(std::ceil(x->target)), m, e->need);
        x->cost_diff = std::fabs(x->cost_ceil - x->cost_floor);
        ADD_ORDERED_ARRAY(infos.items, x, compare, key_of);
    }
    best_pack_sku_info **list = static_cast<best_pack_sku_info **>(infos.items);
    int n = infos.items_size;

    int64_t S = 0;
    for (int i = 0; i < n; ++i) {
        best_pack_sku_info *x = list[i];
        double need = x->store_sku_delivery->need;
        // The ceiling wins when it costs no more than the floor, or when the floor is 0 for a SKU
        // that has a minimum or reaches the threshold; in the example above floor and ceiling are
        // equal, so the counts 4, 2 and 0 are taken and already sum to u.
        if (x->cost_ceil <= x->cost_floor || (x->floor_count == 0 && (x->has_min == 1 || x->target >= threshold)))
            choose_ceil(h, x, m, need);
        else
            choose_floor(h, x, m, need);
        S += x->chosen_count;
    }

    // At most 10 × L steps in all: each raise is one step, and so is each SKU examined while
    // lowering, even when it is skipped.
    int steps = 0;
    while (S != u) {
        int before = steps;
        if (steps >= 10 * L) break;
        // The sweep starts at the end of the list, where the smallest share or cost difference
        // sits, and stops as soon as the sum reaches u.
        for (int i = n - 1; i >= 0 && S != u; --i) {
            best_pack_sku_info *x = list[i];
            double need = x->store_sku_delivery->need;
            if (S < u) {
                if (x->chosen_count == 0 && !x->store_sku_delivery->requested) continue;
                x->chosen_count = x->ceil_count;
                x->chosen_cost = x->cost_ceil;
                set_ceil(h, x, x->ceil_count + 1, m, need);
                S += 1;
                ++steps;
            } else {
                ++steps;
                // While over, a SKU at zero is not lowered, nor one at floor 0 that has a minimum
                // or reaches the threshold, so such SKUs are not taken to 0.
                if (x->at_zero == 1 || (x->floor_count == 0 && (x->has_min == 1 || x->target >= threshold))) continue;
                x->chosen_count = x->floor_count;
                x->chosen_cost = x->cost_floor;
                S -= 1;
                if (x->chosen_count == 0) {
                    x->at_zero = 1;
                } else {
                    set_floor(h, x, x->floor_count - 1, m, need);
                    set_ceil(h, x, x->ceil_count - 1, m, need);
                }
            }
        }
        /* Short of units with nothing that may be raised (every SKU at 0 is
         * one the store did not ask for): no sweep would ever count a step. */
        if (steps == before) break;
    }
    if (S != u) {
        free_infos(h, list, n);
        DELETE_ARRAY_LIST(infos.items);
        return nullptr;
    }

    double total = 0.0;
    for (int i = 0; i < n; ++i) total += list[i]->chosen_cost;
    pack *p = pack_from_infos(h, list, n, u);
    *cost = total;
    free_infos(h, list, n);
    DELETE_ARRAY_LIST(infos.items);
    return p;
}

pack *pack_rec_heuristic_best_pack_wrapper(pack_rec_heuristic *h, store_delivery *, store_sku_delivery **W, int L,
                                           int u, double *cost, int has_min)
{
    *cost = 0.0;
    if (u == 0) return nullptr;
    // Need 25 with u = 6 gives x = 4.17, so builds at 4 and 5 inners; with no positive need but a
    // minimum, x is taken as 1.
    double x = positive_need(W, L) / u;
    if (x == 0.0 && has_min == 1) x = 1.0;

    pack *pf = nullptr, *pc = nullptr;
    double cf = 0.0, cc = 0.0;
    int lo = whole(std::floor(x));
    // A floor of 0 inners is not built; when x is whole both builds use the same m but each draws
    // its own coin, so their packs may differ.
    if (lo > 0) pf = pack_rec_heuristic_build_best_pack(h, lo, W, L, u, &cf);
    int mc = whole(std::ceil(x));
    if (mc < 1 && has_min == 1) mc = 1;
    pc = pack_rec_heuristic_build_best_pack(h, mc, W, L, u, &cc);

    if (!pc) {
        *cost = pf ? cf : 0.0;
        return pf;
    }
    if (pf && cc > cf) {
        // Both builds can return the same registered pack, so the loser is dropped only when it is
        // a different pack.
        if (pc != pf) drop_unless_registered(h, pc, u);
        *cost = cf;
        return pf;
    }
    /* Equal costs go to the ceiling pack. */
    if (pf && pf != pc) drop_unless_registered(h, pf, u);
    *cost = cc;
    return pc;
}

/* ---- the complementary pack of a prior pack ---- */

/* The first choice of a count for the need the prior pack leaves; the
 * neighbours of a count are priced against the full need. */
static void first_choice_given_prior(pack_rec_heuristic *h, best_pack_sku_info *x, int g, double threshold)
{
    double need = x->store_sku_delivery->need;
    if (x->cost_ceil <= x->cost_floor) {
        choose_ceil(h, x, g, need);
    } else if (x->has_min != 1) {
        if (x->target < threshold || x->floor_count != 0)
            choose_floor(h, x, g, need);
        else
            choose_ceil(h, x, g, need);
    } else if (x->floor_count != 0) {
        choose_floor(h, x, g, need);
    } else if (x->covered_by_prior == 0 || x->target >= threshold) {
        // A minimum SKU at floor 0 is lifted unless the prior pack already supplies it and its
        // target is below the threshold; then it stays at 0 at the floor's cost, and at_zero keeps
        // the repair from lowering it.
        choose_ceil(h, x, g, need);
    } else {
        x->chosen_count = 0;
        x->chosen_cost = x->cost_floor;
        x->at_zero = 1;
    }
}

// True when the chosen counts rebuild the prior pack: the same number Z of SKUs with units, each
// prior SKU found with the same count.
static int is_prior_again(pack *prior, best_pack_sku_info **infos, int n, int Z)
{
    if (Z != prior->pack_skus_size) return 0;
    for (int32_t j = 0; j < prior->pack_skus_size; ++j) {
        pack_sku *ps = GET_ARRAY_LIST(prior->pack_skus, pack_sku *, j);
        int found = 0;
        for (int i = 0; i < n && !found; ++i)
            found = infos[i]->store_sku_delivery->sku == ps->sku && infos[i]->chosen_count == ps->count;
        if (!found) return 0;
    }
    return 1;
}

// A prior with 2 units of A and 3 of B against needs A = 9 and B = 7 gives parts 4 and 2, so K = 2
// and k = 0 and 1 are sought.
int64_t pack_rec_heuristic_prior_inner_counts(pack *prior, store_sku_delivery **E, int n)
{
    int held = 0;
    int64_t K = INT64_MAX;
    for (int i = 0; i < n; ++i) {
        int q = pack_get_qty_by_sku(prior, E[i]->sku);
        if (q <= 0) continue;
        held = 1;
        int64_t part = whole64(E[i]->need / q);
        if (part < K) K = part;
    }
    // A held SKU with negative need makes K negative, and then no count is sought.
    if (!held || K < 0) return 0;
    /* A SKU the prior pack holds has less need than one inner of it: the
     * count of none is still weighed. */
    return K == 0 ? 1 : K;
}

int64_t pack_rec_heuristic_prior_inner_step(int64_t counts)
{
    // Ceiling division: 25000 counts give step 3, so k = 0, 3, ..., 24999 is 8334 builds.
    if (counts <= PRIOR_INNER_COUNT_LIMIT) return 1;
    return (counts + PRIOR_INNER_COUNT_LIMIT - 1) / PRIOR_INNER_COUNT_LIMIT;
}

pack *pack_rec_heuristic_build_best_pack_given_prior(pack_rec_heuristic *h, int m, store_sku_delivery **E, int n,
                                                     int u, double *cost, pack *prior)
{
    int all_skus = request_get_include_all_skus(h->request) == 1;
    double threshold = include_threshold(h);
    // Drawn before the early return, so every call advances the stream once.
    int by_share = pack_rec_heuristic_flip_coin(h);
    array_list_compare_fn sort_fn = by_share ? sort_elem_fn_sku_infos_by_need : sort_elem_fn_sku_infos_by_cost_diff;
    // Costs use g inners per store: m = 5 gives 4, while m = 2 or less gives 1.
    int g = m - 1 >= 2 ? m - 1 : 1;
    *cost = 0.0;
    if (n <= 0 || u <= 0) return nullptr;

    pool_handle pool = h->pool;
    // by_e keeps the infos in the caller's order for the first choices, and q each SKU's units in
    // the prior pack.
    best_pack_sku_info **by_e =
        static_cast<best_pack_sku_info **>(BASE_MALLOC(pool, sizeof(best_pack_sku_info *) * static_cast<uint64_t>(n)));
    int *q = static_cast<int *>(BASE_MALLOC(pool, sizeof(int) * static_cast<uint64_t>(n)));
    /* The repair sorts this list; first choices go in the caller's order. */
    array_list work{};
    NEW_ARRAY_LIST(work.items, n, best_pack_sku_info *, 0, pool);

    for (int i = 0; i < n; ++i) {
        store_sku_delivery *e = E[i];
        q[i] = pack_get_qty_by_sku(prior, e->sku);
        best_pack_sku_info *x = best_pack_sku_info_new(h);
        x->store_sku_delivery = e;
        x->has_min = sku_info_has_min(e);
        by_e[i] = x;
        ADD_ARRAY_LIST(work.items, x);
    }
    int64_t K = pack_rec_heuristic_prior_inner_counts(prior, E, n);
    int64_t step = pack_rec_heuristic_prior_inner_step(K);

    pack *best = nullptr;
    double best_cost = 0.0;
    double P = positive_need(E, n);
    for (int64_t k = 0; k < K; k += step) {
        double Y = 0.0;
        // Y is what k prior inners supply, R = P - Y the need left; with A×2, B×3, needs A 9, B 7,
        // C 4 and k = 1, Y = 5 and R = 15.
        for (int i = 0; i < n; ++i) Y += static_cast<double>(q[i]) * k;
        double R = P - Y;
        for (int i = 0; i < n; ++i) {
            best_pack_sku_info *x = by_e[i];
            store_sku_delivery *e = x->store_sku_delivery;
            double y = static_cast<double>(q[i]) * k;
            double share;
            // In that example A gets 7/15, B and C 4/15 each, so u = 4 gives targets 1.87, 1.07
            // and 1.07; with nothing left the split is 1/n.
            if (e->need > 0.0 && R > 0.0)
                share = (e->need - y) / R;
            else if (R == 0.0)
                share = 1.0 / n;
            else
                share = 0.0;
            if (share < 0.0) share = 0.0;
            // The 0.001 share for a minimum SKU without need applies only when the prior does not
            // supply it at this k.
            if (share <= 0.0 && ((all_skus && e->requested) || (e->need <= 0.0 && e->order_min > 0 && y <= 0.0)))
                share = 0.001;
            x->share = share;
            x->target = share * u;
            x->chosen_count = 0;
            x->chosen_cost = 0.0;
            x->at_zero = 0;
            set_floor(h, x, whole(std::floor(x->target)), g, e->need - y);
            set_ceil(h, x, whole(std::ceil(x->target)), g, e->need - y);
            x->cost_diff = std::fabs(x->cost_ceil - x->cost_floor);
            x->covered_by_prior = y > 0.0;
        }

        int64_t S = 0;
        int Z = 0;
        double TC = 0.0;
        for (int i = 0; i < n; ++i) {
            best_pack_sku_info *x = by_e[i];
            first_choice_given_prior(h, x, g, threshold);
            S += x->chosen_count;
            TC += x->chosen_cost;
            if (x->chosen_count > 0) ++Z;
        }

        best_pack_sku_info **list = static_cast<best_pack_sku_info **>(work.items);
        int64_t prev = 0;
        while (S != u) {
            /* A sweep that moved nothing would move nothing again. */
            if (S == prev) break;
            prev = S;
            // Re-sorted every sweep, because raises and lowers refresh cost_diff.
            SORT_ARRAY_LIST(work.items, sort_fn);
            for (int j = n - 1; j >= 0 && S != u; --j) {
                best_pack_sku_info *x = list[j];
                store_sku_delivery *e = x->store_sku_delivery;
                if (S < u) {
                    if (x->chosen_count == 0 && !e->requested) continue;
                    if (x->chosen_count == 0) ++Z;
                    double old = x->chosen_cost;
                    x->chosen_count = x->ceil_count;
                    x->chosen_cost = x->cost_ceil;
                    TC += x->chosen_cost - old;
                    // The neighbours shift up with the raise; the new ceiling is priced against
                    // the full need and cost_diff refreshed for the next sort.
                    x->cost_floor = x->chosen_cost;
                    x->floor_count += 1;
                    set_ceil(h, x, x->ceil_count + 1, g, e->need);
                    x->cost_diff = std::fabs(x->cost_ceil - x->cost_floor);
                    S += 1;
                } else {
                    if (x->at_zero == 1) continue;
                    // Lowering follows the first-choice rules, so a SKU the first choice lifted
                    // off 0 for its minimum or the threshold is not dropped back.
                    int lower;
                    if (x->has_min != 1)
                        lower = x->target < threshold || x->floor_count != 0;
                    else
                        lower = x->floor_count != 0 || (x->covered_by_prior == 1 && x->target < threshold);
                    if (!lower) continue;
                    double old = x->chosen_cost;
                    x->chosen_count = x->floor_count;
                    x->chosen_cost = x->cost_floor;
                    TC += x->chosen_cost - old;
                    S -= 1;
                    if (x->chosen_count == 0) {
                        --Z;
                        x->at_zero = 1;
                    } else {
                        // R × share equals need - y for a SKU with positive need and an unclamped
                        // share.
                        double left = R * x->share;
                        set_floor(h, x, x->floor_count - 1, g, left);
                        set_ceil(h, x, x->ceil_count - 1, g, left);
                        x->cost_diff = std::fabs(x->cost_ceil - x->cost_floor);
                    }
                }
            }
        }
        if (S != u) continue;
        // A later k must beat the best by more than 0.0001, so near-ties keep the earlier k.
        if (best && TC >= best_cost - 0.0001) continue;
        if (is_prior_again(prior, list, n, Z)) continue;
        pack *p = pack_rec_heuristic_get_identical_pack_by_skus(h, u, Z, list, n);
        if (!p) p = pack_from_infos(h, list, n, u);
        if (best && best != p) drop_unless_registered(h, best, u);
        best = p;
        best_cost = TC;
    }

    *cost = best ? best_cost : 0.0;
    free_infos(h, by_e, n);
    DELETE_ARRAY_LIST(work.items);
    BASE_FREE(pool, q, sizeof(int) * static_cast<uint64_t>(n));
    BASE_FREE(pool, by_e, sizeof(best_pack_sku_info *) * static_cast<uint64_t>(n));
    return best;
}

pack *pack_rec_heuristic_complementary_pack_wrapper(pack_rec_heuristic *h, store_delivery *, store_sku_delivery **E,
                                                    int n, int u, double *cost, pack *prior)
{
    *cost = 0.0;
    if (u == 0) return nullptr;
    int64_t counts = pack_rec_heuristic_prior_inner_counts(prior, E, n);
    // Counts above the limit need a SKU the prior holds, so E[0] exists; the last value is the
    // counts each build seeks, e.g. 8334 for 25000.
    if (counts > PRIOR_INNER_COUNT_LIMIT) {
        /* Both builds below step alike; one word for the two. */
        int64_t step = pack_rec_heuristic_prior_inner_step(counts);
        store_sku_delivery *e = E[0];
        log_detailed_message(h->request->error_handler, 367, e->sku->style ? e->sku->style->product : nullptr,
                             e->store->geo, e->delivery, MSG_WARNING,
                             {store_get_geo_id(e->store), e->delivery->id, u, pack_get_id(prior),
                              static_cast<long long>(counts), static_cast<long long>(step),
                              static_cast<long long>((counts + step - 1) / step)});
    }
    double x = positive_need(E, n) / u;
    pack *pf = nullptr, *pc = nullptr;
    double cf = 0.0, cc = 0.0;
    int lo = whole(std::floor(x));
    if (lo > 0) pf = pack_rec_heuristic_build_best_pack_given_prior(h, lo, E, n, u, &cf, prior);
    // Runs even when x rounds up to 0; g then becomes 1 inside the build.
    pc = pack_rec_heuristic_build_best_pack_given_prior(h, whole(std::ceil(x)), E, n, u, &cc, prior);
    if (!pc) {
        *cost = pf ? cf : 0.0;
        return pf;
    }
    /* The floor pack wins only when it is strictly cheaper. */
    if (pf && cf < cc) {
        if (pc != pf) drop_unless_registered(h, pc, u);
        *cost = cf;
        return pf;
    }
    // Ties and a missing floor pack go to the ceiling pack.
    if (pf && pf != pc) drop_unless_registered(h, pf, u);
    *cost = cc;
    return pc;
}
