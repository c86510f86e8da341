/*
 * Tests of the DC model built on PackModel's dc1, delivery d and store delivery sd. Order-in and
 * order-out records fold loose inners into whole outers of the pack's inner count; a DC keeps each
 * pack and delivery once while pack delivery records may repeat; opening cost counts outers bought
 * but not sent on whole; and dumps print only while dump is set.
 */
#include <gtest/gtest.h>

#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_pack.h"
#include "dc_pack_delivery.h"
#include "store_delivery_fixture.h"

using zdl::test::PackModel;

TEST(DcOrderIn, WholeOutersFoldIntoBothLimits)
{
    struct Case {
        int n, min, max, inners;
        int out_min, out_max, loose;
    };
    // With n=6, min 2, max 5 and 14 inners, 14/6 gives 2 whole outers and 2 loose, raising both
    // limits to 4 and 7; with -7 inners, truncation gives -1 outer and -1 loose, so 1 and 4.
    const Case cases[] = {
        {6, 2, 5, 14, 4, 7, 2},
        {6, 2, 5, 5, 2, 5, 5},
        {6, 2, 5, -7, 1, 4, -1}, // truncation towards zero
        {1, 2, 5, 3, 5, 8, 0},
        {0, 2, 5, 14, 2, 5, 14}, // no valid inner count: nothing is divided by it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " inners=" << c.inners);
        PackModel m;
        pack *p = m.add_pack("P", c.n, {});
        dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
        dc_order_in *oi = dc_delivery_add_order_in(dcd, p, c.min, c.max, c.inners);
        EXPECT_EQ(dc_order_in_get_num_outers_min(oi), c.out_min);
        EXPECT_EQ(dc_order_in_get_num_outers_max(oi), c.out_max);
        EXPECT_EQ(oi->num_loose_inners, c.loose);
        EXPECT_EQ(oi->enforce_fair_sharing, 0);
        EXPECT_EQ(dc_deliv_get_dc_order_in(dcd, p), oi);
        dc_order_in_delete(oi, dcd);
        EXPECT_EQ(dc_deliv_get_dc_order_in(dcd, p), nullptr);
        // Deleting a null record is accepted.
        dc_order_in_delete(nullptr, dcd);
    }
}

TEST(DcOrderOut, UpdateBreaksOutersForNegativeInners)
{
    struct Case {
        int n, outers, inners;
        int out_outers, out_loose;
    };
    // With n=6, 3 outers and -2 inners, one outer is broken into 6 inners, leaving 2 outers and 4
    // loose; with 1 outer and 13 inners, 13 = 2×6+1 gives 3 outers and 1 loose.
    const Case cases[] = {
        {6, 3, -2, 2, 4},
        {6, 0, -2, 0, -2},
        {6, 1, 13, 3, 1},
        {6, 2, -8, 0, 4},  // 4 inners in all: both outers are broken
        {6, 3, -13, 0, 5}, // more than two outers' worth taken away
        {6, 1, -8, 0, -2}, // not enough outers to break: the shortfall stays
        {0, 3, -2, 3, -2},
        // Orders of millions of outers: broken all at once, held in the int range.
        {1, 2000000000, -1999999999, 1, 0},
        {6, 2000000000, -13, 1999999997, 5},
        {2, 2147483647, 5, 2147483647, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " (" << c.outers << ", " << c.inners << ")");
        PackModel m;
        pack *p = m.add_pack("P", c.n, {});
        dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
        dc_order_out *oo = dc_delivery_add_order_out(dcd, p, 0, 0);
        dc_order_out_update(oo, c.outers, c.inners);
        EXPECT_EQ(dc_order_out_get_num_outers(oo), c.out_outers);
        EXPECT_EQ(oo->num_loose_inners, c.out_loose);
    }
}

TEST(Dc, PacksAndDeliveriesAreKeptOnce)
{
    PackModel m;
    pack *p = m.add_pack("P", 4, {});
    dc_pack *first = dc_add_pack(m.dc1, p);
    EXPECT_NE(first, nullptr);
    // A second add of the same pack returns null and the DC keeps one record; deliveries behave
    // the same way.
    EXPECT_EQ(dc_add_pack(m.dc1, p), nullptr);
    EXPECT_EQ(m.dc1->dc_packs_size, 1);
    EXPECT_EQ(dc_get_pack(m.dc1, p), first);

    dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
    EXPECT_EQ(dc_add_delivery(m.dc1, m.d), nullptr);
    EXPECT_EQ(dc_get_delivery(m.dc1, m.d), dcd);

    dc_delivery_add_pack(dcd, p);
    // Adding a pack twice to the DC delivery keeps it once.
    dc_delivery_add_pack(dcd, p);
    EXPECT_EQ(dcd->packs_size, 1);
    dc_delivery_remove_pack(dcd, p);
    EXPECT_EQ(dc_delivery_has_pack(dcd, p), 0);
}

TEST(Dc, PackDeliveriesAreNotDeduplicatedAndLeaveTheirDcDelivery)
{
    PackModel m;
    pack *p = m.add_pack("P", 4, {});
    dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
    dc_pack_delivery *first = dc_add_pack_delivery(m.dc1, p, m.d);
    // Each add makes a new record; the getter returns the earliest, and the second once the first
    // is removed.
    dc_pack_delivery *second = dc_add_pack_delivery(m.dc1, p, m.d);
    EXPECT_NE(first, second);
    EXPECT_EQ(dc_get_pack_delivery(m.dc1, p, m.d), first);
    EXPECT_DOUBLE_EQ(dc_pack_delivery_get_opening_cost(first), -1.0);
    dc_delivery_add_dc_pack_delivery(dcd, first);
    dc_delivery_add_dc_pack_delivery(dcd, first);
    EXPECT_EQ(dcd->dc_pack_deliveries_size, 1);

    dc_remove_pack_delivery(m.dc1, first);
    EXPECT_EQ(dc_get_pack_delivery(m.dc1, p, m.d), second);
    /* Nothing of the DC keeps a record it let go. */
    EXPECT_EQ(dc_delivery_has_dc_pack_delivery(dcd, first), 0);
    EXPECT_EQ(m.dc1->dc_pack_deliveries_size, 1);
}

/* The DC bought 10 outers; its two stores took 4 and 3 of them whole; the
 * other 3 were opened at 2.5 each. */
TEST(DcDelivery, OpeningCostCountsTheOuterNotSentOnWhole)
{
    // 10 outers bought, 4 and 3 sent whole, so 3 are opened at 2.5, giving 7.5, scaled by
    // handling_cost_factor; Q has cost 100 but no order-out, so it adds nothing.
    for (double factor : {1.0, 2.0}) {
        SCOPED_TRACE(factor);
        PackModel m;
        m.o->handling_cost_factor = factor;
        store *s2 = m.add_store("STORE2", 12);
        store_delivery *sd2 = store_add_delivery(s2, m.d);
        pack *p = m.add_pack("P", 6, {});
        pack *unbought = m.add_pack("Q", 6, {});
        dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
        dc_delivery_add_store_delivery(dcd, m.sd);
        dc_delivery_add_store_delivery(dcd, sd2);
        dc_pack_delivery *dpd = dc_add_pack_delivery(m.dc1, p, m.d);
        dc_pack_delivery_set_opening_cost(dpd, 2.5);
        dc_delivery_add_dc_pack_delivery(dcd, dpd);
        dc_pack_delivery *dpq = dc_add_pack_delivery(m.dc1, unbought, m.d);
        dc_pack_delivery_set_opening_cost(dpq, 100.0);
        dc_delivery_add_dc_pack_delivery(dcd, dpq);

        dc_delivery_add_order_out(dcd, p, 10, 0);
        store_deliv_add_store_order_out(m.sd, p, 4, 2, nullptr);
        store_deliv_add_store_order_out(sd2, p, 3, 0, nullptr);
        EXPECT_DOUBLE_EQ(dc_deliv_calc_opening_costs(dcd), 7.5 * factor);
    }
}

TEST(Dc, DumpWritesLabelledLines)
{
    PackModel m;
    pack *p = m.add_pack("P", 6, {});
    dc_add_pack(m.dc1, p);
    dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
    dc_delivery_add_order_in(dcd, p, 2, 5, 14);
    dc_add_pack_delivery(m.dc1, p, m.d);
    dc_dump(m.dc1);
    // Nothing is written while dump is 0; it is set only around the second call and reset so other
    // tests stay quiet.
    EXPECT_TRUE(m.host.log().empty());
    dump = 1;
    dc_dump(m.dc1);
    dump = 0;
    EXPECT_TRUE(m.host.logged("        DC: geo: id = DC1, sk = 21"));
    EXPECT_TRUE(m.host.logged("        DC: dc_packs: (1)"));
    EXPECT_TRUE(m.host.logged("        DC: dc_pack_deliveries: (1)"));
    EXPECT_TRUE(m.host.logged("            DC_DELIVERY: dc_orders_in: (1)"));
    // The order-in (2, 5, 14) prints a minimum of 4 outers, the fold traced in the first test.
    EXPECT_TRUE(m.host.logged("    DC_ORDER_IN: num_outers_min: 4"));
}
