// Input rows the readers must not settle silently, run end to end on the
// example libraries: ids longer than the model keeps them, keys given in
// more than one row with other values, a store size need below 0, and a
// profile share that is not given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api.h"
#include "import_fixture.h"
#include "module_runner.h"

using namespace zdl::test;
using zdl::test::import::messages_among;

namespace {

using Rows = std::vector<std::string>;

std::string bytes_of_hex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The texts of RES_MESSAGE (ids and message) that are not valid UTF-8.
Rows undecodable_messages(const std::string &lib)
{
    Rows bad;
    for (const std::string &row :
         query(lib, "SELECT hex(PROD_ID) || '|' || hex(GEO_ID) || '|' || hex(MESSAGE_TEXT) FROM RES_MESSAGE")) {
        size_t from = 0;
        for (;;) {
            size_t bar = row.find('|', from);
            std::string text = bytes_of_hex(row.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            std::string valid(text.size() * 3 + 1, '\0');
            valid.resize(static_cast<size_t>(zdl_text_make_valid(text.data(), static_cast<int64_t>(text.size()),
                                                                 valid.data(), static_cast<int64_t>(valid.size()))));
            if (valid != text) bad.push_back(text);
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
    }
    return bad;
}

// A library file made from SQL and the one run on it (library names are of
// at most 8 characters, file names are not).
LibraryRun run_sql(const std::string &file, const std::string &sql)
{
    return run_library_file("inrows_" + file, "inrows", sql);
}

// UPDATEs that give an id another value, as SQL, in the columns given.
std::string rename_as(const std::vector<const char *> &columns, const std::string &from, const std::string &to_sql)
{
    std::string sql;
    for (const char *c : columns) {
        std::string tc = c;
        size_t dot = tc.find('.');
        std::string table = tc.substr(0, dot), column = tc.substr(dot + 1);
        sql += "UPDATE " + table + " SET " + column + " = " + to_sql + " WHERE " + column + " = '" + from + "';";
    }
    return sql;
}

// UPDATEs that give an id another text in every input table that names it.
std::string rename(const std::vector<const char *> &columns, const std::string &from, const std::string &to)
{
    return rename_as(columns, from, "'" + to + "'");
}

const std::vector<const char *> kGeoIdColumns = {
    "T_GEOGRAPHY_DM.GEO_ID",   "REQ_PROD_GEO_PROFILE.GEO_ID", "REQ_PROD_SIZE.GEO_ID",
    "REQ_SKU_STORE_MIN.GEO_ID", "REQ_STORE_SIZE_NEED.GEO_ID",  "REQ_DC_STORE.GEO_ID",
    "REQ_INVENTORY.GEO_ID",    "REQ_PACKREC_GEO_COST.GEO_ID", "REQ_PACK_GEO_CONSTR.GEO_ID"};
const std::vector<const char *> kProdIdColumns = {
    "T_PRODUCT_DM.PROD_ID",        "REQ_PROD_SIZE.PROD_ID",          "REQ_SKU_STORE_MIN.PROD_ID",
    "REQ_STORE_SIZE_NEED.PROD_ID", "REQ_STORE_SIZE_NEED.SKU_PROD_ID", "REQ_INVENTORY.PROD_ID",
    "REQ_ORDER_QTY_CONSTR.PROD_ID", "REQ_PACK.PROD_ID",               "REQ_PACKREC_SETTING.PROD_ID",
    "REQ_PACKREC_INNER.PROD_ID",   "REQ_PACKREC_GEO_COST.PROD_ID",   "REQ_PROD_ATTR.PROD_ID",
    "REQ_PROD_GEO_PROFILE.PROD_ID"};
// Every column that names a place: the geography ids and the DCs of REQ_DC_STORE.
std::vector<const char *> place_id_columns()
{
    std::vector<const char *> columns = kGeoIdColumns;
    columns.push_back("REQ_DC_STORE.DC_GEO_ID");
    return columns;
}
const std::vector<const char *> kPackIdColumns = {"PACK_DM.PACK_ID", "REQ_PACK.PACK_ID", "REQ_PACK_HIER.PACK_ID",
                                                  "REQ_PACK_GEO_COST.PACK_ID", "REQ_PACK_GEO_CONSTR.PACK_ID"};

}  // namespace

// Every table reads an id 32 bytes wide, cut between two characters, so an
// id given longer still names its node wherever it appears, and is named
// whole once (365). A store id of 37 bytes used to be cut inside a
// character: RES_MESSAGE got text no reader could decode, and the run
// stopped as if the store were unknown. Two ids that agree in their first 32
// bytes would stand for one SKU or pack, which merged two SKUs' needs (the
// stores then got none of either) or two packs into one: the run names both
// whole ids and stops (375) instead of planning with them.
TEST(InputRowsRun, LongIdsAreCutAlikeEverywhereAndNamedOnce)
{
    const std::string shop = "A\xE5\xBA\x97\xE8\x88\x97_\xE6\x9D\xB1\xE4\xBA\xAC_\xE6\xB8\x8B\xE8\xB0\xB7_"
                             "\xE3\x82\xBB\xE3\x83\xB3\xE3\x82\xBF";  // A店舗_東京_渋谷_センタ, 31 bytes
    const std::string x32(32, 'X');
    struct Case {
        const char *name;
        std::string sql;
        std::vector<std::string> named;  // the whole ids 365 names, in order
        std::string store_now;           // STORE_001's id in the results, when the plan is the example's
        std::string collided;            // what 375 names when the ids collide
    };
    const Case cases[] = {
        {"store_37_bytes", rename(kGeoIdColumns, "STORE_001", shop + "\xE3\x83\xBC\xE8\xA1\x97"),
         {shop + "\xE3\x83\xBC\xE8\xA1\x97"}, shop, ""},
        {"store_33_ascii", rename(kGeoIdColumns, "STORE_001", "STORE_001_WITH_A_VERY_LONG_NAME_X"),
         {"STORE_001_WITH_A_VERY_LONG_NAME_X"}, "STORE_001_WITH_A_VERY_LONG_NAME_", ""},
        {"two_skus", rename(kProdIdColumns, "TEE_CREW_M", x32 + "M") + rename(kProdIdColumns, "TEE_CREW_L", x32 + "L"),
         {x32 + "M", x32 + "L"}, "", x32 + "M in table T_PRODUCT_DM and PROD_ID " + x32 + "L in table T_PRODUCT_DM"},
        {"two_packs", rename(kPackIdColumns, "BK_TEE_CREW_M", x32 + "A") + rename(kPackIdColumns, "BK_TEE_CREW_L", x32 + "B"),
         {x32 + "A", x32 + "B"}, "", x32 + "A in table REQ_PACK and PACK_ID " + x32 + "B in table REQ_PACK"},
    };
    LibraryRun example = run_sql("longid_example", example_sql());
    ASSERT_EQ(example.result.rc, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_sql(std::string("longid_") + c.name, example_sql() + c.sql);
        const bool collide = !c.collided.empty();
        EXPECT_EQ(run.result.rc, collide ? 1012 : 4) << run.result.joined();
        std::vector<int> expected(c.named.size(), 365);
        if (collide) expected.insert(expected.begin() + 1, 375);
        EXPECT_EQ(messages_among(run.lib, {365, 412, 427, 441, 517, 520, 521, 375}), expected);
        Rows named = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 365 ORDER BY rowid");
        ASSERT_EQ(named.size(), c.named.size());
        for (size_t i = 0; i < named.size(); ++i)
            EXPECT_NE(named[i].find(" " + c.named[i] + " in table "), std::string::npos) << named[i];
        if (collide) {
            Rows stop = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 375");
            ASSERT_EQ(stop.size(), 1u);
            EXPECT_NE(stop[0].find(c.collided), std::string::npos) << stop[0];
        }
        EXPECT_EQ(undecodable_messages(run.lib), Rows{});
        if (!c.store_now.empty()) {
            Rows expected_plan;
            for (const std::string &row : plan_rows(example.lib)) {
                std::string r = row;
                for (size_t at = r.find("STORE_001"); at != std::string::npos; at = r.find("STORE_001", at + c.store_now.size()))
                    r.replace(at, 9, c.store_now);
                expected_plan.push_back(r);
            }
            EXPECT_EQ(plan_rows(run.lib), expected_plan);
        }
    }
}

// Two different ids that the model keeps alike (at most 32 bytes, nothing
// from a NUL byte on) stop the run, naming both whole ids where they were
// read, whichever is longer and in whichever tables. Each case used to be
// planned as one product, place or pack, or to stop for a reason that hid
// the cause: a pack of both sizes, SKUs whose stores got none (477), one DC
// for two, the needs of one SKU planned as another's, stores and styles
// stopped by 425, 641 or 432.
TEST(InputRowsRun, IdsKeptAlikeStopTheRunNamingBoth)
{
    const std::string x32(32, 'X'), k32(32, 'K'), d30(30, 'D');
    const std::string euro = "\xE2\x82\xAC";
    const std::string pack32 = "VENDOR_A_BULK_PACK_TEE_CREW_0001";
    const std::vector<const char *> dc_columns = {"T_GEOGRAPHY_DM.GEO_ID", "REQ_DC_STORE.DC_GEO_ID"};
    struct Case {
        const char *name;
        std::string sql;
        std::string named;  // how 375 begins
    };
    const Case cases[] = {
        {"pack_32_and_33", rename(kPackIdColumns, "BK_TEE_CREW_S", pack32) +
                               rename(kPackIdColumns, "BK_TEE_CREW_M", pack32 + "2"),
         "PACK_ID " + pack32 + " in table REQ_PACK and PACK_ID " + pack32 + "2 in table REQ_PACK are both read as " +
             pack32 + ":"},
        {"sku_32_and_33", rename(kProdIdColumns, "TEE_CREW_S", k32) + rename(kProdIdColumns, "TEE_CREW_M", k32 + "M"),
         "PROD_ID " + k32 + " in table T_PRODUCT_DM and PROD_ID " + k32 + "M in table T_PRODUCT_DM are both read as " +
             k32 + ":"},
        {"dc_cut_inside_a_character",
         rename(place_id_columns(), "DC_EAST", d30 + euro) + rename(place_id_columns(), "DC_WEST", d30),
         "GEO_ID " + d30 + euro + " in table T_GEOGRAPHY_DM and GEO_ID " + d30 + " in table T_GEOGRAPHY_DM are both "
             "read as " + d30 + ":"},
        {"sku_across_tables",
         rename({"T_PRODUCT_DM.PROD_ID", "REQ_PACK.PROD_ID"}, "TEE_CREW_M", x32 + "M") +
             rename({"REQ_STORE_SIZE_NEED.SKU_PROD_ID"}, "TEE_CREW_M", x32 + "Q"),
         "PROD_ID " + x32 + "M in table T_PRODUCT_DM and SKU_PROD_ID " + x32 + "Q in table REQ_STORE_SIZE_NEED are "
             "both read as " + x32 + ":"},
        {"stores_32_and_33", rename(kGeoIdColumns, "STORE_001", x32) + rename(kGeoIdColumns, "STORE_002", x32 + "2"),
         "GEO_ID " + x32 + " in table T_GEOGRAPHY_DM and GEO_ID " + x32 + "2 in table T_GEOGRAPHY_DM are both read "
             "as " + x32 + ":"},
        {"styles_32_and_33", rename(kProdIdColumns, "TEE_CREW", x32) + rename(kProdIdColumns, "TEE_VNECK", x32 + "V"),
         "PROD_ID " + x32 + " in table T_PRODUCT_DM and PROD_ID " + x32 + "V in table T_PRODUCT_DM are both read as " +
             x32 + ":"},
        {"dcs_with_nul", rename_as(dc_columns, "DC_EAST", "CAST(X'4443004541' AS TEXT)") +
                             rename_as(dc_columns, "DC_WEST", "CAST(X'4443005741' AS TEXT)"),
         "GEO_ID DC<NUL>EA in table T_GEOGRAPHY_DM and GEO_ID DC<NUL>WA in table T_GEOGRAPHY_DM are both read as DC:"},
        {"packs_with_nul", rename_as(kPackIdColumns, "BK_TEE_CREW_S", "CAST(X'424B0053' AS TEXT)") +
                               rename_as(kPackIdColumns, "BK_TEE_CREW_M", "CAST(X'424B004D' AS TEXT)"),
         "PACK_ID BK<NUL>S in table REQ_PACK and PACK_ID BK<NUL>M in table REQ_PACK are both read as BK:"},
        {"stores_with_nul", rename_as(kGeoIdColumns, "STORE_001", "CAST(X'53540031' AS TEXT)") +
                                rename_as(kGeoIdColumns, "STORE_002", "CAST(X'53540032' AS TEXT)"),
         "GEO_ID ST<NUL>1 in table T_GEOGRAPHY_DM and GEO_ID ST<NUL>2 in table T_GEOGRAPHY_DM are both read as ST:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_sql(std::string("alike_") + c.name, example_sql() + c.sql);
        EXPECT_EQ(run.result.rc, 1012) << run.result.joined();
        Rows stop = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 375");
        EXPECT_EQ(stop.size(), 1u);
        if (!stop.empty()) EXPECT_EQ(stop[0].find(c.named), 0u) << stop[0];
        EXPECT_EQ(messages_among(run.lib, {368, 425, 427, 432, 441, 477, 521, 641}), std::vector<int>{});
        EXPECT_EQ(undecodable_messages(run.lib), Rows{});
    }
}

// Ids at the width the model keeps, or cut alike everywhere, plan as they
// always did: the example's plan under the new id, with no stop. An id that
// holds a NUL byte in every table plans under the bytes before it, and is
// named once (348), as a cut id is (365).
TEST(InputRowsRun, IdsAtTheirWidthPlanAsBefore)
{
    const std::string x32(32, 'X'), k32(32, 'K');
    std::string e16;
    for (int i = 0; i < 16; ++i) e16 += "\xC3\x89";  // É x 16: 32 bytes
    const std::string shop32 = "A\xE5\xBA\x97\xE8\x88\x97_\xE6\x9D\xB1\xE4\xBA\xAC_\xE6\xB8\x8B\xE8\xB0\xB7_"
                               "\xE3\x82\xBB\xE3\x83\xB3\xE3\x82\xBFX";  // A店舗_東京_渋谷_センタX
    struct Case {
        const char *name;
        std::vector<const char *> columns;
        const char *from;
        std::string to;       // as given in every column
        std::string planned;  // as the results name it
        int rc;
        bool as_sql = false;  // `to` is an SQL expression, not a text
    };
    const Case cases[] = {
        {"pack_of_32_bytes", kPackIdColumns, "BK_TEE_CREW_S", "VENDOR_A_BULK_PACK_TEE_CREW_0001",
         "VENDOR_A_BULK_PACK_TEE_CREW_0001", 0},
        {"sku_of_32_bytes", kProdIdColumns, "TEE_CREW_S", k32, k32, 0},
        {"dc_of_32_bytes", place_id_columns(), "DC_WEST", x32, x32, 0},
        {"sku_of_32_bytes_in_2_byte_characters", kProdIdColumns, "TEE_CREW_S", e16, e16, 0},
        {"store_of_32_bytes_in_3_byte_characters", kGeoIdColumns, "STORE_001", shop32, shop32, 0},
        {"pack_of_33_bytes_everywhere", kPackIdColumns, "BK_TEE_CREW_S", "VENDOR_A_BULK_PACK_TEE_CREW_00012",
         "VENDOR_A_BULK_PACK_TEE_CREW_0001", 4},
        {"sku_cut_inside_a_character_everywhere", kProdIdColumns, "TEE_CREW_S", e16 + "\xC3\x89", e16, 4},
        {"dc_with_a_nul_byte_everywhere", place_id_columns(), "DC_EAST", "CAST(X'44435F45415354005A' AS TEXT)",
         "DC_EAST", 4, true},
    };
    LibraryRun example = run_sql("width_example", example_sql());
    ASSERT_EQ(example.result.rc, 0);
    const Rows example_plan = plan_rows(example.lib);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sql = c.as_sql ? rename_as(c.columns, c.from, c.to) : rename(c.columns, c.from, c.to);
        LibraryRun run = run_sql(std::string("width_") + c.name, example_sql() + sql);
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        EXPECT_EQ(messages_among(run.lib, {375}), std::vector<int>{});
        EXPECT_EQ(messages_among(run.lib, {348}), std::vector<int>(c.as_sql ? 1 : 0, 348));
        // The id as a whole cell of a result row, wherever it stands.
        Rows expected;
        for (const std::string &row : example_plan) {
            std::string r = "|" + row + "|";
            const std::string from = std::string("|") + c.from + "|";
            for (size_t at = r.find(from); at != std::string::npos; at = r.find(from, at + 1))
                r.replace(at, from.size(), "|" + c.planned + "|");
            expected.push_back(r.substr(1, r.size() - 2));
        }
        EXPECT_EQ(plan_rows(run.lib), expected);
    }
}

// Rows that give one key other values are settled as each reader always
// has, and said once a table: 366 where the first row of a key counts, 368
// where the last does. The plan is the one of the library that holds only
// the row that counts, and differs from the one with only the other row.
// Rows that repeat a key with the same values are no conflict.
TEST(InputRowsRun, ConflictingRowsAreSettledAsBeforeAndSaid)
{
    const std::string rec = source_text("examples/example_rec.sql");
    const std::string setting =
        "INSERT INTO REQ_PACKREC_SETTING (DELIVERY_ID, PROD_ID, NUM_PACK_REC_MAX, OPEN_COST_PER_INNER,"
        " OUTER_HANDLE_DSCT_RATE, SIZE_OF_OUTER_MAX, BREAK_PACKS, ALLOW_MULTI_STYLE_PACK_REC,"
        " ALLOW_PRIOR_DELIVERY_PACKS, USE_SHARED_PACK_CONFIGS, REC_PACK_ORDER_MIN, SUBSETTING_ATTR_NM,"
        " NUM_VENDOR_PACK_MAX, NUM_TOTAL_PACK_MAX, ALLOW_ADDITIONAL_CONFIGS) VALUES"
        " (1, 'WOMENS_TOPS', 1, 1.0, 0.1, 24, 1, 0, 0, 0, 2, '', -1, -1, 0);";
    const std::string no_request_factor = "UPDATE REQUEST SET UNDER_PENALTY_FACTOR = NULL;";
    struct Case {
        const char *name;
        std::string base;    // after the example request
        std::string rows;    // the further row
        std::string counts;  // the library with only the row that counts
        std::string other;   // the library with only the other row
        int number;
        const char *key;
    };
    const Case cases[] = {
        {"request", "",
         "INSERT INTO REQUEST SELECT 1002, REQUEST_TYPE, SCENARIO_CD, OPT_ALGORITHM_CD, MISMATCH_PENALTY_FACTOR,"
         " HANDLING_COST_FACTOR, OVER_PENALTY_FACTOR, UNDER_PENALTY_FACTOR, OPT_GEO_RESULT_CD, USE_ADAPTER_FLG,"
         " USE_PROFILE_ATTR_FLG, ALLOW_NEAR_MATCH_FLG, USE_GROSS_NEEDS_FLG, USE_STD_SIZE_CD_FLG,"
         " ADJUST_ORDER_QTY_MIN_FLG, ADJUST_ORDER_QTY_MAX_FLG FROM REQUEST;",
         "UPDATE REQUEST SET REQUEST_ID = 1002;", "", 368, "Table REQUEST gives the request"},
        {"pack_hier", "", "INSERT INTO REQ_PACK_HIER VALUES ('PP_TEE_CREW', 12, 1);",
         "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 12 WHERE PACK_ID = 'PP_TEE_CREW';", "", 368,
         "PACK_ID PP_TEE_CREW, PACK_TYPE 1"},
        {"pack", "", "INSERT INTO REQ_PACK VALUES ('PP_TEE_CREW', 'TEE_CREW_M', 5);",
         "UPDATE REQ_PACK SET NUM_OF_UNITS = 5 WHERE PACK_ID = 'PP_TEE_CREW' AND PROD_ID = 'TEE_CREW_M';", "", 368,
         "PACK_ID PP_TEE_CREW, PROD_ID TEE_CREW_M"},
        {"pack_geo_cost", "", "INSERT INTO REQ_PACK_GEO_COST VALUES (1, 'PP_TEE_CREW', 1, 5, 0.6, 25);",
         "UPDATE REQ_PACK_GEO_COST SET INNER_PACK_HANDLE_COST = 5 WHERE DELIVERY_ID = 1 AND PACK_ID = 'PP_TEE_CREW';",
         "", 368, "DELIVERY_ID 1, PACK_ID PP_TEE_CREW, GEO_HIER_SK 1"},
        {"global_setting", no_request_factor, "INSERT INTO GLOBAL_SETTING VALUES ('UNDER_PENALTY_FACTOR', '9');",
         "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '9' WHERE SPEC_NM = 'UNDER_PENALTY_FACTOR';", "", 368,
         "SPEC_NM UNDER_PENALTY_FACTOR"},
        {"prod_geo_setting", "", "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (1, 1, 3, 4);", "",
         "UPDATE ZANDREL_PROD_GEO_SETTING SET OVER_PENALTY = 3, UNDER_PENALTY = 4;", 366,
         "PROD_HIER_SK 1, GEO_HIER_SK 1"},
        {"size_translation", "", "INSERT INTO T_SIZE_TRANSLATION VALUES (10, 1, 2);", "",
         "UPDATE T_SIZE_TRANSLATION SET STD_SIZE_CD = 2 WHERE PROD_HIER_SK = 10 AND SRC_SIZE_CD = 1;", 366,
         "PROD_HIER_SK 10, SRC_SIZE_CD 1"},
        {"packrec_setting", rec, setting, "",
         "UPDATE REQ_PACKREC_SETTING SET NUM_PACK_REC_MAX = 1, REC_PACK_ORDER_MIN = 2 WHERE DELIVERY_ID = 1;", 366,
         "DELIVERY_ID 1, PROD_ID WOMENS_TOPS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = example_sql() + c.base;
        LibraryRun both = run_sql(std::string("rows_") + c.name, base + c.rows);
        LibraryRun counts = run_sql(std::string("rows_") + c.name + "_counts", base + c.counts);
        LibraryRun other = run_sql(std::string("rows_") + c.name + "_other", base + c.other);
        EXPECT_EQ(both.result.rc, 4) << both.result.joined();
        EXPECT_EQ(counts.result.rc, 0) << counts.result.joined();
        EXPECT_EQ(messages_among(both.lib, {366, 368}), std::vector<int>{c.number});
        Rows text = query(both.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK IN (366, 368)");
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NE(text[0].find(c.key), std::string::npos) << text[0];
        EXPECT_EQ(plan_rows(both.lib), plan_rows(counts.lib));
        EXPECT_NE(plan_rows(counts.lib), plan_rows(other.lib));
    }

    // The same rows again, value for value: nothing to settle, nothing said.
    LibraryRun same = run_sql("rows_same",
                                  example_sql() + "INSERT INTO REQUEST SELECT * FROM REQUEST;"
                                                  "INSERT INTO REQ_PACK_GEO_COST SELECT * FROM REQ_PACK_GEO_COST;"
                                                  "INSERT INTO REQ_PACK_HIER SELECT * FROM REQ_PACK_HIER;"
                                                  "INSERT INTO GLOBAL_SETTING SELECT * FROM GLOBAL_SETTING;");
    EXPECT_EQ(same.result.rc, 0) << same.result.joined();
    EXPECT_EQ(messages_among(same.lib, {366, 368}), std::vector<int>{});
}

namespace {

// The message numbers of RES_MESSAGE other than the repeated-key warnings,
// in the order written.
std::vector<int> messages_but_repeats(const std::string &lib)
{
    std::vector<int> out;
    for (const std::string &n : res_message_numbers(lib)) {
        int number = std::stoi(n);
        if (number != 366 && number != 368 && number != 376) out.push_back(number);
    }
    return out;
}

// A table that repeats a key, as a case of the tests below.
struct RepeatCase {
    const char *name;
    std::string base;    // the library without the rows below
    std::string rows;    // the rows that repeat a key
    std::string counts;  // instead: only the row that counts
    const char *other;   // instead: only the other row, when its plan differs
    int number;
    const char *key;     // the key named, with both rows
};

// The key is named once with both rows, and the run is settled as before:
// it is the run of the row that counts, message for message and row for
// row, with the warning besides.
void expect_named_and_settled_as_before(const std::vector<RepeatCase> &cases)
{
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun both = run_sql(std::string("keys_") + c.name, c.base + c.rows);
        LibraryRun counts = run_sql(std::string("keys_") + c.name + "_counts", c.base + c.counts);
        EXPECT_EQ(messages_among(both.lib, {366, 368, 376}), std::vector<int>{c.number});
        Rows text = query(both.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK IN (366, 368, 376)");
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NE(text[0].find(std::string(" gives ") + c.key + "; the "), std::string::npos) << text[0];
        EXPECT_EQ(messages_among(counts.lib, {366, 368, 376}), std::vector<int>{});
        EXPECT_EQ(both.result.rc, counts.result.rc == 0 ? 4 : counts.result.rc) << both.result.joined();
        EXPECT_EQ(messages_but_repeats(both.lib), messages_but_repeats(counts.lib));
        EXPECT_EQ(plan_rows(both.lib), plan_rows(counts.lib));
        if (c.other) {
            LibraryRun other = run_sql(std::string("keys_") + c.name + "_other", c.base + c.other);
            EXPECT_TRUE(plan_rows(other.lib) != plan_rows(counts.lib) || other.result.rc != counts.result.rc);
        }
    }
}

// The "LKD" example: the "OPT" one with its profile library.
std::string lkd_example_sql() { return example_sql() + source_text("examples/example_profiles.sql"); }

}  // namespace

// Every other table that settles a repeated key by the order of its rows
// names the first such key with both rows, as the tables above do: 366
// where the first row of a key counts, 368 where the last does. Each was
// silent, and the plan changed with the order of the rows (a minimum of 5
// or 40 units at STORE_001, which stops the run with 634; a style maximum
// of 500 or 300; a need of 48 or 480; a SKU of size 3 or 4, which stops it
// with 432). The plan, and any later stop, is that of the library with only
// the row that counts, and differs from the one with only the other row
// where the case gives it. First the limits, needs, sizes and costs.
TEST(InputRowsRun, RepeatedKeysOfLimitsNeedsAndCostsAreNamedWithBothRows)
{
    const std::string opt = example_sql();
    const std::string lkd = lkd_example_sql();
    const std::string rec = opt + source_text("examples/example_rec.sql");
    expect_named_and_settled_as_before({
        {"sku_store_min", opt,
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',5),(1,'TEE_CREW','STORE_001',40);",
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',5);",
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',40);", 366,
         "DELIVERY_ID 1, PROD_ID TEE_CREW, GEO_ID STORE_001 in more than one row, with other values (rows 1 and 2)"},
        {"sku_store_min_stop", opt,
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',40),(1,'TEE_CREW','STORE_001',5);",
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',40);",
         "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',5);", 366,
         "DELIVERY_ID 1, PROD_ID TEE_CREW, GEO_ID STORE_001 in more than one row, with other values (rows 1 and 2)"},
        {"order_qty", opt, "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1,'TEE_CREW',NULL,500),(1,'TEE_CREW',NULL,300);",
         "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1,'TEE_CREW',NULL,300);",
         "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1,'TEE_CREW',NULL,500);", 368,
         "DELIVERY_ID 1, PROD_ID TEE_CREW in more than one row, with other values (rows 1 and 2)"},
        {"pack_type", opt + "UPDATE REQUEST SET SCENARIO_CD = 1;",
         "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1,200,1,0,100),(1,200,1,0,0);",
         "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1,200,1,0,0);",
         "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1,200,1,0,100);",
         368, "DELIVERY_ID 1, GEO_HIER_SK 200, PACK_TYPE 1 in more than one row, with other values (rows 1 and 2)"},
        {"packrec_geo_cost", rec, "INSERT INTO REQ_PACKREC_GEO_COST VALUES (1,'WOMENS_TOPS','CHAIN',6,0.9);",
         "UPDATE REQ_PACKREC_GEO_COST SET INNER_HANDLE_COST = 0.9 WHERE DELIVERY_ID = 1 AND SIZE_OF_INNER = 6;",
         "", 368,
         "DELIVERY_ID 1, PROD_ID WOMENS_TOPS, GEO_ID CHAIN, SIZE_OF_INNER 6 in more than one row, with other values"
         " (rows 1 and 5)"},
        {"prod_geo_need", lkd, "INSERT INTO REQ_PROD_GEO VALUES (1,100,200,480,12,120);",
         "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 480 WHERE DELIVERY_ID = 1 AND PROD_HIER_SK = 100"
         " AND GEO_HIER_SK = 200;",
         "", 368,
         "DELIVERY_ID 1, PROD_HIER_SK 100, GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 33)"},
        {"product_size", opt, "INSERT INTO PRODUCT_ATTRIBUTES VALUES (1003,1,'4',1);",
         "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_VALUE = '4' WHERE PROD_HIER_SK = 1003 AND PROD_ATTR_SK = 1;", "", 368,
         "PROD_HIER_SK 1003, PROD_ATTR_SK 1 in more than one row, with other values (rows 5 and 19)"},
        {"attribute_key", opt, "INSERT INTO ATTRIBUTE_KEYS VALUES (3,'SIZE_CD','N');",
         "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = 3 WHERE ATTR_NM = 'SIZE_CD';", "", 368,
         "ATTR_NM SIZE_CD in more than one row, with other values (rows 1 and 4)"},
        {"mismatch", opt, "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1,100,200,9,9),(1,100,200,1,1.5);",
         "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1,100,200,1,1.5);",
         "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1,100,200,9,9);", 368,
         "DELIVERY_ID 1, PROD_HIER_SK 100, GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 2)"},
        {"store_style_cost", opt + "UPDATE REQUEST SET USE_ADAPTER_FLG = 1;",
         "INSERT INTO REQ_PROD_GEO_COST VALUES (1,100,200,9,9),(1,100,200,1,1.5);",
         "INSERT INTO REQ_PROD_GEO_COST VALUES (1,100,200,1,1.5);", nullptr, 368,
         "DELIVERY_ID 1, PROD_HIER_SK 100, GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 2)"},
        {"default_dc", opt + "DELETE FROM REQ_DC_STORE WHERE GEO_ID = 'STORE_001';",
         "INSERT INTO PROD_DC_STORE VALUES (1,200,50),(1,200,51);", "INSERT INTO PROD_DC_STORE VALUES (1,200,50);",
         "INSERT INTO PROD_DC_STORE VALUES (1,200,51);", 366,
         "GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 2)"},
    });
}

// The profile library, the lookup's weights and the apply settings.
TEST(InputRowsRun, RepeatedKeysOfProfileTablesAreNamedWithBothRows)
{
    const std::string lkd = lkd_example_sql();
    const std::string attrs = lkd + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;"
                                    "INSERT INTO PRODUCT_ATTRIBUTES VALUES (100, 3, 'RED', 0);";
    expect_named_and_settled_as_before({
        {"profile_score", lkd,
         "INSERT INTO REQ_PROFILE_SCORE VALUES (100,200,10,10,10,1,1,1000),(100,200,10,10,10,1,1,-9999);",
         "INSERT INTO REQ_PROFILE_SCORE VALUES (100,200,10,10,10,1,1,-9999);",
         "INSERT INTO REQ_PROFILE_SCORE VALUES (100,200,10,10,10,1,1,1000);", 368,
         "PROD_HIER_SK 100, GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 2)"},
        {"profile_score_setting", lkd, "INSERT INTO PROFILE_SCORE_SETTING VALUES (10,1,0,10,10,1,1,-9999);", "",
         "UPDATE PROFILE_SCORE_SETTING SET SIZE_SET_MATCH_SCORE = 0;", 366,
         "PROD_HIER_SK 10, GEO_HIER_SK 1, SIZE_SET_MATCH_SCORE in more than one row, with other values (rows 1 and 2)"},
        {"profile", lkd, "INSERT INTO PROFILE VALUES (12,101,'TEE_VNECK_LATE',24600,24714,24395,-1);",
         "UPDATE PROFILE SET START_DT = 24600 WHERE PROFILE_ID = 12;", "", 368,
         "PROFILE_ID 12 in more than one row, with other values (rows 3 and 4)"},
        {"profile_cluster", lkd, "INSERT INTO PROFILE_CLUSTER VALUES (11,1,200,1);", "",
         "UPDATE PROFILE_CLUSTER SET CLASSIFIED_FLG = 1 WHERE PROFILE_ID = 11 AND CLUSTER_ID = 1"
         " AND GEO_HIER_SK = 200;",
         366, "PROFILE_ID 11, CLUSTER_ID 1, GEO_HIER_SK 200 in more than one row, with other values (rows 9 and 25)"},
        {"prod_geo_profile", lkd,
         "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (1,100,'TEE_CREW',200,'STORE_001',11,1,0,'',0,-1,-1),"
         " (1,100,'TEE_CREW',200,'STORE_001',10,0,0,'',0,-1,-1);",
         "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (1,100,'TEE_CREW',200,'STORE_001',10,0,0,'',0,-1,-1);",
         "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (1,100,'TEE_CREW',200,'STORE_001',11,1,0,'',0,-1,-1);", 368,
         "DELIVERY_ID 1, PROD_HIER_SK 100, GEO_HIER_SK 200 in more than one row, with other values (rows 1 and 2)"},
        {"request_share",
         lkd + "DELETE FROM PROFILE_CLUSTER_CONTRIB WHERE PROFILE_ID = 11 AND CLUSTER_ID = 1 AND STD_SIZE_CD = 3;",
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1,100,11,1,-1,3,0.33),(1,100,11,1,-1,3,0.5);",
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1,100,11,1,-1,3,0.33);",
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1,100,11,1,-1,3,0.5);", 366,
         "PROFILE_ID 11, CLUSTER_ID 1, STD_SIZE_CD 3 in more than one row, with other values (rows 1 and 2)"},
        {"apply_setting", lkd, "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (101,0,0,0,0,1,7);",
         "UPDATE REQ_PROFILE_APPLY_SETTING SET ROUND_TYPE = 7 WHERE PROD_HIER_SK = 101;", nullptr, 368,
         "PROD_HIER_SK 101 in more than one row, with other values (rows 1 and 2)"},
        {"apply_default", lkd, "INSERT INTO PROFILE_APPLY_SETTING VALUES (10,0,0,0,0,1,5);", "",
         "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 5;", 366,
         "PROD_HIER_SK 10, ROUND_TYPE in more than one row, with other values (rows 1 and 2)"},
        {"requested_attr", attrs,
         "INSERT INTO REQ_PROD_ATTR VALUES ('TEE_CREW','COLOR','RED',1),('TEE_CREW','COLOR','BLUE',1);",
         "INSERT INTO REQ_PROD_ATTR VALUES ('TEE_CREW','COLOR','BLUE',1);", nullptr, 368,
         "PROD_ID TEE_CREW, PROD_ATTR_NM COLOR in more than one row, with other values (rows 1 and 2)"},
        {"relevant_attr", attrs, "INSERT INTO PROFILE_RELEVANT_ATTR VALUES (100,3,1),(100,3,2);",
         "INSERT INTO PROFILE_RELEVANT_ATTR VALUES (100,3,2);", nullptr, 368,
         "PROD_HIER_SK 100, PROD_ATTR_SK 3 in more than one row, with other values (rows 1 and 2)"},
    });
}

// The option tables, the pack master and the default handling costs.
TEST(InputRowsRun, RepeatedKeysOfOptionAndMasterTablesAreNamedWithBothRows)
{
    const std::string opt = example_sql();
    const std::string master_crew = "INSERT INTO PACK_DM VALUES (1, 101, 4, 'PP_TEE_CREW', 1, 1, 1);";
    const std::string group_costs = "DELETE FROM REQ_PACK_GEO_COST;" + master_crew;
    expect_named_and_settled_as_before({
        {"data_level", opt, "INSERT INTO DATA_LVL VALUES (1,4,2);", "UPDATE DATA_LVL SET GEO_LVL = 2;", "", 368,
         "DATA_LVL_ID 1 in more than one row, with other values (rows 1 and 2)"},
        {"store_category", opt, "INSERT INTO STORE_CATEGORY VALUES (1,'OUTLET');",
         "UPDATE STORE_CATEGORY SET STORE_CATEGORY_NM = 'OUTLET' WHERE STORE_CATEGORY_ID = 1;", nullptr, 368,
         "STORE_CATEGORY_ID 1 in more than one row, with other values (rows 1 and 3)"},
        {"master_inners", opt + "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = NULL WHERE PACK_ID = 'PP_TEE_CREW';",
         "INSERT INTO PACK_DM VALUES (1,101,4,'PP_TEE_CREW',1,1,1),(1,101,6,'PP_TEE_CREW',1,1,1);", master_crew,
         "INSERT INTO PACK_DM VALUES (1,101,6,'PP_TEE_CREW',1,1,1);", 366,
         "NUMBER_OF_UNITS of PACK_ID PP_TEE_CREW, PACK_TYPE 1 in more than one row, with other values (rows 1 and 2)"},
        {"master_keys", opt, "INSERT INTO PACK_DM VALUES (1,101,4,'PP_TEE_CREW',1,1,1),(2,102,4,'PP_TEE_CREW',1,1,1);",
         "INSERT INTO PACK_DM VALUES (2,102,4,'PP_TEE_CREW',1,1,1);", nullptr, 368,
         "PACK_ID PP_TEE_CREW, PACK_TYPE 1 in more than one row, with other values (rows 1 and 2)"},
        {"master_units",
         opt + "UPDATE REQ_PACK SET NUM_OF_UNITS = NULL WHERE PACK_ID = 'PP_TEE_CREW' AND PROD_ID = 'TEE_CREW_M';" +
             master_crew,
         "INSERT INTO PACK_PROD VALUES (101,1003,3),(101,1003,5);", "INSERT INTO PACK_PROD VALUES (101,1003,3);",
         "INSERT INTO PACK_PROD VALUES (101,1003,5);", 366,
         "PACK_SK 101, PROD_HIER_SK 1003 in more than one row, with other values (rows 1 and 2)"},
        {"pack_group", opt + group_costs + "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.2),(8,2,0,0.9);",
         "INSERT INTO PACK_PACK_GROUP VALUES (1,8),(1,7);", "INSERT INTO PACK_PACK_GROUP VALUES (1,7);",
         "INSERT INTO PACK_PACK_GROUP VALUES (1,8);", 368,
         "PACK_SK 1 in more than one row, with other values (rows 1 and 2)"},
        {"group_setting", opt + group_costs + "INSERT INTO PACK_PACK_GROUP VALUES (1,7);",
         "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.2),(7,2,0,0.9);",
         "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.2);",
         "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7,2,0,0.9);", 366,
         "PACK_GROUP_ID 7, GEO_HIER_SK 2 in more than one row, with other values (rows 1 and 2)"},
        // A setting is compared by its value: '.03' beside the example's 0.02.
        {"setting_value", opt, "INSERT INTO GLOBAL_SETTING VALUES ('MAX_OPT_GAP','.03');",
         "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '.03' WHERE SPEC_NM = 'MAX_OPT_GAP';", nullptr, 368,
         "SPEC_NM MAX_OPT_GAP in more than one row, with other values (rows 11 and 16)"},
    });
}

// Rows that repeat a key with the same value are no conflict, in every
// table above; a setting given as '.02' beside '0.02' is the same gap (it
// used to be warning 368). The run is the one with each row once.
TEST(InputRowsRun, RowsRepeatingAKeyWithTheSameValuesAreNoConflict)
{
    const std::string lkd = lkd_example_sql();
    const std::string limits = "INSERT INTO REQ_SKU_STORE_MIN VALUES (1,'TEE_CREW','STORE_001',5);"
                               "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1,'TEE_CREW',NULL,500);"
                               "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1,200,1,0,100);";
    const char *const copies[] = {"GLOBAL_SETTING", "DATA_LVL", "ATTRIBUTE_KEYS", "STORE_CATEGORY",
                                  "PRODUCT_ATTRIBUTES", "REQ_PROD_GEO", "PROFILE", "PROFILE_CLUSTER",
                                  "PROFILE_SCORE_SETTING", "REQ_PROFILE_APPLY_SETTING", "PROFILE_APPLY_SETTING",
                                  "REQ_SKU_STORE_MIN", "REQ_ORDER_QTY_CONSTR", "REQ_PACK_TYPE_CONSTR"};
    std::string twice = "INSERT INTO GLOBAL_SETTING VALUES ('MAX_OPT_GAP','.02'),('ALLOCATION_PROD_LVL','3.0');";
    for (const char *table : copies)
        twice += std::string("INSERT INTO ") + table + " SELECT * FROM " + table + ";";
    for (const char *type : {"LKD", "LDO"}) {
        SCOPED_TRACE(type);
        const std::string base = lkd + limits + "UPDATE REQUEST SET REQUEST_TYPE = '" + type + "';";
        LibraryRun once = run_sql(std::string("same_once_") + type, base);
        LibraryRun copied = run_sql(std::string("same_twice_") + type, base + twice);
        EXPECT_EQ(messages_among(copied.lib, {366, 368, 376}), std::vector<int>{});
        EXPECT_EQ(copied.result.rc, once.result.rc) << copied.result.joined();
        EXPECT_EQ(messages_but_repeats(copied.lib), messages_but_repeats(once.lib));
        EXPECT_EQ(plan_rows(copied.lib), plan_rows(once.lib));
    }
}

// Where every row of a key is taken, a copy of a row changes the plan: a
// profile cluster counts a size once for each PROFILE_CLUSTER_CONTRIB row,
// so a copy of one leaves TEE_VNECK without a profile that fits (453, then
// 458 stops the run), and a default pack holds a SKU once for each PACK_PROD
// row. Both stood silent; the copy is now named with both rows (376), and
// the run goes on as before.
TEST(InputRowsRun, ACopyOfARowThatEveryRowCountsIsNamed)
{
    const std::string lkd = lkd_example_sql();
    const std::string master =
        example_sql() +
        "DELETE FROM REQ_PACK; DELETE FROM REQ_PACK_HIER; DELETE FROM REQ_PACK_GEO_COST;"
        "INSERT INTO PACK_DM VALUES (1,101,4,'PP_TEE_CREW',1,1,1),(2,102,6,'BK_TEE_CREW_M',2,1,1),"
        " (3,103,4,'PP_TEE_VNECK',1,1,1);"
        "INSERT INTO PACK_PROD VALUES (101,1001,1),(101,1002,2),(101,1003,3),(101,1004,2),(101,1005,1),(102,1003,1),"
        " (103,1011,2),(103,1012,3),(103,1013,2),(103,1014,1);";
    struct Case {
        const char *name;
        std::string base;
        const char *copy;
        const char *key;
        std::vector<int> later;  // the messages that follow
        int rc;
    };
    const Case cases[] = {
        {"share", lkd, "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (12,0,3,0.34);",
         "PROFILE_ID 12, CLUSTER_ID 0, STD_SIZE_CD 3 in more than one row (rows 22 and 25)", {453, 458}, 1012},
        {"pack_sku", master, "INSERT INTO PACK_PROD VALUES (101,1003,3);",
         "PACK_SK 101, PROD_HIER_SK 1003 in more than one row (rows 3 and 11)", {}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun without = run_sql(std::string("copy_") + c.name + "_without", c.base);
        LibraryRun copied = run_sql(std::string("copy_") + c.name, c.base + c.copy);
        std::vector<int> expected{376};
        expected.insert(expected.end(), c.later.begin(), c.later.end());
        std::vector<int> wanted{366, 368, 376};
        wanted.insert(wanted.end(), c.later.begin(), c.later.end());
        EXPECT_EQ(messages_among(copied.lib, wanted), expected);
        Rows text = query(copied.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 376");
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NE(text[0].find(std::string(" gives ") + c.key + "; every row counts"), std::string::npos) << text[0];
        EXPECT_EQ(copied.result.rc, c.rc) << copied.result.joined();
        EXPECT_NE(plan_rows(copied.lib), plan_rows(without.lib));
    }
}

// A store size need below 0 is planned as none (the results count the gap
// as over, NUM_OVER 5) and is now said (369) instead of passing silently.
TEST(InputRowsRun, ANegativeSizeNeedIsSaid)
{
    LibraryRun run = run_sql("negneed", example_sql() + "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = -5 "
                                                            "WHERE rowid = 3;");
    EXPECT_EQ(run.result.rc, 4) << run.result.joined();
    EXPECT_EQ(query(run.lib, "SELECT CAST(MESSAGE_SK AS INTEGER) || '|' || PROD_ID || '|' || GEO_ID || '|' ||"
                             " CAST(DELIVERY_ID AS INTEGER) FROM RES_MESSAGE"),
              Rows{"369|TEE_CREW|STORE_001|1"});
    EXPECT_EQ(query(run.lib, "SELECT CAST(NUM_PLANNED_ORDER AS INTEGER) || '|' || NUM_OVER FROM RES_PROD_GEO_SIZE_QTY"
                             " WHERE DELIVERY_ID = 1 AND GEO_ID = 'STORE_001' AND PROD_ID = 'TEE_CREW' AND SRC_SIZE_CD = 3"),
              Rows{"0|5.0"});
}

// A library share that is not given (missing, below 0, text, or a number
// that is not finite) counts as a share of 0, in every request type that
// uses shares: the plan is the one with a share of 0. Kept as -1 it was
// summed into the cluster's shares, which then covered -34% of it, and the
// whole need of TEE_VNECK went to size M (0/36/0/0 at STORE_001).
TEST(InputRowsRun, AShareNotGivenCountsAsNone)
{
    const std::string profiles = source_text("examples/example_profiles.sql");
    const std::string rec = source_text("examples/example_rec.sql");
    struct Type {
        const char *type;
        std::string sql;  // after the example request
    };
    const Type types[] = {
        {"LKD", profiles}, {"LDO", profiles}, {"PLK", profiles}, {"LDRO", profiles + rec}};
    const char *shares[] = {"NULL", "-0.2", "'text'", "9e999"};
    for (const Type &t : types) {
        SCOPED_TRACE(t.type);
        const std::string base = example_sql() + t.sql + "UPDATE REQUEST SET REQUEST_TYPE = '" + t.type + "';" +
                                 "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = ";
        const std::string where = " WHERE PROFILE_ID = 12 AND STD_SIZE_CD = 3;";
        LibraryRun zero = run_sql(std::string("share_") + t.type + "_zero", base + "0" + where);
        EXPECT_LE(zero.result.rc, 4) << zero.result.joined();
        EXPECT_EQ(messages_among(zero.lib, {519}), std::vector<int>{});
        for (const char *share : shares) {
            SCOPED_TRACE(share);
            LibraryRun run = run_sql(std::string("share_") + t.type, base + share + where);
            EXPECT_EQ(run.result.rc, zero.result.rc == 0 ? 4 : zero.result.rc) << run.result.joined();
            EXPECT_EQ(messages_among(run.lib, {519}), std::vector<int>{519});
            // The share is written as not given (-1), the rest is the plan
            // of a share of 0.
            EXPECT_EQ(query(run.lib, "SELECT count(*) FROM RES_PROFILE_CLUSTER_CONTRIB WHERE CONTRIB_PCT = -1"),
                      query(zero.lib, "SELECT count(*) FROM RES_PROFILE_CLUSTER_CONTRIB WHERE CONTRIB_PCT = 0"));
            exec(run.lib, "UPDATE RES_PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = 0 WHERE CONTRIB_PCT = -1");
            EXPECT_EQ(plan_rows(run.lib), plan_rows(zero.lib));
            EXPECT_EQ(query(run.lib, "SELECT count(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 501 AND"
                                     " MESSAGE_TEXT LIKE '%cover -%'"),
                      Rows{"0"});
        }
    }
    // The worked numbers: a share of 0 leaves size M without need.
    LibraryRun lkd = run_sql("share_lkd_sizes", example_sql() + profiles +
                                                        "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = NULL"
                                                        " WHERE PROFILE_ID = 12 AND STD_SIZE_CD = 3;");
    EXPECT_EQ(query(lkd.lib, "SELECT group_concat(CAST(SIZE_NEED_QTY AS INTEGER), '/') FROM (SELECT SIZE_NEED_QTY"
                             " FROM RES_STORE_SIZE_NEED WHERE DELIVERY_ID = 1 AND GEO_ID = 'STORE_001'"
                             " AND PROD_ID = 'TEE_VNECK' ORDER BY SRC_SIZE_CD)"),
              Rows{"15/0/13/8"});
}
