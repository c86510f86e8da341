#include "delivery_type.h"

#include "base.h"
#include "host/host.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "request.h"
#include "store_delivery.h"

delivery_type *delivery_type_new(request *r, int id)
{
    delivery_type *t = BASE_NEW(r->pool, delivery_type);
    t->id = id;
    t->request = r;
    NEW_ARRAY_LIST(t->deliveries, 2, delivery *, 0, r->pool);
    NEW_ARRAY_LIST(t->pack_rec_deliveries, 2, pack_rec_delivery *, 0, r->pool);
    NEW_HASH_MAP(t->prd_groups, 5, hash_map_int_hash, hash_map_int_eq, r->pool);
    return t;
}

void delivery_type_add_delivery(delivery_type *t, delivery *d)
{
    ADD_ARRAY_LIST(t->deliveries, d);
    /* A delivery named by a second type belongs to that type from now on;
     * the first keeps it in its list, which is never shortened. */
    request *r = t->request;
    ADD_HASH_MAP(r->delivery_types_by_delivery, d, t);
}

void delivery_type_add_pack_rec_delivery(delivery_type *t, pack_rec_delivery *prd)
{
    ADD_ARRAY_LIST(t->pack_rec_deliveries, prd);
}

void delivery_type_add_prd_to_group(delivery_type *t, pack_rec_delivery *prd, int group_id)
{
    array_list *group = static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(group_id)));
    if (!group) {
        group = BASE_NEW(t->request->pool, array_list);
        NEW_ARRAY_LIST(group->items, 5, pack_rec_delivery *, 0, t->request->pool);
        ADD_HASH_MAP(t->prd_groups, static_cast<intptr_t>(group_id), group);
    }
    ADD_ARRAY_LIST(group->items, prd);
}

void delivery_type_remove_prd(delivery_type *t, pack_rec_delivery *prd)
{
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, t->prd_groups);
    while (it.has_next) {
        /* The iterator has moved past `e` when it hands it out, so taking
         * `e` out of the map below does not disturb the walk. */
        hash_map_entry *e = it.next(&it);
        array_list *group = static_cast<array_list *>(e->value);
        if (INDEX_ARRAY_LIST(group->items, prd) < 0) continue;
        REMOVE_ARRAY_LIST(group->items, prd);
        if (group->items_size > 0) continue;
        REMOVE_HASH_MAP(t->prd_groups, e->key);
        DELETE_ARRAY_LIST(group->items);
        BASE_FREE(t->request->pool, group, sizeof(array_list));
    }
}

void delivery_type_carryover_prior_packs(delivery_type *t)
{
    request *r = t->request;
    for (int32_t i = 0; i < t->pack_rec_deliveries_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(t->pack_rec_deliveries, pack_rec_delivery *, i);
        if (prd->allow_prior_delivery_packs != 1) continue;
        for (int32_t j = 0; j < r->packs_size; ++j) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, j);
            if (p->pack_source != PACK_SOURCE_RECOMMENDED) continue;
            for (int32_t k = 0; k < prd->styles_size; ++k) {
                if (pack_get_qty_by_style(p, GET_ARRAY_LIST(prd->styles, style *, k)) <= 0) continue;
                pack_rec_delivery_assign_pack_to_geos(prd, p, 1);
                /* An earlier selection ranked the pack by its own ordinal;
                 * offered again, it is tried by its size like any pack. */
                p->size_key = 1000 - p->units_per_inner;
                break;
            }
        }
    }
}

pack_rec_store_cost *delivery_type_get_pack_rec_store_cost(delivery_type *t, store_delivery *sd,
                                                           int units_per_inner)
{
    /* Only the settings of the store delivery's own delivery price it: the
     * type's other deliveries may charge other handling costs. */
    for (int32_t i = 0; i < t->pack_rec_deliveries_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(t->pack_rec_deliveries, pack_rec_delivery *, i);
        if (prd->delivery != sd->delivery) continue;
        pack_rec_store_cost *cost = pack_rec_delivery_get_cost(prd, units_per_inner, sd->store);
        if (cost) return cost;
    }
    return nullptr;
}

void delivery_type_dump(delivery_type *t)
{
    if (!dump) return;
    xpslog("DELIVERY_TYPE: ");
    xpslog("    DELIVERY_TYPE: id: %d", t->id);
    xpslog("    DELIVERY_TYPE: pack_rec_deliveries: (%d)", t->pack_rec_deliveries_size);
}
