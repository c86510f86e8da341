/*
 * The order and pack result tables: what the optimization ordered (pack
 * totals, outers and loose inners per store and DC, planned quantities per
 * size, the objective) and the packs the run publishes. RES_PACK_TOTAL marks
 * the packs that carry a result; the later pack tables skip the packs it
 * left out, so a recommended pack nobody ordered never reaches the buyer.
 */
#include <cmath>

#include "base.h"
#include "data_loader_out.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "dc_pack_delivery.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "style.h"

/* Negative totals that only bad cost data can produce: a run must not
 * publish them, and they are the planner's to fix, so they are messages. */
#define MSG_NEGATIVE_HANDLING_COST 395
// Logged as fatal by planned_size_qty when the solve's quantity is not finite or cannot be held by
// an int.
#define MSG_PLANNED_QTY_NOT_A_NUMBER 396
// Logged as fatal by write_objective_row when a cost is still below 0 after rounding noise has
// been cleared.
#define MSG_NEGATIVE_OBJECTIVE 397
// Logged as fatal by exp_res_pack_hier for a published pack whose number of inners is 0 or less.
#define MSG_PACK_WITHOUT_INNERS 398

// In each template the count must match the names list, and each row function sets the columns by
// these positions. For this one that is 0 for DELIVERY_ID through 6 for REQUEST_ID.
static const io_table_info exp_res_pack_total_template = {
    "RES_PACK_TOTAL",
    7,
    {"DELIVERY_ID", "PACK_ID", "PACK_TYPE", "PACK_OPEN_COST", "NUM_OUTERS", "NUM_OPENED_OUTERS", "REQUEST_ID"},
    exp_res_pack_total,
    {0}};

// For a store row, NUM_UNOPEN_OUTERS and NUM_LOOSE_INNERS are that store's order counts. For a DC
// row they are the sums over the DC's stores.
static const io_table_info exp_res_pack_geo_qty_template = {
    "RES_PACK_GEO_QTY",
    9,
    {"DELIVERY_ID", "PACK_ID", "PACK_TYPE", "GEO_ID", "OUTER_PACK_HANDLE_COST", "INNER_PACK_HANDLE_COST",
     "NUM_UNOPEN_OUTERS", "NUM_LOOSE_INNERS", "REQUEST_ID"},
    exp_res_pack_geo_qty,
    {0}};

// SRC_SIZE_CD holds the SKU's standard size instead when use_std_size_cd is not 0.
static const io_table_info exp_res_prod_geo_size_qty_template = {
    "RES_PROD_GEO_SIZE_QTY",
    8,
    {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SRC_SIZE_CD", "NUM_PLANNED_ORDER", "NUM_OVER", "NUM_UNDER",
     "REQUEST_ID"},
    exp_res_prod_geo_size_qty,
    {0}};

// TOTAL_COST is HANDLING_COST plus MISMATCH_PENALTY_COST, each cleared of rounding noise.
static const io_table_info exp_res_opt_objective_value_template = {
    "RES_OPT_OBJECTIVE_VALUE",
    6,
    {"DELIVERY_ID", "GEO_ID", "HANDLING_COST", "MISMATCH_PENALTY_COST", "TOTAL_COST", "REQUEST_ID"},
    exp_res_opt_objective_value,
    {0}};

// One row for each SKU of each published pack, with its unit count.
static const io_table_info exp_res_pack_template = {
    "RES_PACK", 4, {"PACK_ID", "PROD_ID", "NUM_OF_UNITS", "REQUEST_ID"}, exp_res_pack, {0}};

static const io_table_info exp_res_pack_hier_template = {
    "RES_PACK_HIER", 4, {"PACK_ID", "PACK_TYPE", "NUM_OF_INNERS", "REQUEST_ID"}, exp_res_pack_hier, {0}};

// NUM_PACK_MIN and NUM_PACK_MAX are always written with the same value.
static const io_table_info exp_res_pack_geo_constr_template = {
    "RES_PACK_GEO_CONSTR",
    7,
    {"DELIVERY_ID", "PACK_ID", "PACK_TYPE", "GEO_ID", "NUM_PACK_MIN", "NUM_PACK_MAX", "REQUEST_ID"},
    exp_res_pack_geo_constr,
    {0}};

// export_response_data names each of these init functions in its table list. That list decides
// which run writes which table.
IO_TABLE_INFO_INIT(init_exp_res_pack_total, exp_res_pack_total_template)

IO_TABLE_INFO_INIT(init_exp_res_pack_geo_qty, exp_res_pack_geo_qty_template)

IO_TABLE_INFO_INIT(init_exp_res_prod_geo_size_qty, exp_res_prod_geo_size_qty_template)

IO_TABLE_INFO_INIT(init_exp_res_opt_objective_value, exp_res_opt_objective_value_template)

IO_TABLE_INFO_INIT(init_exp_res_pack, exp_res_pack_template)

IO_TABLE_INFO_INIT(init_exp_res_pack_hier, exp_res_pack_hier_template)

IO_TABLE_INFO_INIT(init_exp_res_pack_geo_constr, exp_res_pack_geo_constr_template)

static delivery *nth_delivery(request *r, int i) { return GET_ARRAY_LIST(r->deliveries, delivery *, i); }
// These accessors do not check the index. Every caller loops below the matching _size count.
static dc *nth_dc(request *r, int i) { return GET_ARRAY_LIST(r->dcs, dc *, i); }
static pack *nth_pack(request *r, int i) { return GET_ARRAY_LIST(r->packs, pack *, i); }
static store_delivery *nth_store_delivery(dc_delivery *dcd, int i)
{
    return GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
}

/* ---- RES_PACK_TOTAL ---- */

/* A recommended pack that no DC ordered in the delivery it was made for:
 * the planner learns why it is missing from the published packs. */
static void warn_unordered_rec_pack(request *r, pack *p, delivery *d)
{
    // Only a pack recommended for this very delivery is warned about. An unordered pack
    // recommended for another delivery stays quiet here.
    pack_rec_delivery *prd = pack_get_pack_rec_delivery(p);
    if (!prd || prd->delivery != d) return;
    style *st = pack_get_style(p);
    // The message code depends on whether delivery types are in use and whether the pack has a
    // style: 655 and 656 name the delivery, while 657 and 658 name the delivery type instead.
    if (!r->options->has_packrec_delivery_types) {
        if (st)
            log_message(r->error_handler, 655, MSG_WARNING, {pack_get_id(p), d->id, style_get_prod_id(st)});
        else
            log_message(r->error_handler, 656, MSG_WARNING, {pack_get_id(p), d->id});
    } else {
        delivery_type *t = pack_rec_delivery_get_delivery_type(prd);
        // A recommendation without a delivery type still gets its warning, with -1 in place of the
        // type id.
        int type_id = t ? t->id : -1;
        if (st)
            log_message(r->error_handler, 657, MSG_WARNING, {pack_get_id(p), type_id, style_get_prod_id(st)});
        else
            log_message(r->error_handler, 658, MSG_WARNING, {pack_get_id(p), type_id});
    }
}

// Runs in delivery, then pack, then DC order. It writes at most one row per delivery and pack,
// summing that pack over every DC and store in the delivery.
void exp_res_pack_total(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    // The table is emptied first, so the rows written here replace all of its rows, not just those
    // of this request.
    io_empty_table(handle);
    for (int di = 0; di < r->deliveries_size; ++di) {
        delivery *d = nth_delivery(r, di);
        for (int pi = 0; pi < r->packs_size; ++pi) {
            pack *p = nth_pack(r, pi);
            /* Sums over stores and DCs are kept in 64 bits: each count fits an
             * int, their sum need not. */
            int64_t num_outers = 0;
            int64_t store_outers = 0;
            double open_cost = 0.0;
            // Set by any DC order, any store order or any DC pack delivery for this pack in this
            // delivery. A pack with none of them writes no row for the delivery.
            int present = 0;
            for (int ci = 0; ci < r->dcs_size; ++ci) {
                dc *c = nth_dc(r, ci);
                dc_delivery *dcd = dc_get_delivery(c, d);
                if (!dcd) continue;
                dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
                // A DC without an order for the pack counts 0 outers, but its stores are still
                // scanned, because they may hold orders of their own.
                int dc_outers = oo ? dc_order_out_get_num_outers(oo) : 0;
                if (oo) present = 1;
                int64_t dc_store_outers = 0;
                for (int si = 0; si < dcd->store_deliveries_size; ++si) {
                    store_order_out *so = store_deliv_get_store_order_out(nth_store_delivery(dcd, si), p);
                    if (!so) continue;
                    present = 1;
                    dc_store_outers += store_order_out_get_num_outers(so);
                }
                num_outers += dc_outers;
                store_outers += dc_store_outers;
                dc_pack_delivery *dpd = dc_get_pack_delivery(c, p, d);
                if (dpd) {
                    present = 1;
                    // The outers a DC ordered beyond those its stores took whole are the ones it
                    // opens. For example, 10 ordered, 7 taken whole and an opening cost of 2.5
                    // give 3 × 2.5 = 7.5.
                    open_cost += static_cast<double>(dc_outers - dc_store_outers) * dc_pack_delivery_get_opening_cost(dpd);
                }
            }
            if (!present) {
                // A pack already published for an earlier delivery keeps in_result at 1. It is set
                // to 0 only while no delivery has published it.
                if (p->in_result != 1) p->in_result = 0;
                continue;
            }
            // A recommended pack that no DC ordered in this delivery is not published for it, even
            // when stores or pack deliveries mention it.
            if (pack_get_source_flg(p) == PACK_SOURCE_RECOMMENDED) {
                if (num_outers == 0) {
                    // While the pack is unpublished, every such delivery runs
                    // warn_unordered_rec_pack, which itself reports only the delivery the pack was
                    // recommended for.
                    if (p->in_result != 1) {
                        warn_unordered_rec_pack(r, p, d);
                        p->in_result = 0;
                    }
                    continue;
                }
            }
            io_set_int(handle, info, 0, d->id);
            io_set_string(handle, info, 1, pack_get_id(p));
            io_set_int(handle, info, 2, pack_get_type(p));
            io_set_double(handle, info, 3, open_cost);
            io_set_double(handle, info, 4, static_cast<double>(num_outers));
            // Outers opened at the DCs in total. For example, 10 ordered with 7 taken whole by
            // stores gives 3.
            io_set_double(handle, info, 5, static_cast<double>(num_outers - store_outers));
            io_set_int(handle, info, 6, r->id);
            io_write_row(handle);
            // Once set to 1, in_result marks the pack for the later pack tables, whatever the
            // other deliveries do.
            p->in_result = 1;
        }
    }
}

/* ---- RES_PACK_GEO_QTY ---- */

static int wants_store_rows(int code) { return code == 0 || code == 2; }
static int wants_dc_rows(int code) { return code == 1 || code == 2; }

static void write_pack_geo_row(request *r, zdl_table *handle, io_table_info *info, delivery *d, pack *p,
                               const char *geo_id, double outer_handle, double inner_handle, int64_t outers,
                               int64_t inners)
{
    io_set_int(handle, info, 0, d->id);
    io_set_string(handle, info, 1, pack_get_id(p));
    io_set_int(handle, info, 2, pack_get_type(p));
    io_set_string(handle, info, 3, geo_id);
    io_set_double(handle, info, 4, outer_handle);
    io_set_double(handle, info, 5, inner_handle);
    io_set_double(handle, info, 6, static_cast<double>(outers));
    io_set_double(handle, info, 7, static_cast<double>(inners));
    io_set_int(handle, info, 8, r->id);
    io_write_row(handle);
}

void exp_res_pack_geo_qty(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    int code = request_get_opt_geo_result_cd(r);
    if (!wants_store_rows(code) && !wants_dc_rows(code)) return;
    // Scales every handling cost in the table. It is applied once per store row and once to each
    // DC sum.
    double factor = r->options->handling_cost_factor;
    for (int di = 0; di < r->deliveries_size; ++di) {
        delivery *d = nth_delivery(r, di);
        for (int ci = 0; ci < r->dcs_size; ++ci) {
            dc *c = nth_dc(r, ci);
            dc_delivery *dcd = dc_get_delivery(c, d);
            if (!dcd) continue;
            for (int pi = 0; pi < r->packs_size; ++pi) {
                pack *p = nth_pack(r, pi);
                // Skips the packs RES_PACK_TOTAL left out, so this table must be written after
                // that one within the same run.
                if (p->in_result == 0) continue;
                double outer_handle = 0.0, inner_handle = 0.0;
                int64_t num_outers = 0, num_loose_inners = 0; /* sums over stores, as above */
                for (int si = 0; si < dcd->store_deliveries_size; ++si) {
                    store_delivery *sd = nth_store_delivery(dcd, si);
                    store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
                    store_order_out *so = store_deliv_get_store_order_out(sd, p);
                    // A store needs both a pack delivery, which gives its rates, and an order,
                    // which gives its counts.
                    if (!spd || !so) continue;
                    ZDL_ASSERT(so->num_outers >= 0);
                    ZDL_ASSERT(so->num_loose_inners >= 0);
                    double outer_cost = store_pack_delivery_get_outer_cost(spd);
                    double inner_cost = store_pack_delivery_get_inner_cost(spd);
                    // A store row is written only when the store ordered something. For example,
                    // factor 1.5, outer cost 2 and 4 outers give 12.
                    if (wants_store_rows(code) && (so->num_outers > 0 || so->num_loose_inners > 0))
                        write_pack_geo_row(r, handle, info, d, p, store_get_geo_id(sd->store),
                                           factor * outer_cost * so->num_outers,
                                           factor * inner_cost * so->num_loose_inners, so->num_outers,
                                           so->num_loose_inners);
                    if (wants_dc_rows(code)) {
                        num_outers += so->num_outers;
                        num_loose_inners += so->num_loose_inners;
                        // The DC sums stay unscaled here, because the factor is applied to each
                        // total afterwards.
                        outer_handle += so->num_outers * outer_cost;
                        inner_handle += so->num_loose_inners * inner_cost;
                    }
                }
                // With code 0 no DC row follows, so the DC sums are not needed.
                if (!wants_dc_rows(code)) continue;
                outer_handle = outer_handle * factor;
                inner_handle = inner_handle * factor;
                /* A handling rate below 0 (or one never given) would publish a
                 * negative cost for the DC. */
                if (!(outer_handle >= 0) || !(inner_handle >= 0)) {
                    /* The message names the cost and its value: an infinite
                     * rate times no outers is not a number, not a negative. */
                    int outer_bad = !(outer_handle >= 0);
                    // When both costs are bad, only the outer cost is reported.
                    double value = outer_bad ? outer_handle : inner_handle;
                    const char *kind = outer_bad ? "outer" : "inner";
                    if (std::isnan(value))
                        log_message(r->error_handler, MSG_NEGATIVE_HANDLING_COST, MSG_FATAL,
                                    {pack_get_id(p), dc_get_geo_id(c), d->id, kind, "not a number"});
                    else
                        log_message(r->error_handler, MSG_NEGATIVE_HANDLING_COST, MSG_FATAL,
                                    {pack_get_id(p), dc_get_geo_id(c), d->id, kind, value});
                    // Returns at the first bad DC, so one such message is logged and the rows
                    // after it in the table are not written.
                    return;
                }
                ZDL_ASSERT(num_outers >= 0);
                ZDL_ASSERT(num_loose_inners >= 0);
                // A DC row is written even when none of its stores ordered the pack, with 0 counts
                // and costs.
                write_pack_geo_row(r, handle, info, d, p, dc_get_geo_id(c), outer_handle, inner_handle, num_outers,
                                   num_loose_inners);
            }
        }
    }
}

/* ---- RES_PROD_GEO_SIZE_QTY ---- */

struct size_qty {
    // Held in 64 bits so that a DC's sum of int quantities cannot overflow.
    int64_t planned; /* a DC's row sums its stores' */
    double over;
    double under;
};

/* The planned quantity is the solve's quantity cut to whole units; one that
 * is not a number or does not fit cannot be published. */
static int planned_size_qty(request *r, store_sku_delivery *sskud, store_delivery *sd, size_qty *q)
{
    double optimal = store_sku_deliv_get_optimal_qty(sskud);
    // A NaN, an infinity, or a value whose truncation would not fit an int is rejected. Limits of
    // ±2147483648 keep, for example, 2147483647.9 (truncating to INT_MAX) and reject 2147483648.0.
    if (!std::isfinite(optimal) || optimal <= -2147483648.0 || optimal >= 2147483648.0) {
        log_message(r->error_handler, MSG_PLANNED_QTY_NOT_A_NUMBER, MSG_FATAL,
                    {sku_get_product_id(sskud->sku), store_get_geo_id(sd->store), sd->delivery->id});
        return 0;
    }
    // The cast truncates toward zero: 3.9 gives 3, and -0.7 gives 0.
    q->planned = static_cast<int>(optimal);
    double need = store_sku_deliv_get_need(sskud);
    // Only one of over and under is ever nonzero. For example, need 5.2 with 3 planned gives an
    // under of 2.2, and need 2 with 3 planned gives an over of 1.
    if (need > q->planned) {
        q->over = 0.0;
        q->under = need - q->planned;
    } else {
        q->over = q->planned - need;
        q->under = 0.0;
    }
    return 1;
}

static void write_size_qty_row(request *r, zdl_table *handle, io_table_info *info, delivery *d, sku *k,
                               const char *geo_id, const size_qty *q)
{
    // The size column follows the same option as the size translation: source size when
    // use_std_size_cd is 0, standard size otherwise.
    int64_t size_cd = r->options->use_std_size_cd == 0 ? sku_get_src_size(k) : sku_get_std_size(k);
    io_set_int(handle, info, 0, d->id);
    io_set_string(handle, info, 1, style_get_prod_id(sku_get_style(k)));
    io_set_string(handle, info, 2, geo_id);
    io_set_double(handle, info, 3, static_cast<double>(size_cd));
    io_set_double(handle, info, 4, static_cast<double>(q->planned));
    io_set_double(handle, info, 5, q->over);
    io_set_double(handle, info, 6, q->under);
    io_set_int(handle, info, 7, r->id);
    io_write_row(handle);
}

void exp_res_prod_geo_size_qty(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    int code = request_get_opt_geo_result_cd(r);
    if (!wants_store_rows(code) && !wants_dc_rows(code)) return;
    for (int di = 0; di < r->deliveries_size; ++di) {
        delivery *d = nth_delivery(r, di);
        for (int ci = 0; ci < r->dcs_size; ++ci) {
            dc *c = nth_dc(r, ci);
            dc_delivery *dcd = dc_get_delivery(c, d);
            if (!dcd) continue;
            for (int ki = 0; ki < r->skus_size; ++ki) {
                sku *k = GET_ARRAY_LIST(r->skus, sku *, ki);
                // An actual SKU under a virtual SKU is skipped, because the virtual SKU's row
                // stands for it.
                if (!k->is_virtual_sku && k->virtual_sku) continue;
                size_qty total = {0, 0.0, 0.0};
                // Set by any store of the DC that carries the SKU in this delivery. The DC row is
                // then written even when every store was skipped as unrequested, with zeros.
                int present = 0;
                for (int si = 0; si < dcd->store_deliveries_size; ++si) {
                    store_delivery *sd = nth_store_delivery(dcd, si);
                    store_sku *ss = store_get_sku(sd->store, k);
                    store_sku_delivery *sskud = ss ? store_sku_get_delivery(ss, d) : nullptr;
                    if (!sskud) continue;
                    present = 1;
                    size_qty q;
                    // The whole table stops at the first quantity that cannot be published.
                    if (!planned_size_qty(r, sskud, sd, &q)) return;
                    // A store that neither requested the SKU nor received units writes no row and
                    // adds nothing to the DC's total.
                    if (!store_sku_deliv_get_requested(sskud) && q.planned == 0) continue;
                    if (wants_store_rows(code)) write_size_qty_row(r, handle, info, d, k, store_get_geo_id(sd->store), &q);
                    if (wants_dc_rows(code)) {
                        total.planned += q.planned;
                        total.over += q.over;
                        total.under += q.under;
                    }
                }
                if (!wants_dc_rows(code) || !present) continue;
                ZDL_ASSERT(total.over >= 0);
                ZDL_ASSERT(total.under >= 0);
                write_size_qty_row(r, handle, info, d, k, dc_get_geo_id(c), &total);
            }
        }
    }
}

/* ---- RES_OPT_OBJECTIVE_VALUE ---- */

struct objective {
    double handling;
    double mismatch;
};

// Adds to obj the mismatch cost of each store SKU at its order quantity, and the pack handling
// cost of each store. The DC's opening costs are added once at the end.
static void add_dc_objective(request *r, dc_delivery *dcd, objective *obj)
{
    options *o = r->options;
    for (int si = 0; si < dcd->store_deliveries_size; ++si) {
        store_delivery *sd = nth_store_delivery(dcd, si);
        // The buffer has one int per store SKU delivery, plus one more. It is filled by
        // store_deliv_get_sku_order_qtys, and the loop pairs qtys[i] with store_sku_delivs[i].
        size_t bytes = sizeof(int) * (sd->store_sku_delivs_size + 1);
        int *qtys = static_cast<int *>(BASE_MALLOC(r->pool, bytes));
        store_deliv_get_sku_order_qtys(sd, qtys);
        for (int i = 0; i < sd->store_sku_delivs_size; ++i) {
            store_sku_delivery *sskud = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i);
            obj->mismatch += store_sku_deliv_calc_cost(sskud, qtys[i], store_sku_deliv_get_need(sskud),
                                                       o->mismatch_penalty_factor, o->over_penalty_factor,
                                                       o->under_penalty_factor);
        }
        // Freed with the same byte count it was allocated with.
        BASE_FREE(r->pool, qtys, bytes);
        obj->handling += store_deliv_calc_pack_handling_cost(sd, static_cast<store_order_out **>(sd->store_orders_out),
                                                             sd->store_orders_out_size);
    }
    obj->handling += dc_deliv_calc_opening_costs(dcd);
}

/* A remainder above -1e-5 is rounding of the sums and reads as 0. */
static double clear_small_negative(double v) { return v > -1e-5 && v < 0 ? 0.0 : v; }

/* 0 when a value is still negative: a cost the data priced below 0. */
static int write_objective_row(request *r, zdl_table *handle, io_table_info *info, delivery *d, const char *geo_id,
                               const objective *obj)
{
    // The total is summed before the parts are cleared. For example, handling -4e-6 and mismatch
    // 10 give a total of 9.999996, next to a handling of 0.
    double total = obj->handling + obj->mismatch;
    double handling = clear_small_negative(obj->handling);
    double cost = clear_small_negative(obj->mismatch);
    total = clear_small_negative(total);
    // The negated comparisons also send NaN costs to the fatal message.
    if (!(handling >= 0) || !(cost >= 0) || !(total >= 0)) {
        log_message(r->error_handler, MSG_NEGATIVE_OBJECTIVE, MSG_FATAL, {geo_id, d->id, handling, cost});
        return 0;
    }
    io_set_int(handle, info, 0, d->id);
    io_set_string(handle, info, 1, geo_id);
    io_set_double(handle, info, 2, handling);
    io_set_double(handle, info, 3, cost);
    io_set_double(handle, info, 4, total);
    io_set_int(handle, info, 5, r->id);
    io_write_row(handle);
    return 1;
}

void exp_res_opt_objective_value(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    int code = request_get_opt_geo_result_cd(r);
    /* No node of key 1: the total row still needs a geography to name. */
    geo *top = request_get_geo_by_sk(r, 1);
    const char *top_id = top ? top->id : "";
    for (int di = 0; di < r->deliveries_size; ++di) {
        delivery *d = nth_delivery(r, di);
        // Code 1 writes only the total row per delivery, 0 only the DC rows, and 2 both. Any other
        // code writes only the total row.
        if (code != 0) {
            objective obj = {0.0, 0.0};
            for (int ci = 0; ci < r->dcs_size; ++ci) {
                dc_delivery *dcd = dc_get_delivery(nth_dc(r, ci), d);
                if (dcd) add_dc_objective(r, dcd, &obj);
            }
            // A failed row ends the table. The remaining deliveries write nothing.
            if (!write_objective_row(r, handle, info, d, top_id, &obj)) return;
        }
        if (code == 0 || code == 2) {
            for (int ci = 0; ci < r->dcs_size; ++ci) {
                dc *c = nth_dc(r, ci);
                dc_delivery *dcd = dc_get_delivery(c, d);
                if (!dcd) continue;
                objective obj = {0.0, 0.0};
                add_dc_objective(r, dcd, &obj);
                if (!write_objective_row(r, handle, info, d, dc_get_geo_id(c), &obj)) return;
            }
        }
    }
}

/* ---- RES_PACK, RES_PACK_HIER, RES_PACK_GEO_CONSTR ---- */

void exp_res_pack(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    for (int pi = 0; pi < r->packs_size; ++pi) {
        pack *p = nth_pack(r, pi);
        // Only packs that RES_PACK_TOTAL marked are listed, which orders this table after it.
        if (p->in_result == 0) continue;
        int recommended = pack_get_source_flg(p) == PACK_SOURCE_RECOMMENDED;
        /* A recommended pack was built on planning SKUs; the buyer orders
         * the vendor's actual SKU. */
        void *list = recommended ? p->pack_skus : p->actual_pack_skus;
        int size = recommended ? p->pack_skus_size : p->actual_pack_skus_size;
        for (int i = 0; i < size; ++i) {
            pack_sku *e = GET_ARRAY_LIST(list, pack_sku *, i);
            sku *k = e->sku;
            // A virtual SKU is replaced by the pack vendor's actual SKU. When the vendor has none,
            // the virtual SKU's own id is written.
            if (recommended && k->is_virtual_sku) {
                sku *actual = sku_get_actual_sku_by_vendor(k, p->vendor);
                if (actual) k = actual;
            }
            int count = pack_sku_get_count(e);
            // A count below 1 is warned about with 678 for recommended packs and 679 for others,
            // but the row is still written.
            if (count < 1)
                log_message(r->error_handler, recommended ? 678 : 679, MSG_WARNING,
                            {pack_get_id(p), sku_get_product_id(k)});
            io_set_string(handle, info, 0, pack_get_id(p));
            io_set_string(handle, info, 1, sku_get_product_id(k));
            io_set_int(handle, info, 2, count);
            io_set_int(handle, info, 3, r->id);
            io_write_row(handle);
        }
    }
}

void exp_res_pack_hier(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    for (int pi = 0; pi < r->packs_size; ++pi) {
        pack *p = nth_pack(r, pi);
        if (p->in_result == 0) continue;
        // The first pack without inners stops the table, and later packs get no row.
        if (pack_get_num_inners(p) <= 0) {
            log_message(r->error_handler, MSG_PACK_WITHOUT_INNERS, MSG_FATAL, {pack_get_id(p), pack_get_num_inners(p)});
            return;
        }
        io_set_string(handle, info, 0, pack_get_id(p));
        io_set_int(handle, info, 1, pack_get_type(p));
        io_set_int(handle, info, 2, pack_get_num_inners(p));
        io_set_int(handle, info, 3, r->id);
        io_write_row(handle);
    }
}

void exp_res_pack_geo_constr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_empty_table(handle);
    /* Without an optimization there are no orders to hold the DCs to. */
    int no_orders = r->req_type == REQ_REC || r->req_type == REQ_LDR;
    for (int pi = 0; pi < r->packs_size; ++pi) {
        pack *p = nth_pack(r, pi);
        if (p->in_result == 0) continue;
        for (int ci = 0; ci < r->dcs_size; ++ci) {
            dc *c = nth_dc(r, ci);
            for (int di = 0; di < r->deliveries_size; ++di) {
                delivery *d = nth_delivery(r, di);
                dc_delivery *dcd = dc_get_delivery(c, d);
                // A row is written only where the DC both carries this delivery and has a pack
                // delivery for the pack.
                if (!dcd || !dc_get_pack_delivery(c, p, d)) continue;
                dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
                // When no optimization ran, the value is -1. Otherwise it is the DC's ordered
                // outers, or 0 when the DC has no order for the pack.
                int outers = no_orders ? -1 : (oo ? dc_order_out_get_num_outers(oo) : 0);
                io_set_int(handle, info, 0, d->id);
                io_set_string(handle, info, 1, pack_get_id(p));
                io_set_int(handle, info, 2, pack_get_type(p));
                io_set_string(handle, info, 3, dc_get_geo_id(c));
                // The minimum and maximum get the same value, pinning the DC to exactly that many
                // outers.
                io_set_int(handle, info, 4, outers);
                io_set_int(handle, info, 5, outers);
                io_set_int(handle, info, 6, r->id);
                io_write_row(handle);
            }
        }
    }
}
