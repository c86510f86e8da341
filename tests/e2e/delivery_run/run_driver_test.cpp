// The run driver on the example request: the import completes, and each
// request type runs its own steps to the end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "module_runner.h"

using zdl::test::example_sql;
using zdl::test::make_library;
using zdl::test::ModuleRunner;
using zdl::test::query;
using zdl::test::RunResult;

namespace {

}  // namespace

// Every step is built: a recommending request with the smallest settings
// runs to the end instead of stopping at a step by name.
TEST(RunDriver, RecommendationRunsToTheEnd)
{
    std::string lib = make_library("driver_REC", example_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'REC';"
                                                                 "INSERT INTO REQ_PACKREC_SETTING VALUES "
                                                                 "(1,'WOMENS_TOPS',2,NULL,NULL,12,0,0,0,0,-1,'',-1,-1,0);"
                                                                 "INSERT INTO REQ_PACKREC_INNER VALUES (1,'WOMENS_TOPS',4);"
                                                                 "INSERT INTO REQ_PACKREC_GEO_COST VALUES "
                                                                 "(1,'WOMENS_TOPS','CHAIN',4,0.2);");
    ModuleRunner::shared().map("drv", lib);
    RunResult r = ModuleRunner::shared().run("PROC ZANDREL LIB=drv V=1;");
    EXPECT_TRUE(r.rc == 0 || r.rc == 4) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for import = ")) << r.joined();
    EXPECT_TRUE(r.logged("Processing Pack Recommendation")) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for PROC ZANDREL")) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);
}

// The MILP and its node heuristics are built: an "OPT" request by MILP with
// the default settings runs to the end and writes its order tables.
TEST(RunDriver, OptimizationByMilpRunsToTheEnd)
{
    std::string lib = make_library("driver_OPT", example_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'OPT';"
                                                                 "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    ModuleRunner::shared().map("drv", lib);
    RunResult r = ModuleRunner::shared().run("PROC ZANDREL LIB=drv V=1;");
    EXPECT_TRUE(r.rc == 0 || r.rc == 4) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for import = ")) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for PROC ZANDREL")) << r.joined();
    EXPECT_NE(query(lib, "SELECT count(*) FROM RES_PACK_GEO_QTY"), std::vector<std::string>{"0"});
    EXPECT_EQ(r.live_pools, 0u);
}

// The size-set lookup is built: a "PSS" request on the example runs to the
// end. The example has no profile library, so every style delivery gets
// warning 453 and the run ends with warnings, not with a stop.
TEST(RunDriver, SizeSetLookupRunsToTheEnd)
{
    std::string lib = make_library("driver_PSS", example_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'PSS';");
    ModuleRunner::shared().map("drv", lib);
    RunResult r = ModuleRunner::shared().run("PROC ZANDREL LIB=drv V=1;");
    EXPECT_EQ(r.rc, 4) << r.joined();
    EXPECT_TRUE(r.logged("Performing Size Set Lookup")) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for PROC ZANDREL")) << r.joined();
    EXPECT_NE(query(lib, "SELECT count(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 453"), std::vector<std::string>{"0"});
    EXPECT_EQ(r.live_pools, 0u);
}
