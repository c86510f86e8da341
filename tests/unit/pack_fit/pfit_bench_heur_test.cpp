// The benchmark heuristic on a scripted node: the plan it builds from the
// node's bounds alone (forced outers first, then each DC's orders), that a
// pack the node closes gets nothing, and that only a better plan the solver
// accepts reaches the search, with all its columns.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "fake_node.h"
#include "optimization_unit.h"
#include "pfit_three_store_model.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pfit.h"
#include "pfit_working_data.h"
#include "store_sku_delivery.h"
#include "test_host.h"
#include "zandrel_milp_options.h"

using zdl::test::FakeNode;
using Info = zdl::test::PfitWorkingData;

namespace {

// The three-store unit, optionally with pack Q of 1 inner holding two A1
// and two A2.
struct BenchModel : zdl::test::ThreeStoreUnit {
    explicit BenchModel(bool withQ = false)
        : ThreeStoreUnit(withQ ? [](ThreeStoreUnit &m) { return m.add_pack("Q", 1, {{m.a1, 2}, {m.a2, 2}}); }
                               : std::function<pack *(ThreeStoreUnit &)>())
    {
    }
};

}  // namespace

TEST(PfitBenchHeur, OrdersWholeOutersForTheStoresNeedsAndOffersOnlyABetterAcceptedPlan)
{
    zdl::test::TestHost host;
    BenchModel m;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    // Each store needs 2 + 2 units: 2 inners of P, 6 inners = 2 outers at
    // the DC, handed out neediest store first. One outer costs 3.
    struct Case {
        double incumbent;
        int accept;
        int found;
    } cases[] = {{DBL_MAX, 1, 1}, {7.0, 1, 1}, {6.0, 1, 0}, {DBL_MAX, 0, 0}};
    for (const Case &c : cases) {
        FakeNode node(i->nCols);
        node.obj[PFit_colNO(i, 0)] = 3.0;
        node.acceptCandidates = c.accept;
        int found = -1;
        double incumbent = c.incumbent;
        std::vector<double> x(i->nCols, -1.0);
        ASSERT_EQ(PFit_BenchHeur_ou(i, &found, x.data(), &incumbent), 0);
        EXPECT_EQ(node.candidateChecks, 1);
        EXPECT_EQ(found, c.found) << c.incumbent;
        // The plan itself is the same whatever happens to it.
        EXPECT_EQ(i->benchX[PFit_colNO(i, 0)], 2.0);
        EXPECT_EQ(i->benchX[PFit_colNODC(i, 0, 0)], 2.0);
        EXPECT_EQ(i->benchX[PFit_colUsePack(i, 0)], 1.0);
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(i->benchX[PFit_colNLI(i, t, 0)], 2.0) << t;
            EXPECT_EQ(i->benchX[PFit_colNPO(i, t, 0)], 2.0) << t;
            EXPECT_EQ(i->benchX[PFit_colNPO(i, t, 1)], 2.0) << t;
        }
        if (c.found) {
            EXPECT_EQ(incumbent, 6.0);
            for (int j = 0; j < i->nCols; ++j) EXPECT_EQ(x[j], i->benchX[j]) << j;
        } else {
            EXPECT_EQ(incumbent, c.incumbent);
            for (int j = 0; j < i->nCols; ++j) EXPECT_EQ(x[j], -1.0) << j;
        }
    }
    // A failing node operation is returned at once.
    FakeNode broken(i->nCols);
    broken.failWith = -7;
    int found = -1;
    double incumbent = DBL_MAX;
    std::vector<double> x(i->nCols, -1.0);
    EXPECT_EQ(PFit_BenchHeur_ou(i, &found, x.data(), &incumbent), -7);
    EXPECT_EQ(x[0], -1.0);
}

TEST(PfitBenchHeur, ForcedDcOutersGoToTheStoresFirst)
{
    zdl::test::TestHost host;
    BenchModel m;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    // The node forces 3 outers (9 inners) of P at the DC: every store gets
    // 3 inners, more than its need of 2, and nothing more is ordered.
    FakeNode node(i->nCols);
    node.lower[PFit_colNO(i, 0)] = 3;
    node.lower[PFit_colNODC(i, 0, 0)] = 3;
    int found = -1;
    double incumbent = DBL_MAX;
    std::vector<double> x(i->nCols, -1.0);
    ASSERT_EQ(PFit_BenchHeur_ou(i, &found, x.data(), &incumbent), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(x[PFit_colNO(i, 0)], 3.0);
    EXPECT_EQ(x[PFit_colNODC(i, 0, 0)], 3.0);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(x[PFit_colNPO(i, t, 0)], 3.0) << t;
        EXPECT_EQ(x[PFit_colNPO(i, t, 1)], 3.0) << t;
    }
}

TEST(PfitBenchHeur, APackTheNodeClosesGetsNoOuters)
{
    zdl::test::TestHost host;
    BenchModel m(true);
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    // P comes first and is ordered while open (2 outers); with UsePack(P)
    // fixed at 0 the stores get one Q each, written straight into the plan
    // (one inner an outer, no DC maximum).
    for (int closed = 0; closed <= 1; ++closed) {
        FakeNode node(i->nCols);
        if (closed) node.upper[PFit_colUsePack(i, 0)] = 0.0;
        int found = -1;
        double incumbent = DBL_MAX;
        std::vector<double> x(i->nCols, -1.0);
        ASSERT_EQ(PFit_BenchHeur_ou(i, &found, x.data(), &incumbent), 0) << closed;
        ASSERT_EQ(found, 1) << closed;
        EXPECT_EQ(x[PFit_colNO(i, 0)], closed ? 0.0 : 2.0) << closed;
        EXPECT_EQ(x[PFit_colNO(i, 1)], closed ? 3.0 : 0.0) << closed;
        EXPECT_EQ(x[PFit_colNODC(i, 0, 1)], closed ? 3.0 : 0.0) << closed;
        for (int t = 0; t < 3; ++t) EXPECT_EQ(x[PFit_colNPO(i, t, 0)], 2.0) << closed << t;
    }
}

TEST(PfitBenchHeur, ATotalPackLimitClosesTheOtherPacksOnceReached)
{
    zdl::test::TestHost host;
    // The node forces UsePack(Q). Without a limit the stores still take P,
    // the first pack; with a total of one pack (multi-style setting) Q in use
    // closes P, and Q alone is ordered.
    for (int limit : {-1, 1}) {
        BenchModel m(true);
        // Both are vendor packs of several SKUs, so both count to the total.
        for (int p = 0; p < 2; ++p) pack_set_is_bulk(GET_ARRAY_LIST(m.u->packs, pack *, p), 0);
        pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(m.r), m.d);
        prd->num_pack_rec_max = prd->num_vendor_pack_max = -1;
        prd->num_total_pack_max = limit;
        prd->allow_multi_style_pack_rec = 1;
        pack_rec_delivery_add_style(prd, m.a);
        opt_unit_add_pack_rec_delivery(m.u, prd);
        Info w(m.u);
        ASSERT_EQ(w.rc, 0);
        pFitInfo *i = w.info;
        FakeNode node(i->nCols);
        node.lower[PFit_colUsePack(i, 1)] = 1.0;
        int found = -1;
        double incumbent = DBL_MAX;
        std::vector<double> x(i->nCols, -1.0);
        ASSERT_EQ(PFit_BenchHeur_ou(i, &found, x.data(), &incumbent), 0) << limit;
        ASSERT_EQ(found, 1) << limit;
        EXPECT_EQ(i->packAllowed[0], limit == 1 ? 0 : 1) << limit;
        EXPECT_EQ(x[PFit_colNO(i, 0)], limit == 1 ? 0.0 : 2.0) << limit;
        EXPECT_EQ(x[PFit_colNO(i, 1)], limit == 1 ? 3.0 : 0.0) << limit;
        EXPECT_EQ(x[PFit_colUsePack(i, 1)], 1.0) << limit;
    }
}

TEST(PfitBenchHeur, ASolveWhoseTimeIsUpGetsNoPlanFromIt)
{
    zdl::test::TestHost host;
    BenchModel m;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    // Needs of a million units a SKU: handing out 3 million inners one at a
    // time would keep the solver's callback long past the solve's limit.
    // With the limit already passed the run stops where it stands and
    // offers nothing, not even to the solver's check.
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 2; ++k) store_sku_deliv_set_need(PFit_StoreSkuDeliv(i, t, k), 1e6);
    opt_unit_get_milp_options(m.u)->maxtime = -1.0;
    ASSERT_EQ(LVQ_timerStart(i->timer), 0);
    FakeNode node(i->nCols);
    int found = -1;
    double incumbent = DBL_MAX;
    std::vector<double> x(i->nCols, -1.0);
    ASSERT_EQ(PFit_BenchHeur_ou(i, &found, x.data(), &incumbent), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(node.candidateChecks, 0);
    EXPECT_EQ(incumbent, DBL_MAX);
    for (int j = 0; j < i->nCols; ++j) EXPECT_EQ(x[j], -1.0) << j;
}
