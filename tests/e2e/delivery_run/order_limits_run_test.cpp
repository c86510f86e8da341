// The example request with its prepacks only (prepacks_only.sql): the
// store-style minimum of 12 units lies between multiples of the prepacks' 9
// (TEE_CREW) and 8 (TEE_VNECK) units per inner, so the run rounds every
// store's limits (594) once the mismatch costs are in place, and goes on to
// the feasibility checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

TEST(OrderLimitsRun, PrepackOnlyExampleRoundsStoreLimits)
{
    std::string lib = make_library("order_limits_prepacks",
                                   example_sql() + source_text("tests/e2e/delivery_run/prepacks_only.sql"));
    RunResult r = run_on("olp", lib, "V=1");

    EXPECT_TRUE(r.logged("Checking Feasibility of Optimization")) << r.joined();
    std::vector<std::string> rounded =
        query(lib, "SELECT PROD_ID || '|' || GEO_ID FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = 594"
                   " AND CAST(DELIVERY_ID AS INTEGER) = 1 ORDER BY rowid");
    ASSERT_EQ(rounded.size(), 16u) << r.joined();
    // Styles in request order, each over the stores in request order.
    EXPECT_EQ(rounded.front(), "TEE_CREW|STORE_001");
    EXPECT_EQ(rounded[8], "TEE_VNECK|STORE_001");
    EXPECT_EQ(rounded.back(), "TEE_VNECK|STORE_008");
    // 12 rounds up to 18 or 16, 120 down to 117 or stays: no pair contradicts.
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = 595"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(r.live_pools, 0u);
}

}  // namespace
