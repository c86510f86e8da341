// The hierarchy, delivery and attribute readers, in process against small
// libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "delivery.h"
#include "geo.h"
#include "product.h"
#include "sku.h"
#include "store.h"
#include "style.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

std::vector<int> V(std::initializer_list<int> v) { return v; }

}  // namespace

TEST(DataLoaderHierarchy, LinksAncestorsChildrenParentsAndStyles)
{
    Loader t("hier_links", loader_model_sql());
    t.load_model();
    request *r = t.r;
    EXPECT_EQ(t.messages(), V({})) << (t.messages().empty() ? "" : t.message_text(0));

    product *dept = request_get_product_by_sk(r, 2);
    product *style_a = request_get_product_by_sk(r, 10);
    product *small = request_get_product_by_sk(r, 100);
    // The level-4-to-2 row links ancestor and child but is no direct parent.
    EXPECT_EQ(small->parent, style_a);
    EXPECT_GE(INDEX_ARRAY_LIST(small->parents, dept), 0);
    EXPECT_GE(INDEX_ARRAY_LIST(dept->children, small), 0);
    // A self row makes the style its own child, once.
    EXPECT_GE(INDEX_ARRAY_LIST(style_a->children, style_a), 0);
    EXPECT_EQ(style_a->children_size, 4);

    style *a = request_get_style(r, style_a);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->actual_skus_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(a->actual_skus, sku *, 0), request_get_sku(r, small));
    EXPECT_EQ(request_get_sku(r, small)->style, a);

    geo *chain = request_get_geo_by_sk(r, 1);
    geo *s30 = request_get_geo_by_sk(r, 30);
    EXPECT_GE(INDEX_ARRAY_LIST(chain->children, s30), 0);
    EXPECT_EQ(r->stores_size, 2);
    EXPECT_EQ(r->dcs_size, 1);
    EXPECT_EQ(r->options->top_geo_sk, 1);
    EXPECT_EQ(r->deliveries_size, 2);
}

TEST(DataLoaderHierarchy, BadHierarchyRowsAreReportedInRowOrder)
{
    // Row 1: unknown child; row 2: a SKU whose direct parent is a
    // department, not a style; row 3: unknown ancestor; row 4: fine.
    Loader t("hier_bad",
             "INSERT INTO T_PRODUCT_DM VALUES (1,'ALL',1),(2,'DEPT',2),(10,'STYLE-A',3),(100,'A-S',4),(101,'X',4);"
             "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (999,1,2,1),(101,2,4,3),(10,998,3,2),(100,10,4,3);"
             "INSERT INTO T_GEOGRAPHY_DM VALUES (1,'CHAIN',1,1),(30,'S30',3,1);"
             "INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (30,77,3,1),(30,1,3,1);");
    EXPECT_FALSE(t.host.run([&] { t.load_model(); }));
    EXPECT_EQ(t.messages(), V({411, 608, 411, 613}));
    EXPECT_NE(t.message_text(0).find("999"), std::string::npos) << t.message_text(0);
    EXPECT_NE(t.message_text(1).find("PRODUCT_HIER_ASSOC_DM"), std::string::npos) << t.message_text(1);
    EXPECT_NE(t.message_text(1).find(" 2 "), std::string::npos) << t.message_text(1);
    EXPECT_NE(t.message_text(2).find("998"), std::string::npos) << t.message_text(2);
    EXPECT_NE(t.message_text(3).find("77"), std::string::npos) << t.message_text(3);
    EXPECT_EQ(terminate_flg, 1);
    // The good rows after a bad one are still applied.
    EXPECT_EQ(request_get_sku_by_sk(t.r, 100)->style, request_get_style(t.r, request_get_product_by_sk(t.r, 10)));
}

TEST(DataLoaderHierarchy, RepeatedKeysAreMessagesNotAssertions)
{
    Loader t("hier_repeat",
             "INSERT INTO T_PRODUCT_DM VALUES (1,'ALL',1),(10,'STYLE-A',3),(10,'STYLE-Z',3),(11,'STYLE-B',3);"
             "INSERT INTO T_GEOGRAPHY_DM VALUES (1,'CHAIN',1,1),(30,'S30',3,1),(30,'S99',3,1);");
    // The run goes on: the readers report and read to the end.
    EXPECT_FALSE(t.host.run([&] { t.load_all({init_imp_products, init_imp_geos}); }));
    EXPECT_EQ(t.messages(), V({350, 351}));
    EXPECT_EQ(t.message_text(0),
              "Product key 10 appears more than once in T_PRODUCT_DM (as STYLE-Z, and before as STYLE-A); the later "
              "row is not added and the run stops.");
    EXPECT_NE(t.message_text(1).find("S99"), std::string::npos);
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_EQ(t.r->products_size, 3);
    EXPECT_STREQ(request_get_product_by_sk(t.r, 10)->id, "STYLE-A");
    EXPECT_EQ(t.r->styles_size, 2);
    EXPECT_EQ(t.r->stores_size, 1);
    EXPECT_STREQ(request_get_geo_by_sk(t.r, 30)->id, "S30");
}

TEST(DataLoaderHierarchy, TopGeographyIsTheLastLevelOneRow)
{
    Loader t("hier_top", "INSERT INTO T_GEOGRAPHY_DM VALUES (5,'A',1,1),(6,'B',1,2),(7,'C',2,2);");
    t.load(init_imp_geos);
    EXPECT_EQ(t.r->options->top_geo_sk, 6);
    // Level 1 with facility type 2 is the top, not a DC; a deeper one is a DC.
    EXPECT_EQ(request_get_geo_by_sk(t.r, 6)->type, GEO_TYPE_TOP);
    EXPECT_EQ(request_get_geo_by_sk(t.r, 7)->level, -1);
}

TEST(DataLoaderHierarchy, SizeAttributesTranslateOrStandOnTheirOwn)
{
    struct Case {
        const char *row;     // PRODUCT_ATTRIBUTES row for SKU 100
        int64_t attr_src;
        int64_t std_size;
        int is_std;
    };
    const Case cases[] = {
        {"(100,5,'2',0)", 2, 92, 0},    // translated at the department
        {"(100,5,'7',0)", 7, -1, 0},    // no translation: no standard size
        {"(100,5,'7',1)", 7, 7, 1},     // given as standard: no translation
        {"(100,5,'x',0)", -1, -1, 0},   // not a number: no size at all
        {"(100,5,'5000000000',1)", 5000000000LL, 5000000000LL, 1},  // 64-bit codes stay whole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        Loader t("hier_size",
                 std::string("INSERT INTO ATTRIBUTE_KEYS VALUES (5, 'SIZE_CD', 'N');"
                             "INSERT INTO T_PRODUCT_DM VALUES (2,'DEPT',2),(10,'STYLE-A',3),(100,'A-S',4);"
                             "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (10,2,3,2),(100,10,4,3),(100,2,4,2);"
                             "INSERT INTO T_SIZE_TRANSLATION VALUES (2,2,92);"
                             "INSERT INTO PRODUCT_ATTRIBUTES VALUES ") +
                     c.row + ";");
        t.load_model();
        sku *k = request_get_sku_by_sk(t.r, 100);
        EXPECT_EQ(k->attr_src_size_cd, c.attr_src);
        EXPECT_EQ(k->std_size_cd, c.std_size);
        EXPECT_EQ(k->is_std_size, c.is_std);
    }
}

TEST(DataLoaderHierarchy, AttributesAreUpperCasedAndFoundThroughAncestors)
{
    Loader t("hier_attr", loader_model_sql());
    t.load_model();
    request *r = t.r;
    EXPECT_STREQ(request_get_sku_by_sk(r, 101)->vendor, "V1");
    EXPECT_STREQ(request_get_sku_by_sk(r, 102)->vendor, "V2");
    // COLOR is given at the department only: the SKU and style find it there.
    EXPECT_STREQ(product_get_attribute_value(request_get_product_by_sk(r, 100), 7), "RED");
    EXPECT_STREQ(product_get_attribute_value(request_get_product_by_sk(r, 10), 7), "RED");
    // Above the department nobody has it.
    EXPECT_STREQ(product_get_attribute_value(request_get_product_by_sk(r, 1), 7), "UNDEFINED");
    EXPECT_STREQ(product_get_attribute_value(request_get_product_by_sk(r, 100), 99), "UNDEFINED");
}

TEST(DataLoaderHierarchy, SizeTranslationsNeedAKnownProductAndAgree)
{
    Loader t("hier_trans",
             "INSERT INTO T_PRODUCT_DM VALUES (2,'DEPT',2);"
             "INSERT INTO T_SIZE_TRANSLATION VALUES (2,1,91),(3,1,91),(2,1,95),(2,1,91);");
    EXPECT_FALSE(t.host.run([&] { t.load_all({init_imp_products, init_imp_size_translation}); }));
    // The conflicting row is dropped and said (366), the repeat that agrees
    // with the first is not.
    EXPECT_EQ(t.messages(), V({612, 366}));
    EXPECT_NE(t.message_text(0).find("SIZE_TRANSLATION"), std::string::npos);
    EXPECT_NE(t.message_text(1).find("rows 1 and 3"), std::string::npos) << t.message_text(1);
    EXPECT_EQ(t.host.count_logged(" there is a size translation conflict!!!"), 1);
}

TEST(DataLoaderHierarchy, DeliveryFlagsAndRepeatedIds)
{
    Loader t("hier_deliv", "INSERT INTO REQ_DELIVERY VALUES (7,20000,NULL),(8,20001,2),(9,20002,1),(7,20003,1);");
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_delivery); }));
    EXPECT_EQ(t.messages(), V({171, 400}));
    EXPECT_NE(t.message_text(0).find("PREPACK_ELIGIBILITY_CHECK_FLG"), std::string::npos);
    EXPECT_EQ(t.r->deliveries_size, 3);
    EXPECT_EQ(request_get_delivery(t.r, 7)->eligibility_check_flg, 0);
    EXPECT_EQ(request_get_delivery(t.r, 7)->date, 20000);
    EXPECT_EQ(request_get_delivery(t.r, 8)->eligibility_check_flg, 0);
    EXPECT_EQ(request_get_delivery(t.r, 9)->eligibility_check_flg, 1);
    EXPECT_EQ(terminate_flg, 1);
}

TEST(DataLoaderHierarchy, RequestedAttributesAreCheckedInRowOrder)
{
    std::string sql = std::string(loader_model_sql()) +
                      "INSERT INTO ATTRIBUTE_KEYS VALUES (8, 'FABRIC', 'C');"
                      "INSERT INTO REQ_PROD_ATTR VALUES"
                      " ('STYLE-A','color','',1),"      // empty: the department's RED, no message
                      " ('STYLE-A','fabric','',2),"     // nobody has it: UNDEFINED, 483
                      " ('STYLE-A','weight','x',3),"    // not a known attribute: 489
                      " ('NOPE','color','x',1),"        // unknown product: 409
                      " ('A-S','color','x',1),"         // not a style: 440
                      " ('STYLE-B','fabric','wool',1);"; // given: no message
    Loader t("hier_reqattr", sql);
    t.load_model();
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_requested_product_attr); }));
    EXPECT_EQ(t.messages(), V({483, 489, 409, 440}));
    EXPECT_NE(t.message_text(0).find("FABRIC"), std::string::npos) << t.message_text(0);
    EXPECT_NE(t.message_text(0).find("STYLE-A"), std::string::npos) << t.message_text(0);
    EXPECT_NE(t.message_text(1).find("WEIGHT"), std::string::npos) << t.message_text(1);
}

TEST(DataLoaderHierarchy, ProfileRelevantAttributesNeedKeyPriorityAndStyle)
{
    std::string sql = std::string(loader_model_sql()) +
                      "INSERT INTO PROFILE_RELEVANT_ATTR VALUES"
                      " (10,0,1),"    // no key: log line only
                      " (10,7,0),"    // no priority: log line only
                      " (999,7,1),"   // unknown product: skipped
                      " (10,7,1),"    // RED through the department
                      " (11,6,1),"    // VENDOR is not on the style: 483
                      " (100,7,1);";  // a SKU, not a style: 608
    Loader t("hier_relattr", sql);
    t.load_model();
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_profile_relevant_attr); }));
    EXPECT_EQ(t.messages(), V({483, 608}));
    EXPECT_TRUE(t.host.logged("ERROR: Error in table PROFILE_RELEVANT_ATTR.  ATTR_SK is missing."));
    EXPECT_TRUE(t.host.logged("ERROR: Error in table PROFILE_RELEVANT_ATTR. PRIORITY is missing."));
    EXPECT_NE(t.message_text(0).find("STYLE-B"), std::string::npos) << t.message_text(0);
    EXPECT_NE(t.message_text(1).find("PROFILE_RELEVANT_ATTR"), std::string::npos) << t.message_text(1);
}

TEST(DataLoaderHierarchy, StoreCategoriesGoToStoresOnly)
{
    std::string sql = std::string(loader_model_sql()) +
                      "INSERT INTO STORE_CATEGORY_MBR VALUES (30,4),(999,5),(40,6),(30,4),(31,2);";
    Loader t("hier_storecat", sql);
    t.load_model();
    EXPECT_FALSE(t.host.run([&] { t.load(init_imp_store_cat); }));
    EXPECT_EQ(t.messages(), V({610}));
    EXPECT_NE(t.message_text(0).find("40"), std::string::npos);
    store *s30 = request_get_store(t.r, request_get_geo_by_sk(t.r, 30));
    ASSERT_EQ(s30->store_categories_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(s30->store_categories, int32_t, 1), 4);
}

TEST(DataLoaderHierarchy, LevelsNearTheIntegerRangeAreRefused)
{
    struct Case {
        const char *name;
        const char *row;
        std::vector<int> messages;  // what a level cell holds is named first (358, 347, 349)
        int stops;
    };
    const Case cases[] = {
        {"level_huge", "(100,10,3e9,3)", {349, 305}, 1},
        {"parent_low", "(100,10,4,-2147483648)", {305}, 1},
        {"parent_huge", "(100,10,4,10000)", {305}, 1},
        {"level_text", "(100,10,'four',3)", {358, 305}, 1},
        // A level that is not whole names none (347) and is refused as
        // text is; a level a hair from whole is that level, without a word.
        {"level_fraction", "(100,10,4.5,3)", {347, 305}, 1},
        {"level_near_whole", "(100,10,4.000000000000001,3)", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loader t(c.name, std::string("INSERT INTO T_PRODUCT_DM VALUES (1,'ALL',1),(10,'STYLE-A',3),(100,'A-S',4);"
                                     "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (10,1,3,1),") +
                             c.row + ";");
        t.host.run([&] { t.load_model(); });
        EXPECT_EQ(t.messages(), c.messages);
        EXPECT_EQ(terminate_flg, c.stops);
        if (!c.stops) {
            product *child = request_get_product_by_sk(t.r, 100);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(product_get_parent(child), request_get_product_by_sk(t.r, 10));
            continue;
        }
        const std::string text = t.message_text(static_cast<int>(c.messages.size()) - 1);
        EXPECT_NE(text.find("product key 100 in table T_PROD_HIER_ASSOC_DM"), std::string::npos) << text;
    }
}
