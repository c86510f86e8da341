/*
 * Unit tests for the SKU model: defaults of a new SKU, how the source size is chosen between the
 * request and attribute values, vendor lookup among a virtual SKU's actual SKUs, size translation
 * through a parent product, per-delivery records, and dump output. Each test builds a fresh
 * SkuModel, and every object it creates belongs to that model's request r. Results are checked
 * either through the sku_ accessors or through lines captured in the host log. Virtual SKUs are
 * linked both ways, and the vendor-lookup cases depend on the order in which actual SKUs are
 * added.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "base.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "style.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

// Fixture built with ModelSetup().levels(2, 3), adding helpers that create plain and virtual SKUs
// in the request r.
struct SkuModel : zdl::test::ModelBuilder {
    SkuModel() : ModelBuilder(zdl::test::ModelSetup().levels(2, 3)) {}

    sku *make(const char *vendor)
    {
        sku *k = sku_new(r);
        // A null vendor leaves the SKU with no vendor, which the lookup tests use for their
        // vendorless cases.
        if (vendor) sku_set_vendor(k, const_cast<char *>(vendor));
        return k;
    }
    /* A virtual SKU standing for actual SKUs of the given vendors, in order. */
    sku *make_virtual(std::initializer_list<const char *> vendors)
    {
        sku *v = sku_new(r);
        sku_set_is_virtual_sku(v, 1);
        for (const char *name : vendors) {
            sku *a = make(name);
            // Both links are set, so each actual SKU names its virtual SKU and actual_skus holds
            // them in the order given; index i is the i-th vendor.
            sku_set_virtual_sku(a, v);
            sku_add_actual_sku(v, a);
        }
        return v;
    }
};

}  // namespace

TEST(Sku, NewSkuHasNoSizes)
{
    SkuModel m;
    sku *k = sku_new(m.r);
    // -1 marks a size that is not known; the two capacities are the list sizes reserved at
    // creation.
    EXPECT_EQ(k->req_src_size_cd, -1);
    EXPECT_EQ(k->attr_src_size_cd, -1);
    EXPECT_EQ(sku_get_std_size(k), -1);
    EXPECT_EQ(k->is_virtual_sku, 0);
    EXPECT_EQ(k->sku_deliveries_capacity, 6);
    EXPECT_EQ(k->actual_skus_capacity, 5);
}

TEST(Sku, SourceSizeFallsBackToTheAttribute)
{
    struct Case {
        // int64_t lets the last case check that a value past 32 bits, 6000000000, comes back
        // whole.
        int64_t req, attr, expected;
    } cases[] = {
        {-1, 40, 40},
        {38, 40, 38},
        {38, -1, 38},
        {-1, -1, -1},
        {0, 40, 0}, /* 0 is a size, not a missing one */
        {6000000000LL, -1, 6000000000LL},
    };
    SkuModel m;
    for (const Case &c : cases) {
        sku *k = sku_new(m.r);
        sku_set_req_src_size(k, c.req);
        sku_set_attr_src_size(k, c.attr);
        // A request size other than -1 wins; for example {-1, 40} gives 40 from the attribute,
        // while {38, 40} gives 38.
        EXPECT_EQ(sku_get_src_size(k), c.expected) << c.req << " " << c.attr;
    }
}

TEST(Sku, ActualSkuByVendor)
{
    SkuModel m;
    // Vendors A, B, B land at indices 0, 1, 2, so a2 is both the second B and the last SKU, the
    // fallback for unmatched vendors.
    sku *v = m.make_virtual({"A", "B", "B"});
    sku *a0 = GET_ARRAY_LIST(v->actual_skus, sku *, 0);
    sku *a1 = GET_ARRAY_LIST(v->actual_skus, sku *, 1);
    sku *a2 = GET_ARRAY_LIST(v->actual_skus, sku *, 2);
    struct Case {
        const char *vendor;
        sku *expected;
    } cases[] = {
        {"A", a0},
        {"B", a1},   /* the first of that vendor */
        {"B  ", a1}, /* texts compare blank-padded */
        {"C", a2},   /* no SKU of the vendor: the last */
        {"b", a2},   /* case matters */
        {nullptr, a0},
    };
    // A null vendor yields the first actual SKU, a0.
    for (const Case &c : cases)
        EXPECT_EQ(sku_get_actual_sku_by_vendor(v, c.vendor), c.expected) << (c.vendor ? c.vendor : "(none)");
}

TEST(Sku, ActualSkuByVendorOfActualAndEmptyVirtual)
{
    SkuModel m;
    sku *actual = m.make("A");
    // An actual SKU returns itself for any vendor, while a virtual SKU with no actual SKUs returns
    // null.
    EXPECT_EQ(sku_get_actual_sku_by_vendor(actual, "B"), actual);
    EXPECT_EQ(sku_get_actual_sku_by_vendor(actual, nullptr), actual);
    sku *empty = m.make_virtual({});
    EXPECT_EQ(sku_get_actual_sku_by_vendor(empty, "A"), nullptr);
    EXPECT_EQ(sku_get_actual_sku_by_vendor(empty, nullptr), nullptr);
    /* An actual SKU without a vendor never matches a vendor text. */
    sku *v = m.make_virtual({nullptr, "A"});
    EXPECT_EQ(sku_get_actual_sku_by_vendor(v, "A"), GET_ARRAY_LIST(v->actual_skus, sku *, 1));
}

TEST(Sku, TranslatesTheAttributeSourceSize)
{
    SkuModel m;
    m.r->options->size_trans_prod_lvl = 1;
    product *top = request_add_product(m.r, "TOP", 1, 1);
    product *style_node = request_add_product(m.r, "ST", 2, 2);
    product_add_parent(style_node, top);
    product *node = request_add_product(m.r, "K", 3, 3);
    product_add_parent(node, style_node);
    product_add_parent(node, top);
    sku *k = request_get_sku(m.r, node);
    ASSERT_NE(k, nullptr);
    // The translation 40 to 4 is registered on top, a parent of both the style node and node, with
    // the translation level option set to 1 above.
    request_add_size_translation(m.r, top, 40, 4);

    sku_set_req_src_size(k, 41); /* the request's size is not the one translated */
    sku_set_attr_src_size(k, 40);
    // Only the attribute size 40 is translated, giving standard size 4; the attribute size 42 has
    // no translation and leaves -1.
    sku_translate_src_size_cd(k);
    EXPECT_EQ(sku_get_std_size(k), 4);

    sku_set_attr_src_size(k, 42);
    sku_translate_src_size_cd(k);
    EXPECT_EQ(sku_get_std_size(k), -1);
}

TEST(Sku, OneSkuDeliveryPerDelivery)
{
    SkuModel m;
    sku *k = sku_new(m.r);
    delivery *d1 = request_add_delivery(m.r, 1, 100, 0);
    delivery *d2 = request_add_delivery(m.r, 2, 200, 0);
    sku_delivery *kd = sku_add_delivery(k, d1);
    ASSERT_NE(kd, nullptr);
    EXPECT_EQ(kd->sku, k);
    EXPECT_EQ(kd->delivery, d1);
    // Adding the same delivery again returns null and keeps the count at 1.
    EXPECT_EQ(sku_add_delivery(k, d1), nullptr);
    EXPECT_EQ(k->sku_deliveries_size, 1);
    EXPECT_EQ(sku_get_delivery(k, d1), kd);
    EXPECT_EQ(sku_get_delivery(k, d2), nullptr);
    sku_delivery *kd2 = sku_add_delivery(k, d2);
    EXPECT_EQ(sku_get_delivery(k, d2), kd2);
}

TEST(Sku, DumpNamesTheVirtualSkuAndItsActualSkus)
{
    SkuModel m;
    product *style_node = request_add_product(m.r, "ST", 2, 2);
    style *st = request_get_style(m.r, style_node);
    sku *a = request_get_sku(m.r, request_add_product(m.r, "KA", 3, 3));
    sku *b = request_get_sku(m.r, request_add_product(m.r, "KB", 5, 3));
    sku *v = request_get_sku(m.r, request_add_product(m.r, "KV", 4, 3));
    sku_set_style(v, st);
    sku_set_is_virtual_sku(v, 1);
    // 7000000000 is past 32 bits, so the dump line checks that the full value is printed.
    sku_set_std_size(v, 7000000000LL);
    for (sku *x : {a, b}) {
        sku_set_virtual_sku(x, v);
        sku_add_actual_sku(v, x);
    }
    m.host.clear_log();
    // The global dump switch is set only around these two calls and reset afterwards.
    dump = 1;
    sku_dump(v);
    sku_dump(a);
    dump = 0;
    EXPECT_TRUE(m.host.logged("    SKU: KV"));
    EXPECT_TRUE(m.host.logged("        SKU: style: ST"));
    EXPECT_TRUE(m.host.logged("        SKU: std_size_cd: 7000000000"));
    EXPECT_TRUE(m.host.logged("        SKU: actual_sku: id = KA"));
    EXPECT_TRUE(m.host.logged("        SKU: actual_sku: id = KB"));
    EXPECT_TRUE(m.host.logged("        SKU: virtual_sku: id = KV"));
    // Each of the two dumped SKUs writes one is_virtual_sku line.
    EXPECT_EQ(m.host.count_logged("SKU: is_virtual_sku:"), 2);
}

TEST(Sku, DebugDumpWritesFiveLinesWithoutTheDumpSwitch)
{
    SkuModel m;
    sku *k = sku_new(m.r);
    sku_set_attr_src_size(k, 40);
    m.host.clear_log();
    sku_dump_debug(k);
    // sku_dump_debug writes its five DEBUG lines while dump is 0, including the attribute size 40.
    EXPECT_EQ(m.host.count_logged("DEBUG:"), 5);
    EXPECT_TRUE(m.host.logged("Source Size Code in Attributes"));
    EXPECT_TRUE(m.host.logged("40"));
}
