// The option tables and their validation, and the REQUEST row rules, in
// process against small libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_loader_fixture.h"

using zdl::test::Loader;

namespace {

std::vector<int> V(std::initializer_list<int> v) { return v; }

// The settings validation insists on, so that a case shows only its own messages.
const char *kRequired =
    "INSERT INTO GLOBAL_SETTING VALUES ('GEO_PROD_LOW_DATA_LVL_SIZE','1'),('SIZE_TRANSLATION_PROD_LVL','2'),"
    "('ALLOCATION_PROD_LVL','3'),('SRC_SIZE_CD_ATTR','SIZE_CD'),('VENDOR_ATTR','VENDOR'),"
    "('ENFORCE_TOTAL_QTY_METHOD','0'),('MISMATCH_RATE_DEFAULT','1'),('ALLOW_MULTI_STYLE_PACK_REC','0');"
    "INSERT INTO DATA_LVL VALUES (1, 4, 3);";

// A fresh options record read from GLOBAL_SETTING and DATA_LVL, then validated.
struct Settings {
    explicit Settings(const std::string &name, const std::string &sql) : t(name, sql)
    {
        options *fresh = options_new(t.r, t.r->pool);
        t.r->options = fresh;
        o = fresh;
        io_table_info info;
        io_import_table(o, t.wm, init_imp_global_setting(&info), nullptr);
        io_import_table(o, t.wm, init_imp_data_lvl(&info), nullptr);
    }
    Loader t;
    options *o;
};

}  // namespace

TEST(DataLoaderOptions, GlobalSettingsAreReadThenValidated)
{
    struct Case {
        const char *name;
        std::string rows;  // further GLOBAL_SETTING rows
        std::vector<int> messages;
        const char *text;  // in the first message's text, when given
        double (*field)(const options *);
        double want;
    };
    auto threshold = [](const options *o) { return o->include_sku_threshold; };
    auto configs = [](const options *o) { return double(o->allow_additional_configs); };
    auto pack_rec = [](const options *o) { return double(o->enforce_constraints_in_pack_rec); };
    auto min_sku = [](const options *o) { return double(o->force_min_sku_store_packs); };
    auto unrequested = [](const options *o) { return double(o->allow_unrequested_skus); };
    auto max_time = [](const options *o) { return o->max_time_optimize; };
    auto sku_level = [](const options *o) { return double(o->sku_level); };
    auto max_msgs = [](const options *o) { return double(o->max_msgs); };
    auto store_cat = [](const options *o) { return double(o->allow_store_cat); };
    auto default_cat = [](const options *o) { return double(o->default_store_cat); };
    auto gap = [](const options *o) { return o->rel_obj_gap; };
    auto style_level = [](const options *o) { return double(o->style_level); };
    const Case cases[] = {
        {"threshold above 1", "('PACK_INCLUDE_SKU_THRESHOLD','1.5')", {160}, "PACK_INCLUDE_SKU_THRESHOLD", threshold, -1.0},
        {"threshold -1", "('PACK_INCLUDE_SKU_THRESHOLD','-1')", {}, nullptr, threshold, -1.0},
        {"threshold 0.4", "('PACK_INCLUDE_SKU_THRESHOLD','0.4')", {}, nullptr, threshold, 0.4},
        {"configs absent", "", {}, nullptr, configs, 0},
        {"configs 5", "('ALLOW_ADDITIONAL_CONFIGS','5')", {160}, "ALLOW_ADDITIONAL_CONFIGS", configs, 0},
        // The message names the value 1 while 0 is stored.
        {"pack rec constraints 7", "('ENFORCE_CONSTRAINTS_IN_PACK_REC','7')", {171}, "setting 1 is used", pack_rec, 0},
        // The message names the value 0 while 1 is stored.
        {"min SKU store packs 7", "('FORCE_MIN_SKU_STORE_PACK','7')", {171}, "value 0 is used", min_sku, 1},
        {"no units for zero need", "('ALLOW_UNITS_FOR_ZERO_NEED','0'),('ALLOW_UNREQUESTED_SKUS','1')", {}, nullptr,
         unrequested, 0},
        // The first usable row applies, and the later one is said to be
        // passed over (366); a key in any case is recognised.
        {"two time rows", "('max_time_optimize','12'),('MAX_TIME_OPTIMIZE','40')", {366},
         "SPEC_NM MAX_TIME_OPTIMIZE in more than one row", max_time, 12.0},
        // Rows are compared by the value they set, not by its text.
        {"one time in two texts", "('MAX_TIME_OPTIMIZE','12'),('MAX_TIME_OPTIMIZE','1.2e1')", {}, nullptr, max_time,
         12.0},
        {"one gap in two texts", "('MAX_OPT_GAP','.02'),('MAX_OPT_GAP','0.02')", {}, nullptr, gap, 0.02},
        // A value a computation left a hair from another is that value.
        {"one gap a hair apart", "('MAX_OPT_GAP','0.02'),('MAX_OPT_GAP','0.020000000000000004')", {}, nullptr, gap,
         0.020000000000000004},
        {"two gaps", "('MAX_OPT_GAP','.02'),('MAX_OPT_GAP','0.03')", {368}, "SPEC_NM MAX_OPT_GAP in more than one row",
         gap, 0.03},
        {"one level in two texts", "('ALLOCATION_PROD_LVL','3'),('ALLOCATION_PROD_LVL','+3')", {}, nullptr, style_level,
         3},
        // A value that is no number is named (364) and left out as the table says.
        {"unusable time row", "('MAX_TIME_OPTIMIZE','soon'),('MAX_TIME_OPTIMIZE','40')", {364},
         "MAX_TIME_OPTIMIZE in table GLOBAL_SETTING is \"soon\" in row", max_time, 40.0},
        {"time in words", "('MAX_TIME_OPTIMIZE','sixty')", {364}, "\"sixty\"", max_time, 30.0},
        {"empty time", "('MAX_TIME_OPTIMIZE','')", {}, nullptr, max_time, 30.0},
        {"no time", "", {}, nullptr, max_time, 30.0},
        // An unconvertible integer keeps what the earlier row gave, so DATA_LVL still matches.
        {"unconvertible low data level", "('GEO_PROD_LOW_DATA_LVL_SIZE','x')", {364}, "GEO_PROD_LOW_DATA_LVL_SIZE",
         sku_level, 4},
        {"fractional low data level", "('GEO_PROD_LOW_DATA_LVL_SIZE','1.5')", {364}, "\"1.5\"", sku_level, 4},
        // A number a hair from whole, as a spreadsheet computes it, is that
        // whole number, without a word; so is a whole number written as one.
        {"messages a hair above 30", "('NUM_OF_MESSAGES_PER_TYPE','30.000000000000004')", {}, nullptr, max_msgs, 30},
        {"store categories a hair below 1", "('ALLOW_STORE_CATEGORY','0.9999999999999999')", {}, nullptr, store_cat, 1},
        {"category a hair below -1", "('DEFAULT_STORE_CATEGORY','-1.0000000000000002')", {}, nullptr, default_cat, -1},
        {"messages as 3e1", "('NUM_OF_MESSAGES_PER_TYPE','3e1')", {}, nullptr, max_msgs, 30},
        // A true fraction converts to no integer: the setting keeps its value.
        {"fractional store categories", "('ALLOW_STORE_CATEGORY','0.5')", {364}, "\"0.5\"", store_cat, 0},
        {"fractional messages", "('NUM_OF_MESSAGES_PER_TYPE','30.5')", {364}, "\"30.5\"", max_msgs, 20},
        // A limit below 0 becomes 20 at validation, and until then the
        // messages of the rows after it count against 20 too: none is
        // dropped unheard. A limit of 0 acts from its row.
        {"messages -1, a refused row after it", "('NUM_OF_MESSAGES_PER_TYPE','-1'),('MAX_OPT_GAP','abc')", {364},
         "MAX_OPT_GAP", max_msgs, 20},
        {"messages -7, a repeat after it",
         "('NUM_OF_MESSAGES_PER_TYPE','-7'),('MAX_OPT_GAP','.02'),('MAX_OPT_GAP','.03')", {368}, "MAX_OPT_GAP",
         max_msgs, 20},
        {"messages 0, a refused row after it", "('NUM_OF_MESSAGES_PER_TYPE','0'),('MAX_OPT_GAP','abc')", {492},
         "364", max_msgs, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string sql = kRequired;
        if (!c.rows.empty()) sql += "INSERT INTO GLOBAL_SETTING VALUES " + c.rows + ";";
        Settings s("opt_validate", sql);
        validate_options(s.o);
        EXPECT_EQ(s.t.messages(), c.messages);
        if (c.text && !c.messages.empty())
            EXPECT_NE(s.t.message_text(0).find(c.text), std::string::npos) << s.t.message_text(0);
        EXPECT_EQ(c.field(s.o), c.want);
    }
}

TEST(DataLoaderOptions, RequestValuesOverrideGlobalSettingsByTheirRules)
{
    struct Case {
        const char *name;
        const char *type;
        const char *update;      // SET clause for the one REQUEST row
        double global_mismatch;  // -1.0: no global setting
        int global_adjust_max;   // -1: no global setting
        std::vector<int> messages;
        double mismatch;
        int adjust_max;
    };
    const Case cases[] = {
        {"factor given", "OPT", "MISMATCH_PENALTY_FACTOR = 2", 2.5, 0, {}, 2.0, 1},
        {"factor missing, no global", "OPT", "MISMATCH_PENALTY_FACTOR = NULL", -1.0, 0, {171}, 1.0, 1},
        {"factor missing, global", "OPT", "MISMATCH_PENALTY_FACTOR = NULL", 2.5, 0, {}, 2.5, 1},
        {"factor negative, global", "OPT", "MISMATCH_PENALTY_FACTOR = -3", 2.5, 0, {160}, 2.5, 1},
        {"flag 7, no global", "OPT", "ADJUST_ORDER_QTY_MAX_FLG = 7", 1.0, -1, {171}, 1.0, 1},
        {"flag 7, global", "OPT", "ADJUST_ORDER_QTY_MAX_FLG = 7", 1.0, 0, {160}, 1.0, 0},
        {"flag missing, global", "OPT", "ADJUST_ORDER_QTY_MAX_FLG = NULL", 1.0, 0, {}, 1.0, 0},
        // A size-set lookup touches neither factors nor order flags.
        {"PSS", "PSS", "MISMATCH_PENALTY_FACTOR = -3, ADJUST_ORDER_QTY_MAX_FLG = 7", -1.0, -1, {}, -1.0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loader t("opt_request",
                 std::string("INSERT INTO REQUEST (REQUEST_ID, REQUEST_TYPE, SCENARIO_CD, OPT_ALGORITHM_CD,"
                             " OPT_GEO_RESULT_CD, USE_ADAPTER_FLG, USE_STD_SIZE_CD_FLG, MISMATCH_PENALTY_FACTOR,"
                             " HANDLING_COST_FACTOR, OVER_PENALTY_FACTOR, UNDER_PENALTY_FACTOR,"
                             " ADJUST_ORDER_QTY_MIN_FLG, ADJUST_ORDER_QTY_MAX_FLG)"
                             " VALUES (5, '") +
                     c.type + "', 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1); UPDATE REQUEST SET " + c.update + ";");
        options *o = t.r->options;
        o->mismatch_penalty_factor = c.global_mismatch;
        o->adjust_order_qty_max = c.global_adjust_max;
        o->max_time_optimize = 30.0;
        t.load(init_imp_request);
        EXPECT_EQ(t.messages(), c.messages);
        EXPECT_EQ(o->mismatch_penalty_factor, c.mismatch);
        EXPECT_EQ(o->adjust_order_qty_max, c.adjust_max);
        EXPECT_EQ(t.r->id, 5);
    }
}
