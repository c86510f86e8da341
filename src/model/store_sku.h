/*
 * A SKU carried by a store. It owns the store's SKU deliveries of that SKU:
 * records made for a virtual SKU and for an actual SKU are kept apart, so a
 * reader asking for one kind never finds the other.
 */
#ifndef ZDL_STORE_SKU_H
#define ZDL_STORE_SKU_H

#include <cstdint>

#include "array_list.h"

struct store;
struct sku;
struct delivery;
struct store_sku_delivery;

struct store_sku {
    struct store *store;
    struct sku *sku;
    /* Compact lists (one record per store and SKU): their pool is the
     * request's. */
    COMPACT_LIST_FIELDS(store_sku_delivs, struct store_sku_delivery *, 0);         /* every delivery of the SKU here (need readers fill it) */
    /* Its records in a slot per delivery position (null where there is
     * none), so that the lookup by delivery, done millions of times while a
     * request is read, touches one slot instead of every record. A SKU is
     * actual or virtual from the moment it is made, so the records are all
     * of one kind: made for a non-virtual SKU or for a virtual one, counted
     * apart so that a reader asking for one kind never finds the other. The
     * slots come with the first record. */
    void **delivs_by_position; /* each a struct store_sku_delivery * */
    int32_t delivs_by_position_slots;
    int16_t actual_store_sku_delivs_size;
    int16_t virtual_store_sku_delivs_size;
};

/* Only store_add_sku makes these. */
store_sku *store_sku_new(struct store *s, struct sku *k);
/* A new store SKU delivery for the delivery, or null when there is one already. */
store_sku_delivery *store_sku_add_delivery(store_sku *ss, struct delivery *d);
/* Appends to store_sku_delivs (no check for one listed already). */
void store_sku_list_delivery(store_sku *ss, store_sku_delivery *sskud);
store_sku_delivery *store_sku_get_delivery(store_sku *ss, struct delivery *d);
/* A delivery for a SKU the input did not request: need 0, not requested,
 * priced at the full penalty both ways. The store SKU must not have one. */
store_sku_delivery *store_sku_add_unrequested_delivery(store_sku *ss, struct delivery *d);

void store_sku_dump(store_sku *ss);

#endif
