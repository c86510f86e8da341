// The cost adapter (style costs weighted into per-SKU penalties by the
// chosen cluster's size shares) and mismatch-cost population (penalty
// ranges rebuilt, default breakpoints scaled by the order-in limits).
#include <gtest/gtest.h>

#include <algorithm>

#include "cost_adapter.h"
#include "limits_model.h"
#include "penalty_range.h"

using zdl::test::LimitsModel;
using zdl::test::SizedStyleModel;

namespace {

// One store with one style and its SKUs, sizes 1, 2, 3...; the style's first
// plan points at cluster 5 of profile 40, which holds the given shares.
struct AdapterModel : SizedStyleModel {
    AdapterModel(const std::vector<double> &shares, const std::vector<int> &requested, double markdown = 2.0,
                 double lost_sale = 3.0)
    {
        store_in(s);
        for (size_t i = 0; i < requested.size(); ++i)
            store_sku_deliv_set_requested(sized_need(static_cast<int64_t>(i + 1), 10.0), requested[i]);
        plan_cluster(5, shares);
        store_style_delivery_set_costs(x, markdown, lost_sale);
    }
};

// Shares 0.6 and 1e-9, both requested: the factor of the small size.
static double near_whole_other_factor()
{
    double ratio = 1.0 / (0.6 + 1e-9);
    double inv_big = 1.0 - 0.6 * ratio;
    double inv_small = 1.0 - 1e-9 * ratio;
    return inv_small / ((inv_big + inv_small) / 2);
}

TEST(CostAdapter, PenaltiesFollowTheInverseShares)
{
    struct Case {
        std::vector<double> shares;
        std::vector<int> requested;
        std::vector<double> factors;
    };
    const Case cases[] = {
        // ratio 1; inverses 0.8, 0.5, 0.7, mean 2/3
        {{0.2, 0.5, 0.3}, {1, 1, 1}, {1.2, 0.75, 1.05}},
        // ratio 1/0.7; inverses 5/7 and 2/7, mean 1/2; the unrequested size keeps the style's costs
        {{0.2, 0.5, 0.3}, {1, 1, 0}, {10.0 / 7, 4.0 / 7, 1.0}},
        // every requested share 0: ratio 1, inverses 1, factor 1
        {{0.0, 0.0, 0.6}, {1, 1, 0}, {1.0, 1.0, 1.0}},
        // a share not given (-1) counts as 0: ratio 2; inverses 0.6, 1, 0.4, mean 2/3
        {{0.2, -1.0, 0.3}, {1, 1, 1}, {0.9, 1.5, 0.6}},
        // nothing requested: mean 1, every factor 1
        {{0.2, 0.5, 0.3}, {0, 0, 0}, {1.0, 1.0, 1.0}},
        // a single requested size takes the whole style: its inverse is 1, factor 1
        {{0.25, 0.75}, {1, 0}, {1.0, 1.0}},
        // a requested size with almost all of the share: its inverse (1.7e-9) is
        // taken as 0 and the size keeps the style's costs; the other one doubles
        {{0.6, 1e-9}, {1, 1}, {1.0, near_whole_other_factor()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shares[0] << " " << c.requested[0] << c.requested[1]);
        AdapterModel m(c.shares, c.requested);
        profile_plan_set_near_match(m.plan, 1);
        const std::vector<store_sku_delivery *> &e = m.skus;

        ASSERT_FALSE(m.run([&] { cost_adapter(m.r); }));

        for (size_t i = 0; i < e.size(); ++i) {
            EXPECT_NEAR(e[i]->max_over_penalty, 2.0 * c.factors[i], 1e-12) << i;
            EXPECT_NEAR(e[i]->max_under_penalty, 3.0 * c.factors[i], 1e-12) << i;
        }
        EXPECT_TRUE(m.messages().empty());
    }
}

// 501 tells the planner how much of the cluster the requested sizes
// cover, unless the ratio is within [0.98, 1.01], the plan is a near match
// or the run applies profiles itself.
TEST(CostAdapter, ShareGapWarning)
{
    const double at_high = 0.9900990099009901; // 1 / share is exactly 1.01
    const double at_low = 1.0204081632653061;  // 1 / share is exactly 0.98
    ASSERT_EQ(1.0 / at_high, 1.01);
    ASSERT_EQ(1.0 / at_low, 0.98);
    struct Case {
        double share;
        int near_match, run_lkd;
        bool warned;
    };
    const Case cases[] = {
        {at_high, 0, 0, false}, {at_low, 0, 0, false}, {0.7, 0, 0, true},  {1.05, 0, 0, true},
        {0.7, 1, 0, false},     {0.7, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.share << " near " << c.near_match << " lkd " << c.run_lkd);
        AdapterModel m({c.share, 0.3}, {1, 0});
        m.o->run_lkd = c.run_lkd;
        profile_plan_set_near_match(m.plan, c.near_match);

        ASSERT_FALSE(m.run([&] { cost_adapter(m.r); }));

        if (!c.warned) {
            EXPECT_TRUE(m.messages().empty());
            continue;
        }
        ASSERT_EQ(m.messages(), std::vector<int>{501});
        EXPECT_EQ(m.message(0)->product, m.st->product);
        EXPECT_EQ(m.message(0)->geo, m.s->geo);
        EXPECT_EQ(m.message(0)->delivery, m.d);
        std::string t = m.text(0);
        EXPECT_NE(t.find("ST"), std::string::npos) << t;
        EXPECT_NE(t.find("40"), std::string::npos) << t;
        EXPECT_NE(t.find(c.share == 0.7 ? "70" : "105"), std::string::npos) << t;
    }
}

// A size the cluster lacks gets a zero share, not requested, before the
// ratio is taken: the cluster's requested count stays, no 643 is logged.
TEST(CostAdapter, ClusterGetsZeroSharesForMissingSizes)
{
    AdapterModel m({0.4, 0.6}, {1, 1, 1});
    int before = m.pc->num_requested_sizes;

    ASSERT_FALSE(m.run([&] { cost_adapter(m.r); }));

    profile_cluster_size *added = profile_cluster_get_size(m.pc, 3);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->contrib_pct, 0.0);
    EXPECT_EQ(added->requested, 0);
    EXPECT_EQ(m.pc->num_requested_sizes, before);
    EXPECT_TRUE(std::find(m.messages().begin(), m.messages().end(), 643) == m.messages().end());
    // ratio 1: inverses 0.6, 0.4 and 1 (a zero share), mean 2/3
    EXPECT_NEAR(m.skus[0]->max_over_penalty, 2.0 * 0.9, 1e-12);
    EXPECT_NEAR(m.skus[1]->max_over_penalty, 2.0 * 0.6, 1e-12);
    EXPECT_NEAR(m.skus[2]->max_under_penalty, 3.0 * 1.5, 1e-12);
}

// Missing style costs stop the run, but only after every store-style
// delivery was visited; a store style without a plan is skipped silently.
TEST(CostAdapter, MissingCostsStopTheRunAfterTheWalk)
{
    AdapterModel m({0.5, 0.5}, {1, 1}, -1.0, 3.0);
    store *s2 = m.add_store("S2");
    m.store_in(s2);
    sku *k = m.add_sku("ST-9", m.st, 9);
    m.sskud(s2, k, 4.0);
    store_style_delivery *x2 = m.ssd_of(s2, m.st);
    store_style_delivery_set_costs(x2, 1.0, -1.0);
    profile_plan *plan2 = profile_plan_new(x2);
    profile_plan_set_cluster(plan2, m.pc);
    store_style_delivery_add_profile(x2, plan2);
    store *s3 = m.add_store("S3");
    m.sskud(s3, k, 4.0);
    store_style_delivery_set_costs(m.ssd_of(s3, m.st), -1.0, -1.0); // no plan: no message

    bool ended = m.run([&] { cost_adapter(m.r); });

    EXPECT_TRUE(ended);
    EXPECT_EQ(m.host.exit_code(), 1012);
    EXPECT_EQ(m.host.count_logged("S1"), 1) << "one 404 per store-style delivery with a plan";
    EXPECT_TRUE(m.host.logged("S2"));
    EXPECT_FALSE(m.host.logged("S3"));
}

TEST(MismatchScales, FromOrderInLimits)
{
    struct Case {
        int min_units, max_units;
        double need;
        double under, over;
    };
    const Case cases[] = {
        {0, -2, 100.0, 1.0, 1.0},  // no record
        {0, -1, 100.0, 1.0, 1.0},  // unbounded
        {150, -1, 100.0, 1.0, 0.5},
        {80, -1, 100.0, 1.0, 1.0},
        {0, 50, 100.0, 0.5, 1.0},
        {0, 0, 100.0, 0.0, 1.0},   // a bounded record of a pack without the SKU
        {0, 250, 100.0, 1.0, 1.0},
        {150, 50, 0.0, 1.0, 1.0},  // no need: nothing to scale, no division
        {150, 50, -3.0, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min_units << " " << c.max_units << " " << c.need);
        double under = -9, over = -9;
        mismatch_limit_scales(c.min_units, c.max_units, c.need, &under, &over);
        EXPECT_DOUBLE_EQ(under, c.under);
        EXPECT_DOUBLE_EQ(over, c.over);
    }
}

// The default breakpoints (25 % steps) carry the scales: under-side ones
// start at -under, over-side ones go up to 0.75 x over.
static double lowest_breakpoint(const store_sku_delivery *e)
{
    return e->cost_settings[0].from_mismatch_pct;
}
static double highest_breakpoint(const store_sku_delivery *e)
{
    return e->cost_settings[e->cost_settings_size - 1].from_mismatch_pct;
}

// Two DCs: DC1 limits a pack of 2 units x 3 inners of SKU M to at least 25
// outers (150 units) against a need of 60 + 40; DC2 has a bounded record of
// a pack without M (max 0) and nothing else.
TEST(MismatchCosts, DcLimitsScaleTheDefaultBreakpoints)
{
    LimitsModel m;
    m.o->mismatch_rate_default = 1;
    style *st = m.add_style("ST");
    sku *k = m.add_sku("ST-M", st, 2);
    sku *other = m.add_sku("ST-L", st, 3);
    pack *pm = m.add_pack("PM", 3, {{k, 2}}, m.d);
    pack *pl = m.add_pack("PL", 3, {{other, 1}}, m.d);
    dc *dc1 = m.add_dc("DC1");
    dc *dc2 = m.add_dc("DC2");
    store *s1 = m.add_store("S1");
    store *s2 = m.add_store("S2");
    store *s3 = m.add_store("S3");
    store *s4 = m.add_store("S4");
    m.serve(s1, dc1);
    m.serve(s2, dc1);
    m.serve(s3, dc2);
    store_sku_delivery *a = m.sskud(s1, k, 60.0);
    store_sku_delivery *b = m.sskud(s2, k, 40.0);
    store_sku_delivery *c = m.sskud(s3, k, 10.0);
    store_sku_delivery *unserved = m.sskud(s4, k, 10.0); // in no DC delivery
    dc_delivery_add_order_in(dc_get_delivery(dc1, m.d), pm, 25, -1, 0);
    dc_delivery_add_order_in(dc_get_delivery(dc2, m.d), pl, 0, 0, 0);

    ASSERT_FALSE(m.run([&] { populate_mismatch_costs(m.r, m.d); }));

    for (store_sku_delivery *e : {a, b}) {
        EXPECT_DOUBLE_EQ(lowest_breakpoint(e), -1.0);
        EXPECT_DOUBLE_EQ(highest_breakpoint(e), 0.75 * 0.5);
    }
    EXPECT_DOUBLE_EQ(lowest_breakpoint(c), 0.0); // under scale 0: every under breakpoint at 0
    EXPECT_DOUBLE_EQ(highest_breakpoint(c), 0.75);
    EXPECT_EQ(unserved->cost_settings_size, 0);
    EXPECT_EQ(unserved->over_penalties_size, 0);
}

// The vendor scenario sums the vendor's records of this delivery only.
TEST(MismatchCosts, VendorLimitsOfTheDeliveryScale)
{
    LimitsModel m;
    m.o->mismatch_rate_default = 1;
    m.o->scenario_cd = 2;
    style *st = m.add_style("ST");
    sku *k = m.add_sku("ST-M", st, 2);
    pack *p = m.add_pack("PM", 2, {{k, 5}}, m.d);
    store *s1 = m.add_store("S1");
    store_sku_delivery *a = m.sskud(s1, k, 40.0);
    vendor *v = request_get_vendor(m.r);
    vendor_add_order_in(v, p, m.d, 0, 2, 0);   // at most 20 units
    vendor_add_order_in(v, p, m.d2, 0, -1, 0); // another delivery: would make it unbounded

    ASSERT_FALSE(m.run([&] { populate_mismatch_costs(m.r, m.d); }));

    EXPECT_DOUBLE_EQ(lowest_breakpoint(a), -0.5);
    EXPECT_DOUBLE_EQ(highest_breakpoint(a), 0.75);
}

// Outers of a maximum that means "no limit" (a huge number read at the
// range's end) times the units they hold pass the int range: the sum is held
// at its end, so the maximum stays above the need and scales nothing. A
// wrapped sum came out small or negative and made the under side free or
// bounded at random. Minimums the same: held, never wrapped below the need.
TEST(MismatchCosts, LimitsBeyondTheRangeAreHeldAtItsEnd)
{
    struct Case {
        const char *name;
        int32_t min_outers, max_outers;
        double lowest, highest;
    };
    const Case cases[] = {
        {"max of the range's end", 0, 2147483647, -1.0, 0.75},
        {"two maxima that add past it", 0, 1073741824, -1.0, 0.75},
        {"min of the range's end", 2147483647, -1, -1.0, 0.75 * (2147483647.0 / 40.0 - 1.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitsModel m;
        m.o->mismatch_rate_default = 1;
        m.o->scenario_cd = 2;
        style *st = m.add_style("ST");
        sku *k = m.add_sku("ST-M", st, 2);
        pack *p = m.add_pack("PM", 3, {{k, 5}}, m.d);
        pack *q = m.add_pack("PQ", 3, {{k, 5}}, m.d);
        store *s1 = m.add_store("S1");
        store_sku_delivery *a = m.sskud(s1, k, 40.0);
        vendor *v = request_get_vendor(m.r);
        vendor_add_order_in(v, p, m.d, c.min_outers, c.max_outers, 0);
        vendor_add_order_in(v, q, m.d, 0, c.max_outers < 0 ? -1 : c.max_outers, 0);

        ASSERT_FALSE(m.run([&] { populate_mismatch_costs(m.r, m.d); }));

        EXPECT_DOUBLE_EQ(lowest_breakpoint(a), c.lowest);
        EXPECT_DOUBLE_EQ(highest_breakpoint(a), c.highest);
    }
}

// One store SKU delivery without cost settings sends the whole delivery to
// the limit-scaled mode, where the actual SKUs behind a virtual one keep
// their ranges; with settings everywhere every record is rebuilt.
TEST(MismatchCosts, ModeFollowsTheCostSettings)
{
    for (int every_one_has_settings : {0, 1}) {
        SCOPED_TRACE(every_one_has_settings);
        LimitsModel m;
        style *st = m.add_style("ST");
        sku *a1 = m.add_sku("ST-M-V1", st, 2);
        sku *v = m.add_virtual("ST size 2", st, 2, {a1});
        store *s = m.add_store("S1");
        dc *c = m.add_dc("DC1");
        m.serve(s, c);
        store_sku_delivery *actual = m.sskud(s, a1, 10.0);
        store_sku_delivery *virt = m.sskud(s, v, 10.0);
        store_sku_deliv_add_cost_setting(actual, 0.0, 1.0);
        if (every_one_has_settings) store_sku_deliv_add_cost_setting(virt, 0.0, 1.0);
        store_sku_deliv_set_penalty(actual, 1.0, 1.0);
        store_sku_deliv_calc_penalty_ranges(actual, 1.0, 1.0);
        int ranges_before = actual->over_penalties_size;
        store_sku_deliv_set_penalty(actual, 7.0, 7.0);

        ASSERT_FALSE(m.run([&] { populate_mismatch_costs(m.r, m.d); }));

        double over_cost = actual->over_penalties[ranges_before - 1].cost;
        EXPECT_EQ(actual->over_penalties_size, ranges_before);
        EXPECT_EQ(over_cost == 7.0, every_one_has_settings == 1) << over_cost;
        EXPECT_GT(virt->over_penalties_size, 0);
    }
}

}  // namespace
