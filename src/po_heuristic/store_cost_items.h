/*
 * Scored moves of one pack at one store delivery, and the key and compare
 * functions that order lists of such moves and the DC pack lists.
 *
 * When a step has to decide at which store one inner of a pack is best added
 * or taken away, it costs the move at every candidate store, wraps each
 * result in a store_cost_item and works through the items in key order.
 */
#ifndef ZDL_STORE_COST_ITEMS_H
#define ZDL_STORE_COST_ITEMS_H

#include <cstdint>

struct request;
struct store_delivery;
struct pack;

struct store_cost_item {
    struct request *request;               /* the owner of the pool */
    struct store_delivery *store_delivery; /* where the move is made */
    double cost;                           /* the store's cost after the move */
    double base_cost;                      /* the store's cost before it; set by the caller */
    double cost_change;                    /* after minus before; set by the callers that key by change */
    int32_t violations_created;
    int32_t violations_corrected;
    struct pack *pack;                     /* the pack moved */
    double key;                            /* the sort key */
    int32_t constraint_score;
};

store_cost_item *store_cost_item_new(struct request *r, struct store_delivery *sd, struct pack *p, double cost);
/* Nothing for a null item. */
void store_cost_item_delete(store_cost_item *item);

/* Pack-type limits weigh 3, SKU minimums 2, style order limits 1; each grade
 * is 0, 1 or 3 as the what-ifs give it. */
int store_cost_item_calc_constraint_score(int pack_type_created, int order_created, int sku_created,
                                          int pack_type_corrected, int order_corrected, int sku_corrected);
void store_cost_item_set_constraint_score(store_cost_item *item, int pack_type_created, int order_created,
                                          int sku_created, int pack_type_corrected, int order_corrected,
                                          int sku_corrected);

/* cost x (1 - 999 x score). */
double store_cost_item_calc_key(double cost, int score);
void store_cost_item_set_key(store_cost_item *item);
/* Keys by cost_change, weighted by violations_created and _corrected. */
void store_cost_item_set_repair_step_key(store_cost_item *item);

/* Lists of items ascending by key (add_ordered_array, sort_ordered_array). */
const void *key_fn_sc_enforce(const void *item);
int sort_key_fn_sc_enforce(const void *a, const void *b);
int sort_elem_fn_sc_enforce(const void *x, const void *y);

/* Lists of packs ascending by size key (1000 minus the units per inner). */
const void *key_fn_pack_size(const void *p);
int sort_key_fn_pack_size(const void *a, const void *b);
int sort_elem_fn_pack_size(const void *p, const void *q);

#endif
