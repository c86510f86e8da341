#include "pack_rec_driver.h"

#include "base.h"
#include "pack_rec_heuristic.h"

void pack_rec_heuristic_publish(pack_rec_heuristic *, int) { step_not_built("pack_rec_heuristic_publish"); }
void pack_rec_heuristic_unpublish_all_vendor_packs(array_list *)
{
    step_not_built("pack_rec_heuristic_unpublish_all_vendor_packs");
}
void pack_rec_heuristic_adjust_pack_qty_to_meet_rec_pack_order_min(array_list *, pack_solution *, int)
{
    step_not_built("pack_rec_heuristic_adjust_pack_qty_to_meet_rec_pack_order_min");
}
