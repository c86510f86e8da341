/*
 * Makes, changes and logs the minimum and maximum inner limits for one pack type at one store
 * delivery, where -1 means no limit. Each record comes from the pool of the store's request, or
 * from global_request when the delivery, its store or the store's request is missing.
 */
#include "pack_type_constraint.h"

#include "base.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"

pack_type_constraint *pack_type_constraint_new(struct store_delivery *sd, int pack_type, int min, int max)
{
    request *r = sd && sd->store && sd->store->request ? sd->store->request : global_request;
    pack_type_constraint *c = BASE_NEW(r->pool, pack_type_constraint);
    c->pack_type = pack_type;
    c->min = min;
    c->max = max;
    return c;
}

void pack_type_constraint_set_min_max(pack_type_constraint *c, int min, int max)
{
    // Both limits are always replaced together, so passing -1 for one of them clears it.
    c->min = min;
    c->max = max;
}

void pack_type_constraint_dump(pack_type_constraint *c)
{
    if (!dump) return;
    xpslog("PACK_TYPE_CONSTRAINT: ");
    xpslog("    PACK_TYPE_CONSTRAINT: pack_type: %d", c->pack_type);
    xpslog("    PACK_TYPE_CONSTRAINT: min: %d", c->min);
    xpslog("    PACK_TYPE_CONSTRAINT: max: %d", c->max);
}
