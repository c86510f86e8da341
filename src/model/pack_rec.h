/*
 * The root of the pack recommendation settings: every pack recommendation
 * delivery of the request, in creation order.
 */
#ifndef ZDL_PACK_REC_H
#define ZDL_PACK_REC_H

#include "array_list.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"

struct request;
struct delivery;

struct pack_rec {
    struct request *request;
    ARRAY_LIST_FIELDS(pack_rec_deliveries);
};

/* Called once, by request_add_pack_rec. */
pack_rec *pack_rec_new(struct request *r);
pack_rec_delivery *pack_rec_add_delivery(pack_rec *root, struct delivery *d);
void pack_rec_dump(pack_rec *root);

#endif
