/*
 * A DC orders from its vendor in whole outers within the limits of its DC
 * order in, while the stores choose inners freely: rounding moves inners at
 * the stores where that costs least until the DC's totals are whole outers.
 */
#ifndef ZDL_DC_DELIVERY_ROUNDING_H
#define ZDL_DC_DELIVERY_ROUNDING_H

#include "rounding_leaps.h"

struct optimization_unit;
struct dc_delivery;
struct dc_order_out;

void solve_po_dc_delivery(struct dc_delivery *dcd, struct optimization_unit *unit);

/* The same rounding once the vendor's minimums have been met across the
 * unit's DCs: rounding down stops before it would take the unit's total of
 * a pack below a vendor minimum that the total meets (not in cluster
 * units, which round by cost alone). */
void solve_po_dc_delivery_keeping_vendor_min(struct dc_delivery *dcd, struct optimization_unit *unit);

/* Moves |n| inners of the order out's pack at stores of the DC delivery
 * (added for n > 0, taken away for n < 0) and the DC order out's loose
 * inners with them. Inners to add that are more units than
 * DC_ROUNDING_MAX_UNITS are not added: the DC order's loose inners are
 * taken away instead (message 384). cost_change_out sums the store cost
 * changes; in single moves created_out and corrected_out sum 1 per style
 * order limit, 2 per SKU minimum and 3 per pack-type limit broken or mended
 * (0 in batch moves). */
void solve_po_add_inner_packs(struct optimization_unit *unit, struct dc_delivery *dcd, struct dc_order_out *order,
                              int n, double *cost_change_out, int *created_out, int *corrected_out, int has_limits);

#endif
