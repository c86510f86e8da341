/*
 * Keeps one style's state at one store for one delivery: the style-level needs, order minimum and
 * maximum, costs and requested flag, plus lists of SKU records, profile plans and requested sizes.
 * SKU records arrive two ways: store_style_delivery_list_sku appends to store_sku_delivs, which
 * every total, need sum, requested-size count and rebalance walks, while
 * store_style_delivery_add_sku sorts records into actual and virtual lists without touching
 * store_sku_delivs. Rebalancing scales the positive SKU needs so they add up to the style's net
 * need. Order quantities come from the store delivery's orders out, or from the cached ordered_qty
 * when this is the store delivery's own record.
 */
#include "store_style_delivery.h"

#include "base.h"
#include "delivery.h"
#include "pack.h"
#include "profile_plan.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "style.h"

store_style_delivery *store_style_delivery_new(struct store_style *ss, struct delivery *d)
{
    pool_handle pool = ss->store->request->pool;
    store_style_delivery *ssd = BASE_NEW(pool, store_style_delivery);
    ssd->store_style = ss;
    ssd->store = ss->store;
    ssd->style = ss->style;
    ssd->delivery = d;
    // -1 marks net need, gross need, limits and costs as not given; requested starts at 1 until
    // store_style_delivery_set_requested changes it.
    ssd->net_need = -1.0;
    ssd->gross_need = -1.0;
    ssd->order_min = -1;
    ssd->order_max = -1;
    ssd->order_min_adj_mismatch = -1;
    ssd->order_max_adj_mismatch = -1;
    ssd->markdown_cost = -1.0;
    ssd->lost_sale_cost = -1.0;
    ssd->requested = 1;
    // -1 means not counted yet; store_style_delivery_get_num_requested_sizes fills it on its first
    // call.
    ssd->num_requested_sizes = -1;
    /* One record per style, store and delivery: its lists take room only
     * for what they will hold. The SKU lists get a place per SKU of the
     * style; plans, virtual SKUs and requested sizes only exist in some
     * runs, so their arrays come with the first entry. */
    int32_t skus = ss->style ? ss->style->actual_skus_size : 0;
    PREPARE_COMPACT_LIST(ssd->profile_plans);
    NEW_COMPACT_LIST(ssd->store_sku_delivs, skus, pool);
    NEW_COMPACT_LIST(ssd->actual_store_sku_delivs, skus, pool);
    PREPARE_COMPACT_LIST(ssd->virtual_store_sku_delivs);
    PREPARE_COMPACT_LIST(ssd->requested_sizes);
    return ssd;
}

pool_handle store_style_delivery_pool(const store_style_delivery *ssd) { return ssd->store->request->pool; }

void store_style_delivery_list_sku(store_style_delivery *ssd, struct store_sku_delivery *sskud)
{
    // No duplicate check here, unlike store_style_delivery_add_sku, so a record listed twice
    // counts twice in every total below.
    ADD_COMPACT_LIST(ssd->store_sku_delivs, sskud, store_style_delivery_pool(ssd));
}

void store_style_delivery_add_requested_size(store_style_delivery *ssd, int64_t size_cd)
{
    ADD_COMPACT_LIST(ssd->requested_sizes, &size_cd, store_style_delivery_pool(ssd));
}

void store_style_delivery_set_need(store_style_delivery *ssd, double need) { ssd->need = need; }
double store_style_delivery_get_need(const store_style_delivery *ssd) { return ssd->need; }
void store_style_delivery_set_net_need(store_style_delivery *ssd, double net_need) { ssd->net_need = net_need; }
double store_style_delivery_get_net_need(const store_style_delivery *ssd) { return ssd->net_need; }
void store_style_delivery_set_gross_need(store_style_delivery *ssd, double gross_need) { ssd->gross_need = gross_need; }
double store_style_delivery_get_gross_need(const store_style_delivery *ssd) { return ssd->gross_need; }

void store_style_delivery_set_minmax(store_style_delivery *ssd, int min, int max)
{
    ssd->order_min = min;
    ssd->order_max = max;
}

void store_style_delivery_set_minmax_adj_mismatch(store_style_delivery *ssd, int min, int max)
{
    ssd->order_min_adj_mismatch = min;
    ssd->order_max_adj_mismatch = max;
}

int store_style_delivery_get_order_min(const store_style_delivery *ssd) { return ssd->order_min; }
int store_style_delivery_get_order_max(const store_style_delivery *ssd) { return ssd->order_max; }

void store_style_delivery_set_costs(store_style_delivery *ssd, double markdown, double lost_sale)
{
    ssd->markdown_cost = markdown;
    ssd->lost_sale_cost = lost_sale;
}

void store_style_delivery_set_requested(store_style_delivery *ssd, int requested) { ssd->requested = requested; }
int store_style_delivery_get_requested(const store_style_delivery *ssd) { return ssd->requested; }
struct store *store_style_delivery_get_store(const store_style_delivery *ssd) { return ssd->store; }
struct delivery *store_style_delivery_get_delivery(const store_style_delivery *ssd) { return ssd->delivery; }
struct store_style *store_style_delivery_get_store_style(const store_style_delivery *ssd) { return ssd->store_style; }
struct style *store_style_delivery_get_style(const store_style_delivery *ssd) { return ssd->style; }
// Counts every listed SKU record, requested or not, unlike
// store_style_delivery_get_num_requested_sizes.
int store_style_delivery_get_num_sizes(const store_style_delivery *ssd) { return ssd->store_sku_delivs_size; }

void store_style_delivery_add_profile(store_style_delivery *ssd, struct profile_plan *plan)
{
    ADD_COMPACT_LIST(ssd->profile_plans, plan, store_style_delivery_pool(ssd));
}

struct profile_plan *store_style_delivery_get_profile_plan(const store_style_delivery *ssd, int i)
{
    // An index outside 0..size-1 gives null instead of reading past the list, so a loop may stop
    // at the first null.
    if (i < 0 || i >= ssd->profile_plans_size) return nullptr;
    return GET_ARRAY_LIST(ssd->profile_plans, profile_plan *, i);
}

// Empties the list by its size only; the plans themselves are left as they are.
void store_style_delivery_remove_profile_plans(store_style_delivery *ssd) { ssd->profile_plans_size = 0; }

void store_style_delivery_add_sku(store_style_delivery *ssd, struct store_sku_delivery *sskud)
{
    // A virtual SKU's record goes to virtual_store_sku_delivs and any other to
    // actual_store_sku_delivs, each deduplicated by pointer with a linear scan; neither list feeds
    // the totals below, which walk store_sku_delivs.
    if (sskud->sku->is_virtual_sku) {
        if (INDEX_ARRAY_LIST(ssd->virtual_store_sku_delivs, sskud) < 0)
            ADD_COMPACT_LIST(ssd->virtual_store_sku_delivs, sskud, store_style_delivery_pool(ssd));
    } else {
        if (INDEX_ARRAY_LIST(ssd->actual_store_sku_delivs, sskud) < 0)
            ADD_COMPACT_LIST(ssd->actual_store_sku_delivs, sskud, store_style_delivery_pool(ssd));
    }
}

static store_sku_delivery *entry(const store_style_delivery *ssd, int32_t i)
{
    return GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
}

double store_style_delivery_get_total_on_hand(const store_style_delivery *ssd)
{
    double total = 0.0;
    // The integer stock amounts are summed as doubles; an empty list gives 0.
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) total += entry(ssd, i)->on_hand_amt;
    return total;
}

double store_style_delivery_get_total_on_order(const store_style_delivery *ssd)
{
    double total = 0.0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) total += entry(ssd, i)->on_order_amt;
    return total;
}

double store_style_delivery_get_total_mismatch(const store_style_delivery *ssd)
{
    double total = 0.0;
    // Sums the mismatch carried in from the previous delivery, not each SKU's optimal_qty - need.
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) total += entry(ssd, i)->mismatch;
    return total;
}

double store_style_delivery_get_sum_gross_sku_needs(const store_style_delivery *ssd)
{
    double total = 0.0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        double g = entry(ssd, i)->gross_need;
        // Only positive gross needs count: gross needs 3, -1 and 2 give 5.
        if (g > 0) total += g;
    }
    return total;
}

double store_style_delivery_get_sum_pos_sku_needs(const store_style_delivery *ssd)
{
    double total = 0.0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        double n = entry(ssd, i)->need;
        // Same rule for net needs: needs 4, 2 and -1 sum to 6, the figure rebalancing divides by.
        if (n > 0) total += n;
    }
    return total;
}

int store_style_delivery_get_num_requested_sizes(store_style_delivery *ssd)
{
    /* Counted once: profile apply asks per SKU and the answer must not
     * change while it works through the sizes. */
    if (ssd->num_requested_sizes != -1) return ssd->num_requested_sizes;
    // Any nonzero requested counts, a SKU flagged 2 as well as one flagged 1; the cached count is
    // never reset here, so SKUs listed or re-flagged after the first call are not reflected.
    int32_t count = 0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i)
        if (entry(ssd, i)->requested != 0) ++count;
    ssd->num_requested_sizes = count;
    return count;
}

int64_t store_style_delivery_get_single_requested_size(const store_style_delivery *ssd)
{
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *sskud = entry(ssd, i);
        // Takes the first SKU whose requested is exactly 1 and returns its req_src_size_cd; -1
        // when there is none.
        if (sskud->requested == 1) return sskud->sku->req_src_size_cd;
    }
    return -1;
}

int store_style_deliv_get_order_qty(const store_style_delivery *ssd, struct store_delivery *sd)
{
    /* The store delivery's own record of the style has every order update
     * of the store added to ordered_qty (store_order_out_update), and an
     * order leaves the store only emptied; the walk below is left for a
     * record that is not the store delivery's own. */
    if (ssd->store == sd->store && ssd->delivery == sd->delivery && store_deliv_get_style(sd, ssd->style) == ssd) {
#ifndef NDEBUG
        // Debug builds redo the walk over the orders and assert that it matches the cached
        // ordered_qty.
        int walked = 0;
        for (int32_t i = 0; i < sd->store_orders_out_size; ++i) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i);
            walked += store_order_out_get_num_inners(o) * pack_get_qty_by_style(o->pack, ssd->style);
        }
        ZDL_ASSERT(walked == ssd->ordered_qty);
#endif
        return ssd->ordered_qty;
    }
    // Each order adds its inner count times this style's units in its pack: orders of 3 inners of
    // a 4-unit pack and 1 inner of a pack without the style give 12.
    int qty = 0;
    for (int32_t i = 0; i < sd->store_orders_out_size; ++i) {
        store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i);
        qty += store_order_out_get_num_inners(o) * pack_get_qty_by_style(o->pack, ssd->style);
    }
    return qty;
}

void store_style_delivery_rebalance_size_needs(store_style_delivery *ssd)
{
    double sum = store_style_delivery_get_sum_pos_sku_needs(ssd);
    // Net need 12 over needs 4, 2 and -1 gives factor 2, turning the sizes into 8, 4 and -1; with
    // no positive need the factor is 1 and nothing changes, while a net need of 0 with positive
    // sizes sets those sizes to 0.
    double factor = sum > 0 ? ssd->net_need / sum : 1.0;
    /* Within rounding of 1 the sizes already add up; touching them would
     * only move the needs by noise. */
    if (factor > 0.9999999 && factor < 1.0000001) return;

    if (trace) {
        xpslog("Rebalance Sizes: Store %s\t Style %s\t Delivery %d: %.2f ", store_get_geo_id(ssd->store),
               ssd->style ? style_get_prod_id(ssd->style) : "", ssd->delivery ? ssd->delivery->id : -1, factor);
        xpslog("\t Net Need = %f", ssd->net_need);
        xpslog("\t SKU:\t\t\t Original Need:\t\t Adjusted Need:");
    }
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *sskud = entry(ssd, i);
        double before = sskud->need;
        // Zero and negative needs are left as they are, which is why the sum above counted only
        // positive ones.
        double after = before > 0 ? before * factor : before;
        store_sku_deliv_set_need(sskud, after);
        if (trace) xpslog("\t %s\t\t\t %.3f\t\t %.3f", sku_get_product_id(sskud->sku), before, after);
    }
}

void store_style_delivery_adjust_size_needs(store_style_delivery *ssd, double factor)
{
    // Scales positive needs by the caller's factor with no tolerance check, so 0.5 turns needs 4
    // and -1 into 2 and -1; nothing ties the result to net_need.
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *sskud = entry(ssd, i);
        if (sskud->need > 0) store_sku_deliv_set_need(sskud, sskud->need * factor);
    }
}

// Prefix that indents each field line one level under the record's own header line.
#define SSD_LINE "            STORE_STYLE_DELIVERY: "

void store_style_delivery_dump(store_style_delivery *ssd)
{
    // Prints nothing unless the global dump flag is on; the record lines show need but not net or
    // gross need, and each SKU line shows only product, delivery and need.
    if (!dump) return;
    xpslog("        STORE_STYLE_DELIVERY: ");
    xpslog(SSD_LINE "store_style: store %s style %s ", store_get_geo_id(ssd->store),
           ssd->style ? style_get_prod_id(ssd->style) : "");
    xpslog(SSD_LINE "delivery: %d ", ssd->delivery ? ssd->delivery->id : -1);
    xpslog(SSD_LINE "need: %.3f ", ssd->need);
    xpslog(SSD_LINE "order_min: %d ", ssd->order_min);
    xpslog(SSD_LINE "order_max: %d ", ssd->order_max);
    xpslog(SSD_LINE "order_min_adj_mismatch: %d ", ssd->order_min_adj_mismatch);
    xpslog(SSD_LINE "order_max_adj_mismatch: %d ", ssd->order_max_adj_mismatch);
    xpslog(SSD_LINE "markdown_cost: %.3f ", ssd->markdown_cost);
    xpslog(SSD_LINE "lost_sale_cost: %.3f ", ssd->lost_sale_cost);
    xpslog(SSD_LINE "requested_size_prod_lvl: %d ", ssd->requested_size_prod_lvl);
    xpslog(SSD_LINE "requested_size_geo_lvl: %d ", ssd->requested_size_geo_lvl);
    xpslog(SSD_LINE "store_sku_delivs: (%d)", ssd->store_sku_delivs_size);
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *sskud = entry(ssd, i);
        xpslog(SSD_LINE "    sku: %s delivery: %d need: %.3f", sku_get_product_id(sskud->sku),
               sskud->delivery ? sskud->delivery->id : -1, sskud->need);
    }
    xpslog(SSD_LINE "profile_plans: (%d)", ssd->profile_plans_size);
    for (int32_t i = 0; i < ssd->profile_plans_size; ++i)
        profile_plan_dump(GET_ARRAY_LIST(ssd->profile_plans, profile_plan *, i));
}
