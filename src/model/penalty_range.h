/*
 * One piece of a store SKU's over or under cost: from_qty to to_qty units of
 * mismatch (to_qty -1.0: no end) cost `cost` each. The solvers price a
 * quantity by walking the pieces in order of from_qty.
 *
 * Pieces are values kept in place in their store SKU delivery's over or
 * under list: millions of them are built for every delivery, and a piece on
 * its own would cost an allocation and a pointer back to a record that the
 * list's owner already is.
 */
#ifndef ZDL_PENALTY_RANGE_H
#define ZDL_PENALTY_RANGE_H

#include <cstdint>

struct store_sku_delivery;

enum { PENALTY_RANGE_UNDER = -1, PENALTY_RANGE_OVER = 1 };

/* The to_qty of a piece that never ends. */
#define PENALTY_RANGE_OPEN (-1.0)

struct penalty_range {
    int32_t type;   /* -1 under, 1 over */
    double from_qty;
    double to_qty;  /* -1.0 open */
    double cost;    /* per unit of mismatch inside the piece */
};

/* The piece's lines, named by the store SKU delivery whose list holds it. */
void penalty_range_dump(const struct store_sku_delivery *owner, const penalty_range *pr);

/* Ordering of the over (open_*) and under (upen_*) lists by from_qty: the
 * key of an entry, two keys compared (-1, 0, 1; 1 also when they cannot be
 * compared), two entries compared. An entry is the address of a piece. */
const void *open_key_fn(const void *element);
int open_sort_key_fn(const void *a, const void *b);
int open_sort_elem_fn(const void *a, const void *b);
const void *upen_key_fn(const void *element);
int upen_sort_key_fn(const void *a, const void *b);
int upen_sort_elem_fn(const void *a, const void *b);

#endif
