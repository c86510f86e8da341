/*
 * One breakpoint of a store SKU's mismatch cost: from this mismatch fraction
 * on, the given share of the maximum penalty applies. A store SKU delivery
 * keeps its breakpoints ascending, as values in its own list; the penalty
 * ranges are built from them.
 */
#ifndef ZDL_COST_SETTING_H
#define ZDL_COST_SETTING_H

#include <cstdint>

struct store_sku_delivery;

struct cost_setting {
    double from_mismatch_pct; /* (quantity - need) / need where it starts: -1.0 all short, 0.25 a quarter over */
    double apply_rate;        /* share of the maximum penalty from here on */
};

/* The breakpoint's lines, named by the store SKU delivery that uses it (the
 * default breakpoints are shared, so the entry itself names no owner). */
void cost_setting_dump(const struct store_sku_delivery *owner, const cost_setting *cs);

/* Ordering of a store SKU delivery's cost settings by from_mismatch_pct:
 * the key of an entry, two keys compared (-1, 0, 1; 1 also when they cannot
 * be compared), two entries compared. An entry is the address of a setting. */
const void *cost_key_fn(const void *element);
int cost_sort_key_fn(const void *a, const void *b);
int cost_sort_elem_fn(const void *a, const void *b);

#endif
