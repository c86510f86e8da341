/*
 * Rounding of profile-applied SKU needs, and the Huntington-Hill
 * apportionment behind round types 7 and 8.
 *
 * The apportionment is the method of equal proportions: every item with a
 * positive quota starts at the rounding of its quota by the geometric mean
 * of the two integers around it, and seats are then added to (or taken from)
 * the item whose priority is largest (smallest). All comparisons are strict
 * and scan the items in list order, so ties always go to the item listed
 * first; the planners' results depend on that.
 */
#include "profile_rounding.h"

#include <climits>
#include <cmath>

#include "base.h"
#include "delivery.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"

/* Priority of an item that holds a single seat when seats are taken back:
 * above any real priority, so such an item loses its seat only when every
 * candidate holds one. */
#define HH_SINGLE_SEAT 1000000.0
/* Start of the search for the smallest priority: above HH_SINGLE_SEAT so
 * that an item holding one seat can still be found. */
#define HH_SEARCH_START 1000001.0

void apportion_items_new(apportion_items *items, pool_handle pool)
{
    NEW_ARRAY_LIST(items->keys, 10, void *, 0, pool);
    NEW_HASH_MAP(items->cells, 16, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(items->made_keys, 10, size_object *, 0, pool);
    NEW_ARRAY_LIST(items->made_cells, 10, double_object *, 0, pool);
    items->keys_taken = 0;
    items->cells_taken = 0;
}

void apportion_items_clear(apportion_items *items)
{
    items->keys_size = 0;
    CLEAR_HASH_MAP(items->cells);
    items->keys_taken = 0;
    items->cells_taken = 0;
}

size_object *apportion_items_size_key(apportion_items *items, int64_t size)
{
    size_object *key;
    if (items->keys_taken < items->made_keys_size) {
        key = GET_ARRAY_LIST(items->made_keys, size_object *, items->keys_taken);
        key->value = static_cast<uintptr_t>(size);
    } else {
        key = size_object_new(items->made_keys_pool, static_cast<uintptr_t>(size));
        ADD_ARRAY_LIST(items->made_keys, key);
    }
    items->keys_taken += 1;
    return key;
}

double_object *apportion_items_cell(apportion_items *items, double value)
{
    double_object *cell;
    if (items->cells_taken < items->made_cells_size) {
        cell = GET_ARRAY_LIST(items->made_cells, double_object *, items->cells_taken);
        cell->value = value;
    } else {
        cell = double_object_new(items->made_cells_pool, value);
        ADD_ARRAY_LIST(items->made_cells, cell);
    }
    items->cells_taken += 1;
    return cell;
}

uintptr_t apportion_items_key(const apportion_items *items, int32_t i, int key_mode)
{
    void *entry = GET_ARRAY_LIST(items->keys, void *, i);
    if (key_mode == APPORTION_BY_SIZE) return static_cast<size_object *>(entry)->value;
    return reinterpret_cast<uintptr_t>(entry);
}

static double_object *cell_of(apportion_items *items, int32_t i, int key_mode)
{
    return static_cast<double_object *>(GET_HASH_MAP(items->cells, apportion_items_key(items, i, key_mode)));
}

int profile_round_seats(double x)
{
    double y = std::trunc(x + 0.5);
    if (!(y > 0.0)) return 0; /* negative, zero or not a number */
    if (y >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(y);
}

void huntington_hill_method(request *r, int seats, apportion_items *items, int key_mode, double total)
{
    if (trace) xpslog("    ** Rounding with Huntington Hill");
    int32_t count = items->keys_size;
    if (seats < 0) seats = 0;

    pool_handle pool = r->pool;
    uint64_t bytes = static_cast<uint64_t>(count > 0 ? count : 1);
    double *quota = static_cast<double *>(BASE_MALLOC(pool, bytes * sizeof(double)));
    double *priority = static_cast<double *>(BASE_MALLOC(pool, bytes * sizeof(double)));
    int *held = static_cast<int *>(BASE_MALLOC(pool, bytes * sizeof(int)));

    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        double_object *cell = cell_of(items, i, key_mode);
        double v = cell ? cell->value : 0.0;
        /* A total that is not positive has no proportions to keep; dividing
         * by it would make every quota meaningless, so no item gets a quota
         * (and with no seats every cell becomes 0). */
        quota[i] = v > 0 && total > 0 && std::isfinite(total) ? seats * (v / total) : 0.0;
        if (quota[i] == 0.0) {
            held[i] = 0;
        } else {
            double f = std::floor(quota[i]);
            double g = std::ceil(quota[i]);
            /* sqrt(0 x 1) = 0 is never above a positive quota: every positive
             * quota starts with at least one seat. */
            double start = std::sqrt(f * g) > quota[i] ? f : g;
            held[i] = start >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(start);
        }
        sum += held[i];
    }

    if (sum == 0 && seats > 0) {
        /* Nothing positive to apportion: the values stay unrounded. */
        BASE_FREE(pool, quota, bytes * sizeof(double));
        BASE_FREE(pool, priority, bytes * sizeof(double));
        BASE_FREE(pool, held, bytes * sizeof(int));
        return;
    }

    if (sum < seats) {
        for (int32_t i = 0; i < count; ++i)
            priority[i] = quota[i] != 0.0 ? quota[i] / std::sqrt(static_cast<double>(held[i]) * (held[i] + 1)) : 0.0;
        for (int64_t k = seats - sum; k > 0; --k) {
            int32_t best = -1;
            double best_priority = 0.0;
            for (int32_t i = 0; i < count; ++i) {
                if (quota[i] == 0.0) continue;
                if (priority[i] > best_priority) {
                    best_priority = priority[i];
                    best = i;
                }
            }
            if (best < 0) break;
            held[best] += 1;
            priority[best] = quota[best] / std::sqrt(static_cast<double>(held[best]) * (held[best] + 1));
        }
    } else if (sum > seats) {
        for (int32_t i = 0; i < count; ++i)
            priority[i] = held[i] > 1 ? quota[i] / std::sqrt(static_cast<double>(held[i]) * (held[i] - 1))
                                      : HH_SINGLE_SEAT;
        for (int64_t k = sum - seats; k > 0; --k) {
            int32_t best = -1;
            double best_priority = HH_SEARCH_START;
            for (int32_t i = 0; i < count; ++i) {
                if (held[i] == 0) continue;
                if (priority[i] < best_priority) {
                    best_priority = priority[i];
                    best = i;
                }
            }
            if (best_priority == HH_SINGLE_SEAT) {
                /* Only single seats are left: the smallest quota gives its
                 * seat up. */
                best = -1;
                double smallest = HH_SINGLE_SEAT;
                for (int32_t i = 0; i < count; ++i) {
                    if (held[i] == 0) continue;
                    if (quota[i] < smallest) {
                        smallest = quota[i];
                        best = i;
                    }
                }
            }
            if (best < 0) break;
            held[best] -= 1;
            priority[best] = held[best] > 1
                                 ? quota[best] / std::sqrt(static_cast<double>(held[best]) * (held[best] - 1))
                                 : HH_SINGLE_SEAT;
        }
    }

    if (trace) {
        int64_t sum_n = 0;
        for (int32_t i = 0; i < count; ++i) sum_n += held[i];
        int64_t total_num_seats = seats;
        ZDL_ASSERT(sum_n == total_num_seats);
    }

    for (int32_t i = 0; i < count; ++i) {
        double_object *cell = cell_of(items, i, key_mode);
        if (cell) cell->value = static_cast<double>(held[i]);
    }
    BASE_FREE(pool, quota, bytes * sizeof(double));
    BASE_FREE(pool, priority, bytes * sizeof(double));
    BASE_FREE(pool, held, bytes * sizeof(int));
}

/* ---- round types 1 to 7 ---- */

static double round_by_type(double x, int type, int enforce_geo)
{
    /* Types 3, 5 and 6 give every size at least one unit, except a size
     * that geography enforcement has just set to 0 on purpose. */
    int keep_zero = x == 0.0 && (enforce_geo == 1 || enforce_geo == 2);
    switch (type) {
    case 1:
        return std::ceil(x);
    case 2:
        return std::floor(x);
    case 3:
        return keep_zero ? 0.0 : std::fmax(1.0, std::floor(x));
    case 4:
        return std::trunc(x + 0.5);
    case 5:
        return keep_zero ? 0.0 : std::fmax(1.0, std::trunc(x + 0.5));
    case 6:
        return keep_zero ? 0.0 : std::fmax(1.0, x);
    default:
        return x;
    }
}

static double sum_positive_needs(store_style_delivery *ssd)
{
    return store_style_delivery_get_sum_pos_sku_needs(ssd);
}

/* Type 7: the style's rounded net need is apportioned over its sizes. */
static void round_store_style_by_apportionment(request *r, store_style_delivery *ssd, apportion_items *items)
{
    int seats = profile_round_seats(ssd->net_need);
    double total = sum_positive_needs(ssd);
    if (trace) {
        xpslog("Style %s Store %s : Style Need = %d", style_get_prod_id(ssd->style), store_get_geo_id(ssd->store),
               seats);
        xpslog("sku needs, unadjusted = %f", total);
    }
    apportion_items_clear(items);
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        int64_t size = sku_get_std_size(x->sku);
        size_object *key = apportion_items_size_key(items, size);
        ADD_ARRAY_LIST(items->keys, key);
        ADD_HASH_MAP(items->cells, key->value, apportion_items_cell(items, x->need));
        if (trace) xpslog("  SKU %s: Size %lld; need %f", sku_get_product_id(x->sku), static_cast<long long>(size), x->need);
    }
    huntington_hill_method(r, seats, items, APPORTION_BY_SIZE, total);
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        int64_t size = sku_get_std_size(x->sku);
        double_object *cell = static_cast<double_object *>(GET_HASH_MAP(items->cells, static_cast<uintptr_t>(size)));
        if (cell) store_sku_deliv_set_need(x, cell->value);
        if (trace) xpslog("  SKU %s: Size %lld; need %f", sku_get_product_id(x->sku), static_cast<long long>(size), x->need);
    }
    if (trace) xpslog("sku needs, adjusted = %f", sum_positive_needs(ssd));
}

void profile_apply_round(request *r, style *st, delivery *d)
{
    int type = style_get_round_type(st);
    if (type == 0 || type == 8) return;
    int enforce_geo = style_get_enforce_geo(st);
    apportion_items items;
    int items_made = 0;
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store_style_delivery *ssd = store_deliv_get_style(w.store_delivery, st);
        if (!ssd) continue;
        if (type == 7) {
            if (!items_made) {
                apportion_items_new(&items, r->pool);
                items_made = 1;
            }
            round_store_style_by_apportionment(r, ssd, &items);
            continue;
        }
        if (type < 1 || type > 6) continue;
        for (int32_t j = 0; j < ssd->store_sku_delivs_size; ++j) {
            store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, j);
            if (x->need < 0 || !x->requested) continue;
            store_sku_deliv_set_need(x, round_by_type(x->need, type, enforce_geo));
        }
    }
}

/* ---- round type 8: balancing to the profile ---- */

static store_style_delivery *balanced_style_at(request *r, int32_t t, store_delivery *sd)
{
    style *st = GET_ARRAY_LIST(r->styles, style *, t);
    if (style_get_round_type(st) != 8) return nullptr;
    return store_deliv_get_style(sd, st);
}

void profile_apply_balance_to_profile(request *r, delivery *d)
{
    int any = 0;
    for (int32_t t = 0; t < r->styles_size && !any; ++t)
        if (style_get_round_type(GET_ARRAY_LIST(r->styles, style *, t)) == 8) any = 1;
    if (!any) return;

    apportion_items sizes, styles;
    apportion_items_new(&sizes, r->pool);
    apportion_items_new(&styles, r->pool);
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store_delivery *sd = w.store_delivery;

        /* 1. Size totals over every style of type 8 at this store. */
        double grand_total = 0.0;
        for (int32_t t = 0; t < r->styles_size; ++t) {
            store_style_delivery *ssd = balanced_style_at(r, t, sd);
            if (!ssd) continue;
            for (int32_t j = 0; j < ssd->store_sku_delivs_size; ++j) {
                store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, j);
                uintptr_t size = static_cast<uintptr_t>(sku_get_std_size(x->sku));
                double_object *cell = static_cast<double_object *>(GET_HASH_MAP(sizes.cells, size));
                if (!cell) {
                    cell = apportion_items_cell(&sizes, 0.0);
                    ADD_ARRAY_LIST(sizes.keys, apportion_items_size_key(&sizes, static_cast<int64_t>(size)));
                    ADD_HASH_MAP(sizes.cells, size, cell);
                }
                cell->value += x->need;
                grand_total += x->need;
            }
        }
        if (trace) {
            xpslog("  * Total Style Level Need to Balance = %f", grand_total);
            for (int32_t k = 0; k < sizes.keys_size; ++k) {
                uintptr_t size = apportion_items_key(&sizes, k, APPORTION_BY_SIZE);
                xpslog("  Total Size Need for Size %lld = %f", static_cast<long long>(static_cast<int64_t>(size)),
                       static_cast<double_object *>(GET_HASH_MAP(sizes.cells, size))->value);
            }
        }

        /* 2. The store's rounded total over the sizes. */
        huntington_hill_method(r, profile_round_seats(grand_total), &sizes, APPORTION_BY_SIZE, grand_total);

        /* 3. Each size's seats over the styles that plan it. */
        for (int32_t k = 0; k < sizes.keys_size; ++k) {
            uintptr_t size = apportion_items_key(&sizes, k, APPORTION_BY_SIZE);
            int64_t size_cd = static_cast<int64_t>(size);
            double rounded = static_cast<double_object *>(GET_HASH_MAP(sizes.cells, size))->value;
            int size_seats = profile_round_seats(rounded);
            if (trace) xpslog("  ** Rounded Size Need for Size %lld = %d", static_cast<long long>(size_cd), size_seats);

            double style_total = 0.0;
            for (int32_t t = 0; t < r->styles_size; ++t) {
                store_style_delivery *ssd = balanced_style_at(r, t, sd);
                if (!ssd) continue;
                style *st = ssd->style;
                for (int32_t j = 0; j < ssd->store_sku_delivs_size; ++j) {
                    store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, j);
                    if (sku_get_std_size(x->sku) != size_cd) continue;
                    if (trace) xpslog("  Size %lld, Style %s, need %f", static_cast<long long>(size_cd), style_get_prod_id(st), x->need);
                    double value = x->need > 0 ? x->need : 0.0;
                    double_object *cell = static_cast<double_object *>(GET_HASH_MAP(styles.cells, st));
                    if (!cell) {
                        cell = apportion_items_cell(&styles, 0.0);
                        ADD_ARRAY_LIST(styles.keys, st);
                        ADD_HASH_MAP(styles.cells, st, cell);
                    }
                    /* A second SKU of the style in this size replaces the
                     * value but still counts in the total. */
                    cell->value = value;
                    style_total += value;
                }
            }
            huntington_hill_method(r, size_seats, &styles, APPORTION_BY_STYLE, style_total);
            for (int32_t t = 0; t < styles.keys_size; ++t) {
                style *st = GET_ARRAY_LIST(styles.keys, style *, t);
                double count = static_cast<double_object *>(GET_HASH_MAP(styles.cells, st))->value;
                store_style_delivery *ssd = store_deliv_get_style(sd, st);
                for (int32_t j = 0; ssd && j < ssd->store_sku_delivs_size; ++j) {
                    store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, j);
                    if (sku_get_std_size(x->sku) != size_cd || x->need < 0) continue;
                    store_sku_deliv_set_need(x, count);
                    if (trace) xpslog("  Size %lld, Style %s, need %f", static_cast<long long>(size_cd), style_get_prod_id(st), x->need);
                }
            }
            apportion_items_clear(&styles);
        }
        apportion_items_clear(&sizes);
    }
}
