/*
 * Choosing the packs of one cluster: the pack sets that pass the selection's
 * tests are recorded as pack solutions, and the best recorded set is what
 * the cluster keeps. The helpers here test a kept set against the minimum
 * order per recommended pack, against cheaper recorded sets and against the
 * order minimums of the group's styles and SKUs.
 */
#ifndef ZDL_PACK_SELECTION_H
#define ZDL_PACK_SELECTION_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct cluster;
struct pack;
struct pack_rec_heuristic;
struct sku;
struct style;

/* One recorded selection of a cluster, from the run's pool. */
struct pack_solution {
    struct cluster *cluster;
    ARRAY_LIST_FIELDS(packs);            /* the kept packs when recorded, in kept order */
    ARRAY_LIST_FIELDS(pack_store_costs); /* stays empty */
    double total_cost;                   /* -1.0 until set */
    HASH_MAP_FIELDS(pack_order_mins);    /* pack -> int; only with a minimum order per pack; stays empty */
    double unsat_need;
    double off_by;
    int32_t has_pack_min;
    int32_t number;                      /* its place among the selection's solutions, for log lines */
};

/* A map pack -> inners ordered that belongs to no record: the quantities of
 * the best candidate's costing during one selection. The int is the value
 * itself. */
struct pack_qty_map {
    HASH_MAP_FIELDS(items);
};

pack_solution *pack_solution_new(pack_rec_heuristic *h, cluster *c, array_list *kept, double unsat_need,
                                 double off_by);
void pack_solution_delete(pack_solution *s);
void pack_solution_dump(pack_solution *s);
/* 1 when some recorded solution holds exactly the kept packs. */
int pack_solution_exist(array_list *solutions, array_list *kept);
int pack_solutions_have_pack(array_list *solutions, pack *p);

/* The recommended packs one selection may keep: RMAX over the clusters plus
 * 2, never above RMAX; a run without clusters may keep RMAX. */
int pack_rec_heuristic_get_keep_pack_qty(pack_rec_heuristic *h, int narrow, int rmax);
void pack_rec_heuristic_recalc_best_pack_quantities(pack_qty_map *best_qtys, cluster *c, array_list *subset);
/* The inners ordered of a pack in a quantity map; 0 when absent. */
int pack_qty_map_get(pack_qty_map *m, pack *p);

int pack_rec_heuristic_does_pack_meet_order_min(pack_rec_heuristic *h, int order_min, array_list *kept, cluster *c,
                                                pack_qty_map *best_qtys, array_list *solutions);
int pack_rec_heuristic_solution_cost_improves(double best_cost, pack_rec_heuristic *h, array_list *kept, cluster *c,
                                              array_list *solutions);
int pack_rec_heuristic_needs_pack_to_meet_total_co_constraint(pack_rec_heuristic *h, pack *p, array_list *kept);
int pack_rec_heuristic_get_is_style_covered(array_list *packs, style *st);
int pack_rec_heuristic_get_is_sku_covered(array_list *packs, sku *k);

/* 0 with *prev set at the first other solution that leaves no more need
 * unsatisfied than s; 1 when there is none. */
int pack_rec_heuristic_solution_covers_more_sskuds(pack_rec_heuristic *h, pack_solution *s, array_list *solutions,
                                                   pack_solution **prev);
double pack_rec_heuristic_get_constraint_off_by_diff(pack_rec_heuristic *h, pack_solution *s, pack_solution *prev);

/* 1 when some cluster of the run holds the pack among its candidates. */
int pack_rec_heuristic_is_pack_in_use(pack_rec_heuristic *h, pack *p);

/* The solution a selection keeps among those recorded (none when empty);
 * every other one is deleted and the list emptied. */
pack_solution *pack_solutions_choose_best(array_list *solutions);

#endif
