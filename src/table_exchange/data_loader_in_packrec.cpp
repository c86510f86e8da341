/*
 * The pack recommendation tables: delivery types (REQ_PACKREC_DELIVERY_TYPE),
 * the settings of the recommendation per product and delivery or delivery
 * type (REQ_PACKREC_SETTING), the allowed inner sizes (REQ_PACKREC_INNER)
 * and the inner handling cost per store (REQ_PACKREC_GEO_COST).
 *
 * Once REQ_PACKREC_DELIVERY_TYPE has a row, DELIVERY_ID of the other three
 * tables names a delivery type and a row applies to every delivery of it;
 * most messages then take their second number and name the type.
 */
#include <cmath>

#include "base.h"
#include "data_loader_in.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "product.h"
#include "request.h"
#include "store.h"
#include "style.h"

#define ID_WIDTH IO_ID_LENGTH
#define ATTR_NAME_WIDTH IO_NAME_LENGTH

/* Fixed numbers that tell the places of message 614 apart. */
enum { CHECK_NO_ROOT = 1, CHECK_NO_SETTING = 2, CHECK_NO_STYLE = 3, CHECK_NO_STORE = 4 };

enum { DT_DELIVERY_ID, DT_DELIVERY_TYPE_ID };
enum {
    PS_DELIVERY_ID, PS_PROD_ID, PS_NUM_PACK_REC_MAX, PS_OPEN_COST_PER_INNER, PS_OUTER_HANDLE_DSCT_RATE,
    PS_SIZE_OF_OUTER_MAX, PS_BREAK_PACKS, PS_ALLOW_MULTI_STYLE, PS_ALLOW_PRIOR, PS_USE_SHARED, PS_REC_PACK_ORDER_MIN,
    PS_SUBSETTING_ATTR_NM, PS_NUM_VENDOR_PACK_MAX, PS_NUM_TOTAL_PACK_MAX, PS_ALLOW_ADDITIONAL_CONFIGS
};
enum { PI_DELIVERY_ID, PI_PROD_ID, PI_SIZE_OF_INNER };
enum { PG_DELIVERY_ID, PG_PROD_ID, PG_GEO_ID, PG_SIZE_OF_INNER, PG_INNER_HANDLE_COST };

static const io_table_info imp_packrec_delivery_type_template = {
    "REQ_PACKREC_DELIVERY_TYPE", 2, {"DELIVERY_ID", "DELIVERY_TYPE_ID"}, imp_packrec_delivery_type, {0}};
static const io_table_info imp_packrec_setting_template = {
    "REQ_PACKREC_SETTING",
    15,
    {"DELIVERY_ID", "PROD_ID", "NUM_PACK_REC_MAX", "OPEN_COST_PER_INNER", "OUTER_HANDLE_DSCT_RATE",
     "SIZE_OF_OUTER_MAX", "BREAK_PACKS", "ALLOW_MULTI_STYLE_PACK_REC", "ALLOW_PRIOR_DELIVERY_PACKS",
     "USE_SHARED_PACK_CONFIGS", "REC_PACK_ORDER_MIN", "SUBSETTING_ATTR_NM", "NUM_VENDOR_PACK_MAX",
     "NUM_TOTAL_PACK_MAX", "ALLOW_ADDITIONAL_CONFIGS"},
    imp_packrec_setting,
    {0}};
static const io_table_info imp_packrec_inner_template = {
    "REQ_PACKREC_INNER", 3, {"DELIVERY_ID", "PROD_ID", "SIZE_OF_INNER"}, imp_packrec_inner, {0}};
static const io_table_info imp_packrec_geo_cost_template = {
    "REQ_PACKREC_GEO_COST", 5, {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SIZE_OF_INNER", "INNER_HANDLE_COST"},
    imp_packrec_geo_cost, {0}};

IO_TABLE_INFO_INIT(init_imp_packrec_delivery_type, imp_packrec_delivery_type_template)
IO_TABLE_INFO_INIT(init_imp_packrec_setting, imp_packrec_setting_template)
IO_TABLE_INFO_INIT(init_imp_packrec_inner, imp_packrec_inner_template)
IO_TABLE_INFO_INIT(init_imp_packrec_geo_cost, imp_packrec_geo_cost_template)

/* Logs the first number of a pair outside delivery-type mode, with the
 * delivery attached, and the second one inside it, where the row names a
 * type and no single delivery. */
static void log_pair(request *r, int outside, int inside, product *p, geo *g, delivery *d, int fatal,
                     std::initializer_list<msg_arg> args)
{
    int typed = r->options->has_packrec_delivery_types == 1;
    log_detailed_message(r->error_handler, typed ? inside : outside, p, g, typed ? nullptr : d, fatal, args);
}

static void free_text(request *r, char *text, int width)
{
    if (text) BASE_FREE(r->pool, text, width + 1);
}

/* The delivery type a row of the inner or cost table names: by id in
 * delivery-type mode, else the type of its delivery, which a setting row must
 * have made. Null after logging why. `d` receives the delivery outside
 * delivery-type mode. */
static delivery_type *row_delivery_type(request *r, io_table_info *info, const char *table, io_key key,
                                        delivery **d)
{
    error_handler *h = r->error_handler;
    *d = nullptr;
    if (r->options->has_packrec_delivery_types == 1) {
        delivery_type *t = imp_delivery_type_named(r, key);
        if (!t) log_message(h, 621, MSG_FATAL, {table, io_key_shown(info, key).text});
        return t;
    }
    *d = imp_delivery_named(r, key);
    if (!*d) {
        log_message(h, 419, MSG_FATAL, {table, io_key_shown(info, key).text});
        return nullptr;
    }
    delivery_type *t = request_get_delivery_type_by_delivery(r, *d);
    if (!t) log_message(h, 653, MSG_FATAL, {table, (*d)->id});
    return t;
}

/* Whether the style takes part in delivery D: it must be planned in D, or,
 * when deliveries are grouped into types, in any delivery of D's type. */
static int style_in_delivery(request *r, style *st, delivery_type *t, delivery *D)
{
    if (style_get_delivery(st, D)) return 1;
    if (r->options->has_packrec_delivery_types != 1) return 0;
    for (int32_t i = 0; i < t->deliveries_size; ++i)
        if (style_get_delivery(st, GET_ARRAY_LIST(t->deliveries, delivery *, i))) return 1;
    return 0;
}

/* ---- REQ_PACKREC_DELIVERY_TYPE ---- */

void imp_packrec_delivery_type(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    io_key delivery_key = io_get_key(handle, info, DT_DELIVERY_ID);
    io_key type_key = io_get_key(handle, info, DT_DELIVERY_TYPE_ID);
    delivery *d = imp_delivery_named(r, delivery_key);
    if (!d) {
        log_message(r->error_handler, 419, MSG_FATAL,
                    {"REQ_PACKREC_DELIVERY_TYPE", io_key_shown(info, delivery_key).text});
        return;
    }
    /* With a row here the pack recommendation tables name types; a type
     * shares its packs between deliveries, which the whole-delivery MILP
     * passes cannot express. */
    o->has_packrec_delivery_types = 1;
    if (o->opt_algorithm_cd == 1 || o->opt_algorithm_cd == 2) o->opt_algorithm_cd = 4;
    /* A type that names none takes the delivery into no type. The row
     * still counts for the above: read as delivery ids, the type ids of
     * the other tables would name other deliveries. */
    if (!type_key.names) return;
    int32_t type_id = type_key.sk();
    {
        /* A delivery named again for another type belongs to the later one
         * (the earlier type still lists it). */
        char key[32];
        char values[16];
        xpsstr(key, sizeof key, "DELIVERY_ID %d", d->id);
        xpsstr(values, sizeof values, "%d", type_id);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    delivery_type *t = request_get_delivery_type_by_id(r, type_id);
    if (!t) {
        t = delivery_type_new(r, type_id);
        request_add_delivery_type(r, t);
    }
    delivery_type_add_delivery(t, d);
    if (type_id > o->max_delivery_type_id) o->max_delivery_type_id = type_id;
}

/* ---- REQ_PACKREC_SETTING ---- */

/* A whole-number setting: -1 when missing, and -2 when typed wrong, which
 * every rule below refuses as it refuses a value below -1 instead of passing
 * it over as not given. A number beyond the int range reads as its end: a
 * maximum or a minimum order that large means no limit. */
static int32_t setting_int(zdl_table *handle, io_table_info *info, int index)
{
    return io_get_whole_or(handle, info, index, -2);
}

/* A 0/1 flag where -1 means "not given" and becomes 0; other values are
 * reported and become 0. */
static int settle_flag(request *r, int value, const char *column, const char *prod_id, int id, product *p,
                       delivery *d)
{
    if (value == 0 || value == 1) return value;
    if (value != -1)
        log_pair(r, 172, 182, p, nullptr, d, MSG_WARNING, {column, "REQ_PACKREC_SETTING", prod_id, id, 0});
    return 0;
}

void imp_packrec_setting(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    const char *table = "REQ_PACKREC_SETTING";
    int typed = o->has_packrec_delivery_types == 1;
    io_key id_key = io_get_key(handle, info, PS_DELIVERY_ID);
    int32_t id; /* the delivery or type the row names, once it names one */
    int32_t rec_max = setting_int(handle, info, PS_NUM_PACK_REC_MAX);
    int32_t vendor_max = setting_int(handle, info, PS_NUM_VENDOR_PACK_MAX);
    int32_t total_max = setting_int(handle, info, PS_NUM_TOTAL_PACK_MAX);
    double open_cost = io_get_double(handle, info, PS_OPEN_COST_PER_INNER);
    double dsct_rate = io_get_double(handle, info, PS_OUTER_HANDLE_DSCT_RATE);
    int32_t outer_max = setting_int(handle, info, PS_SIZE_OF_OUTER_MAX);
    int32_t break_packs = setting_int(handle, info, PS_BREAK_PACKS);
    int32_t multi_style = setting_int(handle, info, PS_ALLOW_MULTI_STYLE);
    int32_t prior = setting_int(handle, info, PS_ALLOW_PRIOR);
    int32_t shared = setting_int(handle, info, PS_USE_SHARED);
    int32_t order_min = setting_int(handle, info, PS_REC_PACK_ORDER_MIN);
    int32_t additional = setting_int(handle, info, PS_ALLOW_ADDITIONAL_CONFIGS);
    char *prod_id = io_get_id(handle, info, PS_PROD_ID, IO_ID_PRODUCT, r->pool);
    char *attr_nm = io_get_name(handle, info, PS_SUBSETTING_ATTR_NM, r->pool);
    delivery *d = nullptr;
    delivery_type *t = nullptr;
    product *prod = nullptr;
    pack_rec *root = nullptr;
    int group_id, level;
    attr_ref attr; /* the subsetting attribute: none unless a listed name gives one */
    double threshold;

    if (typed) {
        t = imp_delivery_type_named(r, id_key);
        if (!t) {
            log_message(h, 621, MSG_FATAL, {table, io_key_shown(info, id_key).text});
            goto done;
        }
        id = t->id;
    } else {
        d = imp_delivery_named(r, id_key);
        if (!d) {
            log_message(h, 419, MSG_FATAL, {table, io_key_shown(info, id_key).text});
            goto done;
        }
        id = d->id;
        t = request_get_delivery_type_by_delivery(r, d);
        if (!t) {
            /* Without type rows every delivery with settings is a type of its own. */
            t = delivery_type_new(r, options_get_unique_delivery_type_id(o));
            request_add_delivery_type(r, t);
            delivery_type_add_delivery(t, d);
        }
    }
    group_id = t->prd_groups_size + 1;

    prod = request_get_product(r, prod_id);
    if (!prod) {
        log_message(h, 405, MSG_FATAL, {table, io_id_shown(prod_id)});
        goto done;
    }
    level = product_get_level(prod);
    if (level > o->style_level) log_message(h, 659, MSG_WARNING, {table, prod_id});
    {
        /* A style keeps the setting of the first row of its level. */
        char key[96];
        char values[256];
        xpsstr(key, sizeof key, "DELIVERY_ID %d, PROD_ID %s", id, prod_id);
        xpsstr(values, sizeof values, "%d|%.15g|%.15g|%d|%d|%d|%d|%d|%d|%s|%d|%d|%d", rec_max, open_cost, dsct_rate,
               outer_max, break_packs, multi_style, prior, shared, order_min, attr_nm, vendor_max, total_max,
               additional);
        io_note_row(info, key, values, IO_FIRST_ROW_COUNTS);
    }

    root = request_get_pack_rec(r);
    if (!root) root = request_add_pack_rec(r);
    if (!root) {
        log_message(h, 614, MSG_FATAL, {CHECK_NO_ROOT});
        goto done;
    }

    /* Pack maxima. A fatal range finding does not end the row: the settings
     * are made as they stand and the import stops after the table. */
    if (rec_max < -1) log_pair(r, 168, 181, prod, nullptr, d, MSG_FATAL, {"NUM_PACK_REC_MAX", table, prod_id, id});
    if (rec_max <= 0 && total_max <= 0) {
        if ((rec_max == -1 || rec_max == 0) && vendor_max <= 0)
            log_pair(r, 577, 669, prod, nullptr, d, MSG_WARNING, {prod_id, id});
        /* Nothing is recommended, so there is no recommended pack to order. */
        order_min = -1;
    }
    if (vendor_max < -1)
        log_pair(r, 168, 181, prod, nullptr, d, MSG_FATAL, {"NUM_VENDOR_PACK_MAX", table, prod_id, id});
    if (total_max < -1) {
        log_pair(r, 168, 181, prod, nullptr, d, MSG_FATAL, {"NUM_TOTAL_PACK_MAX", table, prod_id, id});
    } else if (total_max >= 0) {
        /* A total maximum replaces the separate recommended and vendor ones. */
        rec_max = -1;
        vendor_max = -1;
    }

    if (additional == -1) {
        additional = o->allow_additional_configs;
    } else if (additional != 0 && additional != 1) {
        log_pair(r, 172, 182, prod, nullptr, d, MSG_WARNING,
                 {"ALLOW_ADDITIONAL_CONFIGS", table, prod_id, id, o->allow_additional_configs});
        additional = o->allow_additional_configs;
    }

    if (rec_max > 0) {
        if (outer_max <= 0 && break_packs == 1)
            log_pair(r, 168, 181, prod, nullptr, d, MSG_FATAL, {"SIZE_OF_OUTER_MAX", table, prod_id, id});
        if (break_packs != 0 && break_packs != 1) {
            log_pair(r, 172, 182, prod, nullptr, d, MSG_WARNING, {"BREAK_PACKS", table, prod_id, id, 0});
            break_packs = 0;
        }
    }

    /* The costs matter only when packs are broken; elsewhere a missing one is
     * simply not used. */
    if (std::isnan(open_cost) || open_cost < 0.0) {
        if (rec_max > 0 && break_packs == 1)
            log_pair(r, 533, 670, prod, nullptr, d, MSG_WARNING, {prod_id, id, "OPEN_COST_PER_INNER"});
        open_cost = -1.0;
    }
    /* A discount beyond 1 would price an outer below nothing, and the
     * handling costs of every later sum with it. */
    if (std::isnan(dsct_rate) || dsct_rate < 0.0 || dsct_rate > 1.0) {
        if (rec_max > 0 && break_packs == 1)
            log_pair(r, 533, 670, prod, nullptr, d, MSG_WARNING, {prod_id, id, "OUTER_HANDLE_DSCT_RATE"});
        dsct_rate = -1.0;
    }

    threshold = o->include_sku_threshold == -1.0 ? 0.5 : o->include_sku_threshold;

    if (multi_style != 0 && multi_style != 1) {
        if (o->allow_multi_style_pack_rec == -1) {
            log_message(h, typed ? 182 : 172, MSG_WARNING,
                        {"ALLOW_MULTI_STYLE_PACK_REC", table, prod_id, id, 0});
            multi_style = 0;
        } else {
            if (multi_style != -1)
                log_pair(r, 165, 183, prod, nullptr, d, MSG_WARNING,
                         {"ALLOW_MULTI_STYLE_PACK_REC", table, prod_id, id});
            multi_style = o->allow_multi_style_pack_rec;
        }
    }
    prior = settle_flag(r, prior, "ALLOW_PRIOR_DELIVERY_PACKS", prod_id, id, prod, d);
    shared = settle_flag(r, shared, "USE_SHARED_PACK_CONFIGS", prod_id, id, prod, d);

    if (order_min < -1) {
        log_pair(r, 172, 182, prod, nullptr, d, MSG_WARNING, {"REC_PACK_ORDER_MIN", table, prod_id, id, 0});
        order_min = -1;
    }

    if (attr_nm && attr_nm[0]) {
        if (shared == 1 && multi_style == 1) {
            /* Shared configurations over several styles cannot be split by
             * an attribute of the SKUs. */
            log_detailed_message(h, 693, prod, nullptr, typed ? nullptr : d, MSG_WARNING, {attr_nm});
        } else {
            attr = request_get_attr_ref(r, attr_nm);
            if (!attr.names) log_pair(r, 668, 682, prod, nullptr, d, MSG_WARNING, {attr_nm, prod_id, id});
        }
    }

    if (shared == 1 && (o->opt_algorithm_cd == 1 || o->opt_algorithm_cd == 2)) o->opt_algorithm_cd = 4;

    for (int32_t di = 0; di < t->deliveries_size; ++di) {
        delivery *D = GET_ARRAY_LIST(t->deliveries, delivery *, di);
        pack_rec_delivery *prd = pack_rec_add_delivery(root, D);
        if (!prd) {
            log_message(h, 614, MSG_FATAL, {CHECK_NO_SETTING});
            goto done;
        }
        delivery_type_add_pack_rec_delivery(t, prd);
        pack_rec_delivery_set_delivery_type(prd, t);
        delivery_type_add_prd_to_group(t, prd, group_id);
        prd->packrec_setting_level = level;
        prd->product = prod;
        pack_rec_delivery_set_options(prd, rec_max, vendor_max, total_max, outer_max, break_packs, open_cost,
                                      dsct_rate, threshold, multi_style, prior, shared, additional);
        pack_rec_delivery_set_rec_pack_order_min(prd, order_min);
        pack_rec_delivery_set_subsetting_attr(prd, attr);

        for (int32_t ci = 0; ci < prod->children_size; ++ci) {
            product *c = GET_ARRAY_LIST(prod->children, product *, ci);
            if (product_get_level(c) != o->style_level) continue;
            style *st = request_get_style(r, c);
            if (!st) {
                log_message(h, 614, MSG_FATAL, {CHECK_NO_STYLE});
                goto done;
            }
            if (!style_in_delivery(r, st, t, D)) continue;
            /* The deepest row governs a style; among rows of one level the
             * first one read. */
            pack_rec_delivery *old = style_get_pack_rec_delivery(st, D);
            if (old && old->packrec_setting_level >= level) continue;
            if (old) pack_rec_delivery_remove_style(old, st);
            pack_rec_delivery_add_style(prd, st);
            style_set_pack_rec_delivery(st, prd);
        }
    }

done:
    free_text(r, prod_id, ID_WIDTH);
    free_text(r, attr_nm, ATTR_NAME_WIDTH);
}

/* The setting that governs style child c of a row's product in delivery D
 * of type t: 1 with the style and its setting; 0 when the style is not in
 * that delivery; -1 after the fatal message for a child without a style or a
 * style without a setting (for a delivery type, said once, at its first
 * delivery). */
static int child_style_setting(request *r, product *c, delivery_type *t, delivery *D, int32_t di, product *prod,
                               const char *prod_id, int32_t id, style **st_out, pack_rec_delivery **prd_out)
{
    error_handler *h = r->error_handler;
    style *st = request_get_style(r, c);
    if (!st) {
        log_message(h, 614, MSG_FATAL, {CHECK_NO_STYLE});
        return -1;
    }
    if (!style_in_delivery(r, st, t, D)) return 0;
    pack_rec_delivery *prd = style_get_pack_rec_delivery(st, D);
    if (!prd) {
        if (r->options->has_packrec_delivery_types != 1)
            log_detailed_message(h, 673, prod, nullptr, D, MSG_FATAL, {prod_id, id});
        else if (di == 0)
            log_detailed_message(h, 674, prod, nullptr, nullptr, MSG_FATAL, {prod_id, id});
        return -1;
    }
    *st_out = st;
    *prd_out = prd;
    return 1;
}

/* ---- REQ_PACKREC_INNER ---- */

void imp_packrec_inner(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    const char *table = "REQ_PACKREC_INNER";
    io_key id_key = io_get_key(handle, info, PI_DELIVERY_ID);
    int32_t id; /* the delivery or type the row names, once it names one */
    int32_t units = io_get_whole(handle, info, PI_SIZE_OF_INNER);
    char *prod_id = io_get_id(handle, info, PI_PROD_ID, IO_ID_PRODUCT, r->pool);
    delivery *d = nullptr;
    product *prod = nullptr;
    int level, taken = 0;
    delivery_type *t = row_delivery_type(r, info, table, id_key, &d);
    if (!t) goto done;
    id = d ? d->id : t->id;
    prod = request_get_product(r, prod_id);
    if (!prod) {
        log_message(h, 405, MSG_FATAL, {table, io_id_shown(prod_id)});
        goto done;
    }
    if (units <= 0) {
        log_pair(r, 168, 181, prod, nullptr, d, MSG_FATAL, {"SIZE_OF_INNER", table, prod_id, id});
        goto done;
    }
    if (!request_get_pack_rec(r)) {
        log_pair(r, 558, 672, nullptr, nullptr, d, MSG_FATAL, {id});
        goto done;
    }
    level = product_get_level(prod);

    for (int32_t di = 0; di < t->deliveries_size; ++di) {
        delivery *D = GET_ARRAY_LIST(t->deliveries, delivery *, di);
        int first_with_setting = 1;
        for (int32_t ci = 0; ci < prod->children_size; ++ci) {
            product *c = GET_ARRAY_LIST(prod->children, product *, ci);
            if (product_get_level(c) != o->style_level) continue;
            style *st = nullptr;
            pack_rec_delivery *prd = nullptr;
            int found = child_style_setting(r, c, t, D, di, prod, prod_id, id, &st, &prd);
            if (found < 0) goto done;
            if (found == 0) continue;
            int first = first_with_setting;
            first_with_setting = 0;
            /* Sizes given at a deeper product replace those of shallower
             * rows; rows deeper than the setting's own product do not reach it. */
            if (prd->units_per_inner_level > level || level > prd->packrec_setting_level) continue;
            if (prd->units_per_inner_level < level) prd->units_per_inner_size = 0;
            if (first && prd->units_per_outer_max > 0 && prd->units_per_outer_max < units && prd->break_packs == 1)
                log_detailed_message(h, 573, prod, nullptr, prd->delivery, MSG_WARNING,
                                     {units, prod_id, id, prd->units_per_outer_max});
            pack_rec_delivery_add_inner(prd, units);
            prd->units_per_inner_level = level;
            taken = 1;
        }
    }
    if (!taken) log_pair(r, 619, 675, prod, nullptr, d, MSG_WARNING, {table, units, id});

done:
    free_text(r, prod_id, ID_WIDTH);
}

/* ---- REQ_PACKREC_GEO_COST ---- */

void imp_packrec_geo_cost(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    const char *table = "REQ_PACKREC_GEO_COST";
    int typed = o->has_packrec_delivery_types == 1;
    io_key id_key = io_get_key(handle, info, PG_DELIVERY_ID);
    int32_t id; /* the delivery or type the row names, once it names one */
    int32_t units = io_get_whole(handle, info, PG_SIZE_OF_INNER);
    /* A cost typed wrong is refused as a negative one is. */
    double cost = io_get_double_or(handle, info, PG_INNER_HANDLE_COST, -2.0);
    char *prod_id = io_get_id(handle, info, PG_PROD_ID, IO_ID_PRODUCT, r->pool);
    char *geo_id = io_get_id(handle, info, PG_GEO_ID, IO_ID_PLACE, r->pool);
    delivery *d = nullptr;
    delivery_type *t = nullptr;
    geo *node = nullptr;
    int level, geo_level, written = 0;
    product *prod = request_get_product(r, prod_id);
    if (!prod) {
        log_message(h, 405, MSG_FATAL, {table, io_id_shown(prod_id)});
        goto done;
    }
    node = request_get_geo(r, geo_id);
    if (!node) {
        log_message(h, 412, MSG_FATAL, {table, io_id_shown(geo_id)});
        goto done;
    }
    t = row_delivery_type(r, info, table, id_key, &d);
    if (!t) goto done;
    id = d ? d->id : t->id;

    if (std::isnan(cost)) {
        cost = -1.0;
    } else if (cost < 0.0) {
        /* The row names a type, not a delivery; its product and place still
         * tell the planner which cost was refused. */
        if (typed)
            log_detailed_message(h, 183, prod, node, nullptr, MSG_WARNING, {"INNER_HANDLE_COST", table, prod_id, id});
        else
            log_detailed_message(h, 161, prod, node, d, MSG_WARNING,
                                 {"INNER_HANDLE_COST", table, prod_id, geo_id, id});
        cost = -1.0;
    }
    if (units <= 0) {
        log_pair(r, 167, 181, prod, node, d, MSG_FATAL, {"SIZE_OF_INNER", table, prod_id, geo_id, id});
        goto done;
    }
    if (!request_get_pack_rec(r)) {
        log_pair(r, 558, 672, nullptr, nullptr, d, MSG_FATAL, {id});
        goto done;
    }
    level = product_get_level(prod);
    geo_level = geo_get_level(node);

    for (int32_t di = 0; di < t->deliveries_size; ++di) {
        delivery *D = GET_ARRAY_LIST(t->deliveries, delivery *, di);
        for (int32_t ci = 0; ci < prod->children_size; ++ci) {
            product *c = GET_ARRAY_LIST(prod->children, product *, ci);
            if (product_get_level(c) != o->style_level) continue;
            style *st = nullptr;
            pack_rec_delivery *prd = nullptr;
            int found = child_style_setting(r, c, t, D, di, prod, prod_id, id, &st, &prd);
            if (found < 0) goto done;
            if (found == 0) continue;
            /* Costs follow the inner sizes: only rows at the product level
             * that gave the sizes price them. */
            if (prd->units_per_inner_level != level) continue;
            if (!pack_rec_delivery_is_valid_inner_size(prd, units)) {
                log_pair(r, 559, 676, prod, node, D, MSG_FATAL, {units, prod_id, id});
                goto done;
            }
            /* Sizes too large to break into outers get no cost: the row
             * stops here, keeping what it already set. */
            if (units > prd->units_per_outer_max && prd->break_packs == 1) goto done;
            for (int32_t gi = 0; gi < node->children_size; ++gi) {
                geo *n = GET_ARRAY_LIST(node->children, geo *, gi);
                if (geo_get_level(n) != o->store_level) continue;
                store *s = request_get_store(r, n);
                if (!s) {
                    log_message(h, 614, MSG_FATAL, {CHECK_NO_STORE});
                    goto done;
                }
                pack_rec_store_cost *rc_cost = pack_rec_delivery_get_cost(prd, units, s);
                int write;
                if (!rc_cost) {
                    rc_cost = pack_rec_delivery_add_cost(prd, s, units);
                    write = 1;
                } else {
                    /* The deeper product wins, then the deeper geography; for
                     * the same geography level the last row read. */
                    write = (rc_cost->prod_level < level && level <= prd->packrec_setting_level) ||
                            (rc_cost->prod_level == level && rc_cost->geo_level <= geo_level);
                }
                if (!write) continue;
                pack_rec_store_cost_set_inner_cost(rc_cost, cost);
                rc_cost->prod_level = level;
                rc_cost->geo_level = geo_level;
                written = 1;
            }
        }
    }
    if (!written) log_pair(r, 620, 677, prod, node, d, MSG_WARNING, {table, units, geo_id, id});

done:
    if (written) {
        /* A later row of the product, place and inner size sets the costs
         * it wrote anew. */
        char key[128];
        char values[32];
        xpsstr(key, sizeof key, "DELIVERY_ID %d, PROD_ID %s, GEO_ID %s, SIZE_OF_INNER %d", id, prod_id, geo_id,
               units);
        xpsstr(values, sizeof values, "%.15g", cost);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    free_text(r, prod_id, ID_WIDTH);
    free_text(r, geo_id, ID_WIDTH);
}
