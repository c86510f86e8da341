/*
 * Tests the style record: its defaults and options, its actual and virtual SKU lists, SKU lookup
 * by standard or source size, its deliveries, its pack recommendation settings, its requested
 * attributes and its dump. StyleModel builds a top, department and style product chain. It adds
 * SKUs under the style with a standard size, a request source size, an attribute source size and
 * an optional vendor. A standard size held by one SKU returns that SKU. A size held by several
 * SKUs makes one virtual SKU that lists them, and later lookups of that size reuse it. A source
 * size is first translated to a standard size through the department's translations, and a code
 * with no translation records fatal error 687.
 */
#include <gtest/gtest.h>

#include <string>

#include "base.h"
#include "error.h"
#include "error_handler.h"
#include "options.h"
#include "pack_rec.h"
#include "product.h"
#include "request.h"
#include "request_attribute.h"
#include "sku.h"
#include "style.h"
#include "style_delivery.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

/* Levels: 1 top, 2 department (where size translations live), 3 style, 4 SKU. */
struct StyleModel : zdl::test::ModelBuilder {
    product *dept = nullptr;
    style *st = nullptr;

    StyleModel() : ModelBuilder(zdl::test::ModelSetup().levels(3, 4))
    {
        // SKU keys start at 100, apart from the 1 to 3 given to the fixed products, and
        // size_trans_prod_lvl 2 puts size translations at the department.
        next_sk = 100;
        o->size_trans_prod_lvl = 2;
        product *top = request_add_product(r, "TOP", 1, 1);
        dept = request_add_product(r, "DEPT", 2, 2);
        product_add_parent(dept, top);
        product *node = request_add_product(r, "ST1", 3, 3);
        product_add_parent(node, dept);
        // The style node takes both the department and the top as parents, which add_sku then
        // copies to each SKU.
        product_add_parent(node, top);
        st = request_get_style(r, node);
    }

    /* An actual SKU of the style as the hierarchy and attribute readers leave it. */
    sku *add_sku(const char *id, int64_t std, int64_t req_src, int64_t attr_src, const char *vendor = nullptr)
    {
        product *node = request_add_product(r, id, next_sk++, 4);
        // The SKU takes the style's parents and then the style itself.
        for (int i = 0; i < st->product->parents_size; ++i)
            product_add_parent(node, GET_ARRAY_LIST(st->product->parents, product *, i));
        product_add_parent(node, st->product);
        sku *k = request_get_sku(r, node);
        sku_set_style(k, st);
        sku_set_std_size(k, std);
        sku_set_req_src_size(k, req_src);
        sku_set_attr_src_size(k, attr_src);
        // The vendor is set only when one is given, so such SKUs keep no vendor.
        if (vendor) sku_set_vendor(k, const_cast<char *>(vendor));
        // Lists the SKU as one of the style's actual SKUs.
        style_add_sku(st, k);
        return k;
    }
};

}  // namespace

TEST(Style, NewStyleHasNoSettings)
{
    StyleModel m;
    EXPECT_EQ(style_get_product(m.st), request_get_product(m.r, "ST1"));
    EXPECT_STREQ(style_get_prod_id(m.st), "ST1");
    EXPECT_EQ(style_get_on_hand_flg(m.st), -1);
    EXPECT_EQ(style_get_on_order_flg(m.st), -1);
    EXPECT_EQ(style_get_stored_flg(m.st), -1);
    EXPECT_EQ(style_get_round_type(m.st), -1);
    EXPECT_EQ(style_get_enforce_total(m.st), -1);
    EXPECT_EQ(style_get_enforce_geo(m.st), -1);
    EXPECT_EQ(style_get_has_multi_vendor_skus(m.st), 0);
    /* Only a run that recommends packs subsets SKUs by attribute value. */
    EXPECT_EQ(m.st->subsetting_attr_values, nullptr);
}

TEST(Style, SetOptionsTakesItsArgumentsInOrder)
{
    StyleModel m;
    // The argument order differs from the getter order: the fourth argument is enforce_total, the
    // fifth enforce_geo and the sixth round_type.
    style_set_options(m.st, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(style_get_on_hand_flg(m.st), 1);
    EXPECT_EQ(style_get_on_order_flg(m.st), 2);
    EXPECT_EQ(style_get_stored_flg(m.st), 3);
    EXPECT_EQ(style_get_enforce_total(m.st), 4);
    EXPECT_EQ(style_get_enforce_geo(m.st), 5);
    EXPECT_EQ(style_get_round_type(m.st), 6);
}

TEST(Style, SubsettingValuesExistWhenTheRunRecommends)
{
    TestHost host;
    // With run_rec set in the request's options, a new style gets a subsetting list of capacity
    // 10. workflow_manager_delete_pools then frees the model.
    workflow_manager *wm = new_workflow_manager();
    wm->request->options->run_rec = 1;
    style *s = style_new(wm->request);
    EXPECT_NE(s->subsetting_attr_values, nullptr);
    EXPECT_EQ(s->subsetting_attr_values_capacity, 10);
    workflow_manager_delete_pools(wm);
}

TEST(Style, AddSkuKeepsEachOnceAndRemoveTakesItFromEveryList)
{
    StyleModel m;
    sku *a = m.add_sku("A", 1, 10, -1);
    sku *b = m.add_sku("B", 2, 20, -1);
    // a is already listed by add_sku, so adding it again keeps two actual SKUs.
    style_add_sku(m.st, a);
    EXPECT_EQ(m.st->actual_skus_size, 2);
    style_add_virtual_sku(m.st, b);
    style_add_virtual_sku(m.st, b);
    EXPECT_EQ(m.st->virtual_skus_size, 1);
    // b goes straight onto skus, so the removal is seen to clear it from all three lists.
    ADD_ARRAY_LIST(m.st->skus, b);

    style_remove_sku(m.st, b);
    EXPECT_EQ(m.st->skus_size, 0);
    EXPECT_EQ(m.st->virtual_skus_size, 0);
    EXPECT_EQ(m.st->actual_skus_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(m.st->actual_skus, sku *, 0), a);
}

TEST(Style, SharedStandardSizeIsPlannedThroughOneVirtualSku)
{
    StyleModel m;
    sku *one = m.add_sku("S1", 1, 10, -1, "A");
    sku *two_a = m.add_sku("S2A", 2, 20, -1, "A");
    sku *two_b = m.add_sku("S2B", 2, -1, 21, "B");
    // Taken before the lookups, to show that exactly one SKU record is made.
    int skus_before = m.r->skus_size;

    // Size 1 has one SKU, so that SKU is returned and no virtual SKU is made.
    EXPECT_EQ(style_get_sku_by_std_size(m.st, 1, 0), one);
    EXPECT_EQ(m.st->virtual_skus_size, 0);

    sku *v = style_get_sku_by_std_size(m.st, 2, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->is_virtual_sku, 1);
    EXPECT_EQ(sku_get_std_size(v), 2);
    /* Named after the last SKU of the size; its request source size is
     * missing, so the attribute's counts. */
    EXPECT_EQ(v->attr_src_size_cd, 21);
    EXPECT_EQ(sku_get_style(v), m.st);
    // S2A and S2B carry vendors A and B.
    EXPECT_EQ(style_get_has_multi_vendor_skus(m.st), 1);
    ASSERT_EQ(v->actual_skus_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(v->actual_skus, sku *, 0), two_a);
    EXPECT_EQ(GET_ARRAY_LIST(v->actual_skus, sku *, 1), two_b);
    EXPECT_EQ(two_a->virtual_sku, v);
    EXPECT_EQ(two_b->virtual_sku, v);
    EXPECT_EQ(one->virtual_sku, nullptr);
    EXPECT_EQ(m.r->skus_size, skus_before + 1);

    /* The same size again: the same virtual SKU, nothing new made. */
    EXPECT_EQ(style_get_sku_by_std_size(m.st, 2, 0), v);
    // Once made, the virtual SKU is returned again, and the source size 77 does not rename it.
    EXPECT_EQ(style_get_sku_by_std_size(m.st, 2, 77), v);
    EXPECT_EQ(m.st->virtual_skus_size, 1);
    EXPECT_EQ(m.r->skus_size, skus_before + 1);

    /* Output finds the actual SKU again by vendor. */
    EXPECT_EQ(sku_get_actual_sku_by_vendor(v, "B"), two_b);
    // A SKU that is not virtual returns itself whatever vendor is asked for.
    EXPECT_EQ(sku_get_actual_sku_by_vendor(one, "B"), one);
}

TEST(Style, GivenSourceSizeNamesTheVirtualSku)
{
    StyleModel m;
    m.add_sku("S2A", 2, 20, -1);
    m.add_sku("S2B", 2, 21, -1);
    // The given source size 55 names the virtual SKU instead of either SKU's own size.
    sku *v = style_get_sku_by_std_size(m.st, 2, 55);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->attr_src_size_cd, 55);
}

TEST(Style, StandardSizeThatNoSkuHasMakesNothing)
{
    StyleModel m;
    m.add_sku("S1", 1, 10, -1);
    m.add_sku("S2A", 2, 20, -1);
    m.add_sku("S2B", 2, 21, -1);
    int skus_before = m.r->skus_size;
    int products_before = m.r->products_size;
    // No SKU has size 3, so null comes back with no SKU or product made and the vendor flag still
    // 0.
    EXPECT_EQ(style_get_sku_by_std_size(m.st, 3, 0), nullptr);
    EXPECT_EQ(m.st->virtual_skus_size, 0);
    EXPECT_EQ(m.r->skus_size, skus_before);
    EXPECT_EQ(m.r->products_size, products_before);
    EXPECT_EQ(style_get_has_multi_vendor_skus(m.st), 0);
}

TEST(Style, SourceSizeIsTranslatedBeforeTheLookup)
{
    StyleModel m;
    sku *one = m.add_sku("S1", 1, 10, -1);
    m.add_sku("S2A", 2, 20, -1);
    m.add_sku("S2B", 2, 21, -1);
    // Translates 10 to size 1 and 50 to size 2 on the department, the level size_trans_prod_lvl
    // names.
    request_add_size_translation(m.r, m.dept, 10, 1);
    request_add_size_translation(m.r, m.dept, 50, 2);

    EXPECT_EQ(style_get_sku_by_src_size(m.st, 10), one);
    sku *v = style_get_sku_by_src_size(m.st, 50);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->is_virtual_sku, 1);
    /* The source size asked for names the virtual SKU. */
    EXPECT_EQ(v->attr_src_size_cd, 50);
    // Both codes translate, so no fatal error ends the run.
    EXPECT_EQ(terminate_flg, 0);
}

TEST(Style, SourceSizeWithoutTranslationLogsFatal687)
{
    StyleModel m;
    m.add_sku("S1", 1, 10, -1);
    request_add_size_translation(m.r, m.dept, 10, 1);
    // A non-null start value shows that the call itself returned null.
    sku *found = reinterpret_cast<sku *>(1);
    /* A 64-bit size code must reach the message whole. */
    const int64_t code = 5000000000LL;
    EXPECT_FALSE(m.host.run([&] { found = style_get_sku_by_src_size(m.st, code); }));
    EXPECT_EQ(found, nullptr);
    // The missing translation stops the run and records one error, keyed 687, against the style's
    // product. Its text holds the full code and the style id.
    EXPECT_EQ(terminate_flg, 1);
    ASSERT_EQ(m.r->error_handler->errors_size, 1);
    error *e = GET_ARRAY_LIST(m.r->error_handler->errors, error *, 0);
    EXPECT_EQ(e->sk, 687);
    EXPECT_EQ(e->product, m.st->product);
    std::string text = e->text;
    EXPECT_NE(text.find("5000000000"), std::string::npos) << text;
    EXPECT_NE(text.find("ST1"), std::string::npos) << text;
    EXPECT_TRUE(m.host.logged("5000000000")) << "the message reaches the log";
}

TEST(Style, OneStyleDeliveryPerDelivery)
{
    StyleModel m;
    delivery *d1 = request_add_delivery(m.r, 1, 100, 0);
    delivery *d2 = request_add_delivery(m.r, 2, 200, 0);
    style_delivery *sd1 = style_add_delivery(m.st, d1);
    ASSERT_NE(sd1, nullptr);
    EXPECT_EQ(sd1->style, m.st);
    EXPECT_EQ(sd1->delivery, d1);
    // A second add for d1 returns null, and the list keeps one record.
    EXPECT_EQ(style_add_delivery(m.st, d1), nullptr);
    EXPECT_EQ(m.st->style_deliveries_size, 1);
    EXPECT_EQ(style_get_delivery(m.st, d1), sd1);
    EXPECT_EQ(style_get_delivery(m.st, d2), nullptr);
}

TEST(Style, PackRecDeliverySetTwiceKeepsTheSecond)
{
    StyleModel m;
    delivery *d1 = request_add_delivery(m.r, 1, 100, 0);
    delivery *d2 = request_add_delivery(m.r, 2, 200, 0);
    pack_rec *root = request_add_pack_rec(m.r);
    pack_rec_delivery *first = pack_rec_add_delivery(root, d1);
    pack_rec_delivery *second = pack_rec_add_delivery(root, d1);
    style_set_pack_rec_delivery(m.st, first);
    // A second setting for the same delivery replaces the first, and one entry remains.
    style_set_pack_rec_delivery(m.st, second);
    EXPECT_EQ(style_get_pack_rec_delivery(m.st, d1), second);
    EXPECT_EQ(style_get_pack_rec_delivery(m.st, d2), nullptr);
    EXPECT_EQ(m.st->pack_rec_deliveries_size, 1);
}

TEST(Style, RequestedAttributeIsReplacedPerSk)
{
    StyleModel m;
    char name[] = "COLOR", red[] = "RED", blue[] = "BLUE", fit[] = "FIT", slim[] = "SLIM";
    request_attribute *first = style_add_attribute(m.st, 5, name, red, 1);
    style_add_attribute(m.st, 6, fit, slim, 2);
    // Key 5 again, now with BLUE, replaces the RED record, so the map holds keys 5 and 6.
    request_attribute *second = style_add_attribute(m.st, 5, name, blue, 3);
    ASSERT_NE(first, second);
    EXPECT_EQ(m.st->requested_attributes_size, 2);
    auto *held = static_cast<request_attribute *>(GET_HASH_MAP(m.st->requested_attributes, 5));
    ASSERT_EQ(held, second);
    EXPECT_STREQ(req_attr_get_value(held), "BLUE");
    EXPECT_EQ(req_attr_get_priority(held), 3);
    EXPECT_EQ(held->sk, 5);
    EXPECT_STREQ(held->name, "COLOR");

    m.host.clear_log();
    dump = 1;
    // Only the attributes still held are dumped, so RED is absent.
    style_dump(m.st);
    dump = 0;
    EXPECT_TRUE(m.host.logged("    STYLE: requested_attributes: (2)"));
    EXPECT_TRUE(m.host.logged("REQUEST_ATTRIBUTE: value: BLUE"));
    EXPECT_TRUE(m.host.logged("REQUEST_ATTRIBUTE: value: SLIM"));
    EXPECT_FALSE(m.host.logged("REQUEST_ATTRIBUTE: value: RED"));
}

TEST(Style, DumpWritesEveryListWithItsCount)
{
    StyleModel m;
    m.add_sku("S2A", 2, 20, -1);
    m.add_sku("S2B", 2, 21, -1);
    // Makes the virtual SKU for size 2, named after S2B's source size 21, so the virtual list has
    // one entry.
    style_get_sku_by_std_size(m.st, 2, 0);
    delivery *d1 = request_add_delivery(m.r, 1, 100, 0);
    style_add_delivery(m.st, d1);
    style_set_enforce_geo(m.st, 2);
    m.host.clear_log();
    dump = 1;
    style_dump(m.st);
    dump = 0;
    EXPECT_TRUE(m.host.logged("    STYLE: prod: ST1"));
    EXPECT_TRUE(m.host.logged("    STYLE: virtual_skus: (1)"));
    EXPECT_TRUE(m.host.logged("        STYLE: virtual sku: ST1 size 21"));
    EXPECT_TRUE(m.host.logged("    STYLE: actual_skus: (2)"));
    EXPECT_TRUE(m.host.logged("        STYLE: actual sku: S2B"));
    EXPECT_TRUE(m.host.logged("    STYLE: enforce_geo: 2"));
    EXPECT_TRUE(m.host.logged("    STYLE: style_deliveries: (1)"));
    EXPECT_TRUE(m.host.logged("    STYLE_DELIVERY: delivery: 1"));
    // round_type was never set and still reads -1; it is not written.
    EXPECT_FALSE(m.host.logged("round_type"));
}
