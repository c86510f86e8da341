// Counts meant as "no limit" end to end: numbers beyond the int range (the
// readers hold them at 2147483647) as needs, limits, inner counts and pack
// maxima. Every run ends, with its orders whole and covered by what the DCs
// buy; under the sanitizers, with no report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"

using namespace zdl::test;
using namespace zdl::test::po;

namespace {

std::string fixture(const std::string &name) { return source_text("tests/e2e/po_heuristic/" + name); }

// No pack total with a negative count or cost.
int negative_totals(const std::string &lib)
{
    return static_cast<int>(number(lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL WHERE NUM_OUTERS < 0 "
                                        "OR NUM_OPENED_OUTERS < 0 OR PACK_OPEN_COST < 0"));
}

int messages(const std::string &lib, int number_sk)
{
    return static_cast<int>(
        number(lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE MESSAGE_SK = " + std::to_string(number_sk)));
}

}  // namespace

// Each library once reached a product or sum of such counts that passed
// the int range: the count of units a need near 2^31 puts into a store, ten
// times a recommended-pack maximum, a summary need of 2^31 units spread over
// sizes, vendor and DC limits in outers times the inners of an outer, and
// the registry key of an inner of 100000 units. The needs are the largest
// the import takes (a style's needs in a delivery add up to at most
// 2147483647 units); larger ones are refused where they are read.
TEST(HugeCountsRun, NoLimitValuesEndWithConsistentOrders)
{
    struct Case {
        const char *name;
        std::string sql;
        int rc;
        int rounded_down; // message 384: a DC rounded down instead of adding an outer no plan holds
    } cases[] = {
        {"hcneed", example_sql() + "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 715000000 WHERE GEO_ID = "
                                   "'STORE_001' AND SKU_PROD_ID IN (SELECT PROD_ID FROM REQ_PACK WHERE NUM_OF_UNITS >= 2);",
         4, 0},
        {"hcrmax", example_sql() + source_text("examples/example_rec.sql") +
                       "UPDATE REQUEST SET REQUEST_TYPE = 'RECO'; UPDATE REQ_PACKREC_SETTING SET NUM_PACK_REC_MAX = 1e300;",
         4, 0},
        {"hcldo", example_sql() + source_text("examples/example_profiles.sql") +
                      "UPDATE REQUEST SET REQUEST_TYPE = 'LDO'; "
                      "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 2147483000 WHERE ROWID = 1;",
         4, 0},
        {"hcrecmin", example_sql() + source_text("examples/example_rec.sql") + fixture("vendor_limits.sql") +
                         "UPDATE REQUEST SET REQUEST_TYPE = 'RECO'; "
                         "UPDATE REQ_PACKREC_SETTING SET REC_PACK_ORDER_MIN = 1e300;",
         0, 0},
        {"hcsplit", example_sql() + fixture("vendor_limits.sql") +
                        "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 1e300 WHERE PACK_ID = 'PP_TEE_CREW';",
         0, 0},
        {"hcunits", example_sql() + source_text("examples/example_rec.sql") +
                        "UPDATE REQUEST SET REQUEST_TYPE = 'RECO'; UPDATE REQ_PACK SET NUM_OF_UNITS = 100000 WHERE ROWID = 1;",
         0, 0},
        {"hcdcmax", example_sql() + fixture("scenario_one_dc_limits.sql") +
                        "UPDATE REQ_PACK_GEO_CONSTR SET NUM_PACK_MAX = 1000; "
                        "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 1e300 WHERE PACK_ID = 'PP_TEE_CREW';",
         4, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_library(c.name, c.sql);
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        expect_dc_orders_match_stores(run.lib);
        EXPECT_EQ(negative_totals(run.lib), 0);
        EXPECT_EQ(messages(run.lib, 384), c.rounded_down);
        EXPECT_EQ(run.result.live_pools, 0u);
    }
}

// An outer of 2^31 inners: rounding to whole outers would put billions of
// inners into the stores, a few at a time. The run ends at once: every DC
// of both deliveries rounds its few inners of the pack down to no outer
// (warning 384, for each DC and delivery), buys nothing of it, and its
// stores receive nothing. With an outer of a million inners (placeable)
// the same plan comes from the rounding itself, without a warning.
TEST(HugeCountsRun, OuterOfBillionsOfInnersRoundsDownAtOnce)
{
    struct Case {
        const char *name;
        const char *inners;
        int rc;
        int warned; // DCs and deliveries with warning 384
    } cases[] = {
        {"hcout31", "2147483648", 4, 4},
        {"hcout6", "1000000", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_library(c.name,
                                     example_sql() + "UPDATE REQUEST SET OPT_GEO_RESULT_CD = 2; "
                                                     "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = " +
                                         std::string(c.inners) + " WHERE PACK_ID = 'PP_TEE_CREW';",
                                     "V=1");
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        EXPECT_EQ(number(run.lib, "SELECT COUNT(*) FROM (SELECT DISTINCT DELIVERY_ID, GEO_ID FROM RES_MESSAGE "
                                  "WHERE MESSAGE_SK = 384)"),
                  c.warned);
        if (c.warned > 0)
            EXPECT_TRUE(run.result.logged("Pack PP_TEE_CREW at DC DC_EAST in delivery 1: whole outers within the "
                                          "DC's limits would need"))
                << run.result.joined();
        expect_dc_orders_match_stores(run.lib);
        EXPECT_EQ(query(run.lib, "SELECT DELIVERY_ID, NUM_OUTERS FROM RES_PACK_TOTAL WHERE PACK_ID = 'PP_TEE_CREW'"),
                  (std::vector<std::string>{"1|0", "2|0"}));
        EXPECT_EQ(number(run.lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY WHERE PACK_ID = 'PP_TEE_CREW' "
                                  "AND NUM_UNOPEN_OUTERS + NUM_LOOSE_INNERS > 0"),
                  0.0);
    }
}

// Recommended packs of a setting that breaks packs fill the outer
// maximum; one of 1e300 units (a "no limit") makes outers of hundreds of
// millions of inners, which no DC can buy whole. The run ends, and what the
// DCs buy covers what the stores receive.
TEST(HugeCountsRun, RecommendedOuterWithoutLimitEnds)
{
    LibraryRun run = run_library("hcrecout", example_sql() + source_text("examples/example_rec.sql") +
                                                   "UPDATE REQUEST SET REQUEST_TYPE = 'RECO'; "
                                                   "UPDATE REQ_PACKREC_SETTING SET SIZE_OF_OUTER_MAX = 1e300, "
                                                   "BREAK_PACKS = 1;");
    EXPECT_TRUE(run.result.rc == 0 || run.result.rc == 4) << run.result.joined();
    expect_dc_orders_match_stores(run.lib);
    EXPECT_EQ(negative_totals(run.lib), 0);
    EXPECT_EQ(number(run.lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL t JOIN RES_PACK_HIER h ON h.PACK_ID = t.PACK_ID "
                              "WHERE t.NUM_OUTERS > 0 AND h.NUM_OF_INNERS > 100000000"),
              0.0);
}
