/* A pack offered in one delivery. */
#ifndef ZDL_PACK_DELIVERY_H
#define ZDL_PACK_DELIVERY_H

struct pack;
struct delivery;

struct pack_delivery {
    struct pack *pack;
    struct delivery *delivery;
};

pack_delivery *pack_delivery_new(struct pack *p, struct delivery *d);
void pack_delivery_dump(pack_delivery *pd);

#endif
