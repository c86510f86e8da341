#include "store_sku_delivery.h"

#include <cstring>

#include "base.h"
#include "cost_setting.h"
#include "delivery.h"
#include "error_handler.h"
#include "options.h"
#include "pack.h"
#include "penalty_range.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku.h"

/* Message: cost-setting rates of a store SKU do not fall steadily towards an exact fit. */
#define MSG_RATES_NOT_MONOTONE 434

/* A quantity this close to the need is an exact fit. */
static const double EXACT_FIT = 0.00001;

static request *owner_request(const store_sku_delivery *sskud)
{
    return sskud->store ? sskud->store->request : global_request;
}

/* Inserts a copy of the entry before the first entry whose key is not
 * smaller (so the newest comes first among equal keys), growing the list as
 * every list grows. The search is the ordered lists' own: a binary search,
 * then a scan forward from the entry before where it ended, so that keys
 * that do not compare (not a number) land where they land in any list. */
static void add_in_order(void **items, int32_t *size, int32_t *capacity, const void *entry, uint64_t entry_size,
                         array_list_compare_fn compare, array_list_key_fn key_of, pool_handle pool)
{
    const char *base = static_cast<const char *>(*items);
    const void *key = key_of(entry);
    int32_t lo = 0;
    int32_t hi = *size - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (compare(key_of(base + static_cast<uint64_t>(mid) * entry_size), key) < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    int32_t index = -1;
    for (int32_t i = lo > 0 ? lo - 1 : 0; i < *size; ++i) {
        if (compare(key_of(base + static_cast<uint64_t>(i) * entry_size), key) >= 0) {
            index = i;
            break;
        }
    }
    add_array_list(items, size, capacity, entry, index, entry_size, 1, pool);
}

/* The shared default breakpoints become the record's own before it adds
 * one of its own to them. */
static void own_cost_settings(store_sku_delivery *sskud, pool_handle pool)
{
    if (sskud->cost_settings_capacity != 0 || sskud->cost_settings_size == 0) return;
    int32_t n = sskud->cost_settings_size;
    cost_setting *own = static_cast<cost_setting *>(BASE_MALLOC(pool, static_cast<uint64_t>(n) * sizeof(cost_setting)));
    for (int32_t i = 0; i < n; ++i) own[i] = sskud->cost_settings[i];
    sskud->cost_settings = own;
    sskud->cost_settings_capacity = n;
}

store_sku_delivery *store_sku_delivery_new(struct store_sku *ss, struct delivery *d)
{
    request *r = ss->store->request;
    store_sku_delivery *sskud = RECORD_SLAB_NEW(&r->store_sku_delivery_slab, r->pool, store_sku_delivery);
    sskud->store = ss->store;
    sskud->sku = ss->sku;
    sskud->delivery = d;
    sskud->max_over_penalty = -1.0;
    sskud->max_under_penalty = -1.0;
    r->penalties_unset += 2;
    sskud->requested = 1;
    sskud->order_min = -1;
    sskud->order_min_prod_lvl = -1;
    sskud->order_min_geo_lvl = -1;
    return sskud;
}

void store_sku_deliv_add_cost_setting(store_sku_delivery *sskud, double from_mismatch_pct, double apply_rate)
{
    pool_handle pool = owner_request(sskud)->pool;
    own_cost_settings(sskud, pool);
    cost_setting cs = {from_mismatch_pct, apply_rate};
    add_in_order(reinterpret_cast<void **>(&sskud->cost_settings), &sskud->cost_settings_size,
                 &sskud->cost_settings_capacity, &cs, sizeof(cost_setting), cost_sort_key_fn, cost_key_fn, pool);
}

void store_sku_deliv_add_over_penalty_range(store_sku_delivery *sskud, const struct penalty_range *pr)
{
    add_in_order(reinterpret_cast<void **>(&sskud->over_penalties), &sskud->over_penalties_size,
                 &sskud->over_penalties_capacity, pr, sizeof(penalty_range), open_sort_key_fn, open_key_fn,
                 owner_request(sskud)->pool);
}

void store_sku_deliv_add_under_penalty_range(store_sku_delivery *sskud, const struct penalty_range *pr)
{
    add_in_order(reinterpret_cast<void **>(&sskud->under_penalties), &sskud->under_penalties_size,
                 &sskud->under_penalties_capacity, pr, sizeof(penalty_range), upen_sort_key_fn, upen_key_fn,
                 owner_request(sskud)->pool);
}

static void add_under(store_sku_delivery *sskud, double from, double to, double cost)
{
    penalty_range pr = {PENALTY_RANGE_UNDER, from, to, cost};
    store_sku_deliv_add_under_penalty_range(sskud, &pr);
}

static void add_over(store_sku_delivery *sskud, double from, double to, double cost)
{
    penalty_range pr = {PENALTY_RANGE_OVER, from, to, cost};
    store_sku_deliv_add_over_penalty_range(sskud, &pr);
}

/* The pieces are rebuilt for every delivery that is priced: the lists keep
 * their arrays for the next build. */
static void clear_ranges(store_sku_delivery *sskud)
{
    sskud->over_penalties_size = 0;
    sskud->under_penalties_size = 0;
}

static int same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

/* Gives the record the default breakpoints of the rate mode for these
 * scales. They depend on nothing else, so a record whose mode and scales
 * equal the last ones made (bit for bit: a scale of -0.0 prints apart from
 * 0.0) shares that table; otherwise the record makes them in its own list,
 * by the same ordered inserts, and they become the table to share. */
static void use_default_cost_settings(store_sku_delivery *sskud, request *r, int mode, double under_scale,
                                      double over_scale)
{
    if (r->default_cost_settings && r->default_cost_settings_mode == mode &&
        same_bits(r->default_cost_settings_under_scale, under_scale) &&
        same_bits(r->default_cost_settings_over_scale, over_scale)) {
        if (sskud->cost_settings_capacity > 0)
            BASE_FREE(r->pool, sskud->cost_settings,
                      static_cast<uint64_t>(sskud->cost_settings_capacity) * sizeof(cost_setting));
        sskud->cost_settings = r->default_cost_settings;
        sskud->cost_settings_size = r->default_cost_settings_size;
        sskud->cost_settings_capacity = 0;
        return;
    }
    /* The default breakpoints: the rate grows linearly with the mismatch in
     * 25 % (mode 1) or 10 % (mode 2) steps on both sides. They stay with the
     * record, so a later build reuses them whatever scales it is given. */
    int step = mode == 1 ? 25 : 10;
    for (int i = -100; i < 0; i += step) store_sku_deliv_add_cost_setting(sskud, under_scale * i / 100, -i / 100.0);
    for (int i = 0; i < 100; i += step)
        store_sku_deliv_add_cost_setting(sskud, i / 100.0 * over_scale, (i + step) / 100.0);
    r->default_cost_settings = sskud->cost_settings;
    r->default_cost_settings_size = sskud->cost_settings_size;
    r->default_cost_settings_mode = mode;
    r->default_cost_settings_under_scale = under_scale;
    r->default_cost_settings_over_scale = over_scale;
    /* From here on the table is shared: neither this record nor another
     * may add to it in place. */
    sskud->cost_settings_capacity = 0;
}

/* Logs that the rates are not monotone, unless the SKU is a virtual one
 * with no actual SKU to name; returns 1 when the build must stop. */
static int report_rates_not_monotone(store_sku_delivery *sskud)
{
    sku *k = sskud->sku;
    sku *named = k;
    if (k->is_virtual_sku) {
        if (k->actual_skus_size == 0) return 0;
        named = GET_ARRAY_LIST(k->actual_skus, sku *, 0);
    }
    request *r = owner_request(sskud);
    log_detailed_message(r->error_handler, MSG_RATES_NOT_MONOTONE, k->product, sskud->store->geo,
                         sskud->delivery, MSG_FATAL,
                         {sku_get_product_id(named), store_get_geo_id(sskud->store),
                          sskud->delivery ? sskud->delivery->id : -1});
    return 1;
}

void store_sku_deliv_calc_penalty_ranges(store_sku_delivery *sskud, double under_scale, double over_scale)
{
    request *r = owner_request(sskud);
    int mode = request_get_mismatch_rate_default_setting(r);

    if (sskud->max_over_penalty == -1.0) store_sku_deliv_set_max_over_penalty(sskud, 1.0);
    if (sskud->max_under_penalty == -1.0) store_sku_deliv_set_max_under_penalty(sskud, 1.0);

    clear_ranges(sskud);

    double N = sskud->need;
    double U = sskud->max_under_penalty;
    double O = sskud->max_over_penalty;

    if (sskud->cost_settings_size == 0) {
        if (N <= 0) {
            add_under(sskud, 0.0, PENALTY_RANGE_OPEN, U);
            add_over(sskud, 0.0, PENALTY_RANGE_OPEN, O);
        } else if (mode == 1 || mode == 2) {
            use_default_cost_settings(sskud, r, mode, under_scale, over_scale);
            store_sku_deliv_calc_penalty_ranges(sskud, under_scale, over_scale);
        } else {
            add_under(sskud, 0.0, N, U);
            add_over(sskud, 0.0, PENALTY_RANGE_OPEN, O);
        }
        return;
    }

    if (N <= 0) {
        add_under(sskud, 0.0, PENALTY_RANGE_OPEN, U);
        add_over(sskud, 0.0, PENALTY_RANGE_OPEN, O);
        return;
    }

    /* Walk the breakpoints upwards. The pending piece starts at p units of
     * mismatch and costs c; each breakpoint closes it and opens the next.
     * Under pieces are closed from the full shortage downwards, over pieces
     * from the exact fit upwards. */
    int under_side = 0;
    double p = 0.0;
    double c = 0.0;
    double prev_f = 0.0;
    double prev_r = 0.0;
    double f = 0.0;
    for (int32_t i = 0; i < sskud->cost_settings_size; ++i) {
        const cost_setting *cs = &sskud->cost_settings[i];
        f = cs->from_mismatch_pct;
        double rate = cs->apply_rate;
        if (i == 0) {
            if (f == -1.0) {
                under_side = 1;
                p = N;
                c = U;
            } else if (f < 0) {
                add_under(sskud, -f * N, N, U);
                under_side = 1;
                p = -f * N;
                c = rate * U;
            } else {
                add_under(sskud, 0.0, N, U);
                if (f * N != 0) add_over(sskud, 0.0, f * N, 0.0);
                under_side = 0;
                p = f * N;
                c = rate * O;
            }
        } else {
            /* The penalty must not ease as the mismatch grows: under rates
             * must not rise towards an exact fit, over rates must not fall
             * away from it. A step across the exact fit is not compared. */
            if ((f < 0 && rate > prev_r) || (f >= 0 && prev_f > 0 && prev_r > rate)) {
                if (report_rates_not_monotone(sskud)) return;
            }
            if (f < 0) {
                add_under(sskud, -f * N, p, c);
                under_side = 1;
                p = -f * N;
                c = rate * U;
            } else if (f == 0) {
                if (p != 0) add_under(sskud, 0.0, p, c);
                under_side = 0;
                p = 0.0;
                c = rate * O;
            } else {
                if (under_side) {
                    add_under(sskud, 0.0, p, c);
                    p = 0.0;
                    c = 0.0;
                }
                add_over(sskud, p, f * N, c);
                under_side = 0;
                p = f * N;
                c = rate * O;
            }
        }
        prev_f = f;
        prev_r = rate;
    }
    if (f < 0) {
        add_under(sskud, 0.0, p, c);
        p = 0.0;
        c = O;
    }
    add_over(sskud, p, PENALTY_RANGE_OPEN, c);
}

double store_sku_deliv_calc_cost(const store_sku_delivery *sskud, int qty, double need, double mismatch_factor,
                                 double over_factor, double under_factor)
{
    double shortfall = need - qty;
    double over = qty - need;
    if (over < EXACT_FIT && shortfall < EXACT_FIT) return 0.0;

    /* One piece a side is a straight line at the maximum penalties; the
     * pieces themselves are not read. */
    if (sskud->over_penalties_size == 1 && sskud->under_penalties_size == 1) {
        if (over > 0) return ((sskud->max_over_penalty * mismatch_factor) * over_factor) * over;
        return shortfall * ((sskud->max_under_penalty * mismatch_factor) * under_factor);
    }

    double cost = 0.0;
    if (over > 0) {
        for (int32_t i = 0; i < sskud->over_penalties_size; ++i) {
            const penalty_range *pr = &sskud->over_penalties[i];
            double length = (pr->to_qty != PENALTY_RANGE_OPEN && over > pr->to_qty) ? pr->to_qty - pr->from_qty
                                                                                     : over - pr->from_qty;
            if (length <= 0) break;
            cost += (mismatch_factor * over_factor) * (length * pr->cost);
        }
    } else {
        /* An open under piece exists only for a need of 0 or less, where
         * nothing can be short; its end of -1 ends the walk. */
        for (int32_t i = 0; i < sskud->under_penalties_size; ++i) {
            const penalty_range *pr = &sskud->under_penalties[i];
            double length = shortfall > pr->to_qty ? pr->to_qty - pr->from_qty : shortfall - pr->from_qty;
            if (length <= 0) break;
            cost += (mismatch_factor * under_factor) * (length * pr->cost);
        }
    }
    return cost;
}

void store_sku_deliv_update_current_mismatch(store_sku_delivery *sskud, int qty)
{
    options *o = global_request->options;
    sskud->optimal_qty = qty;
    sskud->current_mismatch_cost = store_sku_deliv_calc_cost(sskud, qty, sskud->need, o->mismatch_penalty_factor,
                                                             o->over_penalty_factor, o->under_penalty_factor);
}

int store_sku_deliv_get_order_qty(const store_sku_delivery *sskud, struct store_delivery *sd)
{
    int qty = 0;
    for (int32_t i = 0; i < sd->store_orders_out_size; ++i) {
        store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i);
        qty += store_order_out_get_num_inners(o) * pack_get_qty_by_sku(o->pack, sskud->sku);
    }
    return qty;
}

void store_sku_deliv_set_need(store_sku_delivery *sskud, double need) { sskud->need = need; }
double store_sku_deliv_get_need(const store_sku_delivery *sskud) { return sskud->need; }
void store_sku_deliv_set_gross_need(store_sku_delivery *sskud, double gross_need) { sskud->gross_need = gross_need; }
double store_sku_deliv_get_gross_need(const store_sku_delivery *sskud) { return sskud->gross_need; }
void store_sku_deliv_set_on_hand_amt(store_sku_delivery *sskud, int n) { sskud->on_hand_amt += n; }
void store_sku_deliv_set_on_order_amt(store_sku_delivery *sskud, int n) { sskud->on_order_amt += n; }

/* Keeps the request's count of unset penalties as one goes from old to now:
 * with none unset, the pass that fills them in has nothing to visit. */
static void count_unset(store_sku_delivery *sskud, double old, double now)
{
    request *r = owner_request(sskud);
    if (old == -1.0) --r->penalties_unset;
    if (now == -1.0) ++r->penalties_unset;
}

void store_sku_deliv_set_penalty(store_sku_delivery *sskud, double over, double under)
{
    store_sku_deliv_set_max_over_penalty(sskud, over);
    store_sku_deliv_set_max_under_penalty(sskud, under);
}

void store_sku_deliv_set_max_over_penalty(store_sku_delivery *sskud, double v)
{
    count_unset(sskud, sskud->max_over_penalty, v);
    sskud->max_over_penalty = v;
}

void store_sku_deliv_set_max_under_penalty(store_sku_delivery *sskud, double v)
{
    count_unset(sskud, sskud->max_under_penalty, v);
    sskud->max_under_penalty = v;
}
double store_sku_deliv_get_max_over_penalty(const store_sku_delivery *sskud) { return sskud->max_over_penalty; }
double store_sku_deliv_get_max_under_penalty(const store_sku_delivery *sskud) { return sskud->max_under_penalty; }
void store_sku_deliv_set_mismatch(store_sku_delivery *sskud, double mismatch) { sskud->mismatch = mismatch; }
double store_sku_deliv_get_mismatch(const store_sku_delivery *sskud) { return sskud->optimal_qty - sskud->need; }
void store_sku_deliv_set_optimal_qty(store_sku_delivery *sskud, double qty) { sskud->optimal_qty = qty; }
double store_sku_deliv_get_optimal_qty(const store_sku_delivery *sskud) { return sskud->optimal_qty; }
struct sku *store_sku_deliv_get_sku(const store_sku_delivery *sskud) { return sskud->sku; }
struct style *store_sku_deliv_get_style(const store_sku_delivery *sskud) { return sku_get_style(sskud->sku); }
int64_t store_sku_deliv_get_std_size(const store_sku_delivery *sskud) { return sku_get_std_size(sskud->sku); }
void store_sku_deliv_set_requested(store_sku_delivery *sskud, int requested) { sskud->requested = requested; }
int store_sku_deliv_get_requested(const store_sku_delivery *sskud) { return sskud->requested; }
void store_sku_deliv_set_order_min(store_sku_delivery *sskud, int order_min) { sskud->order_min = order_min; }
int store_sku_deliv_get_order_min(const store_sku_delivery *sskud) { return sskud->order_min; }

#define SSKUD_LINE "            STORE_SKU_DELIVERY: "

void store_sku_deliv_dump(store_sku_delivery *sskud)
{
    xpslog("        STORE_SKU_DELIVERY: ");
    xpslog(SSKUD_LINE "store: %s", store_get_geo_id(sskud->store));
    xpslog(SSKUD_LINE "sku: %s", sskud->sku ? sku_get_product_id(sskud->sku) : "");
    xpslog(SSKUD_LINE "delivery: %d", sskud->delivery ? sskud->delivery->id : -1);
    xpslog(SSKUD_LINE "requested: %d", sskud->requested);
    xpslog(SSKUD_LINE "breakpoints_are_set: %d", sskud->breakpoints_are_set);
    xpslog(SSKUD_LINE "need: %.3f", sskud->need);
    xpslog(SSKUD_LINE "gross_need: %.3f", sskud->gross_need);
    xpslog(SSKUD_LINE "optimal_qty: %.3f", sskud->optimal_qty);
    xpslog(SSKUD_LINE "mismatch: %.3f", sskud->mismatch);
    xpslog(SSKUD_LINE "current_mismatch_cost: %.3f", sskud->current_mismatch_cost);
    xpslog(SSKUD_LINE "on_order_amt: %d", sskud->on_order_amt);
    xpslog(SSKUD_LINE "on_hand_amt: %d", sskud->on_hand_amt);
    xpslog(SSKUD_LINE "max_over_penalty: %.3f", sskud->max_over_penalty);
    xpslog(SSKUD_LINE "max_under_penalty: %.3f", sskud->max_under_penalty);
    xpslog(SSKUD_LINE "cost_settings: (%d) ", sskud->cost_settings_size);
    for (int32_t i = 0; i < sskud->cost_settings_size; ++i)
        cost_setting_dump(sskud, &sskud->cost_settings[i]);
    xpslog(SSKUD_LINE "order_min: %d", sskud->order_min);
    xpslog(SSKUD_LINE "order_min_prod_lvl: %d", sskud->order_min_prod_lvl);
    xpslog(SSKUD_LINE "order_min_geo_lvl: %d", sskud->order_min_geo_lvl);
    xpslog(SSKUD_LINE "over_penalties: (%d) ", sskud->over_penalties_size);
    for (int32_t i = 0; i < sskud->over_penalties_size; ++i)
        penalty_range_dump(sskud, &sskud->over_penalties[i]);
    xpslog(SSKUD_LINE "under_penalties: (%d) ", sskud->under_penalties_size);
    for (int32_t i = 0; i < sskud->under_penalties_size; ++i)
        penalty_range_dump(sskud, &sskud->under_penalties[i]);
}
