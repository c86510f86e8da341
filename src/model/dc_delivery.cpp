/*
 * Holds one DC's state in one delivery. Packs offered and DC pack deliveries are kept as sets by
 * checking membership before adding, while store deliveries and orders are plain appends. Inbound
 * limits and outbound orders are built by dc_order_in_new and dc_order_out_new, then found again
 * by a linear scan on pack. The opening cost brings these lists together: for each pack-delivery
 * record it takes the DC's order out, subtracts the whole outers that the served stores' orders
 * take, and prices the remainder.
 */
#include "dc_delivery.h"

#include "base.h"
#include "dc.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_pack_delivery.h"
#include "delivery.h"
#include "options.h"
#include "pack.h"
#include "request.h"
#include "store_delivery.h"
#include "store_order_out.h"

dc_delivery *dc_delivery_new(struct request *r, struct dc *d, struct delivery *dl)
{
    // Allocated with its five lists from the request's pool.
    dc_delivery *dcd = BASE_NEW(r->pool, dc_delivery);
    dcd->dc = d;
    dcd->delivery = dl;
    NEW_ARRAY_LIST(dcd->dc_pack_deliveries, 50, dc_pack_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(dcd->packs, 20, pack *, 0, r->pool);
    NEW_ARRAY_LIST(dcd->store_deliveries, 500, store_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(dcd->dc_orders_in, 50, dc_order_in *, 0, r->pool);
    NEW_ARRAY_LIST(dcd->dc_orders_out, 50, dc_order_out *, 0, r->pool);
    return dcd;
}

void dc_delivery_add_pack(dc_delivery *dcd, struct pack *p)
{
    // The membership check keeps packs free of duplicates; the search is linear.
    if (!dc_delivery_has_pack(dcd, p)) ADD_ARRAY_LIST(dcd->packs, p);
}

// Searched by pointer; gives 1 when found, else 0.
int dc_delivery_has_pack(dc_delivery *dcd, struct pack *p) { return INDEX_ARRAY_LIST(dcd->packs, p) >= 0 ? 1 : 0; }

void dc_delivery_remove_pack(dc_delivery *dcd, struct pack *p) { REMOVE_ARRAY_LIST(dcd->packs, p); }

void dc_delivery_add_dc_pack_delivery(dc_delivery *dcd, struct dc_pack_delivery *dpd)
{
    // Same set rule as packs, by record pointer.
    if (!dc_delivery_has_dc_pack_delivery(dcd, dpd)) ADD_ARRAY_LIST(dcd->dc_pack_deliveries, dpd);
}

int dc_delivery_has_dc_pack_delivery(dc_delivery *dcd, struct dc_pack_delivery *dpd)
{
    return INDEX_ARRAY_LIST(dcd->dc_pack_deliveries, dpd) >= 0 ? 1 : 0;
}

void dc_delivery_remove_dc_pack_delivery(dc_delivery *dcd, struct dc_pack_delivery *dpd)
{
    REMOVE_ARRAY_LIST(dcd->dc_pack_deliveries, dpd);
}

void dc_delivery_add_store_delivery(dc_delivery *dcd, struct store_delivery *sd)
{
    // Appended without a check, so a store delivery added twice has its order out subtracted twice
    // in dc_deliv_calc_opening_costs.
    ADD_ARRAY_LIST(dcd->store_deliveries, sd);
}

dc_order_in *dc_delivery_add_order_in(dc_delivery *dcd, struct pack *p, int min_outers, int max_outers, int inners)
{
    // The order takes this record's DC and delivery. Orders are appended without a check, and the
    // getters return the first one for a pack.
    dc_order_in *oi = dc_order_in_new(dcd->dc, p, dcd->delivery, min_outers, max_outers, inners);
    ADD_ARRAY_LIST(dcd->dc_orders_in, oi);
    return oi;
}

dc_order_out *dc_delivery_add_order_out(dc_delivery *dcd, struct pack *p, int outers, int inners)
{
    dc_order_out *oo = dc_order_out_new(dcd->dc, p, dcd->delivery, outers, inners);
    ADD_ARRAY_LIST(dcd->dc_orders_out, oo);
    return oo;
}

dc_order_in *dc_deliv_get_dc_order_in(dc_delivery *dcd, struct pack *p)
{
    for (int i = 0; i < dcd->dc_orders_in_size; ++i) {
        dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, i);
        // The delivery test matches whenever the order was made through dc_delivery_add_order_in,
        // since that stamps this record's delivery.
        if (oi->pack == p && oi->delivery == dcd->delivery) return oi;
    }
    return nullptr;
}

dc_order_out *dc_deliv_get_dc_order_out(dc_delivery *dcd, struct pack *p)
{
    for (int i = 0; i < dcd->dc_orders_out_size; ++i) {
        dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, i);
        if (oo->pack == p && oo->delivery == dcd->delivery) return oo;
    }
    return nullptr;
}

double dc_deliv_calc_opening_costs(dc_delivery *dcd)
{
    /* Outers that go on to stores whole are never opened at the DC; every
     * other outer bought is opened there and shipped as loose inners. */
    double cost = 0.0;
    for (int i = 0; i < dcd->dc_pack_deliveries_size; ++i) {
        dc_pack_delivery *dpd = GET_ARRAY_LIST(dcd->dc_pack_deliveries, dc_pack_delivery *, i);
        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, dpd->pack);
        // A pack-delivery record without a DC order out adds nothing to the cost.
        if (!oo) continue;
        // Only whole outers count; the order's loose inners are not priced here.
        int opened = oo->num_outers;
        for (int j = 0; j < dcd->store_deliveries_size; ++j) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j);
            store_order_out *so = store_deliv_get_store_order_out(sd, dpd->pack);
            if (so) opened -= so->num_outers;
        }
        // Example: the DC buys 10 outers, two stores take 3 and 4 whole, so 3 are opened; at 2.5
        // each that adds 7.5.
        cost += opened * dpd->opening_cost;
    }
    // The factor scales the whole sum once; with a factor of 1.2, the 7.5 above becomes 9.0.
    return cost * dcd->dc->request->options->handling_cost_factor;
}

void dc_delivery_dump(dc_delivery *dcd)
{
    if (!dump) return;
    xpslog("        DC_DELIVERY:");
    xpslog("            DC_DELIVERY: dc: %s", dc_get_geo_id(dcd->dc));
    // Logs -1 when no delivery is linked.
    xpslog("            DC_DELIVERY: delivery: %d", dcd->delivery ? dcd->delivery->id : -1);
    // Only the count of DC pack deliveries is logged, not the records.
    xpslog("            DC_DELIVERY: dc_pack_deliveries: (%d)", dcd->dc_pack_deliveries_size);
    xpslog("            DC_DELIVERY: packs: (%d)", dcd->packs_size);
    for (int i = 0; i < dcd->packs_size; ++i) pack_dump(GET_ARRAY_LIST(dcd->packs, pack *, i));
    xpslog("            DC_DELIVERY: store_deliveries: (%d)", dcd->store_deliveries_size);
    for (int i = 0; i < dcd->store_deliveries_size; ++i)
        store_deliv_dump(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i));
    xpslog("            DC_DELIVERY: dc_orders_in: (%d)", dcd->dc_orders_in_size);
    for (int i = 0; i < dcd->dc_orders_in_size; ++i)
        dc_order_in_dump(GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, i));
    xpslog("            DC_DELIVERY: dc_orders_out: (%d)", dcd->dc_orders_out_size);
    for (int i = 0; i < dcd->dc_orders_out_size; ++i)
        dc_order_out_dump(GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, i));
}
