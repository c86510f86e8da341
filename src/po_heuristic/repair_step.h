/*
 * The repair step of the purchase-order heuristic: once every store has its
 * packs and every DC whole outers, it repairs store style, SKU-minimum and
 * pack-type limits one inner at a time, re-runs the unit-wide enforcement
 * when a repair broke a unit limit that other packs can make up for, trades
 * single inners between stores of one DC (swaps) and, when asked, improves
 * stores with one-inner packs.
 */
#ifndef ZDL_REPAIR_STEP_H
#define ZDL_REPAIR_STEP_H

struct optimization_unit;
struct store_delivery;
struct dc_delivery;
struct pack;

/* Repair steps run in the current unit solve; the unit solve and the DC
 * split set it to 0, every repair step adds 1, and a step calls itself again
 * only while it is below REPAIR_STEP_MAX_CALLS. */
extern int repair_counter;
#define REPAIR_STEP_MAX_CALLS 5

void solve_po_repair_step(optimization_unit *unit, int allow_additional_repair_step);

/* Whether a donor (taking one inner away) and a receiver (getting one) are
 * traded: a mending side always trades; otherwise only when cost swaps are
 * allowed and the pair lowers the cost by more than the tolerance. */
int po_repair_is_swap(double donor_change, int donor_corrects, double receiver_change, int receiver_corrects,
                      int cost_swaps_allowed);

/* Shared by the repair step and its DC-split variant: moves d = +1 or -1
 * inner of the pack at the store and at the DC delivery, then rounds the DC
 * back to whole outers at its stores. */
void po_repair_single_inner_move(optimization_unit *unit, dc_delivery *dcd, store_delivery *sd, pack *p, int d);

#endif
