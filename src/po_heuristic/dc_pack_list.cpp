#include "dc_pack_list.h"

#include "dc_delivery.h"
#include "dc_order_in.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"
#include "store_cost_items.h"
#include "vendor.h"
#include "vendor_order_in.h"

void po_pack_lists_init(po_pack_lists *lists, optimization_unit *unit)
{
    pool_handle pool = unit->request->pool;
    NEW_ARRAY_LIST(lists->packs, unit->packs_size, pack *, 0, pool);
    NEW_ARRAY_LIST(lists->bulk, unit->packs_size, pack *, 0, pool);
    NEW_ARRAY_LIST(lists->deduped, unit->packs_size, pack *, 0, pool);
}

void po_pack_lists_free(po_pack_lists *lists)
{
    DELETE_ARRAY_LIST(lists->packs);
    DELETE_ARRAY_LIST(lists->bulk);
    DELETE_ARRAY_LIST(lists->deduped);
}

/* A bulk pack on a virtual SKU serves every actual SKU behind it; the one
 * whose actual SKU has the size the request asked for is the true one. */
static int pack_is_true_to_size(pack *p)
{
    if (p->actual_pack_skus_size == 0)
        return 0;
    sku *k = GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, 0)->sku;
    return k->attr_src_size_cd == k->req_src_size_cd;
}

static void pack_list_insert(po_pack_lists *lists, pack *p)
{
    /* Larger inners first; among equal sizes the later pack goes first. */
    ADD_ORDERED_ARRAY(lists->packs, p, sort_key_fn_pack_size, key_fn_pack_size);
    REMOVE_ARRAY_LIST(lists->deduped, p);
}

/* 1 when p is set aside as a duplicate of an earlier bulk pack. */
static int po_dedupe_bulk_pack(po_pack_lists *lists, optimization_unit *unit, dc_delivery *dcd, pack *p)
{
    request *r = unit->request;
    if (p->pack_type > 0 && request_get_pack_type_has_constr(r, p->pack_type, unit->delivery) == 1)
        return 0; /* a store limits its type: both packs may be needed */

    pack_sku *first = p->pack_skus_size > 0 ? GET_ARRAY_LIST(p->pack_skus, pack_sku *, 0) : nullptr;
    if (first != nullptr && first->sku->is_virtual_sku == 1 && p->actual_pack_skus_size > 0) {
        for (int i = 0; i < lists->bulk_size; ++i) {
            pack *q = GET_ARRAY_LIST(lists->bulk, pack *, i);
            pack_sku *qfirst = q->pack_skus_size > 0 ? GET_ARRAY_LIST(q->pack_skus, pack_sku *, 0) : nullptr;
            if (qfirst == nullptr || qfirst->sku != first->sku || qfirst->count != first->count)
                continue;
            if (pack_is_true_to_size(q) || !pack_is_true_to_size(p)) {
                ADD_ARRAY_LIST(lists->deduped, p);
                return 1;
            }
            /* Only the later pack is true to size: it replaces the earlier. */
            REMOVE_ARRAY_LIST(lists->bulk, q);
            REMOVE_ARRAY_LIST(lists->packs, q);
            dc_delivery_remove_pack(dcd, q);
            ADD_ARRAY_LIST(lists->deduped, q);
            break;
        }
    }
    ADD_ARRAY_LIST(lists->bulk, p);
    return 0;
}

void po_build_dc_pack_list(po_pack_lists *lists, optimization_unit *unit, dc_delivery *dcd)
{
    request *r = unit->request;
    options *o = r->options;
    lists->packs_size = 0;
    lists->bulk_size = 0;

    int dedupe = opt_unit_get_has_pack_constraints(unit) == 0 && o->dedupe_multiple_bulk_packs == 1;
    for (int i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (!dc_delivery_has_pack(dcd, p))
            continue;
        int max = -1;
        int has_order_in = 0;
        if (o->scenario_cd == 2) {
            vendor_order_in *vi = vendor_get_order_in(request_get_vendor(r), p, unit->delivery);
            if (vi != nullptr) {
                has_order_in = 1;
                max = vi->num_outers_max;
            }
        } else {
            dc_order_in *di = dc_deliv_get_dc_order_in(dcd, p);
            if (di != nullptr) {
                has_order_in = 1;
                max = di->num_outers_max;
            }
        }
        if (has_order_in && max == 0)
            continue; /* the DC may not order it */
        if (dedupe && p->is_bulk == 1 && po_dedupe_bulk_pack(lists, unit, dcd, p))
            continue;
        pack_list_insert(lists, p);
    }

    int bulk = 0;
    for (int i = 0; i < lists->packs_size; ++i)
        if (GET_ARRAY_LIST(lists->packs, pack *, i)->is_bulk == 1)
            ++bulk;
    unit->num_bulk_packs = bulk;
}
