/*
 * A store: the record behind a store-level geography node. It owns the
 * store-level records of the plan: its SKUs, its styles and one store
 * delivery per delivery, and it knows the store categories it belongs to.
 */
#ifndef ZDL_STORE_H
#define ZDL_STORE_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"
#include "record_index.h"

struct request;
struct geo;
struct sku;
struct style;
struct delivery;
struct store_sku;
struct store_style;
struct store_delivery;

struct store {
    struct request *request;
    uint32_t serial;                     /* the record's serial in the run (request_next_serial) */
    struct geo *geo;                     /* null until the geography loader sets it */
    ARRAY_LIST_FIELDS(store_skus);       /* store_sku, in the order first met */
    RECORD_INDEX_FIELDS(store_skus_by_sku); /* store_sku by sku; nothing walks it */
    ARRAY_LIST_FIELDS(store_styles);     /* store_style */
    HASH_MAP_FIELDS(store_styles_by_style); /* style -> store_style: the list's records, each once */
    ARRAY_LIST_FIELDS(store_deliveries); /* store_delivery, one per delivery */
    ARRAY_LIST_FIELDS(store_categories); /* int32_t category ids, by value */
};

store *store_new(struct request *r);
void store_set_geo(store *s, struct geo *g);
/* The id text of the store's node; "" while the store has no node. */
const char *store_get_geo_id(const store *s);

/* The store's record of the SKU, made and mapped on first use. */
store_sku *store_add_sku(store *s, struct sku *k);
store_sku *store_get_sku(store *s, struct sku *k);
/* The first record of the style in the list, made on first use. */
store_style *store_add_style(store *s, struct style *st);
store_style *store_get_style(store *s, struct style *st);
/* The store delivery of the delivery, made on first use. */
store_delivery *store_add_delivery(store *s, struct delivery *d);
store_delivery *store_get_delivery(store *s, struct delivery *d);

/* Appends the category id; a repeated id is kept twice. */
void store_add_store_cat(store *s, int cat);
/* 1 when cat is the request's default store category or one of the store's. */
int store_has_store_cat(store *s, int cat);

void store_dump(store *s);

/* Hash of a map key that is a store: its serial, never its address. */
uint32_t store_hash(uintptr_t key);

#endif
