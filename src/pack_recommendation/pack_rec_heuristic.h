/*
 * One run of the pack recommendation heuristic: one PRD group of a delivery
 * type (its first PRD, the reference, governs the group) and one style, or
 * all styles of the group together. The record carries the group's limits,
 * the packs that take part (user packs, vendor packs, recommended
 * candidates), the clusters of stores, and the run's own pool and random
 * stream. Maxima: -1 means no limit, 0 means none allowed.
 */
#ifndef ZDL_PACK_REC_HEURISTIC_H
#define ZDL_PACK_REC_HEURISTIC_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"
#include "host/host.h"

struct request;
struct pack_rec_delivery;
struct delivery_type;
struct delivery;
struct style;
struct pack;
struct sku;

struct pack_rec_heuristic {
    struct request *request;
    struct pack_rec_delivery *ref_prd;
    struct delivery_type *delivery_type;
    int32_t num_pack_rec_max;
    int32_t num_vendor_pack_max;
    int32_t num_total_pack_max;
    int32_t use_shared_pack_configs;
    int32_t allow_multi_style_pack_rec;
    int32_t has_rec_pack_order_min;
    struct style *style;                  /* none for a run over several styles */
    int32_t orig_num_pack_rec_max;
    int32_t orig_num_total_pack_max;
    ARRAY_LIST_FIELDS(clusters);
    HASH_MAP_FIELDS(user_packs);          /* delivery -> array_list of pack */
    ARRAY_LIST_FIELDS(prds);
    HASH_MAP_FIELDS(rec_packs);           /* pack key -> array_list of pack */
    HASH_MAP_FIELDS(vendor_packs);        /* delivery -> array_list of pack */
    ARRAY_LIST_FIELDS(distinct_vendor_packs);
    ARRAY_LIST_FIELDS(size_sets);
    random_stream_handle random_stream;   /* seed 1 for every run */
    int32_t last_cluster_number;          /* the number of the newest cluster */
    pool_handle pool;                     /* holds the record and all it owns */
};

pack_rec_heuristic *pack_rec_heuristic_new(struct request *r, struct style *st, struct delivery_type *t,
                                           array_list *prd_group, int take_vendor_packs);
void pack_rec_heuristic_delete(pack_rec_heuristic *h);
void pack_rec_heuristic_add_user_pack(pack_rec_heuristic *h, struct pack *p, struct delivery *d);
void pack_rec_heuristic_add_vendor_pack(pack_rec_heuristic *h, struct pack *p, struct delivery *d);
/* Appends the user packs (without bulk packs when leave_out_bulk is 1) to a
 * pack list; nothing for an absent list. */
void pack_rec_heuristic_add_user_packs_to_subset(array_list *user_packs, array_list *subset, int leave_out_bulk);
void pack_rec_heuristic_remove_user_packs_from_subset(array_list *user_packs, array_list *subset);
/* How many of the first `count` SKUs no pack of the list holds. */
int packs_num_missing_skus(array_list *packs, struct sku **skus, int count);

/* ---- the registry of recommended and vendor packs ---- */
int64_t pack_rec_heuristic_get_pack_key(struct pack *p, int units);
int64_t pack_rec_heuristic_get_pack_key_by_skus(int k, int units);
int pack_rec_heuristic_has_rec_pack(pack_rec_heuristic *h, struct pack *p, int units);
/* Registers, names ("PR<key>_<n>") and offers a recommended pack. */
void pack_rec_heuristic_add_rec_pack(pack_rec_heuristic *h, struct pack *p, int units);
/* Unregisters the pack and withdraws it from every PRD delivery; the pack
 * itself is the caller's to delete. */
void pack_rec_heuristic_remove_rec_pack(pack_rec_heuristic *h, struct pack *p, int units);
int pack_rec_heuristic_has_vendor_pack(pack_rec_heuristic *h, struct pack *p, struct delivery *d);
void pack_rec_heuristic_remove_vendor_pack(pack_rec_heuristic *h, struct pack *p);
struct pack *pack_rec_heuristic_get_identical_pack(pack_rec_heuristic *h, struct pack *p, int units,
                                                   int recommended);
int pack_rec_heuristic_get_num_rec_packs(pack_rec_heuristic *h);
int pack_rec_heuristic_get_num_distinct_vendor_packs(pack_rec_heuristic *h);
/* The last index of that very pointer in the list; -1 when absent. */
int index_array_list_by_ptr(array_list *list, const void *element);

#endif
