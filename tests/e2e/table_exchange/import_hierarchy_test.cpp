// Requests through the loaded module with faults in the hierarchy, delivery
// and attribute tables: the messages in RES_MESSAGE in the order the rows
// were read, where the run stops, and which tables a request type reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"

using namespace zdl::test;
using namespace zdl::test::import;

TEST(ImportHierarchy, FaultsArriveInRowOrderAndStopBeforeTheNextTable)
{
    // Row 1 names an unknown child, row 2 a SKU whose direct parent is a
    // department, row 3 an unknown ancestor; row 4 is fine.
    std::string lib = make_library(
        "imp_hier_rows", import_request_sql() +
                             "DELETE FROM T_PROD_HIER_ASSOC_DM;"
                             "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (999,1,2,1),(101,2,4,3),(10,998,3,2),(100,10,4,3);");
    RunResult r = run_on("ihrows", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(message_rows(lib), (Rows{"411|-1||", "608|-1||", "411|-1||"})) << r.joined();
    EXPECT_NE(message_texts(lib, 411)[0].find("999"), std::string::npos);
    EXPECT_NE(message_texts(lib, 411)[1].find("998"), std::string::npos);
    // The check right after the table stops the run; no later table is read.
    EXPECT_TRUE(r.logged("Time for importing table T_PROD_HIER_ASSOC_DM")) << r.joined();
    EXPECT_FALSE(r.logged("Time for importing table T_GEOGRAPHY_DM")) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build"));
}

TEST(ImportHierarchy, RepeatedKeysGiveAMessageNotAnAssertion)
{
    struct Case {
        const char *name;
        const char *sql;
        const char *row;
        const char *text;
    };
    const Case cases[] = {
        {"imp_hier_prodsk", "INSERT INTO T_PRODUCT_DM VALUES (10,'STYLE-Z',3);", "350|-1||",
         "Product key 10 appears more than once in T_PRODUCT_DM (as STYLE-Z, and before as STYLE-A); the later row "
         "is not added and the run stops."},
        {"imp_hier_geosk", "INSERT INTO T_GEOGRAPHY_DM VALUES (30,'S99',3,1);", "351|-1||",
         "Geography key 30 appears more than once in T_GEOGRAPHY_DM (as S99, and before as S30); the later row is "
         "not added and the run stops."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = make_library(c.name, import_request_sql() + c.sql);
        RunResult r = run_on("ihsk", lib);
        EXPECT_EQ(r.rc, 1012);
        EXPECT_EQ(message_rows(lib), Rows{c.row}) << r.joined();
        EXPECT_EQ(message_texts(lib, std::stoi(c.row)), Rows{c.text});
        EXPECT_FALSE(r.logged("Assertion failed")) << r.joined();
        EXPECT_EQ(r.live_pools, 0u);
    }
}

TEST(ImportHierarchy, RepeatedDeliveryIdGivesOneMessageAndStops)
{
    std::string lib = make_library("imp_hier_deliv", import_request_sql() +
                                                         "INSERT INTO REQ_DELIVERY VALUES (7, 20020, 1), (9, 20030, 5);");
    RunResult r = run_on("ihdeliv", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    // The bad flag of the later row is reported after the repeated id, as read.
    EXPECT_EQ(message_rows(lib), (Rows{"400|-1||", "171|-1||"})) << r.joined();
    EXPECT_NE(message_texts(lib, 400)[0].find("Delivery 7"), std::string::npos);
    EXPECT_FALSE(r.logged("Time for importing table REQ_PROD_GEO")) << r.joined();
}

TEST(ImportHierarchy, TablesARequestTypeDoesNotReadMayBeMissing)
{
    const std::string packs_and_costs =
        "DROP TABLE REQ_DC_STORE; DROP TABLE REQ_PACK; DROP TABLE REQ_PACK_HIER; DROP TABLE REQ_SKU_STORE_MIN;"
        "DROP TABLE PROD_DC_STORE; DROP TABLE REQ_PROD_GEO_COST_RATE; DROP TABLE ZANDREL_PROD_GEO_COST_RATE;"
        "DROP TABLE PACK_DM; DROP TABLE PACK_PROD; DROP TABLE REQ_PACK_TYPE_CONSTR; DROP TABLE REQ_PACK_GEO_CONSTR;"
        "DROP TABLE REQ_PACK_GEO_COST; DROP TABLE REQ_ORDER_QTY_CONSTR; DROP TABLE REQ_PROD_GEO_COST;"
        "DROP TABLE REQ_PROD_GEO_MISMATCH; DROP TABLE ZANDREL_PROD_GEO_SETTING;";
    const std::string profiles = "DROP TABLE PROFILE; DROP TABLE PROFILE_ATTR; DROP TABLE PROFILE_CLUSTER;"
                                 " DROP TABLE PROFILE_CLUSTER_CONTRIB;";
    const std::string lookups = "DROP TABLE REQ_PROD_ATTR; DROP TABLE STORE_CATEGORY_MBR; DROP TABLE"
                                " PROFILE_RELEVANT_ATTR; DROP TABLE REQ_PROFILE_SCORE; DROP TABLE PROFILE_SCORE_SETTING;";
    const std::string stock = "DROP TABLE REQ_INVENTORY; DROP TABLE INVENTORY_FACT; DROP TABLE FUTURE_RECEIPTS;";
    struct Case {
        const char *type;
        std::string drops;
        const char *reached;  // a log line that shows how far the run got
    };
    const Case cases[] = {
        {"PSS",
         "DROP TABLE T_SIZE_TRANSLATION; DROP TABLE PRODUCT_ATTRIBUTES; DROP TABLE REQ_PROD_SIZE;"
         " DROP TABLE REQ_STORE_SIZE_NEED; DROP TABLE REQ_PROD_GEO_PROFILE; DROP TABLE REQ_PROFILE_CLUSTER_CONTRIB;" +
             lookups + stock + packs_and_costs,
         "Performing Size Set Lookup"},
        // Without packs the run stops once the default pack definitions are read.
        {"OPT", "DROP TABLE REQ_PROD_SIZE;" + profiles + lookups + stock, "Time for importing table PACK_PROD"},
        {"LKD", "DROP TABLE REQ_STORE_SIZE_NEED;" + packs_and_costs, "Time for importing table PROFILE_APPLY_SETTING"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        std::string lib = make_library(std::string("imp_hier_drop_") + c.type,
                                       import_request_sql() + "UPDATE REQUEST SET REQUEST_TYPE = '" + c.type + "';" +
                                           c.drops);
        RunResult r = run_on("ihdrop", lib, "V=1");
        EXPECT_FALSE(r.logged("cannot be opened")) << r.joined();
        EXPECT_NE(r.rc, 1020);
        EXPECT_TRUE(r.logged(c.reached)) << r.joined();
    }
}

TEST(ImportHierarchy, RequestedAttributesComeFromAncestorsOrAreUndefined)
{
    std::string lib = make_library(
        "imp_hier_attr", import_request_sql() +
                             "UPDATE REQUEST SET REQUEST_TYPE = 'PLK', USE_PROFILE_ATTR_FLG = 1;"
                             "INSERT INTO REQ_PROD_ATTR VALUES ('STYLE-A','color','',1),('STYLE-A','fabric','',2),"
                             " ('STYLE-A','weight','heavy',3),('STYLE-B','fabric','wool',1);"
                             "INSERT INTO PROFILE_RELEVANT_ATTR VALUES (11,7,1),(10,8,2);");
    RunResult r = run_on("ihattr", lib);
    // No store plans a style, so the lookup has nothing to do: the warnings remain.
    EXPECT_EQ(r.rc, 4);
    // COLOR is on the department: found without a message. FABRIC is on
    // no node above STYLE-A: "UNDEFINED", for both tables.
    EXPECT_EQ(messages_among(lib, {483, 489, 409, 440, 416, 608}), (std::vector<int>{483, 489, 483})) << r.joined();
    EXPECT_EQ(message_texts(lib, 483),
              (Rows{"Style STYLE-A has no value for the requested attribute FABRIC; it is scored as UNDEFINED.",
                    "Style STYLE-A has no value for the requested attribute FABRIC; it is scored as UNDEFINED."}));
    EXPECT_EQ(message_texts(lib, 489),
              Rows{"Attribute WEIGHT requested for product STYLE-A is not in ATTRIBUTE_KEYS; the row is ignored."});
    EXPECT_EQ(query(lib, "SELECT PROD_ID FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = 483"),
              (Rows{"STYLE-A", "STYLE-A"}));
}
