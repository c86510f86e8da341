// The result tables hold one run's plan: a second run into a library either
// replaces every order and pack table or, when it stops while writing them,
// leaves all of them as the first run left them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

const char *const kPlanTables[] = {"RES_PACK_TOTAL", "RES_PACK_GEO_QTY",   "RES_PROD_GEO_SIZE_QTY",
                                   "RES_OPT_OBJECTIVE_VALUE", "RES_PACK", "RES_PACK_HIER",
                                   "RES_PACK_GEO_CONSTR"};

// Every row of the order and pack tables, table by table.
std::vector<std::string> plan(const std::string &lib)
{
    std::vector<std::string> all;
    for (const char *table : kPlanTables) {
        all.push_back(std::string("-- ") + table);
        for (const std::string &row : query(lib, std::string("SELECT * FROM ") + table + " ORDER BY rowid"))
            all.push_back(row);
    }
    return all;
}

std::string rec_sql() { return example_sql() + source_text("examples/example_rec.sql"); }

const char *const kRateTwo = "UPDATE REQ_PACKREC_SETTING SET OUTER_HANDLE_DSCT_RATE = 2;";

}  // namespace

// A discount rate above 1 once stopped the second run halfway through the
// result tables (negative outer handling costs), leaving two runs' rows side
// by side. The rate is now refused as out of range (message 533, the rate is
// not used) and the second run replaces the whole plan: its tables are those
// of the same request run into a fresh library.
TEST(ResultExportRun, ARateAboveOneIsRefusedAndTheSecondRunReplacesThePlan)
{
    std::string lib = make_library("exp_rate", rec_sql());
    RunResult first = run_on("exprate", lib);
    ASSERT_EQ(first.rc, 0) << first.joined();
    exec(lib, kRateTwo);
    RunResult second = run_on("exprate", lib);
    EXPECT_EQ(second.rc, 4) << second.joined();
    EXPECT_EQ(query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER), CAST(DELIVERY_ID AS INTEGER) FROM RES_MESSAGE"),
              (std::vector<std::string>{"533|1", "533|2"}));
    EXPECT_NE(query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE")[0].find("OUTER_HANDLE_DSCT_RATE"), std::string::npos);
    EXPECT_EQ(query(lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY WHERE OUTER_PACK_HANDLE_COST < 0 "
                         "OR INNER_PACK_HANDLE_COST < 0"),
              std::vector<std::string>{"0"});

    LibraryRun fresh = run_library("exp_rat2", rec_sql() + kRateTwo);
    ASSERT_EQ(fresh.result.rc, 4) << fresh.result.joined();
    EXPECT_EQ(plan(lib), plan(fresh.lib));
}

// A run that stops after some result tables were written (here the last
// order table lacks a column: a table failure, 1020) leaves every order and
// pack table as the previous run wrote it, not the new rows in the first
// tables beside the old rows in the rest.
TEST(ResultExportRun, AStopWhileWritingKeepsThePreviousPlanWhole)
{
    const std::string more_need = "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = SIZE_NEED_QTY + 3;";
    std::string lib = make_library("exp_stop", rec_sql());
    RunResult first = run_on("expstop", lib);
    ASSERT_EQ(first.rc, 0) << first.joined();
    std::vector<std::string> before = plan(lib);

    exec(lib, more_need + "ALTER TABLE RES_PACK_GEO_CONSTR RENAME COLUMN NUM_PACK_MAX TO PACK_MAX;");
    RunResult second = run_on("expstop", lib);
    EXPECT_EQ(second.rc, 1020) << second.joined();
    EXPECT_TRUE(second.logged("name=RES_PACK_GEO_CONSTR does not contain field 'NUM_PACK_MAX'")) << second.joined();
    exec(lib, "ALTER TABLE RES_PACK_GEO_CONSTR RENAME COLUMN PACK_MAX TO NUM_PACK_MAX;");
    EXPECT_EQ(plan(lib), before);

    // The stopped run had a different plan to write.
    LibraryRun other = run_library("exp_stp2", rec_sql() + more_need);
    ASSERT_EQ(other.result.rc, 0) << other.result.joined();
    EXPECT_NE(plan(other.lib), before);
}
