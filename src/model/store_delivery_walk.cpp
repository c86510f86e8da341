/*
 * Builds cursors over a request's deliveries and steps them to each store delivery in turn. Each
 * call to the next function resumes from the saved delivery and store positions, so the cursor
 * needs no other state between calls.
 */
#include "store_delivery_walk.h"

#include "array_list.h"
#include "delivery_type.h"
#include "request.h"
#include "store.h"

// The size a one-delivery walk points at; it has static storage, so the pointer stays valid for as
// long as the walk is used.
static const int32_t one_delivery = 1;

static store_delivery_walk walk_start(request *r, void *const *deliveries, const int32_t *deliveries_size,
                                      delivery *only)
{
    // Value-initialized, so di starts at 0 and the current-step fields stay null until the first
    // step that succeeds.
    store_delivery_walk w{};
    w.request = r;
    w.deliveries = deliveries;
    w.deliveries_size = deliveries_size;
    w.only = only;
    w.si = -1;
    return w;
}

store_delivery_walk store_delivery_walk_all(request *r)
{
    return walk_start(r, &r->deliveries, &r->deliveries_size, nullptr);
}

store_delivery_walk store_delivery_walk_type(request *r, delivery_type *t)
{
    return walk_start(r, &t->deliveries, &t->deliveries_size, nullptr);
}

store_delivery_walk store_delivery_walk_one(request *r, delivery *d) { return walk_start(r, nullptr, &one_delivery, d); }

int store_delivery_walk_next(store_delivery_walk *w)
{
    request *r = w->request;
    while (w->di < *w->deliveries_size) {
        delivery *d = w->deliveries ? GET_ARRAY_LIST(*w->deliveries, delivery *, w->di) : w->only;
        // The pre-increment resumes just after the store returned last time; with si at -1 it
        // starts at store 0.
        while (++w->si < r->stores_size) {
            store *s = GET_ARRAY_LIST(r->stores, store *, w->si);
            store_delivery *sd = store_get_delivery(s, d);
            if (!sd) continue;
            w->delivery = d;
            w->store = s;
            w->store_delivery = sd;
            return 1;
        }
        // Reset before moving on, so the next delivery's scan starts again from store 0.
        w->si = -1;
        ++w->di;
    }
    return 0;
}
