// A planning model for the tests of mismatch costs and order limits: one
// delivery (id 7) and a second one (id 8), stores and DCs on demand, styles
// and SKUs in request order, packs offered in the delivery, store-level
// records linked into every list the loaders fill.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cost_setting.h"
#include "pack_rec.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "test_model_builder.h"
#include "vendor.h"

namespace zdl::test {

struct LimitsModel : ModelBuilder {
    delivery *d2 = nullptr;

    LimitsModel()
        : ModelBuilder(
              ModelSetup().levels(2, 3, 2).pricing_run(1).max_msgs(100).no_mismatch_rate().first_delivery(7, 100))
    {
        d2 = add_delivery(8, 110);
    }

    // A virtual SKU of the style for source size src standing for `actual`,
    // which leave the style's planning list.
    sku *add_virtual(const char *id, style *st, int64_t src, std::initializer_list<sku *> actual)
    {
        sku *v = add_sku(id, st);
        sku_set_req_src_size(v, src);
        stand_for(v, actual);
        for (sku *a : actual) REMOVE_ARRAY_LIST(st->skus, a);
        return v;
    }

    // The style at the store, made with no limits on first use.
    store_style_delivery *ssd_of(store *s, style *st, delivery *dl = nullptr) { return style_at(s, st, dl); }
    // The same with its limits set.
    store_style_delivery *ssd(store *s, style *st, int min, int max, delivery *dl = nullptr)
    {
        store_style_delivery *x = style_at(s, st, dl);
        store_style_delivery_set_minmax(x, min, max);
        return x;
    }

    // The SKU at the store with its need, linked as the need readers link it.
    store_sku_delivery *sskud(store *s, sku *k, double need, int order_min = -1, delivery *dl = nullptr)
    {
        return ModelBuilder::need(s, k, need,
                                  Need().unpriced().order_min(order_min).in(dl).in_style_lists().in_store_sku_list());
    }

    // A pack of n inners per outer with the given units per inner, offered
    // in delivery `in` (none: offered in no delivery).
    pack *add_pack(const char *id, int n, SkuCounts counts, delivery *in)
    {
        pack *p = ModelBuilder::add_pack(id, n, counts);
        if (in) pack_add_delivery(p, in);
        return p;
    }

    // The style's profile 40 with cluster `cluster`, which holds the given
    // shares for sizes 1, 2, ...; the store style's plan points at it.
    profile_plan *plan_on_shares(store_style_delivery *x, int cluster, const std::vector<double> &shares)
    {
        profile_cluster *pc = profile_add_cluster(product_add_profile(x->style->product, 40, 0, 0, 0, 1), cluster);
        for (size_t i = 0; i < shares.size(); ++i) profile_cluster_add_size(pc, static_cast<int64_t>(i + 1), shares[i]);
        profile_plan *plan = profile_plan_new(x);
        profile_plan_set_cluster(plan, pc);
        store_style_delivery_add_profile(x, plan);
        return plan;
    }

    style_delivery *style_del(style *st, int min, int max) { return style_limit(st, min, max); }
    sku_delivery *sku_del(sku *k, int min, int max) { return sku_limit(k, min, max); }
};

// Style ST at store S1 with a SKU "ST-<size>" per size asked for; the
// store style's plan points at a cluster of profile 40 holding the shares
// of sizes 1, 2, ...
struct SizedStyleModel : LimitsModel {
    style *st = nullptr;
    store *s = nullptr;
    store_style_delivery *x = nullptr;
    profile_cluster *pc = nullptr;
    profile_plan *plan = nullptr;
    std::vector<store_sku_delivery *> skus;

    SizedStyleModel()
    {
        st = add_style("ST");
        s = add_store("S1");
    }

    store_sku_delivery *sized_need(int64_t size, double need)
    {
        sku *k = add_sku(("ST-" + std::to_string(size)).c_str(), st, size);
        skus.push_back(sskud(s, k, need));
        return skus.back();
    }

    void plan_cluster(int cluster, const std::vector<double> &shares)
    {
        x = ssd_of(s, st);
        plan = plan_on_shares(x, cluster, shares);
        pc = profile_plan_get_cluster(plan);
    }
};

}  // namespace zdl::test
