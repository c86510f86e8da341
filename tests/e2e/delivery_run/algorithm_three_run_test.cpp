// Algorithm code 3 on the recommending example: each delivery is solved
// once, so the plan in the result tables is one consistent plan. Checked
// from outside, on the result tables alone: what every DC buys covers what
// its stores receive, pack by pack and delivery by delivery, no count or
// cost of opened outers is negative, and a second run writes the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

// Inners per outer of every pack the run wrote, vendor and recommended.
const char *const PACK_SIZES = "(SELECT PACK_ID, NUM_OF_INNERS AS NI FROM RES_PACK_HIER)";

// Per DC, pack and delivery, what the DC's stores receive against what the
// DC bought (RES_PACK_GEO_CONSTR holds the DC's ordered outers): unopened
// outers beyond the DC's outers, or inners beyond all the inners those
// outers hold. Each offending row names the DC, the pack and the delivery.
std::vector<std::string> uncovered_store_orders(const std::string &lib)
{
    std::string sql = std::string("WITH st AS (SELECT q.DELIVERY_ID AS d, s.DC_GEO_ID AS dc, q.PACK_ID AS p, "
                                   "SUM(q.NUM_UNOPEN_OUTERS) AS outers, "
                                   "SUM(q.NUM_UNOPEN_OUTERS * h.NI + q.NUM_LOOSE_INNERS) AS inners "
                                   "FROM RES_PACK_GEO_QTY q JOIN REQ_DC_STORE s ON s.DELIVERY_ID = q.DELIVERY_ID "
                                   "AND s.GEO_ID = q.GEO_ID JOIN ") +
                      PACK_SIZES +
                      " h ON h.PACK_ID = q.PACK_ID GROUP BY 1, 2, 3) "
                      "SELECT st.d, st.dc, st.p, st.outers, st.inners, IFNULL(c.NUM_PACK_MIN, 0) FROM st "
                      "LEFT JOIN RES_PACK_GEO_CONSTR c ON c.DELIVERY_ID = st.d AND c.GEO_ID = st.dc "
                      "AND c.PACK_ID = st.p JOIN " +
                      PACK_SIZES +
                      " h ON h.PACK_ID = st.p "
                      "WHERE st.outers > IFNULL(c.NUM_PACK_MIN, 0) OR st.inners > IFNULL(c.NUM_PACK_MIN, 0) * h.NI";
    return query(lib, sql);
}

// RES_PACK_TOTAL against the DCs' orders and the stores' outers: its outers
// are what the DCs bought, its opened outers those less the stores'
// unopened ones, and neither they nor the opening cost are negative.
std::vector<std::string> inconsistent_totals(const std::string &lib)
{
    std::vector<std::string> bad;
    for (const std::string &row : query(lib, "SELECT * FROM RES_PACK_TOTAL WHERE NUM_OUTERS < 0 "
                                             "OR NUM_OPENED_OUTERS < 0 OR PACK_OPEN_COST < 0"))
        bad.push_back("negative: " + row);
    for (const std::string &row :
         query(lib, "SELECT t.DELIVERY_ID, t.PACK_ID, t.NUM_OUTERS, t.NUM_OPENED_OUTERS, "
                    "(SELECT IFNULL(SUM(c.NUM_PACK_MIN), 0) FROM RES_PACK_GEO_CONSTR c "
                    " WHERE c.DELIVERY_ID = t.DELIVERY_ID AND c.PACK_ID = t.PACK_ID) AS bought, "
                    "(SELECT IFNULL(SUM(q.NUM_UNOPEN_OUTERS), 0) FROM RES_PACK_GEO_QTY q JOIN REQ_DC_STORE s "
                    " ON s.DELIVERY_ID = q.DELIVERY_ID AND s.GEO_ID = q.GEO_ID "
                    " WHERE q.DELIVERY_ID = t.DELIVERY_ID AND q.PACK_ID = t.PACK_ID) AS shipped "
                    "FROM RES_PACK_TOTAL t WHERE t.NUM_OUTERS <> bought OR t.NUM_OPENED_OUTERS <> bought - shipped"))
        bad.push_back("totals: " + row);
    return bad;
}

// Every row of every result table, each value quoted in full (a real to
// all its digits), table by table in name order.
std::vector<std::string> result_bytes(const std::string &lib)
{
    std::vector<std::string> all;
    for (const std::string &table :
         query(lib, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\\_%' ESCAPE '\\' "
                    "ORDER BY name")) {
        std::string cols;
        for (const std::string &c : query(lib, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"))
            cols += (cols.empty() ? "" : " || '|' || ") + std::string("quote(\"") + c + "\")";
        all.push_back("-- " + table);
        for (const std::string &row : query(lib, "SELECT " + cols + " FROM \"" + table + "\" ORDER BY rowid"))
            all.push_back(row);
    }
    return all;
}

struct Case {
    const char *type;
    int scenario;
    bool delivery_types;  // each delivery a delivery type of REQ_PACKREC_DELIVERY_TYPE
};

std::string case_sql(const Case &c)
{
    std::string sql = example_sql();
    if (std::string(c.type) == "LDRO") sql += source_text("examples/example_profiles.sql");
    sql += source_text("examples/example_rec.sql");
    sql += std::string("UPDATE REQUEST SET REQUEST_TYPE = '") + c.type +
           "', OPT_ALGORITHM_CD = 3, SCENARIO_CD = " + std::to_string(c.scenario) + ";";
    // Scenarios 1 and 2 plan as themselves only with pack limits: every pack
    // of the example at 0 to 1000 outers, at each DC (1) or at the vendor (2).
    if (c.scenario != 0)
        sql += std::string("INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, "
                           "NUM_PACK_MAX, PACK_TYPE) SELECT dl.DELIVERY_ID, h.PACK_ID, g.GEO_ID, 0, 1000, "
                           "h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl CROSS JOIN ") +
               (c.scenario == 1 ? "(SELECT 'DC_EAST' AS GEO_ID UNION ALL SELECT 'DC_WEST')" : "(SELECT 'CHAIN' AS GEO_ID)") +
               " g;";
    if (c.delivery_types) sql += "INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (1, 1), (2, 2);";
    return sql;
}

}  // namespace

TEST(AlgorithmThree, EachDeliverySolvedOnceGivesOneConsistentPlan)
{
    // The example's heuristic plans are feasible everywhere, so no MILP runs:
    // before, the driver solved every such delivery a second time on top of
    // the recommendation's plan (without delivery types), or the
    // recommendation left a plan for the driver's solve (with them).
    const Case cases[] = {
        {"RECO", 0, false}, {"RECO", 1, false}, {"RECO", 2, false}, {"RECO", 0, true},
        {"RECO", 1, true},  {"RECO", 2, true},  {"LDRO", 0, false}, {"LDRO", 1, false},
        {"LDRO", 2, false}, {"LDRO", 0, true},  {"LDRO", 1, true},  {"LDRO", 2, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string tag = std::string(c.type) + " scenario " + std::to_string(c.scenario) +
                          (c.delivery_types ? " delivery types" : "");
        SCOPED_TRACE(tag);
        std::string name = "alg3_" + std::to_string(n++);
        std::string sql = case_sql(c);
        LibraryRun first = run_library(name + "a", sql, "V=1");
        ASSERT_EQ(first.result.rc, 0) << first.result.joined();
        EXPECT_GT(std::stoi(query(first.lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL WHERE NUM_OUTERS > 0")[0]), 0);
        EXPECT_EQ(uncovered_store_orders(first.lib), std::vector<std::string>{});
        EXPECT_EQ(inconsistent_totals(first.lib), std::vector<std::string>{});
        EXPECT_FALSE(first.result.logged("Optimization Solution Status")) << first.result.joined();
        LibraryRun second = run_library(name + "b", sql, "V=1");
        EXPECT_EQ(second.result.rc, first.result.rc);
        EXPECT_EQ(result_bytes(second.lib), result_bytes(first.lib));
    }
}
