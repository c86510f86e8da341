// The size-profile step drivers: which records they hand to the profile
// services, and which records they leave alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "profile.h"
#include "profile_cluster.h"
#include "profile_plan.h"
#include "sku.h"
#include "style.h"
#include "store_delivery_fixture.h"
#include "style_delivery.h"
#include "workflow_steps.h"

namespace zdl::test {
namespace {

// run() keeps the pools a fatal stop has freed from being freed again.
using ProfileModel = PackModel;

TEST(RunProfileLookup, OnlyStoreStylesWithoutAPlanAreLookedUp)
{
    // The store style is requested but asks for no size: a lookup of it
    // ends the run (423); one that already has a plan is left alone.
    for (int has_plan : {0, 1}) {
        ProfileModel m;
        profile_plan *given = has_plan ? profile_plan_new(m.ssd) : nullptr;
        if (has_plan) store_style_delivery_add_profile(m.ssd, given);
        bool ended = m.run([&] { run_profile_lookup(m.r); });
        EXPECT_EQ(ended, has_plan == 0);
        EXPECT_EQ(m.host.count_logged("none of its sizes is"), has_plan ? 0 : 1);
        if (has_plan) {
            ASSERT_EQ(m.ssd->profile_plans_size, 1);
            EXPECT_EQ(store_style_delivery_get_profile_plan(m.ssd, 0), given);
        }
    }
}

TEST(RunSizesetLookup, EveryStyleDeliveryIsLookedUp)
{
    // No profile fits: a style delivery that was looked up gets warning 453.
    for (int with_style_delivery : {0, 1}) {
        ProfileModel m;
        if (with_style_delivery) style_add_delivery(m.st, m.d);
        bool ended = m.run([&] { run_sizeset_lookup(m.r); });
        EXPECT_FALSE(ended);
        EXPECT_EQ(m.host.count_logged("No size profile fits style ST1"), with_style_delivery);
    }
}

// Two sizes with shares 0.25 and 0.75 split a need of 10 into 2.5 and 7.5;
// rounding (type 2, floor) then sees the applied needs, so it ran after the
// apply of the store style: 2 and 7.
TEST(RunProfileApply, StoreStylesFirstThenTheStyleWideSteps)
{
    for (int null_delivery : {0, 1}) {
        ProfileModel m;
        style_set_options(m.st, 0, 0, 0, 0, 0, 2);
        profile_cluster *pc = profile_add_cluster(product_add_profile(m.st->product, 3, 0, 0, 0, 1), 0);
        store_sku_delivery *x[2];
        for (int i = 0; i < 2; ++i) {
            sku *k = m.add_sku(i == 0 ? "ST1-S" : "ST1-M");
            sku_set_std_size(k, i + 1);
            profile_cluster_add_size(pc, i + 1, i == 0 ? 0.25 : 0.75);
            x[i] = m.need(k, 0.0);
            store_style_delivery_list_sku(m.ssd, x[i]);
        }
        profile_plan *plan = profile_plan_new(m.ssd);
        profile_plan_set_cluster(plan, pc);
        store_style_delivery_add_profile(m.ssd, plan);
        store_style_delivery_set_need(m.ssd, 10.0);

        bool ended = m.run([&] { run_profile_apply(m.r, null_delivery ? nullptr : m.d); });
        EXPECT_FALSE(ended);
        EXPECT_EQ(x[0]->need, null_delivery ? 0.0 : 2.0);
        EXPECT_EQ(x[1]->need, null_delivery ? 0.0 : 7.0);
    }
}

TEST(RunProfileApply, NoStylesReachesTheBalanceStep)
{
    ProfileModel m;
    m.r->styles_size = 0;
    int saved = trace;
    trace = 1;
    bool ended = m.run([&] { run_profile_apply(m.r, m.d); });
    trace = saved;
    EXPECT_FALSE(ended);
    EXPECT_TRUE(m.host.logged("TIME: Total time for Profile Apply = "));
}

}  // namespace
}  // namespace zdl::test
