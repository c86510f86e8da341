// Requests through the loaded module with faults in the need and size
// tables, the requested-size pass and the style minimums from store needs:
// the messages in RES_MESSAGE in the order the rows were read and where the
// run stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"

using namespace zdl::test;
using namespace zdl::test::import;

TEST(ImportNeeds, ProdGeoFaultsArriveInRowOrder)
{
    std::string lib = make_library("imp_needs_prodgeo", import_request_sql() +
                                                            "INSERT INTO REQ_PROD_GEO VALUES"
                                                            " (99,10,30,NULL,-1,-1),"  // unknown delivery
                                                            " (7,10,30,NULL,-5,20),"   // minimum below -1
                                                            " (7,11,31,NULL,10,5),"    // maximum below minimum
                                                            " (7,999,30,NULL,-1,-1);"); // unknown product
    RunResult r = run_on("inpg", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(message_rows(lib), (Rows{"419|-1||", "161|7|STYLE-A|S30", "472|7|STYLE-B|S31", "612|-1||"}))
        << r.joined();
    EXPECT_EQ(message_texts(lib, 472),
              Rows{"The store order maximum is below the minimum for store S31, product STYLE-B, delivery 7 in "
                   "REQ_PROD_GEO; the row is not applied and the run stops."});
    EXPECT_FALSE(r.logged("Time for importing table REQ_STORE_SIZE_NEED")) << r.joined();
}

TEST(ImportNeeds, StoreSizeNeedWarnsOnlyWhenAddingToAPositiveNeed)
{
    struct Case {
        const char *name;
        const char *first;
        const char *second;
        Rows expected;
    };
    const Case cases[] = {
        {"imp_needs_641", "3", "2", {"641|7|STYLE-A|S30"}},
        {"imp_needs_no641", "0", "2", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = make_library(c.name, import_request_sql() +
                                                   "INSERT INTO REQ_PROD_GEO VALUES (7,10,2,NULL,-1,-1);"
                                                   "INSERT INTO REQ_STORE_SIZE_NEED VALUES"
                                                   " (7,'STYLE-A','S30',1,''," + c.first + "),"
                                                   " (7,'STYLE-A','S30',1,''," + c.second + "),"
                                                   " (7,'STYLE-A','S31',1,'',4);");
        RunResult r = run_on("in641", lib, "V=1");
        // The messages the need readers can give; later steps may add their own.
        const std::vector<int> need_messages = {416, 419, 432, 470, 520, 521, 522, 523, 524, 641, 686};
        Rows mine;
        for (const std::string &row : message_rows(lib))
            for (int n : need_messages)
                if (row.rfind(std::to_string(n) + "|", 0) == 0) mine.push_back(row);
        EXPECT_EQ(mine, c.expected) << r.joined();
        // The warning does not stop the import: the pack tables are read.
        EXPECT_TRUE(r.logged("Time for importing table REQ_DC_STORE")) << r.joined();
    }
}

TEST(ImportNeeds, MissingNeedQuantityIsMissingNotZero)
{
    std::string lib = make_library("imp_needs_470", import_request_sql() +
                                                        "INSERT INTO REQ_PROD_GEO VALUES (7,10,2,NULL,-1,-1);"
                                                        "INSERT INTO REQ_STORE_SIZE_NEED VALUES"
                                                        " (7,'STYLE-A','S30',1,'',NULL),(7,'STYLE-A','S31',1,'',2);");
    RunResult r = run_on("in470", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(message_rows(lib), Rows{"470|-1||"}) << r.joined();
    EXPECT_EQ(message_texts(lib, 470),
              Rows{"SIZE_NEED_QTY in REQ_STORE_SIZE_NEED for style STYLE-A at store S30 in delivery 7 is missing, "
                   "not a number or 2147483648 units or more, which no plan can count; the row is not applied and "
                   "the run stops."});
    EXPECT_FALSE(r.logged("Time for importing table REQ_DC_STORE")) << r.joined();
}

TEST(ImportNeeds, RequestedSizesResolveToSkusOrStopAfterThePass)
{
    // Sizes 2 and 3 of STYLE-A are one standard size: the second is
    // reported once for the style. STYLE-B has no SKU of size 4.
    std::string lib = make_library("imp_needs_sizes",
                                   import_request_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'LKD';" +
                                       "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,6,-1,-1),(7,10,31,6,-1,-1),"
                                       " (7,11,30,4,-1,-1);"
                                       "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','EAST',2),(7,'STYLE-A','EAST',3),"
                                       " (7,'STYLE-B','S30',4);");
    RunResult r = run_on("insizes", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(message_rows(lib), (Rows{"475|7|STYLE-A|S30", "432|7|STYLE-B|S30"})) << r.joined();
    EXPECT_EQ(message_texts(lib, 432),
              Rows{"Style STYLE-B has no SKU of source size 4 (size attribute SIZE_CD) requested for delivery 7; the "
                   "size is not planned and the run stops."});
    EXPECT_TRUE(r.logged("DEBUG: SKUs for Style STYLE-B:")) << r.joined();
    // Stopped by the check after the pass, before the profile library.
    EXPECT_FALSE(r.logged("Time for importing table PROFILE ")) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build"));
}

TEST(ImportNeeds, StyleMinimumsRiseToStoreNeedsAndExactPackLimitsSkipOrderLimits)
{
    // A bulk pack of size 1 at DC40 against store needs of 6 and 6.
    const std::string packs = import_request_sql() + source_text("tests/e2e/table_exchange/needs_bulk_pack.sql");
    struct Case {
        const char *name;
        const char *pack_limits;  // REQ_PACK_GEO_CONSTR: outers at DC40
        std::vector<int> expected;
        bool forced;
    };
    const Case cases[] = {
        // Limits that leave room: the order maximum 10 applies, and the
        // stores' 12 units lift it.
        {"imp_needs_force", "(7,'P1','DC40',0,5,2)", {688}, true},
        // Exact limits fix every quantity: the order limits are not applied.
        {"imp_needs_exact", "(7,'P1','DC40',2,2,2)", {184}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib =
            make_library(c.name, packs + "INSERT INTO REQ_PACK_GEO_CONSTR VALUES " + c.pack_limits + ";");
        RunResult r = run_on("inforce", lib, "V=1");
        EXPECT_EQ(messages_among(lib, {184, 688}), c.expected) << r.joined();
        EXPECT_EQ(r.logged("Force Allocation Quantity to Sum of Store Quantities..."), c.forced) << r.joined();
        if (c.expected == std::vector<int>{688})
            EXPECT_EQ(message_texts(lib, 688),
                      Rows{"The summed store needs 12 of style STYLE-A in delivery 7 exceed its order maximum; the "
                           "maximum is lifted."});
    }
}

TEST(ImportNeeds, RowsRepeatingAnAppliedRowsIdsAreStillCheckedInFull)
{
    // After each applied row, rows of the same delivery, style and store
    // that fail a later check, and SKU ids that name an input SKU, another
    // vendor's SKU of the size, or the virtual SKU of a shared size.
    std::string lib = make_library("imp_needs_repeat", import_request_sql() +
                                                           "INSERT INTO REQ_PROD_GEO VALUES (7,10,2,NULL,-1,-1);"
                                                           "INSERT INTO REQ_STORE_SIZE_NEED VALUES"
                                                           " (7,'STYLE-A','S30',1,'A-S',3),"
                                                           " (7,'STYLE-A','S30',1,'NOPE',1),"     // 521
                                                           " (7,'STYLE-A','S30',1,'STYLE-A',1),"  // 521, a style
                                                           " (7,'STYLE-A','S30',9,'',1),"         // 687, 432
                                                           " (7,'STYLE-A','S30',1,'',NULL),"      // 470
                                                           " (7,'STYLE-A','S30',1,'A-S',2),"      // 641
                                                           " (7,'STYLE-A','S31',1,'A-S',4),"
                                                           " (8,'STYLE-A','S31',1,'A-S',4),"      // 523
                                                           " (7,'STYLE-A','S31',2,'A-M-V1',1),"
                                                           " (7,'STYLE-A','S31',2,'A-M-V1',1),"   // 641
                                                           " (7,'STYLE-A','S31',2,'A-M-V2',1),"   // 641
                                                           " (7,'STYLE-A','S31',2,'STYLE-A size 2',1),"  // 641
                                                           " (7,'STYLE-A','S31',2,'STYLE-A size 2',1);"); // 641
    RunResult r = run_on("inrepeat", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(message_rows(lib),
              (Rows{"521|-1||", "521|7|STYLE-A|S30", "687|-1|STYLE-A|", "432|7|STYLE-A|S30", "470|-1||",
                    "641|7|STYLE-A|S30", "523|-1||", "641|7|STYLE-A|S31", "641|7|STYLE-A|S31", "641|7|STYLE-A|S31",
                    "641|7|STYLE-A|S31"}))
        << r.joined();
    EXPECT_EQ(message_texts(lib, 641)[0],
              "Style STYLE-A, standard size 91 (source size 1) at S30 in delivery 7 has more than one need row in "
              "REQ_STORE_SIZE_NEED; the needs are added up.");
}

TEST(ImportNeeds, AFollowingRequestResolvesItsNeedRowsAfresh)
{
    // The first request applies the row; in the second the store lacks
    // the style, and the same row must find that out.
    const std::string row = "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'A-S',3);";
    std::string first = make_library(
        "imp_needs_first", import_request_sql() + "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,NULL,-1,-1);" + row);
    RunResult r1 = run_on("infirst", first, "V=1");
    EXPECT_EQ(messages_among(first, {416, 419, 432, 470, 520, 521, 522, 523, 524, 641}), std::vector<int>{})
        << r1.joined();
    std::string second = make_library(
        "imp_needs_second", import_request_sql() + "INSERT INTO REQ_PROD_GEO VALUES (7,11,30,NULL,-1,-1);" + row);
    RunResult r2 = run_on("insecond", second, "V=1");
    EXPECT_EQ(r2.rc, 1012);
    EXPECT_EQ(message_rows(second), Rows{"524|-1||"}) << r2.joined();
}
