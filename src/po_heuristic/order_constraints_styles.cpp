#include "order_constraints_styles.h"

#include "workflow_steps.h"

void solve_po_enforce_order_constraints_multistyle(optimization_unit *)
{
    step_not_built("solve_po_enforce_order_constraints_multistyle");
}
