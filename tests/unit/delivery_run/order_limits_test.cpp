// Order limits rounded to pack multiples: the rounding rule itself, each
// step on a small model, and the whole preparation with its stops.
#include <gtest/gtest.h>

#include "limits_model.h"
#include "order_limits.h"
#include "pack_rec_delivery.h"

using zdl::test::LimitsModel;

namespace {

TEST(OrderLimitRounding, MinimumsUpMaximumsDown)
{
    struct Case {
        int value, g, s;
        bool is_min;
        int expected;
        int changed;
    };
    const Case cases[] = {
        // packs of 4 and 6 units: g 2, s 4
        {3, 2, 4, true, 4, 1},
        {1, 2, 4, true, 4, 1},   // rounded to 2, then raised to the smallest content
        {6, 2, 4, true, 6, 0},
        {2, 2, 4, true, 4, 1},   // a multiple, but below the smallest content
        {0, 2, 4, true, 0, 0},   // no minimum
        {-1, 2, 4, true, -1, 0}, // not given
        {10, 4, 8, false, 8, 1},
        {12, 4, 8, false, 12, 0},
        {5, 6, 6, false, 0, 1},  // a maximum below the divisor becomes 0
        {-1, 4, 8, false, -1, 0},
        {0, 4, 8, false, 0, 0},
        {7, 1, 1, true, 7, 0},   // divisor 1: nothing to round (and no remainder by 0)
        {7, 0, 0, false, 7, 0},
        // at the end of the int range: a minimum rounds exactly while the
        // multiple fits, and is held at the end (never wrapped below 0) after
        {2147483645, 2, 4, true, 2147483646, 1},
        {2147483647, 2, 4, true, 2147483647, 1},
        {2147483647, 6, 6, true, 2147483647, 1},
        {2147483647, 6, 6, false, 2147483646, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " g " << c.g << (c.is_min ? " min" : " max"));
        int changed = 0;
        int got = c.is_min ? order_limit_round_min(c.value, c.g, c.s, &changed)
                           : order_limit_round_max(c.value, c.g, &changed);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(changed, c.changed);
    }
}

// Store SKU minimums against packs of 4 and 6 units of the SKU per inner:
// g 2 and s 4. A pack that is not offered in the delivery would bring g to 1.
TEST(OrderLimits, StoreSkuMinimumsRoundToTheOfferedPacks)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k = m.add_sku("ST-M", st);
    m.add_pack("P4", 2, {{k, 4}}, m.d);
    m.add_pack("P6", 2, {{k, 6}}, m.d);
    m.add_pack("P3", 2, {{k, 3}}, m.d2);
    store *s1 = m.add_store("S1");
    store *s2 = m.add_store("S2");
    store *s3 = m.add_store("S3");
    store_sku_delivery *a = m.sskud(s1, k, 5.0, 3);
    store_sku_delivery *b = m.sskud(s2, k, 5.0, 1);
    store_sku_delivery *c = m.sskud(s3, k, 5.0, 6);

    adjust_sskud_order_min_for_gcd(m.r, m.d);

    EXPECT_EQ(a->order_min, 4);
    EXPECT_EQ(b->order_min, 4);
    EXPECT_EQ(c->order_min, 6);
    ASSERT_EQ(m.messages(), (std::vector<int>{644, 644}));
    EXPECT_NE(m.text(0).find("ST-M"), std::string::npos) << m.text(0);
    EXPECT_NE(m.text(0).find("S1"), std::string::npos) << m.text(0);
    EXPECT_EQ(m.message(1)->geo, s2->geo);
    EXPECT_EQ(m.message(1)->product, k->product);
    EXPECT_EQ(m.message(1)->delivery, m.d);
    EXPECT_EQ(terminate_flg, 0);
}

TEST(OrderLimits, ContentsWithoutCommonDivisorLeaveMinimums)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k = m.add_sku("ST-M", st);
    sku *only_elsewhere = m.add_sku("ST-L", st);
    m.add_pack("P2", 2, {{k, 2}}, m.d);
    m.add_pack("P3", 2, {{k, 3}}, m.d);
    m.add_pack("P4", 2, {{only_elsewhere, 4}}, m.d2);
    store *s = m.add_store("S1");
    store_sku_delivery *a = m.sskud(s, k, 5.0, 1);
    store_sku_delivery *b = m.sskud(s, only_elsewhere, 5.0, 3);

    adjust_sskud_order_min_for_gcd(m.r, m.d);

    EXPECT_EQ(a->order_min, 1);
    EXPECT_EQ(b->order_min, 3);
    EXPECT_TRUE(m.messages().empty());
}

// One pack of 6 units of the style per inner: a store maximum of 5 can
// only become 0, which a minimum of 6 then contradicts.
TEST(OrderLimits, StoreStyleLimitsRoundAndReportContradiction)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k1 = m.add_sku("ST-S", st);
    sku *k2 = m.add_sku("ST-M", st);
    m.add_pack("PP", 4, {{k1, 2}, {k2, 4}}, m.d);
    store *s1 = m.add_store("S1");
    store *s2 = m.add_store("S2");
    m.store_in(s1);
    m.store_in(s2);
    store_style_delivery *x = m.ssd(s1, st, 6, 5);
    store_style_delivery *y = m.ssd(s2, st, 7, 20);

    adjust_ssd_order_min_max_for_gcd(m.r, m.d);

    EXPECT_EQ(x->order_min, 6);
    EXPECT_EQ(x->order_max, 0);
    EXPECT_EQ(y->order_min, 12);
    EXPECT_EQ(y->order_max, 18);
    EXPECT_EQ(m.messages(), (std::vector<int>{594, 595, 594}));
    EXPECT_EQ(terminate_flg, 1);
}

// With pack recommendation across styles the store limits wait for the
// recommended packs.
TEST(OrderLimits, StoreStyleLimitsWaitForMultiStyleRecommendation)
{
    LimitsModel m;
    m.o->run_rec = 1;
    style *st = m.add_style("ST");
    sku *k = m.add_sku("ST-S", st);
    m.add_pack("PP", 4, {{k, 6}}, m.d);
    store *s = m.add_store("S1");
    m.store_in(s);
    store_style_delivery *x = m.ssd(s, st, 6, 5);
    pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(m.r), m.d);
    prd->allow_multi_style_pack_rec = 1;
    style_set_pack_rec_delivery(st, prd);

    adjust_ssd_order_min_max_for_gcd(m.r, m.d);

    EXPECT_EQ(x->order_max, 5);
    EXPECT_TRUE(m.messages().empty());
}

// Packs of 4 and 6 units per inner, 2 inners per outer: g 4 and s 8 for
// the SKU totals; the style's outers hold 8 and 12 units (g 4, s 8) too.
TEST(OrderLimits, TotalsRoundToOuterContents)
{
    struct Case {
        int style_min, style_max, sku_min, sku_max;
        int want_style_min, want_style_max, want_sku_min, want_sku_max;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {0, -1, 3, 10, 0, -1, 8, 8, {606}},            // style without limits: only the SKU part
        {10, 30, -1, -1, 12, 28, -1, -1, {606}},
        {9, 10, 6, 9, 12, 8, 8, 8, {606, 607, 606}},   // style pair contradictory after rounding
        {8, 24, 9, 10, 8, 24, 12, 8, {606, 607}},      // SKU pair contradictory after rounding
        {16, 24, 16, 24, 16, 24, 16, 24, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style_min << "/" << c.style_max << " " << c.sku_min << "/" << c.sku_max);
        LimitsModel m;
        style *st = m.add_style("ST");
        sku *k = m.add_sku("ST-M", st);
        m.add_pack("P4", 2, {{k, 4}}, m.d);
        m.add_pack("P6", 2, {{k, 6}}, m.d);
        style_delivery *sd = m.style_del(st, c.style_min, c.style_max);
        sku_delivery *kd = m.sku_del(k, c.sku_min, c.sku_max);

        adjust_total_order_min_max_for_gcd(m.r, m.d);

        EXPECT_EQ(sd->order_min, c.want_style_min);
        EXPECT_EQ(sd->order_max, c.want_style_max);
        EXPECT_EQ(kd->order_min, c.want_sku_min);
        EXPECT_EQ(kd->order_max, c.want_sku_max);
        EXPECT_EQ(m.messages(), c.messages);
    }
}

// A style with limits whose outers share no divisor leaves its SKUs alone.
TEST(OrderLimits, StyleWithoutDivisorLeavesSkuTotals)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k1 = m.add_sku("ST-S", st);
    sku *k2 = m.add_sku("ST-M", st);
    m.add_pack("P1", 1, {{k1, 2}, {k2, 1}}, m.d); // 3 units of the style per outer
    m.add_pack("P2", 1, {{k1, 4}}, m.d);          // 4: g 1 for the style, 2 for ST-S
    style_delivery *sd = m.style_del(st, 10, 50);
    sku_delivery *kd = m.sku_del(k1, 3, 9);

    adjust_total_order_min_max_for_gcd(m.r, m.d);

    EXPECT_EQ(sd->order_min, 10);
    EXPECT_EQ(kd->order_min, 3);
    EXPECT_EQ(kd->order_max, 9);
    EXPECT_TRUE(m.messages().empty());
}

// Virtual SKUs are reported by style and size (615, 616) against the
// style; covered styles are left to pack recommendation.
TEST(OrderLimits, VirtualSkuTotalsAndCoveredStyles)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *a1 = m.add_sku("ST-M-V1", st);
    sku *a2 = m.add_sku("ST-M-V2", st);
    sku *v = m.add_virtual("ST size 3", st, 3, {a1, a2});
    m.add_pack("P", 2, {{v, 3}}, m.d); // 6 units per outer
    m.style_del(st, 0, -1);
    sku_delivery *kd = m.sku_del(v, 7, 7);

    adjust_total_order_min_max_for_gcd(m.r, m.d);

    EXPECT_EQ(kd->order_min, 12);
    EXPECT_EQ(kd->order_max, 6);
    ASSERT_EQ(m.messages(), (std::vector<int>{615, 616}));
    EXPECT_EQ(m.message(0)->product, st->product);
    EXPECT_NE(m.text(1).find("ST"), std::string::npos);
    EXPECT_NE(m.text(1).find("3"), std::string::npos);

    LimitsModel c;
    c.o->run_rec = 1;
    style *cs = c.add_style("ST");
    sku *ck = c.add_sku("ST-M", cs);
    c.add_pack("P", 2, {{ck, 3}}, c.d);
    style_delivery *csd = c.style_del(cs, 7, -1);
    csd->covered_by_pack_rec = 1; // the answer, as asked once and kept
    sku_delivery *ckd = c.sku_del(ck, 7, -1);
    adjust_total_order_min_max_for_gcd(c.r, c.d);
    EXPECT_EQ(csd->order_min, 7);
    EXPECT_EQ(ckd->order_min, 7);
}

// Minimums raised to the store SKU minimums below them (algorithm code 1).
TEST(OrderLimits, MinimumsRaisedToStoreSkuMinimums)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k1 = m.add_sku("ST-S", st);
    sku *k2 = m.add_sku("ST-M", st);
    store *s1 = m.add_store("S1");
    store *s2 = m.add_store("S2");
    m.sskud(s1, k1, 5.0, 4);
    m.sskud(s1, k2, 5.0, 6);
    m.sskud(s2, k1, 5.0, -1);
    m.sskud(s2, k2, 5.0, 3);
    store_style_delivery *x = m.ssd(s1, st, 5, 8);
    store_style_delivery *y = m.ssd(s2, st, 5, -1);
    style_delivery *sd = m.style_del(st, 10, 12);
    sku_delivery *kd1 = m.sku_del(k1, -1, -1);
    sku_delivery *kd2 = m.sku_del(k2, 20, 8);

    increase_ssd_min_based_on_sskud_min(m.r, m.d);
    EXPECT_EQ(x->order_min, 10);
    EXPECT_EQ(y->order_min, 5); // 3 is not above 5
    EXPECT_EQ(m.messages(), (std::vector<int>{645, 634}));
    EXPECT_NE(m.text(1).find("10"), std::string::npos) << m.text(1);

    increase_style_del_min_based_on_sskud_min(m.r, m.d);
    EXPECT_EQ(sd->order_min, 13);
    EXPECT_EQ(m.messages(), (std::vector<int>{645, 634, 646, 633}));

    increase_sku_del_min_based_on_sskud_min(m.r, m.d);
    EXPECT_EQ(kd1->order_min, 4);
    EXPECT_EQ(kd2->order_min, 20); // 9 is not above 20, and the pair was contradictory already
    EXPECT_EQ(m.messages(), (std::vector<int>{645, 634, 646, 633, 647, 631}));
}

// Store SKU minimums that add up past the int range raise every minimum
// above them to the range's end, which no plan reaches, where a wrapped sum
// would fall below 0 and raise none.
TEST(OrderLimits, MinimumsRaisedToSumsPastTheRangeHoldAtItsEnd)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k1 = m.add_sku("ST-S", st);
    sku *k2 = m.add_sku("ST-M", st);
    store *s1 = m.add_store("S1");
    store *s2 = m.add_store("S2");
    m.sskud(s1, k1, 5.0, 2000000000);
    m.sskud(s1, k2, 5.0, 2000000000);
    m.sskud(s2, k1, 5.0, 2000000000);
    store_style_delivery *x = m.ssd(s1, st, 5, -1);
    style_delivery *sd = m.style_del(st, 10, -1);
    sku_delivery *kd1 = m.sku_del(k1, -1, -1);

    increase_ssd_min_based_on_sskud_min(m.r, m.d);
    increase_style_del_min_based_on_sskud_min(m.r, m.d);
    increase_sku_del_min_based_on_sskud_min(m.r, m.d);
    EXPECT_EQ(x->order_min, 2147483647);
    EXPECT_EQ(sd->order_min, 2147483647);
    EXPECT_EQ(kd1->order_min, 2147483647);
}

TEST(OrderLimits, VirtualSkuMinimumAboveMaximumNamesStyleAndSize)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *a1 = m.add_sku("ST-M-V1", st);
    sku *v = m.add_virtual("ST size 3", st, 3, {a1});
    store *s = m.add_store("S1");
    m.sskud(s, v, 5.0, 6);
    m.sku_del(v, -1, 4);

    increase_sku_del_min_based_on_sskud_min(m.r, m.d);

    ASSERT_EQ(m.messages(), (std::vector<int>{647, 637}));
    EXPECT_EQ(m.message(1)->product, st->product);
}

// The whole preparation: the raise to the SKU minimums runs only for
// algorithm code 1 (a store minimum of 5 over SKU minimums 4 and 6 becomes
// 10, which the store-style rounding then takes to a multiple of the
// style's 4 units per inner); the feasibility checks follow unless packs
// are still to be recommended with algorithm code 0.
TEST(OrderLimits, PreparationRunsItsStepsByAlgorithm)
{
    struct Case {
        int algo, run_rec;
        int want_min;
        bool checked;
    };
    const Case cases[] = {
        {1, 0, 12, true},
        {0, 0, 8, true},
        {0, 1, 8, false},
        {1, 1, 12, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "algo " << c.algo << " rec " << c.run_rec);
        LimitsModel m;
        m.o->run_rec = c.run_rec;
        style *st = m.add_style("ST");
        sku *k1 = m.add_sku("ST-S", st);
        sku *k2 = m.add_sku("ST-M", st);
        m.add_pack("PP", 1, {{k1, 2}, {k2, 2}}, m.d);
        store *s = m.add_store("S1");
        m.sskud(s, k1, 5.0, 4);
        m.sskud(s, k2, 5.0, 6);
        store_style_delivery *x = m.ssd(s, st, 5, -1);
        trace = 1;

        bool ended = m.run([&] { adjust_constraints_prior_to_optimization(m.r, m.d, c.algo); });
        trace = 0;
        if (ended) {
            ADD_FAILURE() << "the run ended: " << m.host.exit_code();
            continue;
        }
        EXPECT_EQ(x->order_min, c.want_min);
        EXPECT_EQ(m.host.logged("Checking Feasibility of Optimization"), c.checked);
        EXPECT_EQ(m.host.logged(" Set ssd S1, ST, 7 order min to 10"), c.algo == 1);
    }
}

TEST(OrderLimits, PreparationStopsAfterAContradiction)
{
    LimitsModel m;
    style *st = m.add_style("ST");
    sku *k = m.add_sku("ST-S", st);
    m.add_pack("PP", 4, {{k, 6}}, m.d);
    store *s = m.add_store("S1");
    m.store_in(s);
    m.ssd(s, st, 6, 5);
    trace = 1;

    bool ended = m.run([&] { adjust_constraints_prior_to_optimization(m.r, m.d, 0); });
    trace = 0;

    EXPECT_TRUE(ended);
    EXPECT_EQ(m.host.exit_code(), 1012);
    // Stopped before the totals and the feasibility checks.
    EXPECT_FALSE(m.host.logged("Checking Feasibility of Optimization"));
}

}  // namespace
