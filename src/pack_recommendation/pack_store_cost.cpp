#include "pack_store_cost.h"

#include "base.h"
#include "cluster.h"

double cluster_eval_cost_for_packs(cluster *, array_list *, delivery *, double *)
{
    step_not_built("cluster_eval_cost_for_packs");
}
pack_store_cost *pack_store_cost_new(pack_rec_heuristic *, store_delivery *) { step_not_built("pack_store_cost_new"); }
pack_store_cost *cluster_get_pack_store_cost(cluster *, store_delivery *, array_list *)
{
    step_not_built("cluster_get_pack_store_cost");
}
pack_store_cost *cluster_add_pack_store_cost(cluster *, store_delivery *, array_list *)
{
    step_not_built("cluster_add_pack_store_cost");
}
void cluster_update_pack_order_quantities(cluster *, pack_store_cost *)
{
    step_not_built("cluster_update_pack_order_quantities");
}
void cluster_clear_pack_quantities(cluster *) { step_not_built("cluster_clear_pack_quantities"); }
int cluster_get_pack_order_qty(cluster *, pack *) { step_not_built("cluster_get_pack_order_qty"); }
void cluster_add_pack_order_qty(cluster *, pack *, int) { step_not_built("cluster_add_pack_order_qty"); }
void cluster_remove_pack_store_costs(cluster *, pack *) { step_not_built("cluster_remove_pack_store_costs"); }
