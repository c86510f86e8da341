// The run driver on the example request: the import completes, and each
// request type runs its own steps to the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

// Every step is built: a recommending request with the smallest settings
// runs to the end instead of stopping at a step by name.
TEST(RunDriver, RecommendationRunsToTheEnd)
{
    std::string lib = make_library("driver_REC",
                                   example_sql() + source_text("tests/e2e/delivery_run/smallest_rec_settings.sql"));
    RunResult r = run_on("drv", lib, "V=1");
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
    RunResult r = run_on("drv", lib, "V=1");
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
    RunResult r = run_on("drv", lib, "V=1");
    EXPECT_EQ(r.rc, 4) << r.joined();
    EXPECT_TRUE(r.logged("Performing Size Set Lookup")) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for PROC ZANDREL")) << r.joined();
    EXPECT_NE(query(lib, "SELECT count(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 453"), std::vector<std::string>{"0"});
    EXPECT_EQ(r.live_pools, 0u);
}
