/*
 * The hash map: the module's one associative container.
 *
 * Separate chaining over a power-of-two bucket array. Like the array list it
 * is not an object: its fields are embedded in the owning record and every
 * operation takes them one by one. Keys and values are untyped 8-byte words:
 * a record's address, an integer, or the address of a text; a number value is
 * boxed (double_object, size_object). The map never owns its values and
 * releases its keys only through a key-release function given to the call.
 *
 * Iteration order is part of the model's results (several readers and
 * exports walk maps), so insertion at the chain head, the 0.75 doubling and
 * the chain reversal it causes must stay exactly as they are.
 */
#ifndef ZDL_HASH_MAP_H
#define ZDL_HASH_MAP_H

#include <cstdint>

#include "base.h"

struct hash_map_entry {
    uintptr_t key;
    void *value;
    uint32_t hash; /* the key's hash after the supplemental mixing */
    hash_map_entry *next;
};

typedef uint32_t (*hash_map_hash_fn)(uintptr_t key);
typedef int16_t (*hash_map_eq_fn)(uintptr_t a, uintptr_t b);
typedef void (*hash_map_key_release_fn)(pool_handle pool, uintptr_t key);

/*
 * The fields of one map, in their fixed order (declare them with
 * `HASH_MAP_FIELDS(name);` inside the owner):
 *   name               the bucket array (each the head of a chain)
 *   name_size          entries
 *   name_bucket_count  a power of two; the owner puts the requested count here before creation
 *   name_hash_fn       key -> 32-bit hash
 *   name_eq_fn         (key, key) -> 1 when equal
 *   name_pool          the pool of the bucket array and the entries
 */
#define HASH_MAP_FIELDS(name)          \
    hash_map_entry **name;             \
    int32_t name##_size;               \
    int32_t name##_bucket_count;       \
    hash_map_hash_fn name##_hash_fn;   \
    hash_map_eq_fn name##_eq_fn;       \
    pool_handle name##_pool

/* bucket_count is in and out: the smallest power of two not below the
 * requested count (1 for a request of 1 or less). file and line are the
 * caller's. */
void new_hash_map(hash_map_entry ***buckets, int32_t *size, int32_t *bucket_count, pool_handle pool,
                  const char *file, int line);
/* Inserts the pair, or replaces key and value of the entry with an equal key
 * (releasing the old key first when release is given). */
void add_hash_map(hash_map_entry ***buckets, int32_t *size, int32_t *bucket_count, uintptr_t key, void *value,
                  hash_map_hash_fn hash, hash_map_eq_fn eq, pool_handle pool, hash_map_key_release_fn release,
                  const char *file, int line);
/* The value under an equal key, or 0 (also for a stored value of 0). */
void *get_hash_map(hash_map_entry **buckets, int32_t bucket_count, uintptr_t key, hash_map_hash_fn hash,
                   hash_map_eq_fn eq);
/* The entry with an equal key, or 0: for a map whose values may be 0,
 * where only the entry tells a stored 0 from a missing key. */
hash_map_entry *get_hash_map_entry(hash_map_entry **buckets, int32_t bucket_count, uintptr_t key,
                                   hash_map_hash_fn hash, hash_map_eq_fn eq);
/* 1 after removing the entry with an equal key, 0 when there is none. */
int remove_hash_map(hash_map_entry **buckets, int32_t *size, int32_t bucket_count, uintptr_t key,
                    hash_map_hash_fn hash, hash_map_eq_fn eq, pool_handle pool, hash_map_key_release_fn release);
/* Frees every entry; the bucket array and its count stay. */
void clear_hash_map(hash_map_entry **buckets, int32_t *size, int32_t bucket_count, pool_handle pool,
                    hash_map_key_release_fn release);
/* Frees every entry and the bucket array; the fields read null and 0. */
void delete_hash_map(hash_map_entry ***buckets, int32_t *size, int32_t *bucket_count, pool_handle pool,
                     hash_map_key_release_fn release);

/*
 * Walks buckets in index order, each chain from its head:
 *   hash_map_iterator it;
 *   INIT_HASH_MAP_ITERATOR(it, r->products_by_sk);
 *   while (it.has_next) { hash_map_entry *e = it.next(&it); ... }
 */
struct hash_map_iterator {
    int16_t has_next;
    hash_map_entry *(*next)(hash_map_iterator *iter);
    hash_map_entry **buckets;
    int32_t bucket_count;
    int32_t position; /* the bucket after the one that holds e */
    hash_map_entry *e; /* the entry the next call returns */
};

void init_hash_map_iterator(hash_map_iterator *iter, hash_map_entry **buckets, int32_t bucket_count);
hash_map_entry *hash_map_iterator_next(hash_map_iterator *iter);

/* The mixing applied to every hash function's result before it picks a
 * bucket; it spreads keys whose low bits agree, such as record addresses. */
uint32_t hash_map_supplemental_hash(uint32_t h);

uint32_t hash_map_ptr_hash(uintptr_t key);
int16_t hash_map_ptr_eq(uintptr_t a, uintptr_t b);
uint32_t hash_map_string_hash(uintptr_t k);
int16_t hash_map_string_eq(uintptr_t a, uintptr_t b);
uint32_t hash_map_int_hash(uintptr_t key);
int16_t hash_map_int_eq(uintptr_t a, uintptr_t b);

/*
 * Convenience forms taking the map's field path, as in
 *   NEW_HASH_MAP(r->products_by_sk, 1000, hash_map_ptr_hash, hash_map_ptr_eq, r->pool);
 *   ADD_HASH_MAP(r->products_by_sk, sk, p);
 *   product *p = static_cast<product *>(GET_HASH_MAP(r->products_by_sk, sk));
 * Keys may be integers or addresses; values are addresses.
 */
#define HASH_MAP_KEY(key) ((uintptr_t)(key))

#define NEW_HASH_MAP(map, count, hashfn, eqfn, pool)                                                 \
    do {                                                                                             \
        (map##_bucket_count) = (count);                                                              \
        (map##_hash_fn) = (hashfn);                                                                  \
        (map##_eq_fn) = (eqfn);                                                                      \
        (map##_pool) = (pool);                                                                       \
        new_hash_map(&(map), &(map##_size), &(map##_bucket_count), (map##_pool), ZDL_FILE, __LINE__); \
    } while (0)

#define ADD_HASH_MAP_RELEASE(map, key, value, release)                                                     \
    add_hash_map(&(map), &(map##_size), &(map##_bucket_count), HASH_MAP_KEY(key), (void *)(value),         \
                 (map##_hash_fn), (map##_eq_fn), (map##_pool), (release), ZDL_FILE, __LINE__)
#define ADD_HASH_MAP(map, key, value) ADD_HASH_MAP_RELEASE(map, key, value, nullptr)

#define GET_HASH_MAP(map, key) \
    get_hash_map((map), (map##_bucket_count), HASH_MAP_KEY(key), (map##_hash_fn), (map##_eq_fn))

#define GET_HASH_MAP_ENTRY(map, key) \
    get_hash_map_entry((map), (map##_bucket_count), HASH_MAP_KEY(key), (map##_hash_fn), (map##_eq_fn))

#define REMOVE_HASH_MAP_RELEASE(map, key, release)                                                      \
    remove_hash_map((map), &(map##_size), (map##_bucket_count), HASH_MAP_KEY(key), (map##_hash_fn), \
                    (map##_eq_fn), (map##_pool), (release))
#define REMOVE_HASH_MAP(map, key) REMOVE_HASH_MAP_RELEASE(map, key, nullptr)

#define CLEAR_HASH_MAP_RELEASE(map, release) \
    clear_hash_map((map), &(map##_size), (map##_bucket_count), (map##_pool), (release))
#define CLEAR_HASH_MAP(map) CLEAR_HASH_MAP_RELEASE(map, nullptr)

#define DELETE_HASH_MAP_RELEASE(map, release) \
    delete_hash_map(&(map), &(map##_size), &(map##_bucket_count), (map##_pool), (release))
#define DELETE_HASH_MAP(map) DELETE_HASH_MAP_RELEASE(map, nullptr)

#define INIT_HASH_MAP_ITERATOR(iter, map) init_hash_map_iterator(&(iter), (map), (map##_bucket_count))

#endif
