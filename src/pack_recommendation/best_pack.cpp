#include "best_pack.h"

#include "base.h"
#include "build_candidate_packs.h"

best_pack_sku_info *best_pack_sku_info_new(pack_rec_heuristic *) { step_not_built("best_pack_sku_info_new"); }
pack *pack_rec_heuristic_build_best_pack(pack_rec_heuristic *, int, store_sku_delivery **, int, int, double *)
{
    step_not_built("pack_rec_heuristic_build_best_pack");
}
pack *pack_rec_heuristic_build_best_pack_given_prior(pack_rec_heuristic *, int, store_sku_delivery **, int, int,
                                                     double *, pack *)
{
    step_not_built("pack_rec_heuristic_build_best_pack_given_prior");
}
pack *pack_rec_heuristic_get_identical_pack_by_skus(pack_rec_heuristic *, int, int, best_pack_sku_info **, int)
{
    step_not_built("pack_rec_heuristic_get_identical_pack_by_skus");
}
const void *key_fn_sku_infos_by_need(const void *) { step_not_built("key_fn_sku_infos_by_need"); }
int sort_key_fn_sku_infos_by_need(const void *, const void *) { step_not_built("sort_key_fn_sku_infos_by_need"); }
int sort_elem_fn_sku_infos_by_need(const void *, const void *) { step_not_built("sort_elem_fn_sku_infos_by_need"); }
const void *key_fn_sku_infos_by_cost_diff(const void *) { step_not_built("key_fn_sku_infos_by_cost_diff"); }
int sort_key_fn_sku_infos_by_cost_diff(const void *, const void *)
{
    step_not_built("sort_key_fn_sku_infos_by_cost_diff");
}
int sort_elem_fn_sku_infos_by_cost_diff(const void *, const void *)
{
    step_not_built("sort_elem_fn_sku_infos_by_cost_diff");
}
pack *pack_rec_heuristic_best_pack_wrapper(pack_rec_heuristic *, store_delivery *, store_sku_delivery **, int, int,
                                           double *, int)
{
    step_not_built("pack_rec_heuristic_best_pack_wrapper");
}
pack *pack_rec_heuristic_complementary_pack_wrapper(pack_rec_heuristic *, store_delivery *, store_sku_delivery **, int,
                                                    int, double *, pack *)
{
    step_not_built("pack_rec_heuristic_complementary_pack_wrapper");
}
