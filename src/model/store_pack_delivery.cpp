/*
 * Creates, prices and frees a store's pack-delivery records from the request's slab. Each call
 * here keeps the request's pack_costs_unset count in step with how many of the record's costs are
 * -1.
 */
#include "store_pack_delivery.h"

#include "base.h"
#include "delivery.h"
#include "pack.h"
#include "request.h"
#include "store.h"

store_pack_delivery *store_pack_delivery_new(struct store *s, struct pack *p, struct delivery *d)
{
    store_pack_delivery *spd = RECORD_SLAB_NEW(&s->request->store_pack_delivery_slab, s->request->pool, store_pack_delivery);
    spd->store = s;
    spd->pack = p;
    spd->delivery = d;
    spd->outer_handle_cost = -1.0;
    spd->inner_handle_cost = -1.0;
    // Both costs start at -1, so both count as unset.
    s->request->pack_costs_unset += 2;
    return spd;
}

/* How many of the record's two costs are unset (-1). */
static int unset_costs(const store_pack_delivery *spd)
{
    return (spd->outer_handle_cost == -1.0 ? 1 : 0) + (spd->inner_handle_cost == -1.0 ? 1 : 0);
}

/* The request counts unset costs, so that a run where every one was given
 * skips the pass that fills them in. */
void store_pack_delivery_set_costs(store_pack_delivery *spd, double outer, double inner)
{
    int before = unset_costs(spd);
    spd->outer_handle_cost = outer;
    spd->inner_handle_cost = inner;
    // Adds only the difference: for example, 2 unset before and 0 after adds -2, and setting a
    // cost back to -1 counts it again. A record without a store changes no count.
    if (spd->store) spd->store->request->pack_costs_unset += unset_costs(spd) - before;
}

double store_pack_delivery_get_inner_cost(const store_pack_delivery *spd) { return spd->inner_handle_cost; }
double store_pack_delivery_get_outer_cost(const store_pack_delivery *spd) { return spd->outer_handle_cost; }

void store_pack_delivery_delete(store_pack_delivery *spd)
{
    if (!spd) return;
    // Withdraws the costs still unset, so the freed record no longer adds to the count.
    spd->store->request->pack_costs_unset -= unset_costs(spd);
    record_slab_give_back(&spd->store->request->store_pack_delivery_slab, spd);
}

void store_pack_delivery_dump(store_pack_delivery *spd)
{
    // Prints nothing unless the dump flag is set.
    if (!dump) return;
    xpslog("STORE_PACK_DELIVERY: ");
    xpslog("    STORE_PACK_DELIVERY: store: %s", store_get_geo_id(spd->store));
    xpslog("    STORE_PACK_DELIVERY: pack: %s", spd->pack ? pack_get_id(spd->pack) : "");
    xpslog("    STORE_PACK_DELIVERY: delivery: %d", spd->delivery ? spd->delivery->id : -1);
    xpslog("    STORE_PACK_DELIVERY: outer_handle_cost: %.3f", spd->outer_handle_cost);
    xpslog("    STORE_PACK_DELIVERY: inner_handle_cost: %.3f", spd->inner_handle_cost);
}
