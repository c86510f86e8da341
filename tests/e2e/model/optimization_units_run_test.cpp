// The example "OPT" request through the loaded module: the first delivery
// is split into its optimization units (two styles, each once per DC) and
// the run then stops where the MILP search would start its benchmark heuristic, which is not built yet. The request dump
// of the fatal stop shows the units still hanging on their delivery.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "module_runner.h"

using zdl::test::make_library;
using zdl::test::ModuleRunner;
using zdl::test::RunResult;

TEST(OptimizationUnitsRun, ExampleStopsAtTheSolveWithItsUnitsBuilt)
{
    std::ifstream in(std::string(ZDL_SOURCE_DIR) + "/examples/example_request.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    std::string lib = make_library("units_run", sql.str() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    ModuleRunner::shared().map("unitsrun", lib);
    RunResult r = ModuleRunner::shared().run("PROC ZANDREL LIB=unitsrun V=2;");
    EXPECT_EQ(r.rc, 1012);
    int stop = r.find("The step \"PFit_BenchHeur_ou\" is not available");
    ASSERT_GE(stop, 0) << r.joined();
    // In every dump of the request, delivery 1 (the earlier date) holds its
    // four units and delivery 2, never reached, none.
    EXPECT_GT(r.find("    DELIVERY: optimization_units: (4)"), stop) << r.joined();
    int dumps = r.count("DELIVERY: optimization_units: (");
    EXPECT_GT(dumps, 0);
    EXPECT_EQ(r.count("    DELIVERY: optimization_units: (4)") * 2, dumps);
    EXPECT_EQ(r.count("    DELIVERY: optimization_units: (0)") * 2, dumps);
    EXPECT_EQ(r.live_pools, 0u);
}
