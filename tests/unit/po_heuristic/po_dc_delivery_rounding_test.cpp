#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dc_delivery_rounding.h"
#include "dc_order_out.h"
#include "error.h"
#include "error_handler.h"
#include "po_unit_fixture.h"

using zdl::test::UnitModel;

namespace {

// One DC, `stores` stores each needing `need` units of one SKU, a pack of
// one unit per inner and `per_outer` inners per outer, and each store's
// order of `ordered` inners made as the store search makes it.
struct RoundingModel {
    UnitModel m;
    dc *c = nullptr;
    sku *a = nullptr;
    pack *p = nullptr;
    std::vector<store *> stores;
    optimization_unit *u = nullptr;

    RoundingModel(int n_stores, double need, int per_outer, int ordered)
    {
        style *st = m.add_style("ST");
        a = m.add_sku("A", st);
        c = m.add_dc("DC1");
        for (int i = 0; i < n_stores; ++i) {
            store *s = m.add_store(("S" + std::to_string(i + 1)).c_str());
            m.serve(s, c);
            m.need(s, a, need);
            stores.push_back(s);
        }
        p = m.add_pack("P", per_outer, {{a, 1}});
        u = whole_delivery_unit(m);
        for (store *s : stores) {
            store_delivery *sd = m.sd_of(s);
            for (int k = 0; k < sd->store_sku_delivs_size; ++k)
                store_deliv_add_relevant_sskud(sd, GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k));
            for (int k = 0; k < sd->store_style_delivs_size; ++k)
                store_deliv_add_relevant_ssd(sd, GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, k));
            if (ordered > 0) store_deliv_add_pack_qty(sd, p, 0, ordered, u);
        }
    }
    ~RoundingModel() { optimization_unit_delete(u); }

    int store_total()
    {
        int n = 0;
        for (store *s : stores) n += zdl::test::store_inners(m, s, p);
        return n;
    }
    int logged(int number)
    {
        int n = 0;
        error_handler *h = m.r->error_handler;
        for (int i = 0; i < h->errors_size; ++i)
            if (GET_ARRAY_LIST(h->errors, error *, i)->sk == number) ++n;
        return n;
    }
};

}  // namespace

TEST(DcRounding, AboveTheMaximumTakesInnersAwayAndMarksFairSharing)
{
    // Three stores ordered 9 inners; the DC may buy 1 outer of 6.
    RoundingModel t(3, 3.0, 6, 3);
    dc_order_in *oi = dc_delivery_add_order_in(t.m.dcd_of(t.c), t.p, 0, 1, 0);
    solve_po_dc_delivery(t.m.dcd_of(t.c), t.u);
    EXPECT_EQ(oi->enforce_fair_sharing, 1);
    EXPECT_EQ(t.store_total(), 6);
    dc_order_out *oo = dc_deliv_get_dc_order_out(t.m.dcd_of(t.c), t.p);
    ASSERT_NE(oo, nullptr);
    EXPECT_EQ(oo->num_outers, 1);
    EXPECT_EQ(oo->num_loose_inners, 0);
}

TEST(DcRounding, DcOrderFollowsTheStoresAndEndsInWholeOuters)
{
    struct Case {
        int stores;
        double need;
        int per_outer;
        int ordered;
    } cases[] = {
        {3, 2.0, 4, 2},  // 6 inners: one outer and a half
        {2, 6.0, 6, 6},  // already whole: stays whole
        {4, 1.0, 3, 1},  // 4 inners of 3
    };
    for (const Case &c : cases) {
        RoundingModel t(c.stores, c.need, c.per_outer, c.ordered);
        solve_po_dc_delivery(t.m.dcd_of(t.c), t.u);
        dc_order_out *oo = dc_deliv_get_dc_order_out(t.m.dcd_of(t.c), t.p);
        ASSERT_NE(oo, nullptr);
        EXPECT_EQ(oo->num_loose_inners, 0) << c.stores << "x" << c.ordered;
        EXPECT_EQ(oo->num_outers * c.per_outer, t.store_total()) << c.stores << "x" << c.ordered;
        if (c.ordered * c.stores % c.per_outer == 0) EXPECT_EQ(t.store_total(), c.ordered * c.stores);
    }
}

TEST(DcRounding, BelowTheMinimumAddsInnersUpToIt)
{
    RoundingModel t(2, 1.0, 6, 0);
    dc_order_in *oi = dc_delivery_add_order_in(t.m.dcd_of(t.c), t.p, 2, -1, 0);
    solve_po_dc_delivery(t.m.dcd_of(t.c), t.u);
    EXPECT_EQ(t.store_total(), 12);
    // needed 0 and a minimum of 12 inners above 0.1 x 2 stores
    EXPECT_EQ(oi->enforce_fair_sharing, 1);
    EXPECT_EQ(dc_deliv_get_dc_order_out(t.m.dcd_of(t.c), t.p)->num_outers, 2);
}

TEST(DcRounding, NoStoreToMoveAnInnerWarnsExceptInClusterUnits)
{
    for (int cluster : {0, 1}) {
        RoundingModel t(2, 1.0, 6, 0);
        t.m.o->allow_unrequested_skus = 0;
        for (store *s : t.stores)
            store_sku_deliv_set_requested(GET_ARRAY_LIST(t.m.sd_of(s)->store_sku_delivs, store_sku_delivery *, 0), 0);
        t.u->is_cluster_unit = cluster;
        dc_delivery_add_order_in(t.m.dcd_of(t.c), t.p, 1, -1, 0);
        solve_po_dc_delivery(t.m.dcd_of(t.c), t.u);
        EXPECT_EQ(t.store_total(), 0);
        EXPECT_EQ(t.logged(692) > 0, cluster == 0) << cluster;
    }
}

TEST(DcRounding, UnitCostFollowsEveryMove)
{
    RoundingModel t(3, 2.0, 4, 2);
    solve_po_dc_delivery(t.m.dcd_of(t.c), t.u);
    double sum = 0.0;
    for (store *s : t.stores) sum += t.m.sd_of(s)->current_cost;
    EXPECT_NEAR(t.u->current_cost, sum, 1e-9);
}

// A batch move of hundreds of thousands of inners (walked round by round)
// and of millions (most rounds made in leaps): every store that may take one
// gets one a round, so the stores end with equal shares (the walk's last
// round gives its one extra inner to one store), a store that reaches its
// order maximum stops exactly there, and the DC and the unit's cost follow
// every inner.
TEST(DcRounding, LargeBatchMovesEndAsTheRoundsDo)
{
    struct Case {
        int add;
        int limited; // store 1 at most 50000 units
        std::vector<int> held; // sorted unless limited
    } cases[] = {
        {300001, 0, {100001, 100001, 100002}},
        {300001, 1, {50000, 125002, 125002}},
        {3000001, 0, {1000001, 1000001, 1000002}},
        {3000001, 1, {50000, 1475002, 1475002}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.add) + (k.limited ? " inners, store 1 at most 50000 units" : " inners"));
        RoundingModel t(3, 1.0, 6, 1);
        if (k.limited) {
            store_style_delivery *ssd =
                GET_ARRAY_LIST(t.m.sd_of(t.stores[0])->store_style_delivs, store_style_delivery *, 0);
            store_style_delivery_set_minmax(ssd, -1, 50000);
        }
        dc_delivery *dcd = t.m.dcd_of(t.c);
        dc_order_out *oo = dc_delivery_add_order_out(dcd, t.p, 0, 3);
        double before = 0.0;
        for (store *s : t.stores) before += t.m.sd_of(s)->current_cost;
        double change = 0.0;
        int created = 0, corrected = 0;
        solve_po_add_inner_packs(t.u, dcd, oo, k.add, &change, &created, &corrected, 0);
        std::vector<int> held;
        double after = 0.0;
        for (store *s : t.stores) {
            held.push_back(zdl::test::store_inners(t.m, s, t.p));
            after += t.m.sd_of(s)->current_cost;
        }
        EXPECT_EQ(t.store_total(), k.add + 3);
        EXPECT_EQ(oo->num_outers * 6 + oo->num_loose_inners, k.add + 3);
        EXPECT_GE(oo->num_loose_inners, 0);
        EXPECT_LT(oo->num_loose_inners, 6);
        if (!k.limited) std::sort(held.begin(), held.end());
        EXPECT_EQ(held, k.held);
        EXPECT_NEAR(change, after - before, 1e-6 * (after - before));
        EXPECT_NEAR(t.u->current_cost, after, 1e-6 * after);
        EXPECT_EQ(t.logged(384), 0);
    }
}

// An outer of 2^31 inners (a "no limit" held at the end of the int range)
// cannot be placed: the DC rounds down to the whole outers its stores fill,
// here none, so that it still buys what they receive, with warning 384 (not
// in a cluster's costing). A repair's inner that would need the rest of such
// an outer goes the same way. Already whole outers, the order stays.
TEST(DcRounding, OuterTooLargeToPlaceRoundsDownAndWarns)
{
    for (int cluster : {0, 1}) {
        SCOPED_TRACE(cluster ? "cluster unit" : "unit");
        RoundingModel t(3, 3.0, 2147483647, 3);
        t.u->is_cluster_unit = cluster;
        dc_delivery *dcd = t.m.dcd_of(t.c);
        solve_po_dc_delivery(dcd, t.u);
        EXPECT_EQ(t.store_total(), 0);
        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, t.p);
        ASSERT_NE(oo, nullptr);
        EXPECT_EQ(oo->num_outers, 0);
        EXPECT_EQ(oo->num_loose_inners, 0);
        EXPECT_EQ(t.logged(384), cluster ? 0 : 1);

        // One inner at a store and the DC, then the rest of its outer.
        store_deliv_add_pack_qty(t.m.sd_of(t.stores[1]), t.p, 0, 1, t.u);
        dc_order_out_update(oo, 0, 1);
        double change = 0.0;
        int created = 0, corrected = 0;
        solve_po_add_inner_packs(t.u, dcd, oo, 2147483646, &change, &created, &corrected, 0);
        EXPECT_EQ(t.store_total(), 0);
        EXPECT_EQ(oo->num_loose_inners, 0);
        EXPECT_EQ(t.logged(384), cluster ? 0 : 2);
    }
    RoundingModel none(3, 3.0, 2147483647, 0);
    solve_po_dc_delivery(none.m.dcd_of(none.c), none.u);
    EXPECT_EQ(none.store_total(), 0);
    EXPECT_EQ(none.logged(384), 0);
}

// A DC minimum of 2^31 outers (held at the end of the range) times the
// inners of an outer stays a minimum too large to place, not a wrapped
// negative number: the DC rounds its 9 inners down to one outer of 6.
TEST(DcRounding, HugeDcMinimumRoundsDownAndWarns)
{
    RoundingModel t(3, 3.0, 6, 3);
    dc_delivery *dcd = t.m.dcd_of(t.c);
    dc_delivery_add_order_in(dcd, t.p, 2147483647, -1, 0);
    solve_po_dc_delivery(dcd, t.u);
    EXPECT_EQ(t.store_total(), 6);
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, t.p);
    EXPECT_EQ(oo->num_outers, 1);
    EXPECT_EQ(oo->num_loose_inners, 0);
    EXPECT_EQ(t.logged(384), 1);
}
