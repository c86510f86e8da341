/*
 * Costing a pack set at a cluster store delivery by store delivery: the
 * purchase-order heuristic's store local search runs on the packs, SKUs no
 * pack can supply and broken order limits raise the figure, and the result
 * is cached per store delivery and pack set so that a set is searched at
 * most once per store delivery while the cluster lives (also across
 * merges). The cluster also keeps the inners ordered per pack of its latest
 * costing, which the selection tests against the recommended-pack order
 * minimum.
 */
#ifndef ZDL_PACK_STORE_COST_H
#define ZDL_PACK_STORE_COST_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct cluster;
struct delivery;
struct pack;
struct pack_rec_heuristic;
struct store_delivery;

/* Status of a costing where the search kept the limits but a SKU with an
 * order minimum cannot be supplied by any pack of the set. */
#define PACK_STORE_COST_UNSUPPLIED_MIN (-2)

/* One pack set costed at one store delivery; lives in the run's pool. */
struct pack_store_cost {
    ARRAY_LIST_FIELDS(packs);        /* the pack set, in the order given */
    struct store_delivery *store_delivery;
    double cost;                     /* -1.0 until set */
    HASH_MAP_FIELDS(pack_inners);    /* pack -> inners ordered by the search (the int in the value) */
    int32_t status;                  /* the search's status, or PACK_STORE_COST_UNSUPPLIED_MIN */
    double unsat_need;               /* need of requested SKUs left without units */
};

/* The cost of the pack set at c's store deliveries of the delivery; -1.0
 * for an empty set (unsat_out untouched), 0.0 when none lies in the
 * delivery. unsat_out (may be null) gets the summed unsatisfied need. */
double cluster_eval_cost_for_packs(struct cluster *c, array_list *packs, struct delivery *d, double *unsat_out);

pack_store_cost *pack_store_cost_new(struct pack_rec_heuristic *h, struct store_delivery *sd);
/* The first cached record of the store delivery whose set equals the list
 * as a set (by pointer); null when none. */
pack_store_cost *cluster_get_pack_store_cost(struct cluster *c, struct store_delivery *sd, array_list *packs);
/* A new record holding a copy of the list, appended to the store
 * delivery's cache. */
pack_store_cost *cluster_add_pack_store_cost(struct cluster *c, struct store_delivery *sd, array_list *packs);

/* Adds the record's inners per pack to the cluster's counts. */
void cluster_update_pack_order_quantities(struct cluster *c, pack_store_cost *r);
void cluster_clear_pack_quantities(struct cluster *c);
/* Inners of the pack in the cluster's counts; 0 when it has none. */
int cluster_get_pack_order_qty(struct cluster *c, struct pack *p);
/* Adds n inners to the pack's count in the cluster. */
void cluster_add_pack_order_qty(struct cluster *c, struct pack *p, int n);
/* Drops every cached record whose set holds the pack; a store delivery
 * left without records loses its entry. */
void cluster_remove_pack_store_costs(struct cluster *c, struct pack *p);

#endif
