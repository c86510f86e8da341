// Faults in the input values of the example libraries, run end to end:
// numbers that are not finite (SQLite keeps 9e999 as an infinity), needs
// beyond what can be counted in units, results that would overflow, and a
// SKU minimum that reaches nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "module_runner.h"

using namespace zdl::test;
using zdl::test::import::messages_among;

namespace {

using Rows = std::vector<std::string>;

// Every numeric cell of every result table that is missing or not a finite
// number, as "TABLE.COLUMN", from the columns db/tables.tsv lists.
Rows non_finite_results(const std::string &lib)
{
    Rows out;
    std::istringstream in(source_text("db/tables.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string table, column, kind, role;
        fields >> table >> column >> kind >> role;
        if (role != "result" || kind != "number") continue;
        const std::string cell = "\"" + column + "\"";
        Rows n = query(lib, "SELECT count(*) FROM \"" + table + "\" WHERE " + cell + " IS NULL OR NOT (" + cell +
                                " BETWEEN -1.7976931348623157e308 AND 1.7976931348623157e308)");
        if (n != Rows{"0"}) out.push_back(table + "." + column);
    }
    return out;
}

}  // namespace

// A number that is not finite in a numeric input column is read as missing:
// the reader gives it the handling of a missing value, the table layer says
// what the cell held (354), and nothing endless or undefined reaches a
// result. A result that would still overflow is refused (355).
TEST(InputFaultsRun, NumbersThatAreNotFiniteNeverReachAResult)
{
    const std::string profiles = source_text("examples/example_profiles.sql");
    struct Case {
        const char *name;
        std::string sql;  // after the example request
        int rc;
        std::vector<int> messages;  // among 167, 354, 355, 441, 519
    };
    const Case cases[] = {
        // Not given: the default opening cost 0 applies (498).
        {"bad_opening", "UPDATE REQ_PACK_GEO_COST SET OPENING_COST = 9e999;", 4, {354}},
        // Not given: the default under penalty applies (174).
        {"bad_under", "UPDATE ZANDREL_PROD_GEO_SETTING SET UNDER_PENALTY = 9e999;", 4, {354}},
        // An integer column: a missing minimum is no row at all.
        {"bad_sku_min", "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',9e999);", 4, {354}},
        // A missing style need stops a lookup-and-apply request (167) ...
        {"bad_need", profiles + "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 9e999 WHERE rowid = 1;", 1012,
         {354, 167}},
        // ... and so does one that rounding cannot count in 32-bit units.
        {"huge_need", profiles + "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 1e300 WHERE rowid = 1;", 1012,
         {167}},
        // A missing share counts as no share of its size (519).
        {"bad_share", profiles + "UPDATE REQUEST SET REQUEST_TYPE = 'PSS';"
                                 "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = 9e999 WHERE rowid = 1;",
         4, {354, 519}},
        // Finite opening costs whose sum overflows: the pack totals are refused.
        {"sum_overflows", "UPDATE REQ_PACK_GEO_COST SET OPENING_COST = 1.7e308;", 1012, {355}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_library_file(std::string("infault_") + c.name, "infault", example_sql() + c.sql, "V=1");
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        EXPECT_EQ(messages_among(run.lib, {167, 354, 355, 441, 519}), c.messages) << run.result.joined();
        EXPECT_EQ(non_finite_results(run.lib), Rows{});
        EXPECT_EQ(run.result.live_pools, 0u);
    }
}

// TEE_CREW_M is not its own child in the example's product hierarchy, so a
// minimum given for it reaches no SKU: a warning says so, where the row used
// to vanish. With the row that makes the SKU its own child, the minimum
// binds: the store plans 40 units of the size instead of 15.
TEST(InputFaultsRun, SkuMinimumBindsWhereItReachesTheSkuAndIsReportedWhereItReachesNothing)
{
    const std::string minimum = "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW_M','STORE_001',40);";
    struct Case {
        const char *name;
        std::string sql;
        int rc;
        std::vector<int> messages;  // among 356, 627
        std::string planned;        // TEE_CREW size 3 at STORE_001 in delivery 1
    };
    const Case cases[] = {
        {"skumin_none", "", 0, {}, "15"},
        {"skumin_unreached", minimum, 4, {356}, "15"},
        {"skumin_self", "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (1003,1003,4,4);" + minimum, 0, {}, "40"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_library_file(std::string("infault_") + c.name, "skumin", example_sql() + c.sql);
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        EXPECT_EQ(messages_among(run.lib, {356, 627}), c.messages);
        EXPECT_EQ(query(run.lib, "SELECT CAST(NUM_PLANNED_ORDER AS INTEGER) FROM RES_PROD_GEO_SIZE_QTY WHERE DELIVERY_ID = 1"
                                 " AND PROD_ID = 'TEE_CREW' AND GEO_ID = 'STORE_001' AND SRC_SIZE_CD = 3"),
                  Rows{c.planned});
        if (!c.messages.empty())
            EXPECT_EQ(query(run.lib, "SELECT PROD_ID || '|' || GEO_ID || '|' || CAST(DELIVERY_ID AS INTEGER) || '|' ||"
                                     " (instr(MESSAGE_TEXT, 'the minimum 40') > 0) FROM RES_MESSAGE WHERE MESSAGE_SK = 356"),
                      Rows{"TEE_CREW_M|STORE_001|1|1"});
    }
}
