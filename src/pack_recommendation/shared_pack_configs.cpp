#include "shared_pack_configs.h"

#include "base.h"

pack_set *pack_set_new(request *)
{
    step_not_built("pack_set_new");
}

void pack_set_delete(pack_set *) { step_not_built("pack_set_delete"); }

array_list *construct_common_packs(pack_rec_delivery *, array_list *)
{
    step_not_built("construct_common_packs");
}

void narrow_down_common_pack_sets(pack_rec_delivery *, array_list *, array_list *)
{
    step_not_built("narrow_down_common_pack_sets");
}

void pack_rec_heuristic_add_stores_and_bundles(pack_rec_heuristic *, array_list *)
{
    step_not_built("pack_rec_heuristic_add_stores_and_bundles");
}

void pack_rec_heuristic_build_packs_from_bundles(pack_rec_heuristic *, array_list *)
{
    step_not_built("pack_rec_heuristic_build_packs_from_bundles");
}
