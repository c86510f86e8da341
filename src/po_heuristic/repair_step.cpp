#include "repair_step.h"

#include "workflow_steps.h"

int repair_counter = 0;

void solve_po_repair_step(optimization_unit *, int) { step_not_built("solve_po_repair_step"); }
int po_repair_is_swap(double, int, double, int, int) { step_not_built("po_repair_is_swap"); }
void po_repair_single_inner_move(optimization_unit *, dc_delivery *, store_delivery *, pack *, int)
{
    step_not_built("po_repair_single_inner_move");
}
