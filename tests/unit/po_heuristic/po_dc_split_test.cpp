// The DC split: the vendor step brings a pack's total over all DCs to the
// vendor's limits and to whole outers, single inners go to the cheapest
// stores whose DC stocks the pack, and inners are traded between DCs until
// every DC holds whole outers.
#include <gtest/gtest.h>

#include "dc_split_workflow.h"
#include "error.h"
#include "error_handler.h"
#include "po_limits_fixture.h"

using zdl::test::DcPairUnit;
using zdl::test::LimitsUnit;

namespace {

// DC1 serves S1 and S2, DC2 serves S3 and S4; pack P of 4 inners of one
// unit of A1. Each store needs what it orders.
struct TwoDcs : LimitsUnit {
    sku *a1 = nullptr;
    dc *c1 = nullptr, *c2 = nullptr;
    pack *p = nullptr;
    TwoDcs(std::vector<int> inners)
    {
        a1 = sku_in_unit("A1");
        c1 = dc_in_unit("DC1");
        c2 = dc_in_unit("DC2");
        store_in_unit("S1", c1);
        store_in_unit("S2", c1);
        store_in_unit("S3", c2);
        store_in_unit("S4", c2);
        p = pack_in_unit("P", 4, {{a1, 1}});
        for (size_t i = 0; i < stores.size(); ++i) {
            needs(stores[i], {{a1, static_cast<double>(inners[i])}});
            if (inners[i] > 0) store_deliv_add_store_order_out(sd_of(stores[i]), p, 0, inners[i], u);
        }
    }
    int dc_loose(dc *c)
    {
        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd_of(c), p);
        return oo ? oo->num_loose_inners : -99;
    }
};

TEST(PoDcSplit, VendorStepReachesTheVendorLimitsAndWholeOuters)
{
    struct Case {
        std::vector<int> inners;
        int min_outers, max_outers; // -2: no vendor order in
        int total_after;
        int fair_sharing;
        const char *why;
    } cases[] = {
        {{7, 7, 6, 6}, -2, -2, 28, 0, "26 mod 4 = 2 is at least half an outer: 2 inners added"},
        {{7, 6, 6, 6}, -1, 10, 24, 0, "25 within the limits: 1 inner removed"},
        {{7, 7, 6, 6}, -1, 5, 20, 0, "5 outers of 4 at most: 6 inners removed, no fair sharing"},
        {{7, 7, 6, 6}, -1, 0, 0, 1, "a maximum of 0 outers takes everything and marks fair sharing"},
        {{1, 1, 1, 1}, 3, -1, 12, 1, "12 wanted of 4 asked: at least as many again to add marks fair sharing"},
        {{1, 1, 1, 1}, 100000, -1, 400000, 1, "399996 inners to add: placed in sweeps"},
        {{1, 1, 1, 1}, 1000000, -1, 4000000, 1, "3999996 inners to add: most of the sweeps made in leaps"},
        {{1000001, 1000001, 1000001, 1000001}, -1, 250000, 1000000, 0,
         "3000004 inners to take away: most of the sweeps made in leaps"},
        {{7, 7, 6, 6}, 2147483647, -1, 24, 1, "a minimum no plan can hold: rounded down to whole outers"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        TwoDcs m(k.inners);
        vendor_order_in *oi = nullptr;
        if (k.min_outers != -2) oi = vendor_add_order_in(m.u->vendor, m.p, m.d, k.min_outers, k.max_outers, 0);
        solve_dc_split_vendor(m.u->vendor, m.u, m.p);
        EXPECT_EQ(m.total_store_inners(m.p), k.total_after);
        EXPECT_EQ(m.dc_inners(m.c1, m.p) + m.dc_inners(m.c2, m.p), k.total_after);
        EXPECT_EQ(m.dc_loose(m.c1), 0);
        EXPECT_EQ(m.dc_loose(m.c2), 0);
        if (oi) EXPECT_EQ(oi->enforce_fair_sharing, k.fair_sharing);
        int warned = 0;
        for (int32_t i = 0; i < m.r->error_handler->errors_size; ++i)
            warned += GET_ARRAY_LIST(m.r->error_handler->errors, error *, i)->sk == 383;
        EXPECT_EQ(warned, k.min_outers == 2147483647 ? 1 : 0);
    }
}

TEST(PoDcSplit, TradingMakesEveryDcWhole)
{
    // 12 inners in all, but each DC holds 6: one and a half outers. One DC
    // gives two inners to the other.
    TwoDcs m({3, 3, 3, 3});
    solve_dc_split_vendor(m.u->vendor, m.u, m.p);
    EXPECT_EQ(m.total_store_inners(m.p), 12);
    EXPECT_EQ(m.dc_loose(m.c1), 0);
    EXPECT_EQ(m.dc_loose(m.c2), 0);
    EXPECT_EQ(m.dc_inners(m.c1, m.p) + m.dc_inners(m.c2, m.p), 12);
    int at_dc1 = m.store_inners(m.stores[0], m.p) + m.store_inners(m.stores[1], m.p);
    EXPECT_EQ(at_dc1, m.dc_inners(m.c1, m.p));
}

TEST(PoDcSplit, WholeDcsTradeNothing)
{
    TwoDcs m({4, 4, 4, 4});
    solve_dc_split_vendor(m.u->vendor, m.u, m.p);
    for (store *s : m.stores) EXPECT_EQ(m.store_inners(s, m.p), 4);
}

TEST(PoDcSplit, TradingThatMayOpenAnOuterTakesFromAWholeDc)
{
    // S1 (DC1) holds a whole outer of 4 but needs 3; S3 (DC2) holds 3 loose
    // inners and needs 4. Only the trading that may open outers lets DC1 give.
    for (int open : {0, 1}) {
        SCOPED_TRACE(open);
        DcPairUnit m(4, 3, 4, 4, 3);
        dc *c1 = m.c1, *c2 = m.c2;
        store *s1 = m.s1, *s3 = m.s3;
        pack *p = m.p;
        if (open)
            solve_dc_split_adjust_dc_packs_allow_open_outer(m.u, p);
        else
            solve_dc_split_adjust_dc_packs(m.u, p);
        EXPECT_EQ(m.store_inners(s1, p), open ? 3 : 4);
        EXPECT_EQ(m.store_inners(s3, p), open ? 4 : 3);
        EXPECT_EQ(m.dc_inners(c1, p), open ? 3 : 4);
        EXPECT_EQ(m.dc_inners(c2, p), open ? 4 : 3);
        EXPECT_EQ(dc_deliv_get_dc_order_out(m.dcd_of(c2), p)->num_loose_inners, open ? 0 : 3);
    }
}

TEST(PoDcSplit, InnersGoOnlyToStoresWhoseDcStocksThePack)
{
    // 101 stores and 100 inners to add: above the single-move work limit, so
    // inners are placed in sweeps. The pack is stocked at DC1 only; the
    // stores of DC2 are cheaper to fill (they need more) but cannot get it.
    for (int n : {100, 5}) {
        SCOPED_TRACE(n);
        LimitsUnit m;
        sku *a1 = m.sku_in_unit("A1");
        dc *c1 = m.dc_in_unit("DC1");
        std::vector<store *> at_dc1;
        for (int i = 0; i < 51; ++i) at_dc1.push_back(m.store_in_unit(("S" + std::to_string(i)).c_str(), c1));
        for (store *s : at_dc1) m.needs(s, {{a1, 1}});
        pack *p = m.pack_in_unit("P", 1, {{a1, 1}});
        dc *c2 = m.dc_in_unit("DC2");
        std::vector<store *> at_dc2;
        for (int i = 0; i < 50; ++i) at_dc2.push_back(m.store_in_unit(("T" + std::to_string(i)).c_str(), c2));
        for (store *s : at_dc2) m.needs(s, {{a1, 10}});
        solve_dc_split_add_inner_packs(m.u, p, n);
        int t1 = 0, t2 = 0;
        for (store *s : at_dc1) t1 += m.store_inners(s, p);
        for (store *s : at_dc2) t2 += m.store_inners(s, p);
        EXPECT_EQ(t1, n);
        EXPECT_EQ(t2, 0);
        EXPECT_EQ(m.dc_inners(c1, p), n);
        EXPECT_EQ(dc_deliv_get_dc_order_out(m.dcd_of(c2), p), nullptr);
    }
}

}  // namespace
