/*
 * Sets up and tears down one pack recommendation run and sorts the request's packs into it.
 * pack_rec_heuristic_new makes a pool, copies the reference PRD's maxima into the record and
 * gathers the group's PRDs and their valid styles. Then classify_packs matches every request pack
 * against every PRD delivery, filing user and bulk packs, and filing or withdrawing vendor packs.
 * The per-delivery lists come from the run's pool, which pack_rec_heuristic_delete frees together
 * with the record. The helpers at the end work on plain pack lists.
 */
#include "pack_rec_heuristic.h"

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "delivery.h"
#include "delivery_type.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"
#include "style.h"
#include "vendor.h"
#include "vendor_order_in.h"

// The list lives in the run's pool, so it needs no delete of its own.
static array_list *new_pack_list(pool_handle pool)
{
    array_list *list = BASE_NEW(pool, array_list);
    NEW_ARRAY_LIST(list->items, 10, pack *, 0, pool);
    return list;
}

// Compares pointers only: two distinct packs with equal contents are both kept. An empty list
// always yields 0.
static int list_has(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return 1;
    return 0;
}

// The delivery's list is made on first use; adding the same pack to the same delivery again keeps
// a single entry.
void pack_rec_heuristic_add_user_pack(pack_rec_heuristic *h, pack *p, delivery *d)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(h->user_packs, d));
    if (!list) {
        list = new_pack_list(h->pool);
        ADD_HASH_MAP(h->user_packs, d, list);
    }
    if (!list_has(list->items, list->items_size, p)) ADD_ARRAY_LIST(list->items, p);
}

void pack_rec_heuristic_add_vendor_pack(pack_rec_heuristic *h, pack *p, delivery *d)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(h->vendor_packs, d));
    if (!list) {
        list = new_pack_list(h->pool);
        ADD_HASH_MAP(h->vendor_packs, d, list);
    }
    /* The per-delivery list may name a pack twice; the distinct list not. */
    ADD_ARRAY_LIST(list->items, p);
    if (!list_has(h->distinct_vendor_packs, h->distinct_vendor_packs_size, p))
        ADD_ARRAY_LIST(h->distinct_vendor_packs, p);
}

/* A pack is blocked in a delivery when some DC of it cannot order it: it
 * does not stock it there, or a DC or vendor limit allows 0 outers. */
static int pack_is_blocked(request *r, pack *p, delivery *d)
{
    // Only DCs that have a record for the delivery are checked, and one failing DC blocks the pack
    // for the whole delivery. For example, with two DCs where the first lacks the pack delivery, 1
    // is returned at once.
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(x, d);
        if (!dcd) continue;
        if (!dc_get_pack_delivery(x, p, d)) return 1;
        dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
        if (oi && dc_order_in_get_num_outers_max(oi) == 0) return 1;
        // The vendor limit is looked up only when the request has a vendor.
        vendor_order_in *vo = r->vendor ? vendor_get_order_in(r->vendor, p, d) : nullptr;
        if (vo && vendor_order_in_get_num_outers_max(vo) == 0) return 1;
    }
    return 0;
}

// A null style never counts as one of the group's styles.
static int is_style_of(pack_rec_delivery *prd, style *st)
{
    return st && list_has(prd->styles, prd->styles_size, st);
}

static void vendor_pack_test(pack_rec_heuristic *h, pack_rec_delivery *prd, pack *p, delivery *d)
{
    // For single-style recommendation, a vendor pack tagged with a style is taken only by the run
    // of that same style. Other runs ignore it without withdrawing it.
    if (prd->allow_multi_style_pack_rec == 0 && p->style) {
        if (p->style == h->style) pack_rec_heuristic_add_vendor_pack(h, p, d);
        return;
    }
    // Counts the pack's SKUs inside and outside the group's styles; a pack with none inside is
    // left as it is.
    int in = 0, out = 0;
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i)->sku;
        if (is_style_of(prd, k->style))
            ++in;
        else
            ++out;
    }
    if (in == 0) return;
    /* A vendor pack that mixes the group's styles with others cannot be
     * costed by this run, nor left offered beside its packs. */
    if (out > 0 || (h->style && h->style != p->style))
        pack_rec_delivery_unpublish(prd, p);
    else
        pack_rec_heuristic_add_vendor_pack(h, p, d);
}

static void user_pack_test(pack_rec_heuristic *h, pack_rec_delivery *prd, pack *p, delivery *d)
{
    // A run over all styles takes a user pack only when every SKU is of the group's styles. A
    // single-style run takes only packs tagged with its style, and any other setting takes none.
    if (prd->allow_multi_style_pack_rec == 1 && !h->style) {
        for (int32_t i = 0; i < p->pack_skus_size; ++i)
            if (!is_style_of(prd, GET_ARRAY_LIST(p->pack_skus, pack_sku *, i)->sku->style)) return;
        pack_rec_heuristic_add_user_pack(h, p, d);
    } else if (h->style) {
        if (p->style == h->style) pack_rec_heuristic_add_user_pack(h, p, d);
    }
}

static void classify_packs(pack_rec_heuristic *h, int take_vendor_packs)
{
    request *r = h->request;
    // These are the run's maxima after pack_rec_heuristic_new reset them, so V is -1 whenever a
    // total maximum is set.
    int V = h->num_vendor_pack_max, T = h->num_total_pack_max;
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        for (int32_t j = 0; j < h->prds_size; ++j) {
            pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, j);
            delivery *d = prd->delivery;
            if (!pack_get_delivery(p, d)) continue;
            int blocked = pack_is_blocked(r, p, d);
            // Bulk packs bypass the maxima: an unblocked one becomes a user pack when its style is
            // the PRD's and matches the run's style, if the run has one.
            if (p->is_bulk == 1) {
                if (blocked) continue;
                if (is_style_of(prd, p->style) && (!h->style || h->style == p->style))
                    pack_rec_heuristic_add_user_pack(h, p, d);
                continue;
            }
            // A vendor pack is withdrawn when V or T is 0, and is tested when packs are allowed
            // and take_vendor_packs is 1; otherwise it is left alone. A non-vendor pack is tested
            // only when both maxima are unlimited. For example, V=-1 with T=3 tests a vendor pack
            // but ignores a user pack.
            int vendor = p->pack_source == PACK_SOURCE_INPUT;
            if (vendor && (V == 0 || T == 0)) {
                pack_rec_delivery_unpublish(prd, p);
            } else if (vendor && (V >= 1 || (V == -1 && T >= 1)) && take_vendor_packs == 1) {
                vendor_pack_test(h, prd, p, d);
            } else if (vendor && V >= 1) {
                continue;
            } else if (V == -1 && T == -1) {
                user_pack_test(h, prd, p, d);
            }
        }
    }
}

pack_rec_heuristic *pack_rec_heuristic_new(request *r, style *st, delivery_type *t, array_list *prd_group,
                                           int take_vendor_packs)
{
    pool_handle pool = nullptr;
    // The pool is sized at 512 per store, and at 512 when there are no stores. A failure raises
    // no-memory and terminates, so the code below can rely on the pool.
    if (wmtpc(&pool, 0, 512 * (r->stores_size > 0 ? r->stores_size : 1), 6, 1) != 0 || !pool) {
        base_raise_rc(RC_NO_MEMORY);
        terminate_flg = 1;
        terminate();
    }
    pack_rec_heuristic *h = BASE_NEW(pool, pack_rec_heuristic);
    h->pool = pool;
    h->request = r;
    h->ref_prd = GET_ARRAY_LIST(prd_group->items, pack_rec_delivery *, 0);
    h->delivery_type = t;
    h->style = st;
    NEW_ARRAY_LIST(h->clusters, r->stores_size, void *, 0, pool);
    NEW_HASH_MAP(h->user_packs, 10, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(h->prds, 3, pack_rec_delivery *, 0, pool);
    /* Pack keys are 64-bit (see pack_rec_heuristic_get_pack_key): compared
     * whole, hashed by their low 32 bits as an int key would be. */
    NEW_HASH_MAP(h->rec_packs, 100, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    NEW_HASH_MAP(h->vendor_packs, 10, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(h->distinct_vendor_packs, 10, pack *, 0, pool);
    NEW_ARRAY_LIST(h->size_sets, 5, void *, 0, pool);
    /* The same seed for every run: a request always draws the same numbers
     * in the same order, so it always yields the same packs. */
    h->random_stream = host_random_open(1);

    pack_rec_delivery *ref = h->ref_prd;
    // A set total maximum governs alone: reference maxima 4/2/6 become -1/-1/6 for the run, with
    // orig_num_pack_rec_max -1 and orig_num_total_pack_max 6.
    h->num_pack_rec_max = h->orig_num_pack_rec_max = ref->num_pack_rec_max;
    h->num_vendor_pack_max = ref->num_vendor_pack_max;
    h->num_total_pack_max = h->orig_num_total_pack_max = ref->num_total_pack_max;
    if (h->num_total_pack_max >= 0) {
        h->num_pack_rec_max = -1;
        h->num_vendor_pack_max = -1;
        h->orig_num_pack_rec_max = -1;
    }
    h->use_shared_pack_configs = ref->use_shared_pack_configs;
    h->allow_multi_style_pack_rec = ref->allow_multi_style_pack_rec;
    h->has_rec_pack_order_min = ref->rec_pack_order_min >= 1;

    for (int32_t i = 0; i < prd_group->items_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(prd_group->items, pack_rec_delivery *, i);
        ADD_ARRAY_LIST(h->prds, prd);
        for (int32_t j = 0; j < prd->styles_size; ++j) {
            style *s = GET_ARRAY_LIST(prd->styles, style *, j);
            // Only styles that the PRD's delivery carries get product order minimums and become
            // valid styles. Later runs over the same group do not list a style twice.
            if (!style_get_delivery(s, prd->delivery)) continue;
            pack_rec_delivery_add_product_order_mins(prd, s);
            if (!list_has(prd->valid_styles, prd->valid_styles_size, s)) ADD_ARRAY_LIST(prd->valid_styles, s);
        }
    }
    // Classification comes last because it reads the maxima and the PRD list set just above.
    classify_packs(h, take_vendor_packs);
    return h;
}

void pack_rec_heuristic_delete(pack_rec_heuristic *h)
{
    if (!h) return;
    // The pool holds the record itself, so h must not be used after this call.
    host_random_close(h->random_stream);
    xmpoold(h->pool);
}

void pack_rec_heuristic_add_user_packs_to_subset(array_list *user_packs, array_list *subset, int leave_out_bulk)
{
    if (!user_packs) return;
    for (int32_t i = 0; i < user_packs->items_size; ++i) {
        pack *p = GET_ARRAY_LIST(user_packs->items, pack *, i);
        // Bulk packs are left out only when the flag is exactly 1.
        if (leave_out_bulk == 1 && p->is_bulk == 1) continue;
        ADD_ARRAY_LIST(subset->items, p);
    }
}

void pack_rec_heuristic_remove_user_packs_from_subset(array_list *user_packs, array_list *subset)
{
    if (!user_packs) return;
    for (int32_t i = 0; i < user_packs->items_size; ++i)
        REMOVE_ARRAY_LIST(subset->items, GET_ARRAY_LIST(user_packs->items, pack *, i));
}

// A SKU counts as held only when some pack holds it with a positive count, and the inner loop
// stops at the first such pack. With three SKUs where the third appears only with count 0, the
// result is 1.
int packs_num_missing_skus(array_list *packs, sku **skus, int count)
{
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        int held = 0;
        for (int32_t j = 0; j < packs->items_size && !held; ++j) {
            pack_sku *ps = pack_get_sku(GET_ARRAY_LIST(packs->items, pack *, j), skus[i]);
            held = ps && ps->count > 0;
        }
        if (!held) ++missing;
    }
    return missing;
}
