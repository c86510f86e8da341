// Numbers as the readers take them, end to end on the example libraries:
// text typed where a number belongs, numbers a hair from whole and true
// fractions in whole-number columns (a quantity's whole part, a key or code
// naming nothing), and needs and order limits that no count of a plan can
// hold. Each is named in RES_MESSAGE with its column
// and gets that column's handling; a run that goes on publishes a plan that
// adds up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

// The message numbers of RES_MESSAGE among `watched`, each once, in the
// order they first appear.
std::vector<int> first_messages(const std::string &lib, const std::vector<int> &watched)
{
    std::vector<int> out;
    for (const std::string &n : res_message_numbers(lib)) {
        int number = std::stoi(n);
        bool wanted = false, seen = false;
        for (int w : watched) wanted |= w == number;
        for (int o : out) seen |= o == number;
        if (wanted && !seen) out.push_back(number);
    }
    return out;
}

int number_of(const std::string &lib, const std::string &sql)
{
    Rows r = query(lib, sql);
    return r.empty() || r[0] == "NULL" ? 0 : std::stoi(r[0]);
}

std::string example_with(const std::string &extras)
{
    std::string sql = example_sql();
    if (extras.find('p') != std::string::npos) sql += source_text("examples/example_profiles.sql");
    if (extras.find('r') != std::string::npos) sql += source_text("examples/example_rec.sql");
    return sql;
}

// Text in a message that names the column, when the run has any message.
bool column_named(const std::string &lib, const std::string &column)
{
    return number_of(lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE instr(MESSAGE_TEXT, '" + column + "') > 0") > 0;
}

// A run that goes on publishes whole, non-negative counts that the DCs' buys cover.
void expect_plan_adds_up(const std::string &lib)
{
    EXPECT_EQ(number_of(lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL WHERE NUM_OUTERS < 0 OR NUM_OPENED_OUTERS < 0 "
                             "OR PACK_OPEN_COST < 0"),
              0);
    EXPECT_EQ(number_of(lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY WHERE NUM_UNOPEN_OUTERS < 0 "
                             "OR NUM_LOOSE_INNERS < 0"),
              0);
    EXPECT_EQ(number_of(lib, "SELECT COUNT(*) FROM RES_OPT_OBJECTIVE_VALUE WHERE HANDLING_COST < 0 "
                             "OR MISMATCH_PENALTY_COST < 0"),
              0);
    zdl::test::po::expect_dc_orders_match_stores(lib);
}

struct Case {
    const char *name;
    const char *extras;  // 'p' profiles example, 'r' recommendation example
    std::string sql;     // after the examples
    int rc;
    std::vector<int> messages;  // among the watched numbers, each once, in order of first appearance
    const char *column;         // named by a message
};

// A library of its own for each case, run under the library name "num".
LibraryRun run_case(const std::string &name, const std::string &sql)
{
    return run_library_file("num_" + name, "num", sql);
}

void run_cases(const std::vector<Case> &cases, const std::vector<int> &watched)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_case(c.name, example_with(c.extras) + c.sql);
        EXPECT_EQ(run.result.rc, c.rc) << run.result.joined();
        EXPECT_EQ(first_messages(run.lib, watched), c.messages) << run.result.joined();
        if (c.column) EXPECT_TRUE(column_named(run.lib, c.column)) << c.column;
        const bool plans = query(run.lib, "SELECT REQUEST_TYPE FROM REQUEST") != Rows{"LKD"};
        if (c.rc < 1000 && plans) expect_plan_adds_up(run.lib);
        EXPECT_EQ(run.result.live_pools, 0u);
    }
}

// Every message of these tables that a case may draw, fatal or not.
const std::vector<int> kWatched = {160, 161, 164, 167, 168, 171, 172, 177, 178, 179, 180, 358,
                                   359, 363, 364, 419, 441, 443, 444, 470, 498, 374};

}  // namespace

// A need or order limit that no count of a plan can hold stops nothing
// later: it is refused where it is read, with its column's message, in
// every request type. So are needs that fit one by one but add up, over a
// style's stores in a delivery, to more units than a plan counts; the
// needs just below that plan to the end with orders that add up.
TEST(NumbersRun, QuantitiesNoPlanCanCountAreRefusedWhereTheyAreRead)
{
    const std::string no_max = "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = -1;";
    run_cases(
        {
            // Recommended and planned, these once bought outers by the billions with negative costs.
            {"reco_1e50", "r", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = SIZE_NEED_QTY * 1e50;", 1012, {470},
             "SIZE_NEED_QTY"},
            {"opt_1e9", "", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = SIZE_NEED_QTY * 1e9;" + no_max, 1012,
             {470}, "SIZE_NEED_QTY"},
            {"need_2p31", "", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 2147483648 WHERE rowid = 1;", 1012, {470},
             "SIZE_NEED_QTY"},
            // The apply types that plan refuse such a summary need as "LKD" does.
            {"ldo_3e9", "p", "UPDATE REQUEST SET REQUEST_TYPE = 'LDO';"
                             "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 3e9 WHERE rowid = 1;",
             1012, {167}, "STORE_SUMMARY_NEED_QTY"},
            {"ldro_1e300", "pr", "UPDATE REQUEST SET REQUEST_TYPE = 'LDRO';"
                                 "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 1e300 WHERE rowid = 1;",
             1012, {167}, "STORE_SUMMARY_NEED_QTY"},
            // Needs that fit one by one and not together.
            {"opt_sum", "", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 60000000;" + no_max, 1012, {374},
             "SIZE_NEED_QTY"},
            {"ldo_sum", "p", "UPDATE REQUEST SET REQUEST_TYPE = 'LDO';"
                             "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 300000000;" + no_max,
             1012, {374}, "STORE_SUMMARY_NEED_QTY"},
            // Just below: 40 needs of a style add up to 2,144,000,000 units.
            {"opt_below_sum", "", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 53600000;" + no_max, 0, {}, nullptr},
            {"opt_below_sum_split", "", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 53600000;" + no_max +
                                            "UPDATE REQUEST SET SCENARIO_CD = 2;",
             4, {}, nullptr},
            // A store limit beyond the range is no limit, as one below -1 is ...
            {"store_max_3e9", "", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 3e9 WHERE rowid = 1;", 4, {161},
             "STORE_ORDER_MAX"},
            {"store_min_3e9", "", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MIN = 3e9 WHERE rowid = 1;", 4, {161},
             "STORE_ORDER_MIN"},
            // ... and the limits of the constraint tables stop the run as negative ones do.
            {"sku_min_3e9", "", "INSERT INTO REQ_SKU_STORE_MIN VALUES (1, 'TEE_CREW_M', 'STORE_001', 3e9);", 1012,
             {179}, "ORDER_MIN"},
            {"style_max_3e9", "", "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, 'TEE_CREW', -1, 3e9);", 1012, {179},
             "ORDER_MAX"},
            {"type_max_3e9", "", "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 200, 1, -1, 3e9);", 1012, {178},
             "PACK_TYPE_MAX"},
            {"dc_max_3e9", "", "INSERT INTO REQ_PACK_GEO_CONSTR VALUES (1, 'PP_TEE_CREW', 'DC_EAST', -1, 3e9, 1);",
             1012, {443}, "NUM_PACK_MAX"},
            // A request id beyond the range would name another request.
            {"request_id_1e15", "", "UPDATE REQUEST SET REQUEST_ID = 1e15;", 4, {363}, "REQUEST_ID"},
        },
        kWatched);
}

// A whole-number setting beyond the 32-bit range is no number of its kind,
// as '1.5' is not: 364 names it and the setting keeps what it had. Held at
// the range's end it would name the data level keyed there (or, below the
// range, the one keyed -2147483648) without a word. The range's own ends
// still name their records.
TEST(NumbersRun, AWholeNumberSettingBeyondItsRangeIsNoNumberOfItsKind)
{
    auto level = [](const std::string &key, const std::string &setting) {
        return example_sql() + "UPDATE DATA_LVL SET DATA_LVL_ID = " + key + ";" +
               (setting.empty() ? std::string("DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = 'GEO_PROD_LOW_DATA_LVL_SIZE';")
                                : "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '" + setting +
                                      "' WHERE SPEC_NM = 'GEO_PROD_LOW_DATA_LVL_SIZE';");
    };
    // 5 messages of each number, and then a later row: 64 packs at a DC in
    // a delivery without an opening cost draw as many 498s as they may.
    auto limit = [](const std::string &later) {
        return example_sql() +
               "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '5' WHERE SPEC_NM = 'NUM_OF_MESSAGES_PER_TYPE';"
               "UPDATE REQ_PACK_GEO_COST SET OPENING_COST = -1;" +
               (later.empty() ? std::string()
                              : "INSERT INTO GLOBAL_SETTING VALUES ('NUM_OF_MESSAGES_PER_TYPE', '" + later + "');");
    };
    struct Case {
        const char *name;
        std::string typed;
        std::string as;  // the library it plans as, without 364
        int rc;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"level_3e9", level("2147483647", "3000000000"), level("2147483647", ""), 1012, {364}},
        {"level_2p31", level("2147483647", "2147483648"), level("2147483647", ""), 1012, {364}},
        {"level_below", level("-2147483648", "-2147483649"), level("-2147483648", ""), 1012, {364}},
        {"level_1e300", level("2147483647", "1e300"), level("2147483647", ""), 1012, {364}},
        // The range's ends name the levels keyed so.
        {"level_max", level("2147483647", "2147483647"), level("1", "1"), 0, {}},
        {"level_min", level("-2147483648", "-2147483648.0000000001"), level("1", "1"), 0, {}},
        // A limit far beyond the range is no "no limit": the earlier row holds.
        {"messages_1e10", limit("1e10"), limit(""), 4, {364, 498}},
        {"messages_2p31", limit("2147483648"), limit(""), 4, {364, 498}},
        {"messages_max", limit("2147483647.0000001"), limit("2147483647"), 4, {498}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_case(std::string("range_") + c.name, c.typed);
        LibraryRun as = run_case(std::string("range_as_") + c.name, c.as);
        EXPECT_EQ(typed.result.rc, c.rc) << typed.result.joined();
        EXPECT_EQ(first_messages(typed.lib, kWatched), c.messages) << typed.result.joined();
        EXPECT_EQ(first_messages(as.lib, {364}), std::vector<int>{}) << as.result.joined();
        EXPECT_EQ(as.result.rc, c.rc) << as.result.joined();
        const std::string others = "SELECT MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK <> 364 "
                                   "ORDER BY rowid";
        EXPECT_EQ(query(typed.lib, others), query(as.lib, others));
        EXPECT_EQ(plan_rows(typed.lib), plan_rows(as.lib));
    }
}

// A number setting's value longer than the 101 bytes it is read in, or
// holding a NUL byte, is no number, as 'abc' is not: its start alone would
// be taken for another (101 zeros and a 1 for the data level keyed 0, no
// message at all for a limit of 0). 364 names it whole and the setting is
// not used. A value that fits, or whose bytes past the width are blanks
// (as a CHAR column pads it), reads as before.
TEST(NumbersRun, ASettingValueLongerThanItIsReadIsNoNumber)
{
    auto set = [](const std::string &name, const std::string &value) {
        return "UPDATE GLOBAL_SETTING SET SPEC_VALUE = " + value + " WHERE SPEC_NM = '" + name + "';";
    };
    auto unset = [](const std::string &name) { return "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = '" + name + "';"; };
    auto level = [](const std::string &key) { return example_sql() + "UPDATE DATA_LVL SET DATA_LVL_ID = " + key + ";"; };
    // 5 messages of each number, then a later row (as in the test above).
    auto limit = [](const std::string &later) {
        return example_sql() +
               "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '5' WHERE SPEC_NM = 'NUM_OF_MESSAGES_PER_TYPE';"
               "UPDATE REQ_PACK_GEO_COST SET OPENING_COST = -1;" +
               (later.empty() ? std::string() : "INSERT INTO GLOBAL_SETTING VALUES ('NUM_OF_MESSAGES_PER_TYPE', " +
                                                    later + ");");
    };
    const std::string zeros100(100, '0'), blanks100(100, ' ');
    const std::string low = "GEO_PROD_LOW_DATA_LVL_SIZE";
    struct Case {
        const char *name;
        std::string typed;
        std::string as;  // the library it plans as, without 364
        int rc, as_rc;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"level_102", level("0") + set(low, "'0" + zeros100 + "1'"), level("0") + unset(low), 1012, 1012, {364}},
        {"level_nul", level("1") + set(low, "'1' || char(0)"), level("1") + unset(low), 1012, 1012, {364}},
        {"style_level_blanks_7",
         example_sql() + "INSERT INTO GLOBAL_SETTING VALUES ('ALLOCATION_PROD_LVL', '2" + blanks100 + "7');",
         example_sql(), 4, 0, {364}},
        {"messages_102", limit("'0" + zeros100 + "1'"), limit(""), 4, 4, {364, 498}},
        {"time_102", example_sql() + set("MAX_TIME_OPTIMIZE", "'6" + blanks100 + "0'"),
         example_sql() + unset("MAX_TIME_OPTIMIZE"), 4, 0, {364}},
        // Near misses: 101 bytes fit, and blanks after a value are no more of it.
        {"level_101", level("1") + set(low, "'" + zeros100 + "1'"), level("1"), 0, 0, {}},
        {"level_blanks", level("1") + set(low, "'1" + blanks100 + blanks100 + "'"), level("1"), 0, 0, {}},
        {"messages_101", limit("'" + zeros100 + "7'"), limit("'7'"), 4, 4, {498}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_case(std::string("long_") + c.name, c.typed);
        LibraryRun as = run_case(std::string("long_as_") + c.name, c.as);
        EXPECT_EQ(typed.result.rc, c.rc) << typed.result.joined();
        EXPECT_EQ(as.result.rc, c.as_rc) << as.result.joined();
        EXPECT_EQ(first_messages(typed.lib, kWatched), c.messages) << typed.result.joined();
        EXPECT_EQ(first_messages(as.lib, {364}), std::vector<int>{}) << as.result.joined();
        const std::string others = "SELECT MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK <> 364 "
                                   "ORDER BY rowid";
        EXPECT_EQ(query(typed.lib, others), query(as.lib, others));
        EXPECT_EQ(plan_rows(typed.lib), plan_rows(as.lib));
    }
    // The value is shown whole, its NUL byte too: its start alone would
    // look like a number.
    LibraryRun nul = run_case("long_nul_text", level("1") + set(low, "'1' || char(0) || '5'"));
    EXPECT_EQ(query(nul.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 364"),
              Rows{"GEO_PROD_LOW_DATA_LVL_SIZE in table GLOBAL_SETTING is \"1<NUL>5\" in row 1, which is not a number "
                   "the setting can take; the value is not used."});
}

// A setting's row whose value is no number (364) is no row of its key, for
// real and whole-number settings alike and in either order: an earlier
// good row stays in force, and neither 368 nor 366 counts the refused row
// among the key's values. A real setting once took a refused row as "not
// given", undoing the good row above it (UNDER_PENALTY_FACTOR '10' then
// 'abc' planned with the default factor), and a refused MAX_TIME_OPTIMIZE
// after a usable one went unnamed. Each case plans, and says everything but
// 364, as the library with its good row alone. The request's factors are
// left empty, so that the settings' factors are the ones in force; where
// the good value plans otherwise than no row of the key, that is checked
// first, so that a good row undone shows in the plan, not only in the
// messages.
TEST(NumbersRun, ARefusedSettingRowLeavesTheGoodRowOfItsKeyInForce)
{
    const std::string long_value = "'1" + std::string(101, '0') + "'";  // 102 bytes
    auto rows = [](const char *extras, const std::string &key, const std::vector<std::string> &values) {
        std::string sql = example_with(extras) +
                          "UPDATE REQUEST SET MISMATCH_PENALTY_FACTOR = NULL, HANDLING_COST_FACTOR = NULL, "
                          "OVER_PENALTY_FACTOR = NULL, UNDER_PENALTY_FACTOR = NULL;"
                          "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = '" +
                          key + "';";
        for (const std::string &v : values) sql += "INSERT INTO GLOBAL_SETTING VALUES ('" + key + "', " + v + ");";
        return sql;
    };
    struct Case {
        const char *name;
        const char *extras;
        const char *key;
        const char *good;
        std::vector<std::string> typed;  // the good value among refused ones
        bool moves_plan;                 // the good value plans otherwise than no row
    };
    const Case cases[] = {
        {"under_abc", "", "UNDER_PENALTY_FACTOR", "'10'", {"'10'", "'abc'"}, true},
        {"under_long", "", "UNDER_PENALTY_FACTOR", "'10'", {"'10'", long_value}, true},
        {"under_nul", "", "UNDER_PENALTY_FACTOR", "'10'", {"'10'", "'10' || char(0)"}, true},
        {"under_inf", "", "UNDER_PENALTY_FACTOR", "'10'", {"'10'", "'inf'"}, true},
        {"under_abc_first", "", "UNDER_PENALTY_FACTOR", "'10'", {"'abc'", "'10'"}, true},
        {"handling_abc", "", "HANDLING_COST_FACTOR", "'4'", {"'4'", "'abc'"}, true},
        {"over_nan_first", "", "OVER_PENALTY_FACTOR", "'3'", {"'nan'", "'3'"}, true},
        {"gap_abc", "", "MAX_OPT_GAP", "'0.3'", {"'0.3'", "'abc'"}, false},
        {"threshold_abc", "r", "PACK_INCLUDE_SKU_THRESHOLD", "'0.9'", {"'0.9'", "'abc'"}, true},
        {"threshold_long_first", "r", "PACK_INCLUDE_SKU_THRESHOLD", "'0.9'", {long_value, "'0.9'"}, true},
        {"time_abc", "", "MAX_TIME_OPTIMIZE", "'5'", {"'5'", "'abc'"}, false},
        {"time_long", "", "MAX_TIME_OPTIMIZE", "'5'", {"'5'", long_value, "'abc'"}, false},
        {"time_abc_first", "", "MAX_TIME_OPTIMIZE", "'5'", {"'abc'", "'5'"}, false},
        {"mismatch_abc", "", "MISMATCH_RATE_DEFAULT", "'2'", {"'2'", "'abc'"}, false},
        {"mismatch_abc_first", "", "MISMATCH_RATE_DEFAULT", "'2'", {"'abc'", "'2'"}, false},
        {"messages_long", "", "NUM_OF_MESSAGES_PER_TYPE", "'3'", {"'3'", long_value}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_case(std::string("refused_") + c.name, rows(c.extras, c.key, c.typed));
        LibraryRun as = run_case(std::string("refused_as_") + c.name, rows(c.extras, c.key, {c.good}));
        if (c.moves_plan) {
            LibraryRun none = run_case(std::string("refused_none_") + c.name, rows(c.extras, c.key, {}));
            ASSERT_NE(plan_rows(as.lib), plan_rows(none.lib)) << "the good value plans as no row of its key";
        }
        // 364 is a warning: the run ends with at least 4.
        EXPECT_EQ(typed.result.rc, std::max(as.result.rc, 4)) << typed.result.joined();
        const size_t refused = c.typed.size() - 1;
        EXPECT_EQ(number_of(typed.lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 364"),
                  static_cast<int>(refused))
            << typed.result.joined();
        const std::string others = "SELECT MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK <> 364 "
                                   "ORDER BY rowid";
        EXPECT_EQ(query(typed.lib, others), query(as.lib, others));
        EXPECT_EQ(plan_rows(typed.lib), plan_rows(as.lib));
    }
}

// A refused MAX_TIME_OPTIMIZE row after a usable one is named with 364
// whatever GLOBAL_SETTING reported before it. The reader once asked its
// notes of the key's rows whether a usable row came first, and those notes
// are let go at the table's first report of a repeated key (366 or 368):
// after one, the refused row went unnamed. Each layout plans, and says
// everything but 364, as the same rows without the refused one.
TEST(NumbersRun, ARefusedMaxTimeRowIsNamedAfterAReportedRepeat)
{
    auto rows = [](const std::vector<std::pair<std::string, std::string>> &settings) {
        std::string sql = example_with("") +
                          "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM IN ('MAX_TIME_OPTIMIZE', 'MAX_OPT_GAP');";
        for (const auto &[key, value] : settings)
            sql += "INSERT INTO GLOBAL_SETTING VALUES ('" + key + "', " + value + ");";
        return sql;
    };
    const std::string time = "MAX_TIME_OPTIMIZE", gap = "MAX_OPT_GAP";
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> typed, as;
        int reported;  // the repeat GLOBAL_SETTING reports before the refused row
    };
    const Case cases[] = {
        {"time_repeated", {{time, "'5'"}, {time, "'10'"}, {time, "'abc'"}}, {{time, "'5'"}, {time, "'10'"}}, 366},
        {"gap_repeated", {{gap, "'0.3'"}, {gap, "'0.4'"}, {time, "'5'"}, {time, "'abc'"}},
         {{gap, "'0.3'"}, {gap, "'0.4'"}, {time, "'5'"}}, 368},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_case(std::string("refused_time_") + c.name, rows(c.typed));
        LibraryRun as = run_case(std::string("refused_time_as_") + c.name, rows(c.as));
        ASSERT_EQ(number_of(as.lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE MESSAGE_SK = " +
                                        std::to_string(c.reported)),
                  1)
            << as.result.joined();
        EXPECT_EQ(typed.result.rc, std::max(as.result.rc, 4)) << typed.result.joined();
        EXPECT_EQ(query(typed.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 364"),
                  Rows{"MAX_TIME_OPTIMIZE in table GLOBAL_SETTING is \"abc\" in row " +
                       std::to_string(number_of(typed.lib, "SELECT COUNT(*) FROM GLOBAL_SETTING")) +
                       ", which is not a number the setting can take; the value is not used."})
            << typed.result.joined();
        const std::string others = "SELECT MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK <> 364 "
                                   "ORDER BY rowid";
        EXPECT_EQ(query(typed.lib, others), query(as.lib, others));
        EXPECT_EQ(plan_rows(typed.lib), plan_rows(as.lib));
    }
}

namespace {

// What a run publishes: its orders and quantities, row by row.
Rows plan_of(const std::string &lib)
{
    Rows plan;
    for (const char *table : {"RES_PROD_GEO_SIZE_QTY", "RES_PACK_GEO_QTY", "RES_PACK_TOTAL"}) {
        plan.push_back(table);
        for (const std::string &row : query(lib, std::string("SELECT * FROM ") + table + " ORDER BY rowid"))
            plan.push_back(row);
    }
    return plan;
}

}  // namespace

// A number a spreadsheet or SQL computes is often a hair from whole
// (0.1 * 3 * 100 is 30.000000000000004): where a whole number belongs it is
// that whole number, without a word. A true fraction of a quantity, limit
// or setting is read as its whole part, with 359. Neither drops a limit,
// stops a run or moves a row to another node: each case plans exactly as
// the library typed whole does.
TEST(NumbersRun, AHairFromWholeIsWholeAndAFractionItsWholePart)
{
    const std::string store_001 = " WHERE DELIVERY_ID = 1 AND PROD_HIER_SK = 100 AND GEO_HIER_SK = 200;";
    const std::string whole_style_max = "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, 'TEE_CREW', NULL, 300);";
    struct Case {
        const char *name;
        std::string typed;  // after the example
        std::string whole;  // the same, typed whole
        int rc;
        std::vector<int> messages;
    };
    const Case cases[] = {
        // The two of the report: the store keeps its 30 units, the style its 300.
        {"store_max", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 0.1*3*100" + store_001,
         "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 30" + store_001, 4, {}},
        {"style_max", "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, 'TEE_CREW', NULL, 0.1*3*1000);", whole_style_max,
         0, {}},
        {"style_max_1e-10", "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, 'TEE_CREW', NULL, 300.0000000001);",
         whole_style_max, 0, {}},
        // Cut instead of rounded, 56.99999999999999 would be a limit of 56.
        {"store_max_below", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 0.57*100" + store_001,
         "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 57" + store_001, 0, {}},
        {"type_max", "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 200, 1, -1, 0.1*3*100);",
         "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 200, 1, -1, 30);", 0, {}},
        {"inners", "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = NUM_OF_INNERS*0.1*3*10/3;", "", 0, {}},
        {"units", "UPDATE REQ_PACK SET NUM_OF_UNITS = NUM_OF_UNITS*0.1*3*10/3;", "", 0, {}},
        {"keys", "UPDATE REQ_PROD_GEO SET GEO_HIER_SK = GEO_HIER_SK*0.1*3*10/3;", "", 0, {}},
        {"size_codes", "UPDATE REQ_STORE_SIZE_NEED SET SRC_SIZE_CD = SRC_SIZE_CD*0.1*3*10/3;", "", 0, {}},
        {"request_id", "UPDATE REQUEST SET REQUEST_ID = 1001.0000000000002;", "", 0, {}},
        {"setting",
         "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '3.0000000000000004' WHERE SPEC_NM = 'ALLOCATION_PROD_LVL';", "", 0,
         {}},
        // True fractions plan as their whole parts.
        {"store_max_24.5", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 24.5" + store_001,
         "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 24" + store_001, 4, {359}},
        {"store_min_-0.5", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MIN = -0.5" + store_001,
         "UPDATE REQ_PROD_GEO SET STORE_ORDER_MIN = 0" + store_001, 4, {359}},
        {"style_max_300.5", "INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, 'TEE_CREW', NULL, 300.5);", whole_style_max,
         4, {359}},
        {"inners_2.5", "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 2.5 WHERE rowid = 1;",
         "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 2 WHERE rowid = 1;", 4, {359}},
        {"algorithm_1.5", "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1.5;", "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;", 4,
         {359}},
        {"request_id_1001.5", "UPDATE REQUEST SET REQUEST_ID = 1001.5;", "", 4, {359}},
    };
    std::map<std::string, Rows> whole_plans;
    std::map<std::string, std::string> typed_libs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_case(std::string("hair_") + c.name, example_sql() + c.typed);
        typed_libs[c.name] = typed.lib;
        EXPECT_EQ(typed.result.rc, c.rc) << typed.result.joined();
        EXPECT_EQ(first_messages(typed.lib, kWatched), c.messages) << typed.result.joined();
        if (!whole_plans.count(c.whole)) {
            LibraryRun whole = run_case(std::string("whole_") + c.name, example_sql() + c.whole);
            ASSERT_LT(whole.result.rc, 1000) << whole.result.joined();
            whole_plans[c.whole] = plan_of(whole.lib);
        }
        EXPECT_EQ(plan_of(typed.lib), whole_plans[c.whole]);
        EXPECT_GT(plan_of(typed.lib).size(), 3u);
    }
    // The numbers of the report.
    const std::string tee_crew = "SELECT SUM(NUM_PLANNED_ORDER) FROM RES_PROD_GEO_SIZE_QTY WHERE DELIVERY_ID = 1 "
                                 "AND PROD_ID = 'TEE_CREW' AND GEO_ID ";
    EXPECT_EQ(number_of(typed_libs["store_max"], tee_crew + "= 'STORE_001'"), 30);
    EXPECT_EQ(number_of(typed_libs["style_max"], tee_crew + "LIKE 'DC%'"), 300);
}

// A key or code holding a true fraction names nothing: cut to its whole
// part it would move the row onto another node (attribute 1.999 onto
// attribute 1, size 2.5's need onto size 2). 347 names it, and the row is
// then what the table makes of a key that names nothing: not used, not
// given where the column may be left empty, or the table's own message for
// an unknown key. A key a hair from whole is that key, without a word.
TEST(NumbersRun, AKeyOrCodeThatIsNotWholeNamesNothing)
{
    struct Case {
        const char *name;
        const char *extras;  // 'p' profiles example, 'r' recommendation example
        std::string typed;   // after the examples
        const char *as;      // the library it publishes the results of (after the examples); null: it stops
        int rc;
        std::vector<int> messages;
    };
    const std::string vneck_store_001 =
        "INSERT INTO REQ_PROD_GEO_PROFILE VALUES (1, 101, 'TEE_VNECK', 200, 'STORE_001', %s, 0, 0, NULL, 0, "
        "NULL, NULL);";
    auto vneck_profile = [&](const char *id) {
        std::string sql = vneck_store_001;
        return sql.replace(sql.find("%s"), 2, id);
    };
    const std::string no_costs_2 = "DELETE FROM REQ_PACK_GEO_COST WHERE DELIVERY_ID = 2;";
    const Case cases[] = {
        // The report's four: a row refused, a category not given, a size
        // that names none, a share that goes onto no size.
        {"attr_1.999", "", "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = 1.999 WHERE PROD_HIER_SK = 1011 "
                           "AND PROD_ATTR_SK = 2;",
         "", 4, {347}},
        {"category_-0.5", "p", "UPDATE PROFILE SET STORE_CATEGORY_ID = -0.5 WHERE PROFILE_ID = 12;", "", 4, {347}},
        {"size_2.5", "", "UPDATE REQ_STORE_SIZE_NEED SET SRC_SIZE_CD = 2.5, SKU_PROD_ID = '' WHERE GEO_ID = "
                         "'STORE_001' AND DELIVERY_ID = 1 AND SRC_SIZE_CD = 3 AND PROD_ID = 'TEE_CREW';",
         nullptr, 1012, {347, 687, 432}},
        {"contrib_4.9999999", "p", "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (12, 0, 4.9999999, 0.5);", "", 4,
         {347}},
        // A hair from whole is the key.
        {"attr_near_whole", "", "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = 0.1*3/0.3*2 WHERE PROD_HIER_SK = 1011 "
                                "AND PROD_ATTR_SK = 2;",
         "", 0, {}},
        {"size_near_whole", "", "UPDATE REQ_STORE_SIZE_NEED SET SRC_SIZE_CD = 0.1*3/0.3*2 WHERE SRC_SIZE_CD = 2;", "",
         0, {}},
        // A key the table looks up: its message for a key that names nothing.
        {"delivery_id_1.5", "", "UPDATE REQ_PROD_GEO SET DELIVERY_ID = 1.5 WHERE rowid = 1;", nullptr, 1012,
         {347, 419}},
        {"profile_id_12.5", "p", "UPDATE PROFILE SET PROFILE_ID = 12.5 WHERE PROFILE_ID = 12;", nullptr, 1012,
         {347, 372}},
        {"translation_2.5", "", "UPDATE T_SIZE_TRANSLATION SET STD_SIZE_CD = 2.5 WHERE SRC_SIZE_CD = 2;", nullptr,
         1012, {347, 687, 432}},
        // Where -1 names something, a fraction toward it does not: profile
        // -1.5 is not profile -1, and the lookup chooses as without the row.
        {"chosen_profile_-1.5", "p", vneck_profile("-1.5"), "", 4, {347}},
        // Group -1.5 is not the packs without a group: DC_EAST's opening
        // costs stay the defaults.
        {"pack_group_-1.5", "", no_costs_2 + "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (-1.5, 50, 100, 5);",
         no_costs_2.c_str(), 4, {347}},
        // A pack type that names none is refused as one not above 0 is.
        {"pack_type_1.5", "", "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 200, 1.5, -1, 30);", "", 4, {347, 596}},
        // A key beyond the range of its column (32 bits, 64 for a size
        // code) names nothing just as a fraction does, and is named (349):
        // the planner's chosen profile is not dropped without a word.
        {"chosen_profile_3e9", "p",
         "UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES (1, 100, 'TEE_CREW', "
         "200, 'STORE_001', 3e9, 1, 0, '', 0, -1, -1);",
         "UPDATE REQUEST SET REQUEST_TYPE = 'PLK';", 4, {349}},
        {"category_3e9", "p", "UPDATE PROFILE SET STORE_CATEGORY_ID = 3e9 WHERE PROFILE_ID = 11;", "", 4, {349}},
        {"cluster_3e9", "p",
         "UPDATE PROFILE_CLUSTER SET CLUSTER_ID = 3e9 WHERE PROFILE_ID = 11 AND GEO_HIER_SK = 200;",
         "DELETE FROM PROFILE_CLUSTER WHERE PROFILE_ID = 11 AND GEO_HIER_SK = 200;", 4, {349}},
        {"delivery_id_3e9", "", "UPDATE REQ_PROD_GEO SET DELIVERY_ID = 3e9 WHERE rowid = 1;", nullptr, 1012,
         {349, 419}},
        {"delivery_id_-1e300", "", "UPDATE REQ_PROD_GEO SET DELIVERY_ID = -1e300 WHERE rowid = 1;", nullptr, 1012,
         {349, 419}},
        {"size_1e19", "", "UPDATE REQ_STORE_SIZE_NEED SET SRC_SIZE_CD = 1e19, SKU_PROD_ID = '' WHERE GEO_ID = "
                          "'STORE_001' AND DELIVERY_ID = 1 AND SRC_SIZE_CD = 3 AND PROD_ID = 'TEE_CREW';",
         nullptr, 1012, {349, 687, 432}},
        {"attr_3e9", "", "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = 3e9 WHERE PROD_HIER_SK = 1011 "
                         "AND PROD_ATTR_SK = 2;",
         "", 4, {349}},
    };
    const std::vector<int> watched = {347, 349, 359, 366, 368, 372, 376, 419, 432, 453, 458, 596, 612, 686, 687};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_case(std::string("key_") + c.name, example_with(c.extras) + c.typed);
        EXPECT_EQ(typed.result.rc, c.rc) << typed.result.joined();
        EXPECT_EQ(first_messages(typed.lib, watched), c.messages) << typed.result.joined();
        EXPECT_EQ(typed.result.live_pools, 0u);
        if (!c.as) continue;
        LibraryRun as = run_case(std::string("key_as_") + c.name, example_with(c.extras) + c.as);
        ASSERT_LT(as.result.rc, 1000) << as.result.joined();
        EXPECT_EQ(plan_rows(typed.lib), plan_rows(as.lib));
        EXPECT_GT(plan_rows(typed.lib).size(), 12u);
    }
}

// Text typed into a number column is named with its table, column and row
// (358) and then read as a value that is not valid there: the column's own
// message and handling follow where it has them (a store limit is treated
// as not given with 161, a minimum stops the run with 179, a code falls
// back to 0 with 171), and elsewhere the handling of a missing value.
TEST(NumbersRun, TextWhereANumberBelongsIsNamedAndTakenAsNotValid)
{
    run_cases(
        {
            {"order_max_text", "", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = '24 units' WHERE rowid = 1;", 4,
             {358, 161}, "STORE_ORDER_MAX"},
            {"order_min_text", "", "UPDATE REQ_PROD_GEO SET STORE_ORDER_MIN = '100 units' WHERE rowid = 1;", 4,
             {358, 161}, "STORE_ORDER_MIN"},
            {"request_id_text", "", "UPDATE REQUEST SET REQUEST_ID = 'R1001';", 4, {358, 363}, "REQUEST_ID"},
            {"request_id_missing", "", "UPDATE REQUEST SET REQUEST_ID = NULL;", 4, {363}, "REQUEST_ID"},
            {"delivery_date_text", "", "UPDATE REQ_DELIVERY SET DELIVERY_DT = 'soon' WHERE DELIVERY_ID = 1;", 4, {358},
             "DELIVERY_DT"},
            {"max_time_text", "", "UPDATE GLOBAL_SETTING SET SPEC_VALUE = 'sixty' WHERE SPEC_NM = 'MAX_TIME_OPTIMIZE';",
             4, {364}, "MAX_TIME_OPTIMIZE"},
            {"opening_cost_text", "", "UPDATE REQ_PACK_GEO_COST SET OPENING_COST = '$25' WHERE rowid = 1;", 4,
             {358, 164, 498}, "OPENING_COST"},
            {"sku_min_text", "", "INSERT INTO REQ_SKU_STORE_MIN VALUES (1, 'TEE_CREW_M', 'STORE_001', '5 units');",
             1012, {358, 179}, "ORDER_MIN"},
            {"summary_need_text", "p", "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 'many' WHERE rowid = 1;",
             1012, {358, 167}, "STORE_SUMMARY_NEED_QTY"},
            {"size_need_text", "", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 'ten' WHERE rowid = 1;", 1012,
             {358, 470}, "SIZE_NEED_QTY"},
            {"key_text", "", "UPDATE REQ_PROD_GEO SET DELIVERY_ID = 'one' WHERE rowid = 1;", 1012, {358, 419},
             "DELIVERY_ID"},
            // One column of each further reader with a rule of its own.
            {"factor_text", "", "UPDATE REQUEST SET MISMATCH_PENALTY_FACTOR = 'one';", 4, {358, 160},
             "MISMATCH_PENALTY_FACTOR"},
            {"flag_text", "", "UPDATE REQUEST SET ADJUST_ORDER_QTY_MAX_FLG = 'yes';", 4, {358, 171},
             "ADJUST_ORDER_QTY_MAX_FLG"},
            {"prepack_flag_text", "", "UPDATE REQ_DELIVERY SET PREPACK_ELIGIBILITY_CHECK_FLG = 'y';", 4, {358, 171},
             "PREPACK_ELIGIBILITY_CHECK_FLG"},
            {"pack_type_min_text", "", "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 200, 1, 'two', -1);", 1012,
             {358, 178}, "PACK_TYPE_MIN"},
            {"units_text", "", "UPDATE REQ_PACK SET NUM_OF_UNITS = 'two' WHERE rowid = 1;", 1012, {358, 444, 441},
             "NUM_OF_UNITS"},
            {"breakpoint_text", "", "INSERT INTO REQ_PROD_GEO_COST_RATE VALUES (1, 1003, 200, 'half', 0.5, 1);", 1012,
             {358, 177}, "FROM_MISMATCH_PCT"},
            {"default_breakpoint_text", "",
             "INSERT INTO ZANDREL_PROD_GEO_COST_RATE VALUES (1, 1003, 200, 'half', 0.5, 1);", 1012, {358, 180},
             "FROM_MISMATCH_PCT"},
            {"rec_max_text", "r", "UPDATE REQ_PACKREC_SETTING SET NUM_PACK_REC_MAX = 'two';", 1012, {358, 168},
             "NUM_PACK_REC_MAX"},
            {"rec_flag_text", "r", "UPDATE REQ_PACKREC_SETTING SET USE_SHARED_PACK_CONFIGS = 'no';", 4, {358, 172},
             "USE_SHARED_PACK_CONFIGS"},
            {"rec_cost_text", "r", "UPDATE REQ_PACKREC_GEO_COST SET INNER_HANDLE_COST = 'cheap' WHERE rowid = 1;", 4,
             {358, 161}, "INNER_HANDLE_COST"},
            {"classified_text", "p", "UPDATE PROFILE_CLUSTER SET CLASSIFIED_FLG = 'yes' WHERE rowid = 1;", 4,
             {358, 171}, "CLASSIFIED_FLG"},
            {"round_type_text", "p", "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 'up';", 4, {358, 171},
             "ROUND_TYPE"},
        },
        kWatched);
}

// What the handling leaves: the store limit typed as text is not applied
// (the style plans as without a maximum, where 24 would cut it to 24), and a
// run without a usable request id carries -1 in its results and names its
// recommended packs after it.
TEST(NumbersRun, WhatTheHandlingOfTextLeavesInThePlan)
{
    const std::string planned = "SELECT CAST(SUM(NUM_PLANNED_ORDER) AS INTEGER) FROM RES_PROD_GEO_SIZE_QTY "
                                "WHERE DELIVERY_ID = 1 AND PROD_ID = 'TEE_CREW' AND GEO_ID = 'STORE_001'";
    struct Limit {
        const char *name;
        const char *value;
        int units;
    } limits[] = {{"max_none", "-1", 46}, {"max_text", "'24 units'", 46}, {"max_24", "24", 24}};
    for (const Limit &l : limits) {
        SCOPED_TRACE(l.name);
        LibraryRun run =
            run_case(l.name, example_sql() + "UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = " + l.value +
                                 " WHERE rowid = 1;");
        EXPECT_EQ(number_of(run.lib, planned), l.units);
    }

    // A fractional id is its whole part; one beyond the range is none, and
    // the message says why.
    LibraryRun fraction = run_case("id_fraction", example_sql() + "UPDATE REQUEST SET REQUEST_ID = 1001.5;");
    EXPECT_EQ(query(fraction.lib, "SELECT DISTINCT CAST(REQUEST_ID AS INTEGER) FROM RES_PROD_GEO_SIZE_QTY"),
              Rows{"1001"});
    LibraryRun beyond = run_case("id_beyond", example_sql() + "UPDATE REQUEST SET REQUEST_ID = 1e15;");
    EXPECT_EQ(query(beyond.lib, "SELECT DISTINCT CAST(REQUEST_ID AS INTEGER) FROM RES_PROD_GEO_SIZE_QTY"),
              Rows{"-1"});
    EXPECT_EQ(query(beyond.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 363"),
              Rows{"REQUEST_ID in table REQUEST is 1e+15; a request id is a whole number from -2147483648 to "
                   "2147483647, so the run goes on with request id -1, which every result row carries and "
                   "recommended packs are named after."});

    LibraryRun rec = run_case("rec_no_id", example_with("r") + "UPDATE REQUEST SET REQUEST_ID = 'R1001';");
    EXPECT_EQ(rec.result.rc, 4) << rec.result.joined();
    EXPECT_EQ(query(rec.lib, "SELECT DISTINCT CAST(REQUEST_ID AS INTEGER) FROM RES_PACK_TOTAL"), Rows{"-1"});
    EXPECT_GT(number_of(rec.lib, "SELECT COUNT(*) FROM RES_PACK WHERE PACK_ID LIKE 'PR-1\\_%' ESCAPE '\\'"), 0);
}
