// The example "OPT" request priced from outside: every figure of
// RES_OPT_OBJECTIVE_VALUE recomputed from the input tables and the orders
// the result tables hold, and the heuristic's own running cost set against
// the same recomputation. The heuristic weighs what the stores pay (size
// mismatch and the stores' handling of outers and loose inners); the
// written objective also charges every outer a DC opens, which no step of
// the heuristic prices.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"
#include "table_exchange/written_objective.h"

using namespace zdl::test;
using namespace zdl::test::objective;
using namespace zdl::test::po;

TEST(PoExampleCost, WrittenObjectiveIsTheRecomputedCostOfTheOrders)
{
    std::string lib = make_library("poexcost", example_sql());
    ASSERT_EQ(query(lib, "SELECT SPEC_VALUE FROM GLOBAL_SETTING WHERE SPEC_NM = 'MISMATCH_RATE_DEFAULT'"),
              std::vector<std::string>{"1"});
    ASSERT_EQ(query(lib, "SELECT OPT_GEO_RESULT_CD, OPT_ALGORITHM_CD FROM REQUEST"), std::vector<std::string>{"2|0"});
    RunResult r = run_on("poexcost", lib, "V=1");
    ASSERT_TRUE(r.rc == 0 || r.rc == 4) << r.joined();

    std::map<Key, Figures> figures = recompute(lib);
    std::map<int, Figures> chain;
    for (const auto &[key, fig] : figures) {
        SCOPED_TRACE("delivery " + std::to_string(key.first) + " " + key.second);
        std::string where = " FROM RES_OPT_OBJECTIVE_VALUE WHERE DELIVERY_ID = " + std::to_string(key.first) +
                            " AND GEO_ID = '" + key.second + "'";
        EXPECT_NEAR(number(lib, "SELECT HANDLING_COST" + where), fig.handling + fig.opening, 1e-6);
        EXPECT_NEAR(number(lib, "SELECT MISMATCH_PENALTY_COST" + where), fig.mismatch, 1e-6);
        EXPECT_NEAR(number(lib, "SELECT TOTAL_COST" + where), fig.handling + fig.opening + fig.mismatch, 1e-6);
        Figures &c = chain[key.first];
        c.handling += fig.handling;
        c.opening += fig.opening;
        c.mismatch += fig.mismatch;
    }
    std::map<int, double> running = running_costs(r);
    ASSERT_EQ(chain.size(), 2u);
    ASSERT_EQ(running.size(), 2u);
    for (const auto &[delivery, c] : chain) {
        SCOPED_TRACE("delivery " + std::to_string(delivery));
        EXPECT_NEAR(number(lib, "SELECT TOTAL_COST FROM RES_OPT_OBJECTIVE_VALUE WHERE GEO_ID = 'CHAIN' AND DELIVERY_ID = " +
                                    std::to_string(delivery)),
                    c.handling + c.opening + c.mismatch, 1e-6);
        // The units' running costs leave the DC openings out, and nothing
        // else: they are the stores' costs of the plan as written.
        EXPECT_NEAR(running[delivery], c.handling + c.mismatch, 1e-4);
    }
}
