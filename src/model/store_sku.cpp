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
    /* A place per delivery. A SKU is either actual or virtual, so only one
     * of its two kind lists is ever filled: its array comes with its first
     * record. */
    NEW_COMPACT_LIST(ss->store_sku_delivs, s->request->deliveries_size, pool);
    PREPARE_COMPACT_LIST(ss->actual_store_sku_delivs);
    PREPARE_COMPACT_LIST(ss->virtual_store_sku_delivs);
    return ss;
}

void store_sku_list_delivery(store_sku *ss, store_sku_delivery *sskud)
{
    ADD_COMPACT_LIST(ss->store_sku_delivs, sskud, ss->store->request->pool);
}

/* The list that holds the records of this SKU's kind. */
static store_sku_delivery *find_in(void *items, int32_t size, const struct delivery *d)
{
    for (int32_t i = 0; i < size; ++i) {
        store_sku_delivery *sskud = static_cast<store_sku_delivery **>(items)[i];
        if (sskud->delivery == d) return sskud;
    }
    return nullptr;
}

store_sku_delivery *store_sku_add_delivery(store_sku *ss, struct delivery *d)
{
    pool_handle pool = ss->store->request->pool;
    int32_t deliveries = ss->store->request->deliveries_size;
    if (ss->sku->is_virtual_sku) {
        if (find_in(ss->virtual_store_sku_delivs, ss->virtual_store_sku_delivs_size, d)) return nullptr;
        store_sku_delivery *sskud = store_sku_delivery_new(ss, d);
        if (!ss->virtual_store_sku_delivs)
            NEW_COMPACT_LIST(ss->virtual_store_sku_delivs, deliveries, pool);
        ADD_COMPACT_LIST(ss->virtual_store_sku_delivs, sskud, pool);
        return sskud;
    }
    if (find_in(ss->actual_store_sku_delivs, ss->actual_store_sku_delivs_size, d)) return nullptr;
    store_sku_delivery *sskud = store_sku_delivery_new(ss, d);
    if (!ss->actual_store_sku_delivs)
        NEW_COMPACT_LIST(ss->actual_store_sku_delivs, deliveries, pool);
    ADD_COMPACT_LIST(ss->actual_store_sku_delivs, sskud, pool);
    return sskud;
}

store_sku_delivery *store_sku_get_delivery(store_sku *ss, struct delivery *d)
{
    if (ss->sku->is_virtual_sku) return find_in(ss->virtual_store_sku_delivs, ss->virtual_store_sku_delivs_size, d);
    return find_in(ss->actual_store_sku_delivs, ss->actual_store_sku_delivs_size, d);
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
