/*
 * Builds and logs one store's cost of handling one inner of a recommended pack. Each record comes
 * from the pool of the delivery's request. The cost and both levels start at -1 to mean "not yet
 * set". The setter changes only the cost. The dump writes lines only when the global dump flag is
 * on.
 */
#include "pack_rec_store_cost.h"

#include "base.h"
#include "pack_rec.h"
#include "request.h"
#include "store.h"

pack_rec_store_cost *pack_rec_store_cost_new(struct pack_rec_delivery *prd, struct store *s, int units)
{
    // Falls back to global_request when there is no delivery or the delivery has no pack rec, so a
    // record can still be made without a pack rec.
    request *r = prd && prd->pack_rec ? prd->pack_rec->request : global_request;
    pack_rec_store_cost *c = BASE_NEW(r->pool, pack_rec_store_cost);
    c->store = s;
    c->units_per_inner = units;
    c->inner_handling_cost = -1.0;
    // The setter below leaves both levels at -1, so they stay -1 unless something else writes
    // them.
    c->prod_level = -1;
    c->geo_level = -1;
    return c;
}

double pack_rec_store_cost_get_inner_cost(const pack_rec_store_cost *c) { return c->inner_handling_cost; }

void pack_rec_store_cost_set_inner_cost(pack_rec_store_cost *c, double cost) { c->inner_handling_cost = cost; }

void pack_rec_store_cost_dump(pack_rec_store_cost *c)
{
    if (!dump) return;
    xpslog("PACK_REC_STORE_COST: ");
    xpslog("    PACK_REC_STORE_COST: store: %s", store_get_geo_id(c->store));
    xpslog("    PACK_REC_STORE_COST: units_per_inner: %d", c->units_per_inner);
    xpslog("    PACK_REC_STORE_COST: inner_handling_cost: %f", c->inner_handling_cost);
    xpslog("    PACK_REC_STORE_COST: prod_level: %d, geo_level: %d", c->prod_level, c->geo_level);
}
