/*
 * Builds the size sets of a single-style run. For each delivery of the run's PRDs and each store
 * that requested the style, it gathers the SKUs with positive need in the group's common sizes
 * into a new set. A set with no SKUs is dropped. A set with the same SKUs as one already kept
 * hands its store deliveries to that set and is freed. Every record and list comes from the run's
 * pool, and size_set_delete returns them there.
 */
#include "size_set.h"

#include "base.h"
#include "delivery.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"

// Linear search for a pointer in a list's raw item array; gives its index or -1, so callers test
// the result against zero rather than for truth.
static int ptr_index(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return i;
    return -1;
}

size_set *size_set_new(pack_rec_heuristic *h, delivery *d)
{
    request *r = h->request;
    size_set *set = BASE_NEW(h->pool, size_set);
    // The capacities are only initial sizes: the deliveries list can hold each request delivery
    // once, and the store deliveries list each store once.
    NEW_ARRAY_LIST(set->deliveries, r->deliveries_size, delivery *, 0, h->pool);
    // The 1 stores sizes by value, so each SKU's standard size code is copied into the list and
    // not referenced.
    NEW_ARRAY_LIST(set->sizes, 30, int64_t, 1, h->pool);
    NEW_ARRAY_LIST(set->skus, 30, sku *, 0, h->pool);
    NEW_ARRAY_LIST(set->store_deliveries, r->stores_size, store_delivery *, 0, h->pool);
    ADD_ARRAY_LIST(set->deliveries, d);
    return set;
}

void size_set_add_store_delivery(size_set *set, store_delivery *sd)
{
    ADD_ARRAY_LIST(set->store_deliveries, sd);
    // A delivery is added only the first time one of its store deliveries arrives, which keeps the
    // deliveries list free of repeats when sets are absorbed.
    if (ptr_index(set->deliveries, set->deliveries_size, sd->delivery) < 0) ADD_ARRAY_LIST(set->deliveries, sd->delivery);
}

void size_set_add_sku(size_set *set, sku *k)
{
    ADD_ARRAY_LIST(set->skus, k);
    // The code is copied to a local because the sizes list takes the address of a value to copy.
    int64_t size = k->std_size_cd;
    ADD_ARRAY_LIST(set->sizes, &size);
}

int size_set_has_sku(size_set *set, sku *k) { return ptr_index(set->skus, set->skus_size, k); }

size_set *size_set_get_identical_set(pack_rec_heuristic *h, size_set *set)
{
    for (int32_t i = 0; i < h->size_sets_size; ++i) {
        size_set *other = GET_ARRAY_LIST(h->size_sets, size_set *, i);
        // Sets with no SKUs never match, and a differing count rules a set out before any SKU is
        // compared.
        if (other->skus_size == 0 || other->skus_size != set->skus_size) continue;
        int all = 1;
        // With equal counts, finding every SKU of set in other means both hold the same SKUs,
        // provided neither lists a SKU twice.
        for (int32_t j = 0; j < set->skus_size && all; ++j)
            all = size_set_has_sku(other, GET_ARRAY_LIST(set->skus, sku *, j)) >= 0;
        if (all) return other;
    }
    return nullptr;
}

void size_set_absorb(size_set *target, size_set *set)
{
    for (int32_t i = 0; i < set->store_deliveries_size; ++i)
        size_set_add_store_delivery(target, GET_ARRAY_LIST(set->store_deliveries, store_delivery *, i));
}

void size_set_delete(size_set *set, pack_rec_heuristic *h)
{
    DELETE_ARRAY_LIST(set->deliveries);
    DELETE_ARRAY_LIST(set->sizes);
    DELETE_ARRAY_LIST(set->skus);
    DELETE_ARRAY_LIST(set->store_deliveries);
    BASE_FREE(h->pool, set, sizeof(size_set));
}

void pack_rec_heuristic_determine_size_sets(pack_rec_heuristic *h)
{
    request *r = h->request;
    // A run without a style builds no size sets.
    if (!h->style) return;
    for (int32_t pi = 0; pi < h->prds_size; ++pi) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, pi);
        delivery *d = prd->delivery;
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store_delivery *sd = store_get_delivery(GET_ARRAY_LIST(r->stores, store *, si), d);
            if (!sd) continue;
            store_style_delivery *ssd = store_deliv_get_style(sd, h->style);
            // Only stores that requested the style take part; a store without that style delivery
            // is skipped.
            if (!ssd || !ssd->requested) continue;
            size_set *set = size_set_new(h, d);
            size_set_add_store_delivery(set, sd);
            for (int32_t ki = 0; ki < ssd->store_sku_delivs_size; ++ki) {
                store_sku_delivery *e = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, ki);
                // The negated test also rejects a need that is not a number, not just zero or
                // negative need.
                if (!e->requested || !(e->need > 0.0)) continue;
                if (!pack_rec_delivery_has_common_size(prd, e->sku->std_size_cd)) continue;
                size_set_add_sku(set, e->sku);
            }
            if (set->skus_size == 0) {
                size_set_delete(set, h);
                continue;
            }
            // Matching is against the sets kept so far, so each store joins the first earlier set
            // with the same SKUs.
            size_set *same = size_set_get_identical_set(h, set);
            if (same) {
                size_set_absorb(same, set);
                /* Its store deliveries now live in the set it joined; the
                 * emptied record would only hold a store-sized list. */
                size_set_delete(set, h);
                continue;
            }
            // Only a set with SKUs and no earlier twin is kept, so the run's size sets are
            // pairwise distinct.
            ADD_ARRAY_LIST(h->size_sets, set);
            if (trace) {
                xpslog(" Keep Size Set %d for Style %s: ", h->size_sets_size, h->style->product->id);
                for (int32_t ki = 0; ki < set->skus_size; ++ki) {
                    sku *k = GET_ARRAY_LIST(set->skus, sku *, ki);
                    xpslog("  SKU %s: Size %d", k->product->id, static_cast<int>(k->std_size_cd));
                }
            }
        }
    }
}
