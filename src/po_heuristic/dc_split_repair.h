/*
 * The repair step of the DC split when DC limits are ignored in repair: the
 * unit is repaired as a whole rather than DC by DC, and a swap may move an
 * inner between stores of different DCs, moving one loose inner between the
 * two DCs' orders with it.
 */
#ifndef ZDL_DC_SPLIT_REPAIR_H
#define ZDL_DC_SPLIT_REPAIR_H

struct optimization_unit;
struct store_cost_item;
struct pack;

void solve_po_repair_step_dc_split_changes(optimization_unit *unit, int allow_additional_repair_step);

/* One loose inner of the pack leaves the donor store's DC order and joins
 * the receiver store's DC order (created when missing). */
void solve_po_repair_update_dc_orders_for_swap(optimization_unit *unit, store_cost_item *donor,
                                               store_cost_item *receiver, pack *p);

#endif
