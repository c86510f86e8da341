// An id given as text (PROD_ID, SKU_PROD_ID, GEO_ID, DC_GEO_ID, PACK_ID)
// that is empty (NULL, '' or blanks) names no record, whatever ids the
// records hold: a row whose id is empty meets what a row of an id no
// record has meets, and its message shows the cell as "(empty)". A node
// read without an id of its own is made under its key, reached by the rows
// that name it by key, and named once (331). Before, an empty id reached
// any node read without an id: a pack row put TEE_CREW_M, whose PROD_ID
// was empty, into the V-neck pack and the run planned it at rc 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

LibraryRun run_case(const std::string &name, const std::string &sql)
{
    return run_library_file("empty_ids_" + name, "ids", sql);
}

// RES_MESSAGE as "number|delivery|product|geography|text", in the order written.
Rows message_rows(const std::string &lib)
{
    return query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) || '|' || COALESCE(CAST(DELIVERY_ID AS INTEGER), '') || '|'"
                      " || COALESCE(PROD_ID, '') || '|' || COALESCE(GEO_ID, '') || '|' || MESSAGE_TEXT"
                      " FROM RES_MESSAGE ORDER BY rowid");
}

// The rows that are (`keep` 1) or are not (`keep` 0) message `number`.
Rows rows_of(const Rows &rows, int number, bool keep)
{
    const std::string head = std::to_string(number) + "|";
    Rows out;
    for (const std::string &row : rows)
        if ((row.compare(0, head.size(), head) == 0) == keep) out.push_back(row);
    return out;
}


// The example with some nodes read without an id: the SKUs TEE_CREW_M
// (1003) and TEE_VNECK_L (1013), the region WEST (3), the DC DC_WEST (51)
// and the bulk pack of TEE_CREW_M. Every row that names one names it by
// key: the needs find the SKUs by their size, PROD_DC_STORE places the
// west stores at DC_WEST, and the pack master (PACK_DM and PACK_PROD in
// place of REQ_PACK) makes the packs. Each argument is the cell of one
// node's id: an empty one, or a quoted id.
std::string keyed_only(const std::string &base, const std::string &m, const std::string &vneck_l,
                       const std::string &west, const std::string &dc_west, const std::string &bulk_m)
{
    return base + "UPDATE T_PRODUCT_DM SET PROD_ID = " + m + " WHERE PROD_HIER_SK = 1003;"
                  "UPDATE T_PRODUCT_DM SET PROD_ID = " + vneck_l + " WHERE PROD_HIER_SK = 1013;"
                  "UPDATE REQ_STORE_SIZE_NEED SET SKU_PROD_ID = NULL WHERE SKU_PROD_ID IN ('TEE_CREW_M', 'TEE_VNECK_L');"
                  "UPDATE T_GEOGRAPHY_DM SET GEO_ID = " + west + " WHERE GEO_HIER_SK = 3;"
                  "UPDATE T_GEOGRAPHY_DM SET GEO_ID = " + dc_west + " WHERE GEO_HIER_SK = 51;"
                  "DELETE FROM REQ_DC_STORE WHERE DC_GEO_ID = 'DC_WEST';"
                  "INSERT INTO PROD_DC_STORE VALUES (1, 204, 51), (1, 205, 51), (1, 206, 51), (1, 207, 51);"
                  "DELETE FROM REQ_PACK; DELETE FROM REQ_PACK_HIER; DELETE FROM REQ_PACK_GEO_COST;"
                  "INSERT INTO PACK_DM VALUES (1, 101, 4, 'PP_TEE_CREW', 1, 1, 1), (2, 102, 6, " + bulk_m + ", 2, 1, 1),"
                  " (3, 103, 4, 'PP_TEE_VNECK', 1, 1, 1);"
                  "INSERT INTO PACK_PROD VALUES (101, 1001, 1), (101, 1002, 2), (101, 1003, 3), (101, 1004, 2),"
                  " (101, 1005, 1), (102, 1003, 1), (103, 1011, 2), (103, 1012, 3), (103, 1013, 2), (103, 1014, 1);";
}

// The nodes without ids, each left empty another way.
std::string without_ids(const std::string &base) { return keyed_only(base, "NULL", "''", "NULL", "'   '", "NULL"); }

std::string opt_sql() { return example_sql(); }
std::string lkd_sql() { return example_sql() + source_text("examples/example_profiles.sql"); }
std::string reco_sql() { return example_sql() + source_text("examples/example_rec.sql"); }

const char *const kEmpty[] = {"NULL", "''", "'   '"};

}  // namespace

// Every column that names a record by a text id, in a library where nodes
// of each kind have no id: the row with the cell empty meets what the row
// with 'ZZ', an id no record has, meets (the same return code, the same
// messages with the cell shown as "(empty)" where 'ZZ' is shown, and the
// same plan), for each way of leaving it empty. Before, each row reached a
// node without an id: a need or a size at a SKU or at the region, stock
// booked at TEE_CREW_M, a store moved to DC_WEST, limits, minimums and
// costs set on the bulk pack, a SKU or the west stores, a pack setting at a
// SKU; or the message showed nothing where the id stands. A table that
// makes packs (REQ_PACK, REQ_PACK_HIER, PACK_DM) makes a pack of its own
// for an empty PACK_ID, as for 'ZZ', and names the cell (331).
TEST(EmptyIdsRun, AnEmptyIdMeetsWhatAnIdNoRecordHasMeets)
{
    const std::string opt = without_ids(opt_sql());
    const std::string lkd = without_ids(lkd_sql());
    const std::string reco = without_ids(reco_sql());
    struct Case {
        const char *name;
        std::string base;
        std::string row;  // %s: the id cell
        int message;      // what the row with 'ZZ' meets (0: nothing, the row is passed over)
        bool makes;       // the table makes the pack of its PACK_ID
    };
    const Case cases[] = {
        // Products.
        {"pack_sku", opt, "INSERT INTO REQ_PACK VALUES ('PP_TEE_VNECK', %s, 5);", 517, false},
        {"style_need", opt, "INSERT INTO REQ_STORE_SIZE_NEED VALUES (1, %s, 'STORE_001', 3, NULL, 5);", 416, false},
        {"requested_size", lkd, "INSERT INTO REQ_PROD_SIZE VALUES (1, %s, 'STORE_001', 3);", 405, false},
        {"requested_attribute", lkd + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;",
         "INSERT INTO REQ_PROD_ATTR VALUES (%s, 'COLOR', 'RED', 1);", 409, false},
        {"stock", lkd, "INSERT INTO REQ_INVENTORY VALUES (%s, 'STORE_001', 0, 5);", 0, false},
        {"sku_minimum", opt, "INSERT INTO REQ_SKU_STORE_MIN VALUES (1, %s, 'STORE_001', 2);", 405, false},
        {"order_limits", opt, "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, %s, 0, 50);", 405, false},
        {"packrec_setting", reco,
         "INSERT INTO REQ_PACKREC_SETTING VALUES (1, %s, 2, 1.0, 0.1, 24, 1, 0, 0, 0, 10, '', -1, -1, 0);", 405,
         false},
        {"packrec_inner", reco, "INSERT INTO REQ_PACKREC_INNER VALUES (1, %s, 6);", 405, false},
        {"packrec_cost_product", reco, "INSERT INTO REQ_PACKREC_GEO_COST VALUES (1, %s, 'CHAIN', 6, 0.3);", 405,
         false},
        // REQ_PROD_GEO_PROFILE names its pair by key; the ids are for the message.
        {"chosen_profile_product",
         lkd + "DELETE FROM REQ_PROD_GEO WHERE DELIVERY_ID = 2 AND PROD_HIER_SK = 100 AND GEO_HIER_SK = 200;"
               "DELETE FROM REQ_STORE_SIZE_NEED WHERE DELIVERY_ID = 2 AND PROD_ID = 'TEE_CREW' AND GEO_ID = 'STORE_001';",
         "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (2, 100, %s, 200, 'STORE_001', 11, 1, 0, '', 0, -1, -1);", 446,
         false},
        // Places.
        {"need_store", opt, "INSERT INTO REQ_STORE_SIZE_NEED VALUES (1, 'TEE_CREW', %s, 3, NULL, 5);", 520, false},
        {"requested_size_place", lkd, "INSERT INTO REQ_PROD_SIZE VALUES (1, 'TEE_CREW', %s, 3);", 412, false},
        {"stock_place", lkd, "INSERT INTO REQ_INVENTORY VALUES ('TEE_CREW_S', %s, 0, 5);", 0, false},
        {"sku_minimum_place", opt, "INSERT INTO REQ_SKU_STORE_MIN VALUES (1, 'TEE_CREW_S', %s, 2);", 412, false},
        {"dc_store", opt, "INSERT INTO REQ_DC_STORE VALUES (1, %s, 'DC_EAST');", 412, false},
        {"dc_of_store", opt, "INSERT INTO REQ_DC_STORE VALUES (1, 'STORE_001', %s);", 417, false},
        {"pack_limit_place", opt, "INSERT INTO REQ_PACK_GEO_CONSTR VALUES (1, 'PP_TEE_CREW', %s, 0, 100, NULL);",
         526, false},
        {"packrec_cost_place", reco, "INSERT INTO REQ_PACKREC_GEO_COST VALUES (1, 'WOMENS_TOPS', %s, 6, 0.3);", 412,
         false},
        {"chosen_profile_place",
         lkd + "DELETE FROM REQ_PROD_GEO WHERE DELIVERY_ID = 2 AND PROD_HIER_SK = 100 AND GEO_HIER_SK = 200;"
               "DELETE FROM REQ_STORE_SIZE_NEED WHERE DELIVERY_ID = 2 AND PROD_ID = 'TEE_CREW' AND GEO_ID = 'STORE_001';",
         "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (2, 100, 'TEE_CREW', 200, %s, 11, 1, 0, '', 0, -1, -1);", 446,
         false},
        // Packs.
        {"pack_limit", opt, "INSERT INTO REQ_PACK_GEO_CONSTR VALUES (1, %s, 'DC_EAST', 0, 100, NULL);", 525, false},
        {"pack_costs", opt, "INSERT INTO REQ_PACK_GEO_COST VALUES (1, %s, 1, 0.35, 0.6, 25);", 525, false},
        {"pack_content", opt, "INSERT INTO REQ_PACK VALUES (%s, 'TEE_VNECK_S', 1);", 441, true},
        {"pack_inners", opt, "INSERT INTO REQ_PACK_HIER VALUES (%s, 4, 1);", 427, true},
        {"pack_master_row", opt_sql(), "INSERT INTO PACK_DM VALUES (9, 109, 4, %s, 1, 1, 1);", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun unknown = run_case(std::string(c.name) + "_zz", c.base + replaced(c.row, "%s", "'ZZ'"));
        const Rows unknown_rows = message_rows(unknown.lib);
        Rows expected;
        for (const std::string &row : rows_of(unknown_rows, 331, false)) expected.push_back(replaced(row, "ZZ", "(empty)"));
        if (c.message) EXPECT_FALSE(rows_of(unknown_rows, c.message, true).empty()) << unknown.result.joined();
        for (const char *empty : kEmpty) {
            SCOPED_TRACE(empty);
            LibraryRun run = run_case(c.name, c.base + replaced(c.row, "%s", empty));
            // The name of the cell is a warning of its own.
            const int rc = c.makes && unknown.result.rc == 0 ? 4 : unknown.result.rc;
            EXPECT_EQ(run.result.rc, rc) << run.result.joined();
            const Rows rows = message_rows(run.lib);
            EXPECT_EQ(rows_of(rows, 331, false), expected);
            EXPECT_EQ(rows_of(rows, 331, true).size(), rows_of(unknown_rows, 331, true).size() + (c.makes ? 1 : 0));
            if (run.result.rc < 1000) EXPECT_EQ(plan_rows(run.lib), plan_rows(unknown.lib));
            EXPECT_EQ(run.result.live_pools, 0u);
        }
    }
}

// A node read without an id is made under its key: every row that names it
// by key reaches it, and the plan is the one where the node has an id
// nobody names, the results showing it without one. Each column that gives
// nodes no id is named once, at its first such row (331), however many
// nodes it leaves without: here two SKUs and two places. Before, nothing
// was said.
TEST(EmptyIdsRun, ANodeWithoutAnIdIsReachedByKeyAndNamedOnce)
{
    struct Case {
        const char *name;
        std::string base;
    };
    const Case cases[] = {{"opt", opt_sql()}, {"lkd", lkd_sql()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun without = run_case(std::string("own_") + c.name, without_ids(c.base));
        LibraryRun named = run_case(std::string("own_") + c.name + "_named",
                                    keyed_only(c.base, "'ANON_M'", "'ANON_L'", "'ANON_W'", "'ANON_DC'", "'ANON_BK'"));
        ASSERT_LT(named.result.rc, 1000) << named.result.joined();
        EXPECT_EQ(without.result.rc, named.result.rc == 0 ? 4 : named.result.rc) << without.result.joined();
        // A message's text shows every id read as nothing as "(empty)"
        // (before, a product's or place's left a gap in the sentence); a
        // product or place has its own column in RES_MESSAGE, empty here.
        Rows named_messages;
        for (std::string row : message_rows(named.lib)) {
            size_t text = 0;
            for (int bar = 0; bar < 4; ++bar) text = row.find('|', text) + 1;
            std::string columns = row.substr(0, text), sentence = row.substr(text);
            for (const char *id : {"ANON_M", "ANON_L", "ANON_W", "ANON_DC", "ANON_BK"}) {
                columns = replaced(columns, id, "");
                sentence = replaced(sentence, id, "(empty)");
            }
            named_messages.push_back(columns + sentence);
        }
        const Rows rows = message_rows(without.lib);
        EXPECT_EQ(rows_of(rows, 331, false), named_messages);
        // The pack master is read only where the plan orders packs.
        Rows expected = {"|PROD_ID in table T_PRODUCT_DM is empty in row 7;",
                         "|GEO_ID in table T_GEOGRAPHY_DM is empty in row 3;"};
        if (std::string(c.name) == "opt") expected.push_back("|PACK_ID in table PACK_DM is empty in row 2;");
        const Rows named_once = rows_of(rows, 331, true);
        ASSERT_EQ(named_once.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NE(named_once[i].find(expected[i]), std::string::npos) << named_once[i];
        Rows plan = plan_rows(named.lib);
        for (const char *id : {"ANON_M", "ANON_L", "ANON_W", "ANON_DC", "ANON_BK"}) {
            for (std::string &row : plan) {
                row = replaced("|" + row + "|", std::string("|") + id + "|", "||");
                row = row.substr(1, row.size() - 2);
            }
        }
        EXPECT_EQ(plan_rows(without.lib), plan);
    }
}

// The case of the report: TEE_CREW_M read without an id, the pack rows that
// named it left empty alike, and a V-neck pack row whose product is empty.
// Each pack row is refused as one of an unknown product (517, "(empty)")
// and the run stops, as it does with 'ZZ' as TEE_CREW_M's id; before, the
// run put TEE_CREW_M into the V-neck pack and planned it at rc 0.
TEST(EmptyIdsRun, APackRowWithoutAProductPutsNoSkuWithoutAnIdIntoThePack)
{
    const std::string vneck_row = "INSERT INTO REQ_PACK VALUES ('PP_TEE_VNECK', NULL, 5);";
    auto with_id = [&](const std::string &id) {
        return example_sql() + "UPDATE T_PRODUCT_DM SET PROD_ID = " + id + " WHERE PROD_HIER_SK = 1003;" +
               "UPDATE REQ_PACK SET PROD_ID = " + id + " WHERE PROD_ID = 'TEE_CREW_M';" +
               "UPDATE REQ_STORE_SIZE_NEED SET SKU_PROD_ID = " + id + " WHERE SKU_PROD_ID = 'TEE_CREW_M';" + vneck_row;
    };
    LibraryRun zz = run_case("vneck_zz", with_id("'ZZ'"));
    EXPECT_EQ(zz.result.rc, 1012) << zz.result.joined();
    Rows zz_517 = rows_of(message_rows(zz.lib), 517, true);
    ASSERT_EQ(zz_517.size(), 1u);
    EXPECT_NE(zz_517[0].find("|Product (empty) of pack PP_TEE_VNECK in table REQ_PACK is not a known SKU;"),
              std::string::npos)
        << zz_517[0];

    for (const char *empty : kEmpty) {
        SCOPED_TRACE(empty);
        LibraryRun run = run_case("vneck", with_id(empty));
        EXPECT_EQ(run.result.rc, 1012) << run.result.joined();
        const Rows rows = message_rows(run.lib);
        EXPECT_EQ(rows_of(rows, 331, true).size(), 1u);
        // The two rows of TEE_CREW_M's packs, then the V-neck row.
        const Rows refused = rows_of(rows, 517, true);
        ASSERT_EQ(refused.size(), 3u) << run.result.joined();
        EXPECT_NE(refused[0].find("|Product (empty) of pack PP_TEE_CREW "), std::string::npos) << refused[0];
        EXPECT_NE(refused[1].find("|Product (empty) of pack BK_TEE_CREW_M "), std::string::npos) << refused[1];
        EXPECT_EQ(refused[2], zz_517[0]);
        EXPECT_EQ(query(run.lib, "SELECT COUNT(*) FROM RES_PACK WHERE PACK_ID = 'PP_TEE_VNECK'"), Rows{"0"});
    }
}

// SKU_PROD_ID of REQ_STORE_SIZE_NEED may be left empty by the table's own
// rule (the results write a virtual SKU's so): the row's size alone finds
// the SKU, and the run is the one with the SKU's id given. It reaches no
// SKU without an id, and one that names no product is refused (521).
TEST(EmptyIdsRun, AnEmptySkuIdOfASizeNeedIsNotGiven)
{
    const std::string base = without_ids(opt_sql());
    const std::string row = "UPDATE REQ_STORE_SIZE_NEED SET SKU_PROD_ID = %s WHERE SKU_PROD_ID = 'TEE_CREW_S';";
    LibraryRun given = run_case("sku_id_given", base);
    ASSERT_LT(given.result.rc, 1000) << given.result.joined();
    LibraryRun unknown = run_case("sku_id_zz", base + replaced(row, "%s", "'ZZ'"));
    EXPECT_EQ(unknown.result.rc, 1012);
    EXPECT_FALSE(rows_of(message_rows(unknown.lib), 521, true).empty()) << unknown.result.joined();
    for (const char *empty : kEmpty) {
        SCOPED_TRACE(empty);
        LibraryRun run = run_case("sku_id", base + replaced(row, "%s", empty));
        EXPECT_EQ(run.result.rc, given.result.rc) << run.result.joined();
        EXPECT_EQ(message_rows(run.lib), message_rows(given.lib));
        EXPECT_EQ(plan_rows(run.lib), plan_rows(given.lib));
    }
}

// A message shows an id or a name read as nothing as "(empty)", whichever
// part of the run logs it: the checks of a style made without an id (428),
// an id whose first byte is NUL (348). Before, the sentence had a gap
// there ("Style  at store ...", "is read as , the bytes before it").
TEST(EmptyIdsRun, AMessageShowsAnIdReadAsNothingAsEmpty)
{
    struct Case {
        const char *name;
        std::string sql;
        int number;
        std::string text;  // the start of the first message of the number
    };
    const Case cases[] = {
        {"style_without_id",
         lkd_sql() + "UPDATE T_PRODUCT_DM SET PROD_ID = NULL WHERE PROD_HIER_SK = 100;"
                     "DELETE FROM REQ_PROD_SIZE WHERE PROD_ID = 'TEE_CREW';"
                     "DELETE FROM REQ_STORE_SIZE_NEED WHERE PROD_ID = 'TEE_CREW';",
         428, "Style (empty) at store STORE_001 in delivery 1 has no requested size"},
        {"id_at_nul",
         opt_sql() + "UPDATE REQ_STORE_SIZE_NEED SET PROD_ID = char(0) || 'TEE_CREW' WHERE rowid = 1;", 348,
         "PROD_ID <NUL>TEE_CREW in table REQ_STORE_SIZE_NEED holds a NUL byte and is read as (empty), the bytes before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_case(std::string("shown_") + c.name, c.sql);
        const Rows texts =
            query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = " + std::to_string(c.number));
        ASSERT_FALSE(texts.empty()) << run.result.joined();
        EXPECT_EQ(texts[0].substr(0, c.text.size()), c.text);
        for (const std::string &t : query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE"))
            EXPECT_EQ(t.find("  "), std::string::npos) << t;
    }
}
