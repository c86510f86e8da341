/*
 * Candidate recommended packs for one store delivery (or one attribute-value
 * group of it): per allowed inner size the best prepack over a window of the
 * store's SKUs, then complementary packs. A coin from the run's random
 * stream chooses the SKU order; every call draws exactly once.
 */
#ifndef ZDL_BUILD_CANDIDATE_PACKS_H
#define ZDL_BUILD_CANDIDATE_PACKS_H

#include "array_list.h"

struct pack;
struct pack_rec_heuristic;
struct store_delivery;
struct store_sku_delivery;

/* Sorts sskuds in place by need (ascending or descending by the coin) and
 * appends the candidate packs of the store delivery to `out`, registering
 * each with the run. */
void pack_rec_heuristic_build_candidate_packs(pack_rec_heuristic *h, store_delivery *sd, store_sku_delivery **sskuds,
                                              int n, array_list *out, int has_min);
/* The run's coin: 1 for the first branch (a draw below 0.5), else 0. */
int pack_rec_heuristic_flip_coin(pack_rec_heuristic *h);
/* The term of a window's score for the need a pack leaves uncovered: the
 * uncovered cost spread over the budget of packs, weighted by the share of
 * SKUs left out. */
double pack_rec_uncovered_term(double uncovered_cost, int budget, int left_out, int n);

/* Store-SKU deliveries by need, largest or smallest first. */
int sort_elem_fn_skus_by_need_desc(const void *a, const void *b);
int sort_elem_fn_skus_by_need_asc(const void *a, const void *b);

/* The better of the floor and ceiling packs of a window for inner size u,
 * or none; cost is its cost. */
struct pack *pack_rec_heuristic_best_pack_wrapper(pack_rec_heuristic *h, store_delivery *sd,
                                                  store_sku_delivery **window, int L, int u, double *cost, int has_min);
/* The better of the floor and ceiling complementary packs of inner size u
 * for the prior pack, or none. */
struct pack *pack_rec_heuristic_complementary_pack_wrapper(pack_rec_heuristic *h, store_delivery *sd,
                                                           store_sku_delivery **sskuds, int n, int u, double *cost,
                                                           struct pack *prior);

#endif
