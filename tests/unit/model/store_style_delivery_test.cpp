/*
 * Tests the store style delivery record: its defaults, the rescaling of its SKU needs, its totals
 * over the listed SKU deliveries, its requested-size queries, its lists of SKU deliveries by kind
 * and its profile plans. Each test builds a StyleModel on the StoreModel fixture. The fixture's
 * store, style and delivery become the record's keys. SKU deliveries with the case's needs are
 * then listed under the record. Rebalancing and adjusting write the new needs back into those SKU
 * delivery records, and needs() reads them in listing order to compare with the expected values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "store_test_model.h"

using zdl::test::StoreModel;

namespace {

/* A store style delivery whose SKU list holds one SKU per given need. */
struct StyleModel : StoreModel {
    // The record under test, made in the constructor from the fixture's store, style and delivery.
    store_style_delivery *ssd = nullptr;
    std::vector<store_sku_delivery *> skus;

    // Each need becomes one SKU, with ids K0, K1 and so on. Its delivery record points back to the
    // style delivery before it is listed, so the record's SKU list and skus hold the records in
    // the same order.
    explicit StyleModel(std::initializer_list<double> needs)
    {
        ssd = store_style_add_delivery(store_add_style(s, st), d);
        int i = 0;
        for (double n : needs) {
            char id[8];
            xpsstr(id, sizeof(id), "K%d", i++);
            store_sku_delivery *x = sskud(make_sku(id), n);
            x->store_style_delivery = ssd;
            store_style_delivery_list_sku(ssd, x);
            skus.push_back(x);
        }
    }
    // Reads each SKU's need in listing order, so a test sees the values as the call under test
    // left them.
    std::vector<double> needs() const
    {
        std::vector<double> out;
        for (store_sku_delivery *x : skus) out.push_back(x->need);
        return out;
    }
};

}  // namespace

TEST(StoreStyleDelivery, NewRecordDefaults)
{
    StyleModel m({});
    store_style_delivery *ssd = m.ssd;
    EXPECT_EQ(ssd->store, m.s);
    EXPECT_EQ(ssd->style, m.st);
    EXPECT_EQ(ssd->delivery, m.d);
    EXPECT_EQ(ssd->need, 0.0);
    // A value of -1 marks a figure not yet worked out, while need starts at 0 and requested at 1,
    // so a new record counts as requested.
    EXPECT_EQ(ssd->net_need, -1.0);
    EXPECT_EQ(ssd->gross_need, -1.0);
    EXPECT_EQ(ssd->order_min, -1);
    EXPECT_EQ(ssd->order_max, -1);
    EXPECT_EQ(ssd->order_min_adj_mismatch, -1);
    EXPECT_EQ(ssd->order_max_adj_mismatch, -1);
    EXPECT_EQ(ssd->markdown_cost, -1.0);
    EXPECT_EQ(ssd->lost_sale_cost, -1.0);
    EXPECT_EQ(ssd->requested, 1);
    EXPECT_EQ(ssd->num_requested_sizes, -1);
    EXPECT_EQ(ssd->ordered_qty, 0);
    EXPECT_EQ(ssd->requested_size_prod_lvl, 0);
    EXPECT_EQ(ssd->profile_plans_size, 0);
    EXPECT_EQ(ssd->store_sku_delivs_size, 0);
    EXPECT_EQ(ssd->requested_sizes_size, 0);
    // With no plans, index 0 is already past the end and yields null.
    EXPECT_EQ(store_style_delivery_get_profile_plan(ssd, 0), nullptr);
}

TEST(StoreStyleDelivery, RebalanceSizeNeeds)
{
    // Positive needs are scaled by net_need over their sum, and zero and negative needs stay. In
    // "scaled up by 1.5", 4+4=8 and 12/8=1.5 give 6 and 6. In "scaled down", 8+2=10 and 5/10=0.5
    // give 4 and 1. A sum within rounding of the net need leaves the needs untouched, and with no
    // positive need or no sizes nothing changes.
    struct Case {
        const char *name;
        double net_need;
        std::vector<double> before, after;
    } cases[] = {
        {"scaled up by 1.5", 12, {4, 4, 0, -2}, {6, 6, 0, -2}},
        {"scaled down", 5, {8, 2}, {4, 1}},
        {"already within rounding", 10, {5, 5.0000005}, {5, 5.0000005}},
        {"no positive need", 10, {0, -3}, {0, -3}},
        {"no sizes", 10, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty style so the loop lists exactly the case's sizes, in order.
        StyleModel m({});
        for (double n : c.before) {
            store_sku_delivery *x = m.sskud(m.make_sku("K"), n);
            store_style_delivery_list_sku(m.ssd, x);
            m.skus.push_back(x);
        }
        // The net need is the target the rebalance scales towards, so it is set first.
        store_style_delivery_set_net_need(m.ssd, c.net_need);
        store_style_delivery_rebalance_size_needs(m.ssd);
        std::vector<double> got = m.needs();
        ASSERT_EQ(got.size(), c.after.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.after[i]) << i;
    }
}

TEST(StoreStyleDelivery, RebalanceTracesEachSize)
{
    StyleModel m({4, 4});
    store_style_delivery_set_net_need(m.ssd, 12);
    // trace is a global switch; with it on, the rebalance logs a header with store, style,
    // delivery and factor, then the net need, then one old and new need line per size.
    trace = 1;
    store_style_delivery_rebalance_size_needs(m.ssd);
    EXPECT_TRUE(m.host.logged("Rebalance Sizes: Store S1\t Style STY1\t Delivery 7: 1.50 "));
    EXPECT_TRUE(m.host.logged("\t Net Need = 12.000000"));
    // Both sizes go from 4 to 6, so the same line appears twice.
    EXPECT_EQ(m.host.count_logged("\t\t\t 4.000\t\t 6.000"), 2);
}

TEST(StoreStyleDelivery, AdjustScalesOnlyPositiveNeeds)
{
    StyleModel m({3, 0, -1, 0.5});
    // Multiplies by the factor with no target: 3 becomes 6 and 0.5 becomes 1, while 0 and -1 stay.
    store_style_delivery_adjust_size_needs(m.ssd, 2.0);
    std::vector<double> want = {6, 0, -1, 1};
    EXPECT_EQ(m.needs(), want);
}

TEST(StoreStyleDelivery, Totals)
{
    StyleModel m({4, -2, 3});
    store_sku_deliv_set_on_hand_amt(m.skus[0], 2);
    store_sku_deliv_set_on_hand_amt(m.skus[2], 5);
    store_sku_deliv_set_on_order_amt(m.skus[1], 7);
    store_sku_deliv_set_mismatch(m.skus[0], -1.5);
    store_sku_deliv_set_mismatch(m.skus[1], 0.5);
    store_sku_deliv_set_gross_need(m.skus[0], 6);
    store_sku_deliv_set_gross_need(m.skus[1], -1);
    store_sku_deliv_set_gross_need(m.skus[2], 3);
    // On hand sums 2+5=7 and mismatch -1.5+0.5=-1. The gross sum takes only positive gross needs,
    // 6+3=9, leaving out -1. The positive need sum is 4+3=7, leaving out -2.
    EXPECT_EQ(store_style_delivery_get_total_on_hand(m.ssd), 7.0);
    EXPECT_EQ(store_style_delivery_get_total_on_order(m.ssd), 7.0);
    EXPECT_EQ(store_style_delivery_get_total_mismatch(m.ssd), -1.0);
    EXPECT_EQ(store_style_delivery_get_sum_gross_sku_needs(m.ssd), 9.0);
    EXPECT_EQ(store_style_delivery_get_sum_pos_sku_needs(m.ssd), 7.0);
    EXPECT_EQ(store_style_delivery_get_num_sizes(m.ssd), 3);
}

TEST(StoreStyleDelivery, RequestedSizes)
{
    StyleModel m({1, 1, 1});
    store_sku_deliv_set_requested(m.skus[0], 0);
    // Only skus[1] gets a source size. The value lies above the 32-bit range, so the answer must
    // come back at full width.
    sku_set_req_src_size(m.skus[1]->sku, 6000000000LL);
    EXPECT_EQ(store_style_delivery_get_single_requested_size(m.ssd), 6000000000LL);
    // skus[1] and skus[2] are still requested, which makes two.
    EXPECT_EQ(store_style_delivery_get_num_requested_sizes(m.ssd), 2);

    /* The first count stands, also after another requested SKU arrives. */
    store_sku_delivery *x = m.sskud(m.make_sku("K9"), 1);
    // K9 is requested, so a count worked out anew would give three.
    store_style_delivery_list_sku(m.ssd, x);
    EXPECT_EQ(store_style_delivery_get_num_requested_sizes(m.ssd), 2);
}

TEST(StoreStyleDelivery, NoRequestedSize)
{
    StyleModel m({1});
    store_sku_deliv_set_requested(m.skus[0], 0);
    // With no requested SKU, the single size is -1 and the count is 0.
    EXPECT_EQ(store_style_delivery_get_single_requested_size(m.ssd), -1);
    EXPECT_EQ(store_style_delivery_get_num_requested_sizes(m.ssd), 0);
}

TEST(StoreStyleDelivery, SkuListsByKindEachOnce)
{
    StyleModel m({});
    sku *a = m.make_sku("A");
    sku *v = m.make_virtual("V", {m.make_sku("B")});
    store_sku_delivery *xa = m.sskud(a, 1);
    store_sku_delivery *xv = m.sskud(v, 1);
    store_style_delivery_add_sku(m.ssd, xa);
    // The second add of xa is ignored, so each list holds a record once.
    store_style_delivery_add_sku(m.ssd, xa);
    store_style_delivery_add_sku(m.ssd, xv);
    EXPECT_EQ(m.ssd->actual_store_sku_delivs_size, 1);
    EXPECT_EQ(m.ssd->virtual_store_sku_delivs_size, 1);
    // Adding sorts records into the actual and virtual lists only; the general list stays empty.
    EXPECT_EQ(m.ssd->store_sku_delivs_size, 0);
}

TEST(StoreStyleDelivery, ProfilePlansKeepTheirOrder)
{
    StyleModel m({});
    // The plans are only stored and compared, never read through, so made-up addresses serve.
    profile_plan *p1 = reinterpret_cast<profile_plan *>(0x10);
    profile_plan *p2 = reinterpret_cast<profile_plan *>(0x20);
    profile_plan *p3 = reinterpret_cast<profile_plan *>(0x30);
    store_style_delivery_add_profile(m.ssd, p1);
    store_style_delivery_add_profile(m.ssd, p2);
    store_style_delivery_add_profile(m.ssd, p3);
    EXPECT_EQ(store_style_delivery_get_profile_plan(m.ssd, 0), p1);
    EXPECT_EQ(store_style_delivery_get_profile_plan(m.ssd, 2), p3);
    // Index 3 is one past the three plans; after the removal, even index 0 is gone.
    EXPECT_EQ(store_style_delivery_get_profile_plan(m.ssd, 3), nullptr);
    store_style_delivery_remove_profile_plans(m.ssd);
    EXPECT_EQ(store_style_delivery_get_profile_plan(m.ssd, 0), nullptr);
}
