/*
 * The size profile tables: the profile library (PROFILE, PROFILE_ATTR,
 * PROFILE_CLUSTER, PROFILE_CLUSTER_CONTRIB), the lookup weights per style
 * and store (REQ_PROFILE_SCORE, then PROFILE_SCORE_SETTING for what the
 * request left open), profiles chosen in advance (REQ_PROD_GEO_PROFILE) and
 * request-specific shares (REQ_PROFILE_CLUSTER_CONTRIB); and the two model
 * steps that complete the plans: the size-set check after loading and the
 * plan for a SKU a store did not request.
 *
 * The library tables come before the request tables: a profile chosen in
 * advance or a request share names library profiles and clusters, and a
 * single-size profile may only be made where the library has none.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base.h"
#include "data_loader_in.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "request_attribute.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

/* Our own numbers for input faults that would otherwise end the run
 * through an internal check. */
#define MSG_PROFILE_STORE_LEVEL_NOT_A_STORE 370
#define MSG_PROFILE_STYLE_LEVEL_NOT_A_STYLE 371
#define MSG_PROFILE_UNKNOWN 372
#define MSG_SINGLE_SIZE_OUT_OF_RANGE 373

/* The place of the check behind message 614 (the inventory readers use
 * 1 to 3). */
#define CHECK_PROFILE_TOP_PRODUCT 10

/* Widths of the character cells, as the tables define them. */
#define ID_WIDTH IO_ID_LENGTH
#define ATTR_WIDTH IO_NAME_LENGTH

/* The product that takes the profiles of unknown products. */
#define TOP_PRODUCT_SK 1

static void free_text(request *r, char *text, int width)
{
    BASE_FREE(r->pool, text, static_cast<uint64_t>(width) + 1);
}

/* ---- descriptors ---- */

enum { PS_PROD_HIER_SK, PS_GEO_HIER_SK, PS_SIZE_SET, PS_ATTR, PS_DATE, PS_HIER, PS_CLASSIFIED, PS_MIN_SCORE };
#define PROFILE_SCORE_COLUMNS                                                                            \
    {"PROD_HIER_SK", "GEO_HIER_SK", "SIZE_SET_MATCH_SCORE", "ATTR_MATCH_SCORE", "DATE_MATCH_SCORE",       \
     "HIER_MISMATCH_PENALTY", "CLASSIFIED_STORE_PENALTY", "MIN_SCORE"}

static const io_table_info imp_profile_score_template = {
    "REQ_PROFILE_SCORE", 8, PROFILE_SCORE_COLUMNS, imp_profile_score, {0}};
static const io_table_info imp_profile_score_setting_template = {
    "PROFILE_SCORE_SETTING", 8, PROFILE_SCORE_COLUMNS, imp_profile_score_setting, {0}};

enum { PR_PROFILE_ID, PR_PROD_HIER_SK, PR_PROFILE_NM, PR_START_DT, PR_END_DT, PR_PUBLISHED_DT, PR_STORE_CATEGORY_ID };
static const io_table_info imp_profiles_template = {
    "PROFILE",
    7,
    {"PROFILE_ID", "PROD_HIER_SK", "PROFILE_NM", "START_DT", "END_DT", "PUBLISHED_DT", "STORE_CATEGORY_ID"},
    imp_profiles,
    {0}};
static const io_table_info imp_profile_attrs_template = {
    "PROFILE_ATTR", 4, {"PROFILE_ID", "ATTR_SK", "ATTR_VALUE", "LOGICAL_GROUP_ID"}, imp_profile_attrs, {0}};
static const io_table_info imp_profile_cluster_template = {
    "PROFILE_CLUSTER", 4, {"PROFILE_ID", "CLUSTER_ID", "GEO_HIER_SK", "CLASSIFIED_FLG"}, imp_profile_cluster, {0}};
static const io_table_info imp_profile_cluster_contrib_template = {
    "PROFILE_CLUSTER_CONTRIB",
    4,
    {"PROFILE_ID", "CLUSTER_ID", "STD_SIZE_CD", "CONTRIB_PCT"},
    imp_profile_cluster_contrib,
    {0}};

enum {
    PG_DELIVERY_ID, PG_PROD_HIER_SK, PG_PROD_ID, PG_GEO_HIER_SK, PG_GEO_ID, PG_PROFILE_ID, PG_CLUSTER_ID,
    PG_TOTAL_SCORE, PG_STORE_CATEGORY, PG_NEAR_MATCH_FLG, PG_START_DT, PG_END_DT
};
static const io_table_info imp_prod_geo_profile_template = {
    "REQ_PROD_GEO_PROFILE",
    12,
    {"DELIVERY_ID", "PROD_HIER_SK", "PROD_ID", "GEO_HIER_SK", "GEO_ID", "PROFILE_ID", "CLUSTER_ID", "TOTAL_SCORE",
     "STORE_CATEGORY", "NEAR_MATCH_FLG", "START_DT", "END_DT"},
    imp_prod_geo_profile,
    {0}};

enum { RC_DELIVERY_ID, RC_PROD_HIER_SK, RC_PROFILE_ID, RC_CLUSTER_ID, RC_SRC_SIZE_CD, RC_STD_SIZE_CD, RC_CONTRIB_PCT };
static const io_table_info imp_req_profile_cluster_contrib_template = {
    "REQ_PROFILE_CLUSTER_CONTRIB",
    7,
    {"DELIVERY_ID", "PROD_HIER_SK", "PROFILE_ID", "CLUSTER_ID", "SRC_SIZE_CD", "STD_SIZE_CD", "CONTRIB_PCT"},
    imp_req_profile_cluster_contrib,
    {0}};

IO_TABLE_INFO_INIT(init_imp_profile_score, imp_profile_score_template)
IO_TABLE_INFO_INIT(init_imp_profile_score_setting, imp_profile_score_setting_template)
IO_TABLE_INFO_INIT(init_imp_profiles, imp_profiles_template)
IO_TABLE_INFO_INIT(init_imp_profile_attrs, imp_profile_attrs_template)
IO_TABLE_INFO_INIT(init_imp_profile_cluster, imp_profile_cluster_template)
IO_TABLE_INFO_INIT(init_imp_profile_cluster_contrib, imp_profile_cluster_contrib_template)
IO_TABLE_INFO_INIT(init_imp_prod_geo_profile, imp_prod_geo_profile_template)
IO_TABLE_INFO_INIT(init_imp_req_profile_cluster_contrib, imp_req_profile_cluster_contrib_template)

/* ---- shared pieces ---- */

/* The store behind a store-level node below a row's node; a store level
 * that is also the top level makes a node that stands for no store. */
static store *descendant_store(request *r, const char *table, geo *gc)
{
    store *s = request_get_store(r, gc);
    if (!s)
        log_detailed_message(r->error_handler, MSG_PROFILE_STORE_LEVEL_NOT_A_STORE, nullptr, gc, nullptr, MSG_FATAL,
                             {table, gc->id, r->options->store_level});
    return s;
}

/* The style behind a style-level node; a style level that is also the SKU
 * level makes nodes that stand for SKUs. */
static style *descendant_style(request *r, const char *table, product *pc)
{
    style *st = request_get_style(r, pc);
    if (!st)
        log_detailed_message(r->error_handler, MSG_PROFILE_STYLE_LEVEL_NOT_A_STYLE, pc, nullptr, nullptr, MSG_FATAL,
                             {table, pc->id, r->options->style_level});
    return st;
}

/* The library profile a PROFILE_ATTR, PROFILE_CLUSTER or
 * PROFILE_CLUSTER_CONTRIB row names; a row for a profile PROFILE did not
 * list cannot be placed, and the library is then not what the planner
 * thinks it is. Any id may be a profile's (the profile -s puts all need
 * into the single size s, profile -1 collects the SKUs nobody requested),
 * so a cell that names no id names no profile. */
static profile *library_profile(request *r, const char *table, io_table_info *info, io_key id)
{
    profile *p = id.names ? request_get_profile_by_id(r, id.sk()) : nullptr;
    if (!p) log_message(r->error_handler, MSG_PROFILE_UNKNOWN, MSG_FATAL, {table, io_key_shown(info, id).text});
    return p;
}

static profile_cluster *take_cluster(profile *p, int cluster_id)
{
    profile_cluster *pc = profile_get_cluster(p, cluster_id);
    if (!pc) pc = profile_add_cluster(p, cluster_id);
    ZDL_ASSERT(pc != 0);
    return pc;
}

static int is_lookup_type(int t)
{
    return t == REQ_PLK || t == REQ_LKD || t == REQ_LDO || t == REQ_LDRO || t == REQ_LDR;
}

/* ---- REQ_PROFILE_SCORE ---- */

void imp_profile_score(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    io_key prod_key = io_get_key(handle, info, PS_PROD_HIER_SK);
    io_key geo_key = io_get_key(handle, info, PS_GEO_HIER_SK);

    product *p = imp_product_named(r, prod_key);
    if (!p) {
        log_message(log, 612, MSG_FATAL, {"REQ_PROFILE_SCORE", io_key_shown(info, prod_key).text});
        return;
    }
    geo *g = imp_geo_named(r, geo_key);
    if (!g) {
        log_message(log, 613, MSG_FATAL, {"REQ_PROFILE_SCORE", io_key_shown(info, geo_key).text});
        return;
    }
    int prod_sk = p->sk;
    int geo_sk = g->sk;

    /* The weights in the order they are checked; -1 means "not given"
     * further on, so anything below it is no weight at all. */
    struct weight {
        int column;
        const char *name;
        int value;
    } weights[] = {
        {PS_SIZE_SET, "SIZE_SET_MATCH_SCORE", 0}, {PS_DATE, "DATE_MATCH_SCORE", 0},
        {PS_ATTR, "ATTR_MATCH_SCORE", 0},         {PS_HIER, "HIER_MISMATCH_PENALTY", 0},
        {PS_CLASSIFIED, "CLASSIFIED_STORE_PENALTY", 0},
    };
    for (weight &w : weights) {
        /* A weight typed wrong is no weight, as one below -1 is. */
        w.value = io_get_whole_or(handle, info, w.column, -2);
        if (w.value < -1) {
            w.value = -1;
            log_detailed_message(log, 162, p, g, nullptr, MSG_WARNING, {w.name, "REQ_PROFILE_SCORE", p->id, g->id});
        }
    }
    int min_score = io_get_whole(handle, info, PS_MIN_SCORE);

    int reached = 0;
    for (int32_t i = 0; i < p->children_size; ++i) {
        product *pc = GET_ARRAY_LIST(p->children, product *, i);
        if (product_get_level(pc) != o->style_level) continue;
        style *st = descendant_style(r, "REQ_PROFILE_SCORE", pc);
        if (!st) return;
        for (int32_t j = 0; j < g->children_size; ++j) {
            geo *gc = GET_ARRAY_LIST(g->children, geo *, j);
            if (geo_get_level(gc) != o->store_level) continue;
            store *s = descendant_store(r, "REQ_PROFILE_SCORE", gc);
            if (!s) return;
            /* Weights belong to the pairs REQ_PROD_GEO planned; others get none. */
            store_style *ss = store_get_style(s, st);
            if (!ss) continue;
            store_style_set_scores(ss, weights[0].value, weights[1].value, weights[2].value, weights[3].value,
                                   weights[4].value, min_score);
            reached = 1;
        }
    }
    if (reached) {
        /* A later row of the product and place sets the weights anew; rows
         * that reach no planned pair set none. */
        char key[64];
        char values[96];
        xpsstr(key, sizeof key, "PROD_HIER_SK %d, GEO_HIER_SK %d", prod_sk, geo_sk);
        xpsstr(values, sizeof values, "%d|%d|%d|%d|%d|%d", weights[0].value, weights[1].value, weights[2].value,
               weights[3].value, weights[4].value, min_score);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
}

/* ---- PROFILE_SCORE_SETTING ---- */

void imp_profile_score_setting(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    io_key prod_key = io_get_key(handle, info, PS_PROD_HIER_SK);
    io_key geo_key = io_get_key(handle, info, PS_GEO_HIER_SK);
    int v[PS_MIN_SCORE + 1];
    for (int c = PS_SIZE_SET; c <= PS_MIN_SCORE; ++c) {
        v[c] = io_get_whole(handle, info, c);
        if (c != PS_MIN_SCORE && v[c] < 0) v[c] = -1;
    }

    product *p = imp_product_named(r, prod_key);
    if (!p) {
        log_message(log, 612, MSG_FATAL, {"PROFILE_SCORE_SETTING", io_key_shown(info, prod_key).text});
        return;
    }
    /* The settings are shared across requests; a place this request does
     * not know is none of its business. */
    geo *g = imp_geo_named(r, geo_key);
    if (!g) return;
    int prod_sk = p->sk;
    int geo_sk = g->sk;
    /* The weights the row filled somewhere, one bit per column. */
    unsigned filled = 0;
    for (int32_t i = 0; i < p->children_size; ++i) {
        product *pc = GET_ARRAY_LIST(p->children, product *, i);
        if (product_get_level(pc) != o->style_level) continue;
        for (int32_t j = 0; j < g->children_size; ++j) {
            geo *gc = GET_ARRAY_LIST(g->children, geo *, j);
            if (geo_get_level(gc) != o->store_level) continue;
            store *s = request_get_store(r, gc);
            if (!s) {
                log_message(log, 613, MSG_FATAL, {"PROFILE_SCORE_SETTING", geo_sk});
                return;
            }
            style *st = request_get_style(r, pc);
            if (!st) {
                log_message(log, 612, MSG_FATAL, {"PROFILE_SCORE_SETTING", prod_sk});
                return;
            }
            store_style *ss = store_get_style(s, st);
            if (!ss) continue;
            /* Only what the request left open: its own weights stand. */
            unsigned unset = (store_style_get_sizeset_score(ss) == -1 ? 1u << PS_SIZE_SET : 0u) |
                             (store_style_get_date_score(ss) == -1 ? 1u << PS_DATE : 0u) |
                             (store_style_get_attr_score(ss) == -1 ? 1u << PS_ATTR : 0u) |
                             (store_style_get_hier_penalty(ss) == -1 ? 1u << PS_HIER : 0u) |
                             (store_style_get_classified_penalty(ss) == -1 ? 1u << PS_CLASSIFIED : 0u) |
                             (store_style_get_min_score(ss) == STORE_STYLE_NO_MIN_SCORE ? 1u << PS_MIN_SCORE : 0u);
            if (unset & (1u << PS_SIZE_SET)) store_style_set_sizeset_score(ss, v[PS_SIZE_SET]);
            if (unset & (1u << PS_DATE)) store_style_set_date_score(ss, v[PS_DATE]);
            if (unset & (1u << PS_ATTR)) store_style_set_attr_score(ss, v[PS_ATTR]);
            if (unset & (1u << PS_HIER)) store_style_set_hier_penalty(ss, v[PS_HIER]);
            if (unset & (1u << PS_CLASSIFIED)) store_style_set_classified_penalty(ss, v[PS_CLASSIFIED]);
            if (unset & (1u << PS_MIN_SCORE)) store_style_set_min_score(ss, v[PS_MIN_SCORE]);
            filled |= unset;
        }
    }
    /* Defaults fill only what is unset, each weight on its own: of the rows
     * of a product and place that give a weight, the first one that fills
     * it at a pair counts. A weight of -1 fills nothing, nor does a minimum
     * score of -9999 (a minimum score of -1 is one). A row that fills a
     * weight nowhere (REQ_PROFILE_SCORE gave it at every pair the row
     * reaches) gives no value of it, nor does a later row of the key then;
     * after a row that filled it, a later one would have filled it in its
     * stead, and is named. */
    for (int c = PS_SIZE_SET; c <= PS_MIN_SCORE; ++c) {
        if (c == PS_MIN_SCORE ? v[c] == STORE_STYLE_NO_MIN_SCORE : v[c] == -1) continue;
        char key[96];
        xpsstr(key, sizeof key, "PROD_HIER_SK %d, GEO_HIER_SK %d, %s", prod_sk, geo_sk, info->column_names[c]);
        char value[16];
        xpsstr(value, sizeof value, "%d", v[c]);
        io_note_row_if_set(info, key, value, IO_FIRST_ROW_COUNTS, (filled >> c) & 1u);
    }
}

/* ---- PROFILE ---- */

void imp_profiles(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* An id that names nothing makes no profile: the rows of the other
     * profile tables that name it meet an unknown profile. */
    io_key id = io_get_key(handle, info, PR_PROFILE_ID);
    if (!id.names) return;
    int32_t profile_id = id.sk();
    io_key prod_key = io_get_key(handle, info, PR_PROD_HIER_SK);
    int start_dt = io_get_whole(handle, info, PR_START_DT);
    int end_dt = io_get_whole(handle, info, PR_END_DT);
    int published_dt = io_get_whole(handle, info, PR_PUBLISHED_DT);
    /* A category that names none is not given. */
    io_key store_cat_key = io_get_code(handle, info, PR_STORE_CATEGORY_ID);
    int store_cat_id = io_key_or(store_cat_key, -1);

    int eligible = 1;
    product *p = imp_product_named(r, prod_key);
    if (!p) {
        /* The library holds profiles of products this request does not
         * plan. They are kept (a REQ_PROD_GEO_PROFILE row may still name
         * them) on the top product, where the lookup never chooses them. */
        p = request_get_product_by_sk(r, TOP_PRODUCT_SK);
        eligible = 0;
        if (!p) {
            log_message(r->error_handler, 614, MSG_FATAL, {CHECK_PROFILE_TOP_PRODUCT});
            return;
        }
    }
    {
        /* A profile id given again makes the profile anew: the later row's
         * profile is the one the library's clusters and shares go to. */
        char key[32];
        char values[2 * IO_SHOWN_LENGTH + 48];
        xpsstr(key, sizeof key, "PROFILE_ID %d", profile_id);
        xpsstr(values, sizeof values, "%s|%d|%d|%d|%s", io_key_shown(info, prod_key).text, start_dt, end_dt,
               published_dt, io_code_shown(info, store_cat_key, -1).text);
        io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
    }
    profile *pr = product_add_profile(p, profile_id, start_dt, end_dt, published_dt, store_cat_id);
    profile_set_eligible(pr, eligible);
    request_add_profile(r, pr);
}

/* ---- PROFILE_ATTR ---- */

void imp_profile_attrs(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key profile_key = io_get_key(handle, info, 0);
    io_key attr_key = io_get_key(handle, info, 1);
    char *value = io_get_name(handle, info, 2, r->pool);
    /* A group that names none is not given. */
    int group_id = io_key_or(io_get_code(handle, info, 3), -1);

    profile *p = library_profile(r, "PROFILE_ATTR", info, profile_key);
    if (!p) {
        free_text(r, value, ATTR_WIDTH);
        return;
    }
    /* Product attribute values are kept upper-case; so are the
     * requirements they are compared with. The profile keeps the text. */
    wzstrup(value, wzstlen(value));
    request_attribute *a = profile_add_attribute(p, io_key_or(attr_key, -1), value, group_id);
    /* An attribute that names none is required as an unknown one is: no
     * product has it, and no style asks for it. */
    if (!attr_key.names) req_attr_set_names_nothing(a);
}

/* ---- PROFILE_CLUSTER ---- */

void imp_profile_cluster(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key profile_key = io_get_key(handle, info, 0);
    /* A cluster that names none takes no store: made under some id it
     * would be a cluster nobody named. */
    io_key cluster_key = io_get_key(handle, info, 1);
    if (!cluster_key.names) return;
    int32_t cluster_id = cluster_key.sk();
    io_key geo_key = io_get_key(handle, info, 2);
    /* A flag typed wrong is reported as any flag other than 0 or 1 is. */
    int32_t classified = io_get_whole_or(handle, info, 3, -2);

    profile *p = library_profile(r, "PROFILE_CLUSTER", info, profile_key);
    if (!p) return;
    profile_cluster *pc = take_cluster(p, cluster_id);

    /* The library lists every store of the chain; this request plans some. */
    geo *g = imp_geo_named(r, geo_key);
    store *s = g ? request_get_store(r, g) : nullptr;
    if (!s) return;

    if (classified == -1) {
        classified = 0;
    } else if (classified != 0 && classified != 1) {
        classified = 0;
        log_message(r->error_handler, 171, MSG_WARNING, {"CLASSIFIED_FLG", "PROFILE_CLUSTER", 0});
    }
    {
        /* A store listed again in a cluster keeps its first entry. */
        char key[80];
        char values[16];
        xpsstr(key, sizeof key, "PROFILE_ID %d, CLUSTER_ID %d, GEO_HIER_SK %d", p->id, pc->id, g->sk);
        xpsstr(values, sizeof values, "%d", classified);
        io_note_row(info, key, values, IO_FIRST_ROW_COUNTS);
    }
    profile_cluster_add_store(pc, s, classified);
}

/* ---- PROFILE_CLUSTER_CONTRIB ---- */

void imp_profile_cluster_contrib(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    io_key profile_key = io_get_key(handle, info, 0);
    /* A share of a cluster that names none, or of a size typed wrong (text,
     * a true fraction, beyond the range), goes nowhere: not onto the size
     * its whole part names. An empty size cell is size "none" (-1), as an
     * integer not given reads in this table: its share is kept under -1,
     * and the cluster counts -1 among its sizes. */
    io_key cluster_key = io_get_key(handle, info, 1);
    if (!cluster_key.names) return;
    int32_t cluster_id = cluster_key.sk();
    io_key64 size_key = io_get_code64(handle, info, 2);
    if (io_key_typed_wrong(size_key)) return;
    int64_t size_cd = io_key_or(size_key, int64_t{-1}); /* an empty size is "none" */
    double share = io_get_double(handle, info, 3);

    /* A share that is missing, below 0, typed as text or not finite is kept
     * as not given: the results show it so, and every sum and split counts
     * it as a share of 0 (profile_cluster_size_get_share). */
    if (!profile_share_is_valid(share)) {
        log_message(r->error_handler, 519, MSG_WARNING,
                    {io_key_shown(info, profile_key).text, cluster_id, io_key_shown(info, size_key).text});
        share = -1.0;
    }
    profile *p = library_profile(r, "PROFILE_CLUSTER_CONTRIB", info, profile_key);
    if (!p) return;
    profile_cluster *pc = take_cluster(p, cluster_id);
    {
        /* A size given again replaces its share, but the cluster counts it
         * once more among its sizes: even a copy of a row changes which
         * stores the cluster fits. */
        char key[96];
        char values[32];
        xpsstr(key, sizeof key, "PROFILE_ID %d, CLUSTER_ID %d, STD_SIZE_CD %lld", p->id, pc->id,
               static_cast<long long>(size_cd));
        xpsstr(values, sizeof values, "%.15g", share);
        io_note_row(info, key, values, IO_EACH_ROW_COUNTED);
    }
    profile_cluster_add_size(pc, size_cd, share);
}

/* Shares whose sum is endless: scaled by 1 / endless, every size of the
 * cluster would get no need at all, and no step would say why. Such a sum
 * holds a share too large for it; each share above DBL_MAX / (2 x the sizes
 * of the cluster) is kept as not given (519), so that the shares that stay
 * add up to at most half of DBL_MAX in any order, and the shares a request
 * adds later (1 at most) cannot bring the sum to an end either. A cluster
 * whose shares add up to a number keeps them all, however large. */
static void refuse_shares_past_any_sum(request *r, profile *p, profile_cluster *pc)
{
    double sum = 0.0;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, pc->size_pcts);
    while (it.has_next) sum += profile_cluster_size_get_share(static_cast<profile_cluster_size *>(it.next(&it)->value));
    if (std::isfinite(sum)) return;
    double largest = DBL_MAX / (2.0 * pc->size_pcts_size);
    INIT_HASH_MAP_ITERATOR(it, pc->size_pcts);
    while (it.has_next) {
        profile_cluster_size *pcs = static_cast<profile_cluster_size *>(it.next(&it)->value);
        if (profile_cluster_size_get_share(pcs) <= largest) continue;
        log_message(r->error_handler, 519, MSG_WARNING, {p->id, pc->id, static_cast<long long>(pcs->size)});
        pcs->contrib_pct = -1.0;
    }
}

void end_imp_profile_cluster_contrib(request *r)
{
    hash_map_iterator pi;
    INIT_HASH_MAP_ITERATOR(pi, r->profiles);
    while (pi.has_next) {
        profile *p = static_cast<profile *>(pi.next(&pi)->value);
        hash_map_iterator ci;
        INIT_HASH_MAP_ITERATOR(ci, p->clusters);
        while (ci.has_next) refuse_shares_past_any_sum(r, p, static_cast<profile_cluster *>(ci.next(&ci)->value));
    }
}

/* ---- REQ_PROD_GEO_PROFILE ---- */

/* What one REQ_PROD_GEO_PROFILE row says, read once for all its pairs. */
struct prod_geo_profile_row {
    delivery *d;
    product *p;     /* the row's product */
    geo *g;
    char *prod_id;  /* as given; message arguments only */
    char *geo_id;
    int profile_id;
    int cluster_id;
    int total_score;
    int store_cat_id;
    int near_match;
    int start_dt;
    int end_dt;
    int spread;               /* 1 when the row is above style or store level */
    profile_cluster *cluster; /* spread form: the cluster found for the first pair */
};

/* A user profile of the row's product, made when it has none: profiles
 * named only by the request stand outside the lookup. */
static profile *take_user_profile(prod_geo_profile_row *row, product *owner)
{
    request *r = owner->request;
    profile *p = request_get_profile(r, row->profile_id, owner);
    if (!p) {
        p = product_add_profile(owner, row->profile_id, row->start_dt, row->end_dt, 0, row->store_cat_id);
        profile_set_eligible(p, 0);
        profile_set_is_user_profile(p, 1);
    }
    return p;
}

/* Steps for one style, store and store-style delivery; 0 ends the row. */
static int apply_prod_geo_profile(request *r, prod_geo_profile_row *row, style *st, store *s,
                                  store_style_delivery *ssd)
{
    error_handler *log = r->error_handler;
    product *owner = row->p;
    /* A spread row gives its later pairs the cluster of its first pair;
     * only a library profile's own cluster of the store is found anew. */
    profile_cluster *pc = row->cluster;
    profile *p = request_get_profile_by_id(r, row->profile_id);

    if (row->cluster_id == -1 && p) {
        int flag = 0;
        pc = profile_get_store_cluster(p, s, &flag);
    } else if (row->cluster_id == -1) {
        /* Without a cluster only the single-size profile of the one size
         * the delivery asks for can be meant; every pair of a spread row
         * must ask for that size alone. */
        int n = store_style_delivery_get_num_requested_sizes(ssd);
        int64_t size_cd = store_style_delivery_get_single_requested_size(ssd);
        if (n != 1 || size_cd == -1 || static_cast<int64_t>(row->profile_id) != -size_cd) {
            log_detailed_message(log, 642, st->product, s->geo, row->d, MSG_FATAL,
                                 {row->profile_id, st->product->id, s->geo->id, row->d->id});
            return 0;
        }
        p = request_get_profile(r, row->profile_id, owner);
    } else if (!p) {
        p = request_get_profile(r, row->profile_id, owner);
    }

    if (!p) {
        p = take_user_profile(row, owner);
    } else if (profile_get_is_user_profile(p) && p->product != owner) {
        p = take_user_profile(row, owner);
    }
    ZDL_ASSERT(p != 0);

    if (!pc) {
        pc = profile_get_cluster(p, row->cluster_id);
        if (!pc) {
            if (!profile_get_is_user_profile(p)) {
                log_message(log, 652, MSG_FATAL, {p->id, row->cluster_id, io_id_shown(row->prod_id), row->d->id});
                return 0;
            }
            pc = profile_add_cluster(p, row->cluster_id);
        }
    }
    ZDL_ASSERT(pc != 0);
    if (row->spread) row->cluster = pc;

    if (row->spread) {
        profile_cluster_add_store(pc, s, 0);
    } else {
        int flag = 0;
        profile_get_store_cluster(pc->profile, s, &flag);
        if (flag == -1 && profile_get_is_user_profile(pc->profile)) profile_cluster_add_store(pc, s, 0);
    }

    /* A choice made in advance replaces whatever plan the store had. */
    if (ssd->profile_plans_size > 0) store_style_delivery_remove_profile_plans(ssd);
    profile_plan *plan = profile_plan_new(ssd);
    profile_plan_set_cluster(plan, pc);
    profile_plan_set_near_match(plan, row->near_match);
    profile_plan_set_score(plan, row->total_score);
    store_style_delivery_add_profile(ssd, plan);
    return 1;
}

static store_style_delivery *pair_delivery(store *s, style *st, delivery *d)
{
    store_style *ss = (s && st) ? store_get_style(s, st) : nullptr;
    return ss ? store_style_get_delivery(ss, d) : nullptr;
}

void imp_prod_geo_profile(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    error_handler *log = r->error_handler;
    prod_geo_profile_row row{};
    io_key delivery_key = io_get_key(handle, info, PG_DELIVERY_ID);
    io_key prod_key = io_get_key(handle, info, PG_PROD_HIER_SK);
    row.prod_id = io_get_id(handle, info, PG_PROD_ID, IO_ID_PRODUCT, r->pool);
    io_key geo_key = io_get_key(handle, info, PG_GEO_HIER_SK);
    row.geo_id = io_get_id(handle, info, PG_GEO_ID, IO_ID_PLACE, r->pool);
    io_key profile_key = io_get_key(handle, info, PG_PROFILE_ID);
    /* A cluster that names none is not given: the store's own cluster. */
    io_key cluster_key = io_get_code(handle, info, PG_CLUSTER_ID);
    row.cluster_id = io_key_or(cluster_key, -1);
    row.total_score = io_get_whole(handle, info, PG_TOTAL_SCORE);
    char *store_cat = io_get_name(handle, info, PG_STORE_CATEGORY, r->pool);
    row.near_match = io_get_whole(handle, info, PG_NEAR_MATCH_FLG);
    row.start_dt = io_get_whole(handle, info, PG_START_DT);
    row.end_dt = io_get_whole(handle, info, PG_END_DT);

    row.d = imp_delivery_named(r, delivery_key);
    if (!row.d) {
        log_message(log, 419, MSG_FATAL, {"REQ_PROD_GEO_PROFILE", io_key_shown(info, delivery_key).text});
    } else if (!(row.g = imp_geo_named(r, geo_key))) {
        log_message(log, 613, MSG_FATAL, {"REQ_PROD_GEO_PROFILE", io_key_shown(info, geo_key).text});
    } else if (!(row.p = imp_product_named(r, prod_key))) {
        log_message(log, 612, MSG_FATAL, {"REQ_PROD_GEO_PROFILE", io_key_shown(info, prod_key).text});
    } else if (!profile_key.names) {
        /* A profile id that names nothing chooses no profile: made as a
         * user profile under some id, it would be one nobody named. */
    } else {
        row.profile_id = profile_key.sk();
        row.store_cat_id = request_get_store_cat_by_name(r, store_cat);
        /* A profile chosen for a delivery holds at least for that delivery. */
        if (row.start_dt == -1) row.start_dt = row.d->date;
        if (row.end_dt == -1) row.end_dt = row.d->date;
        if (row.total_score == -1) row.total_score = 0;
        /* Pairs that took the row's choice. */
        int chosen = 0;

        if (product_get_level(row.p) == o->style_level && geo_get_level(row.g) == o->store_level) {
            style *st = request_get_style(r, row.p);
            store *s = request_get_store(r, row.g);
            store_style_delivery *ssd = pair_delivery(s, st, row.d);
            if (!ssd) {
                log_detailed_message(log, 446, row.p, row.g, row.d, MSG_WARNING,
                                     {"REQ_PROD_GEO_PROFILE", io_id_shown(row.prod_id), io_id_shown(row.geo_id),
                                      row.d->id});
            } else {
                chosen = apply_prod_geo_profile(r, &row, st, s, ssd);
            }
        } else {
            row.spread = 1;
            int go_on = 1;
            for (int32_t i = 0; go_on && i < row.p->children_size; ++i) {
                product *pc = GET_ARRAY_LIST(row.p->children, product *, i);
                if (product_get_level(pc) != o->style_level) continue;
                style *st = descendant_style(r, "REQ_PROD_GEO_PROFILE", pc);
                if (!st) break;
                for (int32_t j = 0; go_on && j < row.g->children_size; ++j) {
                    geo *gc = GET_ARRAY_LIST(row.g->children, geo *, j);
                    if (geo_get_level(gc) != o->store_level) continue;
                    store *s = descendant_store(r, "REQ_PROD_GEO_PROFILE", gc);
                    if (!s) {
                        go_on = 0;
                        break;
                    }
                    store_style_delivery *ssd = pair_delivery(s, st, row.d);
                    if (!ssd) continue;
                    go_on = apply_prod_geo_profile(r, &row, st, s, ssd);
                    if (go_on) chosen = 1;
                }
            }
        }
        if (chosen) {
            /* A later row of the style, store and delivery replaces the
             * choice; a row that reaches no planned pair chooses nothing. */
            char key[80];
            char values[IO_SHOWN_LENGTH + 96];
            xpsstr(key, sizeof key, "DELIVERY_ID %d, PROD_HIER_SK %d, GEO_HIER_SK %d", row.d->id, row.p->sk,
                   row.g->sk);
            xpsstr(values, sizeof values, "%d|%s|%d|%d|%d|%d|%d", row.profile_id,
                   io_code_shown(info, cluster_key, -1).text, row.total_score, row.store_cat_id, row.near_match,
                   row.start_dt, row.end_dt);
            io_note_row(info, key, values, IO_LAST_ROW_COUNTS);
        }
    }
    free_text(r, row.prod_id, ID_WIDTH);
    free_text(r, row.geo_id, ID_WIDTH);
    free_text(r, store_cat, ATTR_WIDTH);
}

/* ---- REQ_PROFILE_CLUSTER_CONTRIB ---- */

void imp_req_profile_cluster_contrib(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *log = r->error_handler;
    io_key delivery_key = io_get_key(handle, info, RC_DELIVERY_ID);
    io_key prod_key = io_get_key(handle, info, RC_PROD_HIER_SK);
    /* Ids that name nothing name no profile or cluster (464). */
    io_key profile_key = io_get_key(handle, info, RC_PROFILE_ID);
    io_key cluster_key = io_get_key(handle, info, RC_CLUSTER_ID);
    io_key64 src_key = io_get_code64(handle, info, RC_SRC_SIZE_CD);
    io_key64 std_key = io_get_code64(handle, info, RC_STD_SIZE_CD);
    double share = io_get_double(handle, info, RC_CONTRIB_PCT);

    delivery *d = imp_delivery_named(r, delivery_key);
    if (!d) {
        log_message(log, 419, MSG_FATAL, {"REQ_PROFILE_CLUSTER_CONTRIB", io_key_shown(info, delivery_key).text});
        return;
    }
    product *p = imp_product_named(r, prod_key);
    if (!p) {
        log_message(log, 612, MSG_FATAL, {"REQ_PROFILE_CLUSTER_CONTRIB", io_key_shown(info, prod_key).text});
        return;
    }
    int delivery_id = d->id;
    int prod_sk = p->sk;
    /* A standard size that names none is no cue to translate the source
     * size, which may name another: the share goes nowhere. */
    if (io_key_typed_wrong(std_key)) return;
    int64_t size_cd = io_key_or(std_key, int64_t{-1}); /* an empty size is "none" */
    if (size_cd == -1) {
        /* A source size typed wrong has no translation; an empty one is
         * size "none", whose translation is looked up as any other's. */
        size_cd = io_key_typed_wrong(src_key)
                      ? -1
                      : request_get_size_translation(r, p, io_key_or(src_key, int64_t{-1}));
        if (size_cd == -1) {
            log_detailed_message(log, 593, p, nullptr, d, MSG_FATAL, {io_key_shown(info, src_key).text});
            return;
        }
    }
    profile *pr = nullptr;
    if (profile_key.names) {
        pr = request_get_profile_by_id(r, profile_key.sk());
        if (!pr) pr = request_get_profile(r, profile_key.sk(), p);
    }
    profile_cluster *pc = pr && cluster_key.names ? profile_get_cluster(pr, cluster_key.sk()) : nullptr;
    if (!pc) {
        log_detailed_message(log, 464, p, nullptr, d, MSG_WARNING,
                             {io_key_shown(info, profile_key).text, io_key_shown(info, cluster_key).text, p->id,
                              delivery_id});
        return;
    }
    int profile_id = pr->id;
    int cluster_id = pc->id;
    char key[128];
    char values[32];
    /* A profile of the product's own is named with it: another product's
     * profile of that id is another profile. */
    if (pr == request_get_profile_by_id(r, profile_id))
        xpsstr(key, sizeof key, "PROFILE_ID %d, CLUSTER_ID %d, STD_SIZE_CD %lld", profile_id, cluster_id,
               static_cast<long long>(size_cd));
    else
        xpsstr(key, sizeof key, "PROD_HIER_SK %d, PROFILE_ID %d, CLUSTER_ID %d, STD_SIZE_CD %lld", prod_sk,
               profile_id, cluster_id, static_cast<long long>(size_cd));
    xpsstr(values, sizeof values, "%.15g", share);
    /* The library's share of a size stands; the request only fills gaps,
     * and of its own rows for one size the first fills it. */
    if (profile_cluster_get_size(pc, size_cd)) {
        io_note_row_if_set(info, key, values, IO_FIRST_ROW_COUNTS, 0);
        return;
    }
    /* A missing share would be added as no number at all and spoil every
     * sum over the cluster; it is refused like one out of range. */
    if (std::isnan(share) || share < 0.0 || share > 1.0) {
        /* A library share of this kind only warns; here the run stops, and
         * the text says so. */
        char text[ERROR_TEXT_SIZE];
        int n = xpmstr(text, sizeof(text), MESSAGE_SET_STOPS, 519,
                       {profile_id, cluster_id, io_key_shown(info, src_key).text});
        log_new_detailed_error(log, 519, p, nullptr, d, MSG_FATAL, text, n);
        return;
    }
    io_note_row(info, key, values, IO_FIRST_ROW_COUNTS);
    profile_cluster_add_size(pc, size_cd, share);
}

/* ---- the size-set check ---- */

/* The table the requested sizes came from, for the planner's message. */
static const char *size_table_word(request *r)
{
    int t = r->req_type;
    if (request_use_adapter(r) != 0 && (t == REQ_OPT || t == REQ_RECO || t == REQ_REC)) return "REQ_STORE_SIZE_NEED";
    return "REQ_PROD_SIZE";
}

static void validate_size_set(request *r, delivery *d, store *s, style *st, store_style_delivery *ssd,
                              delivery *first, delivery *last)
{
    options *o = r->options;
    error_handler *log = r->error_handler;
    product *sp = st->product;

    if (ssd->store_sku_delivs_size == 0 && is_lookup_type(r->req_type)) {
        log_detailed_message(log, 428, sp, s->geo, d, MSG_FATAL, {sp->id, s->geo->id, d->id});
        return;
    }
    int n = store_style_delivery_get_num_requested_sizes(ssd);
    int64_t size_cd = n == 1 ? store_style_delivery_get_single_requested_size(ssd) : -1;
    profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);

    if (!plan && n == 1 && size_cd != -1) {
        /* The profile of a single size is named by the negated size; a code
         * that has no negative within the ids cannot be named. */
        if (size_cd > INT32_MAX || size_cd < -INT32_MAX) {
            log_detailed_message(log, MSG_SINGLE_SIZE_OUT_OF_RANGE, sp, s->geo, d, MSG_FATAL,
                                 {static_cast<long long>(size_cd), sp->id, s->geo->id, d->id});
            return;
        }
        int profile_id = -static_cast<int>(size_cd);
        profile *p = request_get_profile(r, profile_id, sp);
        if (!p) {
            p = request_create_profile(r, sp, profile_id, first->date, last->date, first->date, -1);
            profile_set_eligible(p, 0);
        }
        profile_cluster *pc = take_cluster(p, o->average_cluster_id);
        profile_cluster_add_store(pc, s, 0);
        plan = profile_plan_new(ssd);
        profile_plan_set_cluster(plan, pc);
        store_style_delivery_add_profile(ssd, plan);
    }
    if (!plan) return;
    profile_cluster *pc = profile_plan_get_cluster(plan);
    ZDL_ASSERT(pc != 0);

    int c = pc->size_pcts_size;
    if (c == 0 && n == 1 && size_cd != -1 && static_cast<int64_t>(pc->profile->id) == -size_cd) {
        int64_t std_size_cd = o->use_std_size_cd != 0 ? size_cd : request_get_size_translation(r, sp, size_cd);
        profile_cluster_add_size(pc, std_size_cd, 1.0);
        c = 1;
    }
    if (n < c)
        log_detailed_message(log, 431, sp, s->geo, d, MSG_WARNING, {sp->id, s->geo->id, d->id, size_table_word(r)});
}

void validate_size_sets(request *r)
{
    delivery *first = request_get_first_delivery(r);
    delivery *last = request_get_last_delivery(r);
    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
        delivery *d = w.delivery;
        store *s = w.store;
        for (int32_t k = 0; k < r->styles_size; ++k) {
            style *st = GET_ARRAY_LIST(r->styles, style *, k);
            store_style_delivery *ssd = pair_delivery(s, st, d);
            if (ssd) validate_size_set(r, d, s, st, ssd, first, last);
        }
    }
}

/* ---- the plan of an unrequested SKU ---- */

profile_plan *create_profile_for_unrequested_prod(request *r, store_style_delivery *ssd, sku *k)
{
    profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);
    profile_cluster *pc = profile_plan_get_cluster(plan);
    profile *p = pc ? pc->profile : nullptr;
    product *sp = ssd->style->product;

    /* Profile -1 gathers the SKUs nobody asked for; it is never a
     * candidate of the lookup, hence not in the request's library. */
    if (!p) {
        p = request_get_profile(r, -1, sp);
        if (!p) {
            p = product_add_profile(sp, -1, 0, 0, 0, 0);
            profile_set_eligible(p, 0);
        }
    }
    ZDL_ASSERT(p != 0);
    if (!pc) pc = take_cluster(p, 0);
    profile_cluster_add_store(pc, ssd->store, 0);

    /* A share of 0 keeps the SKU out of profile apply's split, and the
     * mark keeps it out of the cluster's count of requested sizes. */
    if (!profile_cluster_get_size(pc, k->std_size_cd)) {
        profile_cluster_size *pcs = profile_cluster_add_size(pc, k->std_size_cd, 0.0);
        profile_cluster_size_set_requested(pcs, pc, 0);
    }
    if (plan) return plan;
    plan = profile_plan_new(ssd);
    profile_plan_set_cluster(plan, pc);
    store_style_delivery_add_profile(ssd, plan);
    return plan;
}
