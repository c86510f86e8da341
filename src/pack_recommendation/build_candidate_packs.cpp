/*
 * Finds candidate recommended packs for one store delivery. The SKUs are ordered by need,
 * ascending or descending by a coin from the run's stream, and for each allowed inner size every
 * contiguous window goes through pack_rec_heuristic_best_pack_wrapper. Packs are scored by cost
 * per SKU plus a term for the need they leave out, and the lowest score is appended and
 * registered. Every pack then in the list serves as the prior of a complementary pack for the same
 * size.
 */
#include "build_candidate_packs.h"

#include <cmath>
#include <limits>

#include "base.h"
#include "best_pack.h"
#include "delivery.h"
#include "delivery_type.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store_sku_delivery.h"

// 1 when the uniform draw is below 0.5; the assert stops the run when the stream gives no draw.
int pack_rec_heuristic_flip_coin(pack_rec_heuristic *h)
{
    /* Every draw decides packs; a coin the run's stream did not give would
     * recommend packs that no other run of the request gives. */
    double r = 0.0;
    int drawn = host_random_uniform(h->random_stream, &r);
    ZDL_ASSERT(drawn == 0);
    return r < 0.5;
}

/* Three-way on needs: -1 when the first comes first; a difference that is
 * not a number counts as 1, so such an element never moves ahead. */
static int order_desc(double x, double y)
{
    double diff = y - x;
    if (diff < 0.0) return -1;
    if (diff == 0.0) return 0;
    return 1;
}

static int order_asc(double x, double y)
{
    double diff = x - y;
    if (diff < 0.0) return -1;
    if (diff == 0.0) return 0;
    return 1;
}

int sort_elem_fn_skus_by_need_desc(const void *a, const void *b)
{
    return order_desc(static_cast<const store_sku_delivery *>(a)->need,
                      static_cast<const store_sku_delivery *>(b)->need);
}

int sort_elem_fn_skus_by_need_asc(const void *a, const void *b)
{
    return order_asc(static_cast<const store_sku_delivery *>(a)->need,
                     static_cast<const store_sku_delivery *>(b)->need);
}

// U = 120, budget 4 and 2 of 8 SKUs left out give 120 / 4 × 0.25 = 7.5.
double pack_rec_uncovered_term(double uncovered_cost, int budget, int left_out, int n)
{
    if (n <= 0 || left_out <= 0) return 0.0;
    double weight = static_cast<double>(left_out) / n;
    /* Without a budget of packs nothing left out can be made up later: a
     * window that leaves need uncovered is never preferred, and one that
     * leaves none costs nothing here. */
    if (budget == 0) return uncovered_cost > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return uncovered_cost / budget * weight;
}

/* The SKU's order minimum anywhere in the run's delivery type. */
static int sku_has_type_min(pack_rec_heuristic *h, sku *k)
{
    delivery_type *t = h->delivery_type;
    for (int32_t i = 0; t && i < t->deliveries_size; ++i) {
        sku_delivery *kd = sku_get_delivery(k, GET_ARRAY_LIST(t->deliveries, delivery *, i));
        if (kd && kd->order_min > 0) return 1;
    }
    return 0;
}

static double uncovered_cost(pack_rec_heuristic *h, pack *p, store_sku_delivery **E, int n)
{
    options *o = h->request->options;
    double U = 0.0;
    for (int i = 0; i < n; ++i) {
        store_sku_delivery *e = E[i];
        if (pack_get_sku(p, e->sku)) continue;
        // Each left-out SKU adds what 0 units cost against its need, tripled with a minimum, so c
        // = 10 adds 30; a minimum SKU with no need and no positive cost counts its store order
        // minimum instead.
        int f = e->order_min > 0 || sku_has_type_min(h, e->sku);
        double c = store_sku_deliv_calc_cost(e, 0, e->need, o->mismatch_penalty_factor, o->over_penalty_factor,
                                             o->under_penalty_factor);
        if (e->need <= 0.0 && f && c <= 0.0) c = e->order_min;
        U += c + 2 * f * c;
    }
    return U;
}

static int min_outside_window(store_sku_delivery **E, int n, int s, int L)
{
    for (int i = 0; i < n; ++i)
        if ((i < s || i >= s + L) && E[i]->order_min > 0) return 1;
    return 0;
}

static int list_has(array_list *list, pack *p)
{
    for (int32_t i = 0; i < list->items_size; ++i)
        if (GET_ARRAY_LIST(list->items, pack *, i) == p) return 1;
    return 0;
}

void pack_rec_heuristic_build_candidate_packs(pack_rec_heuristic *h, store_delivery *sd, store_sku_delivery **E, int n,
                                              array_list *out, int has_min)
{
    request *r = h->request;
    /* The draw comes first, so that every call advances the stream once
     * whatever it returns. */
    if (pack_rec_heuristic_flip_coin(h)) {
        if (trace) xpslog("        Find Best Packs (Asc)");
        sort_ordered_array(E, n, sizeof(store_sku_delivery *), 0, sort_elem_fn_skus_by_need_asc);
    } else {
        if (trace) xpslog("        Find Best Packs (Desc)");
        sort_ordered_array(E, n, sizeof(store_sku_delivery *), 0, sort_elem_fn_skus_by_need_desc);
    }

    int B;
    // The budget is num_pack_rec_max when 1 or more, else num_total_pack_max when 0 or more;
    // failing both, a num_pack_rec_max of exactly 0 ends the call and any other value leaves B at
    // 0.
    if (h->num_pack_rec_max >= 1)
        B = h->num_pack_rec_max;
    else if (h->num_total_pack_max >= 0)
        B = h->num_total_pack_max;
    else if (h->num_pack_rec_max == 0)
        return;
    else
        B = 0;

    pack_rec_delivery *ref = h->ref_prd;
    // With n = 10, quarter is 2: inner sizes of 2 or less, and windows of 2 SKUs or fewer, are
    // never tried.
    int quarter = n / 4;
    for (int32_t ui = ref->units_per_inner_size - 1; ui >= 0; --ui) {
        int u = GET_ARRAY_LIST(ref->units_per_inner, int32_t, ui);
        if (trace) xpslog("            Creating Packs for Unit Count = %d", u);
        // Also skipped: single-unit inners, and with break packs any inner larger than the outer
        // maximum.
        if ((ref->break_packs == 1 && u > ref->units_per_outer_max) || u == 1 || u <= quarter) continue;
        // Including all SKUs, when they fit in one inner, allows only the window of every SKU.
        int all_skus = request_get_include_all_skus(r) == 1 && n <= u;
        pack *best = nullptr;
        double best_score = 0.0;
        for (int s = 0; s < n; ++s) {
            for (int L = 1; L <= u && s + L <= n; ++L) {
                if (L <= quarter) continue;
                if (all_skus && L < n) continue;
                // With a budget of one pack and forced minimums, a window must hold every SKU with
                // a store minimum.
                if (B == 1 && r->options->force_min_sku_store_packs == 1 && min_outside_window(E, n, s, L)) continue;
                double cost = 0.0;
                pack *p = pack_rec_heuristic_best_pack_wrapper(h, sd, E + s, L, u, &cost, has_min);
                if (!p) continue;
                int k = p->pack_skus_size;
                // The uncovered term counts only when the pack leaves some of the n SKUs out.
                double U = k >= n ? 0.0 : uncovered_cost(h, p, E, n);
                double score = cost / L + pack_rec_uncovered_term(U, B, n - k, n);
                if (!best || score <= best_score) {
                    /* Later windows win ties. */
                    if (best && best != p && !pack_rec_heuristic_has_rec_pack(h, best, u))
                        pack_rec_heuristic_discard_pack(best);
                    best = p;
                    best_score = score;
                } else if (p != best && !pack_rec_heuristic_has_rec_pack(h, p, u)) {
                    pack_rec_heuristic_discard_pack(p);
                }
            }
        }
        if (!best) continue;
        ADD_ARRAY_LIST(out->items, best);
        pack_rec_heuristic_add_rec_pack(h, best, u);
        int held = out->items_size;
        // Packs added in this loop are not priors in this round.
        for (int32_t i = 0; i < held; ++i) {
            pack *q = GET_ARRAY_LIST(out->items, pack *, i);
            double cost = 0.0;
            pack *c = pack_rec_heuristic_complementary_pack_wrapper(h, sd, E, n, u, &cost, q);
            // Skipped when it is already listed, as when an identical registered pack comes back.
            if (c && !list_has(out, c)) {
                ADD_ARRAY_LIST(out->items, c);
                pack_rec_heuristic_add_rec_pack(h, c, u);
            }
        }
    }
}
