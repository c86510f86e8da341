/*
 * What the dispatch does besides run_pack_rec and run_optimization
 * (declared with the other run steps): the MILP status messages, the
 * naming of recommended packs, and the reduction of recommended packs whose
 * minimum orders the unit's order maximum cannot hold.
 */
#ifndef ZDL_OPTIMIZATION_DISPATCH_H
#define ZDL_OPTIMIZATION_DISPATCH_H

struct request;
struct delivery;
struct optimization_unit;
struct pack;

/* The MILP status a solve left, as the numbered message it calls for. */
void check_milp_return_code(int status, request *r);
/* Gives every recommended pack of the run the next name PR<request>_<n>. */
void rename_recommended_packs(request *r);

/* Units the minimum orders of a recommended pack bring in. */
int find_min_sku_count_for_pack(optimization_unit *unit, pack *p);
/* Sum of the unit's style delivery maxima, each as it stands (-1 included). */
int find_order_max_for_delivery(optimization_unit *unit);
/* 1 when the recommended packs' minimum orders exceed a positive maximum
 * and more than one recommended pack is left to drop. */
int check_delivery_constraints(optimization_unit *unit, delivery *d);
int check_rec_against_constraints(optimization_unit *unit);
/* One reduction step; 0 when nothing could be dropped. */
int reduce_rec_packs_for_constraint(optimization_unit *unit);
int remove_infeasible_packs(optimization_unit *unit, int order_max);
void drop_pack_from_delivery(optimization_unit *unit, pack *p);
pack *find_pack_that_violates_sku_min(optimization_unit *unit);
int pack_violates_sku_min(optimization_unit *unit, pack *p);
pack *find_pack_that_covers_sku_min(optimization_unit *unit);
int remove_pack_based_on_need(optimization_unit *unit);
double find_pack_need_delta(optimization_unit *unit, pack *p, int order_min);

#endif
