// Costing a pack subset for a cluster with the purchase-order solve on a
// temporary unit of the whole delivery: the weight of missed style limits,
// the unsatisfied need, the inners counted per pack, and a model left as it
// was (no orders, no temporary limits, the inbound limits of the costed
// packs back as they were).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "cluster_costing_fixture.h"
#include "cluster_ou.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "pack_store_cost.h"
#include "store_order_out.h"
#include "vendor.h"
#include "vendor_order_in.h"

using zdl::test::CostingModel;
using zdl::test::PackList;

namespace {

// One store of style ST1 needing `need` of A and of B; pack P holds A and B
// once per inner, and the DC must take exactly `need` outers of it. The
// style's delivery-wide limits are what the tests vary: the DC's limit
// keeps the solve from meeting them, so the ordered total stays 2 x need.
struct TwoSkuStore : CostingModel {
    store *s1 = nullptr;
    sku *a = nullptr, *b = nullptr;
    store_style_delivery *ssd = nullptr;
    pack *p = nullptr;
    explicit TwoSkuStore(double need = 40)
    {
        s1 = add_served_store("S1");
        a = add_sku("A", st);
        b = add_sku("B", st);
        relevant_need(s1, a, need);
        relevant_need(s1, b, need);
        list_style(s1);
        ssd = style_at(s1, st);
        p = free_pack("P", 1, {{a, 1}, {b, 1}});
        held = dc_delivery_add_order_in(dcd_of(dc1), p, static_cast<int>(need), static_cast<int>(need), 0);
    }
    dc_order_in *held = nullptr;
    // Maxima of recommended, vendor and all packs of the run.
    void maxima(int rec, int vendor, int total)
    {
        run();
        h->num_pack_rec_max = rec;
        h->num_vendor_pack_max = vendor;
        h->num_total_pack_max = total;
    }
};

int vendor_limit_count(CostingModel &m) { return request_get_vendor(m.r)->vendor_orders_in_size; }

}  // namespace

// off_by: 100 asked and 80 ordered is 0.2 short; 60 ordered against a
// maximum of 50 is 0.2 over; against a maximum of 0 the excess counts per
// unit instead of dividing by zero.
TEST(ClusterOu, OffByStyleLimits)
{
    struct Case {
        double need;  // of each of A and B
        int min, max;
        double off_by;
    } cases[] = {
        {40, 100, -1, 0.2},
        {30, -1, 50, 0.2},
        {30, -1, 0, 60.0},
        {40, 80, 80, 0.0},
    };
    for (const Case &k : cases) {
        TwoSkuStore m(k.need);
        m.style_limit(m.st, k.min, k.max);
        cluster *c = m.cluster_of({m.s1});
        m.maxima(-1, -1, 12);  // room 11: weight 0
        PackList packs(m.r->pool, {m.p});
        double off_by = -1.0, unsat = -1.0;
        double cost = cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, &unsat, &off_by);
        EXPECT_FALSE(std::isnan(cost));
        EXPECT_NEAR(off_by, k.off_by, 1e-12) << k.min << " " << k.max;
        EXPECT_DOUBLE_EQ(unsat, 0.0);
        EXPECT_EQ(cluster_get_pack_order_qty(c, m.p), static_cast<int>(k.need));
    }
}

// The room the pack limits leave sets the weight of off_by as a
// whole-number step: 10 / room.
TEST(ClusterOu, WeightOfOffByFollowsTheRoomLeft)
{
    struct Case {
        int rec, vendor, total;
        int weight;
    } cases[] = {
        {-1, -1, 12, 0},  // room 11
        {-1, -1, 4, 3},   // room 3
        {4, 2, -1, 2},    // limit 6, room 5
        {-1, -1, 7, 1},   // room 6
        {-1, -1, 1, 10},  // room 0 -> 1
        {-1, -1, -1, 10}, // limit -2 -> room 1
    };
    for (const Case &k : cases) {
        TwoSkuStore m;
        m.style_limit(m.st, 100, -1);  // 80 ordered: off_by 0.2
        // A handling cost of 1 per outer, so the solve's cost is 40.
        store_pack_delivery_set_costs(store_deliv_get_pack_delivery(m.sd_of(m.s1), m.p, m.d), 1.0, 1.0);
        cluster *c = m.cluster_of({m.s1});
        m.maxima(k.rec, k.vendor, k.total);
        PackList packs(m.r->pool, {m.p});
        double off_by = 0.0;
        double cost = cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, nullptr, &off_by);
        EXPECT_NEAR(off_by, 0.2, 1e-12);
        EXPECT_NEAR(cost, 40.0 * (1.0 + k.weight * 0.2), 1e-9) << k.rec << " " << k.vendor << " " << k.total;
    }
}

// A requested SKU that no pack supplies leaves its need unsatisfied.
TEST(ClusterOu, UnsatisfiedNeed)
{
    TwoSkuStore m;
    sku *e = m.add_sku("E", m.st);
    m.relevant_need(m.s1, e, 5);
    cluster *c = m.cluster_of({m.s1});
    m.maxima(-1, -1, 12);
    PackList packs(m.r->pool, {m.p});
    double unsat = -1.0;
    cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, &unsat, nullptr);
    EXPECT_DOUBLE_EQ(unsat, 5.0);
}

// An empty subset costs nothing and builds no unit.
TEST(ClusterOu, EmptySubset)
{
    TwoSkuStore m;
    cluster *c = m.cluster_of({m.s1});
    PackList none(m.r->pool);
    double unsat = 7.0, off_by = 7.0;
    EXPECT_DOUBLE_EQ(cluster_solve_ou(c, none.get(), m.d, nullptr, 0, &unsat, &off_by), -1.0);
    EXPECT_DOUBLE_EQ(unsat, 7.0);
    EXPECT_DOUBLE_EQ(off_by, 7.0);
    EXPECT_EQ(c->pack_order_qtys_size, 0);
}

// REC_PACK_ORDER_MIN 10 on a recommended pack of 4 inners per outer is a
// vendor minimum of 3 outers while the unit lives, and only when the unit
// holds a requested store-style delivery; it is gone afterwards.
TEST(ClusterOu, RecommendedPackOrderMinimumIsTemporary)
{
    for (int requested : {1, 0}) {
        TwoSkuStore m;
        m.prd->rec_pack_order_min = 10;
        pack *rec = m.free_pack("R", 4, {{m.a, 1}, {m.b, 1}}, PACK_SOURCE_RECOMMENDED);
        m.ssd->requested = requested;
        cluster *c = m.cluster_of({m.s1});
        ADD_ARRAY_LIST(c->packs, rec);
        PackList packs(m.r->pool, {rec});

        optimization_unit *u = cluster_create_ou(c, m.d, packs.get(), nullptr);
        EXPECT_EQ(u->is_cluster_unit, 1);
        vendor_order_in *oi = vendor_get_order_in(request_get_vendor(m.r), rec, m.d);
        if (requested) {
            ASSERT_NE(oi, nullptr);
            EXPECT_EQ(oi->num_outers_min, 3);
            EXPECT_EQ(oi->num_outers_max, -1);
            EXPECT_EQ(oi->num_loose_inners, 0);
            ASSERT_EQ(u->vendor_orders_in_size, 1);
        } else {
            EXPECT_EQ(oi, nullptr);
        }
        cluster_delete_ou(c, u, nullptr);
        EXPECT_EQ(vendor_get_order_in(request_get_vendor(m.r), rec, m.d), nullptr);

        // Through a whole costing as well.
        m.ssd->requested = 1;
        cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(vendor_limit_count(m), 0);
    }
}

// Whatever the solve does to the inbound limits of the costed packs, they
// are back as they were: limits it made go, limits it changed get their
// values back; a recommended candidate's DC limit is the costing's own and
// goes too.
TEST(ClusterOu, InboundLimitsOfCostedPacksAreRestored)
{
    TwoSkuStore m;
    pack *v2 = m.free_pack("V2", 2, {{m.a, 1}, {m.b, 1}});
    pack *rec = m.free_pack("R", 2, {{m.a, 2}, {m.b, 2}}, PACK_SOURCE_RECOMMENDED);
    dc_delivery *dcd = m.dcd_of(m.dc1);
    dc_order_in *kept = m.held;
    vendor_order_in *vkept = vendor_add_order_in(request_get_vendor(m.r), m.p, m.d, 1, 60, 0);
    cluster *c = m.cluster_of({m.s1});
    ADD_ARRAY_LIST(c->packs, rec);
    PackList packs(m.r->pool, {m.p, v2, rec});

    optimization_unit *u = cluster_create_ou(c, m.d, packs.get(), nullptr);
    // What the solve may do: flag and change existing limits, make new ones.
    kept->enforce_fair_sharing = 1;
    kept->num_outers_max = 7;
    vkept->enforce_fair_sharing = 1;
    dc_delivery_add_order_in(dcd, v2, -1, -1, 0)->enforce_fair_sharing = 1;
    dc_delivery_add_order_in(dcd, rec, -1, -1, 0);
    vendor_add_order_in(request_get_vendor(m.r), v2, m.d, 2, -1, 0);
    dc_delivery_add_order_out(dcd, m.p, 3, 0);
    cluster_delete_ou(c, u, nullptr);

    ASSERT_EQ(dcd->dc_orders_in_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, 0), kept);
    EXPECT_EQ(kept->enforce_fair_sharing, 0);
    EXPECT_EQ(kept->num_outers_max, 40);
    ASSERT_EQ(vendor_limit_count(m), 1);
    EXPECT_EQ(vendor_get_order_in(request_get_vendor(m.r), m.p, m.d), vkept);
    EXPECT_EQ(vkept->enforce_fair_sharing, 0);
    EXPECT_EQ(vkept->num_outers_min, 1);
    EXPECT_EQ(vkept->num_outers_max, 60);
    EXPECT_EQ(dcd->dc_orders_out_size, 0);
}

// The same through a real solve: enforcing the style minimum against the
// DC's limit flags that limit for fair sharing and gives vendor pack Q a DC
// limit of its own; after the costing neither is left.
TEST(ClusterOu, SolveLeavesVendorPackLimitsAsTheyWere)
{
    TwoSkuStore m;
    pack *q = m.free_pack("Q", 2, {{m.a, 1}, {m.b, 1}});
    m.style_limit(m.st, 100, -1);
    cluster *c = m.cluster_of({m.s1});
    m.maxima(-1, -1, 12);
    PackList packs(m.r->pool, {m.p, q});
    cluster_solve_ou(c, packs.get(), m.d, nullptr, 1, nullptr, nullptr);
    dc_delivery *dcd = m.dcd_of(m.dc1);
    ASSERT_EQ(dcd->dc_orders_in_size, 1);
    EXPECT_EQ(dc_deliv_get_dc_order_in(dcd, q), nullptr);
    EXPECT_EQ(m.held->enforce_fair_sharing, 0);
    EXPECT_EQ(m.held->num_outers_min, 40);
    EXPECT_EQ(m.held->num_outers_max, 40);
}

// A costing leaves no orders and no running costs in the model; only the
// cluster's inners per pack grow, costing after costing.
TEST(ClusterOu, CostingLeavesTheModelAsItWas)
{
    TwoSkuStore m;
    dc_order_in_delete(m.held, m.dcd_of(m.dc1));
    store *s2 = m.add_served_store("S2");  // served by the DC, not in the cluster
    m.relevant_need(s2, m.a, 3);
    m.relevant_need(s2, m.b, 3);
    m.list_style(s2);
    store_pack_delivery_set_costs(store_deliv_add_pack_delivery(m.sd_of(s2), m.p, m.d), 0.0, 0.0);
    cluster *c = m.cluster_of({m.s1});
    m.maxima(-1, -1, 12);
    PackList packs(m.r->pool, {m.p});

    cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, nullptr, nullptr);
    int first = cluster_get_pack_order_qty(c, m.p);
    EXPECT_EQ(first, 40 + 3);  // every store of the DC takes part
    for (store *s : {m.s1, s2}) {
        store_delivery *sd = m.sd_of(s);
        EXPECT_EQ(sd->store_orders_out_size, 0);
        EXPECT_EQ(sd->store_orders_out_by_pack_size, 0);
        EXPECT_EQ(sd->current_cost, 0.0);
        for (int32_t i = 0; i < sd->relevant_sskuds_size; ++i)
            EXPECT_EQ(GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, i)->optimal_qty, 0.0);
        EXPECT_EQ(GET_ARRAY_LIST(sd->relevant_ssds, store_style_delivery *, 0)->ordered_qty, 0);
    }
    EXPECT_EQ(m.dcd_of(m.dc1)->dc_orders_out_size, 0);

    cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(cluster_get_pack_order_qty(c, m.p), 2 * first);
}

// Maxima written as "no limit" reach the model at the end of the int range:
// the room for packs they leave and the inners a cluster counts per pack are
// held there instead of passing it (2,147,483,647 + 2 was undefined).
TEST(ClusterOu, NoLimitMaximaAndCountsStayInRange)
{
    TwoSkuStore m;
    cluster *c = m.cluster_of({m.s1});
    m.maxima(INT_MAX, INT_MAX, -1);
    PackList packs(m.r->pool, {m.p});
    cluster_solve_ou(c, packs.get(), m.d, nullptr, 0, nullptr, nullptr);
    EXPECT_GT(cluster_get_pack_order_qty(c, m.p), 0);
    cluster_add_pack_order_qty(c, m.p, INT_MAX);
    cluster_add_pack_order_qty(c, m.p, INT_MAX);
    EXPECT_EQ(cluster_get_pack_order_qty(c, m.p), INT_MAX);
}
