/*
 * Size sets of a single-style run: one per distinct combination of SKUs
 * that stores request with positive need (within the group's common sizes).
 * The driver counts them: every distinct size set may need a configuration
 * of its own.
 */
#ifndef ZDL_SIZE_SET_H
#define ZDL_SIZE_SET_H

#include <cstdint>

#include "array_list.h"

struct delivery;
struct pack_rec_heuristic;
struct sku;
struct store_delivery;

struct size_set {
    ARRAY_LIST_FIELDS(deliveries);       /* each once */
    ARRAY_LIST_FIELDS(sizes);            /* int64 standard size codes by value, one per SKU */
    ARRAY_LIST_FIELDS(skus);
    ARRAY_LIST_FIELDS(store_deliveries);
};

size_set *size_set_new(struct pack_rec_heuristic *h, struct delivery *d);
void size_set_add_store_delivery(size_set *set, struct store_delivery *sd);
void size_set_add_sku(size_set *set, struct sku *k);
/* Index of the SKU in the set, -1 when absent. */
int size_set_has_sku(size_set *set, struct sku *k);
/* The first size set of the run with the same SKUs (at least one), or none. */
size_set *size_set_get_identical_set(struct pack_rec_heuristic *h, size_set *set);
void size_set_absorb(size_set *target, size_set *set);
void size_set_delete(size_set *set, struct pack_rec_heuristic *h);
/* Fills the run's size_sets from its PRDs and style. */
void pack_rec_heuristic_determine_size_sets(struct pack_rec_heuristic *h);

#endif
