/* The share of one standard size in a profile cluster. */
#include "profile_cluster_size.h"

#include <cfloat>

#include "base.h"
#include "profile_cluster.h"

profile_cluster_size *profile_cluster_size_new(pool_handle pool, int64_t size_cd, double contrib_pct)
{
    profile_cluster_size *pcs = BASE_NEW(pool, profile_cluster_size);
    pcs->size = size_cd;
    pcs->contrib_pct = contrib_pct;
    pcs->requested = 1;
    return pcs;
}

void profile_cluster_size_set_requested(profile_cluster_size *pcs, profile_cluster *pc, int requested)
{
    /* The cluster counts its requested sizes so that the size-set check
     * need not walk the shares; an unrequested size leaves that count, once:
     * marking a size unrequested again must not take it off twice. */
    if (requested == 0 && pcs->requested != 0) pc->num_requested_sizes -= 1;
    pcs->requested = requested;
}

int profile_share_is_valid(double share)
{
    /* Written so that NaN fails it too. */
    return share >= 0.0 && share <= DBL_MAX;
}

double profile_cluster_size_get_share(profile_cluster_size *pcs)
{
    /* A share not given is no share of the size. Counted as the -1 it is
     * stored as, it would go into the sum the other shares are scaled by and
     * turn every share around (shares 0.28, -1, 0.24, 0.14 sum to -0.34:
     * scaled by 1 / -0.34, the missing size took three times the need and
     * the others less than none). */
    return profile_share_is_valid(pcs->contrib_pct) ? pcs->contrib_pct : 0.0;
}

double profile_cluster_size_get_contrib_pct(profile_cluster_size *pcs, double factor)
{
    return factor * profile_cluster_size_get_share(pcs);
}

double profile_cluster_size_get_inverse(profile_cluster_size *pcs, int flag, double factor)
{
    double share = factor * profile_cluster_size_get_share(pcs);
    if (flag && share != 1.0) return 1.0 - share;
    return 1.0;
}

void profile_cluster_size_dump(profile_cluster_size *pcs)
{
    xpslog("PROFILE_CLUSTER_SIZE: ");
    xpslog("    PROFILE_CLUSTER_SIZE: size: %lld", static_cast<long long>(pcs->size));
    xpslog("    PROFILE_CLUSTER_SIZE: contrib_pct: %.3f", pcs->contrib_pct);
}
