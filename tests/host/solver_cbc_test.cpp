// The MILP solver extension on CBC, reached as the module reaches it: through
// the wrappers of src/host/host.h and the kernel's solver record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "CoinError.hpp"
#include "base.h"
#include "host/host.h"
#include "solver_cbc.h"
#include "test_host.h"

namespace zdl::test {
namespace {

// A small MILP built column by column and row by row, loaded row-wise.
struct Problem {
    std::vector<double> obj, lower, upper;
    std::string col_type;
    std::string row_type;
    std::vector<double> rhs, range;
    std::vector<int> starts, lengths, index;
    std::vector<double> value;

    int col(double cost, double lo, double up, char type)
    {
        obj.push_back(cost);
        lower.push_back(lo);
        upper.push_back(up);
        col_type.push_back(type);
        return static_cast<int>(obj.size()) - 1;
    }
    void row(char type, double r, double rng, const std::vector<std::pair<int, double>> &entries)
    {
        row_type.push_back(type);
        rhs.push_back(r);
        range.push_back(rng);
        starts.push_back(static_cast<int>(index.size()));
        lengths.push_back(static_cast<int>(entries.size()));
        for (const auto &[c, v] : entries) {
            index.push_back(c);
            value.push_back(v);
        }
    }
    int cols() const { return static_cast<int>(obj.size()); }
    int rows() const { return static_cast<int>(rhs.size()); }
    int load(zdl_milp *m, const char *const *col_names = nullptr, const char *const *row_names = nullptr) const
    {
        return milp_loadProblem(m, cols(), rows(), static_cast<int64_t>(index.size()), 1, obj.data(),
                                col_type.data(), lower.data(), upper.data(), row_type.data(), rhs.data(),
                                range.data(), starts.data(), lengths.data(), index.data(), value.data(), col_names,
                                row_names, col_names || row_names ? 200 : 0);
    }
};

// Binaries x_0..x_{n-1} with sum 2 x_i + y = n (n odd): only y = 1 gives an
// integer point, at cost 100 (plus cost_x per x), while the relaxation sits at
// y = 0. Without cuts the search cannot prove y = 1 best, so node and time
// limits end it with a solution once one is known. Without y (with_y false)
// the row has no integer point at all and no limit ever sees a solution.
Problem parity(int n, bool with_y, double cost_x = 0.0)
{
    Problem p;
    std::vector<std::pair<int, double>> e;
    for (int i = 0; i < n; ++i) e.emplace_back(p.col(cost_x, 0, 1, 'B'), 2.0);
    if (with_y) e.emplace_back(p.col(100.0, 0, 1, 'I'), 1.0);
    p.row('E', n, 0, e);
    return p;
}

// The parity problem's integer point: y = 1 and (n - 1) / 2 of the x at 1.
std::vector<double> parity_point(int n)
{
    std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 0; i < (n - 1) / 2; ++i) x[i] = 1.0;
    x[n] = 1.0;
    return x;
}

// max 5a + 4b + 3c (as min of the negative) under three knapsack rows: the
// optimum is a = 2, c = 1 at -13.
Problem knapsack()
{
    Problem p;
    int a = p.col(-5, 0, DBL_MAX, 'I'), b = p.col(-4, 0, DBL_MAX, 'I'), c = p.col(-3, 0, DBL_MAX, 'I');
    p.row('L', 5, 0, {{a, 2}, {b, 3}, {c, 1}});
    p.row('L', 11, 0, {{a, 4}, {b, 1}, {c, 2}});
    p.row('L', 8, 0, {{a, 3}, {b, 4}, {c, 2}});
    return p;
}

struct Result {
    int status = -1;
    int solutions = -1;
    double objective = 0, rel_gap = 0, abs_gap = 0, time = 0;
    std::vector<double> x;
};

// The tests' own random stream, so that a generated problem is the same on
// every machine.
struct TestRandom {
    unsigned seed;
    unsigned next()
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    }
};

// Up to k entries of a row: columns first + [0, n) without repeats, in
// column order, with coefficients from 1 to max_coef.
std::vector<std::pair<int, double>> random_entries(TestRandom &rng, int k, int n, int first, int max_coef)
{
    std::vector<std::pair<int, double>> e;
    for (int i = 0; i < k; ++i) e.emplace_back(first + static_cast<int>(rng.next() % n), 1.0 + rng.next() % max_coef);
    std::sort(e.begin(), e.end());
    e.erase(std::unique(e.begin(), e.end(), [](const auto &a, const auto &b) { return a.first == b.first; }), e.end());
    return e;
}

// A solver instance with the search kept plain: no cuts and no CBC heuristics
// unless a test turns them on, so that the limits decide how a search ends.
class SolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int r = -1;
        milp = milp_createInstance("test", &r);
        ASSERT_EQ(r, 0);
        ASSERT_NE(milp, nullptr);
    }
    void TearDown() override
    {
        if (milp) EXPECT_EQ(milp_freeInstance(milp), 0);
    }
    void plain()
    {
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, 0), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_HEUR_LEVEL, 0), 0);
    }
    Result solve()
    {
        Result res;
        EXPECT_EQ(milp_solve(milp), 0);
        EXPECT_EQ(milp_getIntInfo(milp, ZDL_MILP_INFO_STATUS, &res.status), 0);
        EXPECT_EQ(milp_getIntInfo(milp, ZDL_MILP_INFO_SOLUTIONS, &res.solutions), 0);
        EXPECT_EQ(milp_getDblInfo(milp, ZDL_MILP_INFO_OBJECTIVE, &res.objective), 0);
        EXPECT_EQ(milp_getDblInfo(milp, ZDL_MILP_INFO_REL_GAP, &res.rel_gap), 0);
        EXPECT_EQ(milp_getDblInfo(milp, ZDL_MILP_INFO_ABS_GAP, &res.abs_gap), 0);
        double root = 0, search = 0;
        EXPECT_EQ(milp_getDblInfo(milp, ZDL_MILP_INFO_ROOT_TIME, &root), 0);
        EXPECT_EQ(milp_getDblInfo(milp, ZDL_MILP_INFO_SEARCH_TIME, &search), 0);
        res.time = root + search;
        int n = n_cols;
        res.x.assign(static_cast<size_t>(n), -1.0);
        EXPECT_EQ(milp_getSolution(milp, ZDL_MILP_SOLUTION_PRIMAL, n, res.x.data(), 0), 0);
        return res;
    }
    int load(const Problem &p)
    {
        n_cols = p.cols();
        return p.load(milp);
    }
    // The plan is one of the loaded problem (its rows, bounds and
    // integrality) at the objective the solve reports.
    void expect_loaded_plan(const Problem &p, const Result &r, double tolerance)
    {
        int accepted = 0;
        ASSERT_EQ(milp_checkCandidate(milp, r.x.data(), 1, 1, 0, &accepted), 0);
        EXPECT_EQ(accepted, 1);
        double value = 0.0;
        for (int j = 0; j < p.cols(); ++j) value += p.obj[j] * r.x[j];
        EXPECT_NEAR(value, r.objective, tolerance);
    }

    TestHost host;
    zdl_milp *milp = nullptr;
    int n_cols = 0;
};

TEST_F(SolverTest, FindsTheOptimumWithEveryCutAndHeuristicLevel)
{
    // Levels -1 (automatic) to the highest of each: the optimum does not depend on them.
    const int levels[][2] = {{-1, -1}, {0, 0}, {1, 1}, {2, 3}};
    for (const auto &lv : levels) {
        SCOPED_TRACE(testing::Message() << "cuts " << lv[0] << " heuristics " << lv[1]);
        ASSERT_EQ(load(knapsack()), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, lv[0]), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_HEUR_LEVEL, lv[1]), 0);
        Result r = solve();
        EXPECT_EQ(r.status, ZDL_MILP_OPTIMAL);
        EXPECT_GE(r.solutions, 1);
        EXPECT_NEAR(r.objective, -13.0, 1e-9);
        EXPECT_NEAR(r.x[0], 2.0, 1e-9);
        EXPECT_NEAR(r.x[1], 0.0, 1e-9);
        EXPECT_NEAR(r.x[2], 1.0, 1e-9);
        EXPECT_NEAR(r.abs_gap, 0.0, 1e-6);
    }
}

TEST_F(SolverTest, RowTypesAndRangesKeepTheirMeaning)
{
    // One integer column x in [0, 10] and one row over it; sense +1 minimises x, -1 maximises.
    struct Case {
        char type;
        double rhs, range;
        double cost;
        int status;
        double x;
    } cases[] = {
        {'E', 4, 0, 1, ZDL_MILP_OPTIMAL, 4},
        {'G', 2.5, 0, 1, ZDL_MILP_OPTIMAL, 3},
        {'L', 7.5, 0, -1, ZDL_MILP_OPTIMAL, 7},
        {'R', 7, 4, 1, ZDL_MILP_OPTIMAL, 3},    // min 3, max 7
        {'R', 7, 4, -1, ZDL_MILP_OPTIMAL, 7},
        {'R', 3, -2, 1, ZDL_MILP_INFEASIBLE, 0}, // min 5, max 3: no point
        {'E', 2.5, 0, 1, ZDL_MILP_INFEASIBLE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.rhs << " " << c.range << " cost " << c.cost);
        Problem p;
        int x = p.col(c.cost, 0, 10, 'I');
        p.row(c.type, c.rhs, c.range, {{x, 1.0}});
        ASSERT_EQ(load(p), 0);
        Result r = solve();
        EXPECT_EQ(r.status, c.status);
        if (c.status == ZDL_MILP_OPTIMAL) {
            EXPECT_EQ(r.solutions, 1);
            EXPECT_NEAR(r.x[0], c.x, 1e-9);
        } else {
            // No solution: never a count above 0, never a finite objective.
            EXPECT_EQ(r.solutions, 0);
            EXPECT_EQ(r.objective, DBL_MAX);
            EXPECT_EQ(r.rel_gap, DBL_MAX);
        }
    }
}

TEST_F(SolverTest, UnboundedRelaxationIsNoSolution)
{
    Problem p;
    int x = p.col(-1, 0, DBL_MAX, 'I');
    p.row('G', 1, 0, {{x, 1.0}});
    ASSERT_EQ(load(p), 0);
    Result r = solve();
    EXPECT_EQ(r.status, ZDL_MILP_UNBOUNDED);
    EXPECT_EQ(r.solutions, 0);
}

TEST_F(SolverTest, NodeAndTimeLimitsWithAndWithoutASolution)
{
    struct Case {
        const char *what;
        bool with_y;
        bool start;     // offer the integer point as a start
        int nodes;      // -1: no node limit
        double seconds; // -1: no time limit
        int status;
    } cases[] = {
        {"nodes, no integer point", false, false, 50, -1, ZDL_MILP_LIMIT_NO_SOLUTION},
        {"nodes, a point found", true, false, 200, -1, ZDL_MILP_NODE_LIMIT},
        {"time, no integer point", false, false, -1, 0.3, ZDL_MILP_LIMIT_NO_SOLUTION},
        // The point comes as a start: how far the search gets in the time
        // depends on the machine.
        {"time, a point known", true, true, -1, 0.3, ZDL_MILP_TIME_LIMIT},
    };
    std::vector<double> start = parity_point(61);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(parity(61, c.with_y)), 0);
        plain();
        if (c.nodes >= 0) ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, c.nodes), 0);
        ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_TIME_LIMIT, c.seconds), 0);
        if (c.start) ASSERT_EQ(milp_setWarmStart(milp, 62, start.data()), 0);
        Result r = solve();
        EXPECT_EQ(r.status, c.status);
        if (c.with_y) {
            EXPECT_GE(r.solutions, 1);
            EXPECT_NEAR(r.objective, 100.0, 1e-9);
            EXPECT_NEAR(r.x[61], 1.0, 1e-9);
        } else {
            EXPECT_EQ(r.solutions, 0);
        }
        if (c.seconds > 0) EXPECT_LT(r.time, c.seconds + 1.0);
        // Reset the limits for the next case.
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 2147483647), 0);
    }
}

TEST(SolverStatus, EachEndingOfTheSearchHasItsStatus)
{
    using host::SearchEnd;
    struct Case {
        const char *what;
        SearchEnd end;
        int status;
    } cases[] = {
        {"searched through", {.primary = 0, .has_plan = true}, ZDL_MILP_OPTIMAL},
        {"searched through, no plan", {.primary = 0}, ZDL_MILP_INFEASIBLE},
        {"relaxation unbounded", {.primary = 0, .secondary = 7}, ZDL_MILP_UNBOUNDED},
        {"gap", {.primary = 1, .secondary = 2, .has_plan = true}, ZDL_MILP_OPTIMAL},
        {"nodes", {.primary = 1, .secondary = 3, .has_plan = true}, ZDL_MILP_NODE_LIMIT},
        {"nodes, no plan", {.primary = 1, .secondary = 3}, ZDL_MILP_LIMIT_NO_SOLUTION},
        {"time", {.primary = 1, .secondary = 4, .has_plan = true, .time_limited = true}, ZDL_MILP_TIME_LIMIT},
        {"solutions", {.primary = 1, .secondary = 6, .has_plan = true}, ZDL_MILP_SOLUTION_LIMIT},
        // CBC's clock marks an event; nobody else asked for one.
        {"clock as an event", {.primary = 1, .secondary = 5, .has_plan = true, .time_limited = true},
         ZDL_MILP_TIME_LIMIT},
        {"clock as an event, no plan", {.primary = 1, .secondary = 5, .time_limited = true},
         ZDL_MILP_LIMIT_NO_SOLUTION},
        {"event status", {.primary = 5, .secondary = 5, .has_plan = true, .time_limited = true}, ZDL_MILP_TIME_LIMIT},
        {"event without a time limit", {.primary = 1, .secondary = 5, .has_plan = true}, ZDL_MILP_STOPPED},
        {"stop asked for", {.primary = 1, .secondary = 5, .has_plan = true, .stop_requested = true, .time_limited = true},
         ZDL_MILP_STOPPED},
        {"stop asked for, no plan", {.primary = 1, .secondary = 5, .stop_requested = true, .time_limited = true},
         ZDL_MILP_STOPPED_NO_SOLUTION},
        {"target", {.primary = 1, .secondary = 5, .has_plan = true, .target_hit = true, .time_limited = true},
         ZDL_MILP_STOPPED},
        {"root LP cut short", {.primary = 0, .has_plan = true, .time_limited = true, .root_stopped = true},
         ZDL_MILP_TIME_LIMIT},
        {"numerical trouble", {.primary = 2, .has_plan = true}, ZDL_MILP_ABANDONED},
        {"numerical trouble, no plan", {.primary = 2}, ZDL_MILP_FAILED},
        // CBC had a plan that did not come back to the loaded problem.
        {"plan lost, another kept", {.primary = 0, .has_plan = true, .plan_lost = true}, ZDL_MILP_OPTIMAL},
        {"plan lost, none kept", {.primary = 0, .plan_lost = true}, ZDL_MILP_FAILED},
        {"plan lost at a limit", {.primary = 1, .secondary = 3, .plan_lost = true}, ZDL_MILP_FAILED},
        {"plan lost, stop asked for", {.primary = 1, .secondary = 5, .plan_lost = true, .stop_requested = true},
         ZDL_MILP_STOPPED_NO_SOLUTION},
    };
    for (const Case &c : cases) EXPECT_EQ(host::search_status(c.end), c.status) << c.what;
}

TEST(SolverStatus, OnlyExhaustedMemoryIsOutOfMemoryAndEveryOtherExceptionIsNamed)
{
    struct Case {
        std::exception_ptr e;
        bool out_of_memory;
        std::string what;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), true, "std::bad_alloc"},
        // A size computed wrong, not memory that ran out.
        {std::make_exception_ptr(std::bad_array_new_length()), false, "std::bad_array_new_length"},
        {std::make_exception_ptr(CoinError("no such column", "setColName", "OsiClpSolverInterface")), false,
         "CoinError in OsiClpSolverInterface::setColName: no such column"},
        {std::make_exception_ptr(std::runtime_error("bad basis")), false, "std::runtime_error: bad basis"},
        {std::make_exception_ptr(7), false, "an exception of unknown type"},
    };
    for (const Case &c : cases) {
        host::SolverException f = host::solver_exception(c.e);
        EXPECT_EQ(f.out_of_memory, c.out_of_memory) << c.what;
        EXPECT_EQ(f.what, c.what);
    }
}

TEST_F(SolverTest, TimeLimitCapsTheRootLP)
{
    // A covering problem whose root LP alone takes far longer than the limit.
    Problem p;
    const int n = 3000, m = 3000;
    TestRandom rng{12345};
    for (int j = 0; j < n; ++j) p.col(1.0 + rng.next() % 100, 0, 10, 'I');
    for (int i = 0; i < m; ++i) {
        std::vector<std::pair<int, double>> e = random_entries(rng, 20, n, 0, 50);
        p.row('G', 100.0 + rng.next() % 200, 0, e);
    }
    ASSERT_EQ(load(p), 0);
    plain();
    ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_TIME_LIMIT, 0.05), 0);
    Result r = solve();
    EXPECT_EQ(r.status, ZDL_MILP_LIMIT_NO_SOLUTION);
    EXPECT_EQ(r.solutions, 0);
    EXPECT_LT(r.time, 1.05);
}

TEST_F(SolverTest, RelativeGapGivesBackTheBoundExactly)
{
    // Every x costs 1: the root bound is 15.5 + 0 and the point costs 115.
    ASSERT_EQ(load(parity(31, true, 1.0)), 0);
    plain();
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 30), 0);
    std::vector<double> start = parity_point(31);
    ASSERT_EQ(milp_setWarmStart(milp, 32, start.data()), 0);
    Result r = solve();
    ASSERT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
    EXPECT_NEAR(r.objective, 115.0, 1e-9);
    double g = r.rel_gap;
    double bound = (r.objective - 1e-10 * g) / (1.0 + g);
    EXPECT_GE(bound, 15.5 - 1e-6);
    EXPECT_LE(bound, r.objective);
    EXPECT_NEAR(r.objective - bound, r.abs_gap, 1e-9 * (1.0 + r.abs_gap));
}

TEST_F(SolverTest, TargetStopsAtTheFirstSolutionAtOrBelowIt)
{
    struct Case {
        double target;
        int status;
    } cases[] = {{150.0, ZDL_MILP_STOPPED}, {100.0, ZDL_MILP_STOPPED}, {99.0, ZDL_MILP_NODE_LIMIT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(load(parity(41, true)), 0);
        plain();
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 300), 0);
        ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_TARGET, c.target), 0);
        Result r = solve();
        EXPECT_EQ(r.status, c.status);
        EXPECT_NEAR(r.objective, 100.0, 1e-9);
    }
    // The statement's "no target" is the lowest double: it never stops a search.
    ASSERT_EQ(load(knapsack()), 0);
    ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_TARGET, -DBL_MAX), 0);
    EXPECT_EQ(solve().status, ZDL_MILP_OPTIMAL);
}

TEST_F(SolverTest, CutoffOnlyWhenFinite)
{
    struct Case {
        double cutoff;
        int status;
    } cases[] = {{DBL_MAX, ZDL_MILP_OPTIMAL}, {-12.0, ZDL_MILP_OPTIMAL}, {-14.0, ZDL_MILP_INFEASIBLE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cutoff);
        ASSERT_EQ(load(knapsack()), 0);
        ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_CUTOFF, c.cutoff), 0);
        Result r = solve();
        EXPECT_EQ(r.status, c.status);
        if (c.status == ZDL_MILP_OPTIMAL) EXPECT_NEAR(r.objective, -13.0, 1e-9);
    }
}

TEST_F(SolverTest, WarmStartIsCheckedBeforeItIsOffered)
{
    std::vector<double> good = parity_point(41);
    std::vector<double> fractional(42, 0.5);  // meets the row, but not integral
    fractional[41] = 0.0;
    std::vector<double> off_row = good;  // integral, but the row is not met
    off_row[0] = 0.0;
    std::vector<double> off_bounds = good;
    off_bounds[1] = 2.0;
    off_bounds[0] = 0.0;
    struct Case {
        const char *what;
        const std::vector<double> *start;
        bool used;
    } cases[] = {
        {"a feasible point", &good, true},
        {"fractional", &fractional, false},
        {"off a row", &off_row, false},
        {"off a bound", &off_bounds, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.clear_log();
        ASSERT_EQ(load(parity(41, true)), 0);
        plain();
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
        ASSERT_EQ(milp_setWarmStart(milp, 42, c.start->data()), 0);
        Result r = solve();
        if (c.used) {
            // The start stays best: CBC counts 0 solutions, the instance 1.
            EXPECT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
            EXPECT_EQ(r.solutions, 1);
            EXPECT_NEAR(r.objective, 100.0, 1e-9);
            EXPECT_EQ(r.x, good);
            EXPECT_FALSE(host.logged("is not used"));
        } else {
            EXPECT_EQ(r.status, ZDL_MILP_LIMIT_NO_SOLUTION);
            EXPECT_EQ(r.solutions, 0);
            EXPECT_TRUE(host.logged("The start solution offered to MILP instance test is not used"));
        }
    }
    EXPECT_EQ(milp_setWarmStart(milp, 41, good.data()), ZDL_MILP_ERR_ARGUMENT);
}

TEST_F(SolverTest, AStartTheSearchDoesNotCountLeavesEveryHeuristicSetWorking)
{
    // A start is a best solution that CBC's count of solutions leaves out.
    // With only the start known at the root, the aggressive set's DINS once
    // threw std::bad_array_new_length, which ended the solve as "out of
    // memory". Every level, with and without cuts, keeps the start or finds
    // better, and nothing fails.
    std::vector<double> start = parity_point(41);
    for (int cuts : {0, -1})
        for (int heuristics : {-1, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "cuts " << cuts << " heuristics " << heuristics);
            host.clear_log();
            ASSERT_EQ(load(parity(41, true)), 0);
            ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, cuts), 0);
            ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_HEUR_LEVEL, heuristics), 0);
            ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
            ASSERT_EQ(milp_setWarmStart(milp, 42, start.data()), 0);
            Result r = solve();
            EXPECT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
            EXPECT_NEAR(r.objective, 100.0, 1e-9);
            EXPECT_FALSE(host.logged("failed during the solve")) << host.log().back();
        }
}

TEST_F(SolverTest, APlanTheSearchCannotBringBackGivesWayToTheCheckedPlanAndIsLogged)
{
    // With the integrality tolerance at its largest, a start of y = 0.34 per
    // column meets every row 3 y >= 1 and counts as integral, so it is kept
    // and the search takes it as its own. At its integer values (0) the rows
    // fail and the LP of the rest has no solution: the search's plan does
    // not come back, the log says so, and the plan checked against the
    // loaded problem is the result.
    Problem p;
    for (int k = 0; k < 3; ++k) p.row('G', 1.0, 0, {{p.col(1.0, 0, 10, 'I'), 3.0}});
    std::vector<double> start(3, 0.34);
    host.clear_log();
    ASSERT_EQ(load(p), 0);
    plain();
    ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_INT_TOL, 1.0), 0);
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
    ASSERT_EQ(milp_setWarmStart(milp, 3, start.data()), 0);
    Result r = solve();
    EXPECT_GE(r.solutions, 1);
    EXPECT_NEAR(r.objective, 1.02, 1e-9);
    EXPECT_EQ(r.x, start);
    EXPECT_TRUE(host.logged("The best plan that the search of MILP instance test found does not come back to the "
                            "problem as loaded (the loaded problem has no optimal LP at its integer values); the best "
                            "plan checked against that problem, at objective 1.02, is used instead."))
        << (host.log().empty() ? "" : host.log().back());
}

TEST_F(SolverTest, OptimalWarmStartThatStaysBestCountsAsOneSolution)
{
    ASSERT_EQ(load(knapsack()), 0);
    const double start[] = {2, 0, 1};
    ASSERT_EQ(milp_setWarmStart(milp, 3, start), 0);
    Result r = solve();
    EXPECT_EQ(r.status, ZDL_MILP_OPTIMAL);
    EXPECT_EQ(r.solutions, 1);
    EXPECT_NEAR(r.objective, -13.0, 1e-9);
}

TEST_F(SolverTest, ParametersOfTheCallerAreAcceptedAndUnknownOnesRefused)
{
    ASSERT_EQ(load(knapsack()), 0);
    // Every setting the pack-fit solve passes, in its order.
    const std::pair<int, int> ints[] = {{100550, -1}, {190, 0}, {100, 0},   {100001, 888}, {100340, -2},
                                        {3190, 2147483647},      {3200, 2147483647},        {150, 100},
                                        {140, 3},     {3030, -1}, {3110, 0}, {3170, -1},    {100550, 0},
                                        {3240, 1},    {3220, 0},  {3300, 0}, {3250, 0}};
    for (const auto &[id, v] : ints) EXPECT_EQ(milp_setIntParam(milp, id, v), 0) << id;
    const std::pair<int, double> dbls[] = {{120, -1.0},       {3125, DBL_MAX}, {3290, -DBL_MAX},
                                           {3020, 0.0001},    {3260, 0.05},    {3180, 0.00001}};
    for (const auto &[id, v] : dbls) EXPECT_EQ(milp_setDblParam(milp, id, v), 0) << id;
    EXPECT_EQ(host::MilpInstance::from(milp)->int_params().at(100001), 888);

    EXPECT_EQ(milp_setIntParam(milp, 4242, 1), ZDL_MILP_ERR_UNKNOWN_ID);
    EXPECT_EQ(milp_setDblParam(milp, 4242, 1.0), ZDL_MILP_ERR_UNKNOWN_ID);
    EXPECT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, -1), ZDL_MILP_ERR_ARGUMENT);
    EXPECT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_SOLUTION_LIMIT, 0), ZDL_MILP_ERR_ARGUMENT);
    int v = 0;
    double d = 0;
    EXPECT_EQ(milp_getIntInfo(milp, 4242, &v), ZDL_MILP_ERR_UNKNOWN_ID);
    EXPECT_EQ(milp_getDblInfo(milp, 4242, &d), ZDL_MILP_ERR_UNKNOWN_ID);

    // With the caller's settings the knapsack still solves to its optimum.
    Result r = solve();
    EXPECT_EQ(r.status, ZDL_MILP_OPTIMAL);
    EXPECT_NEAR(r.objective, -13.0, 1e-9);
}

TEST_F(SolverTest, LoadRefusesBadInputAndReplacesTheProblem)
{
    Problem p = knapsack();
    p.index[1] = 3;  // a column that does not exist
    EXPECT_EQ(load(p), ZDL_MILP_ERR_ARGUMENT);
    // Nothing loaded yet: solving is refused and reports no solution.
    EXPECT_EQ(milp_solve(milp), ZDL_MILP_ERR_STATE);
    int status = 0;
    EXPECT_EQ(milp_getIntInfo(milp, ZDL_MILP_INFO_STATUS, &status), 0);
    EXPECT_EQ(status, ZDL_MILP_NOT_SOLVED);

    // Names cut to the given width; then a second problem on the same instance.
    Problem k = knapsack();
    const char *cols[] = {"a(1,2)", "b", "c"};
    const char *rows[] = {"r1", "r2", "r3", "objective"};
    n_cols = 3;
    ASSERT_EQ(k.load(milp, cols, rows), 0);
    EXPECT_NEAR(solve().objective, -13.0, 1e-9);
    Problem one;
    int x = one.col(1, 0, 10, 'I');
    one.row('G', 4.2, 0, {{x, 1}});
    ASSERT_EQ(load(one), 0);
    Result r = solve();
    EXPECT_EQ(r.status, ZDL_MILP_OPTIMAL);
    EXPECT_NEAR(r.objective, 5.0, 1e-9);
}

// The engine stops the whole process on a cost of 1e25 or more and on a
// lower bound it cannot reach beyond 1e100: such a problem is refused before
// it reaches the engine, the refusal says what, and the problem loaded
// before stays. Bounds from 1e27 up (down for lower bounds) mean none.
TEST_F(SolverTest, ValuesBeyondTheEnginesRangeAreRefusedAndHugeBoundsMeanNone)
{
    ASSERT_EQ(load(knapsack()), 0);
    // a, b, c of the knapsack: one change each, what it is refused as.
    struct Refused {
        const char *what;
        void (*change)(Problem &);
    } refused[] = {
        {"objective coefficient of column 0", [](Problem &p) { p.obj[0] = -1e30; }},
        {"objective coefficient of column 2", [](Problem &p) { p.obj[2] = 1e25; }},
        {"a coefficient of row 1", [](Problem &p) { p.value[4] = 2.5e25; }},
        {"lower bound of column 1", [](Problem &p) { p.lower[1] = 1e27; }},
        {"lower bound of column 0", [](Problem &p) { p.lower[0] = 1e300; }},
        {"upper bound of column 2", [](Problem &p) { p.upper[2] = -1e30; }},
        {"right-hand side of row 0", [](Problem &p) { p.row_type[0] = 'E', p.rhs[0] = 1e300; }},
        {"right-hand side of row 1", [](Problem &p) { p.row_type[1] = 'G', p.rhs[1] = 1e27; }},
        {"right-hand side of row 2", [](Problem &p) { p.rhs[2] = -1e28; }},
        {"right-hand side of row 0", [](Problem &p) { p.row_type[0] = 'R', p.rhs[0] = 2e27, p.range[0] = 1e26; }},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.what);
        Problem p = knapsack();
        c.change(p);
        host.clear_log();
        EXPECT_EQ(load(p), ZDL_MILP_ERR_RANGE);
        EXPECT_TRUE(host.logged(c.what)) << testing::PrintToString(host.log());
        EXPECT_TRUE(host.logged("is refused and not solved")) << testing::PrintToString(host.log());
    }
    n_cols = 3;
    EXPECT_NEAR(solve().objective, -13.0, 1e-9);

    // No bound at all, however it is written: the knapsack's optimum again,
    // and a candidate far out is inside the bounds.
    const double none[] = {1e27, 1e300, DBL_MAX, std::numeric_limits<double>::infinity()};
    for (double big : none) {
        SCOPED_TRACE(big);
        Problem p = knapsack();
        p.upper = {big, big, big};
        p.lower[2] = -big;
        p.row('L', big, 0, {{0, 1}, {1, 1}});
        p.row('G', -big, 0, {{2, 1}});
        p.row('R', 9, big, {{0, 1}});
        ASSERT_EQ(load(p), 0);
        EXPECT_NEAR(solve().objective, -13.0, 1e-9);
        const double far[] = {0, 0, -1e20};
        int accepted = 0;
        EXPECT_EQ(milp_checkCandidate(milp, far, 1, 1, 0, &accepted), 0);
        EXPECT_EQ(accepted, 1);
    }
}

// The statement takes integrality tolerances up to 1; CBC only below one
// half. Above it every value counts as integral, which the largest tolerance
// CBC takes gives as well.
TEST_F(SolverTest, IntegralityTolerancesUpToOneAreTaken)
{
    for (double tol : {0.0, 0.00001, 0.4999, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(tol);
        ASSERT_EQ(load(knapsack()), 0);
        EXPECT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_INT_TOL, tol), 0);
        Result r = solve();
        EXPECT_GE(r.solutions, 1);
        EXPECT_LE(r.objective, -13.0 + 1e-9);
    }
    const double wide[] = {1.4, 0, 1.4};
    int accepted = 0;
    EXPECT_EQ(milp_checkCandidate(milp, wide, 1, 1, 0, &accepted), 0);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_INT_TOL, -0.1), ZDL_MILP_ERR_ARGUMENT);
}

TEST_F(SolverTest, NodeOperationsOnlyDuringTheCallback)
{
    ASSERT_EQ(load(knapsack()), 0);
    int n = 0;
    const double *a = nullptr;
    EXPECT_EQ(milp_getNodeNumber(milp, &n), ZDL_MILP_ERR_STATE);
    EXPECT_EQ(milp_getColLowerBounds(milp, &a), ZDL_MILP_ERR_STATE);
    EXPECT_EQ(milp_setColUpperBound(milp, 0, 1.0), ZDL_MILP_ERR_STATE);
    EXPECT_EQ(milp_solveNodeLP(milp, DBL_MAX), ZDL_MILP_ERR_STATE);
    // The candidate check needs no node: it holds against the loaded problem.
    const double good[] = {2, 0, 1}, bad[] = {2, 1, 1}, frac[] = {1.5, 0, 1};
    int accepted = -1;
    EXPECT_EQ(milp_checkCandidate(milp, good, 1, 1, 0, &accepted), 0);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(milp_checkCandidate(milp, bad, 1, 1, 0, &accepted), 0);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(milp_checkCandidate(milp, frac, 1, 1, 0, &accepted), 0);
    EXPECT_EQ(accepted, 0);
}

TEST_F(SolverTest, PrioritiesSurviveTheSwitchToPseudoCosts)
{
    ASSERT_EQ(load(parity(21, true)), 0);
    plain();
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 50), 0);
    // y (column 21) above x_0 above the rest; y goes up first, x_0 down.
    const int cols[] = {21, 0}, prio[] = {3, 1}, dirs[] = {1, -1};
    ASSERT_EQ(milp_setPriorities(milp, 2, cols, prio, dirs), 0);
    Result r = solve();
    ASSERT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
    const host::MilpInstance *in = host::MilpInstance::from(milp);
    int py = in->branch_priority(21), p0 = in->branch_priority(0), p5 = in->branch_priority(5);
    ASSERT_GT(py, 0);
    EXPECT_LT(py, p0);  // CBC branches first on the smaller value
    EXPECT_LT(p0, p5);
    EXPECT_EQ(in->branch_direction(21), 1);
    EXPECT_EQ(in->branch_direction(0), -1);
    EXPECT_EQ(in->branch_direction(5), 0);
    const int bad[] = {22};
    EXPECT_EQ(milp_setPriorities(milp, 1, bad, prio, dirs), ZDL_MILP_ERR_ARGUMENT);
}

// ---- the heuristic callback ----

// A scripted callback at the root of the parity problem: it fixes y and the
// x to the integer point, re-solves the node LP, reads the point, puts every
// bound and the LP state back, re-solves, and hands the point over.
struct Script {
    int n = 0;
    int calls = 0;
    int errors = 0;
    bool restored = false;
    bool same_solution_array = false;
    bool claim_bad_point = false;
    std::string failure;
};

int fail(Script *s, const std::string &what)
{
    s->failure = what;
    return 1;
}

int scripted(void *handle, void *context, int *found, double *incumbent, double *x, int *flag)
{
    auto *s = static_cast<Script *>(context);
    auto *m = static_cast<zdl_milp *>(handle);
    *found = 0;
    *flag = 1;
    if (s->calls++ > 0) return 0;
    int node = -1, n = 0, rows = 0, status = 0;
    if (milp_getNodeNumber(m, &node) || node != 0) return fail(s, "node number");
    if (milp_getNumCols(m, &n) || n != s->n + 1 || milp_getNumRows(m, &rows) || rows < 1)
        return fail(s, "sizes");
    const double *lo = nullptr, *up = nullptr, *obj = nullptr, *lp = nullptr, *lp2 = nullptr;
    if (milp_getColLowerBounds(m, &lo) || milp_getColUpperBounds(m, &up) || milp_getObjCoefficients(m, &obj))
        return fail(s, "arrays");
    std::vector<double> saved_lo(lo, lo + n), saved_up(up, up + n);
    std::vector<unsigned char> cs(static_cast<size_t>(n)), rs(static_cast<size_t>(rows));
    if (milp_getLPState(m, cs.data(), rs.data())) return fail(s, "state");
    double before = 0;
    if (milp_getNodeLPObjective(m, &before) || milp_getNodeLPSolution(m, &lp)) return fail(s, "node LP");
    int nint = 0;
    const int *ints = nullptr;
    if (milp_getNumIntCols(m, &nint) || nint != n || milp_getIntCols(m, &nint, &ints) || ints[n - 1] != n - 1)
        return fail(s, "integer columns");

    std::vector<double> point = parity_point(s->n);
    for (int j = 0; j < n; ++j) {
        if (milp_setColLowerBound(m, j, point[j]) || milp_setColUpperBound(m, j, point[j])) return fail(s, "fix");
    }
    if (milp_solveNodeLP(m, DBL_MAX) || milp_postSolveNodeLP(m)) return fail(s, "solve");
    if (milp_getNodeLPStatus(m, &status) || status != ZDL_MILP_LP_OPTIMAL) return fail(s, "status");
    if (milp_getNodeLPSolution(m, &lp2)) return fail(s, "solution");
    s->same_solution_array = lp2 == lp;
    std::vector<double> found_point(lp2, lp2 + n);
    double value = 0;
    for (int j = 0; j < n; ++j) value += obj[j] * found_point[j];

    for (int j = 0; j < n; ++j) {
        if (milp_setColLowerBound(m, j, saved_lo[j]) || milp_setColUpperBound(m, j, saved_up[j]))
            return fail(s, "restore");
    }
    if (milp_setLPState(m, cs.data(), rs.data()) || milp_solveNodeLP(m, DBL_MAX)) return fail(s, "restore LP");
    double after = 0;
    milp_getColLowerBounds(m, &lo);
    milp_getColUpperBounds(m, &up);
    milp_getNodeLPObjective(m, &after);
    s->restored = std::vector<double>(lo, lo + n) == saved_lo && std::vector<double>(up, up + n) == saved_up &&
                  std::fabs(after - before) < 1e-9;

    if (s->claim_bad_point) found_point[0] = 1.0 - found_point[0];  // breaks the row
    if (value < *incumbent) {
        for (int j = 0; j < n; ++j) x[j] = found_point[j];
        *incumbent = value;
        *found = 1;
    }
    return 0;
}

TEST_F(SolverTest, ScriptedCallbackFixesResolvesRestoresAndHandsOverABetterPoint)
{
    for (bool bad : {false, true}) {
        SCOPED_TRACE(bad ? "a point off the row" : "a feasible point");
        Script s;
        s.n = 41;
        s.claim_bad_point = bad;
        ASSERT_EQ(load(parity(41, true)), 0);
        plain();
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
        ASSERT_EQ(milp_setHeuristicCallback(milp, scripted, &s), 0);
        Result r = solve();
        EXPECT_EQ(s.failure, "");
        EXPECT_GE(s.calls, 1);
        EXPECT_TRUE(s.restored);
        EXPECT_TRUE(s.same_solution_array);
        if (!bad) {
            // Only the callback can have found it: the root alone has no integer point.
            EXPECT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
            EXPECT_EQ(r.solutions, 1);
            EXPECT_NEAR(r.objective, 100.0, 1e-9);
            EXPECT_EQ(r.x, parity_point(41));
        } else {
            EXPECT_EQ(r.status, ZDL_MILP_LIMIT_NO_SOLUTION);
            EXPECT_EQ(r.solutions, 0);
        }
        ASSERT_EQ(milp_setHeuristicCallback(milp, nullptr, nullptr), 0);
    }
}

// A covering problem: min sum c_j x_j over integers 0 <= x_j <= 10 with
// rows sum a_ij x_j >= b_i; every column at its upper bound meets every row.
// Preprocessing has something to take away: a column fixed at 3 in the
// first row and a row that only bounds column 0.
Problem covering(int n, int m, unsigned seed)
{
    Problem p;
    int fixed = p.col(1.0, 3, 3, 'I');
    TestRandom rng{seed};
    for (int j = 0; j < n; ++j) p.col(1.0 + rng.next() % 20, 0, 10, 'I');
    for (int i = 0; i < m; ++i) {
        std::vector<std::pair<int, double>> e = random_entries(rng, 6, n, 1, 9);
        if (i == 0) e.emplace_back(fixed, 1.0);
        p.row('G', 10.0 + rng.next() % 40, 0, e);
    }
    p.row('G', 1.0, 0, {{1, 1.0}});
    return p;
}

// At its first call: what the callback sees of the problem, and a plan (every
// column at its upper bound) handed over. At every call: whether each
// column's bounds lie within those it was loaded with, lower below upper
// (a node only ever tightens them), and whether the node LP has a solution.
struct FirstLook {
    const Problem *loaded = nullptr;
    int calls = 0, cols = -1, rows = -1;
    bool bounds_inside = false;
    double offered = 0.0;
    std::vector<double> lower, upper;  // at the first call
    int outside_loaded = 0, lp_not_optimal = 0;
};

int first_look(void *handle, void *context, int *found, double *incumbent, double *x, int *flag)
{
    auto *f = static_cast<FirstLook *>(context);
    auto *m = static_cast<zdl_milp *>(handle);
    *found = 0;
    *flag = 1;
    const double *lo = nullptr, *up = nullptr, *obj = nullptr;
    int n = 0, status = 0;
    milp_getNumCols(m, &n);
    milp_getColLowerBounds(m, &lo);
    milp_getColUpperBounds(m, &up);
    milp_getNodeLPStatus(m, &status);
    if (status != ZDL_MILP_LP_OPTIMAL) ++f->lp_not_optimal;
    for (int j = 0; f->loaded && j < n && j < f->loaded->cols(); ++j)
        if (lo[j] > up[j] || lo[j] < f->loaded->lower[j] || up[j] > f->loaded->upper[j]) ++f->outside_loaded;
    if (f->calls++ > 0) return 0;
    f->cols = n;
    milp_getNumRows(m, &f->rows);
    milp_getObjCoefficients(m, &obj);
    f->lower.assign(lo, lo + n);
    f->upper.assign(up, up + n);
    f->bounds_inside = true;
    double value = 0.0;
    for (int j = 0; j < f->cols; ++j) {
        f->bounds_inside = f->bounds_inside && lo[j] >= 0.0 && up[j] <= 10.0;
        x[j] = up[j];
        value += obj[j] * up[j];
    }
    f->offered = value;
    if (value < *incumbent) {
        *incumbent = value;
        *found = 1;
    }
    return 0;
}

TEST_F(SolverTest, PreprocessedSearchShowsTheCallbackTheLoadedProblem)
{
    // With cuts on the search runs on CBC's preprocessed problem; the
    // callback still sees the loaded columns and rows, and the plan it hands
    // over in them is taken. The solution comes back in the loaded columns.
    // 200 columns and more: a problem the solver preprocesses.
    // Preprocessing takes out column 0 (fixed at 3), so every later column
    // moves in the search, and turns the rows that bound one column alone
    // (column 1 and every even column up to 40, from below) into bounds: the
    // view shows each on its own column where the search kept it.
    Problem p = covering(200, 60, 777);
    for (int j = 2; j <= 40; j += 2) p.row('G', 1.0, 0, {{j, 1.0}});
    ASSERT_EQ(load(p), 0);
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_HEUR_LEVEL, 0), 0);
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
    FirstLook f;
    f.loaded = &p;
    ASSERT_EQ(milp_setHeuristicCallback(milp, first_look, &f), 0);
    Result r = solve();
    const host::MilpInstance *in = host::MilpInstance::from(milp);
    EXPECT_TRUE(in->preprocessed());
    EXPECT_GE(f.calls, 1);
    EXPECT_EQ(f.cols, p.cols());
    EXPECT_EQ(f.rows, p.rows());
    EXPECT_TRUE(f.bounds_inside);
    EXPECT_EQ(f.outside_loaded, 0);
    EXPECT_EQ(f.lp_not_optimal, 0);
    ASSERT_EQ(f.lower.size(), static_cast<size_t>(p.cols()));
    EXPECT_EQ(f.lower[0], 3.0);
    EXPECT_EQ(f.upper[0], 3.0);
    EXPECT_EQ(in->search_column(0), -1);
    int kept_even = 0, kept_odd_at_zero = 0;
    for (int j = 1; j <= 40; ++j) {
        if (in->search_column(j) < 0) continue;
        if (j == 1 || j % 2 == 0) {
            EXPECT_GE(f.lower[j], 1.0) << "column " << j;
            kept_even += j % 2 == 0 ? 1 : 0;
        } else {
            kept_odd_at_zero += f.lower[j] == 0.0 ? 1 : 0;
        }
    }
    EXPECT_GE(kept_even, 10);
    EXPECT_GE(kept_odd_at_zero, 10);  // bounds from the rows, not from column to column
    ASSERT_GE(r.solutions, 1);
    EXPECT_LE(r.objective, f.offered + 1e-9);
    // The solution meets the loaded rows and bounds and is integral.
    expect_loaded_plan(p, r, 1e-9);

    // Without cuts nothing is preprocessed; the view is the search's own
    // node problem, with the same columns and rows.
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, 0), 0);
    FirstLook g;
    ASSERT_EQ(milp_setHeuristicCallback(milp, first_look, &g), 0);
    Result plain_root = solve();
    EXPECT_FALSE(in->preprocessed());
    EXPECT_EQ(g.cols, p.cols());
    EXPECT_EQ(g.rows, p.rows());
    EXPECT_GE(plain_root.solutions, 1);
    ASSERT_EQ(milp_setHeuristicCallback(milp, nullptr, nullptr), 0);
}

// Hands over the parity problem's integer point, then fails.
int hands_over_then_fails(void *, void *context, int *found, double *incumbent, double *x, int *flag)
{
    auto *calls = static_cast<int *>(context);
    *flag = 1;
    *found = 0;
    if ((*calls)++ > 0) return -1001;
    std::vector<double> point = parity_point(41);
    std::copy(point.begin(), point.end(), x);
    *incumbent = 100.0;
    *found = 1;
    return -1001;
}

TEST_F(SolverTest, APlanHandedOverIsKeptWhenTheCallbackThenFails)
{
    // Only the callback can find the parity point at the root; its code says
    // it failed, but the plan it wrote meets the problem.
    ASSERT_EQ(load(parity(41, true)), 0);
    plain();
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
    int calls = 0;
    ASSERT_EQ(milp_setHeuristicCallback(milp, hands_over_then_fails, &calls), 0);
    Result r = solve();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
    EXPECT_EQ(r.solutions, 1);
    EXPECT_NEAR(r.objective, 100.0, 1e-9);
    EXPECT_EQ(r.x, parity_point(41));
    EXPECT_TRUE(host.logged("returned code -1001 at node 0"));
    ASSERT_EQ(milp_setHeuristicCallback(milp, nullptr, nullptr), 0);
}

// A callback that fixes every column at 0 and never puts anything back.
int vandal(void *handle, void *context, int *found, double *, double *, int *flag)
{
    auto *m = static_cast<zdl_milp *>(handle);
    *found = 0;
    *flag = 1;
    ++*static_cast<int *>(context);
    int n = 0;
    milp_getNumCols(m, &n);
    for (int j = 0; j < n; ++j) milp_setColUpperBound(m, j, 0.0);
    return milp_solveNodeLP(m, DBL_MAX);
}

TEST_F(SolverTest, CallbackWorksOnACopyOfTheNodeProblem)
{
    // The same search with and without a callback that leaves the node
    // problem ruined: CBC's own search must not see the difference.
    Result plain_run, vandal_run;
    int calls = 0;
    for (bool with : {false, true}) {
        ASSERT_EQ(load(parity(31, true, 1.0)), 0);
        plain();
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 40), 0);
        ASSERT_EQ(milp_setHeuristicCallback(milp, with ? vandal : nullptr, &calls), 0);
        (with ? vandal_run : plain_run) = solve();
    }
    EXPECT_GT(calls, 2);  // called at more than the root
    EXPECT_EQ(vandal_run.status, plain_run.status);
    EXPECT_EQ(vandal_run.objective, plain_run.objective);
    EXPECT_EQ(vandal_run.abs_gap, plain_run.abs_gap);
    EXPECT_EQ(vandal_run.x, plain_run.x);
}

// A callback that offers nothing and records what it reads of each node problem.
struct Reads {
    int calls = 0;
    std::vector<std::vector<double>> seen;  // node, incumbent, rows, bounds, LP point
};

int reader(void *handle, void *context, int *found, double *incumbent, double *, int *flag)
{
    auto *r = static_cast<Reads *>(context);
    auto *m = static_cast<zdl_milp *>(handle);
    *found = 0;
    *flag = 1;
    ++r->calls;
    int node = 0, n = 0, rows = 0;
    const double *lo = nullptr, *up = nullptr, *x = nullptr;
    milp_getNodeNumber(m, &node);
    milp_getNumCols(m, &n);
    milp_getNumRows(m, &rows);
    milp_getColLowerBounds(m, &lo);
    milp_getColUpperBounds(m, &up);
    milp_getNodeLPSolution(m, &x);
    std::vector<double> v{static_cast<double>(node), *incumbent, static_cast<double>(rows)};
    v.insert(v.end(), lo, lo + n);
    v.insert(v.end(), up, up + n);
    v.insert(v.end(), x, x + n);
    r->seen.push_back(std::move(v));
    return 0;
}

TEST_F(SolverTest, CallbackIsNotRepeatedOnAnUnchangedNodeProblem)
{
    // CBC asks its heuristics again when a node is done although nothing
    // changed since the last cut pass; the callback then would read the same
    // problem and offer nothing again. The search is the same either way.
    Result without, with;
    Reads reads;
    for (bool on : {false, true}) {
        ASSERT_EQ(load(parity(31, true, 1.0)), 0);
        plain();
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 40), 0);
        ASSERT_EQ(milp_setHeuristicCallback(milp, on ? reader : nullptr, &reads), 0);
        (on ? with : without) = solve();
    }
    const host::MilpInstance *in = host::MilpInstance::from(milp);
    EXPECT_EQ(reads.calls, in->heuristic_calls());
    EXPECT_GT(reads.calls, 2);
    EXPECT_GT(in->heuristic_repeats(), 0);
    for (size_t i = 1; i < reads.seen.size(); ++i) EXPECT_NE(reads.seen[i], reads.seen[i - 1]) << "call " << i;
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.objective, without.objective);
    EXPECT_EQ(with.x, without.x);
}

// Callbacks that fail in the ways module code can.
enum class Failure { Code, Assertion, NoMemory, Stop };

struct Failing {
    Failure how;
    zdl_pool *pool = nullptr;
    int calls = 0;
    bool after_stop = false;  // set when control came back after the stop
};

int failing(void *, void *context, int *found, double *, double *, int *flag)
{
    auto *f = static_cast<Failing *>(context);
    *found = 0;
    *flag = 1;
    ++f->calls;
    switch (f->how) {
    case Failure::Code: return -1001;
    case Failure::Assertion: ZDL_ASSERT(f->calls < 0); break;
    case Failure::NoMemory: BASE_MALLOC(f->pool, 1ull << 40); break;
    case Failure::Stop: terminate_flg = 1; return ZDL_MILP_CALLBACK_STOP;
    }
    f->after_stop = true;
    return 0;
}

TEST_F(SolverTest, FailingCallbackNeverJumpsOverTheSolver)
{
    struct Case {
        Failure how;
        int status;         // with a start point that stays best
        bool ends_run;      // terminate_flg set: the run ends after the solve
        int rc_at_least;
    } cases[] = {
        {Failure::Code, ZDL_MILP_NODE_LIMIT, false, 0},
        {Failure::Assertion, ZDL_MILP_STOPPED, true, RC_FATAL},
        {Failure::NoMemory, ZDL_MILP_STOPPED, true, RC_NO_MEMORY},
        {Failure::Stop, ZDL_MILP_STOPPED, true, 0},
    };
    host.kernel().set_pool_limit(1 << 20);
    std::vector<double> start = parity_point(41);
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        TestHost::reset_module_globals();
        host.clear_log();
        Failing f{c.how, host.pool()};
        ASSERT_EQ(load(parity(41, true)), 0);
        plain();
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 20), 0);
        ASSERT_EQ(milp_setWarmStart(milp, 42, start.data()), 0);
        ASSERT_EQ(milp_setHeuristicCallback(milp, failing, &f), 0);
        Result r = solve();
        EXPECT_GE(f.calls, 1);
        EXPECT_FALSE(f.after_stop);
        EXPECT_EQ(host_in_solver_callback(), 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NEAR(r.objective, 100.0, 1e-9);
        EXPECT_EQ(terminate_flg, c.ends_run ? 1 : 0);
        EXPECT_GE(rc, c.rc_at_least);
        if (c.how == Failure::Code) {
            EXPECT_GT(f.calls, 1);  // the search went on and called again
            EXPECT_TRUE(host.logged("returned code -1001 at node"));
        } else {
            // Stopped at the first call: the search asked no more of it.
            EXPECT_EQ(f.calls, 1);
            // Outside the solve the fatal stop ends the run as usual.
            EXPECT_TRUE(host.run([] { terminate(); }));
            EXPECT_EQ(host.exit_code(), rc);
        }
    }
    // Without a start, a stop before any solution is a status the module treats as fatal.
    TestHost::reset_module_globals();
    Failing f{Failure::Assertion, nullptr};
    ASSERT_EQ(load(parity(41, true)), 0);
    plain();
    ASSERT_EQ(milp_setHeuristicCallback(milp, failing, &f), 0);
    Result r = solve();
    EXPECT_EQ(r.status, ZDL_MILP_STOPPED_NO_SOLUTION);
    EXPECT_EQ(r.solutions, 0);
    EXPECT_EQ(terminate_flg, 1);
    TestHost::reset_module_globals();
}

// The solver's log reaches the print object; a print function that fails
// like the callback above stops the search the same way.
struct Printer {
    std::vector<std::string> lines;
    bool fail = false;
};

int print_line(void *object, int, int, const char *text, int64_t length)
{
    auto *p = static_cast<Printer *>(object);
    p->lines.emplace_back(text, static_cast<size_t>(length));
    if (p->fail) ZDL_ASSERT(0);
    return 0;
}

TEST_F(SolverTest, PrintObjectReceivesTheLogAndMayStopTheRun)
{
    Printer p;
    ASSERT_EQ(milp_setPrintObject(milp, &p, print_line), 0);
    EXPECT_EQ(milp_getPrintObject(milp), &p);
    ASSERT_EQ(load(knapsack()), 0);
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_PRINT_LEVEL, 1), 0);
    EXPECT_EQ(solve().status, ZDL_MILP_OPTIMAL);
    EXPECT_FALSE(p.lines.empty());

    TestHost::reset_module_globals();
    p.fail = true;
    p.lines.clear();
    ASSERT_EQ(load(parity(41, true)), 0);
    plain();
    Result r = solve();
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_EQ(r.status, ZDL_MILP_STOPPED_NO_SOLUTION);
    TestHost::reset_module_globals();

    ASSERT_EQ(milp_setPrintObject(milp, nullptr, nullptr), 0);
    EXPECT_EQ(milp_getPrintObject(milp), nullptr);
}

// Stores' loose inners x_s (integer) cover fractional needs d_s, with over and
// under as continuous columns, and the DC opens whole outers y of 4 inners:
// sum x_s = 4 y. The LP has every x_s and y fractional; rounding them one by
// one almost never meets the outers row.
Problem outers(int stores)
{
    Problem p;
    int y = p.col(5.0, 0, 1000, 'I');
    std::vector<std::pair<int, double>> balance{{y, -4.0}};
    for (int s = 0; s < stores; ++s) {
        int x = p.col(0.1, 0, 20, 'I');
        int over = p.col(1.0, 0, DBL_MAX, 'C'), under = p.col(2.0, 0, DBL_MAX, 'C');
        double need = 1.3 + 0.37 * (s % 7);
        p.row('E', need, 0, {{x, 1.0}, {over, -1.0}, {under, 1.0}});
        balance.emplace_back(x, 1.0);
    }
    p.row('E', 0.0, 0, balance);
    return p;
}

TEST_F(SolverTest, FixAndSolveFindsAPlanAtTheRootOfTiedColumns)
{
    // Basic heuristics, no cuts and no nodes: the plan comes from the root's
    // heuristics, and fix-and-solve is the one that finds it.
    Printer p;
    ASSERT_EQ(milp_setPrintObject(milp, &p, print_line), 0);
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_PRINT_LEVEL, 3), 0);
    for (int level : {1, -1}) {
        SCOPED_TRACE(level);
        p.lines.clear();
        ASSERT_EQ(load(outers(80)), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, 0), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_HEUR_LEVEL, level), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
        Result r = solve();
        EXPECT_EQ(r.status, ZDL_MILP_NODE_LIMIT);
        ASSERT_GE(r.solutions, 1);
        int accepted = 0;
        ASSERT_EQ(milp_checkCandidate(milp, r.x.data(), 1, 1, 0, &accepted), 0);
        EXPECT_EQ(accepted, 1);
        bool by_fix = false;
        for (const std::string &line : p.lines) by_fix = by_fix || line.find("found by FixAndSolve") != std::string::npos;
        EXPECT_TRUE(by_fix);
    }
    // Without heuristics the root alone has no plan.
    ASSERT_EQ(load(outers(80)), 0);
    ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_HEUR_LEVEL, 0), 0);
    EXPECT_EQ(solve().status, ZDL_MILP_LIMIT_NO_SOLUTION);
    ASSERT_EQ(milp_setPrintObject(milp, nullptr, nullptr), 0);
}

// What the callback sees of the loaded problem at every call: whether every
// column's bounds lie within its loaded bounds (a node only ever tightens
// them) with lower <= upper, the node LP's status, and the bounds of some
// columns of the test's choosing at the first call at the root.
struct ViewCheck {
    const Problem *loaded = nullptr;
    std::vector<int> watch;
    int calls = 0, bad_bounds = 0, root_calls = 0, root_not_optimal = 0;
    std::string first_bad;
    std::vector<std::pair<double, double>> watched;  // at the first call
};

int view_check(void *handle, void *context, int *found, double *, double *, int *flag)
{
    auto *v = static_cast<ViewCheck *>(context);
    auto *m = static_cast<zdl_milp *>(handle);
    *found = 0;
    *flag = 1;
    int node = -1, n = 0, status = 0;
    const double *lo = nullptr, *up = nullptr;
    milp_getNodeNumber(m, &node);
    milp_getNumCols(m, &n);
    milp_getColLowerBounds(m, &lo);
    milp_getColUpperBounds(m, &up);
    milp_getNodeLPStatus(m, &status);
    if (v->calls++ == 0)
        for (int c : v->watch) v->watched.emplace_back(lo[c], up[c]);
    if (node == 0) {
        ++v->root_calls;
        if (status != ZDL_MILP_LP_OPTIMAL) ++v->root_not_optimal;
    }
    const Problem &p = *v->loaded;
    for (int j = 0; j < n && j < p.cols(); ++j) {
        if (lo[j] <= up[j] + 1e-9 && lo[j] >= p.lower[j] - 1e-9 && up[j] <= p.upper[j] + 1e-9) continue;
        if (v->bad_bounds++ == 0)
            v->first_bad = "column " + std::to_string(j) + " [" + std::to_string(lo[j]) + ", " + std::to_string(up[j]) +
                           "] at node " + std::to_string(node);
    }
    return 0;
}

TEST_F(SolverTest, TwinIntegerColumnsAreNeverOneColumnInTheView)
{
    // Two more stores' loose inners d0, d1 in [0, 3] with the same cost and
    // the same entries, in the DC's outers row and in 2 d0 + 2 d1 >= 7.
    // Merged into one column for their sum, the search would hold the sum's
    // bounds [4, 6], and a view that put them on d0 would show [4, 3] and an
    // LP without a solution at every call. As loaded, the pair stays apart
    // in the preprocessed search; where the pair shows only once
    // preprocessing has taken a row away (one that only bounds d0), the
    // search runs on the problem as loaded. Both end at the optimum of the
    // search without preprocessing.
    struct Case {
        const char *name;
        bool bounding_row;
        bool preprocessed;
    } cases[] = {{"twins as loaded", false, true}, {"twins once a row is gone", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Problem p = outers(10);
        int d0 = p.col(0.1, 0, 3, 'I'), d1 = p.col(0.1, 0, 3, 'I');
        for (int d : {d0, d1}) {  // the outers row is the last
            p.index.push_back(d);
            p.value.push_back(1.0);
            ++p.lengths.back();
        }
        p.row('G', 7.0, 0, {{d0, 2.0}, {d1, 2.0}});
        if (c.bounding_row) p.row('L', 5.0, 0, {{d0, 1.0}});
        // Enough columns for the solver to preprocess, none of them twins.
        std::vector<std::pair<int, double>> more;
        for (int k = 0; k < 200; ++k) more.emplace_back(p.col(1.0 + 0.01 * k, 0, 1, 'C'), 1.0);
        p.row('G', 2.5, 0, more);
        ASSERT_EQ(load(p), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, 0), 0);
        Result reference = solve();
        ASSERT_EQ(reference.status, ZDL_MILP_OPTIMAL);

        ASSERT_EQ(load(p), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_CUT_LEVEL, -1), 0);
        ViewCheck v;
        v.loaded = &p;
        v.watch = {d0, d1};
        ASSERT_EQ(milp_setHeuristicCallback(milp, view_check, &v), 0);
        Result r = solve();
        EXPECT_EQ(host::MilpInstance::from(milp)->preprocessed(), c.preprocessed);
        ASSERT_GE(v.calls, 1);
        EXPECT_EQ(v.bad_bounds, 0) << v.first_bad;
        EXPECT_EQ(v.root_not_optimal, 0) << "of " << v.root_calls << " calls at the root";
        for (const auto &[lo, up] : v.watched) {
            EXPECT_GE(lo, 0.0);
            EXPECT_LE(up, 3.0);
        }
        EXPECT_EQ(r.status, ZDL_MILP_OPTIMAL);
        EXPECT_NEAR(r.objective, reference.objective, 1e-6);
        EXPECT_GE(r.x[d0] + r.x[d1], 4.0 - 1e-9);
        int accepted = 0;
        ASSERT_EQ(milp_checkCandidate(milp, r.x.data(), 1, 1, 0, &accepted), 0);
        EXPECT_EQ(accepted, 1);
        ASSERT_EQ(milp_setHeuristicCallback(milp, nullptr, nullptr), 0);
    }
}

// A time limit that ends the preprocessing part way, with a plan known from
// the start: whatever the limit cuts short, the plan that comes back is one
// of the loaded problem, at the objective it reports.
TEST_F(SolverTest, PreprocessingCutShortByTheLimitStillGivesALoadedPlan)
{
    Problem p = covering(4000, 1500, 4242);
    std::vector<double> start(static_cast<size_t>(p.cols()));
    double start_value = 0.0;
    for (int j = 0; j < p.cols(); ++j) {
        start[j] = j == 0 ? 3.0 : 10.0;
        start_value += p.obj[j] * start[j];
    }
    // The limits step across the root LP, the preprocessing and the search
    // on this machine; a slower one moves the window, not the outcome.
    for (double seconds : {0.05, 0.1, 0.15, 0.2, 0.22, 0.25, 0.3, 0.4, 0.6, 1.0}) {
        SCOPED_TRACE(seconds);
        ASSERT_EQ(load(p), 0);
        ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_TIME_LIMIT, seconds), 0);
        ASSERT_EQ(milp_setWarmStart(milp, p.cols(), start.data()), 0);
        Result r = solve();
        ASSERT_GE(r.solutions, 1);
        EXPECT_LE(r.objective, start_value + 1e-6);
        expect_loaded_plan(p, r, 1e-6);
    }
}

// Integer columns of a value to gain (negative cost) under capacity rows of
// up to six entries, and every three neighbours under x_a + x_b + 2 x_c <= 4:
// preprocessing strengthens the rows over several passes (six here). Zero
// meets every row.
Problem capacities(int n, int m, unsigned seed)
{
    Problem p;
    TestRandom rng{seed};
    for (int j = 0; j < n; ++j) p.col(-(1.0 + rng.next() % 20), 0, 10, 'I');
    for (int i = 0; i < m; ++i) {
        std::vector<std::pair<int, double>> e = random_entries(rng, 6, n, 0, 9);
        p.row('L', 10.0 + rng.next() % 40, 0, e);
    }
    for (int j = 0; j + 2 < n; j += 3) p.row('L', 4.0, 0, {{j, 1.0}, {j + 1, 1.0}, {j + 2, 2.0}});
    return p;
}

// The process's user time: the clock CglPreProcess reads.
double user_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec) + 1e-6 * static_cast<double>(u.ru_utime.tv_usec);
}

// Watches the preprocessing's log: counts its statistics lines (one after
// each pass that changed the problem) and at the first one, when hold_until
// is set, works until the process's user time reaches it, so the passes go
// on only if the clock allows; with stop_when_done it stops the solve at the
// line that hands the preprocessed problem to the search.
struct PassWatch {
    double hold_until = 0.0;
    bool stop_when_done = false;
    int statistics = 0;
    bool held = false;
};

int pass_watch(void *object, int, int, const char *text, int64_t length)
{
    auto *w = static_cast<PassWatch *>(object);
    std::string line(text, static_cast<size_t>(length));
    if (w->stop_when_done && line.rfind("Cgl0004I", 0) == 0) return ZDL_MILP_CALLBACK_STOP;
    if (line.rfind("Cgl0003I", 0) != 0) return 0;
    if (w->statistics++ == 0 && w->hold_until > 0.0) {
        volatile double sink = 0.0;
        while (user_seconds() < w->hold_until)
            for (int k = 0; k < 100000; ++k) sink = sink + 1.0;
        w->held = true;
    }
    return 0;
}

TEST_F(SolverTest, PreprocessingEndedByItsClockBetweenPassesIsSearchedAsLoaded)
{
    // Preprocessing undoes its passes last first, and when its clock ends
    // them part way it still counts every pass it was asked for: undoing
    // that read the problem of a pass never made and crashed the solve
    // whenever it had a plan to bring back. The print object holds the
    // preprocessing after a pass until the solve's whole limit is spent, so
    // the clock ends the passes on any machine; the start is the only plan.
    // Such a search runs on the problem as loaded and gives the start back;
    // the same problem with time to spare is preprocessed and its plan comes
    // back through the undo. The limit must leave the first pass time to end
    // on a loaded machine under the sanitizers (0.25 s of CPU did not), and
    // the hold spends what is left of it.
    const double limit = 2.0;
    Problem p = capacities(600, 250, 4242);
    std::vector<double> start(static_cast<size_t>(p.cols()), 0.0);
    struct Case {
        const char *name;
        bool hold;
        bool preprocessed;
        int status;
    } cases[] = {
        // Stopped once preprocessing is done: the start comes back through the undo.
        {"passes run to their end", false, true, ZDL_MILP_STOPPED},
        {"the clock ends the passes", true, false, ZDL_MILP_TIME_LIMIT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PassWatch w;
        w.stop_when_done = !c.hold;
        ASSERT_EQ(milp_setPrintObject(milp, &w, pass_watch), 0);
        ASSERT_EQ(load(p), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_PRINT_LEVEL, 1), 0);
        ASSERT_EQ(milp_setIntParam(milp, ZDL_MILP_INT_NODE_LIMIT, 0), 0);
        ASSERT_EQ(milp_setDblParam(milp, ZDL_MILP_DBL_TIME_LIMIT, c.hold ? limit : 60.0), 0);
        ASSERT_EQ(milp_setWarmStart(milp, p.cols(), start.data()), 0);
        if (c.hold) w.hold_until = user_seconds() + limit + 0.05;
        Result r = solve();
        EXPECT_EQ(w.held, c.hold);
        // Held, no pass after the first statistics line made its own.
        if (c.hold)
            EXPECT_EQ(w.statistics, 1);
        else
            EXPECT_GT(w.statistics, 1);
        EXPECT_EQ(host::MilpInstance::from(milp)->preprocessed(), c.preprocessed);
        EXPECT_EQ(r.status, c.status);
        ASSERT_GE(r.solutions, 1);
        EXPECT_LE(r.objective, 0.0);
        expect_loaded_plan(p, r, 1e-6);
    }
    ASSERT_EQ(milp_setPrintObject(milp, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zdl::test
