/*
 * Creates the link between a pack and a delivery in a request's pool, and logs it only while the
 * global dump flag is set.
 */
#include "pack_delivery.h"

#include "base.h"
#include "delivery.h"
#include "pack.h"
#include "request.h"

pack_delivery *pack_delivery_new(struct pack *p, struct delivery *d)
{
    // A pack without a request, or a null pack, takes the global request's pool.
    request *r = p && p->request ? p->request : global_request;
    pack_delivery *pd = BASE_NEW(r->pool, pack_delivery);
    pd->pack = p;
    pd->delivery = d;
    return pd;
}

void pack_delivery_dump(pack_delivery *pd)
{
    if (!dump) return;
    xpslog("PACK_DELIVERY: ");
    // A missing pack, pack id or delivery prints as an empty id or -1.
    xpslog("    PACK_DELIVERY: pack: %s", pd->pack && pd->pack->id ? pd->pack->id : "");
    xpslog("    PACK_DELIVERY: delivery %d", pd->delivery ? pd->delivery->id : -1);
}
