// The purchase-order heuristic on generated libraries of a few hundred
// stores, through the runner: the plan passes the delivery's result test,
// and the cost the result tables carry is the heuristic's own running cost
// plus the DC opening costs that the tables themselves account for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"
#include "test_host.h"

using namespace zdl::test;
using namespace zdl::test::po;

namespace {

std::string generate(const std::string &name, int stores, int styles, int sizes, int deliveries, int dcs)
{
    std::string path = zdl::test::scratch_path(name + ".db");
    std::string cmd = std::string(ZDL_BINARY_DIR) + "/zandrel-genlib --out " + path + " --schema " +
                      ZDL_SOURCE_DIR + "/db/schema.sql --stores " + std::to_string(stores) + " --styles " +
                      std::to_string(styles) + " --sizes " + std::to_string(sizes) + " --deliveries " +
                      std::to_string(deliveries) + " --dcs " + std::to_string(dcs) + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
}

}  // namespace

TEST(PoGeneratedRun, PlanIsFeasibleAndWrittenCostIsTheHeuristicsCost)
{
    struct Case {
        const char *name;
        int stores, styles, sizes, deliveries, dcs;
    } cases[] = {{"pogen1", 300, 1, 8, 1, 3}, {"pogen2", 200, 2, 6, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = generate(c.name, c.stores, c.styles, c.sizes, c.deliveries, c.dcs);
        exec(lib, "UPDATE REQUEST SET OPT_GEO_RESULT_CD = 2;");
        RunResult r = run_on(c.name, lib, "V=1");
        ASSERT_TRUE(r.rc == 0 || r.rc == 4) << r.rc;
        // The delivery's result test found nothing to report.
        EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE"), std::vector<std::string>{"0"});
        std::map<int, double> heuristic = running_costs(r);
        ASSERT_EQ(static_cast<int>(heuristic.size()), c.deliveries);
        for (auto [delivery, cost] : heuristic) {
            std::string d = std::to_string(delivery);
            double written = number(lib, "SELECT TOTAL_COST FROM RES_OPT_OBJECTIVE_VALUE WHERE GEO_ID = 'CHAIN' "
                                         "AND DELIVERY_ID = " + d);
            double written_handling = number(lib, "SELECT HANDLING_COST FROM RES_OPT_OBJECTIVE_VALUE WHERE GEO_ID = "
                                                  "'CHAIN' AND DELIVERY_ID = " + d);
            // From the store rows: their handling, and the DC outers opened
            // for the inners they received loose.
            double store_handling =
                number(lib, "SELECT SUM(q.OUTER_PACK_HANDLE_COST + q.INNER_PACK_HANDLE_COST) FROM RES_PACK_GEO_QTY q "
                            "JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE <> 2 "
                            "WHERE q.DELIVERY_ID = " + d);
            double opening = number(lib, "SELECT SUM(PACK_OPEN_COST) FROM RES_PACK_TOTAL WHERE DELIVERY_ID = " + d);
            double opened = number(
                lib, "SELECT SUM(q.NUM_LOOSE_INNERS / h.NUM_OF_INNERS * 25) FROM RES_PACK_GEO_QTY q "
                     "JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE = 2 "
                     "JOIN REQ_PACK_HIER h ON h.PACK_ID = q.PACK_ID WHERE q.DELIVERY_ID = " + d);
            EXPECT_NEAR(opening, opened, 1e-6) << "delivery " << d;
            EXPECT_NEAR(written_handling, store_handling + opening, 1e-6 * written) << "delivery " << d;
            EXPECT_NEAR(written - opening, cost, 1e-4 * written) << "delivery " << d;
        }
    }
}

// A minimum of 3,000 outers of 4 inners (at the DC in scenario 1, at the
// vendor in scenario 2) is reached in rounds of one inner at each of the 10
// stores. Every inner updates its store's running cost by itself, and the
// cost ties that place the last inners (and the repair's swaps after them)
// follow those costs to the last bit: the same 12,000 inners given in one
// update per store leave other last bits and put two stores' inners
// elsewhere, at the same total cost. The plan is the walk's.
TEST(PoGeneratedRun, LargeMinimumIsWalkedOneInnerAtATime)
{
    struct Case {
        const char *name;
        int scenario;
        const char *limit_at; // DC rows, or the top of the geography (the vendor)
        std::vector<std::string> prepack_rows; // store | whole outers | loose inners
    } cases[] = {
        {"powalk1", 1, "SELECT GEO_ID FROM T_GEOGRAPHY_DM WHERE FACILITY_TYPE = 2",
         {"STORE00000|299|0", "STORE00001|300|0", "STORE00002|299|3", "STORE00003|300|0", "STORE00004|300|3",
          "STORE00005|299|3", "STORE00006|300|1", "STORE00007|299|3", "STORE00008|300|0", "STORE00009|300|3"}},
        {"powalk2", 2, "SELECT 'CHAIN' AS GEO_ID",
         {"STORE00000|299|3", "STORE00001|300|0", "STORE00002|299|3", "STORE00003|300|0", "STORE00004|300|1",
          "STORE00005|300|0", "STORE00006|300|0", "STORE00007|300|0", "STORE00008|300|0", "STORE00009|300|1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = generate(c.name, 10, 1, 6, 1, 1);
        exec(lib, "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = NULL; UPDATE REQUEST SET SCENARIO_CD = " +
                      std::to_string(c.scenario) +
                      "; INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, "
                      "PACK_TYPE) SELECT dl.DELIVERY_ID, h.PACK_ID, g.GEO_ID, CASE WHEN h.PACK_ID LIKE 'PP%' THEN "
                      "3000 ELSE 0 END, 100000, h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl CROSS "
                      "JOIN (" + std::string(c.limit_at) + ") g;");
        RunResult r = run_on(c.name, lib);
        ASSERT_EQ(r.rc, 0) << r.joined();
        EXPECT_EQ(query(lib, "SELECT GEO_ID, CAST(NUM_UNOPEN_OUTERS AS INTEGER), CAST(NUM_LOOSE_INNERS AS INTEGER) "
                             "FROM RES_PACK_GEO_QTY WHERE PACK_ID = 'PP_STYLE00000' AND GEO_ID LIKE 'STORE%' "
                             "ORDER BY GEO_ID"),
                  c.prepack_rows);
        // 3,000 outers bought in all.
        EXPECT_EQ(query(lib, "SELECT CAST(SUM(NUM_UNOPEN_OUTERS) * 4 + SUM(NUM_LOOSE_INNERS) AS INTEGER) FROM "
                             "RES_PACK_GEO_QTY WHERE PACK_ID = 'PP_STYLE00000' AND GEO_ID LIKE 'STORE%'"),
                  std::vector<std::string>{"12000"});
    }
}
