/*
 * The registry of a pack recommendation run: the recommended packs it built,
 * by a key of units per inner and SKU count, so that identical packs are
 * found and reused; and the vendor packs of its deliveries. Registering a
 * recommended pack names it and offers it in the run's deliveries, so that
 * the purchase-order heuristic can cost it.
 */
#include "base.h"
#include "delivery_type.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"

/* The id buffer of a pack holds 32 characters and the terminator. */
#define REC_PACK_ID_BYTES 33

/* The key is worked out in 64 bits: an inner may hold 21475 units or more
 * (a vendor pack of the input is compared here too), and the key must then
 * still tell the packs' units and SKU counts apart. */
int64_t pack_rec_heuristic_get_pack_key(pack *p, int units)
{
    return static_cast<int64_t>(units) * 100000 + p->pack_skus_size;
}

int64_t pack_rec_heuristic_get_pack_key_by_skus(int k, int units) { return k + static_cast<int64_t>(units) * 100000; }

int index_array_list_by_ptr(array_list *list, const void *element)
{
    if (!list) return -1;
    for (int32_t i = list->items_size - 1; i >= 0; --i)
        if (static_cast<void **>(list->items)[i] == element) return i;
    return -1;
}

static array_list *rec_list(pack_rec_heuristic *h, int64_t key)
{
    return static_cast<array_list *>(GET_HASH_MAP(h->rec_packs, static_cast<intptr_t>(key)));
}

int pack_rec_heuristic_has_rec_pack(pack_rec_heuristic *h, pack *p, int units)
{
    return index_array_list_by_ptr(rec_list(h, pack_rec_heuristic_get_pack_key(p, units)), p) >= 0;
}

static int prd_takes_pack(pack_rec_delivery *prd, pack *p)
{
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        style *st = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i)->sku->style;
        for (int32_t j = 0; j < prd->valid_styles_size; ++j)
            if (GET_ARRAY_LIST(prd->valid_styles, style *, j) == st) return 1;
    }
    return 0;
}

void pack_rec_heuristic_add_rec_pack(pack_rec_heuristic *h, pack *p, int units)
{
    if (pack_rec_heuristic_has_rec_pack(h, p, units)) return;
    int64_t key = pack_rec_heuristic_get_pack_key(p, units);
    array_list *list = rec_list(h, key);
    if (!list) {
        list = BASE_NEW(h->pool, array_list);
        NEW_ARRAY_LIST(list->items, 10, pack *, 0, h->pool);
        ADD_HASH_MAP(h->rec_packs, static_cast<intptr_t>(key), list);
    }
    ADD_ARRAY_LIST(list->items, p);
    /* The pack may already be a request pack (published for an earlier
     * group): the request's lookup by name follows the new name. */
    char id[REC_PACK_ID_BYTES] = {0};
    xpsstr(id, REC_PACK_ID_BYTES, "PR%lld_%d", static_cast<long long>(key), list->items_size);
    request_rename_pack(h->request, p, id);
    for (int32_t i = 0; i < h->prds_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i);
        if (prd_takes_pack(prd, p)) pack_rec_delivery_publish(prd, p, 0, h->style, 0);
    }
}

void pack_rec_heuristic_remove_rec_pack(pack_rec_heuristic *h, pack *p, int units)
{
    array_list *list = rec_list(h, pack_rec_heuristic_get_pack_key(p, units));
    if (list && index_array_list_by_ptr(list, p) >= 0) REMOVE_ARRAY_LIST(list->items, p);
    for (int32_t i = 0; i < h->prds_size; ++i)
        pack_rec_delivery_unpublish(GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i), p);
}

static array_list *vendor_list(pack_rec_heuristic *h, delivery *d)
{
    return static_cast<array_list *>(GET_HASH_MAP(h->vendor_packs, d));
}

int pack_rec_heuristic_has_vendor_pack(pack_rec_heuristic *h, pack *p, delivery *d)
{
    return index_array_list_by_ptr(vendor_list(h, d), p) >= 0;
}

void pack_rec_heuristic_remove_vendor_pack(pack_rec_heuristic *h, pack *p)
{
    for (int32_t i = 0; i < h->prds_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i);
        array_list *list = vendor_list(h, prd->delivery);
        if (list) REMOVE_ARRAY_LIST(list->items, p);
        pack_rec_delivery_unpublish(prd, p);
    }
    REMOVE_ARRAY_LIST(h->distinct_vendor_packs, p);
}

pack *pack_rec_heuristic_get_identical_pack(pack_rec_heuristic *h, pack *p, int units, int recommended)
{
    if (recommended == 1) {
        array_list *list = rec_list(h, pack_rec_heuristic_get_pack_key(p, units));
        for (int32_t i = 0; list && i < list->items_size; ++i) {
            pack *q = GET_ARRAY_LIST(list->items, pack *, i);
            if (pack_equals_inners(q, p)) return q;
        }
        return nullptr;
    }
    delivery_type *t = h->delivery_type;
    for (int32_t i = 0; t && i < t->deliveries_size; ++i) {
        array_list *list = vendor_list(h, GET_ARRAY_LIST(t->deliveries, delivery *, i));
        for (int32_t j = 0; list && j < list->items_size; ++j) {
            pack *q = GET_ARRAY_LIST(list->items, pack *, j);
            if (pack_equals_inners(q, p)) return q;
        }
    }
    return nullptr;
}

int pack_rec_heuristic_get_num_rec_packs(pack_rec_heuristic *h)
{
    int n = 0;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, h->rec_packs);
    while (it.has_next) n += static_cast<array_list *>(it.next(&it)->value)->items_size;
    return n;
}

int pack_rec_heuristic_get_num_distinct_vendor_packs(pack_rec_heuristic *h) { return h->distinct_vendor_packs_size; }
