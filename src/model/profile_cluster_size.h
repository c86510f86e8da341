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
    double contrib_pct;  /* CONTRIB_PCT as stored; -1.0 when the library gave none */
    int32_t requested;   /* 1 at creation; 0 for a size no request row asks for */
};

/* 1 when a cluster can count the value as a share: a finite number, 0 or
 * more. */
int profile_share_is_valid(double share);

profile_cluster_size *profile_cluster_size_new(pool_handle pool, int64_t size_cd, double contrib_pct);
/* Flag 0 on a requested size also takes one off the cluster's count of
 * requested sizes (once, however often it is repeated). */
void profile_cluster_size_set_requested(profile_cluster_size *pcs, struct profile_cluster *pc, int requested);
/* The share the cluster counts for its size: the stored share, or 0 for one
 * that is not given (-1.0) or not valid. Every sum and every split of a need
 * reads a share through here; the stored value is what the results show. */
double profile_cluster_size_get_share(profile_cluster_size *pcs);
/* factor x the counted share */
double profile_cluster_size_get_contrib_pct(profile_cluster_size *pcs, double factor);
/* With the flag set and factor x the counted share not exactly 1, its
 * complement; otherwise 1.0. */
double profile_cluster_size_get_inverse(profile_cluster_size *pcs, int flag, double factor);

void profile_cluster_size_dump(profile_cluster_size *pcs);

#endif
