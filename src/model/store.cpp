/*
 * Allocates a store record in the request's pool and registers the store-level records that belong
 * to it. The add functions create each record on first request, so a store holds one store SKU per
 * SKU, one store style per style and one store delivery per delivery. Store SKUs and store styles
 * are kept twice: in a list for walks, and in a keyed lookup for finds, a record index for SKUs
 * and a hash map for styles. The add function fills both together. Deliveries are found by
 * scanning their short list. The serial from request_next_serial is what store_hash returns.
 */
#include "store.h"

#include "base.h"
#include "geo.h"
#include "request.h"
#include "sku.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_style.h"
#include "style.h"

store *store_new(struct request *r)
{
    store *s = BASE_NEW(r->pool, store);
    s->request = r;
    // The serial is the store's identity for store_hash, so maps keyed by stores do not depend on
    // where the pool placed the record.
    s->serial = request_next_serial(r);
    NEW_ARRAY_LIST(s->store_skus, 100, store_sku *, 0, r->pool);
    NEW_ARRAY_LIST(s->store_styles, 15, store_style *, 0, r->pool);
    NEW_HASH_MAP(s->store_styles_by_style, 15, style_hash, hash_map_ptr_eq, r->pool);
    NEW_ARRAY_LIST(s->store_deliveries, 6, store_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(s->store_categories, 2, int32_t, 1, r->pool);
    return s;
}

void store_set_geo(store *s, struct geo *g) { s->geo = g; }

const char *store_get_geo_id(const store *s)
{
    // Each step tolerates null: a null store, a store without a geo, or a geo without an id all
    // give "".
    return s && s->geo && s->geo->id ? s->geo->id : "";
}

/* A store's SKUs are found by their SKU and walked only through the list,
 * so the lookup is a record index rather than a map. */
static uintptr_t store_sku_key(const void *record)
{
    return reinterpret_cast<uintptr_t>(static_cast<const store_sku *>(record)->sku);
}

// Get-or-create. A second call with the same SKU returns the first record, and the list and the
// index receive each new record together.
store_sku *store_add_sku(store *s, struct sku *k)
{
    store_sku *ss = store_get_sku(s, k);
    if (ss) return ss;
    ss = store_sku_new(s, k);
    ADD_ARRAY_LIST(s->store_skus, ss);
    // The index's pointer, size and capacity are passed by address because the put may grow the
    // index. It reads each record's key through store_sku_key and hashes that key with sku_hash.
    record_index_put(&s->store_skus_by_sku, &s->store_skus_by_sku_size, &s->store_skus_by_sku_capacity, ss, sku_hash,
                     store_sku_key, s->request->pool);
    return ss;
}

store_sku *store_get_sku(store *s, struct sku *k)
{
    // Returns null for a SKU never added. The key is the sku pointer itself, the same value
    // store_sku_key reads back from each record.
    return static_cast<store_sku *>(record_index_get(s->store_skus_by_sku, s->store_skus_by_sku_capacity,
                                                     reinterpret_cast<uintptr_t>(k), sku_hash, store_sku_key));
}

store_style *store_add_style(store *s, struct style *st)
{
    store_style *ss = store_get_style(s, st);
    if (ss) return ss;
    ss = store_style_new(s, st);
    ADD_ARRAY_LIST(s->store_styles, ss);
    // The map and the list receive the same new record, so the map's answer is the list's entry
    // for that style.
    ADD_HASH_MAP(s->store_styles_by_style, st, ss);
    return ss;
}

store_style *store_get_style(store *s, struct style *st)
{
    /* Every loader asks this for each row of a store: a scan of the list
     * would make a store's load quadratic in its styles. The list holds
     * each style once (only store_add_style fills it), so the map's record
     * is the list's first. */
    return static_cast<store_style *>(GET_HASH_MAP(s->store_styles_by_style, st));
}

store_delivery *store_add_delivery(store *s, struct delivery *d)
{
    store_delivery *sd = store_get_delivery(s, d);
    if (sd) return sd;
    sd = store_delivery_new(s, d);
    ADD_ARRAY_LIST(s->store_deliveries, sd);
    return sd;
}

store_delivery *store_get_delivery(store *s, struct delivery *d)
{
    // A linear scan that returns the first match. The get in store_add_delivery keeps one record
    // per delivery, so the list stays short.
    for (int32_t i = 0; i < s->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(s->store_deliveries, store_delivery *, i);
        if (sd->delivery == d) return sd;
    }
    return nullptr;
}

void store_add_store_cat(store *s, int cat)
{
    // Copied into an int32_t because the list holds values of that width and the macro takes the
    // value's address.
    int32_t value = cat;
    ADD_ARRAY_LIST(s->store_categories, &value);
}

int store_has_store_cat(store *s, int cat)
{
    /* Every store belongs to the default category, listed or not. */
    if (cat == request_get_default_store_cat(s->request)) return 1;
    int32_t value = cat;
    // For example, with categories {3, 7}, cat 7 gives 1 and cat 5 gives 0, unless 5 is the
    // request's default category.
    return INDEX_ARRAY_LIST(s->store_categories, &value) >= 0 ? 1 : 0;
}

void store_dump(store *s)
{
    // Writes nothing unless the global dump switch is on.
    if (!dump) return;
    xpslog("STORE: ");
    xpslog("    STORE: geo: %s", store_get_geo_id(s));
    xpslog("    STORE: store_skus: (%d)", s->store_skus_size);
    for (int32_t i = 0; i < s->store_skus_size; ++i) store_sku_dump(GET_ARRAY_LIST(s->store_skus, store_sku *, i));
    xpslog("    STORE: store_styles: (%d)", s->store_styles_size);
    for (int32_t i = 0; i < s->store_styles_size; ++i)
        store_style_dump(GET_ARRAY_LIST(s->store_styles, store_style *, i));
    xpslog("    STORE: store_deliveries: (%d)", s->store_deliveries_size);
    for (int32_t i = 0; i < s->store_deliveries_size; ++i)
        store_deliv_dump(GET_ARRAY_LIST(s->store_deliveries, store_delivery *, i));
    xpslog("    STORE: store_categories: (%d)", s->store_categories_size);
    for (int32_t i = 0; i < s->store_categories_size; ++i)
        xpslog("    STORE: store_categories: %d", GET_ARRAY_LIST(s->store_categories, int32_t, i));
}

uint32_t store_hash(uintptr_t key)
{
    // Key 0 hashes to 0. Any other key is read as a store, so a map using this hash must hold only
    // store keys.
    return key ? reinterpret_cast<const store *>(key)->serial : 0;
}
