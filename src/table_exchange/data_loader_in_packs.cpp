/*
 * Which DC serves each store (REQ_DC_STORE, PROD_DC_STORE), what the
 * vendor's packs hold (REQ_PACK, REQ_PACK_HIER, and the pack master PACK_DM
 * and PACK_PROD), the pack groups and the default handling and opening
 * costs, and the steps that tie packs to the stores and DCs they can reach.
 */
#include <cmath>

#include "base.h"
#include "data_loader_in.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_pack_delivery.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "pack_type_constraint.h"
#include "product.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_pack_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

/* Ids are read as wide as the model keeps them. */
#define ID_WIDTH IO_ID_LENGTH

/* Messages of our own for data the tables cannot be allowed to carry. */
enum {
    MSG_STORE_DC_REASSIGNED = 360,
    MSG_SKU_WITHOUT_STYLE = 362
};

static char *read_id(zdl_table *handle, io_table_info *info, int index, int kind, request *r)
{
    return io_get_id(handle, info, index, kind, r->pool);
}

/* A PACK_ID of the tables that make and complete the request's packs. */
static char *read_pack_id(zdl_table *handle, io_table_info *info, int index, request *r)
{
    return io_get_node_id(handle, info, index, IO_ID_PACK, r->pool);
}

/* The most units of one SKU, and of all SKUs together, that an inner may
 * hold. Counts beyond it are broken rows: held at the integer range and then
 * summed into the inner, they would overflow every total built on them. */
#define MAX_INNER_UNITS 1000000
#define MSG_UNITS_ABOVE_LIMIT 303
#define MSG_INNER_ABOVE_LIMIT 304

/* 1 when units of one SKU fit into the inner of p beside what it holds;
 * otherwise logs why and returns 0. */
static int inner_units_fit(request *r, pack *p, const char *column, const char *table, const char *prod_id,
                           int32_t units)
{
    if (units > MAX_INNER_UNITS) {
        log_message(r->error_handler, MSG_UNITS_ABOVE_LIMIT, MSG_FATAL,
                    {column, units, io_id_shown(pack_get_id(p)), table, MAX_INNER_UNITS});
        return 0;
    }
    if (units > 0 && static_cast<int64_t>(p->units_per_inner) + units > MAX_INNER_UNITS) {
        log_message(r->error_handler, MSG_INNER_ABOVE_LIMIT, MSG_FATAL,
                    {io_id_shown(pack_get_id(p)), MAX_INNER_UNITS, prod_id, table});
        return 0;
    }
    return 1;
}

static void free_id(request *r, char *id)
{
    if (id) BASE_FREE(r->pool, id, ID_WIDTH + 1);
}

/* ---- descriptors ---- */

enum { DS_DELIVERY_ID, DS_GEO_ID, DS_DC_GEO_ID };
enum { PK_PACK_ID, PK_PROD_ID, PK_NUM_OF_UNITS };
enum { PH_PACK_ID, PH_NUM_OF_INNERS, PH_PACK_TYPE };
enum { PDS_PROD_HIER_SK, PDS_GEO_HIER_SK, PDS_DC_GEO_HIER_SK };
enum { DM_PACK_SK, DM_CHILD_PACK_SK, DM_NUMBER_OF_UNITS, DM_PACK_ID, DM_PACK_TYPE, DM_PACK_LVL, DM_ACTIVE_FLG };
enum { PP_PACK_SK, PP_PROD_HIER_SK, PP_NUMBER_OF_UNITS };
enum { PG_PACK_SK, PG_PACK_GROUP_ID };
enum { GS_PACK_GROUP_ID, GS_GEO_HIER_SK, GS_OPENING_COST, GS_HANDLING_COST };

static const io_table_info imp_dc_store_template = {
    "REQ_DC_STORE", 3, {"DELIVERY_ID", "GEO_ID", "DC_GEO_ID"}, imp_dc_store, {0}};
static const io_table_info imp_pack_template = {
    "REQ_PACK", 3, {"PACK_ID", "PROD_ID", "NUM_OF_UNITS"}, imp_pack, {0}};
static const io_table_info imp_pack_hier_template = {
    "REQ_PACK_HIER", 3, {"PACK_ID", "NUM_OF_INNERS", "PACK_TYPE"}, imp_pack_hier, {0}};
static const io_table_info imp_prod_dc_store_template = {
    "PROD_DC_STORE", 3, {"PROD_HIER_SK", "GEO_HIER_SK", "DC_GEO_HIER_SK"}, imp_prod_dc_store, {0}};
#define PACK_DM_COLUMNS \
    {"PACK_SK", "CHILD_PACK_SK", "NUMBER_OF_UNITS", "PACK_ID", "PACK_TYPE", "PACK_LVL", "ACTIVE_FLG"}
static const io_table_info imp_pack_dm_create_template = {"PACK_DM", 7, PACK_DM_COLUMNS, imp_pack_dm_create, {0}};
static const io_table_info imp_pack_dm_template = {"PACK_DM", 7, PACK_DM_COLUMNS, imp_pack_dm, {0}};
#define PACK_PROD_COLUMNS {"PACK_SK", "PROD_HIER_SK", "NUMBER_OF_UNITS"}
static const io_table_info imp_pack_prod_create_template = {
    "PACK_PROD", 3, PACK_PROD_COLUMNS, imp_pack_prod_create, {0}};
static const io_table_info imp_pack_prod_template = {"PACK_PROD", 3, PACK_PROD_COLUMNS, imp_pack_prod, {0}};
static const io_table_info imp_pack_pack_group_template = {
    "PACK_PACK_GROUP", 2, {"PACK_SK", "PACK_GROUP_ID"}, imp_pack_pack_group, {0}};
static const io_table_info imp_pack_group_setting_template = {
    "PACK_GROUP_GEO_SETTINGS", 4, {"PACK_GROUP_ID", "GEO_HIER_SK", "OPENING_COST", "HANDLING_COST"},
    imp_pack_group_setting, {0}};

IO_TABLE_INFO_INIT(init_imp_dc_store, imp_dc_store_template)
IO_TABLE_INFO_INIT(init_imp_pack, imp_pack_template)
IO_TABLE_INFO_INIT(init_imp_pack_hier, imp_pack_hier_template)
IO_TABLE_INFO_INIT(init_imp_prod_dc_store, imp_prod_dc_store_template)
IO_TABLE_INFO_INIT(init_imp_pack_dm_create, imp_pack_dm_create_template)
IO_TABLE_INFO_INIT(init_imp_pack_dm, imp_pack_dm_template)
IO_TABLE_INFO_INIT(init_imp_pack_prod_create, imp_pack_prod_create_template)
IO_TABLE_INFO_INIT(init_imp_pack_prod, imp_pack_prod_template)
IO_TABLE_INFO_INIT(init_imp_pack_pack_group, imp_pack_pack_group_template)
IO_TABLE_INFO_INIT(init_imp_pack_group_setting, imp_pack_group_setting_template)

/* ---- REQ_DC_STORE and PROD_DC_STORE ---- */

static dc_delivery *dc_take_delivery(dc *d, delivery *dl)
{
    dc_delivery *dcd = dc_get_delivery(d, dl);
    if (!dcd) dcd = dc_add_delivery(d, dl);
    ZDL_ASSERT(dcd != 0);
    return dcd;
}

/*
 * Puts the store delivery under the DC delivery. A store delivery is served
 * by one DC: when an earlier row placed it under another DC, it leaves that
 * DC's delivery, or both DCs would ship the store's whole need.
 */
static void store_deliv_place_at_dc(request *r, store_delivery *sd, dc *d, dc_delivery *dcd)
{
    dc_delivery *before = store_deliv_get_dc_delivery(sd);
    if (before && before != dcd) {
        REMOVE_ARRAY_LIST(before->store_deliveries, sd);
        log_detailed_message(r->error_handler, MSG_STORE_DC_REASSIGNED, nullptr, sd->store->geo, sd->delivery,
                             MSG_WARNING,
                             {store_get_geo_id(sd->store), sd->delivery->id, dc_get_geo_id(before->dc),
                              dc_get_geo_id(d)});
    }
    store_deliv_set_dc(sd, d);
    store_deliv_set_dc_delivery(sd, dcd);
    if (before != dcd) dc_delivery_add_store_delivery(dcd, sd);
}

void imp_dc_store(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *h = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, DS_DELIVERY_ID);
    char *geo_id = read_id(handle, info, DS_GEO_ID, IO_ID_PLACE, r);
    char *dc_geo_id = read_id(handle, info, DS_DC_GEO_ID, IO_ID_PLACE, r);

    geo *store_node = request_get_geo(r, geo_id);
    geo *dc_node = request_get_geo(r, dc_geo_id);
    delivery *d = nullptr;
    store *s = nullptr;
    dc *x = nullptr;
    if (!store_node) {
        log_message(h, 412, MSG_FATAL, {"REQ_DC_STORE", io_id_shown(geo_id), "REQ_PROD_GEO"});
    } else if (!dc_node) {
        log_message(h, 417, MSG_FATAL, {"REQ_DC_STORE", io_id_shown(dc_geo_id)});
    } else if (!(d = imp_delivery_named(r, delivery_key))) {
        log_message(h, 419, MSG_FATAL, {"REQ_DC_STORE", io_key_shown(info, delivery_key).text});
    } else if (!(s = request_get_store(r, store_node))) {
        log_detailed_message(h, 520, nullptr, store_node, d, MSG_FATAL, {"REQ_DC_STORE", geo_id});
    } else if (!(x = request_get_dc(r, dc_node))) {
        log_detailed_message(h, 417, nullptr, dc_node, d, MSG_FATAL, {"REQ_DC_STORE", dc_geo_id});
    } else {
        /* The DC delivery is made before the store is looked at, so a DC
         * named for a delivery exists in it even when the store does not. */
        dc_delivery *dcd = dc_take_delivery(x, d);
        store_delivery *sd = store_get_delivery(s, d);
        if (!sd) {
            log_detailed_message(h, 527, nullptr, store_node, d, MSG_WARNING, {geo_id, dc_geo_id, d->id});
        } else {
            store_deliv_place_at_dc(r, sd, x, dcd);
        }
    }
    free_id(r, geo_id);
    free_id(r, dc_geo_id);
}

void imp_prod_dc_store(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key prod_key = io_get_key(handle, info, PDS_PROD_HIER_SK);
    io_key store_key = io_get_key(handle, info, PDS_GEO_HIER_SK);
    io_key dc_key = io_get_key(handle, info, PDS_DC_GEO_HIER_SK);
    /* Only the default for all products applies. */
    if (!io_key_is(prod_key, 1)) return;
    geo *store_node = imp_geo_named(r, store_key);
    geo *dc_node = imp_geo_named(r, dc_key);
    if (!store_node || geo_get_type(store_node) != GEO_TYPE_STORE) return;
    if (!dc_node || geo_get_type(dc_node) != GEO_TYPE_DC) return;
    dc *x = request_get_dc(r, dc_node);
    if (!x) {
        log_message(r->error_handler, 611, MSG_FATAL, {"PROD_DC_STORE", dc_node->sk});
        return;
    }
    store *s = request_get_store(r, store_node);
    if (!s) {
        log_message(r->error_handler, 610, MSG_FATAL, {"PROD_DC_STORE", store_node->sk});
        return;
    }
    /* REQ_DC_STORE is read first: a store delivery it placed keeps its DC. */
    int placed = 0;
    for (int32_t i = 0; i < s->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(s->store_deliveries, store_delivery *, i);
        if (store_deliv_get_dc(sd)) continue;
        dc_delivery *dcd = dc_take_delivery(x, sd->delivery);
        store_deliv_set_dc(sd, x);
        store_deliv_set_dc_delivery(sd, dcd);
        dc_delivery_add_store_delivery(dcd, sd);
        placed = 1;
    }
    {
        /* A store delivery keeps the DC the first row of its store gave. A
         * row that placed none (REQ_DC_STORE placed every delivery of the
         * store, or the store has none) gives no DC, and neither does a
         * later row of the store then; after a row that placed some, a
         * later one would have placed them in its stead, and is named. */
        char key[32];
        char values[16];
        xpsstr(key, sizeof key, "GEO_HIER_SK %d", store_node->sk);
        xpsstr(values, sizeof values, "%d", dc_node->sk);
        io_note_row_if_set(info, key, values, IO_FIRST_ROW_COUNTS, placed);
    }
}

/* ---- REQ_PACK and REQ_PACK_HIER ---- */

/* The virtual SKU that stands for k in plans, or none. A SKU without a
 * standard size stands for itself: sizes that are unknown are not one size. */
static sku *virtual_sku_of(sku *k)
{
    if (k->virtual_sku) return k->virtual_sku;
    if (!k->style || k->std_size_cd == -1) return nullptr;
    sku *v = style_get_sku_by_std_size(k->style, k->std_size_cd, 0);
    if (!v || !v->is_virtual_sku) return nullptr;
    return v;
}

/* The entry starts at -1, which is what a missing count means: a count
 * that is not given is left unset rather than summed into the pack. */
static void pack_sku_take_count(pack_sku *e, int count)
{
    if (count != -1) pack_sku_set_count(e, count);
}

/* A later row of a pack and SKU gives the units anew; a row refused for
 * its units gives none. */
static void note_pack_units(io_table_info *info, const char *pack_id, const char *prod_id, int32_t units)
{
    /* Each row of an empty pack id makes a pack of its own: no repeat. */
    if (!request_id_names(pack_id)) return;
    char key[96];
    char values[16];
    xpsstr(key, sizeof key, "PACK_ID %s, PROD_ID %s", pack_id, prod_id);
    xpsstr(values, sizeof values, "%d", units);
    io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
}

void imp_pack(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *h = r->error_handler;
    char *pack_id = read_pack_id(handle, info, PK_PACK_ID, r);
    char *prod_id = read_id(handle, info, PK_PROD_ID, IO_ID_PRODUCT, r);
    /* A count typed wrong is refused as one below 1 is; one beyond the int
     * range reads as its end, which the inner's own limit refuses. */
    int32_t units = io_get_whole_or(handle, info, PK_NUM_OF_UNITS, 0);

    /* A row whose PACK_ID is empty makes a pack that no other row reaches
     * (io_get_node_id names the first such row): it holds this row's SKU
     * alone, and validation refuses it for the inners no row gave it. */
    pack *p = request_get_pack_by_id(r, pack_id);
    if (!p) p = request_add_pack(r, pack_id);
    ZDL_ASSERT(p != 0);
    pack_set_source_flg(p, PACK_SOURCE_INPUT);
    const char *pack_shown = io_id_shown(pack_id);

    product *prod = request_get_product(r, prod_id);
    sku *k = nullptr;
    if (!prod) {
        log_message(h, 517, MSG_FATAL, {"REQ_PACK", io_id_shown(prod_id), pack_shown});
        goto done;
    }
    if (product_get_level(prod) != r->options->sku_level) {
        /* A style or a department is no content of an inner: what the pack
         * held so far is dropped, and the row is refused below like any
         * product without a SKU, so the run does not plan a pack whose
         * content is unknown. */
        pack_remove_skus(p);
        log_detailed_message(h, 422, prod, nullptr, nullptr, MSG_WARNING, {prod_id, pack_shown});
    }
    k = request_get_sku(r, prod);
    if (!k) {
        log_message(h, 517, MSG_FATAL, {"REQ_PACK", prod_id, pack_shown});
        goto done;
    }
    if (units != -1 && units < 1) {
        log_detailed_message(h, 444, prod, nullptr, nullptr, MSG_WARNING, {"NUM_OF_UNITS", "REQ_PACK", pack_shown});
        units = -1;
    }
    if (pack_get_sku(p, k)) {
        /* An inner holds each SKU once. A later row of the SKU gives its
         * count anew, as the plan's quantities by SKU always read it; a
         * second entry would be counted again in the units per inner, and
         * would meet the first at the virtual SKU as two SKUs of one size. */
        pack_sku *e = pack_get_sku(p, k);
        pack_sku_unset_count(e);
        sku *v = virtual_sku_of(k);
        pack_sku *ve = v ? pack_get_sku(p, v) : nullptr;
        if (ve) pack_sku_unset_count(ve);
        if (!inner_units_fit(r, p, "NUM_OF_UNITS", "REQ_PACK", prod_id, units)) goto done;
        note_pack_units(info, pack_id, prod_id, units);
        pack_sku_take_count(e, units);
        if (ve) pack_sku_take_count(ve, units);
        goto done;
    }
    if (!inner_units_fit(r, p, "NUM_OF_UNITS", "REQ_PACK", prod_id, units)) goto done;
    note_pack_units(info, pack_id, prod_id, units);
    {
        pack_sku *e = pack_add_sku(p, k);
        ZDL_ASSERT(e != 0);
        pack_sku_take_count(e, units);

        sku *v = virtual_sku_of(k);
        if (!v) goto done;
        if (pack_get_sku(p, v)) {
            log_message(h, 654, MSG_FATAL, {pack_shown});
            goto done;
        }
        pack_sku *ve = pack_add_sku(p, v);
        ZDL_ASSERT(ve != 0);
        pack_sku_take_count(ve, units);
    }
done:
    free_id(r, pack_id);
    free_id(r, prod_id);
}

void imp_pack_hier(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    char *pack_id = read_pack_id(handle, info, PH_PACK_ID, r);
    int32_t inners = io_get_whole_or(handle, info, PH_NUM_OF_INNERS, 0);
    /* A type that names none is not given, as a negative one is. */
    io_key type_key = io_get_code(handle, info, PH_PACK_TYPE);
    int32_t type = io_key_or(type_key, -1);

    if (inners != -1 && inners < 1) {
        log_message(r->error_handler, 444, MSG_WARNING, {"NUM_OF_INNERS", "REQ_PACK_HIER", io_id_shown(pack_id)});
        inners = -1;
    }
    if (type < 0) type = -1;

    pack *p = request_get_pack(r, pack_id, type);
    if (!p) {
        pack *found = request_get_pack_by_id(r, pack_id);
        if (found && pack_get_type(found) != -2) {
            /* One id, one more type: a further pack with the same content
             * and inners and type of its own. */
            p = request_add_pack(r, pack_id);
            ZDL_ASSERT(p != 0);
            pack_copy_pack_skus(p, found);
            if (trace) {
                xpslog("pack id %s has pack type %d", pack_id, type);
                xpslog("Copying pack contents");
            }
        } else if (found) {
            p = found;
        } else {
            p = request_add_pack(r, pack_id);
            ZDL_ASSERT(p != 0);
        }
    }
    /* A row whose PACK_ID is empty reaches no pack of REQ_PACK: it makes
     * a pack of its own, without content, which validation refuses, as it
     * refuses one of an id REQ_PACK does not give. */
    if (!io_key_typed_wrong(type_key) && request_id_names(pack_id)) {
        /* A further row of one pack id and type gives it other inners; the
         * last row's stand. A type typed wrong is no type a row repeats. */
        char key[96];
        char values[16];
        xpsstr(key, sizeof key, "PACK_ID %s, PACK_TYPE %d", pack_id, type);
        xpsstr(values, sizeof values, "%d", inners);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    pack_set_num_inners(p, inners);
    pack_set_type(p, type);
    if (!request_get_pack_type(r, type)) request_add_pack_type(r, type);
    pack_set_source_flg(p, PACK_SOURCE_INPUT);
    free_id(r, pack_id);
}

/* ---- packs at stores and DCs ---- */

/* Nearly every call of reconcile_pack_skus_at_stores asks about a SKU the
 * store already plans here, once per pack, DC and store: when its record
 * hangs under the style's record of this store and delivery, every step of
 * the call would find what it looks for and change nothing. With a memo,
 * the style's records are looked up once for a run of SKUs of one style;
 * the memo holds only while nothing is added to the store. */
static inline int settled_answer(store_delivery *sd, store_sku *ss, sku *k, settled_style_memo *memo)
{
    if (!ss || k->is_virtual_sku || !k->style) return -1;
    delivery *d = sd->delivery;
    store_sku_delivery *known = store_sku_get_delivery(ss, d);
    store_style_delivery *under = known ? known->store_style_delivery : nullptr;
    if (!under) return -1;
    int settled;
    if (memo) {
        if (memo->sd != sd || memo->st != k->style) {
            memo->sd = sd;
            memo->st = k->style;
            memo->sst = store_get_style(sd->store, k->style);
            memo->here = memo->sst ? store_style_get_delivery(memo->sst, d) : nullptr;
        }
        settled = memo->sst && memo->sst == under->store_style && memo->here == under;
    } else {
        store_style *sst = store_get_style(sd->store, k->style);
        settled = sst && sst == under->store_style && store_style_get_delivery(sst, d) == under;
    }
    if (!settled) return -1;
    return store_sku_deliv_get_requested(known) ? 1 : 0;
}

int reconcile_settled_answer(sku *k, store_delivery *sd, settled_style_memo *memo)
{
    return settled_answer(sd, store_get_sku(sd->store, k), k, memo);
}

int reconcile_pack_skus_at_stores(request *r, sku *k, store_delivery *sd)
{
    store *s = sd->store;
    delivery *d = sd->delivery;

    store_sku *ss = store_get_sku(s, k);
    int settled = settled_answer(sd, ss, k, nullptr);
    if (settled >= 0) return settled;
    if (!ss) ss = store_add_sku(s, k);
    ZDL_ASSERT(ss != 0);
    if (k->is_virtual_sku) {
        for (int32_t i = 0; i < k->actual_skus_size; ++i) {
            sku *a = GET_ARRAY_LIST(k->actual_skus, sku *, i);
            if (!store_get_sku(s, a)) store_add_sku(s, a);
        }
    }

    style *st = k->style;
    if (!st) {
        /* A SKU outside any style has no store style to hang under. */
        log_detailed_message(r->error_handler, MSG_SKU_WITHOUT_STYLE, k->product, s->geo, d, MSG_FATAL,
                             {sku_get_product_id(k), store_get_geo_id(s), d->id});
        return 0;
    }
    store_style *sst = store_get_style(s, st);
    if (!sst) {
        sst = store_add_style(s, st);
        ZDL_ASSERT(sst != 0);
        store_style_set_scores(sst, 10, 10, 10, 1, 1, 0);
    }
    store_style_delivery *ssd = store_style_get_delivery(sst, d);
    if (!ssd) {
        ssd = store_style_add_unrequested_delivery(sst, d);
        store_deliv_add_style(sd, ssd);
        /* The cost adapter prices every store style through a profile;
         * a lookup would choose one itself. */
        if (r->options->use_adapter && !r->options->run_plk) create_profile_for_unrequested_prod(r, ssd, k);
    }

    store_sku_delivery *found = store_sku_get_delivery(ss, d);
    if (found) return store_sku_deliv_get_requested(found) ? 1 : 0;

    /* The chosen cluster learns the size with no share, so profile apply
     * splits nothing onto it and it is not counted as requested. */
    profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);
    profile_cluster *pc = plan ? profile_plan_get_cluster(plan) : nullptr;
    if (pc && !profile_cluster_get_size(pc, k->std_size_cd)) {
        profile_cluster_size *pcs = profile_cluster_add_size(pc, k->std_size_cd, 0.0);
        profile_cluster_size_set_requested(pcs, pc, 0);
    }

    store_sku_delivery *x = store_sku_add_unrequested_delivery(ss, d);
    store_deliv_add_sku(sd, x);
    store_style_delivery_add_sku(ssd, x);
    x->store_style_delivery = ssd;
    store_sku_list_delivery(ss, x);
    ADD_ARRAY_LIST(sd->store_sku_delivs, x);
    ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, x);
    store_style_delivery_list_sku(ssd, x);

    if (k->is_virtual_sku) {
        for (int32_t i = 0; i < k->actual_skus_size; ++i) {
            sku *a = GET_ARRAY_LIST(k->actual_skus, sku *, i);
            store_sku *as = store_get_sku(s, a);
            /* An actual SKU that the store already plans here keeps its
             * record: it holds a need or limits that must not be lost. */
            if (!as || store_sku_get_delivery(as, d)) continue;
            store_sku_delivery *y = store_sku_add_unrequested_delivery(as, d);
            store_deliv_add_sku(sd, y);
            store_style_delivery_add_sku(ssd, y);
            y->store_style_delivery = ssd;
        }
    }
    return 0;
}

void assign_packs_to_stores(request *r, pack *p, store_delivery *sd)
{
    (void)r;
    store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, sd->delivery);
    if (spd) return;
    spd = store_deliv_add_pack_delivery(sd, p, sd->delivery);
    /* Unset: the cost tables and then the defaults fill them. */
    store_pack_delivery_set_costs(spd, -1.0, -1.0);
}

void assign_packs_to_dcs(request *r)
{
    for (int32_t di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        for (int32_t si = 0; si < r->styles_size; ++si) {
            style *st = GET_ARRAY_LIST(r->styles, style *, si);
            style_delivery *sdl = style_get_delivery(st, d);
            if (!sdl) continue;
            for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
                dc *x = GET_ARRAY_LIST(r->dcs, dc *, ci);
                for (int32_t pi = 0; pi < r->packs_size; ++pi) {
                    pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
                    /* Recommended packs serve a style that a recommendation
                     * limit covers; the default packs must not crowd them out. */
                    if (style_delivery_is_covered_by_pack_rec(sdl) == 1 && pack_get_is_default_pack(p) == 1)
                        continue;
                    if (pack_get_qty_by_style(p, st) == 0) continue;
                    if (!pack_get_delivery(p, d)) pack_add_delivery(p, d);
                    if (!dc_get_pack(x, p)) dc_add_pack(x, p);
                    dc_delivery *dcd = dc_get_delivery(x, d);
                    if (!dcd) continue;
                    dc_pack_delivery *dpd = dc_get_pack_delivery(x, p, d);
                    if (!dpd) dpd = dc_add_pack_delivery(x, p, d);
                    dc_delivery_add_pack(dcd, p);
                    dc_delivery_add_dc_pack_delivery(dcd, dpd);
                }
            }
        }
    }
}

void validate_packs_are_fully_specified(request *r)
{
    error_handler *h = r->error_handler;
    int type_limits = request_has_pack_type_constr(r);
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        const char *id = io_id_shown(pack_get_id(p));
        if (p->pack_skus_size == 0) log_message(h, 427, MSG_FATAL, {id});
        /* Every later step divides by the inners of an outer and the units
         * of an inner: a count below 1 is as unusable as a missing one. */
        if (pack_get_num_inners(p) < 1) log_message(h, 441, MSG_FATAL, {"NUM_OF_INNERS", id});
        for (int32_t j = 0; j < p->pack_skus_size; ++j) {
            pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, j);
            if (pack_sku_get_count(e) < 1) log_message(h, 441, MSG_FATAL, {"NUM_OF_UNITS", id});
        }
        int type = pack_get_type(p);
        if ((type == -1 || type == -2) && type_limits) log_message(h, 565, MSG_WARNING, {id});
    }
    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
        delivery *d = w.delivery;
        store *s = w.store;
        store_delivery *sd = w.store_delivery;
        for (int32_t ci = 0; ci < sd->pack_type_constraints_size; ++ci) {
            pack_type_constraint *c = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, ci);
            if (request_get_pack_type(r, c->pack_type) != 0) continue;
            log_detailed_message(h, 532, nullptr, s->geo, d, MSG_FATAL,
                                 {c->pack_type, store_get_geo_id(s), d->id});
        }
    }
}

/* ---- PACK_DM and PACK_PROD ---- */

/* Complete: SKUs, inners, a type and a default type, and every count set. */
static int pack_is_complete(const pack *p)
{
    if (p->actual_pack_skus_size == 0) return 0;
    if (p->num_inners == -1 || p->pack_type == -1 || p->default_pack_type == -1) return 0;
    for (int32_t i = 0; i < p->actual_pack_skus_size; ++i)
        if (GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, i)->count == -1) return 0;
    return 1;
}

static int pack_lacks_content(const pack *p)
{
    if (p->actual_pack_skus_size == 0) return 1;
    for (int32_t i = 0; i < p->actual_pack_skus_size; ++i)
        if (GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, i)->count == -1) return 1;
    return 0;
}

static void pack_sku_list_reown(void *items, int32_t size, pack *gone, pack *heir)
{
    for (int32_t i = 0; i < size; ++i) {
        pack_sku *e = static_cast<pack_sku **>(items)[i];
        if (e->pack == gone) e->pack = heir;
    }
}

/*
 * Takes a pack out of the model so that nothing keeps pointing at it:
 * entries that a further pack of the same id shares with it pass to that
 * pack, the DCs and store deliveries let go of it, and its id stays
 * findable when another pack has the same id.
 */
static void delete_pack_from_model(request *r, pack *p)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *q = GET_ARRAY_LIST(r->packs, pack *, i);
        if (q == p) continue;
        pack_sku_list_reown(q->actual_pack_skus, q->actual_pack_skus_size, p, q);
        pack_sku_list_reown(q->virtual_pack_skus, q->virtual_pack_skus_size, p, q);
        pack_sku_list_reown(q->pack_skus, q->pack_skus_size, p, q);
    }
    for (int32_t i = 0; i < r->dcs_size; ++i) dc_unlink_pack(GET_ARRAY_LIST(r->dcs, dc *, i), p);
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(r->stores, store *, i);
        for (int32_t j = 0; j < s->store_deliveries_size; ++j)
            store_deliv_unlink_pack(GET_ARRAY_LIST(s->store_deliveries, store_delivery *, j), p);
    }
    request_delete_pack(r, p);
    if (request_id_names(p->id) && !request_get_pack_by_id(r, p->id)) {
        for (int32_t i = 0; i < r->packs_size; ++i) {
            pack *q = GET_ARRAY_LIST(r->packs, pack *, i);
            if (!string_equals(q->id, p->id)) continue;
            ADD_HASH_MAP(r->packs_by_id, q->id, q);
            break;
        }
    }
}

void lookup_default_pack_definitions(request *r, workflow_manager *wm)
{
    options *o = r->options;
    io_table_info info;

    if (r->packs_size > 0) {
        int fill = 0;
        for (int32_t i = 0; i < r->packs_size && !fill; ++i)
            if (!pack_is_complete(GET_ARRAY_LIST(r->packs, pack *, i))) fill = 1;
        if (!fill) return;
        io_import_table(r, wm, init_imp_pack_dm(&info), nullptr);
        check_terminate();
        int lacking = 0;
        for (int32_t i = 0; i < r->packs_size && !lacking; ++i)
            if (pack_lacks_content(GET_ARRAY_LIST(r->packs, pack *, i))) lacking = 1;
        if (lacking) {
            io_import_table(r, wm, init_imp_pack_prod(&info), nullptr);
            check_terminate();
        }
        return;
    }

    if (o->run_rec) {
        int needed = 0;
        for (int32_t di = 0; di < r->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
            if (!request_get_pack_rec(r)) {
                log_detailed_message(r->error_handler, 558, nullptr, nullptr, d, MSG_FATAL, {d->id});
                continue;
            }
            for (int32_t si = 0; si < r->styles_size; ++si) {
                style_delivery *sdl = style_get_delivery(GET_ARRAY_LIST(r->styles, style *, si), d);
                if (!sdl || style_delivery_is_covered_by_pack_rec(sdl)) continue;
                needed = 1;
                if (trace) xpslog(" We will need to lookup default packs");
                break;
            }
        }
        check_terminate();
        if (!needed) return;
    }

    io_import_table(r, wm, init_imp_pack_dm_create(&info), nullptr);
    check_terminate();
    io_import_table(r, wm, init_imp_pack_prod_create(&info), nullptr);
    check_terminate();
    if (r->packs_size == 0) log_message(r->error_handler, 424, MSG_FATAL);
}

/* A PACK_DM row of a pack id and type given again: its keys are set anew
 * by the later row, but its inners only fill a pack that has none, so the
 * first row that gives them counts. Inners given where every pack of the
 * id already has its own fill nothing (`fills` 0), unless an earlier row
 * of the key filled them. */
static void note_pack_dm(io_table_info *info, const char *pack_id, io_key type_key, io_key pack_key,
                         io_key child_key, int32_t inners, int fills)
{
    /* A type typed wrong is no type a row repeats; each row of an empty
     * pack id is a pack of its own. */
    if (io_key_typed_wrong(type_key) || !request_id_names(pack_id)) return;
    int32_t type = io_key_or(type_key, -1);
    char key[96];
    char values[2 * IO_SHOWN_LENGTH + 2];
    xpsstr(key, sizeof key, "PACK_ID %s, PACK_TYPE %d", pack_id, type);
    xpsstr(values, sizeof values, "%s|%s", io_key_shown(info, pack_key).text, io_key_shown(info, child_key).text);
    io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    if (inners <= 0) return;
    xpsstr(key, sizeof key, "NUMBER_OF_UNITS of PACK_ID %s, PACK_TYPE %d", pack_id, type);
    xpsstr(values, sizeof values, "%d", inners);
    io_note_row_if_set(info, key, values, IO_FIRST_ROW_COUNTS, fills);
}

/* The master's keys of a pack, set anew by each row: a key cell that names
 * nothing leaves the pack without that key, which no PACK_PROD or
 * PACK_PACK_GROUP row then reaches. */
static void set_pack_keys(pack *p, io_key pack_key, io_key child_key)
{
    if (pack_key.names)
        pack_set_sk(p, pack_key.sk());
    else
        pack_clear_sk(p);
    if (child_key.names)
        pack_set_child_sk(p, child_key.sk());
    else
        pack_clear_child_sk(p);
}

void imp_pack_dm_create(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* Keys and a type that name nothing are not given: the pack has none. */
    io_key pack_key = io_get_code(handle, info, DM_PACK_SK);
    io_key child_key = io_get_code(handle, info, DM_CHILD_PACK_SK);
    int32_t inners = io_get_whole(handle, info, DM_NUMBER_OF_UNITS);
    io_key type_key = io_get_code(handle, info, DM_PACK_TYPE);
    int32_t type = io_key_or(type_key, -1);
    int32_t active = io_get_whole(handle, info, DM_ACTIVE_FLG);
    if (active != 1) return;
    char *pack_id = read_pack_id(handle, info, DM_PACK_ID, r);
    note_pack_dm(info, pack_id, type_key, pack_key, child_key, inners, 1);

    pack *p = request_get_pack(r, pack_id, type);
    if (!p) p = request_add_pack(r, pack_id);
    ZDL_ASSERT(p != 0);
    set_pack_keys(p, pack_key, child_key);
    pack_set_type(p, type);
    p->default_pack_type = type;
    pack_set_source_flg(p, PACK_SOURCE_INPUT);
    pack_set_is_default_pack(p, 1);
    if (pack_get_num_inners(p) == -1 && inners > 0) pack_set_num_inners(p, inners);
    if (!request_get_pack_type(r, type)) request_add_pack_type(r, type);
    free_id(r, pack_id);
}

void imp_pack_dm(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key pack_key = io_get_code(handle, info, DM_PACK_SK);
    io_key child_key = io_get_code(handle, info, DM_CHILD_PACK_SK);
    int32_t inners = io_get_whole(handle, info, DM_NUMBER_OF_UNITS);
    io_key type_key = io_get_code(handle, info, DM_PACK_TYPE);
    int32_t type = io_key_or(type_key, -1);
    char *pack_id = read_pack_id(handle, info, DM_PACK_ID, r);
    int matched = 0;
    int fills = 0;
    /* An empty id names no pack of the request, not even one read without
     * an id: the row fills none, as a row of a pack the request does not
     * name. */
    const int named = request_id_names(pack_id);
    for (int32_t i = 0; named && i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (!string_equals(p->id, pack_id)) continue;
        matched = 1;
        if (pack_get_num_inners(p) == -1) fills = 1;
    }
    if (matched) note_pack_dm(info, pack_id, type_key, pack_key, child_key, inners, fills);

    for (int32_t i = 0; named && i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (!string_equals(p->id, pack_id)) continue;
        set_pack_keys(p, pack_key, child_key);
        pack_set_source_flg(p, PACK_SOURCE_INPUT);
        p->default_pack_type = type;
        /* What the request said stays; the master only fills gaps. */
        if (pack_get_num_inners(p) == -1 && inners > 0) pack_set_num_inners(p, inners);
        if (pack_get_type(p) != -1 && pack_get_type(p) != -2) continue;
        pack_set_type(p, type);
        if (!request_get_pack_type(r, type)) request_add_pack_type(r, type);
        /* The pack now is the one of this type; others of the same id and
         * type would be planned twice. */
        for (int32_t j = 0; j < r->packs_size;) {
            pack *q = GET_ARRAY_LIST(r->packs, pack *, j);
            if (q != p && string_equals(q->id, pack_id) && pack_get_type(q) == type) {
                delete_pack_from_model(r, q);
                continue;
            }
            ++j;
        }
        i = INDEX_ARRAY_LIST(r->packs, p);
    }
    free_id(r, pack_id);
}

/* PACK_PROD's units per inner: 0 is reported as NUM_OF_UNITS below 1 is for
 * REQ_PACK and the count stays unset, which the pack validation then
 * refuses; an inner of no units would divide plans by zero. */
static int pack_prod_units(request *r, pack *p, int32_t units)
{
    if (units != 0) return units;
    log_message(r->error_handler, 444, MSG_WARNING, {"NUMBER_OF_UNITS", "PACK_PROD", io_id_shown(pack_get_id(p))});
    return -1;
}

/* A PACK_PROD row's pack, product and units; 0 after the fatal message for
 * negative units, which no pack can hold, and for a pack key that names
 * nothing. */
struct pack_prod_row {
    int32_t pack_sk;
    io_key prod_key;
    int32_t units;
};

static int read_pack_prod_row(request *r, zdl_table *handle, io_table_info *info, pack_prod_row *row)
{
    /* A pack key that names nothing names no inner, whatever the inners'
     * keys: the row ends as one whose inner no pack has. */
    io_key pack_key = io_get_key(handle, info, PP_PACK_SK);
    if (!pack_key.names) return 0;
    row->pack_sk = pack_key.sk();
    row->prod_key = io_get_key(handle, info, PP_PROD_HIER_SK);
    /* A count typed wrong is refused as a negative one is. */
    row->units = io_get_whole_or(handle, info, PP_NUMBER_OF_UNITS, -2);
    if (row->units >= 0) return 1;
    log_message(r->error_handler, 410, MSG_FATAL, {row->pack_sk});
    return 0;
}

/* The SKU a PACK_PROD row names: its product must be a SKU-level product of
 * the request. */
static sku *pack_prod_sku(request *r, product *prod)
{
    if (product_get_level(prod) != r->options->sku_level) {
        log_message(r->error_handler, 466, MSG_FATAL, {"PACK_PROD", prod->id});
        return nullptr;
    }
    sku *k = request_get_sku(r, prod);
    if (!k) log_message(r->error_handler, 609, MSG_FATAL, {"PACK_PROD", prod->sk});
    return k;
}

/* A SKU of an inner given again. Filling a request's pack, the units only
 * fill a count that is still unset, so the first row that gives them
 * counts; making a default pack, each row adds the SKU to the inner. */
static void note_pack_prod(io_table_info *info, const pack_prod_row *row, const product *prod, int32_t units,
                           int counts, int fills)
{
    char key[64];
    char values[16];
    xpsstr(key, sizeof key, "PACK_SK %d, PROD_HIER_SK %d", row->pack_sk, prod->sk);
    xpsstr(values, sizeof values, "%d", units);
    /* Units the request already gave are not filled: no value of the key. */
    io_note_row_if_set(info, key, values, counts, fills);
}

void imp_pack_prod_create(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *h = r->error_handler;
    pack_prod_row row;
    if (!read_pack_prod_row(r, handle, info, &row)) return;
    int32_t units = row.units;
    product *prod = imp_product_named(r, row.prod_key);
    pack *p = request_get_pack_by_child_sk(r, row.pack_sk);
    if (!p) return;
    if (!prod) {
        /* A default pack of products outside the request is of no use here. */
        delete_pack_from_model(r, p);
        return;
    }
    sku *k = pack_prod_sku(r, prod);
    if (!k) return;
    units = pack_prod_units(r, p, units);
    if (!inner_units_fit(r, p, "NUMBER_OF_UNITS", "PACK_PROD", prod->id, units)) return;
    note_pack_prod(info, &row, prod, units, IO_EACH_ROW_COUNTED, 1);
    pack_sku *e = pack_add_sku(p, k);
    ZDL_ASSERT(e != 0);
    if (pack_sku_get_count(e) == -1) pack_sku_take_count(e, units);

    sku *v = virtual_sku_of(k);
    if (!v) return;
    if (pack_get_sku(p, v)) {
        log_message(h, 654, MSG_FATAL, {io_id_shown(pack_get_id(p))});
        return;
    }
    pack_sku *ve = pack_add_sku(p, v);
    ZDL_ASSERT(ve != 0);
    if (pack_sku_get_count(ve) == -1) pack_sku_take_count(ve, units);
}

void imp_pack_prod(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    pack_prod_row row;
    if (!read_pack_prod_row(r, handle, info, &row)) return;
    product *prod = imp_product_named(r, row.prod_key);
    int noted = 0;
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (!pack_is_child_sk(p, row.pack_sk)) continue;
        if (!prod) {
            log_message(r->error_handler, 508, MSG_FATAL, {io_id_shown(pack_get_id(p))});
            return;
        }
        sku *k = pack_prod_sku(r, prod);
        if (!k) return;
        int32_t count = pack_prod_units(r, p, row.units);
        if (!inner_units_fit(r, p, "NUMBER_OF_UNITS", "PACK_PROD", prod->id, count)) return;
        pack_sku *e = pack_get_sku(p, k);
        int fills = count != -1 && (!e || pack_sku_get_count(e) == -1);
        if (!noted) note_pack_prod(info, &row, prod, count, IO_FIRST_ROW_COUNTS, fills);
        noted = 1;
        if (!e) e = pack_add_sku(p, k);
        ZDL_ASSERT(e != 0);
        if (pack_sku_get_count(e) == -1) pack_sku_take_count(e, count);
        sku *v = virtual_sku_of(k);
        if (!v) continue;
        pack_sku *ve = pack_get_sku(p, v);
        if (!ve) ve = pack_add_sku(p, v);
        ZDL_ASSERT(ve != 0);
        if (pack_sku_get_count(ve) == -1) pack_sku_take_count(ve, count);
    }
}

void populate_pack_sku_array_lists(request *r)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        for (int32_t j = 0; j < p->actual_pack_skus_size; ++j) {
            pack_sku *e = GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, j);
            sku *k = e->sku;
            pack_sku *planned = e;
            if (k->virtual_sku) {
                sku *vsku = k->virtual_sku;
                ZDL_ASSERT(vsku != 0);
                pack_sku *v_pack_sku = pack_get_sku(p, vsku);
                if (!v_pack_sku) {
                    v_pack_sku = pack_add_sku(p, vsku);
                    ZDL_ASSERT(v_pack_sku != 0);
                    pack_sku_take_count(v_pack_sku, pack_sku_get_count(e));
                }
                planned = v_pack_sku;
            }
            /* One planning entry per planning SKU: two actual SKUs of one
             * virtual SKU must not count the virtual SKU's units twice. */
            if (GET_HASH_MAP(p->pack_skus_by_sku, planned->sku) == planned) continue;
            ADD_ARRAY_LIST(p->pack_skus, planned);
            ADD_HASH_MAP(p->pack_skus_by_sku, planned->sku, planned);
            style *st = planned->sku->style;
            if (p->pack_skus_size == 1)
                pack_set_style(p, st);
            else if (pack_get_style(p) && pack_get_style(p) != st)
                pack_set_style(p, nullptr);
        }
        if (p->pack_skus_size > 1) pack_set_is_bulk(p, 0);
    }
}

/* ---- pack groups and default handling costs ---- */

void imp_pack_pack_group(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* A pack key that names nothing names no pack; a group typed wrong
     * sets none (an empty one is the packs' "no group", -1). */
    io_key pack_key = io_get_key(handle, info, PG_PACK_SK);
    if (!pack_key.names) return;
    io_key group_key = io_get_code(handle, info, PG_PACK_GROUP_ID);
    if (io_key_typed_wrong(group_key)) return;
    int32_t pack_sk = pack_key.sk();
    int32_t group = io_key_or(group_key, -1);
    pack *p = request_get_pack_by_sk(r, pack_sk);
    if (p || request_get_pack_by_child_sk(r, pack_sk)) {
        /* A later row of a pack key sets its group anew. */
        char key[32];
        char values[16];
        xpsstr(key, sizeof key, "PACK_SK %d", pack_sk);
        xpsstr(values, sizeof values, "%d", group);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    if (p) {
        pack_set_outer_group_id(p, group);
        return;
    }
    p = request_get_pack_by_child_sk(r, pack_sk);
    if (p) pack_set_inner_group_id(p, group);
}

static double cost_value(zdl_table *handle, io_table_info *info, int index)
{
    double v = io_get_double(handle, info, index);
    return std::isnan(v) ? -1.0 : v;
}

/* Group settings fill only costs still unset: of the rows of a group and
 * place that give its cost (the opening cost at a DC, the handling cost
 * elsewhere), the first one that fills a cost counts. A row that fills none
 * (REQ_PACK_GEO_COST gave every cost it reaches) gives no value, nor does a
 * later row of the key then; after a row that filled some, a later one
 * would have filled them in its stead, and is named. */
static void note_group_setting(io_table_info *info, int32_t group, int32_t geo_sk, double cost, int filled)
{
    if (cost == -1.0) return;
    char key[64];
    xpsstr(key, sizeof key, "PACK_GROUP_ID %d, GEO_HIER_SK %d", group, geo_sk);
    char values[32];
    xpsstr(values, sizeof values, "%.15g", cost);
    io_note_row_if_set(info, key, values, IO_FIRST_ROW_COUNTS, filled);
}

void imp_pack_group_setting(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* A group typed wrong gives no costs: as -1 it would name the packs
     * without a group, which an empty one names. */
    io_key group_key = io_get_code(handle, info, GS_PACK_GROUP_ID);
    if (io_key_typed_wrong(group_key)) return;
    int32_t group = io_key_or(group_key, -1);
    io_key geo_key = io_get_key(handle, info, GS_GEO_HIER_SK);
    double opening = cost_value(handle, info, GS_OPENING_COST);
    double handling = cost_value(handle, info, GS_HANDLING_COST);
    geo *g = imp_geo_named(r, geo_key);
    if (!g) return;
    int filled = 0;

    if (geo_get_type(g) == GEO_TYPE_DC) {
        dc *x = request_get_dc(r, g);
        if (!x) return;
        for (int32_t di = 0; di < r->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
            for (int32_t pi = 0; pi < r->packs_size; ++pi) {
                pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
                if (p->outer_group_id != group) continue;
                dc_pack_delivery *dpd = dc_get_pack_delivery(x, p, d);
                if (dpd && dc_pack_delivery_get_opening_cost(dpd) == -1.0) {
                    dc_pack_delivery_set_opening_cost(dpd, opening);
                    filled = 1;
                }
            }
        }
        note_group_setting(info, group, g->sk, opening, filled);
        return;
    }

    int store_level = r->options->store_level;
    for (int32_t ci = 0; ci < g->children_size; ++ci) {
        geo *c = GET_ARRAY_LIST(g->children, geo *, ci);
        /* Directly under the node only: a region's setting is not a
         * district's. */
        if (geo_get_level(c) != store_level || geo_get_level(c) != geo_get_level(g) + 1) continue;
        store *s = request_get_store(r, c);
        if (!s) continue;
        for (int32_t di = 0; di < r->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
            store_delivery *sd = store_get_delivery(s, d);
            if (!sd) continue;
            for (int32_t pi = 0; pi < r->packs_size; ++pi) {
                pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
                store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
                if (!spd) continue;
                double outer = store_pack_delivery_get_outer_cost(spd);
                double inner = store_pack_delivery_get_inner_cost(spd);
                if (p->outer_group_id != -1 && p->outer_group_id == group) {
                    if (outer == -1.0) {
                        store_pack_delivery_set_costs(spd, handling, inner);
                        filled = 1;
                    }
                } else if (p->inner_group_id != -1 && p->inner_group_id == group) {
                    if (inner == -1.0) {
                        store_pack_delivery_set_costs(spd, outer, handling);
                        filled = 1;
                    }
                }
            }
        }
    }
    note_group_setting(info, group, g->sk, handling, filled);
}

/* The packs already reported for a missing group, one list per kind. */
struct group_reports {
    ARRAY_LIST_FIELDS(inner);
    ARRAY_LIST_FIELDS(outer);
};

void read_default_handling_costs(request *r, workflow_manager *wm)
{
    io_table_info info;
    io_import_table(r, wm, init_imp_pack_pack_group(&info), nullptr);
    check_terminate();
    io_import_table(r, wm, init_imp_pack_group_setting(&info), nullptr);
    check_terminate();

    group_reports seen{};
    NEW_ARRAY_LIST(seen.inner, 10, pack *, 0, r->pool);
    NEW_ARRAY_LIST(seen.outer, 10, pack *, 0, r->pool);

    /* The costs' setters count the unset ones: with none, nothing below
     * would be set or said. */
    for (int32_t si = 0; si < r->stores_size && r->pack_costs_unset != 0; ++si) {
        store *s = GET_ARRAY_LIST(r->stores, store *, si);
        for (int32_t di = 0; di < r->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
            store_delivery *sd = store_get_delivery(s, d);
            if (!sd) continue;
            for (int32_t pi = 0; pi < r->packs_size; ++pi) {
                pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
                store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
                if (!spd) continue;
                if (store_pack_delivery_get_inner_cost(spd) == -1.0) {
                    store_pack_delivery_set_costs(spd, store_pack_delivery_get_outer_cost(spd), 0.1);
                    if (p->inner_group_id == -1 && INDEX_ARRAY_LIST(seen.inner, p) < 0) {
                        ADD_ARRAY_LIST(seen.inner, p);
                        log_message(r->error_handler, 494, MSG_WARNING,
                                    {"INNER_PACK_GROUP", io_id_shown(pack_get_id(p))});
                    }
                    log_detailed_message(r->error_handler, 497, nullptr, s->geo, d, MSG_WARNING,
                                         {"INNER_PACK_HANDLE_COST", io_id_shown(pack_get_id(p)), store_get_geo_id(s),
                                          d->id});
                }
                if (store_pack_delivery_get_outer_cost(spd) == -1.0) {
                    store_pack_delivery_set_costs(spd, 0.1, store_pack_delivery_get_inner_cost(spd));
                    if (p->outer_group_id == -1 && INDEX_ARRAY_LIST(seen.outer, p) < 0) {
                        ADD_ARRAY_LIST(seen.outer, p);
                        log_message(r->error_handler, 494, MSG_WARNING,
                                    {"OUTER_PACK_GROUP", io_id_shown(pack_get_id(p))});
                    }
                    log_detailed_message(r->error_handler, 497, nullptr, s->geo, d, MSG_WARNING,
                                         {"OUTER_PACK_HANDLE_COST", io_id_shown(pack_get_id(p)), store_get_geo_id(s),
                                          d->id});
                }
            }
        }
    }
    DELETE_ARRAY_LIST(seen.inner);
    DELETE_ARRAY_LIST(seen.outer);

    for (int32_t ci = 0; ci < r->dcs_size; ++ci) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, ci);
        for (int32_t pi = 0; pi < r->packs_size; ++pi) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
            array_list *list = static_cast<array_list *>(GET_HASH_MAP(x->dc_pack_deliveries, p));
            if (!list) continue;
            for (int32_t k = 0; k < list->items_size; ++k) {
                dc_pack_delivery *dpd = GET_ARRAY_LIST(list->items, dc_pack_delivery *, k);
                if (dc_pack_delivery_get_opening_cost(dpd) != -1.0) continue;
                dc_pack_delivery_set_opening_cost(dpd, 0.0);
                log_detailed_message(r->error_handler, 498, nullptr, x->geo, dpd->delivery, MSG_WARNING,
                                     {"OPENING_COST", io_id_shown(pack_get_id(p)), dc_get_geo_id(x),
                                      dpd->delivery->id});
            }
        }
    }
}
