// The DC split (scenario 2) end to end: the example request with vendor
// limits over all DCs, through the loaded module to the result tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"

using namespace zdl::test;
using namespace zdl::test::po;

namespace {

// The example with the vendor limits of vendor_limits.sql (0 to 1000 outers
// per pack and delivery at the chain), then `extra`.
LibraryRun run_split(const std::string &name, const std::string &extra = "")
{
    return run_library(name, example_sql() + source_text("tests/e2e/po_heuristic/vendor_limits.sql") + extra, "V=1");
}

bool ends_ok(int rc) { return rc == 0 || rc == 4; }

}  // namespace

TEST(DcSplitRun, StoresReceiveWhatTheDcsBuyWithinTheVendorLimits)
{
    LibraryRun run = run_split("dcs1");
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_TRUE(run.result.logged("    Adjusting solution at the Vendor ...")) << run.result.joined();
    EXPECT_FALSE(run.result.logged("is not available in this build"));
    expect_dc_orders_match_stores(run.lib);
    EXPECT_EQ(run.result.live_pools, 0u);
}

TEST(DcSplitRun, AVendorMaximumOfNoOuterKeepsThePackOut)
{
    LibraryRun run = run_split("dcs0", "UPDATE REQ_PACK_GEO_CONSTR SET NUM_PACK_MAX = 0 WHERE PACK_ID = 'PP_TEE_CREW';");
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    std::vector<std::string> got = query(run.lib,
                                         "SELECT COUNT(*) FROM RES_PACK_GEO_QTY WHERE PACK_ID = 'PP_TEE_CREW' "
                                         "AND (NUM_UNOPEN_OUTERS > 0 OR NUM_LOOSE_INNERS > 0)");
    EXPECT_EQ(got, std::vector<std::string>{"0"});
}

TEST(DcSplitRun, RepairOverTheWholeUnitAndTwoRunsAgree)
{
    // With DC limits ignored in repair the whole-unit repair runs, followed
    // by trading that may open outers; results repeat byte for byte.
    const std::string ignore = "INSERT INTO GLOBAL_SETTING (SPEC_NM, SPEC_VALUE) VALUES ('IGNORE_DC_IN_REPAIR', '1');";
    LibraryRun a = run_split("dcsr1", ignore);
    LibraryRun b = run_split("dcsr2", ignore);
    ASSERT_TRUE(ends_ok(a.result.rc)) << a.result.joined();
    EXPECT_EQ(a.result.rc, b.result.rc);
    EXPECT_EQ(results(a.lib), results(b.lib));
    EXPECT_FALSE(results(a.lib).size() <= 4u);
}
