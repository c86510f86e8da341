/*
 * Builds a temporary optimization unit that costs a list of packs for one cluster in one delivery,
 * solves it, and tears it down so the run's records end as they began. cluster_solve_ou is the
 * entry point. cluster_create_ou first snapshots the DC and vendor inbound limits of the costed
 * packs, then gathers DCs, stores, store records, packs, limits, SKUs and styles. After the solve,
 * store orders move into the cluster's pack quantities, and cluster_delete_ou clears orders,
 * quantities and costs, drops the candidates' limits and restores or deletes the others through
 * the snapshot. The snapshot hangs on the unit from creation to deletion, so each create needs its
 * delete.
 */
#include "cluster_ou.h"

#include <cmath>
#include <cstdint>

#include "base.h"
#include "cluster.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "optimization_unit.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "purchase_order_workflow.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

/*
 * The inbound limits of the costed packs as they were before the unit was
 * built. The solve creates DC limits (to mark fair sharing) and flags
 * existing DC and vendor limits; a costing must leave the limits of every
 * pack as the run had them, or the next costing and the final solve would
 * see limits no input gave. The unit holds its snapshot from its creation
 * to its deletion.
 */
namespace {

// Each entry keys one limit record by its address; find_saved compares addresses only, so the
// record must stay alive at that address until restore_limits runs.
struct saved_limit {
    void *record; /* a dc_order_in or vendor_order_in */
    int32_t num_loose_inners;
    int32_t num_outers_min;
    int32_t num_outers_max;
    int32_t enforce_fair_sharing;
};

// pool allocates and later frees the snapshot itself; packs is a private copy of the costed pack
// pointers, so restoring works from the packs as they were at creation.
struct limits_snapshot {
    pool_handle pool;
    ARRAY_LIST_FIELDS(packs);
    ARRAY_LIST_FIELDS(limits); /* saved_limit by value */
};

/* DC and vendor inbound limits carry the same four fields. */
template <class Limit> void save_limit(limits_snapshot *s, Limit *oi)
{
    // The four fields are copied by value before the costing can change them.
    saved_limit l{oi, oi->num_loose_inners, oi->num_outers_min, oi->num_outers_max, oi->enforce_fair_sharing};
    ADD_ARRAY_LIST(s->limits, &l);
}

saved_limit *find_saved(limits_snapshot *s, const void *record)
{
    // Linear search that returns the first entry for that address, or null when the record did not
    // exist at snapshot time.
    for (int32_t i = 0; i < s->limits_size; ++i) {
        saved_limit *l = &GET_ARRAY_LIST(s->limits, saved_limit, i);
        if (l->record == record) return l;
    }
    return nullptr;
}

/* Puts a limit's saved fields back; false when the costing made it. */
template <class Limit> bool put_back(limits_snapshot *s, Limit *oi)
{
    saved_limit *l = find_saved(s, oi);
    // A record absent from the snapshot was created after it, and the caller deletes it instead of
    // restoring it.
    if (!l) return false;
    oi->num_loose_inners = l->num_loose_inners;
    oi->num_outers_min = l->num_outers_min;
    oi->num_outers_max = l->num_outers_max;
    oi->enforce_fair_sharing = l->enforce_fair_sharing;
    return true;
}

// Treats items as a plain array of pack pointers and compares addresses, in linear time.
int holds_pack(void *items, int32_t size, const pack *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<pack **>(items)[i] == p) return 1;
    return 0;
}

// DC limits come from each DC's record for this delivery; vendor limits count only when their
// delivery is dl. With no vendor, no vendor limits are saved.
void snapshot_limits(cluster *c, optimization_unit *u, delivery *dl, array_list *packs)
{
    pack_rec_heuristic *h = c->heuristic;
    request *r = h->request;
    limits_snapshot *s = BASE_NEW(h->pool, limits_snapshot);
    s->pool = h->pool;
    NEW_ARRAY_LIST(s->packs, packs->items_size, pack *, 0, h->pool);
    for (int32_t i = 0; i < packs->items_size; ++i) ADD_ARRAY_LIST(s->packs, GET_ARRAY_LIST(packs->items, pack *, i));
    NEW_ARRAY_LIST(s->limits, 10, saved_limit, 1, h->pool);
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc_delivery *dcd = dc_get_delivery(GET_ARRAY_LIST(r->dcs, dc *, i), dl);
        if (!dcd) continue;
        for (int32_t k = 0; k < dcd->dc_orders_in_size; ++k) {
            dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, k);
            if (holds_pack(s->packs, s->packs_size, oi->pack)) save_limit(s, oi);
        }
    }
    vendor *v = request_get_vendor(r);
    for (int32_t k = 0; v && k < v->vendor_orders_in_size; ++k) {
        vendor_order_in *oi = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, k);
        if (oi->delivery == dl && holds_pack(s->packs, s->packs_size, oi->pack)) save_limit(s, oi);
    }
    u->saved_inbound_limits = s;
}

/* Limits of the costed packs that the snapshot does not know were made by
 * the costing and go; the others get their values back. */
void restore_limits(optimization_unit *u)
{
    limits_snapshot *s = static_cast<limits_snapshot *>(u->saved_inbound_limits);
    if (!s) return;
    // The unit is detached from the snapshot first, so a second call on the same unit returns at
    // once.
    u->saved_inbound_limits = nullptr;

    request *r = u->request;
    delivery *dl = u->delivery;
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc_delivery *dcd = dc_get_delivery(GET_ARRAY_LIST(r->dcs, dc *, i), dl);
        if (!dcd) continue;
        // k is not advanced after a delete, because the next record is then expected at index k,
        // as in the delete loops of cluster_delete_ou.
        for (int32_t k = 0; k < dcd->dc_orders_in_size;) {
            dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, k);
            if (!holds_pack(s->packs, s->packs_size, oi->pack)) {
                ++k;
                continue;
            }
            if (!put_back(s, oi)) {
                dc_order_in_delete(oi, dcd);
                continue;
            }
            ++k;
        }
    }
    vendor *v = request_get_vendor(r);
    for (int32_t k = 0; v && k < v->vendor_orders_in_size;) {
        vendor_order_in *oi = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, k);
        if (oi->delivery != dl || !holds_pack(s->packs, s->packs_size, oi->pack)) {
            ++k;
            continue;
        }
        if (!put_back(s, oi)) {
            vendor_order_in_delete(oi, v);
            continue;
        }
        ++k;
    }
    DELETE_ARRAY_LIST(s->packs);
    DELETE_ARRAY_LIST(s->limits);
    // The snapshot is freed from the same pool it was allocated from.
    BASE_FREE(s->pool, s, sizeof(limits_snapshot));
}

/* A recommended candidate of the cluster: its limits exist only for the
 * costing. */
int is_cluster_candidate(cluster *c, optimization_unit *u, pack *p)
{
    // Only these limits are removed outright by cluster_delete_ou; limits of user or vendor packs
    // are left for restore_limits.
    return p->pack_source == PACK_SOURCE_RECOMMENDED && opt_unit_has_pack(u, p) &&
           holds_pack(c->packs, c->packs_size, p);
}

/* Outers that hold at least `inners` inners of the pack. */
int outers_for_inners(int inners, pack *p)
{
    // Fewer than one inner per outer counts as one, which avoids a division by zero. For example,
    // 25 inners at 12 per outer gives ceil(2.08) = 3 outers.
    double per_outer = p->num_inners >= 1 ? static_cast<double>(p->num_inners) : 1.0;
    double outers = std::ceil(static_cast<double>(inners) / per_outer);
    return static_cast<int>(outers);
}

// With a style, only that style's store-style records and the store-SKU records of its SKUs are
// added; without one, the store delivery's relevant records are added. requested counts
// store-style records flagged 1 and adds to the caller's total.
void add_store_records(optimization_unit *u, store_delivery *sd, style *st, int *requested)
{
    if (st) {
        for (int32_t i = 0; i < sd->store_style_delivs_size; ++i) {
            store_style_delivery *x = GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, i);
            if (x->style != st) continue;
            opt_unit_add_store_style_delivery(u, x);
            if (x->requested == 1) *requested += 1;
        }
        for (int32_t i = 0; i < sd->store_sku_delivs_size; ++i) {
            store_sku_delivery *x = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i);
            if (x->sku->style == st) opt_unit_add_store_sku_delivery(u, x);
        }
        return;
    }
    for (int32_t i = 0; i < sd->relevant_ssds_size; ++i) {
        store_style_delivery *x = GET_ARRAY_LIST(sd->relevant_ssds, store_style_delivery *, i);
        opt_unit_add_store_style_delivery(u, x);
        if (x->requested == 1) *requested += 1;
    }
    for (int32_t i = 0; i < sd->relevant_sskuds_size; ++i)
        opt_unit_add_store_sku_delivery(u, GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, i));
}

/* 1 when the style of some pack SKU is sold in the delivery. */
int pack_has_style_in_delivery(pack *p, delivery *dl)
{
    // Stops at the first pack SKU whose style has a record for the delivery; SKUs without a style
    // are skipped.
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        style *st = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i)->sku->style;
        if (st && style_get_delivery(st, dl)) return 1;
    }
    return 0;
}

}  // namespace

optimization_unit *cluster_create_ou(cluster *c, delivery *dl, array_list *packs, style *st)
{
    pack_rec_heuristic *h = c->heuristic;
    request *r = h->request;
    optimization_unit *u = optimization_unit_new(r, dl);
    u->is_cluster_unit = 1;
    // The snapshot is taken before vendor_add_order_in below creates a limit, so that limit is
    // missing from the snapshot and is removed when the unit is deleted.
    snapshot_limits(c, u, dl, packs);
    // The recommended-pack order minimum applies only when the heuristic's flag equals 1;
    // otherwise 0 turns off the branch below.
    int order_min = h->has_rec_pack_order_min == 1 ? h->ref_prd->rec_pack_order_min : 0;
    int requested = 0;

    /* Every store the DCs serve in the delivery, not only the cluster's:
     * delivery-wide limits count all of them. */
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(x, dl);
        if (!dcd) continue;
        opt_unit_add_dc(u, x);
        opt_unit_add_dc_delivery(u, dcd);
        for (int32_t k = 0; k < dcd->store_deliveries_size; ++k) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, k);
            if (sd->delivery != dl) continue;
            opt_unit_add_store(u, sd->store);
            opt_unit_add_store_delivery(u, sd);
            // Costs are zeroed so the solve starts each store delivery from nothing.
            sd->current_cost = 0.0;
            sd->current_mismatch_cost = 0.0;
            add_store_records(u, sd, st, &requested);
        }
    }

    vendor *v = request_get_vendor(r);
    for (int32_t i = 0; i < packs->items_size; ++i) {
        pack *p = GET_ARRAY_LIST(packs->items, pack *, i);
        opt_unit_add_pack(u, p);
        for (int32_t k = 0; k < u->store_deliveries_size; ++k) {
            store_pack_delivery *spd =
                store_deliv_get_pack_delivery(GET_ARRAY_LIST(u->store_deliveries, store_delivery *, k), p, dl);
            if (spd) opt_unit_add_store_pack_delivery(u, spd);
        }
        for (int32_t k = 0; k < u->dc_deliveries_size; ++k) {
            dc_order_in *oi = dc_deliv_get_dc_order_in(GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, k), p);
            if (oi) opt_unit_add_dc_order_in(u, oi);
        }
        // requested is the total over every store of the delivery, counted above. When this branch
        // is taken but there is no vendor, or no pack style is sold in the delivery, the pack gets
        // no vendor limit at all, not even an existing one.
        if (order_min > 0 && p->pack_source == PACK_SOURCE_RECOMMENDED && requested > 0) {
            /* The recommended-pack order minimum becomes a vendor minimum for
             * the costing, so the solve orders the pack in earnest or not at
             * all. */
            if (v && pack_has_style_in_delivery(p, dl))
                opt_unit_add_vendor_order_in(u, vendor_add_order_in(v, p, dl, outers_for_inners(order_min, p), -1, 0));
        } else if (v) {
            vendor_order_in *oi = vendor_get_order_in(v, p, dl);
            if (oi) opt_unit_add_vendor_order_in(u, oi);
        }
    }

    // Only the cluster's SKUs are added. Each style goes in once with its delivery; SKUs without a
    // style, or whose style has no delivery record, add no style.
    for (int32_t i = 0; i < c->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(c->skus, sku *, i);
        opt_unit_add_sku(u, k);
        sku_delivery *kd = sku_get_delivery(k, dl);
        if (kd) opt_unit_add_sku_delivery(u, kd);
        style *ks = k->style;
        if (!ks || opt_unit_has_style(u, ks)) continue;
        style_delivery *sdl = style_get_delivery(ks, dl);
        if (!sdl) continue;
        opt_unit_add_style(u, ks);
        opt_unit_add_style_delivery(u, sdl);
    }
    return u;
}

// Reverses cluster_create_ou and the solve's side effects on the shared records, then frees the
// unit; the sum of unsatisfied need goes to unsatisfied_out when it is non-null.
void cluster_delete_ou(cluster *c, optimization_unit *u, double *unsatisfied_out)
{
    double unsatisfied = 0.0;
    for (int32_t i = 0; i < u->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(u->store_deliveries, store_delivery *, i);
        for (int32_t k = 0; k < sd->relevant_ssds_size; ++k)
            GET_ARRAY_LIST(sd->relevant_ssds, store_style_delivery *, k)->ordered_qty = 0;
        for (int32_t k = 0; k < sd->relevant_sskuds_size; ++k) {
            store_sku_delivery *e = GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, k);
            // Requested store-SKU records with positive need that the solve left at zero count as
            // unsatisfied; this is read before optimal_qty is reset. Relevant records count even
            // in a single-style costing.
            if (e->optimal_qty == 0.0 && e->need > 0.0 && e->requested == 1) unsatisfied += e->need;
            e->optimal_qty = 0.0;
            e->current_mismatch_cost = 0.0;
        }
        // Deletes the first order until none remain, then clears the per-pack index so no lookup
        // points at deleted orders.
        while (sd->store_orders_out_size > 0)
            store_order_out_delete(GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, 0), sd);
        CLEAR_HASH_MAP(sd->store_orders_out_by_pack);
    }

    for (int32_t i = 0; i < u->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, i);
        for (int32_t k = 0; k < dcd->dc_orders_out_size;) {
            dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, k);
            // DC outbound orders go for every pack in the unit, whatever its source, while inbound
            // limits go only for cluster candidates.
            if (opt_unit_has_pack(u, oo->pack))
                dc_order_out_delete(oo, dcd);
            else
                ++k;
        }
        for (int32_t k = 0; k < dcd->dc_orders_in_size;) {
            dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, k);
            if (is_cluster_candidate(c, u, oi->pack))
                dc_order_in_delete(oi, dcd);
            else
                ++k;
        }
    }

    vendor *v = request_get_vendor(u->request);
    for (int32_t k = 0; v && k < v->vendor_orders_in_size;) {
        vendor_order_in *oi = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, k);
        if (is_cluster_candidate(c, u, oi->pack))
            vendor_order_in_delete(oi, v);
        else
            ++k;
    }

    // Runs after the candidate limits are gone. It gives the remaining limits of the unit's packs
    // their saved values and deletes those the costing created.
    restore_limits(u);
    if (unsatisfied_out) *unsatisfied_out = unsatisfied;
    optimization_unit_delete(u);
}

// Returns -1 when there are no packs; otherwise the solve cost scaled up by missed style limits
// and violations. The cluster's pack order quantities grow as a side effect.
double cluster_solve_ou(cluster *c, array_list *packs, delivery *dl, style *st, int repair, double *unsatisfied_out,
                        double *off_by_out)
{
    int npacks = packs ? packs->items_size : 0;
    if (trace) xpslog("        CLUSTER_SOLVE_OU: pack size %d", npacks);
    if (npacks == 0) return -1.0;

    pack_rec_heuristic *h = c->heuristic;
    int limit = h->num_total_pack_max;
    // A total maximum of -1 means unset, and the saturating sum of the recommended and vendor
    // maxima is used instead.
    if (limit == -1) limit = sat_add(h->num_pack_rec_max, h->num_vendor_pack_max);
    // room is at least 1: a limit of 12 with 10 packs gives 2, and with 15 packs gives 1.
    int room = sat_sub(limit, npacks);
    if (room < 1) room = 1;

    optimization_unit *u = cluster_create_ou(c, dl, packs, st);
    double cost = solve_po_opt_unit(u, repair, 0);

    double off_by = 0.0;
    // off_by sums the relative misses of each style: a minimum of 100 with 80 ordered adds 0.2. A
    // minimum of 0 or a maximum below 0 imposes no check.
    for (int32_t i = 0; i < u->style_deliveries_size; ++i) {
        style_delivery *sdl = GET_ARRAY_LIST(u->style_deliveries, style_delivery *, i);
        int q = opt_unit_get_style_order_qty(u, sdl->style);
        int min = sdl->order_min, max = sdl->order_max;
        if (min > 0 && q < min) {
            off_by += static_cast<double>(min - q) / min;
        } else if (max >= 0 && q > max) {
            /* A maximum of 0 weighs the excess as if the maximum were 1
             * rather than dividing by zero. */
            off_by += static_cast<double>(q - max) / (max > 1 ? max : 1);
        }
    }

    for (int32_t i = 0; i < u->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(u->store_deliveries, store_delivery *, i);
        // The inners of each store order are credited to the cluster's quantity for its pack
        // before the order is deleted, so cluster_delete_ou finds none left.
        while (sd->store_orders_out_size > 0) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, 0);
            cluster_add_pack_order_qty(c, o->pack, store_order_out_get_num_inners(o));
            store_order_out_delete(o, sd);
        }
        sd->current_cost = 0.0;
        sd->current_mismatch_cost = 0.0;
    }

    // Violations are read while the unit still exists; cluster_delete_ou frees it.
    int violations = opt_unit_get_total_violations(u);
    double unsatisfied = 0.0;
    cluster_delete_ou(c, u, &unsatisfied);
    if (unsatisfied_out) *unsatisfied_out = unsatisfied;
    if (off_by_out) *off_by_out = off_by;

    /* The fewer packs the limit leaves room for, the more a missed style
     * limit weighs; the weight is a whole-number step. */
    double weight = static_cast<double>(10 / room);
    // Cost 200, weight 2, off_by 0.5 and one violation give 200 + (1 + 10) * 200 = 2400.
    return cost + (weight * off_by + 10 * violations) * cost;
}
