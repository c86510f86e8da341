/*
 * Creates deliveries with a run serial and a position taken from the request's counter. It appends
 * optimization units that each get fresh MILP options. It grows slot arrays indexed by delivery
 * position. A delivery hashes by its serial, so hash values do not depend on where the pool placed
 * it.
 */
#include "delivery.h"

#include "base.h"
#include "host/host.h"
#include "optimization_unit.h"
#include "request.h"
#include "zandrel_milp_options.h"

delivery *delivery_new(request *r, int id, int date, int eligibility_check_flg)
{
    delivery *d = BASE_NEW(r->pool, delivery);
    d->request = r;
    d->serial = request_next_serial(r);
    // The counter is read before it is bumped, so the first delivery made is at position 0.
    d->position = r->deliveries_made++;
    d->id = id;
    d->date = date;
    d->eligibility_check_flg = eligibility_check_flg;
    NEW_ARRAY_LIST(d->optimization_units, 30, optimization_unit *, 0, r->pool);
    return d;
}

void delivery_make_slot(request *r, void ***slots, int32_t *count, const delivery *d)
{
    int32_t have = *count;
    // There is already a slot for this position, so nothing changes.
    if (d->position < have) return;
    // Example: with 5 deliveries listed and position 3, 5 slots; with 3 listed and position 4,
    // position + 1 = 5.
    int32_t wanted = r->deliveries_size > d->position ? r->deliveries_size : d->position + 1;
    void **grown = static_cast<void **>(BASE_MALLOC(r->pool, static_cast<uint64_t>(wanted) * sizeof(void *)));
    // Old pointers are copied and the new slots are nulled before the old block is freed with its
    // old size; a null *slots frees nothing.
    for (int32_t i = 0; i < wanted; ++i) grown[i] = i < have ? (*slots)[i] : nullptr;
    if (*slots) BASE_FREE(r->pool, *slots, static_cast<uint64_t>(have) * sizeof(void *));
    *slots = grown;
    *count = wanted;
}

optimization_unit *delivery_add_optimization_unit(delivery *d)
{
    // The unit and its MILP options come from the delivery's request.
    optimization_unit *u = optimization_unit_new(d->request, d);
    opt_unit_set_milp_options(u, zandrel_milp_options_new(d->request));
    ADD_ARRAY_LIST(d->optimization_units, u);
    return u;
}

void delivery_dump(delivery *d)
{
    if (!dump) return;
    xpslog("DELIVERY: ");
    xpslog("    DELIVERY: date: %d", d->date);
    xpslog("    DELIVERY: id: %d", d->id);
    xpslog("    DELIVERY: eligibility_check_flg: %d", d->eligibility_check_flg);
    xpslog("    DELIVERY: optimization_units: (%d)", d->optimization_units_size);
    for (int32_t i = 0; i < d->optimization_units_size; ++i)
        opt_unit_dump(GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i));
}

uint32_t delivery_hash(uintptr_t key)
{
    // A zero key hashes to 0 without being read.
    return key ? reinterpret_cast<const delivery *>(key)->serial : 0;
}
