/*
 * Keeps the vendor's inbound limit records in one list from the request's pool.
 * vendor_add_order_in builds each record through vendor_order_in_new and appends it, and
 * vendor_get_order_in finds a record by scanning for the exact pack and delivery pointers.
 */
#include "vendor.h"

#include "base.h"
#include "host/host.h"
#include "request.h"
#include "vendor_order_in.h"

vendor *vendor_new(request *r)
{
    vendor *v = BASE_NEW(r->pool, vendor);
    v->request = r;
    NEW_ARRAY_LIST(v->vendor_orders_in, 10, vendor_order_in *, 0, r->pool);
    return v;
}

vendor_order_in *vendor_add_order_in(vendor *v, pack *p, delivery *d, int num_outers_min, int num_outers_max,
                                     int num_loose_inners)
{
    vendor_order_in *o = vendor_order_in_new(v, p, d, num_outers_min, num_outers_max, num_loose_inners);
    ADD_ARRAY_LIST(v->vendor_orders_in, o);
    return o;
}

vendor_order_in *vendor_get_order_in(vendor *v, const pack *p, const delivery *d)
{
    // The scan compares pointers, not ids, so two distinct pack records with the same id never
    // match; when a pair was added twice, the earliest record wins.
    for (int32_t i = 0; i < v->vendor_orders_in_size; ++i) {
        vendor_order_in *o = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, i);
        if (o->pack == p && o->delivery == d) return o;
    }
    return nullptr;
}

void vendor_dump(vendor *v)
{
    if (!dump) return;
    xpslog("VENDOR: ");
    xpslog("    VENDOR: vendor_orders_in: (%d)", v->vendor_orders_in_size);
    for (int32_t i = 0; i < v->vendor_orders_in_size; ++i)
        vendor_order_in_dump(GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, i));
}
