/*
 * The profile apply settings of the styles: how profile apply treats stock,
 * totals, geography totals and rounding. REQ_PROFILE_APPLY_SETTING holds the
 * request's own settings, PROFILE_APPLY_SETTING the standing defaults that
 * fill whatever the request left unset (-1). The request table is read
 * first, so its values beat any default.
 */
#include "base.h"
#include "data_loader_in.h"
#include "error_handler.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "style.h"

/* Our own number: a style-level product below a request row that stands
 * for no style. */
#define MSG_APPLY_SETTING_NOT_A_STYLE 380

enum { AS_PROD_HIER_SK, AS_ON_HAND, AS_ON_ORDER, AS_STORED, AS_ENFORCE_TOTAL, AS_ENFORCE_GEO, AS_ROUND_TYPE };
#define APPLY_SETTING_COLUMNS                                                                         \
    {"PROD_HIER_SK", "USE_ON_HAND_INV_FLG", "USE_ON_ORDER_INV_FLG", "USE_STORED_INV_FLG",             \
     "ENFORCE_TOTAL_QTY_FLG", "ENFORCE_GEO_QTY_FLG", "ROUND_TYPE"}

static const io_table_info imp_profile_apply_setting_template = {
    "REQ_PROFILE_APPLY_SETTING", 7, APPLY_SETTING_COLUMNS, imp_profile_apply_setting, {0}};
static const io_table_info imp_profile_apply_defaults_template = {
    "PROFILE_APPLY_SETTING", 7, APPLY_SETTING_COLUMNS, imp_profile_apply_defaults, {0}};

IO_TABLE_INFO_INIT(init_imp_profile_apply_setting, imp_profile_apply_setting_template)

IO_TABLE_INFO_INIT(init_imp_profile_apply_defaults, imp_profile_apply_defaults_template)

/* The six settings of a row, in column order. */
struct apply_settings {
    int v[6];
};

static int highest_valid(int column)
{
    switch (column) {
    case AS_ENFORCE_GEO:
        return 2;
    case AS_ROUND_TYPE:
        return 8;
    default:
        return 1;
    }
}

/* Reads and checks the six values; an invalid one becomes `replacement`
 * and is reported through `report` (column index and name). */
template <typename Report>
static apply_settings read_settings(zdl_table *handle, io_table_info *info, int replacement, Report report)
{
    apply_settings a;
    for (int c = AS_ON_HAND; c <= AS_ROUND_TYPE; ++c) {
        int32_t v;
        /* A value typed wrong is reported and replaced as one out of range is. */
        int valid = io_read_int(handle, info, c, &v) != IO_CELL_NOT_VALID;
        if (!valid || v < -1 || v > highest_valid(c)) {
            v = replacement;
            report(info->column_names[c]);
        }
        a.v[c - AS_ON_HAND] = v;
    }
    /* Stock that counts against the need also makes the carried stock
     * count, or the stock would be taken off twice over deliveries. */
    if (a.v[AS_ON_HAND - AS_ON_HAND] == 1 || a.v[AS_ON_ORDER - AS_ON_HAND] == 1) a.v[AS_STORED - AS_ON_HAND] = 1;
    return a;
}

/* A later request row of a product sets all six anew; a row that reaches
 * no style sets nothing. */
static void note_settings(io_table_info *info, int prod_sk, const apply_settings &a)
{
    char key[32];
    char values[96];
    xpsstr(key, sizeof key, "PROD_HIER_SK %d", prod_sk);
    xpsstr(values, sizeof values, "%d|%d|%d|%d|%d|%d", a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]);
    io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
}

/* Defaults fill only what is still unset, each setting on its own: of the
 * rows of a product that give a setting, the first one that fills it at a
 * style counts. A row that fills a setting nowhere (the request's own
 * settings gave it at every style the row reaches) gives no value of it,
 * nor does a later row of the product then; after a row that filled it, a
 * later one would have filled it in its stead, and is named. filled holds
 * one bit per setting, in column order. */
static void note_defaults(io_table_info *info, int prod_sk, const apply_settings &a, unsigned filled)
{
    for (int c = AS_ON_HAND; c <= AS_ROUND_TYPE; ++c) {
        int v = a.v[c - AS_ON_HAND];
        if (v == -1) continue;
        char key[64];
        xpsstr(key, sizeof key, "PROD_HIER_SK %d, %s", prod_sk, info->column_names[c]);
        char value[16];
        xpsstr(value, sizeof value, "%d", v);
        io_note_row_if_set(info, key, value, IO_FIRST_ROW_COUNTS, (filled >> (c - AS_ON_HAND)) & 1u);
    }
}

void imp_profile_apply_setting(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    io_key prod_key = io_get_key(handle, info, AS_PROD_HIER_SK);
    product *p = imp_product_named(r, prod_key);
    if (!p) {
        log_message(log, 612, MSG_FATAL, {"REQ_PROFILE_APPLY_SETTING", io_key_shown(info, prod_key).text});
        return;
    }
    apply_settings a = read_settings(handle, info, -1, [&](const char *column) {
        log_detailed_message(log, 163, p, nullptr, nullptr, MSG_WARNING, {column, "REQ_PROFILE_APPLY_SETTING", p->id});
    });
    int reached = 0;
    for (int32_t i = 0; i < p->children_size; ++i) {
        product *pc = GET_ARRAY_LIST(p->children, product *, i);
        if (product_get_level(pc) != o->style_level) continue;
        /* A style level that is also the SKU level makes nodes that stand
         * for SKUs, not styles. */
        style *st = o->sku_level == o->style_level ? nullptr : request_get_style(r, pc);
        if (!st) {
            /* A node at the style level that stands for no style: nothing
             * to set there, and the other styles of the row still are. */
            log_detailed_message(log, MSG_APPLY_SETTING_NOT_A_STYLE, pc, nullptr, nullptr, MSG_WARNING,
                                 {"REQ_PROFILE_APPLY_SETTING", pc->id, p->sk});
            continue;
        }
        style_set_options(st, a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]);
        reached = 1;
    }
    if (reached) note_settings(info, p->sk, a);
}

void imp_profile_apply_defaults(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    apply_settings a = read_settings(handle, info, 0, [&](const char *column) {
        log_message(log, 171, MSG_WARNING, {column, "PROFILE_APPLY_SETTING", 0});
    });
    /* The defaults are shared across requests: a product this request does
     * not know is none of its business. */
    io_key prod_key = io_get_key(handle, info, AS_PROD_HIER_SK);
    product *p = imp_product_named(r, prod_key);
    if (!p) return;
    unsigned filled = 0;
    for (int32_t i = 0; i < p->children_size; ++i) {
        product *pc = GET_ARRAY_LIST(p->children, product *, i);
        if (product_get_level(pc) != o->style_level) continue;
        style *st = o->sku_level == o->style_level ? nullptr : request_get_style(r, pc);
        if (!st) break;
        /* Only what is still unset: the request's own values and earlier
         * default rows stand. */
        unsigned unset = (style_get_on_hand_flg(st) == -1 ? 1u : 0u) | (style_get_on_order_flg(st) == -1 ? 2u : 0u) |
                         (style_get_stored_flg(st) == -1 ? 4u : 0u) | (style_get_enforce_total(st) == -1 ? 8u : 0u) |
                         (style_get_enforce_geo(st) == -1 ? 16u : 0u) | (style_get_round_type(st) == -1 ? 32u : 0u);
        if (unset & 1u) style_set_on_hand_flg(st, a.v[0]);
        if (unset & 2u) style_set_on_order_flg(st, a.v[1]);
        if (unset & 4u) style_set_stored_flg(st, a.v[2]);
        if (unset & 8u) style_set_enforce_total(st, a.v[3]);
        if (unset & 16u) style_set_enforce_geo(st, a.v[4]);
        if (unset & 32u) style_set_round_type(st, a.v[5]);
        filled |= unset;
    }
    note_defaults(info, p->sk, a, filled);
}
