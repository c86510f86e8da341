/*
 * Builds style sets: groups of styles that the same stores request in identical qualifying sizes,
 * each style carrying its volume. A set starts from one store-style delivery, which fixes its
 * sizes. Further styles are inserted by volume, and store deliveries are appended. Callers find an
 * existing set by its sizes or by its styles, merge duplicates with style_set_absorb and free the
 * leftover with style_set_delete. Every record comes from the run's pool.
 */
#include "style_set.h"

#include "base.h"
#include "delivery.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "request.h"
#include "sku.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"

// Linear search for a pointer in a list's raw item array; gives its index or -1.
static int ptr_index(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return i;
    return -1;
}

/* A size takes part in style sets when the store asked for it, needs it and
 * it is one of the group's common sizes. */
static int qualifies(store_sku_delivery *e, pack_rec_delivery *prd)
{
    // The need test comes first and is written as greater than zero, so a need that is not a
    // number never qualifies.
    return e->need > 0.0 && e->requested && pack_rec_delivery_has_common_size(prd, e->sku->std_size_cd);
}

static int64_t size_code(style_set *set, int32_t i)
{
    // The size objects hold the standard size code as an unsigned pointer-sized value; it is cast
    // back here to compare with the int64 codes of SKUs.
    return static_cast<int64_t>(GET_ARRAY_LIST(set->sizes, size_object *, i)->value);
}

const void *key_fn_style_by_volume(const void *element) { return &static_cast<const style_volume *>(element)->volume; }

// The key is a pointer to the double volume. For a of 5 and b of 8, diff is 3 and the result is 1,
// so a sorts after b.
int sort_key_fn_style_by_volume(const void *a, const void *b)
{
    /* Largest first; a difference that is not a number never moves ahead. */
    double diff = *static_cast<const double *>(b) - *static_cast<const double *>(a);
    if (diff < 0.0) return -1;
    if (diff == 0.0) return 0;
    return 1;
}

int sort_elem_fn_style_by_volume(const void *a, const void *b)
{
    return sort_key_fn_style_by_volume(key_fn_style_by_volume(a), key_fn_style_by_volume(b));
}

// Compares the style counts directly, so sets with fewer styles sort first; equal counts compare
// equal.
int sort_elem_fn_style_set_by_num_styles(const void *a, const void *b)
{
    int32_t na = static_cast<const style_set *>(a)->style_volumes_size;
    int32_t nb = static_cast<const style_set *>(b)->style_volumes_size;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

style_volume *style_volume_new(pack_rec_heuristic *h, style *st, double need)
{
    style_volume *v = BASE_NEW(h->pool, style_volume);
    v->style = st;
    // A negative need, and one that is not a number, both become a volume of 0.
    v->volume = need > 0.0 ? need : 0.0;
    return v;
}

void style_volume_delete(style_volume *v, pack_rec_heuristic *h) { BASE_FREE(h->pool, v, sizeof(style_volume)); }

style_set *style_set_new(pack_rec_heuristic *h, delivery *d, store_style_delivery *ssd)
{
    request *r = h->request;
    style_set *set = BASE_NEW(h->pool, style_set);
    NEW_ARRAY_LIST(set->deliveries, r->deliveries_size, delivery *, 0, h->pool);
    // Sized for every style of the reference PRD, the most styles one set can gather.
    NEW_ARRAY_LIST(set->style_volumes, h->ref_prd->styles_size, style_volume *, 0, h->pool);
    NEW_ARRAY_LIST(set->store_deliveries, r->stores_size, store_delivery *, 0, h->pool);
    NEW_ARRAY_LIST(set->sizes, 10, size_object *, 0, h->pool);
    // A null store-style delivery leaves the sizes empty; with one, each qualifying SKU adds its
    // size code in the order of its store SKU deliveries.
    for (int32_t i = 0; ssd && i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *e = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (!qualifies(e, h->ref_prd)) continue;
        ADD_ARRAY_LIST(set->sizes, size_object_new(h->pool, static_cast<uintptr_t>(e->sku->std_size_cd)));
    }
    ADD_ARRAY_LIST(set->deliveries, d);
    return set;
}

void style_set_add_style(style_set *set, pack_rec_heuristic *h, store_style_delivery *ssd)
{
    style_volume *v = style_volume_new(h, ssd->style, ssd->need);
    // Inserts in volume order, so style_volumes stays largest first without a later sort.
    ADD_ORDERED_ARRAY(set->style_volumes, v, sort_key_fn_style_by_volume, key_fn_style_by_volume);
}

void style_set_add_store_delivery(style_set *set, store_delivery *sd)
{
    ADD_ARRAY_LIST(set->store_deliveries, sd);
    // A delivery is recorded only once, however many of its store deliveries join.
    if (ptr_index(set->deliveries, set->deliveries_size, sd->delivery) < 0) ADD_ARRAY_LIST(set->deliveries, sd->delivery);
}

int style_set_has_size(style_set *set, int64_t code)
{
    for (int32_t i = 0; i < set->sizes_size; ++i)
        if (size_code(set, i) == code) return 1;
    return 0;
}

style_set *style_set_get_set_with_identical_sizes(style_set **sets, int count, store_style_delivery *ssd,
                                                  pack_rec_delivery *prd)
{
    for (int i = 0; i < count; ++i) {
        style_set *set = sets[i];
        int n = 0, all = 1;
        // Counts the delivery's qualifying sizes and checks each is in the set; matching counts
        // plus full membership make the two size lists equal when neither holds a size twice.
        for (int32_t j = 0; j < ssd->store_sku_delivs_size; ++j) {
            store_sku_delivery *e = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, j);
            if (!qualifies(e, prd)) continue;
            ++n;
            if (!style_set_has_size(set, e->sku->std_size_cd)) all = 0;
        }
        if (all && n == set->sizes_size) return set;
    }
    return nullptr;
}

int style_set_has_style(style_set *set, style *st)
{
    for (int32_t i = 0; i < set->style_volumes_size; ++i)
        if (GET_ARRAY_LIST(set->style_volumes, style_volume *, i)->style == st) return 1;
    return 0;
}

style_set *style_set_get_identical_set(style_set *set, style_set **sets, int count)
{
    for (int i = 0; i < count; ++i) {
        style_set *other = sets[i];
        // Empty sets never match, and a different style count rules a set out at once.
        if (other->style_volumes_size == 0 || other->style_volumes_size != set->style_volumes_size) continue;
        int all = 1;
        for (int32_t j = 0; j < set->style_volumes_size && all; ++j)
            all = style_set_has_style(other, GET_ARRAY_LIST(set->style_volumes, style_volume *, j)->style);
        if (all) return other;
    }
    return nullptr;
}

// Store deliveries are appended as they are, without going through style_set_add_store_delivery,
// so the target's deliveries list is not extended here.
void style_set_absorb(style_set *target, style_set *set)
{
    for (int32_t i = 0; i < set->store_deliveries_size; ++i)
        ADD_ARRAY_LIST(target->store_deliveries, GET_ARRAY_LIST(set->store_deliveries, store_delivery *, i));
    // Only volumes of styles already in the target are summed; a style found only in set is not
    // carried over, and set's volume records stay with set.
    for (int32_t i = 0; i < set->style_volumes_size; ++i) {
        style_volume *v = GET_ARRAY_LIST(set->style_volumes, style_volume *, i);
        for (int32_t j = 0; j < target->style_volumes_size; ++j) {
            style_volume *t = GET_ARRAY_LIST(target->style_volumes, style_volume *, j);
            if (t->style != v->style) continue;
            t->volume += v->volume;
            break;
        }
    }
}

// Frees the volume records and size objects the set owns before its lists, so each set, absorbed
// or not, must be deleted once with the pool it was made from.
void style_set_delete(style_set *set, pack_rec_heuristic *h)
{
    for (int32_t i = 0; i < set->style_volumes_size; ++i)
        style_volume_delete(GET_ARRAY_LIST(set->style_volumes, style_volume *, i), h);
    for (int32_t i = 0; i < set->sizes_size; ++i)
        BASE_FREE(h->pool, GET_ARRAY_LIST(set->sizes, size_object *, i), sizeof(size_object));
    DELETE_ARRAY_LIST(set->deliveries);
    DELETE_ARRAY_LIST(set->style_volumes);
    DELETE_ARRAY_LIST(set->store_deliveries);
    DELETE_ARRAY_LIST(set->sizes);
    BASE_FREE(h->pool, set, sizeof(style_set));
}
