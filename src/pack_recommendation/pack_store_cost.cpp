/*
 * Costs candidate pack sets at a cluster's store deliveries and caches the results on the cluster.
 * cluster_eval_cost_for_packs walks the store deliveries of one delivery. Where the same pack set
 * was costed before, it reuses that pack_store_cost; otherwise it runs the store local search,
 * records the inners ordered per pack, and clears the store delivery's orders and quantities. Each
 * record's per-pack inners are added into the cluster's pack_order_qtys, which grows across calls
 * until cluster_clear_pack_quantities. The cache maps a store delivery to a list of records, and
 * cluster_remove_pack_store_costs drops every record holding a given pack along with any list it
 * empties.
 */
#include "pack_store_cost.h"

#include <cstdint>

#include "base.h"
#include "cluster.h"
#include "pack.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "saturating.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store_delivery.h"
#include "store_local_search.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"

/* Counts per pack are kept as the int itself in the map's value word: an
 * absent pack reads 0, which is the count it has. */
static int map_int(void *value) { return static_cast<int>(reinterpret_cast<intptr_t>(value)); }
static void *int_value(int n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }

static int pack_list_holds(void *items, int32_t size, const pack *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<pack **>(items)[i] == p) return 1;
    return 0;
}

/* The cache compares pack sets as sets: the same packs in another order are
 * the same costing. */
static int same_pack_set(pack_store_cost *r, array_list *packs)
{
    // Sizes first, then each pack of the list looked up in the record: {A,B} matches a record
    // {B,A} but not {A,B,C}.
    if (r->packs_size != packs->items_size) return 0;
    for (int32_t i = 0; i < packs->items_size; ++i)
        if (!pack_list_holds(r->packs, r->packs_size, GET_ARRAY_LIST(packs->items, pack *, i))) return 0;
    return 1;
}

/* 1 when some pack of the list carries the SKU with at least one unit per inner. */
static int packs_supply_sku(array_list *packs, sku *k)
{
    // A pack holding 0 of the SKU does not count as supplying it.
    for (int32_t i = 0; i < packs->items_size; ++i)
        if (pack_get_qty_by_sku(GET_ARRAY_LIST(packs->items, pack *, i), k) >= 1) return 1;
    return 0;
}

pack_store_cost *pack_store_cost_new(pack_rec_heuristic *h, store_delivery *sd)
{
    pack_store_cost *r = BASE_NEW(h->pool, pack_store_cost);
    NEW_ARRAY_LIST(r->packs, 10, pack *, 0, h->pool);
    r->store_delivery = sd;
    // -1.0 and status 0 stand until search_store_delivery fills in the costing.
    r->cost = -1.0;
    // Keys hash through pack_hash but compare as plain pointers.
    NEW_HASH_MAP(r->pack_inners, 10, pack_hash, hash_map_ptr_eq, h->pool);
    r->status = 0;
    r->unsat_need = 0.0;
    return r;
}

static void pack_store_cost_delete(pack_rec_heuristic *h, pack_store_cost *r)
{
    DELETE_HASH_MAP(r->pack_inners);
    DELETE_ARRAY_LIST(r->packs);
    BASE_FREE(h->pool, r, sizeof(pack_store_cost));
}

pack_store_cost *cluster_get_pack_store_cost(cluster *c, store_delivery *sd, array_list *packs)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(c->pack_store_costs, sd));
    // Null, whether for no list or for no record with the same set, makes the caller run the
    // search.
    if (!list) return nullptr;
    for (int32_t i = 0; i < list->items_size; ++i) {
        pack_store_cost *r = GET_ARRAY_LIST(list->items, pack_store_cost *, i);
        if (same_pack_set(r, packs)) return r;
    }
    return nullptr;
}

pack_store_cost *cluster_add_pack_store_cost(cluster *c, store_delivery *sd, array_list *packs)
{
    pack_rec_heuristic *h = c->heuristic;
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(c->pack_store_costs, sd));
    // The list for a store delivery is made on its first record.
    if (!list) {
        list = BASE_NEW(h->pool, array_list);
        NEW_ARRAY_LIST(list->items, 10, pack_store_cost *, 0, h->pool);
        ADD_HASH_MAP(c->pack_store_costs, sd, list);
    }
    pack_store_cost *r = pack_store_cost_new(h, sd);
    // The pack pointers are copied, so later changes to the caller's list do not alter the cached
    // key.
    for (int32_t i = 0; i < packs->items_size; ++i) ADD_ARRAY_LIST(r->packs, GET_ARRAY_LIST(packs->items, pack *, i));
    ADD_ARRAY_LIST(list->items, r);
    return r;
}

int cluster_get_pack_order_qty(cluster *c, pack *p) { return map_int(GET_HASH_MAP(c->pack_order_qtys, p)); }

void cluster_add_pack_order_qty(cluster *c, pack *p, int n)
{
    // sat_add keeps the running total from wrapping past the int range when many costings add to
    // the same pack.
    ADD_HASH_MAP(c->pack_order_qtys, p, int_value(sat_add(cluster_get_pack_order_qty(c, p), n)));
}

void cluster_update_pack_order_quantities(cluster *c, pack_store_cost *r)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        // A pack the search never ordered has no entry and adds 0.
        cluster_add_pack_order_qty(c, p, map_int(GET_HASH_MAP(r->pack_inners, p)));
    }
}

// Only the running quantities are cleared; the cached costings stay.
void cluster_clear_pack_quantities(cluster *c) { CLEAR_HASH_MAP(c->pack_order_qtys); }

void cluster_remove_pack_store_costs(cluster *c, pack *p)
{
    pack_rec_heuristic *h = c->heuristic;
    /* Emptied store deliveries are dropped after the walk, so the walk never
     * meets an entry that is gone. */
    array_list emptied{};
    NEW_ARRAY_LIST(emptied.items, 10, store_delivery *, 0, h->pool);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, c->pack_store_costs);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        array_list *list = static_cast<array_list *>(e->value);
        // i moves on only past a kept record, because removal shifts the next record into slot i.
        for (int32_t i = 0; i < list->items_size;) {
            pack_store_cost *r = GET_ARRAY_LIST(list->items, pack_store_cost *, i);
            if (!pack_list_holds(r->packs, r->packs_size, p)) {
                ++i;
                continue;
            }
            REMOVE_ARRAY_LIST(list->items, r);
            pack_store_cost_delete(h, r);
        }
        if (list->items_size == 0) ADD_ARRAY_LIST(emptied.items, reinterpret_cast<void *>(e->key));
    }
    for (int32_t i = 0; i < emptied.items_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(emptied.items, store_delivery *, i);
        // The list is fetched before its entry is removed, since the map entry is the only path to
        // it.
        array_list *list = static_cast<array_list *>(GET_HASH_MAP(c->pack_store_costs, sd));
        REMOVE_HASH_MAP(c->pack_store_costs, sd);
        DELETE_ARRAY_LIST(list->items);
        BASE_FREE(h->pool, list, sizeof(array_list));
    }
    DELETE_ARRAY_LIST(emptied.items);
}

/* Runs the store local search on the offered packs at one store delivery,
 * records what it ordered, and leaves the store delivery without orders or
 * quantities again. */
static pack_store_cost *search_store_delivery(cluster *c, store_delivery *d, array_list *packs, pack **offered,
                                              int offered_count, int nb, double *unsat_out)
{
    int status = 0;
    d->current_cost = 0.0;
    d->current_mismatch_cost = 0.0;
    // Only the packs the delivery offers go to the search; nb is the caller's count of single-SKU
    // packs.
    double cost_s = solve_po_local_search(nullptr, d, nb, static_cast<store_style_delivery **>(d->relevant_ssds),
                                          d->relevant_ssds_size, static_cast<store_sku_delivery **>(d->relevant_sskuds),
                                          d->relevant_sskuds_size, offered, offered_count, &status, 0);
    // The record enters the cache here with the raw search cost, which the penalised cost replaces
    // below.
    pack_store_cost *r = cluster_add_pack_store_cost(c, d, packs);
    r->cost = cost_s;
    r->status = status;

    /* Deleting an order takes it out of the scratch list too, so the list
     * is read from its head until it is empty. */
    while (d->relevant_orders_out_size > 0) {
        store_order_out *o = GET_ARRAY_LIST(d->relevant_orders_out, store_order_out *, 0);
        ADD_HASH_MAP(r->pack_inners, o->pack, int_value(store_order_out_get_num_inners(o)));
        store_order_out_delete(o, d);
    }
    d->relevant_orders_out_size = 0;

    // Reset so the next search at this store delivery starts with nothing ordered.
    for (int32_t i = 0; i < d->relevant_ssds_size; ++i)
        GET_ARRAY_LIST(d->relevant_ssds, store_style_delivery *, i)->ordered_qty = 0;

    int n = d->relevant_sskuds_size;
    int m = 0, mm = 0;
    double unsat_d = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        store_sku_delivery *e = GET_ARRAY_LIST(d->relevant_sskuds, store_sku_delivery *, i);
        // Unsatisfied need: a requested SKU with need that got no quantity.
        if (e->optimal_qty == 0.0 && e->need > 0.0 && e->requested == 1) unsat_d += e->need;
        // m counts SKUs that no pack of the set supplies; mm counts those among them with a
        // minimum, either at the store or on the SKU's delivery.
        if (!packs_supply_sku(packs, e->sku)) {
            m += 1;
            sku_delivery *kd = sku_get_delivery(e->sku, d->delivery);
            if (e->order_min > 0 || (kd && kd->order_min > 0)) mm += 1;
        }
        e->optimal_qty = 0.0;
        e->current_mismatch_cost = 0.0;
    }
    r->unsat_need = unsat_d;
    // Store orders are deleted too, so no order from this search remains at the store delivery.
    while (d->store_orders_out_size > 0)
        store_order_out_delete(GET_ARRAY_LIST(d->store_orders_out, store_order_out *, 0), d);
    CLEAR_HASH_MAP(d->store_orders_out_by_pack);

    /* A store delivery without relevant SKUs has nothing missing: its
     * factor is 1 rather than 0/0. */
    double factor = 1.0;
    // Worked numbers: n 10, m 2, mm 1 gives 1 + 0.1 + 0.2 = 1.3, so a search cost of 50 becomes
    // 65.
    if (n > 0) factor = 1.0 + static_cast<double>(mm) / n + static_cast<double>(m) / n;
    double cost_d = cost_s * factor;
    if (status < 0) {
        // A negative status grows the penalty with its size: status -2 multiplies by 3.
        cost_d = cost_d * (1 - status);
    } else if (status == 0 && mm > 0) {
        /* The search kept the limits only because it never saw the SKU
         * whose minimum no pack can meet. */
        r->status = PACK_STORE_COST_UNSUPPLIED_MIN;
        cost_d = cost_d * 3;
    }
    r->cost = cost_d;
    *unsat_out = unsat_d;
    return r;
}

double cluster_eval_cost_for_packs(cluster *c, array_list *packs, delivery *dl, double *unsat_out)
{
    // -1.0 for a null or empty set, the same value a record holds before it is costed.
    if (!packs || packs->items_size == 0) return -1.0;
    pack_rec_heuristic *h = c->heuristic;
    int nb = 0;
    // Counts single-SKU packs for the search.
    for (int32_t i = 0; i < packs->items_size; ++i)
        if (GET_ARRAY_LIST(packs->items, pack *, i)->pack_skus_size == 1) ++nb;

    /* The packs the delivery offers do not depend on the store delivery. */
    uint64_t bytes = sizeof(pack *) * static_cast<uint64_t>(packs->items_size);
    pack **offered = static_cast<pack **>(BASE_MALLOC(h->pool, bytes));
    int offered_count = 0;
    for (int32_t i = 0; i < packs->items_size; ++i) {
        pack *p = GET_ARRAY_LIST(packs->items, pack *, i);
        // The cache key below is still the full list, not just the offered packs.
        if (pack_get_delivery(p, dl)) offered[offered_count++] = p;
    }

    double cost = 0.0, unsat = 0.0;
    for (int32_t i = 0; i < c->store_deliveries_size; ++i) {
        store_delivery *d = GET_ARRAY_LIST(c->store_deliveries, store_delivery *, i);
        // Store deliveries of other deliveries add nothing.
        if (d->delivery != dl) continue;
        double cost_d, unsat_d;
        pack_store_cost *r = cluster_get_pack_store_cost(c, d, packs);
        if (r) {
            cost_d = r->cost;
            unsat_d = r->unsat_need;
        } else {
            r = search_store_delivery(c, d, packs, offered, offered_count, nb, &unsat_d);
            cost_d = r->cost;
        }
        // Quantities are added on cached and fresh records alike.
        cluster_update_pack_order_quantities(c, r);
        cost += cost_d;
        unsat += unsat_d;
    }
    BASE_FREE(h->pool, offered, bytes);
    // unsat_out may be null when the caller needs only the cost.
    if (unsat_out) *unsat_out = unsat;
    return cost;
}
