// The example "OPT" request through the loaded module: the first delivery
// and the second are split into their optimization units (two styles, each
// once per DC), every unit is solved by the MILP with the default node
// heuristics, and the run ends with the units released.
#include <gtest/gtest.h>

#include <string>

#include "module_runner.h"

using namespace zdl::test;

TEST(OptimizationUnitsRun, ExampleSolvesEveryUnitOfBothDeliveries)
{
    std::string lib = make_library("units_run", example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    RunResult r = run_on("unitsrun", lib, "V=2");
    EXPECT_TRUE(r.rc == 0 || r.rc == 4) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    // Four units in each delivery (two styles, each once per DC), each solved once.
    EXPECT_EQ(r.count("Optimization Solution Status: 10; Error Code: 0"), 8) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for PROC ZANDREL")) << r.joined();
    // The final dump of the request shows every unit released after its solve.
    int dumps = r.count("DELIVERY: optimization_units: (");
    EXPECT_GT(dumps, 0);
    EXPECT_EQ(r.count("    DELIVERY: optimization_units: (0)"), dumps);
    EXPECT_EQ(r.live_pools, 0u);
}
