// The table layer's accessors and text comparison, in process against a
// small library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include "base.h"
#include "error.h"
#include "error_handler.h"
#include "io_adapters.h"
#include "module_runner.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

using zdl::test::make_library;
using zdl::test::TestHost;

namespace {

struct Cells {
    std::vector<int32_t> ints;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    pool_handle pool;
};

void read_cells(void *context, zdl_table *handle, io_table_info *info)
{
    Cells *c = static_cast<Cells *>(context);
    c->ints.push_back(io_get_int(handle, info, 0));
    c->doubles.push_back(io_get_double(handle, info, 0));
    char *text = io_get_string(handle, info, 1, c->pool, 6);
    c->texts.push_back(text);
}

}  // namespace

TEST(IoAdapters, CellsReadAsTheLayerPromises)
{
    TestHost host;
    std::string lib = make_library("io_cells", "CREATE TABLE IO_CELLS (NUM, TXT);"
                                               "INSERT INTO IO_CELLS VALUES (3.99,'ABC   '),(-0.5,'      '),"
                                               "(NULL,'ABCDEFGHIJ'),(-2.7,'  x');");
    host.kernel().tables().map_library("IO", lib);
    workflow_manager *wm = new_workflow_manager();
    std::memcpy(wm->libref, "IO      ", 8);
    Cells c;
    c.pool = wm->request->pool;
    io_table_info info = {"IO_CELLS", 2, {"NUM", "TXT"}, read_cells, {0}};
    int32_t rows = -5;
    io_import_table(&c, wm, &info, &rows);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(c.ints, (std::vector<int32_t>{3, 0, -1, -2}));
    EXPECT_TRUE(std::isnan(c.doubles[2]));
    EXPECT_EQ(c.texts, (std::vector<std::string>{"ABC", "", "ABCDEF", "  x"}));
    workflow_manager_delete_pools(wm);
}

namespace {

// The numbers of the messages the request's log holds, in the order logged.
std::vector<int> logged_numbers(workflow_manager *wm)
{
    std::vector<int> out;
    error_handler *h = wm->request->error_handler;
    for (int32_t i = 0; i < h->errors_size; ++i) out.push_back(error_get_sk(GET_ARRAY_LIST(h->errors, error *, i)));
    return out;
}

// The texts of the request's messages, in the order logged.
std::vector<std::string> logged_texts(workflow_manager *wm)
{
    std::vector<std::string> out;
    error_handler *h = wm->request->error_handler;
    for (int32_t i = 0; i < h->errors_size; ++i) out.push_back(GET_ARRAY_LIST(h->errors, error *, i)->text);
    return out;
}

workflow_manager *manager_of(TestHost &host, const std::string &lib)
{
    host.kernel().tables().map_library("IO", lib);
    workflow_manager *wm = new_workflow_manager();
    std::memcpy(wm->libref, "IO      ", 8);
    return wm;
}

struct Row {
    double a, b;
};

void read_two(void *context, zdl_table *handle, io_table_info *info)
{
    Cells *c = static_cast<Cells *>(context);
    c->ints.push_back(io_get_int(handle, info, 0));
    c->doubles.push_back(io_get_double(handle, info, 0));
    c->doubles.push_back(io_get_double(handle, info, 1));
}

void read_three(void *context, zdl_table *handle, io_table_info *info)
{
    read_two(context, handle, info);
    static_cast<Cells *>(context)->doubles.push_back(io_get_double(handle, info, 2));
}

void write_rows(void *context, zdl_table *handle, io_table_info *info)
{
    io_empty_table(handle);
    for (const Row &row : *static_cast<std::vector<Row> *>(context)) {
        io_set_double(handle, info, 0, row.a);
        io_set_double(handle, info, 1, row.b);
        io_write_row(handle);
    }
}

}  // namespace

// SQLite keeps 9e999 as an infinity. No reader can use one, so the layer
// reads it as missing and says so once per column of each import.
TEST(IoAdapters, InfinitiesAreReadAsMissingAndReportedOncePerColumn)
{
    TestHost host;
    std::string lib = make_library("io_inf", "CREATE TABLE IO_INF (A, B);"
                                             "INSERT INTO IO_INF VALUES (9e999, 1.5),(-9e999, 9e999),(2.5, -9e999),"
                                             "(1e300, 3);");
    workflow_manager *wm = manager_of(host, lib);
    Cells c;
    io_table_info info = {"IO_INF", 2, {"A", "B"}, read_two, {0}};
    io_import_table(&c, wm, &info, nullptr);
    ASSERT_EQ(c.doubles.size(), 8u);
    for (int i : {0, 2, 3, 5}) EXPECT_TRUE(std::isnan(c.doubles[i])) << i;
    EXPECT_EQ(c.doubles[1], 1.5);
    EXPECT_EQ(c.doubles[4], 2.5);
    // A finite value, however large, is the reader's to judge.
    EXPECT_EQ(c.doubles[6], 1e300);
    EXPECT_EQ(c.ints, (std::vector<int32_t>{-1, -1, 2, 2147483647}));
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{354, 354}));
    EXPECT_TRUE(host.logged("A in table IO_INF holds infinity in row 1")) << host.log().size();
    EXPECT_TRUE(host.logged("B in table IO_INF holds infinity in row 2"));
    EXPECT_EQ(terminate_flg, 0);
    // The next import of the table reports afresh.
    io_import_table(&c, wm, &info, nullptr);
    EXPECT_EQ(logged_numbers(wm).size(), 4u);
    workflow_manager_delete_pools(wm);
}

// A number a hair from whole is that whole number; the margin is a
// billionth of its size, at least a billionth near 0 and at most a
// thousandth, so that a fraction typed near the end of the 32-bit range is
// still a fraction. A true fraction reads as its whole part toward zero.
TEST(IoAdapters, NumbersAHairFromWholeAreWhole)
{
    struct Case {
        double v;
        double whole;
        int near_whole;
    } cases[] = {
        {0.1 * 3 * 100, 30, 1},             // 30.000000000000004
        {0.1 * 3 * 1000, 300, 1},           // 300.00000000000006
        {300.0000000001, 300, 1},
        {0.57 * 100, 57, 1},                // 56.99999999999999: cut, it would be 56
        {-0.9999999999999999, -1, 1},
        {30, 30, 1},
        {24.5, 24, 0},
        {-24.5, -24, 0},
        {3.99, 3, 0},
        {-2.7, -2, 0},
        {-0.5, 0, 0},
        {1e-12, 0, 1},
        {-1e-12, 0, 1},
        {1e-9, 0, 1},
        {2e-9, 0, 0},
        {1000.00001, 1000, 0},              // 1e-8 of its size
        {1000000.0005, 1000000, 1},         // at most a thousandth ...
        {1000000.002, 1000000, 0},          // ... however large the number
        {2147483647.0004, 2147483647, 1},
        {2147483647.4, 2147483647, 0},
        {2147483647.6, 2147483647, 0},      // not 2147483648, past the range
        {-2147483648.6, -2147483648.0, 0},
        {4503599627370495.5, 4503599627370495.0, 0},
        {1e300, 1e300, 1},
        {-1e300, -1e300, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.v);
        double whole = 12345;
        EXPECT_EQ(io_whole_number(c.v, &whole), c.near_whole);
        EXPECT_EQ(whole, c.whole);
        // No reader sees a signed zero.
        EXPECT_FALSE(std::signbit(whole) && whole == 0.0);
    }
}

namespace {

// Each accessor's reading of one cell.
struct Reading {
    int double_kind;
    double double_value;
    int int_kind;
    int32_t int_value;
    int count_kind;
    int32_t count_value;
    int32_t whole;
    int32_t plain;
    int key_kind;
    int32_t key_value;
    int key64_kind;
    int64_t key64_value;
};

std::vector<Reading> readings;

void read_every_way(void *, zdl_table *handle, io_table_info *info)
{
    Reading r;
    r.double_kind = io_read_double(handle, info, 0, &r.double_value);
    r.int_kind = io_read_int(handle, info, 0, &r.int_value);
    r.count_kind = io_read_count(handle, info, 0, &r.count_value);
    r.whole = io_get_whole(handle, info, 0);
    r.plain = io_get_int(handle, info, 0);
    io_key key = io_get_key(handle, info, 0);
    r.key_kind = key.cell;
    r.key_value = io_key_or(key, -1);
    EXPECT_EQ(key.names, key.cell == IO_CELL_NUMBER);
    io_key64 code = io_get_code64(handle, info, 0);
    r.key64_kind = code.cell;
    r.key64_value = io_key_or(code, int64_t{-1});
    EXPECT_EQ(code.names, code.cell == IO_CELL_NUMBER);
    readings.push_back(r);
}

}  // namespace

// What each accessor makes of a cell: text that is no number is not valid
// (where an empty cell is missing); where a whole number belongs, a number a
// hair from whole is that whole number and a true fraction its whole part,
// a number either way; and a number beyond the 32-bit range is held at its
// end for the readers that mean "no limit" by it and not valid for a count
// that must be held as given. A key or code is never a fraction's whole
// part: a true fraction, however near a key or -1, is not valid and -1, as
// is a key beyond its bits; a key a hair from whole is that key.
TEST(IoAdapters, EveryAccessorTellsTextFractionsAndRangeFromMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int N = IO_CELL_NUMBER, M = IO_CELL_MISSING, X = IO_CELL_NOT_VALID, B = IO_CELL_BEYOND_RANGE;
    struct Case {
        const char *sql;
        Reading want;
    } cases[] = {
        {"24", {N, 24, N, 24, N, 24, 24, 24, N, 24, N, 24}},
        {"'24'", {N, 24, N, 24, N, 24, 24, 24, N, 24, N, 24}},
        {"-1", {N, -1, N, -1, N, -1, -1, -1, N, -1, N, -1}},
        {"NULL", {M, nan, M, -1, M, -1, -1, -1, M, -1, M, -1}},
        {"'   '", {M, nan, M, -1, M, -1, -1, -1, M, -1, M, -1}},
        {"9e999", {M, nan, M, -1, M, -1, -1, -1, M, -1, M, -1}},
        {"'24 units'", {X, nan, X, -1, X, -1, -1, -1, X, -1, X, -1}},
        {"'$25'", {X, nan, X, -1, X, -1, -1, -1, X, -1, X, -1}},
        {"1.5", {N, 1.5, N, 1, N, 1, 1, 1, X, -1, X, -1}},
        {"-2.7", {N, -2.7, N, -2, N, -2, -2, -2, X, -1, X, -1}},
        {"-0.5", {N, -0.5, N, 0, N, 0, 0, 0, X, -1, X, -1}},
        {"24.5", {N, 24.5, N, 24, N, 24, 24, 24, X, -1, X, -1}},
        {"0.1*3*100", {N, 0.1 * 3 * 100, N, 30, N, 30, 30, 30, N, 30, N, 30}},
        {"0.1*3*1000", {N, 0.1 * 3 * 1000, N, 300, N, 300, 300, 300, N, 300, N, 300}},
        {"0.57*100", {N, 0.57 * 100, N, 57, N, 57, 57, 57, N, 57, N, 57}},
        {"-1.0000000000000002", {N, -1.0000000000000002, N, -1, N, -1, -1, -1, N, -1, N, -1}},
        {"1e-12", {N, 1e-12, N, 0, N, 0, 0, 0, N, 0, N, 0}},
        {"2147483647",
         {N, 2147483647, N, 2147483647, N, 2147483647, 2147483647, 2147483647, N, INT32_MAX, N, INT32_MAX}},
        {"2147483647.0000001",
         {N, 2147483647.0000001, N, INT32_MAX, N, INT32_MAX, INT32_MAX, INT32_MAX, N, INT32_MAX, N, INT32_MAX}},
        {"2147483647.4",
         {N, 2147483647.4, N, INT32_MAX, N, INT32_MAX, INT32_MAX, INT32_MAX, X, -1, X, -1}},
        {"2147483647.9999995",
         {N, 2147483647.9999995, B, INT32_MAX, X, -1, INT32_MAX, INT32_MAX, X, -1, N, 2147483648}},
        {"-2147483648",
         {N, -2147483648.0, N, INT32_MIN, N, INT32_MIN, INT32_MIN, INT32_MIN, N, INT32_MIN, N, INT32_MIN}},
        {"-2147483647.0000001", {N, -2147483647.0000001, N, -INT32_MAX, N, -INT32_MAX, -INT32_MAX, -INT32_MAX, N, -INT32_MAX, N, -INT32_MAX}},
        {"-2147483648.5",
         {N, -2147483648.5, N, INT32_MIN, N, INT32_MIN, INT32_MIN, INT32_MIN, X, -1, X, -1}},
        {"3e9", {N, 3e9, B, INT32_MAX, X, -1, INT32_MAX, INT32_MAX, X, -1, N, 3000000000}},
        {"3e9 + 0.5", {N, 3e9 + 0.5, B, INT32_MAX, X, -1, INT32_MAX, INT32_MAX, X, -1, X, -1}},
        {"-1e300", {N, -1e300, B, INT32_MIN, X, -1, INT32_MIN, INT32_MIN, X, -1, X, -1}},
        {"1e15", {N, 1e15, B, INT32_MAX, X, -1, INT32_MAX, INT32_MAX, X, -1, N, 1000000000000000}},
        {"9.3e18", {N, 9.3e18, B, INT32_MAX, X, -1, INT32_MAX, INT32_MAX, X, -1, X, -1}},
    };
    std::string sql = "CREATE TABLE IO_KIND (V);";
    for (const Case &c : cases) sql += std::string("INSERT INTO IO_KIND VALUES (") + c.sql + ");";
    TestHost host;
    workflow_manager *wm = manager_of(host, make_library("io_kind", sql));
    readings.clear();
    io_table_info info = {"IO_KIND", 1, {"V"}, read_every_way, {0}};
    io_import_table(nullptr, wm, &info, nullptr);
    ASSERT_EQ(readings.size(), std::size(cases));
    for (size_t i = 0; i < readings.size(); ++i) {
        const Reading &got = readings[i], &want = cases[i].want;
        SCOPED_TRACE(cases[i].sql);
        EXPECT_EQ(got.double_kind, want.double_kind);
        if (std::isnan(want.double_value))
            EXPECT_TRUE(std::isnan(got.double_value)) << got.double_value;
        else
            EXPECT_EQ(got.double_value, want.double_value);
        EXPECT_EQ(got.int_kind, want.int_kind);
        EXPECT_EQ(got.int_value, want.int_value);
        EXPECT_EQ(got.count_kind, want.count_kind);
        EXPECT_EQ(got.count_value, want.count_value);
        EXPECT_EQ(got.whole, want.whole);
        EXPECT_EQ(got.plain, want.plain);
        EXPECT_EQ(got.key_kind, want.key_kind);
        EXPECT_EQ(got.key_value, want.key_value);
        EXPECT_EQ(got.key64_kind, want.key64_kind);
        EXPECT_EQ(got.key64_value, want.key64_value);
    }
    // The first infinity, text and true fraction of the column are named
    // once each, with the row, what the cell holds and what it is read as,
    // however often read; a number a hair from whole is named never. So is
    // the first key beyond the range, with the range, as the key it is not,
    // and the first empty key (the infinity in row 6 is no empty cell).
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{346, 354, 358, 359, 349}));
    EXPECT_TRUE(host.logged("V in table IO_KIND is empty in row 4"));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds infinity in row 6"));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds the text \"24 units\" in row 7, which is not a number"));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds 1.5 in row 9, which is not a whole number; it is read as 1, "
                            "its whole part"));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds 2147483647.9999995 in row 21, which is beyond the keys and codes "
                            "the column can hold (-2147483648 to 2147483647)"));
    EXPECT_EQ(terminate_flg, 0);
    workflow_manager_delete_pools(wm);
}

namespace {

// The first true fraction of each column, named: a hair from whole is no
// fraction, so the first one named here is the one in row 3.
void read_two_whole(void *, zdl_table *handle, io_table_info *info)
{
    io_get_whole(handle, info, 0);
    io_get_whole(handle, info, 1);
}

}  // namespace

TEST(IoAdapters, TheFirstTrueFractionOfAColumnIsNamedWithTheNumberItHolds)
{
    TestHost host;
    workflow_manager *wm = manager_of(host, make_library("io_frac", "CREATE TABLE IO_FRAC (A, B);"
                                                                    "INSERT INTO IO_FRAC VALUES (0.1*3*100, 7),"
                                                                    "(300.0000000001, 7),(24.5, 0.1+0.2),"
                                                                    "(-3.25, 2);"));
    io_table_info info = {"IO_FRAC", 2, {"A", "B"}, read_two_whole, {0}};
    io_import_table(nullptr, wm, &info, nullptr);
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "A in table IO_FRAC holds 24.5 in row 3, which is not a whole number; it is read as 24, its "
                        "whole part, and any later such number in the column as its own whole part, without a "
                        "further message.");
    EXPECT_EQ(texts[1].substr(0, 66), "B in table IO_FRAC holds 0.30000000000000004 in row 3, which is no");
    EXPECT_NE(texts[1].find("read as 0, its whole part"), std::string::npos) << texts[1];
    workflow_manager_delete_pools(wm);
}

namespace {

std::vector<int32_t> keys_read;

void read_key(void *, zdl_table *handle, io_table_info *info)
{
    keys_read.push_back(io_key_or(io_get_key(handle, info, 0), -99));
}

}  // namespace

// A key that is not whole is named once per column (347) with what it
// holds, and names nothing, never the key its whole part names; an empty
// key cell names nothing either, and the first is named (346) with its row.
// Later ones are read so silently.
TEST(IoAdapters, AKeyThatIsNotWholeOrEmptyIsNamedAndNamesNothing)
{
    TestHost host;
    workflow_manager *wm = manager_of(host, make_library("io_key", "CREATE TABLE IO_KEY (K);"
                                                                   "INSERT INTO IO_KEY VALUES (0.1*3/0.3*2),(1.999),"
                                                                   "(NULL),(-0.5),(7),(NULL),(-1);"));
    keys_read.clear();
    io_table_info info = {"IO_KEY", 1, {"K"}, read_key, {0}};
    io_import_table(nullptr, wm, &info, nullptr);
    EXPECT_EQ(keys_read, (std::vector<int32_t>{2, -99, -99, -99, 7, -99, -1}));
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("K in table IO_KEY holds 1.999 in row 2, which is not a whole number; a key or code", 0),
              0u)
        << texts[0];
    EXPECT_EQ(texts[1].rfind("K in table IO_KEY is empty in row 3; a key names a product, place, delivery, profile "
                             "or other record only when it is given",
                             0),
              0u)
        << texts[1];
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{347, 346}));
    EXPECT_EQ(terminate_flg, 0);
    workflow_manager_delete_pools(wm);
}

namespace {

struct ShownCells {
    std::vector<std::string> key, code, code64;
    std::vector<int> names;
};

void read_shown(void *context, zdl_table *handle, io_table_info *info)
{
    ShownCells *c = static_cast<ShownCells *>(context);
    io_key key = io_get_key(handle, info, 0);
    io_key code = io_get_code(handle, info, 1);
    io_key64 code64 = io_get_code64(handle, info, 2);
    c->key.push_back(io_key_shown(info, key).text);
    c->code.push_back(io_key_shown(info, code).text);
    c->code64.push_back(io_key_shown(info, code64).text);
    c->names.push_back(key.names);
}

}  // namespace

// A cell that names no key is shown as it was given, never as a key nobody
// typed: a message about it or a note of rows that repeat it must not read
// "-1" for an empty cell or text. A code's empty cell is "not given" by its
// column's own rules and is not named; a key's is (346), once.
TEST(IoAdapters, ACellThatNamesNoKeyIsShownAsGiven)
{
    TestHost host;
    workflow_manager *wm =
        manager_of(host, make_library("io_shown", "CREATE TABLE IO_SHOWN (K, C, S);"
                                                  "INSERT INTO IO_SHOWN VALUES (7, 7, 7), (-1, -1, -1),"
                                                  "(NULL, NULL, NULL), ('x', 'x', 'x'), (2.5, 2.5, 2.5),"
                                                  "(3e9, 3e9, 1e19), (9e999, -9e999, 9e999), (0.1, 0.1, 0.1),"
                                                  "(-2147483648, 2147483647, 9007199254740993),"
                                                  "('', '', '');"));
    ShownCells c;
    io_table_info info = {"IO_SHOWN", 3, {"K", "C", "S"}, read_shown, {0}};
    io_import_table(&c, wm, &info, nullptr);
    EXPECT_EQ(c.key, (std::vector<std::string>{"7", "-1", "(empty)", "\"x\"", "2.5", "3000000000", "infinity", "0.1",
                                               "-2147483648", "(empty)"}));
    EXPECT_EQ(c.code, (std::vector<std::string>{"7", "-1", "(empty)", "\"x\"", "2.5", "3000000000", "-infinity",
                                                "0.1", "2147483647", "(empty)"}));
    EXPECT_EQ(c.code64, (std::vector<std::string>{"7", "-1", "(empty)", "\"x\"", "2.5", "1e+19",
                                                  "infinity", "0.1", "9007199254740992", "(empty)"}));
    EXPECT_EQ(c.names, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 1, 0}));
    // Of the three columns only the key's empty cell is named, once.
    std::vector<int> numbers = logged_numbers(wm);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 346), 1) << ::testing::PrintToString(numbers);
    EXPECT_TRUE(host.logged("K in table IO_SHOWN is empty in row 3"));
    EXPECT_EQ(terminate_flg, 0);
    workflow_manager_delete_pools(wm);
}

// A message shows at most 40 bytes of the text, cut between two characters,
// and a byte that cannot be printed as '?', so that no cell can fill or
// garble the log.
TEST(IoAdapters, TextInAMessageIsCutAndPrintable)
{
    TestHost host;
    // 38 ASCII bytes, then a character of three bytes that passes byte 40.
    workflow_manager *wm = manager_of(host, make_library("io_text", "CREATE TABLE IO_TEXT (A, B, C);"
                                                                    "INSERT INTO IO_TEXT VALUES ("
                                                                    "'twelve units and then some more words here', "
                                                                    "'a' || char(10) || 'b', "
                                                                    "'twelve units and then some more words \xE6\x9D\xB1 more');"));
    io_table_info info = {"IO_TEXT", 3, {"A", "B", "C"}, read_three, {0}};
    Cells c;
    io_import_table(&c, wm, &info, nullptr);
    EXPECT_TRUE(host.logged("A in table IO_TEXT holds the text \"twelve units and then some more words he...\""));
    EXPECT_TRUE(host.logged("B in table IO_TEXT holds the text \"a?b\""));
    EXPECT_TRUE(host.logged("C in table IO_TEXT holds the text \"twelve units and then some more words ...\""));
    workflow_manager_delete_pools(wm);
}

// A value that is not a finite number never reaches a result table: its
// row is left out, the other rows are written, and the fatal message stops
// the run at the export's check after the table.
TEST(IoAdapters, ResultRowsWithValuesThatAreNotFiniteAreNotWritten)
{
    TestHost host;
    std::string lib = make_library("io_out", "CREATE TABLE IO_OUT (A, B);");
    workflow_manager *wm = manager_of(host, lib);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Row> rows = {{1, 2}, {inf, 3}, {4, std::nan("")}, {5, -inf}, {6, 7}};
    io_table_info info = {"IO_OUT", 2, {"A", "B"}, write_rows, {0}};
    io_export_table(&rows, wm, &info);
    EXPECT_EQ(zdl::test::query(lib, "SELECT A || '|' || B FROM IO_OUT ORDER BY rowid"),
              (std::vector<std::string>{"1|2", "6|7"}));
    // One message per column: what the planner must fix is named once.
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{355, 355}));
    EXPECT_TRUE(host.logged("Column A of result table IO_OUT would receive infinity"));
    EXPECT_TRUE(host.logged("Column B of result table IO_OUT would receive NaN"));
    EXPECT_EQ(terminate_flg, 1);
    workflow_manager_delete_pools(wm);
}

TEST(IoAdapters, StringEqualsPadsWithBlanksAndKeepsCase)
{
    TestHost host;
    struct Case {
        const char *a, *b;
        int equal;
    };
    const Case cases[] = {
        {"S", "S  ", 1}, {nullptr, "", 1}, {nullptr, "   ", 1}, {"a", "A", 0}, {"S", "SS", 0}, {"", "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + "|" + (c.b ? c.b : "(null)"));
        EXPECT_EQ(string_equals(c.a, c.b), c.equal);
        EXPECT_EQ(string_equals(c.b, c.a), c.equal);
    }
}

namespace {

struct Texts {
    std::vector<std::string> texts;
    pool_handle pool = nullptr;
    int width = 6;
};

void read_text_column(void *context, zdl_table *handle, io_table_info *info)
{
    Texts *t = static_cast<Texts *>(context);
    char *text = io_get_string(handle, info, 0, t->pool, t->width);
    t->texts.push_back(text);
}

void read_id_column(void *context, zdl_table *handle, io_table_info *info)
{
    Texts *t = static_cast<Texts *>(context);
    char buffer[IO_ID_LENGTH + 1];
    io_read_id(handle, info, 0, IO_ID_PRODUCT, buffer);
    t->texts.push_back(buffer);
}

}  // namespace

// A text longer than its width is cut between two characters: half of one
// would reach messages and result tables that no reader can decode. A text
// that fits is taken as given, also bytes that start no character.
// (é is 2 bytes, 東 3, 😀 4; each case is read 6 bytes wide.)
TEST(IoAdapters, LongTextsAreCutBetweenCharacters)
{
    TestHost host;
    struct Case {
        const char *name;
        const char *sql;  // the cell, as SQL
        std::string read;
    };
    const Case cases[] = {
        {"ascii", "'ABCDEFGH'", "ABCDEF"},
        {"2-byte across", "'ABCDE\xC3\xA9'", "ABCDE"},
        {"2-byte fits", "'ABCD\xC3\xA9XY'", "ABCD\xC3\xA9"},
        {"3-byte across by 1", "'A\xE6\x9D\xB1\xE4\xBA\xAC'", "A\xE6\x9D\xB1"},
        {"3-byte across by 2", "'ABCD\xE6\x9D\xB1'", "ABCD"},
        {"4-byte across", "'ABC\xF0\x9F\x98\x80'", "ABC"},
        {"4-byte fits", "'AB\xF0\x9F\x98\x80Z'", "AB\xF0\x9F\x98\x80"},
        // Blanks before the cut go as trailing blanks always do.
        {"blank then a cut character", "'ABCD \xE6\x9D\xB1'", "ABCD"},
        // Bytes that start no character are no character to protect.
        {"invalid bytes cut", "CAST(X'41424344FFFE4748' AS TEXT)", "ABCD\xFF\xFE"},
        {"invalid bytes fit", "CAST(X'41E6FF' AS TEXT)", "A\xE6\xFF"},
        {"a fitting text ending in part of one", "CAST(X'41424344E69D' AS TEXT)", "ABCD\xE6\x9D"},
    };
    std::string sql = "CREATE TABLE IO_TXT (T);";
    for (const Case &c : cases) sql += std::string("INSERT INTO IO_TXT VALUES (") + c.sql + ");";
    std::string lib = make_library("io_txt", sql);
    workflow_manager *wm = manager_of(host, lib);
    Texts t;
    t.pool = wm->request->pool;
    io_table_info info = {"IO_TXT", 1, {"T"}, read_text_column, {0}};
    io_import_table(&t, wm, &info, nullptr);
    ASSERT_EQ(t.texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(t.texts[i], cases[i].read) << cases[i].name;
    // A text is cut without a word; only ids are named when cut.
    EXPECT_EQ(logged_numbers(wm), std::vector<int>{});
    workflow_manager_delete_pools(wm);
}

// Every table reads its ids 32 bytes wide, so a longer id is cut alike
// wherever it appears and still names its node. Each cut id is named whole
// once a run (365), in the table where it first appears. Two ids that agree
// in their first 32 bytes would become one, so the first such pair stops the
// run (375), naming both whole; an id of exactly 32 bytes is such a pair's
// other half as much as a longer one.
TEST(IoAdapters, CutIdsAreNamedWholeOnceARun)
{
    TestHost host;
    const std::string x32(32, 'X');
    std::string lib = make_library(
        "io_ids", "CREATE TABLE IO_IDS (ID); CREATE TABLE IO_IDS2 (ID);"
                  "INSERT INTO IO_IDS VALUES ('STORE_1'),('" + x32 + "A'),('A\xE5\xBA\x97\xE8\x88\x97_\xE6\x9D\xB1"
                  "\xE4\xBA\xAC_\xE6\xB8\x8B\xE8\xB0\xB7_\xE3\x82\xBB\xE3\x83\xB3\xE3\x82\xBF\xE3\x83\xBC\xE8\xA1\x97'),"
                  "('" + x32 + "A'),('" + x32 + "B'),('" + x32 + "   ');"
                  "INSERT INTO IO_IDS2 VALUES ('" + x32 + "B'),('" + x32 + "C');");
    workflow_manager *wm = manager_of(host, lib);
    Texts t;
    io_table_info info = {"IO_IDS", 1, {"ID"}, read_id_column, {0}};
    io_import_table(&t, wm, &info, nullptr);
    io_table_info other = {"IO_IDS2", 1, {"ID"}, read_id_column, {0}};
    io_import_table(&t, wm, &other, nullptr);
    // A店舗_東京_渋谷_センター街 is 37 bytes: ー (bytes 32-34) does not fit.
    const std::string shop = "A\xE5\xBA\x97\xE8\x88\x97_\xE6\x9D\xB1\xE4\xBA\xAC_\xE6\xB8\x8B\xE8\xB0\xB7_"
                             "\xE3\x82\xBB\xE3\x83\xB3\xE3\x82\xBF";
    EXPECT_EQ(t.texts, (std::vector<std::string>{"STORE_1", x32, shop, x32, x32, x32, x32, x32}));
    // The first other id read as X...X stops the run, once; the later ones
    // (the 32 X's themselves, the B again, the C) only add their own 365.
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{365, 365, 375, 365, 365}));
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "ID " + x32 + "A in table IO_IDS is longer than 32 bytes and is read as " + x32 +
                            ", here as in every other table; ids that agree in their first 32 bytes stand for one "
                            "product, geography node or pack.");
    EXPECT_NE(texts[1].find("ID " + shop + "\xE3\x83\xBC\xE8\xA1\x97 in table IO_IDS"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("read as " + shop + ","), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "ID " + x32 + "A in table IO_IDS and ID " + x32 + "B in table IO_IDS are both read as " +
                            x32 + ": an id keeps at most its first 32 bytes and nothing from a NUL byte on, so the "
                            "two cannot be told apart and would be planned as one; the run stops. Give them ids "
                            "that differ within their first 32 bytes.");
    EXPECT_NE(texts[3].find("ID " + x32 + "B in table IO_IDS "), std::string::npos) << texts[3];
    EXPECT_NE(texts[4].find("ID " + x32 + "C in table IO_IDS2 "), std::string::npos) << texts[4];
    // A new run names them again.
    workflow_manager_delete_pools(wm);
    wm = manager_of(host, lib);
    io_import_table(&t, wm, &other, nullptr);
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{365, 375, 365}));
    workflow_manager_delete_pools(wm);
}

namespace {

// Two tables of ids: ONE with columns A and B, TWO with column C, each
// column read as the kind a case gives it. Column A makes the nodes of its
// kind, as T_GEOGRAPHY_DM makes places; B and C only name them.
struct IdReads {
    int kind_a, kind_b, kind_c;
    std::vector<std::string> read;  // the ids as kept, in the order read
};

void read_ids_one(void *context, zdl_table *handle, io_table_info *info)
{
    IdReads *r = static_cast<IdReads *>(context);
    char id[IO_ID_LENGTH + 1];
    char *made = io_get_node_id(handle, info, 0, r->kind_a, info->request->pool);
    r->read.push_back(made);
    io_read_id(handle, info, 1, r->kind_b, id);
    r->read.push_back(id);
}

void read_ids_two(void *context, zdl_table *handle, io_table_info *info)
{
    IdReads *r = static_cast<IdReads *>(context);
    char id[IO_ID_LENGTH + 1];
    io_read_id(handle, info, 0, r->kind_c, id);
    r->read.push_back(id);
}

}  // namespace

// Each kind of id (products, places, packs) is one registry across every
// table and column that reads it: a kept id holds the whole id first read
// as it, and any other whole id kept alike stops the run (375) naming both
// where they were read, whichever is longer, also when one of them is
// exactly 32 bytes. The same whole id read anywhere is one id; a NUL byte
// ends what an id keeps, so the bytes after it still tell ids apart, and
// such an id is named once (348). A whole id that a table only names is
// entered once its kind holds an id not kept whole; before that it names a
// node that its own table entered, or none, which neither form can plan.
TEST(IoAdapters, IdsKeptAlikeAreCaughtAcrossTablesColumnsAndWidths)
{
    TestHost host;
    const std::string x32(32, 'X');
    const std::string d30(30, 'D');
    const std::string ascii31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    const std::string q = "'";
    const int P = IO_ID_PRODUCT, G = IO_ID_PLACE, K = IO_ID_PACK;
    struct Case {
        const char *name;
        int kind_a, kind_b, kind_c;
        std::vector<std::string> one;  // rows of ONE: the cells A, B as SQL
        std::vector<std::string> two;  // rows of TWO: the cell C as SQL
        std::vector<int> logged;
        std::string collision;  // what 375 names, up to "are both read as X"
        std::vector<std::string> read;  // the kept ids, when the case says
    };
    const Case cases[] = {
        {"32 then 33 bytes", K, K, K, {q + x32 + "','OTHER'", q + x32 + "M','OTHER'"}, {}, {375, 365},
         "A " + x32 + " in table ONE and A " + x32 + "M in table ONE are both read as " + x32 + ":", {}},
        {"33 then 32 bytes", K, K, K, {q + x32 + "M','OTHER'", q + x32 + "','OTHER'"}, {}, {365, 375},
         "A " + x32 + "M in table ONE and A " + x32 + " in table ONE are both read as " + x32 + ":", {}},
        {"cut inside a character", P, P, P, {q + ascii31 + "\xC3\xA9','" + ascii31 + "'"}, {}, {365, 375},
         "A " + ascii31 + "\xC3\xA9 in table ONE and B " + ascii31 + " in table ONE are both read as " + ascii31 + ":",
         {ascii31, ascii31}},
        {"across two tables", P, P, P, {q + x32 + "M',NULL"}, {q + x32 + "Q'"}, {365, 375, 365},
         "A " + x32 + "M in table ONE and C " + x32 + "Q in table TWO are both read as " + x32 + ":", {}},
        {"across two columns of one kind", G, G, G, {q + d30 + "\xE2\x82\xAC','" + d30 + "'"}, {}, {365, 375},
         "A " + d30 + "\xE2\x82\xAC in table ONE and B " + d30 + " in table ONE are both read as " + d30 + ":",
         {d30, d30}},
        {"kinds are apart", P, P, G, {q + x32 + "M',NULL"}, {q + x32 + "Q'"}, {365, 365}, "", {}},
        {"the same whole id in many tables", G, G, G, {q + x32 + "M','" + x32 + "M'", q + x32 + "M','" + x32 + "M'"},
         {q + x32 + "M'", q + x32 + "M   '"}, {365}, "", {}},
        {"exactly 32 bytes alone", K, K, K, {q + x32 + "','" + x32 + "'"}, {q + x32 + "'"}, {}, "", {x32, x32, x32}},
        {"a number and its text", P, P, P, {"123,'123'"}, {"123.0"}, {}, "", {"123", "123", "123"}},
        {"NUL bytes", G, G, G, {"CAST(X'4443004541' AS TEXT),NULL"}, {"CAST(X'4443005741' AS TEXT)"}, {348, 375, 348},
         "A DC<NUL>EA in table ONE and C DC<NUL>WA in table TWO are both read as DC:", {"DC", "", "DC"}},
        {"a NUL byte and the id it ends", G, G, G, {"'DC',CAST(X'44430020' AS TEXT)"}, {}, {375, 348},
         "A DC in table ONE and B DC<NUL> in table ONE are both read as DC:", {"DC", "DC"}},
        {"blanks before a NUL byte", G, G, G, {"'DC',CAST(X'444320004541' AS TEXT)"}, {}, {375, 348},
         "A DC in table ONE and B DC <NUL>EA in table ONE are both read as DC:", {"DC", "DC"}},
        {"one id with a NUL byte everywhere", G, G, G, {"CAST(X'4443004541' AS TEXT),CAST(X'4443004541' AS TEXT)"},
         {"CAST(X'4443004541' AS TEXT)"}, {348}, "", {"DC", "DC", "DC"}},
        // A node of no id (A empty) is named so (331).
        {"a whole id only named, then a cut one", K, K, K, {"NULL,'" + x32 + "'"}, {q + x32 + "M'"}, {331, 365}, "",
         {"", x32, x32}},
        {"a whole id named after a cut one", K, K, K, {"NULL,'" + x32 + "M'"}, {q + x32 + "'"}, {331, 365, 375},
         "B " + x32 + "M in table ONE and C " + x32 + " in table TWO are both read as " + x32 + ":", {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string sql = "CREATE TABLE ONE (A, B); CREATE TABLE TWO (C);";
        for (const std::string &row : c.one) sql += "INSERT INTO ONE VALUES (" + row + ");";
        for (const std::string &cell : c.two) sql += "INSERT INTO TWO VALUES (" + cell + ");";
        std::string lib = make_library("io_kept_" + std::to_string(++n), sql);
        workflow_manager *wm = manager_of(host, lib);
        IdReads r{c.kind_a, c.kind_b, c.kind_c, {}};
        io_table_info one = {"ONE", 2, {"A", "B"}, read_ids_one, {0}};
        io_import_table(&r, wm, &one, nullptr);
        io_table_info two = {"TWO", 1, {"C"}, read_ids_two, {0}};
        io_import_table(&r, wm, &two, nullptr);
        EXPECT_EQ(logged_numbers(wm), c.logged);
        std::vector<int> numbers = logged_numbers(wm);
        std::vector<std::string> texts = logged_texts(wm);
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] == 375) EXPECT_EQ(texts[i].find(c.collision), 0u) << texts[i];
        if (!c.read.empty()) EXPECT_EQ(r.read, c.read);
        workflow_manager_delete_pools(wm);
    }
}

// An id cell of any length is named in a message of bounded length, cut
// between characters and marked as cut.
TEST(IoAdapters, AVeryLongIdIsNamedByItsStart)
{
    TestHost host;
    std::string id = "S";
    for (int i = 0; i < 1000; ++i) id += "\xE6\x9D\xB1";
    std::string lib = make_library("io_longid", "CREATE TABLE IO_IDS (ID); INSERT INTO IO_IDS VALUES ('" + id + "');");
    workflow_manager *wm = manager_of(host, lib);
    Texts t;
    io_table_info info = {"IO_IDS", 1, {"ID"}, read_id_column, {0}};
    io_import_table(&t, wm, &info, nullptr);
    ASSERT_EQ(t.texts.size(), 1u);
    EXPECT_EQ(t.texts[0], id.substr(0, 31));
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 1u);
    // 1 + 3 x 66 = 199 bytes of the id fit the 200 shown.
    EXPECT_NE(texts[0].find("ID " + id.substr(0, 199) + "... in table IO_IDS"), std::string::npos) << texts[0];
    workflow_manager_delete_pools(wm);
}

namespace {

struct KeyRows {
    int counts = IO_LAST_ROW_COUNTS;
    std::vector<int> said;    // io_note_row's answers
    std::vector<int> known;   // io_row_key_known before each row
};

void note_key_rows(void *context, zdl_table *handle, io_table_info *info)
{
    KeyRows *k = static_cast<KeyRows *>(context);
    char key[IO_ID_LENGTH + 1];
    char value[16];
    io_read_id(handle, info, 0, IO_ID_PRODUCT, key);
    io_read_string(handle, info, 1, value, 15);
    k->known.push_back(io_row_key_known(info, key));
    k->said.push_back(io_note_row(info, key, value, k->counts));
}

}  // namespace

// Rows that give a key again with other values are settled by the reader
// (the first row of a key counts, or the last); the layer says so once a
// table, naming the key and both rows. A repeat with the same values is no
// conflict, and each import of a table starts afresh.
TEST(IoAdapters, ARepeatedKeyWithOtherValuesIsSaidOnceATable)
{
    TestHost host;
    std::string lib = make_library("io_keys", "CREATE TABLE IO_KEYS (K, V);"
                                              "INSERT INTO IO_KEYS VALUES ('a','1'),('b','2'),('a','1'),('b','3'),"
                                              "('a','5'),('c','1');");
    workflow_manager *wm = manager_of(host, lib);
    io_table_info info = {"IO_KEYS", 2, {"K", "V"}, note_key_rows, {0}};
    struct Case {
        int counts;
        int number;
        const char *text;
    };
    const Case cases[] = {
        {IO_LAST_ROW_COUNTS, 368,
         "Table IO_KEYS gives b in more than one row, with other values (rows 2 and 4); the last row of a key "
         "counts, so row 4 is used unless a later row gives the key again. Further keys the table repeats are "
         "settled the same way without a message."},
        {IO_FIRST_ROW_COUNTS, 366,
         "Table IO_KEYS gives b in more than one row, with other values (rows 2 and 4); the first row of a key "
         "counts, so row 2 is used. Further keys the table repeats are settled the same way without a message."},
    };
    size_t logged = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        KeyRows k;
        k.counts = c.counts;
        io_import_table(&k, wm, &info, nullptr);
        EXPECT_EQ(k.said, (std::vector<int>{0, 0, 0, 1, 0, 0}));
        EXPECT_EQ(k.known, (std::vector<int>{0, 0, 1, 1, 0, 0}));
        std::vector<std::string> texts = logged_texts(wm);
        ASSERT_EQ(texts.size(), logged + 1);
        EXPECT_EQ(logged_numbers(wm).back(), c.number);
        EXPECT_EQ(texts.back(), c.text);
        logged = texts.size();
    }
    workflow_manager_delete_pools(wm);
}

// Where every row of a key is taken, a copy of a row is a repeat too: the
// first one is said (376), naming the key and both rows.
TEST(IoAdapters, ARepeatedKeyThatEveryRowCountsIsSaidEvenAsACopy)
{
    TestHost host;
    std::string lib = make_library("io_keys_each", "CREATE TABLE IO_KEYS (K, V);"
                                                   "INSERT INTO IO_KEYS VALUES ('a','1'),('b','2'),('a','1'),('b','3');");
    workflow_manager *wm = manager_of(host, lib);
    io_table_info info = {"IO_KEYS", 2, {"K", "V"}, note_key_rows, {0}};
    KeyRows k;
    k.counts = IO_EACH_ROW_COUNTED;
    io_import_table(&k, wm, &info, nullptr);
    EXPECT_EQ(k.said, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(logged_numbers(wm), std::vector<int>{376});
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("Table IO_KEYS gives a in more than one row (rows 1 and 3); every row counts, even a copy"),
              0u)
        << texts[0];
    workflow_manager_delete_pools(wm);
}

namespace {

void note_number_rows(void *context, zdl_table *handle, io_table_info *info)
{
    std::vector<int> *said = static_cast<std::vector<int> *>(context);
    const int32_t key[] = {io_get_whole(handle, info, 0), io_get_whole(handle, info, 1)};
    const double values[] = {io_get_double(handle, info, 2), io_get_double(handle, info, 3)};
    said->push_back(io_note_row_numbers(info, "DELIVERY_ID %d, GEO_HIER_SK %d", key, 2, values, 2,
                                        IO_LAST_ROW_COUNTS));
}

}  // namespace

// The keys of a large table are all kept as the table grows: a repeat of
// an early key with the same values, after thousands of others, is no
// conflict, and one with other values names the first row of its key.
// Values far from whole and beyond 15 digits still agree by their text.
TEST(IoAdapters, EveryKeyOfALargeTableIsKept)
{
    TestHost host;
    std::string lib = make_library(
        "io_many_keys", "CREATE TABLE IO_KEYS (D, G, A, B);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)"
                        " INSERT INTO IO_KEYS SELECT i % 7, i, i * 0.1, 1234567890123456 + i % 2 FROM n;"
                        "INSERT INTO IO_KEYS VALUES (1, 1, 0.1, 1234567890123457), (2, 2, 0.2, 1234567890123456),"
                        "(3, 3, 0.30000000000000004, 1234567890123458), (3, 4000, 400, 1234567890123466);");
    workflow_manager *wm = manager_of(host, lib);
    io_table_info info = {"IO_KEYS", 4, {"D", "G", "A", "B"}, note_number_rows, {0}};
    std::vector<int> said;
    io_import_table(&said, wm, &info, nullptr);
    ASSERT_EQ(said.size(), 6004u);
    EXPECT_EQ(std::vector<int>(said.end() - 4, said.end()), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(logged_numbers(wm), std::vector<int>{368});
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("Table IO_KEYS gives DELIVERY_ID 3, GEO_HIER_SK 4000 in more than one row, with other "
                            "values (rows 4000 and 6004)"),
              0u)
        << texts[0];
    workflow_manager_delete_pools(wm);
}

// Rows sorted on their key, in either order of its columns, are noted as
// any others: a repeat after them, at once or after rows in no order, names
// the first row of its key, and a repeat with the same values names none.
TEST(IoAdapters, AKeyOfSortedRowsIsFoundAgainInAnyOrder)
{
    struct Case {
        const char *name;
        const char *rows;
        std::vector<int> said;
        const char *text; /* the start of the one message, or null for none */
    };
    const Case cases[] = {
        {"rising by the first column, then the first key again", "(1,1,5,5),(1,2,5,5),(2,1,5,5),(2,2,5,5),(1,1,6,5)",
         {0, 0, 0, 0, 1}, "Table IO_KEYS gives DELIVERY_ID 1, GEO_HIER_SK 1 in more than one row, with other values (rows 1 and 5)"},
        {"rising by the second column", "(1,1,5,5),(2,1,5,5),(1,2,5,5),(2,2,5,5),(2,1,5,6)", {0, 0, 0, 0, 1},
         "Table IO_KEYS gives DELIVERY_ID 2, GEO_HIER_SK 1 in more than one row, with other values (rows 2 and 5)"},
        {"a row given again at once", "(4,4,1,1),(4,4,2,1)", {0, 1},
         "Table IO_KEYS gives DELIVERY_ID 4, GEO_HIER_SK 4 in more than one row, with other values (rows 1 and 2)"},
        {"falling", "(3,3,1,1),(2,2,1,1),(1,1,1,1),(2,2,1,2)", {0, 0, 0, 1},
         "Table IO_KEYS gives DELIVERY_ID 2, GEO_HIER_SK 2 in more than one row, with other values (rows 2 and 4)"},
        {"out of order, then a key of the sorted rows", "(1,1,1,1),(1,2,1,1),(1,3,1,1),(1,0,1,1),(1,2,1,2)",
         {0, 0, 0, 0, 1},
         "Table IO_KEYS gives DELIVERY_ID 1, GEO_HIER_SK 2 in more than one row, with other values (rows 2 and 5)"},
        {"the same values again, then other values", "(1,1,5,5),(1,2,5,5),(1,1,5,5),(1,2,7,5)", {0, 0, 0, 1},
         "Table IO_KEYS gives DELIVERY_ID 1, GEO_HIER_SK 2 in more than one row, with other values (rows 2 and 4)"},
        {"sorted, no repeat", "(1,1,1,1),(1,2,1,1),(2,-5,1,1)", {0, 0, 0}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        std::string lib = make_library("io_sorted_keys",
                                       std::string("CREATE TABLE IO_KEYS (D, G, A, B); INSERT INTO IO_KEYS VALUES ") +
                                           c.rows + ";");
        workflow_manager *wm = manager_of(host, lib);
        io_table_info info = {"IO_KEYS", 4, {"D", "G", "A", "B"}, note_number_rows, {0}};
        std::vector<int> said;
        io_import_table(&said, wm, &info, nullptr);
        EXPECT_EQ(said, c.said);
        std::vector<std::string> texts = logged_texts(wm);
        if (!c.text) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].find(c.text), 0u) << texts[0];
        }
        workflow_manager_delete_pools(wm);
    }
}

// A key of numbers is noted as its text would be: values that agree to 15
// digits (48 and 0.1*3*160, 0.02 and .02) are one, a key that differs in
// any part is another (1,23 is not 12,3), and the conflict names the key as
// its format writes it.
TEST(IoAdapters, ARepeatedKeyOfNumbersIsSaidAsItsText)
{
    TestHost host;
    std::string lib = make_library("io_number_keys", "CREATE TABLE IO_KEYS (D, G, A, B);"
                                                     "INSERT INTO IO_KEYS VALUES (1, 23, 48, 0.02), (12, 3, 5, 5),"
                                                     "(1, 23, 0.1*3*160, '.02'), (1, 23, 48, NULL), (12, 3, 5, 5),"
                                                     "(12, 3, 5, 6);");
    workflow_manager *wm = manager_of(host, lib);
    io_table_info info = {"IO_KEYS", 4, {"D", "G", "A", "B"}, note_number_rows, {0}};
    std::vector<int> said;
    io_import_table(&said, wm, &info, nullptr);
    EXPECT_EQ(said, (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(logged_numbers(wm), std::vector<int>{368});
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("Table IO_KEYS gives DELIVERY_ID 1, GEO_HIER_SK 23 in more than one row, with other "
                            "values (rows 1 and 4)"),
              0u)
        << texts[0];
    workflow_manager_delete_pools(wm);
}

// A key's number is read only where its cell names one: a reader that asked
// for the number of an empty, text or fractional cell would reach a record
// nobody named (one keyed -1, say), so asking is an internal fault that
// stops the run. Where an empty cell has a meaning of its own, io_key_or
// says which number it reads as.
TEST(IoAdapters, TheNumberOfAKeyThatNamesNothingIsNeverRead)
{
    io_key named(IO_CELL_NUMBER, 0, -1);
    io_key empty(IO_CELL_MISSING, 0, -1);
    io_key64 size(IO_CELL_MISSING, 2, -1);
    /* Only a number names a key: a cell of another kind keeps none, even
     * one made with a number. */
    io_key typed_wrong(IO_CELL_NOT_VALID, 1, 5);
    EXPECT_EQ(io_key_or(empty, 7), 7);
    EXPECT_EQ(io_key_or(size, int64_t{-1}), -1);
    EXPECT_EQ(io_key_or(typed_wrong, 7), 7);
    EXPECT_FALSE(io_key_is(empty, -1));
    EXPECT_FALSE(io_key_is(typed_wrong, 5));
    EXPECT_TRUE(io_key_is(named, -1));

    zdl::test::TestHost host;
    int32_t read = 0;
    EXPECT_FALSE(host.run([&] { read = named.sk(); }));
    EXPECT_EQ(read, -1);
    EXPECT_TRUE(host.run([&] { read = empty.sk(); }));
    EXPECT_TRUE(host.logged("Assertion failed: the key of a cell that names none is read"));
}
