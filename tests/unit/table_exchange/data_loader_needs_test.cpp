// The need, size and inventory readers, the SKU lists and the import's own
// passes over requested sizes and style minimums, in process against small
// libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "data_loader_workflow.h"
#include "delivery.h"
#include "geo.h"
#include "hash_map.h"
#include "product.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

// V turns a brace list into a vector of ints so message-code lists compare with EXPECT_EQ; V({})
// is the empty list and stands for no messages at all.
std::vector<int> V(std::initializer_list<int> v) { return v; }

// store_of, style_of and sku_of look a record up by its key in two steps, through the geography or
// product node first, so each test can name stores, styles and SKUs by the keys the SQL uses.
store *store_of(request *r, int geo_sk) { return request_get_store(r, request_get_geo_by_sk(r, geo_sk)); }
style *style_of(request *r, int prod_sk) { return request_get_style(r, request_get_product_by_sk(r, prod_sk)); }
sku *sku_of(request *r, int prod_sk) { return request_get_sku_by_sk(r, prod_sk); }

// ssd_of walks store, then store-style, then that pair's delivery; it returns nullptr when the
// store holds no such style, which the tests use to check that a delivery was not made.
store_style_delivery *ssd_of(request *r, int geo_sk, int style_sk, int delivery_id)
{
    store_style *ss = store_get_style(store_of(r, geo_sk), style_of(r, style_sk));
    return ss ? store_style_get_delivery(ss, request_get_delivery(r, delivery_id)) : nullptr;
}

// The SKU is passed as a pointer rather than a key so a virtual SKU, reached only through a
// style's list, can be looked up too; a store without that SKU gives nullptr.
store_sku_delivery *sskud_of(request *r, int geo_sk, sku *k, int delivery_id)
{
    store_sku *ss = store_get_sku(store_of(r, geo_sk), k);
    return ss ? store_sku_get_delivery(ss, request_get_delivery(r, delivery_id)) : nullptr;
}

// Copies the requested sizes in list order, repeats included, so a test can compare both the order
// and the count, e.g. {4, 4}.
std::vector<int64_t> sizes(store_style_delivery *ssd)
{
    std::vector<int64_t> v;
    for (int i = 0; i < ssd->requested_sizes_size; ++i) v.push_back(GET_ARRAY_LIST(ssd->requested_sizes, int64_t, i));
    return v;
}

}  // namespace

// One REQ_PROD_GEO row names a product node and a geography node; the expected count is styles
// below the product times stores below the geography, e.g. department 2 with region 2 gives 2
// styles times 2 stores, 4.
TEST(DataLoaderNeeds, ProdGeoReachesStylesAndStoresBelowItsNodes)
{
    struct Case {
        const char *name;
        const char *extra_sql;
        int prod_sk, geo_sk;
        // Counted over stores 30 and 31 and styles 10 and 11 only, the four pairs the model SQL
        // offers.
        int made;  // store-style deliveries made
    };
    // Without the self rows a style node does not count as lying below itself, so naming style 10
    // and store 30 directly makes nothing.
    const Case cases[] = {
        {"style and store, self rows", "", 10, 30, 1},
        {"department and region", "", 2, 2, 4},
        {"style and store, no self rows", "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK = PARENT_PROD_HIER_SK;",
         10, 30, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row is delivery 7, the product, the geography, a NULL need, minimum 2 and maximum 9,
        // the limits checked below.
        Loader t("needs_spread", std::string(loader_model_sql()) + c.extra_sql +
                                     "INSERT INTO REQ_PROD_GEO VALUES (7," + std::to_string(c.prod_sk) + "," +
                                     std::to_string(c.geo_sk) + ",NULL,2,9);");
        // The request type is set before loading because the reader's handling of the need depends
        // on it.
        t.type(REQ_OPT);
        t.load_model();
        t.load(init_imp_prod_geo);
        EXPECT_EQ(t.messages(), V({}));
        int made = 0;
        for (int s : {30, 31})
            for (int st : {10, 11}) {
                store_style_delivery *ssd = ssd_of(t.r, s, st, 7);
                if (!ssd) continue;
                ++made;
                EXPECT_EQ(ssd->order_min, 2);
                EXPECT_EQ(ssd->order_max, 9);
                // With no adjustment the mismatch copy of the maximum holds the same 9.
                EXPECT_EQ(ssd->order_max_adj_mismatch, 9);
                // An optimizing request leaves the need to the size needs.
                EXPECT_EQ(ssd->need, 0.0);
                // The store delivery's index and the store-style path must yield the same object,
                // so the reader links one record into both.
                EXPECT_EQ(store_deliv_get_style(store_get_delivery(store_of(t.r, s), request_get_delivery(t.r, 7)),
                                                style_of(t.r, st)),
                          ssd);
                EXPECT_NE(style_get_delivery(style_of(t.r, st), request_get_delivery(t.r, 7)), nullptr);
            }
        EXPECT_EQ(made, c.made);
    }
}

// Each case is one REQ_PROD_GEO row for delivery 7; what is reported and kept depends on the
// request type. Under OPT a minimum of -5 is reported (161) and read as -1, while PLK keeps -5; a
// maximum of -3 is reported and taken as no maximum, leaving the minimum 10.
TEST(DataLoaderNeeds, ProdGeoLimitsAndNeedsByRequestType)
{
    struct Case {
        const char *name;
        int type;
        const char *row;  // DELIVERY_ID, PROD_HIER_SK, GEO_HIER_SK, NEED, MIN, MAX
        std::vector<int> messages;
        bool made;
        int order_min;
        double need;
    };
    // Under LDO a minimum above the need, or a maximum below it, gives 500 but the delivery is
    // still made with the given values.
    const Case cases[] = {
        {"OPT min below -1", REQ_OPT, "(7,10,30,NULL,-5,20)", {161}, true, -1, 0.0},
        {"PLK keeps min below -1", REQ_PLK, "(7,10,30,NULL,-5,20)", {}, true, -5, 0.0},
        {"OPT max below min", REQ_OPT, "(7,10,30,NULL,10,5)", {472}, false, 0, 0.0},
        {"OPT max below -1 is no max", REQ_OPT, "(7,10,30,NULL,10,-3)", {161}, true, 10, 0.0},
        {"LKD missing need", REQ_LKD, "(7,10,30,NULL,-1,-1)", {167}, false, 0, 0.0},
        {"LKD need kept", REQ_LKD, "(7,10,30,4.5,-1,-1)", {}, true, -1, 4.5},
        // Rounding seats a need in 32-bit units: the largest it can seat is
        // kept, the next is out of range; an infinity reads as missing.
        {"LKD largest need kept", REQ_LKD, "(7,10,30,2147483647,-1,-1)", {}, true, -1, 2147483647.0},
        {"LKD need beyond 32 bits", REQ_LKD, "(7,10,30,2147483648,-1,-1)", {167}, false, 0, 0.0},
        {"LKD endless need", REQ_LKD, "(7,10,30,9e999,-1,-1)", {354, 167}, false, 0, 0.0},
        {"LKD product above style", REQ_LKD, "(7,2,30,4,-1,-1)", {402}, false, 0, 0.0},
        {"LKD node above store", REQ_LKD, "(7,10,2,4,-1,-1)", {403}, false, 0, 0.0},
        {"LDO minimum above need", REQ_LDO, "(7,10,30,5,10,20)", {500}, true, 10, 5.0},
        {"LDO maximum below need", REQ_LDO, "(7,10,30,8,-1,5)", {500}, true, -1, 8.0},
        {"unknown delivery", REQ_OPT, "(99,10,30,NULL,-1,-1)", {419}, false, 0, 0.0},
        {"unknown product", REQ_OPT, "(7,999,30,NULL,-1,-1)", {612}, false, 0, 0.0},
        {"unknown node", REQ_OPT, "(7,10,999,NULL,-1,-1)", {613}, false, 0, 0.0},
    };
    // A fresh loader per case keeps messages and records from one case out of the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loader t("needs_limits", std::string(loader_model_sql()) + "INSERT INTO REQ_PROD_GEO VALUES " + c.row + ";");
        t.type(c.type);
        t.load_model();
        EXPECT_FALSE(t.host.run([&] { t.load(init_imp_prod_geo); }));
        EXPECT_EQ(t.messages(), c.messages);
        // Only the pair store 30 with style 10 in delivery 7 is checked, the one every row names
        // or fails to make.
        store_style_delivery *ssd = ssd_of(t.r, 30, 10, 7);
        EXPECT_EQ(ssd != nullptr, c.made);
        if (ssd) {
            EXPECT_EQ(ssd->order_min, c.order_min);
            EXPECT_EQ(ssd->need, c.need);
        }
    }
}

// Rows for the same store-style delivery are ranked by how specific they are: a style beats the
// department and a store beats the region, while rows of equal rank add up. Rows with an unknown
// delivery (419), product (405) or geography (412), or a SKU in place of a style (416), are
// reported in row order.
TEST(DataLoaderNeeds, RequestedSizesKeepTheMostSpecificRows)
{
    Loader t("needs_prodsize",
             std::string(loader_model_sql()) +
                 "INSERT INTO REQ_PROD_GEO VALUES (7,2,2,10,-1,-1);"
                 "INSERT INTO REQ_PROD_SIZE VALUES (7,'DEPT','EAST',1),(7,'DEPT','EAST',2),(7,'STYLE-A','EAST',3),"
                 " (7,'DEPT','EAST',4),(7,'DEPT','S30',4),(7,'DEPT','S30',4),"
                 " (99,'DEPT','EAST',1),(7,'NOPE','EAST',1),(7,'DEPT','NOPE',1),(7,'A-S','S30',1);");
    // The department-by-region REQ_PROD_GEO row is read first so every store-style delivery exists
    // before sizes are attached.
    t.type(REQ_PLK);
    t.load_model();
    t.load(init_imp_prod_geo);
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_req_prod_size); }));
    EXPECT_EQ(t.messages(), V({419, 405, 412, 416}));
    // The style row replaces the department's; later department rows add nothing.
    EXPECT_EQ(sizes(ssd_of(t.r, 30, 10, 7)), std::vector<int64_t>({3}));
    // S31 has no rows of its own, so the region row for the style, size 3, reaches it too.
    EXPECT_EQ(sizes(ssd_of(t.r, 31, 10, 7)), std::vector<int64_t>({3}));
    // At the store level the deeper geography wins; equal rows accumulate.
    EXPECT_EQ(sizes(ssd_of(t.r, 30, 11, 7)), std::vector<int64_t>({4, 4}));
    // Style B at S31 falls back to the department rows for EAST, sizes 1, 2 and 4 in row order.
    EXPECT_EQ(sizes(ssd_of(t.r, 31, 11, 7)), std::vector<int64_t>({1, 2, 4}));
}

// Delivery 7 asks for sizes 2 and 3, delivery 8 for 3 and 1; since 2 and 3 both translate to 92,
// one virtual SKU answers both and 475 is given only once for the style.
TEST(DataLoaderNeeds, TwoRequestedSizesOnOneSkuAreReportedOncePerStyle)
{
    // Sizes 2 and 3 both stand for standard size 92, which two vendors'
    // SKUs share: one virtual SKU answers both.
    Loader t("needs_475", std::string(loader_model_sql()) +
                              "INSERT INTO REQ_PROD_GEO VALUES (7,10,2,10,-1,-1),(8,10,2,10,-1,-1);"
                              "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','EAST',2),(7,'STYLE-A','EAST',3),"
                              " (8,'STYLE-A','EAST',3),(8,'STYLE-A','EAST',1);");
    t.type(REQ_PLK);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_req_prod_size});
    // This pass runs after both readers, since it needs every requested size on every store-style
    // delivery.
    resolve_requested_sizes(t.r);
    EXPECT_EQ(t.messages(), V({475}));
    EXPECT_EQ(t.message_text(0),
              "Style STYLE-A: the requested size that stands for standard size 92 falls on a SKU already requested "
              "as size 2; the SKU keeps size 2.");
    style *a = style_of(t.r, 10);
    ASSERT_EQ(a->virtual_skus_size, 1);
    sku *v = GET_ARRAY_LIST(a->virtual_skus, sku *, 0);
    EXPECT_EQ(v->req_src_size_cd, 2);
    // The virtual SKU takes its name from the later size, 3, while its source size stays 2, as the
    // message says.
    EXPECT_STREQ(v->product->id, "STYLE-A size 3");
    // The id lookup follows the new name.
    EXPECT_EQ(request_get_product(t.r, "STYLE-A size 3"), v->product);
    EXPECT_EQ(request_get_product(t.r, "STYLE-A size 2"), nullptr);
    EXPECT_EQ(sku_of(t.r, 101)->req_src_size_cd, 2);
    EXPECT_EQ(sku_of(t.r, 100)->req_src_size_cd, 1);
    // Every store holds the virtual SKU and the SKUs it stands for, tied
    // to its store-style delivery.
    for (int s : {30, 31}) {
        store_style_delivery *ssd = ssd_of(t.r, s, 10, 7);
        for (sku *k : {v, sku_of(t.r, 101), sku_of(t.r, 102)}) {
            store_sku_delivery *sskud = sskud_of(t.r, s, k, 7);
            ASSERT_NE(sskud, nullptr);
            EXPECT_EQ(sskud->store_style_delivery, ssd);
        }
        EXPECT_EQ(sskud_of(t.r, s, sku_of(t.r, 100), 7), nullptr);
        EXPECT_NE(sskud_of(t.r, s, sku_of(t.r, 100), 8), nullptr);
        EXPECT_EQ(ssd->virtual_store_sku_delivs_size, 1);
        EXPECT_EQ(ssd->actual_store_sku_delivs_size, 2);
    }
}

// S30 asks for size 4 and S31 for sizes 1 and 2; each size with no SKU gives its own 432, and each
// message comes with a DEBUG list of the style's SKUs, two in all.
TEST(DataLoaderNeeds, RequestedSizesWithoutSkuAreAllReportedWithTheStylesSkus)
{
    Loader t("needs_432", std::string(loader_model_sql()) +
                              "INSERT INTO REQ_PROD_GEO VALUES (7,11,2,10,-1,-1);"
                              "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-B','S30',4),(7,'STYLE-B','S31',1),"
                              " (7,'STYLE-B','S31',2);");
    t.type(REQ_PLK);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_req_prod_size});
    // The pass reports and goes on, so the run ends with terminate_flg set rather than at the
    // first fault.
    EXPECT_FALSE(t.host.run([&] { resolve_requested_sizes(t.r); }));
    EXPECT_EQ(t.messages(), V({432, 432}));
    EXPECT_NE(t.message_text(0).find("size 4"), std::string::npos) << t.message_text(0);
    EXPECT_NE(t.message_text(0).find("SIZE_CD"), std::string::npos) << t.message_text(0);
    EXPECT_EQ(t.host.count_logged("DEBUG: SKUs for Style STYLE-B:"), 2);
    EXPECT_EQ(terminate_flg, 1);
    // The size that has a SKU is attached all the same.
    EXPECT_NE(sskud_of(t.r, 31, sku_of(t.r, 110), 7), nullptr);
}

// Repeated rows for one store, style, size and delivery add up: S30 gets 3 + 2 = 5 with a 641
// message; S31's first row is 0, so its repeat, giving 0 + 2 = 2, is not reported.
TEST(DataLoaderNeeds, StoreSizeNeedsAddUpAndWarnOnlyOverAPositiveNeed)
{
    Loader t("needs_641", std::string(loader_model_sql()) +
                              "INSERT INTO REQ_PROD_GEO VALUES (7,10,2,NULL,-1,-1);"
                              "INSERT INTO REQ_STORE_SIZE_NEED VALUES"
                              " (7,'STYLE-A','S30',1,'',3),(7,'STYLE-A','S30',1,'',2),"
                              " (7,'STYLE-A','S31',1,'',0),(7,'STYLE-A','S31',1,'',2);");
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    EXPECT_EQ(t.messages(), V({641}));
    EXPECT_EQ(t.message_text(0),
              "Style STYLE-A, standard size 91 (source size 1) at S30 in delivery 7 has more than one need row in "
              "REQ_STORE_SIZE_NEED; the needs are added up.");
    sku *small = sku_of(t.r, 100);
    EXPECT_EQ(sskud_of(t.r, 30, small, 7)->need, 5.0);
    EXPECT_EQ(sskud_of(t.r, 31, small, 7)->need, 2.0);
    // The store-style need is the sum of its SKUs' needs, here 5 at S30 and 2 at S31.
    EXPECT_EQ(ssd_of(t.r, 30, 10, 7)->need, 5.0);
    EXPECT_EQ(ssd_of(t.r, 31, 10, 7)->need, 2.0);
    EXPECT_EQ(sskud_of(t.r, 30, small, 7)->store_style_delivery, ssd_of(t.r, 30, 10, 7));
}

// Each faulty row gets its message and is skipped, the rows after it are still read, and only the
// last row, a zero need, creates a record.
TEST(DataLoaderNeeds, StoreSizeNeedFaultsEndOnlyTheirRow)
{
    // DEPT2 translates source size 5 to 95 where DEPT translates it to 91,
    // so a SKU named under DEPT2 contradicts a row for style B's size 5.
    Loader t("needs_faults",
             std::string(loader_model_sql()) +
                 "INSERT INTO T_PRODUCT_DM VALUES (3,'DEPT2',2),(120,'C-S',4);"
                 "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (120,3,4,2);"
                 "INSERT INTO T_SIZE_TRANSLATION VALUES (2,5,91),(3,1,91),(3,5,95);"
                 "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,NULL,-1,-1),(7,11,31,NULL,-1,-1);"
                 "INSERT INTO REQ_STORE_SIZE_NEED VALUES"
                 " (7,'STYLE-A','S30',1,'',NULL),"      // missing quantity: 470, never a number
                 " (99,'STYLE-A','S30',1,'',1),"        // 419
                 " (7,'NOPE','S30',1,'',1),"            // 416
                 " (7,'STYLE-A','NOPE',1,'',1),"        // 520
                 " (7,'STYLE-A','S30',1,'NOPE',1),"     // 521
                 " (7,'STYLE-A','S30',1,'STYLE-A',1),"  // 521, not at the SKU level
                 " (7,'A-S','S30',1,'',1),"             // 416, not a style
                 " (7,'STYLE-A','EAST',1,'',1),"        // 520, not a store
                 " (7,'STYLE-A','S30',9,'',1),"         // 687 from the style, then 432
                 " (7,'STYLE-B','S31',5,'C-S',1),"      // 522: 95 there, the SKU's size 1 is 91
                 " (8,'STYLE-A','S30',1,'',1),"         // 523: no REQ_PROD_GEO row for delivery 8
                 " (7,'STYLE-B','S30',1,'',1),"         // 524: the store lacks the style
                 " (7,'STYLE-A','S30',5000000000,'',1),"  // 687, 432: the code stays whole in the text
                 " (7,'STYLE-A','S30',1,'A-S',0);");    // fine, zero need
    t.type(REQ_OPT);
    // The option is switched off before loading; with it off the test expects the zero-need row to
    // leave requested at 0 on both the SKU and the style level.
    t.r->options->allow_units_for_zero_need = 0;
    t.load_model();
    t.load(init_imp_prod_geo);
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_store_size_need); }));
    // One code per faulty row, in row order, except that an unknown source size gives 687 from the
    // style and then 432, e.g. size 9 and size 5000000000.
    EXPECT_EQ(t.messages(), V({470, 419, 416, 520, 521, 521, 416, 520, 687, 432, 522, 523, 524, 687, 432}));
    EXPECT_NE(t.message_text(10).find("standard size 95, the SKU for 91"), std::string::npos) << t.message_text(10);
    // The trailing space after the code proves the 64-bit size is printed whole, not cut short.
    EXPECT_NE(t.message_text(14).find("source size 5000000000 "), std::string::npos) << t.message_text(14);
    store_sku_delivery *zero = sskud_of(t.r, 30, sku_of(t.r, 100), 7);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->need, 0.0);
    EXPECT_EQ(zero->requested, 0);
    EXPECT_EQ(ssd_of(t.r, 30, 10, 7)->requested, 0);
    EXPECT_EQ(ssd_of(t.r, 30, 10, 7)->need, 0.0);
}

// Style A asks S30 for sizes 1 and 2: size 1 falls on SKU 100, size 2 on the shared virtual SKU,
// so the virtual one stands in for SKUs 101 and 102 in every list built here.
TEST(DataLoaderNeeds, SkuListsPlanSharedSizesThroughTheVirtualSku)
{
    Loader t("needs_lists", std::string(loader_model_sql()) +
                                "INSERT INTO REQ_PROD_GEO VALUES (7,2,30,NULL,-1,-1);"
                                "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',3),"
                                " (7,'STYLE-A','S30',2,'',4),(7,'STYLE-B','S30',1,'',5);");
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    // The lists are built after the readers, from the records they made.
    populate_sku_array_lists(t.r);
    EXPECT_EQ(t.messages(), V({}));

    style *a = style_of(t.r, 10);
    ASSERT_EQ(a->virtual_skus_size, 1);
    sku *v = GET_ARRAY_LIST(a->virtual_skus, sku *, 0);
    EXPECT_STREQ(v->product->id, "STYLE-A size 2");
    ASSERT_EQ(a->skus_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(a->skus, sku *, 0), sku_of(t.r, 100));
    EXPECT_EQ(GET_ARRAY_LIST(a->skus, sku *, 1), v);
    EXPECT_EQ(style_of(t.r, 11)->skus_size, 1);

    store_delivery *sd = store_get_delivery(store_of(t.r, 30), request_get_delivery(t.r, 7));
    // Three entries, grouped style by style: style A's SKU 100, then its virtual SKU, then style
    // B's SKU 110.
    ASSERT_EQ(sd->store_sku_delivs_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, 0)->sku, sku_of(t.r, 100));
    EXPECT_EQ(GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, 1)->sku, v);
    EXPECT_EQ(GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, 2)->sku, sku_of(t.r, 110));
    EXPECT_EQ(GET_HASH_MAP(sd->store_sku_delivs_by_sku, v), sskud_of(t.r, 30, v, 7));
    // SKU 101 is reached only through the virtual SKU, so the store delivery's map has no entry
    // for it.
    EXPECT_EQ(GET_HASH_MAP(sd->store_sku_delivs_by_sku, sku_of(t.r, 101)), nullptr);
    EXPECT_EQ(ssd_of(t.r, 30, 10, 7)->store_sku_delivs_size, 2);
    EXPECT_EQ(ssd_of(t.r, 30, 11, 7)->store_sku_delivs_size, 1);
    EXPECT_EQ(store_get_sku(store_of(t.r, 30), v)->store_sku_delivs_size, 1);
}

// Each store SKU lists its deliveries in delivery order, 7 then 8, even though delivery 8's rows
// name the styles the other way round.
TEST(DataLoaderNeeds, SkuListsFindEachStoreSkuWhateverOrderTheDeliveriesListThem)
{
    // Delivery 8 lists the store's SKUs the other way round from delivery
    // 7, which made the store SKUs.
    Loader t("needs_order", std::string(loader_model_sql()) +
                                "INSERT INTO REQ_PROD_GEO VALUES (7,2,30,NULL,-1,-1),(8,2,30,NULL,-1,-1);"
                                "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',3),"
                                " (7,'STYLE-B','S30',1,'',4),(8,'STYLE-B','S30',1,'',5),(8,'STYLE-A','S30',1,'',6);");
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    populate_sku_array_lists(t.r);
    EXPECT_EQ(t.messages(), V({}));

    for (int prod_sk : {100, 110}) {
        SCOPED_TRACE(prod_sk);
        sku *k = sku_of(t.r, prod_sk);
        store_sku *ssku = store_get_sku(store_of(t.r, 30), k);
        ASSERT_EQ(ssku->store_sku_delivs_size, 2);
        EXPECT_EQ(GET_ARRAY_LIST(ssku->store_sku_delivs, store_sku_delivery *, 0), sskud_of(t.r, 30, k, 7));
        EXPECT_EQ(GET_ARRAY_LIST(ssku->store_sku_delivs, store_sku_delivery *, 1), sskud_of(t.r, 30, k, 8));
    }
    // The store delivery's list is style by style all the same.
    store_delivery *sd = store_get_delivery(store_of(t.r, 30), request_get_delivery(t.r, 8));
    ASSERT_EQ(sd->store_sku_delivs_size, 2);
    // The store delivery list still goes style by style, so style A's need 6 comes before style
    // B's 5 despite the row order.
    EXPECT_EQ(GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, 0)->need, 6.0);
    EXPECT_EQ(GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, 1)->need, 5.0);
}

// A row dated on the first delivery's date counts as on hand, a later date as on order for the
// delivery it falls in, and a date after every delivery is skipped. Units are truncated, 2.9 to 2,
// but a value a hair below a whole number, 0.57*100-51, counts as that number, 6.
TEST(DataLoaderNeeds, InventoryBooksOnHandOrOnOrderByDate)
{
    Loader t("needs_inv",
             std::string(loader_model_sql()) +
                 "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,NULL,-1,-1),(8,10,30,NULL,-1,-1);"
                 "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',3),(8,'STYLE-A','S30',1,'',3),"
                 " (7,'STYLE-A','S30',2,'',3);"
                 "INSERT INTO REQ_INVENTORY VALUES"
                 " ('A-S','S30',20000,5),"        // the first delivery's date: on hand
                 " ('A-S','S30',20001,4),"        // a day later: on order at delivery 8
                 " ('A-M-V1','S30',NULL,3),"      // booked on the virtual SKU
                 " ('A-S','S30',20000,NULL),"     // no units: nothing, 352
                 " ('A-S','S30',20000,2.9),"      // truncated to 2
                 " ('A-S','S30',20001,0.57*100-51)," // 5.999999999999993 is 6, not 5
                 " ('STYLE-A','S30',20000,1),"    // 173
                 " ('A-S','EAST',20000,1),"       // 468
                 " ('A-S','NOPE',20000,1),"       // unknown: skipped
                 " ('A-S','S30',30000,1);");      // after every delivery: skipped
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    EXPECT_EQ(t.messages(), V({}));
    // The needs are read as an optimizing request and the inventory as a locked one, the type
    // under which this reader is tested.
    t.type(REQ_LKD);
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_inventory); }));
    // The two 623 messages name the style settings the rows turn on, checked at the end as 1.
    EXPECT_EQ(t.messages(), V({623, 623, 352, 173, 468}));
    EXPECT_NE(t.message_text(0).find("USE_ON_HAND_INV_FLG"), std::string::npos);
    EXPECT_NE(t.message_text(1).find("USE_ON_ORDER_INV_FLG"), std::string::npos);

    sku *small = sku_of(t.r, 100);
    // On hand is 5 + 2 = 7; the NULL-units row adds nothing and the style row and region row are
    // refused.
    EXPECT_EQ(sskud_of(t.r, 30, small, 7)->on_hand_amt, 7);
    EXPECT_EQ(sskud_of(t.r, 30, small, 7)->on_order_amt, 0);
    EXPECT_EQ(sskud_of(t.r, 30, small, 8)->on_order_amt, 4 + 6);
    sku *v = GET_ARRAY_LIST(style_of(t.r, 10)->virtual_skus, sku *, 0);
    EXPECT_EQ(sskud_of(t.r, 30, v, 7)->on_hand_amt, 3);
    style *a = style_of(t.r, 10);
    EXPECT_EQ(a->use_on_hand, 1);
    EXPECT_EQ(a->use_on_order, 1);
    EXPECT_EQ(a->use_stored, 1);
}

// Style B's stock settings are switched off first, so SKU 110's rows are read but booked nowhere.
// Style A keeps its settings at -1, and its SKU 100 still gets 6.7 truncated to 6 on hand and 4 on
// order at delivery 8.
TEST(DataLoaderNeeds, InventoryFactsFollowTheStylesStockSettings)
{
    Loader t("needs_fact",
             std::string(loader_model_sql()) +
                 "INSERT INTO REQ_PROD_GEO VALUES (7,2,30,NULL,-1,-1),(8,2,30,NULL,-1,-1);"
                 "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',3),(8,'STYLE-A','S30',1,'',3),"
                 " (7,'STYLE-B','S30',1,'',3);"
                 "INSERT INTO INVENTORY_FACT VALUES (100,30,6.7),(110,30,6),(100,30,NULL),(10,30,1),(100,2,1);"
                 "INSERT INTO FUTURE_RECEIPTS VALUES (100,30,20005,4),(110,30,20005,4),(100,30,20005,NULL);");
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    t.type(REQ_LKD);
    // These calls must come after loading, since the style records exist only then, and before the
    // fact readers.
    style_set_on_hand_flg(style_of(t.r, 11), 0);
    style_set_on_order_flg(style_of(t.r, 11), 0);
    EXPECT_FALSE(t.host.run([&] { t.load_all({init_imp_inventory_fact, init_imp_future_receipts}); }));
    EXPECT_EQ(t.messages(), V({352, 173, 468, 352}));
    EXPECT_NE(t.message_text(1).find("PACK_INVENTORY_FACT"), std::string::npos);
    sku *small = sku_of(t.r, 100);
    EXPECT_EQ(sskud_of(t.r, 30, small, 7)->on_hand_amt, 6);
    EXPECT_EQ(sskud_of(t.r, 30, small, 8)->on_order_amt, 4);
    EXPECT_EQ(sskud_of(t.r, 30, sku_of(t.r, 110), 7)->on_hand_amt, 0);
    EXPECT_EQ(sskud_of(t.r, 30, sku_of(t.r, 110), 7)->on_order_amt, 0);
    // The fact tables never switch the settings on.
    EXPECT_EQ(style_of(t.r, 10)->use_on_hand, -1);
}

// The pass raises the style delivery's minimum to the sum of whole store needs, truncating each
// store's need before adding: 1.5 + 1.5 gives 1 + 1 = 2, and 0.6 + 0.6 gives 0, leaving -1. A
// maximum below that sum is dropped to -1 with a 688 warning, e.g. 12 over 10; a maximum of 12
// stays.
TEST(DataLoaderNeeds, StyleMinimumsRiseToWholeStoreNeeds)
{
    struct Case {
        double need30, need31;
        int max;
        int want_min, want_max;
        bool warned;
    };
    const Case cases[] = {
        {0.6, 0.6, -1, -1, -1, false},  // each addition truncates: 0
        {1.5, 1.5, -1, 2, -1, false},
        {6, 6, 10, 12, -1, true},
        {6, 6, 12, 12, 12, false},
    };
    for (const Case &c : cases) {
        // The trace names the needs and the maximum, since one case differs from another only in
        // those.
        SCOPED_TRACE(std::to_string(c.need30) + " " + std::to_string(c.need31) + " max " + std::to_string(c.max));
        Loader t("needs_force", std::string(loader_model_sql()) +
                                    "INSERT INTO REQ_PROD_GEO VALUES (7,10,2,NULL,-1,-1);"
                                    "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,''," +
                                    std::to_string(c.need30) + "),(7,'STYLE-A','S31',1,''," +
                                    std::to_string(c.need31) + ");");
        t.type(REQ_OPT);
        t.load_model();
        t.load_all({init_imp_prod_geo, init_imp_store_size_need});
        style_delivery *sd = style_get_delivery(style_of(t.r, 10), request_get_delivery(t.r, 7));
        ASSERT_NE(sd, nullptr);
        // The maximum is set on the style delivery before the pass, which compares it with the
        // summed needs.
        style_delivery_set_order_max(sd, c.max);
        // trace is a global flag; it is on only for the pass so its log line is written, and off
        // again so later cases start without it.
        trace = 1;
        force_allocation_qty_to_store_needs(t.r);
        trace = 0;
        EXPECT_TRUE(t.host.logged("Force Allocation Quantity to Sum of Store Quantities..."));
        EXPECT_EQ(sd->order_min, c.want_min);
        EXPECT_EQ(sd->order_max, c.want_max);
        EXPECT_EQ(t.messages(), c.warned ? V({688}) : V({}));
        // Style B has no store needs and gets no style delivery.
        EXPECT_EQ(style_get_delivery(style_of(t.r, 11), request_get_delivery(t.r, 7)), nullptr);
    }
}
