/*
 * A cluster of a size profile: the stores it serves (plain members, and
 * separately those classified into it) and the share of each standard
 * size.
 */
#ifndef ZDL_PROFILE_CLUSTER_H
#define ZDL_PROFILE_CLUSTER_H

#include <cstdint>

#include "hash_map.h"

struct profile;
struct store;
struct profile_cluster_size;

struct profile_cluster {
    int32_t id;                          /* CLUSTER_ID */
    struct profile *profile;             /* the owner */
    HASH_MAP_FIELDS(stores);             /* geography sk -> store */
    HASH_MAP_FIELDS(classified_stores);  /* geography sk -> store, CLASSIFIED_FLG 1 */
    HASH_MAP_FIELDS(size_pcts);          /* standard size code -> profile_cluster_size */
    int32_t num_requested_sizes;         /* kept by add_size and size_set_requested */
};

/* Only profile_add_cluster makes clusters. */
profile_cluster *profile_cluster_new(struct profile *p, int id);
/* A store already in the cluster (either map) stays where it is. */
void profile_cluster_add_store(profile_cluster *pc, struct store *s, int classified_flg);
/* From the plain members only. */
struct store *profile_cluster_get_store(profile_cluster *pc, int geo_sk);
/* Maps a new share under the code (replacing) and counts one more
 * requested size, also for a code that was already there. */
struct profile_cluster_size *profile_cluster_add_size(profile_cluster *pc, int64_t size_cd, double contrib_pct);
struct profile_cluster_size *profile_cluster_get_size(profile_cluster *pc, int64_t size_cd);

void profile_cluster_dump(profile_cluster *pc);

#endif
