/*
 * Publishing what a pack recommendation run kept: its candidate packs
 * become request packs offered in the group's deliveries (or give way to an
 * identical recommended pack the request already has), recommended packs
 * get the group's minimum order as a vendor limit, and the published set is
 * checked against each setting's limits. Also the withdrawal of a group's
 * packs when its settings allow none.
 */
#include <cmath>

#include "base.h"
#include "cluster.h"
#include "delivery.h"
#include "hash_map.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_driver.h"
#include "pack_rec_heuristic.h"
#include "pack_selection.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "style.h"
#include "vendor.h"

/* The id buffer of a pack holds 32 characters and the terminator. */
#define PUBLISHED_PACK_ID_BYTES (PACK_ID_LENGTH + 1)

static int has_ptr(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return 1;
    return 0;
}

/* The vendor stamped on new packs. A style whose SKUs come from several
 * vendors needs the one they share; a group holding such a style takes the
 * vendor its first cluster's SKUs share; other packs carry none. */
static char *publish_vendor(pack_rec_heuristic *h)
{
    request *r = h->request;
    if (h->style && h->style->has_multi_vendor_skus == 1)
        return request_get_common_vendor(r, static_cast<sku **>(h->style->skus), h->style->skus_size);
    pack_rec_delivery *ref = h->ref_prd;
    for (int32_t i = 0; i < ref->styles_size; ++i) {
        if (GET_ARRAY_LIST(ref->styles, style *, i)->has_multi_vendor_skus != 1) continue;
        cluster *first = GET_ARRAY_LIST(h->clusters, cluster *, 0);
        return request_get_common_vendor(r, static_cast<sku **>(first->skus), first->skus_size);
    }
    return nullptr;
}

static int pack_has_style_of(pack *p, pack_rec_delivery *prd)
{
    for (int32_t i = 0; i < p->pack_skus_size; ++i)
        if (has_ptr(prd->valid_styles, prd->valid_styles_size, GET_ARRAY_LIST(p->pack_skus, pack_sku *, i)->sku->style))
            return 1;
    return 0;
}

/* Whole outers that hold at least the minimum inners: ceil(min / inners). */
static int order_min_outers(int rec_pack_order_min, int num_inners)
{
    double outers = std::ceil(static_cast<double>(rec_pack_order_min) / (num_inners > 0 ? num_inners : 1));
    return std::isfinite(outers) && outers < 2147483647.0 ? static_cast<int>(outers) : rec_pack_order_min;
}

/* Makes a candidate a request pack, or finds the recommended pack that
 * already stands for it. Returns the pack to publish. */
static pack *make_request_pack(pack_rec_heuristic *h, pack *p, char *vendor, int g)
{
    request *r = h->request;
    pack_rec_delivery *ref = h->ref_prd;
    pack_rec_delivery_determine_pack_multiples(ref, p);
    pack *dup = request_get_duplicate_pack(r, p, 0, ref->delivery);
    if (dup) {
        /* The run offered its own candidate while costing it; the existing
         * pack replaces it, so the candidate must not stay orderable. */
        for (int32_t i = 0; i < h->prds_size; ++i)
            pack_rec_delivery_unpublish(GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i), p);
        return dup;
    }
    /* A recommended pack of an earlier group is already a request pack:
     * renaming goes through the request so that its new name finds it. */
    char id[PUBLISHED_PACK_ID_BYTES] = {0};
    xpsstr(id, PUBLISHED_PACK_ID_BYTES, "PR%d_%d", r->id, r->packs_size + 1);
    request_rename_pack(r, p, id);
    request_add_existing_pack(r, p);
    p->is_heur_pack = 1;
    p->vendor = vendor;
    p->prd_group_id = g;
    return p;
}

static void offer_in_group(pack_rec_heuristic *h, pack *p)
{
    request *r = h->request;
    pack_rec_delivery *ref = h->ref_prd;
    pack_set_pack_rec_delivery(p, ref);
    for (int32_t i = 0; i < h->prds_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i);
        if (!pack_has_style_of(p, prd)) continue;
        pack_rec_delivery_assign_pack_to_geos(prd, p, 0);
        if (ref->rec_pack_order_min > 0 && p->pack_source == PACK_SOURCE_RECOMMENDED)
            vendor_add_order_in(request_get_vendor(r), p, prd->delivery,
                                order_min_outers(ref->rec_pack_order_min, p->num_inners), -1, 0);
    }
}

static void trace_published(array_list *published)
{
    if (!trace) return;
    xpslog("    Published Packs:");
    for (int32_t i = 0; i < published->items_size; ++i) {
        pack *p = GET_ARRAY_LIST(published->items, pack *, i);
        xpslog("Pack %s (%d inners):", p->id, p->num_inners);
        for (int32_t j = 0; j < p->pack_skus_size; ++j) {
            pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, j);
            xpslog("    %s:%d ", ps->sku->product->id, ps->count);
        }
    }
}

void pack_rec_heuristic_publish(pack_rec_heuristic *h, int g)
{
    if (h->clusters_size == 0) {
        if (trace) xpslog("  No packs to publish");
        return;
    }
    if (trace) {
        xpslog("  Publishing results");
        xpslog("    Remaining clusters:");
        for (int32_t i = 0; i < h->clusters_size; ++i) cluster_print(GET_ARRAY_LIST(h->clusters, cluster *, i), "      ");
    }

    char *vendor = publish_vendor(h);
    array_list published{};
    NEW_ARRAY_LIST(published.items, 10 * h->clusters_size, pack *, 0, h->pool);

    for (int32_t i = 0; i < h->clusters_size; ++i) {
        cluster *c = GET_ARRAY_LIST(h->clusters, cluster *, i);
        for (int32_t j = 0; j < c->packs_size; ++j) {
            pack *p = GET_ARRAY_LIST(c->packs, pack *, j);
            /* A pack that an earlier cluster published is in the list once:
             * publishing it again would rename a request pack in place and
             * count it twice against the limits. */
            if (has_ptr(published.items, published.items_size, p)) continue;
            if (p->pack_source != PACK_SOURCE_INPUT) {
                p = make_request_pack(h, p, vendor, g);
                GET_ARRAY_LIST(c->packs, pack *, j) = p;
                if (has_ptr(published.items, published.items_size, p)) continue;
                offer_in_group(h, p);
            }
            ADD_ARRAY_LIST(published.items, p);
        }
        for (int32_t k = 0; k < h->prds_size; ++k)
            pack_rec_delivery_validate_constraints(GET_ARRAY_LIST(h->prds, pack_rec_delivery *, k),
                                                   static_cast<pack **>(published.items), published.items_size,
                                                   h->num_pack_rec_max, h->num_total_pack_max);
    }

    trace_published(&published);
    DELETE_ARRAY_LIST(published.items);
}

void pack_rec_heuristic_unpublish_all_vendor_packs(array_list *group)
{
    for (int32_t i = 0; i < group->items_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(group->items, pack_rec_delivery *, i);
        request *r = prd->delivery->request;
        for (int32_t j = 0; j < r->packs_size; ++j) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, j);
            for (int32_t k = 0; k < prd->styles_size; ++k) {
                if (pack_get_qty_by_style(p, GET_ARRAY_LIST(prd->styles, style *, k)) <= 0) continue;
                pack_rec_delivery_unpublish(prd, p);
                if (trace) xpslog("unpublished pack %s from delivery %d", p->id, prd->delivery->id);
            }
        }
    }
}

/* The entry of the pack in a record's inners, or null: a stored 0 and a
 * missing entry read alike through the map's lookup. */
static hash_map_entry *pack_inners_entry(pack_store_cost *rec, pack *p)
{
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, rec->pack_inners);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        if (e->key == reinterpret_cast<uintptr_t>(p)) return e;
    }
    return nullptr;
}

void pack_rec_heuristic_adjust_pack_qty_to_meet_rec_pack_order_min(array_list *records, pack_solution *solution,
                                                                   int m)
{
    int n = records->items_size;
    for (int32_t i = 0; i < solution->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(solution->packs, pack *, i);
        int c = solution->pack_order_mins
                    ? static_cast<int>(reinterpret_cast<intptr_t>(GET_HASH_MAP(solution->pack_order_mins, p)))
                    : 0;
        if (c >= m) continue;
        for (int32_t j = 0; j < n; ++j) {
            pack_store_cost *rec = GET_ARRAY_LIST(records->items, pack_store_cost *, j);
            hash_map_entry *e = rec->pack_inners ? pack_inners_entry(rec, p) : nullptr;
            if (!e) continue;
            int q = static_cast<int>(reinterpret_cast<intptr_t>(e->value));
            /* Without an order of the pack the shortfall is spread evenly
             * over the records; otherwise each grows by the same factor. */
            int raised = c <= 0 ? q + m / n : q * (m / c);
            e->value = reinterpret_cast<void *>(static_cast<intptr_t>(raised));
        }
    }
}
