/*
 * The pass after every table is read: it checks what the later steps
 * cannot do without, gives the settings the tables left open their fixed
 * defaults (each with a warning, so the planner sees what was assumed) and
 * drops SKUs that nothing uses. For a recommending request it also trims
 * the inner sizes that no outer could hold and gives every store an inner
 * handling cost for each inner size that stays.
 */
#include "base.h"
#include "data_loader_in.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request_attribute.h"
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

/* ---- DCs of store deliveries, unused SKUs, default penalties ---- */

static int sku_is_carried(request *r, sku *k)
{
    for (int32_t i = 0; i < r->stores_size; ++i)
        if (store_get_sku(GET_ARRAY_LIST(r->stores, store *, i), k)) return 1;
    return 0;
}

/* The warning names the SKUs the planner knows: for a virtual SKU, each of
 * the actual SKUs it stands for. */
static void warn_penalty_default(request *r, sku *k, store *s, delivery *d, const char *field)
{
    if (!k->is_virtual_sku) {
        log_detailed_message(r->error_handler, 174, k->product, s->geo, d, MSG_WARNING,
                             {field, sku_get_product_id(k), store_get_geo_id(s), d->id, "1"});
        return;
    }
    for (int32_t i = 0; i < k->actual_skus_size; ++i) {
        sku *a = GET_ARRAY_LIST(k->actual_skus, sku *, i);
        log_detailed_message(r->error_handler, 174, a->product, s->geo, d, MSG_WARNING,
                             {field, sku_get_product_id(a), store_get_geo_id(s), d->id, "1"});
    }
}

static void default_sku_penalties(request *r, sku *k)
{
    /* An actual SKU under a virtual one is planned through it; a virtual SKU
     * that stands for nothing has no one to warn about. */
    if (k->virtual_sku) return;
    if (k->is_virtual_sku && k->actual_skus_size == 0) return;
    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
        delivery *d = w.delivery;
        store *s = w.store;
        store_delivery *sd = w.store_delivery;
        store_sku_delivery *x = static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k));
        if (!x) continue;
        if (store_sku_deliv_get_max_over_penalty(x) == -1.0) {
            store_sku_deliv_set_max_over_penalty(x, 1.0);
            warn_penalty_default(r, k, s, d, "OVER_PENALTY");
        }
        if (store_sku_deliv_get_max_under_penalty(x) == -1.0) {
            store_sku_deliv_set_max_under_penalty(x, 1.0);
            warn_penalty_default(r, k, s, d, "UNDER_PENALTY");
        }
    }
}

/* 1 when some store SKU delivery of the request lacks a penalty. Read
 * store delivery by store delivery, which is far cheaper than the walk of
 * every store for every SKU that fills them in; when none lacks one, that
 * walk would find nothing to set and nothing to say. */
static int some_penalty_unset(request *r)
{
    /* The setters count them: none anywhere, none to look for. */
    if (r->penalties_unset == 0) return 0;
    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);) {
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, w.store_delivery->store_sku_delivs_by_sku);
        while (it.has_next) {
            store_sku_delivery *x = static_cast<store_sku_delivery *>(it.next(&it)->value);
            if (store_sku_deliv_get_max_over_penalty(x) == -1.0 || store_sku_deliv_get_max_under_penalty(x) == -1.0)
                return 1;
        }
    }
    return 0;
}

static void validate_stores_and_skus(request *r)
{
    for (int32_t si = 0; si < r->stores_size; ++si) {
        store *s = GET_ARRAY_LIST(r->stores, store *, si);
        for (int32_t di = 0; di < r->deliveries_size; ++di) {
            delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
            store_delivery *sd = store_get_delivery(s, d);
            /* Nobody would ship to the store: its need could never be met. */
            if (sd && !store_deliv_get_dc(sd))
                log_detailed_message(r->error_handler, 425, nullptr, s->geo, d, MSG_FATAL,
                                     {store_get_geo_id(s), d->id});
        }
    }
    check_terminate();

    int default_penalties = !r->options->use_adapter && some_penalty_unset(r);
    for (int32_t i = 0; i < r->skus_size;) {
        sku *k = GET_ARRAY_LIST(r->skus, sku *, i);
        /* A SKU with its own order limits is the planner's to price. */
        if (k->sku_deliveries_size != 0) {
            ++i;
            continue;
        }
        if (!sku_is_carried(r, k)) {
            /* The next SKU moves into place i. */
            request_remove_sku(r, k);
            continue;
        }
        if (default_penalties) default_sku_penalties(r, k);
        ++i;
    }
}

/* ---- profiles that cannot split a need ---- */

static int cluster_size_count(const profile_cluster *pc) { return pc->num_requested_sizes; }

/* 1 when the cluster lacks a size that the average cluster asks for. */
static int cluster_lacks_average_size(profile_cluster *pc, profile_cluster *average)
{
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, average->size_pcts);
    while (it.has_next) {
        profile_cluster_size *size = static_cast<profile_cluster_size *>(it.next(&it)->value);
        if (size->requested && !profile_cluster_get_size(pc, size->size)) return 1;
    }
    return 0;
}

static void validate_profile(request *r, profile *p)
{
    error_handler *h = r->error_handler;
    if (p->clusters_size == 0) {
        log_message(h, 651, MSG_WARNING, {p->id});
        profile_set_eligible(p, 0);
        return;
    }
    if (!p->average_cluster) {
        /* The cluster that serves the most stores stands for all of them. */
        profile_cluster *chosen = profile_get_cluster_with_max_stores(p);
        if (!chosen) {
            log_message(h, 651, MSG_WARNING, {p->id});
            profile_set_eligible(p, 0);
            return;
        }
        p->average_cluster = chosen;
        if (cluster_size_count(chosen) > 1) log_message(h, 650, MSG_WARNING, {p->id, chosen->id});
    }
    profile_cluster *average = p->average_cluster;
    int n = cluster_size_count(average);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, p->clusters);
    while (it.has_next) {
        profile_cluster *pc = static_cast<profile_cluster *>(it.next(&it)->value);
        if (cluster_size_count(pc) == 0) {
            log_message(h, 689, MSG_WARNING, {p->id, pc->id});
            profile_set_eligible(p, 0);
            return;
        }
        if (pc != average && (cluster_size_count(pc) != n || cluster_lacks_average_size(pc, average))) {
            log_message(h, 649, MSG_WARNING, {p->id});
            profile_set_eligible(p, 0);
            return;
        }
    }
}

static void validate_profiles(request *r)
{
    for (int32_t i = 0; i < r->products_size; ++i) {
        product *node = GET_ARRAY_LIST(r->products, product *, i);
        if (!node->profiles) continue;
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, node->profiles);
        while (it.has_next) validate_profile(r, static_cast<profile *>(it.next(&it)->value));
    }
}

/* ---- requested attributes, store-style weights, store categories ---- */

/* A requested attribute without a value means the style's own value. */
static void fill_requested_attributes(request *r)
{
    for (int32_t ti = 0; ti < r->styles_size; ++ti) {
        style *st = GET_ARRAY_LIST(r->styles, style *, ti);
        if (!st->requested_attributes) continue;
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, st->requested_attributes);
        while (it.has_next) {
            request_attribute *a = static_cast<request_attribute *>(it.next(&it)->value);
            char *attr_value = req_attr_get_value(a);
            if (attr_value && attr_value[0] != 0) continue;
            attr_value = product_get_attribute_value(st->product, a->sk);
            ZDL_ASSERT(wzstlen(attr_value) != 0);
            req_attr_set_value(a, attr_value);
        }
    }
}

struct weight_default {
    const char *field;
    int (*get)(const store_style *);
    void (*set)(store_style *, int);
    int value;
    const char *text;
};

static const weight_default weight_defaults[] = {
    {"SIZE_SET_MATCH_SCORE", store_style_get_sizeset_score, store_style_set_sizeset_score, 10, "10"},
    {"DATE_MATCH_SCORE", store_style_get_date_score, store_style_set_date_score, 10, "10"},
    {"ATTR_MATCH_SCORE", store_style_get_attr_score, store_style_set_attr_score, 10, "10"},
    {"HIER_MISMATCH_PENALTY", store_style_get_hier_penalty, store_style_set_hier_penalty, 1, "1"},
    {"CLASSIFIED_STORE_PENALTY", store_style_get_classified_penalty, store_style_set_classified_penalty, 1, "1"},
};

static void default_store_style_weights(request *r)
{
    fill_requested_attributes(r);
    for (int32_t ti = 0; ti < r->styles_size; ++ti) {
        style *st = GET_ARRAY_LIST(r->styles, style *, ti);
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store *s = GET_ARRAY_LIST(r->stores, store *, si);
            store_style *sst = store_get_style(s, st);
            if (!sst) continue;
            for (const weight_default &w : weight_defaults) {
                if (w.get(sst) != -1) continue;
                w.set(sst, w.value);
                log_detailed_message(r->error_handler, 175, st->product, s->geo, nullptr, MSG_WARNING,
                                     {w.field, style_get_prod_id(st), store_get_geo_id(s), w.text});
            }
            /* A single requested size fits any profile that has it: the
             * plan scores full marks on size set, date and attributes. */
            for (int32_t di = 0; di < r->deliveries_size; ++di) {
                store_style_delivery *ssd =
                    store_style_get_delivery(sst, GET_ARRAY_LIST(r->deliveries, delivery *, di));
                if (!ssd || store_style_delivery_get_num_requested_sizes(ssd) != 1) continue;
                profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);
                if (!plan) continue;
                profile_plan_set_score(plan, static_cast<double>(store_style_get_sizeset_score(sst) +
                                                                 store_style_get_date_score(sst) +
                                                                 store_style_get_attr_score(sst)));
            }
        }
    }
    if (request_use_store_cat(r) == 1) {
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store *s = GET_ARRAY_LIST(r->stores, store *, si);
            if (s->store_categories_size == 0)
                log_detailed_message(r->error_handler, 490, nullptr, s->geo, nullptr, MSG_WARNING,
                                     {store_get_geo_id(s)});
        }
    }
}

/* ---- profile-apply settings of styles ---- */

struct apply_default {
    const char *field;
    int (*get)(const style *);
    void (*set)(style *, int);
};

static const apply_default apply_defaults[] = {
    {"USE_STORED_INV_FLG", style_get_stored_flg, style_set_stored_flg},
    {"USE_ON_HAND_INV_FLG", style_get_on_hand_flg, style_set_on_hand_flg},
    {"USE_ON_ORDER_INV_FLG", style_get_on_order_flg, style_set_on_order_flg},
    {"ENFORCE_TOTAL_QTY_FLG", style_get_enforce_total, style_set_enforce_total},
    {"ENFORCE_GEO_QTY_FLG", style_get_enforce_geo, style_set_enforce_geo},
    {"ROUND_TYPE", style_get_round_type, style_set_round_type},
};

static void default_style_apply_settings(request *r)
{
    for (int32_t ti = 0; ti < r->styles_size; ++ti) {
        style *st = GET_ARRAY_LIST(r->styles, style *, ti);
        for (const apply_default &a : apply_defaults) {
            if (a.get(st) != -1) continue;
            a.set(st, 0);
            log_detailed_message(r->error_handler, 176, st->product, nullptr, nullptr, MSG_WARNING,
                                 {a.field, style_get_prod_id(st), "0"});
        }
        if ((r->req_type == REQ_REC || r->req_type == REQ_LDR) && style_get_stored_flg(st) == 1)
            log_message(r->error_handler, 572, MSG_WARNING);
    }
}

/* ---- store style needs against their limits and their plan ---- */

/* 0 when the pass must end: the plan that profile apply or the adapter
 * would split the need by is missing or has no size. */
static int check_profile_plan(request *r, store *s, store_style_delivery *ssd)
{
    error_handler *h = r->error_handler;
    style *st = ssd->style;
    delivery *d = ssd->delivery;
    profile_plan *plan = store_style_delivery_get_profile_plan(ssd, 0);
    if (!plan) {
        log_detailed_message(h, 450, st->product, s->geo, d, MSG_FATAL,
                             {style_get_prod_id(st), store_get_geo_id(s), d->id});
        return 0;
    }
    profile_cluster *pc = profile_plan_get_cluster(plan);
    if (!pc) return 1;
    if (store_style_delivery_get_requested(ssd) && cluster_size_count(pc) == 0) {
        log_detailed_message(h, 648, st->product, s->geo, d, MSG_FATAL,
                             {pc->id, pc->profile->id, style_get_prod_id(st), d->id});
        return 0;
    }
    for (int32_t ki = 0; ki < ssd->store_sku_delivs_size; ++ki) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, ki);
        if (!store_sku_deliv_get_requested(x)) continue;
        profile_cluster_size *size = profile_cluster_get_size(pc, x->sku->std_size_cd);
        if (size && size->requested) continue;
        log_detailed_message(h, 430, st->product, s->geo, d, MSG_FATAL,
                             {style_get_prod_id(st), store_get_geo_id(s), d->id,
                              static_cast<long long>(sku_get_src_size(x->sku))});
    }
    profile_plan_set_near_match(plan, store_style_delivery_get_num_requested_sizes(ssd) == cluster_size_count(pc) ? 0 : 1);
    return 1;
}

/* 0 when the pass must end. */
static int check_store_styles(request *r)
{
    options *o = r->options;
    int optimizes = r->req_type == REQ_OPT || r->req_type == REQ_RECO;
    int adapter_plans = o->use_adapter && (optimizes || r->req_type == REQ_REC);
    for (int32_t si = 0; si < r->stores_size; ++si) {
        store *s = GET_ARRAY_LIST(r->stores, store *, si);
        for (int32_t di = 0; di < s->store_deliveries_size; ++di) {
            store_delivery *sd = GET_ARRAY_LIST(s->store_deliveries, store_delivery *, di);
            for (int32_t ti = 0; ti < sd->store_style_delivs_size; ++ti) {
                store_style_delivery *ssd = GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, ti);
                double sum = 0.0;
                for (int32_t ki = 0; ki < ssd->store_sku_delivs_size; ++ki) {
                    double need = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, ki)->need;
                    if (need > 0.0) sum += need;
                }
                int max = store_style_delivery_get_order_max(ssd);
                int min = store_style_delivery_get_order_min(ssd);
                if (optimizes && ((max >= 0 && sum > max) || (min >= 0 && sum < min))) {
                    style *st = ssd->style;
                    log_detailed_message(r->error_handler, 500, st->product, s->geo, sd->delivery, MSG_WARNING,
                                         {style_get_prod_id(st), store_get_geo_id(s), sd->delivery->id});
                }
                int has_plans = ssd->profile_plans_size > 0;
                if ((adapter_plans || (has_plans && (o->run_lkd || o->run_plk))) && !check_profile_plan(r, s, ssd))
                    return 0;
            }
        }
    }
    return 1;
}

/* ---- inner sizes and store inner costs of the pack recommendation ---- */

/* The inner sizes of one style's settings in one delivery. */
static void check_pack_rec_inners(request *r, style *st, delivery *d, pack_rec_delivery *prd)
{
    error_handler *h = r->error_handler;
    if (prd->units_per_inner_size == 0) {
        log_message(h, 574, MSG_FATAL, {style_get_prod_id(st), d->id});
        check_terminate();
    }
    int max_units = pack_rec_delivery_get_max_units(prd);
    int breaks = pack_rec_delivery_get_allow_breaks(prd) == 1;
    /* An inner too large for any outer can only be recommended when one
     * inner makes an outer; a broken pack or a configuration shared across
     * styles needs several inners in one outer. */
    int drops_large = breaks || (pack_rec_delivery_get_allow_multi_style_pack_rec(prd) == 1 &&
                                 prd->use_shared_pack_configs == 1);
    int all_skus = request_get_include_all_skus(r) == 1;
    int fits = 0;
    for (int32_t i = 0; i < prd->units_per_inner_size;) {
        int u = GET_ARRAY_LIST(prd->units_per_inner, int32_t, i);
        int too_large = u > max_units;
        /* The next size moves into place i. */
        if (too_large && drops_large)
            pack_rec_delivery_remove_inner(prd, u);
        else
            ++i;
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
            store *s = w.store;
            store_delivery *sd = w.store_delivery;
            store_style_delivery *ssd = store_deliv_get_style(sd, st);
            if (!ssd) continue;
            pack_rec_store_cost *c = pack_rec_delivery_get_cost(prd, u, s);
            if (c && too_large && breaks) {
                pack_rec_delivery_remove_store_cost(prd, c);
                continue;
            }
            if (!c || pack_rec_store_cost_get_inner_cost(c) == -1.0) {
                log_detailed_message(h, 560, nullptr, s->geo, d, MSG_WARNING, {store_get_geo_id(s), u});
                if (!c) c = pack_rec_delivery_add_cost(prd, s, u);
                pack_rec_store_cost_set_inner_cost(c, 0.1);
            }
            if (!all_skus) continue;
            if (ssd->store_sku_delivs_size > u)
                log_detailed_message(h, 629, nullptr, nullptr, d, MSG_WARNING,
                                     {u, d->id, ssd->store_sku_delivs_size, style_get_prod_id(st)});
            else
                fits = 1;
        }
        if (prd->units_per_inner_size == 0) {
            log_detailed_message(h, 588, nullptr, nullptr, d, MSG_FATAL, {style_get_prod_id(st), d->id});
            break;
        }
    }
    /* Whether some inner size holds every SKU is asked per style and
     * delivery: a fit for another style says nothing about this one. */
    if (all_skus && !fits)
        log_detailed_message(h, 628, nullptr, nullptr, d, MSG_WARNING, {d->id, st->skus_size});
}

static void check_pack_rec_settings(request *r)
{
    pack_rec *root = request_get_pack_rec(r);
    if (!root || root->pack_rec_deliveries_size == 0) {
        log_message(r->error_handler, 534, MSG_FATAL);
        check_terminate();
        return;
    }
    for (int32_t di = 0; di < r->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, di);
        for (int32_t ti = 0; ti < r->styles_size; ++ti) {
            style *st = GET_ARRAY_LIST(r->styles, style *, ti);
            if (!style_get_delivery(st, d)) continue;
            pack_rec_delivery *prd = style_get_pack_rec_delivery(st, d);
            if (!prd || pack_rec_delivery_get_num_pack_rec_max(prd) <= 0) continue;
            check_pack_rec_inners(r, st, d, prd);
        }
    }
    check_terminate();
}

void perform_data_validation(request *r)
{
    options *o = r->options;
    if (o->run_opt || o->run_rec) validate_stores_and_skus(r);
    if (o->run_pss || o->run_plk) validate_profiles(r);
    if (o->run_plk) default_store_style_weights(r);
    check_terminate();
    if (o->run_lkd) {
        default_style_apply_settings(r);
        check_terminate();
    }
    /* A missing or empty plan ends the pass at once; the stop follows. */
    int go_on = check_store_styles(r);
    check_terminate();
    if (!go_on) return;
    if (o->run_rec) check_pack_rec_settings(r);
}
