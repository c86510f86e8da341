/*
 * Taking a pack out of one delivery once a solve has left it unused there.
 *
 * Every record of the delivery that names the pack (its offer at the
 * stores and DCs, the limits on it and any orders of it) leaves the model
 * before the pack itself may go: a DC's order-in or order-out, or a store's
 * order out, that still pointed at a deleted pack would hand it to the next
 * solve or to the result tables. The records stay in the request's pool
 * until the run ends, since a unit's lists may still share them.
 */
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_pack.h"
#include "dc_pack_delivery.h"
#include "optimization_unit.h"
#include "pack.h"
#include "pack_delivery.h"
#include "pack_rec_delivery.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

/* Orders and limits of the pack at one DC delivery leave it and the unit. */
static void unlink_dc_orders(dc_delivery *dcd, pack *p, optimization_unit *unit)
{
    for (int32_t j = dcd->dc_orders_in_size - 1; j >= 0; --j) {
        dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, j);
        if (oi->pack != p) continue;
        REMOVE_ARRAY_LIST(dcd->dc_orders_in, oi);
        if (unit) REMOVE_ARRAY_LIST(unit->dc_orders_in, oi);
    }
    for (int32_t j = dcd->dc_orders_out_size - 1; j >= 0; --j) {
        dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
        if (oo->pack != p) continue;
        REMOVE_ARRAY_LIST(dcd->dc_orders_out, oo);
        if (unit) REMOVE_ARRAY_LIST(unit->dc_orders_out, oo);
    }
}

int request_delete_pack_from_delivery(request *r, pack *p, delivery *d, optimization_unit *unit,
                                      pack_rec_delivery *prd)
{
    if (!r || !p || !d) return 0;

    /* An input pack is only taken away where a limit on the number of
     * configurations makes its absence matter; a bulk pack always stays. */
    if (p->pack_source == PACK_SOURCE_INPUT) {
        if (!prd) return 0;
        if (prd->num_total_pack_max < 0 && prd->num_vendor_pack_max < 0) return 0;
        if (p->is_bulk == 1) return 0;
    }
    /* A recommended pack belongs to its own settings; only a unit working
     * under them may take it away. */
    if (p->pack_source == PACK_SOURCE_RECOMMENDED) {
        if (!unit || INDEX_ARRAY_LIST(unit->pack_rec_deliveries, p->pack_rec_delivery) < 0) return 0;
    }

    pack_delivery *pd = pack_get_delivery(p, d);
    if (pd) {
        if (unit) opt_unit_remove_pack_delivery(unit, pd);
        pack_remove_delivery(p, d);
    }

    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store_delivery *sd = w.store_delivery;
        store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
        if (spd && unit) opt_unit_remove_store_pack_delivery(unit, spd);
        /* The store's order out of the pack goes first, re-priced to zero,
         * so that the store's cost and ordered units no longer count it. */
        store_order_out *o = store_deliv_get_store_order_out(sd, p);
        if (o && unit) REMOVE_ARRAY_LIST(unit->store_orders_out, o);
        store_deliv_unlink_pack(sd, p);
        if (spd) store_pack_delivery_delete(spd);
    }

    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (!dcd) continue;
        unlink_dc_orders(dcd, p, unit);
        dc_pack_delivery *dpd = dc_get_pack_delivery(c, p, d);
        if (!dpd) continue;
        if (unit) opt_unit_remove_dc_pack_delivery(unit, dpd);
        dc_remove_pack_delivery(c, dpd);
        dc_delivery_remove_dc_pack_delivery(dcd, dpd);
        dc_delivery_remove_pack(dcd, p);
        if (p->pack_deliveries_size == 0) {
            dc_pack *dp = dc_get_pack(c, p);
            if (dp) dc_remove_pack(c, dp);
        }
    }

    /* The vendor's limit on the pack in this delivery goes with the offer. */
    if (r->vendor) {
        vendor_order_in *vo = vendor_get_order_in(r->vendor, p, d);
        if (vo) {
            REMOVE_ARRAY_LIST(r->vendor->vendor_orders_in, vo);
            if (unit) REMOVE_ARRAY_LIST(unit->vendor_orders_in, vo);
        }
    }

    if (p->pack_deliveries_size > 0) return 0;

    /* Offered nowhere any more: out of the request, after everything else
     * that could still reach it has let go. */
    pack_delete(p);
    return 1;
}
