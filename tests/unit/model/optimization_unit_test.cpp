// The optimization unit: its starting values, the order-out bookkeeping
// that keeps its cost and violation scores current, its order-limit tests,
// and deletion that leaves the model it lists untouched.
#include <gtest/gtest.h>

#include <cfloat>

#include "dc_order_in.h"
#include "dc_order_out.h"
#include "optimization_unit_fixture.h"
#include "pack_type_constraint.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "vendor.h"
#include "workflow_steps.h"
#include "zandrel_milp_options.h"

using zdl::test::TwoStoreModel;
using zdl::test::UnitModel;

namespace {

// One style A with SKUs A1 and A2 at stores S1 and S2, both served by DC1;
// pack P of 2 inners holding one A1 and one A2, offered everywhere with a
// handling cost of 0.5 per outer and 0.25 per inner.
struct OrderModel : TwoStoreModel {
    pack *p = nullptr;
    optimization_unit *u = nullptr;

    explicit OrderModel(int pack_type = -2) : TwoStoreModel(4, 2, 3, 3)
    {
        style_limit(a, -1, -1);
        p = add_pack("P", 2, {{a1, 1}, {a2, 1}}, pack_type);
        for (store *s : {s1, s2}) handling(p, s, 0.5, 0.25);
        u = list_unit(optimization_unit_new(r, d), {p}, {s1, s2});
    }
};

}  // namespace

TEST(OptimizationUnit, NewUnitStartsEmptyWithItsDefaults)
{
    UnitModel m;
    optimization_unit *u = optimization_unit_new(m.r, m.d);
    EXPECT_EQ(u->request, m.r);
    EXPECT_EQ(u->delivery, m.d);
    EXPECT_EQ(u->vendor, request_get_vendor(m.r));
    EXPECT_EQ(u->stores_size, 0);
    EXPECT_EQ(u->stores_capacity, 1000);
    EXPECT_EQ(u->styles_capacity, 5);
    EXPECT_EQ(u->pack_rec_deliveries_capacity, 1);
    EXPECT_EQ(u->dc_pack_deliveries_capacity, 100);
    EXPECT_EQ(u->violations_bucket_count, 1024);
    EXPECT_EQ(u->abs_gap, -1.0);
    EXPECT_EQ(u->obj_value, -1.0);
    EXPECT_EQ(u->rel_gap, -1.0);
    EXPECT_EQ(u->solve_time, -1.0);
    EXPECT_EQ(u->solution_status, -1);
    EXPECT_EQ(u->handling_factor, 1.0);
    EXPECT_EQ(u->under_factor, 1.0);
    EXPECT_EQ(u->separable_by_store, -1);
    EXPECT_EQ(u->solver, 2);
    EXPECT_EQ(u->pfloglevel, 0);
    EXPECT_EQ(u->doorderunitcount, 1);
    EXPECT_EQ(u->dobenchone, 1);
    EXPECT_EQ(u->dobencheachno, 1);
    EXPECT_EQ(u->domain, 1);
    EXPECT_EQ(u->heur_feasible_flg, -1);
    EXPECT_EQ(u->milp_feasible_flg, -1);
    EXPECT_EQ(u->is_separable_by_dc, 0);
    EXPECT_EQ(u->milp_options, nullptr); // only the delivery's constructor hangs one on
    EXPECT_EQ(u->current_cost, 0.0);
    EXPECT_EQ(opt_unit_get_total_violations(u), 0);
    optimization_unit_delete(u);
}

TEST(OptimizationUnit, DeliveryAppendsUnitsWithDefaultMilpOptions)
{
    UnitModel m;
    optimization_unit *u1 = delivery_add_optimization_unit(m.d);
    optimization_unit *u2 = delivery_add_optimization_unit(m.d);
    ASSERT_EQ(m.d->optimization_units_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(m.d->optimization_units, optimization_unit *, 0), u1);
    EXPECT_EQ(GET_ARRAY_LIST(m.d->optimization_units, optimization_unit *, 1), u2);
    ASSERT_NE(u1->milp_options, nullptr);
    EXPECT_NE(u1->milp_options, u2->milp_options);
    EXPECT_EQ(opt_unit_get_milp_options(u1)->maxtime, 30.0);
    EXPECT_EQ(opt_unit_get_milp_options(u1)->maxnodes, 2147483647);
    EXPECT_EQ(opt_unit_get_milp_options(u1)->cutoff, DBL_MAX);
}

TEST(OptimizationUnit, DeletionFreesTheUnitButNotWhatItLists)
{
    OrderModel m;
    opt_unit_create_store_order_out(m.u, m.s1, m.p, 1, 0);
    store_order_out *order = GET_ARRAY_LIST(m.u->store_orders_out, store_order_out *, 0);
    zandrel_milp_options *mo = zandrel_milp_options_new(m.r);

    // A unit's whole life gives back exactly what it took: less would leak
    // its arrays, more would mean it freed records it only listed.
    uint64_t before = base_trace_pool_stats(m.r->pool); // bytes in use
    optimization_unit *u = optimization_unit_new(m.r, m.d);
    opt_unit_add_pack(u, m.p);
    opt_unit_add_store(u, m.s1);
    opt_unit_add_store_delivery(u, m.sd_of(m.s1));
    opt_unit_add_store_order_out(u, order);
    opt_unit_add_style(u, m.a);
    opt_unit_add_sku(u, m.a1);
    opt_unit_add_dc(u, m.c);
    opt_unit_set_milp_options(u, mo);
    opt_unit_update_store_violations(u, m.sd_of(m.s1));
    ASSERT_GT(base_trace_pool_stats(m.r->pool), before);
    optimization_unit_delete(u);
    EXPECT_EQ(base_trace_pool_stats(m.r->pool), before);

    // New zero-filled blocks, which may reuse the freed ones, leave the
    // listed records as they were.
    optimization_unit_delete(m.u);
    for (int i = 0; i < 4; ++i) {
        optimization_unit *other = optimization_unit_new(m.r, m.d);
        for (int k = 0; k < 50; ++k) opt_unit_add_pack(other, m.p);
    }
    EXPECT_STREQ(pack_get_id(m.p), "P");
    EXPECT_EQ(m.p->num_inners, 2);
    EXPECT_EQ(m.p->pack_skus_size, 2);
    EXPECT_STREQ(store_get_geo_id(m.s1), "S1");
    EXPECT_EQ(m.s1a1->need, 4.0);
    EXPECT_EQ(m.sd_of(m.s1)->store_orders_out_size, 1);
    EXPECT_EQ(store_deliv_get_store_order_out(m.sd_of(m.s1), m.p), order);
    EXPECT_EQ(store_order_out_get_num_inners(order), 2);
    EXPECT_EQ(mo->maxtime, 30.0);
    EXPECT_EQ(m.a->skus_size, 2);
}

TEST(OptimizationUnit, UnitCostFollowsEveryStoreOrderChange)
{
    OrderModel m;
    m.u->current_cost = 10.0; // what the unit's other stores already cost
    store_delivery *sd1 = m.sd_of(m.s1);
    store_delivery *sd2 = m.sd_of(m.s2);
    store_order_out *o1 = store_deliv_add_store_order_out(sd1, m.p, 1, 0, m.u);
    EXPECT_DOUBLE_EQ(m.u->current_cost, 10.0 + sd1->current_cost);
    store_order_out *o2 = store_deliv_add_store_order_out(sd2, m.p, 0, 3, m.u);
    store_order_out_update(o1, 2, 1, m.u);
    store_order_out_update(o2, 1, -1, m.u);
    EXPECT_NE(sd1->current_cost, 0.0);
    EXPECT_DOUBLE_EQ(m.u->current_cost, 10.0 + sd1->current_cost + sd2->current_cost);
    // A change made outside the unit is not the unit's.
    double before = m.u->current_cost;
    store_order_out_update(o1, 0, 0, nullptr);
    EXPECT_EQ(m.u->current_cost, before);
}

TEST(OptimizationUnit, ViolationScoreOfAStoreIsRecomputedOnEachOrderChange)
{
    struct Case {
        const char *name;
        int sku_min;  // A1's store minimum (units)
        int style_min, style_max;
        int type_min, type_max; // pack-type limits in inners (type 5)
        int expected; // after ordering 1 outer: 2 inners, 2 units of A1, 4 units of A
    };
    const Case cases[] = {
        {"no limits", -1, -1, -1, -1, -1, 0},
        {"SKU minimum above the order", 5, -1, -1, -1, -1, 2},
        {"SKU minimum met", 2, -1, -1, -1, -1, 0},
        {"style maximum exceeded", -1, -1, 3, -1, -1, 1},
        {"style minimum short", -1, 6, -1, -1, -1, 1},
        {"style maximum of 0", -1, -1, 0, -1, -1, 1},
        {"pack-type maximum exceeded", -1, -1, -1, -1, 1, 3},
        {"pack-type minimum short", -1, -1, -1, 3, -1, 3},
        {"all three", 5, -1, 3, -1, 1, 6},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        OrderModel m(5);
        store_delivery *sd = m.sd_of(m.s1);
        store_style_delivery *ssd = m.style_at(m.s1, m.a);
        m.s1a1->order_min = t.sku_min;
        ssd->order_min = t.style_min;
        ssd->order_max = t.style_max;
        if (t.type_min != -1 || t.type_max != -1) store_deliv_add_pack_type_constr(sd, 5, t.type_min, t.type_max);
        store_deliv_add_relevant_sskud(sd, m.s1a1);
        store_deliv_add_relevant_ssd(sd, ssd);
        store_order_out *o = store_deliv_add_store_order_out(sd, m.p, 1, 0, m.u);
        EXPECT_EQ(opt_unit_get_total_violations(m.u), t.expected);
        // Recomputed, not added to: the same order again scores the same.
        store_order_out_update(o, 1, 0, m.u);
        EXPECT_EQ(opt_unit_get_total_violations(m.u), t.expected);
    }
}

TEST(OptimizationUnit, TotalViolationsSumsTheStoresAndTracesEachOne)
{
    OrderModel m(5);
    trace = 1;
    for (store *s : {m.s1, m.s2}) {
        store_delivery *sd = m.sd_of(s);
        store_deliv_add_pack_type_constr(sd, 5, -1, 1);
        store_deliv_add_relevant_sskud(sd, static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, m.a1)));
    }
    m.s1a1->order_min = 9;
    store_order_out *o1 = store_deliv_add_store_order_out(m.sd_of(m.s1), m.p, 1, 0, m.u); // 3 + 2
    store_deliv_add_store_order_out(m.sd_of(m.s2), m.p, 0, 1, m.u);                       // within limits
    EXPECT_EQ(opt_unit_get_total_violations(m.u), 5);
    EXPECT_TRUE(m.host.logged("Store S1 Violates SKU Min for A1"));
    EXPECT_TRUE(m.host.logged("Store S1 Violates Pack Type Min/Max for type 5"));
    EXPECT_FALSE(m.host.logged("Store S2 Violates"));
    store_order_out_update(o1, 0, 1, m.u); // S1 now within the type maximum
    EXPECT_EQ(opt_unit_get_total_violations(m.u), 2);
    trace = 0;
}

TEST(OptimizationUnit, DcOrderInTest)
{
    struct Case {
        const char *name;
        bool offered;
        bool has_order_in;
        int min, max; // outers
        int ordered;  // the DC's current outers
        int n;
        int expected;
    };
    const Case cases[] = {
        {"pack not stocked, no change", false, false, -1, -1, 0, 0, 1},
        {"no order-in", true, false, -1, -1, 5, 100, 0},
        {"addition within the maximum", true, true, -1, 3, 2, 1, 0},
        {"addition breaks the maximum", true, true, -1, 3, 2, 2, 1},
        {"already above the maximum", true, true, -1, 3, 4, 1, 0},
        {"removal breaks the minimum", true, true, 2, -1, 2, -1, 1},
        {"removal already below the minimum", true, true, 2, -1, 1, -1, 0},
        {"no change", true, true, 5, 3, 4, 0, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        OrderModel m;
        dc_delivery *dcd = m.dcd_of(m.c);
        pack *q = m.p;
        if (!t.offered) {
            q = request_add_pack(m.r, "NOT-STOCKED");
            pack_set_num_inners(q, 2);
        }
        if (t.has_order_in) dc_delivery_add_order_in(dcd, q, t.min, t.max, 0);
        if (t.ordered) dc_delivery_add_order_out(dcd, q, t.ordered, 0);
        EXPECT_EQ(ou_will_violate_dc_order_in(m.u, q, dcd, t.n), t.expected);
    }
}

TEST(OptimizationUnit, VendorOrderInCountsOnlyANewlyBrokenBound)
{
    struct Case {
        int min, max, ordered, n, expected;
    };
    const Case cases[] = {
        {-1, 3, 2, 1, 0}, {-1, 3, 3, 1, 1}, {-1, 3, 4, 1, 0}, {-1, 3, 4, 5, 0},
        {2, -1, 2, -1, 1}, {2, -1, 1, -1, 0}, {-1, -1, 0, 7, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.min << " " << t.max << " " << t.ordered << " " << t.n);
        OrderModel m;
        vendor_add_order_in(request_get_vendor(m.r), m.p, m.d, t.min, t.max, 0);
        if (t.ordered) dc_delivery_add_order_out(m.dcd_of(m.c), m.p, t.ordered, 0);
        EXPECT_EQ(ou_will_violate_vendor_order_in(m.u, m.p, t.n), t.expected);
        EXPECT_EQ(ou_will_violate_pack_constr(m.u, m.dcd_of(m.c), m.p, t.n), t.expected);
    }
}

TEST(OptimizationUnit, StyleAndSkuLimitTests)
{
    OrderModel m;
    // 3 outers at S1: 6 inners, 6 units of A1, 6 of A2, 12 of style A.
    store_deliv_add_store_order_out(m.sd_of(m.s1), m.p, 3, 0, m.u);
    ASSERT_EQ(opt_unit_get_style_order_qty(m.u, m.a), 12);
    ASSERT_EQ(opt_unit_get_sku_order_qty(m.u, m.a1), 6);
    style_delivery *sd = m.style_limit(m.a, -1, 10);
    // The style test answers 1 whenever the new total is over, even when
    // the old one already was; one outer adds 4 units of A.
    EXPECT_EQ(ou_will_violate_style_order_constr(m.u, m.p, 1), 1);
    sd->order_max = 16;
    EXPECT_EQ(ou_will_violate_style_order_constr(m.u, m.p, 1), 0);
    EXPECT_EQ(ou_will_violate_style_order_constr(m.u, m.p, 2), 1);
    sd->order_min = 8;
    EXPECT_EQ(ou_will_violate_style_order_constr(m.u, m.p, -1), 0);
    EXPECT_EQ(ou_will_violate_style_order_constr(m.u, m.p, -2), 1);
    // The SKU test counts only a bound that the change newly breaks.
    sku_delivery *kd = m.sku_limit(m.a1, -1, 5);
    EXPECT_EQ(ou_will_violate_sku_order_constr(m.u, m.p, 1), 0); // 6 is already over 5
    kd->order_max = 7;
    EXPECT_EQ(ou_will_violate_sku_order_constr(m.u, m.p, 1), 1);
    kd->order_max = 8;
    EXPECT_EQ(ou_will_violate_sku_order_constr(m.u, m.p, 1), 0);
    kd->order_min = 5;
    EXPECT_EQ(ou_will_violate_sku_order_constr(m.u, m.p, -1), 1);
    // A swap tests the total after both changes against either bound.
    EXPECT_EQ(ou_will_violate_style_order_constr2(m.u, m.p, -2, m.p, 0), 1); // 4 units of A, min 8
    EXPECT_EQ(ou_will_violate_style_order_constr2(m.u, m.p, -1, m.p, 1), 0);
    EXPECT_EQ(ou_will_violate_style_order_constr2(m.u, m.p, 1, m.p, 1), 1);  // 20, max 16
    EXPECT_EQ(ou_will_violate_sku_order_constr2(m.u, m.p, -1, m.p, 0), 1);   // 4 units of A1, min 5
    EXPECT_EQ(ou_will_violate_sku_order_constr2(m.u, m.p, -1, m.p, 1), 0);
}

TEST(OptimizationUnit, PackTypeTestCountsInners)
{
    OrderModel m(5);
    store_delivery *sd = m.sd_of(m.s1);
    store_deliv_add_pack_type_constr(sd, 5, 2, 6);
    store_deliv_add_store_order_out(sd, m.p, 2, 0, m.u); // 4 inners of type 5
    EXPECT_EQ(ou_will_violate_pack_type_constr(m.u, sd, m.p, 2), 0);
    EXPECT_EQ(ou_will_violate_pack_type_constr(m.u, sd, m.p, 3), 1);
    EXPECT_EQ(ou_will_violate_pack_type_constr(m.u, sd, m.p, -2), 0);
    EXPECT_EQ(ou_will_violate_pack_type_constr(m.u, sd, m.p, -3), 1);
    EXPECT_EQ(opt_unit_has_packs_of_type(m.u, 5), 1);
    EXPECT_EQ(opt_unit_has_packs_of_type(m.u, 4), 0);
}

TEST(OptimizationUnit, StoresAccommodatePacks)
{
    struct Case {
        const char *name;
        int style_max;   // at both stores, units of A (-1 none)
        int type_max;    // at both stores, inners of type 5 (-1: no constraint)
        int s1_outers;   // S1's order before the call
        int s1_sku_min;  // A1's minimum at S1
        int n;
        int expected, style_short, type_short, sku_short;
    };
    const Case cases[] = {
        // No limits: the first store takes all h = 4 inners.
        {"addition without limits", -1, -1, 0, -1, 2, 1, 0, 0, 0},
        // Each store holds 1 more inner (2 units of A per inner, max 2): 2 < 4.
        {"style maxima too tight", 2, -1, 0, -1, 2, 0, 1, 1, 0}, // m follows f without a type limit
        {"style maxima leave room", 4, -1, 0, -1, 2, 1, 0, 0, 0},
        {"pack-type maxima too tight", -1, 1, 0, -1, 2, 0, 0, 1, 0},
        // Removal: only S1 holds the pack; S2 gives nothing.
        {"removal from stores without the pack", -1, -1, 0, -1, -1, 0, 1, 1, 1},
        {"removal within what S1 holds", -1, -1, 1, -1, -1, 1, 0, 0, 0},
        // S1 holds 2 inners (2 units of A1) and must keep 2 units of A1.
        {"removal held by a SKU minimum", -1, -1, 1, 2, -1, 0, 0, 0, 1},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        OrderModel m(5);
        for (store *s : {m.s1, m.s2}) {
            m.style_at(s, m.a)->order_max = t.style_max;
            if (t.type_max != -1) store_deliv_add_pack_type_constr(m.sd_of(s), 5, -1, t.type_max);
        }
        m.s1a1->order_min = t.s1_sku_min;
        if (t.s1_outers) store_deliv_add_store_order_out(m.sd_of(m.s1), m.p, t.s1_outers, 0, m.u);
        int ss = -7, ts = -7, ks = -7;
        EXPECT_EQ(ou_can_stores_accomodate_packs(m.u, m.p, t.n, m.dcd_of(m.c), &ss, &ts, &ks), t.expected);
        EXPECT_EQ(ss, t.style_short);
        EXPECT_EQ(ts, t.type_short);
        EXPECT_EQ(ks, t.sku_short);
    }
}

TEST(OptimizationUnit, ClearingOrdersOutTakesOnlyTheUnitsPacks)
{
    OrderModel m;
    pack *other = m.add_pack("OTHER", 2, {{m.a1, 1}});
    opt_unit_create_store_order_out(m.u, m.s1, m.p, 1, 0);
    opt_unit_create_store_order_out(m.u, m.s2, m.p, 0, 1);
    opt_unit_create_dc_order_out(m.u, m.c, m.p, 2, 0);
    store_deliv_add_store_order_out(m.sd_of(m.s1), other, 1, 0, nullptr);
    dc_delivery_add_order_out(m.dcd_of(m.c), other, 1, 0);
    ASSERT_EQ(m.u->store_orders_out_size, 2);
    ASSERT_EQ(m.u->dc_orders_out_size, 1);
    ASSERT_EQ(dc_order_out_get_num_outers(dc_deliv_get_dc_order_out(m.dcd_of(m.c), m.p)), 2);

    opt_unit_clear_store_orders_out(m.u);
    opt_unit_clear_dc_orders_out(m.u);
    EXPECT_EQ(m.u->store_orders_out_size, 0);
    EXPECT_EQ(m.u->store_orders_out_capacity, 1000);
    EXPECT_EQ(m.u->dc_orders_out_size, 0);
    store_delivery *sd1 = m.sd_of(m.s1);
    ASSERT_EQ(sd1->store_orders_out_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(sd1->store_orders_out, store_order_out *, 0)->pack, other);
    EXPECT_EQ(store_deliv_get_store_order_out(sd1, m.p), nullptr);
    EXPECT_NE(store_deliv_get_store_order_out(sd1, other), nullptr);
    EXPECT_EQ(m.sd_of(m.s2)->store_orders_out_size, 0);
    EXPECT_EQ(dc_deliv_get_dc_order_out(m.dcd_of(m.c), m.p), nullptr);
    EXPECT_NE(dc_deliv_get_dc_order_out(m.dcd_of(m.c), other), nullptr);
}

TEST(OptimizationUnit, OrdersOutForARecordlessStoreOrDcAreNotMade)
{
    OrderModel m;
    store *s = request_get_store(m.r, request_add_geo(m.r, "S9", 9001, 2, 0));
    dc *c = request_get_dc(m.r, request_add_geo(m.r, "DC9", 9002, 2, GEO_FACILITY_DC));
    opt_unit_create_store_order_out(m.u, s, m.p, 1, 0);
    opt_unit_create_dc_order_out(m.u, c, m.p, 1, 0);
    EXPECT_EQ(m.u->store_orders_out_size, 0);
    EXPECT_EQ(m.u->dc_orders_out_size, 0);
}
