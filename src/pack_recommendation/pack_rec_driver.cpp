/*
 * The pack recommendation driver. Each PRD group of a delivery type is
 * recommended on its own, governed by its reference PRD (the group's
 * first): one heuristic per style, one over all styles of the group, or one
 * per style followed by a pass that makes the styles share configurations.
 * A heuristic is published and deleted as soon as nothing later needs it.
 */
#include "pack_rec_driver.h"

#include "base.h"
#include "cluster.h"
#include "cluster_merge.h"
#include "delivery.h"
#include "delivery_type.h"
#include "options.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "product.h"
#include "request.h"
#include "shared_pack_configs.h"
#include "size_set.h"
#include "style.h"

static const char *style_key(style *s) { return s && s->product && s->product->id ? s->product->id : ""; }

static void trace_group(int g, pack_rec_delivery *ref)
{
    if (!trace) return;
    /* The settings row's product node tells a group's reference apart. */
    xpslog("    Working on PRD group %d (ref_prd = %d)", g, ref->product ? ref->product->sk : -1);
    for (int32_t i = 0; i < ref->styles_size; ++i)
        xpslog("      Pack Rec Delivery: Style: %s", style_key(GET_ARRAY_LIST(ref->styles, style *, i)));
}

static void trace_event(pack_rec_delivery *ref, const char *count_label)
{
    if (!trace) return;
    xpslog("          This Pack Rec Event has:");
    xpslog(count_label, ref->styles_size);
    xpslog("               Num Recommended Packs: %d", ref->num_pack_rec_max);
    xpslog("               Num Vendor Packs: %d", ref->num_vendor_pack_max);
    xpslog("               Num Total Packs: %d", ref->num_total_pack_max);
}

/* Every distinct size set may need a configuration of its own: a positive
 * maximum below the count is raised to it; no limit (-1) and none allowed
 * (0) stay as they are. */
static int raise_to_size_sets(int max, int size_sets)
{
    return max > 0 && max < size_sets ? size_sets : max;
}

static void publish_and_delete(pack_rec_heuristic *h, int g)
{
    pack_rec_heuristic_publish(h, g);
    pack_rec_heuristic_delete(h);
}

static void delete_kept(array_list *kept)
{
    for (int32_t i = 0; i < kept->items_size; ++i)
        pack_rec_heuristic_delete(GET_ARRAY_LIST(kept->items, pack_rec_heuristic *, i));
    kept->items_size = 0;
}

static void per_style_path(request *r, delivery_type *t, array_list *group, int g, int multi, int shared,
                           array_list *kept)
{
    pack_rec_delivery *ref = GET_ARRAY_LIST(group->items, pack_rec_delivery *, 0);
    int multi_shared = multi == 1 && shared == 1;

    trace_event(ref, "               Num Styles: %d");
    if (trace) {
        if (multi == 1)
            xpslog("               Multi-Color Packs with Common Configurations");
        else if (shared == 1)
            xpslog("               Single-Color Packs with Common Configurations");
        else
            xpslog("               Single-Color Packs");
    }

    for (int32_t i = 0; i < ref->styles_size; ++i) {
        style *s = GET_ARRAY_LIST(ref->styles, style *, i);
        double start = wzdtgmt(0);
        pack_rec_heuristic *h = pack_rec_heuristic_new(r, s, t, group, 1 - multi);
        if (trace) xpslog("  Examining Size Sets for Style %s", style_key(s));
        pack_rec_heuristic_determine_size_sets(h);
        if (ref->allow_additional_configs != 0) {
            h->num_pack_rec_max = raise_to_size_sets(h->num_pack_rec_max, h->size_sets_size);
            h->num_total_pack_max = raise_to_size_sets(h->num_total_pack_max, h->size_sets_size);
        }
        if (multi_shared) {
            /* The common pass over all styles decides vendor packs and the
             * minimum order; the per-style runs only gather candidates. */
            h->num_vendor_pack_max = -1;
            h->has_rec_pack_order_min = 0;
        }
        if (trace) xpslog("Running Pack Recommendation Heuristic for Delivery Type %d, Style %s", t->id, style_key(s));
        pack_rec_heuristic_init_clusters(h, static_cast<sku **>(s->skus), s->skus_size);
        pack_rec_heuristic_merge_clusters(h, multi_shared);
        if (h->use_shared_pack_configs == 0)
            publish_and_delete(h, g);
        else
            ADD_ARRAY_LIST(kept->items, h);
        if (trace) xpslog("TIME: Total time for Pack Recommendation for Style %s = %f", style_key(s), wzdtgmt(0) - start);
    }

    if (kept->items_size > 1) {
        if (trace) xpslog("Constructing common packs for styles sharing a pack configuration...");
        array_list *common = construct_common_packs(ref, kept);
        if (trace) xpslog("Selecting the best shared pack configurations...");
        narrow_down_common_pack_sets(ref, kept, common);
        if (!multi_shared) {
            for (int32_t i = 0; i < kept->items_size; ++i)
                publish_and_delete(GET_ARRAY_LIST(kept->items, pack_rec_heuristic *, i), g);
            kept->items_size = 0;
        } else {
            pack_rec_heuristic *b = pack_rec_heuristic_new(r, nullptr, t, group, 1);
            b->use_shared_pack_configs = 0;
            pack_rec_heuristic_add_stores_and_bundles(b, kept);
            pack_rec_heuristic_build_packs_from_bundles(b, common);
            pack_rec_heuristic_merge_clusters(b, 0);
            publish_and_delete(b, g);
            delete_kept(kept);
        }
    }

    /* One kept heuristic has no partner to share configurations with: its
     * own packs are the group's recommendation. A multi-colour group of one
     * style lands here too and would otherwise recommend nothing. */
    if (kept->items_size == 1) {
        publish_and_delete(GET_ARRAY_LIST(kept->items, pack_rec_heuristic *, 0), g);
        kept->items_size = 0;
    }
}

static void multi_style_path(request *r, delivery_type *t, array_list *group, int g)
{
    pack_rec_delivery *ref = GET_ARRAY_LIST(group->items, pack_rec_delivery *, 0);
    trace_event(ref, "               Styles: %d");
    if (trace) xpslog("          Multiple styles will be packed together");

    pack_rec_heuristic *h = pack_rec_heuristic_new(r, nullptr, t, group, 1);
    array_list skus{};
    NEW_ARRAY_LIST(skus.items, 100, sku *, 0, r->pool);
    for (int32_t i = 0; i < ref->styles_size; ++i) {
        style *s = GET_ARRAY_LIST(ref->styles, style *, i);
        for (int32_t j = 0; j < s->skus_size; ++j) ADD_ARRAY_LIST(skus.items, GET_ARRAY_LIST(s->skus, sku *, j));
    }
    if (trace) xpslog("Running Pack Recommendation Heuristic for Delivery Type %d", t->id);
    pack_rec_heuristic_init_clusters(h, static_cast<sku **>(skus.items), skus.items_size);
    pack_rec_heuristic_merge_clusters(h, 0);
    publish_and_delete(h, g);
    DELETE_ARRAY_LIST(skus.items);
}

static int maxima_allow_nothing(pack_rec_delivery *ref)
{
    return ref->num_pack_rec_max <= 0 && ref->num_vendor_pack_max <= 0 && ref->num_total_pack_max <= 0;
}

void run_pack_rec_heuristic(delivery_type *t)
{
    request *r = t->request;
    array_list kept{};
    NEW_ARRAY_LIST(kept.items, 3, pack_rec_heuristic *, 0, r->pool);

    if (trace) {
        if (r->options->has_packrec_delivery_types) {
            xpslog("Processing Pack Recommendation for Delivery Type %d", t->id);
            xpslog("  This Delivery Type has %d Delivery Groups", t->prd_groups_size);
        } else {
            int first = t->deliveries_size > 0 ? GET_ARRAY_LIST(t->deliveries, delivery *, 0)->id : -1;
            xpslog("    Processing Pack Recommendation for Delivery %d", first);
        }
    }

    delivery_type_carryover_prior_packs(t);

    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, t->prd_groups);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        int g = static_cast<int>(static_cast<intptr_t>(e->key));
        array_list *group = static_cast<array_list *>(e->value);
        if (!group || group->items_size == 0) continue;
        pack_rec_delivery *ref = GET_ARRAY_LIST(group->items, pack_rec_delivery *, 0);

        trace_group(g, ref);
        if (maxima_allow_nothing(ref)) {
            if ((ref->num_vendor_pack_max == 0 || ref->num_total_pack_max == 0) && ref->allow_prior_delivery_packs == 0)
                pack_rec_heuristic_unpublish_all_vendor_packs(group);
            continue;
        }

        int multi = ref->allow_multi_style_pack_rec;
        int shared = ref->use_shared_pack_configs;
        if (multi == 0 || (multi == 1 && shared == 1))
            per_style_path(r, t, group, g, multi, shared, &kept);
        else
            multi_style_path(r, t, group, g);
    }

    DELETE_ARRAY_LIST(kept.items);
}
