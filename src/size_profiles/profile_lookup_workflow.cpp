/*
 * Profile lookup for one store-style delivery.
 *
 * Every eligible profile on the style's product or above it is scored: how
 * well its sizes fit the sizes the store asks for, whether the delivery
 * falls in its validity window, how well its attribute groups fit the
 * style's requested attributes, less a penalty per hierarchy level between
 * the style and the profile's product and a penalty when the store is not a
 * plain member of one of its clusters. The best total wins; ties are broken
 * by attribute coverage, validity and recency, and a full tie keeps the
 * profile met first.
 */
#include "profile_lookup_workflow.h"

#include <cmath>

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "hash_map.h"
#include "io_adapters.h"
#include "options.h"
#include "product.h"
#include "profile.h"
#include "profile_attr_group.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "profile_score.h"
#include "request.h"
#include "request_attribute.h"
#include "sku.h"
#include "store.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

/* Room for a date written as text. */
#define DATE_TEXT_BYTES 33

double compute_size_set_score(request *r, profile *p, store_style_delivery *ssd, int a, int *near_match)
{
    profile_cluster *avg = p->average_cluster;
    if (!avg) return PROFILE_SCORE_REJECTED;
    int c = avg->num_requested_sizes;
    if (r->options->allow_near_match == 0 && a != c) {
        *near_match = 1;
        return PROFILE_SCORE_REJECTED;
    }
    int fails = 0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (!x->requested) continue;
        /* A size the profile holds only as a filler has no share of its
         * own: the profile cannot split a need onto it. */
        profile_cluster_size *pcs = profile_cluster_get_size(avg, sku_get_std_size(x->sku));
        if (!pcs || pcs->requested == 0) fails = 1;
    }
    *near_match = a != c ? 1 : 0;
    if (fails) return PROFILE_SCORE_REJECTED;
    return c == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(c);
}

double compute_date_score(profile *p, int weight, delivery *d)
{
    return p->start_dt <= d->date && d->date <= p->end_dt ? static_cast<double>(weight) : 0.0;
}

static int is_requested_key(style *st, int sk)
{
    return GET_HASH_MAP(st->requested_attributes, static_cast<intptr_t>(sk)) != nullptr;
}

double compute_attr_score(profile *p, style *st, int weight, int *num_attr_all, int *accepted)
{
    *accepted = 1;
    if (p->attr_groups_size == 0) return 0.0;
    product *sp = style_get_product(st);
    int n = st->requested_attributes_size;
    /* Priority 1 weighs as much as all lower priorities together, so a
     * better match on an important attribute is never outweighed. */
    double denominator = std::ldexp(1.0, n) - 1.0;
    int any_accepted = 0;
    double best = 0.0;
    for (int32_t g = 0; g < p->attr_groups_size; ++g) {
        profile_attr_group *group = GET_ARRAY_LIST(p->attr_groups, profile_attr_group *, g);
        int gid = group->group_id;
        double sum = 0.0;
        int rejected = 0;
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, st->requested_attributes);
        while (it.has_next && !rejected) {
            request_attribute *a = static_cast<request_attribute *>(it.next(&it)->value);
            if (!a || !a->value) continue;
            if (profile_is_attribute_match(p, a->sk, a->value, gid)) {
                if (trace)
                    xpslog("  Profile %d group %d matches requested attribute %d: %s", p->id, gid, a->sk, a->value);
                sum += std::ldexp(1.0, n - a->priority) / denominator;
            }
            if (profile_is_attribute_mismatch(p, a->sk, a->value, gid)) {
                if (trace)
                    xpslog("  Profile %d group %d does not match requested attribute %d: %s", p->id, gid, a->sk,
                           a->value);
                rejected = 1;
                break;
            }
            if (profile_has_attr_value_all(p, a->sk, gid)) *num_attr_all += 1;
        }
        for (int32_t j = 0; j < group->attributes_size && !rejected; ++j) {
            request_attribute *a = GET_ARRAY_LIST(group->attributes, request_attribute *, j);
            /* A requirement whose key named no attribute is no style's
             * request, and no product has its value. */
            if (!a->names_nothing && is_requested_key(st, a->sk)) continue;
            if (trace)
                xpslog("   Profile %d group %d has Attribute %d which wasn't requested for Style %s", p->id, gid, a->sk,
                       sp->id);
            if (string_equals(a->value, PROFILE_ATTR_VALUE_ALL)) continue;
            /* An attribute the style did not ask about still has to agree
             * with what the style is. */
            const char *own = a->names_nothing ? "UNDEFINED" : product_get_attribute_value(sp, a->sk);
            if (string_equals(a->value, own)) {
                if (trace)
                    xpslog("    Product %s has attribute value %s so allow the profile to be used with no score", sp->id,
                           own);
                continue;
            }
            rejected = 1;
        }
        if (rejected) continue;
        any_accepted = 1;
        if (sum > best) best = sum;
    }
    if (!any_accepted) {
        *accepted = 0;
        return PROFILE_SCORE_REJECTED;
    }
    return weight * best;
}

double compute_hier_penalty(profile *p, int weight, product *style_product)
{
    return static_cast<double>(product_get_level(style_product) - product_get_level(p->product)) * weight;
}

double compute_classified_store_penalty(int cluster_flag, int weight)
{
    return cluster_flag != 0 ? static_cast<double>(weight) : 0.0;
}

double compute_total_score(profile_score *score)
{
    return score->sizeset_score + score->date_score + score->attr_score - score->hier_penalty -
           score->classified_penalty;
}

static int validity_length(profile *p) { return p->end_dt - p->start_dt; }

/* The later publication wins a tie; an equal one keeps the best. */
static profile_score *by_published(profile_score *best, profile_score *candidate)
{
    return candidate->profile->published_dt > best->profile->published_dt ? candidate : best;
}

profile_score *compare_profiles(profile_score *best, profile_score *candidate, delivery *d, store_style_delivery *ssd)
{
    request *r = best->request;
    double m = static_cast<double>(ssd->store_style->min_score);
    profile *bp = best->profile;
    profile *cp = candidate->profile;

    /* With store categories, a profile made for the store's own category
     * is preferred to one for all stores, as long as it is good enough. */
    if (r->options->allow_store_cat) {
        int c_all = profile_covers_all_stores(cp);
        int b_all = profile_covers_all_stores(bp);
        if (!c_all && b_all && candidate->total_score > m) return candidate;
        if (!b_all && c_all && best->total_score < m && candidate->total_score >= m) return candidate;
        if (!b_all && c_all) return best;
    }

    if (candidate->total_score > best->total_score) return candidate;
    if (candidate->total_score != best->total_score) return best;

    if (candidate->num_attr_all > best->num_attr_all) {
        if (trace) xpslog("taking profile %d with more attr=ALL", cp->id);
        return candidate;
    }

    int b_expired = profile_is_expired(bp, d);
    int c_expired = profile_is_expired(cp, d);
    if (b_expired && !c_expired) return candidate;
    if (!b_expired && c_expired) return best;

    if (!b_expired) {
        /* Both valid: the more specific (shorter) window, then the one
         * that stays valid longer, then the newer publication. */
        int bl = validity_length(bp), cl = validity_length(cp);
        if (cl < bl) return candidate;
        if (cl > bl) return best;
        if (cp->end_dt > bp->end_dt) return candidate;
        if (cp->end_dt < bp->end_dt) return best;
        return by_published(best, candidate);
    }

    /* Both out of date for this delivery. */
    int date = d->date;
    if (bp->end_dt > date && cp->end_dt < date) return best;
    if (cp->end_dt > date && bp->end_dt < date) return candidate;
    if (bp->end_dt < date && cp->end_dt < date) {
        if (cp->end_dt > bp->end_dt) return candidate;
        if (cp->end_dt < bp->end_dt) return best;
        return by_published(best, candidate);
    }
    if (cp->start_dt < bp->start_dt) return candidate;
    if (cp->start_dt > bp->start_dt) return best;
    return by_published(best, candidate);
}

/* A store style nobody asked for still needs a plan to carry its sizes: a
 * profile -1 of the style with one cluster that holds every store and size
 * of such deliveries, at no share. */
static profile_plan *plan_for_unrequested(request *r, store_style_delivery *ssd, product *sp, delivery *d)
{
    int avg_id = request_get_average_cluster(r);
    profile *p = request_get_profile(r, -1, sp);
    if (!p) p = product_add_profile(sp, -1, d->date, d->date, d->date, -1);
    profile_cluster *top_pc = profile_get_cluster(p, avg_id);
    if (!top_pc) top_pc = profile_add_cluster(p, avg_id);
    ZDL_ASSERT(top_pc != 0);
    profile_cluster_add_store(top_pc, ssd->store, 0);
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        int64_t size = sku_get_std_size(x->sku);
        if (!profile_cluster_get_size(top_pc, size)) profile_cluster_add_size(top_pc, size, 0.0);
    }
    profile_plan *plan = profile_plan_new(ssd);
    profile_plan_set_cluster(plan, top_pc);
    profile_plan_set_near_match(plan, 0);
    profile_plan_set_score(plan, 0.0);
    /* Made for this purpose only: never a candidate of a real lookup. */
    profile_set_eligible(p, 0);
    return plan;
}

profile_plan *find_best_profile(request *r, store_style_delivery *ssd)
{
    options *o = r->options;
    int a = store_style_delivery_get_num_requested_sizes(ssd);
    int allow_store_cat = o->allow_store_cat;
    int default_store_cat = o->default_store_cat;
    store *s = ssd->store;
    delivery *d = ssd->delivery;
    store_style *ss = ssd->store_style;
    style *st = ssd->style;
    product *sp = style_get_product(st);
    if (trace) xpslog("Profile Lookup: Store %s    Style %s    Delivery %d", store_get_geo_id(s), sp->id, d->id);

    if (a == 0) {
        if (!ssd->requested) return plan_for_unrequested(r, ssd, sp, d);
        log_detailed_message(r->error_handler, 423, sp, s->geo, d, MSG_FATAL, {sp->id, store_get_geo_id(s)});
        return nullptr;
    }

    profile_score *best = nullptr;
    for (int32_t i = 0; i < sp->parents_size; ++i) {
        product *prod = GET_ARRAY_LIST(sp->parents, product *, i);
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, prod->profiles);
        while (it.has_next) {
            profile *p = static_cast<profile *>(it.next(&it)->value);
            if (!profile_is_eligible(p)) continue;
            if (allow_store_cat) {
                if (!store_has_store_cat(s, profile_get_store_cat_id(p))) {
                    if (trace) xpslog("    Discarding profile %d for not meeting store category of store.", p->id);
                    continue;
                }
            } else if (profile_get_store_cat_id(p) != default_store_cat) {
                if (trace) xpslog("    Discarding profile %d for not covering all stores", p->id);
                continue;
            }
            int near_match = 0;
            double ratio = compute_size_set_score(r, p, ssd, a, &near_match);
            if (ratio < 0) continue;

            profile_score *score = profile_score_new(r);
            profile_score_set_profile(score, p);
            score->sizeset_score = ss->sizeset_score * ratio;
            score->is_near_match = near_match;
            score->date_score = compute_date_score(p, ss->date_score, d);
            if (o->use_profile_attrs == 1) {
                int accepted = 1;
                score->num_attr_all = 0;
                score->attr_score = compute_attr_score(p, st, ss->attr_score, &score->num_attr_all, &accepted);
                if (!accepted) {
                    profile_score_delete(score);
                    continue;
                }
            } else {
                score->attr_score = 0.0;
            }
            score->hier_penalty = compute_hier_penalty(p, ss->hier_mismatch_penalty, sp);
            score->cluster = profile_get_store_cluster(p, s, &score->cluster_flag);
            score->classified_penalty =
                compute_classified_store_penalty(score->cluster_flag, ss->classified_store_penalty);
            score->total_score = compute_total_score(score);
            if (trace) {
                xpslog("    Profile=%i: Total Score=%f", p->id, score->total_score);
                xpslog("        Sizeset=%f,date=%f,attr=%f,hier=%f, classified=%f, ", score->sizeset_score,
                       score->date_score, score->attr_score, score->hier_penalty, score->classified_penalty);
            }
            if (!best) {
                best = score;
                continue;
            }
            profile_score *winner = compare_profiles(best, score, d, ssd);
            if (winner != best) profile_score_delete(best);
            else profile_score_delete(score);
            best = winner;
        }
    }
    if (!best) return nullptr;

    profile *bp = best->profile;
    if (ss->min_score != STORE_STYLE_NO_MIN_SCORE && static_cast<double>(ss->min_score) > best->total_score) {
        log_detailed_message(r->error_handler, 452, sp, s->geo, d, MSG_WARNING,
                             {ss->min_score, bp->id, sp->id, store_get_geo_id(s), d->id, best->total_score});
        profile_score_delete(best);
        return nullptr;
    }
    if (trace)
        xpslog("    WINNER PROFILE %i, cluster %d, with Total Score=%f", bp->id, best->cluster ? best->cluster->id : -1,
               best->total_score);
    if (best->is_near_match)
        log_detailed_message(r->error_handler, 459, sp, s->geo, d, MSG_WARNING,
                             {bp->id, sp->id, store_get_geo_id(s), d->id});
    if (d->date < bp->start_dt || d->date > bp->end_dt) {
        char delivery_date[DATE_TEXT_BYTES], start[DATE_TEXT_BYTES], end[DATE_TEXT_BYTES];
        host_date_text(d->date, delivery_date, sizeof delivery_date);
        host_date_text(bp->start_dt, start, sizeof start);
        host_date_text(bp->end_dt, end, sizeof end);
        log_detailed_message(r->error_handler, 491, sp, s->geo, d, MSG_WARNING,
                             {sp->id, store_get_geo_id(s), delivery_date, start, end});
    }
    if (best->cluster_flag == -1)
        log_detailed_message(r->error_handler, 495, sp, s->geo, d, MSG_WARNING, {store_get_geo_id(s), bp->id});
    profile_plan *plan = profile_plan_new(ssd);
    profile_plan_set_cluster(plan, best->cluster);
    profile_plan_set_near_match(plan, best->is_near_match);
    profile_plan_set_score(plan, best->total_score);
    profile_score_delete(best);
    return plan;
}
