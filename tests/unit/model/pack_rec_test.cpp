/*
 * Checks the per-delivery pack recommendation settings: their defaults and option setter, the sets
 * of inner and common sizes, per-store inner costs, removal when the last style goes, product
 * order minimums, and the labelled dump. Each test builds a fresh Settings fixture. Its settings()
 * call creates a record for delivery d and files it in three places at once: the pack_rec root,
 * the type's own list and the type's group 1. The removal test checks all three, so the adding and
 * removing sides must be kept in step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "delivery_type.h"
#include "pack_rec.h"
#include "sku_delivery.h"
#include "store_delivery_fixture.h"
#include "style_delivery.h"

using zdl::test::PackModel;

namespace {

// Extends PackModel with one pack_rec root and one delivery type that owns delivery d. settings()
// may be called more than once, and each call adds another record for the same delivery.
struct Settings : PackModel {
    pack_rec *root = nullptr;
    delivery_type *t = nullptr;
    Settings()
    {
        root = request_add_pack_rec(r);
        t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
    }
    pack_rec_delivery *settings()
    {
        pack_rec_delivery *prd = pack_rec_add_delivery(root, d);
        pack_rec_delivery_set_delivery_type(prd, t);
        delivery_type_add_pack_rec_delivery(t, prd);
        // LosingTheLastStyleDeletesTheSettings looks up group 1; without this call its group
        // lookup would find nothing.
        delivery_type_add_prd_to_group(t, prd, 1);
        return prd;
    }
};

}  // namespace

TEST(PackRec, NewSettingsHaveTheirDefaults)
{
    Settings m;
    pack_rec_delivery *prd = m.settings();
    EXPECT_EQ(m.root->pack_rec_deliveries_size, 1);
    EXPECT_EQ(prd->delivery, m.d);
    // -1 is the unset value for each count, rate and threshold read here. Only the merge tolerance
    // and mode start with a real value.
    EXPECT_EQ(pack_rec_delivery_get_num_pack_rec_max(prd), -1);
    EXPECT_EQ(pack_rec_delivery_get_num_total_pack_max(prd), -1);
    EXPECT_EQ(pack_rec_delivery_get_max_units(prd), -1);
    EXPECT_DOUBLE_EQ(prd->open_cost_per_inner, -1.0);
    EXPECT_DOUBLE_EQ(prd->outer_handle_dsct_rate, -1.0);
    EXPECT_DOUBLE_EQ(pack_rec_delivery_get_include_sku_threshold(prd), -1.0);
    EXPECT_EQ(pack_rec_delivery_get_allow_breaks(prd), 0);
    EXPECT_FALSE(prd->subsetting_attr.names);
    EXPECT_EQ(pack_rec_delivery_get_rec_pack_order_min(prd), -1);
    EXPECT_DOUBLE_EQ(prd->cluster_merge_tolerance, 0.05);
    EXPECT_EQ(prd->cluster_merge_mode, 1);

    // The test ties positional arguments to getters as follows. 3, 4 and 5 are the pack maxima, 24
    // is max units and the fifth 1 is breaking. 0.5 and 0.25 are the two costs. The ninth, tenth
    // and twelfth flags are multi-style packs, prior packs and extra configs. The 0.1 and the
    // eleventh 0 are not checked.
    pack_rec_delivery_set_options(prd, 3, 4, 5, 24, 1, 0.5, 0.25, 0.1, 1, 1, 0, 1);
    EXPECT_EQ(pack_rec_delivery_get_num_pack_rec_max(prd), 3);
    EXPECT_EQ(pack_rec_delivery_get_num_vendor_pack_max(prd), 4);
    EXPECT_EQ(pack_rec_delivery_get_num_total_pack_max(prd), 5);
    EXPECT_EQ(pack_rec_delivery_get_max_units(prd), 24);
    EXPECT_EQ(pack_rec_delivery_get_allow_breaks(prd), 1);
    EXPECT_DOUBLE_EQ(prd->open_cost_per_inner, 0.5);
    EXPECT_DOUBLE_EQ(prd->outer_handle_dsct_rate, 0.25);
    EXPECT_EQ(pack_rec_delivery_get_allow_multi_style_pack_rec(prd), 1);
    EXPECT_EQ(prd->allow_prior_delivery_packs, 1);
    EXPECT_EQ(prd->allow_additional_configs, 1);
}

TEST(PackRec, InnerSizesAndCommonSizesAreKeptOnce)
{
    Settings m;
    pack_rec_delivery *prd = m.settings();
    // Adding 6 twice still leaves two sizes (6 and 12), so the inner list holds no duplicates.
    // Removing 9, which was never added, leaves it unchanged.
    pack_rec_delivery_add_inner(prd, 6);
    pack_rec_delivery_add_inner(prd, 6);
    pack_rec_delivery_add_inner(prd, 12);
    EXPECT_EQ(prd->units_per_inner_size, 2);
    pack_rec_delivery_remove_inner(prd, 9);
    EXPECT_EQ(prd->units_per_inner_size, 2);
    pack_rec_delivery_remove_inner(prd, 6);
    EXPECT_EQ(pack_rec_delivery_is_valid_inner_size(prd, 6), 0);
    EXPECT_EQ(pack_rec_delivery_is_valid_inner_size(prd, 12), 1);

    // 4000000000 does not fit a 32-bit int, so this checks that common sizes are stored and
    // compared at full width; the second add is again ignored.
    pack_rec_delivery_add_common_size(prd, 4000000000LL);
    pack_rec_delivery_add_common_size(prd, 4000000000LL);
    EXPECT_EQ(prd->common_sizes_size, 1);
    EXPECT_EQ(pack_rec_delivery_has_common_size(prd, 4000000000LL), 1);
    /* The low 32 bits alone do not make the same size. */
    EXPECT_EQ(pack_rec_delivery_has_common_size(prd, 4000000000LL - (1LL << 32)), 0);
}

TEST(PackRec, StoreCosts)
{
    Settings m;
    pack_rec_delivery *prd = m.settings();
    EXPECT_EQ(pack_rec_delivery_get_cost(prd, 6, m.s), nullptr);
    pack_rec_store_cost *six = pack_rec_delivery_add_cost(prd, m.s, 6);
    // A new cost record reads -1.0 until it is set, the same unset value the settings use.
    EXPECT_DOUBLE_EQ(pack_rec_store_cost_get_inner_cost(six), -1.0);
    pack_rec_store_cost_set_inner_cost(six, 0.4);
    pack_rec_store_cost *twelve = pack_rec_delivery_add_cost(prd, m.s, 12);
    EXPECT_EQ(pack_rec_delivery_get_cost(prd, 6, m.s), six);
    EXPECT_EQ(pack_rec_delivery_get_cost(prd, 12, m.s), twelve);
    // The type finds the same record through the store delivery sd, so costs filed on the settings
    // can be reached from the delivery type.
    EXPECT_EQ(delivery_type_get_pack_rec_store_cost(m.t, m.sd, 6), six);

    pack_rec_delivery_remove_store_cost(prd, twelve);
    EXPECT_EQ(pack_rec_delivery_get_cost(prd, 12, m.s), nullptr);
    EXPECT_EQ(prd->pack_rec_store_costs_size, 1);
    // Removing the last cost empties the list to 0, and adding a cost must still work after that.
    pack_rec_delivery_remove_store_cost(prd, six);
    EXPECT_EQ(pack_rec_delivery_get_cost(prd, 6, m.s), nullptr);
    EXPECT_EQ(prd->pack_rec_store_costs_size, 0);
    /* A later cost makes a new list. */
    pack_rec_store_cost *again = pack_rec_delivery_add_cost(prd, m.s, 6);
    EXPECT_EQ(pack_rec_delivery_get_cost(prd, 6, m.s), again);
}

TEST(PackRec, LosingTheLastStyleDeletesTheSettings)
{
    Settings m;
    style *other = m.add_style("ST2");
    pack_rec_delivery *kept = m.settings();
    pack_rec_delivery *prd = m.settings();
    pack_rec_delivery_add_style(prd, m.st);
    pack_rec_delivery_add_style(prd, other);
    // With one style left the settings survive. The second removal takes away the last style,
    // which drops the record from the root, the type list and group 1, leaving only kept.
    pack_rec_delivery_remove_style(prd, m.st);
    EXPECT_EQ(m.root->pack_rec_deliveries_size, 2);
    pack_rec_delivery_remove_style(prd, other);
    EXPECT_EQ(m.root->pack_rec_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(m.root->pack_rec_deliveries, pack_rec_delivery *, 0), kept);
    EXPECT_EQ(m.t->pack_rec_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(m.t->pack_rec_deliveries, pack_rec_delivery *, 0), kept);
    array_list *group = static_cast<array_list *>(GET_HASH_MAP(m.t->prd_groups, 1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->items_size, 1);
}

TEST(PackRec, OrderMinimumsOfTheStyleAndItsSkus)
{
    Settings m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    // A style minimum of 0 and sku B's -1 are not recorded, so only A's 3 makes an entry. The
    // style's product then reads -1, the not-found value.
    style_delivery_set_order_min(style_add_delivery(m.st, m.d), 0);
    sku_delivery_set_order_min(sku_add_delivery(a, m.d), 3);
    sku_delivery_set_order_min(sku_add_delivery(b, m.d), -1);
    pack_rec_delivery *prd = m.settings();
    pack_rec_delivery_add_product_order_mins(prd, m.st);
    EXPECT_EQ(prd->order_min_by_product_size, 1);
    EXPECT_EQ(pack_rec_delivery_get_product_order_min(prd, a->product), 3);
    EXPECT_EQ(pack_rec_delivery_get_product_order_min(prd, m.st->product), -1);

    style_delivery_set_order_min(style_get_delivery(m.st, m.d), 20);
    sku_delivery_set_order_min(sku_get_delivery(a, m.d), 4);
    // The second call updates A's entry in place to 4 rather than adding a duplicate, while the
    // style's 20 now counts and makes the second entry.
    pack_rec_delivery_add_product_order_mins(prd, m.st);
    EXPECT_EQ(prd->order_min_by_product_size, 2);
    EXPECT_EQ(pack_rec_delivery_get_product_order_min(prd, m.st->product), 20);
    EXPECT_EQ(pack_rec_delivery_get_product_order_min(prd, a->product), 4);
}

TEST(PackRec, DumpWritesLabelledLines)
{
    Settings m;
    pack_rec_delivery *prd = m.settings();
    pack_rec_delivery_add_style(prd, m.st);
    pack_rec_delivery_add_inner(prd, 6);
    pack_rec_store_cost_set_inner_cost(pack_rec_delivery_add_cost(prd, m.s, 6), 0.25);
    // With the global dump flag at 0 nothing is written. The nullptr call with the flag on must be
    // tolerated.
    pack_rec_dump(m.root);
    EXPECT_TRUE(m.host.log().empty());
    dump = 1;
    pack_rec_dump(m.root);
    pack_rec_dump(nullptr);
    dump = 0;
    EXPECT_TRUE(m.host.logged("    PACK_REC: pack_rec_deliveries: (1)"));
    EXPECT_TRUE(m.host.logged("    PACK_REC_DELIVERY: delivery: 7"));
    // Unset costs print with three decimals as -1.000, while the store cost line uses six
    // decimals.
    EXPECT_TRUE(m.host.logged("    PACK_REC_DELIVERY: open_cost_per_inner: -1.000"));
    EXPECT_TRUE(m.host.logged("        PACK_REC_STORE_COST: store: STORE1"));
    EXPECT_TRUE(m.host.logged("        PACK_REC_STORE_COST: inner_handling_cost: 0.250000"));
    EXPECT_TRUE(m.host.logged("    PACK_REC_DELIVERY: style: ST1"));
}

// A listed attribute shows its key, whatever it is; a setting without one
// says so, and no key keyed alike (-1) reads as "none".
TEST(PackRec, DumpShowsTheSubsettingAttribute)
{
    struct Case {
        attr_ref attr;
        const char *line;
    } cases[] = {
        {attr_ref(), "    PACK_REC_DELIVERY: subsetting_attr_sk: -1 (none)"},
        {attr_ref(0), "    PACK_REC_DELIVERY: subsetting_attr_sk: 0"},
        {attr_ref(-1), "    PACK_REC_DELIVERY: subsetting_attr_sk: -1"},
        {attr_ref(31), "    PACK_REC_DELIVERY: subsetting_attr_sk: 31"},
    };
    for (const Case &c : cases) {
        Settings m;
        pack_rec_delivery_set_subsetting_attr(m.settings(), c.attr);
        dump = 1;
        pack_rec_dump(m.root);
        dump = 0;
        int lines = 0;
        // Exactly one line may mention the attribute, so the none marker must stay on that same
        // line.
        for (const std::string &line : m.host.log()) lines += line.find("subsetting_attr_sk") != std::string::npos;
        EXPECT_EQ(lines, 1) << c.line;
        EXPECT_TRUE(std::find(m.host.log().begin(), m.host.log().end(), c.line) != m.host.log().end()) << c.line;
    }
}
