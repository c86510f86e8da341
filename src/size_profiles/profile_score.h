/*
 * The working record of profile lookup: one candidate profile for one
 * store-style delivery, with each part of its score.
 */
#ifndef ZDL_PROFILE_SCORE_H
#define ZDL_PROFILE_SCORE_H

#include <cstdint>

struct request;
struct profile;
struct profile_cluster;

struct profile_score {
    struct request *request;
    struct profile *profile;
    struct profile_cluster *cluster; /* the cluster that would serve the store */
    double sizeset_score;
    double date_score;
    double attr_score;         /* 0 when attributes are not used */
    double hier_penalty;
    double classified_penalty;
    double total_score;        /* sizeset + date + attr - hier - classified */
    int32_t cluster_flag;      /* 0 member, 1 classified member, -1 in no cluster (the average cluster serves) */
    int32_t is_near_match;     /* the requested size counts of store and profile differ */
    int32_t num_attr_all;      /* requested attributes met by an "any value" requirement */
};

profile_score *profile_score_new(struct request *r);
void profile_score_set_profile(profile_score *score, struct profile *p);
/* Tolerates null. */
void profile_score_delete(profile_score *score);

#endif
