/*
 * Store-level demand: the store-style deliveries with their limits and
 * summary needs (REQ_PROD_GEO), the sizes each of them requests
 * (REQ_PROD_SIZE), SKU needs given directly (REQ_STORE_SIZE_NEED), stock on
 * hand and on order (REQ_INVENTORY, or INVENTORY_FACT and FUTURE_RECEIPTS),
 * and the SKU lists that every later step walks.
 */
#include <cmath>
#include <cstring>

#include "base.h"
#include "data_loader_in.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

/* Our own numbers for input faults that would otherwise end the run
 * through an internal check or count a missing value as a number. */
#define MSG_STOCK_UNITS_NOT_USABLE 352
#define MSG_STORE_LEVEL_NOT_A_STORE 353

/* The first need that rounding cannot seat and no plan can count: 2^31 units. */
#define STYLE_NEED_LIMIT 2147483648.0

/* Identifies which inventory table found a SKU without a style (614). */
enum { CHECK_INVENTORY = 1, CHECK_INVENTORY_FACT = 2, CHECK_FUTURE_RECEIPTS = 3 };

#define ID_WIDTH IO_ID_LENGTH

/* A store size need below 0. */
#define MSG_NEGATIVE_SIZE_NEED 369

/* A store-SKU need this small counts as none. */
#define NEED_EPSILON 1e-7

static void free_text(request *r, char *text)
{
    BASE_FREE(r->pool, text, static_cast<uint64_t>(ID_WIDTH) + 1);
}

static const io_table_info imp_prod_geo_template = {
    "REQ_PROD_GEO",
    6,
    {"DELIVERY_ID", "PROD_HIER_SK", "GEO_HIER_SK", "STORE_SUMMARY_NEED_QTY", "STORE_ORDER_MIN", "STORE_ORDER_MAX"},
    imp_prod_geo,
    {0}};
static const io_table_info imp_req_prod_size_template = {
    "REQ_PROD_SIZE", 4, {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SRC_SIZE_CD"}, imp_req_prod_size, {0}};
static const io_table_info imp_store_size_need_template = {
    "REQ_STORE_SIZE_NEED",
    6,
    {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SRC_SIZE_CD", "SKU_PROD_ID", "SIZE_NEED_QTY"},
    imp_store_size_need,
    {0}};
static const io_table_info imp_inventory_template = {
    "REQ_INVENTORY", 4, {"PROD_ID", "GEO_ID", "RECEIPT_DT", "UNITS"}, imp_inventory, {0}};
static const io_table_info imp_inventory_fact_template = {
    "INVENTORY_FACT", 3, {"PROD_HIER_SK", "GEO_HIER_SK", "CLOSE_INV_UNITS"}, imp_inventory_fact, {0}};
static const io_table_info imp_future_receipts_template = {
    "FUTURE_RECEIPTS",
    4,
    {"PROD_HIER_SK", "GEO_HIER_SK", "RECEIPT_DT", "RECEIPT_UNITS"},
    imp_future_receipts,
    {0}};

IO_TABLE_INFO_INIT(init_imp_prod_geo, imp_prod_geo_template)
IO_TABLE_INFO_INIT(init_imp_req_prod_size, imp_req_prod_size_template)

/* The ids of the last REQ_STORE_SIZE_NEED row that passed every check up
 * to its store-style delivery, and what they resolved to. Rows come
 * grouped by delivery, store and style, one per size, so most rows repeat
 * all three ids; the resolutions hop between the stores' records, and
 * redoing them row by row costs more than the rest of the row. Nothing the
 * table does adds or moves a delivery, a style-level product, a geography,
 * a store delivery or a store-style delivery, so ids that once resolved
 * resolve the same way for the rest of the table. Only a success is kept:
 * a row that fails takes the full path and logs as it always has. */
struct need_row_ids {
    int32_t valid;
    int32_t delivery_id;
    char prod_id[ID_WIDTH + 1];
    char geo_id[ID_WIDTH + 1];
    delivery *d;
    product *p;
    geo *g;
    store *s;
    style *st;
    store_delivery *sd;
    store_style_delivery *ssd;
};

/* The SKU a style's size resolved to, with the SKU id the row gave (empty
 * for none) and the product that id named. The same sizes of the same
 * styles come back store after store. Once found, the answer stays: the
 * size translations are fixed, a size's SKU is the same or the virtual SKU
 * made for it the first time, and an input product's id keeps naming it.
 * Only a virtual SKU's own node changes its id, so a row naming one is
 * never kept. Two entries to a set, the newer first: an entry pushed out
 * costs a full lookup, never a wrong answer. */
struct need_sku_memo {
    style *st;
    int64_t size_cd;
    product *sku_p;
    sku *k;
    char sku_prod_id[ID_WIDTH + 1];
};
#define NEED_SKU_MEMO_SETS 2048

/* Both, for one import of the table: made from the pool with its first row
 * (so every import starts with nothing remembered: the records of an
 * earlier run are gone) and kept in the table's descriptor copy. */
struct need_rows_memo {
    need_row_ids last;
    need_sku_memo skus[NEED_SKU_MEMO_SETS][2];
};

static need_rows_memo *need_rows_memo_of(request *r, io_table_info *info)
{
    if (!info->scratch) info->scratch = BASE_NEW(r->pool, need_rows_memo);
    return static_cast<need_rows_memo *>(info->scratch);
}

void end_imp_store_size_need(request *r, io_table_info *info)
{
    if (info->scratch) BASE_FREE(r->pool, info->scratch, sizeof(need_rows_memo));
    info->scratch = nullptr;
}

static need_sku_memo *need_sku_set(need_rows_memo *memo, const style *st, int64_t size_cd)
{
    /* Serials and size codes come in strides; a full mix spreads them. */
    uint64_t key = (static_cast<uint64_t>(st->serial) << 32) ^ static_cast<uint64_t>(size_cd);
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 27;
    key *= 0x94D049BB133111EBull;
    key ^= key >> 31;
    return memo->skus[key & (NEED_SKU_MEMO_SETS - 1)];
}

/* The entry of this style, size and SKU id, or null. */
static need_sku_memo *need_sku_find(need_rows_memo *memo, const style *st, int64_t size_cd,
                                    const char *sku_prod_id)
{
    need_sku_memo *set = need_sku_set(memo, st, size_cd);
    for (int i = 0; i < 2; ++i) {
        need_sku_memo *m = &set[i];
        if (m->st == st && m->size_cd == size_cd && std::strcmp(m->sku_prod_id, sku_prod_id) == 0) return m;
    }
    return nullptr;
}

IO_TABLE_INFO_INIT(init_imp_store_size_need, imp_store_size_need_template)
IO_TABLE_INFO_INIT(init_imp_inventory, imp_inventory_template)
IO_TABLE_INFO_INIT(init_imp_inventory_fact, imp_inventory_fact_template)
IO_TABLE_INFO_INIT(init_imp_future_receipts, imp_future_receipts_template)

static int is_apply_type(int req_type)
{
    return req_type == REQ_LKD || req_type == REQ_LDO || req_type == REQ_LDRO || req_type == REQ_LDR;
}

/* ---- REQ_PROD_GEO ---- */

void imp_prod_geo(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, 0);
    io_key prod_key = io_get_key(handle, info, 1);
    io_key geo_key = io_get_key(handle, info, 2);
    double need;
    int need_valid = io_read_double(handle, info, 3, &need) != IO_CELL_NOT_VALID;
    int32_t order_min, order_max;
    int min_valid = io_read_count(handle, info, 4, &order_min) != IO_CELL_NOT_VALID;
    int max_valid = io_read_count(handle, info, 5, &order_max) != IO_CELL_NOT_VALID;
    if (std::isnan(need)) need = -1.0;

    delivery *d = imp_delivery_named(r, delivery_key);
    if (!d) {
        log_message(log, 419, MSG_FATAL, {"REQ_PROD_GEO", io_key_shown(info, delivery_key).text});
        return;
    }
    product *p = imp_product_named(r, prod_key);
    if (!p) {
        log_message(log, 612, MSG_FATAL, {"REQ_PROD_GEO", io_key_shown(info, prod_key).text});
        return;
    }
    geo *g = imp_geo_named(r, geo_key);
    if (!g) {
        log_message(log, 613, MSG_FATAL, {"REQ_PROD_GEO", io_key_shown(info, geo_key).text});
        return;
    }

    if (o->run_opt || o->run_rec) {
        /* A limit typed wrong, or beyond what a count holds, is no limit,
         * as one below -1 is. */
        if (order_min < -1 || !min_valid) {
            order_min = -1;
            log_detailed_message(log, 161, p, g, d, MSG_WARNING,
                                 {"STORE_ORDER_MIN", "REQ_PROD_GEO", p->id, g->id, d->id});
        }
        if (order_max < -1 || !max_valid) {
            order_max = -1;
            log_detailed_message(log, 161, p, g, d, MSG_WARNING,
                                 {"STORE_ORDER_MAX", "REQ_PROD_GEO", p->id, g->id, d->id});
        }
        if (order_max != -1 && order_max < order_min) {
            log_detailed_message(log, 472, p, g, d, MSG_FATAL, {g->id, p->id, d->id});
            return;
        }
    }
    if (o->run_lkd) {
        /* Profile apply spreads this need over sizes, and rounding seats it
         * in 32-bit units: a larger one, or text, would be planned as a
         * number nobody gave. Apply alone has no use either for a missing
         * need (it reads -1.0) or a negative one; the types that go on to
         * plan just plan nothing there. */
        int apply_only = !o->run_opt && !o->run_rec;
        if (need >= STYLE_NEED_LIMIT || !need_valid || (apply_only && need < 0.0)) {
            log_detailed_message(log, 167, p, g, d, MSG_FATAL,
                                 {"STORE_SUMMARY_NEED_QTY", "REQ_PROD_GEO", p->id, g->id, d->id});
            return;
        }
    }
    if (o->run_ldo) {
        if (order_min != -1 && order_min > need)
            log_detailed_message(log, 500, p, g, d, MSG_WARNING, {p->id, g->id, d->id});
        if (order_max != -1 && order_max < need)
            log_detailed_message(log, 500, p, g, d, MSG_WARNING, {p->id, g->id, d->id});
    }
    if (is_apply_type(r->req_type)) {
        if (product_get_level(p) != o->style_level) {
            log_detailed_message(log, 402, p, g, d, MSG_FATAL, {o->style_level, p->id});
            return;
        }
        if (geo_get_level(g) != o->store_level) {
            log_detailed_message(log, 403, p, g, d, MSG_FATAL, {o->store_level, g->id});
            return;
        }
    }
    int reached = 0;
    for (int32_t i = 0; i < p->children_size; ++i) {
        product *pc = GET_ARRAY_LIST(p->children, product *, i);
        if (product_get_level(pc) != o->style_level) continue;
        style *st = request_get_style(r, pc);
        ZDL_ASSERT(st != 0);
        for (int32_t j = 0; j < g->children_size; ++j) {
            geo *gc = GET_ARRAY_LIST(g->children, geo *, j);
            if (geo_get_level(gc) != o->store_level) continue;
            store *s = request_get_store(r, gc);
            if (!s) {
                /* A store level that is also the top level makes a node
                 * that stands for no store; no store-level record can
                 * hang on it. */
                log_detailed_message(log, MSG_STORE_LEVEL_NOT_A_STORE, p, gc, d, MSG_FATAL,
                                     {"REQ_PROD_GEO", gc->id, o->store_level});
                continue;
            }
            store_style *ss = store_add_style(s, st);
            store_style_delivery *ssd = store_style_get_delivery(ss, d);
            if (!ssd) ssd = store_style_add_delivery(ss, d);
            if (o->run_lkd) store_style_delivery_set_need(ssd, need);
            store_style_delivery_set_minmax(ssd, order_min, order_max);
            store_style_delivery_set_minmax_adj_mismatch(ssd, order_min, order_max);
            store_delivery *sd = store_add_delivery(s, d);
            store_deliv_add_style(sd, ssd);
            if (!style_get_delivery(st, d)) style_add_delivery(st, d);
            reached = 1;
        }
    }
    if (reached) {
        /* A later row of the style, store and delivery sets its need and
         * limits anew; they differ only where the request uses them (the
         * need where profiles are applied, the limits where it plans). A
         * row that reaches no style at a store sets nothing. */
        const int32_t key[] = {d->id, p->sk, g->sk};
        const int limits = o->run_opt || o->run_rec;
        const double values[] = {o->run_lkd ? need : 0.0, limits ? static_cast<double>(order_min) : 0.0,
                                 limits ? static_cast<double>(order_max) : 0.0};
        io_note_row_numbers(info, "DELIVERY_ID %d, PROD_HIER_SK %d, GEO_HIER_SK %d", key, 3, values, 3,
                            IO_LAST_ROW_COUNTS);
    }
}

/* ---- REQ_PROD_SIZE ---- */

void imp_req_prod_size(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, 0);
    char *prod_id = io_get_id(handle, info, 1, IO_ID_PRODUCT, r->pool);
    char *geo_id = io_get_id(handle, info, 2, IO_ID_PLACE, r->pool);
    io_key64 size_key = io_get_code64(handle, info, 3);
    int64_t size_cd = io_key_or(size_key, int64_t{-1}); /* an empty size is "none" */

    delivery *d = imp_delivery_named(r, delivery_key);
    product *p = nullptr;
    geo *g = nullptr;
    if (!d) {
        log_message(log, 419, MSG_FATAL, {"REQ_PROD_SIZE", io_key_shown(info, delivery_key).text});
    } else if (!(p = request_get_product(r, prod_id))) {
        log_detailed_message(log, 405, nullptr, nullptr, d, MSG_FATAL, {"REQ_PROD_SIZE", io_id_shown(prod_id)});
    } else if (!(g = request_get_geo(r, geo_id))) {
        log_detailed_message(log, 412, p, nullptr, d, MSG_FATAL, {"REQ_PROD_SIZE", io_id_shown(geo_id)});
    } else if (product_get_level(p) == o->sku_level) {
        log_detailed_message(log, 416, p, g, d, MSG_FATAL, {"REQ_PROD_SIZE", p->id});
        g = nullptr;
    }
    free_text(r, prod_id);
    free_text(r, geo_id);
    if (!g) return;
    /* A size typed wrong requests none: read as -1, "none", it would reach
     * a SKU that has no size. An empty one is "none". */
    if (io_key_typed_wrong(size_key)) return;

    int prod_level = product_get_level(p);
    int geo_level = geo_get_level(g);
    for (int32_t i = 0; i < p->children_size; ++i) {
        product *pc = GET_ARRAY_LIST(p->children, product *, i);
        if (product_get_level(pc) != o->style_level) continue;
        style *st = request_get_style(r, pc);
        if (!st) continue;
        for (int32_t j = 0; j < g->children_size; ++j) {
            geo *gc = GET_ARRAY_LIST(g->children, geo *, j);
            if (geo_get_level(gc) != o->store_level) continue;
            /* REQ_PROD_GEO makes the store-style deliveries; sizes for a
             * pair it did not name have nothing to attach to. */
            store *s = request_get_store(r, gc);
            if (!s) continue;
            store_style *ss = store_get_style(s, st);
            if (!ss || !store_get_delivery(s, d)) continue;
            store_style_delivery *ssd = store_style_get_delivery(ss, d);
            if (!ssd) continue;
            /* The most specific rows win: the product level first, then
             * the geography level; rows of equal levels add up. */
            int more_specific = prod_level > ssd->requested_size_prod_lvl ||
                                (prod_level == ssd->requested_size_prod_lvl &&
                                 geo_level > ssd->requested_size_geo_lvl);
            if (more_specific) {
                ssd->requested_sizes_size = 0;
                store_style_delivery_add_requested_size(ssd, size_cd);
                ssd->requested_size_prod_lvl = prod_level;
                ssd->requested_size_geo_lvl = geo_level;
            } else if (prod_level == ssd->requested_size_prod_lvl && geo_level == ssd->requested_size_geo_lvl) {
                store_style_delivery_add_requested_size(ssd, size_cd);
            }
        }
    }
}

/* ---- REQ_STORE_SIZE_NEED ---- */

/* Writes "<style id> size <code>" into the virtual SKU's id, within the
 * room its buffer is known to have. */
void imp_rename_virtual_sku(sku *k, style *st, int64_t size_cd)
{
    request *r = k->request;
    product *node = k->product;
    char *id = node->id;
    /* The id map keys the node by this very buffer: take the entry out
     * before the text changes and put it back under the new text, unless
     * an input product already holds that id. */
    int mapped = GET_HASH_MAP(r->products_by_id, id) == node;
    if (mapped) REMOVE_HASH_MAP(r->products_by_id, id);
    int64_t room = wzstlen(id) + 1;
    if (room < PRODUCT_ID_LENGTH + 1) room = PRODUCT_ID_LENGTH + 1;
    xpsstr(id, static_cast<uint64_t>(room), "%s size %lld", style_get_prod_id(st), static_cast<long long>(size_cd));
    if (mapped && !GET_HASH_MAP(r->products_by_id, id)) ADD_HASH_MAP(r->products_by_id, id, node);
}

/* Registers the store-SKU delivery with the store delivery and the
 * store-style delivery, and points it at the latter. */
static void attach_store_sku_delivery(store_delivery *sd, store_style_delivery *ssd, store_sku_delivery *sskud)
{
    store_deliv_add_sku(sd, sskud);
    store_style_delivery_add_sku(ssd, sskud);
    sskud->store_style_delivery = ssd;
}

static void log_skus_of_style(style *st)
{
    xpslog("DEBUG: SKUs for Style %s:", style_get_prod_id(st));
    for (int32_t i = 0; i < st->actual_skus_size; ++i) sku_dump_debug(GET_ARRAY_LIST(st->actual_skus, sku *, i));
}

/* The SKU of the row's size, checked against SKU_PROD_ID when given; null
 * after a fatal message. */
static sku *find_sku_of_size(request *r, io_table_info *info, style *st, product *p, geo *g, delivery *d,
                             io_key64 size_key, product *sku_p, const char *sku_prod_id)
{
    options *o = r->options;
    error_handler *log = r->error_handler;
    int64_t size_cd = io_key_or(size_key, int64_t{-1}); /* an empty size is "none" */
    sku *k;
    /* A size typed wrong names no size: read as -1, "none", it would
     * reach a SKU that has no size. It meets what a size no SKU has
     * meets: no translation (687) and no SKU. */
    if (io_key_typed_wrong(size_key)) {
        io_shown shown = io_key_shown(info, size_key);
        if (o->use_std_size_cd == 0)
            log_detailed_message(log, 687, st->product, nullptr, nullptr, MSG_FATAL,
                                 {shown.text, style_get_prod_id(st)});
        log_detailed_message(log, o->use_std_size_cd == 0 ? 432 : 686, p, g, d, MSG_FATAL,
                             {shown.text, p->id, d->id, o->src_size_attr});
        if (o->use_std_size_cd == 0) log_skus_of_style(st);
        return nullptr;
    }
    if (o->use_std_size_cd == 0) {
        k = style_get_sku_by_src_size(st, size_cd);
        if (!k) {
            log_detailed_message(log, 432, p, g, d, MSG_FATAL,
                                 {static_cast<long long>(size_cd), p->id, d->id, o->src_size_attr});
            log_skus_of_style(st);
            return nullptr;
        }
        sku_set_req_src_size(k, size_cd);
        if (sku_p) {
            int64_t attr_std = request_get_size_translation(r, sku_p, k->attr_src_size_cd);
            int64_t row_std = request_get_size_translation(r, sku_p, size_cd);
            if (attr_std != row_std) {
                log_detailed_message(log, 522, p, g, d, MSG_FATAL,
                                     {static_cast<long long>(size_cd), sku_prod_id, static_cast<long long>(row_std),
                                      static_cast<long long>(attr_std)});
                return nullptr;
            }
        }
        return k;
    }
    k = style_get_sku_by_std_size(st, size_cd, 0);
    if (!k) {
        log_detailed_message(log, 686, p, g, d, MSG_FATAL,
                             {static_cast<long long>(size_cd), p->id, d->id, o->src_size_attr});
        return nullptr;
    }
    sku_set_req_src_size(k, size_cd);
    if (sku_p && k->is_std_size == 0) {
        int64_t translated = request_get_size_translation(r, sku_p, k->attr_src_size_cd);
        if (translated != size_cd) {
            log_detailed_message(log, 522, p, g, d, MSG_FATAL,
                                 {static_cast<long long>(size_cd), sku_prod_id, static_cast<long long>(size_cd),
                                  static_cast<long long>(translated)});
            return nullptr;
        }
    }
    return k;
}

/* find_sku_of_size through the memo of earlier rows. */
static sku *sku_of_size(request *r, io_table_info *info, need_rows_memo *memo, style *st, product *p, geo *g,
                        delivery *d, io_key64 size_key, product *sku_p, const char *sku_prod_id)
{
    int64_t size_cd = io_key_or(size_key, int64_t{-1}); /* an empty size is "none" */
    need_sku_memo *m = io_key_typed_wrong(size_key) ? nullptr : need_sku_find(memo, st, size_cd, sku_prod_id);
    if (m && m->sku_p == sku_p) {
        sku_set_req_src_size(m->k, size_cd);
        return m->k;
    }
    sku *k = find_sku_of_size(r, info, st, p, g, d, size_key, sku_p, sku_prod_id);
    if (!k) return nullptr;
    sku *named = sku_p ? request_get_sku(r, sku_p) : nullptr;
    size_t length = std::strlen(sku_prod_id);
    if ((named && named->is_virtual_sku) || length > ID_WIDTH) return k;
    need_sku_memo *set = need_sku_set(memo, st, size_cd);
    set[1] = set[0];
    m = &set[0];
    m->st = st;
    m->size_cd = size_cd;
    m->sku_p = sku_p;
    m->k = k;
    std::memcpy(m->sku_prod_id, sku_prod_id, length + 1);
    return k;
}

void imp_store_size_need(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, 0);
    /* The texts live no longer than the row. */
    char prod_id[ID_WIDTH + 1];
    char geo_id[ID_WIDTH + 1];
    char sku_prod_id[ID_WIDTH + 1];
    io_read_id(handle, info, 1, IO_ID_PRODUCT, prod_id);
    io_read_id(handle, info, 2, IO_ID_PLACE, geo_id);
    io_key64 size_key = io_get_code64(handle, info, 3);
    int64_t size_cd = io_key_or(size_key, int64_t{-1}); /* an empty size is "none" */
    io_read_id(handle, info, 4, IO_ID_PRODUCT, sku_prod_id);
    double qty = io_get_double(handle, info, 5);

    /* A missing quantity is no need at all, and one typed wrong, endless or
     * beyond the 32-bit units that plans count in cannot be planned; none
     * may reach the sums below. */
    if (!std::isfinite(qty) || qty >= STYLE_NEED_LIMIT) {
        log_message(log, 470, MSG_FATAL,
                    {io_id_shown(prod_id), io_id_shown(geo_id), io_key_shown(info, delivery_key).text});
        return;
    }

    need_rows_memo *memo = need_rows_memo_of(r, info);
    need_row_ids *last = &memo->last;
    /* A delivery id that names nothing never matches the last row's, even
     * when that row's delivery is keyed -1. */
    int known = last->valid && io_key_is(delivery_key, last->delivery_id) &&
                std::strcmp(last->prod_id, prod_id) == 0 &&
                std::strcmp(last->geo_id, geo_id) == 0;
    delivery *d;
    product *p;
    geo *g;
    store *s;
    style *st;
    product *sku_p;
    sku *k = nullptr;
    if (known) {
        /* The checks of the row's own ids passed for these ids before;
         * those of the SKU id come in the same order as below, unless a
         * row of the same style, size and SKU id passed them all. */
        d = last->d;
        p = last->p;
        g = last->g;
        s = last->s;
        st = last->st;
        need_sku_memo *m = io_key_typed_wrong(size_key) ? nullptr : need_sku_find(memo, st, size_cd, sku_prod_id);
        if (m) {
            sku_p = m->sku_p;
            k = m->k;
            sku_set_req_src_size(k, size_cd);
        } else {
            sku_p = sku_prod_id[0] ? request_get_product(r, sku_prod_id) : nullptr;
        }
        if (sku_prod_id[0] && !sku_p) {
            log_message(log, 521, MSG_FATAL, {"REQ_STORE_SIZE_NEED", sku_prod_id});
            return;
        }
        if (sku_p && product_get_level(sku_p) != o->sku_level) {
            log_detailed_message(log, 521, sku_p, g, d, MSG_FATAL, {"REQ_STORE_SIZE_NEED", sku_prod_id});
            return;
        }
    } else {
        /* Ids the last applied row shared with this one resolve as they
         * did then; the checks below still run on what they give. */
        int same_delivery = last->valid && io_key_is(delivery_key, last->delivery_id);
        /* An empty SKU_PROD_ID is not given, by the table's own rule (the
         * results write a virtual SKU's so): the size alone finds the SKU.
         * It names no product, as no empty id does. */
        sku_p = sku_prod_id[0] ? request_get_product(r, sku_prod_id) : nullptr;
        d = same_delivery ? last->d : imp_delivery_named(r, delivery_key);
        if (!d) {
            log_message(log, 419, MSG_FATAL, {"REQ_STORE_SIZE_NEED", io_key_shown(info, delivery_key).text});
            return;
        }
        p = last->valid && std::strcmp(last->prod_id, prod_id) == 0 ? last->p : request_get_product(r, prod_id);
        g = last->valid && std::strcmp(last->geo_id, geo_id) == 0 ? last->g : request_get_geo(r, geo_id);
        if (!p) {
            log_message(log, 416, MSG_FATAL, {"REQ_STORE_SIZE_NEED", io_id_shown(prod_id)});
            return;
        }
        if (!g) {
            log_message(log, 520, MSG_FATAL, {"REQ_STORE_SIZE_NEED", io_id_shown(geo_id)});
            return;
        }
        if (sku_prod_id[0] && !sku_p) {
            log_message(log, 521, MSG_FATAL, {"REQ_STORE_SIZE_NEED", sku_prod_id});
            return;
        }
        if (product_get_level(p) != o->style_level) {
            log_detailed_message(log, 416, p, g, d, MSG_FATAL, {"REQ_STORE_SIZE_NEED", prod_id});
            return;
        }
        if (sku_p && product_get_level(sku_p) != o->sku_level) {
            log_detailed_message(log, 521, sku_p, g, d, MSG_FATAL, {"REQ_STORE_SIZE_NEED", sku_prod_id});
            return;
        }
        s = geo_get_level(g) == o->store_level ? request_get_store(r, g) : nullptr;
        if (!s) {
            log_detailed_message(log, 520, p, g, d, MSG_FATAL, {"REQ_STORE_SIZE_NEED", geo_id});
            return;
        }
        st = request_get_style(r, p);
        if (!st) {
            log_detailed_message(log, 416, p, g, d, MSG_FATAL, {"REQ_STORE_SIZE_NEED", prod_id});
            return;
        }
    }

    if (!k) k = sku_of_size(r, info, memo, st, p, g, d, size_key, sku_p, sku_prod_id);
    if (!k) return;

    store_sku *ssku = store_add_sku(s, k);
    ZDL_ASSERT(ssku != 0);
    store_delivery *sd;
    store_style_delivery *ssd;
    if (known) {
        sd = last->sd;
        ssd = last->ssd;
    } else {
        sd = last->valid && last->s == s && last->d == d ? last->sd : store_get_delivery(s, d);
        if (!sd) {
            log_message(log, 523, MSG_FATAL, {"REQ_STORE_SIZE_NEED", geo_id, prod_id, d->id});
            return;
        }
        store_style *ss = store_get_style(s, st);
        ssd = ss ? store_style_get_delivery(ss, d) : nullptr;
        if (!ssd) {
            log_message(log, 524, MSG_FATAL, {"REQ_STORE_SIZE_NEED", geo_id, prod_id, d->id});
            return;
        }
        if (!style_get_delivery(st, d)) style_add_delivery(st, d);

        last->valid = 1;
        last->delivery_id = d->id;
        std::memcpy(last->prod_id, prod_id, sizeof prod_id);
        std::memcpy(last->geo_id, geo_id, sizeof geo_id);
        last->d = d;
        last->p = p;
        last->g = g;
        last->s = s;
        last->st = st;
        last->sd = sd;
        last->ssd = ssd;
    }

    /* A store is never sent less than nothing: a need below 0 is planned
     * as none, and the results count the gap to it as over. */
    if (qty < 0.0)
        log_detailed_message(log, MSG_NEGATIVE_SIZE_NEED, p, g, d, MSG_WARNING,
                             {p->id, io_key_shown(info, size_key).text, g->id, d->id, qty});

    store_sku_delivery *sskud = store_sku_get_delivery(ssku, d);
    if (!sskud) {
        sskud = store_sku_add_delivery(ssku, d);
        store_sku_deliv_set_need(sskud, qty);
    } else {
        double old_need = store_sku_deliv_get_need(sskud);
        if (old_need > 0.0)
            log_detailed_message(log, 641, p, g, d, MSG_WARNING,
                                 {p->id, static_cast<long long>(k->std_size_cd), g->id, d->id,
                                  static_cast<long long>(k->req_src_size_cd)});
        store_sku_deliv_set_need(sskud, old_need + qty);
    }
    double sku_need = store_sku_deliv_get_need(sskud);
    store_sku_deliv_set_requested(sskud, sku_need >= NEED_EPSILON || o->allow_units_for_zero_need != 0);
    attach_store_sku_delivery(sd, ssd, sskud);

    if (qty > 0.0) store_style_delivery_set_need(ssd, store_style_delivery_get_need(ssd) + qty);
    store_style_delivery_set_requested(
        ssd, o->allow_units_for_zero_need != 0 || store_style_delivery_get_need(ssd) > NEED_EPSILON);

    if (k->is_virtual_sku) {
        imp_rename_virtual_sku(k, st, size_cd);
        for (int32_t i = 0; i < k->actual_skus_size; ++i) {
            sku *a = GET_ARRAY_LIST(k->actual_skus, sku *, i);
            store_sku *ssa = store_add_sku(s, a);
            ZDL_ASSERT(ssa != 0);
            store_sku_delivery *sa = store_sku_get_delivery(ssa, d);
            if (!sa) sa = store_sku_add_delivery(ssa, d);
            ZDL_ASSERT(sa != 0);
            attach_store_sku_delivery(sd, ssd, sa);
        }
    }
}

/* ---- stock ---- */

/* Stock counts whole units, truncated toward zero; a count a hair from
 * whole (56.99999999999999 from 0.57 * 100) is that whole count, not one
 * less. A missing or unusable cell gives 0 and a warning naming the row:
 * counted as a number it would book stock nobody reported. */
static int stock_units(request *r, double units, const char *table, const char *column, product *p, geo *g,
                       int32_t *out)
{
    if (std::isfinite(units)) io_whole_number(units, &units);
    if (!std::isfinite(units) || units >= 2147483648.0 || units <= -2147483649.0) {
        log_detailed_message(r->error_handler, MSG_STOCK_UNITS_NOT_USABLE, p, g, nullptr, MSG_WARNING,
                             {column, table, p->id, g->id});
        return 0;
    }
    *out = static_cast<int32_t>(units);
    return 1;
}

/* From `from` on in date order, the first delivery at which the store SKU
 * has a record; null when none has. */
static store_sku_delivery *first_store_sku_delivery_from(request *r, store_sku *ssku, delivery *from)
{
    for (delivery *d = from; d; d = request_get_next_delivery(r, d)) {
        store_sku_delivery *sskud = store_sku_get_delivery(ssku, d);
        if (sskud) return sskud;
    }
    return nullptr;
}

/* The SKU that carries the stock: the virtual SKU when the row's SKU has one. */
static sku *stock_sku(sku *k) { return k->virtual_sku ? k->virtual_sku : k; }

void imp_inventory(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *log = r->error_handler;
    char *prod_id = io_get_id(handle, info, 0, IO_ID_PRODUCT, r->pool);
    char *geo_id = io_get_id(handle, info, 1, IO_ID_PLACE, r->pool);
    int receipt_dt = io_get_whole(handle, info, 2);
    double units_value = io_get_double(handle, info, 3);
    product *p = request_get_product(r, prod_id);
    geo *g = request_get_geo(r, geo_id);
    free_text(r, prod_id);
    free_text(r, geo_id);
    if (!p || !g) return;

    sku *row_sku = request_get_sku(r, p);
    if (!row_sku) {
        log_detailed_message(log, 173, p, g, nullptr, MSG_FATAL, {"REQ_INVENTORY", p->id, g->id});
        return;
    }
    sku *k = stock_sku(row_sku);
    style *st = sku_get_style(k);
    if (!st) {
        log_message(log, 614, MSG_FATAL, {CHECK_INVENTORY});
        return;
    }
    store *s = request_get_store(r, g);
    if (!s) {
        log_detailed_message(log, 468, p, g, nullptr, MSG_FATAL, {"REQ_INVENTORY", g->id});
        return;
    }
    store_sku *ssku = store_get_sku(s, k);
    if (!ssku) return;
    int32_t units = 0;
    if (!stock_units(r, units_value, "REQ_INVENTORY", "UNITS", p, g, &units)) return;

    delivery *first = request_get_first_delivery(r);
    if (!first) return;
    int on_order = receipt_dt > first->date;
    delivery *from = on_order ? request_get_next_delivery_by_date(r, receipt_dt) : first;
    store_sku_delivery *sskud = first_store_sku_delivery_from(r, ssku, from);
    if (!sskud) return;

    if (on_order) {
        store_sku_deliv_set_on_order_amt(sskud, units);
        if (style_get_on_order_flg(st) == 0 || style_get_on_order_flg(st) == -1) {
            style_set_on_order_flg(st, 1);
            style_set_stored_flg(st, 1);
            log_detailed_message(log, 623, p, nullptr, nullptr, MSG_WARNING, {"USE_ON_ORDER_INV_FLG"});
        }
    } else {
        store_sku_deliv_set_on_hand_amt(sskud, units);
        if (style_get_on_hand_flg(st) == 0 || style_get_on_hand_flg(st) == -1) {
            style_set_on_hand_flg(st, 1);
            style_set_stored_flg(st, 1);
            log_detailed_message(log, 623, p, nullptr, nullptr, MSG_WARNING, {"USE_ON_HAND_INV_FLG"});
        }
    }
}

/* The store SKU of an INVENTORY_FACT or FUTURE_RECEIPTS row, or null when
 * the row adds nothing (after its message, when it has one). */
static store_sku *stock_fact_store_sku(request *r, io_key prod_key, io_key geo_key, const char *table, int check,
                                       int on_order, product **p_out, geo **g_out)
{
    error_handler *log = r->error_handler;
    product *p = imp_product_named(r, prod_key);
    geo *g = imp_geo_named(r, geo_key);
    if (!p || !g) return nullptr;
    sku *row_sku = request_get_sku(r, p);
    if (!row_sku) {
        log_detailed_message(log, 173, p, g, nullptr, MSG_FATAL, {table, p->id, g->id});
        return nullptr;
    }
    sku *k = stock_sku(row_sku);
    style *st = sku_get_style(k);
    if (!st) {
        log_message(log, 614, MSG_FATAL, {check});
        return nullptr;
    }
    int use = on_order ? style_get_on_order_flg(st) : style_get_on_hand_flg(st);
    if (use == 0) return nullptr;
    store *s = request_get_store(r, g);
    if (!s) {
        log_detailed_message(log, 468, p, g, nullptr, MSG_FATAL, {table, g->id});
        return nullptr;
    }
    *p_out = p;
    *g_out = g;
    return store_get_sku(s, k);
}

void imp_inventory_fact(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key prod_key = io_get_key(handle, info, 0);
    io_key geo_key = io_get_key(handle, info, 1);
    double units_value = io_get_double(handle, info, 2);
    product *p = nullptr;
    geo *g = nullptr;
    store_sku *ssku =
        stock_fact_store_sku(r, prod_key, geo_key, "PACK_INVENTORY_FACT", CHECK_INVENTORY_FACT, 0, &p, &g);
    if (!ssku) return;
    int32_t units = 0;
    if (!stock_units(r, units_value, "INVENTORY_FACT", "CLOSE_INV_UNITS", p, g, &units)) return;
    store_sku_delivery *sskud = first_store_sku_delivery_from(r, ssku, request_get_first_delivery(r));
    if (sskud) store_sku_deliv_set_on_hand_amt(sskud, units);
}

void imp_future_receipts(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key prod_key = io_get_key(handle, info, 0);
    io_key geo_key = io_get_key(handle, info, 1);
    int receipt_dt = io_get_whole(handle, info, 2);
    double units_value = io_get_double(handle, info, 3);
    product *p = nullptr;
    geo *g = nullptr;
    store_sku *ssku =
        stock_fact_store_sku(r, prod_key, geo_key, "PACK_FUTURE_RECEIPT", CHECK_FUTURE_RECEIPTS, 1, &p, &g);
    if (!ssku) return;
    int32_t units = 0;
    if (!stock_units(r, units_value, "FUTURE_RECEIPTS", "RECEIPT_UNITS", p, g, &units)) return;
    store_sku_delivery *sskud =
        first_store_sku_delivery_from(r, ssku, request_get_next_delivery_by_date(r, receipt_dt));
    if (sskud) store_sku_deliv_set_on_order_amt(sskud, units);
}

/* ---- the SKU lists ---- */

static void list_store_sku_delivery(store_sku *ssku, store_delivery *sd, store_style_delivery *ssd, sku *key,
                                    store_sku_delivery *sskud)
{
    ADD_ARRAY_LIST(sd->store_sku_delivs, sskud);
    store_style_delivery_list_sku(ssd, sskud);
    store_sku_list_delivery(ssku, sskud);
    ADD_HASH_MAP(sd->store_sku_delivs_by_sku, key, sskud);
}

/* The planning SKU list of a style: actual SKUs without a virtual SKU, and
 * each virtual SKU once in place of the SKUs it stands for. */
static void populate_style_skus(style *st)
{
    for (int32_t j = 0; j < st->actual_skus_size; ++j) {
        sku *k = GET_ARRAY_LIST(st->actual_skus, sku *, j);
        if (!k->virtual_sku)
            ADD_ARRAY_LIST(st->skus, k);
        else if (INDEX_ARRAY_LIST(st->skus, k->virtual_sku) < 0)
            ADD_ARRAY_LIST(st->skus, k->virtual_sku);
    }
}

/* The store SKU of a store-SKU delivery at position `at` of its store
 * delivery's SKU list. The need rows of a store mostly come in the same
 * order in every delivery, and its SKU list is in the order they made its
 * store SKUs, so the store SKU at the same position is tried first: a
 * store has one store SKU for each SKU, so a match is the one its index
 * gives. */
static store_sku *store_sku_at(store *s, sku *k, int32_t at)
{
    if (at < s->store_skus_size) {
        store_sku *guess = GET_ARRAY_LIST(s->store_skus, store_sku *, at);
        if (guess->sku == k) return guess;
    }
    return store_get_sku(s, k);
}

/* Lists the store-SKU deliveries of one style at one store delivery; each
 * comes with its position in the store delivery's SKU list. */
static void populate_store_style(store *s, store_delivery *sd, store_style_delivery *ssd, style *st,
                                 store_sku_delivery **group, const int32_t *group_at, int32_t group_size)
{
    delivery *d = sd->delivery;
    if (style_get_has_multi_vendor_skus(st) == 1) {
        /* A size shared by several vendors is planned once, through its
         * virtual SKU. */
        for (int32_t j = 0; j < st->actual_skus_size; ++j) {
            sku *a = GET_ARRAY_LIST(st->actual_skus, sku *, j);
            sku *k = a->virtual_sku ? a->virtual_sku : a;
            store_sku *ssku = store_get_sku(s, k);
            if (!ssku) continue;
            store_sku_delivery *sskud = store_sku_get_delivery(ssku, d);
            if (!sskud || INDEX_ARRAY_LIST(sd->store_sku_delivs, sskud) >= 0) continue;
            list_store_sku_delivery(ssku, sd, ssd, k, sskud);
        }
        return;
    }
    for (int32_t j = 0; j < group_size; ++j) {
        store_sku_delivery *sskud = group[j];
        sku *k = sskud->sku;
        store_sku *ssku = store_sku_at(s, k, group_at[j]);
        ZDL_ASSERT(ssku != 0);
        list_store_sku_delivery(ssku, sd, ssd, k, sskud);
    }
}

/* The same lists filtered style by style, for a request that lists a style
 * twice. */
static void populate_style_by_style(request *r)
{
    for (int32_t i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
            store *s = w.store;
            store_delivery *sd = w.store_delivery;
            store_style_delivery *ssd = store_deliv_get_style(sd, st);
            if (!ssd) continue;
            if (style_get_has_multi_vendor_skus(st) == 1) {
                populate_store_style(s, sd, ssd, st, nullptr, nullptr, 0);
                continue;
            }
            for (int32_t j = 0; j < sd->actual_store_sku_delivs_size; ++j) {
                store_sku_delivery *sskud = GET_ARRAY_LIST(sd->actual_store_sku_delivs, store_sku_delivery *, j);
                if (sku_get_style(sskud->sku) != st) continue;
                populate_store_style(s, sd, ssd, st, &sskud, &j, 1);
            }
        }
    }
}

/* The order of every list this fills is style by style in the request's
 * order, and within a style the order of the store delivery's SKU list; a
 * store SKU gets its deliveries in the request's delivery order. Walking
 * deliveries and stores outside and styles inside keeps all three while a
 * store delivery's SKUs are grouped by style once, instead of being
 * filtered again for every style. */
void populate_sku_array_lists(request *r)
{
    for (int32_t i = 0; i < r->styles_size; ++i) populate_style_skus(GET_ARRAY_LIST(r->styles, style *, i));

    int32_t nstyles = r->styles_size;
    struct {
        HASH_MAP_FIELDS(map);
    } index{};
    NEW_HASH_MAP(index.map, nstyles * 2, style_hash, hash_map_ptr_eq, r->pool);
    for (int32_t i = 0; i < nstyles; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        if (GET_HASH_MAP(index.map, st)) {
            /* A style listed twice is listed twice at each store: the
             * grouping keeps one position per style, so that case takes
             * the style-by-style walk. */
            DELETE_HASH_MAP(index.map);
            populate_style_by_style(r);
            return;
        }
        ADD_HASH_MAP(index.map, st, static_cast<intptr_t>(i + 1));
    }

    uint64_t starts_bytes = static_cast<uint64_t>(nstyles + 2) * sizeof(int32_t);
    int32_t *starts = static_cast<int32_t *>(BASE_MALLOC(r->pool, starts_bytes));
    int32_t capacity = 0;
    store_sku_delivery **grouped = nullptr;
    int32_t *grouped_at = nullptr;
    int32_t *positions = nullptr;

    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
        store *s = w.store;
        store_delivery *sd = w.store_delivery;

        /* Stable counting sort of the SKU list by the position of each
         * SKU's style; SKUs of no listed style are never listed. */
        int32_t n = sd->actual_store_sku_delivs_size;
        if (n > capacity) {
            if (grouped) {
                BASE_FREE(r->pool, grouped, static_cast<uint64_t>(capacity) * sizeof(store_sku_delivery *));
                BASE_FREE(r->pool, grouped_at, static_cast<uint64_t>(capacity) * sizeof(int32_t));
                BASE_FREE(r->pool, positions, static_cast<uint64_t>(capacity) * sizeof(int32_t));
            }
            capacity = n;
            grouped = static_cast<store_sku_delivery **>(
                BASE_MALLOC(r->pool, static_cast<uint64_t>(capacity) * sizeof(store_sku_delivery *)));
            grouped_at = static_cast<int32_t *>(BASE_MALLOC(r->pool, static_cast<uint64_t>(capacity) * sizeof(int32_t)));
            positions = static_cast<int32_t *>(BASE_MALLOC(r->pool, static_cast<uint64_t>(capacity) * sizeof(int32_t)));
        }
        for (int32_t i = 0; i < nstyles + 2; ++i) starts[i] = 0;
        /* A style's SKUs mostly follow each other in the list; no style
         * has position 0. */
        style *previous = nullptr;
        int32_t previous_position = 0;
        for (int32_t j = 0; j < n; ++j) {
            store_sku_delivery *sskud = GET_ARRAY_LIST(sd->actual_store_sku_delivs, store_sku_delivery *, j);
            style *st = sku_get_style(sskud->sku);
            if (st != previous) {
                previous = st;
                previous_position =
                    st ? static_cast<int32_t>(reinterpret_cast<intptr_t>(GET_HASH_MAP(index.map, st))) : 0;
            }
            positions[j] = previous_position;
            ++starts[positions[j] + 1];
        }
        for (int32_t i = 1; i < nstyles + 2; ++i) starts[i] += starts[i - 1];
        for (int32_t j = 0; j < n; ++j) {
            int32_t to = starts[positions[j]]++;
            grouped[to] = GET_ARRAY_LIST(sd->actual_store_sku_delivs, store_sku_delivery *, j);
            grouped_at[to] = j;
        }
        /* starts[p] is now the end of group p, and its start the end of
         * group p - 1. */
        for (int32_t i = 0; i < nstyles; ++i) {
            style *st = GET_ARRAY_LIST(r->styles, style *, i);
            int32_t begin = starts[i];
            /* Without SKUs here a style of one vendor per size lists nothing. */
            if (begin == starts[i + 1] && style_get_has_multi_vendor_skus(st) != 1) continue;
            store_style_delivery *ssd = store_deliv_get_style(sd, st);
            if (!ssd) continue;
            populate_store_style(s, sd, ssd, st, grouped + begin, grouped_at + begin, starts[i + 1] - begin);
        }
    }

    if (grouped) {
        BASE_FREE(r->pool, grouped, static_cast<uint64_t>(capacity) * sizeof(store_sku_delivery *));
        BASE_FREE(r->pool, grouped_at, static_cast<uint64_t>(capacity) * sizeof(int32_t));
        BASE_FREE(r->pool, positions, static_cast<uint64_t>(capacity) * sizeof(int32_t));
    }
    BASE_FREE(r->pool, starts, starts_bytes);
    DELETE_HASH_MAP(index.map);
}
