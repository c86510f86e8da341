#include "dc_delivery_rounding.h"

#include "workflow_steps.h"

void solve_po_dc_delivery(dc_delivery *, optimization_unit *) { step_not_built("solve_po_dc_delivery"); }
void solve_po_add_inner_packs(optimization_unit *, dc_delivery *, dc_order_out *, int, double *, int *, int *, int)
{
    step_not_built("solve_po_add_inner_packs");
}
