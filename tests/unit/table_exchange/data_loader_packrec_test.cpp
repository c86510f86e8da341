// The pack recommendation readers and their checks, in process against
// small libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "delivery.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "product.h"
#include "store.h"
#include "store_delivery.h"
#include "style.h"
#include "sku.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

// STYLE-A is planned at S30 (sizes 1 and 2) and S31 (size 1), STYLE-B at
// S30 (size 1), both in deliveries 7 and 8; delivery 9 plans nothing.
std::string packrec_model(const std::string &sql)
{
    return std::string(loader_model_sql()) +
           "INSERT INTO REQ_DELIVERY VALUES (9, 20020, 0);"
           "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,10,-1,-1),(7,10,31,10,-1,-1),(8,10,30,10,-1,-1),"
           " (7,11,30,10,-1,-1),(8,11,30,10,-1,-1);"
           "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',4),(7,'STYLE-A','S30',2,'',3),"
           " (7,'STYLE-A','S31',1,'',2),(8,'STYLE-A','S30',1,'',4),(7,'STYLE-B','S30',1,'',5),"
           " (8,'STYLE-B','S30',1,'',5);" +
           sql;
}

// A setting row with the given limits for STYLE-A in delivery 7; the other
// columns are valid and unremarkable.
std::string setting_row(const std::string &id, const std::string &prod, int R, int V, int T, int order_min,
                        const std::string &rest = "0.5, 0.1, 12, 0, 0, 0, 0")
{
    // rest: OPEN_COST, DSCT_RATE, SIZE_OF_OUTER_MAX, BREAK_PACKS, MULTI, PRIOR, SHARED
    std::string rs = rest;
    std::vector<std::string> v;
    size_t start = 0;
    while (true) {
        size_t c = rs.find(',', start);
        v.push_back(rs.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    return "INSERT INTO REQ_PACKREC_SETTING VALUES (" + id + ",'" + prod + "'," + std::to_string(R) + "," + v[0] +
           "," + v[1] + "," + v[2] + "," + v[3] + "," + v[4] + "," + v[5] + "," + v[6] + "," +
           std::to_string(order_min) + ",''," + std::to_string(V) + "," + std::to_string(T) + ",0);";
}

void load_packrec(Loader &t)
{
    t.type(REQ_REC);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    populate_sku_array_lists(t.r);
    t.load_all({init_imp_packrec_delivery_type, init_imp_packrec_setting, init_imp_packrec_inner,
                init_imp_packrec_geo_cost});
}

style *style_of(request *r, const char *id) { return request_get_style(r, request_get_product(r, id)); }

pack_rec_delivery *setting_of(request *r, const char *style_id, int delivery_id)
{
    return style_get_pack_rec_delivery(style_of(r, style_id), request_get_delivery(r, delivery_id));
}

std::vector<int> inners(pack_rec_delivery *prd)
{
    std::vector<int> v;
    for (int i = 0; i < prd->units_per_inner_size; ++i) v.push_back(GET_ARRAY_LIST(prd->units_per_inner, int32_t, i));
    return v;
}

}  // namespace

// Type rows group deliveries; a setting row naming a type then makes one
// setting per delivery of the type, all in one group.
TEST(PackRecTables, DeliveryTypesGroupDeliveries)
{
    Loader t("packrec_types.db",
             packrec_model("INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (7,10),(8,10),(9,20);" +
                           setting_row("10", "STYLE-A", 2, -1, -1, 3)));
    t.r->options->opt_algorithm_cd = 2;
    load_packrec(t);
    options *o = t.r->options;
    EXPECT_EQ(o->has_packrec_delivery_types, 1);
    EXPECT_EQ(o->max_delivery_type_id, 20);
    EXPECT_EQ(o->opt_algorithm_cd, 4);
    ASSERT_EQ(t.r->delivery_types_size, 2);
    delivery_type *t10 = GET_ARRAY_LIST(t.r->delivery_types, delivery_type *, 0);
    delivery_type *t20 = GET_ARRAY_LIST(t.r->delivery_types, delivery_type *, 1);
    EXPECT_EQ(t10->id, 10);
    EXPECT_EQ(t20->id, 20);
    EXPECT_EQ(t10->deliveries_size, 2);
    ASSERT_EQ(t10->pack_rec_deliveries_size, 2);
    EXPECT_EQ(t10->prd_groups_size, 1);
    pack_rec_delivery *p7 = setting_of(t.r, "STYLE-A", 7);
    pack_rec_delivery *p8 = setting_of(t.r, "STYLE-A", 8);
    ASSERT_NE(p7, nullptr);
    ASSERT_NE(p8, nullptr);
    EXPECT_NE(p7, p8);
    EXPECT_EQ(p7->delivery_type, t10);
    EXPECT_EQ(t.messages(), std::vector<int>{});
}

// A delivery named for a second type belongs to that one from then on (the
// first still lists it), which is said with both rows (368); a row given
// twice alike is no conflict.
TEST(PackRecTables, ADeliveryNamedForTwoTypesIsSaid)
{
    struct Case {
        const char *rows;
        int type_of_7;
        std::vector<int> messages;
    } cases[] = {
        {"(7,10),(8,10),(7,20)", 20, {368}},
        {"(7,20),(8,10),(7,10)", 10, {368}},
        {"(7,10),(8,10),(7,10)", 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        Loader t("packrec_two_types.db",
                 packrec_model(std::string("INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES ") + c.rows + ";"));
        load_packrec(t);
        ASSERT_EQ(t.messages(), c.messages);
        if (!c.messages.empty())
            EXPECT_NE(t.message_text(0).find("DELIVERY_ID 7 in more than one row, with other values (rows 1 and 3)"),
                      std::string::npos)
                << t.message_text(0);
        delivery_type *dt = request_get_delivery_type_by_delivery(t.r, request_get_delivery(t.r, 7));
        ASSERT_NE(dt, nullptr);
        EXPECT_EQ(dt->id, c.type_of_7);
    }
}

// Without type rows a delivery's first setting row makes its type, numbered
// after the highest id; a second row reuses it in the next group.
TEST(PackRecTables, SettingRowsWithoutTypesMakeOneTypePerDelivery)
{
    Loader t("packrec_notypes.db",
             packrec_model(setting_row("7", "STYLE-A", 2, -1, -1, 3) + setting_row("7", "STYLE-B", 2, -1, -1, 3)));
    t.r->options->max_delivery_type_id = 4;
    load_packrec(t);
    ASSERT_EQ(t.r->delivery_types_size, 1);
    delivery_type *dt = GET_ARRAY_LIST(t.r->delivery_types, delivery_type *, 0);
    EXPECT_EQ(dt->id, 5);
    EXPECT_EQ(dt->prd_groups_size, 2);
    EXPECT_EQ(t.r->options->has_packrec_delivery_types, 0);
    EXPECT_EQ(setting_of(t.r, "STYLE-B", 7)->delivery_type, dt);
}

// The pack maxima and the flags as a row settles them.
TEST(PackRecTables, SettingLimitsAndFlags)
{
    struct Case {
        int R, V, T, order_min;
        const char *rest;
        int want_R, want_V, want_T, want_order_min, want_break;
        std::vector<int> msgs;
    } cases[] = {
        {3, 2, 4, 5, "0.5, 0.1, 12, 0, 0, 0, 0", -1, -1, 4, 5, 0, {}},
        {0, 0, -1, 5, "0.5, 0.1, 12, 0, 0, 0, 0", 0, 0, -1, -1, 0, {577}},
        {2, -1, -1, 5, "0.5, 0.1, 12, 3, 0, 0, 0", 2, -1, -1, 5, 0, {172}},
        {0, 2, -1, 5, "0.5, 0.1, 12, 3, 0, 0, 0", 0, 2, -1, -1, 3, {}},
        {2, -1, -1, 5, "0.5, 0.1, 0, 1, 0, 0, 0", 2, -1, -1, 5, 1, {168}},
        {2, -1, -1, 5, "NULL, 0.1, 12, 1, 0, 0, 0", 2, -1, -1, 5, 1, {533}},
        {-2, -1, -1, 5, "0.5, 0.1, 12, 0, 0, 0, 0", -2, -1, -1, -1, 0, {168}},
        {2, -1, -1, -3, "0.5, 0.1, 12, 0, 0, 5, 0", 2, -1, -1, -1, 0, {172, 172}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        Loader t("packrec_limits" + std::to_string(n++) + ".db",
                 packrec_model(setting_row("7", "STYLE-A", c.R, c.V, c.T, c.order_min, c.rest)));
        load_packrec(t);
        pack_rec_delivery *p = setting_of(t.r, "STYLE-A", 7);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->num_pack_rec_max, c.want_R);
        EXPECT_EQ(p->num_vendor_pack_max, c.want_V);
        EXPECT_EQ(p->num_total_pack_max, c.want_T);
        EXPECT_EQ(p->rec_pack_order_min, c.want_order_min);
        EXPECT_EQ(p->break_packs, c.want_break);
        EXPECT_EQ(t.messages(), c.msgs);
    }
}

TEST(PackRecTables, MissingOpenCostIsSilentWithoutBreaking)
{
    Loader t("packrec_opencost.db",
             packrec_model(setting_row("7", "STYLE-A", 2, -1, -1, 5, "NULL, NULL, 12, 0, 0, 0, 0")));
    load_packrec(t);
    pack_rec_delivery *p = setting_of(t.r, "STYLE-A", 7);
    EXPECT_EQ(p->open_cost_per_inner, -1.0);
    EXPECT_EQ(p->outer_handle_dsct_rate, -1.0);
    EXPECT_EQ(t.messages(), std::vector<int>{});
}

// The outer discount rate is a share from 0 to 1; outside it, when packs
// are broken, the row gets the same message as a missing or negative one
// and the rate is not used (-1.0). A rate above 1 would make an outer's
// handling cost negative.
TEST(PackRecTables, DiscountRateOutsideZeroToOneIsNotUsed)
{
    struct Case {
        const char *rate;
        double want;
        std::vector<int> msgs;
    } cases[] = {
        {"0", 0.0, {}},      {"0.25", 0.25, {}}, {"1", 1.0, {}},       {"1.5", -1.0, {533}},
        {"2", -1.0, {533}},  {"-0.1", -1.0, {533}}, {"NULL", -1.0, {533}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        Loader t("packrec_dsct" + std::to_string(n++) + ".db",
                 packrec_model(setting_row("7", "STYLE-A", 2, -1, -1, 5, std::string("0.5, ") + c.rate + ", 12, 1, 0, 0, 0")));
        load_packrec(t);
        pack_rec_delivery *p = setting_of(t.r, "STYLE-A", 7);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->outer_handle_dsct_rate, c.want);
        EXPECT_EQ(t.messages(), c.msgs);
    }
}

// A multi-style flag out of range takes the global one, with a message
// unless the row gave -1; without a global one it becomes 0.
TEST(PackRecTables, MultiStyleFlagFallsBackToTheGlobalSetting)
{
    struct Case {
        int row, global, want;
        std::vector<int> msgs;
    } cases[] = {{-1, 1, 1, {}}, {7, 1, 1, {165}}, {-1, -1, 0, {172}}, {7, -1, 0, {172}}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        Loader t("packrec_multi" + std::to_string(n++) + ".db",
                 packrec_model(setting_row("7", "STYLE-A", 2, -1, -1, 5,
                                           "0.5, 0.1, 12, 0, " + std::to_string(c.row) + ", 0, 0")));
        t.r->options->allow_multi_style_pack_rec = c.global;
        load_packrec(t);
        EXPECT_EQ(setting_of(t.r, "STYLE-A", 7)->allow_multi_style_pack_rec, c.want);
        EXPECT_EQ(t.messages(), c.msgs);
    }
}

// The deepest row governs a style whatever the order; a department setting
// that loses every style is gone.
TEST(PackRecTables, DeepestSettingRowWins)
{
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        std::string dept = setting_row("7", "DEPT", 4, -1, -1, 5);
        std::string st = setting_row("7", "STYLE-A", 2, -1, -1, 5);
        Loader t("packrec_deep" + std::to_string(order) + ".db", packrec_model(order ? st + dept : dept + st));
        load_packrec(t);
        EXPECT_EQ(setting_of(t.r, "STYLE-A", 7)->num_pack_rec_max, 2);
        EXPECT_EQ(setting_of(t.r, "STYLE-B", 7)->num_pack_rec_max, 4);
    }
}

// Inner sizes at a deeper product replace those of shallower rows, in either
// row order; costs at the deeper geography win likewise.
TEST(PackRecTables, InnerSizesAndCostsFromTheDeeperRow)
{
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        std::string dept = "INSERT INTO REQ_PACKREC_INNER VALUES (7,'DEPT',2),(7,'DEPT',3);";
        std::string st = "INSERT INTO REQ_PACKREC_INNER VALUES (7,'STYLE-A',6);";
        std::string region = "INSERT INTO REQ_PACKREC_GEO_COST VALUES (7,'STYLE-A','EAST',6,1.5);";
        std::string at_store = "INSERT INTO REQ_PACKREC_GEO_COST VALUES (7,'STYLE-A','S30',6,2.0);";
        Loader t("packrec_inner" + std::to_string(order) + ".db",
                 packrec_model(setting_row("7", "STYLE-A", 2, -1, -1, 5) + setting_row("7", "STYLE-B", 2, -1, -1, 5) +
                               (order ? st + dept + at_store + region : dept + st + region + at_store)));
        load_packrec(t);
        pack_rec_delivery *p = setting_of(t.r, "STYLE-A", 7);
        EXPECT_EQ(inners(p), std::vector<int>{6});
        store *s30 = request_get_store(t.r, request_get_geo_by_sk(t.r, 30));
        store *s31 = request_get_store(t.r, request_get_geo_by_sk(t.r, 31));
        EXPECT_EQ(pack_rec_store_cost_get_inner_cost(pack_rec_delivery_get_cost(p, 6, s30)), 2.0);
        EXPECT_EQ(pack_rec_store_cost_get_inner_cost(pack_rec_delivery_get_cost(p, 6, s31)), 1.5);
        // STYLE-B's setting takes the department's sizes in either order.
        EXPECT_EQ(inners(setting_of(t.r, "STYLE-B", 7)), (std::vector<int>{2, 3}));
        EXPECT_EQ(t.messages(), std::vector<int>{});
    }
}

TEST(PackRecTables, RowErrors)
{
    struct Case {
        std::string sql;
        std::vector<int> msgs;
    } cases[] = {
        {"INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (99,10);", {419}},
        {"INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (7,10);" + setting_row("11", "STYLE-A", 2, -1, -1, 5), {621}},
        {"INSERT INTO REQ_PACKREC_INNER VALUES (7,'STYLE-A',4);", {653}},
        {setting_row("7", "STYLE-A", 2, -1, -1, 5) + "INSERT INTO REQ_PACKREC_INNER VALUES (7,'STYLE-A',0);", {168}},
        {setting_row("7", "STYLE-A", 2, -1, -1, 5) + "INSERT INTO REQ_PACKREC_INNER VALUES (7,'STYLE-A',4);"
                                                     "INSERT INTO REQ_PACKREC_GEO_COST VALUES (7,'STYLE-A','S30',5,1.0);",
         {559}},
        {setting_row("7", "STYLE-A", 2, -1, -1, 5, "0.5, 0.1, 4, 1, 0, 0, 0") +
             "INSERT INTO REQ_PACKREC_INNER VALUES (7,'STYLE-A',6);"
             "INSERT INTO REQ_PACKREC_GEO_COST VALUES (7,'STYLE-A','S30',6,1.0);",
         {573}},
        {setting_row("7", "STYLE-A", 2, -1, -1, 5) + "INSERT INTO REQ_PACKREC_INNER VALUES (7,'STYLE-A',4);"
                                                     "INSERT INTO REQ_PACKREC_GEO_COST VALUES (7,'STYLE-A','S30',4,-2);",
         {161}},
        {setting_row("7", "STYLE-A", 2, -1, -1, 5) + "INSERT INTO REQ_PACKREC_INNER VALUES (8,'STYLE-A',4);", {653}},
        // STYLE-B, below the department, has no setting.
        {setting_row("7", "STYLE-A", 2, -1, -1, 5) + "INSERT INTO REQ_PACKREC_INNER VALUES (7,'DEPT',4);", {673}},
        {"INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (7,10);INSERT INTO REQ_PACKREC_INNER VALUES (10,'STYLE-A',4);",
         {672}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        Loader t("packrec_err" + std::to_string(n++) + ".db", packrec_model(c.sql));
        load_packrec(t);
        EXPECT_EQ(t.messages(), c.msgs);
    }
}

// STYLE-A uses sizes 91 and 92, STYLE-B only 91: a shared configuration
// over both has 91 in common, and STYLE-B lacks 92.
TEST(PackRecChecks, SharedConfigurationsKeepTheCommonSizes)
{
    Loader t("packrec_shared.db", packrec_model(setting_row("7", "DEPT", 2, -1, -1, 5, "0.5, 0.1, 12, 0, 1, 0, 1")));
    load_packrec(t);
    validate_sizes_for_shared_pack_configs(t.r);
    pack_rec_delivery *p = setting_of(t.r, "STYLE-A", 7);
    ASSERT_EQ(p->common_sizes_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(p->common_sizes, int64_t, 0), 91);
    ASSERT_EQ(t.messages(), std::vector<int>{624});
    EXPECT_NE(t.message_text(0).find("STYLE-B"), std::string::npos);
    EXPECT_NE(t.message_text(0).find("92"), std::string::npos);
}

// A single-style setting cannot share: its flags are cleared without a word.
TEST(PackRecChecks, SingleStyleSettingSharesNothing)
{
    Loader t("packrec_single.db",
             packrec_model(setting_row("7", "STYLE-A", 2, -1, -1, 5, "0.5, 0.1, 12, 0, 1, 0, 1")));
    load_packrec(t);
    validate_sizes_for_shared_pack_configs(t.r);
    pack_rec_delivery *p = setting_of(t.r, "STYLE-A", 7);
    EXPECT_EQ(p->use_shared_pack_configs, 0);
    EXPECT_EQ(p->allow_multi_style_pack_rec, 0);
    EXPECT_EQ(t.messages(), std::vector<int>{});
}

// Settings of one style for the two deliveries of a type must agree; each
// side reports the difference.
TEST(PackRecChecks, SettingsDifferingWithinATypeAreFatal)
{
    Loader t("packrec_differ.db",
             packrec_model("INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (7,10),(8,10);" +
                           setting_row("10", "STYLE-A", 2, -1, -1, 5)));
    load_packrec(t);
    setting_of(t.r, "STYLE-A", 8)->num_pack_rec_max = 3;
    validate_delivery_types_for_pack_rec(t.r);
    EXPECT_EQ(t.messages(), (std::vector<int>{622, 622}));
    EXPECT_NE(t.message_text(0).find("NUM_PACK_REC_MAX"), std::string::npos);
    EXPECT_EQ(terminate_flg, 1);
    terminate_flg = 0;
}

// Size 91 is RED, size 92 (a virtual SKU for two vendors) takes the style's
// BLUE: two subsetting values for one recommended pack. Every store delivery files its store SKU deliveries
// by value.
TEST(PackRecChecks, SubsettingValuesFileStoreSkusAndAreCounted)
{
    std::string sql = "INSERT INTO PRODUCT_ATTRIBUTES VALUES (100,7,'RED',0),(10,7,'BLUE',0);" +
                      setting_row("7", "STYLE-A", 1, -1, -1, 5);
    // SUBSETTING_ATTR_NM is COLOR.
    sql.replace(sql.find(",'',"), 4, ",'COLOR',");
    Loader t("packrec_subset.db", packrec_model(sql));
    load_packrec(t);
    read_pack_constraint_data_for_packrec(t.r);
    ASSERT_EQ(t.messages(), std::vector<int>{684});
    EXPECT_NE(t.message_text(0).find("has 2 values"), std::string::npos);
    style *a = style_of(t.r, "STYLE-A");
    EXPECT_EQ(a->subsetting_attr_values_size, 2);
    store *s31 = request_get_store(t.r, request_get_geo_by_sk(t.r, 31));
    store_delivery *sd = store_get_delivery(s31, request_get_delivery(t.r, 7));
    // S31 asked only for size 91 (RED); BLUE's SKU is reconciled in, unrequested.
    array_list *red = static_cast<array_list *>(GET_HASH_MAP(sd->sskuds_by_attr_value, "RED"));
    array_list *blue = static_cast<array_list *>(GET_HASH_MAP(sd->sskuds_by_attr_value, "BLUE"));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->items_size, 1);
    store_sku_delivery *x = GET_ARRAY_LIST(blue->items, store_sku_delivery *, 0);
    // Asked again, the store delivery hands back the record it now carries.
    EXPECT_EQ(reconcile_pack_rec_skus_at_stores(t.r, GET_ARRAY_LIST(a->skus, sku *, 1), sd), x);
}
