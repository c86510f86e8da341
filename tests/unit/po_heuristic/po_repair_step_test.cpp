// The repair step: which donor and receiver pairs are traded, trades that
// move inners between stores of one DC, store style limits repaired one
// inner at a time, and the improve phase that keeps the order update's cost.
#include <gtest/gtest.h>

#include "po_limits_fixture.h"
#include "repair_step.h"

using zdl::test::LimitsUnit;

namespace {

TEST(PoRepairStep, SwapNeedsACorrectionOrACostGainBeyondTheTolerance)
{
    struct Case {
        double donor, receiver;
        int donor_corrects, receiver_corrects, cost_swaps;
        int traded;
        const char *why;
    } cases[] = {
        {-0.004, 0.003, 0, 0, 1, 0, "neither both negative nor below -0.01 combined"},
        {-0.02, 0.005, 0, 0, 1, 1, "the receiver's rise is below the donor's fall less 0.01"},
        {0.005, -0.02, 0, 0, 1, 1, "the same with the roles turned"},
        {-0.5, -0.1, 0, 0, 1, 1, "both cheaper"},
        {-0.02, 0.015, 0, 0, 1, 0, "gain of 0.005 is within the tolerance"},
        {-0.5, -0.1, 0, 0, 0, 0, "fair sharing allows no pure cost swap"},
        {3.0, 2.0, 0, 1, 0, 1, "a receiver that mends a limit is always traded"},
        {3.0, 2.0, 1, 0, 0, 1, "so is a donor that mends one"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(po_repair_is_swap(c.donor, c.donor_corrects, c.receiver, c.receiver_corrects, c.cost_swaps),
                  c.traded)
            << c.why;
}

// One DC with stores S1 and S2, a one-inner bulk pack of SKU A1.
struct OneDc : LimitsUnit {
    sku *a1 = nullptr;
    dc *c = nullptr;
    store *s1 = nullptr, *s2 = nullptr;
    pack *b = nullptr;
    OneDc(double need1, int have1, double need2, int have2)
    {
        a1 = sku_in_unit("A1");
        c = dc_in_unit("DC1");
        s1 = store_in_unit("S1", c);
        s2 = store_in_unit("S2", c);
        b = pack_in_unit("B", 1, {{a1, 1}});
        needs(s1, {{a1, need1}});
        needs(s2, {{a1, need2}});
        if (have1) order(s1, b, have1);
        if (have2) order(s2, b, have2);
    }
    double store_costs() { return sd_of(s1)->current_cost + sd_of(s2)->current_cost; }
};

TEST(PoRepairStep, SwapsMoveInnersBetweenStoresOfTheDc)
{
    // S1 holds 3 of a need of 1, S2 none of a need of 2: two trades.
    OneDc m(1, 3, 2, 0);
    repair_counter = 0;
    solve_po_repair_step(m.u, 0);
    EXPECT_EQ(repair_counter, 1);
    EXPECT_EQ(m.store_inners(m.s1, m.b), 1);
    EXPECT_EQ(m.store_inners(m.s2, m.b), 2);
    EXPECT_EQ(m.dc_inners(m.c, m.b), 3); // the DC's order is unchanged
    EXPECT_NEAR(m.u->current_cost, m.store_costs(), 1e-9);
}

TEST(PoRepairStep, FairSharingAllowsOnlySwapsThatMendALimit)
{
    OneDc m(1, 3, 2, 0);
    m.o->enforce_fair_sharing = 1;
    dc_delivery_add_order_in(m.dcd_of(m.c), m.b, -1, -1, 0)->enforce_fair_sharing = 1;
    solve_po_repair_step(m.u, 0);
    EXPECT_EQ(m.store_inners(m.s1, m.b), 3);
    EXPECT_EQ(m.store_inners(m.s2, m.b), 0);
    // Without the option the mark has no effect.
    OneDc n(1, 3, 2, 0);
    n.o->enforce_fair_sharing = 0;
    dc_delivery_add_order_in(n.dcd_of(n.c), n.b, -1, -1, 0)->enforce_fair_sharing = 1;
    solve_po_repair_step(n.u, 0);
    EXPECT_EQ(n.store_inners(n.s2, n.b), 2);
}

TEST(PoRepairStep, StoreStyleLimitsAreRepairedOneInnerAtATime)
{
    struct Case {
        int min, max, have, after;
    } cases[] = {
        {-1, 4, 6, 4}, // above the maximum: inners taken away
        {5, -1, 2, 5}, // below the minimum: inners added
        {-1, -1, 6, 6},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.min << ".." << k.max << " holding " << k.have);
        OneDc m(6, k.have, 0, 0);
        store_style_delivery *ssd = m.style_at(m.s1, m.a);
        ssd->order_min = k.min;
        ssd->order_max = k.max;
        solve_po_repair_step(m.u, 0);
        EXPECT_EQ(m.store_inners(m.s1, m.b), k.after);
        EXPECT_EQ(m.dc_inners(m.c, m.b), k.after);
    }
}

TEST(PoRepairStep, PackTypeLimitsOfAStoreAreRepaired)
{
    // Packs of type 1 and 2 at S1: limits on type 1 of at most 2 inners
    // (4 held) or at least 5 (3 held).
    struct Case {
        int min, max, have, after;
    } cases[] = {{-1, 2, 4, 2}, {5, -1, 3, 5}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.min << ".." << k.max << " holding " << k.have);
        LimitsUnit m;
        sku *a1 = m.sku_in_unit("A1");
        dc *c = m.dc_in_unit("DC1");
        store *s1 = m.store_in_unit("S1", c);
        pack *t1 = m.pack_in_unit("T1", 1, {{a1, 1}}, 1);
        m.pack_in_unit("T2", 1, {{a1, 1}}, 2);
        m.needs(s1, {{a1, 4}});
        m.order(s1, t1, k.have);
        store_deliv_add_pack_type_constr(m.sd_of(s1), 1, k.min, k.max);
        solve_po_repair_step(m.u, 0);
        EXPECT_EQ(m.store_inners(s1, t1), k.after);
        EXPECT_EQ(m.dc_inners(c, t1), k.after);
    }
}

TEST(PoRepairStep, ImproveKeepsTheCostOfTheOrderUpdate)
{
    // S1 holds 3 of a need of 5; S2 has nothing to give. With the additional
    // step on, one-inner packs are added while the store's cost falls.
    for (int allow : {0, 1}) {
        SCOPED_TRACE(allow);
        OneDc m(5, 3, 0, 0);
        m.o->allow_additional_repair_step = allow;
        solve_po_repair_step(m.u, allow);
        EXPECT_EQ(m.store_inners(m.s1, m.b), allow ? 5 : 3);
        EXPECT_EQ(m.dc_inners(m.c, m.b), allow ? 5 : 3);
        store_delivery *sd = m.sd_of(m.s1);
        double priced = store_deliv_calc_pack_cost(sd, m.b, m.store_inners(m.s1, m.b),
                                                   static_cast<store_sku_delivery **>(sd->relevant_sskuds),
                                                   sd->relevant_sskuds_size) +
                        store_deliv_calc_pack_handling_cost(sd, static_cast<store_order_out **>(sd->store_orders_out),
                                                            sd->store_orders_out_size);
        EXPECT_NEAR(sd->current_cost, priced, 1e-9);
        EXPECT_NEAR(m.u->current_cost, m.store_costs(), 1e-9);
    }
}

}  // namespace
