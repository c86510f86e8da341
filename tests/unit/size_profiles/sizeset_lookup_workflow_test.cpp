// Size-set lookup: which profiles of the style's hierarchy become plans of
// a style delivery under a store category.
#include <gtest/gtest.h>

#include <vector>

#include "limits_model.h"
#include "sizeset_lookup_workflow.h"

using zdl::test::LimitsModel;

namespace {

TEST(SizesetLookup, AttachesEligibleProfilesOfTheCategory)
{
    LimitsModel m;
    m.o->default_store_cat = 1;
    product *dept = request_add_product(m.r, "DEPT", m.next_sk++, 1);
    style *st = m.add_style("ST");
    product_add_parent(st->product, st->product);
    product_add_parent(st->product, dept);
    // Each profile gets an average cluster (cluster 0) holding sizes 1 to `sizes`, each weighted
    // 0.5.
    auto add = [&](product *at, int id, int cat, int sizes) {
        profile *p = product_add_profile(at, id, 0, 200, 0, cat);
        profile_cluster *avg = profile_add_cluster(p, 0);
        for (int z = 1; z <= sizes; ++z) profile_cluster_add_size(avg, z, 0.5);
        return p;
    };
    profile *own = add(st->product, 1, 1, 2);
    profile *above = add(dept, 2, 1, 2);
    add(dept, 3, 2, 2);                                // another category
    profile_set_eligible(add(dept, 4, 1, 2), 0);       // ruled out by the validation
    profile *fillers = add(dept, 5, 1, 1);             // only a filler size
    // Size 1 becomes unrequested, so profile 5 keeps no requested size.
    profile_cluster_size_set_requested(profile_cluster_get_size(fillers->average_cluster, 1), fillers->average_cluster, 0);
    product_add_profile(dept, 6, 0, 200, 0, 1);        // no average cluster: 484
    style_delivery *sd = style_add_delivery(st, m.d);

    // The lookup is asked for store category 1 only.
    ASSERT_FALSE(m.run([&] { perform_sizeset_lookup(m.r, sd, 1); }));

    std::vector<profile *> attached;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, sd->profile_plans_by_store_cat);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        // Every key must be category 1, so profile 3 of category 2 must make no entry.
        EXPECT_EQ(static_cast<int>(e->key), 1);
        array_list *plans = static_cast<array_list *>(e->value);
        for (int i = 0; i < plans->items_size; ++i) {
            profile_plan *plan = GET_ARRAY_LIST(plans->items, profile_plan *, i);
            // A fresh plan has no store record yet, a zero score and no near match, and it uses
            // its profile's average cluster.
            EXPECT_EQ(plan->store_style_delivery, nullptr);
            EXPECT_EQ(plan->total_score, 0.0);
            EXPECT_EQ(plan->is_near_match, 0);
            EXPECT_EQ(profile_plan_get_cluster(plan), profile_plan_get_profile(plan)->average_cluster);
            attached.push_back(profile_plan_get_profile(plan));
        }
    }
    // Only profiles 1 and 2 qualify, and the style's own profile must come before the
    // department's. Profiles 3 to 6 are each left out for their own reason.
    EXPECT_EQ(attached, (std::vector<profile *>{own, above}));
    // Profile 6, with no average cluster, is the only one the run reports.
    EXPECT_EQ(m.messages(), std::vector<int>{484});
}

}  // namespace
