/*
 * Keeps and checks the pack recommendation settings of one delivery for a group of styles. A
 * record is created in its request's pool with -1 in each limit, cost and level not yet given,
 * then filled by set_options and the add functions. pack_rec_add_delivery joins it to its root's
 * list. Removing its last style, or calling delete, unlinks it from its delivery type and root and
 * frees it. Allowed inner sizes and common size codes are kept as distinct values, store costs as
 * one list per store, and order minimums per product. validate_constraints compares a set of packs
 * against these settings and only logs warnings.
 */
#include "pack_rec_delivery.h"

#include "base.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "pack_rec.h"
#include "pack.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "style.h"
#include "style_delivery.h"

// Every function here that needs the pool or the error handler goes through this, so a record
// without a root, or a root without a request, uses the global request.
static request *prd_request(const pack_rec_delivery *prd)
{
    return prd->pack_rec && prd->pack_rec->request ? prd->pack_rec->request : global_request;
}

// Builds an empty record whose limits, costs and levels start at -1, which the rest of the code
// reads as not given: the maxima are only tested when 0 or more, and the outer discount turns a
// negative rate into 0. The record is not added to the root's list here; pack_rec_add_delivery
// does that.
pack_rec_delivery *pack_rec_delivery_new(struct pack_rec *root, struct delivery *d)
{
    request *r = root && root->request ? root->request : global_request;
    pool_handle pool = r->pool;
    pack_rec_delivery *prd = BASE_NEW(pool, pack_rec_delivery);
    NEW_ARRAY_LIST(prd->styles, 5, style *, 0, pool);
    prd->pack_rec = root;
    prd->delivery = d;
    prd->num_pack_rec_max = -1;
    prd->num_vendor_pack_max = -1;
    prd->num_total_pack_max = -1;
    prd->units_per_outer_max = -1;
    prd->open_cost_per_inner = -1.0;
    prd->outer_handle_dsct_rate = -1.0;
    prd->include_sku_threshold = -1.0;
    prd->rec_pack_order_min = -1;
    prd->packrec_setting_level = -1;
    prd->units_per_inner_level = -1;
    // Inner sizes and size codes reach these lists through a pointer to a local value, as
    // add_inner and add_common_size show, while styles and valid_styles hold style pointers.
    NEW_ARRAY_LIST(prd->units_per_inner, 10, int32_t, 1, pool);
    NEW_HASH_MAP(prd->pack_rec_store_costs, 100, store_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(prd->common_sizes, 30, int64_t, 1, pool);
    NEW_HASH_MAP(prd->pack_qty_by_pack, 100, pack_hash, hash_map_ptr_eq, pool);
    NEW_HASH_MAP(prd->order_min_by_product, 15, product_hash, hash_map_ptr_eq, pool);
    // The list is sized for every style of the request.
    NEW_ARRAY_LIST(prd->valid_styles, r->styles_size, style *, 0, pool);
    prd->cluster_merge_tolerance = 0.05;
    prd->cluster_merge_mode = 1;
    return prd;
}

// Overwrites only the twelve given settings; the subsetting attribute, order minimum, levels,
// delivery type and all lists keep their values.
void pack_rec_delivery_set_options(pack_rec_delivery *prd, int num_pack_rec_max, int num_vendor_pack_max,
                                   int num_total_pack_max, int units_per_outer_max, int break_packs,
                                   double open_cost_per_inner, double outer_handle_dsct_rate,
                                   double include_sku_threshold, int allow_multi_style_pack_rec,
                                   int allow_prior_delivery_packs, int use_shared_pack_configs,
                                   int allow_additional_configs)
{
    prd->num_pack_rec_max = num_pack_rec_max;
    prd->num_vendor_pack_max = num_vendor_pack_max;
    prd->num_total_pack_max = num_total_pack_max;
    prd->units_per_outer_max = units_per_outer_max;
    prd->break_packs = break_packs;
    prd->open_cost_per_inner = open_cost_per_inner;
    prd->outer_handle_dsct_rate = outer_handle_dsct_rate;
    prd->include_sku_threshold = include_sku_threshold;
    prd->allow_multi_style_pack_rec = allow_multi_style_pack_rec;
    prd->allow_prior_delivery_packs = allow_prior_delivery_packs;
    prd->use_shared_pack_configs = use_shared_pack_configs;
    prd->allow_additional_configs = allow_additional_configs;
}

// Example: a rate of 0.15 is returned as is, and the unset -1.0 becomes 0.0.
double pack_rec_delivery_get_outer_discount(const pack_rec_delivery *prd)
{
    double rate = prd->outer_handle_dsct_rate;
    return rate < 0.0 ? 0.0 : rate;
}

void pack_rec_delivery_add_style(pack_rec_delivery *prd, struct style *st) { ADD_ARRAY_LIST(prd->styles, st); }

// When the last style goes the record is freed, so the caller must not use prd afterwards.
void pack_rec_delivery_remove_style(pack_rec_delivery *prd, struct style *st)
{
    REMOVE_ARRAY_LIST(prd->styles, st);
    /* Settings that govern no style would recommend packs for nothing. */
    if (prd->styles_size == 0) pack_rec_delivery_delete(prd);
}

// Unlinks the record from its delivery type, through both its list and delivery_type_remove_prd,
// and from the root's list. It then frees its style, inner-size and valid-style lists and the cost
// map, and finally the record itself.
void pack_rec_delivery_delete(pack_rec_delivery *prd)
{
    // The request is taken first because its pool is needed for the final free.
    request *r = prd_request(prd);
    delivery_type *t = prd->delivery_type;
    if (t) {
        REMOVE_ARRAY_LIST(t->pack_rec_deliveries, prd);
        delivery_type_remove_prd(t, prd);
    }
    DELETE_ARRAY_LIST(prd->styles);
    DELETE_ARRAY_LIST(prd->units_per_inner);
    DELETE_ARRAY_LIST(prd->valid_styles);
    /* The cost lists and their records stay in the pool. */
    DELETE_HASH_MAP(prd->pack_rec_store_costs);
    // The record leaves the root's list before it is freed, so pack_rec_dump does not reach it
    // afterwards.
    if (prd->pack_rec) REMOVE_ARRAY_LIST(prd->pack_rec->pack_rec_deliveries, prd);
    BASE_FREE(r->pool, prd, sizeof(pack_rec_delivery));
}

// Adds a size at most once: adding 6 to {4, 6} leaves {4, 6}.
void pack_rec_delivery_add_inner(pack_rec_delivery *prd, int units)
{
    int32_t v = units;
    if (INDEX_ARRAY_LIST(prd->units_per_inner, &v) < 0) ADD_ARRAY_LIST(prd->units_per_inner, &v);
}

void pack_rec_delivery_remove_inner(pack_rec_delivery *prd, int units)
{
    int32_t v = units;
    REMOVE_ARRAY_LIST(prd->units_per_inner, &v);
}

// Returns 1 when the size is in the allowed list, else 0. An empty list allows no size, so
// validate_constraints then warns of every recommended pack.
int pack_rec_delivery_is_valid_inner_size(pack_rec_delivery *prd, int units)
{
    int32_t v = units;
    return INDEX_ARRAY_LIST(prd->units_per_inner, &v) >= 0 ? 1 : 0;
}

// Follows the same rule as add_inner: each size code is kept at most once.
void pack_rec_delivery_add_common_size(pack_rec_delivery *prd, int64_t size_cd)
{
    if (INDEX_ARRAY_LIST(prd->common_sizes, &size_cd) < 0) ADD_ARRAY_LIST(prd->common_sizes, &size_cd);
}

int pack_rec_delivery_has_common_size(pack_rec_delivery *prd, int64_t size_cd)
{
    return INDEX_ARRAY_LIST(prd->common_sizes, &size_cd) >= 0 ? 1 : 0;
}

// Makes a new cost on each call, even when the store already has one for these units; get_cost
// then returns the earliest such cost. A store's list, both its header and its items, is created
// in the request's pool on that store's first cost.
pack_rec_store_cost *pack_rec_delivery_add_cost(pack_rec_delivery *prd, struct store *s, int units)
{
    pool_handle pool = prd_request(prd)->pool;
    pack_rec_store_cost *c = pack_rec_store_cost_new(prd, s, units);
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(prd->pack_rec_store_costs, s));
    if (!list) {
        list = BASE_NEW(pool, array_list);
        NEW_ARRAY_LIST(list->items, 3, pack_rec_store_cost *, 0, pool);
        ADD_HASH_MAP(prd->pack_rec_store_costs, s, list);
    }
    ADD_ARRAY_LIST(list->items, c);
    return c;
}

// Scans the store's list in insertion order for the first cost whose inner size equals units.
// Returns null when the store has no list or no cost matches.
pack_rec_store_cost *pack_rec_delivery_get_cost(pack_rec_delivery *prd, int units, struct store *s)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(prd->pack_rec_store_costs, s));
    if (!list) return nullptr;
    for (int i = 0; i < list->items_size; ++i) {
        pack_rec_store_cost *c = GET_ARRAY_LIST(list->items, pack_rec_store_cost *, i);
        if (c->units_per_inner == units) return c;
    }
    return nullptr;
}

// Unlinks and frees one cost. When it was its store's last cost, the store's list and its map
// entry go too.
void pack_rec_delivery_remove_store_cost(pack_rec_delivery *prd, pack_rec_store_cost *c)
{
    pool_handle pool = prd_request(prd)->pool;
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(prd->pack_rec_store_costs, c->store));
    /* A cost of another record's store list is not this record's to free. */
    if (!list || INDEX_ARRAY_LIST(list->items, c) < 0) return;
    REMOVE_ARRAY_LIST(list->items, c);
    if (list->items_size == 0) {
        /* A store without costs has no list, so a later cost starts a new one. */
        DELETE_ARRAY_LIST(list->items);
        REMOVE_HASH_MAP(prd->pack_rec_store_costs, c->store);
        BASE_FREE(pool, list, sizeof(array_list));
    }
    BASE_FREE(pool, c, sizeof(pack_rec_store_cost));
}

// Records positive order minimums, first the style's own for its product in this delivery, then
// each SKU's for that SKU's product. A minimum of 0 or less, or a missing delivery record, adds no
// entry. Each value is boxed as a size_object in the request's pool.
void pack_rec_delivery_add_product_order_mins(pack_rec_delivery *prd, struct style *st)
{
    pool_handle pool = prd_request(prd)->pool;
    style_delivery *sd = style_get_delivery(st, prd->delivery);
    if (sd && sd->order_min > 0)
        ADD_HASH_MAP(prd->order_min_by_product, st->product, size_object_new(pool, static_cast<uintptr_t>(sd->order_min)));
    for (int i = 0; i < st->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(st->skus, sku *, i);
        sku_delivery *kd = sku_get_delivery(k, prd->delivery);
        if (kd && kd->order_min > 0)
            ADD_HASH_MAP(prd->order_min_by_product, k->product,
                         size_object_new(pool, static_cast<uintptr_t>(kd->order_min)));
    }
}

// Example: a style whose delivery minimum is 12 yields 12 for its product, and a product never
// recorded yields -1.
int pack_rec_delivery_get_product_order_min(pack_rec_delivery *prd, struct product *p)
{
    size_object *v = static_cast<size_object *>(GET_HASH_MAP(prd->order_min_by_product, p));
    return v ? static_cast<int>(v->value) : -1;
}

// These getters return the stored values unchanged, so -1 still means not given.
int pack_rec_delivery_get_num_pack_rec_max(const pack_rec_delivery *prd) { return prd->num_pack_rec_max; }
int pack_rec_delivery_get_num_vendor_pack_max(const pack_rec_delivery *prd) { return prd->num_vendor_pack_max; }
int pack_rec_delivery_get_num_total_pack_max(const pack_rec_delivery *prd) { return prd->num_total_pack_max; }
double pack_rec_delivery_get_include_sku_threshold(const pack_rec_delivery *prd) { return prd->include_sku_threshold; }
int pack_rec_delivery_get_allow_multi_style_pack_rec(const pack_rec_delivery *prd)
{
    return prd->allow_multi_style_pack_rec;
}
int pack_rec_delivery_get_allow_breaks(const pack_rec_delivery *prd) { return prd->break_packs; }
int pack_rec_delivery_get_max_units(const pack_rec_delivery *prd) { return prd->units_per_outer_max; }
// The attribute is copied as given; dump treats it as none when its names are null.
void pack_rec_delivery_set_subsetting_attr(pack_rec_delivery *prd, attr_ref attr) { prd->subsetting_attr = attr; }
int pack_rec_delivery_get_rec_pack_order_min(const pack_rec_delivery *prd) { return prd->rec_pack_order_min; }
void pack_rec_delivery_set_rec_pack_order_min(pack_rec_delivery *prd, int n) { prd->rec_pack_order_min = n; }
struct delivery_type *pack_rec_delivery_get_delivery_type(const pack_rec_delivery *prd) { return prd->delivery_type; }
// Only the pointer is set here; delete later uses it to unlink the record from that type.
void pack_rec_delivery_set_delivery_type(pack_rec_delivery *prd, struct delivery_type *t) { prd->delivery_type = t; }

// items is the raw array of style pointers. The count line appends an s to the label, giving
// styles or valid_styles, and a null style or product prints an empty id.
static void dump_style_list(const char *label, void *items, int32_t size)
{
    xpslog("    PACK_REC_DELIVERY: %ss: (%d)", label, size);
    for (int i = 0; i < size; ++i) {
        style *st = static_cast<style **>(items)[i];
        xpslog("    PACK_REC_DELIVERY: %s: %s", label, st && st->product ? st->product->id : "");
    }
}

// Prints nothing unless the global dump flag is set. The scalar settings come first, then the
// inner sizes, store costs, style lists and size codes.
void pack_rec_delivery_dump(pack_rec_delivery *prd)
{
    if (!dump) return;
    xpslog("PACK_REC_DELIVERY: ");
    xpslog("    PACK_REC_DELIVERY: delivery: %d", prd->delivery ? prd->delivery->id : -1);
    xpslog("    PACK_REC_DELIVERY: include_sku_threshold: %.3f", prd->include_sku_threshold);
    xpslog("    PACK_REC_DELIVERY: num_pack_rec_max: %d", prd->num_pack_rec_max);
    xpslog("    PACK_REC_DELIVERY: units_per_outer_max: %d", prd->units_per_outer_max);
    xpslog("    PACK_REC_DELIVERY: open_cost_per_inner: %.3f", prd->open_cost_per_inner);
    xpslog("    PACK_REC_DELIVERY: outer_handle_dsct_rate: %.3f", prd->outer_handle_dsct_rate);
    xpslog("    PACK_REC_DELIVERY: break_packs: %d", prd->break_packs);
    // An attribute with no names prints -1 (none) and sk() is not called.
    if (prd->subsetting_attr.names)
        xpslog("    PACK_REC_DELIVERY: subsetting_attr_sk: %d", prd->subsetting_attr.sk());
    else
        xpslog("    PACK_REC_DELIVERY: subsetting_attr_sk: -1 (none)");
    xpslog("    PACK_REC_DELIVERY: rec_pack_order_min: %d", prd->rec_pack_order_min);
    xpslog("    PACK_REC_DELIVERY: allow_additional_configs: %d", prd->allow_additional_configs);
    xpslog("    PACK_REC_DELIVERY: units_per_inner: (%d)", prd->units_per_inner_size);
    for (int i = 0; i < prd->units_per_inner_size; ++i)
        xpslog("    PACK_REC_DELIVERY: units_per_inner: %d", GET_ARRAY_LIST(prd->units_per_inner, int32_t, i));
    xpslog("    PACK_REC_DELIVERY: pack_rec_store_costs: (%d)", prd->pack_rec_store_costs_size);
    hash_map_iterator it;
    // Each map value is one store's list of costs, so every cost is printed, grouped by store in
    // the map's iteration order.
    INIT_HASH_MAP_ITERATOR(it, prd->pack_rec_store_costs);
    while (it.has_next) {
        array_list *list = static_cast<array_list *>(it.next(&it)->value);
        for (int i = 0; i < list->items_size; ++i) {
            pack_rec_store_cost *c = GET_ARRAY_LIST(list->items, pack_rec_store_cost *, i);
            xpslog("        PACK_REC_STORE_COST: store: %s", store_get_geo_id(c->store));
            xpslog("        PACK_REC_STORE_COST: units_per_inner: %d", c->units_per_inner);
            xpslog("        PACK_REC_STORE_COST: inner_handling_cost: %f", c->inner_handling_cost);
        }
    }
    dump_style_list("style", prd->styles, prd->styles_size);
    dump_style_list("valid_style", prd->valid_styles, prd->valid_styles_size);
    xpslog("    PACK_REC_DELIVERY: common_sizes: (%d)", prd->common_sizes_size);
    for (int i = 0; i < prd->common_sizes_size; ++i)
        xpslog("    PACK_REC_DELIVERY: common_size: %lld",
               static_cast<long long>(GET_ARRAY_LIST(prd->common_sizes, int64_t, i)));
    xpslog("    PACK_REC_DELIVERY: packrec_setting_level: %d", prd->packrec_setting_level);
    xpslog("    PACK_REC_DELIVERY: units_per_inner_level: %d", prd->units_per_inner_level);
}

/* ---- the limit check ---- */

/* Warnings of the limit check. */
enum {
    MSG_REC_INNER_SIZE = 561,
    MSG_REC_OUTER_SIZE = 562,
    MSG_TOO_MANY_CONFIGS = 563,
    MSG_OTHER_STYLE_SKU = 576,
    MSG_TOO_MANY_VENDOR_CONFIGS = 690,
    MSG_TOO_MANY_CONFIGS_MULTI = 691,
    MSG_ADDITIONAL_CONFIGS = 694,
    MSG_ADDITIONAL_CONFIGS_TYPE = 695,
    MSG_ADDITIONAL_TOTAL_MULTI = 696,
    MSG_ADDITIONAL_TOTAL_MULTI_TYPE = 697,
};

// These give -1 when there is no delivery or delivery type, so a message can still be logged.
static int prd_delivery_id(const pack_rec_delivery *prd) { return prd->delivery ? prd->delivery->id : -1; }
static int prd_type_id(const pack_rec_delivery *prd) { return prd->delivery_type ? prd->delivery_type->id : -1; }

/* A warning that concerns the settings' delivery. */
static void warn_delivery(pack_rec_delivery *prd, int number, std::initializer_list<msg_arg> args)
{
    // The delivery goes to the detailed log so the warning is tied to it; warn_plain logs only the
    // number and its arguments.
    request *r = prd_request(prd);
    log_detailed_message(r->error_handler, number, nullptr, nullptr, prd->delivery, MSG_WARNING, args);
}

static void warn_plain(pack_rec_delivery *prd, int number, std::initializer_list<msg_arg> args)
{
    log_message(prd_request(prd)->error_handler, number, MSG_WARNING, args);
}

/* Configurations beyond the settings' limit `limit` (T or R) while the
 * caller worked with `caller_limit`: allowed extra configurations get their
 * own note, anything else is too many. */
static void warn_over_limit(pack_rec_delivery *prd, int rec, int limit, int caller_limit)
{
    // Example: limit 3, caller_limit 5 and allow_additional_configs 1 give the
    // additional-configurations note with (3, delivery id, 5), or with the delivery type id when
    // delivery types are in use. With caller_limit 3, or with the flag off, it logs the too-many
    // warning with the recommended count rec.
    request *r = prd_request(prd);
    if (prd->allow_additional_configs == 1 && limit < caller_limit) {
        if (r->options->has_packrec_delivery_types == 0)
            warn_plain(prd, MSG_ADDITIONAL_CONFIGS, {limit, prd_delivery_id(prd), caller_limit});
        else
            warn_plain(prd, MSG_ADDITIONAL_CONFIGS_TYPE, {limit, prd_type_id(prd), caller_limit});
    } else {
        warn_delivery(prd, MSG_TOO_MANY_CONFIGS, {rec, prd_delivery_id(prd), limit});
    }
}

// Each maximum is checked only when it is 0 or more, and only a count strictly above it warns: 4
// recommended packs against a maximum of 4 pass.
static void check_rec_and_vendor(pack_rec_delivery *prd, int rec, int vendor, int rec_limit)
{
    if (prd->num_pack_rec_max >= 0 && rec > prd->num_pack_rec_max)
        warn_over_limit(prd, rec, prd->num_pack_rec_max, rec_limit);
    if (prd->num_vendor_pack_max >= 0 && vendor > prd->num_vendor_pack_max)
        warn_delivery(prd, MSG_TOO_MANY_VENDOR_CONFIGS, {rec, prd_delivery_id(prd), prd->num_vendor_pack_max});
}

// Only packs that may be broken are checked. Example: 6 units per inner times 4 inners is 24,
// which warns with 24 against an outer maximum of 20.
static void check_outer_size(pack_rec_delivery *prd, pack *p, int units)
{
    if (prd->break_packs == 1 && units * p->num_inners > prd->units_per_outer_max)
        warn_delivery(prd, MSG_REC_OUTER_SIZE, {pack_get_id(p), units * p->num_inners, prd_delivery_id(prd)});
}

// Runs in two modes. Without multi-style packs, each style of the settings is counted and checked
// on its own; with them, all packs are counted together. In both modes a total maximum T of 0 or
// more replaces the separate recommended and vendor maxima.
void pack_rec_delivery_validate_constraints(pack_rec_delivery *prd, struct pack **packs, int n, int rec_limit,
                                            int total_limit)
{
    // A null record means there are no settings, so nothing is checked.
    if (!prd) return;
    const int T = prd->num_total_pack_max;

    if (prd->allow_multi_style_pack_rec == 0) {
        for (int32_t si = 0; si < prd->styles_size; ++si) {
            style *S = GET_ARRAY_LIST(prd->styles, style *, si);
            int rec = 0, vendor = 0, all = 0;
            for (int i = 0; i < n; ++i) {
                pack *p = packs[i];
                // Only packs of this style count toward its totals. Null entries are skipped, and
                // a pack whose style is not in the list is checked under no style.
                if (!p || p->style != S) continue;
                if (p->pack_source == PACK_SOURCE_RECOMMENDED) {
                    rec += 1;
                    int units = pack_get_qty(p);
                    // A recommended pack must use an allowed inner size and fit the outer; vendor
                    // packs are only counted.
                    if (!pack_rec_delivery_is_valid_inner_size(prd, units))
                        warn_delivery(prd, MSG_REC_INNER_SIZE, {pack_get_id(p), units, prd_delivery_id(prd)});
                    check_outer_size(prd, p, units);
                } else {
                    vendor += 1;
                }
                all += 1;
                // A pack holding SKUs of another style warns once for each such SKU; entries
                // without a SKU are skipped.
                for (int32_t k = 0; k < p->pack_skus_size; ++k) {
                    pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, k);
                    if (e->sku && e->sku->style != S)
                        warn_delivery(prd, MSG_OTHER_STYLE_SKU, {pack_get_id(p), prd_delivery_id(prd)});
                }
            }
            // With T set, a style warns only when all of its packs together exceed T: T 2 with 3
            // packs warns. Without T, the recommended and vendor maxima apply.
            if (T >= 0) {
                if (all > T) warn_over_limit(prd, rec, T, total_limit);
            } else {
                check_rec_and_vendor(prd, rec, vendor, rec_limit);
            }
        }
        // Returning here keeps the combined count below from also running.
        return;
    }

    // With multi-style packs, one count covers the whole array.
    int rec = 0, vendor = 0, all = 0;
    for (int i = 0; i < n; ++i) {
        pack *p = packs[i];
        if (!p) continue;
        if (p->pack_source == PACK_SOURCE_RECOMMENDED) {
            rec += 1;
            int units = pack_get_qty(p);
            // Bulk packs, and every pack when shared configurations are off, are checked on their
            // total quantity. Otherwise each style's share must be a multiple of some allowed
            // inner size.
            if (prd->use_shared_pack_configs == 0 || p->is_bulk == 1) {
                if (!pack_rec_delivery_is_valid_inner_size(prd, units))
                    warn_delivery(prd, MSG_REC_INNER_SIZE, {pack_get_id(p), units});
            } else {
                for (int32_t si = 0; si < prd->styles_size; ++si) {
                    style *S = GET_ARRAY_LIST(prd->styles, style *, si);
                    // Styles with no units in the pack are skipped. Example: with allowed sizes
                    // {4, 6}, a style quantity of 12 passes on 4, while 10 divides by neither and
                    // warns with 10.
                    int q = pack_get_qty_by_style(p, S);
                    if (q == 0) continue;
                    int divides = 0;
                    for (int32_t u = 0; u < prd->units_per_inner_size; ++u) {
                        int32_t v = GET_ARRAY_LIST(prd->units_per_inner, int32_t, u);
                        /* The readers keep only positive sizes; a zero would divide nothing. */
                        if (v > 0 && q % v == 0) {
                            divides = 1;
                            break;
                        }
                    }
                    if (!divides) warn_delivery(prd, MSG_REC_INNER_SIZE, {pack_get_id(p), q});
                }
            }
            check_outer_size(prd, p, units);
        } else {
            vendor += 1;
        }
        all += 1;
    }
    if (T >= 0) {
        if (all > T) {
            request *r = prd_request(prd);
            // Makes the same choice as warn_over_limit, with the multi-style message numbers. T 5,
            // total_limit 8 and flag 1 give the note with (5, id, 8); total_limit 5 gives the
            // too-many warning with rec and T.
            if (prd->allow_additional_configs == 1 && total_limit > T) {
                if (r->options->has_packrec_delivery_types == 0)
                    warn_plain(prd, MSG_ADDITIONAL_TOTAL_MULTI, {T, prd_delivery_id(prd), total_limit});
                else
                    warn_plain(prd, MSG_ADDITIONAL_TOTAL_MULTI_TYPE, {T, prd_type_id(prd), total_limit});
            } else {
                warn_delivery(prd, MSG_TOO_MANY_CONFIGS_MULTI, {rec, prd_delivery_id(prd), T});
            }
        }
    } else {
        // Without a total maximum, the separate maxima apply to the counts of the whole array.
        check_rec_and_vendor(prd, rec, vendor, rec_limit);
    }
}
