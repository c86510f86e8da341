/*
 * Tests style deliveries and SKU deliveries: their order limits, their profile plans grouped by
 * store category, whether a style delivery is covered by a pack recommendation, and their dumps.
 * DeliveryModel builds one style and one SKU, and makes profile plans and pack recommendation
 * settings for them on demand. A style delivery whose own settings recommend more than zero packs
 * is covered. When reuse of prior packs is allowed, a recommending delivery earlier by date, or by
 * delivery type when the request uses types, covers it as well. The answer is worked out on the
 * first query and kept.
 */
#include <gtest/gtest.h>

#include "array_list.h"
#include "base.h"
#include "delivery.h"
#include "delivery_type.h"
#include "options.h"
#include "pack_rec.h"
#include "product.h"
#include "profile.h"
#include "profile_plan.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

struct DeliveryModel : zdl::test::ModelBuilder {
    style *st = nullptr;
    sku *k = nullptr;

    DeliveryModel() : ModelBuilder(zdl::test::ModelSetup().levels(2, 3))
    {
        // The style and SKU are looked up from the products just added.
        st = request_get_style(r, request_add_product(r, "ST", 2, 2));
        k = request_get_sku(r, request_add_product(r, "K", 3, 3));
    }

    /* A plan choosing the average cluster of a new profile of the style. */
    profile_plan *plan(int profile_id)
    {
        // The profile is made under the style's product, and the plan comes from the request pool,
        // so both last as long as the model.
        profile *p = request_create_profile(r, st->product, profile_id, 0, 0, 0, 0);
        profile_plan *pl = BASE_NEW(r->pool, profile_plan);
        profile_plan_set_cluster(pl, profile_add_cluster(p, 0));
        return pl;
    }

    /* Pack recommendation settings of the style in d. */
    pack_rec_delivery *settings(delivery *d, int num_pack_rec_max, int allow_prior)
    {
        // Each call adds a new pack_rec root and ties its settings for d to the style. The
        // returned record lets a test change the settings afterwards.
        pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        prd->num_pack_rec_max = num_pack_rec_max;
        prd->allow_prior_delivery_packs = allow_prior;
        style_set_pack_rec_delivery(st, prd);
        return prd;
    }
};

}  // namespace

TEST(StyleDelivery, NewRecordsHaveNoLimits)
{
    DeliveryModel m;
    delivery *d = request_add_delivery(m.r, 1, 100, 0);
    style_delivery *sd = style_add_delivery(m.st, d);
    sku_delivery *kd = sku_add_delivery(m.k, d);
    // A value of -1 means no limit; covered_by_pack_rec also starts at -1, before any query.
    EXPECT_EQ(style_delivery_get_order_min(sd), -1);
    EXPECT_EQ(style_delivery_get_order_max(sd), -1);
    EXPECT_EQ(sd->order_min_adj_mismatch, -1);
    EXPECT_EQ(sd->order_max_adj_mismatch, -1);
    EXPECT_EQ(sd->covered_by_pack_rec, -1);
    EXPECT_EQ(sku_delivery_get_order_min(kd), -1);
    EXPECT_EQ(sku_delivery_get_order_max(kd), -1);
    EXPECT_EQ(kd->order_min_adj_mismatch, -1);
    EXPECT_EQ(kd->order_max_adj_mismatch, -1);

    style_delivery_set_order_min_adj_mismatch(sd, 3);
    style_delivery_set_order_max_adj_mismatch(sd, 9);
    sku_delivery_set_order_min_adj_mismatch(kd, 4);
    sku_delivery_set_order_max_adj_mismatch(kd, 8);
    EXPECT_EQ(sd->order_min_adj_mismatch, 3);
    EXPECT_EQ(sd->order_max_adj_mismatch, 9);
    EXPECT_EQ(kd->order_min_adj_mismatch, 4);
    EXPECT_EQ(kd->order_max_adj_mismatch, 8);
    /* The adjusted limits are not the limits the checks use. */
    EXPECT_EQ(style_delivery_get_order_min(sd), -1);
    EXPECT_EQ(sku_delivery_get_order_max(kd), -1);
}

TEST(StyleDelivery, OrderLimits)
{
    // A quantity below a minimum of 0 or more violates it, and one above a maximum of 0 or more
    // violates that; -1 checks nothing. For example, min 5 with qty 4 violates, and max 10 with
    // qty 11 violates.
    struct Case {
        int min, max, qty, violates_min, violates_max;
    } cases[] = {
        {-1, -1, 0, 0, 0},   /* no limits */
        {-1, -1, 1000, 0, 0},
        {0, -1, 0, 0, 0},    /* a minimum of 0 asks for nothing */
        {5, -1, 4, 1, 0},
        {5, -1, 5, 0, 0},    /* equal to the minimum */
        {5, -1, 0, 1, 0},
        {-1, 0, 0, 0, 0},    /* a maximum of 0 allows nothing but 0 */
        {-1, 0, 1, 0, 1},
        {2, 10, 10, 0, 0},   /* equal to the maximum */
        {2, 10, 11, 0, 1},
        {2, 10, 1, 1, 0},
    };
    DeliveryModel m;
    delivery *d = request_add_delivery(m.r, 1, 100, 0);
    style_delivery *sd = style_add_delivery(m.st, d);
    sku_delivery *kd = sku_add_delivery(m.k, d);
    // The same two records serve every case, so each case sets both limits and overwrites the
    // previous ones.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "min " << c.min << " max " << c.max << " qty " << c.qty);
        style_delivery_set_order_min(sd, c.min);
        style_delivery_set_order_max(sd, c.max);
        sku_delivery_set_order_min(kd, c.min);
        sku_delivery_set_order_max(kd, c.max);
        EXPECT_EQ(style_delivery_get_order_min(sd), c.min);
        EXPECT_EQ(style_delivery_get_order_max(sd), c.max);
        EXPECT_EQ(style_delivery_violates_order_min(sd, c.qty), c.violates_min);
        EXPECT_EQ(style_delivery_violates_order_max(sd, c.qty), c.violates_max);
        EXPECT_EQ(sku_delivery_violates_order_min(kd, c.qty), c.violates_min);
        EXPECT_EQ(sku_delivery_violates_order_max(kd, c.qty), c.violates_max);
    }
}

TEST(StyleDelivery, ProfilePlansKeepTheirOrderPerStoreCategory)
{
    DeliveryModel m;
    style_delivery *sd = style_add_delivery(m.st, request_add_delivery(m.r, 1, 100, 0));
    profile_plan *p1 = m.plan(11);
    profile_plan *p2 = m.plan(12);
    profile_plan *p3 = m.plan(13);
    // A plan for -1 falls between the two for category 1, to show that order is kept within each
    // category.
    style_delivery_add_profile_plan(sd, 1, p1);
    style_delivery_add_profile_plan(sd, -1, p3);
    style_delivery_add_profile_plan(sd, 1, p2);
    EXPECT_EQ(sd->profile_plans_by_store_cat_size, 2);
    auto *one = static_cast<array_list *>(GET_HASH_MAP(sd->profile_plans_by_store_cat, 1));
    ASSERT_NE(one, nullptr);
    // A new category's list starts with capacity 10.
    EXPECT_EQ(one->items_capacity, 10);
    ASSERT_EQ(one->items_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(one->items, profile_plan *, 0), p1);
    EXPECT_EQ(GET_ARRAY_LIST(one->items, profile_plan *, 1), p2);
    // The map's keys are intptr_t, so -1 is passed at that width.
    auto *minus = static_cast<array_list *>(GET_HASH_MAP(sd->profile_plans_by_store_cat, static_cast<intptr_t>(-1)));
    ASSERT_NE(minus, nullptr);
    ASSERT_EQ(minus->items_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(minus->items, profile_plan *, 0), p3);
}

TEST(StyleDelivery, OwnSettingsDecideCoverage)
{
    DeliveryModel m;
    delivery *d1 = request_add_delivery(m.r, 1, 100, 0);
    delivery *d2 = request_add_delivery(m.r, 2, 200, 0);
    delivery *d3 = request_add_delivery(m.r, 3, 300, 0);
    // d1 recommends up to two packs, d2 recommends none and allows no reuse, and d3 has no
    // settings.
    m.settings(d1, 2, 0);
    m.settings(d2, 0, 0);
    /* Without settings for the delivery the style is not covered. */
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(m.st, d3)), 0);
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(m.st, d1)), 1);
    /* No recommendation here and no reuse allowed: an earlier recommendation does not help. */
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(m.st, d2)), 0);
}

TEST(StyleDelivery, EarlierDeliveriesCoverWhenReuseIsAllowed)
{
    DeliveryModel m;
    /* Read out of date order: d_late is first in the list but last by date. */
    delivery *d_late = request_add_delivery(m.r, 1, 300, 0);
    delivery *d_first = request_add_delivery(m.r, 2, 100, 0);
    delivery *d_mid = request_add_delivery(m.r, 3, 200, 0);
    // Only d_late recommends; the other two allow reuse but recommend nothing themselves.
    m.settings(d_late, 4, 0);
    m.settings(d_first, 0, 1);
    m.settings(d_mid, 0, 1);
    /* The first delivery by date has nothing before it, whatever comes later. */
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(m.st, d_first)), 0);
    /* Only the later delivery recommends: nothing earlier qualifies. */
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(m.st, d_mid)), 0);

    // e1 recommends and precedes e2 by date, and e2 allows reuse, so e2 is covered.
    DeliveryModel n;
    delivery *e1 = request_add_delivery(n.r, 1, 100, 0);
    delivery *e2 = request_add_delivery(n.r, 2, 200, 0);
    n.settings(e1, 1, 0);
    n.settings(e2, 0, 1);
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(n.st, e2)), 1);
}

TEST(StyleDelivery, DeliveryTypesOrderEarlierRecommendations)
{
    DeliveryModel m;
    // With this option, an earlier recommendation is one in an earlier delivery type rather than
    // at an earlier date.
    m.r->options->has_packrec_delivery_types = 1;
    /* Type 1 holds the later-dated delivery: types, not dates, decide. */
    delivery *d_a = request_add_delivery(m.r, 1, 500, 0);
    delivery *d_b = request_add_delivery(m.r, 2, 100, 0);
    delivery *d_c = request_add_delivery(m.r, 3, 600, 0);
    // t2 is made and registered before t1. Yet d_b, in type 2, is covered by d_a's recommendation
    // in type 1, even though d_a's date is 500 against d_b's 100.
    delivery_type *t2 = delivery_type_new(m.r, 2);
    delivery_type *t1 = delivery_type_new(m.r, 1);
    request_add_delivery_type(m.r, t2);
    request_add_delivery_type(m.r, t1);
    delivery_type_add_delivery(t1, d_a);
    delivery_type_add_delivery(t2, d_b);
    delivery_type_add_delivery(t2, d_c);
    pack_rec_delivery_set_delivery_type(m.settings(d_a, 3, 0), t1);
    pack_rec_delivery_set_delivery_type(m.settings(d_b, 0, 1), t2);
    pack_rec_delivery_set_delivery_type(m.settings(d_c, 0, 1), t2);
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(m.st, d_b)), 1);

    /* Within the own type nothing counts as earlier. */
    DeliveryModel n;
    n.r->options->has_packrec_delivery_types = 1;
    delivery *e1 = request_add_delivery(n.r, 1, 100, 0);
    delivery *e2 = request_add_delivery(n.r, 2, 200, 0);
    delivery_type *u1 = delivery_type_new(n.r, 1);
    request_add_delivery_type(n.r, u1);
    delivery_type_add_delivery(u1, e1);
    delivery_type_add_delivery(u1, e2);
    // e1 recommends and is earlier by date, but it shares type 1 with e2, so e2 stays uncovered.
    pack_rec_delivery_set_delivery_type(n.settings(e1, 3, 0), u1);
    pack_rec_delivery_set_delivery_type(n.settings(e2, 0, 1), u1);
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(style_add_delivery(n.st, e2)), 0);
}

TEST(StyleDelivery, CoverageIsAskedOnce)
{
    DeliveryModel m;
    delivery *d = request_add_delivery(m.r, 1, 100, 0);
    pack_rec_delivery *prd = m.settings(d, 0, 0);
    style_delivery *sd = style_add_delivery(m.st, d);
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(sd), 0);
    // A setting changed after the first query does not change the answer. The second model shows
    // the same from 1: the answer stays 1 after the maximum drops to 0.
    prd->num_pack_rec_max = 5;
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(sd), 0);

    DeliveryModel n;
    delivery *e = request_add_delivery(n.r, 1, 100, 0);
    pack_rec_delivery *prd2 = n.settings(e, 5, 0);
    style_delivery *sd2 = style_add_delivery(n.st, e);
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(sd2), 1);
    prd2->num_pack_rec_max = 0;
    EXPECT_EQ(style_delivery_is_covered_by_pack_rec(sd2), 1);
}

TEST(StyleDelivery, Dumps)
{
    DeliveryModel m;
    delivery *d = request_add_delivery(m.r, 4, 100, 0);
    style_delivery *sd = style_add_delivery(m.st, d);
    style_delivery_set_order_min(sd, 12);
    style_delivery_add_profile_plan(sd, 3, m.plan(42));
    style_delivery_add_profile_plan(sd, 3, m.plan(43));
    sku_delivery *kd = sku_add_delivery(m.k, d);
    sku_delivery_set_order_max(kd, 30);
    // Clears the setup's output so the checks see only dump lines.
    m.host.clear_log();

    /* The SKU delivery writes only with the dump switch; the style delivery whenever asked. */
    sku_delivery_dump(kd);
    EXPECT_TRUE(m.host.log().empty());
    style_delivery_dump(sd);
    EXPECT_TRUE(m.host.logged("    STYLE_DELIVERY: style: ST"));
    EXPECT_TRUE(m.host.logged("    STYLE_DELIVERY: delivery: 4"));
    EXPECT_TRUE(m.host.logged("    STYLE_DELIVERY: order_min: 12"));
    // The two plans under store category 3 form one map entry, and each plan is written by its
    // profile id.
    EXPECT_TRUE(m.host.logged("    STYLE_DELIVERY: profile_plans_by_store_cat: (1)"));
    EXPECT_TRUE(m.host.logged("    STYLE_DELIVERY: profile_plans_by_store_cat: store_cat: 3"));
    EXPECT_TRUE(m.host.logged("      STYLE_DELIVERY: profile_plans_by_store_cat: profile: 42"));
    EXPECT_TRUE(m.host.logged("      STYLE_DELIVERY: profile_plans_by_store_cat: profile: 43"));

    dump = 1;
    sku_delivery_dump(kd);
    // Resets the global switch so later tests start with it off.
    dump = 0;
    EXPECT_TRUE(m.host.logged("    SKU_DELIVERY: sku: K"));
    EXPECT_TRUE(m.host.logged("    SKU_DELIVERY: delivery: 4"));
    EXPECT_TRUE(m.host.logged("    SKU_DELIVERY: order_max: 30"));
}
