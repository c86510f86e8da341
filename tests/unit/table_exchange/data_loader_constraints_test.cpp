// The constraint readers and the pack offers of DCs and stores, in process
// against small libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "delivery.h"
#include "geo.h"
#include "pack.h"
#include "pack_type_constraint.h"
#include "product.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_pack_delivery.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

std::vector<int> V(std::initializer_list<int> v) { return v; }

// STYLE-A is planned at S30 (sizes 1 and 2) and S31 (size 1) in delivery
// 7; both take DC40, DC41 serves nobody. SKUs are their own children so
// that rows for one SKU reach it. P1 holds A-S, P2 B-S (a style nobody
// plans); the master gives P1 its type 1 as default, P2 default type 5.
std::string constraint_model(const std::string &sql = "")
{
    return std::string(loader_model_sql()) +
           "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (100,100,4,4),(101,101,4,4),(102,102,4,4),(110,110,4,4);"
           "INSERT INTO T_GEOGRAPHY_DM VALUES (41,'DC41',2,2);"
           "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,10,-1,-1),(7,10,31,10,-1,-1);"
           "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',4),(7,'STYLE-A','S30',2,'',3),"
           " (7,'STYLE-A','S31',1,'',2);"
           "INSERT INTO REQ_DC_STORE VALUES (7,'S30','DC40'),(7,'S31','DC40');"
           "INSERT INTO REQ_PACK VALUES ('P1','A-S',2),('P2','B-S',1);"
           "INSERT INTO REQ_PACK_HIER VALUES ('P1',4,1),('P2',2,2);"
           "INSERT INTO PACK_DM VALUES (900,901,4,'P1',1,1,1),(910,911,2,'P2',5,1,1);" +
           sql;
}

void load_model(Loader &t)
{
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    populate_sku_array_lists(t.r);
    t.load_all({init_imp_dc_store, init_imp_pack, init_imp_pack_hier});
}

// The packs as the driver leaves them before the pack limits are read.
void load_packs(Loader &t)
{
    ASSERT_FALSE(t.host.run([&] { lookup_default_pack_definitions(t.r, t.wm); }));
    populate_pack_sku_array_lists(t.r);
}

store_delivery *store_delivery_of(request *r, int geo_sk, int delivery_id)
{
    store *s = request_get_store(r, request_get_geo_by_sk(r, geo_sk));
    return s ? store_get_delivery(s, request_get_delivery(r, delivery_id)) : nullptr;
}

dc *dc_of(request *r, int geo_sk) { return request_get_dc(r, request_get_geo_by_sk(r, geo_sk)); }

sku *sku_of(request *r, const char *id) { return request_get_sku(r, request_get_product(r, id)); }

store_sku_delivery *sskud_of(request *r, int geo_sk, int delivery_id, sku *k)
{
    store_delivery *sd = store_delivery_of(r, geo_sk, delivery_id);
    return sd ? static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k)) : nullptr;
}

}  // namespace

TEST(DataLoaderConstraints, SkuMinimumOfTheDeeperRowWinsInAnyOrder)
{
    struct Case {
        const char *name;
        const char *rows;
        int expected;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"min_a", "(7,'STYLE-A','S30',4),(7,'A-S','EAST',6),(7,'A-S','S30',8)", 8, {}},
        {"min_b", "(7,'A-S','S30',8),(7,'A-S','EAST',6),(7,'STYLE-A','S30',4)", 8, {}},
        // The product level decides before the geography level.
        {"min_c", "(7,'STYLE-A','S30',4),(7,'A-S','EAST',6)", 6, {}},
        {"min_d", "(7,'A-S','EAST',6),(7,'STYLE-A','S30',4)", 6, {}},
        // Equal levels: the first row stays, and the repeated key is said.
        {"min_e", "(7,'A-S','S30',8),(7,'A-S','S30',3)", 8, {366}},
        // A missing minimum is no row at all.
        {"min_f", "(7,'A-S','S30',NULL),(7,'STYLE-A','S30',4)", 4, {}},
    };
    for (const Case &c : cases) {
        Loader t(c.name, constraint_model(std::string("INSERT INTO REQ_SKU_STORE_MIN VALUES ") + c.rows + ";"));
        load_model(t);
        t.load(init_imp_sku_store_min);
        EXPECT_EQ(t.messages(), c.messages) << c.name;
        store_sku_delivery *x = sskud_of(t.r, 30, 7, sku_of(t.r, "A-S"));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->order_min, c.expected) << c.name;
    }
}

TEST(DataLoaderConstraints, SkuMinimumsOfOneVirtualSkuAddUpAndExactRowsMakeRecords)
{
    Loader t("min_v", constraint_model("INSERT INTO REQ_SKU_STORE_MIN VALUES (7,'A-M-V1','S30',2),(7,'A-M-V2','S30',3),"
                                       " (7,'B-S','S31',2),(7,'STYLE-B','S30',4),(8,'A-S','S30',1),(7,'A-S','S30',-4);"));
    load_model(t);
    request *r = t.r;
    t.load(init_imp_sku_store_min);
    // S30 does not plan STYLE-B, so its row reaches nothing (356); delivery
    // 8 is not planned at S30; -4 is no minimum.
    EXPECT_EQ(t.messages(), V({356, 627, 179}));
    sku *v = sku_of(r, "A-M-V1")->virtual_sku;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(sskud_of(r, 30, 7, v)->order_min, 5);
    // A row for one SKU at one store makes the record the store lacked ...
    store_sku_delivery *b31 = sskud_of(r, 31, 7, sku_of(r, "B-S"));
    ASSERT_NE(b31, nullptr);
    EXPECT_EQ(b31->order_min, 2);
    EXPECT_EQ(b31->requested, 0);
    // ... a row for a style sets only records that exist.
    EXPECT_EQ(sskud_of(r, 30, 7, sku_of(r, "B-S")), nullptr);
}

// A row reaches the SKUs and stores the hierarchy places below its nodes, a
// node itself only through a row naming it as its own parent. One that
// reaches no store SKU record says so instead of vanishing.
TEST(DataLoaderConstraints, SkuMinimumThatReachesNoRecordIsReported)
{
    struct Case {
        const char *name;
        const char *extra;  // SQL after the model
        std::vector<int> expected;
        int min;  // of A-S at S30 in delivery 7
    };
    const Case cases[] = {
        {"min_reach_self", "INSERT INTO REQ_SKU_STORE_MIN VALUES (7,'A-S','S30',5);", {}, 5},
        // Without its self row the SKU is below nothing the row names.
        {"min_reach_noself", "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK = 100 AND PARENT_PROD_HIER_SK = 100;"
                             "INSERT INTO REQ_SKU_STORE_MIN VALUES (7,'A-S','S30',5);", {356}, -1},
        // A region's row for the style reaches the store's records.
        {"min_reach_region", "INSERT INTO REQ_SKU_STORE_MIN VALUES (7,'STYLE-A','EAST',3);", {}, 3},
        // DC40 is no store: nothing below it is.
        {"min_reach_dc", "INSERT INTO REQ_SKU_STORE_MIN VALUES (7,'STYLE-A','DC40',3);", {356}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loader t(c.name, constraint_model(c.extra));
        load_model(t);
        t.load(init_imp_sku_store_min);
        EXPECT_EQ(t.messages(), c.expected);
        store_sku_delivery *x = sskud_of(t.r, 30, 7, sku_of(t.r, "A-S"));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->order_min, c.min);
    }
}

TEST(DataLoaderConstraints, PackTypeLimitsAreCheckedThenSetPerStore)
{
    Loader t("ptc", constraint_model("INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (7,2,1,1,5),(7,2,0,1,5),(7,2,1,-2,-3),"
                                     " (7,2,2,4,3),(7,30,1,2,6),(9,2,1,1,1),(7,99,1,1,1);"));
    load_model(t);
    request *r = t.r;
    t.load(init_imp_pack_type_constr);
    EXPECT_EQ(t.messages(), V({596, 178, 178, 445, 419, 613}));
    pack_type_constraint *c30 = store_deliv_get_pack_type_constr(store_delivery_of(r, 30, 7), 1);
    pack_type_constraint *c31 = store_deliv_get_pack_type_constr(store_delivery_of(r, 31, 7), 1);
    ASSERT_NE(c30, nullptr);
    ASSERT_NE(c31, nullptr);
    // The region's row reached both stores; the later row for S30 replaced its limits.
    EXPECT_EQ(c30->min, 2);
    EXPECT_EQ(c30->max, 6);
    EXPECT_EQ(c31->min, 1);
    EXPECT_EQ(c31->max, 5);
    EXPECT_EQ(store_delivery_of(r, 30, 7)->pack_type_constraints_size, 1);
}

TEST(DataLoaderConstraints, PackLimitRowsByCase)
{
    struct Case {
        const char *name;
        int scenario;
        const char *rows;
        std::vector<int> expected;
        int exact_flag;
    };
    const Case cases[] = {
        {"pgc_exact", 0, "(7,'P1','DC40',2,2,1),(7,'P2','DC40',3,3,2)", {447, 447}, 1},
        // One range ends exactness for good, even in a row refused later (597).
        {"pgc_range", 0, "(7,'P1','DC40',2,2,1),(7,'P2','DC40',1,3,2),(7,'P1','DC40',5,5,1)", {447, 447, 447, 597}, 0},
        // No store of DC41 takes delivery 7: a row without a minimum is moot, one with a minimum cannot be met.
        {"pgc_nodel", 0, "(7,'P2','DC41',0,5,2),(7,'P2','DC41',1,5,2)", {447, 447, 528}, 0},
        // Without a type: the pack in its master type, else none.
        {"pgc_dflt", 0, "(7,'P1','DC40',-1,0,NULL)", {442}, 0},
        {"pgc_nodflt", 0, "(7,'P2','DC40',-1,4,NULL),(7,'P9','DC40',1,1,1)", {525, 525}, -1},
        {"pgc_notdc", 1, "(7,'P1','S30',1,2,1),(7,'P1','DC40',1,NULL,1),(7,'P1','DC40',3,2,1)", {417, 169, 449}, 0},
        {"pgc_neg", 0, "(7,'P1','DC40',-3,-2,1),(7,'P1','DC40',1,-2,1),(7,'P1','NOWHERE',1,1,1),(9,'P1','DC40',1,1,1)",
         {443, 443, 443, 526, 419}, -1},
        {"pgc_vendor", 2, "(7,'P1','CHAIN',2,4,1),(7,'P1','EAST',2,4,1),(7,'P1','CHAIN',2,4,1)", {473, 597}, 0},
    };
    for (const Case &c : cases) {
        Loader t(c.name, constraint_model(std::string("INSERT INTO REQ_PACK_GEO_CONSTR VALUES ") + c.rows + ";"));
        load_model(t);
        load_packs(t);
        request *r = t.r;
        r->options->scenario_cd = c.scenario;
        r->options->exact_pack_constr_flg = -1;
        t.load(init_imp_pack_geo_constr);
        EXPECT_EQ(t.messages(), c.expected) << c.name;
        EXPECT_EQ(r->options->exact_pack_constr_flg, c.exact_flag) << c.name;
    }
}

TEST(DataLoaderConstraints, PackLimitsPlaceOrdersInAndOffers)
{
    Loader t("pgc_place", constraint_model("INSERT INTO REQ_PACK_GEO_CONSTR VALUES (7,'P1','DC40',2,3,1),"
                                           " (7,'P2','DC40',1,2,2),(7,'P2','DC41',0,2,2);"));
    load_model(t);
    load_packs(t);
    request *r = t.r;
    delivery *d7 = request_get_delivery(r, 7);
    pack *p1 = request_get_pack_by_id(r, "P1");
    pack *p2 = request_get_pack_by_id(r, "P2");
    r->options->scenario_cd = 0;
    ASSERT_FALSE(t.host.run([&] { read_pack_constr_data(r, t.wm); }));
    dc_delivery *dcd = dc_get_delivery(dc_of(r, 40), d7);
    dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p1);
    ASSERT_NE(oi, nullptr);
    EXPECT_EQ(dc_order_in_get_num_outers_min(oi), 2);
    EXPECT_EQ(dc_order_in_get_num_outers_max(oi), 3);
    EXPECT_NE(pack_get_delivery(p1, d7), nullptr);
    EXPECT_TRUE(dc_delivery_has_pack(dcd, p1));
    EXPECT_NE(dc_get_pack_delivery(dc_of(r, 40), p1, d7), nullptr);
    // DC41 stocks P2 but has no delivery to offer it in.
    EXPECT_NE(dc_get_pack(dc_of(r, 41), p2), nullptr);
    EXPECT_EQ(dc_get_pack_delivery(dc_of(r, 41), p2, d7), nullptr);
    // Both stores of DC40 may receive both packs, with their costs unset.
    for (int geo_sk : {30, 31}) {
        store_delivery *sd = store_delivery_of(r, geo_sk, 7);
        for (pack *p : {p1, p2}) {
            store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d7);
            ASSERT_NE(spd, nullptr) << geo_sk;
            EXPECT_EQ(spd->inner_handle_cost, -1.0);
            EXPECT_EQ(spd->outer_handle_cost, -1.0);
        }
    }
    // P2's SKU is asked for by no store of DC40: said once, and the stores get it unrequested.
    EXPECT_EQ(t.messages(), V({447, 447, 447, 502}));
    EXPECT_NE(t.message_text(3).find("SKU B-S of pack P2"), std::string::npos) << t.message_text(3);
    store_sku_delivery *b30 = sskud_of(r, 30, 7, sku_of(r, "B-S"));
    ASSERT_NE(b30, nullptr);
    EXPECT_EQ(b30->requested, 0);
}

TEST(DataLoaderConstraints, NoPackLimitsWithScenarioOneFallBackToScenarioZero)
{
    Loader t("pgc_empty", constraint_model());
    load_model(t);
    load_packs(t);
    request *r = t.r;
    r->options->scenario_cd = 1;
    r->options->exact_pack_constr_flg = -1;
    ASSERT_FALSE(t.host.run([&] { read_pack_constr_data(r, t.wm); }));
    EXPECT_EQ(t.messages(), V({170, 170}));
    EXPECT_EQ(r->options->scenario_cd, 0);
    EXPECT_EQ(r->options->exact_pack_constr_flg, 0);
    delivery *d7 = request_get_delivery(r, 7);
    pack *p1 = request_get_pack_by_id(r, "P1");
    pack *p2 = request_get_pack_by_id(r, "P2");
    // P1 holds units of STYLE-A, which is delivered: offered at every DC,
    // in a delivery where the DC has one. P2's style is not delivered.
    EXPECT_NE(dc_get_pack_delivery(dc_of(r, 40), p1, d7), nullptr);
    EXPECT_NE(dc_get_pack(dc_of(r, 41), p1), nullptr);
    EXPECT_EQ(dc_get_pack_delivery(dc_of(r, 41), p1, d7), nullptr);
    EXPECT_EQ(dc_get_pack(dc_of(r, 40), p2), nullptr);
    EXPECT_NE(store_deliv_get_pack_delivery(store_delivery_of(r, 31, 7), p1, d7), nullptr);
    EXPECT_EQ(store_deliv_get_pack_delivery(store_delivery_of(r, 31, 7), p2, d7), nullptr);
}

// Packs that share SKUs, a pack of a virtual SKU and two DCs that serve
// different numbers of stores: S30 asks for sizes 1 and 2, S31 and S32
// (DC41's only store) for size 1. Every pack SKU must be judged at the
// stores of its own DC, and a SKU that the pass itself adds to a store is
// unrequested there for the later packs too.
TEST(DataLoaderConstraints, PackSkusAreJudgedAtTheStoresOfEachDc)
{
    Loader t("pgc_judge",
             constraint_model("INSERT INTO T_GEOGRAPHY_DM VALUES (32,'S32',3,1);"
                              "INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (32,2,3,2),(32,1,3,1),(32,32,3,3);"
                              "INSERT INTO REQ_PROD_GEO VALUES (7,10,32,10,-1,-1);"
                              "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S32',1,'',5);"
                              "INSERT INTO REQ_DC_STORE VALUES (7,'S32','DC41');"
                              "INSERT INTO REQ_PACK VALUES ('P3','A-S',1),('P3','B-S',1),('P4','A-M-V1',2),"
                              " ('P5','B-S',1),('P5','A-S',1);"
                              "INSERT INTO REQ_PACK_HIER VALUES ('P3',1,1),('P4',1,1),('P5',1,1);"));
    load_model(t);
    load_packs(t);
    request *r = t.r;
    r->options->scenario_cd = 0;
    ASSERT_FALSE(t.host.run([&] { read_pack_constr_data(r, t.wm); }));
    // B-S is said once per DC for each pack holding it; the virtual SKU's
    // pack only at DC41, whose store did not ask for size 2.
    EXPECT_EQ(t.messages(), V({502, 502, 502, 502, 502}));
    const char *named[] = {"SKU B-S of pack P3", "SKU B-S of pack P3", "SKU A-M-V1 of pack P4", "SKU B-S of pack P5",
                           "SKU B-S of pack P5"};
    for (int i = 0; i < 5; ++i) EXPECT_NE(t.message_text(i).find(named[i]), std::string::npos) << t.message_text(i);
    sku *b = sku_of(r, "B-S");
    sku *v = sku_of(r, "A-M-V1")->virtual_sku;
    ASSERT_NE(v, nullptr);
    struct Expect {
        int store;
        int virtual_requested;
    };
    for (Expect e : {Expect{30, 1}, Expect{31, 0}, Expect{32, 0}}) {
        store_delivery *sd = store_delivery_of(r, e.store, 7);
        ASSERT_NE(sd, nullptr) << e.store;
        int b_records = 0;
        for (int i = 0; i < sd->store_sku_delivs_size; ++i)
            if (GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i)->sku == b) ++b_records;
        EXPECT_EQ(b_records, 1) << e.store;
        store_sku_delivery *x = sskud_of(r, e.store, 7, b);
        ASSERT_NE(x, nullptr) << e.store;
        EXPECT_EQ(x->requested, 0) << e.store;
        store_sku_delivery *y = sskud_of(r, e.store, 7, v);
        ASSERT_NE(y, nullptr) << e.store;
        EXPECT_EQ(y->requested, e.virtual_requested) << e.store;
        EXPECT_NE(store_deliv_get_pack_delivery(sd, request_get_pack_by_id(r, "P4"), sd->delivery), nullptr);
    }
}

TEST(DataLoaderConstraints, OrderLimitsByCase)
{
    struct Case {
        const char *name;
        const char *rows;
        const char *product;  // the record looked at: a style or a SKU (its virtual SKU when it has one)
        int min, max;         // -9 when no record may exist
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"oq_zero", "(7,'A-S',0,NULL)", "A-S", -9, -9, {}},
        {"oq_max", "(7,'A-S',NULL,10)", "A-S", -1, 10, {}},
        {"oq_sku", "(7,'A-S',2,10),(7,'A-S',3,NULL)", "A-S", 3, -1, {368}},
        {"oq_virt", "(7,'A-M-V1',2,NULL),(7,'A-M-V2',3,NULL)", "A-M-V1", 5, -1, {}},
        {"oq_virtmax", "(7,'A-M-V1',2,4),(7,'A-M-V2',0,6)", "A-M-V1", 2, 10, {}},
        {"oq_style", "(7,'STYLE-A',NULL,10)", "STYLE-A", -1, 10, {}},
        {"oq_bad", "(7,'A-S',5,2),(7,'A-S',-2,-3),(7,'STYLE-B',1,2),(7,'DEPT',1,2),(7,'NOPE',1,2),(9,'A-S',1,2)",
         "A-S", -9, -9, {445, 179, 179, 618, 465, 405, 419}},
    };
    for (const Case &c : cases) {
        Loader t(c.name, constraint_model(std::string("INSERT INTO REQ_ORDER_QTY_CONSTR VALUES ") + c.rows + ";"));
        load_model(t);
        request *r = t.r;
        t.load(init_imp_order_qty_constr);
        EXPECT_EQ(t.messages(), c.expected) << c.name;
        delivery *d7 = request_get_delivery(r, 7);
        product *p = request_get_product(r, c.product);
        int min = -9, max = -9;
        if (style *st = request_get_style(r, p)) {
            style_delivery *sdl = style_get_delivery(st, d7);
            ASSERT_NE(sdl, nullptr);
            min = sdl->order_min;
            max = sdl->order_max;
            EXPECT_EQ(sdl->order_max_adj_mismatch, max) << c.name;
        } else {
            sku *k = request_get_sku(r, p);
            if (k->virtual_sku) k = k->virtual_sku;
            if (sku_delivery *kd = sku_get_delivery(k, d7)) {
                min = kd->order_min;
                max = kd->order_max;
                EXPECT_EQ(kd->order_min_adj_mismatch, min) << c.name;
            }
        }
        EXPECT_EQ(min, c.min) << c.name;
        EXPECT_EQ(max, c.max) << c.name;
    }
}

TEST(DataLoaderConstraints, ExactPackLimitsSetOrderLimitsAside)
{
    Loader t("oq_exact", constraint_model("INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (7,'A-S',2,10),(7,'NOPE',1,1);"));
    load_model(t);
    t.r->options->exact_pack_constr_flg = 1;
    EXPECT_EQ(t.load(init_imp_order_qty_constr), 2);
    EXPECT_EQ(t.messages(), V({}));
    EXPECT_EQ(sku_get_delivery(sku_of(t.r, "A-S"), request_get_delivery(t.r, 7)), nullptr);
}
