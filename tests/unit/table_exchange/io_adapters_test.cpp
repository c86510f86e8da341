// The table layer's accessors and text comparison, in process against a
// small library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base.h"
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
