#include "store_sku.h"

#include "base.h"
#include "delivery.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_sku_delivery.h"

store_sku *store_sku_new(struct store *s, struct sku *k)
{
    pool_handle pool = s->request->pool;
    store_sku *ss = BASE_NEW(pool, store_sku);
    ss->store = s;
    ss->sku = k;
    /* A place per delivery; the slots come with the first record (the
     * record comes zero-filled). */
    NEW_COMPACT_LIST(ss->store_sku_delivs, s->request->deliveries_size, pool);
    return ss;
}

void store_sku_list_delivery(store_sku *ss, store_sku_delivery *sskud)
{
    ADD_COMPACT_LIST(ss->store_sku_delivs, sskud, ss->store->request->pool);
}

static void make_slot(store_sku *ss, const struct delivery *d)
{
    delivery_make_slot(ss->store->request, &ss->delivs_by_position, &ss->delivs_by_position_slots, d);
}

/* The records of the kind the SKU has now. */
static int16_t *kind_size(store_sku *ss)
{
    return ss->sku->is_virtual_sku ? &ss->virtual_store_sku_delivs_size : &ss->actual_store_sku_delivs_size;
}

store_sku_delivery *store_sku_add_delivery(store_sku *ss, struct delivery *d)
{
    if (store_sku_get_delivery(ss, d)) return nullptr;
    /* Records of the other kind would share the slots. */
    int16_t other = ss->sku->is_virtual_sku ? ss->actual_store_sku_delivs_size : ss->virtual_store_sku_delivs_size;
    ZDL_ASSERT(other == 0);
    ZDL_ASSERT(*kind_size(ss) < INT16_MAX);
    store_sku_delivery *sskud = store_sku_delivery_new(ss, d);
    make_slot(ss, d);
    ss->delivs_by_position[d->position] = sskud;
    ++*kind_size(ss);
    return sskud;
}

store_sku_delivery *store_sku_get_delivery(store_sku *ss, struct delivery *d)
{
    if (d->position >= ss->delivs_by_position_slots || *kind_size(ss) == 0) return nullptr;
    return static_cast<store_sku_delivery *>(ss->delivs_by_position[d->position]);
}

store_sku_delivery *store_sku_add_unrequested_delivery(store_sku *ss, struct delivery *d)
{
    store_sku_delivery *sskud = store_sku_add_delivery(ss, d);
    ZDL_ASSERT(sskud != 0);
    store_sku_deliv_set_need(sskud, 0.0);
    store_sku_deliv_set_requested(sskud, 0);
    /* Exact fit at the full rate: the store did not ask for the SKU, so any
     * unit of it is priced at the maximum over penalty. */
    store_sku_deliv_add_cost_setting(sskud, 0.0, 1.0);
    return sskud;
}

void store_sku_dump(store_sku *ss)
{
    if (!dump) return;
    xpslog("    STORE_SKU: ");
    xpslog("        STORE_SKU: store: %s", store_get_geo_id(ss->store));
    xpslog("        STORE_SKU: sku: %s", sku_get_product_id(ss->sku));
    xpslog("        STORE_SKU: store_sku_delivs: (%d)", ss->store_sku_delivs_size);
    for (int32_t i = 0; i < ss->store_sku_delivs_size; ++i)
        store_sku_deliv_dump(GET_ARRAY_LIST(ss->store_sku_delivs, store_sku_delivery *, i));
}
