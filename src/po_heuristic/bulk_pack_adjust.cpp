#include "bulk_pack_adjust.h"

#include "workflow_steps.h"

array_list *solve_po_adjust_bulk(store_delivery *, store_style_delivery **, int, store_sku_delivery **, int, pack **,
                                 int, double *)
{
    step_not_built("solve_po_adjust_bulk");
}
array_list *solve_po_adjust_bulk_2(store_delivery *, store_style_delivery **, int, store_sku_delivery **, int,
                                   pack **, int, double *)
{
    step_not_built("solve_po_adjust_bulk_2");
}
int64_t bulk_fill_get(const array_list *, int) { step_not_built("bulk_fill_get"); }
void bulk_fill_delete(array_list *) { step_not_built("bulk_fill_delete"); }
void prefer_bulk_over_pre_packs(optimization_unit *, store_delivery *, store_style_delivery **, int,
                                store_sku_delivery **, int, pack **, int, store_style_delivery *)
{
    step_not_built("prefer_bulk_over_pre_packs");
}
void prefer_pre_over_bulk_packs(optimization_unit *) { step_not_built("prefer_pre_over_bulk_packs"); }
