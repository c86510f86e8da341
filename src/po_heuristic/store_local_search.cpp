#include "store_local_search.h"

#include "workflow_steps.h"

void solve_po_store_delivery(store_delivery *, optimization_unit *, pack **, int, int)
{
    step_not_built("solve_po_store_delivery");
}
double solve_po_local_search(optimization_unit *, store_delivery *, int, store_style_delivery **, int,
                             store_sku_delivery **, int, pack **, int, int *, int)
{
    step_not_built("solve_po_local_search");
}
void solve_po_init_local_search(optimization_unit *, store_delivery *, pack **, int, store_sku_delivery **, int, int)
{
    step_not_built("solve_po_init_local_search");
}
double po_get_cost(store_delivery *, store_sku_delivery **, int, int *, optimization_unit *, double, double, double)
{
    step_not_built("po_get_cost");
}
int solve_po_simple_replace(store_delivery *, pack *, pack *, store_sku_delivery **, int, store_style_delivery **,
                            double, int, double *)
{
    step_not_built("solve_po_simple_replace");
}
