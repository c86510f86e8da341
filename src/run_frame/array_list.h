/*
 * The array list: the module's one sequence container.
 *
 * A list is not an object of its own. Its fields are embedded in the record
 * that owns it and every operation takes them one by one, so a record with a
 * dozen lists costs no extra allocation per list. The owner names the fields
 * after the list: the count of a list called `deliveries` is
 * `deliveries_size`.
 *
 * A by-pointer list (by_value 0) holds record addresses in 8-byte slots and
 * compares them by identity. A by-value list holds copies of element size
 * bytes and compares them byte for byte. The list never frees its elements.
 *
 * Order matters everywhere: insertion keeps positions, searches scan from the
 * last element, ordered insertion puts a new element before every element
 * with an equal key and the sort never swaps equal elements. Results of the
 * whole run depend on these ties, so none of them is an accident.
 */
#ifndef ZDL_ARRAY_LIST_H
#define ZDL_ARRAY_LIST_H

#include <cstdint>

#include "base.h"

/*
 * The fields of one list, in their fixed order (declare them with
 * `ARRAY_LIST_FIELDS(name);` inside the owner):
 *   name            the element array (capacity x type size bytes), null after deletion
 *   name_size       elements in use
 *   name_capacity   element places; the owner sets the initial capacity before creation
 *   name_by_value   0: pointers; nonzero: copies of type size bytes
 *   name_type_size  bytes per element; sizeof(void *) in every by-pointer list
 *   name_pool       the pool that holds the array
 */
#define ARRAY_LIST_FIELDS(name)   \
    void *name;                   \
    int32_t name##_size;          \
    int32_t name##_capacity;      \
    int16_t name##_by_value;      \
    uint64_t name##_type_size;    \
    pool_handle name##_pool

/*
 * A compact list: only the array and its two counts are stored (16 bytes
 * against 40). For the lists of records made once per store, style, SKU and
 * delivery, where the other three fields would repeat the same values
 * millions of times. The element size and kind are constants of the
 * owner's type (so INDEX, REMOVE and SORT take the list as any list); the
 * calls that allocate take the pool, which the owner knows through its
 * request:
 *   COMPACT_LIST_FIELDS(store_sku_delivs, store_sku_delivery *, 0);
 *   ADD_COMPACT_LIST(ssd->store_sku_delivs, x, pool);
 * The array, its growth and every order are those of any list.
 */
#define COMPACT_LIST_FIELDS(name, type, by_value)                          \
    void *name;                                                            \
    int32_t name##_size;                                                   \
    int32_t name##_capacity;                                               \
    static constexpr uint64_t name##_type_size = sizeof(type);             \
    static constexpr int16_t name##_by_value = static_cast<int16_t>(by_value)

/* A list that is a record of its own, for the maps whose values are lists. */
struct array_list {
    ARRAY_LIST_FIELDS(items);
};

/* Takes two key addresses (an element's key first, the searched key second),
 * or for the sort two elements; returns <0, 0 or >0. */
typedef int (*array_list_compare_fn)(const void *a, const void *b);
/* Maps an element (a record address) to the address of its key. */
typedef const void *(*array_list_key_fn)(const void *element);

/* capacity is in and out: a capacity of 0 becomes 1. */
void new_array_list(void **items, int32_t *size, int32_t *capacity, uint64_t type_size, int16_t by_value,
                    pool_handle pool);
void delete_array_list(void **items, int32_t *size, int32_t *capacity, uint64_t type_size, pool_handle pool);

/*
 * Inserts at index; a negative index or one at or beyond size appends.
 * A by-pointer list stores `element` itself; a by-value list copies type size
 * bytes from the address `element`.
 */
void add_array_list(void **items, int32_t *size, int32_t *capacity, const void *element, int32_t index,
                    uint64_t type_size, int16_t by_value, pool_handle pool);
/* Removes the last element equal to `element`; nothing when none is. */
void remove_array_list(void *items, int32_t *size, const void *element, uint64_t type_size, int16_t by_value);
/* Index of the last element equal to `element`, -1 when none is. */
int32_t index_array_list(const void *items, int32_t size, const void *element, uint64_t type_size,
                         int16_t by_value);

/* Ordered arrays are by-pointer lists kept ascending by key. */
void add_ordered_array(void **items, int32_t *size, int32_t *capacity, const void *element,
                       array_list_compare_fn compare, array_list_key_fn key_of, pool_handle pool);
int32_t find_first_index_ge_ordered_array(const void *items, int32_t size, array_list_compare_fn compare,
                                          array_list_key_fn key_of, const void *key);
void *find_first_ge_ordered_array(const void *items, int32_t size, array_list_compare_fn compare,
                                  array_list_key_fn key_of, const void *key);
/* Ascending, in place, stable. For a by-value list the compare function gets
 * the addresses of the two copies; for a by-pointer list the two pointers. */
void sort_ordered_array(void *items, int32_t size, uint64_t type_size, int16_t by_value,
                        array_list_compare_fn compare);

int array_list_ptr_eq(const void *a, const void *b);
int array_list_string_eq(const void *a, const void *b);
/* 1 when one of the count texts equals `text` by the table layer's
 * string_equals (blank-padded), else 0; scans from the first. */
int index_array_list_char(char **texts, int32_t count, const char *text);

/*
 * Convenience forms taking the list's field path, as in
 *   NEW_ARRAY_LIST(r->stores, 500, store *, 0, r->pool);
 *   ADD_ARRAY_LIST(r->stores, s);
 *   store *first = GET_ARRAY_LIST(r->stores, store *, 0);
 * `type` is the element type: the pointer type for a by-pointer list. A
 * by-value list is given the address of the value to copy.
 */
#define NEW_ARRAY_LIST(list, cap, type, by_value, pool)                                                 \
    do {                                                                                                \
        (list##_capacity) = (cap);                                                                      \
        (list##_type_size) = sizeof(type);                                                              \
        (list##_by_value) = static_cast<int16_t>(by_value);                                             \
        (list##_pool) = (pool);                                                                         \
        new_array_list(&(list), &(list##_size), &(list##_capacity), (list##_type_size), (list##_by_value), \
                       (list##_pool));                                                                  \
    } while (0)

/* The fields of a list whose array its first insertion makes (a capacity of
 * 0 grows to 1): for lists that most owners never fill. */
#define PREPARE_ARRAY_LIST(list, type, by_value, pool)     \
    do {                                                   \
        (list) = nullptr;                                  \
        (list##_size) = 0;                                 \
        (list##_capacity) = 0;                             \
        (list##_type_size) = sizeof(type);                 \
        (list##_by_value) = static_cast<int16_t>(by_value); \
        (list##_pool) = (pool);                            \
    } while (0)

/* The compact list's forms of NEW, PREPARE, INSERT, ADD and DELETE. */
#define NEW_COMPACT_LIST(list, cap, pool)                                                                 \
    do {                                                                                                  \
        (list##_capacity) = (cap);                                                                        \
        new_array_list(&(list), &(list##_size), &(list##_capacity), (list##_type_size), (list##_by_value), \
                       (pool));                                                                           \
    } while (0)

#define PREPARE_COMPACT_LIST(list) \
    do {                           \
        (list) = nullptr;          \
        (list##_size) = 0;         \
        (list##_capacity) = 0;     \
    } while (0)

#define INSERT_COMPACT_LIST(list, elem, index, pool)                                                     \
    add_array_list(&(list), &(list##_size), &(list##_capacity), (elem), (index), (list##_type_size), \
                   (list##_by_value), (pool))

#define ADD_COMPACT_LIST(list, elem, pool) INSERT_COMPACT_LIST(list, elem, -1, pool)

#define DELETE_COMPACT_LIST(list, pool) \
    delete_array_list(&(list), &(list##_size), &(list##_capacity), (list##_type_size), (pool))

#define DELETE_ARRAY_LIST(list) \
    delete_array_list(&(list), &(list##_size), &(list##_capacity), (list##_type_size), (list##_pool))

#define INSERT_ARRAY_LIST(list, elem, index)                                                            \
    add_array_list(&(list), &(list##_size), &(list##_capacity), (elem), (index), (list##_type_size), \
                   (list##_by_value), (list##_pool))

#define ADD_ARRAY_LIST(list, elem) INSERT_ARRAY_LIST(list, elem, -1)

#define REMOVE_ARRAY_LIST(list, elem) \
    remove_array_list((list), &(list##_size), (elem), (list##_type_size), (list##_by_value))

#define INDEX_ARRAY_LIST(list, elem) \
    index_array_list((list), (list##_size), (elem), (list##_type_size), (list##_by_value))

/* The element at index i, as an lvalue of `type`. */
#define GET_ARRAY_LIST(list, type, i) (static_cast<type *>(list)[(i)])

#define SORT_ARRAY_LIST(list, compare) \
    sort_ordered_array((list), (list##_size), (list##_type_size), (list##_by_value), (compare))

#define ADD_ORDERED_ARRAY(list, elem, compare, key_of) \
    add_ordered_array(&(list), &(list##_size), &(list##_capacity), (elem), (compare), (key_of), (list##_pool))

#define FIND_FIRST_INDEX_GE_ORDERED_ARRAY(list, compare, key_of, key) \
    find_first_index_ge_ordered_array((list), (list##_size), (compare), (key_of), (key))

#define FIND_FIRST_GE_ORDERED_ARRAY(list, compare, key_of, key) \
    find_first_ge_ordered_array((list), (list##_size), (compare), (key_of), (key))

#endif
