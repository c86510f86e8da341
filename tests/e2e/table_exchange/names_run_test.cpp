// An attribute is reached by its name, and any number may be an
// attribute's key in ATTRIBUTE_KEYS, 0 and -1 among them (a warehouse's
// "unknown" member). A name the table lacks, an empty one or an option left
// unset names no attribute; an attribute keyed 0, -1 or -2147483648 plans
// as one keyed 9999. The same holds for the keys a setting names and the
// key the run makes for a virtual SKU: every 32-bit value is a key like
// any other. And a message shows a cell as the reader found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

bool has(const Rows &numbers, int n) { return std::find(numbers.begin(), numbers.end(), std::to_string(n)) != numbers.end(); }

struct Case {
    const char *name;
    std::function<std::string(const std::string &)> keyed;  // the library with the record keyed K
    int rc;                                                   // the return code keyed 9999
    std::vector<int> messages;                                // messages the run gives keyed 9999
    std::vector<int> absent;                                  // messages it does not give
};

// Each case keyed -1, 0 and -2147483648 runs as keyed 9999: the same return
// code, messages and plan, and the plan the case expects of 9999.
void check_cases(const std::vector<Case> &cases, const std::vector<long long> &keys)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun far = run_library_file(std::string("names_") + c.name + "_far", "names", c.keyed("9999"));
        const Rows far_numbers = res_message_numbers(far.lib);
        EXPECT_EQ(far.result.rc, c.rc) << far.result.joined();
        for (int n : c.messages) EXPECT_TRUE(has(far_numbers, n)) << n << "\n" << far.result.joined();
        for (int n : c.absent) EXPECT_FALSE(has(far_numbers, n)) << n << "\n" << far.result.joined();
        for (long long key : keys) {
            SCOPED_TRACE("keyed " + std::to_string(key));
            LibraryRun run =
                run_library_file(std::string("names_") + c.name, "names", c.keyed(std::to_string(key)));
            EXPECT_EQ(run.result.rc, far.result.rc) << run.result.joined();
            EXPECT_EQ(res_message_numbers(run.lib), far_numbers) << run.result.joined();
            EXPECT_EQ(plan_rows(run.lib), plan_rows(far.lib));
            EXPECT_EQ(run.result.live_pools, 0u);
        }
    }
}

std::string with_examples(const std::string &extras)
{
    std::string sql = example_sql();
    if (extras.find('p') != std::string::npos) sql += source_text("examples/example_profiles.sql");
    if (extras.find('r') != std::string::npos) sql += source_text("examples/example_rec.sql");
    return sql;
}

// COLOR, keyed K, with a value for each of the example's nine SKUs and
// its two styles.
std::string colors(const std::string &k)
{
    return "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_NM = 'COLOR';"
           "INSERT INTO PRODUCT_ATTRIBUTES VALUES (1001, " + k + ", 'RED', 0), (1002, " + k + ", 'RED', 0),"
           " (1003, " + k + ", 'RED', 0), (1004, " + k + ", 'BLUE', 0), (1005, " + k + ", 'BLUE', 0),"
           " (1011, " + k + ", 'RED', 0), (1012, " + k + ", 'RED', 0), (1013, " + k + ", 'BLUE', 0),"
           " (1014, " + k + ", 'BLUE', 0), (100, " + k + ", 'RED', 0), (101, " + k + ", 'BLUE', 0);";
}

// The size attribute SIZE_CD keyed K (its table and its values).
std::string size_keyed(const std::string &k)
{
    return "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_NM = 'SIZE_CD';"
           "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = " + k + " WHERE PROD_ATTR_SK = 1;";
}

std::string vendor_keyed(const std::string &k)
{
    return "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_NM = 'VENDOR';"
           "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = " + k + " WHERE PROD_ATTR_SK = 2;";
}

// The lookup example asking for the colour of each style by name: TEE_CREW
// red, TEE_VNECK blue, and the profiles 11 and 10 of those colours.
std::string colour_asked(const std::string &k)
{
    return with_examples("p") + colors(k) + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;"
           "INSERT INTO REQ_PROD_ATTR VALUES ('TEE_CREW', 'COLOR', 'RED', 1), ('TEE_VNECK', 'COLOR', 'BLUE', 1);"
           "INSERT INTO PROFILE_ATTR VALUES (11, " + k + ", 'RED', 1), (10, " + k + ", 'BLUE', 1);";
}

}  // namespace

TEST(NamesRun, AnAttributeKeyedAsAStandInIsReachedByItsName)
{
    check_cases(
        {
            // The recommendation splits each style's SKUs by colour.
            {"subset", [](const std::string &k) {
                 return with_examples("r") + colors(k) + "UPDATE REQ_PACKREC_SETTING SET SUBSETTING_ATTR_NM = 'COLOR';";
             },
             0, {}, {668, 682, 483}},
            // The size attribute is found by its name, however it is keyed.
            {"size", [](const std::string &k) { return example_sql() + size_keyed(k); }, 0, {}, {432}},
            {"vendor", [](const std::string &k) { return example_sql() + vendor_keyed(k); }, 0, {}, {}},
            // A style asks for its colour by name (REQ_PROD_ATTR).
            {"asked", colour_asked, 0, {}, {489}},
            // PROFILE_RELEVANT_ATTR names the attribute by its key; 0 names
            // one where ATTRIBUTE_KEYS defines it.
            {"relevant", [](const std::string &k) {
                 return with_examples("p") + colors(k) + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;"
                        "INSERT INTO PROFILE_RELEVANT_ATTR VALUES (100, " + k + ", 1), (101, " + k + ", 1);"
                        "INSERT INTO PROFILE_ATTR VALUES (11, " + k + ", 'RED', 1), (12, " + k + ", 'BLUE', 1);";
             },
             0, {}, {}},
        },
        {-1, 0, INT_MIN});
}

// A name ATTRIBUTE_KEYS lacks, an empty one or an option left unset names
// no attribute, not one keyed 0 or -1.
TEST(NamesRun, ANameTheTableLacksNamesNoAttributeWhateverTheKeys)
{
    check_cases(
        {
            // Misspelt: no SKU has a size, and each need meets 432.
            {"size_misspelt", [](const std::string &k) {
                 return example_sql() + size_keyed(k) +
                        "UPDATE GLOBAL_SETTING SET SPEC_VALUE = 'SIZE' WHERE SPEC_NM = 'SRC_SIZE_CD_ATTR';";
             },
             1012, {432}, {}},
            // The vendor attribute misspelt or not set: vendor values are
            // product attributes like any other.
            {"vendor_misspelt", [](const std::string &k) {
                 return example_sql() + vendor_keyed(k) +
                        "UPDATE GLOBAL_SETTING SET SPEC_VALUE = 'MAKER' WHERE SPEC_NM = 'VENDOR_ATTR';";
             },
             0, {}, {}},
            {"vendor_unset", [](const std::string &k) {
                 return example_sql() + vendor_keyed(k) + "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = 'VENDOR_ATTR';";
             },
             4, {160}, {}},
            {"subset_unknown", [](const std::string &k) {
                 return with_examples("r") + colors(k) + "UPDATE REQ_PACKREC_SETTING SET SUBSETTING_ATTR_NM = 'COLOUR';";
             },
             4, {668}, {}},
            {"asked_unknown", [](const std::string &k) {
                 return replaced(colour_asked(k), "'COLOR', 'RED'", "'COLOUR', 'RED'");
             },
             4, {489}, {}},
            {"asked_empty", [](const std::string &k) {
                 return replaced(colour_asked(k), "'COLOR', 'RED'", "'', 'RED'");
             },
             4, {489}, {}},
        },
        {-1, 0, INT_MIN});
}

// A setting names a record by any 32-bit key, and the key the run makes for
// a virtual SKU is one no product holds, whatever keys the products hold.
TEST(NamesRun, EveryThirtyTwoBitKeyIsAKeyLikeAnyOther)
{
    check_cases(
        {
            {"low_level", [](const std::string &k) {
                 return example_sql() + "UPDATE DATA_LVL SET DATA_LVL_ID = " + k + ";"
                        "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '" + k + "' WHERE SPEC_NM = 'GEO_PROD_LOW_DATA_LVL_SIZE';";
             },
             0, {}, {166}},
            // TEE_CREW's sizes 3 and 4 from a second vendor make virtual
            // SKUs; a product nobody plans holds the key.
            {"virtual", [](const std::string &k) {
                 return example_sql() +
                        "INSERT INTO T_PRODUCT_DM VALUES (1006, 'TEE_CREW_M_B', 4), (1007, 'TEE_CREW_L_B', 4),"
                        " (" + k + ", 'UNKNOWN', 2);"
                        "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (1006, 100, 4, 3), (1006, 10, 4, 2), (1006, 1, 4, 1),"
                        " (1007, 100, 4, 3), (1007, 10, 4, 2), (1007, 1, 4, 1);"
                        "INSERT INTO PRODUCT_ATTRIBUTES VALUES (1006, 1, '3', 1), (1006, 2, 'VENDOR_B', 0),"
                        " (1007, 1, '4', 1), (1007, 2, 'VENDOR_B', 0);";
             },
             0, {}, {357}},
        },
        {INT_MIN, INT_MAX});
}

// A cell read once as text is shown as text: reading it again for a
// message finds what the reader found, not a number SQLite made of it.
TEST(NamesRun, AMessageShowsTheCellAsTheReaderFoundIt)
{
    LibraryRun run = run_library_file(
        "names_blob", "names",
        example_sql() + "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (X'31', 1001, 200, 50, 50), (X'32', 1001, 201, 50, 50);");
    EXPECT_EQ(run.result.rc, 1012) << run.result.joined();
    EXPECT_EQ(query(run.lib, "SELECT substr(MESSAGE_TEXT, 1, 66) FROM RES_MESSAGE WHERE MESSAGE_SK = 419 ORDER BY rowid"),
              (Rows{"Delivery \"1\" in table REQ_PROD_GEO_MISMATCH is not in REQ_DELIVERY",
                    "Delivery \"2\" in table REQ_PROD_GEO_MISMATCH is not in REQ_DELIVERY"}));
    EXPECT_EQ(query(run.lib, "SELECT count(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 358"), Rows{"1"});
}

namespace {

// Names longer than the 41 bytes an attribute name or value keeps: two that
// agree in those bytes and differ after them, and the bytes they agree in.
const std::string kLong43 = "SIZE_CODE_AS_THE_VENDOR_PRINTS_IT_ON_LABELS";
const std::string kLong45 = "SIZE_CODE_AS_THE_VENDOR_PRINTS_IT_ON_LABELS_2";
const std::string kCut41 = "SIZE_CODE_AS_THE_VENDOR_PRINTS_IT_ON_LABE";

std::string sized(const std::string &in_table, const std::string &in_setting)
{
    return example_sql() + "UPDATE ATTRIBUTE_KEYS SET ATTR_NM = '" + in_table + "' WHERE ATTR_NM = 'SIZE_CD';" +
           "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '" + in_setting + "' WHERE SPEC_NM = 'SRC_SIZE_CD_ATTR';";
}

std::string vendored(const std::string &in_table, const std::string &in_setting)
{
    return example_sql() + "UPDATE ATTRIBUTE_KEYS SET ATTR_NM = '" + in_table + "' WHERE ATTR_NM = 'VENDOR';" +
           "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '" + in_setting + "' WHERE SPEC_NM = 'VENDOR_ATTR';";
}

std::string subset(const std::string &in_table, const std::string &in_setting)
{
    return with_examples("r") + colors("3") + "UPDATE ATTRIBUTE_KEYS SET ATTR_NM = '" + in_table +
           "' WHERE ATTR_NM = 'COLOR';" + "UPDATE REQ_PACKREC_SETTING SET SUBSETTING_ATTR_NM = '" + in_setting + "';";
}

// The colour asked by name, its values given in each table as `red`.
std::string asked(const std::string &name, const std::string &attributes, const std::string &asked_red,
                  const std::string &profile_red)
{
    std::string sql = with_examples("p") + colors("3") + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;" +
                      "UPDATE ATTRIBUTE_KEYS SET ATTR_NM = '" + name + "' WHERE ATTR_NM = 'COLOR';" +
                      "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_VALUE = '" + attributes +
                      "' WHERE PROD_ATTR_VALUE = 'RED';" +
                      "INSERT INTO REQ_PROD_ATTR VALUES ('TEE_CREW', '" + name + "', '" + asked_red +
                      "', 1), ('TEE_VNECK', '" + name + "', 'BLUE', 1);" +
                      "INSERT INTO PROFILE_ATTR VALUES (11, 3, '" + profile_red + "', 1), (10, 3, 'BLUE', 1);";
    return sql;
}

std::string with_nul(const std::string &text) { return "' || '" + text + "' || char(0) || 'X' || '"; }

}  // namespace

// An attribute name or value and a store category name keep their first 41
// bytes wherever they are read, a setting that names an attribute too: a
// name too long for the table is still the setting's, and its start alone,
// which no row holds, reaches it only with a word. Each cut is named (332)
// with its column, and the run plans as the library holding the cut names.
// A setting's name or a request type longer than any names none.
TEST(NamesRun, ANameCutOnReadingIsComparedAlikeAndNamed)
{
    struct Case {
        const char *name;
        std::string typed;
        std::string as;  // the library it plans as, without 332
        int cuts;        // 332s the typed library gives
        int rc;          // the typed library's
    };
    const std::string blanks(30, ' ');
    const Case cases[] = {
        // The size attribute: refused whole (432 for each need) before.
        {"size_both_long", sized(kLong43, kLong43), sized(kCut41, kCut41), 2, 4},
        {"size_setting_cut", sized(kLong43, kCut41), sized(kCut41, kCut41), 1, 4},
        {"size_setting_longer", sized(kLong43, kLong45), sized(kCut41, kCut41), 2, 4},
        {"size_nul", sized(with_nul("SIZE_CD"), "SIZE_CD"), sized("SIZE_CD", "SIZE_CD"), 1, 4},
        {"vendor_long", vendored(kLong45, kLong43), vendored(kCut41, kCut41), 2, 4},
        {"subset_long", subset(kLong43, kLong45), subset(kCut41, kCut41), 2, 4},
        {"asked_long", asked(kLong45, kLong43, kLong45, kLong43), asked(kCut41, kCut41, kCut41, kCut41), 5, 4},
        // Near misses: 41 bytes, or blanks after them, are no cut.
        {"size_41", sized(kCut41, kCut41 + "   "), sized(kCut41, kCut41), 0, 0},
        // A setting's name read cut names no setting, and is named: its
        // start may be a setting's whole name.
        {"setting_name_cut",
         example_sql() + "UPDATE GLOBAL_SETTING SET SPEC_NM = 'VENDOR_ATTR" + blanks + "X' WHERE SPEC_NM = 'VENDOR_ATTR';",
         example_sql() + "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = 'VENDOR_ATTR';", 1, 4},
        {"setting_name_nul",
         example_sql() + "UPDATE GLOBAL_SETTING SET SPEC_NM = 'VENDOR_ATTR' || char(0) WHERE SPEC_NM = 'VENDOR_ATTR';",
         example_sql() + "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = 'VENDOR_ATTR';", 1, 4},
        {"setting_name_long",
         example_sql() + "INSERT INTO GLOBAL_SETTING VALUES ('HANDLING_COST_FACTOR_OF_THE_WAREHOUSE', '1');",
         example_sql(), 1, 4},
        // Near misses: blanks after a setting's name are no more of it, and
        // an unknown name that fits is ignored without a word.
        {"setting_name_blanks",
         example_sql() + "UPDATE GLOBAL_SETTING SET SPEC_NM = 'VENDOR_ATTR" + blanks + "' WHERE SPEC_NM = 'VENDOR_ATTR';",
         example_sql(), 0, 0},
        {"setting_name_33", example_sql() + "INSERT INTO GLOBAL_SETTING VALUES ('" + std::string(33, 'X') + "', '1');",
         example_sql(), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun typed = run_library_file(std::string("cut_") + c.name, "names", c.typed);
        LibraryRun as = run_library_file(std::string("cut_as_") + c.name, "names", c.as);
        EXPECT_EQ(typed.result.rc, c.rc) << typed.result.joined();
        EXPECT_LT(as.result.rc, 1000) << as.result.joined();
        const std::string others = "SELECT MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK <> 332 "
                                   "ORDER BY rowid";
        EXPECT_EQ(query(typed.lib, others), query(as.lib, others));
        EXPECT_EQ(query(typed.lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 332"),
                  Rows{std::to_string(c.cuts)});
        EXPECT_EQ(query(as.lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 332"), Rows{"0"});
        EXPECT_EQ(plan_rows(typed.lib), plan_rows(as.lib));
        EXPECT_GT(plan_rows(typed.lib).size(), 12u);
    }
    // What the planner reads: the whole text, the text kept, the width.
    LibraryRun run = run_library_file("cut_text", "names", sized(kLong45, kCut41));
    EXPECT_EQ(query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 332"),
              Rows{"ATTR_NM in table ATTRIBUTE_KEYS holds " + kLong45 + " in row 1, which is read as " + kCut41 +
                   ", its first 41 bytes at most and nothing from a NUL byte on: attribute names and values and store "
                   "category names are read so in every table and setting alike, so texts that agree in those bytes "
                   "name one attribute, value or category."});
    LibraryRun setting = run_library_file(
        "cut_setting_text", "names",
        example_sql() + "UPDATE GLOBAL_SETTING SET SPEC_NM = 'VENDOR_ATTR" + blanks + "X' WHERE SPEC_NM = 'VENDOR_ATTR';");
    EXPECT_EQ(query(setting.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 332"),
              Rows{"SPEC_NM in table GLOBAL_SETTING holds VENDOR_ATTR" + blanks + "X in row 5, which is read as "
                   "VENDOR_ATTR, its first 33 bytes at most and nothing from a NUL byte on: a setting's name read cut "
                   "names no setting, so the row is not used."});
    // A request type read cut is no type: 'OPT' and blanks before the rest.
    LibraryRun type = run_library_file("cut_type", "names", example_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'OPT" +
                                                                 blanks + "X';");
    EXPECT_EQ(type.result.rc, 1012) << type.result.joined();
    EXPECT_EQ(query(type.lib, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE WHERE MESSAGE_SK = 301"), Rows{"301"});
    // A type read cut that kept nothing shows so, as every message shows an
    // empty text.
    for (const std::string &typed : {std::string("'      OPT'"), std::string("char(0) || 'OPT'")}) {
        SCOPED_TRACE(typed);
        LibraryRun empty = run_library_file("cut_type_empty", "names",
                                            example_sql() + "UPDATE REQUEST SET REQUEST_TYPE = " + typed + ";");
        EXPECT_EQ(query(empty.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 301"),
                  Rows{"Request 1001 has the unknown request type (empty)... (valid types: PSS, PLK, LKD, LDO, OPT, "
                       "LDRO, RECO, REC, LDR); the run stops."});
    }
}
