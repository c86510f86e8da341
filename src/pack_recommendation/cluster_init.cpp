#include "cluster.h"

#include "base.h"

void pack_rec_heuristic_init_clusters(pack_rec_heuristic *, sku **, int)
{
    step_not_built("pack_rec_heuristic_init_clusters");
}
