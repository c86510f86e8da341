/*
 * The share of one standard size in a profile cluster, and whether any
 * request row asks for that size.
 */
#ifndef ZDL_PROFILE_CLUSTER_SIZE_H
#define ZDL_PROFILE_CLUSTER_SIZE_H

#include <cstdint>

#include "host/host.h"

struct profile_cluster;

struct profile_cluster_size {
    int64_t size;        /* the standard size code */
    double contrib_pct;  /* CONTRIB_PCT; -1.0 when the library gave none */
    int32_t requested;   /* 1 at creation; 0 for a size no request row asks for */
};

profile_cluster_size *profile_cluster_size_new(pool_handle pool, int64_t size_cd, double contrib_pct);
/* Flag 0 on a requested size also takes one off the cluster's count of
 * requested sizes (once, however often it is repeated). */
void profile_cluster_size_set_requested(profile_cluster_size *pcs, struct profile_cluster *pc, int requested);
/* factor x contrib_pct */
double profile_cluster_size_get_contrib_pct(profile_cluster_size *pcs, double factor);
/* With the flag set and factor x contrib_pct not exactly 1, its complement;
 * otherwise 1.0. */
double profile_cluster_size_get_inverse(profile_cluster_size *pcs, int flag, double factor);

void profile_cluster_size_dump(profile_cluster_size *pcs);

#endif
