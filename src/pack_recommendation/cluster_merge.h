/*
 * Reducing a run's clusters to the packs it may recommend: candidates equal
 * to user packs go, crowded clusters are narrowed, clusters merge until one
 * remains, bulk packs are added once, and the selection runs until the
 * limits on recommended, vendor and total packs hold.
 */
#ifndef ZDL_CLUSTER_MERGE_H
#define ZDL_CLUSTER_MERGE_H

struct cluster;
struct pack;
struct pack_rec_heuristic;

/* Rounds of selection the reduction to the pack limits may take. A round
 * normally brings the counts down; when recommended packs sit in the
 * registry outside every cluster and the selection finds nothing, the
 * counts never move, so the reduction gives up after this many (with
 * warning 382) instead of running for ever. */
#define PACK_REC_MERGE_ROUNDS_MAX 1000

void pack_rec_heuristic_merge_clusters(pack_rec_heuristic *h, int per_style_pass);

/* Absorbs `other` into c when given, then selects c's packs. */
void cluster_merge(cluster *c, cluster *other, int narrow, int order_min, int use_ou);
/* Appends each pack of other that c lacks, then empties other's pack list. */
void cluster_absorb_packs(cluster *c, cluster *other);
/* The number of c's packs of that source (recommended or vendor). */
int cluster_get_num_packs_by_source(cluster *c, int source);

#endif
