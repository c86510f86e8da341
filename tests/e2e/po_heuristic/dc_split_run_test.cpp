// The DC split (scenario 2) end to end: the example request with vendor
// limits over all DCs, through the loaded module to the result tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_runner.h"

using zdl::test::example_sql;
using zdl::test::make_library;
using zdl::test::ModuleRunner;
using zdl::test::query;
using zdl::test::RunResult;

namespace {

struct SplitRun {
    std::string lib;
    RunResult result;
};

// Scenario 2 with a vendor limit per pack and delivery at the top of the
// geography; `limits` is the SELECT list of (minimum, maximum) outers.
SplitRun run_split(const std::string &name, const std::string &limits, const std::string &extra = "")
{
    SplitRun run;
    run.lib = make_library(name, example_sql() +
                                     "UPDATE REQUEST SET SCENARIO_CD = 2, OPT_GEO_RESULT_CD = 2;"
                                     "INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, "
                                     "NUM_PACK_MAX, PACK_TYPE) SELECT dl.DELIVERY_ID, h.PACK_ID, 'CHAIN', " +
                                     limits + ", h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl;" + extra);
    ModuleRunner::shared().map(name, run.lib);
    run.result = ModuleRunner::shared().run("PROC ZANDREL LIB=" + name + " V=1;");
    return run;
}

bool ends_ok(int rc) { return rc == 0 || rc == 4; }

// Per delivery and pack: the DCs' whole outers in inners against the inners
// the stores received.
std::vector<std::string> dc_against_stores(const std::string &lib)
{
    return query(lib,
                 "SELECT t.DELIVERY_ID, t.PACK_ID, CAST(t.NUM_OUTERS * h.NUM_OF_INNERS AS INTEGER), "
                 "CAST(COALESCE((SELECT SUM(g.NUM_UNOPEN_OUTERS * h.NUM_OF_INNERS + g.NUM_LOOSE_INNERS) "
                 "FROM RES_PACK_GEO_QTY g WHERE g.DELIVERY_ID = t.DELIVERY_ID AND g.PACK_ID = t.PACK_ID "
                 "AND g.GEO_ID LIKE 'STORE%'), 0) AS INTEGER) "
                 "FROM RES_PACK_TOTAL t JOIN REQ_PACK_HIER h ON h.PACK_ID = t.PACK_ID ORDER BY t.ROWID");
}

std::vector<std::string> results(const std::string &lib)
{
    std::vector<std::string> all;
    for (const char *table : {"RES_PACK_TOTAL", "RES_PACK_GEO_QTY", "RES_PROD_GEO_SIZE_QTY", "RES_OPT_OBJECTIVE_VALUE"}) {
        all.push_back(std::string("-- ") + table);
        for (const std::string &row : query(lib, std::string("SELECT * FROM ") + table + " ORDER BY ROWID"))
            all.push_back(row);
    }
    return all;
}

}  // namespace

TEST(DcSplitRun, StoresReceiveWhatTheDcsBuyWithinTheVendorLimits)
{
    SplitRun run = run_split("dcs1", "0, 1000");
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_TRUE(run.result.logged("    Adjusting solution at the Vendor ...")) << run.result.joined();
    EXPECT_FALSE(run.result.logged("is not available in this build"));
    std::vector<std::string> rows = dc_against_stores(run.lib);
    ASSERT_FALSE(rows.empty());
    int ordered = 0;
    for (const std::string &row : rows) {
        size_t b = row.rfind('|');
        size_t a = row.rfind('|', b - 1);
        EXPECT_EQ(row.substr(a + 1, b - a - 1), row.substr(b + 1)) << row;
        if (row.substr(b + 1) != "0") ++ordered;
    }
    EXPECT_GT(ordered, 0);
    EXPECT_EQ(run.result.live_pools, 0u);
}

TEST(DcSplitRun, AVendorMaximumOfNoOuterKeepsThePackOut)
{
    SplitRun run = run_split("dcs0", "0, CASE WHEN h.PACK_ID = 'PP_TEE_CREW' THEN 0 ELSE 1000 END");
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
    SplitRun a = run_split("dcsr1", "0, 1000", ignore);
    SplitRun b = run_split("dcsr2", "0, 1000", ignore);
    ASSERT_TRUE(ends_ok(a.result.rc)) << a.result.joined();
    EXPECT_EQ(a.result.rc, b.result.rc);
    EXPECT_EQ(results(a.lib), results(b.lib));
    EXPECT_FALSE(results(a.lib).size() <= 4u);
}
