#include "cluster_ou.h"

#include "base.h"

double cluster_solve_ou(cluster *, array_list *, delivery *, style *, int, double *, double *)
{
    step_not_built("cluster_solve_ou");
}
optimization_unit *cluster_create_ou(cluster *, delivery *, array_list *, style *) { step_not_built("cluster_create_ou"); }
void cluster_delete_ou(cluster *, optimization_unit *, double *) { step_not_built("cluster_delete_ou"); }
