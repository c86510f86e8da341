// Publishing recommended packs into a delivery: inners per outer, the
// offers at DCs and stores with their costs, duplicates, withdrawal and the
// carry-over of earlier packs.
#include <gtest/gtest.h>

#include <climits>

#include "dc.h"
#include "dc_delivery.h"
#include "dc_pack_delivery.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_store_cost.h"
#include "pack_sku.h"
#include "store_delivery_fixture.h"
#include "store_pack_delivery.h"

using zdl::test::PackModel;

namespace {

// STORE1 is served by DC1 in delivery 7; one setting governs ST1 there.
struct Publish : PackModel {
    pack_rec *root = nullptr;
    pack_rec_delivery *prd = nullptr;
    dc_delivery *dcd = nullptr;
    sku *k = nullptr;
    Publish()
    {
        dcd = dc_add_delivery(dc1, d);
        dc_delivery_add_store_delivery(dcd, sd);
        root = request_add_pack_rec(r);
        delivery_type *t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        prd = pack_rec_add_delivery(root, d);
        pack_rec_delivery_set_delivery_type(prd, t);
        delivery_type_add_pack_rec_delivery(t, prd);
        pack_rec_delivery_add_style(prd, st);
        k = add_sku("ST1-M");
    }
    // A new recommended pack of `units` units of ST1-M per inner, not yet in the request.
    pack *fresh(const char *id, int units)
    {
        pack *p = pack_new(r, id);
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        if (units > 0) pack_sku_set_count(pack_add_sku(p, k), units);
        return p;
    }
    void settings(int outer_max, int break_packs, double open_cost, double rate, int prior = 0)
    {
        pack_rec_delivery_set_options(prd, 2, -1, -1, outer_max, break_packs, open_cost, rate, 0.5, 0, prior, 0, 0);
    }
    store_pack_delivery *offer_at_store(pack *p) { return store_deliv_get_pack_delivery(sd, p, d); }
};

}  // namespace

TEST(PackRecPublish, PackMultiples)
{
    struct Case {
        int units, outer_max, break_packs, want;
    } cases[] = {{4, 12, 1, 3}, {4, 10, 1, 2}, {4, 3, 1, 1}, {4, 12, 0, 1}, {0, 12, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outer_max * 10 + c.break_packs);
        Publish m;
        m.settings(c.outer_max, c.break_packs, -1.0, -1.0);
        pack *p = m.fresh("PR", c.units);
        pack_rec_delivery_determine_pack_multiples(m.prd, p);
        EXPECT_EQ(p->num_inners, c.want);
        EXPECT_EQ(p->pack_type, 0);
    }
    Publish m;
    pack *p = m.fresh("PR", 4);
    pack_rec_delivery_determine_pack_multiples(nullptr, p);
    EXPECT_EQ(p->num_inners, 1);
}

// The one rule for inners per outer that candidates, bulk packs and
// published packs share, at its edges: the quotient truncated and held at
// 1 at least, an outer maximum of -1 (none given), sizes at the end of the
// int range, and sizes that are no inner size at all.
TEST(PackRecPublish, InnersPerOuter)
{
    struct Case {
        int units, outer_max, break_packs, want;
    } cases[] = {
        {4, 12, 1, 3},
        {4, 10, 1, 2},                  // whole inners only
        {4, 3, 1, 1},                   // an inner larger than the outer
        {4, -1, 1, 1},                  // no outer maximum
        {1, -1, 1, 1},                  // -1 / 1 is below 1 too
        {4, 12, 0, 1},                  // packs not broken
        {4, 12, -1, 3},                 // breaking not given is not 0
        {0, 12, 1, 1},                  // an empty pack
        {1, INT_MAX, 1, INT_MAX},
        {4, INT_MAX, 1, INT_MAX / 4},
        {INT_MAX, INT_MAX, 1, 1},
        {INT_MAX, 12, 1, 1},
        {-1, INT_MIN, 1, 1},            // no negative count divides
        {-4, -12, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, outer max " << c.outer_max << ", break "
                                        << c.break_packs);
        Publish m;
        m.settings(c.outer_max, c.break_packs, -1.0, -1.0);
        EXPECT_EQ(pack_rec_delivery_get_inners_per_outer(m.prd, c.units), c.want);
    }
    EXPECT_EQ(pack_rec_delivery_get_inners_per_outer(nullptr, 4), 1);
}

// Inner cost 2.0 for a pack of 3 inners: the outer costs 3 inners less the
// discount; without a discount rate the whole 6.0. Opening cost per inner.
TEST(PackRecPublish, StoreAndDcCosts)
{
    struct Case {
        double store_cost, rate, open_cost;
        double want_outer, want_inner, want_opening;
    } cases[] = {
        {2.0, 0.25, 1.5, 4.5, 2.0, 4.5},
        {2.0, -1.0, -1.0, 6.0, 2.0, 0.0},
        {-1.0, 0.25, 1.5, 0.1, 0.1, 4.5},  // no store cost for the size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        Publish m;
        m.settings(9, 1, c.open_cost, c.rate);
        if (c.store_cost >= 0.0) pack_rec_store_cost_set_inner_cost(pack_rec_delivery_add_cost(m.prd, m.s, 3), c.store_cost);
        pack *p = m.fresh("PR", 3);
        EXPECT_EQ(pack_rec_delivery_publish(m.prd, p, 0, m.st, 1), p);
        EXPECT_EQ(p->num_inners, 3);
        store_pack_delivery *spd = m.offer_at_store(p);
        ASSERT_NE(spd, nullptr);
        EXPECT_DOUBLE_EQ(spd->outer_handle_cost, c.want_outer);
        EXPECT_DOUBLE_EQ(spd->inner_handle_cost, c.want_inner);
        dc_pack_delivery *dpd = dc_get_pack_delivery(m.dc1, p, m.d);
        ASSERT_NE(dpd, nullptr);
        EXPECT_DOUBLE_EQ(dpd->opening_cost, c.want_opening);
        EXPECT_TRUE(dc_delivery_has_pack(m.dcd, p));
        EXPECT_EQ(p->pack_rec_delivery, m.prd);
        EXPECT_EQ(p->style, m.st);
        EXPECT_EQ(m.host.log().size(), 0u);
    }
}

TEST(PackRecPublish, DuplicateStandsForTheNewPack)
{
    Publish m;
    m.settings(8, 1, -1.0, -1.0);
    pack *first = pack_rec_delivery_publish(m.prd, m.fresh("PR1", 4), 0, m.st, 1);
    int packs = m.r->packs_size;
    pack *again = pack_rec_delivery_publish(m.prd, m.fresh("PR2", 4), 0, m.st, 1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(m.r->packs_size, packs);
}

TEST(PackRecPublish, PriorDeliveryPacksKeepTheirSetting)
{
    for (int prior = 0; prior < 2; ++prior) {
        Publish m;
        m.settings(8, 1, -1.0, -1.0, prior);
        pack_rec_delivery *other = pack_rec_add_delivery(m.root, m.d);
        pack *p = m.fresh("PR", 4);
        pack_set_pack_rec_delivery(p, other);
        pack_rec_delivery_publish(m.prd, p, 0, m.st, 1);
        EXPECT_EQ(p->pack_rec_delivery, prior ? other : m.prd);
    }
}

TEST(PackRecPublish, WithdrawingTakesThePackOutOfTheDelivery)
{
    Publish m;
    m.settings(8, 1, -1.0, -1.0);
    pack *p = pack_rec_delivery_publish(m.prd, m.fresh("PR", 4), 0, m.st, 1);
    ASSERT_NE(dc_get_pack(m.dc1, p), nullptr);
    pack_rec_delivery_unpublish(m.prd, p);
    EXPECT_EQ(pack_get_delivery(p, m.d), nullptr);
    EXPECT_EQ(m.offer_at_store(p), nullptr);
    EXPECT_EQ(dc_get_pack_delivery(m.dc1, p, m.d), nullptr);
    EXPECT_FALSE(dc_delivery_has_pack(m.dcd, p));
    EXPECT_EQ(dc_get_pack(m.dc1, p), nullptr);

    // The vendor's bulk packs stay offered.
    pack *bulk = m.add_pack("BULK", 1, {{m.k, 1}});
    pack_set_source_flg(bulk, PACK_SOURCE_INPUT);
    bulk->is_bulk = 1;
    pack_rec_delivery_assign_pack_to_geos(m.prd, bulk, 0);
    pack_rec_delivery_unpublish(m.prd, bulk);
    EXPECT_NE(pack_get_delivery(bulk, m.d), nullptr);
    EXPECT_NE(m.offer_at_store(bulk), nullptr);
}

// A pack carried over with no cost to copy gets the default, never the unset
// -1.0 of a fresh record (a negative handling cost would pay for handling).
TEST(PackRecPublish, CarriedOverPackNeverKeepsUnsetCosts)
{
    Publish m;
    m.settings(8, 1, -1.0, -1.0, 1);
    pack *p = m.add_pack("PR", 2, {{m.k, 4}});
    pack_rec_delivery_carryover_prior_packs(m.prd);
    store_pack_delivery *spd = m.offer_at_store(p);
    ASSERT_NE(spd, nullptr);
    EXPECT_DOUBLE_EQ(spd->outer_handle_cost, 0.1);
    EXPECT_DOUBLE_EQ(spd->inner_handle_cost, 0.1);
    EXPECT_DOUBLE_EQ(dc_get_pack_delivery(m.dc1, p, m.d)->opening_cost, 0.0);
    EXPECT_TRUE(m.host.logged("WARNING: pack handling costs couldn't be found for pack PR, using default of 0.1"));

    // The type's carry-over does the same and ranks the pack by its size again.
    Publish n;
    n.settings(8, 1, -1.0, -1.0, 1);
    pack *q = n.add_pack("PR", 2, {{n.k, 4}});
    q->size_key = 1;
    delivery_type_carryover_prior_packs(n.prd->delivery_type);
    EXPECT_NE(n.offer_at_store(q), nullptr);
    EXPECT_EQ(q->size_key, 1000 - 4);
}
