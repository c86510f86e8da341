/*
 * Creates the record of a pack at a DC in one delivery. The per-outer opening cost it holds is
 * multiplied by the outers opened in dc_deliv_calc_opening_costs.
 */
#include "dc_pack_delivery.h"

#include "base.h"
#include "dc.h"
#include "delivery.h"
#include "pack.h"
#include "request.h"

dc_pack_delivery *dc_pack_delivery_new(struct dc *d, struct pack *p, struct delivery *dl)
{
    dc_pack_delivery *dpd = BASE_NEW(d->request->pool, dc_pack_delivery);
    dpd->dc = d;
    dpd->pack = p;
    dpd->delivery = dl;
    // -1.0 marks the cost as unset; the getter returns it unchanged, so a read before any set sees
    // -1.0.
    dpd->opening_cost = -1.0;
    return dpd;
}

void dc_pack_delivery_set_opening_cost(dc_pack_delivery *dpd, double cost) { dpd->opening_cost = cost; }

double dc_pack_delivery_get_opening_cost(const dc_pack_delivery *dpd) { return dpd->opening_cost; }

void dc_pack_deliv_dump(dc_pack_delivery *dpd)
{
    if (!dump) return;
    xpslog("        DC_PACK_DELIVERY: ");
    xpslog("            DC_PACK_DELIVERY: dc: %s", dc_get_geo_id(dpd->dc));
    xpslog("            DC_PACK_DELIVERY: pack: %s", dpd->pack && dpd->pack->id ? dpd->pack->id : "");
    xpslog("            DC_PACK_DELIVERY: delivery: %d", dpd->delivery ? dpd->delivery->id : -1);
    xpslog("            DC_PACK_DELIVERY: opening_cost: %.3f", dpd->opening_cost);
}
