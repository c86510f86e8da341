// A setting that breaks packs with an outer maximum smaller than one of its
// inner sizes: the settings are warned of once per delivery, and every pack
// the run recommends, bulk packs included, holds at least one inner per
// outer, so the run plans with them to the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"

using namespace zdl::test;

TEST(OuterBelowInnerRun, BulkPacksHoldOneInnerAndTheRunEnds)
{
    LibraryRun run = run_library(
        "outinner",
        example_sql() + source_text("examples/example_rec.sql") +
            "UPDATE REQUEST SET REQUEST_TYPE = 'RECO'; "
            "UPDATE REQ_PACKREC_SETTING SET NUM_PACK_REC_MAX = -1, NUM_TOTAL_PACK_MAX = 4, SIZE_OF_OUTER_MAX = 3; "
            "DELETE FROM REQ_PACKREC_INNER; "
            "INSERT INTO REQ_PACKREC_INNER VALUES (1, 'WOMENS_TOPS', 2), (1, 'WOMENS_TOPS', 4), "
            "(2, 'WOMENS_TOPS', 2), (2, 'WOMENS_TOPS', 4); "
            "DELETE FROM REQ_PACKREC_GEO_COST;",
        "V=1");
    EXPECT_EQ(run.result.rc, 4) << run.result.joined();
    EXPECT_EQ(query(run.lib, "SELECT DELIVERY_ID, MESSAGE_SK FROM RES_MESSAGE ORDER BY ROWID"),
              (std::vector<std::string>{"1|573", "2|573"}));
    // Bulk packs of 4 units were made (once an outer of none), and every
    // published pack holds at least one inner per outer.
    EXPECT_TRUE(run.result.logged("Create Bulk for : TEE_CREW_M: 4")) << run.result.joined();
    EXPECT_EQ(query(run.lib, "SELECT COUNT(*) FROM RES_PACK_HIER WHERE NUM_OF_INNERS < 1"),
              (std::vector<std::string>{"0"}));
    zdl::test::po::expect_dc_orders_match_stores(run.lib);
}
