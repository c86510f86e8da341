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
    d->position = r->deliveries_made++;
    d->id = id;
    d->date = date;
    d->eligibility_check_flg = eligibility_check_flg;
    NEW_ARRAY_LIST(d->optimization_units, 30, optimization_unit *, 0, r->pool);
    return d;
}

optimization_unit *delivery_add_optimization_unit(delivery *d)
{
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
    return key ? reinterpret_cast<const delivery *>(key)->serial : 0;
}
