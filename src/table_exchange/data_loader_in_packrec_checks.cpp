/*
 * Checks of the pack recommendation settings once their tables are read,
 * and the preparation of the stores for the recommendation: the settings of
 * a style must agree across the deliveries of a type, styles that share
 * pack configurations must have sizes in common, and every store delivery
 * files the store SKU deliveries of recommended styles under the value of
 * the setting's subsetting attribute.
 */
#include <cmath>

#include "base.h"
#include "data_loader_in.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "options.h"
#include "pack_rec_delivery.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "style.h"

#define UNDEFINED_VALUE "UNDEFINED"

/* Reals differ also when either is not a number. */
static int reals_differ(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

// Only runs when recommendation is on. For each pack rec delivery P of a type and each of its
// styles, it finds the same style's pack rec delivery Q at every other delivery of the type and
// compares their settings. Each setting that differs logs fatal 622 with the type id and the
// setting's column name.
void validate_delivery_types_for_pack_rec(request *r)
{
    if (!r->options->run_rec) return;
    error_handler *h = r->error_handler;
    for (int32_t ti = 0; ti < r->delivery_types_size; ++ti) {
        delivery_type *t = GET_ARRAY_LIST(r->delivery_types, delivery_type *, ti);
        for (int32_t pi = 0; pi < t->pack_rec_deliveries_size; ++pi) {
            pack_rec_delivery *P = GET_ARRAY_LIST(t->pack_rec_deliveries, pack_rec_delivery *, pi);
            for (int32_t si = 0; si < P->styles_size; ++si) {
                style *st = GET_ARRAY_LIST(P->styles, style *, si);
                for (int32_t di = 0; di < t->deliveries_size; ++di) {
                    delivery *D = GET_ARRAY_LIST(t->deliveries, delivery *, di);
                    // P is never compared with itself.
                    if (D == P->delivery) continue;
                    pack_rec_delivery *Q = style_get_pack_rec_delivery(st, D);
                    if (!Q) {
                        // A style without a pack rec delivery at some delivery of the type is only
                        // traced, not reported, and that delivery is skipped.
                        if (trace) xpslog("Style %s is missing a PRD for delivery %d", st->product->id, D->id);
                        continue;
                    }
                    /* One recommendation serves the whole type, so its
                     * settings must be one and the same. */
                    if (P->num_pack_rec_max != Q->num_pack_rec_max)
                        log_message(h, 622, MSG_FATAL, {t->id, "NUM_PACK_REC_MAX"});
                    if (P->units_per_outer_max != Q->units_per_outer_max)
                        log_message(h, 622, MSG_FATAL, {t->id, "SIZE_OF_OUTER_MAX"});
                    if (reals_differ(P->open_cost_per_inner, Q->open_cost_per_inner))
                        log_message(h, 622, MSG_FATAL, {t->id, "OPEN_COST_PER_INNER"});
                    if (reals_differ(P->outer_handle_dsct_rate, Q->outer_handle_dsct_rate))
                        log_message(h, 622, MSG_FATAL, {t->id, "OUTER_HANDLE_DSCT_RATE"});
                    if (P->break_packs != Q->break_packs) log_message(h, 622, MSG_FATAL, {t->id, "BREAK_PACKS"});
                    if (P->allow_multi_style_pack_rec != Q->allow_multi_style_pack_rec)
                        log_message(h, 622, MSG_FATAL, {t->id, "ALLOW_MULTI_STYLE_PACK_REC"});
                    if (P->allow_prior_delivery_packs != Q->allow_prior_delivery_packs)
                        log_message(h, 622, MSG_FATAL, {t->id, "ALLOW_PRIOR_DELIVERY_PACKS"});
                    if (P->units_per_inner_size != Q->units_per_inner_size)
                        log_message(h, 622, MSG_FATAL, {t->id, "SIZE_OF_INNER"});
                    // Only the number of store cost entries is compared, not their values.
                    if (P->pack_rec_store_costs_size != Q->pack_rec_store_costs_size)
                        log_message(h, 622, MSG_FATAL, {t->id, "INNER_HANDLE_COST"});
                    // Styles are compared as sets. Equal sizes plus each of P's styles being found
                    // in Q means the sets match. For example, P {A,B} and Q {A,C} pass the size
                    // check, but B is missing from Q and is logged with B's product id.
                    if (P->styles_size != Q->styles_size) log_message(h, 622, MSG_FATAL, {t->id, "PROD_ID"});
                    for (int32_t k = 0; k < P->styles_size; ++k) {
                        style *other = GET_ARRAY_LIST(P->styles, style *, k);
                        if (INDEX_ARRAY_LIST(Q->styles, other) < 0)
                            log_message(h, 622, MSG_FATAL, {t->id, other->product->id});
                    }
                }
            }
        }
    }
}

// For a pack rec delivery that shares pack configurations, a standard size is common when every
// style of it has a SKU of that size. Each common size is added to the delivery. A style that
// finds no common size among its SKUs used in this type is fatal 625.
void validate_sizes_for_shared_pack_configs(request *r)
{
    if (!r->options->run_rec) return;
    error_handler *h = r->error_handler;
    for (int32_t ti = 0; ti < r->delivery_types_size; ++ti) {
        delivery_type *t = GET_ARRAY_LIST(r->delivery_types, delivery_type *, ti);
        for (int32_t pi = 0; pi < t->pack_rec_deliveries_size; ++pi) {
            pack_rec_delivery *P = GET_ARRAY_LIST(t->pack_rec_deliveries, pack_rec_delivery *, pi);
            // Clearing both flags for a single style means read_pack_constraint_data_for_packrec
            // checks that style's value count on its own.
            if (P->styles_size == 1) {
                /* Nothing to share with a single style. */
                P->use_shared_pack_configs = 0;
                P->allow_multi_style_pack_rec = 0;
                continue;
            }
            if (P->use_shared_pack_configs == 0 || P->styles_size == 0) continue;
            for (int32_t si = 0; si < P->styles_size; ++si) {
                style *s = GET_ARRAY_LIST(P->styles, style *, si);
                int common = 0;
                for (int32_t ki = 0; ki < s->skus_size; ++ki) {
                    sku *k = GET_ARRAY_LIST(s->skus, sku *, ki);
                    // Only sizes this delivery type actually uses are tried as common sizes.
                    if (!request_is_sku_used_this_delivery_type(r, t, k)) continue;
                    int64_t z = sku_get_std_size(k);
                    // n counts the styles holding size z, starting with s itself. With 3 styles,
                    // if z is found in s and one other, n ends at 2 and z is not common.
                    int n = 1;
                    for (int32_t oi = 0; oi < P->styles_size; ++oi) {
                        style *s2 = GET_ARRAY_LIST(P->styles, style *, oi);
                        if (s2 == s) continue;
                        sku *k2 = style_get_sku_by_std_size(s2, z, 0);
                        if (!k2) {
                            // The warning names the style lacking the size, the size and the style
                            // that has it. This size can then no longer reach n == styles_size.
                            log_message(h, 624, MSG_WARNING, {s2->product->id, static_cast<long long>(z),
                                                              s->product->id});
                            continue;
                        }
                        ++n;
                        // A SKU already used in this type already has its store records, so only
                        // unused ones are reconciled below.
                        if (request_is_sku_used_this_delivery_type(r, t, k2)) continue;
                        /* A shared pack may hold the size at every store,
                         * so every store must carry the other style's SKU. */
                        for (int32_t sti = 0; sti < r->stores_size; ++sti) {
                            store *st = GET_ARRAY_LIST(r->stores, store *, sti);
                            for (int32_t di = 0; di < t->deliveries_size; ++di) {
                                store_delivery *sd =
                                    store_get_delivery(st, GET_ARRAY_LIST(t->deliveries, delivery *, di));
                                // This adds an unrequested store SKU delivery for k2 where the
                                // store plans none, so a shared pack can hold that size there. The
                                // result is not needed here.
                                if (sd) reconcile_pack_skus_at_stores(r, k2, sd);
                            }
                        }
                    }
                    if (n == P->styles_size) {
                        pack_rec_delivery_add_common_size(P, z);
                        ++common;
                    }
                }
                if (common == 0) log_message(h, 625, MSG_FATAL, {s->product->id});
            }
        }
    }
}

// Returns the store's record of k at the store delivery, creating an unrequested one when missing.
// The result is null when none could be made. For example, a SKU outside any style gets a store
// SKU from reconcile_pack_skus_at_stores but no delivery record.
store_sku_delivery *reconcile_pack_rec_skus_at_stores(request *r, sku *k, store_delivery *sd)
{
    store_sku_delivery *x = store_deliv_get_sku(sd, k);
    if (x) return x;
    reconcile_pack_skus_at_stores(r, k, sd);
    store_sku *ss = store_get_sku(sd->store, k);
    return ss ? store_sku_get_delivery(ss, sd->delivery) : nullptr;
}

// A SKU counts as taken when this type uses it. When allow_prior_delivery_packs is exactly 1, it
// also counts when any type with a smaller id uses it. For example, type 3 takes a SKU used only
// by type 1.
static int sku_taken(request *r, delivery_type *t, pack_rec_delivery *P, sku *k)
{
    if (request_is_sku_used_this_delivery_type(r, t, k)) return 1;
    if (P->allow_prior_delivery_packs != 1) return 0;
    for (int32_t i = 0; i < r->delivery_types_size; ++i) {
        delivery_type *e = GET_ARRAY_LIST(r->delivery_types, delivery_type *, i);
        if (e->id < t->id && request_is_sku_used_this_delivery_type(r, e, k)) return 1;
    }
    return 0;
}

/* Texts compared by content, each kept once. */
static void add_text_once(array_list *list, const char *v)
{
    if (!index_array_list_char(static_cast<char **>(list->items), list->items_size, v))
        ADD_ARRAY_LIST(list->items, v);
}

/* More subsetting values than recommended packs cannot each get a pack. */
static void check_value_count(request *r, delivery_type *t, pack_rec_delivery *P, product *p, array_list *values)
{
    // With typed delivery types, settings are reported per type rather than per delivery.
    int typed = r->options->has_packrec_delivery_types == 1;
    /* Without a subsetting attribute the styles hold no values to count. */
    if (!P->subsetting_attr.names) return;
    // No check is made without a maximum (0 or less) or when the maximum covers every value. A
    // maximum of 3 against 5 values warns; a maximum of 5 against 5 values does not.
    if (P->num_pack_rec_max <= 0 || P->num_pack_rec_max >= values->items_size) return;
    const char *name = request_get_attr_nm_by_sk(r, P->subsetting_attr.sk());
    if (!typed) {
        log_detailed_message(r->error_handler, 684, p, nullptr, P->delivery, MSG_WARNING,
                             {name, values->items_size, p->id, P->num_pack_rec_max, P->delivery->id});
    } else if (GET_ARRAY_LIST(t->pack_rec_deliveries, pack_rec_delivery *, 0) == P) {
        log_detailed_message(r->error_handler, 685, p, nullptr, nullptr, MSG_WARNING,
                             {name, values->items_size, p->id, P->num_pack_rec_max, t->id});
    }
}

// Files every taken SKU of each recommended style under its subsetting value. The value is
// recorded on the style, and the SKU's store SKU delivery is added to the value's list at every
// store delivery of that delivery. Distinct values gathered meanwhile are counted against
// num_pack_rec_max, per style or per pack rec delivery.
void read_pack_constraint_data_for_packrec(request *r)
{
    options *o = r->options;
    int typed = o->has_packrec_delivery_types == 1;
    for (int32_t ti = 0; ti < r->delivery_types_size; ++ti) {
        delivery_type *t = GET_ARRAY_LIST(r->delivery_types, delivery_type *, ti);
        array_list values;
        // One pool list per type is reused for all its pack rec deliveries: it is emptied by
        // zeroing its size and freed at the end of the type.
        NEW_ARRAY_LIST(values.items, 10, char *, 0, r->pool);
        for (int32_t pi = 0; pi < t->pack_rec_deliveries_size; ++pi) {
            pack_rec_delivery *P = GET_ARRAY_LIST(t->pack_rec_deliveries, pack_rec_delivery *, pi);
            attr_ref A = P->subsetting_attr;
            delivery *D = P->delivery;
            for (int32_t si = 0; si < P->styles_size; ++si) {
                style *s = GET_ARRAY_LIST(P->styles, style *, si);
                for (int32_t ki = 0; ki < s->skus_size; ++ki) {
                    sku *k = GET_ARRAY_LIST(s->skus, sku *, ki);
                    // SKUs that have a virtual SKU are skipped.
                    if (k->virtual_sku) continue;
                    if (!sku_taken(r, t, P, k)) continue;
                    const char *v;
                    // Without a subsetting attribute, every SKU is filed under UNDEFINED_VALUE and
                    // no value is counted, so check_value_count returns early.
                    if (!A.names) {
                        v = UNDEFINED_VALUE;
                    } else {
                        v = product_get_attribute_value(k->product, A.sk());
                        if (!v) v = UNDEFINED_VALUE;
                        add_text_once(&values, v);
                        // In typed mode, a missing value is warned only for the type's first pack
                        // rec delivery, not once per delivery.
                        if (string_equals(v, UNDEFINED_VALUE) && (!typed || pi == 0))
                            log_detailed_message(r->error_handler, 483, k->product, nullptr, nullptr, MSG_WARNING,
                                                 {request_get_attr_nm_by_sk(r, A.sk()), k->product->id});
                    }
                    // A style's values gather across all pack rec deliveries and types and are
                    // never cleared here.
                    if (!index_array_list_char(static_cast<char **>(s->subsetting_attr_values),
                                               s->subsetting_attr_values_size, v))
                        ADD_ARRAY_LIST(s->subsetting_attr_values, v);
                    for (int32_t sti = 0; sti < r->stores_size; ++sti) {
                        store *st = GET_ARRAY_LIST(r->stores, store *, sti);
                        store_delivery *sd = store_get_delivery(st, D);
                        if (!sd) continue;
                        // Lists are made lazily from the pool, one per value, at each store
                        // delivery.
                        array_list *list = static_cast<array_list *>(GET_HASH_MAP(sd->sskuds_by_attr_value, v));
                        if (!list) {
                            list = BASE_NEW(r->pool, array_list);
                            NEW_ARRAY_LIST(list->items, 10, store_sku_delivery *, 0, r->pool);
                            ADD_HASH_MAP(sd->sskuds_by_attr_value, v, list);
                        }
                        store_sku_delivery *x = reconcile_pack_rec_skus_at_stores(r, k, sd);
                        // A SKU whose record could not be made leaves its value's list as it is.
                        if (x) ADD_ARRAY_LIST(list->items, x);
                    }
                }
                // Without multi-style recommendation, each style is checked alone against its own
                // product, then the values are reset for the next style.
                if (P->allow_multi_style_pack_rec == 0) {
                    check_value_count(r, t, P, s->product, &values);
                    values.items_size = 0;
                }
            }
            // With multi-style recommendation, all the delivery's styles share one count, checked
            // against the delivery's product.
            if (P->allow_multi_style_pack_rec == 1) {
                check_value_count(r, t, P, P->product, &values);
                values.items_size = 0;
            }
        }
        DELETE_ARRAY_LIST(values.items);
    }
}
