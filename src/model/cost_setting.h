/*
 * One breakpoint of a store SKU's mismatch cost: from this mismatch fraction
 * on, the given share of the maximum penalty applies. A store SKU delivery
 * keeps its breakpoints ascending; the penalty ranges are built from them.
 */
#ifndef ZDL_COST_SETTING_H
#define ZDL_COST_SETTING_H

#include <cstdint>

struct request;
struct store_sku_delivery;

struct cost_setting {
    struct store_sku_delivery *store_sku_delivery; /* the owner */
    double from_mismatch_pct; /* (quantity - need) / need where it starts: -1.0 all short, 0.25 a quarter over */
    double apply_rate;        /* share of the maximum penalty from here on */
};

cost_setting *cost_setting_new(struct request *r, struct store_sku_delivery *sskud, double from_mismatch_pct,
                               double apply_rate);
void cost_setting_dump(cost_setting *cs);

/* Ordering of a store SKU delivery's cost settings by from_mismatch_pct:
 * the key of an entry, two keys compared (-1, 0, 1; 1 also when they cannot
 * be compared), two entries compared. */
const void *cost_key_fn(const void *element);
int cost_sort_key_fn(const void *a, const void *b);
int cost_sort_elem_fn(const void *a, const void *b);

#endif
