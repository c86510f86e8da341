/*
 * Keeps a distribution centre's three collections in the request's pool: a list of stocked packs,
 * a list of per-delivery records, and a map from pack to a list of that pack's per-delivery
 * records. The pack and delivery adds search their list first, so each appears once, while
 * pack-delivery records are appended to a per-pack list made on first use. The removals keep these
 * structures in step: dropping a pack-delivery record also drops it from its DC delivery, and
 * unlinking a pack clears it from every list the DC and its deliveries hold. All lookups are
 * linear scans.
 */
#include "dc.h"

#include "base.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_pack.h"
#include "dc_pack_delivery.h"
#include "geo.h"
#include "pack.h"
#include "request.h"

dc *dc_new(struct request *r)
{
    // The DC and all its collections take their storage from the request's pool, so nothing here
    // is freed one by one.
    dc *d = BASE_NEW(r->pool, dc);
    d->request = r;
    NEW_ARRAY_LIST(d->dc_packs, 20, dc_pack *, 0, r->pool);
    NEW_ARRAY_LIST(d->dc_deliveries, 5, dc_delivery *, 0, r->pool);
    // Keys are packs; dc_add_pack_delivery stores one array_list per pack as the value.
    NEW_HASH_MAP(d->dc_pack_deliveries, 60, pack_hash, hash_map_ptr_eq, r->pool);
    return d;
}

void dc_set_geo(dc *d, struct geo *g) { d->geo = g; }

// Gives "" rather than null for a missing DC, geo or id, so the dump lines can pass it straight to
// %s.
const char *dc_get_geo_id(const dc *d) { return d && d->geo && d->geo->id ? d->geo->id : ""; }

dc_pack *dc_add_pack(dc *d, struct pack *p)
{
    // The linear search in dc_get_pack is what keeps each pack once in dc_packs.
    if (dc_get_pack(d, p)) return nullptr;
    dc_pack *dp = dc_pack_new(d, p);
    ADD_ARRAY_LIST(d->dc_packs, dp);
    return dp;
}

dc_pack *dc_get_pack(dc *d, struct pack *p)
{
    // First match by pack address wins.
    for (int i = 0; i < d->dc_packs_size; ++i) {
        dc_pack *dp = GET_ARRAY_LIST(d->dc_packs, dc_pack *, i);
        if (dp->pack == p) return dp;
    }
    return nullptr;
}

// The dc_pack only leaves the list; it is not freed, and the pack's records in dc_pack_deliveries
// stay.
void dc_remove_pack(dc *d, dc_pack *dp) { REMOVE_ARRAY_LIST(d->dc_packs, dp); }

dc_delivery *dc_add_delivery(dc *d, struct delivery *dl)
{
    if (dc_get_delivery(d, dl)) return nullptr;
    dc_delivery *dcd = dc_delivery_new(d->request, d, dl);
    ADD_ARRAY_LIST(d->dc_deliveries, dcd);
    return dcd;
}

dc_delivery *dc_get_delivery(dc *d, struct delivery *dl)
{
    for (int i = 0; i < d->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(d->dc_deliveries, dc_delivery *, i);
        if (dcd->delivery == dl) return dcd;
    }
    return nullptr;
}

dc_pack_delivery *dc_add_pack_delivery(dc *d, struct pack *p, struct delivery *dl)
{
    // The map value is an array_list whose items field holds the records; the first record of a
    // pack allocates it and registers it in the map.
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(d->dc_pack_deliveries, p));
    if (!list) {
        list = BASE_NEW(d->request->pool, array_list);
        NEW_ARRAY_LIST(list->items, 60, dc_pack_delivery *, 0, d->request->pool);
        ADD_HASH_MAP(d->dc_pack_deliveries, p, list);
    }
    // The record is not added to any dc_delivery here; a DC delivery offers it only after
    // dc_delivery_add_dc_pack_delivery.
    dc_pack_delivery *dpd = dc_pack_delivery_new(d, p, dl);
    ADD_ARRAY_LIST(list->items, dpd);
    return dpd;
}

dc_pack_delivery *dc_get_pack_delivery(dc *d, struct pack *p, struct delivery *dl)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(d->dc_pack_deliveries, p));
    // No list means the pack never got a record. Otherwise the first record for the delivery wins,
    // since the add allows several.
    if (!list) return nullptr;
    for (int i = 0; i < list->items_size; ++i) {
        dc_pack_delivery *dpd = GET_ARRAY_LIST(list->items, dc_pack_delivery *, i);
        if (dpd->delivery == dl) return dpd;
    }
    return nullptr;
}

void dc_remove_pack_delivery(dc *d, dc_pack_delivery *dpd)
{
    // Looked up by the record's own pack, so the caller passes only the record.
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(d->dc_pack_deliveries, dpd->pack));
    /* The list stays in the map even when empty: the pack may come back. */
    if (list) REMOVE_ARRAY_LIST(list->items, dpd);
    /* A record the DC no longer knows must not stay offered in the DC's
     * delivery either, where the opening cost and the solvers would still
     * find it. */
    dc_delivery *dcd = dc_get_delivery(d, dpd->delivery);
    // Null when the DC has no record of that delivery; then there is nothing more to remove.
    if (dcd) dc_delivery_remove_dc_pack_delivery(dcd, dpd);
}

void dc_unlink_pack(dc *d, struct pack *p)
{
    // Walks from the end so a removal cannot move an unvisited entry to an index already passed.
    for (int i = d->dc_packs_size - 1; i >= 0; --i) {
        dc_pack *dp = GET_ARRAY_LIST(d->dc_packs, dc_pack *, i);
        if (dp->pack == p) REMOVE_ARRAY_LIST(d->dc_packs, dp);
    }
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(d->dc_pack_deliveries, p));
    if (list) {
        // Unlike dc_remove_pack_delivery, the pack's list leaves the map; its size is set to 0 so
        // anyone still holding it sees no records, and its storage is not released.
        REMOVE_HASH_MAP(d->dc_pack_deliveries, p);
        list->items_size = 0;
    }
    for (int i = 0; i < d->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(d->dc_deliveries, dc_delivery *, i);
        // Removes the pack from the packs the DC delivery offers.
        dc_delivery_remove_pack(dcd, p);
        for (int j = dcd->dc_pack_deliveries_size - 1; j >= 0; --j) {
            dc_pack_delivery *dpd = GET_ARRAY_LIST(dcd->dc_pack_deliveries, dc_pack_delivery *, j);
            if (dpd->pack == p) REMOVE_ARRAY_LIST(dcd->dc_pack_deliveries, dpd);
        }
        // Orders are only taken out of the lists, not freed through dc_order_in_delete or
        // dc_order_out_delete.
        for (int j = dcd->dc_orders_in_size - 1; j >= 0; --j) {
            dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, j);
            if (oi->pack == p) REMOVE_ARRAY_LIST(dcd->dc_orders_in, oi);
        }
        for (int j = dcd->dc_orders_out_size - 1; j >= 0; --j) {
            dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, j);
            if (oo->pack == p) REMOVE_ARRAY_LIST(dcd->dc_orders_out, oo);
        }
    }
}

void dc_dump(dc *d)
{
    if (!dump) return;
    xpslog("    DC: ");
    // The sk is logged as -1 when the DC has no geo.
    xpslog("        DC: geo: id = %s, sk = %d", dc_get_geo_id(d), d->geo ? d->geo->sk : -1);
    xpslog("        DC: dc_packs: (%d)", d->dc_packs_size);
    for (int i = 0; i < d->dc_packs_size; ++i) dc_pack_dump(GET_ARRAY_LIST(d->dc_packs, dc_pack *, i));
    xpslog("        DC: dc_deliveries: (%d)", d->dc_deliveries_size);
    for (int i = 0; i < d->dc_deliveries_size; ++i)
        dc_delivery_dump(GET_ARRAY_LIST(d->dc_deliveries, dc_delivery *, i));
    // Only the map's count is logged; its records are not dumped.
    xpslog("        DC: dc_pack_deliveries: (%d)", d->dc_pack_deliveries_size);
}
