/*
 * The skeleton of the plan: products and geographies with their hierarchy
 * links, size translations, deliveries, product attributes, the attributes
 * a style is scored on and the store categories of stores.
 *
 * Products must exist before their hierarchy rows, the hierarchy before the
 * translations, and the translations before PRODUCT_ATTRIBUTES, which
 * translates each SKU's source size as it reads it.
 */
#include <cmath>

#include "base.h"
#include "data_loader_in.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "style.h"

/* Our own numbers for input faults that would otherwise end the run
 * through an internal check. */
#define MSG_REPEATED_PROD_HIER_SK 350
#define MSG_REPEATED_GEO_HIER_SK 351
/* One id given to two nodes: every table that names a node by its id
 * reaches the later node only. */
#define MSG_ID_OF_TWO_NODES 377

/* Widths of the character cells, as the tables define them. */
#define ID_WIDTH IO_ID_LENGTH
#define ATTR_WIDTH IO_NAME_LENGTH

static void free_text(request *r, char *text, int width)
{
    BASE_FREE(r->pool, text, static_cast<uint64_t>(width) + 1);
}

/* The deepest level a hierarchy row may name. */
#define MAX_HIER_LEVEL 9999
#define MSG_HIER_LEVEL_OUT_OF_RANGE 305

static const io_table_info imp_delivery_template = {
    "REQ_DELIVERY", 3, {"DELIVERY_ID", "DELIVERY_DT", "PREPACK_ELIGIBILITY_CHECK_FLG"}, imp_delivery, {0}};
static const io_table_info imp_size_translation_template = {
    "T_SIZE_TRANSLATION", 3, {"PROD_HIER_SK", "SRC_SIZE_CD", "STD_SIZE_CD"}, imp_size_translation, {0}};
static const io_table_info imp_products_template = {
    "T_PRODUCT_DM", 3, {"PROD_HIER_SK", "PROD_ID", "PROD_LVL"}, imp_products, {0}};
static const io_table_info imp_product_hierarchy_template = {
    "T_PROD_HIER_ASSOC_DM",
    4,
    {"PROD_HIER_SK", "PARENT_PROD_HIER_SK", "PROD_LVL", "PARENT_PROD_LVL"},
    imp_product_hierarchy,
    {0}};
static const io_table_info imp_geos_template = {
    "T_GEOGRAPHY_DM", 4, {"GEO_HIER_SK", "GEO_ID", "GEO_LVL", "FACILITY_TYPE"}, imp_geos, {0}};
static const io_table_info imp_geography_hierarchy_template = {
    "T_GEO_HIER_ASSOC_DM",
    4,
    {"GEO_HIER_SK", "PARENT_GEO_HIER_SK", "GEO_LVL", "PARENT_GEO_LVL"},
    imp_geography_hierarchy,
    {0}};
static const io_table_info imp_product_attr_template = {
    "PRODUCT_ATTRIBUTES",
    4,
    {"PROD_HIER_SK", "PROD_ATTR_SK", "PROD_ATTR_VALUE", "IS_STD_SIZE"},
    imp_product_attr,
    {0}};
static const io_table_info imp_requested_product_attr_template = {
    "REQ_PROD_ATTR",
    4,
    {"PROD_ID", "PROD_ATTR_NM", "PROD_ATTR_VALUE", "PRIORITY"},
    imp_requested_product_attr,
    {0}};
static const io_table_info imp_profile_relevant_attr_template = {
    "PROFILE_RELEVANT_ATTR", 3, {"PROD_HIER_SK", "PROD_ATTR_SK", "PRIORITY"}, imp_profile_relevant_attr, {0}};
static const io_table_info imp_store_cat_template = {
    "STORE_CATEGORY_MBR", 2, {"GEO_HIER_SK", "STORE_CATEGORY_ID"}, imp_store_cat, {0}};

IO_TABLE_INFO_INIT(init_imp_delivery, imp_delivery_template)
IO_TABLE_INFO_INIT(init_imp_size_translation, imp_size_translation_template)
IO_TABLE_INFO_INIT(init_imp_products, imp_products_template)
IO_TABLE_INFO_INIT(init_imp_product_hierarchy, imp_product_hierarchy_template)
IO_TABLE_INFO_INIT(init_imp_geos, imp_geos_template)
IO_TABLE_INFO_INIT(init_imp_geography_hierarchy, imp_geography_hierarchy_template)
IO_TABLE_INFO_INIT(init_imp_product_attr, imp_product_attr_template)
IO_TABLE_INFO_INIT(init_imp_requested_product_attr, imp_requested_product_attr_template)
IO_TABLE_INFO_INIT(init_imp_profile_relevant_attr, imp_profile_relevant_attr_template)
IO_TABLE_INFO_INIT(init_imp_store_cat, imp_store_cat_template)

void imp_delivery(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* A delivery id that names nothing (empty, text, a fraction, beyond
     * the range) makes no delivery: the rows of the tables that name it
     * meet "not in REQ_DELIVERY". */
    io_key id = io_get_key(handle, info, 0);
    if (!id.names) return;
    int date = io_get_whole(handle, info, 1);
    int32_t flag;
    if (io_read_int(handle, info, 2, &flag) == IO_CELL_NOT_VALID) {
        flag = 0;
        log_message(r->error_handler, 171, MSG_WARNING, {"PREPACK_ELIGIBILITY_CHECK_FLG", "REQ_DELIVERY", 0});
    } else if (flag == -1) {
        flag = 0;
    } else if (flag != 0 && flag != 1) {
        flag = 0;
        log_message(r->error_handler, 171, MSG_WARNING, {"PREPACK_ELIGIBILITY_CHECK_FLG", "REQ_DELIVERY", 0});
    }
    /* A repeated id is refused there with its own fatal message. */
    request_add_delivery(r, id.sk(), date, flag);
}

void imp_size_translation(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key prod_key = io_get_key(handle, info, 0);
    io_key64 src_key = io_get_code64(handle, info, 1);
    io_key64 std_key = io_get_code64(handle, info, 2);
    product *p = imp_product_named(r, prod_key);
    if (!p) {
        log_message(r->error_handler, 612, MSG_FATAL, {"SIZE_TRANSLATION", io_key_shown(info, prod_key).text});
        return;
    }
    /* A size typed wrong translates nothing. Read as -1, "none", it would
     * give a size to every SKU whose size is none, or take the size of
     * every SKU of that source size away; an empty cell is "none". */
    if (io_key_typed_wrong(src_key) || io_key_typed_wrong(std_key)) return;
    int sk = p->sk;
    /* An empty size is size "none". */
    int64_t src = io_key_or(src_key, int64_t{-1});
    int64_t std_size = io_key_or(std_key, int64_t{-1});
    /* The first translation of a source size stays (the SKUs translated so
     * far used it); another standard size for it is dropped, and said. */
    char key[96];
    char values[32];
    xpsstr(key, sizeof key, "PROD_HIER_SK %d, SRC_SIZE_CD %lld", sk, static_cast<long long>(src));
    xpsstr(values, sizeof values, "%lld", static_cast<long long>(std_size));
    io_note_row(info, key, values, IO_FIRST_ROW_COUNTS);
    request_add_size_translation(r, p, src, std_size);
}

void imp_products(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* A key that names nothing makes no product; the rows that name it
     * meet the unknown product's message. */
    io_key key = io_get_key(handle, info, 0);
    if (!key.names) return;
    int32_t sk = key.sk();
    char *id = io_get_node_id(handle, info, 1, IO_ID_PRODUCT, r->pool);
    /* A level that names none leaves the product at none, as a missing one. */
    int level = io_key_or(io_get_code(handle, info, 2), -1);
    product *known = request_get_product_by_sk(r, sk);
    if (known) {
        /* Every later table finds products by this key; a second node under
         * it would make those lookups depend on row order. */
        log_message(r->error_handler, MSG_REPEATED_PROD_HIER_SK, MSG_FATAL, {sk, id, known->id});
    } else {
        /* The id map keeps one node per id, the one read last: every table
         * that names a product by its id (REQ_PACK, REQ_STORE_SIZE_NEED and
         * the others) reaches that node and never an earlier one of the id,
         * while the tables that name products by key reach both. The plan
         * stays as it always was; the planner hears which node the id
         * reaches. An empty id names no node, so no node shares it: the
         * reading layer names it (331) instead. */
        product *same_id = request_get_product(r, id);
        product *p = request_add_product(r, id, sk, level);
        if (same_id)
            log_detailed_message(r->error_handler, MSG_ID_OF_TWO_NODES, p, nullptr, nullptr, MSG_WARNING,
                                 {"PROD_ID", p->id, "T_PRODUCT_DM", "PROD_HIER_SK", same_id->sk, sk});
    }
    free_text(r, id, ID_WIDTH);
}

void imp_product_hierarchy(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    io_key child_key = io_get_key(handle, info, 0);
    io_key parent_key = io_get_key(handle, info, 1);
    io_key level_key = io_get_code(handle, info, 2);
    io_key parent_level_key = io_get_code(handle, info, 3);
    int levels_valid = !io_key_typed_wrong(level_key) && !io_key_typed_wrong(parent_level_key);
    int32_t level = io_key_or(level_key, -1);
    int32_t parent_level = io_key_or(parent_level_key, -1);

    product *child = imp_product_named(r, child_key);
    if (!child) {
        log_message(r->error_handler, 411, MSG_FATAL, {io_key_shown(info, child_key).text});
        return;
    }
    product *ancestor = imp_product_named(r, parent_key);
    if (!ancestor) {
        log_message(r->error_handler, 411, MSG_FATAL, {io_key_shown(info, parent_key).text});
        return;
    }
    int sk = child->sk;
    int parent_sk = ancestor->sk;
    /* Levels are small counts from the top; a value near the integer range
     * is a broken row, and the difference below must not overflow. */
    if (!levels_valid || level < -1 || level > MAX_HIER_LEVEL || parent_level < -1 || parent_level > MAX_HIER_LEVEL) {
        log_message(r->error_handler, MSG_HIER_LEVEL_OUT_OF_RANGE, MSG_FATAL,
                    {io_key_shown(info, level_key).text, io_key_shown(info, parent_level_key).text, sk,
                     "T_PROD_HIER_ASSOC_DM", MAX_HIER_LEVEL});
        return;
    }
    int direct = level - parent_level == 1;
    if (direct) product_set_parent(child, ancestor);
    product_add_parent(child, ancestor);
    product_add_child(ancestor, child);

    if (level == o->sku_level && direct) {
        sku *k = request_get_sku(r, child);
        if (!k) {
            log_message(r->error_handler, 609, MSG_FATAL, {"PRODUCT_HIER_ASSOC_DM", sk});
            return;
        }
        style *st = request_get_style(r, product_get_parent(child));
        if (!st) {
            log_message(r->error_handler, 608, MSG_FATAL, {"PRODUCT_HIER_ASSOC_DM", parent_sk});
            return;
        }
        sku_set_style(k, st);
        style_add_sku(st, k);
    }
}

void imp_geos(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* As for products: a key that names nothing makes no node. */
    io_key key = io_get_key(handle, info, 0);
    if (!key.names) return;
    int32_t sk = key.sk();
    char *id = io_get_node_id(handle, info, 1, IO_ID_PLACE, r->pool);
    /* A level or facility type that names none is none, as a missing one. */
    int level = io_key_or(io_get_code(handle, info, 2), -1);
    int facility_type = io_key_or(io_get_code(handle, info, 3), -1);
    geo *known = request_get_geo_by_sk(r, sk);
    if (known) {
        log_message(r->error_handler, MSG_REPEATED_GEO_HIER_SK, MSG_FATAL, {sk, id, known->id});
    } else {
        /* One id, two nodes: the later one is the node of the id, as for
         * products. */
        geo *same_id = request_get_geo(r, id);
        geo *g = request_add_geo(r, id, sk, level, facility_type);
        if (level == 1) r->options->top_geo_sk = sk;
        if (same_id)
            log_detailed_message(r->error_handler, MSG_ID_OF_TWO_NODES, nullptr, g, nullptr, MSG_WARNING,
                                 {"GEO_ID", g->id, "T_GEOGRAPHY_DM", "GEO_HIER_SK", same_id->sk, sk});
    }
    free_text(r, id, ID_WIDTH);
}

void imp_geography_hierarchy(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key node_key = io_get_key(handle, info, 0);
    io_key parent_key = io_get_key(handle, info, 1);
    geo *node = imp_geo_named(r, node_key);
    /* 613 names its table first wherever else it is logged; the key alone
     * would land in the table's place of the one text the catalogue has. */
    if (!node) {
        log_message(r->error_handler, 613, MSG_FATAL, {"T_GEO_HIER_ASSOC_DM", io_key_shown(info, node_key).text});
        return;
    }
    geo *ancestor = imp_geo_named(r, parent_key);
    if (!ancestor) {
        log_message(r->error_handler, 613, MSG_FATAL, {"T_GEO_HIER_ASSOC_DM", io_key_shown(info, parent_key).text});
        return;
    }
    geo_add_parent(node, ancestor);
    geo_add_child(ancestor, node);
}

/* A product's attribute given again in PRODUCT_ATTRIBUTES: the later row
 * sets it anew, be it a SKU's size or vendor or another attribute. */
static void note_product_attr(io_table_info *info, int sk, int attr_sk, const char *values)
{
    char key[64];
    xpsstr(key, sizeof key, "PROD_HIER_SK %d, PROD_ATTR_SK %d", sk, attr_sk);
    io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
}

void imp_product_attr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key prod_key = io_get_key(handle, info, 0);
    /* A row whose attribute key names nothing gives no attribute, as a row
     * of a product this request does not know gives none. */
    io_key attr_key = io_get_key(handle, info, 1);
    if (!attr_key.names) return;
    int32_t attr_sk = attr_key.sk();
    char *value = io_get_name(handle, info, 2, r->pool);
    int is_std_size = io_get_whole(handle, info, 3);

    if (attr_ref_is(request_get_size_attribute(r), attr_sk)) {
        sku *k = imp_sku_named(r, prod_key);
        if (k) {
            /* A text that is not a whole number leaves the SKU without a
             * source size rather than with an invented one. */
            double real = 0.0;
            int64_t n = -1;
            wzrlchr(value, wzstlen(value), 0, &real, &n);
            sku_set_attr_src_size(k, n);
            if (is_std_size == 1) {
                sku_set_std_size(k, n);
                k->is_std_size = 1;
            } else {
                sku_translate_src_size_cd(k);
            }
            /* The size as a number, and whether it is the standard one. */
            char values[48];
            xpsstr(values, sizeof values, "%lld|%d", static_cast<long long>(n), is_std_size == 1);
            note_product_attr(info, k->product->sk, attr_sk, values);
        }
        free_text(r, value, ATTR_WIDTH);
        return;
    }
    wzstrup(value, wzstlen(value));
    if (attr_ref_is(request_get_vendor_attribute(r), attr_sk)) {
        sku *k = imp_sku_named(r, prod_key);
        if (k) {
            note_product_attr(info, k->product->sk, attr_sk, value);
            sku_set_vendor(k, value);
            return;
        }
    } else {
        product *p = imp_product_named(r, prod_key);
        if (p) {
            note_product_attr(info, p->sk, attr_sk, value);
            product_add_attribute(p, attr_sk, value);
            return;
        }
    }
    free_text(r, value, ATTR_WIDTH);
}

void imp_requested_product_attr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *log = r->error_handler;
    char *prod_id = io_get_id(handle, info, 0, IO_ID_PRODUCT, r->pool);
    char *name = io_get_name(handle, info, 1, r->pool);
    char *value = io_get_name(handle, info, 2, r->pool);
    int priority = io_get_whole(handle, info, 3);

    product *p = request_get_product(r, prod_id);
    style *st = nullptr;
    attr_ref attr;
    if (!p) {
        log_message(log, 409, MSG_FATAL, {"REQ_PROD_ATTR", io_id_shown(prod_id), "REQ_PROD_GEO"});
    } else if (product_get_level(p) != r->options->style_level) {
        log_detailed_message(log, 440, p, nullptr, nullptr, MSG_FATAL, {"REQ_PROD_ATTR", p->id});
    } else if (!(st = request_get_style(r, p))) {
        log_message(log, 416, MSG_FATAL, {"REQ_PROD_ATTR", prod_id});
    } else {
        wzstrup(name, wzstlen(name));
        wzstrup(value, wzstlen(value));
        attr = request_get_attr_ref(r, name);
        if (!attr.names) log_detailed_message(log, 489, p, nullptr, nullptr, MSG_WARNING, {name, p->id});
    }
    if (st && attr.names) {
        int32_t attr_sk = attr.sk();
        if (value[0] == 0) {
            /* No value given: the style's own, from the nearest node up
             * the hierarchy that has one. */
            free_text(r, value, ATTR_WIDTH);
            value = product_get_attribute_value(p, attr_sk);
            if (string_equals(value, "UNDEFINED")) {
                product *sp = style_get_product(st);
                log_detailed_message(log, 483, sp, nullptr, nullptr, MSG_WARNING, {name, sp->id});
            }
        }
        {
            /* A later row of the style's attribute replaces its entry. */
            char key[96];
            char values[64];
            xpsstr(key, sizeof key, "PROD_ID %s, PROD_ATTR_NM %s", prod_id, name);
            xpsstr(values, sizeof values, "%s|%d", value, priority);
            io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
        }
        /* The entry keeps the name and value texts. */
        style_add_attribute(st, attr_sk, name, value, priority);
    } else {
        free_text(r, name, ATTR_WIDTH);
        free_text(r, value, ATTR_WIDTH);
    }
    free_text(r, prod_id, ID_WIDTH);
}

void imp_profile_relevant_attr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key prod_key = io_get_key(handle, info, 0);
    io_key attr_key = io_get_key(handle, info, 1);
    int priority = io_get_whole(handle, info, 2);

    product *p = imp_product_named(r, prod_key);
    if (!p) return;
    int sk = p->sk;
    /* An attribute key that names nothing is a missing one, and so is 0,
     * a warehouse's "unknown" member, unless ATTRIBUTE_KEYS defines an
     * attribute keyed 0: the row then names it, as any other key. */
    int attr_sk = io_key_or(attr_key, 0);
    if (!attr_key.names || (attr_sk == 0 && !request_get_attr_nm_by_sk(r, 0))) {
        xpslog("ERROR: Error in table PROFILE_RELEVANT_ATTR.  ATTR_SK is missing.");
        return;
    }
    if (priority == 0) {
        xpslog("ERROR: Error in table PROFILE_RELEVANT_ATTR. PRIORITY is missing.");
        return;
    }
    style *st = request_get_style(r, p);
    if (!st) {
        log_message(r->error_handler, 608, MSG_FATAL, {"PROFILE_RELEVANT_ATTR", sk});
        return;
    }
    char *value = product_get_attribute_value(p, attr_sk);
    const char *name = request_get_attr_nm_by_sk(r, attr_sk);
    if (name && string_equals(value, "UNDEFINED")) {
        product *sp = style_get_product(st);
        log_detailed_message(r->error_handler, 483, sp, nullptr, nullptr, MSG_WARNING, {name, sp->id});
    }
    {
        /* The value is the product's own; only the priority can differ, and
         * the later row's stands. */
        char key[64];
        char values[16];
        xpsstr(key, sizeof key, "PROD_HIER_SK %d, PROD_ATTR_SK %d", sk, attr_sk);
        xpsstr(values, sizeof values, "%d", priority);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    style_add_attribute(st, attr_sk, nullptr, value, priority);
}

void imp_store_cat(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key geo_key = io_get_key(handle, info, 0);
    /* A category that names none puts the store in none. */
    io_key category_key = io_get_key(handle, info, 1);
    if (!category_key.names) return;
    int32_t category = category_key.sk();
    geo *g = imp_geo_named(r, geo_key);
    if (!g) return;
    store *s = request_get_store(r, g);
    if (!s) {
        log_message(r->error_handler, 610, MSG_FATAL, {"STORE_CATEGORY_MBR", g->sk});
        return;
    }
    store_add_store_cat(s, category);
}
