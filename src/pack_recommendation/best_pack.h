/*
 * The best prepack of a window of a store's SKUs for one inner size, and
 * the complementary pack for the need a prior pack leaves. Counts start
 * from need shares taken to whole units, are chosen by the cost of the
 * resulting quantities at the store, and are repaired until they add up
 * to the inner size.
 */
#ifndef ZDL_BEST_PACK_H
#define ZDL_BEST_PACK_H

#include <cstdint>

struct pack;
struct pack_rec_heuristic;
struct store_sku_delivery;

/* One SKU while one pack is built. */
struct best_pack_sku_info {
    struct store_sku_delivery *store_sku_delivery;
    double share;       /* the SKU's share of the need */
    double cost_floor;  /* cost at floor_count */
    double cost_ceil;   /* cost at ceil_count */
    double cost_diff;   /* |cost_ceil - cost_floor| */
    double target;      /* share x units per inner */
    int32_t floor_count;
    int32_t ceil_count;
    int16_t at_zero;    /* the chosen count is 0 and stays there */
    int32_t chosen_count;
    double chosen_cost;
    int32_t has_min;    /* an order minimum at the store or for the SKU in the delivery */
    int32_t covered_by_prior;
};

best_pack_sku_info *best_pack_sku_info_new(pack_rec_heuristic *h);

/* A pack of u units per inner for the window's L SKUs, costed for m inners
 * per store; none when the counts cannot be made to add up to u. */
struct pack *pack_rec_heuristic_build_best_pack(pack_rec_heuristic *h, int m, struct store_sku_delivery **window, int L,
                                                int u, double *cost);
/* How many inner counts of the prior pack the complementary pack is sought
 * at: k = 0, 1, ... below the first count at which the prior pack alone
 * would cover the need of a SKU it holds (at least the count 0); 0 when the
 * prior pack holds none of the SKUs. */
int64_t pack_rec_heuristic_prior_inner_counts(struct pack *prior, struct store_sku_delivery **skus, int n);

/* A need of millions of units would have the complementary pack sought at
 * millions of inner counts of the prior pack, a pack build each. Beyond this
 * many counts the search takes every step-th count across the same range
 * instead of each one (message 367), so that it ends in a bounded number of
 * builds whatever the need. */
#define PRIOR_INNER_COUNT_LIMIT 10000
/* The step between the inner counts sought: 1 up to the limit, else the
 * least step that keeps the counts sought within it. */
int64_t pack_rec_heuristic_prior_inner_step(int64_t counts);

/* The cheapest pack of u units per inner for the need the prior pack leaves
 * over its possible inner counts; none when no such pack differs from it. */
struct pack *pack_rec_heuristic_build_best_pack_given_prior(pack_rec_heuristic *h, int m, struct store_sku_delivery **skus,
                                                            int n, int u, double *cost, struct pack *prior);
/* The first registered recommended pack of u units and k SKUs whose every
 * count equals the chosen count of the same SKU among the infos. */
struct pack *pack_rec_heuristic_get_identical_pack_by_skus(pack_rec_heuristic *h, int u, int k,
                                                           best_pack_sku_info **infos, int n);

/* Deletes a candidate pack that lost; one never offered anywhere only
 * gives its lists back. */
void pack_rec_heuristic_discard_pack(struct pack *p);

/* Orderings of the infos, largest first: by need share and by cost
 * difference (key of an element, two keys, two elements). */
const void *key_fn_sku_infos_by_need(const void *element);
int sort_key_fn_sku_infos_by_need(const void *a, const void *b);
int sort_elem_fn_sku_infos_by_need(const void *a, const void *b);
const void *key_fn_sku_infos_by_cost_diff(const void *element);
int sort_key_fn_sku_infos_by_cost_diff(const void *a, const void *b);
int sort_elem_fn_sku_infos_by_cost_diff(const void *a, const void *b);

#endif
