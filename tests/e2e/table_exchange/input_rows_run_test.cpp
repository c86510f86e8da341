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

// Every row of every result table but RES_MESSAGE, table by table.
Rows plan_of(const std::string &lib)
{
    Rows all;
    for (const std::string &table :
         query(lib, "SELECT name FROM sqlite_master WHERE type = 'table' AND SUBSTR(name, 1, 4) = 'RES_' "
                    "AND name <> 'RES_MESSAGE' ORDER BY name")) {
        all.push_back("-- " + table);
        for (const std::string &row : query(lib, "SELECT * FROM " + table + " ORDER BY ROWID")) all.push_back(row);
    }
    return all;
}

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
    LibraryRun run;
    run.lib = make_library("inrows_" + file, sql);
    run.result = run_on("inrows", run.lib);
    return run;
}

// UPDATEs that give an id another text in every input table that names it.
std::string rename(const std::vector<const char *> &columns, const std::string &from, const std::string &to)
{
    std::string sql;
    for (const char *c : columns) {
        std::string tc = c;
        size_t dot = tc.find('.');
        std::string table = tc.substr(0, dot), column = tc.substr(dot + 1);
        sql += "UPDATE " + table + " SET " + column + " = '" + to + "' WHERE " + column + " = '" + from + "';";
    }
    return sql;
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
// whole ids and stops (705) instead of planning with them.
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
        std::string collided;            // "whole and whole" 705 names when the ids collide
    };
    const Case cases[] = {
        {"store_37_bytes", rename(kGeoIdColumns, "STORE_001", shop + "\xE3\x83\xBC\xE8\xA1\x97"),
         {shop + "\xE3\x83\xBC\xE8\xA1\x97"}, shop, ""},
        {"store_33_ascii", rename(kGeoIdColumns, "STORE_001", "STORE_001_WITH_A_VERY_LONG_NAME_X"),
         {"STORE_001_WITH_A_VERY_LONG_NAME_X"}, "STORE_001_WITH_A_VERY_LONG_NAME_", ""},
        {"two_skus", rename(kProdIdColumns, "TEE_CREW_M", x32 + "M") + rename(kProdIdColumns, "TEE_CREW_L", x32 + "L"),
         {x32 + "M", x32 + "L"}, "", x32 + "M and " + x32 + "L in table T_PRODUCT_DM"},
        {"two_packs", rename(kPackIdColumns, "BK_TEE_CREW_M", x32 + "A") + rename(kPackIdColumns, "BK_TEE_CREW_L", x32 + "B"),
         {x32 + "A", x32 + "B"}, "", x32 + "A and " + x32 + "B in table "},
    };
    LibraryRun example = run_sql("longid_example", example_sql());
    ASSERT_EQ(example.result.rc, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_sql(std::string("longid_") + c.name, example_sql() + c.sql);
        const bool collide = !c.collided.empty();
        EXPECT_EQ(run.result.rc, collide ? 1012 : 4) << run.result.joined();
        std::vector<int> expected(c.named.size(), 365);
        if (collide) expected.insert(expected.begin() + 1, 705);
        EXPECT_EQ(messages_among(run.lib, {365, 412, 427, 441, 517, 520, 521, 705}), expected);
        Rows named = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 365 ORDER BY rowid");
        ASSERT_EQ(named.size(), c.named.size());
        for (size_t i = 0; i < named.size(); ++i)
            EXPECT_NE(named[i].find(" " + c.named[i] + " in table "), std::string::npos) << named[i];
        if (collide) {
            Rows stop = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 705");
            ASSERT_EQ(stop.size(), 1u);
            EXPECT_NE(stop[0].find(c.collided), std::string::npos) << stop[0];
        }
        EXPECT_EQ(undecodable_messages(run.lib), Rows{});
        if (!c.store_now.empty()) {
            Rows expected_plan;
            for (const std::string &row : plan_of(example.lib)) {
                std::string r = row;
                for (size_t at = r.find("STORE_001"); at != std::string::npos; at = r.find("STORE_001", at + c.store_now.size()))
                    r.replace(at, 9, c.store_now);
                expected_plan.push_back(r);
            }
            EXPECT_EQ(plan_of(run.lib), expected_plan);
        }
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
        EXPECT_EQ(plan_of(both.lib), plan_of(counts.lib));
        EXPECT_NE(plan_of(counts.lib), plan_of(other.lib));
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
            EXPECT_EQ(plan_of(run.lib), plan_of(zero.lib));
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
