// Unit-wide SKU and style order limits: the step size, moves towards the
// limit at the cheapest stores in whole outers per DC, and fair-sharing
// marks when a limit is far off.
#include <gtest/gtest.h>

#include "order_constraints_style.h"
#include "po_limits_fixture.h"

using zdl::test::LimitsUnit;

namespace {

TEST(PoOrderConstraintsStyle, StepGrowsWithTheDistanceAndIsCappedByStores)
{
    struct Case {
        int off, stores, step;
    } cases[] = {
        {7, 40, 1},   // a tenth of 7 truncates to 0: at least one unit
        {200, 40, 10},
        {200, 20, 5}, // a quarter of the stores caps it
        {0, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(po_order_constraint_step(c.off, c.stores), c.step) << c.off << " off, " << c.stores << " stores";
}

// Four stores of one DC want 5 units each of SKU A1 from a one-inner bulk
// pack: 20 units against a SKU limit.
struct FourStores : LimitsUnit {
    dc *c = nullptr;
    sku *a1 = nullptr;
    pack *b = nullptr;
    FourStores(int need_s4 = 5)
    {
        a1 = sku_in_unit("A1");
        c = dc_in_unit("DC1");
        for (const char *id : {"S1", "S2", "S3", "S4"}) store_in_unit(id, c);
        b = pack_in_unit("B", 1, {{a1, 1}});
        for (store *s : stores) {
            needs(s, {{a1, s == stores[3] ? need_s4 : 5.0}});
            order(s, b, 5);
        }
    }
};

TEST(PoOrderConstraintsStyle, SkuLimitsAreMetAndFarOffLimitsMarkFairSharing)
{
    struct Case {
        int min, max;
        int total_after;
        int fair_sharing;
        const char *why;
    } cases[] = {
        {-1, 16, 16, 1, "20 over a maximum of 16 (25 % off) is a dump"},
        {21, -1, 21, 0, "1 short of 21 (under 10 %) is not a shortage"},
        {25, -1, 25, 1, "5 short of 25 (20 %) is a shortage"},
        {-1, 20, 20, 0, "a met limit changes nothing"},
        {10, 5, 10, 1, "a minimum above the maximum: removals stop at the minimum, and the run ends"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        FourStores m;
        m.unit_sku_limit(m.a1, k.min, k.max);
        solve_po_enforce_order_constraints(m.u);
        EXPECT_EQ(m.total_store_inners(m.b), k.total_after);
        EXPECT_EQ(m.dc_inners(m.c, m.b), k.total_after);
        dc_order_in *oi = dc_deliv_get_dc_order_in(m.dcd_of(m.c), m.b);
        EXPECT_EQ(oi ? oi->enforce_fair_sharing : 0, k.fair_sharing);
        if (oi) {
            // Made for the mark only: no limits of its own.
            EXPECT_EQ(oi->num_outers_min, -1);
            EXPECT_EQ(oi->num_outers_max, -1);
        }
    }
}

TEST(PoOrderConstraintsStyle, RemovalsGoWhereTheStoreCostsLeastAfterwards)
{
    // S4 needs 4 but holds 5: after one inner less it costs nothing, so it
    // gives first. Re-costed, it then ties with S1 (one unit short), and the
    // earlier candidate of equal key gives the second inner.
    FourStores m(4);
    m.unit_sku_limit(m.a1, -1, 18);
    solve_po_enforce_order_constraints(m.u);
    EXPECT_EQ(m.store_inners(m.stores[3], m.b), 4);
    EXPECT_EQ(m.store_inners(m.stores[0], m.b), 4);
    EXPECT_EQ(m.store_inners(m.stores[1], m.b), 5);
    EXPECT_EQ(m.store_inners(m.stores[2], m.b), 5);
    EXPECT_EQ(m.dc_inners(m.c, m.b), 18);
}

TEST(PoOrderConstraintsStyle, MultiInnerPacksMoveWholeOutersSpreadOverOneDc)
{
    // A pack of 3 inners: S1 and S2 hold 3 each; a minimum of 12 needs two
    // more outers. Two stores take six inners, the first ones more than one.
    LimitsUnit m;
    sku *a1 = m.sku_in_unit("A1");
    dc *c = m.dc_in_unit("DC1");
    store *s1 = m.store_in_unit("S1", c);
    store *s2 = m.store_in_unit("S2", c);
    pack *p = m.pack_in_unit("P3", 3, {{a1, 1}});
    for (store *s : {s1, s2}) {
        m.needs(s, {{a1, 6}});
        m.order(s, p, 3);
    }
    m.unit_sku_limit(a1, 12, -1);
    solve_po_enforce_order_constraints(m.u);
    EXPECT_EQ(m.total_store_inners(p), 12);
    dc_order_out *oo = dc_deliv_get_dc_order_out(m.dcd_of(c), p);
    ASSERT_NE(oo, nullptr);
    EXPECT_EQ(oo->num_outers, 4);
    EXPECT_EQ(oo->num_loose_inners, 0);
}

TEST(PoOrderConstraintsStyle, StyleLimitsOfASingleStyleUnit)
{
    FourStores m;
    m.unit_style_limit(m.a, -1, 12);
    solve_po_enforce_order_constraints(m.u);
    EXPECT_EQ(m.total_store_inners(m.b), 12);
    EXPECT_EQ(m.dc_inners(m.c, m.b), 12);
    // A second style: only SKU limits are enforced here.
    FourStores two;
    two.unit_style_limit(two.a, -1, 12);
    opt_unit_add_style(two.u, two.add_style("B"));
    solve_po_enforce_order_constraints(two.u);
    EXPECT_EQ(two.total_store_inners(two.b), 20);
}

TEST(PoOrderConstraintsStyle, AnUnreachableLimitEndsWithoutLooping)
{
    // No pack holds A2: its minimum cannot be met and stays broken.
    FourStores m;
    sku *a2 = m.sku_in_unit("A2");
    m.unit_sku_limit(a2, 50, -1);
    solve_po_enforce_order_constraints(m.u);
    EXPECT_EQ(m.total_store_inners(m.b), 20);
}

}  // namespace
