/*
 * Order limits rounded to what the packs of a delivery can supply.
 *
 * A solver can only order whole inners (at a store) and whole outers (in
 * total), so a limit that no combination of the offered packs can hit
 * exactly would leave a solve infeasible or let it miss a minimum by a few
 * units. Minimums are rounded up and maximums down to the greatest common
 * divisor of the pack contents; each change is reported as a warning, and
 * a pair that the rounding makes contradictory as a fatal message.
 */
#ifndef ZDL_ORDER_LIMITS_H
#define ZDL_ORDER_LIMITS_H

#include <cstdint>

struct request;
struct delivery;

/* Runs every step below in order, then the feasibility checks; ends
 * through the fatal stop after a step that logged a fatal message. */
void adjust_constraints_prior_to_optimization(request *r, delivery *d, int algo);

/* Store SKU minimums to multiples of the SKU's units per inner. */
void adjust_sskud_order_min_for_gcd(request *r, delivery *d);
/* Algorithm code 1 only: minimums raised to the store SKU minimums below. */
void increase_ssd_min_based_on_sskud_min(request *r, delivery *d);
void increase_style_del_min_based_on_sskud_min(request *r, delivery *d);
void increase_sku_del_min_based_on_sskud_min(request *r, delivery *d);
/* Store-style limits to multiples of the style's units per inner. */
void adjust_ssd_order_min_max_for_gcd(request *r, delivery *d);
/* Style and SKU totals to multiples of their units per outer. */
void adjust_total_order_min_max_for_gcd(request *r, delivery *d);

/*
 * Rounding one limit to a divisor g (> 1) and smallest content s: a
 * minimum goes up to a multiple of g and a positive one at least to s; a
 * maximum goes down to a multiple of g. -1 (none) never changes. *changed
 * is set to 1 when the value changed and left alone otherwise.
 */
int32_t order_limit_round_min(int32_t m, int32_t g, int32_t s, int *changed);
int32_t order_limit_round_max(int32_t m, int32_t g, int *changed);

#endif
