/*
 * Creates a DC's record of a stocked pack from the DC's request pool, and logs it; the record
 * holds only these two links.
 */
#include "dc_pack.h"

#include "base.h"
#include "dc.h"
#include "pack.h"
#include "request.h"

dc_pack *dc_pack_new(struct dc *d, struct pack *p)
{
    dc_pack *dp = BASE_NEW(d->request->pool, dc_pack);
    dp->dc = d;
    dp->pack = p;
    return dp;
}

void dc_pack_dump(dc_pack *dp)
{
    if (!dump) return;
    xpslog("        DC_PACK: ");
    xpslog("            DC_PACK: dc: %s", dc_get_geo_id(dp->dc));
    xpslog("            DC_PACK: pack: %s", dp->pack && dp->pack->id ? dp->pack->id : "");
}
