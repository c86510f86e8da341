/*
 * The purchase-order heuristic over one optimization unit (scenarios 0 and
 * 1): per DC, the stores choose packs and the DC's totals are rounded to
 * whole outers; over the unit, the order limits are enforced and repaired
 * and bulk inners give way to prepacks where that is exact.
 *
 * Besides the run driver, pack recommendation calls it on the temporary
 * units of its clusters, with or without the repair step.
 */
#ifndef ZDL_PURCHASE_ORDER_WORKFLOW_H
#define ZDL_PURCHASE_ORDER_WORKFLOW_H

struct optimization_unit;

/* Returns the unit's running cost after the solve; the solution stays in the
 * model as store and DC orders out. */
double solve_po_opt_unit(struct optimization_unit *unit, int rebuild_and_repair, int allow_additional_repair_step);

#endif
