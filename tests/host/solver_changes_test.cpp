// Changing a loaded problem's bounds, objective and right-hand sides between
// solves: the solve must give exactly what loading the changed problem
// afresh gives, so that a caller may keep one loaded problem per shape.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base.h"
#include "host/host.h"
#include "test_host.h"

namespace zdl::test {
namespace {

// min c.x over x integer in [lo, up] with rows packed row-wise.
struct Shape {
    std::vector<double> obj, lower, upper, rhs, range;
    std::string col_type, row_type;
    std::vector<int> starts, lengths, index;
    std::vector<double> value;
    int cols() const { return static_cast<int>(obj.size()); }
    int rows() const { return static_cast<int>(rhs.size()); }
    int load(zdl_milp *m) const
    {
        return milp_loadProblem(m, cols(), rows(), static_cast<int64_t>(index.size()), 1, obj.data(),
                                col_type.data(), lower.data(), upper.data(), row_type.data(), rhs.data(),
                                range.data(), starts.data(), lengths.data(), index.data(), value.data(), nullptr,
                                nullptr, 0);
    }
};

// The candidate-inner shape: n integer units summing to u, each tied to a
// share of the need by an over and an under column.
Shape inner_shape(int n, int u, const std::vector<double> &need, const std::vector<double> &over,
                  const std::vector<double> &under, const std::vector<double> &lb)
{
    Shape s;
    for (int i = 0; i < n; ++i) {
        s.obj.push_back(0.0);
        s.lower.push_back(lb[i]);
        s.upper.push_back(u);
        s.col_type.push_back('I');
    }
    for (int i = 0; i < n; ++i) {
        s.obj.push_back(over[i]);
        s.lower.push_back(0.0);
        s.upper.push_back(DBL_MAX);
        s.col_type.push_back('C');
    }
    for (int i = 0; i < n; ++i) {
        s.obj.push_back(under[i]);
        s.lower.push_back(0.0);
        s.upper.push_back(DBL_MAX);
        s.col_type.push_back('C');
    }
    double total = 0.0;
    for (double x : need) total += x;
    if (total < 0.01) total = 1.0;
    s.row_type.push_back('E');
    s.rhs.push_back(u);
    s.range.push_back(0.0);
    s.starts.push_back(0);
    s.lengths.push_back(n);
    for (int i = 0; i < n; ++i) {
        s.index.push_back(i);
        s.value.push_back(1.0);
    }
    for (int i = 0; i < n; ++i) {
        s.row_type.push_back('E');
        s.rhs.push_back(u * need[i] / total);
        s.range.push_back(0.0);
        s.starts.push_back(static_cast<int>(s.index.size()));
        s.lengths.push_back(3);
        s.index.insert(s.index.end(), {i, n + i, 2 * n + i});
        s.value.insert(s.value.end(), {1.0, -static_cast<double>(u), static_cast<double>(u)});
    }
    return s;
}

struct Outcome {
    int status = -1, solutions = -1;
    std::vector<double> x;
};

Outcome solve(zdl_milp *m, int cols)
{
    Outcome o;
    EXPECT_EQ(milp_solve(m), 0);
    EXPECT_EQ(milp_getIntInfo(m, ZDL_MILP_INFO_STATUS, &o.status), 0);
    EXPECT_EQ(milp_getIntInfo(m, ZDL_MILP_INFO_SOLUTIONS, &o.solutions), 0);
    o.x.assign(static_cast<size_t>(cols), -1.0);
    EXPECT_EQ(milp_getSolution(m, ZDL_MILP_SOLUTION_PRIMAL, cols, o.x.data(), 0), 0);
    return o;
}

class SolverChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        int r = -1;
        kept = milp_createInstance("kept", &r);
        ASSERT_EQ(r, 0);
        fresh = milp_createInstance("fresh", &r);
        ASSERT_EQ(r, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(milp_freeInstance(kept), 0);
        EXPECT_EQ(milp_freeInstance(fresh), 0);
    }
    // Puts s into the kept instance by changes only, and loads it afresh
    // into the other; both solves must agree to the last bit.
    void expect_same_as_fresh(const Shape &s)
    {
        ASSERT_EQ(milp_setColBounds(kept, 0, s.cols(), s.lower.data(), s.upper.data()), 0);
        ASSERT_EQ(milp_setObjCoefficients(kept, 0, s.cols(), s.obj.data()), 0);
        ASSERT_EQ(milp_setRhs(kept, 0, s.rows(), s.rhs.data()), 0);
        ASSERT_EQ(s.load(fresh), 0);
        Outcome a = solve(kept, s.cols()), b = solve(fresh, s.cols());
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.solutions, b.solutions);
        EXPECT_EQ(a.x, b.x);
    }

    TestHost host;
    zdl_milp *kept = nullptr;
    zdl_milp *fresh = nullptr;
};

// Stores of one shape in a row, as the candidate-pack MILPs meet them:
// needs, penalties, lower bounds and excluded SKUs change, the matrix stays.
TEST_F(SolverChanges, ChangedProblemSolvesAsIfLoadedAfresh)
{
    const int n = 4, u = 6;
    ASSERT_EQ(inner_shape(n, u, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}).load(kept), 0);
    ASSERT_EQ(solve(kept, 3 * n).status, ZDL_MILP_OPTIMAL);

    struct Case {
        std::vector<double> need, over, under, lb;
    } cases[] = {
        {{3, 1, 0, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {{3, 1, 0, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {{0, 0, 0, 0}, {2, 1, 1, 1}, {1, 3, 1, 1}, {0, 0, 0, 0}},
        {{5, 7, 11, 13}, {0.5, 2, 1, 1}, {4, 1, 1, 0.25}, {0, 0, 0, 0}},
        {{-2, 4, 4, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.need));
        expect_same_as_fresh(inner_shape(n, u, c.need, c.over, c.under, c.lb));
    }
    // A SKU left out: its units fixed at 0 and its shares free of cost.
    Shape out = inner_shape(n, u, {3, 1, 0, 2}, {1, 0, 1, 1}, {1, 0, 1, 1}, {0, 0, 0, 0});
    out.upper[1] = 0.0;
    expect_same_as_fresh(out);
    Outcome o = solve(kept, 3 * n);
    EXPECT_EQ(o.x[1], 0.0);
    EXPECT_DOUBLE_EQ(o.x[0] + o.x[2] + o.x[3], u);
}

// Row types keep their meaning: a new right-hand side of an 'L' row moves
// its upper limit, a 'G' row's its lower one, and an 'R' row keeps its range.
TEST_F(SolverChanges, RightHandSidesFollowTheLoadedRowTypes)
{
    // max x + y + z as min of the negative; x <= 3 (L), y >= 2 (G) with y
    // costing, z in [rhs - 1, rhs] (R).
    Shape s;
    s.obj = {-1.0, 1.0, -1.0};
    s.lower = {0, 0, 0};
    s.upper = {100, 100, 100};
    s.col_type = "III";
    s.row_type = "LGR";
    s.rhs = {3, 2, 5};
    s.range = {0, 0, 1};
    s.starts = {0, 1, 2};
    s.lengths = {1, 1, 1};
    s.index = {0, 1, 2};
    s.value = {1, 1, 1};
    ASSERT_EQ(s.load(kept), 0);
    Outcome a = solve(kept, 3);
    EXPECT_EQ(a.x, (std::vector<double>{3, 2, 5}));

    const double rhs[] = {7, 4, 9};
    ASSERT_EQ(milp_setRhs(kept, 0, 3, rhs), 0);
    Outcome b = solve(kept, 3);
    EXPECT_EQ(b.x, (std::vector<double>{7, 4, 9}));

    // The range of the 'R' row stays 1: z may not go below 9 - 1 even when it costs.
    const double cost[] = {1.0};
    ASSERT_EQ(milp_setObjCoefficients(kept, 2, 1, cost), 0);
    EXPECT_EQ(solve(kept, 3).x[2], 8.0);
}

TEST_F(SolverChanges, RefusedWithoutAProblemOrOutOfRangeAndResultsGo)
{
    const double v[] = {0.0, 1.0};
    EXPECT_EQ(milp_setColBounds(kept, 0, 1, v, v + 1), ZDL_MILP_ERR_STATE);
    EXPECT_EQ(milp_setObjCoefficients(kept, 0, 1, v), ZDL_MILP_ERR_STATE);
    EXPECT_EQ(milp_setRhs(kept, 0, 1, v), ZDL_MILP_ERR_STATE);

    ASSERT_EQ(inner_shape(2, 2, {1, 1}, {1, 1}, {1, 1}, {0, 0}).load(kept), 0);
    EXPECT_EQ(milp_setColBounds(kept, 5, 2, v, v), ZDL_MILP_ERR_ARGUMENT);
    EXPECT_EQ(milp_setColBounds(kept, -1, 1, v, v), ZDL_MILP_ERR_ARGUMENT);
    EXPECT_EQ(milp_setObjCoefficients(kept, 0, 7, v), ZDL_MILP_ERR_ARGUMENT);
    EXPECT_EQ(milp_setRhs(kept, 2, 2, v), ZDL_MILP_ERR_ARGUMENT);
    const double nan[] = {std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(milp_setRhs(kept, 0, 1, nan), ZDL_MILP_ERR_ARGUMENT);

    // Values the engine cannot compute with are refused, and nothing changes.
    const double huge[] = {1e300, 1e300}, costly[] = {1e25, 0.0};
    EXPECT_EQ(milp_setColBounds(kept, 0, 2, huge, huge), ZDL_MILP_ERR_RANGE);
    EXPECT_EQ(milp_setObjCoefficients(kept, 0, 2, costly), ZDL_MILP_ERR_RANGE);
    EXPECT_EQ(milp_setRhs(kept, 1, 1, huge), ZDL_MILP_ERR_RANGE);

    Outcome before = solve(kept, 6);
    EXPECT_EQ(before.solutions, 1);
    // A change leaves no answer of the earlier problem behind.
    ASSERT_EQ(milp_setRhs(kept, 0, 1, v + 1), 0);
    int status = 0, solutions = -1;
    EXPECT_EQ(milp_getIntInfo(kept, ZDL_MILP_INFO_STATUS, &status), 0);
    EXPECT_EQ(milp_getIntInfo(kept, ZDL_MILP_INFO_SOLUTIONS, &solutions), 0);
    EXPECT_EQ(status, ZDL_MILP_NOT_SOLVED);
    EXPECT_EQ(solutions, 0);
}

}  // namespace
}  // namespace zdl::test
