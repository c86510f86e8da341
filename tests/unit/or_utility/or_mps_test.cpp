/*
 * Checks the MPS writers' text line by line: the whole file for a small mixed-integer model, the
 * lines where the LP-flavoured writer differs, how row and column names are made and cleaned, one
 * bound keyword per kind of column, the solution writer, and the return codes for too many rows,
 * an unwritable path and a missing environment. Each test writes into scratch_path, reads the file
 * back with lines_of, and compares either the whole vector or single exact lines. The env used in
 * every call comes from the OrEnvTest fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lvq_mps.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using zdl::test::scratch_path;
using Mps = OrEnvTest;

// Returns each line without its newline; a file that cannot be opened gives an empty vector,
// because the first getline fails, which is why callers check emptiness before indexing.
std::vector<std::string> lines_of(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// min 2x + 3y + z with x integer in [0, 10], y >= 0, z integer >= 0;
// row 1: 6 <= x + y <= 10 (ranged: rhs 10, range 4), row 2: z >= 2.5.
struct SmallModel {
    // Column-major storage: column j's entries are values[starts[j]] up to values[starts[j+1]], in
    // rows rowIdx; the last start, 3, ends the final column, so each column here holds one entry.
    const double values[3] = {1, 1, 1};
    const int rowIdx[3] = {0, 0, 1};
    const int starts[4] = {0, 1, 2, 3};
    const double obj[3] = {2, 3, 1};
    // For the 'R' row the rhs 10 is the upper side and the range 4 gives the lower side 10 - 4 =
    // 6, which is the 6 the expected RHS line shows.
    const double rhs[2] = {10, 2.5};
    const double range[2] = {4, 0};
    const double lower[3] = {0, 0, 0};
    // DBL_MAX is an infinite upper bound; the expected BOUNDS section writes no upper bound for
    // the second and third columns.
    const double upper[3] = {10, DBL_MAX, DBL_MAX};
    const char rowTypes[2] = {'R', 'G'};
    const char colTypes[3] = {'I', 'C', 'I'};
};

TEST_F(Mps, ARangedRowIsWrittenAsAnEqualityWithItsLowerSideAndRange)
{
    SmallModel m;
    std::string path = scratch_path("small.mps");
    // The third and fifth arguments are the row and column counts, 2 and 3, matching the arrays.
    ASSERT_EQ(writeMps(path.c_str(), nullptr, 2, 1, 3, m.values, m.rowIdx, m.starts, nullptr, m.obj, m.rhs, m.range,
                       m.lower, m.upper, m.rowTypes, m.colTypes, nullptr, nullptr, 0, env, nullptr, 0),
              0);
    std::vector<std::string> lines = lines_of(path);
    ASSERT_FALSE(lines.empty());
    // Only the first character of the leading comment line is checked; the rest of its text is
    // free, so the line is dropped before the exact comparison.
    EXPECT_EQ(lines[0].substr(0, 1), "*");
    lines.erase(lines.begin());
    // The ranged row becomes an E row with RHS 6 and RANGE 4; integer columns get UI and LI lines,
    // while y, continuous on [0, inf), gets none. Objective entries carry two spaces before the
    // value and matrix entries one, so any change in spacing breaks this comparison.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "NAME      MODEL",
                         "ROWS",
                         " N  OBJECTIV",
                         " E  r0000001",
                         " G  r0000002",
                         "COLUMNS",
                         "  c0000001  OBJECTIV  2",
                         "  c0000001  r0000001 1",
                         "  c0000002  OBJECTIV  3",
                         "  c0000002  r0000001 1",
                         "  c0000003  OBJECTIV  1",
                         "  c0000003  r0000002 1",
                         "RHS",
                         "  RHS  r0000001  6",
                         "  RHS  r0000002  2.5",
                         "RANGES",
                         "  RANGE  r0000001  4",
                         "BOUNDS",
                         " UI BOUND  c0000001  10",
                         " LI BOUND  c0000001  0",
                         " LI BOUND  c0000003  0",
                         "ENDATA",
                     }));

    // The LP-flavoured writer keeps the ranged row's rhs and knows no column types.
    std::string lp = scratch_path("small-lp.mps");
    // Same arguments as above; only chosen lines are checked: rhs 10 is kept as given, the integer
    // column's bound is written as UP, and the integer z gets no LI line.
    ASSERT_EQ(writeMpsLp(lp.c_str(), nullptr, 2, 1, 3, m.values, m.rowIdx, m.starts, nullptr, m.obj, m.rhs, m.range,
                         m.lower, m.upper, m.rowTypes, m.colTypes, nullptr, nullptr, 0, env, nullptr, 0),
              0);
    std::vector<std::string> l2 = lines_of(lp);
    // Whole-line exact match, so spacing counts.
    auto has = [&](const std::string &s) { return std::find(l2.begin(), l2.end(), s) != l2.end(); };
    EXPECT_TRUE(has("  RHS  r0000001  10"));
    EXPECT_TRUE(has("  RANGE  r0000001  4"));
    EXPECT_TRUE(has(" UP BOUND  c0000001  10"));
    EXPECT_FALSE(has(" LI BOUND  c0000003  0"));
}

TEST_F(Mps, NamesBoundsAndLimits)
{
    // Rows: one named (with blanks), one made with the caller's prefix, numbered from 1 after the
    // given ones. Columns named.
    const double values[] = {1.5, -1};
    const int rowIdx[] = {0, 1};
    // Seven starts for six columns: column 0 holds 1.5 in row 0, column 1 holds -1 in row 1, and
    // columns 2 to 5 are empty because the start stays at 2.
    const int starts[] = {0, 1, 2, 2, 2, 2, 2};
    const double obj[] = {0, 1, 0, 0, 0, 0};
    const double rhs[] = {0, -4};
    const double range[] = {0, 0};
    // Each column hits one bound case: x_a (-inf, 5] gives UP and MI, f [3, 3] gives FX, free
    // gives FR, integer n [1, 9] gives UI and LI, continuous b [2, 9] gives UP and LO, and type B
    // gives BV.
    const double lower[] = {-DBL_MAX, 3, -DBL_MAX, 1, 2, 0};
    const double upper[] = {5, 3, DBL_MAX, 9, 9, 1};
    const char rowTypes[] = {'L', 'E'};
    const char colTypes[] = {'C', 'C', 'C', 'I', 'C', 'B'};
    // One row name is given, matching the 1 passed after colNames; the second row is made from
    // prefix ROW of length 3, numbered from 1, giving ROW00001 in eight characters.
    const char *rowNames[] = {"cap of dc 1"};
    const char *colNames[] = {"x a", "f", "free", "n", "b", "bin"};
    std::string path = scratch_path("named.mps");
    ASSERT_EQ(writeMps(path.c_str(), nullptr, 2, 0, 6, values, rowIdx, starts, nullptr, obj, rhs, range, lower, upper,
                       rowTypes, colTypes, rowNames, colNames, 1, env, "ROW", 3),
              0);
    std::vector<std::string> lines = lines_of(path);
    auto has = [&](const std::string &s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
    EXPECT_TRUE(has(" L  cap_of_dc_1"));
    EXPECT_TRUE(has(" E  ROW00001"));
    // Blanks in given names come out as underscores, in both row and column names.
    EXPECT_TRUE(has("  x_a  cap_of_dc_1 1.5"));
    // A zero objective coefficient is still written.
    EXPECT_TRUE(has("  x_a  OBJECTIV  0"));
    EXPECT_TRUE(has("  RHS  ROW00001  -4"));
    // With no ranged row there is no RANGES section at all.
    EXPECT_FALSE(has("RANGES"));
    // Finite upper, infinite lower: UP and MI. Equal bounds: FX. No bounds: FR.
    EXPECT_TRUE(has(" UP BOUND  x_a  5"));
    EXPECT_TRUE(has(" MI BOUND  x_a"));
    EXPECT_TRUE(has(" FX BOUND  f  3"));
    EXPECT_TRUE(has(" FR BOUND  free"));
    EXPECT_TRUE(has(" UI BOUND  n  9"));
    EXPECT_TRUE(has(" LI BOUND  n  1"));
    EXPECT_TRUE(has(" UP BOUND  b  9"));
    EXPECT_TRUE(has(" LO BOUND  b  2"));
    EXPECT_TRUE(has(" BV BOUND  bin"));

    // The solution writer names columns "c" when no names are given.
    const double x[] = {1, 2.5};
    std::string sol = scratch_path("x.sol");
    // With no names and a count of 2, each line is a made name and the value: c0000001 1, c0000002
    // 2.5.
    ASSERT_EQ(writeMpsInputSol(sol.c_str(), nullptr, 2, x, nullptr, env), 0);
    EXPECT_EQ(lines_of(sol), (std::vector<std::string>{"c0000001 1", "c0000002 2.5"}));

    // Too many rows: 2, and no file. A file that cannot be made: 1.
    std::string big = scratch_path("big.mps");
    // 99999999 rows gives 2, and the next line checks that no file was left behind.
    EXPECT_EQ(writeMps(big.c_str(), nullptr, 99999999, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, env, nullptr, 0),
              2);
    EXPECT_FALSE(std::filesystem::exists(big));
    // The directory does not exist, so opening fails and the writer returns 1.
    std::string nowhere = scratch_path("no-such-dir") + "/x.mps";
    EXPECT_EQ(writeMpsInputSol(nowhere.c_str(), nullptr, 2, x, nullptr, env), 1);
    // Names to make without a pool: 2.
    EXPECT_EQ(writeMpsInputSol(sol.c_str(), nullptr, 2, x, nullptr, nullptr), 2);
}

TEST_F(Mps, MadeNamesNumberFromOne)
{
    const char *given[] = {"first"};
    // Four slots: 1 given name plus 3 made ones fill indices 0 to 3.
    const char *table[4];
    // Room for three made names of nine bytes each: eight characters and a terminator.
    char buffer[3 * 9] = {};
    // Made names are numbered from 1 after the given ones, so table[1] is c0000001 and not
    // c0000002.
    writeMpsCreateNames(1, 3, "c", 1, table, buffer, given);
    EXPECT_STREQ(table[0], "first");
    EXPECT_STREQ(table[1], "c0000001");
    EXPECT_STREQ(table[3], "c0000003");

    // A number longer than the places after the prefix covers the prefix from the left.
    const char *t2[1];
    char b2[9] = {};
    // A prefix of length 7 leaves one digit place of the eight: ROWNAME1.
    writeMpsCreateNames(0, 1, "ROWNAME", 7, t2, b2, nullptr);
    EXPECT_STREQ(t2[0], "ROWNAME1");
    std::vector<const char *> t3(12);
    std::vector<char> b3(12 * 9, 0);
    // Twelve needs two digits, so the prefix's last character gives way: ROWNAM12.
    writeMpsCreateNames(0, 12, "ROWNAME", 7, t3.data(), b3.data(), nullptr);
    EXPECT_STREQ(t3[11], "ROWNAM12");
}

}  // namespace
