/*
 * Creates, frees and logs a DC's inbound limit for a pack in one delivery. Construction folds the
 * whole outers found among the given inners into both the minimum and maximum limits. Deletion
 * takes the order out of the DC delivery's list and returns its memory to the request's pool.
 */
#include "dc_order_in.h"

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "pack.h"
#include "request.h"

dc_order_in *dc_order_in_new(struct dc *d, struct pack *p, struct delivery *dl, int min_outers, int max_outers,
                             int inners)
{
    dc_order_in *oi = BASE_NEW(d->request->pool, dc_order_in);
    oi->dc = d;
    oi->pack = p;
    oi->delivery = dl;
    // Example: with 6 inners per outer, min 2, max 5 and 14 inners, the limits become 4 and 7
    // outers with 2 loose inners. Integer division truncates toward zero, so -7 inners gives -1
    // outer and -1 loose inner.
    int n = p->num_inners;
    if (n > 0) {
        /* Whole outers among the inners count towards both limits; only
         * fewer than an outer's worth stay loose. */
        oi->num_outers_min = min_outers + inners / n;
        oi->num_outers_max = max_outers + inners / n;
        oi->num_loose_inners = inners % n;
    } else {
        /* A pack without a valid inner count has no outers to fold into. */
        oi->num_outers_min = min_outers;
        oi->num_outers_max = max_outers;
        oi->num_loose_inners = inners;
    }
    return oi;
}

void dc_order_in_delete(dc_order_in *oi, struct dc_delivery *dcd)
{
    if (!oi) return;
    // A null DC delivery still frees the order, leaving any list that holds it pointing at freed
    // memory.
    if (dcd) REMOVE_ARRAY_LIST(dcd->dc_orders_in, oi);
    // The size freed is the struct size; the pointer must not be used afterwards.
    BASE_FREE(oi->dc->request->pool, oi, sizeof(dc_order_in));
}

int dc_order_in_get_num_outers_min(const dc_order_in *oi) { return oi->num_outers_min; }

int dc_order_in_get_num_outers_max(const dc_order_in *oi) { return oi->num_outers_max; }

void dc_order_in_dump(dc_order_in *oi)
{
    if (!dump) return;
    xpslog("DC_ORDER_IN: ");
    xpslog("    DC_ORDER_IN: dc: %s", dc_get_geo_id(oi->dc));
    xpslog("    DC_ORDER_IN: pack: %s", oi->pack && oi->pack->id ? oi->pack->id : "");
    xpslog("    DC_ORDER_IN: delivery: %d", oi->delivery ? oi->delivery->id : -1);
    xpslog("    DC_ORDER_IN: num_loose_inners: %d", oi->num_loose_inners);
    xpslog("    DC_ORDER_IN: num_outers_min: %d", oi->num_outers_min);
    xpslog("    DC_ORDER_IN: num_outers_max: %d", oi->num_outers_max);
    xpslog("    DC_ORDER_IN: enforce_fair_sharing: %d", oi->enforce_fair_sharing);
}
