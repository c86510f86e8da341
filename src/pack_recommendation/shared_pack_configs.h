/*
 * Shared pack configurations of a style group: the styles of a group that
 * share packs get the same inner layout by size, each filled with its own
 * SKU of that size. A pack set is one such layout across the kept styles;
 * the sets are narrowed within the group's limits by costing each one over
 * the whole delivery, and for multi-colour groups the kept sets are combined
 * into packs that hold several styles sold together.
 */
#ifndef ZDL_SHARED_PACK_CONFIGS_H
#define ZDL_SHARED_PACK_CONFIGS_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct pack_rec_delivery;
struct pack_rec_heuristic;

struct pack_set {
    HASH_MAP_FIELDS(packs_by_style); /* style -> pack */
    int32_t source;                  /* 1 recommended, 2 vendor */
    int32_t number;                  /* names the set in the trace */
};

pack_set *pack_set_new(struct request *r);
/* Frees the set and its map; the packs stay. */
void pack_set_delete(pack_set *ps);

/* One pack set per candidate pack of the kept heuristics (copies made for
 * the other styles); null when only one heuristic is kept. */
array_list *construct_common_packs(struct pack_rec_delivery *ref_prd, array_list *kept);
/* Keeps the sets that pay within the group's limits; the others go with
 * their packs. May raise the kept heuristics' maxima. */
void narrow_down_common_pack_sets(struct pack_rec_delivery *ref_prd, array_list *kept, array_list *common);
/* One cluster of every store delivery of b's delivery type, holding every
 * candidate pack of the kept heuristics. */
void pack_rec_heuristic_add_stores_and_bundles(struct pack_rec_heuristic *b, array_list *kept);
/* Multi-colour packs from the kept sets, for the styles sold together. */
void pack_rec_heuristic_build_packs_from_bundles(struct pack_rec_heuristic *b, array_list *common);

#endif
