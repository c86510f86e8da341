#include "store_move_eval.h"

#include "workflow_steps.h"

pack *solve_po_evaluate_add(store_delivery *, pack **, int, store_sku_delivery **, int, store_style_delivery **,
                            double, double, int, double *, double *, int, int, int *, style *, int, int *,
                            po_excluded_packs *, int *, int *, int)
{
    step_not_built("solve_po_evaluate_add");
}
pack *solve_po_evaluate_remove(store_delivery *, pack **, int, store_sku_delivery **, int, store_style_delivery **,
                               double, int, double *, double *, int, int, int *, style *, int, po_excluded_packs *,
                               int *, int *)
{
    step_not_built("solve_po_evaluate_remove");
}
pack *solve_po_evaluate_replace(store_delivery *, pack **, int, store_sku_delivery **, int, store_style_delivery **,
                                double, double, double, int, double *, double *, pack **, int *, int *, int, style *,
                                int *)
{
    step_not_built("solve_po_evaluate_replace");
}
