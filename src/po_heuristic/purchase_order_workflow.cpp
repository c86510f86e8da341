#include "purchase_order_workflow.h"

#include "workflow_steps.h"

double solve_po_opt_unit(optimization_unit *, int, int) { step_not_built("solve_po_opt_unit"); }
