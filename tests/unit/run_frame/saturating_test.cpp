/*
 * Checks that sat_add, sat_sub and sat_mul give the exact int result when it fits and the nearer
 * int limit when it overflows, and that sat_int clamps a long long into int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "saturating.h"

// Exact inside the range; the end of the range that a result passes.
TEST(Saturating, ExactInRangeHeldAtTheEnds)
{
    struct Case {
        int a, b;
        // For example, 65536 * 65536 is 2^32 and gives INT_MAX, while INT_MAX * -1 fits exactly as
        // INT_MIN + 1.
        int sum, difference, product;
    } cases[] = {
        {6, 7, 13, -1, 42},
        {-6, 7, 1, -13, -42},
        {INT_MAX, 1, INT_MAX, INT_MAX - 1, INT_MAX},
        {INT_MAX, 10, INT_MAX, INT_MAX - 10, INT_MAX},
        {INT_MAX, -1, INT_MAX - 1, INT_MAX, INT_MIN + 1},
        {INT_MIN, -1, INT_MIN, INT_MIN + 1, INT_MAX},
        {INT_MIN, 2, INT_MIN + 2, INT_MIN, INT_MIN},
        {65536, 65536, 131072, 0, INT_MAX},
        {-65536, 65536, 0, -131072, INT_MIN},
    };
    for (const Case &c : cases) {
        // Tags any failure with the operand pair.
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(sat_add(c.a, c.b), c.sum);
        EXPECT_EQ(sat_sub(c.a, c.b), c.difference);
        EXPECT_EQ(sat_mul(c.a, c.b), c.product);
    }
    // The value is well beyond INT_MAX, which is 2147483647.
    EXPECT_EQ(sat_int(10000800001LL), INT_MAX);
    EXPECT_EQ(sat_int(-10000800001LL), INT_MIN);
    EXPECT_EQ(sat_int(-42), -42);
}
