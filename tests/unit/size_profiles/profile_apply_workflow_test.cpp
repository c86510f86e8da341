// Profile apply: gross and net needs from stock and carried mismatch, the
// split over sizes by the chosen cluster, the zero-need rules, and the
// geography and total enforcement that follow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "limits_model.h"
#include "profile_apply_workflow.h"

using zdl::test::LimitsModel;
using zdl::test::SizedStyleModel;

namespace {

// One store, one style with SKUs of sizes 1, 2, ...; its plan points at
// cluster 0 of profile 40, which holds the given shares for those sizes.
struct ApplyModel : SizedStyleModel {
    ApplyModel(const std::vector<double> &shares, double need, int sizes = -1)
    {
        style_set_options(st, 0, 0, 0, 0, 0, 0);
        if (sizes < 0) sizes = static_cast<int>(shares.size());
        for (int i = 0; i < sizes; ++i) sized_need(i + 1, 0.0);
        plan_cluster(0, shares);
        store_style_delivery_set_need(x, need);
    }
    std::vector<double> needs() const
    {
        std::vector<double> out;
        for (store_sku_delivery *e : skus) out.push_back(e->need);
        return out;
    }
    bool apply()
    {
        return run([&] {
            profile_apply(r, x);
            profile_apply_geo_qty_flag(x);
        });
    }
};

TEST(ProfileApply, GrossAndNetNeeds)
{
    struct Case {
        const char *name;
        int gross_needs;
        double need, on_hand, on_order;
        double net, gross;
        bool warned;
    };
    const Case cases[] = {
        {"stock above a gross need", 1, 10, 8, 4, 0, 12, true},
        {"a gross need less stock", 1, 10, 3, 2, 5, 10, false},
        {"a net need plus stock", 0, 10, 3, 2, 10, 15, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApplyModel m({0.4, 0.6}, c.need);
        m.o->use_gross_needs = c.gross_needs;
        style_set_options(m.st, 1, 1, 0, 0, 0, 0);
        store_sku_deliv_set_on_hand_amt(m.skus[0], static_cast<int>(c.on_hand));
        store_sku_deliv_set_on_order_amt(m.skus[1], static_cast<int>(c.on_order));
        ASSERT_FALSE(m.apply());
        EXPECT_EQ(m.x->net_need, c.net);
        EXPECT_EQ(m.x->gross_need, c.gross);
        EXPECT_DOUBLE_EQ(m.skus[0]->gross_need, 0.4 * c.gross);
        EXPECT_DOUBLE_EQ(m.skus[1]->gross_need, 0.6 * c.gross);
        EXPECT_DOUBLE_EQ(m.skus[0]->need, 0.4 * c.gross - c.on_hand);
        EXPECT_DOUBLE_EQ(m.skus[1]->need, 0.6 * c.gross - c.on_order);
        EXPECT_EQ(m.messages(), c.warned ? std::vector<int>{515} : std::vector<int>{});
    }
}

TEST(ProfileApply, CarriedMismatchComesOffTheNetNeed)
{
    ApplyModel m({0.5, 0.5}, 3.0);
    style_set_options(m.st, 0, 0, 1, 0, 0, 0);
    m.skus[0]->mismatch = 1.5;
    m.skus[1]->mismatch = 2.5;
    ASSERT_FALSE(m.apply());
    EXPECT_EQ(m.x->net_need, 0.0);
    EXPECT_EQ(m.needs(), (std::vector<double>{0.0, -1.0}));
}

// The shares of the requested sizes are scaled to 1; a plan whose shares
// cover less than 98 % or more than 101 % tells the planner (501), unless it
// is a near match.
TEST(ProfileApply, ShareCoverageWarning)
{
    struct Case {
        double share_sum;
        int near_match;
        const char *shown;  // 100 / adjustment in the text, or null for no warning
    };
    const Case cases[] = {
        {0.995, 0, nullptr}, {1.015, 0, nullptr}, {0.985, 0, "98.5"}, {1.025, 0, "102.5"}, {0.985, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.share_sum << " near " << c.near_match);
        ApplyModel m({0.5, c.share_sum - 0.5}, 10.0);
        profile_plan_set_near_match(m.plan, c.near_match);
        ASSERT_FALSE(m.apply());
        EXPECT_NEAR(m.skus[0]->need + m.skus[1]->need, 10.0, 1e-9);
        if (!c.shown) {
            EXPECT_TRUE(m.messages().empty());
            continue;
        }
        ASSERT_EQ(m.messages(), std::vector<int>{501});
        EXPECT_NE(m.text(0).find(c.shown), std::string::npos) << m.text(0);
        EXPECT_EQ(m.message(0)->product, m.st->product);
        EXPECT_EQ(m.message(0)->geo, m.s->geo);
        EXPECT_EQ(m.message(0)->delivery, m.d);
    }
}

TEST(ProfileApply, ZeroNeedRules)
{
    // ALLOW_UNITS_FOR_ZERO_NEED 0 and a style gross of 0: the store style and
    // its sizes become unrequested and their minimums are cleared.
    {
        ApplyModel m({0.5, 0.5}, 0.0);
        m.o->allow_units_for_zero_need = 0;
        style_set_options(m.st, 0, 0, 1, 0, 0, 0);
        store_sku_deliv_set_order_min(m.skus[0], 3);
        m.skus[1]->mismatch = 2.0;
        ASSERT_FALSE(m.apply());
        EXPECT_EQ(m.x->requested, 0);
        EXPECT_EQ(m.skus[0]->requested, 0);
        EXPECT_EQ(m.skus[1]->requested, 0);
        EXPECT_EQ(m.skus[0]->order_min, 0);
        EXPECT_EQ(m.needs(), (std::vector<double>{0.0, -2.0}));
    }
    // A size with no share but a minimum of 2 stays requested.
    {
        ApplyModel m({1.0, 0.0, 0.0}, 6.0);
        m.o->allow_units_for_zero_need = 0;
        store_sku_deliv_set_order_min(m.skus[1], 2);
        ASSERT_FALSE(m.apply());
        EXPECT_EQ(m.x->requested, 1);
        EXPECT_EQ(m.skus[1]->requested, 1);
        EXPECT_EQ(m.skus[2]->requested, 0);
        EXPECT_EQ(m.skus[1]->order_min, 2);
    }
    // With the default (1) nothing is switched off.
    {
        ApplyModel m({1.0, 0.0}, 0.0);
        ASSERT_FALSE(m.apply());
        EXPECT_EQ(m.x->requested, 1);
        EXPECT_EQ(m.skus[1]->requested, 1);
    }
}

TEST(ProfileApply, UnrequestedSizesGetNoNeed)
{
    ApplyModel m({0.25, 0.25, 0.5}, 8.0);
    store_sku_deliv_set_requested(m.skus[2], 0);
    m.skus[2]->need = 9.0;
    ASSERT_FALSE(m.apply());
    // The two requested sizes share the whole need (factor 2).
    EXPECT_EQ(m.needs(), (std::vector<double>{4.0, 4.0, 0.0}));
    EXPECT_EQ(m.skus[2]->gross_need, 0.0);
}

TEST(ProfileApply, GeographyEnforcement)
{
    struct Case {
        int enforce_geo;
        std::vector<double> expected;
    };
    const Case cases[] = {{1, {0.0, 3.75, 6.25}}, {2, {0.0, 3.0, 5.0}}, {0, {-2.0, 3.0, 5.0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enforce_geo);
        ApplyModel m({0.0, 0.3, 0.5}, 10.0);
        style_set_options(m.st, 0, 0, 0, 0, c.enforce_geo, 0);
        m.skus[0]->need = -2.0;
        m.skus[1]->need = 3.0;
        m.skus[2]->need = 5.0;
        store_style_delivery_set_net_need(m.x, 10.0);
        ASSERT_FALSE(m.run([&] { profile_apply_geo_qty_flag(m.x); }));
        EXPECT_EQ(m.needs(), c.expected);
    }
}

TEST(ProfileApply, TotalEnforcement)
{
    struct Case {
        const char *name;
        int method;
        double net_a, net_b;
        std::vector<double> expected;  // store A's two sizes, then store B's
    };
    const Case cases[] = {
        // net 10.8 over positive needs 9: factor 1.2 on every positive need
        {"factor", 0, 6.0, 4.8, {2.4, 4.8, 3.6, -1.0}},
        // a factor of 1.00000005 is within noise of 1 and changes nothing
        {"factor near 1", 0, 6.00000045, 3.0, {2.0, 4.0, 3.0, -1.0}},
        // excess 3 spread by gross share (1/2 each), within a store by size
        {"spread", 1, 6.0, 6.0, {2.5, 5.0, 4.5, -1.0}},
        {"another method", 2, 6.0, 6.0, {2.0, 4.0, 3.0, -1.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitsModel m;
        style *st = m.add_style("ST");
        style_set_options(st, 0, 0, 0, 1, 0, 0);
        m.o->enforce_total_qty_method = c.method;
        store *a = m.add_store("A");
        store *b = m.add_store("B");
        std::vector<store_sku_delivery *> x = {
            m.sskud(a, m.add_sku("ST-1", st, 1), 2.0), m.sskud(a, m.add_sku("ST-2", st, 2), 4.0)};
        x.push_back(m.sskud(b, GET_ARRAY_LIST(st->skus, sku *, 0), 3.0));
        x.push_back(m.sskud(b, GET_ARRAY_LIST(st->skus, sku *, 1), -1.0));
        for (store_sku_delivery *e : x) e->gross_need = e->need > 0 ? e->need : 0.0;
        store_style_delivery *sa = m.ssd_of(a, st), *sb = m.ssd_of(b, st);
        store_style_delivery_set_net_need(sa, c.net_a);
        store_style_delivery_set_net_need(sb, c.net_b);
        store_style_delivery_set_gross_need(sa, 6.0);
        store_style_delivery_set_gross_need(sb, 6.0);
        ASSERT_FALSE(m.run([&] { profile_apply_total_qty_flag(m.r, st, m.d); }));
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i]->need, c.expected[i], 1e-12) << i;
    }
}

// A requested size without a share in the chosen cluster stops the run
// (643), and nothing of that store style is written.
TEST(ProfileApply, RequestedSizeMissingFromTheClusterStops)
{
    ApplyModel m({0.5}, 10.0, 2);
    m.skus[0]->need = 7.0;
    bool ended = m.run([&] {
        profile_apply(m.r, m.x);
        if (terminate_flg) terminate();
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(m.host.logged("Cluster 0 of profile 40 has no share for a size"));
}

TEST(ProfileApply, NoStoreWritesWithoutAPlan)
{
    ApplyModel m({0.5, 0.5}, 10.0);
    store_style_delivery_remove_profile_plans(m.x);
    m.skus[0]->need = 7.0;
    ASSERT_FALSE(m.apply());
    EXPECT_EQ(m.x->net_need, -1.0);
    EXPECT_EQ(m.skus[0]->need, 7.0);
}

// A share not given (stored as -1) is a share of 0: its size gets none of
// the need and the other sizes share all of it. Counted as stored, it made
// the sum the shares are scaled by 0 (381), and the sizes got 5, -10 and 5.
TEST(ProfileApply, AShareNotGivenIsAShareOfNone)
{
    ApplyModel m({0.5, -1.0, 0.5}, 10.0);
    ASSERT_FALSE(m.apply());
    EXPECT_EQ(m.needs(), (std::vector<double>{5.0, 0.0, 5.0}));
    EXPECT_EQ(m.x->net_need, 10.0);
    EXPECT_EQ(m.messages(), std::vector<int>{});
}

// Shares that add up to 0 for the requested sizes split nothing: the
// planner hears of it, and no need becomes a number it is not.
TEST(ProfileApply, SharesThatSumToZero)
{
    ApplyModel m({0.0, 0.0}, 10.0);
    ASSERT_FALSE(m.apply());
    EXPECT_EQ(m.messages(), std::vector<int>{381});
    EXPECT_EQ(m.needs(), (std::vector<double>{0.0, 0.0}));
}

}  // namespace
