// Style limits of a unit of several styles with packs that hold more than
// one style: reductions start at the packs carrying the most styles over
// their maximum, additions at the packs whose other styles need nothing.
#include <gtest/gtest.h>

#include "order_constraints_styles.h"
#include "po_limits_fixture.h"

using zdl::test::LimitsUnit;

namespace {

// Styles A and B; one-inner packs PA (one A), PB (one B) and PAB (one of
// each). S1 and S2 each hold 4 PAB, 2 PA and 2 PB: 12 units of each style.
struct TwoStyles : LimitsUnit {
    style *b = nullptr;
    sku *a1 = nullptr, *b1 = nullptr;
    dc *c = nullptr;
    pack *pa = nullptr, *pb = nullptr, *pab = nullptr;
    TwoStyles()
    {
        b = add_style("B");
        opt_unit_add_style(u, b);
        a1 = sku_in_unit("A1");
        b1 = add_sku("B1", b);
        opt_unit_add_sku(u, b1);
        c = dc_in_unit("DC1");
        store_in_unit("S1", c);
        store_in_unit("S2", c);
        pa = pack_in_unit("PA", 1, {{a1, 1}});
        pb = pack_in_unit("PB", 1, {{b1, 1}});
        pab = pack_in_unit("PAB", 1, {{a1, 1}, {b1, 1}});
        for (store *s : stores) {
            needs(s, {{a1, 6}, {b1, 6}});
            store_deliv_add_relevant_ssd(sd_of(s), style_at(s, b));
            order(s, pab, 4);
            order(s, pa, 2);
            order(s, pb, 2);
        }
    }
};

TEST(PoOrderConstraintsStyles, StyleTotalsMoveByTheBestPacks)
{
    struct Case {
        int a_min, a_max, b_min, b_max;
        int pa, pb, pab; // totals over both stores afterwards
        const char *why;
    } cases[] = {
        {-1, -1, -1, -1, 4, 4, 8, "no limits: nothing changes"},
        {-1, 10, -1, 10, 4, 4, 6, "both over: the pack carrying both is reduced"},
        {14, -1, -1, 12, 6, 4, 8, "A short, B at its maximum: the A-only pack is added"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        TwoStyles m;
        m.unit_style_limit(m.a, k.a_min, k.a_max);
        m.unit_style_limit(m.b, k.b_min, k.b_max);
        solve_po_enforce_order_constraints_multistyle(m.u);
        EXPECT_EQ(m.total_store_inners(m.pa), k.pa);
        EXPECT_EQ(m.total_store_inners(m.pb), k.pb);
        EXPECT_EQ(m.total_store_inners(m.pab), k.pab);
        EXPECT_EQ(m.dc_inners(m.c, m.pab), k.pab);
        EXPECT_EQ(m.dc_inners(m.c, m.pa), k.pa);
    }
}

// Styles A, B and C; one-inner packs PAB (one A, one B) and PABC (one of
// each). S1 and S2 each hold 2 PAB and 2 PABC and need 6 A, 6 B and 2 C, so
// more C costs mismatch and PAB is the cheaper pack to add.
struct ThreeStyles : LimitsUnit {
    style *b = nullptr, *c = nullptr;
    pack *pab = nullptr, *pabc = nullptr;
    ThreeStyles()
    {
        b = add_style("B");
        c = add_style("C");
        opt_unit_add_style(u, b);
        opt_unit_add_style(u, c);
        sku *a1 = sku_in_unit("A1"), *b1 = add_sku("B1", b), *c1 = add_sku("C1", c);
        opt_unit_add_sku(u, b1);
        opt_unit_add_sku(u, c1);
        dc *d1 = dc_in_unit("DC1");
        store_in_unit("S1", d1);
        store_in_unit("S2", d1);
        pab = pack_in_unit("PAB", 1, {{a1, 1}, {b1, 1}});
        pabc = pack_in_unit("PABC", 1, {{a1, 1}, {b1, 1}, {c1, 1}});
        for (store *s : stores) {
            needs(s, {{a1, 6}, {b1, 6}, {c1, 2}});
            store_deliv_add_relevant_ssd(sd_of(s), style_at(s, b));
            store_deliv_add_relevant_ssd(sd_of(s), style_at(s, c));
            order(s, pab, 2);
            order(s, pabc, 2);
        }
    }
};

// A (8 of 10) and C (4 of 6) are short, B has no limit. Each pack carries
// one style that needs nothing (B), so both counts are 1 and the floor is 1:
// PABC, carrying both short styles, is the one best pack although PAB is
// cheaper. (A floor taken from the counts while they are still being
// counted would be 0, which no pack ends with, and would let PAB in.)
TEST(PoOrderConstraintsStyles, UnderPassFloorIsTheSmallestFinalCount)
{
    ThreeStyles m;
    m.unit_style_limit(m.a, 10, -1);
    m.unit_style_limit(m.b, -1, -1);
    m.unit_style_limit(m.c, 6, -1);
    solve_po_enforce_order_constraints_multistyle(m.u);
    EXPECT_EQ(m.total_store_inners(m.pab), 4);
    EXPECT_EQ(m.total_store_inners(m.pabc), 6);
    EXPECT_EQ(opt_unit_get_style_order_qty(m.u, m.a), 10);
    EXPECT_EQ(opt_unit_get_style_order_qty(m.u, m.c), 6);
}

TEST(PoOrderConstraintsStyles, UnmeetableMaximumEndsAfterItsPasses)
{
    // Only PAB may change (the others are at a vendor limit of what they
    // hold), and taking it to nothing still leaves A over 2.
    TwoStyles m;
    for (pack *p : {m.pa, m.pb}) vendor_add_order_in(m.u->vendor, p, m.d, 4, 4, 0);
    m.unit_style_limit(m.a, -1, 2);
    solve_po_enforce_order_constraints_multistyle(m.u);
    EXPECT_EQ(m.total_store_inners(m.pab), 0);
    EXPECT_EQ(m.total_store_inners(m.pa), 4);
}

}  // namespace
