// The cost and penalty readers, in process against small libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cost_setting.h"
#include "data_loader_fixture.h"
#include "dc.h"
#include "dc_pack_delivery.h"
#include "delivery.h"
#include "geo.h"
#include "pack.h"
#include "product.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_pack_delivery.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

std::vector<int> V(std::initializer_list<int> v) { return v; }

// STYLE-A at S30 (sizes 1 and 2, size 2 through a virtual SKU) and S31
// (size 1) in delivery 7, both served by DC40; pack P1 of A-S offered
// there. SKUs are their own children.
std::string cost_model(const std::string &sql = "")
{
    return std::string(loader_model_sql()) +
           "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (100,100,4,4),(101,101,4,4),(102,102,4,4),(110,110,4,4);"
           "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,10,-1,-1),(7,10,31,10,-1,-1);"
           "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',4),(7,'STYLE-A','S30',2,'',3),"
           " (7,'STYLE-A','S31',1,'',2);"
           "INSERT INTO REQ_DC_STORE VALUES (7,'S30','DC40'),(7,'S31','DC40');"
           "INSERT INTO REQ_PACK VALUES ('P1','A-S',2);"
           "INSERT INTO REQ_PACK_HIER VALUES ('P1',4,1);" +
           sql;
}

void load_model(Loader &t)
{
    t.type(REQ_OPT);
    t.r->options->scenario_cd = 0;
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    populate_sku_array_lists(t.r);
    t.load_all({init_imp_dc_store, init_imp_pack, init_imp_pack_hier});
    ASSERT_FALSE(t.host.run([&] {
        lookup_default_pack_definitions(t.r, t.wm);
        populate_pack_sku_array_lists(t.r);
        read_pack_constr_data(t.r, t.wm);
    }));
}

store_delivery *store_delivery_of(request *r, int geo_sk, int delivery_id)
{
    store *s = request_get_store(r, request_get_geo_by_sk(r, geo_sk));
    return s ? store_get_delivery(s, request_get_delivery(r, delivery_id)) : nullptr;
}

// The rows of REQ_PACK_GEO_COST one by one through the table's reader, or as
// the run reads them (the packs of an id through an index).
void load_pack_geo_costs(Loader &t, int indexed)
{
    if (indexed)
        read_pack_geo_costs(t.r, t.wm);
    else
        t.load(init_imp_pack_geo_cost);
}

sku *sku_of(request *r, const char *id) { return request_get_sku(r, request_get_product(r, id)); }

store_sku_delivery *sskud_of(request *r, int geo_sk, sku *k)
{
    store_delivery *sd = store_delivery_of(r, geo_sk, 7);
    return static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k));
}

}  // namespace

TEST(DataLoaderCosts, PackCostsGoWhereTheNodeSays)
{
    struct Case {
        const char *name;
        const char *rows;
        double opening, inner30, outer30, inner31;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // The top: the DC's opening cost and every store's handling costs.
        {"pgcost_top", "(7,'P1',1,0.2,0.3,3.5)", 3.5, 0.2, 0.3, 0.2, {}},
        // A DC: its opening cost only.
        {"pgcost_dc", "(7,'P1',1,0.2,0.3,3.5),(7,'P1',40,0.9,0.9,4.5)", 4.5, 0.2, 0.3, 0.2, {}},
        // A region: the handling costs of its stores only; a store: its own.
        {"pgcost_reg", "(7,'P1',1,0.2,0.3,3.5),(7,'P1',2,0.6,0.7,9),(7,'P1',31,0.1,NULL,9)", 3.5, 0.6, 0.7, 0.1, {}},
        // -1 is "not given" and says nothing; below 0 otherwise is said and unset.
        {"pgcost_neg", "(7,'P1',1,-1,-0.5,-2)", -1.0, -1.0, -1.0, -1.0, {164, 164}},
        {"pgcost_bad", "(7,'PX',1,1,1,1),(7,'P1',99,1,1,1),(9,'P1',1,1,1,1)", -1.0, -1.0, -1.0, -1.0, {525, 613, 419}},
    };
    // Row by row through the table's reader, and as the run reads it, with
    // the packs of an id found through an index.
    for (const Case &c : cases)
    for (int indexed = 0; indexed < 2; ++indexed) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        Loader t(std::string(c.name) + (indexed ? "_ix" : ""),
                 cost_model(std::string("INSERT INTO REQ_PACK_GEO_COST VALUES ") + c.rows + ";"));
        load_model(t);
        request *r = t.r;
        load_pack_geo_costs(t, indexed);
        EXPECT_EQ(t.messages(), c.expected) << c.name;
        delivery *d7 = request_get_delivery(r, 7);
        pack *p1 = request_get_pack_by_id(r, "P1");
        dc_pack_delivery *dpd = dc_get_pack_delivery(request_get_dc(r, request_get_geo_by_sk(r, 40)), p1, d7);
        ASSERT_NE(dpd, nullptr);
        EXPECT_EQ(dpd->opening_cost, c.opening) << c.name;
        store_pack_delivery *s30 = store_deliv_get_pack_delivery(store_delivery_of(r, 30, 7), p1, d7);
        store_pack_delivery *s31 = store_deliv_get_pack_delivery(store_delivery_of(r, 31, 7), p1, d7);
        ASSERT_NE(s30, nullptr);
        ASSERT_NE(s31, nullptr);
        EXPECT_EQ(s30->inner_handle_cost, c.inner30) << c.name;
        EXPECT_EQ(s30->outer_handle_cost, c.outer30) << c.name;
        EXPECT_EQ(s31->inner_handle_cost, c.inner31) << c.name;
    }
}

// A place of the store level without a store record (S32, taken away after
// the load) is reported for every row that reaches it, and the stores
// around it take the row's costs, however the packs are found. Rows for
// the region (whose stores all resolve) and for the top (which reaches
// S32) take turns: each store keeps the last row's costs either way.
TEST(DataLoaderCosts, PackCostRowOverAPlaceThatIsNoStore)
{
    struct Case {
        const char *name;
        const char *rows;
        double inner, outer;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // A row that gives a record's key again with other costs is said (368).
        {"pgcost_gap", "(7,'P1',1,0.2,0.3,3.5),(7,'P1',2,0.6,0.7,9),(7,'P1',1,0.4,0.5,3.5)", 0.4, 0.5,
         {361, 368, 361}},
        {"pgcost_gap_last_region", "(7,'P1',1,0.2,0.3,3.5),(7,'P1',2,0.6,0.7,9)", 0.6, 0.7, {361}},
        {"pgcost_gap_region_first", "(7,'P1',2,0.6,0.7,9),(7,'P1',2,0.1,0.2,9),(7,'P1',1,0.4,0.5,3.5)", 0.4, 0.5,
         {368, 361}},
    };
    for (const Case &c : cases)
    for (int indexed = 0; indexed < 2; ++indexed) {
        SCOPED_TRACE(std::string(c.name) + (indexed ? " indexed" : " scanned"));
        Loader t(std::string(c.name) + (indexed ? "_ix" : ""),
                 cost_model(std::string("INSERT INTO T_GEOGRAPHY_DM VALUES (32,'S32',3,1);"
                                        "INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (32,1,3,1);"
                                        "INSERT INTO REQ_PACK_GEO_COST VALUES ") +
                            c.rows + ";"));
        load_model(t);
        request *r = t.r;
        request_get_geo_by_sk(r, 32)->type = GEO_TYPE_OTHER;
        load_pack_geo_costs(t, indexed);
        EXPECT_EQ(t.messages(), c.expected);
        delivery *d7 = request_get_delivery(r, 7);
        pack *p1 = request_get_pack_by_id(r, "P1");
        for (int geo_sk : {30, 31}) {
            store_pack_delivery *spd = store_deliv_get_pack_delivery(store_delivery_of(r, geo_sk, 7), p1, d7);
            ASSERT_NE(spd, nullptr) << geo_sk;
            EXPECT_EQ(spd->inner_handle_cost, c.inner) << geo_sk;
            EXPECT_EQ(spd->outer_handle_cost, c.outer) << geo_sk;
        }
    }
}

TEST(DataLoaderCosts, PackCostRowReachesEveryTypeOfItsId)
{
    // P1 twice (types 1 and 2) around P2; the row of P1 costs both P1s, the
    // row of P2 only P2, and the last row of an id wins for all of its packs.
    for (int indexed = 0; indexed < 2; ++indexed) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        Loader t(indexed ? "pgcost_types_ix" : "pgcost_types",
                 cost_model("INSERT INTO REQ_PACK VALUES ('P2','A-S',2);"
                            "INSERT INTO REQ_PACK_HIER VALUES ('P2',4,1),('P1',6,2);"
                            "INSERT INTO REQ_PACK_GEO_COST VALUES (7,'P1',1,0.2,0.3,3.5),(7,'P2',1,0.2,0.4,3.5),"
                            " (7,'P1',31,0.2,0.5,3.5);"));
        load_model(t);
        request *r = t.r;
        load_pack_geo_costs(t, indexed);
        EXPECT_EQ(t.messages(), V({}));
        ASSERT_EQ(r->packs_size, 3);
        for (int i = 0; i < r->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
            const bool p1 = std::string(pack_get_id(p)) == "P1";
            delivery *d7 = request_get_delivery(r, 7);
            store_pack_delivery *s30 = store_deliv_get_pack_delivery(store_delivery_of(r, 30, 7), p, d7);
            store_pack_delivery *s31 = store_deliv_get_pack_delivery(store_delivery_of(r, 31, 7), p, d7);
            ASSERT_NE(s30, nullptr) << i;
            ASSERT_NE(s31, nullptr) << i;
            EXPECT_EQ(s30->outer_handle_cost, p1 ? 0.3 : 0.4) << i;
            EXPECT_EQ(s31->outer_handle_cost, p1 ? 0.5 : 0.4) << i;
        }
    }
}

TEST(DataLoaderCosts, PenaltiesFromTheRequestThenDefaultsForWhatIsLeft)
{
    struct Case {
        const char *name;
        const char *sql;
        double over, under;  // of A-S at S30
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"pen_req", "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,2,1,2,3);"
                    "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (2,1,5,6);", 2, 3, {}},
        // A bad request value is said, unset, and then filled by the default.
        {"pen_bad", "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,2,1,NULL,3);"
                    "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (2,1,5,6);", 5, 3, {161}},
        {"pen_one", "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (2,1,5,NULL);", 5, -1, {}},
        {"pen_none", "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (2,1,NULL,NULL),(99,1,5,5),(2,99,5,5);", -1, -1, {}},
        // Later request rows replace; the penalty of another delivery is not touched.
        {"pen_later", "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,2,1,2,3),(7,100,30,4,-2),(8,2,1,9,9);", 4, -1, {161}},
        {"pen_keys", "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,2,99,1,1),(7,99,1,1,1),(9,2,1,1,1);", -1, -1,
         {613, 612, 419}},
    };
    for (const Case &c : cases) {
        Loader t(c.name, cost_model(c.sql));
        load_model(t);
        request *r = t.r;
        t.load_all({init_imp_prod_geo_mismatch, init_imp_zandrel_prod_geo_setting});
        EXPECT_EQ(t.messages(), c.expected) << c.name;
        store_sku_delivery *x = sskud_of(r, 30, sku_of(r, "A-S"));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->max_over_penalty, c.over) << c.name;
        EXPECT_EQ(x->max_under_penalty, c.under) << c.name;
    }
}

TEST(DataLoaderCosts, PenaltyOfAnActualSkuGoesToItsVirtualSku)
{
    Loader t("pen_virt", cost_model("INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,101,30,7,8);"));
    load_model(t);
    request *r = t.r;
    t.load(init_imp_prod_geo_mismatch);
    store_sku_delivery *x = sskud_of(r, 30, sku_of(r, "A-M-V1")->virtual_sku);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->max_over_penalty, 7.0);
    EXPECT_EQ(x->max_under_penalty, 8.0);
}

// A penalty row high in both hierarchies reaches every store SKU delivery
// beneath it, whichever way the records are visited. A place of the store
// level without a store record (made here by taking S32's away after the
// load) is reported for each SKU and delivery it meets, and the stores
// around it still take the row.
TEST(DataLoaderCosts, PenaltyRowOverEveryStoreAndSku)
{
    struct Case {
        const char *name;
        const char *sql;
        int gap;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"pen_all", "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (2,1,5,6);", 0, {}},
        // Two deliveries x four SKUs of the department.
        {"pen_gap", "INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (2,1,5,6);", 1, std::vector<int>(8, 361)},
        {"pen_mm", "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,2,1,5,6);", 0, {}},
        {"pen_mm_gap", "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (7,2,1,5,6);", 1, std::vector<int>(4, 361)},
    };
    for (const Case &c : cases) {
        Loader t(c.name, cost_model(std::string("INSERT INTO T_GEOGRAPHY_DM VALUES (32,'S32',3,1);"
                                                "INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (32,1,3,1);") +
                                    c.sql));
        load_model(t);
        request *r = t.r;
        if (c.gap) request_get_geo_by_sk(r, 32)->type = GEO_TYPE_OTHER;
        t.load_all({init_imp_prod_geo_mismatch, init_imp_zandrel_prod_geo_setting});
        EXPECT_EQ(t.messages(), c.expected) << c.name;
        sku *v = sku_of(r, "A-M-V1")->virtual_sku;
        for (auto [geo_sk, k] : {std::pair{30, sku_of(r, "A-S")}, std::pair{30, v}, std::pair{31, sku_of(r, "A-S")}}) {
            store_sku_delivery *x = sskud_of(r, geo_sk, k);
            ASSERT_NE(x, nullptr) << c.name << " " << geo_sk;
            EXPECT_EQ(x->max_over_penalty, 5.0) << c.name << " " << geo_sk;
            EXPECT_EQ(x->max_under_penalty, 6.0) << c.name << " " << geo_sk;
        }
    }
}

TEST(DataLoaderCosts, StyleCostsForTheAdapter)
{
    Loader t("sty_cost", cost_model("INSERT INTO REQ_PROD_GEO_COST VALUES (7,10,2,1.5,2.5),(7,10,31,NULL,-1),"
                                    " (7,99,2,1,1),(7,10,99,1,1),(9,10,2,1,1);"));
    load_model(t);
    request *r = t.r;
    t.load(init_imp_prod_geo_cost);
    EXPECT_EQ(t.messages(), V({161, 161, 612, 613, 419}));
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    store_style_delivery *s30 = store_deliv_get_style(store_delivery_of(r, 30, 7), a);
    store_style_delivery *s31 = store_deliv_get_style(store_delivery_of(r, 31, 7), a);
    EXPECT_EQ(s30->markdown_cost, 1.5);
    EXPECT_EQ(s30->lost_sale_cost, 2.5);
    EXPECT_EQ(s31->markdown_cost, -1.0);
    EXPECT_EQ(s31->lost_sale_cost, -1.0);
}

TEST(DataLoaderCosts, BreakpointsStopAtTheLastOne)
{
    Loader t("rate_last",
             cost_model("INSERT INTO REQ_PROD_GEO_COST_RATE VALUES (7,100,30,0.1,0.5,0),(7,100,30,0.2,0.8,1),"
                        " (7,100,30,0.3,0.9,0),(7,100,2,0.4,0.4,1),(7,10,30,0.4,0.4,1),(7,100,31,-1,1,0);"
                        "INSERT INTO ZANDREL_PROD_GEO_COST_RATE VALUES (7,100,30,0.5,1,1),(7,100,31,0.6,0.2,1),"
                        " (7,100,31,0.7,NULL,1);"));
    load_model(t);
    request *r = t.r;
    store_sku_delivery *s30 = sskud_of(r, 30, sku_of(r, "A-S"));
    store_sku_delivery *s31 = sskud_of(r, 31, sku_of(r, "A-S"));
    int before30 = s30->cost_settings_size;
    int before31 = s31->cost_settings_size;
    t.load_all({init_imp_prod_geo_cost_rate, init_imp_zandrel_prod_geo_cost_rate});
    // A region or a style reaches no record, and says nothing.
    EXPECT_EQ(t.messages(), V({}));
    ASSERT_EQ(s30->cost_settings_size, before30 + 2);
    EXPECT_EQ(s30->breakpoints_are_set, 1);
    EXPECT_EQ(s30->cost_settings[s30->cost_settings_size - 1].apply_rate, 0.8);
    // S31: the request's row (-1 and 1.0 are in range) and the default that closes it.
    ASSERT_EQ(s31->cost_settings_size, before31 + 2);
    EXPECT_EQ(s31->breakpoints_are_set, 1);
}

TEST(DataLoaderCosts, BreakpointValuesOutOfRange)
{
    Loader t("rate_bad",
             cost_model("INSERT INTO REQ_PROD_GEO_COST_RATE VALUES (7,100,30,NULL,0.5,0),(7,100,30,0.1,NULL,0),"
                        " (7,100,30,-2,0.5,0),(7,100,30,0,1.5,0),(7,100,30,0,-0.1,0),(9,100,30,0,0,0);"
                        "INSERT INTO ZANDREL_PROD_GEO_COST_RATE VALUES (7,100,30,NULL,0.5,0),(7,100,30,-2,0.5,0),"
                        " (7,100,30,0,1.5,0),(7,100,30,0,-0.1,0),(9,100,30,0,0,0);"));
    load_model(t);
    t.load_all({init_imp_prod_geo_cost_rate, init_imp_zandrel_prod_geo_cost_rate});
    EXPECT_EQ(t.messages(), V({529, 529, 177, 530, 177, 419, 180, 530, 180, 419}));
    EXPECT_NE(t.message_text(9).find("ZANDREL_PROD_GEO_COST_RATE"), std::string::npos) << t.message_text(9);
    EXPECT_EQ(sskud_of(t.r, 30, sku_of(t.r, "A-S"))->breakpoints_are_set, 0);
}
