/*
 * Creates a delivery in the request's pool and logs its fields when dumping is on.
 */
#include "delivery.h"

#include "base.h"
#include "host/host.h"
#include "request.h"

delivery *delivery_new(request *r, int id, int date, int eligibility_check_flg)
{
    delivery *d = BASE_NEW(r->pool, delivery);
    d->request = r;
    d->id = id;
    d->date = date;
    d->eligibility_check_flg = eligibility_check_flg;
    // The optimization unit list is allocated from the same pool as the delivery.
    NEW_ARRAY_LIST(d->optimization_units, 30, optimization_unit *, 0, r->pool);
    return d;
}

void delivery_dump(delivery *d)
{
    // Returns at once unless the global dump switch is set, so callers need no check of their own.
    if (!dump) return;
    xpslog("DELIVERY: ");
    xpslog("    DELIVERY: date: %d", d->date);
    xpslog("    DELIVERY: id: %d", d->id);
    xpslog("    DELIVERY: eligibility_check_flg: %d", d->eligibility_check_flg);
    xpslog("    DELIVERY: optimization_units: (%d)", d->optimization_units_size);
}
