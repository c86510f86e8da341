/*
 * Rounding of the SKU needs that profile apply wrote: per SKU by a simple
 * rule (round types 1 to 6), per store-style delivery by Huntington-Hill
 * apportionment of the style's rounded net need over its sizes (type 7), or
 * for all styles of type 8 at a store together, first over the sizes and
 * then each size over the styles (balancing to the profile).
 */
#ifndef ZDL_PROFILE_ROUNDING_H
#define ZDL_PROFILE_ROUNDING_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct style;
struct delivery;

/* What an apportionment works on: the items in their order (ties go to the
 * first) and, by key, the cell holding the value to apportion, which
 * receives the seat count. */
enum { APPORTION_BY_SIZE = 1, APPORTION_BY_STYLE = 2 };
struct apportion_items {
    ARRAY_LIST_FIELDS(keys);       /* size_object by size code, or the style itself */
    HASH_MAP_FIELDS(cells);        /* size code or style -> double_object */
    ARRAY_LIST_FIELDS(made_keys);  /* size objects made so far, taken again after a clear */
    ARRAY_LIST_FIELDS(made_cells); /* cells made so far, taken again after a clear */
    int32_t keys_taken;
    int32_t cells_taken;
};

/* Empty items from the pool. */
void apportion_items_new(apportion_items *items, pool_handle pool);
/* Forgets every item; their size objects and cells are kept for the next
 * items, so that rounding store after store does not grow the pool. */
void apportion_items_clear(apportion_items *items);
/* A size object holding `size` and a cell holding `value`, made or taken
 * again; entering them in the list and the map is the caller's. */
size_object *apportion_items_size_key(apportion_items *items, int64_t size);
double_object *apportion_items_cell(apportion_items *items, double value);
/* The key an item of the list is mapped under. */
uintptr_t apportion_items_key(const apportion_items *items, int32_t i, int key_mode);

/* Distributes `seats` over the items in proportion to their cell values,
 * `total` being the sum to divide by; each cell then holds its item's
 * seats. */
void huntington_hill_method(struct request *r, int seats, apportion_items *items, int key_mode, double total);

void profile_apply_round(struct request *r, struct style *st, struct delivery *d);
void profile_apply_balance_to_profile(struct request *r, struct delivery *d);

/* max(0, (x + 0.5) truncated) as a seat count; not a number counts as 0 and
 * a count beyond the int range as its largest value. */
int profile_round_seats(double x);

#endif
