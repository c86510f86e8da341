/*
 * Keeps one style's settings for one delivery: order limits to check a quantity against, a cached
 * answer to whether pack recommendation covers the style here, and profile plans grouped by store
 * category. Coverage first reads the style's pack_rec_delivery for this delivery. When those
 * settings recommend no pack but allow packs of prior deliveries, it searches earlier deliveries,
 * ordered by delivery type when types group them or else by the request's delivery sequence.
 */
#include "style_delivery.h"

#include "base.h"
#include "delivery.h"
#include "delivery_type.h"
#include "host/host.h"
#include "options.h"
#include "pack_rec_delivery.h"
#include "profile.h"
#include "profile_plan.h"
#include "request.h"
#include "style.h"

style_delivery *style_delivery_new(request *r, style *s, delivery *d)
{
    style_delivery *sd = BASE_NEW(r->pool, style_delivery);
    sd->style = s;
    sd->delivery = d;
    // -1 for each limit means no limit; -1 in covered_by_pack_rec means the answer is not computed
    // yet.
    sd->order_min = -1;
    sd->order_max = -1;
    sd->order_min_adj_mismatch = -1;
    sd->order_max_adj_mismatch = -1;
    sd->covered_by_pack_rec = -1;
    NEW_HASH_MAP(sd->profile_plans_by_store_cat, 5, hash_map_int_hash, hash_map_int_eq, r->pool);
    return sd;
}

void style_delivery_set_order_min(style_delivery *sd, int v) { sd->order_min = v; }
int style_delivery_get_order_min(const style_delivery *sd) { return sd->order_min; }
void style_delivery_set_order_max(style_delivery *sd, int v) { sd->order_max = v; }
int style_delivery_get_order_max(const style_delivery *sd) { return sd->order_max; }
void style_delivery_set_order_min_adj_mismatch(style_delivery *sd, int v) { sd->order_min_adj_mismatch = v; }
void style_delivery_set_order_max_adj_mismatch(style_delivery *sd, int v) { sd->order_max_adj_mismatch = v; }

/* A minimum of 0 asks for nothing, while a maximum of 0 forbids any order:
 * hence > 0 for the one and >= 0 for the other. */
int style_delivery_violates_order_min(const style_delivery *sd, int qty)
{
    // Example: order_min 12 with qty 5 gives 1; order_min 0 or -1 gives 0 for any qty.
    return sd->order_min > 0 && qty < sd->order_min ? 1 : 0;
}

int style_delivery_violates_order_max(const style_delivery *sd, int qty)
{
    // Example: order_max 0 with qty 1 gives 1; order_max -1 gives 0 for any qty.
    return sd->order_max >= 0 && qty > sd->order_max ? 1 : 0;
}

/* 1 when the style's settings for d recommend at least one pack. */
static int recommends_packs(style *s, delivery *d)
{
    pack_rec_delivery *prd = style_get_pack_rec_delivery(s, d);
    // Missing settings and settings whose maximum is 0 both count as no recommendation.
    return prd && pack_rec_delivery_get_num_pack_rec_max(prd) > 0 ? 1 : 0;
}

/* Packs recommended for the style earlier than this delivery's own
 * settings: by delivery type when types group the deliveries, else by
 * delivery date and id. */
static int recommended_earlier(style_delivery *sd, pack_rec_delivery *prd)
{
    style *s = sd->style;
    request *r = s->request;
    if (r->options->has_packrec_delivery_types) {
        delivery_type *own = pack_rec_delivery_get_delivery_type(prd);
        // Settings with no delivery type never count as covered by an earlier type.
        if (!own) return 0;
        for (int32_t i = 0; i < r->delivery_types_size; ++i) {
            delivery_type *t = GET_ARRAY_LIST(r->delivery_types, delivery_type *, i);
            // The walk follows the request's list order and stops at the own type or at the first
            // type whose id is not below it. Example: own id 3 with types listed 1, 2, 3 checks
            // the deliveries of types 1 and 2 only.
            if (t == own || t->id >= own->id) break;
            for (int32_t j = 0; j < t->deliveries_size; ++j)
                if (recommends_packs(s, GET_ARRAY_LIST(t->deliveries, delivery *, j))) return 1;
        }
        return 0;
    }
    // The walk stops on reaching this delivery, so only deliveries before it in the request's
    // sequence count.
    for (delivery *d = request_get_first_delivery(r); d && d != sd->delivery; d = request_get_next_delivery(r, d))
        if (recommends_packs(s, d)) return 1;
    return 0;
}

int style_delivery_is_covered_by_pack_rec(style_delivery *sd)
{
    /* Settings are complete once imported; the answer is kept for the run. */
    if (sd->covered_by_pack_rec == 0 || sd->covered_by_pack_rec == 1) return sd->covered_by_pack_rec;
    // Without settings, or with a maximum of 0 and no permission for prior packs, the answer stays
    // 0.
    int answer = 0;
    pack_rec_delivery *prd = style_get_pack_rec_delivery(sd->style, sd->delivery);
    if (prd) {
        if (pack_rec_delivery_get_num_pack_rec_max(prd) > 0)
            answer = 1;
        else if (prd->allow_prior_delivery_packs != 0)
            answer = recommended_earlier(sd, prd);
    }
    // The cached 0 or 1 makes every later call return at the first test.
    sd->covered_by_pack_rec = answer;
    return answer;
}

void style_delivery_add_profile_plan(style_delivery *sd, int store_cat_id, profile_plan *plan)
{
    // The id is sign-extended through intptr_t, so a negative id maps to one key each time, and
    // the dump recovers it by reversing the casts.
    uintptr_t key = static_cast<uintptr_t>(static_cast<intptr_t>(store_cat_id));
    array_list *plans = static_cast<array_list *>(GET_HASH_MAP(sd->profile_plans_by_store_cat, key));
    // The first plan of a category creates its list from the map's own pool.
    if (!plans) {
        pool_handle pool = sd->profile_plans_by_store_cat_pool;
        plans = BASE_NEW(pool, array_list);
        NEW_ARRAY_LIST(plans->items, 10, profile_plan *, 0, pool);
        ADD_HASH_MAP(sd->profile_plans_by_store_cat, key, plans);
    }
    // The plan is appended with no check, so adding the same plan twice lists it twice.
    ADD_ARRAY_LIST(plans->items, plan);
}

void style_delivery_dump(style_delivery *sd)
{
    xpslog("STYLE_DELIVERY: ");
    xpslog("    STYLE_DELIVERY: style: %s", sd->style ? style_get_prod_id(sd->style) : "(none)");
    xpslog("    STYLE_DELIVERY: delivery: %d", sd->delivery ? sd->delivery->id : -1);
    xpslog("    STYLE_DELIVERY: order_min: %d", sd->order_min);
    xpslog("    STYLE_DELIVERY: order_max: %d", sd->order_max);
    xpslog("    STYLE_DELIVERY: order_min_adj_mismatch: %d", sd->order_min_adj_mismatch);
    xpslog("    STYLE_DELIVERY: order_max_adj_mismatch: %d", sd->order_max_adj_mismatch);
    xpslog("    STYLE_DELIVERY: profile_plans_by_store_cat: (%d)", sd->profile_plans_by_store_cat_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, sd->profile_plans_by_store_cat);
    // Map iteration order decides the order in which the categories are printed.
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        xpslog("    STYLE_DELIVERY: profile_plans_by_store_cat: store_cat: %d",
               static_cast<int>(static_cast<intptr_t>(e->key)));
        array_list *plans = static_cast<array_list *>(e->value);
        for (int32_t i = 0; i < plans->items_size; ++i) {
            profile *p = profile_plan_get_profile(GET_ARRAY_LIST(plans->items, profile_plan *, i));
            // A plan without a profile prints -1.
            xpslog("      STYLE_DELIVERY: profile_plans_by_store_cat: profile: %d", p ? p->id : -1);
        }
    }
}
