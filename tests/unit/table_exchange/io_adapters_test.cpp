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
