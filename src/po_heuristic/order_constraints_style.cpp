#include "order_constraints_style.h"

#include "workflow_steps.h"

void solve_po_enforce_order_constraints(optimization_unit *) { step_not_built("solve_po_enforce_order_constraints"); }
void solve_po_recalc_store_cost(store_cost_item *, int) { step_not_built("solve_po_recalc_store_cost"); }
int po_get_style_qty(store_delivery *, pack **, int, style *) { step_not_built("po_get_style_qty"); }
int po_order_constraint_step(int, int) { step_not_built("po_order_constraint_step"); }
