/*
 * Builds and removes the vendor's limit records for each pack and delivery, all from the request's
 * pool. Construction folds loose inners into whole outers. Deletion takes the record out of the
 * vendor's list before giving back its memory, and the getters and the dump only read.
 */
#include "vendor_order_in.h"

#include "base.h"
#include "delivery.h"
#include "host/host.h"
#include "pack.h"
#include "request.h"
#include "vendor.h"

vendor_order_in *vendor_order_in_new(vendor *v, pack *p, delivery *d, int num_outers_min, int num_outers_max,
                                     int num_loose_inners)
{
    vendor_order_in *o = BASE_NEW(v->request->pool, vendor_order_in);
    o->vendor = v;
    o->pack = p;
    o->delivery = d;
    // A missing pack gives n = -1, so it takes the unfolded branch, like a pack without a positive
    // inner count. Example: n = 6, min 2, max 5 and loose 14 give min 4, max 7 and loose 2.
    int32_t n = p ? p->num_inners : -1;
    if (n > 0) {
        /* The vendor ships whole outers: as many outers as the loose inners
         * fill move into both limits, and only the remainder stays loose. */
        o->num_outers_max = num_outers_max + num_loose_inners / n;
        o->num_outers_min = num_outers_min + num_loose_inners / n;
        o->num_loose_inners = num_loose_inners % n;
    } else {
        /* No inner count yet: nothing can be folded, so nothing is. */
        o->num_outers_max = num_outers_max;
        o->num_outers_min = num_outers_min;
        o->num_loose_inners = num_loose_inners;
    }
    // Every new record starts with fair sharing at 0; nothing in this file sets it.
    o->enforce_fair_sharing = 0;
    return o;
}

void vendor_order_in_delete(vendor_order_in *o, vendor *v)
{
    // The record leaves the list before it is freed, so the list never holds a pointer to freed
    // memory.
    REMOVE_ARRAY_LIST(v->vendor_orders_in, o);
    BASE_FREE(v->request->pool, o, sizeof(vendor_order_in));
}

int vendor_order_in_get_num_outers_min(const vendor_order_in *o) { return o->num_outers_min; }

int vendor_order_in_get_num_outers_max(const vendor_order_in *o) { return o->num_outers_max; }

void vendor_order_in_dump(vendor_order_in *o)
{
    if (!dump) return;
    xpslog("VENDOR_ORDER_IN: ");
    xpslog("    VENDOR_ORDER_IN: pack: %s", o->pack && o->pack->id ? o->pack->id : "(none)");
    xpslog("    VENDOR_ORDER_IN: delivery: %d", o->delivery ? o->delivery->id : -1);
    xpslog("    VENDOR_ORDER_IN: num_outers_min: %d", o->num_outers_min);
    xpslog("    VENDOR_ORDER_IN: num_outers_max: %d", o->num_outers_max);
    xpslog("    VENDOR_ORDER_IN: num_loose_inners: %d", o->num_loose_inners);
}
