// The run driver on the example request: the import completes, and each
// request type goes on to its own next step. Steps that are not built yet
// stop the run and name themselves; none of them is skipped silently.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "module_runner.h"

using zdl::test::make_library;
using zdl::test::ModuleRunner;
using zdl::test::query;
using zdl::test::RunResult;

namespace {

std::string example_sql()
{
    std::ifstream in(std::string(ZDL_SOURCE_DIR) + "/examples/example_request.sql");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(RunDriver, EachRequestTypeReachesItsNextStep)
{
    struct Case {
        const char *type;
        const char *next_step;
    };
    const Case cases[] = {
        {"OPT", "\"solve_po_opt_unit\""},
        {"PSS", "\"perform_sizeset_lookup\""},
    };
    for (const Case &c : cases) {
        std::string lib = make_library(std::string("driver_") + c.type,
                                       example_sql() + "UPDATE REQUEST SET REQUEST_TYPE = '" + c.type + "';");
        ModuleRunner::shared().map("drv", lib);
        RunResult r = ModuleRunner::shared().run("PROC ZANDREL LIB=drv V=1;");
        SCOPED_TRACE(c.type);
        EXPECT_EQ(r.rc, 1012);
        EXPECT_TRUE(r.logged("TIME: Total time for import = ")) << r.joined();
        EXPECT_TRUE(r.logged(c.next_step)) << r.joined();
        // The import of the example is clean: the stop is the only thing to report.
        EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE"), std::vector<std::string>{"0"});
        EXPECT_FALSE(r.logged("TIME: Total time for PROC ZANDREL"));
        EXPECT_EQ(r.live_pools, 0u);
    }
}
