/*
 * Tests LVQ_matrix, a sparse matrix stored as major vectors. The first create argument selects the
 * kind: 1 stores rows, 0 stores columns. Each vector's entries start at beg[i] and run for len[i]
 * positions of ind and val, so a vector may leave spare room before the next one;
 * LVQ_matrixRemoveBuf packs it into contiguous solver arrays. The tests cover growth, reserving,
 * products, transposing, cloning, edits and deletions, error codes, an exhausted pool, and
 * assigned matrices that borrow the caller's arrays. vectors_of reads through beg and len, so it
 * gives the same result before and after packing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lvq_matrix.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using Matrix = OrEnvTest;

// The rows of a matrix as (index, value) runs, read through its begin and length arrays.
std::vector<std::vector<std::pair<int, double>>> vectors_of(const LVQ_matrix *m)
{
    std::vector<std::vector<std::pair<int, double>>> out;
    for (int i = 0; i < m->numMajor; ++i) {
        std::vector<std::pair<int, double>> v;
        for (int p = m->beg[i]; p < m->beg[i] + m->len[i]; ++p) v.push_back({m->ind[p], m->val[p]});
        out.push_back(v);
    }
    return out;
}

// An empty row-major matrix with one row slot and no element room, the start point for tests that
// add rows one by one.
LVQ_matrix *empty_rows(LVQ_env *env)
{
    int status = -1;
    LVQ_matrix *m = LVQ_matrixCreate(env, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, 0);
    return m;
}

TEST_F(Matrix, FirstRowOfAnEmptyMatrixGrowsItsRoomByTheSlackRatio)
{
    // The expected values fit this sizing: row 0 gets 9 positions for its 3 elements (beg[1] is
    // 9), and valCapacity 27 is 9 positions for each of the 3 row slots.
    LVQ_matrix *m = empty_rows(env);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->slackRatio, 2.0);
    EXPECT_EQ(m->growthRatio, 2.0);
    EXPECT_EQ(m->majorCapacity, 1);
    EXPECT_EQ(m->valCapacity, 0);

    const int ind[] = {4, 0, 2};
    const double val[] = {1.5, -2.0, 3.0};
    ASSERT_EQ(LVQ_matrixAddRow(m, 3, ind, val), 0);
    EXPECT_EQ(m->majorCapacity, 3);
    EXPECT_EQ(m->valCapacity, 27);
    EXPECT_EQ(m->beg[0], 0);
    EXPECT_EQ(m->beg[1], 9);
    EXPECT_EQ(m->numMajor, 1);
    // numMinor follows the largest index given, 4, plus one.
    EXPECT_EQ(m->numMinor, 5);
    EXPECT_EQ(m->numElements, 3);
    // The minor indices keep the order they were given in.
    EXPECT_EQ(vectors_of(m)[0], (std::vector<std::pair<int, double>>{{4, 1.5}, {0, -2.0}, {2, 3.0}}));
    LVQ_matrixFree(&m);
    EXPECT_EQ(m, nullptr);
}

TEST_F(Matrix, RowsAddedOneByOnePackIntoSolverArrays)
{
    LVQ_matrix *m = empty_rows(env);
    // Room is reserved for only 4 rows, so the six adds below have to grow the matrix.
    ASSERT_EQ(LVQ_matrixReserve(m, 4, 10), 0);
    std::vector<std::vector<std::pair<int, double>>> rows = {
        {{0, 1.0}, {3, 2.0}}, {}, {{1, 5.0}}, {{2, 1.0}, {0, 4.0}, {1, 7.0}}, {{5, 9.0}}, {{4, 1.0}, {3, 3.0}}};
    for (const auto &r : rows) {
        std::vector<int> ind;
        std::vector<double> val;
        for (auto [i, v] : r) {
            ind.push_back(i);
            val.push_back(v);
        }
        ASSERT_EQ(LVQ_matrixAddRow(m, static_cast<int>(ind.size()), ind.data(), val.data()), 0);
    }
    // An empty row takes no room: the next row begins where it does.
    EXPECT_EQ(m->len[1], 0);
    EXPECT_EQ(m->beg[2], m->beg[1]);
    EXPECT_EQ(vectors_of(m), rows);

    // After packing, beg holds the running sums of the row lengths (2, 0, 1, 3, 1, 2), giving
    // 0,2,2,3,6,7,9. The column count is 6 because the largest index is 5.
    ASSERT_EQ(LVQ_matrixRemoveBuf(m), 0);
    EXPECT_EQ(LVQ_matrixGetNumElements(m), 9);
    const int *beg = LVQ_matrixGetMatBeg(m);
    EXPECT_EQ(std::vector<int>(beg, beg + 7), (std::vector<int>{0, 2, 2, 3, 6, 7, 9}));
    const int *ind = LVQ_matrixGetMatInd(m);
    EXPECT_EQ(std::vector<int>(ind, ind + 9), (std::vector<int>{0, 3, 1, 2, 0, 1, 5, 4, 3}));
    EXPECT_EQ(vectors_of(m), rows);
    EXPECT_EQ(LVQ_matrixGetNumRows(m), 6);
    EXPECT_EQ(LVQ_matrixGetNumCols(m), 6);

    // A packed matrix takes further rows.
    const int i2[] = {1};
    const double v2[] = {8.0};
    ASSERT_EQ(LVQ_matrixAddRow(m, 1, i2, v2), 0);
    rows.push_back({{1, 8.0}});
    EXPECT_EQ(vectors_of(m), rows);
    LVQ_matrixFree(&m);
}

TEST_F(Matrix, ReserveGrowsOnlyPastTheCurrentRowCapacity)
{
    int status = -1;
    std::vector<int> beg(1, 0), len(1, 0);
    // valCapacity 50 is given at creation, so later growth can be measured against it.
    LVQ_matrix *m = LVQ_matrixCreate(env, 1, 0, 0, 50, beg.data(), len.data(), nullptr, nullptr, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m->valCapacity, 50);
    const int ind[] = {0, 1};
    const double val[] = {1.0, 2.0};
    ASSERT_EQ(LVQ_matrixAddRow(m, 2, ind, val), 0);
    const int capacity = m->majorCapacity;

    // Asking for no more rows than there are slots changes nothing, even with 100000 elements
    // requested.
    ASSERT_EQ(LVQ_matrixReserve(m, capacity, 100000), 0);
    EXPECT_EQ(m->valCapacity, 50);
    EXPECT_EQ(m->majorCapacity, capacity);

    // Going past the row capacity grows both sizes: majorCapacity by exactly 100 and valCapacity
    // from 50 to 2050. The existing row is kept.
    ASSERT_EQ(LVQ_matrixReserve(m, capacity + 100, 1000), 0);
    EXPECT_EQ(m->valCapacity, 2050);
    EXPECT_EQ(m->majorCapacity, capacity + 100);
    EXPECT_EQ(vectors_of(m), (std::vector<std::vector<std::pair<int, double>>>{{{0, 1.0}, {1, 2.0}}}));
    LVQ_matrixFree(&m);
}

TEST_F(Matrix, CreatedVectorsAreCopiedWithOneSparePositionEach)
{
    // A 3 x 4 column-major matrix: columns (0:1, 2:2), (), (1:3), (0:4, 1:5, 2:6).
    const int beg[] = {0, 2, 2, 3};
    const int len[] = {2, 0, 1, 3};
    const int ind[] = {0, 2, 1, 0, 1, 2};
    const double val[] = {1, 2, 3, 4, 5, 6};
    int status = -1;
    // Column-major, since the first argument is 0. Each column is copied with one spare position
    // after it: lengths 2, 0, 1, 3 become slots of 3, 1, 2, 4, so beg is 0,3,4,6,10 and
    // valCapacity is 10.
    LVQ_matrix *m = LVQ_matrixCreate(env, 0, 4, 3, 6, beg, len, ind, val, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::vector<int>(m->beg, m->beg + 5), (std::vector<int>{0, 3, 4, 6, 10}));
    EXPECT_EQ(m->valCapacity, 10);
    EXPECT_EQ(m->indCapacity, 13);  // one logical position per row besides
    EXPECT_EQ(m->lenCapacity, 8);
    EXPECT_EQ(LVQ_matrixGetNumRows(m), 3);
    EXPECT_EQ(LVQ_matrixGetNumCols(m), 4);

    // y = A x and y = A' x agree with the dense product.
    const double x[] = {1, 10, 100, 1000};
    double y[3];
    // y[0] = 1 + 4*1000 = 4001, y[1] = 3*100 + 5*1000 = 5300, and y[2] = 2 + 6*1000 = 6002.
    ASSERT_EQ(LVQ_matrixTimes(m, x, y), 0);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{4001, 5300, 6002}));
    const double r[] = {1, 10, 100};
    double z[4];
    // z[0] = 1 + 2*100 = 201. Column 1 is empty, so z[1] is 0. z[3] = 4 + 5*10 + 6*100 = 654.
    ASSERT_EQ(LVQ_matrixTransTimes(m, r, z), 0);
    EXPECT_EQ(std::vector<double>(z, z + 4), (std::vector<double>{201, 0, 30, 654}));
    EXPECT_EQ(LVQ_matrixTimes(m, x, nullptr), LVQ_MISSING_OBJECT);

    // The transpose holds the rows; transposing back gives the columns again.
    LVQ_matrix *t = LVQ_matrixTranspose(m, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(t->majorKind, 1);
    EXPECT_EQ(vectors_of(t), (std::vector<std::vector<std::pair<int, double>>>{
                                 {{0, 1}, {3, 4}}, {{2, 3}, {3, 5}}, {{0, 2}, {3, 6}}}));
    LVQ_matrix *tt = LVQ_matrixTranspose(t, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(vectors_of(tt), vectors_of(m));

    // The clone gets its own index array, so each of the four matrices is freed on its own.
    LVQ_matrix *c = LVQ_matrixClone(m, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(vectors_of(c), vectors_of(m));
    EXPECT_NE(c->ind, m->ind);
    LVQ_matrixFree(&c);
    LVQ_matrixFree(&tt);
    LVQ_matrixFree(&t);
    LVQ_matrixFree(&m);
}

TEST_F(Matrix, EditsKeepTheOtherVectorsIntact)
{
    LVQ_matrix *m = empty_rows(env);
    const int i0[] = {0, 1, 2}, i1[] = {1}, i2[] = {2, 0};
    const double v0[] = {1, 2, 3}, v1[] = {4}, v2[] = {5, 6};
    ASSERT_EQ(LVQ_matrixAddRow(m, 3, i0, v0), 0);
    ASSERT_EQ(LVQ_matrixAddRow(m, 1, i1, v1), 0);
    ASSERT_EQ(LVQ_matrixAddRow(m, 2, i2, v2), 0);
    ASSERT_EQ(LVQ_matrixRemoveBuf(m), 0);

    // Overwrite, then add to a packed row that has no spare position.
    ASSERT_EQ(LVQ_matrixSetElemVal(m, 1, 1, 40), 0);
    ASSERT_EQ(LVQ_matrixSetElemVal(m, 1, 2, 7), 0);
    EXPECT_EQ(LVQ_matrixSetElemVal(m, 1, 3, 7), LVQ_INVALID_ARG);
    EXPECT_EQ(vectors_of(m), (std::vector<std::vector<std::pair<int, double>>>{
                                 {{0, 1}, {1, 2}, {2, 3}}, {{1, 40}, {2, 7}}, {{2, 5}, {0, 6}}}));

    // Delete column 1: the others are renumbered densely.
    const int col[] = {1};
    // Indices above the deleted column drop by one: row 0's (2,3) becomes (1,3), and row 1 loses
    // (1,40).
    ASSERT_EQ(LVQ_matrixDelCols(m, 1, col), 0);
    EXPECT_EQ(vectors_of(m), (std::vector<std::vector<std::pair<int, double>>>{
                                 {{0, 1}, {1, 3}}, {{1, 7}}, {{1, 5}, {0, 6}}}));
    EXPECT_EQ(m->numMinor, 2);

    // Rows by an unsorted list.
    const int rows[] = {2, 0};
    // Rows 2 and 0 go; row 1 stays and becomes row 0.
    ASSERT_EQ(LVQ_matrixDelRows(m, 2, rows), 0);
    EXPECT_EQ(vectors_of(m), (std::vector<std::vector<std::pair<int, double>>>{{{1, 7}}}));
    EXPECT_EQ(m->numElements, 1);
    // The end of the last vector equals the element count, as in a packed matrix.
    EXPECT_EQ(m->beg[m->numMajor], m->numElements);
    LVQ_matrixFree(&m);
}

TEST_F(Matrix, BadArgumentsAreRefusedWithTheirCodes)
{
    int status = 0;
    // Kinds other than 0 and 1 are refused, as are negative dimensions.
    EXPECT_EQ(LVQ_matrixCreate(env, 2, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, LVQ_INVALID_ARG);
    EXPECT_EQ(LVQ_matrixCreate(env, 1, -1, 0, 0, nullptr, nullptr, nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, LVQ_INVALID_ARG);

    LVQ_matrix *m = empty_rows(env);
    const int i0[] = {0, 1};
    const double v0[] = {1, 2};
    ASSERT_EQ(LVQ_matrixAddRow(m, 2, i0, v0), 0);
    ASSERT_EQ(LVQ_matrixAddRow(m, 2, i0, v0), 0);

    // The cases run in order, all on the same two-row matrix. Every call fails, and the size is
    // checked afterwards to show that none of them changed it. The beg index 3 and the len index 2
    // are both past the ends.
    const int twice[] = {1, 1}, outside[] = {2}, three[] = {0, 1, 0};
    struct Case {
        int got, want;
    } cases[] = {
        {LVQ_matrixDelRows(m, 2, twice), LVQ_INVALID_ARG},
        {LVQ_matrixDelRows(m, 1, outside), LVQ_INVALID_ARG},
        {LVQ_matrixDelRows(m, 3, three), LVQ_TOO_FEW_COLS},
        {LVQ_matrixDelRows(m, -1, twice), LVQ_INVALID_ARG},
        {LVQ_matrixDelRows(m, 1, nullptr), LVQ_MISSING_OBJECT},
        {LVQ_matrixDelCols(m, 2, twice), LVQ_INVALID_ARG},
        {LVQ_matrixSetDimensions(m, 1, -1), LVQ_TOO_FEW_ROWS},
        {LVQ_matrixSetDimensions(m, -1, 1), LVQ_TOO_FEW_COLS},
        {LVQ_matrixGetMatBegIth(m, 3), LVQ_INVALID_ARG},
        {LVQ_matrixGetMatLenIth(m, 2), LVQ_INVALID_ARG},
        {LVQ_matrixAddMajorVec(nullptr, 0, nullptr, nullptr), LVQ_MISSING_OBJECT},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) EXPECT_EQ(cases[k].got, cases[k].want) << "case " << k;
    EXPECT_EQ(m->numMajor, 2);
    EXPECT_EQ(m->numElements, 4);

    int length = 9;
    int *ind = nullptr;
    double *val = nullptr;
    // Row 2 does not exist. The outputs are still reset to length 0 and null pointers.
    EXPECT_EQ(LVQ_matrixGetVector(m, 2, &length, &ind, &val), LVQ_INVALID_ARG);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ind, nullptr);
    LVQ_matrixFree(&m);
    LVQ_matrixFree(&m);  // tolerated
    LVQ_matrixFree(nullptr);
}

TEST_F(Matrix, AnExhaustedPoolGivesNoMemory)
{
    // The small environment is made under a 256 KiB pool limit that 100000 ints and doubles
    // exceed. The failed add leaves no row behind.
    host.kernel().set_pool_limit(256 * 1024);
    LVQ_env *small = make_env();
    LVQ_matrix *m = empty_rows(small);
    ASSERT_NE(m, nullptr);
    std::vector<int> ind(100000);
    std::vector<double> val(100000, 1.0);
    for (int i = 0; i < 100000; ++i) ind[i] = i;
    EXPECT_EQ(LVQ_matrixAddRow(m, 100000, ind.data(), val.data()), LVQ_NO_MEMORY);
    EXPECT_EQ(m->numMajor, 0);
    EXPECT_EQ(LVQ_matrixReserve(m, 1000000, 0), LVQ_NO_MEMORY);
    LVQ_matrixFree(&m);
    LVQ_freeEnvironment(&small);
    // The limit is reset before the fixture's own environment is freed.
    host.kernel().set_pool_limit(0);
}

TEST_F(Matrix, ColumnsSmallElementsRowSwapAndLogicalsOnARowMatrix)
{
    using V = std::vector<std::vector<std::pair<int, double>>>;
    LVQ_matrix *m = empty_rows(env);
    const int i0[] = {0}, i1[] = {1};
    const double v0[] = {1}, v1[] = {2};
    ASSERT_EQ(LVQ_matrixAddRow(m, 1, i0, v0), 0);
    ASSERT_EQ(LVQ_matrixAddRow(m, 1, i1, v1), 0);
    ASSERT_EQ(LVQ_matrixRemoveBuf(m), 0);  // no spare room: the column add must expand

    // A column is a new minor position appended to the rows it lists.
    const int rows[] = {1, 0};
    const double vals[] = {0.25, 3};
    // The new column gets minor index 2. Its entries are appended to rows 1 and 0 in the order
    // listed.
    ASSERT_EQ(LVQ_matrixAddCol(m, 2, rows, vals), 0);
    EXPECT_EQ(vectors_of(m), (V{{{0, 1}, {2, 3}}, {{1, 2}, {2, 0.25}}}));

    // Columns in packed form; a row index past the last row adds the rows first.
    const int starts[] = {0, 1, 3};
    const int majors[] = {3, 0, 1};
    const double cv[] = {7, 8, 9};
    // Column 3 takes starts 0..1, so (row 3, 7); column 4 takes 1..3, so (row 0, 8) and (row 1,
    // 9). Row 3 does not exist yet, so rows 2 and 3 are added, and row 2 stays empty.
    ASSERT_EQ(LVQ_matrixAddCols(m, 2, starts, majors, cv), 0);
    EXPECT_EQ(vectors_of(m), (V{{{0, 1}, {2, 3}, {4, 8}}, {{1, 2}, {2, 0.25}, {4, 9}}, {}, {{3, 7}}}));
    EXPECT_EQ(m->numMinor, 5);
    EXPECT_EQ(m->numElements, 7);

    // Small values leave the vectors' lengths; the rest keep their order.
    ASSERT_EQ(LVQ_matrixRemoveSmallElem(m, 0.5), 0);
    EXPECT_EQ(vectors_of(m)[1], (std::vector<std::pair<int, double>>{{1, 2}, {4, 9}}));
    EXPECT_EQ(m->numElements, 6);

    // A row replaced by more elements than it has room for.
    const int ni[] = {4, 3, 2, 1, 0};
    const double nv[] = {5, 4, 3, 2, 1};
    // The values come before the indices here. Row 2 was empty and takes 5 elements while row 3
    // stays intact: 6 + 5 = 11.
    ASSERT_EQ(LVQ_matrixSwapRow(m, 2, nv, ni, 5), 0);
    EXPECT_EQ(vectors_of(m)[2], (std::vector<std::pair<int, double>>{{4, 5}, {3, 4}, {2, 3}, {1, 2}, {0, 1}}));
    EXPECT_EQ(vectors_of(m)[3], (std::vector<std::pair<int, double>>{{3, 7}}));
    EXPECT_EQ(m->numElements, 11);

    // One logical vector per column after the last row, not counted as a row.
    ASSERT_EQ(LVQ_matrixAddLogics(m), 0);
    EXPECT_EQ(m->numMajor, 4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m->len[4 + i], 1);
        EXPECT_EQ(m->ind[m->beg[4 + i]], i);
        EXPECT_EQ(m->val[m->beg[4 + i]], 1.0);
    }
    LVQ_matrixFree(&m);
}

TEST_F(Matrix, AnAssignedMatrixNeverFreesItsCallersArrays)
{
    std::vector<int> beg = {0, 2, 3}, len = {2, 1}, ind = {0, 1, 1};
    std::vector<double> val = {1, 2, 3};
    int status = -1;
    // The assigned matrix uses the caller's arrays in place, with a slack ratio of 1.5.
    LVQ_matrix *m = LVQ_matrixAssign(env, 1, 2, 2, 3, beg.data(), len.data(), ind.data(), val.data(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m->slackRatio, 1.5);
    EXPECT_EQ(m->ind, ind.data());
    // Growing takes copies of its own first.
    const int ri[] = {0};
    const double rv[] = {4};
    // Adding a row copies the arrays first, so the caller's ind keeps its three entries.
    ASSERT_EQ(LVQ_matrixAddRow(m, 1, ri, rv), 0);
    EXPECT_NE(m->ind, ind.data());
    EXPECT_EQ(vectors_of(m), (std::vector<std::vector<std::pair<int, double>>>{{{0, 1}, {1, 2}}, {{1, 3}}, {{0, 4}}}));
    EXPECT_EQ(ind, (std::vector<int>{0, 1, 1}));
    // Once copied, the matrix is no longer assigned, so LVQ_matrixFree releases it.
    EXPECT_EQ(LVQ_matrixFreeAssigned(&m), LVQ_INVALID_ARG);  // no longer assigned
    LVQ_matrixFree(&m);

    // Without a length array the assignment is refused with status 1.
    EXPECT_EQ(LVQ_matrixAssign(env, 1, 2, 2, 3, beg.data(), nullptr, ind.data(), val.data(), &status), nullptr);
    EXPECT_EQ(status, 1);
    m = LVQ_matrixAssign(env, 1, 2, 2, 3, beg.data(), len.data(), ind.data(), val.data(), &status);
    // A still-assigned matrix is released without touching the vectors, which free their own
    // storage; the pointer is cleared.
    EXPECT_EQ(LVQ_matrixFreeAssigned(&m), 0);
    EXPECT_EQ(m, nullptr);
}

}  // namespace
