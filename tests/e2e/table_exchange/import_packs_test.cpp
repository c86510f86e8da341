// "OPT" requests through the loaded module with faults in the pack, DC-store
// and cost tables: the messages in RES_MESSAGE, in the order the rows and
// steps produced them, and where the run stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

// The "OPT" request of packs_request.sql: one style of three sizes, packs
// P1 and P2 served by DC40 to stores S30 and S31 (described there).
std::string packs_request() { return source_text("tests/e2e/table_exchange/packs_request.sql"); }

std::vector<std::string> messages(const std::string &lib)
{
    return query(lib, "SELECT MESSAGE_SK FROM RES_MESSAGE ORDER BY rowid");
}

// The message numbers among `wanted`, in table order.
std::vector<std::string> only(const std::vector<std::string> &all, const std::vector<std::string> &wanted)
{
    std::vector<std::string> out;
    for (const std::string &m : all)
        for (const std::string &w : wanted)
            if (m == w) out.push_back(m);
    return out;
}

// The import went through and the run solved the request and wrote its plan.
bool solved(const RunResult &r, const std::string &lib)
{
    return (r.rc == 0 || r.rc == 4) && !r.logged("is not available in this build") &&
           query(lib, "SELECT count(*) FROM RES_PACK_GEO_QTY") != std::vector<std::string>{"0"};
}

}  // namespace

TEST(ImportPacks, ACleanRequestGetsThroughTheImport)
{
    std::string lib = make_library("pkclean", packs_request());
    RunResult r = run_on("pkclean", lib);
    // The import has nothing to say; the run goes on to solve the request.
    EXPECT_EQ(messages(lib), std::vector<std::string>{}) << r.joined();
    EXPECT_TRUE(solved(r, lib)) << r.rc << "\n" << r.joined();
    EXPECT_FALSE(r.logged("Performing data validation")) << "trace is off";
}

TEST(ImportPacks, UnitsBelowOneAreWarnedThenRefusedAtValidation)
{
    struct Case {
        const char *name;
        const char *units;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"units0", "0", {"444", "441"}},
        {"unitsneg", "-3", {"444", "441"}},
        {"unitsnul", "NULL", {"441"}},
    };
    for (const Case &c : cases) {
        std::string lib = make_library(
            c.name, packs_request() + "UPDATE REQ_PACK SET NUM_OF_UNITS = " + c.units + " WHERE PROD_ID = 'A-M';");
        RunResult r = run_on(c.name, lib);
        EXPECT_EQ(r.rc, 1012) << c.name;
        EXPECT_EQ(messages(lib), c.expected) << c.name << "\n" << r.joined();
        auto text = query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 441");
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NE(text[0].find("NUM_OF_UNITS of pack P1"), std::string::npos) << text[0];
        // The run stops at the validation: no pack reaches a DC.
        EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    }
}

TEST(ImportPacks, InnersBelowOneAreRefusedToo)
{
    std::string lib =
        make_library("inners0", packs_request() + "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 0 WHERE PACK_ID = 'P2';");
    RunResult r = run_on("inners0", lib);
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(messages(lib), (std::vector<std::string>{"444", "441"})) << r.joined();
    EXPECT_EQ(query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 441"),
              std::vector<std::string>{"NUM_OF_INNERS of pack P2 is missing or below 1; the run stops."});
}

TEST(ImportPacks, PackHierarchyWithoutContentsStopsWith427)
{
    std::string lib = make_library("hier427", packs_request() + "INSERT INTO REQ_PACK_HIER VALUES ('P9',2,3);");
    RunResult r = run_on("hier427", lib);
    EXPECT_EQ(r.rc, 1012);
    EXPECT_EQ(messages(lib), std::vector<std::string>{"427"}) << r.joined();
    EXPECT_EQ(query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE"),
              std::vector<std::string>{"Pack P9 holds no SKU; the run stops."});
}

TEST(ImportPacks, MissingGroupsAndCostsGetDefaultsWithWarnings)
{
    // P1 alone, no cost rows, no groups: each store's costs and the DC's
    // opening cost are defaulted; the missing groups are said once each.
    std::string lib = make_library("dflcost", packs_request() +
                                                  "DELETE FROM REQ_PACK WHERE PACK_ID = 'P2';"
                                                  "DELETE FROM REQ_PACK_HIER WHERE PACK_ID = 'P2';"
                                                  "DELETE FROM REQ_PACK_GEO_COST;");
    RunResult r = run_on("dflcost", lib);
    auto rows = query(lib, "SELECT MESSAGE_SK, GEO_ID, DELIVERY_ID, MESSAGE_TEXT FROM RES_MESSAGE "
                           "WHERE MESSAGE_SK IN (494, 497, 498) ORDER BY rowid");
    const std::vector<std::string> expected = {
        "494||-1|Pack P1 has no INNER_PACK_GROUP; its handling costs come from the defaults.",
        "497|S30|7|INNER_PACK_HANDLE_COST of pack P1 at store S30 in delivery 7 is not given; the default 0.1 is used.",
        "494||-1|Pack P1 has no OUTER_PACK_GROUP; its handling costs come from the defaults.",
        "497|S30|7|OUTER_PACK_HANDLE_COST of pack P1 at store S30 in delivery 7 is not given; the default 0.1 is used.",
        "497|S31|7|INNER_PACK_HANDLE_COST of pack P1 at store S31 in delivery 7 is not given; the default 0.1 is used.",
        "497|S31|7|OUTER_PACK_HANDLE_COST of pack P1 at store S31 in delivery 7 is not given; the default 0.1 is used.",
        "498|DC40|7|OPENING_COST of pack P1 at DC DC40 in delivery 7 is not given; the default 0 is used.",
    };
    EXPECT_EQ(rows, expected) << r.joined();
    // Beyond the import's seven, only the feasibility check's warning that
    // no pack holds A-L once P2 is gone.
    EXPECT_EQ(messages(lib).size(), 8u) << r.joined();
    EXPECT_EQ(messages(lib).back(), "477") << r.joined();
    // The import went through to the solve step.
    EXPECT_TRUE(solved(r, lib)) << r.rc << "\n" << r.joined();
}

TEST(ImportPacks, GroupSettingsFillCostsBeforeTheDefaults)
{
    // Outers of P1 and P2 are in group 5, their inners in group 6; the
    // region's settings reach the stores directly under it, the DC's row
    // its opening costs. Without the inner group's setting the inner costs
    // take the default, with 497 but without 494: the packs have a group.
    struct Case {
        const char *name;
        const char *settings;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"grpall", "(5,2,-1,0.7),(6,2,-1,0.4),(5,40,2.5,-1)", {}},
        {"grpnoin", "(5,2,-1,0.7),(5,40,2.5,-1)", {"497", "497", "497", "497"}},
        {"grpnodc", "(5,2,-1,0.7),(6,2,-1,0.4)", {"498", "498"}},
        // A setting for the chain reaches no store: they are not directly under it.
        {"grptop", "(5,1,-1,0.7),(6,1,-1,0.4),(5,40,2.5,-1)", {"497", "497", "497", "497", "497", "497", "497", "497"}},
    };
    for (const Case &c : cases) {
        std::string lib = make_library(c.name, packs_request() +
                                                   "DELETE FROM REQ_PACK_GEO_COST;"
                                                   "INSERT INTO PACK_DM VALUES (900,901,4,'P1',1,1,1),(910,911,6,'P2',2,1,1);"
                                                   "INSERT INTO PACK_PACK_GROUP VALUES (900,5),(901,6),(910,5),(911,6);"
                                                   "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES " +
                                                   std::string(c.settings) + ";");
        RunResult r = run_on(c.name, lib);
        EXPECT_EQ(only(messages(lib), {"494", "497", "498"}), c.expected) << c.name << "\n" << r.joined();
        EXPECT_TRUE(solved(r, lib)) << c.name << "\n" << r.joined();
    }
}

TEST(ImportPacks, EmptyPackLimitsWithScenarioOneWarnOncePerPack)
{
    std::string lib = make_library("scen1", packs_request() +
                                                "UPDATE REQUEST SET SCENARIO_CD = 1;"
                                                "INSERT INTO REQ_PACK_HIER VALUES ('P1',2,3);");
    RunResult r = run_on("scen1", lib);
    // P1 type 1, P2 type 2, and P1 again as type 3: three packs.
    auto rows = query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 170 ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u) << r.joined();
    EXPECT_NE(rows[0].find("scenario 1 cannot limit pack P1"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("pack P2"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("pack P1"), std::string::npos) << rows[2];
    // The packs are still offered: the import reaches the solve step.
    EXPECT_TRUE(solved(r, lib)) << r.rc << "\n" << r.joined();
}

TEST(ImportPacks, StoreDeliveryWithoutDcStopsWith425)
{
    std::string lib = make_library("nodc", packs_request() + "DELETE FROM REQ_DC_STORE WHERE GEO_ID = 'S31';");
    RunResult r = run_on("nodc", lib);
    EXPECT_EQ(r.rc, 1012);
    auto rows = query(lib, "SELECT MESSAGE_SK, GEO_ID, DELIVERY_ID FROM RES_MESSAGE ORDER BY rowid");
    EXPECT_EQ(rows, std::vector<std::string>{"425|S31|7"}) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();

    // PROD_DC_STORE gives the store its default DC and the run goes on.
    lib = make_library("dfltdc", packs_request() +
                                     "DELETE FROM REQ_DC_STORE WHERE GEO_ID = 'S31';"
                                     "INSERT INTO PROD_DC_STORE VALUES (1,31,41),(2,31,40);");
    r = run_on("dfltdc", lib);
    EXPECT_EQ(only(messages(lib), {"425"}), std::vector<std::string>{}) << r.joined();
    EXPECT_TRUE(solved(r, lib)) << r.rc << "\n" << r.joined();
}

TEST(ImportPacks, SecondDcRowForAStoreReplacesTheFirst)
{
    std::string lib = make_library("dctwice", packs_request() + "INSERT INTO REQ_DC_STORE VALUES (7,'S30','DC41');");
    RunResult r = run_on("dctwice", lib);
    auto rows = query(lib, "SELECT MESSAGE_SK, GEO_ID, MESSAGE_TEXT FROM RES_MESSAGE ORDER BY rowid");
    ASSERT_GE(rows.size(), 1u) << r.joined();
    EXPECT_EQ(rows[0], "360|S30|Store S30 in delivery 7 was assigned to DC DC40 and is now assigned to DC DC41 "
                       "by a later REQ_DC_STORE row; DC DC41 serves it.");
    // DC41 now serves S30 and opens P1 and P2 for it; DC40 keeps S31 only.
    EXPECT_EQ(rows.size(), 1u) << r.joined();
}

TEST(ImportPacks, BadRowsOfPackTablesAreReportedInRowOrder)
{
    struct Case {
        const char *name;
        const char *sql;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Unknown store, unknown DC, unknown delivery, a region as the store,
        // a store as the DC; the table is read to its end, then the run stops.
        {"baddc",
         "INSERT INTO REQ_DC_STORE VALUES (7,'S99','DC40'),(7,'S30','DC99'),(8,'S30','DC40'),(7,'EAST','DC40'),"
         " (7,'S30','S31');",
         {"412", "417", "419", "520", "417"}},
        // An unknown product; a style in a pack: dropped with 422, refused with 517.
        {"badpack", "INSERT INTO REQ_PACK VALUES ('P3','NOPE',1),('P3','STYLE-A',1);", {"517", "422", "517"}},
    };
    for (const Case &c : cases) {
        std::string lib = make_library(c.name, packs_request() + c.sql);
        RunResult r = run_on(c.name, lib);
        EXPECT_EQ(r.rc, 1012) << c.name;
        EXPECT_EQ(messages(lib), c.expected) << c.name << "\n" << r.joined();
        EXPECT_FALSE(r.logged("is not available in this build")) << c.name << "\n" << r.joined();
    }
}

TEST(ImportPacks, PackLimitsAndOrderLimits)
{
    struct Case {
        const char *name;
        const char *sql;
        std::vector<std::string> expected;
        bool stops_in_import;
    };
    const Case cases[] = {
        // Exact outers for every pack: the order limits are set aside, once said.
        {"exactlim",
         "INSERT INTO REQ_PACK_GEO_CONSTR VALUES (7,'P1','DC40',2,2,1),(7,'P2','DC40',1,1,2);"
         "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (7,'STYLE-A',1,100),(7,'NOPE',1,2);",
         {"447", "447", "184"}, false},
        // One range: the order limits apply, and a bad one stops the run.
        {"rangelim",
         "INSERT INTO REQ_PACK_GEO_CONSTR VALUES (7,'P1','DC40',2,2,1),(7,'P2','DC40',1,3,2);"
         "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (7,'NOPE',1,2);",
         {"447", "447", "405"}, true},
        // A DC that serves no store in the delivery cannot order outers.
        {"nodcdel", "INSERT INTO REQ_PACK_GEO_CONSTR VALUES (7,'P1','DC41',0,2,1),(7,'P2','DC41',1,2,2);",
         {"447", "447", "528"}, true},
    };
    for (const Case &c : cases) {
        std::string lib = make_library(c.name, packs_request() + c.sql);
        RunResult r = run_on(c.name, lib);
        EXPECT_EQ(messages(lib), c.expected) << c.name << "\n" << r.joined();
        if (c.stops_in_import) {
            EXPECT_EQ(r.rc, 1012) << c.name;
            EXPECT_FALSE(r.logged("is not available in this build")) << c.name << "\n" << r.joined();
        } else {
            EXPECT_TRUE(solved(r, lib)) << c.name << "\n" << r.joined();
        }
    }
}

TEST(ImportPacks, PackSkuThatNoStoreAsksForIsSaidAndPlannedUnrequested)
{
    // P3 holds size 4, which no store asks for: each store gets it as an
    // unrequested SKU, priced by the request's penalties like the others.
    std::string lib = make_library(
        "unreq", packs_request() + source_text("tests/e2e/table_exchange/unrequested_size_pack.sql"));
    RunResult r = run_on("unreq", lib);
    auto rows = query(lib, "SELECT MESSAGE_SK, PROD_ID, GEO_ID, DELIVERY_ID FROM RES_MESSAGE ORDER BY rowid");
    EXPECT_EQ(rows, std::vector<std::string>{"502|A-XL|DC40|7"}) << r.joined();
    EXPECT_TRUE(solved(r, lib)) << r.rc << "\n" << r.joined();
}

// Units beyond what an inner can hold (up to values held at the integer
// range) are refused with their own message before anything sums them.
TEST(ImportPacks, HugeUnitsAreRefusedBeforeTheyAreSummed)
{
    struct Case {
        const char *name;
        const char *sql;
        const char *message;
        const char *text;
    };
    const Case cases[] = {
        {"uhuge", "UPDATE REQ_PACK SET NUM_OF_UNITS = 1e12 WHERE PROD_ID = 'A-M';", "303",
         "NUM_OF_UNITS 2147483647 of pack P1 in table REQ_PACK is above 1000000"},
        {"umax", "UPDATE REQ_PACK SET NUM_OF_UNITS = 2147483647 WHERE PROD_ID = 'A-S';", "303",
         "NUM_OF_UNITS 2147483647 of pack P1"},
        {"usum", "UPDATE REQ_PACK SET NUM_OF_UNITS = 600000 WHERE PACK_ID = 'P1';", "304",
         "The inner of pack P1 would hold more than 1000000 units with product A-M"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = make_library(c.name, packs_request() + c.sql);
        RunResult r = run_on(c.name, lib);
        EXPECT_EQ(r.rc, 1012);
        EXPECT_EQ(only(messages(lib), {"303", "304"}), std::vector<std::string>{c.message}) << r.joined();
        auto text = query(lib, std::string("SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = ") + c.message);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NE(text[0].find(c.text), std::string::npos) << text[0];
        EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
        EXPECT_EQ(r.live_pools, 0u);
    }
    // Just within the limit an inner is still planned.
    std::string lib = make_library("uedge", packs_request() +
                                                     "UPDATE REQ_PACK SET NUM_OF_UNITS = 500000 WHERE PACK_ID = 'P1';");
    RunResult r = run_on("uedge", lib);
    EXPECT_EQ(only(messages(lib), {"303", "304"}), std::vector<std::string>{}) << r.joined();
}
