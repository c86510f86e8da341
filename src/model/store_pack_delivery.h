/*
 * A pack a store may receive in a delivery, with what it costs the store to
 * handle one unopened outer and one loose inner of it.
 */
#ifndef ZDL_STORE_PACK_DELIVERY_H
#define ZDL_STORE_PACK_DELIVERY_H

#include <cstdint>

struct store;
struct pack;
struct delivery;

struct store_pack_delivery {
    struct store *store;
    struct pack *pack;
    struct delivery *delivery;
    double outer_handle_cost; /* -1.0 until set */
    double inner_handle_cost; /* -1.0 until set */
};

store_pack_delivery *store_pack_delivery_new(struct store *s, struct pack *p, struct delivery *d);
void store_pack_delivery_set_costs(store_pack_delivery *spd, double outer, double inner);
double store_pack_delivery_get_inner_cost(const store_pack_delivery *spd);
double store_pack_delivery_get_outer_cost(const store_pack_delivery *spd);
/* Frees the record; null is ignored. */
void store_pack_delivery_delete(store_pack_delivery *spd);
void store_pack_delivery_dump(store_pack_delivery *spd);

#endif
