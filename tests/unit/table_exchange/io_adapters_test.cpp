// The table layer's accessors and text comparison, in process against a
// small library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
    readings.push_back(r);
}

}  // namespace

// What each accessor makes of a cell: text that is no number is not valid
// (where an empty cell is missing), a fraction is not valid where a whole
// number belongs, and a number beyond the 32-bit range is held at its end
// for the readers that mean "no limit" by it and not valid for a count that
// must be held as given. The plain io_get_int keeps truncating.
TEST(IoAdapters, EveryAccessorTellsTextFractionsAndRangeFromMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int N = IO_CELL_NUMBER, M = IO_CELL_MISSING, X = IO_CELL_NOT_VALID, B = IO_CELL_BEYOND_RANGE;
    struct Case {
        const char *sql;
        Reading want;
    } cases[] = {
        {"24", {N, 24, N, 24, N, 24, 24, 24}},
        {"'24'", {N, 24, N, 24, N, 24, 24, 24}},
        {"-1", {N, -1, N, -1, N, -1, -1, -1}},
        {"NULL", {M, nan, M, -1, M, -1, -1, -1}},
        {"'   '", {M, nan, M, -1, M, -1, -1, -1}},
        {"9e999", {M, nan, M, -1, M, -1, -1, -1}},
        {"'24 units'", {X, nan, X, -1, X, -1, -1, -1}},
        {"'$25'", {X, nan, X, -1, X, -1, -1, -1}},
        {"1.5", {N, 1.5, X, -1, X, -1, -1, 1}},
        {"-2.7", {N, -2.7, X, -1, X, -1, -1, -2}},
        {"2147483647", {N, 2147483647, N, 2147483647, N, 2147483647, 2147483647, 2147483647}},
        {"-2147483648", {N, -2147483648.0, N, INT32_MIN, N, INT32_MIN, INT32_MIN, INT32_MIN}},
        {"3e9", {N, 3e9, B, INT32_MAX, X, -1, INT32_MAX, INT32_MAX}},
        {"-1e300", {N, -1e300, B, INT32_MIN, X, -1, INT32_MIN, INT32_MIN}},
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
    }
    // The first infinity, text and fraction of the column are named once
    // each, with the row and what the cell holds, however often read.
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{354, 358, 359}));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds infinity in row 6"));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds the text \"24 units\" in row 7, which is not a number"));
    EXPECT_TRUE(host.logged("V in table IO_KIND holds 1.5 in row 9, which is not a whole number"));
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
    io_read_id(handle, info, 0, buffer);
    t->texts.push_back(buffer);
}

// The texts of the request's messages, in the order logged.
std::vector<std::string> logged_texts(workflow_manager *wm)
{
    std::vector<std::string> out;
    error_handler *h = wm->request->error_handler;
    for (int32_t i = 0; i < h->errors_size; ++i) out.push_back(GET_ARRAY_LIST(h->errors, error *, i)->text);
    return out;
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
// once a run (365), in the table where it first appears: two ids that agree
// in their first 32 bytes become one, and the planner must see why.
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
    // Two ids of one column that read alike stop the run (705), naming both
    // whole; the same id in another table's column is no collision.
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{365, 365, 705, 365, 705, 365}));
    std::vector<std::string> texts = logged_texts(wm);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "ID " + x32 + "A in table IO_IDS is longer than 32 bytes and is read as " + x32 +
                            ", here as in every other table; ids that agree in their first 32 bytes stand for one "
                            "product, geography node or pack.");
    EXPECT_NE(texts[1].find("ID " + shop + "\xE3\x83\xBC\xE8\xA1\x97 in table IO_IDS"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("read as " + shop + ","), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "ID " + x32 + "A and " + x32 + "B in table IO_IDS agree in their first 32 bytes, all that an "
                            "id keeps, so both are read as " + x32 + " and cannot be told apart; the run stops. Give "
                            "them ids that differ within their first 32 bytes.");
    EXPECT_NE(texts[3].find("ID " + x32 + "B in table IO_IDS "), std::string::npos) << texts[3];
    EXPECT_NE(texts[4].find("ID " + x32 + "B and " + x32 + "C in table IO_IDS2 "), std::string::npos) << texts[4];
    EXPECT_NE(texts[5].find("ID " + x32 + "C in table IO_IDS2 "), std::string::npos) << texts[5];
    // A new run names them again.
    workflow_manager_delete_pools(wm);
    wm = manager_of(host, lib);
    io_import_table(&t, wm, &other, nullptr);
    EXPECT_EQ(logged_numbers(wm), (std::vector<int>{365, 705, 365}));
    workflow_manager_delete_pools(wm);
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
    io_read_id(handle, info, 0, key);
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
