/*
 * The request's one vendor and its inbound limits: how many outers of each
 * pack it ships in each delivery.
 */
#ifndef ZDL_VENDOR_H
#define ZDL_VENDOR_H

#include <cstdint>

#include "array_list.h"

struct request;
struct pack;
struct delivery;
struct vendor_order_in;

struct vendor {
    struct request *request;
    ARRAY_LIST_FIELDS(vendor_orders_in);
};

/* Only request_new makes the vendor. */
vendor *vendor_new(struct request *r);
/* Makes the limit record (loose inners folded into outers) and lists it. */
struct vendor_order_in *vendor_add_order_in(vendor *v, struct pack *p, struct delivery *d, int num_outers_min,
                                            int num_outers_max, int num_loose_inners);
/* The first listed record of this pack and delivery, or null. */
struct vendor_order_in *vendor_get_order_in(vendor *v, const struct pack *p, const struct delivery *d);
void vendor_dump(vendor *v);

#endif
