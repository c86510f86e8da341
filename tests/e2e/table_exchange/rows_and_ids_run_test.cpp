// Rows that repeat a key are named only where a row of the key counts, and
// an id given to two hierarchy nodes is named with both keys, run end to
// end on the example libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"
#include "module_runner.h"

using namespace zdl::test;
using zdl::test::import::message_texts;
using zdl::test::import::messages_among;

namespace {

using Rows = std::vector<std::string>;

// A library file made from SQL and the one run on it (library names are of
// at most 8 characters, file names are not).
LibraryRun run_sql(const std::string &file, const std::string &sql)
{
    return run_library_file("counted_" + file, "counted", sql);
}

// The message numbers of RES_MESSAGE in the order written.
std::vector<int> messages_of(const std::string &lib)
{
    std::vector<int> out;
    for (const std::string &n : res_message_numbers(lib))
        out.push_back(std::stoi(n));
    return out;
}

std::string lkd_example_sql() { return example_sql() + source_text("examples/example_profiles.sql"); }

// The plan with every whole cell `from` read as `to`.
Rows with_id(const Rows &plan, const std::string &from, const std::string &to)
{
    Rows out;
    for (const std::string &row : plan) {
        std::string r = "|" + row + "|";
        const std::string cell = "|" + from + "|";
        for (size_t at = r.find(cell); at != std::string::npos; at = r.find(cell, at + 1))
            r.replace(at, cell.size(), "|" + to + "|");
        out.push_back(r.substr(1, r.size() - 2));
    }
    return out;
}

}  // namespace

// A key given in several rows is named (366, 368) only where a row of it
// sets something; where none does, no row is used and the run is the one
// without them. Each case used to say "row 1 is used" (or the last row)
// and end at rc 4: a default DC, penalties, group costs, apply settings and
// lookup weights that only fill what the request left unset, where the
// request's own table (REQ_DC_STORE, REQ_PROD_GEO_MISMATCH, REQ_PACK_GEO_COST,
// REQ_PROFILE_APPLY_SETTING, REQ_PROFILE_SCORE) had set all the rows reach;
// rows that reach no planned record (a DC or a SKU where stores or styles
// belong, a pair or store the request does not plan); and rows refused
// with a stop.
TEST(RowsAndIdsRun, RepeatedRowsThatSetNothingAreNotNamed)
{
    const std::string opt = example_sql();
    const std::string lkd = lkd_example_sql();
    const std::string crew_master = "INSERT INTO PACK_DM VALUES (1, 101, 4, 'PP_TEE_CREW', 1, 1, 1);"
                                    "INSERT INTO PACK_PACK_GROUP VALUES (1,7);";
    const std::string no_crew_in_2 = "DELETE FROM REQ_PROD_GEO WHERE DELIVERY_ID = 2 AND PROD_HIER_SK = 100;"
                                     "DELETE FROM REQ_STORE_SIZE_NEED WHERE DELIVERY_ID = 2 AND PROD_ID = 'TEE_CREW';";
    const std::string no_crew_at_1_in_2 =
        "DELETE FROM REQ_PROD_GEO WHERE DELIVERY_ID = 2 AND PROD_HIER_SK = 100 AND GEO_HIER_SK = 200;"
        "DELETE FROM REQ_STORE_SIZE_NEED WHERE DELIVERY_ID = 2 AND PROD_ID = 'TEE_CREW' AND GEO_ID = 'STORE_001';";
    const std::string no_store_1 = "DELETE FROM REQ_DC_STORE WHERE GEO_ID = 'STORE_001';"
                                   "DELETE FROM REQ_PROD_GEO WHERE GEO_HIER_SK = 200;"
                                   "DELETE FROM REQ_STORE_SIZE_NEED WHERE GEO_ID = 'STORE_001';";
    struct Case {
        const char *name;
        std::string base;      // the library without the rows
        std::string rows;      // rows of one key with other values
        std::vector<int> own;  // the messages the rows bring, before the base's
        int rc;
    };
    const Case cases[] = {
        // Defaults that find every value set.
        {"default_dc", opt, "INSERT INTO PROD_DC_STORE VALUES (1,200,50),(1,200,51);", {}, 0},
        {"default_penalties", opt + "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1,1,1,2,3),(2,1,1,2,3);",
         "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (1,1,3,4);", {}, 0},
        {"group_costs", opt + crew_master, "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.2),(7,2,0,0.9);", {},
         0},
        {"apply_defaults", lkd + "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (100,0,0,0,0,1,5);",
         "INSERT INTO PROFILE_APPLY_SETTING VALUES (10,0,0,0,0,1,5);", {}, 0},
        {"score_defaults", lkd + "INSERT INTO REQ_PROFILE_SCORE VALUES (10,1,10,10,10,1,1,0);",
         "INSERT INTO PROFILE_SCORE_SETTING VALUES (10,1,0,10,10,1,1,-9999);", {}, 0},
        // Rows that reach no planned record.
        {"sku_min_at_a_dc", opt,
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','DC_EAST',5),(1,'TEE_CREW','DC_EAST',40);", {356, 356},
         4},
        {"pack_type_at_a_dc", opt + "UPDATE REQUEST SET SCENARIO_CD = 1;",
         "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1,50,1,0,100),(1,50,1,0,0);", {}, 4},
        {"mismatch_at_a_dc", opt, "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1,100,50,9,9),(1,100,50,1,1.5);", {}, 0},
        {"sku_need_at_a_dc", opt, "INSERT INTO REQ_PROD_GEO VALUES (1,1003,50,10,0,100),(1,1003,50,10,0,50);", {}, 0},
        {"pack_costs_at_an_unplanned_store", opt + no_store_1,
         "INSERT INTO REQ_PACK_GEO_COST VALUES (1,'PP_TEE_CREW',200,5,0.6,25),(1,'PP_TEE_CREW',200,6,0.6,25);", {},
         0},
        {"weights_at_a_dc", lkd,
         "INSERT INTO REQ_PROFILE_SCORE VALUES (100,50,10,10,10,1,1,1000),(100,50,10,10,10,1,1,-9999);", {}, 0},
        {"apply_setting_of_a_sku", lkd,
         "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (1003,0,0,0,0,1,5),(1003,0,0,0,0,1,7);", {}, 0},
        {"profile_of_an_unplanned_pair", lkd + no_crew_at_1_in_2,
         "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (2,100,'TEE_CREW',200,'STORE_001',11,1,0,'',0,-1,-1),"
         " (2,100,'TEE_CREW',200,'STORE_001',10,0,0,'',0,-1,-1);",
         {446, 446}, 4},
        // Rows refused with a stop.
        {"pack_units_refused", opt, "INSERT INTO REQ_PACK VALUES ('PP_TEE_CREW', 'TEE_CREW_M', 2000000);", {303},
         1012},
        {"style_limits_refused", opt + no_crew_in_2,
         "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (2,'TEE_CREW',NULL,500),(2,'TEE_CREW',NULL,300);", {618, 618},
         1012},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun without = run_sql(std::string("nothing_") + c.name + "_without", c.base);
        LibraryRun with = run_sql(std::string("nothing_") + c.name, c.base + c.rows);
        EXPECT_EQ(with.result.rc, c.rc) << with.result.joined();
        std::vector<int> expected = c.own;
        for (int n : messages_of(without.lib)) expected.push_back(n);
        EXPECT_EQ(messages_of(with.lib), expected);
        EXPECT_EQ(messages_among(with.lib, {366, 368, 376}), std::vector<int>{});
        if (c.rc != 1012) EXPECT_EQ(plan_rows(with.lib), plan_rows(without.lib));
    }
}

// Where a row does set something, a later row of its key would have set it
// in its stead, and is named as before, also where the later row itself
// finds nothing left to fill: REQ_DC_STORE places STORE_001 in delivery 1
// only, so the first PROD_DC_STORE row places it in delivery 2; the request
// gives penalties in delivery 1 only; a sibling style keeps its defaults.
TEST(RowsAndIdsRun, ALaterRowOfAKeyWhoseFirstRowCountedIsNamed)
{
    const std::string opt = example_sql();
    struct Case {
        const char *name;
        std::string base;
        std::string rows;    // two rows of one key with other values
        std::string counts;  // only the row that counts
        const char *key;
    };
    const Case cases[] = {
        {"default_dc_in_one_delivery", opt + "DELETE FROM REQ_DC_STORE WHERE GEO_ID = 'STORE_001' AND DELIVERY_ID = 2;",
         "INSERT INTO PROD_DC_STORE VALUES (1,200,50),(1,200,51);", "INSERT INTO PROD_DC_STORE VALUES (1,200,50);",
         "GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 2)"},
        {"default_penalties_in_one_delivery", opt + "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1,1,1,2,3);",
         "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (1,1,3,4);", "",
         "PROD_HIER_SK 1, GEO_HIER_SK 1 in more than one row, with other values (rows 1 and 2)"},
        {"group_costs_of_one_place",
         opt + "DELETE FROM REQ_PACK_GEO_COST WHERE PACK_ID = 'PP_TEE_CREW';"
               "INSERT INTO PACK_DM VALUES (1, 101, 4, 'PP_TEE_CREW', 1, 1, 1); INSERT INTO PACK_PACK_GROUP VALUES (1,7);",
         "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.2),(7,2,0,0.9);",
         "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.2);",
         "PACK_GROUP_ID 7, GEO_HIER_SK 2 in more than one row, with other values (rows 1 and 2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun both = run_sql(std::string("counts_") + c.name, c.base + c.rows);
        LibraryRun counts = run_sql(std::string("counts_") + c.name + "_first", c.base + c.counts);
        EXPECT_EQ(messages_among(both.lib, {366, 368}), std::vector<int>{366});
        Rows text = message_texts(both.lib, 366);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NE(text[0].find(c.key), std::string::npos) << text[0];
        EXPECT_EQ(messages_among(counts.lib, {366, 368}), std::vector<int>{});
        EXPECT_EQ(both.result.rc, counts.result.rc == 0 ? 4 : counts.result.rc) << both.result.joined();
        EXPECT_EQ(plan_rows(both.lib), plan_rows(counts.lib));
    }
}

// One id given to two nodes of T_GEOGRAPHY_DM or T_PRODUCT_DM: every table
// that names the id reaches the node read last, as it always did, and the
// plan stays as it was; it is now said (377, a warning), naming the id and
// both keys, and which one the id reaches. Before, the region EAST renamed
// CHAIN took the chain's pack recommendation costs (REQ_PACKREC_GEO_COST),
// and a second WOMENS_TOPS node the pack recommendation settings, with no
// word of why. The plan is the one where the earlier node has an id no
// table names, read back as the id.
TEST(RowsAndIdsRun, OneIdAtTwoNodesIsNamedWithBothKeys)
{
    const std::string ldro = example_sql() + source_text("examples/example_profiles.sql") +
                             source_text("examples/example_rec.sql") + "UPDATE REQUEST SET REQUEST_TYPE = 'LDRO';";
    const std::string second_department =
        "INSERT INTO T_PRODUCT_DM VALUES (5, 'WOMENS_TOPS', 2); INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (5,1,2,1);";
    struct Case {
        const char *name;
        std::string base;
        std::string sql;              // gives the id to another node
        std::string apart;            // instead: the earlier nodes get the ids below
        std::vector<std::string> earlier_ids;
        const char *id;
        std::vector<std::string> named;  // how each 377 begins
        int rc;
    };
    const Case cases[] = {
        {"region_as_chain", ldro, "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN' WHERE GEO_ID = 'EAST';",
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN_1' WHERE GEO_ID = 'CHAIN';"
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN' WHERE GEO_ID = 'EAST';",
         {"CHAIN_1"}, "CHAIN",
         {"GEO_ID CHAIN in table T_GEOGRAPHY_DM is the id of two nodes, GEO_HIER_SK 1 and, in a later row, "
          "GEO_HIER_SK 2; every table that names CHAIN reaches GEO_HIER_SK 2 only, never GEO_HIER_SK 1"},
         4},
        // A third node: each further node is named with the one the id
        // reached until then.
        {"both_regions_as_chain", ldro,
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN' WHERE GEO_ID IN ('EAST', 'WEST');",
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN_1' WHERE GEO_ID = 'CHAIN';"
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN_2' WHERE GEO_ID = 'EAST';"
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = 'CHAIN' WHERE GEO_ID = 'WEST';",
         {"CHAIN_1", "CHAIN_2"}, "CHAIN",
         {"GEO_ID CHAIN in table T_GEOGRAPHY_DM is the id of two nodes, GEO_HIER_SK 1 and, in a later row, "
          "GEO_HIER_SK 2;",
          "GEO_ID CHAIN in table T_GEOGRAPHY_DM is the id of two nodes, GEO_HIER_SK 2 and, in a later row, "
          "GEO_HIER_SK 3; every table that names CHAIN reaches GEO_HIER_SK 3 only"},
         4},
        {"second_department", ldro, second_department,
         "UPDATE T_PRODUCT_DM SET PROD_ID = 'WOMENS_TOPS_1' WHERE PROD_ID = 'WOMENS_TOPS';" + second_department,
         {"WOMENS_TOPS_1"}, "WOMENS_TOPS",
         {"PROD_ID WOMENS_TOPS in table T_PRODUCT_DM is the id of two nodes, PROD_HIER_SK 10 and, in a later row, "
          "PROD_HIER_SK 5; every table that names WOMENS_TOPS reaches PROD_HIER_SK 5 only, never PROD_HIER_SK 10"},
         4},
        {"department_as_style", example_sql(), "UPDATE T_PRODUCT_DM SET PROD_ID = 'TEE_CREW' WHERE PROD_ID = 'WOMENS_TOPS';",
         "", {}, "TEE_CREW",
         {"PROD_ID TEE_CREW in table T_PRODUCT_DM is the id of two nodes, PROD_HIER_SK 10 and, in a later row, "
          "PROD_HIER_SK 100;"},
         4},
        // Nodes without an id share none: an empty id names no node. They
        // are named by key alone, and the empty cell once (331, in both runs).
        {"regions_without_ids", example_sql(), "UPDATE T_GEOGRAPHY_DM SET GEO_ID = '' WHERE GEO_ID IN ('EAST', 'WEST');",
         "UPDATE T_GEOGRAPHY_DM SET GEO_ID = '' WHERE GEO_ID IN ('EAST', 'WEST');", {}, "", {}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_sql(std::string("ids_") + c.name, c.base + c.sql);
        LibraryRun apart = run_sql(std::string("ids_") + c.name + "_apart", c.base + c.apart);
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        Rows texts = message_texts(run.lib, 377);
        ASSERT_EQ(texts.size(), c.named.size());
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].find(c.named[i]), 0u) << texts[i];
        // The message names the node the id reaches.
        for (const std::string &row :
             query(run.lib, "SELECT COALESCE(PROD_ID, '') || '|' || COALESCE(GEO_ID, '') FROM RES_MESSAGE"
                            " WHERE MESSAGE_SK = 377"))
            EXPECT_NE(row.find(c.id), std::string::npos) << row;
        std::vector<int> others;
        for (int n : messages_of(run.lib))
            if (n != 377) others.push_back(n);
        EXPECT_EQ(others, messages_of(apart.lib));
        Rows expected = plan_rows(apart.lib);
        for (const std::string &earlier : c.earlier_ids) expected = with_id(expected, earlier, c.id);
        EXPECT_EQ(plan_rows(run.lib), expected);
    }
}
