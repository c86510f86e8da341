/*
 * What a solve sends a store of one pack in one delivery: whole outers plus
 * loose inners. Every change of a store's order goes through
 * store_order_out_update, which keeps the store's SKU quantities, its
 * mismatch and handling costs and its style quantities in step.
 */
#ifndef ZDL_STORE_ORDER_OUT_H
#define ZDL_STORE_ORDER_OUT_H

#include <cstdint>

struct pack;
struct delivery;
struct store_delivery;
struct style;
struct sku;
struct optimization_unit;

struct store_order_out {
    struct pack *pack;
    struct delivery *delivery;
    struct store_delivery *store_delivery; /* the owner */
    int32_t num_loose_inners;              /* inners that do not make a whole outer */
    int32_t num_outers;
    double current_handling_cost;          /* kept by store_order_out_update_handling_cost */
    double inner_handle_cost;              /* rate per loose inner; -1.0 until set */
    double outer_handle_cost;              /* rate per outer; -1.0 until set */
};

/* Folds the inners into whole outers of the pack; nothing priced yet. */
store_order_out *store_order_out_new(struct store_delivery *sd, struct pack *p, struct delivery *d, int outers,
                                     int inners);
/* Sets the order to outers and inners (folded) and re-prices the store. */
void store_order_out_update(store_order_out *o, int outers, int inners, struct optimization_unit *unit);
void store_order_out_update_handling_cost(store_order_out *o);
/* Takes the order out of the store delivery and frees it. */
void store_order_out_delete(store_order_out *o, struct store_delivery *sd);

int store_order_out_get_num_outers(const store_order_out *o);
/* Outers x inners per outer + loose inners; 0 for a null order. */
int store_order_out_get_num_inners(const store_order_out *o);
int store_order_out_get_qty_by_style(const store_order_out *o, struct style *st);
int store_order_out_get_qty_by_sku(const store_order_out *o, struct sku *k);
double store_order_out_get_order_qty(const store_order_out *o);

void store_order_out_dump(store_order_out *o);

#endif
