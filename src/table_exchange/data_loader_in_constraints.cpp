/*
 * The limits on quantities: SKU minimums at stores (REQ_SKU_STORE_MIN),
 * pack-type limits at stores (REQ_PACK_TYPE_CONSTR), outers of a pack at a
 * DC or the vendor (REQ_PACK_GEO_CONSTR, which also decides which packs the
 * DCs and stores can receive) and style and SKU order limits
 * (REQ_ORDER_QTY_CONSTR).
 */
#include <cstdint>

#include "base.h"
#include "data_loader_in.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "pack_type_constraint.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"

#define ID_WIDTH IO_ID_LENGTH

/* A node at the store level without its store, or a product at the SKU or
 * style level without its record: the hierarchy does not fit DATA_LVL. */
#define MSG_LEVEL_WITHOUT_RECORD 361
/* A SKU minimum that reaches no store SKU record: nothing would bind it. */
#define MSG_SKU_MIN_REACHES_NOTHING 356

static char *read_id(zdl_table *handle, io_table_info *info, int index, int kind, request *r)
{
    return io_get_id(handle, info, index, kind, r->pool);
}

static void free_id(request *r, char *id)
{
    if (id) BASE_FREE(r->pool, id, ID_WIDTH + 1);
}

enum { SM_DELIVERY_ID, SM_PROD_ID, SM_GEO_ID, SM_ORDER_MIN };
enum { TC_DELIVERY_ID, TC_GEO_HIER_SK, TC_PACK_TYPE, TC_PACK_TYPE_MIN, TC_PACK_TYPE_MAX };
enum { GC_DELIVERY_ID, GC_PACK_ID, GC_GEO_ID, GC_NUM_PACK_MIN, GC_NUM_PACK_MAX, GC_PACK_TYPE };
enum { OQ_DELIVERY_ID, OQ_PROD_ID, OQ_ORDER_MIN, OQ_ORDER_MAX };

static const io_table_info imp_sku_store_min_template = {
    "REQ_SKU_STORE_MIN", 4, {"DELIVERY_ID", "PROD_ID", "GEO_ID", "ORDER_MIN"}, imp_sku_store_min, {0}};
static const io_table_info imp_pack_type_constr_template = {
    "REQ_PACK_TYPE_CONSTR", 5, {"DELIVERY_ID", "GEO_HIER_SK", "PACK_TYPE", "PACK_TYPE_MIN", "PACK_TYPE_MAX"},
    imp_pack_type_constr, {0}};
static const io_table_info imp_pack_geo_constr_template = {
    "REQ_PACK_GEO_CONSTR", 6, {"DELIVERY_ID", "PACK_ID", "GEO_ID", "NUM_PACK_MIN", "NUM_PACK_MAX", "PACK_TYPE"},
    imp_pack_geo_constr, {0}};
static const io_table_info imp_order_qty_constr_template = {
    "REQ_ORDER_QTY_CONSTR", 4, {"DELIVERY_ID", "PROD_ID", "ORDER_MIN", "ORDER_MAX"}, imp_order_qty_constr, {0}};

IO_TABLE_INFO_INIT(init_imp_sku_store_min, imp_sku_store_min_template)
IO_TABLE_INFO_INIT(init_imp_pack_type_constr, imp_pack_type_constr_template)
IO_TABLE_INFO_INIT(init_imp_pack_geo_constr, imp_pack_geo_constr_template)
IO_TABLE_INFO_INIT(init_imp_order_qty_constr, imp_order_qty_constr_template)

/* The store of a store-level node; a hierarchy that does not fit DATA_LVL is
 * the user's to mend, so it is reported rather than asserted. */
static store *store_at(request *r, geo *n, const char *table)
{
    store *s = request_get_store(r, n);
    if (!s) log_message(r->error_handler, MSG_LEVEL_WITHOUT_RECORD, MSG_FATAL, {table, n->id});
    return s;
}

/* ---- REQ_SKU_STORE_MIN ---- */

void imp_sku_store_min(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, SM_DELIVERY_ID);
    /* A minimum typed wrong, or beyond what a count holds, is refused as a
     * negative one is: taken as none, the store would plan without it. */
    int32_t order_min = io_get_count_or(handle, info, SM_ORDER_MIN, -2);
    if (order_min == -1) return;
    char *prod_id = read_id(handle, info, SM_PROD_ID, IO_ID_PRODUCT, r);
    char *geo_id = read_id(handle, info, SM_GEO_ID, IO_ID_PLACE, r);
    product *prod = nullptr;
    geo *g = nullptr;
    delivery *d = nullptr;

    if (!(prod = request_get_product(r, prod_id))) {
        log_message(h, 405, MSG_FATAL, {"REQ_SKU_STORE_MIN", io_id_shown(prod_id)});
    } else if (!(g = request_get_geo(r, geo_id))) {
        log_message(h, 412, MSG_FATAL, {"REQ_SKU_STORE_MIN", io_id_shown(geo_id)});
    } else if (!(d = imp_delivery_named(r, delivery_key))) {
        log_message(h, 419, MSG_FATAL, {"REQ_SKU_STORE_MIN", io_key_shown(info, delivery_key).text});
    } else if (order_min < 0) {
        log_detailed_message(h, 179, prod, nullptr, d, MSG_FATAL,
                             {"ORDER_MIN", "REQ_SKU_STORE_MIN", prod_id, d->id, 0});
    } else {
        int lp = product_get_level(prod);
        int lg = geo_get_level(g);
        /* Only a row for one SKU at one store may make a record of its own;
         * a row for a style or region sets what the needs already made. */
        int exact = lp == o->sku_level && lg == o->store_level;
        /* Store SKU records the row reached, and whether it said why not. */
        int reached = 0;
        int reported = 0;
        /* Records whose minimum the row set. */
        int set = 0;
        for (int32_t pi = 0; pi < prod->children_size; ++pi) {
            product *c = GET_ARRAY_LIST(prod->children, product *, pi);
            if (product_get_level(c) != o->sku_level) continue;
            sku *k = request_get_sku(r, c);
            if (!k) {
                log_message(h, MSG_LEVEL_WITHOUT_RECORD, MSG_FATAL, {"REQ_SKU_STORE_MIN", c->id});
                reported = 1;
                continue;
            }
            int in_virtual = k->virtual_sku != nullptr;
            if (in_virtual) k = k->virtual_sku;
            for (int32_t gi = 0; gi < g->children_size; ++gi) {
                geo *n = GET_ARRAY_LIST(g->children, geo *, gi);
                if (geo_get_level(n) != o->store_level) continue;
                store *s = store_at(r, n, "REQ_SKU_STORE_MIN");
                if (!s) {
                    reported = 1;
                    continue;
                }
                store_delivery *sd = store_get_delivery(s, d);
                if (!sd) {
                    if (exact) {
                        log_detailed_message(h, 627, prod, g, d, MSG_FATAL, {geo_id, d->id});
                        reported = 1;
                    }
                    continue;
                }
                store_sku_delivery *x =
                    static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k));
                if (!x) {
                    if (!exact) continue;
                    reconcile_pack_skus_at_stores(r, k, sd);
                    x = static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k));
                    if (!x) continue;
                }
                reached = 1;
                if (lp == o->sku_level && in_virtual && x->order_min_geo_lvl == lg && x->order_min != -1 &&
                    x->order_min_prod_lvl == o->sku_level) {
                    /* The actual SKUs of one virtual SKU add up. */
                    x->order_min += order_min;
                    set = 1;
                } else if (lp > x->order_min_prod_lvl || (lp == x->order_min_prod_lvl && lg > x->order_min_geo_lvl)) {
                    x->order_min = order_min;
                    x->order_min_prod_lvl = lp;
                    x->order_min_geo_lvl = lg;
                    set = 1;
                }
            }
        }
        /* Of two rows at the same levels the first one's minimum stays, but
         * the rows of a SKU that stands under a virtual SKU add up. A row
         * that set no minimum (deeper rows gave every record it reaches, or
         * it reaches none) gives no value, nor does a later row of the key
         * then; after a row that set some, a later one would have set them
         * in its stead, and is named. */
        sku *row_sku = lp == o->sku_level ? request_get_sku(r, prod) : nullptr;
        if (!row_sku || !row_sku->virtual_sku) {
            char key[128];
            xpsstr(key, sizeof key, "DELIVERY_ID %d, PROD_ID %s, GEO_ID %s", d->id, prod_id, geo_id);
            char values[16];
            xpsstr(values, sizeof values, "%d", order_min);
            io_note_row_if_set(info, key, values, IO_FIRST_ROW_COUNTS, set);
        }
        /* A row reaches only what the hierarchy tables place below its
         * product and node (a SKU or store itself only through a row that
         * names it as its own parent). A minimum that reaches no record
         * would be dropped without a word, and the planner would read the
         * plan as meeting it. */
        if (!reached && !reported)
            log_detailed_message(h, MSG_SKU_MIN_REACHES_NOTHING, prod, g, d, MSG_WARNING,
                                 {prod_id, geo_id, d->id, order_min});
    }
    free_id(r, prod_id);
    free_id(r, geo_id);
}

/* ---- REQ_PACK_TYPE_CONSTR ---- */

void imp_pack_type_constr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, TC_DELIVERY_ID);
    io_key geo_key = io_get_key(handle, info, TC_GEO_HIER_SK);
    /* A type that names none is refused as one not above 0 is (596). */
    io_key type_key = io_get_code(handle, info, TC_PACK_TYPE);
    int32_t type = io_key_or(type_key, -1);
    /* Limits typed wrong, or beyond what a count holds, are refused as
     * negative ones are. */
    int32_t min = io_get_count_or(handle, info, TC_PACK_TYPE_MIN, -2);
    int32_t max = io_get_count_or(handle, info, TC_PACK_TYPE_MAX, -2);

    delivery *d = imp_delivery_named(r, delivery_key);
    if (!d) {
        log_message(h, 419, MSG_FATAL, {"REQ_PACK_TYPE_CONSTR", io_key_shown(info, delivery_key).text});
        return;
    }
    geo *g = imp_geo_named(r, geo_key);
    if (!g) {
        log_message(h, 613, MSG_FATAL, {"REQ_PACK_TYPE_CONSTR", io_key_shown(info, geo_key).text});
        return;
    }
    if (type <= 0) {
        log_detailed_message(h, 596, nullptr, g, d, MSG_WARNING, {io_key_shown(info, type_key).text});
        return;
    }
    int bad = 0;
    if (min < -1) {
        log_detailed_message(h, 178, nullptr, g, d, MSG_FATAL,
                             {"PACK_TYPE_MIN", "REQ_PACK_TYPE_CONSTR", type, g->id, d->id, 0});
        bad = 1;
    }
    if (max < -1) {
        log_detailed_message(h, 178, nullptr, g, d, MSG_FATAL,
                             {"PACK_TYPE_MAX", "REQ_PACK_TYPE_CONSTR", type, g->id, d->id, 0});
        bad = 1;
    }
    if (bad) return;
    if (min > 0 && max != -1 && max < min) {
        log_detailed_message(h, 445, nullptr, g, d, MSG_FATAL, {"REQ_PACK_TYPE_CONSTR", "PACK_TYPE_MIN", "PACK_TYPE_MAX"});
        return;
    }
    int limited = 0;
    for (int32_t i = 0; i < g->children_size; ++i) {
        geo *n = GET_ARRAY_LIST(g->children, geo *, i);
        if (geo_get_level(n) != o->store_level) continue;
        store *s = store_at(r, n, "REQ_PACK_TYPE_CONSTR");
        if (!s) continue;
        store_delivery *sd = store_get_delivery(s, d);
        if (!sd) continue;
        pack_type_constraint *c = store_deliv_get_pack_type_constr(sd, type);
        if (c)
            pack_type_constraint_set_min_max(c, min, max);
        else
            store_deliv_add_pack_type_constr(sd, type, min, max);
        limited = 1;
    }
    if (limited) {
        /* A later row of the place, delivery and type replaces the limits;
         * rows that reach no store delivery limit nothing. */
        char key[80];
        char values[32];
        xpsstr(key, sizeof key, "DELIVERY_ID %d, GEO_HIER_SK %d, PACK_TYPE %d", d->id, g->sk, type);
        xpsstr(values, sizeof values, "%d|%d", min, max);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
}

/* ---- REQ_PACK_GEO_CONSTR ---- */

/* The pack at the DC in the delivery: stocked, offered and listed. */
static void offer_pack_at_dc_delivery(dc *x, pack *p, delivery *d, dc_delivery *dcd)
{
    dc_pack_delivery *dpd = dc_get_pack_delivery(x, p, d);
    if (!dpd) dpd = dc_add_pack_delivery(x, p, d);
    ZDL_ASSERT(dpd != 0);
    dc_delivery_add_pack(dcd, p);
    dc_delivery_add_dc_pack_delivery(dcd, dpd);
}

static void pack_take_delivery(pack *p, delivery *d)
{
    if (pack_get_delivery(p, d)) return;
    pack_delivery *pack_deliv = pack_add_delivery(p, d);
    ZDL_ASSERT(pack_deliv != 0);
}

void imp_pack_geo_constr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, GC_DELIVERY_ID);
    /* Limits typed wrong, or beyond what a count of outers holds, are
     * refused as negative ones are. */
    int32_t min = io_get_count_or(handle, info, GC_NUM_PACK_MIN, -2);
    int32_t max = io_get_count_or(handle, info, GC_NUM_PACK_MAX, -2);
    /* A type that names none is not given: the pack in its master type. */
    int32_t type = io_key_or(io_get_code(handle, info, GC_PACK_TYPE), -1);
    int32_t scenario = o->scenario_cd;
    char *pack_id = read_id(handle, info, GC_PACK_ID, IO_ID_PACK, r);
    char *geo_id = read_id(handle, info, GC_GEO_ID, IO_ID_PLACE, r);
    delivery *d = nullptr;
    geo *g = nullptr;
    pack *p = nullptr;

    if (!(d = imp_delivery_named(r, delivery_key))) {
        log_message(h, 419, MSG_FATAL, {"REQ_PACK_GEO_CONSTR", io_key_shown(info, delivery_key).text});
        goto done;
    }
    if (!(g = request_get_geo(r, geo_id))) {
        log_message(h, 526, MSG_FATAL, {io_id_shown(geo_id)});
        goto done;
    }
    if (type < 0) type = -1;
    p = request_get_pack(r, pack_id, type);
    if (!p && type == -1 && request_id_names(pack_id)) {
        /* No type given: the constraint means the pack in its master type.
         * An empty id names no pack, not even one read without an id. */
        for (int32_t i = 0; i < r->packs_size && !p; ++i) {
            pack *q = GET_ARRAY_LIST(r->packs, pack *, i);
            if (string_equals(q->id, pack_id) && q->pack_type == q->default_pack_type) p = q;
        }
        if (p && trace)
            xpslog("Constraint on pack %s type %d will be treated like a constraint on Pack Type %d which is the "
                   "default pack type for this pack",
                   pack_id, -1, p->pack_type);
    }
    if (!p) {
        log_detailed_message(h, 525, nullptr, g, d, MSG_FATAL, {"REQ_PACK_GEO_CONSTR", io_id_shown(pack_id), type});
        goto done;
    }

    if (min < -1) {
        log_detailed_message(h, 443, nullptr, g, d, MSG_FATAL,
                             {"NUM_PACK_MIN", "REQ_PACK_GEO_CONSTR", pack_id, geo_id, d->id});
        if (max < -1)
            log_detailed_message(h, 443, nullptr, g, d, MSG_FATAL,
                                 {"NUM_PACK_MAX", "REQ_PACK_GEO_CONSTR", pack_id, geo_id, d->id});
        goto done;
    }
    if (max < -1) {
        log_detailed_message(h, 443, nullptr, g, d, MSG_FATAL,
                             {"NUM_PACK_MAX", "REQ_PACK_GEO_CONSTR", pack_id, geo_id, d->id});
        goto done;
    }
    if (scenario == 0 && min >= 0 && max >= 0) {
        if (max < min) {
            log_detailed_message(h, 449, nullptr, g, d, MSG_FATAL, {pack_id, geo_id, d->id});
            goto done;
        }
        log_detailed_message(h, 447, nullptr, g, d, MSG_WARNING, {pack_id, d->id});
    } else if (scenario == 1 || scenario == 2) {
        if (min >= 0 && max >= 0 && max < min) {
            log_detailed_message(h, 449, nullptr, g, d, MSG_FATAL, {pack_id, geo_id, d->id});
            goto done;
        }
        if (max == -1) log_detailed_message(h, 169, nullptr, g, d, MSG_WARNING, {scenario, pack_id, geo_id, d->id});
    }

    /* Decided before the placement checks: a row they refuse still says
     * whether the limits were exact. */
    if (min < max)
        o->exact_pack_constr_flg = 0;
    else if (min == max && min > 0 && o->exact_pack_constr_flg != 0)
        o->exact_pack_constr_flg = 1;

    if (max == 0) log_detailed_message(h, 442, nullptr, g, d, MSG_WARNING, {pack_id, geo_id, d->id});

    if (scenario == 2) {
        if (geo_get_level(g) != 1) {
            log_detailed_message(h, 473, nullptr, g, d, MSG_FATAL, {pack_id, d->id});
            goto done;
        }
        vendor *v = request_get_vendor(r);
        if (vendor_get_order_in(v, p, d)) {
            log_detailed_message(h, 597, nullptr, g, d, MSG_FATAL, {pack_id, p->pack_type, geo_id, d->id});
            goto done;
        }
        vendor_add_order_in(v, p, d, min, max, 0);
        pack_take_delivery(p, d);
        for (int32_t i = 0; i < r->dcs_size; ++i) {
            dc *x = GET_ARRAY_LIST(r->dcs, dc *, i);
            ZDL_ASSERT(x != 0);
            if (!dc_get_pack(x, p)) dc_add_pack(x, p);
            dc_delivery *dcd = dc_get_delivery(x, d);
            if (dcd) offer_pack_at_dc_delivery(x, p, d, dcd);
        }
    } else {
        dc *x = geo_get_type(g) == GEO_TYPE_DC ? request_get_dc(r, g) : nullptr;
        if (!x) {
            log_detailed_message(h, 417, nullptr, g, d, MSG_FATAL, {"REQ_PACK_GEO_CONSTR", geo_id});
            goto done;
        }
        if (!dc_get_pack(x, p)) dc_add_pack(x, p);
        dc_delivery *dcd = dc_get_delivery(x, d);
        if (!dcd) {
            /* No store of the DC takes this delivery: a limit that asks for
             * outers cannot be met, one that does not is moot. */
            if (min > 0) log_detailed_message(h, 528, nullptr, g, d, MSG_FATAL, {pack_id, geo_id, d->id});
            goto done;
        }
        if (dc_deliv_get_dc_order_in(dcd, p)) {
            log_detailed_message(h, 597, nullptr, g, d, MSG_FATAL, {pack_id, p->pack_type, geo_id, d->id});
            goto done;
        }
        dc_delivery_add_order_in(dcd, p, min, max, 0);
        pack_take_delivery(p, d);
        offer_pack_at_dc_delivery(x, p, d, dcd);
    }
    if (type >= 1 && !request_get_pack_type(r, type)) request_add_pack_type(r, type);
done:
    free_id(r, pack_id);
    free_id(r, geo_id);
}

/*
 * The answers of reconcile_pack_skus_at_stores that are already settled,
 * for one delivery: for each DC, each SKU of the packs and each store
 * delivery the DC serves. The pass below asks every SKU of a pack about
 * the DC's stores one after another, so each call lands on another store's
 * records; reading the answers a store at a time, and each SKU once rather
 * than once per pack that holds it, keeps to one store's records while they
 * are at hand. The pass then calls only where there is work to do, in its
 * own order, so records, map entries and messages come as they would.
 */
struct settled_answers {
    request *r;
    HASH_MAP_FIELDS(slot_by_sku);  /* sku -> 1 + its slot */
    ARRAY_LIST_FIELDS(skus);       /* sku by slot, in the order the packs list them */
    dc_delivery **dc_deliveries;   /* by DC position: the record answered for, or null */
    int64_t *dc_start;             /* by DC position: where its answers begin */
    int32_t *dc_stores;            /* by DC position: the store deliveries answered */
    int8_t *answers;               /* per DC one row of its store deliveries per slot */
    uint8_t *wanted;               /* by slot: a SKU of a pack the DC at hand offers */
    int64_t capacity;
};

static int settled_answers_open(settled_answers *a, request *r)
{
    *a = settled_answers{};
    a->r = r;
    NEW_HASH_MAP(a->slot_by_sku, 64, sku_hash, hash_map_ptr_eq, r->pool);
    NEW_ARRAY_LIST(a->skus, 64, sku *, 0, r->pool);
    for (int32_t pi = 0; pi < r->packs_size; ++pi) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
        for (int32_t ki = 0; ki < p->pack_skus_size; ++ki) {
            sku *k = GET_ARRAY_LIST(p->pack_skus, pack_sku *, ki)->sku;
            if (GET_HASH_MAP(a->slot_by_sku, k)) continue;
            ADD_ARRAY_LIST(a->skus, k);
            ADD_HASH_MAP(a->slot_by_sku, k, static_cast<uintptr_t>(a->skus_size));
        }
    }
    /* One buffer for the largest delivery, reused by the others. */
    for (int32_t di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        int64_t need = 0;
        for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
            dc_delivery *dcd = dc_get_delivery(GET_ARRAY_LIST(r->dcs, dc *, ci), d);
            if (dcd) need += static_cast<int64_t>(a->skus_size) * dcd->store_deliveries_size;
        }
        if (need > a->capacity) a->capacity = need;
    }
    if (a->capacity == 0 || r->dcs_size == 0) return 0;
    uint64_t dcs = static_cast<uint64_t>(r->dcs_size);
    a->dc_deliveries = static_cast<dc_delivery **>(BASE_MALLOC(r->pool, dcs * sizeof(dc_delivery *)));
    a->dc_start = static_cast<int64_t *>(BASE_MALLOC(r->pool, dcs * sizeof(int64_t)));
    a->dc_stores = static_cast<int32_t *>(BASE_MALLOC(r->pool, dcs * sizeof(int32_t)));
    a->answers = static_cast<int8_t *>(BASE_MALLOC(r->pool, static_cast<uint64_t>(a->capacity)));
    a->wanted = static_cast<uint8_t *>(BASE_MALLOC(r->pool, static_cast<uint64_t>(a->skus_size)));
    return 1;
}

static void settled_answers_close(settled_answers *a)
{
    pool_handle pool = a->r->pool;
    if (a->answers) {
        uint64_t dcs = static_cast<uint64_t>(a->r->dcs_size);
        BASE_FREE(pool, a->wanted, static_cast<uint64_t>(a->skus_size));
        BASE_FREE(pool, a->answers, static_cast<uint64_t>(a->capacity));
        BASE_FREE(pool, a->dc_stores, dcs * sizeof(int32_t));
        BASE_FREE(pool, a->dc_start, dcs * sizeof(int64_t));
        BASE_FREE(pool, a->dc_deliveries, dcs * sizeof(dc_delivery *));
        a->answers = nullptr;
    }
    DELETE_ARRAY_LIST(a->skus);
    DELETE_HASH_MAP(a->slot_by_sku);
}

/* Only reads: the answers a DC's calls would get for the delivery, taken
 * store by store, for the SKUs of the packs the DC offers in it (only
 * those are asked about there). */
static void settle_answers(settled_answers *a, delivery *d)
{
    request *r = a->r;
    int64_t at = 0;
    int32_t slots = a->skus_size;
    for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, ci);
        a->dc_deliveries[ci] = nullptr;
        dc_delivery *dcd = dc_get_delivery(x, d);
        if (!dcd) continue;
        int offered = 0;
        for (int32_t slot = 0; slot < slots; ++slot) a->wanted[slot] = 0;
        for (int32_t pi = 0; pi < r->packs_size; ++pi) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
            if (!dc_get_pack_delivery(x, p, d)) continue;
            offered = 1;
            for (int32_t ki = 0; ki < p->pack_skus_size; ++ki) {
                uintptr_t slot = reinterpret_cast<uintptr_t>(
                    GET_HASH_MAP(a->slot_by_sku, GET_ARRAY_LIST(p->pack_skus, pack_sku *, ki)->sku));
                if (slot) a->wanted[slot - 1] = 1;
            }
        }
        if (!offered) continue;
        int32_t n = dcd->store_deliveries_size;
        ZDL_ASSERT(at + static_cast<int64_t>(slots) * n <= a->capacity);
        a->dc_deliveries[ci] = dcd;
        a->dc_start[ci] = at;
        a->dc_stores[ci] = n;
        for (int32_t si = 0; si < n; ++si) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, si);
            int8_t *column = a->answers + at + si;
            settled_style_memo memo{};
            for (int32_t slot = 0; slot < slots; ++slot)
                column[static_cast<int64_t>(slot) * n] =
                    a->wanted[slot]
                        ? static_cast<int8_t>(reconcile_settled_answer(GET_ARRAY_LIST(a->skus, sku *, slot), sd, &memo))
                        : -1;
        }
        at += static_cast<int64_t>(slots) * n;
    }
}

/* The DC's row of settled answers for the SKU, or null when there is none
 * to trust: the calls are then all made. */
static const int8_t *settled_row(const settled_answers *a, int32_t ci, dc_delivery *dcd, sku *k)
{
    if (!a->answers || a->dc_deliveries[ci] != dcd || a->dc_stores[ci] != dcd->store_deliveries_size) return nullptr;
    uintptr_t slot = reinterpret_cast<uintptr_t>(GET_HASH_MAP(a->slot_by_sku, k));
    if (slot == 0) return nullptr;
    return a->answers + a->dc_start[ci] + static_cast<int64_t>(slot - 1) * dcd->store_deliveries_size;
}

/* Each store delivery of a DC gets a record of every pack the DC offers in
 * the delivery: room for them all at once spares the index of each store
 * delivery its rounds of growing, which touch every record already in it. */
static void make_room_for_packs(request *r, delivery *d)
{
    for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, ci);
        dc_delivery *dcd = dc_get_delivery(x, d);
        if (!dcd) continue;
        int32_t offered = 0;
        for (int32_t pi = 0; pi < r->packs_size; ++pi)
            if (dc_get_pack_delivery(x, GET_ARRAY_LIST(r->packs, pack *, pi), d)) ++offered;
        for (int32_t si = 0; si < dcd->store_deliveries_size; ++si)
            store_deliv_reserve_pack_deliveries(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, si), offered);
    }
}

void read_pack_constr_data(request *r, workflow_manager *wm)
{
    options *o = r->options;
    io_table_info info;
    int32_t rows = 0;
    io_import_table(r, wm, init_imp_pack_geo_constr(&info), &rows);
    check_terminate();

    if (rows == 0) {
        if (o->scenario_cd == 1 || o->scenario_cd == 2) {
            for (int32_t i = 0; i < r->packs_size; ++i) {
                pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
                log_message(r->error_handler, 170, MSG_WARNING, {o->scenario_cd, pack_get_id(p)});
            }
            o->scenario_cd = 0;
            o->exact_pack_constr_flg = 0;
        }
        assign_packs_to_dcs(r);
    }
    check_terminate();

    settled_answers known;
    int have_known = settled_answers_open(&known, r);
    for (int32_t di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        make_room_for_packs(r, d);
        if (have_known) settle_answers(&known, d);
        for (int32_t pi = 0; pi < r->packs_size; ++pi) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
            for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
                dc *x = GET_ARRAY_LIST(r->dcs, dc *, ci);
                if (!dc_get_pack_delivery(x, p, d)) continue;
                dc_delivery *dc_del = dc_get_delivery(x, d);
                ZDL_ASSERT(dc_del != 0);
                for (int32_t si = 0; si < dc_del->store_deliveries_size; ++si)
                    assign_packs_to_stores(r, p, GET_ARRAY_LIST(dc_del->store_deliveries, store_delivery *, si));
                for (int32_t ki = 0; ki < p->pack_skus_size; ++ki) {
                    sku *k = GET_ARRAY_LIST(p->pack_skus, pack_sku *, ki)->sku;
                    const int8_t *row = settled_row(&known, ci, dc_del, k);
                    int requested = 0;
                    for (int32_t si = 0; si < dc_del->store_deliveries_size; ++si) {
                        int answer = row ? row[si] : -1;
                        if (answer < 0)
                            answer = reconcile_pack_skus_at_stores(
                                r, k, GET_ARRAY_LIST(dc_del->store_deliveries, store_delivery *, si));
                        if (answer) requested = 1;
                    }
                    if (requested) continue;
                    /* Name the SKUs the vendor knows: the actual SKUs that a
                     * virtual SKU stands for in this pack. */
                    if (k->is_virtual_sku) {
                        for (int32_t ai = 0; ai < p->actual_pack_skus_size; ++ai) {
                            sku *a = GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, ai)->sku;
                            if (a->virtual_sku != k) continue;
                            log_detailed_message(r->error_handler, 502, a->product, x->geo, d, MSG_WARNING,
                                                 {pack_get_id(p), sku_get_product_id(a), d->id});
                        }
                    } else if (!k->virtual_sku) {
                        log_detailed_message(r->error_handler, 502, k->product, x->geo, d, MSG_WARNING,
                                             {pack_get_id(p), sku_get_product_id(k), d->id});
                    }
                }
            }
        }
    }
    settled_answers_close(&known);

    /* Recommending requests file their store SKUs by subsetting attribute
     * once the packs, their limits and every need are in. */
    if (o->run_rec) read_pack_constraint_data_for_packrec(r);
}

/* ---- REQ_ORDER_QTY_CONSTR ---- */

/* A virtual SKU's limit is the sum of its actual SKUs' rows. */
static int64_t add_up_limit(int32_t stored, int32_t row)
{
    if (stored == -1) return row;
    if (row > 0) return static_cast<int64_t>(stored) + row;
    return stored;
}

/* A later row of a style or SKU replaces its limits; a row refused gives
 * none. */
static void note_order_limits(io_table_info *info, int32_t delivery_id, const char *prod_id, int32_t min,
                              int32_t max)
{
    char key[80];
    char values[32];
    xpsstr(key, sizeof key, "DELIVERY_ID %d, PROD_ID %s", delivery_id, prod_id);
    xpsstr(values, sizeof values, "%d|%d", min, max);
    io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
}

void imp_order_qty_constr(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, OQ_DELIVERY_ID);
    /* A limit typed wrong, or beyond what a count of units holds, is
     * refused as a negative one is. */
    int32_t min = io_get_count_or(handle, info, OQ_ORDER_MIN, -2);
    int32_t max = io_get_count_or(handle, info, OQ_ORDER_MAX, -2);
    /* Exact pack limits already fix every quantity. */
    if (o->exact_pack_constr_flg == 1 || (min == -1 && max == -1)) return;
    char *prod_id = read_id(handle, info, OQ_PROD_ID, IO_ID_PRODUCT, r);
    product *prod = nullptr;
    delivery *d = nullptr;
    int bad = 0;

    if (!(prod = request_get_product(r, prod_id))) {
        log_message(h, 405, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", io_id_shown(prod_id)});
        goto done;
    }
    if (!(d = imp_delivery_named(r, delivery_key))) {
        log_message(h, 419, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", io_key_shown(info, delivery_key).text});
        goto done;
    }
    if (min < -1) {
        log_detailed_message(h, 179, prod, nullptr, d, MSG_FATAL,
                             {"ORDER_MIN", "REQ_ORDER_QTY_CONSTR", prod_id, d->id, 0});
        bad = 1;
    }
    if (max < -1) {
        log_detailed_message(h, 179, prod, nullptr, d, MSG_FATAL,
                             {"ORDER_MAX", "REQ_ORDER_QTY_CONSTR", prod_id, d->id, 0});
        bad = 1;
    }
    if (bad) goto done;
    if (min == 0 && max == -1) goto done;
    if (min != -1 && max != -1 && min > max) {
        log_detailed_message(h, 445, prod, nullptr, d, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", "ORDER_MIN", "ORDER_MAX"});
        goto done;
    }

    if (product_get_level(prod) == o->style_level) {
        style *st = request_get_style(r, prod);
        if (!st) {
            log_message(h, 416, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", prod_id});
            goto done;
        }
        style_delivery *sdl = style_get_delivery(st, d);
        if (!sdl) {
            log_message(h, 618, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", prod_id, d->id});
            goto done;
        }
        note_order_limits(info, d->id, prod_id, min, max);
        style_delivery_set_order_min(sdl, min);
        style_delivery_set_order_max(sdl, max);
        style_delivery_set_order_min_adj_mismatch(sdl, min);
        style_delivery_set_order_max_adj_mismatch(sdl, max);
    } else if (product_get_level(prod) == o->sku_level) {
        sku *k = request_get_sku(r, prod);
        if (!k) {
            log_message(h, 507, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", prod_id});
            goto done;
        }
        /* The rows of a SKU that stands under a virtual SKU add up. */
        if (!k->virtual_sku) note_order_limits(info, d->id, prod_id, min, max);
        if (k->virtual_sku) k = k->virtual_sku;
        sku_delivery *sku_del = sku_get_delivery(k, d);
        if (!sku_del) sku_del = sku_add_delivery(k, d);
        ZDL_ASSERT(sku_del != 0);
        int64_t new_min = min;
        int64_t new_max = max;
        if (k->is_virtual_sku) {
            new_min = add_up_limit(sku_delivery_get_order_min(sku_del), min);
            new_max = add_up_limit(sku_delivery_get_order_max(sku_del), max);
            /* Limits of the sizes together that no count of units holds
             * are refused as one such limit is. */
            if (new_min > INT32_MAX)
                log_detailed_message(h, 179, prod, nullptr, d, MSG_FATAL,
                                     {"ORDER_MIN", "REQ_ORDER_QTY_CONSTR", prod_id, d->id, 0});
            if (new_max > INT32_MAX)
                log_detailed_message(h, 179, prod, nullptr, d, MSG_FATAL,
                                     {"ORDER_MAX", "REQ_ORDER_QTY_CONSTR", prod_id, d->id, 0});
            if (new_min > INT32_MAX || new_max > INT32_MAX) goto done;
        }
        sku_delivery_set_order_min(sku_del, static_cast<int32_t>(new_min));
        sku_delivery_set_order_max(sku_del, static_cast<int32_t>(new_max));
        sku_delivery_set_order_min_adj_mismatch(sku_del, static_cast<int32_t>(new_min));
        sku_delivery_set_order_max_adj_mismatch(sku_del, static_cast<int32_t>(new_max));
    } else {
        log_detailed_message(h, 465, prod, nullptr, d, MSG_FATAL, {"REQ_ORDER_QTY_CONSTR", prod_id});
    }
done:
    free_id(r, prod_id);
}
