// The purchase-order heuristic end to end: the example "OPT" request and
// variants of it run through the loaded module to the result tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"

using namespace zdl::test;
using namespace zdl::test::po;

namespace {

// The example request, then `extra_sql`.
LibraryRun run_variant(const std::string &name, const std::string &extra_sql)
{
    return run_library(name, example_sql() + extra_sql, "V=1");
}

bool ends_ok(int rc) { return rc == 0 || rc == 4; }

}  // namespace

TEST(PoHeuristicRun, ExampleOrdersWholeOutersThatTheStoresReceive)
{
    LibraryRun run = run_variant("poex", "UPDATE REQUEST SET OPT_GEO_RESULT_CD = 2;");
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_TRUE(run.result.logged(" Processing Delivery 1; date 24503")) << run.result.joined();
    EXPECT_TRUE(run.result.logged(" Processing Delivery 2; date 24531"));
    expect_dc_orders_match_stores(run.lib);
    // Every store that needs a style receives some of it in both deliveries.
    std::vector<std::string> unserved =
        query(run.lib,
              "SELECT DISTINCT n.DELIVERY_ID, n.GEO_ID, n.PROD_ID FROM REQ_STORE_SIZE_NEED n WHERE n.SIZE_NEED_QTY > 0 "
              "AND NOT EXISTS (SELECT 1 FROM RES_PROD_GEO_SIZE_QTY q JOIN T_PRODUCT_DM s ON s.PROD_ID = q.PROD_ID "
              "WHERE q.DELIVERY_ID = n.DELIVERY_ID AND q.GEO_ID = n.GEO_ID AND q.NUM_PLANNED_ORDER > 0)");
    EXPECT_TRUE(unserved.empty()) << unserved.size() << " store styles without units, first " << unserved[0];
    EXPECT_EQ(run.result.live_pools, 0u);
}

TEST(PoHeuristicRun, TwoRunsGiveTheSameResults)
{
    LibraryRun a = run_variant("porep1", "");
    LibraryRun b = run_variant("porep2", "");
    ASSERT_TRUE(ends_ok(a.result.rc)) << a.result.joined();
    EXPECT_EQ(a.result.rc, b.result.rc);
    EXPECT_EQ(results(a.lib), results(b.lib));
}

TEST(PoHeuristicRun, ScenarioOneKeepsDcLimitsOrReportsThem)
{
    // Both DCs limit every pack; in the first delivery each may buy at most
    // one outer of the crew-neck prepack and must buy two of the medium
    // crew-neck bulk pack (scenario_one_dc_limits.sql).
    LibraryRun run = run_variant("posc1", source_text("tests/e2e/po_heuristic/scenario_one_dc_limits.sql"));
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    expect_dc_orders_match_stores(run.lib);
    std::vector<std::string> per_dc = query(
        run.lib,
        "SELECT d.DC_GEO_ID, g.PACK_ID, CAST(SUM(g.NUM_UNOPEN_OUTERS * h.NUM_OF_INNERS + g.NUM_LOOSE_INNERS) AS INTEGER) "
        "FROM RES_PACK_GEO_QTY g JOIN REQ_DC_STORE d ON d.GEO_ID = g.GEO_ID AND d.DELIVERY_ID = g.DELIVERY_ID "
        "JOIN REQ_PACK_HIER h ON h.PACK_ID = g.PACK_ID WHERE g.DELIVERY_ID = 1 "
        "AND g.PACK_ID IN ('PP_TEE_CREW', 'BK_TEE_CREW_M') GROUP BY d.DC_GEO_ID, g.PACK_ID ORDER BY 1, 2");
    std::vector<std::string> reported = query(run.lib, "SELECT MESSAGE_SK FROM RES_MESSAGE WHERE DELIVERY_ID = 1");
    for (const std::string &row : per_dc) {
        int inners = std::stoi(row.substr(row.rfind('|') + 1));
        bool within = row.find("PP_TEE_CREW") != std::string::npos ? inners <= 4 : inners >= 12;
        EXPECT_TRUE(within || !reported.empty()) << row;
    }
}
