/*
 * An index of records by a key that each record carries (a pack's record at
 * a store by its pack): open addressing with linear probing over a
 * power-of-two table of record addresses. It costs 8 bytes a slot and
 * nothing per record, against a hash map's 32-byte entry and 8-byte bucket
 * per record, for the indexes a run keeps per store and delivery.
 *
 * It has no order anyone may read: use it only where nothing walks the
 * records, since hash maps fix their walking order by their growth.
 * Like the containers it is embedded in its owner:
 *   RECORD_INDEX_FIELDS(name)    name (the slots, null until the first
 *                                record), name_size, name_capacity
 */
#ifndef ZDL_RECORD_INDEX_H
#define ZDL_RECORD_INDEX_H

#include <cstdint>

#include "base.h"
#include "hash_map.h"

#define RECORD_INDEX_FIELDS(name) \
    void **name;                  \
    int32_t name##_size;          \
    int32_t name##_capacity

/* The key a record is found by (an address or an integer). */
typedef uintptr_t (*record_index_key_fn)(const void *record);

/* The record whose key equals key, or null. */
void *record_index_get(void *const *slots, int32_t capacity, uintptr_t key, hash_map_hash_fn hash,
                       record_index_key_fn key_of);
/* Adds the record, or puts it in the place of the record with an equal key
 * (which it returns; null when there was none). */
void *record_index_put(void ***slots, int32_t *size, int32_t *capacity, void *record, hash_map_hash_fn hash,
                       record_index_key_fn key_of, pool_handle pool);
/* Gives an index that has no table yet the one that `count` records would
 * grow it to, so that they go in without moving the ones before them; the
 * table ends as large as without it. An index with a table is left alone. */
void record_index_reserve(void ***slots, int32_t *capacity, int32_t count, pool_handle pool);
/* 1 after taking out the record with an equal key, 0 when there is none. */
int record_index_remove(void **slots, int32_t *size, int32_t capacity, uintptr_t key, hash_map_hash_fn hash,
                        record_index_key_fn key_of);

#endif
