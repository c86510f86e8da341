/*
 * Tests of a solved result against the limits it had to respect. The silent
 * unit test tells the solve dispatch whether the heuristic's answer can
 * stand; the delivery test tells the planner every limit the delivery's
 * result misses.
 */
#ifndef ZDL_RESULT_FEASIBILITY_H
#define ZDL_RESULT_FEASIBILITY_H

struct request;
struct delivery;
struct optimization_unit;

/* 1 when the unit's orders out respect stock, order-in, pack-type,
 * store-style, style and SKU limits; 0 at the first that fails. Logs
 * nothing and changes nothing. */
int is_result_feasible(request *r, optimization_unit *unit);

/* Logs a warning for every limit the delivery's result misses (fatal 698 or
 * 699 for a store SKU minimum missed under MUST_MEET_SKU_MIN 1). */
void is_delivery_result_feasible(request *r, delivery *d);

#endif
