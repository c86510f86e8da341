// Checks and repairs of a node heuristic's plan: folding loose inners into
// unopened outers, over and under amounts from the planned orders, the
// pack-count limits, the style, SKU and pack-type limits, and the moves of
// single inners that bring a DC's stores within their store-style limits.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>

#include "fake_node.h"
#include "optimization_unit_fixture.h"
#include "pack_rec_delivery.h"
#include "pack_type_constraint.h"
#include "penalty_range.h"
#include "pfit.h"
#include "pfit_working_data.h"
#include "store_style_delivery.h"

using zdl::test::FakeNode;
using Info = zdl::test::PfitWorkingData;
using zdl::test::TwoStoreModel;

namespace {

// Style A (SKUs A1, A2) at stores S1, S2 of DC1. Pack P: 3 inners of one A1
// and one A2; bulk pack B (one A1, one inner).
struct RepairModel : TwoStoreModel {
    pack *p = nullptr, *b = nullptr;
    optimization_unit *u = nullptr;

    RepairModel() : TwoStoreModel(2, 2, 2, 2)
    {
        p = add_pack("P", 3, {{a1, 1}, {a2, 1}});
        b = add_pack("B", 1, {{a1, 1}});
    }

    optimization_unit *make_unit(std::vector<pack *> packs)
    {
        u = list_unit(delivery_add_optimization_unit(d), packs, {s1, s2});
        return u;
    }
};

}  // namespace

TEST(PfitRepair, FoldingTurnsWholeOutersOfLooseInnersBackIntoUnopenedOuters)
{
    zdl::test::TestHost host;
    RepairModel m;
    Info w(m.make_unit({m.p}));
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    FakeNode node(i->nCols);
    std::vector<double> W = w.zero();
    // Store S1: 7 loose inners and 1 unopened outer of a 3-inner pack; S2
    // gets 1 unopened outer; the DC orders 6 outers.
    W[PFit_colNLI(i, 0, 0)] = 7;
    W[PFit_colNUO(i, 0, 0)] = 1;
    W[PFit_colNUO(i, 1, 0)] = 1;
    W[PFit_colNODC(i, 0, 0)] = 6;
    EXPECT_EQ(PFit_MainHeur_ImproveSol_ou(i, W.data()), 0);
    EXPECT_EQ(W[PFit_colNLI(i, 0, 0)], 1);
    EXPECT_EQ(W[PFit_colNUO(i, 0, 0)], 3);
    EXPECT_EQ(W[PFit_colNUO(i, 1, 0)], 1);
    // Opened at the DC: ordered outers less the unopened outers its stores get.
    EXPECT_EQ(W[PFit_colNOODC(i, 0, 0)], 2);

    // A failing solver read is passed on.
    node.failWith = 7;
    EXPECT_EQ(PFit_MainHeur_ImproveSol_ou(i, W.data()), 7);
}

TEST(PfitRepair, OverAndUnderAmountsFollowThePlannedOrdersRangeByRange)
{
    zdl::test::TestHost host;
    RepairModel m;
    // S1/A1: need 2, over ranges 0-5 and 5-open, under range 0-open.
    m.s1a1->over_penalties_size = 0;
    m.s1a1->under_penalties_size = 0;
    const penalty_range over1 = {PENALTY_RANGE_OVER, 0, 5, 1.0};
    const penalty_range over2 = {PENALTY_RANGE_OVER, 5, -1, 2.0};
    const penalty_range under = {PENALTY_RANGE_UNDER, 0, -1, 1.0};
    store_sku_deliv_add_over_penalty_range(m.s1a1, &over1);
    store_sku_deliv_add_over_penalty_range(m.s1a1, &over2);
    store_sku_deliv_add_under_penalty_range(m.s1a1, &under);
    Info w(m.make_unit({m.p, m.b}));
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    FakeNode node(i->nCols);
    std::vector<double> W = w.zero();
    // S1: 3 unopened outers of P (9 A1) and 1 loose B (1 A1): 10 A1, 8 above the need.
    W[PFit_colNUO(i, 0, 0)] = 3;
    W[PFit_colNLI(i, 0, 1)] = 1;
    // Integer columns are rounded first: 0.4 loose inners of P count as none.
    W[PFit_colNLI(i, 0, 0)] = 0.4;
    node.intCols = {PFit_colNLI(i, 0, 0)};
    ASSERT_EQ(PFit_MainHeur_FixRest_ou(i, W.data()), 0);
    EXPECT_EQ(W[PFit_colNPO(i, 0, 0)], 10);
    EXPECT_EQ(W[PFit_colNPO(i, 0, 1)], 9);
    EXPECT_EQ(W[PFit_colOver(i, 0, 0, 0)], 5);
    EXPECT_EQ(W[PFit_colOver(i, 0, 0, 1)], 3);
    EXPECT_EQ(W[PFit_colUnder(i, 0, 0, 0)], 0);
    // S2 gets nothing: 2 short of each need.
    EXPECT_EQ(W[PFit_colNPO(i, 1, 0)], 0);
    EXPECT_EQ(W[PFit_colUnder(i, 1, 0, 0)], 2);
}

TEST(PfitRepair, TotalPackLimitRejectsThreePacksInUseAndAcceptsTwo)
{
    zdl::test::TestHost host;
    RepairModel m;
    pack *q = m.add_pack("Q", 2, {{m.a2, 1}});
    for (pack *k : {m.p, m.b, q}) k->is_bulk = 0;
    request_add_pack_rec(m.r);
    pack_rec_delivery *prd = pack_rec_delivery_new(m.r->pack_rec, m.d);
    prd->num_pack_rec_max = -1;
    prd->num_vendor_pack_max = -1;
    prd->num_total_pack_max = 2;
    prd->allow_multi_style_pack_rec = 1;
    pack_rec_delivery_add_style(prd, m.a);
    optimization_unit *u = m.make_unit({m.p, m.b, q});
    opt_unit_add_pack_rec_delivery(u, prd);
    Info w(u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    ASSERT_EQ(i->prdNumTotal[0], 3);

    struct Case {
        std::vector<double> outers;
        int result;
        std::vector<double> usePack;
    } cases[] = {
        {{1, 2, 1}, 0, {1, 1, 1}},
        {{1, 0, 3}, 1, {1, 0, 1}},
        {{0.4, 0, 0}, 1, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::vector<double> W = w.zero();
        for (int p = 0; p < 3; ++p) W[PFit_colNO(i, p)] = c.outers[p];
        EXPECT_EQ(PFit_AdjustForUsePack(i, W.data()), c.result);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(W[PFit_colUsePack(i, p)], c.usePack[p]) << p;
    }

    // No limit given: never a rejection, UsePack still follows the outers.
    prd->num_total_pack_max = -1;
    std::vector<double> W = w.zero();
    for (int p = 0; p < 3; ++p) W[PFit_colNO(i, p)] = 1;
    EXPECT_EQ(PFit_AdjustForUsePack(i, W.data()), 1);
    EXPECT_EQ(W[PFit_colUsePack(i, 2)], 1);
}

TEST(PfitRepair, StyleSkuAndPackTypeLimits)
{
    zdl::test::TestHost host;
    RepairModel m;
    m.style_limit(m.a, 4, 6);
    m.sku_limit(m.a1, 0, 2);
    store_deliv_add_pack_type_constr(m.sd_of(m.s2), -2, 1, 2);
    Info w(m.make_unit({m.p, m.b}));
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;

    struct Case {
        double a1s1, a2s1, a1s2, a2s2;
        int style, sku;
    } cases[] = {
        {1, 1, 1, 1, 1, 1},   // 4 units, 2 of A1
        {1, 1, 0.4, 1, 0, 1}, // 0.4 rounds to none: 3 units, below the minimum
        {2, 2, 1, 2, 0, 0},   // 7 units, above the maximum; 3 of A1
        {2, 1, 0.5, 1, 1, 0}, // 0.5 rounds up: 5 units, 3 of A1
    };
    for (const Case &c : cases) {
        std::vector<double> W = w.zero();
        W[PFit_colNPO(i, 0, 0)] = c.a1s1;
        W[PFit_colNPO(i, 0, 1)] = c.a2s1;
        W[PFit_colNPO(i, 1, 0)] = c.a1s2;
        W[PFit_colNPO(i, 1, 1)] = c.a2s2;
        EXPECT_EQ(PFit_StyleMinMax_IsFeasible(i, W.data()), c.style);
        EXPECT_EQ(PFit_SkuMinMax_IsFeasible(i, W.data()), c.sku);
    }

    // S2 takes 1 to 2 inners of its packs: 1 outer of P is 3, too many.
    std::vector<double> W = w.zero();
    EXPECT_EQ(PFit_StorePackTypeMinMax_IsFeasible(i, W.data()), 0);
    W[PFit_colNLI(i, 1, 0)] = 1;
    W[PFit_colNLI(i, 1, 1)] = 1;
    EXPECT_EQ(PFit_StorePackTypeMinMax_IsFeasible(i, W.data()), 1);
    W[PFit_colNUO(i, 1, 0)] = 1;
    EXPECT_EQ(PFit_StorePackTypeMinMax_IsFeasible(i, W.data()), 0);
}

TEST(PfitRepair, StoreStyleRepairMovesOneInnerFromTheStoreOverItsMaximumToTheOneUnder)
{
    zdl::test::TestHost host;
    RepairModel m;
    // S1 may take at most 2 units of A, S2 needs at least 4.
    store_style_delivery *x1 = m.style_at(m.s1, m.a);
    x1->order_min = 0;
    x1->order_max = 2;
    store_style_delivery *x2 = m.style_at(m.s2, m.a);
    x2->order_min = 4;
    x2->order_max = -1;
    Info w(m.make_unit({m.p, m.b}));
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;

    // S1: 1 unopened outer of P (3 A1 + 3 A2: 6 units), S2: 1 loose P (2 units).
    std::vector<double> W = w.zero();
    W[PFit_colNUO(i, 0, 0)] = 1;
    W[PFit_colNPO(i, 0, 0)] = 3;
    W[PFit_colNPO(i, 0, 1)] = 3;
    W[PFit_colNLI(i, 1, 0)] = 1;
    W[PFit_colNPO(i, 1, 0)] = 1;
    W[PFit_colNPO(i, 1, 1)] = 1;
    EXPECT_EQ(PFit_AdjustForStoreStyleMinMax_y_d(0, 0, i, W.data()), 1);
    // Two inners moved: S1 keeps 1 (2 units), S2 has 3 (6 units); the
    // unopened outer was opened into loose inners first.
    EXPECT_EQ(W[PFit_colNUO(i, 0, 0)], 0);
    EXPECT_EQ(W[PFit_colNLI(i, 0, 0)], 1);
    EXPECT_EQ(W[PFit_colNLI(i, 1, 0)], 3);
    EXPECT_EQ(W[PFit_colNPO(i, 0, 0)], 1);
    EXPECT_EQ(W[PFit_colNPO(i, 1, 1)], 3);
    EXPECT_EQ(i->storeStyleUnits[0 * i->nStyles + 0], 2);
    EXPECT_EQ(i->storeStyleUnits[1 * i->nStyles + 0], 6);

    // Nobody can give: S2 below its minimum with nothing anywhere.
    std::vector<double> none = w.zero();
    EXPECT_EQ(PFit_AdjustForStoreStyleMinMax_y_d(0, 0, i, none.data()), 0);

    // Within limits: 1 after opening the unopened outers.
    std::vector<double> ok = w.zero();
    ok[PFit_colNUO(i, 1, 0)] = 1;
    ok[PFit_colNPO(i, 1, 0)] = 3;
    ok[PFit_colNPO(i, 1, 1)] = 3;
    EXPECT_EQ(PFit_AdjustForStoreStyleMinMax_y_d(0, 0, i, ok.data()), 1);
    EXPECT_EQ(ok[PFit_colNLI(i, 1, 0)], 3);
    EXPECT_EQ(ok[PFit_colNUO(i, 1, 0)], 0);
}

TEST(PfitRepair, TruncationOfValuesTheIntCannotHoldGivesTheSmallestInt)
{
    struct Case {
        double v;
        int expected;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {DBL_MAX, INT_MIN}, {-DBL_MAX, INT_MIN}, {2147483648.0, INT_MIN},
                 {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN}};
    for (const Case &c : cases) EXPECT_EQ(PFit_TruncToInt(c.v), c.expected) << c.v;
}
