/*
 * What a solution costs: handling and opening costs of packs
 * (REQ_PACK_GEO_COST), the maximum over and under penalties of store SKUs
 * (REQ_PROD_GEO_MISMATCH, with ZANDREL_PROD_GEO_SETTING filling the gaps),
 * the markdown and lost-sale costs of store styles (REQ_PROD_GEO_COST) and
 * the mismatch breakpoints of store SKUs (REQ_PROD_GEO_COST_RATE, then
 * ZANDREL_PROD_GEO_COST_RATE).
 */
#include <cmath>

#include "base.h"
#include "data_loader_in.h"
#include "dc.h"
#include "dc_pack_delivery.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_pack_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

#define ID_WIDTH IO_ID_LENGTH
#define MSG_LEVEL_WITHOUT_RECORD 361

enum { PC_DELIVERY_ID, PC_PACK_ID, PC_GEO_HIER_SK, PC_INNER_COST, PC_OUTER_COST, PC_OPENING_COST };
enum { MM_DELIVERY_ID, MM_PROD_HIER_SK, MM_GEO_HIER_SK, MM_OVER_PENALTY, MM_UNDER_PENALTY };
enum { ZS_PROD_HIER_SK, ZS_GEO_HIER_SK, ZS_OVER_PENALTY, ZS_UNDER_PENALTY };
enum { GC_DELIVERY_ID, GC_PROD_HIER_SK, GC_GEO_HIER_SK, GC_MARKDN_COST, GC_LOST_SALE_COST };
enum { CR_DELIVERY_ID, CR_PROD_HIER_SK, CR_GEO_HIER_SK, CR_FROM_MISMATCH_PCT, CR_COST_APPLY_PCT, CR_LAST_SKU };

static const io_table_info imp_pack_geo_cost_template = {
    "REQ_PACK_GEO_COST", 6,
    {"DELIVERY_ID", "PACK_ID", "GEO_HIER_SK", "INNER_PACK_HANDLE_COST", "OUTER_PACK_HANDLE_COST", "OPENING_COST"},
    imp_pack_geo_cost, {0}};
static const io_table_info imp_prod_geo_mismatch_template = {
    "REQ_PROD_GEO_MISMATCH", 5, {"DELIVERY_ID", "PROD_HIER_SK", "GEO_HIER_SK", "OVER_PENALTY", "UNDER_PENALTY"},
    imp_prod_geo_mismatch, {0}};
static const io_table_info imp_zandrel_prod_geo_setting_template = {
    "ZANDREL_PROD_GEO_SETTING", 4, {"PROD_HIER_SK", "GEO_HIER_SK", "OVER_PENALTY", "UNDER_PENALTY"},
    imp_zandrel_prod_geo_setting, {0}};
static const io_table_info imp_prod_geo_cost_template = {
    "REQ_PROD_GEO_COST", 5, {"DELIVERY_ID", "PROD_HIER_SK", "GEO_HIER_SK", "MARKDN_COST", "LOST_SALE_COST"},
    imp_prod_geo_cost, {0}};
#define COST_RATE_COLUMNS \
    {"DELIVERY_ID", "PROD_HIER_SK", "GEO_HIER_SK", "FROM_MISMATCH_PCT", "COST_APPLY_PCT", "LAST_SKU"}
static const io_table_info imp_prod_geo_cost_rate_template = {
    "REQ_PROD_GEO_COST_RATE", 6, COST_RATE_COLUMNS, imp_prod_geo_cost_rate, {0}};
static const io_table_info imp_zandrel_prod_geo_cost_rate_template = {
    "ZANDREL_PROD_GEO_COST_RATE", 6, COST_RATE_COLUMNS, imp_zandrel_prod_geo_cost_rate, {0}};

IO_TABLE_INFO_INIT(init_imp_pack_geo_cost, imp_pack_geo_cost_template)
IO_TABLE_INFO_INIT(init_imp_prod_geo_mismatch, imp_prod_geo_mismatch_template)
IO_TABLE_INFO_INIT(init_imp_zandrel_prod_geo_setting, imp_zandrel_prod_geo_setting_template)
IO_TABLE_INFO_INIT(init_imp_prod_geo_cost, imp_prod_geo_cost_template)
IO_TABLE_INFO_INIT(init_imp_prod_geo_cost_rate, imp_prod_geo_cost_rate_template)
IO_TABLE_INFO_INIT(init_imp_zandrel_prod_geo_cost_rate, imp_zandrel_prod_geo_cost_rate_template)

/* The planning SKU of a SKU-level product: its virtual SKU when it has one. */
static sku *planning_sku(request *r, product *p, const char *table)
{
    sku *k = request_get_sku(r, p);
    if (!k) {
        log_message(r->error_handler, MSG_LEVEL_WITHOUT_RECORD, MSG_FATAL, {table, p->id});
        return nullptr;
    }
    return k->virtual_sku ? k->virtual_sku : k;
}

static store *store_at(request *r, geo *n, const char *table)
{
    store *s = request_get_store(r, n);
    if (!s) log_message(r->error_handler, MSG_LEVEL_WITHOUT_RECORD, MSG_FATAL, {table, n->id});
    return s;
}

static store_sku_delivery *store_sku_delivery_of(store *s, sku *k, delivery *d)
{
    store_sku *ss = store_get_sku(s, k);
    return ss ? store_sku_get_delivery(ss, d) : nullptr;
}

/* 1 when every child of the place at the store level is a store: then no
 * row reaching the place has a store to report as missing. */
static int stores_all_resolve(request *r, geo *g)
{
    for (int32_t i = 0; i < g->children_size; ++i) {
        geo *n = GET_ARRAY_LIST(g->children, geo *, i);
        if (geo_get_level(n) == r->options->store_level && !request_get_store(r, n)) return 0;
    }
    return 1;
}

/* The request's own penalties: every record reached takes them. Returns 1. */
static int set_penalty(store_sku_delivery *x, double over, double under)
{
    store_sku_deliv_set_penalty(x, over, under);
    return 1;
}

/* Defaults only: what the request gave stays. Returns 1 when a penalty that
 * was unset now has a value. */
static int set_default_penalty(store_sku_delivery *x, double over, double under)
{
    int filled = 0;
    if (store_sku_deliv_get_max_over_penalty(x) == -1.0) {
        store_sku_deliv_set_max_over_penalty(x, over);
        filled |= over != -1.0;
    }
    if (store_sku_deliv_get_max_under_penalty(x) == -1.0) {
        store_sku_deliv_set_max_under_penalty(x, under);
        filled |= under != -1.0;
    }
    return filled;
}

/*
 * A penalty row names a product and a place above the SKU and store level
 * and reaches every store-SKU delivery beneath them. The row's setting is
 * the same for each and a record takes it whatever the order, so when every
 * SKU and store beneath resolves (no message can arise) the records are
 * visited store by store, each store's records together, instead of
 * sweeping all stores once per SKU and delivery. Returns 0, having done
 * nothing, when something does not resolve: the caller's own loop then
 * reports it row for row as always. *set becomes 1 when apply set a record
 * (returned 1).
 */
static int visit_store_sku_deliveries(request *r, product *prod, geo *g, delivery *only,
                                      int (*apply)(store_sku_delivery *, double, double), double over,
                                      double under, int *set)
{
    options *o = r->options;
    if (!stores_all_resolve(r, g)) return 0;
    int32_t count = prod->children_size;
    uint64_t bytes = static_cast<uint64_t>(count > 0 ? count : 1) * sizeof(sku *);
    sku **skus = static_cast<sku **>(BASE_MALLOC(r->pool, bytes));
    int32_t used = 0;
    int resolved = 1;
    for (int32_t pi = 0; pi < count && resolved; ++pi) {
        product *c = GET_ARRAY_LIST(prod->children, product *, pi);
        if (product_get_level(c) != o->sku_level) continue;
        sku *k = request_get_sku(r, c);
        if (!k) resolved = 0;
        else skus[used++] = k->virtual_sku ? k->virtual_sku : k;
    }
    if (resolved) {
        for (int32_t gi = 0; gi < g->children_size; ++gi) {
            geo *n = GET_ARRAY_LIST(g->children, geo *, gi);
            if (geo_get_level(n) != o->store_level) continue;
            store *s = request_get_store(r, n);
            for (int32_t i = 0; i < used; ++i) {
                store_sku *ss = store_get_sku(s, skus[i]);
                if (!ss) continue;
                if (only) {
                    store_sku_delivery *x = store_sku_get_delivery(ss, only);
                    if (x) *set |= apply(x, over, under);
                    continue;
                }
                for (int32_t di = 0; di < r->deliveries_size; ++di) {
                    store_sku_delivery *x = store_sku_get_delivery(ss, GET_ARRAY_LIST(r->deliveries, delivery *, di));
                    if (x) *set |= apply(x, over, under);
                }
            }
        }
    }
    BASE_FREE(r->pool, skus, bytes);
    return resolved;
}

/* The row-for-row walk of a penalty row, where visit_store_sku_deliveries
 * did nothing: every SKU below prod at every store below g in delivery d,
 * each store and SKU that does not resolve reported (361) as always.
 * Returns 1 when apply set a record. */
static int visit_row_by_row(request *r, product *prod, geo *g, delivery *d, const char *table,
                            int (*apply)(store_sku_delivery *, double, double), double over, double under)
{
    options *o = r->options;
    int set = 0;
    for (int32_t pi = 0; pi < prod->children_size; ++pi) {
        product *c = GET_ARRAY_LIST(prod->children, product *, pi);
        if (product_get_level(c) != o->sku_level) continue;
        for (int32_t gi = 0; gi < g->children_size; ++gi) {
            geo *n = GET_ARRAY_LIST(g->children, geo *, gi);
            if (geo_get_level(n) != o->store_level) continue;
            store *s = store_at(r, n, table);
            sku *k = planning_sku(r, c, table);
            if (!s || !k) continue;
            store_sku_delivery *x = store_sku_delivery_of(s, k, d);
            if (x) set |= apply(x, over, under);
        }
    }
    return set;
}

/* ---- REQ_PACK_GEO_COST ---- */

/* A cost must be 0 or more; -1 and a missing cell leave it unset. */
static double pack_cost(request *r, double v, const char *column, const char *pack_id, geo *g, delivery *d)
{
    if (std::isnan(v)) return -1.0;
    if (v != -1.0 && v < 0.0) {
        log_detailed_message(r->error_handler, 164, nullptr, g, d, MSG_WARNING,
                             {column, "REQ_PACK_GEO_COST", io_id_shown(pack_id), g->id, d->id});
        return -1.0;
    }
    return v;
}

/*
 * The store deliveries beneath one place, for every delivery: a cost row
 * reaches each store beneath its place for each pack of its id, and the
 * rows of a table mostly name the same few places, so the stores and their
 * deliveries are found once per place rather than once per row. Only made
 * when every child of the store level is a store (nothing to report);
 * sds[child * slots + delivery position] is null where a child is not of
 * the store level or has no such delivery.
 */
struct place_stores {
    request *r;
    geo *g;
    int usable;
    store_delivery **sds;
    int32_t children;
    int32_t slots;
};

static void place_stores_free(place_stores *c)
{
    if (c->sds)
        BASE_FREE(c->r->pool, c->sds,
                  static_cast<uint64_t>(c->children > 0 ? c->children : 1) * c->slots * sizeof(store_delivery *));
    c->sds = nullptr;
    c->g = nullptr;
}

static void place_stores_for(place_stores *c, geo *g)
{
    if (c->g == g) return;
    request *r = c->r;
    place_stores_free(c);
    c->g = g;
    c->usable = 0;
    if (!stores_all_resolve(r, g)) return;
    c->children = g->children_size;
    c->slots = r->deliveries_made > 0 ? r->deliveries_made : 1;
    uint64_t bytes = static_cast<uint64_t>(c->children > 0 ? c->children : 1) * c->slots * sizeof(store_delivery *);
    c->sds = static_cast<store_delivery **>(BASE_MALLOC(r->pool, bytes));
    for (int32_t i = 0; i < g->children_size; ++i) {
        geo *n = GET_ARRAY_LIST(g->children, geo *, i);
        if (geo_get_level(n) != r->options->store_level) continue;
        store *s = request_get_store(r, n);
        for (int32_t di = 0; di < r->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
            c->sds[static_cast<int64_t>(i) * c->slots + d->position] = store_get_delivery(s, d);
        }
    }
    c->usable = 1;
}

/*
 * The handling costs of the rows of one place, kept until a row names
 * another place (or the table ends) and then set store by store: each
 * store delivery's pack index is then read for all of them while it is at
 * hand, instead of every store's once per row. A record that several rows
 * reach still ends with the last row's costs, and nothing reads the costs
 * before the table is read through.
 */
struct pending_costs {
    struct entry {
        pack *p;
        delivery *d;
        double outer;
        double inner;
    };
    entry *entries;
    int32_t size;
    int32_t capacity;
};

static void pending_costs_add(request *r, pending_costs *q, pack *p, delivery *d, double outer, double inner)
{
    if (q->size == q->capacity) {
        int32_t grown = q->capacity > 0 ? q->capacity * 2 : 64;
        auto *bigger = static_cast<pending_costs::entry *>(
            BASE_MALLOC(r->pool, static_cast<uint64_t>(grown) * sizeof(pending_costs::entry)));
        for (int32_t i = 0; i < q->size; ++i) bigger[i] = q->entries[i];
        if (q->entries)
            BASE_FREE(r->pool, q->entries, static_cast<uint64_t>(q->capacity) * sizeof(pending_costs::entry));
        q->entries = bigger;
        q->capacity = grown;
    }
    q->entries[q->size++] = pending_costs::entry{p, d, outer, inner};
}

/* Sets what is pending at the stores of the cached place. */
static void pending_costs_flush(place_stores *c, pending_costs *q)
{
    if (q->size == 0) return;
    for (int32_t i = 0; i < c->children; ++i) {
        store_delivery *const *sds = c->sds + static_cast<int64_t>(i) * c->slots;
        for (int32_t k = 0; k < q->size; ++k) {
            const pending_costs::entry &e = q->entries[k];
            store_delivery *sd = sds[e.d->position];
            if (!sd) continue;
            store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, e.p, e.d);
            if (spd) store_pack_delivery_set_costs(spd, e.outer, e.inner);
        }
    }
    q->size = 0;
}

static void pending_costs_free(request *r, pending_costs *q)
{
    if (q->entries) BASE_FREE(r->pool, q->entries, static_cast<uint64_t>(q->capacity) * sizeof(pending_costs::entry));
    *q = pending_costs{};
}

/* With a cache (as the run reads the table), costs for a place whose
 * stores all resolve wait in `pending`; without one, or for a place with a
 * store-level child that is no store (said row by row), they are set at
 * once, child by child. */
static void set_store_handling_costs(request *r, place_stores *cache, pending_costs *pending, geo *g, pack *p,
                                     delivery *d, double outer, double inner)
{
    if (cache) {
        if (cache->g != g) pending_costs_flush(cache, pending);
        place_stores_for(cache, g);
        if (cache->usable && d->position < cache->slots) {
            pending_costs_add(r, pending, p, d, outer, inner);
            return;
        }
        pending_costs_flush(cache, pending);
    }
    for (int32_t i = 0; i < g->children_size; ++i) {
        geo *n = GET_ARRAY_LIST(g->children, geo *, i);
        if (geo_get_level(n) != r->options->store_level) continue;
        store *s = store_at(r, n, "REQ_PACK_GEO_COST");
        if (!s) continue;
        store_delivery *sd = store_get_delivery(s, d);
        if (!sd) continue;
        store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
        if (spd) store_pack_delivery_set_costs(spd, outer, inner);
    }
}

/* The keys of a cost row, each reported as the table's when it names no
 * record; each reader looks them up in its own order, which decides the
 * one message a row with several bad keys gets. */
static product *row_product(request *r, io_table_info *info, const char *table, io_key key)
{
    product *p = imp_product_named(r, key);
    if (!p) log_message(r->error_handler, 612, MSG_FATAL, {table, io_key_shown(info, key).text});
    return p;
}

static geo *row_geo(request *r, io_table_info *info, const char *table, io_key key)
{
    geo *g = imp_geo_named(r, key);
    if (!g) log_message(r->error_handler, 613, MSG_FATAL, {table, io_key_shown(info, key).text});
    return g;
}

static delivery *row_delivery(request *r, io_table_info *info, const char *table, io_key key)
{
    delivery *d = imp_delivery_named(r, key);
    if (!d) log_message(r->error_handler, 419, MSG_FATAL, {table, io_key_shown(info, key).text});
    return d;
}

static void set_opening_cost(dc *x, pack *p, delivery *d, double opening)
{
    dc_pack_delivery *dpd = dc_get_pack_delivery(x, p, d);
    if (dpd) dc_pack_delivery_set_opening_cost(dpd, opening);
}

/*
 * The packs of each id, for one import of REQ_PACK_GEO_COST. A row names a
 * pack id, which stands for every pack of that id; finding them by a scan of
 * all packs made the table cost rows x packs, and both grow with the styles.
 * first maps an id to 1 + the list index of its first pack; next[i] is the
 * index of the next pack with the id of pack i, or -1. Walking it visits the
 * packs the scan would match, in the scan's order. Ids compare as
 * string_equals does (trailing blanks do not count), so they hash without
 * trailing blanks.
 */
struct pack_id_index {
    request *r;
    HASH_MAP_FIELDS(first);
    int32_t *next;
    int32_t count;
    place_stores stores;   /* of the last place a row named */
    pending_costs pending; /* its rows' handling costs not yet set */
};

static uint32_t pack_id_hash(uintptr_t key)
{
    const char *text = reinterpret_cast<const char *>(key);
    int64_t n = wzstlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    uint32_t h = 0;
    for (int64_t i = 0; i < n; ++i) h = h * 31u + static_cast<unsigned char>(text[i]);
    return h;
}

static void pack_id_index_build(pack_id_index *ix, request *r)
{
    ix->r = r;
    ix->stores = place_stores{};
    ix->stores.r = r;
    ix->pending = pending_costs{};
    ix->count = r->packs_size;
    NEW_HASH_MAP(ix->first, r->packs_size + 1, pack_id_hash, hash_map_string_eq, r->pool);
    ix->next = static_cast<int32_t *>(
        BASE_MALLOC(r->pool, static_cast<uint64_t>(r->packs_size > 0 ? r->packs_size : 1) * sizeof(int32_t)));
    /* From the back, so that each id's entry ends at its first pack and
     * every pack points to the next one of its id. */
    for (int32_t i = r->packs_size - 1; i >= 0; --i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        uintptr_t later = reinterpret_cast<uintptr_t>(GET_HASH_MAP(ix->first, p->id));
        ix->next[i] = later ? static_cast<int32_t>(later) - 1 : -1;
        ADD_HASH_MAP(ix->first, p->id, static_cast<uintptr_t>(i) + 1);
    }
}

static void pack_id_index_free(pack_id_index *ix)
{
    pending_costs_flush(&ix->stores, &ix->pending);
    pending_costs_free(ix->r, &ix->pending);
    place_stores_free(&ix->stores);
    DELETE_HASH_MAP(ix->first);
    BASE_FREE(ix->r->pool, ix->next, static_cast<uint64_t>(ix->count > 0 ? ix->count : 1) * sizeof(int32_t));
    ix->next = nullptr;
}

/* The list index of the first pack of the id at or after `from` when the
 * index is there, otherwise by the scan; -1 when there is none. */
static int32_t pack_of_id(request *r, const pack_id_index *ix, const char *pack_id, int32_t from, int first)
{
    /* An empty id names no pack, not even one read without an id. */
    if (first && !request_id_names(pack_id)) return -1;
    if (ix) {
        ZDL_ASSERT(ix->count == r->packs_size);
        if (first) {
            uintptr_t at = reinterpret_cast<uintptr_t>(GET_HASH_MAP(ix->first, pack_id));
            return at ? static_cast<int32_t>(at) - 1 : -1;
        }
        return ix->next[from];
    }
    for (int32_t i = first ? 0 : from + 1; i < r->packs_size; ++i)
        if (string_equals(GET_ARRAY_LIST(r->packs, pack *, i)->id, pack_id)) return i;
    return -1;
}

/* 1 when a cost row of place g (x its DC, when it is one below the top)
 * reaches a record of pack p in delivery d: a DC's pack delivery for the
 * opening cost, a store's pack delivery beneath the place for the handling
 * costs. Stops at the first such record, which is mostly the first looked
 * at; silent where the setting reports. */
static int pack_costs_reach(request *r, geo *g, dc *x, pack *p, delivery *d)
{
    if (geo_get_level(g) == 1) {
        for (int32_t ci = 0; ci < r->dcs_size; ++ci)
            if (dc_get_pack_delivery(GET_ARRAY_LIST(r->dcs, dc *, ci), p, d)) return 1;
    } else if (x) {
        return dc_get_pack_delivery(x, p, d) != nullptr;
    }
    for (int32_t i = 0; i < g->children_size; ++i) {
        geo *n = GET_ARRAY_LIST(g->children, geo *, i);
        if (geo_get_level(n) != r->options->store_level) continue;
        store *s = request_get_store(r, n);
        store_delivery *sd = s ? store_get_delivery(s, d) : nullptr;
        if (sd && store_deliv_get_pack_delivery(sd, p, d)) return 1;
    }
    return 0;
}

static void pack_geo_cost_row(request *r, pack_id_index *ix, zdl_table *handle, io_table_info *info)
{
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, PC_DELIVERY_ID);
    io_key geo_key = io_get_key(handle, info, PC_GEO_HIER_SK);
    /* A cost typed wrong is refused as a negative one is, not passed over
     * as one not given. */
    double inner = io_get_double_or(handle, info, PC_INNER_COST, -2.0);
    double outer = io_get_double_or(handle, info, PC_OUTER_COST, -2.0);
    double opening = io_get_double_or(handle, info, PC_OPENING_COST, -2.0);
    char *pack_id = io_get_id(handle, info, PC_PACK_ID, IO_ID_PACK, r->pool);
    geo *g = row_geo(r, info, "REQ_PACK_GEO_COST", geo_key);
    delivery *d = nullptr;
    int any = 0;
    int reached = 0;
    dc *x = nullptr;

    if (!g) goto done;
    if (!(d = row_delivery(r, info, "REQ_PACK_GEO_COST", delivery_key))) goto done;
    opening = pack_cost(r, opening, "OPENING_COST", pack_id, g, d);
    inner = pack_cost(r, inner, "INNER_PACK_HANDLE_COST", pack_id, g, d);
    outer = pack_cost(r, outer, "OUTER_PACK_HANDLE_COST", pack_id, g, d);

    if (geo_get_type(g) == GEO_TYPE_DC && geo_get_level(g) != 1) {
        x = request_get_dc(r, g);
        if (!x) {
            log_message(h, 417, MSG_FATAL, {"REQ_PACK_GEO_COST", g->id});
            goto done;
        }
    }
    /* A pack id stands for every pack of that id, whatever its type. */
    for (int32_t i = pack_of_id(r, ix, pack_id, 0, 1); i >= 0 && !reached; i = pack_of_id(r, ix, pack_id, i, 0))
        reached = pack_costs_reach(r, g, x, GET_ARRAY_LIST(r->packs, pack *, i), d);
    if (reached) {
        /* The last row that reaches a record sets its costs; rows that
         * reach none set nothing. */
        char key[128];
        char values[96];
        xpsstr(key, sizeof key, "DELIVERY_ID %d, PACK_ID %s, GEO_HIER_SK %d", d->id, pack_id, g->sk);
        xpsstr(values, sizeof values, "%.15g|%.15g|%.15g", inner, outer, opening);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    for (int32_t i = pack_of_id(r, ix, pack_id, 0, 1); i >= 0; i = pack_of_id(r, ix, pack_id, i, 0)) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        any = 1;
        if (geo_get_level(g) == 1) {
            for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
                dc *each = GET_ARRAY_LIST(r->dcs, dc *, ci);
                ZDL_ASSERT(each != 0);
                set_opening_cost(each, p, d, opening);
            }
            set_store_handling_costs(r, ix ? &ix->stores : nullptr, ix ? &ix->pending : nullptr, g, p, d, outer,
                                     inner);
        } else if (x) {
            set_opening_cost(x, p, d, opening);
        } else {
            set_store_handling_costs(r, ix ? &ix->stores : nullptr, ix ? &ix->pending : nullptr, g, p, d, outer,
                                     inner);
        }
    }
    if (!any) log_detailed_message(h, 525, nullptr, g, d, MSG_FATAL, {"REQ_PACK_GEO_COST", io_id_shown(pack_id), 0});
done:
    BASE_FREE(r->pool, pack_id, ID_WIDTH + 1);
}

void imp_pack_geo_cost(void *context, zdl_table *handle, io_table_info *info)
{
    pack_geo_cost_row(static_cast<request *>(context), nullptr, handle, info);
}

static void imp_pack_geo_cost_indexed(void *context, zdl_table *handle, io_table_info *info)
{
    pack_id_index *ix = static_cast<pack_id_index *>(context);
    pack_geo_cost_row(ix->r, ix, handle, info);
}

void read_pack_geo_costs(request *r, struct workflow_manager *wm)
{
    pack_id_index ix;
    pack_id_index_build(&ix, r);
    io_table_info info;
    init_imp_pack_geo_cost(&info);
    info.row_function = imp_pack_geo_cost_indexed;
    int32_t rows = 0;
    io_import_table(&ix, wm, &info, &rows);
    pack_id_index_free(&ix);
}

/* ---- REQ_PROD_GEO_MISMATCH and ZANDREL_PROD_GEO_SETTING ---- */

static double penalty_value(double v) { return std::isnan(v) || v < 0.0 ? -1.0 : v; }

/* A missing or negative value is reported and left unset. */
static double checked_cost(request *r, double v, const char *column, const char *table, product *p, geo *g,
                           delivery *d)
{
    if (!std::isnan(v) && v >= 0.0) return v;
    log_detailed_message(r->error_handler, 161, p, g, d, MSG_WARNING, {column, table, p->id, g->id, d->id});
    return -1.0;
}

/* A later row of the product, place and delivery sets both values anew;
 * a row that reaches no planned record sets none. */
static void note_prod_geo_costs(io_table_info *info, int32_t delivery_id, int32_t prod_sk, int32_t geo_sk,
                                double first, double second, int set)
{
    if (!set) return;
    const int32_t key[] = {delivery_id, prod_sk, geo_sk};
    const double values[] = {first, second};
    io_note_row_numbers(info, "DELIVERY_ID %d, PROD_HIER_SK %d, GEO_HIER_SK %d", key, 3, values, 2,
                        IO_LAST_ROW_COUNTS);
}

void imp_prod_geo_mismatch(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key delivery_key = io_get_key(handle, info, MM_DELIVERY_ID);
    io_key prod_key = io_get_key(handle, info, MM_PROD_HIER_SK);
    io_key geo_key = io_get_key(handle, info, MM_GEO_HIER_SK);
    geo *g = row_geo(r, info, "REQ_PROD_GEO_MISMATCH", geo_key);
    if (!g) return;
    product *prod = row_product(r, info, "REQ_PROD_GEO_MISMATCH", prod_key);
    if (!prod) return;
    delivery *d = row_delivery(r, info, "REQ_PROD_GEO_MISMATCH", delivery_key);
    if (!d) return;
    double over = checked_cost(r, io_get_double(handle, info, MM_OVER_PENALTY), "OVER_PENALTY",
                               "REQ_PROD_GEO_MISMATCH", prod, g, d);
    double under = checked_cost(r, io_get_double(handle, info, MM_UNDER_PENALTY), "UNDER_PENALTY",
                                "REQ_PROD_GEO_MISMATCH", prod, g, d);
    int set = 0;
    if (!visit_store_sku_deliveries(r, prod, g, d, set_penalty, over, under, &set))
        set = visit_row_by_row(r, prod, g, d, "REQ_PROD_GEO_MISMATCH", set_penalty, over, under);
    note_prod_geo_costs(info, d->id, prod->sk, g->sk, over, under, set);
}

void imp_zandrel_prod_geo_setting(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    product *prod = imp_product_named(r, io_get_key(handle, info, ZS_PROD_HIER_SK));
    geo *g = imp_geo_named(r, io_get_key(handle, info, ZS_GEO_HIER_SK));
    if (!prod || !g) return;
    double over_read = io_get_double(handle, info, ZS_OVER_PENALTY);
    double under_read = io_get_double(handle, info, ZS_UNDER_PENALTY);
    if (std::isnan(over_read) && std::isnan(under_read)) return;
    double over = penalty_value(over_read);
    double under = penalty_value(under_read);

    int filled = 0;
    if (!visit_store_sku_deliveries(r, prod, g, nullptr, set_default_penalty, over, under, &filled)) {
        for (int32_t di = 0; di < r->deliveries_size; ++di)
            filled |= visit_row_by_row(r, prod, g, GET_ARRAY_LIST(r->deliveries, delivery *, di),
                                       "ZANDREL_PROD_GEO_SETTING", set_default_penalty, over, under);
    }
    {
        /* Defaults fill only what is unset: the first row to fill a record
         * counts. A row that fills none (REQ_PROD_GEO_MISMATCH gave every
         * penalty it reaches, or it reaches no planned record) gives no
         * value, nor does a later row of the key then; after a row that
         * filled some, a later one would have filled them in its stead, and
         * is named. */
        char key[64];
        xpsstr(key, sizeof key, "PROD_HIER_SK %d, GEO_HIER_SK %d", prod->sk, g->sk);
        char values[64];
        xpsstr(values, sizeof values, "%.15g|%.15g", over, under);
        io_note_row_if_set(info, key, values, IO_FIRST_ROW_COUNTS, filled);
    }
}

/* ---- REQ_PROD_GEO_COST ---- */

void imp_prod_geo_cost(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, GC_DELIVERY_ID);
    io_key prod_key = io_get_key(handle, info, GC_PROD_HIER_SK);
    io_key geo_key = io_get_key(handle, info, GC_GEO_HIER_SK);
    product *prod = row_product(r, info, "REQ_PROD_GEO_COST", prod_key);
    if (!prod) return;
    geo *g = row_geo(r, info, "REQ_PROD_GEO_COST", geo_key);
    if (!g) return;
    delivery *d = row_delivery(r, info, "REQ_PROD_GEO_COST", delivery_key);
    if (!d) return;
    double markdown = checked_cost(r, io_get_double(handle, info, GC_MARKDN_COST), "MARKDN_COST",
                                   "REQ_PROD_GEO_COST", prod, g, d);
    double lost_sale = checked_cost(r, io_get_double(handle, info, GC_LOST_SALE_COST), "LOST_SALE_COST",
                                    "REQ_PROD_GEO_COST", prod, g, d);
    int set = 0;
    for (int32_t pi = 0; pi < prod->children_size; ++pi) {
        product *c = GET_ARRAY_LIST(prod->children, product *, pi);
        if (product_get_level(c) != o->style_level) continue;
        for (int32_t gi = 0; gi < g->children_size; ++gi) {
            geo *n = GET_ARRAY_LIST(g->children, geo *, gi);
            if (geo_get_level(n) != o->store_level) continue;
            store *s = store_at(r, n, "REQ_PROD_GEO_COST");
            style *st = request_get_style(r, c);
            if (!st) log_message(h, MSG_LEVEL_WITHOUT_RECORD, MSG_FATAL, {"REQ_PROD_GEO_COST", c->id});
            if (!s || !st) continue;
            store_style *sst = store_get_style(s, st);
            store_style_delivery *ssd = sst ? store_style_get_delivery(sst, d) : nullptr;
            if (!ssd) continue;
            store_style_delivery_set_costs(ssd, markdown, lost_sale);
            set = 1;
        }
    }
    note_prod_geo_costs(info, d->id, prod->sk, g->sk, markdown, lost_sale, set);
}

/* ---- REQ_PROD_GEO_COST_RATE and ZANDREL_PROD_GEO_COST_RATE ---- */

/*
 * One breakpoint row. The request's own table reports every bad value; the
 * defaults table skips rows without values and reports ranges with its own
 * message, without a delivery (its rows are defaults for all of them).
 */
static void cost_rate_row(request *r, zdl_table *handle, io_table_info *info, int defaults)
{
    error_handler *h = r->error_handler;
    const char *table = info->table_name;
    io_key delivery_key = io_get_key(handle, info, CR_DELIVERY_ID);
    io_key prod_key = io_get_key(handle, info, CR_PROD_HIER_SK);
    io_key geo_key = io_get_key(handle, info, CR_GEO_HIER_SK);
    /* Values typed wrong are refused as values out of range are: a
     * breakpoint is never passed over as missing. */
    double from = io_get_double_or(handle, info, CR_FROM_MISMATCH_PCT, -2.0);
    double apply = io_get_double_or(handle, info, CR_COST_APPLY_PCT, -1.0);
    int32_t last = io_get_whole(handle, info, CR_LAST_SKU);

    delivery *d = row_delivery(r, info, table, delivery_key);
    if (!d) return;
    product *prod = row_product(r, info, table, prod_key);
    if (!prod) return;
    geo *g = row_geo(r, info, table, geo_key);
    if (!g) return;

    if (!defaults) {
        if (std::isnan(from)) {
            log_detailed_message(h, 529, prod, g, d, MSG_FATAL, {"FROM_MISMATCH_PCT", table, prod->id, g->id, d->id});
            return;
        }
        if (std::isnan(apply)) {
            log_detailed_message(h, 529, prod, g, d, MSG_FATAL, {"COST_APPLY_PCT", table, prod->id, g->id, d->id});
            return;
        }
        if (from < -1.0) {
            log_detailed_message(h, 177, prod, g, d, MSG_FATAL,
                                 {"FROM_MISMATCH_PCT", table, prod->id, g->id, d->id, -1});
            return;
        }
        if (apply > 1.0) {
            log_detailed_message(h, 530, prod, g, d, MSG_FATAL, {"COST_APPLY_PCT", table, prod->id, g->id});
            return;
        }
        if (apply < 0.0) {
            log_detailed_message(h, 177, prod, g, d, MSG_FATAL,
                                 {"COST_APPLY_PCT", table, prod->id, g->id, d->id, 0});
            return;
        }
    } else {
        if (std::isnan(from) || std::isnan(apply)) return;
        if (from < -1.0) {
            log_detailed_message(h, 180, prod, g, nullptr, MSG_FATAL, {"FROM_MISMATCH_PCT", table, prod->id, g->id, -1});
            return;
        }
        if (apply > 1.0) {
            log_detailed_message(h, 530, prod, g, nullptr, MSG_FATAL, {"COST_APPLY_PCT", table, prod->id, g->id});
            return;
        }
        if (apply < 0.0) {
            log_detailed_message(h, 180, prod, g, nullptr, MSG_FATAL, {"COST_APPLY_PCT", table, prod->id, g->id, 0});
            return;
        }
    }

    /* One store SKU delivery per row: a store and a SKU, nothing wider. */
    store *s = request_get_store(r, g);
    sku *k = request_get_sku(r, prod);
    if (!s || !k) return;
    if (k->virtual_sku) k = k->virtual_sku;
    store_sku_delivery *x = store_sku_delivery_of(s, k, d);
    if (!x || x->breakpoints_are_set) return;
    store_sku_deliv_add_cost_setting(x, from, apply);
    if (last == 1) x->breakpoints_are_set = 1;
}

void imp_prod_geo_cost_rate(void *context, zdl_table *handle, io_table_info *info)
{
    cost_rate_row(static_cast<request *>(context), handle, info, 0);
}

void imp_zandrel_prod_geo_cost_rate(void *context, zdl_table *handle, io_table_info *info)
{
    cost_rate_row(static_cast<request *>(context), handle, info, 1);
}
