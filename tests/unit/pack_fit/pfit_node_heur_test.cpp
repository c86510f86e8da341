// The node heuristic on a scripted node: which nodes it runs at, how the
// loose-inner pass hands a DC's opened inners to its stores, that a better
// plan reaches the solver, and that the node problem is put back whether the
// heuristic succeeds or fails.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "fake_node.h"
#include "pfit_three_store_model.h"
#include "pfit.h"
#include "pfit_working_data.h"
#include "test_host.h"

using zdl::test::FakeNode;
using Info = zdl::test::PfitWorkingData;

namespace {

// The three-store unit, optionally with pack Q of 2 inners holding one A1,
// searched with the node heuristic alone.
struct NodeModel : zdl::test::ThreeStoreUnit {
    explicit NodeModel(bool twoPacks = false)
        : ThreeStoreUnit(twoPacks ? [](ThreeStoreUnit &m) { return m.add_pack("Q", 2, {{m.a1, 1}}); }
                                  : std::function<pack *(ThreeStoreUnit &)>())
    {
        u->domain = 1;
        u->dobenchone = 0;
        u->dobencheachno = 0;
    }
};

// The node LP of the loose-inner case: integral outers, one outer of P
// opened at the DC (3 inners), loose inners 0.5, 1.8 and 0.7 at the stores.
void loose_inner_node(FakeNode &n, pFitInfo *i)
{
    n.lp[PFit_colNO(i, 0)] = 1;
    n.lp[PFit_colNODC(i, 0, 0)] = 1;
    n.lp[PFit_colNOODC(i, 0, 0)] = 1;
    n.lp[PFit_colNLI(i, 0, 0)] = 0.5;
    n.lp[PFit_colNLI(i, 1, 0)] = 1.8;
    n.lp[PFit_colNLI(i, 2, 0)] = 0.7;
}

}  // namespace

TEST(PfitNodeHeur, RunsAtNodesZeroToTwentyAndEveryTwentiethUpToTwoThousand)
{
    zdl::test::TestHost host;
    NodeModel m;
    m.u->domain = 0;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    struct Case {
        int node;
        bool runs;
    } cases[] = {{0, true}, {20, true}, {21, false}, {40, true}, {41, false}, {2000, true}, {2020, false}};
    for (const Case &c : cases) {
        FakeNode node(w.info->nCols);
        node.node = c.node;
        node.incumbent = 50.0;
        int found = -1, flag = -1;
        double incumbent = -1.0;
        std::vector<double> x(w.info->nCols, -7.0);
        EXPECT_EQ(PFit_HeurCallback_ou(w.milp, w.info, &found, &incumbent, x.data(), &flag), 0) << c.node;
        EXPECT_EQ(found, 0) << c.node;
        EXPECT_EQ(flag, 1) << c.node;
        // A call that runs reads the incumbent and re-solves the restored node.
        EXPECT_EQ(incumbent, c.runs ? 50.0 : -1.0) << c.node;
        EXPECT_EQ(node.solves, c.runs ? 1 : 0) << c.node;
        EXPECT_EQ(x[0], -7.0) << c.node;
    }
    int found = 0, flag = 0;
    double incumbent = 0;
    EXPECT_EQ(PFit_HeurCallback_ou(nullptr, nullptr, &found, &incumbent, nullptr, &flag), -1001);
    EXPECT_EQ(flag, 1);
}

TEST(PfitNodeHeur, LooseInnerPassGivesTheLargestFractionsTheDcsRemainingInners)
{
    zdl::test::TestHost host;
    NodeModel m;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    FakeNode node(i->nCols);
    node.node = 40;
    node.pass = 3;
    node.intCols.clear();
    loose_inner_node(node, i);
    for (int j = 0; j < i->nCols; ++j) node.upper[j] = 100;
    const std::vector<double> lower0 = node.lower, upper0 = node.upper;
    std::vector<std::vector<double>> fixedAtSolve;
    node.onSolve = [&fixedAtSolve](FakeNode &n) { fixedAtSolve.push_back(n.lower); };

    int found = 0, flag = 0;
    double incumbent = 0;
    std::vector<double> x(i->nCols, 0.0);
    ASSERT_EQ(PFit_HeurCallback_ou(w.milp, i, &found, &incumbent, x.data(), &flag), 0);
    // Solves: the outers pass of the DC, its opened outers, its loose
    // inners, and the closing one after the restore.
    ASSERT_EQ(fixedAtSolve.size(), 4u);
    const std::vector<double> &atNli = fixedAtSolve[2];
    EXPECT_EQ(atNli[PFit_colNLI(i, 0, 0)], 0);
    EXPECT_EQ(atNli[PFit_colNLI(i, 1, 0)], 2);
    EXPECT_EQ(atNli[PFit_colNLI(i, 2, 0)], 1);
    EXPECT_EQ(atNli[PFit_colNOODC(i, 0, 0)], 1);
    // Everything is put back before the closing solve.
    EXPECT_EQ(fixedAtSolve[3], lower0);
    EXPECT_EQ(node.lower, lower0);
    EXPECT_EQ(node.upper, upper0);
}

TEST(PfitNodeHeur, BetterPlanIsOfferedWithAllItsColumnsAnEqualOneIsNot)
{
    zdl::test::TestHost host;
    NodeModel m;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    struct Case {
        double incumbent;
        int found;
    } cases[] = {{DBL_MAX, 1}, {4.0, 1}, {3.0, 0}};
    for (const Case &c : cases) {
        FakeNode node(i->nCols);
        node.node = 2000;
        loose_inner_node(node, i);
        for (int j = 0; j < i->nCols; ++j) node.upper[j] = 100;
        // One per outer ordered: the plan of one outer costs 3.
        node.obj[PFit_colNO(i, 0)] = 3.0;
        node.incumbent = c.incumbent;
        // The LP point follows the fixings.
        node.onSolve = [](FakeNode &n) {
            for (size_t j = 0; j < n.lp.size(); ++j) n.lp[j] = std::fmin(std::fmax(n.lp[j], n.lower[j]), n.upper[j]);
        };
        int found = -1, flag = 0;
        double incumbent = 0;
        std::vector<double> x(i->nCols, -1.0);
        ASSERT_EQ(PFit_HeurCallback_ou(w.milp, i, &found, &incumbent, x.data(), &flag), 0);
        EXPECT_EQ(found, c.found) << c.incumbent;
        if (c.found) {
            EXPECT_EQ(incumbent, 3.0);
            for (int j = 0; j < i->nCols; ++j) EXPECT_NE(x[j], -1.0) << j;
            EXPECT_EQ(x[PFit_colUsePack(i, 0)], 1.0);
            // The loose-inner fixings 0, 2, 1 stay loose (fewer than an outer each),
            // the DC opens its one outer, and S2 plans 2 units of each SKU.
            EXPECT_EQ(x[PFit_colNLI(i, 0, 0)], 0.0);
            EXPECT_EQ(x[PFit_colNLI(i, 1, 0)], 2.0);
            EXPECT_EQ(x[PFit_colNLI(i, 2, 0)], 1.0);
            EXPECT_EQ(x[PFit_colNOODC(i, 0, 0)], 1.0);
            EXPECT_EQ(x[PFit_colNPO(i, 1, 1)], 2.0);
        } else {
            EXPECT_EQ(incumbent, c.incumbent);
            EXPECT_EQ(x[0], -1.0);
        }
    }
}

TEST(PfitNodeHeur, NodeProblemIsPutBackWhenTheHeuristicFails)
{
    zdl::test::TestHost host;
    NodeModel m;
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    FakeNode node(i->nCols);
    node.node = 0;
    node.lp[PFit_colNO(i, 0)] = 0.6;
    for (int j = 0; j < i->nCols; ++j) node.upper[j] = 100;
    node.colState[PFit_colNO(i, 0)] = ZDL_MILP_BASIS_BASIC;
    const std::vector<double> lower0 = node.lower, upper0 = node.upper;
    const std::vector<unsigned char> state0 = node.colState;
    // The first fixing step fixes NumOuters at 1, then its solve fails.
    node.onSolve = [](FakeNode &n) {
        n.colState.assign(n.colState.size(), ZDL_MILP_BASIS_FREE);
        n.solveRc = 9;
    };
    int found = 0, flag = 0;
    double incumbent = 0;
    std::vector<double> x(i->nCols, 0.0);
    EXPECT_EQ(PFit_HeurCallback_ou(w.milp, i, &found, &incumbent, x.data(), &flag), 9);
    EXPECT_EQ(node.solves, 1);
    EXPECT_EQ(node.lower, lower0);
    EXPECT_EQ(node.upper, upper0);
    EXPECT_EQ(node.colState, state0);
    EXPECT_EQ(found, 0);

    // A selector the node-LP wrappers do not know fails the same way.
    m.u->solver = 3;
    node.solveRc = 0;
    node.onSolve = nullptr;
    EXPECT_EQ(PFit_HeurCallback_ou(w.milp, i, &found, &incumbent, x.data(), &flag), 5);
    EXPECT_EQ(node.lower, lower0);
}

TEST(PfitNodeHeur, OutersPassFixesTheLeastFractionalFirstAndStopsAtTheBound)
{
    zdl::test::TestHost host;
    NodeModel m(true);
    Info w(m.u);
    ASSERT_EQ(w.rc, 0);
    pFitInfo *i = w.info;
    struct Case {
        double lpP, lpQ;
        int firstFixed;     // the pack fixed by the first step
        double firstValue;  // at this value
        int usePackFixed;   // and its UsePack fixed at 1
        double secondValue; // the other pack, fixed by the second step
    } cases[] = {
        {0.4, 0.9, 1, 1.0, 1, 0.0}, // Q is nearer to an integer
        {0.5, 0.5, 0, 1.0, 1, 1.0}, // a tie goes to the first pack
        {0.2, 0.7, 0, 0.0, 0, 1.0}, // 0.2 rounds down: no UsePack fixing
    };
    for (const Case &c : cases) {
        FakeNode node(i->nCols);
        node.node = 5;
        for (int j = 0; j < i->nCols; ++j) node.upper[j] = 100;
        node.lp[PFit_colNO(i, 0)] = c.lpP;
        node.lp[PFit_colNO(i, 1)] = c.lpQ;
        std::vector<std::vector<double>> lowerAt, upperAt;
        node.onSolve = [&](FakeNode &n) {
            lowerAt.push_back(n.lower);
            upperAt.push_back(n.upper);
        };
        int found = 0, flag = 0;
        double incumbent = 0;
        std::vector<double> x(i->nCols, 0.0);
        ASSERT_EQ(PFit_HeurCallback_ou(w.milp, i, &found, &incumbent, x.data(), &flag), 0);
        ASSERT_GE(lowerAt.size(), 2u);
        const int fixed = PFit_colNO(i, c.firstFixed), other = PFit_colNO(i, 1 - c.firstFixed);
        EXPECT_EQ(lowerAt[0][fixed], c.firstValue) << c.lpP;
        EXPECT_EQ(upperAt[0][fixed], c.firstValue) << c.lpP;
        EXPECT_EQ(upperAt[0][other], 100) << c.lpP;
        EXPECT_EQ(lowerAt[0][PFit_colUsePack(i, c.firstFixed)], c.usePackFixed ? 1.0 : 0.0) << c.lpP;
        EXPECT_EQ(upperAt[0][PFit_colUsePack(i, c.firstFixed)], c.usePackFixed ? 1.0 : 100.0) << c.lpP;
        // The second step fixes the other pack.
        EXPECT_EQ(lowerAt[1][other], c.secondValue) << c.lpP;
        EXPECT_EQ(upperAt[1][other], c.secondValue) << c.lpP;
    }

    // The LP after the first step is no better than the incumbent: the
    // heuristic ends there and the node is put back.
    FakeNode node(i->nCols);
    node.node = 0;
    for (int j = 0; j < i->nCols; ++j) node.upper[j] = 100;
    node.lp[PFit_colNO(i, 0)] = 0.4;
    node.lp[PFit_colNO(i, 1)] = 0.9;
    node.obj[PFit_colNO(i, 1)] = 5.0;
    node.incumbent = 5.0;
    node.onSolve = [](FakeNode &n) {
        for (size_t j = 0; j < n.lp.size(); ++j) n.lp[j] = std::fmin(std::fmax(n.lp[j], n.lower[j]), n.upper[j]);
    };
    int found = -1, flag = 0;
    double incumbent = 0;
    std::vector<double> x(i->nCols, 0.0);
    ASSERT_EQ(PFit_HeurCallback_ou(w.milp, i, &found, &incumbent, x.data(), &flag), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(node.solves, 2); // the fixing step's and the closing one
    EXPECT_EQ(node.upper[PFit_colNO(i, 1)], 100);
    EXPECT_EQ(node.lower[PFit_colUsePack(i, 1)], 0);
}
