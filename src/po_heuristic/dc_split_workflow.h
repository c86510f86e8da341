/*
 * The DC-split heuristic (scenario 2): the vendor's minimum and maximum
 * outers of a pack bind the sum over all DCs, and each DC only has to order
 * whole outers. Stores choose packs by local search; each pack's total is
 * brought to the vendor's limits and whole outers by single inners at the
 * cheapest stores of the unit; single inners are then traded between DCs
 * until every DC holds whole outers; a repair step ends the solve.
 */
#ifndef ZDL_DC_SPLIT_WORKFLOW_H
#define ZDL_DC_SPLIT_WORKFLOW_H

struct optimization_unit;
struct vendor;
struct pack;

void solve_dc_split_opt_unit(optimization_unit *unit, int allow_additional_repair_step);

/* Brings the pack's total over the unit's DCs to the vendor's limits and to
 * whole outers; also used by the unit solve when packs are recommended.
 * Inners to add that are more units than DC_ROUNDING_MAX_UNITS are not
 * added: the total goes down to whole outers instead (message 383). */
void solve_dc_split_vendor(vendor *v, optimization_unit *unit, pack *p);

/* Adds (n > 0) or removes (n < 0) |n| inners of the pack at the cheapest
 * stores of the unit; the caller keeps additions within
 * DC_ROUNDING_MAX_UNITS (solve_dc_split_vendor). */
void solve_dc_split_add_inner_packs(optimization_unit *unit, pack *p, int n);

/* Trades single inners of the pack between DCs so that their loose inners
 * make whole outers; the second form may open an outer at a donor DC. */
void solve_dc_split_adjust_dc_packs(optimization_unit *unit, pack *p);
void solve_dc_split_adjust_dc_packs_allow_open_outer(optimization_unit *unit, pack *p);

#endif
