// The purchase-order heuristic end to end: the example "OPT" request and
// variants of it run through the loaded module to the result tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_runner.h"

using zdl::test::exec;
using zdl::test::example_sql;
using zdl::test::make_library;
using zdl::test::ModuleRunner;
using zdl::test::query;
using zdl::test::RunResult;

namespace {

struct PlanRun {
    std::string lib;
    RunResult result;
};

PlanRun run_variant(const std::string &name, const std::string &extra_sql)
{
    PlanRun run;
    run.lib = make_library(name, example_sql() + extra_sql);
    ModuleRunner::shared().map(name, run.lib);
    run.result = ModuleRunner::shared().run("PROC ZANDREL LIB=" + name + " V=1;");
    return run;
}

// Per delivery and pack: the DC orders' whole outers in inners, and the
// inners the stores received; the two columns must agree.
std::vector<std::string> dc_against_store_inners(const std::string &lib)
{
    return query(lib,
                 "SELECT t.DELIVERY_ID, t.PACK_ID, CAST(t.NUM_OUTERS * h.NUM_OF_INNERS AS INTEGER), "
                 "CAST(COALESCE((SELECT SUM(g.NUM_UNOPEN_OUTERS * h.NUM_OF_INNERS + g.NUM_LOOSE_INNERS) "
                 "FROM RES_PACK_GEO_QTY g WHERE g.DELIVERY_ID = t.DELIVERY_ID AND g.PACK_ID = t.PACK_ID "
                 "AND g.GEO_ID LIKE 'STORE%'), 0) AS INTEGER) "
                 "FROM RES_PACK_TOTAL t JOIN REQ_PACK_HIER h ON h.PACK_ID = t.PACK_ID ORDER BY t.ROWID");
}

void expect_dc_orders_match_stores(const std::string &lib)
{
    std::vector<std::string> rows = dc_against_store_inners(lib);
    ASSERT_FALSE(rows.empty());
    int ordered = 0;
    for (const std::string &row : rows) {
        size_t b = row.rfind('|');
        size_t a = row.rfind('|', b - 1);
        std::string dc_inners = row.substr(a + 1, b - a - 1);
        std::string store_inners = row.substr(b + 1);
        EXPECT_EQ(dc_inners, store_inners) << row;
        if (store_inners != "0") ++ordered;
    }
    EXPECT_GT(ordered, 0);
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

bool ends_ok(int rc) { return rc == 0 || rc == 4; }

}  // namespace

TEST(PoHeuristicRun, ExampleOrdersWholeOutersThatTheStoresReceive)
{
    PlanRun run = run_variant("poex", "UPDATE REQUEST SET OPT_GEO_RESULT_CD = 2;");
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
    PlanRun a = run_variant("porep1", "");
    PlanRun b = run_variant("porep2", "");
    ASSERT_TRUE(ends_ok(a.result.rc)) << a.result.joined();
    EXPECT_EQ(a.result.rc, b.result.rc);
    EXPECT_EQ(results(a.lib), results(b.lib));
}

TEST(PoHeuristicRun, ScenarioOneKeepsDcLimitsOrReportsThem)
{
    // Every pack is offered at both DCs; in the first delivery each DC may buy
    // at most one outer of the crew-neck prepack and must buy two outers of
    // the medium crew-neck bulk pack.
    PlanRun run = run_variant("posc1",
                          "UPDATE REQUEST SET SCENARIO_CD = 1, OPT_GEO_RESULT_CD = 2;"
                          "INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE)"
                          " SELECT dl.DELIVERY_ID, h.PACK_ID, g.GEO_ID,"
                          " CASE WHEN dl.DELIVERY_ID = 1 AND h.PACK_ID = 'BK_TEE_CREW_M' THEN 2 ELSE 0 END,"
                          " CASE WHEN dl.DELIVERY_ID = 1 AND h.PACK_ID = 'PP_TEE_CREW' THEN 1 ELSE 1000 END,"
                          " h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl"
                          " CROSS JOIN (SELECT 'DC_EAST' AS GEO_ID UNION ALL SELECT 'DC_WEST') g;");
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
