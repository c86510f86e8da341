/*
 * The single moves of the store search: which pack to add one inner of,
 * which to take one inner away from, and which exchange of inners between
 * two packs is best. Each costs every candidate with the what-ifs, scores
 * what it does to the store's limits and reports the move without making it.
 */
#ifndef ZDL_STORE_MOVE_EVAL_H
#define ZDL_STORE_MOVE_EVAL_H

#include "array_list.h"

struct store_delivery;
struct store_sku_delivery;
struct store_style_delivery;
struct pack;
struct style;

/* A pointer list of packs that raised the cost in this style's search. */
struct po_excluded_packs {
    ARRAY_LIST_FIELDS(packs);
};

struct pack *solve_po_evaluate_add(struct store_delivery *sd, struct pack **packs, int pack_count,
                                   struct store_sku_delivery **sskuds, int sskud_count,
                                   struct store_style_delivery **ssds, double cost, double need, int ssd_count,
                                   double *cost_out, double *evaluations_out, int style_qty, int style_min,
                                   int *violation_out, struct style *st, int bulk_allowed, int *exceeds_out,
                                   po_excluded_packs *add_excluded, int *fixing_out, int *score_out,
                                   int eligibility_check);

struct pack *solve_po_evaluate_remove(struct store_delivery *sd, struct pack **packs, int pack_count,
                                      struct store_sku_delivery **sskuds, int sskud_count,
                                      struct store_style_delivery **ssds, double cost, int ssd_count,
                                      double *cost_out, double *evaluations_out, int style_qty, int style_max,
                                      int *violation_out, struct style *st, int bulk_allowed,
                                      po_excluded_packs *remove_excluded, int *fixing_out, int *score_out);

struct pack *solve_po_evaluate_replace(struct store_delivery *sd, struct pack **packs, int pack_count,
                                       struct store_sku_delivery **sskuds, int sskud_count,
                                       struct store_style_delivery **ssds, double cost, double need,
                                       double style_qty, int ssd_count, double *cost_out, double *evaluations_out,
                                       struct pack **to_pack_out, int *from_count_out, int *to_count_out,
                                       int bulk_allowed, struct style *st, int *score_out);

#endif
