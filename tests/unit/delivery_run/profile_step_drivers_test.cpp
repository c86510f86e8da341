// The size-profile step drivers: which records they hand to the profile
// services, and which records they leave alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "profile_plan.h"
#include "store_delivery_fixture.h"
#include "style_delivery.h"
#include "workflow_steps.h"

namespace zdl::test {
namespace {

struct ProfileModel : PackModel {
    bool run(const std::function<void()> &fn)
    {
        bool ended = host.run(fn);
        if (ended) wm = nullptr;  // the fatal stop freed the pools
        return ended;
    }
};

std::string stopped_at(const TestHost &host)
{
    for (const std::string &line : host.log()) {
        auto at = line.find("The step \"");
        if (at == std::string::npos) continue;
        auto from = at + 10;
        return line.substr(from, line.find('"', from) - from);
    }
    return "";
}

TEST(RunProfileLookup, OnlyStoreStylesWithoutAPlanAreLookedUp)
{
    for (int has_plan : {0, 1}) {
        ProfileModel m;
        if (has_plan) store_style_delivery_add_profile(m.ssd, profile_plan_new(m.ssd));
        bool ended = m.run([&] { run_profile_lookup(m.r); });
        EXPECT_EQ(ended, has_plan == 0);
        EXPECT_EQ(stopped_at(m.host), has_plan ? "" : "find_best_profile");
    }
}

TEST(RunSizesetLookup, EveryStyleDeliveryIsLookedUp)
{
    for (int with_style_delivery : {0, 1}) {
        ProfileModel m;
        if (with_style_delivery) style_add_delivery(m.st, m.d);
        bool ended = m.run([&] { run_sizeset_lookup(m.r); });
        EXPECT_EQ(ended, with_style_delivery == 1);
        EXPECT_EQ(stopped_at(m.host), with_style_delivery ? "perform_sizeset_lookup" : "");
    }
}

TEST(RunProfileApply, StoreStylesFirstThenTheStyleWideSteps)
{
    struct Case {
        int null_delivery, store_style;
        const char *first;
    } cases[] = {
        {1, 1, ""},
        {0, 1, "profile_apply"},
        {0, 0, "profile_apply_total_qty_flag"},
    };
    for (const Case &c : cases) {
        ProfileModel m;
        delivery *d = m.d;
        if (!c.store_style) d = request_add_delivery(m.r, 8, 200, 0);  // the store style plans delivery 7 only
        bool ended = m.run([&] { run_profile_apply(m.r, c.null_delivery ? nullptr : d); });
        EXPECT_EQ(ended, c.first[0] != 0);
        EXPECT_EQ(stopped_at(m.host), c.first);
    }
}

TEST(RunProfileApply, NoStylesReachesTheBalanceStep)
{
    ProfileModel m;
    m.r->styles_size = 0;
    m.run([&] { run_profile_apply(m.r, m.d); });
    EXPECT_EQ(stopped_at(m.host), "profile_apply_balance_to_profile");
}

}  // namespace
}  // namespace zdl::test
