/*
 * The store deliveries of a set of deliveries, met delivery by delivery in
 * the list's order and, within a delivery, store by store in the request's
 * store order; a store with no store delivery of the delivery is passed
 * over. Loaders, checks and exports that visit every store delivery go
 * through it, so they all meet the records, and log their messages, in this
 * one order.
 *
 *     for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);)
 *         use(w.delivery, w.store, w.store_delivery);
 *
 * A `continue` in the body moves to the next store delivery, a `break` ends
 * the whole walk.
 */
#ifndef ZDL_STORE_DELIVERY_WALK_H
#define ZDL_STORE_DELIVERY_WALK_H

#include <cstdint>

struct request;
struct delivery;
struct delivery_type;
struct store;
struct store_delivery;

struct store_delivery_walk {
    struct request *request;
    /* The delivery list's storage and size, read at every step as a loop
     * over the list itself would; null for a walk of one delivery. */
    void *const *deliveries;
    const int32_t *deliveries_size;
    struct delivery *only;                 /* the one delivery when deliveries is null */
    int32_t di;                            /* position in the deliveries */
    int32_t si;                            /* position in the request's stores, -1 before the first */
    /* The current step, valid after store_delivery_walk_next returned 1. */
    struct delivery *delivery;
    struct store *store;
    struct store_delivery *store_delivery;
};

/* Every delivery of the request, in its row order. */
store_delivery_walk store_delivery_walk_all(struct request *r);
/* The deliveries of one delivery type, in the type's order. */
store_delivery_walk store_delivery_walk_type(struct request *r, struct delivery_type *t);
/* The stores of one delivery. */
store_delivery_walk store_delivery_walk_one(struct request *r, struct delivery *d);
/* Moves to the next store delivery; 0 when the walk is over. */
int store_delivery_walk_next(store_delivery_walk *w);

#endif
