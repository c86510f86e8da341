#include "dc_order_out.h"

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "pack.h"
#include "request.h"
#include "saturating.h"

/* Holds `outers` outers plus `inners` inners as whole outers and fewer loose
 * inners than an outer holds (truncating towards zero, so a negative
 * remainder stays as negative loose inners). */
static void dc_order_out_set(dc_order_out *oo, int outers, int inners)
{
    int n = oo->pack->num_inners;
    if (n > 0) {
        oo->num_outers = sat_add(outers, inners / n);
        oo->num_loose_inners = inners % n;
    } else {
        oo->num_outers = outers;
        oo->num_loose_inners = inners;
    }
}

dc_order_out *dc_order_out_new(struct dc *d, struct pack *p, struct delivery *dl, int outers, int inners)
{
    dc_order_out *oo = BASE_NEW(d->request->pool, dc_order_out);
    oo->dc = d;
    oo->pack = p;
    oo->delivery = dl;
    dc_order_out_set(oo, outers, inners);
    return oo;
}

void dc_order_out_update(dc_order_out *oo, int outers, int inners)
{
    int n = oo->pack->num_inners;
    /* Taking inners away from whole outers breaks as many of them as the
     * inners taken need: breaking only one would leave negative loose
     * inners beside whole outers whenever more than an outer's worth goes.
     * Counted at once, not an outer at a time: an order may hold millions. */
    if (n > 0 && inners < 0 && outers > 0) {
        int64_t broken = (-static_cast<int64_t>(inners) + n - 1) / n;
        if (broken > outers) broken = outers;
        inners = sat_int(inners + broken * n);
        outers -= static_cast<int>(broken);
    }
    dc_order_out_set(oo, outers, inners);
}

int dc_order_out_get_num_outers(const dc_order_out *oo) { return oo->num_outers; }

void dc_order_out_delete(dc_order_out *oo, struct dc_delivery *dcd)
{
    if (!oo) return;
    if (dcd) REMOVE_ARRAY_LIST(dcd->dc_orders_out, oo);
    BASE_FREE(oo->dc->request->pool, oo, sizeof(dc_order_out));
}

void dc_order_out_dump(dc_order_out *oo)
{
    if (!dump) return;
    xpslog("DC_ORDER_OUT: ");
    xpslog("    DC_ORDER_OUT: dc: %s", dc_get_geo_id(oo->dc));
    xpslog("    DC_ORDER_OUT: pack: %s", oo->pack && oo->pack->id ? oo->pack->id : "");
    xpslog("    DC_ORDER_OUT: delivery: %d", oo->delivery ? oo->delivery->id : -1);
    xpslog("    DC_ORDER_OUT: num_loose_inners: %d", oo->num_loose_inners);
    xpslog("    DC_ORDER_OUT: num_outers: %d", oo->num_outers);
}
