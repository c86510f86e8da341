#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "lvq_prob_statistics.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using ProbStatistics = OrEnvTest;

TEST_F(ProbStatistics, SensesBecomeRowBounds)
{
    struct {
        char sense;
        double rhs, range, lower, upper;
    } cases[] = {
        {'E', 3, 0, 3, 3},           {'e', 3, 0, 3, 3},         {'L', 5, 0, -DBL_MAX, 5}, {'g', 2, 0, 2, DBL_MAX},
        {'N', 1, 0, -DBL_MAX, DBL_MAX}, {'r', 10, 4, 6, 10},    {'R', 10, 4, 6, 10},      {'x', 1, 1, -7, -7},
    };
    for (auto c : cases) {
        double lo = -7, up = -7;
        EXPECT_EQ(LVQ_senseToBound(c.sense, &lo, &up, c.rhs, c.range), 0);
        EXPECT_EQ(lo, c.lower) << c.sense;
        EXPECT_EQ(up, c.upper) << c.sense;
    }
    double lo = -7, up = -7;
    EXPECT_EQ(LVQ_senseToBoundNoRange('R', &lo, &up, 10), 0);
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(up, -7);
}

TEST_F(ProbStatistics, AWholeProblemIsCounted)
{
    // Columns (column-major): x0 = rows 0 and 1 (2, -4), x1 = row 1 (0.0 stored) and row 2 (8),
    // x2 = no entries; x3 = row 3 (1).
    const double obj[] = {1, 0, -3, 0};
    const double lower[] = {0, -1e30, 2, 0};
    const double upper[] = {1e30, 1e30, 2, 1};
    const char types[] = {'C', 'C', 'C', 'I'};
    const int starts[] = {0, 2, 4, 4, 5};
    const int rowIdx[] = {0, 1, 1, 2, 3};
    const double vals[] = {2, -4, 0.0, 8, 1};
    // Rows: L 5, G -2, R rhs 8 range 8 ([0, 8]), N.
    const char senses[] = {'L', 'G', 'R', 'N'};
    const double rhs[] = {5, -2, 8, 0};
    const double range[] = {0, 0, 8, 0};
    LVQ_probStatistics s;
    s.density = 99;
    ASSERT_EQ(LVQ_getProbStatistics(env, 4, 4, nullptr, obj, lower, upper, rhs, range, senses, starts, nullptr,
                                    rowIdx, vals, types, &s),
              0);
    EXPECT_EQ(s.numCols, 4);
    EXPECT_EQ(s.numRows, 4);
    EXPECT_EQ(s.numNonzeros, 4);  // the stored 0.0 is no nonzero
    EXPECT_EQ(s.longestCol, 2);
    EXPECT_EQ(s.shortestCol, 0);
    EXPECT_DOUBLE_EQ(s.avgColLen, 5.0 / 4);
    EXPECT_EQ(s.longestRow, 2);  // row 1 counts the stored 0.0
    EXPECT_EQ(s.shortestRow, 1);
    EXPECT_DOUBLE_EQ(s.avgRowLen, 5.0 / 4);
    EXPECT_EQ(s.maxMatrixMag, 8);
    EXPECT_EQ(s.minMatrixMag, 1);
    EXPECT_DOUBLE_EQ(s.avgMatrixMag, 15.0 / 4);
    EXPECT_DOUBLE_EQ(s.density, 4.0 / 16);
    EXPECT_EQ(s.numObjNonzeros, 2);
    EXPECT_EQ(s.maxObjMag, 3);
    EXPECT_EQ(s.minObjMag, 1);
    EXPECT_EQ(s.avgObjMag, 2);
    EXPECT_EQ(s.numNonnegative, 1);
    EXPECT_EQ(s.numFree, 1);
    EXPECT_EQ(s.numFixed, 1);
    EXPECT_EQ(s.numInteger, 1);
    EXPECT_EQ(s.numBounded + s.numHalfBounded + s.numBinary, 0);
    EXPECT_EQ(s.numLessEqual, 1);
    EXPECT_EQ(s.numGreaterEqual, 1);
    EXPECT_EQ(s.numRanged, 1);
    EXPECT_EQ(s.numFreeRows, 1);
    // Magnitudes 5, 2, and the ranged row's 8 and 0, over three rows.
    EXPECT_EQ(s.numRowsWithRhs, 3);
    EXPECT_EQ(s.maxRhsMag, 8);
    EXPECT_EQ(s.minRhsMag, 0);
    EXPECT_DOUBLE_EQ(s.avgRhsMag, 15.0 / 3);

    // Given lengths take precedence over the starts: column 0 now has one entry.
    const int lengths[] = {1, 2, 0, 1};
    ASSERT_EQ(LVQ_getProbStatistics(env, 4, 4, nullptr, obj, lower, upper, rhs, range, senses, starts, lengths,
                                    rowIdx, vals, types, &s),
              0);
    EXPECT_EQ(s.numNonzeros, 3);
    EXPECT_EQ(s.longestRow, 1);
    EXPECT_EQ(s.longestCol, 2);
}

TEST_F(ProbStatistics, EdgesOfTheCount)
{
    const double obj[] = {2};
    const double lower[] = {0};
    const double upper[] = {1e20};
    const char types[] = {'C'};
    const int starts[] = {0, 1};
    const int rowIdx[] = {0};
    const double vals[] = {1};
    const char senses[] = {'R'};
    const double rhs[] = {3};
    LVQ_probStatistics s;

    // No columns: every field but the density is 0.
    s.numRows = 5;
    s.density = 0.5;
    ASSERT_EQ(LVQ_getProbStatistics(env, 0, 1, nullptr, obj, lower, upper, rhs, nullptr, senses, starts, nullptr,
                                    rowIdx, vals, types, &s),
              0);
    EXPECT_EQ(s.numRows, 0);
    EXPECT_EQ(s.density, 0.5);

    // No rows: only the objective is counted, and the column count stays 0.
    ASSERT_EQ(LVQ_getProbStatistics(env, 1, 0, nullptr, obj, lower, upper, rhs, nullptr, senses, starts, nullptr,
                                    rowIdx, vals, types, &s),
              0);
    EXPECT_EQ(s.numCols, 0);
    EXPECT_EQ(s.numObjNonzeros, 1);
    EXPECT_EQ(s.maxObjMag, 2);

    // R without range values is no conversion: bounds 0 and 0, an equality row with no right-hand side.
    // A continuous column up to exactly 1e20 is half-bounded.
    ASSERT_EQ(LVQ_getProbStatistics(env, 1, 1, nullptr, obj, lower, upper, rhs, nullptr, senses, starts, nullptr,
                                    rowIdx, vals, types, &s),
              0);
    EXPECT_EQ(s.numEquality, 1);
    EXPECT_EQ(s.numRowsWithRhs, 0);
    EXPECT_EQ(s.maxRhsMag, 0);
    EXPECT_EQ(s.numHalfBounded, 1);
    EXPECT_EQ(s.numNonnegative, 0);

    EXPECT_EQ(LVQ_getProbStatistics(env, 1, 1, nullptr, obj, lower, upper, rhs, nullptr, senses, starts, nullptr,
                                    rowIdx, vals, types, nullptr),
              LVQ_MISSING_OBJECT);
}

}  // namespace
