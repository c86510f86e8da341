// The SQLite table store: name resolution, reading, emptying and appending,
// failed writes, and the speed the module's import and export rely on.
#include "table_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_host.h"

namespace {

using zdl::host::TableStore;
using Rows = std::vector<std::vector<std::string>>;

const double kNaN = std::nan("");

// Runs sql on a connection of our own, creating the file when needed.
void exec(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    char *message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Every row of a query as texts; NULL reads "<null>".
Rows query(const std::string &path, const std::string &sql)
{
    Rows rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char *text = sqlite3_column_text(stmt, i);
            row.push_back(text ? reinterpret_cast<const char *>(text) : "<null>");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

class TableStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = zdl::test::scratch_path(std::string("tables_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
        ASSERT_TRUE(store_.map_library("lib", path_));
    }
    void TearDown() override { store_.close_all(); }

    zdl_table *open(const std::string &name, int mode)
    {
        zdl_table *table = nullptr;
        if (store_.open(kLib, name.data(), static_cast<int64_t>(name.size()), mode, &table) != 0) return nullptr;
        return table;
    }
    int32_t find(zdl_table *table, const std::string &column)
    {
        int32_t position = -1;
        EXPECT_EQ(store_.find(table, column.data(), static_cast<int64_t>(column.size()), &position), 0) << column;
        return position;
    }
    std::string text(zdl_table *table, int32_t position, int64_t n)
    {
        std::string buffer(static_cast<size_t>(n), '#');
        EXPECT_EQ(store_.get_text(table, position, n, buffer.data()), 0);
        return buffer;
    }
    void put_text(zdl_table *table, int32_t position, const std::string &value)
    {
        ASSERT_EQ(store_.put_text(table, position, value.data(), static_cast<int64_t>(value.size())), 0);
    }

    static constexpr char kLib[8] = {'L', 'I', 'B', ' ', ' ', ' ', ' ', ' '};
    std::string path_;
    TableStore store_;
};

TEST(TableStoreNames, LibraryNamesAreOneToEightWordCharacters)
{
    struct Case {
        const char *name;
        bool valid;
    } cases[] = {
        {"LIB", true},   {"a_1", true},    {"ABCDEFGH", true}, {"_", true},       {"ABCDEFGHI", false},
        {"", false},     {"A B", false},   {"A-B", false},     {"LIB ", false},   {"\xC3\x89T", false},
    };
    TableStore store;
    for (const Case &c : cases) EXPECT_EQ(store.map_library(c.name, "x.db"), c.valid) << c.name;
}

TEST_F(TableStoreTest, OpenResolvesLibraryAndTableWithoutRegardToCase)
{
    exec(path_, "CREATE TABLE Req_Pack (a); CREATE TABLE \"a\"\"b\" (c);");
    // An 8-byte library field followed by more letters: a store that read
    // past the 8 bytes would see "LONGNAMEXYZ" and not find the library.
    struct {
        char lib[8];
        char after[4];
    } unterminated = {{'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E'}, {'X', 'Y', 'Z', 'W'}};
    ASSERT_TRUE(store_.map_library("LongName", path_));

    struct Case {
        const char *lib;  // 8 bytes
        std::string table;
        int mode;
        bool opens;
    } cases[] = {
        {kLib, "REQ_PACK", ZDL_OPEN_INPUT, true},
        {"lib\0\0\0\0\0", "req_pack", ZDL_OPEN_INPUT, true},
        {"Lib     ", "Req_Pack", ZDL_OPEN_OUTPUT, true},
        {unterminated.lib, "REQ_PACK", ZDL_OPEN_INPUT, true},
        {"OTHER   ", "REQ_PACK", ZDL_OPEN_INPUT, false},       // not mapped
        {" LIB    ", "REQ_PACK", ZDL_OPEN_INPUT, false},       // not a library name
        {kLib, "REQ_PACKS", ZDL_OPEN_INPUT, false},            // no such table
        {kLib, "REQ_PACK ", ZDL_OPEN_INPUT, false},
        {kLib, "NOPE", ZDL_OPEN_OUTPUT, false},
        {kLib, "REQ_PACK", 7, false},                          // not a mode
        {kLib, "A\"B", ZDL_OPEN_INPUT, true},                  // a quote is part of the name
        {kLib, "sqlite_master", ZDL_OPEN_INPUT, false},        // the catalogue is no table of the library
    };
    for (const Case &c : cases) {
        zdl_table *table = nullptr;
        int rc = store_.open(c.lib, c.table.data(), static_cast<int64_t>(c.table.size()), c.mode, &table);
        EXPECT_EQ(rc == 0, c.opens) << std::string(c.lib, 8) << " " << c.table;
        EXPECT_EQ(table != nullptr, c.opens);
        if (table) {
            EXPECT_EQ(store_.close(table), 0);
        } else {
            EXPECT_STRNE(store_.error(nullptr), "");
        }
    }
}

TEST_F(TableStoreTest, OpenNeverCreatesTheDatabaseFile)
{
    ASSERT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(open("T", ZDL_OPEN_INPUT), nullptr);
    EXPECT_EQ(open("T", ZDL_OPEN_OUTPUT), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path_));

    // A file that is not a database opens no table either.
    std::ofstream(path_) << "not a database, just some text\n";
    EXPECT_EQ(open("T", ZDL_OPEN_INPUT), nullptr);
    EXPECT_STRNE(store_.error(nullptr), "");

    ASSERT_TRUE(store_.map_library("NOPATH", ""));
    zdl_table *table = nullptr;
    EXPECT_NE(store_.open("NOPATH  ", "T", 1, ZDL_OPEN_INPUT, &table), 0);
}

TEST_F(TableStoreTest, ReadsSelectedColumnsInStoredOrderWhateverTheColumnOrder)
{
    exec(path_,
         "CREATE TABLE T (Extra TEXT, Name TEXT, Skipped, Qty REAL);"
         "INSERT INTO T (rowid, Extra, Name, Qty) VALUES (30, 'x', 'third', 3.5);"
         "INSERT INTO T (rowid, Extra, Name, Qty) VALUES (10, 'y', 'first', 1);"
         "INSERT INTO T (rowid, Extra, Name, Qty) VALUES (20, 'z', 'second', NULL);");
    zdl_table *table = open("t", ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    // Found in another order than the table's; positions are the table's.
    EXPECT_EQ(find(table, "QTY"), 3);
    EXPECT_EQ(find(table, "name"), 1);
    int32_t position = 99;
    EXPECT_NE(store_.find(table, "MISSING", 7, &position), 0);
    EXPECT_NE(store_.find(table, "NAM", 3, &position), 0);
    EXPECT_NE(store_.find(table, "NAMEX", 5, &position), 0);
    ASSERT_EQ(store_.find(table, "NAMEX", 4, &position), 0) << "only the given length counts";
    EXPECT_EQ(position, 1);
    ASSERT_EQ(store_.select(table), 0);

    double value = 0;
    EXPECT_NE(store_.get_number(table, 3, &value), 0) << "no row is current yet";

    struct Expected {
        std::string name;
        double qty;
    } expected[] = {{"first ", 1.0}, {"second", kNaN}, {"third ", 3.5}};
    for (const Expected &e : expected) {
        ASSERT_EQ(store_.read(table), ZDL_ROW);
        EXPECT_EQ(text(table, 1, 6), e.name);
        ASSERT_EQ(store_.get_number(table, 3, &value), 0);
        if (std::isnan(e.qty))
            EXPECT_TRUE(std::isnan(value)) << value;
        else
            EXPECT_EQ(value, e.qty);
        EXPECT_NE(store_.get_number(table, 0, &value), 0) << "Extra was not selected";
        EXPECT_NE(store_.get_number(table, 9, &value), 0);
        EXPECT_NE(store_.put_number(table, 3, 1.0), 0) << "an input table takes no values";
    }
    EXPECT_EQ(store_.read(table), ZDL_END);
    EXPECT_EQ(store_.read(table), ZDL_END) << "the end stays the end";
    EXPECT_NE(store_.get_number(table, 3, &value), 0);
    EXPECT_NE(store_.write_row(table), 0);
    EXPECT_NE(store_.delete_row(table), 0);
    EXPECT_EQ(store_.close(table), 0);
    EXPECT_EQ(query(path_, "SELECT count(*) FROM T"), (Rows{{"3"}}));
}

// A cell that is empty reads as NaN with status 0; one that holds text (or
// bytes) that is not a number reads as NaN with its own status, so that the
// reader can tell a value typed wrong from one not given.
TEST_F(TableStoreTest, NumbersFromEveryKindOfCell)
{
    constexpr int kText = ZDL_CELL_NOT_A_NUMBER;
    struct Case {
        const char *sql;
        double expected;  // NaN: missing or not a number
        int status;
    } cases[] = {
        {"3", 3.0, 0},          {"-2.5", -2.5, 0},      {"NULL", kNaN, 0},       {"'4.25'", 4.25, 0},
        {"' -1e3 '", -1000, 0}, {"'+7'", 7.0, 0},       {"'.5'", 0.5, 0},        {"'5.'", 5.0, 0},
        {"'abc'", kNaN, kText}, {"''", kNaN, 0},        {"'   '", kNaN, 0},      {"'1.5x'", kNaN, kText},
        {"'inf'", kNaN, kText}, {"'nan'", kNaN, kText}, {"'0x10'", kNaN, kText}, {"'1e'", kNaN, kText},
        {"'.'", kNaN, kText},   {"'- 1'", kNaN, kText}, {"x'31'", kNaN, kText},  {"'$25'", kNaN, kText},
        {"9007199254740993", 9007199254740992.0, 0},    {"'24 units'", kNaN, kText},
        {"' \t '", kNaN, 0},    {"x''", kNaN, 0},
    };
    std::string sql = "CREATE TABLE V (v);";
    for (const Case &c : cases) sql += std::string("INSERT INTO V VALUES (") + c.sql + ");";
    exec(path_, sql);

    zdl_table *table = open("V", ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    const int32_t v = find(table, "V");
    ASSERT_EQ(store_.select(table), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(store_.read(table), ZDL_ROW);
        double value = 1.0;
        ASSERT_EQ(store_.get_number(table, v, &value), c.status) << c.sql;
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << c.sql << " read " << value;
        else
            EXPECT_EQ(value, c.expected) << c.sql;
    }
    EXPECT_EQ(store_.read(table), ZDL_END);
    EXPECT_EQ(store_.close(table), 0);
}

TEST_F(TableStoreTest, TextsFillExactlyNBytesBlankPadded)
{
    // whole: the length of the whole value without its trailing blanks, which
    // tells the reader of n bytes whether more than blanks followed.
    struct Case {
        const char *sql;
        int64_t n;
        std::string expected;
        int64_t whole;
    } cases[] = {
        {"'ABC'", 6, "ABC   ", 3},
        {"'ABCDEFGH'", 4, "ABCD", 8},
        {"'  lead'", 6, "  lead", 6},
        {"NULL", 5, "     ", 0},
        {"''", 3, "   ", 0},
        {"42", 5, "42   ", 2},
        {"-7", 2, "-7", 2},
        {"123456", 3, "123", 6},
        {"12345678901234567", 20, "12345678901234567   ", 17},
        {"2.5", 4, "2.5 ", 3},
        {"0.1", 5, "0.1  ", 3},
        {"1e20", 6, "1e+20 ", 5},
        {"3.0", 3, "3  ", 1},
        {"'x'", 0, "", 1},
        {"'ABC      '", 4, "ABC ", 3},
        {"'ABCD   X'", 4, "ABCD", 8},
        // Bytes, not characters: the module cuts between characters.
        {"'A\xE6\x9D\xB1\xE4\xBA\xAC'", 5, "A\xE6\x9D\xB1\xE4", 7},
        // Every byte of the cell, NULs among them: the length tells a reader
        // that a text goes on past its first NUL.
        {"CAST(X'4443004541' AS TEXT)", 8, std::string("DC\0EA   ", 8), 5},
        {"X'4443005741'", 5, std::string("DC\0WA", 5), 5},
        {"CAST(X'44430020' AS TEXT)", 4, std::string("DC\0 ", 4), 3},
        {"CAST(X'4443004541' AS TEXT)", 2, "DC", 5},
    };
    std::string sql = "CREATE TABLE V (v);";
    for (const Case &c : cases) sql += std::string("INSERT INTO V VALUES (") + c.sql + ");";
    exec(path_, sql);

    zdl_table *table = open("V", ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    const int32_t v = find(table, "v");
    ASSERT_EQ(store_.select(table), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(store_.read(table), ZDL_ROW);
        // Guard bytes after the n: nothing past them is written, no terminator.
        std::string buffer(static_cast<size_t>(c.n) + 4, '#');
        int64_t whole = -5;
        ASSERT_EQ(store_.get_text(table, v, c.n, buffer.data(), &whole), 0);
        EXPECT_EQ(buffer, c.expected + "####") << c.sql;
        EXPECT_EQ(whole, c.whole) << c.sql;
    }
    EXPECT_EQ(store_.close(table), 0);
}

// A reader may look at a cell twice, as a number and then as text for a
// message, or the other way round: every look finds what the first found.
// Asking SQLite for the text of bytes would convert the value, and x'31'
// would then read as the number 1.
TEST_F(TableStoreTest, ACellReadsTheSameHoweverOftenItIsRead)
{
    const char *cells[] = {"x'31'", "x'3241'", "'7'", "'abc'", "3", "2.5", "NULL", "x''"};
    std::string sql = "CREATE TABLE V (v);";
    for (const char *c : cells) sql += std::string("INSERT INTO V VALUES (") + c + ");";
    exec(path_, sql);

    zdl_table *table = open("V", ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    const int32_t v = find(table, "v");
    ASSERT_EQ(store_.select(table), 0);
    for (const char *c : cells) {
        ASSERT_EQ(store_.read(table), ZDL_ROW);
        double first = 1.0;
        const int status = store_.get_number(table, v, &first);
        char text[8];
        int64_t whole = 0;
        ASSERT_EQ(store_.get_text(table, v, 7, text, &whole), 0);
        const std::string first_text(text, 7);
        for (int again = 0; again < 2; ++again) {
            double value = 1.0;
            EXPECT_EQ(store_.get_number(table, v, &value), status) << c;
            if (std::isnan(first))
                EXPECT_TRUE(std::isnan(value)) << c << " read " << value;
            else
                EXPECT_EQ(value, first) << c;
            ASSERT_EQ(store_.get_text(table, v, 7, text, &whole), 0);
            EXPECT_EQ(std::string(text, 7), first_text) << c;
        }
    }
    EXPECT_EQ(store_.close(table), 0);
}

TEST_F(TableStoreTest, EmptiesATableThenAppendsInOneTransaction)
{
    exec(path_,
         "CREATE TABLE RES (ID INTEGER, LABEL TEXT, QTY REAL, NOTE TEXT DEFAULT 'd');"
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)"
         " INSERT INTO RES SELECT i, 'old', 1.5, 'n' FROM n;");

    zdl_table *table = open("res", ZDL_OPEN_OUTPUT);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(open("RES", ZDL_OPEN_OUTPUT), nullptr) << "one writer per library at a time";
    const int32_t qty = find(table, "Qty");
    const int32_t label = find(table, "label");
    const int32_t id = find(table, "ID");
    const int32_t note = find(table, "note");
    ASSERT_EQ(store_.select(table), 0);

    int deleted = 0;
    while (store_.read(table) == ZDL_ROW) {
        double value = 0;
        ASSERT_EQ(store_.get_number(table, id, &value), 0);
        ASSERT_EQ(value, deleted) << "every row is walked once, in order";
        ASSERT_EQ(store_.delete_row(table), 0);
        ++deleted;
    }
    EXPECT_EQ(deleted, 1000);

    ASSERT_EQ(store_.put_number(table, id, 1), 0);
    put_text(table, label, "first   ");
    ASSERT_EQ(store_.put_number(table, qty, 2.5), 0);
    ASSERT_EQ(store_.write_row(table), 0);
    // The pending row starts empty again: what is not put is NULL.
    ASSERT_EQ(store_.put_number(table, id, 2), 0);
    ASSERT_EQ(store_.put_number(table, qty, kNaN), 0);
    put_text(table, note, "   ");
    ASSERT_EQ(store_.write_row(table), 0);
    EXPECT_NE(store_.put_number(table, 99, 1), 0);

    // Other readers still see the old rows until the close commits.
    EXPECT_EQ(query(path_, "SELECT count(*) FROM RES"), (Rows{{"1000"}}));
    ASSERT_EQ(store_.close(table), 0);
    EXPECT_EQ(query(path_, "SELECT ID, typeof(ID), LABEL, QTY, NOTE FROM RES ORDER BY rowid"),
              (Rows{{"1", "integer", "first", "2.5", "<null>"}, {"2", "integer", "<null>", "<null>", ""}}));
}

TEST_F(TableStoreTest, AppendingKeepsEarlierRows)
{
    exec(path_, "CREATE TABLE RES_MESSAGE (MESSAGE_SK, TEXT_VAL); INSERT INTO RES_MESSAGE VALUES (1, 'old');");
    for (int run = 2; run <= 3; ++run) {
        zdl_table *table = open("RES_MESSAGE", ZDL_OPEN_OUTPUT);
        ASSERT_NE(table, nullptr);
        const int32_t sk = find(table, "MESSAGE_SK");
        const int32_t txt = find(table, "TEXT_VAL");
        ASSERT_EQ(store_.select(table), 0);
        ASSERT_EQ(store_.put_number(table, sk, run), 0);
        put_text(table, txt, "run " + std::to_string(run) + "  ");
        ASSERT_EQ(store_.write_row(table), 0);
        ASSERT_EQ(store_.close(table), 0);
    }
    EXPECT_EQ(query(path_, "SELECT MESSAGE_SK, TEXT_VAL FROM RES_MESSAGE ORDER BY rowid"),
              (Rows{{"1", "old"}, {"2", "run 2"}, {"3", "run 3"}}));
}

TEST_F(TableStoreTest, FailedWriteRollsBackAndKeepsOldRows)
{
    // Each case empties the table, writes a good row and then one that the
    // database refuses: the close must report the loss and the old rows stay.
    struct Case {
        const char *what;
        double qty;  // value of the refused row's QTY; NaN leaves it unput
    } cases[] = {
        {"NOT NULL", kNaN},
        {"CHECK", -5.0},
    };
    exec(path_,
         "CREATE TABLE R (ID INTEGER, QTY REAL NOT NULL CHECK (QTY >= 0));"
         "INSERT INTO R VALUES (1, 10), (2, 20);");
    for (const Case &c : cases) {
        zdl_table *table = open("R", ZDL_OPEN_OUTPUT);
        ASSERT_NE(table, nullptr);
        const int32_t id = find(table, "ID");
        const int32_t qty = find(table, "QTY");
        ASSERT_EQ(store_.select(table), 0);
        while (store_.read(table) == ZDL_ROW) ASSERT_EQ(store_.delete_row(table), 0);
        ASSERT_EQ(store_.put_number(table, id, 7), 0);
        ASSERT_EQ(store_.put_number(table, qty, 1), 0);
        ASSERT_EQ(store_.write_row(table), 0);
        ASSERT_EQ(store_.put_number(table, id, 8), 0);
        if (!std::isnan(c.qty)) {
            ASSERT_EQ(store_.put_number(table, qty, c.qty), 0);
        }
        EXPECT_NE(store_.write_row(table), 0) << c.what;
        EXPECT_NE(std::string(store_.error(table)).find(c.what), std::string::npos) << store_.error(table);
        // A later good row does not make the table whole again.
        ASSERT_EQ(store_.put_number(table, id, 9), 0);
        ASSERT_EQ(store_.put_number(table, qty, 3), 0);
        EXPECT_EQ(store_.write_row(table), 0);
        EXPECT_NE(store_.close(table), 0) << c.what;
        EXPECT_STRNE(store_.error(nullptr), "");
        EXPECT_EQ(query(path_, "SELECT ID, QTY FROM R ORDER BY rowid"), (Rows{{"1", "10.0"}, {"2", "20.0"}}))
            << c.what;
    }
    // The library is usable again after a rolled-back write.
    zdl_table *table = open("R", ZDL_OPEN_OUTPUT);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(store_.close(table), 0);
}

TEST_F(TableStoreTest, HostileNamesAreOnlyNames)
{
    exec(path_,
         "CREATE TABLE x (a); INSERT INTO x VALUES (1);"
         "CREATE TABLE \"t\"\"; DROP TABLE x; --\" (\"c\"\"; DROP TABLE x; --\", b);");
    const std::string hostile_table = "T\"; DROP TABLE X; --";
    const std::string hostile_column = "C\"; drop table x; --";

    struct Case {
        std::string table;
        bool opens;
    } cases[] = {
        {"x; DROP TABLE x", false},
        {"x\"; DROP TABLE x; --", false},
        {"\"x\"", false},
        {"x' OR '1'='1", false},
        {hostile_table, true},
    };
    for (const Case &c : cases) {
        for (int mode : {ZDL_OPEN_INPUT, ZDL_OPEN_OUTPUT}) {
            zdl_table *table = open(c.table, mode);
            EXPECT_EQ(table != nullptr, c.opens) << c.table;
            if (table) {
                EXPECT_EQ(store_.close(table), 0);
            }
        }
    }

    zdl_table *table = open(hostile_table, ZDL_OPEN_OUTPUT);
    ASSERT_NE(table, nullptr);
    const int32_t c = find(table, hostile_column);
    EXPECT_EQ(c, 0);
    int32_t position;
    EXPECT_NE(store_.find(table, "a; DROP TABLE x", 15, &position), 0);
    ASSERT_EQ(store_.select(table), 0);
    put_text(table, c, "it's \"quoted\"");
    ASSERT_EQ(store_.write_row(table), 0);
    ASSERT_EQ(store_.close(table), 0);

    table = open(hostile_table, ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(find(table, hostile_column), 0);
    ASSERT_EQ(store_.select(table), 0);
    ASSERT_EQ(store_.read(table), ZDL_ROW);
    EXPECT_EQ(text(table, 0, 14), "it's \"quoted\" ");
    EXPECT_EQ(store_.close(table), 0);
    EXPECT_EQ(query(path_, "SELECT a FROM x"), (Rows{{"1"}}));
}

TEST_F(TableStoreTest, ColumnsNamedLikeTheRowidStillReadInStoredOrder)
{
    exec(path_,
         "CREATE TABLE W (rowid TEXT, oid TEXT);"
         "INSERT INTO W (_rowid_, rowid, oid) VALUES (2, 'b', 'y'), (1, 'a', 'x');");
    zdl_table *table = open("W", ZDL_OPEN_OUTPUT);
    ASSERT_NE(table, nullptr);
    const int32_t r = find(table, "ROWID");
    ASSERT_EQ(store_.select(table), 0);
    ASSERT_EQ(store_.read(table), ZDL_ROW);
    EXPECT_EQ(text(table, r, 1), "a");
    ASSERT_EQ(store_.delete_row(table), 0);
    ASSERT_EQ(store_.read(table), ZDL_ROW);
    EXPECT_EQ(text(table, r, 1), "b");
    EXPECT_EQ(store_.read(table), ZDL_END);
    ASSERT_EQ(store_.close(table), 0);
    EXPECT_EQ(query(path_, "SELECT rowid, oid FROM W"), (Rows{{"b", "y"}}));

    exec(path_, "CREATE TABLE K (k TEXT PRIMARY KEY) WITHOUT ROWID;");
    EXPECT_EQ(open("K", ZDL_OPEN_INPUT), nullptr);
}

TEST_F(TableStoreTest, ReadErrorEndsTheWalkAndKeepsTheRowsRead)
{
    // A table over many pages, then one page in the middle overwritten:
    // the walk reaches it and SQLite reports the damage.
    exec(path_,
         "PRAGMA page_size = 4096; CREATE TABLE T (v TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
         " INSERT INTO T SELECT printf('%0500d', i) FROM n;");
    const auto size = std::filesystem::file_size(path_);
    ASSERT_GT(size, 40u * 4096);
    {
        std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(size / 4096 / 2) * 4096);
        const std::string garbage(4096, '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    zdl_table *table = open("T", ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    find(table, "v");
    ASSERT_EQ(store_.select(table), 0);
    int rows = 0, status;
    while ((status = store_.read(table)) == ZDL_ROW) ++rows;
    EXPECT_EQ(status, ZDL_READ_ERROR);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 400);
    EXPECT_STRNE(store_.error(table), "");
    EXPECT_EQ(store_.read(table), ZDL_READ_ERROR);
    EXPECT_EQ(store_.close(table), 0);
}

TEST_F(TableStoreTest, RemappingALibraryDropsItsConnection)
{
    exec(path_, "CREATE TABLE ONLY_HERE (a);");
    const std::string other = zdl::test::scratch_path("tables_other.db");
    exec(other, "CREATE TABLE ELSEWHERE (a);");

    zdl_table *table = open("ONLY_HERE", ZDL_OPEN_INPUT);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(store_.map_library("LIB", other));
    EXPECT_EQ(open("ONLY_HERE", ZDL_OPEN_INPUT), nullptr);
    zdl_table *elsewhere = open("ELSEWHERE", ZDL_OPEN_INPUT);
    ASSERT_NE(elsewhere, nullptr);
    // The table opened before the remap still works and closes.
    find(table, "a");
    ASSERT_EQ(store_.select(table), 0);
    EXPECT_EQ(store_.read(table), ZDL_END);
    EXPECT_EQ(store_.close(table), 0);
    EXPECT_EQ(store_.close(elsewhere), 0);

    store_.close_all();
    EXPECT_NE(open("ELSEWHERE", ZDL_OPEN_INPUT), nullptr) << "close_all keeps the mapping";
}

// A group of output tables commits or rolls back as one: each table's
// close only ends its own part, the group's end decides for all of them.
TEST_F(TableStoreTest, AGroupWriteStandsOrFallsAsAWhole)
{
    // Empties the table and writes one row; a NaN value puts a NULL into the
    // NOT NULL column, which the database refuses. Returns the close's code.
    auto rewrite = [&](const char *name, double v) {
        zdl_table *table = open(name, ZDL_OPEN_OUTPUT);
        EXPECT_NE(table, nullptr) << name;
        if (!table) return -1;
        const int32_t column = find(table, "V");
        EXPECT_EQ(store_.select(table), 0);
        while (store_.read(table) == ZDL_ROW) EXPECT_EQ(store_.delete_row(table), 0);
        EXPECT_EQ(store_.put_number(table, column, v), 0);
        store_.write_row(table);
        return store_.close(table);
    };
    auto rows = [&]() {
        return query(path_, "SELECT (SELECT group_concat(V) FROM A), (SELECT group_concat(V) FROM B)");
    };
    exec(path_,
         "CREATE TABLE A (V REAL NOT NULL); CREATE TABLE B (V REAL NOT NULL);"
         "INSERT INTO A VALUES (1); INSERT INTO B VALUES (1);");

    struct Case {
        const char *what;
        double a, b;          // the new values
        bool commit;          // how the group ends
        int end;              // what the end returns
        const char *a_after, *b_after;
    } cases[] = {
        {"commit", 2, 2, true, 0, "2.0", "2.0"},
        {"roll back", 3, 3, false, 0, "2.0", "2.0"},
        {"a table lost its writes", 4, kNaN, true, 1, "2.0", "2.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rows before = rows();
        ASSERT_EQ(store_.begin_group(kLib), 0);
        // One group at a time.
        EXPECT_NE(store_.begin_group(kLib), 0);
        EXPECT_EQ(rewrite("A", c.a), 0);
        EXPECT_EQ(rewrite("B", c.b), std::isnan(c.b) ? 1 : 0);
        EXPECT_EQ(rows(), before);  // nothing shows before the group's end
        EXPECT_EQ(store_.end_group(kLib, c.commit), c.end);
        if (c.end) EXPECT_STRNE(store_.error(nullptr), "");
        EXPECT_EQ(rows(), (Rows{{c.a_after, c.b_after}}));
    }
    // No group open: end says so, and a lone table commits on its own again.
    EXPECT_NE(store_.end_group(kLib, true), 0);
    EXPECT_EQ(rewrite("A", 5), 0);
    EXPECT_EQ(rows(), (Rows{{"5.0", "2.0"}}));

    // A group the store shuts down on is rolled back.
    ASSERT_EQ(store_.begin_group(kLib), 0);
    EXPECT_EQ(rewrite("A", 6), 0);
    store_.close_all();
    EXPECT_EQ(rows(), (Rows{{"5.0", "2.0"}}));
}

TEST_F(TableStoreTest, ClosingTheStoreRollsBackAnOpenWrite)
{
    exec(path_, "CREATE TABLE R (a); INSERT INTO R VALUES (1);");
    zdl_table *table = open("R", ZDL_OPEN_OUTPUT);
    ASSERT_NE(table, nullptr);
    find(table, "a");
    ASSERT_EQ(store_.select(table), 0);
    ASSERT_EQ(store_.read(table), ZDL_ROW);
    ASSERT_EQ(store_.delete_row(table), 0);
    ASSERT_EQ(store_.put_number(table, 0, 2), 0);
    ASSERT_EQ(store_.write_row(table), 0);
    store_.close_all();
    EXPECT_EQ(query(path_, "SELECT a FROM R"), (Rows{{"1"}}));
}

// Emptying walks and deletes row by row while the walk goes on; a whole
// result table must come out replaced, never half old and half new.
TEST_F(TableStoreTest, EmptiesAndRewritesAWholeTable)
{
    exec(path_,
         "CREATE TABLE RES (A INTEGER, B REAL, C TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
         " INSERT INTO RES SELECT i, i * 0.5, 'old' FROM n;");
    zdl_table *table = open("RES", ZDL_OPEN_OUTPUT);
    ASSERT_NE(table, nullptr);
    const int32_t a = find(table, "A"), b = find(table, "B"), c = find(table, "C");
    ASSERT_EQ(store_.select(table), 0);
    while (store_.read(table) == ZDL_ROW) ASSERT_EQ(store_.delete_row(table), 0);
    for (int i = 0; i < 100000; ++i) {
        store_.put_number(table, a, i);
        store_.put_number(table, b, i * 0.25);
        store_.put_text(table, c, "NEW     ", 8);
        ASSERT_EQ(store_.write_row(table), 0);
    }
    ASSERT_EQ(store_.close(table), 0);
    EXPECT_EQ(query(path_, "SELECT count(*), min(A), max(A), sum(C <> 'NEW') FROM RES"),
              (Rows{{"100000", "0", "99999", "0"}}));
}

}  // namespace
