/*
 * Profile apply for one store-style delivery, and the two style-level
 * enforcement steps that follow it (geography, total).
 *
 * The style need is either a gross need (stock still to be taken off) or a
 * net need (stock already taken off), as the request says; the other is
 * derived. The chosen cluster's shares of the requested sizes are scaled
 * to a total of 1, so that the SKU needs add up to the style's need even
 * when the store asks for fewer sizes than the cluster has.
 */
#include "profile_apply_workflow.h"

#include <cmath>

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

/* The sum of the cluster's shares of the requested sizes; only called once
 * every requested size is known to have a share. */
static double requested_share_sum(store_style_delivery *ssd, profile_cluster *pc, int *requested)
{
    // The count includes every requested SKU, even one whose size the cluster lacks; only the sum
    // skips such a size, adding nothing for it.
    double sum = 0.0;
    *requested = 0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (!x->requested) continue;
        profile_cluster_size *pcs = profile_cluster_get_size(pc, x->sku->std_size_cd);
        if (pcs) sum += profile_cluster_size_get_share(pcs);
        *requested += 1;
    }
    return sum;
}

// Reads the style's stock flags, takes the first profile plan of the store-style delivery, and
// derives its gross and net need from the need the request gives. It then writes each SKU's gross
// and net need from the cluster's share of its size, and finally lowers the style's net need by
// the carried-over mismatch.
void profile_apply(request *r, store_style_delivery *ssd)
{
    options *o = r->options;
    style *st = ssd->style;
    store *s = ssd->store;
    delivery *d = ssd->delivery;
    product *sp = style_get_product(st);
    int use_stored = style_get_stored_flg(st);
    int use_on_hand = style_get_on_hand_flg(st);
    int use_on_order = style_get_on_order_flg(st);

    // Without a plan nothing is written here: the style and SKU needs keep whatever they held
    // before.
    profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);
    if (!plan) return;
    profile_cluster *pc = profile_plan_get_cluster(plan);
    ZDL_ASSERT(pc != 0);
    profile *p = pc->profile;

    double adj = get_profile_percent_adjustment(ssd, plan, pc);
    /* 643 was logged: a requested size has no share, so the need of this
     * store style cannot be split. Nothing of it is written; the run stops
     * at the driver's next check. */
    if (adj == 0.0) return;

    int requested_skus = 0;
    double share_sum = requested_share_sum(ssd, pc, &requested_skus);
    // The 1e-7 band treats floating-point noise as a zero sum; with no requested SKUs a zero sum
    // is expected and no warning is due. The warning does not stop the split below.
    if (requested_skus > 0 && share_sum > -1e-7 && share_sum < 1e-7)
        log_detailed_message(r->error_handler, MSG_PROFILE_SHARES_SUM_TO_ZERO, sp, s->geo, d, MSG_WARNING,
                             {style_get_prod_id(st), p->id, pc->id, store_get_geo_id(s), d->id});

    // A stock figure the style's flags leave out counts as 0, so it neither lowers the net need
    // nor raises the gross need.
    double on_hand = use_on_hand ? store_style_delivery_get_total_on_hand(ssd) : 0.0;
    double on_order = use_on_order ? store_style_delivery_get_total_on_order(ssd) : 0.0;
    double mismatch = use_stored ? store_style_delivery_get_total_mismatch(ssd) : 0.0;
    // The per-store trace is only for requested store-style deliveries; the per-SKU lines below
    // check trace and the requested flags on their own.
    int traced = trace && ssd->requested;
    if (traced) {
        xpslog("Profile Apply: Store %s\t Style %s\t Delivery %d", store_get_geo_id(s), style_get_prod_id(st), d->id);
        xpslog("    On Hand = %.2f\t On Order = %.2f\t Prior Mismatch = %.2f", on_hand, on_order, mismatch);
    }

    // An adjustment outside [0.98, 1.01], such as 1.05, means the shares moved noticeably. For an
    // exact size match this is worth warning 501; for a near match it is expected and only traced.
    if (adj > 1.01 || adj < 0.98) {
        if (!profile_plan_get_near_match_flg(plan))
            log_detailed_message(r->error_handler, 501, sp, s->geo, d, MSG_WARNING,
                                 {style_get_prod_id(st), p->id, pc->id, profile_percent_covered(adj)});
        else if (traced)
            xpslog("    (Profile Percents are adjusted by %.3f)", adj);
    }

    double gross, net;
    // Gross mode: for a need of 100 with 30 on hand and 20 on order, gross is 100 and net is 50.
    // When stock exceeds the need, for example a need of 40 against 50 in stock, net would be -10.
    // Warning 515 is logged, gross is raised to the stock of 50, and net is set to 0.
    if (o->use_gross_needs) {
        gross = ssd->need;
        net = ssd->need - on_hand - on_order;
        if (net < 0) {
            log_detailed_message(r->error_handler, 515, sp, s->geo, d, MSG_WARNING,
                                 {style_get_prod_id(st), store_get_geo_id(s), d->id});
            gross = on_hand + on_order;
            net = 0;
        }
    } else {
        // Net mode: a need of 50 with 30 on hand and 20 on order gives a gross of 100.
        net = ssd->need;
        gross = ssd->need + (on_hand + on_order);
    }
    // Both are stored before the SKU loop; the net need is overwritten at the end once the
    // mismatch is taken off.
    store_style_delivery_set_net_need(ssd, net);
    store_style_delivery_set_gross_need(ssd, gross);
    if (traced) {
        xpslog("    Net Need = %.3f, Gross Need = %.3f, Carryover Mismatch = %.3f", net, gross, mismatch);
        xpslog("        SKU:             Src Size:    Std Size:    Profile %%      Mismatch:     Gross Need:     Net "
               "Need: ");
    }

    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        // Unrequested SKUs get zero needs, so they add nothing to the later sums of SKU needs.
        if (!x->requested) {
            store_sku_deliv_set_gross_need(x, 0.0);
            store_sku_deliv_set_need(x, 0.0);
            continue;
        }
        int64_t std_size = x->sku->std_size_cd;
        ZDL_ASSERT(std_size != -1);
        profile_cluster_size *pcs = profile_cluster_get_size(pc, std_size);
        // A size missing from the cluster gets no share, so its SKU gets a gross need of 0.
        double pct = pcs ? profile_cluster_size_get_contrib_pct(pcs, adj) : 0.0;
        double sku_gross = pct * gross;
        store_sku_deliv_set_gross_need(x, sku_gross);
        if (o->allow_units_for_zero_need == 0) {
            /* Nothing to plan: the style is not asked for here, and a SKU
             * minimum would only force units nobody needs. */
            if (gross == 0.0) {
                // This runs for every requested SKU while gross is 0; repeating it has no further
                // effect. Clearing the style's requested flag also silences the SKU trace line for
                // this and the remaining SKUs.
                store_style_delivery_set_requested(ssd, 0);
                if (x->order_min > 0) {
                    store_sku_deliv_set_order_min(x, 0);
                    if (trace) xpslog("WARNING: turning off order min for SKU %s which has zero need", sku_get_product_id(x->sku));
                }
            }
            // A SKU with no need and no minimum is dropped from the request, but its net need is
            // still written below.
            if (sku_gross == 0.0 && !(x->order_min > 0)) {
                store_sku_deliv_set_requested(x, 0);
                if (trace) xpslog("WARNING: Treating SKU %s, which has zero need, as unrequested", sku_get_product_id(x->sku));
            }
        }
        // The SKU net subtracts the SKU's own stock and mismatch under the same flags, and it may
        // go negative. For example, a gross of 20 with 5 on hand, 3 on order and a mismatch of 2
        // gives a net of 10. The geography step is where negatives are zeroed.
        double sku_net = sku_gross;
        if (use_on_hand) sku_net -= x->on_hand_amt;
        if (use_on_order) sku_net -= x->on_order_amt;
        if (use_stored) sku_net -= x->mismatch;
        store_sku_deliv_set_need(x, sku_net);
        if (trace && x->requested && ssd->requested)
            xpslog("        %s         %lld      %lld           %.5f        %.3f      %.5f        %.5f",
                   sku_get_product_id(x->sku), static_cast<long long>(sku_get_src_size(x->sku)),
                   static_cast<long long>(std_size), pct, x->mismatch, sku_gross, sku_net);
    }

    // The style net never goes below 0: a net of 50 with a mismatch of 60 is stored as 0.
    store_style_delivery_set_net_need(ssd, net - mismatch > 0 ? net - mismatch : 0.0);
    if (mismatch != 0 && trace) xpslog("  Update Net Need to Reflect Mismatch = %f", ssd->net_need);
}

// Only negative SKU needs change, and they become 0; positive needs keep their values.
static void zero_negative_size_needs(store_style_delivery *ssd)
{
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (x->need < 0) store_sku_deliv_set_need(x, 0.0);
    }
}

// A geography setting of 1 clamps negative size needs and then rebalances; 2 only clamps; any
// other value leaves the needs as profile_apply wrote them. It reads those needs, so it must
// follow profile_apply.
void profile_apply_geo_qty_flag(store_style_delivery *ssd)
{
    switch (style_get_enforce_geo(ssd->style)) {
    case 1:
        zero_negative_size_needs(ssd);
        store_style_delivery_rebalance_size_needs(ssd);
        break;
    case 2:
        if (trace) xpslog("Zero Out Negative Size Needs...");
        zero_negative_size_needs(ssd);
        break;
    default:
        break;
    }
}

/* The store-style delivery of the style at the store in the delivery, when
 * the store plans the style there. */
static store_style_delivery *style_at(store *s, style *st, delivery *d)
{
    store_style *ss = store_get_style(s, st);
    return ss ? store_style_get_delivery(ss, d) : nullptr;
}

// The factor is the stores' positive style net needs over their positive SKU net needs. For
// example, 90 against 100 gives 0.9, which scales every store's size needs. With no positive SKU
// need the factor stays 1 and nothing changes.
static void enforce_total_by_factor(request *r, style *st, delivery *d)
{
    double total_net = 0.0, total_positive = 0.0;
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store_style_delivery *ssd = style_at(GET_ARRAY_LIST(r->stores, store *, i), st, d);
        if (!ssd) continue;
        if (ssd->net_need > 0) total_net += ssd->net_need;
        total_positive += store_style_delivery_get_sum_pos_sku_needs(ssd);
    }
    double factor = total_positive > 0 ? total_net / total_positive : 1.0;
    /* Within rounding noise of 1 the sizes already add up to the total. */
    if (factor > 0.9999999 && factor < 1.0000001) return;
    if (trace) xpslog("Enforce Total: Adjusting size quantities by %.3f", factor);
    // Every store that plans the style is adjusted, including those that added nothing to the
    // totals.
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store_style_delivery *ssd = style_at(GET_ARRAY_LIST(r->stores, store *, i), st, d);
        if (ssd) store_style_delivery_adjust_size_needs(ssd, factor);
    }
}

static void enforce_total_by_spreading(request *r, style *st, delivery *d)
{
    double total_net = 0.0, total_gross = 0.0, total_positive = 0.0;
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(r->stores, store *, i);
        store_style_delivery *ssd = style_at(s, st, d);
        if (!ssd) continue;
        double positive = store_style_delivery_get_sum_pos_sku_needs(ssd);
        if (trace) {
            xpslog("Store = %s", store_get_geo_id(s));
            xpslog("   Net Need = %.2f", ssd->net_need);
            xpslog("   Gross Need = %.2f", ssd->gross_need);
            xpslog("   Sum of SKU Positive Net Needs = %.2f", positive);
        }
        if (ssd->net_need > 0) total_net += ssd->net_need;
        if (ssd->gross_need > 0) total_gross += ssd->gross_need;
        total_positive += positive;
    }
    // The excess is negative when the sizes ask for more than the style does: 90 against 100 gives
    // -10 units to take off the sizes.
    double excess = total_net - total_positive;
    if (trace) {
        xpslog("Total Net Need all stores = %.2f", total_net);
        xpslog("Total Positive SKUs Net Need all stores = %.2f", total_positive);
        xpslog("Total Gross Need all stores = %.2f", total_gross);
        xpslog("Excess Units for Style-Color = %.2f", total_positive - total_net);
    }
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(r->stores, store *, i);
        store_style_delivery *ssd = style_at(s, st, d);
        if (!ssd) continue;
        /* A store whose sizes have no gross need takes no part of the
         * excess; the share is only taken where the total gross is real. */
        double share = store_style_delivery_get_sum_gross_sku_needs(ssd) > 0 && total_gross > 0
                           ? ssd->gross_need / total_gross
                           : 0.0;
        // Each store takes its gross-need share of the excess. For example, a gross of 40 out of
        // 200 gives 0.2, so 0.2 × -10 = -2 units. A SKU holding 6 of the store's 12 positive units
        // then takes -1 and drops from 6 to 5.
        double store_units = share * excess;
        double positive = store_style_delivery_get_sum_pos_sku_needs(ssd);
        if (trace) {
            xpslog("    Store %s", store_get_geo_id(s));
            xpslog("        Gross Need = %.2f, Proportion of Gross Need = %.2f", ssd->gross_need, share);
            xpslog("        Sum positive SKU net needs = %.2f", positive);
            xpslog("        Units to Detract = %.2f", store_units);
        }
        // With no positive SKU need there is nothing to spread over, and the division below would
        // be by zero.
        if (!(positive > 0)) continue;
        for (int32_t j = 0; j < ssd->store_sku_delivs_size; ++j) {
            store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, j);
            // Zero and negative SKU needs take no part and are left unchanged.
            if (!(x->need > 0)) continue;
            double proportion = x->need / positive;
            double added = store_units * proportion;
            double before = x->need;
            store_sku_deliv_set_need(x, before + added);
            if (trace) {
                const char *id = sku_get_product_id(x->sku);
                xpslog("          SKU %s size need proportion = %.2f", id, proportion);
                xpslog("          SKU %s size units to detract = %.2f", id, added);
                xpslog("          SKU %s adjusted need = %.2f", id, x->need);
                xpslog("            %.3f + %.3f = %.3f", before, added, x->need);
            }
        }
    }
}

// This runs only when the style enforces its total. Method 0 scales all size needs by one factor,
// method 1 spreads the excess by gross-need share, and any other method does nothing. It sums over
// every store, so it must follow profile_apply for all stores of the style and delivery.
void profile_apply_total_qty_flag(request *r, style *st, delivery *d)
{
    if (!style_get_enforce_total(st)) return;
    switch (r->options->enforce_total_qty_method) {
    case 0:
        enforce_total_by_factor(r, st, d);
        break;
    case 1:
        enforce_total_by_spreading(r, st, d);
        break;
    default:
        break;
    }
}
