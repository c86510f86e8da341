/*
 * A distribution centre: it buys packs from the vendor and ships them to
 * its stores. It knows the packs it stocks, its record per delivery and,
 * per pack, its records of the pack in each delivery.
 */
#ifndef ZDL_DC_H
#define ZDL_DC_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct geo;
struct pack;
struct delivery;
struct dc_pack;
struct dc_delivery;
struct dc_pack_delivery;

struct dc {
    struct request *request;
    struct geo *geo;
    ARRAY_LIST_FIELDS(dc_packs);           /* dc_pack: the packs the DC stocks */
    ARRAY_LIST_FIELDS(dc_deliveries);      /* dc_delivery: one per delivery */
    HASH_MAP_FIELDS(dc_pack_deliveries);   /* pack -> array_list of dc_pack_delivery */
};

/* request_add_geo makes one for every geography node of the DC kind. */
dc *dc_new(struct request *r);
void dc_set_geo(dc *d, struct geo *g);
const char *dc_get_geo_id(const dc *d);

/* None (and nothing added) when the DC stocks the pack already. */
dc_pack *dc_add_pack(dc *d, struct pack *p);
dc_pack *dc_get_pack(dc *d, struct pack *p);
void dc_remove_pack(dc *d, dc_pack *dp);

/* None (and nothing added) when the DC has a record of the delivery already. */
dc_delivery *dc_add_delivery(dc *d, struct delivery *dl);
dc_delivery *dc_get_delivery(dc *d, struct delivery *dl);

/* Always a new record: there is no check for an existing one. */
dc_pack_delivery *dc_add_pack_delivery(dc *d, struct pack *p, struct delivery *dl);
dc_pack_delivery *dc_get_pack_delivery(dc *d, struct pack *p, struct delivery *dl);
/* Takes the record out of its pack's list and out of the DC delivery of
 * its delivery, so that no list of the DC keeps it. */
void dc_remove_pack_delivery(dc *d, dc_pack_delivery *dpd);
/* Takes every reference to the pack out of the DC and its deliveries
 * (stock, pack deliveries, packs offered, orders in and out); used when a
 * pack leaves the model. Nothing is freed. */
void dc_unlink_pack(dc *d, struct pack *p);

void dc_dump(dc *d);

#endif
