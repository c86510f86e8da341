/*
 * A group of deliveries that share pack recommendation: the recommendation
 * runs once per delivery type over the settings of its deliveries.
 */
#ifndef ZDL_DELIVERY_TYPE_H
#define ZDL_DELIVERY_TYPE_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct delivery;
struct pack_rec_delivery;
struct pack_rec_store_cost;
struct store_delivery;

struct delivery_type {
    /* First, so that the request's ordered list can read a type as its own key. */
    int32_t id;
    struct request *request;
    ARRAY_LIST_FIELDS(deliveries);
    ARRAY_LIST_FIELDS(pack_rec_deliveries);
    HASH_MAP_FIELDS(prd_groups); /* group id -> array_list of pack_rec_delivery */
};

delivery_type *delivery_type_new(struct request *r, int id);
void delivery_type_add_delivery(delivery_type *t, struct delivery *d);
void delivery_type_add_pack_rec_delivery(delivery_type *t, struct pack_rec_delivery *prd);
void delivery_type_add_prd_to_group(delivery_type *t, struct pack_rec_delivery *prd, int group_id);
void delivery_type_remove_prd(delivery_type *t, struct pack_rec_delivery *prd);
/* Offers the recommended packs of earlier deliveries again to every setting
 * of the type that allows them, and gives each such pack its size key back. */
void delivery_type_carryover_prior_packs(delivery_type *t);
struct pack_rec_store_cost *delivery_type_get_pack_rec_store_cost(delivery_type *t, struct store_delivery *sd,
                                                                  int units_per_inner);
void delivery_type_dump(delivery_type *t);

#endif
