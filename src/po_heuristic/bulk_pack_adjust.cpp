/*
 * Adjusts a store's pack orders between bulk packs (one SKU per inner) and prepacks. adjust_bulk
 * plans, SKU by SKU, how many inners of each bulk pack would cover the need left after the optimal
 * quantity, and prices the plan with mismatch and handling costs. prefer_bulk_over_pre_packs uses
 * that plan to replace one over-allocating prepack inner with bulk inners.
 * prefer_pre_over_bulk_packs goes the other way, DC by DC and store by store. Where bulk orders
 * hold exactly one prepack inner's units of every SKU, it swaps them for that prepack and then
 * rounds the DC's orders again.
 */
#include "bulk_pack_adjust.h"

#include <cmath>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_delivery_rounding.h"
#include "dc_order_out.h"
#include "dc_pack_list.h"
#include "delivery.h"
#include "delivery_type.h"
#include "hash_map.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "pack_sku.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"

namespace {

/* Handling rates of n more inners of p at the store, for pricing a fill:
 * the store's order of it, else its pack delivery, else a recommended pack's
 * store cost; a pack the store cannot receive is not charged. */
void bulk_fill_rates(store_delivery *sd, pack *p, store_order_out *order, double *inner, double *outer)
{
    // An existing store order fixes the rates; only without one do the pack delivery and then the
    // recommended pack's store cost decide.
    if (order != nullptr) {
        *inner = order->inner_handle_cost;
        *outer = order->outer_handle_cost;
        return;
    }
    store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, sd->delivery);
    if (spd != nullptr) {
        *inner = spd->inner_handle_cost;
        *outer = spd->outer_handle_cost;
        return;
    }
    pack_rec_delivery *prd = p->pack_rec_delivery;
    // The store cost is looked up by the pack's total quantity for the PRD's delivery type.
    if (p->pack_source == PACK_SOURCE_RECOMMENDED && prd != nullptr) {
        pack_rec_store_cost *c = delivery_type_get_pack_rec_store_cost(prd->delivery_type, sd, pack_get_qty(p));
        if (c != nullptr) {
            *inner = c->inner_handling_cost;
            *outer = c->inner_handling_cost;
            // With break packs the outer rate becomes the inner rate times the inner count, scaled
            // by one minus the PRD's outer discount; for 6 inners, a discount of 0.2 and a rate of
            // 1.0 that gives 4.8.
            if (prd->break_packs)
                *outer = p->num_inners * (1.0 - pack_rec_delivery_get_outer_discount(prd)) * c->inner_handling_cost;
        } else {
            *inner = 0.1;
            *outer = 0.1;
        }
        return;
    }
    *inner = 0.0;
    *outer = 0.0;
}

// Returns a reference into the fill's int64 item array, so the planned inner count can be both
// read and set in place.
int64_t &fill_at(array_list *fill, int i)
{
    return static_cast<int64_t *>(fill->items)[i];
}

/* whole_need: the units a SKU's need asks for, as each fill counts them. */
array_list *adjust_bulk(store_delivery *sd, store_sku_delivery **sskuds, int sskud_count, pack **packs,
                        int pack_count, double *cost_out, int (*whole_need)(double), const char *title)
{
    request *r = sd->store->request;
    options *o = r->options;
    // The fill holds one int64 inner count per pack, in the order of packs, and starts at zero for
    // each; the caller frees it with bulk_fill_delete.
    array_list *fill = BASE_NEW(r->pool, array_list);
    NEW_ARRAY_LIST(fill->items, pack_count, int64_t, 1, r->pool);
    int64_t zero = 0;
    for (int i = 0; i < pack_count; ++i)
        ADD_ARRAY_LIST(fill->items, &zero);
    if (trace) xpslog("%s", title);
    // The cost starts from the store delivery's current cost; each SKU's old mismatch cost is
    // swapped for the new one as fills are planned.
    double cost = sd->current_cost;

    for (int ki = 0; ki < sskud_count; ++ki) {
        store_sku_delivery *k = sskuds[ki];
        double previous = k->current_mismatch_cost;
        for (int pi = 0; pi < pack_count; ++pi) {
            pack *p = packs[pi];
            if (!p->is_bulk)
                continue;
            int g = pack_get_qty_by_sku(p, k->sku);
            if (g <= 0)
                continue;
            /* Units of this SKU already planned on the other bulk packs. */
            int64_t planned = 0;
            // Only packs with is_bulk equal to 1 count as planned, weighted by the inners already
            // filled for them in this pass.
            for (int qi = 0; qi < pack_count; ++qi) {
                if (qi == pi || packs[qi]->is_bulk != 1)
                    continue;
                planned += static_cast<int64_t>(pack_get_qty_by_sku(packs[qi], k->sku)) * fill_at(fill, qi);
            }
            // Need 10 truncated, optimal quantity 2, nothing planned: rest is 8; with 3 units per
            // inner, n is 8 / 3 = 2, leaving 2 units uncovered.
            int64_t rest = whole_need(k->need) - static_cast<int64_t>(k->optimal_qty) - planned;
            if (rest <= 0)
                continue;
            // Integer division only fills whole inners, so a pack whose inner is larger than the
            // rest gets nothing.
            int64_t n = rest / g;
            if (n <= 0)
                continue;
            fill_at(fill, pi) = n;
            /* The SKU is priced with every unit the fill plans on it, so a
             * second bulk pack of the same SKU is not priced as if the
             * first added nothing. */
            double units = static_cast<double>(g * n + planned) + k->optimal_qty;
            double c = store_sku_deliv_calc_cost(k, static_cast<int>(units), k->need, o->mismatch_penalty_factor,
                                                 o->over_penalty_factor, o->under_penalty_factor);
            // Replaces the SKU's previous cost with the new one, so a SKU filled by several packs
            // is counted once at its latest total.
            cost = cost - previous + c;
            previous = c;

            store_order_out *order = store_deliv_get_store_order_out(sd, p);
            double inner = 0.0;
            double outer = 0.0;
            bulk_fill_rates(sd, p, order, &inner, &outer);
            // The what-if handling cost of n more inners, at the rates chosen above, is weighted
            // by the handling cost factor.
            cost += o->handling_cost_factor *
                    pack_get_whatif_handling_cost(p, order, static_cast<int>(n), inner, outer);
            if (trace) xpslog("              Eval bulk-pack %s/%d => cost: %.1f", p->id, static_cast<int>(n), cost);
        }
    }
    // The fill is returned even when no cost is wanted; a null cost_out just skips the output.
    if (cost_out != nullptr)
        *cost_out = cost;
    return fill;
}

int need_truncated(double need)
{
    // A need that is not finite, zero or negative asks for nothing.
    if (!std::isfinite(need) || need <= 0.0)
        return 0;
    // Caps very large needs so that the int conversion cannot overflow.
    if (need >= 2.0e9)
        return 2000000000;
    return static_cast<int>(need);
}

// Rounds up only above one half: 3.7 gives 4, and 3.5 stays 3. The cap keeps the increment from
// passing the truncation limit.
int need_rounded_above_half(double need)
{
    int n = need_truncated(need);
    if (n > 0 || need > 0.0) {
        if (need - n > 0.5 && n < 2000000000)
            n += 1;
    }
    return n;
}

}  // namespace

// The store-style arguments are not used; this variant counts needs truncated.
array_list *solve_po_adjust_bulk(store_delivery *sd, store_style_delivery **, int, store_sku_delivery **sskuds,
                                 int sskud_count, pack **packs, int pack_count, double *cost_out)
{
    return adjust_bulk(sd, sskuds, sskud_count, packs, pack_count, cost_out, need_truncated,
                       "            Evaluating bulk...");
}

// Same as solve_po_adjust_bulk but with needs rounded above a half and a deeper trace indent.
array_list *solve_po_adjust_bulk_2(store_delivery *sd, store_style_delivery **, int, store_sku_delivery **sskuds,
                                   int sskud_count, pack **packs, int pack_count, double *cost_out)
{
    return adjust_bulk(sd, sskuds, sskud_count, packs, pack_count, cost_out, need_rounded_above_half,
                       "              Evaluating bulk...");
}

int64_t bulk_fill_get(const array_list *fill, int i)
{
    return static_cast<const int64_t *>(fill->items)[i];
}

// The pool is read before the list is deleted, because the record itself is freed from that pool
// afterwards.
void bulk_fill_delete(array_list *fill)
{
    if (fill == nullptr)
        return;
    pool_handle pool = fill->items_pool;
    DELETE_ARRAY_LIST(fill->items);
    BASE_FREE(pool, fill, sizeof(array_list));
}

void prefer_bulk_over_pre_packs(optimization_unit *unit, store_delivery *sd, store_style_delivery **ssds,
                                int ssd_count, store_sku_delivery **sskuds, int sskud_count, pack **packs,
                                int pack_count, store_style_delivery *ssd)
{
    // The style's net need at the store is the target against which over-allocation is judged.
    double net = store_style_delivery_get_net_need(ssd);
    int64_t bulk_units = 0;
    int64_t pre_units = 0;
    pack *drop = nullptr;
    for (int i = 0; i < pack_count; ++i) {
        pack *p = packs[i];
        store_order_out *order = store_deliv_get_store_order_out(sd, p);
        // Only packs the store can receive, has ordered and pays handling for are counted.
        if (store_deliv_get_pack_delivery(sd, p, sd->delivery) == nullptr || order == nullptr ||
            order->current_handling_cost == 0.0)
            continue;
        // Units of the style in the order: ordered inners times the style's quantity per inner.
        int64_t units = static_cast<int64_t>(store_order_out_get_num_inners(order)) *
                        pack_get_qty_by_style(p, ssd->style);
        if (p->is_bulk) {
            bulk_units += units;
        } else {
            pre_units += units;
            // The prepack with the most SKU lines is the one chosen to give up an inner.
            if (drop == nullptr || p->pack_skus_size > drop->pack_skus_size)
                drop = p;
        }
    }
    // More than one unit over net need: with net 10, prepacks 8 and bulk 4 the excess is 2, so one
    // inner of the chosen prepack is removed.
    if (static_cast<double>(pre_units) - net + static_cast<double>(bulk_units) > 1.0 && drop != nullptr) {
        if (trace) xpslog("              Removing a pre-pack %s to minimize over alloacted SKUs", drop->id);
        store_deliv_add_pack_qty(sd, drop, 0, -1, unit);
        // Planned after the removal, so the fill covers the need the dropped inner leaves; the
        // cost is not wanted here.
        array_list *fill = solve_po_adjust_bulk_2(sd, ssds, ssd_count, sskuds, sskud_count, packs, pack_count,
                                                  nullptr);
        int added = 0;
        for (int i = 0; i < pack_count; ++i) {
            int64_t n = bulk_fill_get(fill, i);
            if (n <= 0)
                continue;
            if (trace) xpslog("                ...Will order %d inners of pack %s", static_cast<int>(n), packs[i]->id);
            // Each planned bulk inner count is added to the store's orders as loose inners.
            store_deliv_add_pack_qty(sd, packs[i], 0, static_cast<int>(n), unit);
            added += static_cast<int>(n);
        }
        bulk_fill_delete(fill);
        if (trace)
            xpslog("              By adjusting %d SKUs using bulk pack(s) now engine has allocated %d units", added,
                   ssd->ordered_qty);
    } else {
        if (trace) xpslog("              Engine has allocated packs at its best at this store.");
    }
}

namespace {

// Logs each pack's ordered inners at the store, clamped at zero, and with with_skus also its SKU
// ids and counts per inner.
void trace_store_packs(store_delivery *sd, po_pack_lists *lists, int with_skus)
{
    for (int i = 0; i < lists->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(lists->packs, pack *, i);
        int q = store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p));
        if (q < 0)
            q = 0;
        if (!with_skus) {
            xpslog("          Pack %s: OrderedQty: %d", p->id, q);
            continue;
        }
        char text[2000];
        text[0] = '\0';
        for (int k = 0; k < p->pack_skus_size; ++k) {
            pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, k);
            char piece[200];
            xpsstr(piece, sizeof piece, "%s/%d ", e->sku->product->id, e->count);
            wzstcat(text, sizeof text, piece, -1);
        }
        xpslog("          Pack %s: OrderedQty: %d: %s", p->id, q, text);
    }
}

/* The bulk pack of the store's orders that can give up the units of one SKU
 * of one prepack inner, or null. */
pack *bulk_for_prepack_sku(store_delivery *sd, po_pack_lists *lists, pack *prepack, pack_sku *want, int *inners)
{
    // A candidate bulk pack must have an order of at least one inner, and its first SKU must be
    // the prepack SKU wanted.
    for (int i = 0; i < lists->packs_size; ++i) {
        pack *b = GET_ARRAY_LIST(lists->packs, pack *, i);
        if (b->is_bulk != 1 || b->pack_skus_size == 0)
            continue;
        int held = store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, b));
        if (held < 1)
            continue;
        pack_sku *first = GET_ARRAY_LIST(b->pack_skus, pack_sku *, 0);
        if (first->sku != want->sku)
            continue;
        int u = first->count;
        int h = pack_get_qty_by_sku(prepack, first->sku);
        // The prepack's units of the SKU must be a whole multiple of the bulk inner and the order
        // large enough: a prepack holding 4 against a bulk inner of 2 takes 2 inners, so at least
        // 2 must be held.
        if (u <= 0 || h < u || h % u != 0 || held < h / u)
            continue;
        *inners = h / u;
        return b;
    }
    return nullptr;
}

/* At one store: each prepack whose every SKU some bulk order can give up
 * exactly takes one inner's worth of them. Returns 1 when one did. */
int replace_bulk_at_store(optimization_unit *unit, dc_delivery *dcd, store_delivery *sd, po_pack_lists *lists,
                          pack **found, int *found_inners)
{
    int replaced = 0;
    for (int i = 0; i < lists->packs_size; ++i) {
        pack *pre = GET_ARRAY_LIST(lists->packs, pack *, i);
        // Prepacks are visited in list order, and each exchange lowers the bulk orders that later
        // prepacks are checked against.
        if (pre->is_bulk == 1 || pre->pack_skus_size == 0)
            continue;
        /* One bulk pack per SKU of the prepack, and every SKU covered:
         * otherwise the exchange would not be exact. */
        int covered = 1;
        // found and found_inners need room for one entry per prepack SKU; the caller sizes them by
        // the largest SKU count of the unit's packs.
        for (int k = 0; k < pre->pack_skus_size && covered; ++k) {
            pack_sku *e = GET_ARRAY_LIST(pre->pack_skus, pack_sku *, k);
            found[k] = bulk_for_prepack_sku(sd, lists, pre, e, &found_inners[k]);
            covered = found[k] != nullptr;
        }
        if (!covered)
            continue;
        if (trace) xpslog("          ----------------------------------------------");
        for (int k = 0; k < pre->pack_skus_size; ++k) {
            pack *b = found[k];
            int n = found_inners[k];
            if (trace) xpslog("          Removing %d units of bulk-pack %s", n, b->id);
            store_order_out *so = store_deliv_get_store_order_out(sd, b);
            /* As a total, so that taking more than one outer's worth never
             * leaves negative loose inners. */
            store_order_out_update(so, 0, store_order_out_get_num_inners(so) - n, unit);
            // The bulk pack's DC order is found through the store's own DC delivery, and its total
            // inners are reset as loose inners.
            dc_delivery *sdcd = store_deliv_get_dc_delivery(sd);
            dc_order_out *dco = sdcd != nullptr ? dc_deliv_get_dc_order_out(sdcd, b) : nullptr;
            if (dco != nullptr)
                dc_order_out_update(dco, 0, dco->num_outers * b->num_inners + dco->num_loose_inners - n);
        }
        if (trace) xpslog("          Replacing %d units through pre-pack %s", pack_get_qty(pre), pre->id);
        store_order_out *po = store_deliv_get_store_order_out(sd, pre);
        // The store gains one prepack inner, on its existing order or on a new one.
        if (po != nullptr)
            store_order_out_update(po, 0, store_order_out_get_num_inners(po) + 1, unit);
        else
            store_deliv_add_store_order_out(sd, pre, 0, 1, unit);
        dc_order_out *pdo = dc_deliv_get_dc_order_out(dcd, pre);
        // The DC's prepack order keeps its outers and gains one loose inner.
        if (pdo != nullptr)
            dc_order_out_update(pdo, pdo->num_outers, pdo->num_loose_inners + 1);
        else
            dc_delivery_add_order_out(dcd, pre, 0, 1);
        replaced = 1;
    }
    return replaced;
}

}  // namespace

void prefer_pre_over_bulk_packs(optimization_unit *unit)
{
    request *r = unit->request;
    if (trace) xpslog("Looking for a pre-pack which can be replaced with bulk-packs...");
    po_pack_lists lists;
    po_pack_lists_init(&lists, unit);
    // Starts at 1 so that the scratch arrays are never allocated with zero size.
    int max_skus = 1;
    for (int i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (p->pack_skus_size > max_skus)
            max_skus = p->pack_skus_size;
    }
    pack **found = static_cast<pack **>(BASE_MALLOC(r->pool, sizeof(pack *) * max_skus));
    int *found_inners = static_cast<int *>(BASE_MALLOC(r->pool, sizeof(int) * max_skus));
    double clock = wzdtgmt(0);

    for (int di = 0; di < unit->dcs_size; ++di) {
        dc *d = GET_ARRAY_LIST(unit->dcs, dc *, di);
        dc_delivery *dcd = dc_get_delivery(d, unit->delivery);
        ZDL_ASSERT(dcd != 0);
        if (trace) {
            xpslog("  DC %s:", dc_get_geo_id(d));
            xpslog("    Determine pack configuration one store at a time ...");
        }
        po_build_dc_pack_list(&lists, unit, dcd);
        int bulk = 0;
        for (int i = 0; i < lists.packs_size; ++i)
            if (GET_ARRAY_LIST(lists.packs, pack *, i)->is_bulk == 1)
                ++bulk;
        // A DC whose packs are all bulk or all prepacks has nothing to exchange, and the break
        // ends the loop over every remaining DC too.
        if (bulk == 0 || bulk == lists.packs_size) {
            if (trace) xpslog("NOTE: Nothing to do as request contains either ONLY bulk-packs OR pre-packs.");
            break;
        }
        clock = wzdtgmt(0);
        int changed_at_dc = 0;
        for (int si = 0; si < dcd->store_deliveries_size; ++si) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, si);
            // Only store deliveries of the unit's delivery that hold SKU deliveries are examined.
            if (sd->delivery != unit->delivery || sd->store_sku_delivs_size == 0)
                continue;
            if (trace) {
                xpslog("      Store %s:", store_get_geo_id(sd->store));
                char sizes[2000];
                sizes[0] = '\0';
                for (int k = 0; k < sd->relevant_sskuds_size; ++k) {
                    store_sku_delivery *e = GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, k);
                    char piece[200];
                    xpsstr(piece, sizeof piece, "%s/%.1f ", e->sku->product->id, e->need);
                    wzstcat(sizes, sizeof sizes, piece, -1);
                }
                xpslog("          Sizes:           %s", sizes);
                trace_store_packs(sd, &lists, 1);
            }
            if (replace_bulk_at_store(unit, dcd, sd, &lists, found, found_inners)) {
                changed_at_dc = 1;
                if (trace) {
                    xpslog("          ----------------------------------------------");
                    trace_store_packs(sd, &lists, 0);
                }
            } else if (trace) {
                xpslog("       NO pre-pack found to replace the bulk packs.");
            }
        }
        /* The exchanges leave the DC's bulk and prepack orders in loose
         * inners; the DC still buys whole outers. The vendor's minimums were
         * met before this step, so rounding must not give them up. */
        if (changed_at_dc)
            solve_po_dc_delivery_keeping_vendor_min(dcd, unit);
    }

    // The scratch arrays are freed with the sizes they were allocated with, since the pool free
    // takes a size.
    BASE_FREE(r->pool, found, sizeof(pack *) * max_skus);
    BASE_FREE(r->pool, found_inners, sizeof(int) * max_skus);
    po_pack_lists_free(&lists);
    if (trace) {
        xpslog("COST: total cost of solution = %f", unit->current_cost);
        xpslog("TIME: Total time for Pack replacement = %f", wzdtgmt(0) - clock);
    }
}
