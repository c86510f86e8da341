#include "dc_split_repair.h"

#include "workflow_steps.h"

void solve_po_repair_step_dc_split_changes(optimization_unit *, int)
{
    step_not_built("solve_po_repair_step_dc_split_changes");
}
void solve_po_repair_update_dc_orders_for_swap(optimization_unit *, store_cost_item *, store_cost_item *, pack *)
{
    step_not_built("solve_po_repair_update_dc_orders_for_swap");
}
