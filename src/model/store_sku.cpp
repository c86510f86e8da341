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
     * of its two kinds of slots is ever filled: they come with its first
     * record (the record comes zero-filled). */
    NEW_COMPACT_LIST(ss->store_sku_delivs, s->request->deliveries_size, pool);
    return ss;
}

void store_sku_list_delivery(store_sku *ss, store_sku_delivery *sskud)
{
    ADD_COMPACT_LIST(ss->store_sku_delivs, sskud, ss->store->request->pool);
}

static store_sku_delivery *slot_of(store_sku_delivery *const *slots, int32_t count, const struct delivery *d)
{
    return d->position < count ? slots[d->position] : nullptr;
}

/* Makes room for the delivery's slot: as many slots as the request has
 * deliveries, more when one made later needs them. */
static void make_slot(pool_handle pool, store_sku_delivery ***slots, int32_t *count, const struct delivery *d,
                      int32_t deliveries)
{
    if (d->position < *count) return;
    int32_t wanted = deliveries > d->position ? deliveries : d->position + 1;
    uint64_t bytes = static_cast<uint64_t>(wanted) * sizeof(store_sku_delivery *);
    store_sku_delivery **grown = static_cast<store_sku_delivery **>(BASE_MALLOC(pool, bytes));
    for (int32_t i = 0; i < wanted; ++i) grown[i] = i < *count ? (*slots)[i] : nullptr;
    if (*slots) BASE_FREE(pool, *slots, static_cast<uint64_t>(*count) * sizeof(store_sku_delivery *));
    *slots = grown;
    *count = wanted;
}

store_sku_delivery *store_sku_add_delivery(store_sku *ss, struct delivery *d)
{
    pool_handle pool = ss->store->request->pool;
    int32_t deliveries = ss->store->request->deliveries_size;
    int virt = ss->sku->is_virtual_sku;
    store_sku_delivery ***slots = virt ? &ss->virtual_store_sku_delivs : &ss->actual_store_sku_delivs;
    int32_t *count = virt ? &ss->virtual_store_sku_delivs_slots : &ss->actual_store_sku_delivs_slots;
    int32_t *size = virt ? &ss->virtual_store_sku_delivs_size : &ss->actual_store_sku_delivs_size;
    if (slot_of(*slots, *count, d)) return nullptr;
    store_sku_delivery *sskud = store_sku_delivery_new(ss, d);
    make_slot(pool, slots, count, d, deliveries);
    (*slots)[d->position] = sskud;
    ++*size;
    return sskud;
}

store_sku_delivery *store_sku_get_delivery(store_sku *ss, struct delivery *d)
{
    if (ss->sku->is_virtual_sku)
        return slot_of(ss->virtual_store_sku_delivs, ss->virtual_store_sku_delivs_slots, d);
    return slot_of(ss->actual_store_sku_delivs, ss->actual_store_sku_delivs_slots, d);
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
