// The profile apply settings of the styles: the request's own rows, the
// defaults that fill what it left unset, and the checks of both tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "product.h"
#include "style.h"

using namespace zdl::test;

namespace {

// Products 1 top, 2 department, 10 and 11 styles (each its own child).
std::vector<int> settings(request *r, int style_sk)
{
    // Maps the product key to its style and returns the six settings in the order the expected
    // vectors below list them; in these cases -1 is how a setting that no row reached reads.
    style *st = request_get_style(r, request_get_product_by_sk(r, style_sk));
    return {st->use_on_hand, st->use_on_order, st->use_stored, st->enforce_total, st->enforce_geo, st->round_type};
}

// The constructor builds and loads the model with the case's rows appended to its SQL, so products
// 2, 10 and 11 exist before any settings table is read.
struct SettingsLoader : Loader {
    SettingsLoader(const char *name, const std::string &rows) : Loader(name, loader_model_sql() + rows)
    {
        type(REQ_LKD);
        load_model();
    }
    void load_settings()
    {
        // The request's rows load first, so the defaults that follow only fill what those rows
        // left unset or invalid. Case four traces this: request row (10,0,0,0,0,3,9) keeps its
        // four zeros, loses 3 and 9 with two 163 messages, and product 2's default row supplies 1
        // and 7.
        load(init_imp_profile_apply_setting);
        load(init_imp_profile_apply_defaults);
    }
};

TEST(ProfileApplySettings, RequestRowsThenDefaults)
{
    struct Case {
        const char *name;
        std::string rows;
        std::vector<int> style_a, style_b;
        std::vector<int> messages;
    };
    // Each case gives the SQL rows, the settings of style 10, then of style 11, then the message
    // numbers in the order logged.
    const Case cases[] = {
        {"stock on switches the carried stock on", "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (10,1,0,0,1,2,7);",
         {1, 0, 1, 1, 2, 7}, {-1, -1, -1, -1, -1, -1}, {}},
        {"a request row for a department reaches both styles",
         "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (2,0,1,0,0,1,3);", {0, 1, 1, 0, 1, 3}, {0, 1, 1, 0, 1, 3}, {}},
        {"a later request row overwrites all six, -1 included, and the repeat is said",
         "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (10,0,0,0,1,1,4),(10,-1,0,1,NULL,0,5);",
         {-1, 0, 1, -1, 0, 5}, {-1, -1, -1, -1, -1, -1}, {368}},
        {"an invalid request value is unset and the default fills it",
         "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (10,0,0,0,0,3,9);"
         "INSERT INTO PROFILE_APPLY_SETTING VALUES (2,1,1,1,1,1,7);",
         {0, 0, 0, 0, 1, 7}, {1, 1, 1, 1, 1, 7}, {163, 163}},
        {"an invalid default becomes 0", "INSERT INTO PROFILE_APPLY_SETTING VALUES (11,1,0,0,0,2,9);",
         {-1, -1, -1, -1, -1, -1}, {1, 0, 1, 0, 2, 0}, {171}},
        {"the first default row to reach a field wins",
         "INSERT INTO PROFILE_APPLY_SETTING VALUES (10,-1,1,-1,-1,-1,6),(2,1,0,0,0,0,2);",
         {1, 1, 1, 0, 0, 6}, {1, 0, 1, 0, 0, 2}, {}},
        {"an unknown product in the defaults is none of this request's business",
         "INSERT INTO PROFILE_APPLY_SETTING VALUES (999,1,1,1,1,1,1);", {-1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1}, {}},
    };
    // A fresh loader per case, so no settings or messages carry over from the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsLoader t("apply_settings", c.rows);
        t.load_settings();
        EXPECT_EQ(settings(t.r, 10), c.style_a);
        EXPECT_EQ(settings(t.r, 11), c.style_b);
        EXPECT_EQ(t.messages(), c.messages);
        // None of these inputs stops the run.
        EXPECT_EQ(terminate_flg, 0);
    }
}

TEST(ProfileApplySettings, MessagesNameColumnTableAndProduct)
{
    // Both tables give ROUND_TYPE 9 for style 10, so each logs one message and the value falls
    // through to 0.
    SettingsLoader t("apply_settings_msg", "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (10,0,0,0,0,0,9);"
                                           "INSERT INTO PROFILE_APPLY_SETTING VALUES (10,0,0,0,0,0,9);");
    t.load_settings();
    ASSERT_EQ(t.messages(), (std::vector<int>{163, 171}));
    // Only the start of the request-row message is fixed here: column, table and product.
    EXPECT_EQ(t.message_text(0).find("ROUND_TYPE in table REQ_PROFILE_APPLY_SETTING for product STYLE-A"), 0u)
        << t.message_text(0);
    EXPECT_EQ(t.message_text(1), "ROUND_TYPE in table PROFILE_APPLY_SETTING is missing or not valid; the value 0 is used.");
    EXPECT_EQ(settings(t.r, 10)[5], 0);
}

TEST(ProfileApplySettings, UnknownRequestProductStopsTheRun)
{
    SettingsLoader t("apply_settings_unknown", "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (999,1,1,1,1,1,1);");
    // Only the request table is loaded, so the stop comes from it alone.
    t.load(init_imp_profile_apply_setting);
    EXPECT_EQ(t.messages(), std::vector<int>{612});
    EXPECT_EQ(terminate_flg, 1);
    // terminate_flg is shared by every test, and the other tests expect 0, so it is reset here.
    terminate_flg = 0;
}

// A style-level node below a request row that stands for no style is
// reported and passed over; the row still reaches the real styles.
TEST(ProfileApplySettings, StyleLevelNodeWithoutAStyleIsSkipped)
{
    SettingsLoader t("apply_settings_orphan", "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (2,1,1,1,1,1,1);");
    // Added under department 2 after the model is loaded, so the request row for product 2 meets
    // it.
    product *orphan = product_new(t.r, "ORPHAN", 12, 3);
    product_add_child(request_get_product_by_sk(t.r, 2), orphan);
    t.load(init_imp_profile_apply_setting);
    // 380 names the orphan, yet the row still reaches both real styles, as the next two checks
    // show.
    EXPECT_EQ(t.messages(), std::vector<int>{380});
    EXPECT_NE(t.message_text(0).find("ORPHAN"), std::string::npos);
    EXPECT_EQ(settings(t.r, 10), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(settings(t.r, 11), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(terminate_flg, 0);
}

}  // namespace
