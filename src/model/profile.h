/*
 * A size profile: how a style's need splits over sizes, for the stores of a
 * store category, within a validity window. A profile belongs to a product
 * node at the style level or above and is divided into clusters of stores
 * (profile_cluster); it may carry attribute requirements in logical groups
 * (profile_attr_group) that the lookup compares with a style's requested
 * attributes.
 *
 * The request root keeps every library profile by id; its profile
 * operations live in request_profiles.cpp and are declared here, beside the
 * record they make.
 */
#ifndef ZDL_PROFILE_H
#define ZDL_PROFILE_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct product;
struct store;
struct delivery;
struct profile_cluster;
struct profile_attr_group;

/* A requirement value that accepts every value of its attribute. */
#define PROFILE_ATTR_VALUE_ALL "_OVERALL_"

struct profile {
    struct request *request;
    int32_t id;                      /* PROFILE_ID; -s for the single-size profile of size s */
    struct product *product;         /* the node the profile is defined for */
    int32_t start_dt;                /* host dates */
    int32_t end_dt;
    int32_t published_dt;
    int32_t store_cat_id;            /* the store category the profile is for */
    int32_t eligible;                /* 0 once a reader, a check or the lookup rules it out */
    int32_t is_user_profile;         /* 1 for a profile a REQ_PROD_GEO_PROFILE row made */
    struct profile_cluster *average_cluster; /* the cluster with the average cluster id, or null */
    HASH_MAP_FIELDS(clusters);       /* cluster id -> profile_cluster */
    ARRAY_LIST_FIELDS(attr_groups);  /* profile_attr_group, in the order first met */
};

/* Made through product_add_profile or request_create_profile only. */
profile *profile_new(int id, struct product *p, int start_dt, int end_dt, int published_dt, int store_cat_id);

/* Makes the cluster and maps it under its id (replacing an entry of that
 * id); the cluster with the request's average cluster id also becomes the
 * profile's average cluster. */
struct profile_cluster *profile_add_cluster(profile *p, int cluster_id);
struct profile_cluster *profile_get_cluster(profile *p, int cluster_id);
/* The cluster that serves the store: flag 0 for a plain member, 1 for a
 * classified one; a store in no cluster gets the average cluster (may be
 * null) with flag -1. */
struct profile_cluster *profile_get_store_cluster(profile *p, struct store *s, int *flag);
/* The cluster with strictly the most stores, the earlier one on ties; null
 * when no cluster has a store. */
struct profile_cluster *profile_get_cluster_with_max_stores(profile *p);
/* 1 when the delivery's date lies outside [start_dt, end_dt]. */
int profile_is_expired(profile *p, struct delivery *d);
/* 1 when the profile is for the default store category, i.e. every store. */
int profile_covers_all_stores(profile *p);
int profile_get_store_cat_id(profile *p);
const char *profile_get_store_cat_nm(profile *p);
int profile_is_eligible(profile *p);
void profile_set_eligible(profile *p, int eligible);
int profile_get_is_user_profile(profile *p);
void profile_set_is_user_profile(profile *p, int is_user_profile);

/* Null when the profile has the group already; else the new group. */
struct profile_attr_group *profile_add_attr_group(profile *p, int group_id);
struct profile_attr_group *profile_get_attr_group(profile *p, int group_id);
int profile_get_num_attr_groups(profile *p);
/* Adds a requirement (sk, no name, value, priority 0) to the group,
 * making the group when the profile has none of that id. */
struct request_attribute *profile_add_attribute(profile *p, int attr_sk, char *value, int group_id);
/* The attribute tests look only at the group of that id (which must exist). */
int profile_is_attribute_match(profile *p, int attr_sk, const char *value, int group_id);
int profile_is_attribute_mismatch(profile *p, int attr_sk, const char *value, int group_id);
int profile_has_attr_value_all(profile *p, int attr_sk, int group_id);

void profile_dump(profile *p);

/* ---- the request's profiles (request_profiles.cpp) ---- */
/* Maps the profile in the request under its id, replacing. */
void request_add_profile(struct request *r, profile *p);
/* The request's profile of that id whatever its product; else a new one,
 * mapped in the node and in the request. */
profile *request_create_profile(struct request *r, struct product *p, int id, int start_dt, int end_dt,
                                int published_dt, int store_cat_id);
/* The node's own profile of that id, or null. */
profile *request_get_profile(struct request *r, int id, struct product *p);
profile *request_get_profile_by_id(struct request *r, int id);

#endif
