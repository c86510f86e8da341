/*
 * Unit tests for the LVQ vector helpers: scaling a row to integers, safe flooring, sparse and
 * dense dot products, norms, small array kernels, string builders, and the pair and int arrays
 * with their allocation. Each test uses the OrEnvTest fixture's `env`. The last test lowers the
 * host's pool limit, builds its own environment from it, and resets the limit at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lvq_vector.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using Vector = OrEnvTest;
using Arrays = OrEnvTest;

TEST_F(Vector, ScaleToIntFindsTheSmallestPowerOfTen)
{
    // Each case gives the expected multiplier. In the first, 10 leaves 2.5 and 17.5, which are not
    // integers, while 100 gives 50, 25, 300 and 175, all within 1000. In the second, 300 exceeds
    // the largest allowed 50, so the result is -1. The 0.29 case expects 29, so a product lying
    // just below an integer still counts as that integer.
    struct Case {
        std::vector<double> x;
        double rhs;
        int largest;
        int multiplier;
        std::vector<int> xInt;
        int rhsInt;
    } cases[] = {
        {{0.5, 0.25, 3.0}, 1.75, 1000, 100, {50, 25, 300}, 175},
        {{0.5, 0.25, 3.0}, 1.75, 50, -1, {}, 0},
        {{2.0, -3.0}, 4.0, 1000, 1, {2, -3}, 4},
        {{1.0}, 1e7 + 0.5, 100, -1, {}, 0},            // 1e7 + 0.5 times 10 passes 1e8
        {{0.29, 1.0}, 0.07, 1000, 100, {29, 100}, 7},  // 0.29 * 100 lies just below 29
        {{0.5}, 0.0, 1, -1, {}, 0},
    };
    for (const Case &c : cases) {
        int n = static_cast<int>(c.x.size());
        // The -77 sentinels show whether a failed scaling writes anything.
        std::vector<int> xInt(n, -77);
        int rhsInt = -77, status = -5;
        int m = LVQ_ScaleToInt(env, n, c.x.data(), c.rhs, c.largest, xInt.data(), &rhsInt, &status);
        EXPECT_EQ(m, c.multiplier) << c.rhs;
        // Status is expected to be 0 even when the multiplier is -1, so a row that cannot be
        // scaled is not treated as an error.
        EXPECT_EQ(status, 0);
        if (m > 0) {
            EXPECT_EQ(xInt, c.xInt);
            EXPECT_EQ(rhsInt, c.rhsInt);
        } else {
            EXPECT_EQ(xInt, std::vector<int>(n, -77));  // outputs untouched on failure
            EXPECT_EQ(rhsInt, -77);
        }
    }
    // A scaled coefficient past the int range is no integer row.
    const double big[] = {3e9};
    int out = 0, r = 0, status = 0;
    // 3e9 is above the int maximum even at multiplier 1.
    EXPECT_EQ(LVQ_ScaleToInt(env, 1, big, 1.0, 10, &out, &r, &status), -1);
}

TEST_F(Vector, FloorSafeKeepsNearIntegers)
{
    struct {
        double x, want;
    } cases[] = {{2.9999999999, 2.9999999999}, {2.5, 2.0}, {-2.5, -3.0}, {7.0, 7.0}, {-0.00000000001, -0.00000000001}};
    // Values within a tiny distance of an integer come back unchanged instead of floored:
    // 2.9999999999 stays as it is rather than dropping to 2. Negative values floor downward, so
    // -2.5 gives -3.
    for (auto c : cases) EXPECT_EQ(LVQ_FLOOR_SAFE(c.x), c.want) << c.x;
}

TEST_F(Vector, SparseDotProducts)
{
    const int iu[] = {0, 5};
    const double vu[] = {1.0, 2.0};
    const int iv[] = {5, 9, 2};
    const double vv[] = {3.0, 4.0, 1.0};
    int status = -1;
    // Index 5 is the only index in both vectors, so the product is 2 * 3 = 6.
    EXPECT_EQ(LVQ_DotProductSS(env, 2, 3, iu, iv, vu, vv, &status), 6.0);
    EXPECT_EQ(status, 0);

    // The 99s mark entries that neither vector touches.
    std::vector<double> work(10, 99.0);
    EXPECT_EQ(LVQ_DotProductSSD(2, 3, iu, iv, vu, vv, work.data()), 6.0);
    EXPECT_EQ(work[9], 4.0);   // the longer vector stays scattered
    EXPECT_EQ(work[0], 0.0);   // the shorter one's positions were cleared
    EXPECT_EQ(work[1], 99.0);  // nothing else is touched
    // Swapping the argument order checks that the delta form is symmetric and scales the product
    // by delta.
    for (int delta : {-1, 3}) {
        EXPECT_EQ(LVQ_DotProductSSdeltaD(2, 3, iu, iv, vu, vv, delta, work.data()), 6.0 * delta);
        EXPECT_EQ(LVQ_DotProductSSdeltaD(3, 2, iv, iu, vv, vu, delta, work.data()), 6.0 * delta);
    }

    // A repeated index: the scattered vector keeps its last value, the other adds every repetition.
    const int ia[] = {1, 1, 2};
    const double va[] = {5.0, 7.0, 1.0};
    const int ib[] = {1, 1};
    const double vb[] = {1.0, 1.0};
    // Index 1 keeps only a's last value, 7, while b's two entries at index 1 each add, giving 7 +
    // 7 = 14.
    EXPECT_EQ(LVQ_DotProductSS(env, 3, 2, ia, ib, va, vb, &status), 14.0);
    EXPECT_EQ(LVQ_DotProductSS(env, 0, 0, ia, ib, va, vb, &status), 0.0);
}

TEST_F(Vector, NormsFillsAndSmallKernels)
{
    const double x[] = {1, 2};
    // (-3)^2 * (1 + 4) = 45.
    EXPECT_DOUBLE_EQ(LVQ_Norm2delta(2, -3, x), std::sqrt(45.0));
    EXPECT_DOUBLE_EQ(LVQ_Norm2(2, x), std::sqrt(5.0));
    EXPECT_EQ(LVQ_Norm2_Sq(0, x), 0.0);
    EXPECT_EQ(LVQ_Norm2delta_Sq(2, 2, x), 20.0);
    EXPECT_EQ(LVQ_DotProductDD(2, x, x), 5.0);

    double z[] = {0.0, -0.0, 1.5};
    // Entries are sign-flipped, so 0.0 becomes -0.0 and -0.0 becomes 0.0.
    LVQ_NegateDblArr(3, z);
    EXPECT_TRUE(std::signbit(z[0]));
    EXPECT_FALSE(std::signbit(z[1]));
    EXPECT_EQ(z[2], -1.5);

    int a[] = {9, 9, 9};
    LVQ_IotaN(a, 0, 5);
    LVQ_FillNInt(a, -1, 0);
    EXPECT_EQ(a[0], 9);
    LVQ_IotaN(a, 3, 5);
    EXPECT_EQ((std::vector<int>(a, a + 3)), (std::vector<int>{5, 6, 7}));

    const int m[] = {4, 2, 7, 2};
    int pos = -1;
    // The minimum 2 occurs at positions 1 and 3; the first, position 1, is reported.
    EXPECT_EQ(LVQ_FindMinInt(m, 4, &pos), 2);
    EXPECT_EQ(pos, 1);

    double nz[] = {1e-15, -2e-14, 0.5};
    int count = -1, idx[3];
    // 1e-15 is zeroed and left out of the count, while -2e-14 is kept unchanged.
    LVQ_collectNonzeros(&count, idx, nz, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(nz[0], 0.0);
    EXPECT_EQ(nz[1], -2e-14);

    double d[] = {1, 1, 1};
    const int pi[] = {2, 0, 2};
    const double pv[] = {1.0, 2.0, 3.0};
    // Repeated indices accumulate: d[2] = 1 + 2*1 + 2*3 = 9 and d[0] = 1 + 2*2 = 5.
    LVQ_addConstantTimesPackedToDense(3, pi, pv, d, 2.0);
    EXPECT_EQ((std::vector<double>(d, d + 3)), (std::vector<double>{5, 1, 9}));
}

TEST_F(Vector, StringHelpersBuildModelNames)
{
    char buf[32];
    LVQ_strcpy(buf, "X_");
    // Spaces are dropped but the tab is kept.
    LVQ_strcat_trim(buf, " a b\tc ");
    EXPECT_STREQ(buf, "X_ab\tc");
    LVQ_strcat(buf, "");
    EXPECT_STREQ(buf, "X_ab\tc");
    LVQ_strcat(buf, "(1, 2)");
    EXPECT_STREQ(buf, "X_ab\tc(1, 2)");
    std::memset(buf, 'z', sizeof buf);
    // The copy returns its destination and terminates even an empty source.
    EXPECT_EQ(LVQ_strcpy(buf, ""), buf);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(Arrays, PairArraysAndTheirFolding)
{
    int status = -1;
    LVQ_IntIntArr *ii = LVQ_IntIntArrNew(env, 3, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ii->count, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ii->items[i].key, 0);
        EXPECT_EQ(ii->items[i].value, 0);
    }
    LVQ_IntIntArrFree(env, &ii);
    LVQ_IntIntArr *none = nullptr;
    // Freeing accepts both a pointer to null and a null pointer.
    LVQ_IntIntArrFree(env, &none);
    LVQ_IntIntArrFree(env, nullptr);

    LVQ_IntDblArr *pairs = LVQ_IntDblArrNew(env, 2, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pairs->capacity, 2);
    pairs->items[0] = {3, 1.0};
    pairs->items[1] = {1, 2.0};
    pairs->count = 2;
    ASSERT_EQ(LVQ_IntDblArrResize(pairs, env, 4), 0);
    EXPECT_EQ(pairs->capacity, 4);
    EXPECT_EQ(pairs->count, 2);
    EXPECT_EQ(pairs->items[0].key, 3);
    EXPECT_EQ(pairs->items[1].value, 2.0);
    pairs->items[2] = {3, -1.0};
    pairs->items[3] = {7, 1e-16};
    pairs->count = 4;
    int keys[4];
    double values[4];
    // The first output is key 1 with value 2.0, even though key 3 came first in the input.
    EXPECT_EQ(LVQ_IntDblToArrays(pairs, keys, values), 1);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(values[0], 2.0);
    LVQ_IntDblArrFree(env, &pairs);

    LVQ_IntArr *a = LVQ_IntArrNew(env, 3, &status);
    a->items[0] = 4;
    a->items[1] = 5;
    a->count = 2;
    LVQ_IntArr *b = LVQ_IntArrCopy(env, a, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(b->count, 2);
    EXPECT_EQ(b->items[1], 5);
    // The copy gets its own items buffer.
    EXPECT_NE(b->items, a->items);
    LVQ_IntArrFree(env, &a);
    LVQ_IntArrFree(env, &b);

    LVQ_Int2Dbl3 x{1, 2, 3, 4, 5}, y{6, 7, 8, 9, 10};
    LVQ_Int2Dbl3Swap(&x, &y);
    EXPECT_EQ(x.key1, 6);
    EXPECT_EQ(x.value3, 10);
    EXPECT_EQ(y.key2, 2);
}

TEST_F(Arrays, AnExhaustedPoolGivesNoMemory)
{
    // A 128 KiB pool is too small for a million elements.
    host.kernel().set_pool_limit(128 * 1024);
    LVQ_env *small = make_env();
    int status = 0;
    // The header comes, the elements do not.
    LVQ_IntDblArr *a = LVQ_IntDblArrNew(small, 1000000, &status);
    EXPECT_EQ(status, LVQ_NO_MEMORY);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->items, nullptr);
    LVQ_IntDblArrFree(small, &a);
    LVQ_IntDblArr *b = LVQ_IntDblArrNew(small, 2, &status);
    b->items[0] = {1, 2.0};
    // A failed resize leaves the capacity and the existing items unchanged.
    EXPECT_EQ(LVQ_IntDblArrResize(b, small, 1000000), LVQ_NO_MEMORY);
    EXPECT_EQ(b->capacity, 2);
    EXPECT_EQ(b->items[0].key, 1);
    const int iu[] = {0, 10000000};
    const double vu[] = {1, 1};
    // Index 10000000 needs a work area too large for the pool, so the call returns -1.0 and sets
    // LVQ_NO_MEMORY.
    EXPECT_EQ(LVQ_DotProductSS(small, 2, 2, iu, iu, vu, vu, &status), -1.0);
    EXPECT_EQ(status, LVQ_NO_MEMORY);
    LVQ_freeEnvironment(&small);
    // Restores the pool limit changed at the start of this test.
    host.kernel().set_pool_limit(0);
}

}  // namespace
