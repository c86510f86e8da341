// What the pack-fit solve asks of the planning model: clearing a unit's
// orders out gives back everything they counted, an unused pack leaves a
// delivery (and then the request) only under the rules that let it go and
// without leaving records that still point at it, and the limit check after
// a solve warns about configurations beyond the settings' limits.
#include <gtest/gtest.h>

#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_pack.h"
#include "error.h"
#include "error_handler.h"
#include "optimization_unit_fixture.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

using zdl::test::TwoStoreModel;

namespace {

// Style A with SKUs A1, A2 at stores S1, S2 of DC1; pack P of 2 inners
// holding one A1 and one A2; the unit lists all of it.
struct PfitOpsModel : TwoStoreModel {
    pack *p = nullptr;
    optimization_unit *u = nullptr;

    PfitOpsModel() : TwoStoreModel(4, 2, 3, 3)
    {
        p = add_pack("P", 2, {{a1, 1}, {a2, 1}});
        for (store *s : {s1, s2}) handling(p, s, 0.5, 0.25);
        u = make_unit();
    }

    // Over every pack of the request.
    optimization_unit *make_unit()
    {
        std::vector<pack *> packs;
        for (int32_t i = 0; i < r->packs_size; ++i) packs.push_back(GET_ARRAY_LIST(r->packs, pack *, i));
        return list_unit(optimization_unit_new(r, d), packs, {s1, s2});
    }

    pack_rec_delivery *settings(int rec_max, int vendor_max, int total_max, int multi_style)
    {
        if (!r->pack_rec) request_add_pack_rec(r);
        pack_rec_delivery *prd = pack_rec_delivery_new(r->pack_rec, d);
        prd->num_pack_rec_max = rec_max;
        prd->num_vendor_pack_max = vendor_max;
        prd->num_total_pack_max = total_max;
        prd->allow_multi_style_pack_rec = multi_style;
        pack_rec_delivery_add_style(prd, a);
        return prd;
    }

    int count_messages(int number) const { return count(number); }
};

}  // namespace

TEST(PfitUnitOps, ClearingStoreOrdersGivesBackTheirUnitsAndCosts)
{
    PfitOpsModel m;
    store_delivery *sd = m.sd_of(m.s1);
    const double store_cost_before = sd->current_cost;
    const double unit_cost_before = m.u->current_cost;

    opt_unit_create_store_order_out(m.u, m.s1, m.p, 1, 1); // 3 inners: 3 of A1, 3 of A2
    ASSERT_EQ(m.s1a1->optimal_qty, 3.0);
    const double store_cost_with_order = sd->current_cost;
    const double unit_cost_with_order = m.u->current_cost;
    ASSERT_NE(store_cost_with_order, store_cost_before);

    opt_unit_clear_store_orders_out(m.u);
    EXPECT_EQ(m.s1a1->optimal_qty, 0.0);
    EXPECT_EQ(m.s1a1->store_style_delivery->ordered_qty, 0);
    // Nothing ordered: S1 is 4 + 2 units under at a price of 1 each.
    EXPECT_DOUBLE_EQ(sd->current_cost, 6.0);
    EXPECT_DOUBLE_EQ(m.u->current_cost, unit_cost_before + 6.0);
    EXPECT_EQ(sd->relevant_orders_out_size, 0);

    // The replacement a solver writes next is counted once, not on top.
    opt_unit_create_store_order_out(m.u, m.s1, m.p, 1, 1);
    EXPECT_EQ(m.s1a1->optimal_qty, 3.0);
    EXPECT_DOUBLE_EQ(sd->current_cost, store_cost_with_order);
    EXPECT_DOUBLE_EQ(m.u->current_cost, unit_cost_with_order);
}

TEST(PfitUnitOps, PacksThatStayInTheDelivery)
{
    struct Case {
        const char *name;
        int source;
        int is_bulk;
        int prd_kind; // 0 none, 1 limits set, 2 no pack-count limit, 3 another unit's settings
    };
    const Case cases[] = {
        {"input pack without settings", PACK_SOURCE_INPUT, 0, 0},
        {"input pack, settings without a total or vendor limit", PACK_SOURCE_INPUT, 0, 2},
        {"bulk input pack", PACK_SOURCE_INPUT, 1, 1},
        {"recommended pack of settings the unit does not hold", PACK_SOURCE_RECOMMENDED, 0, 3},
    };
    for (const Case &k : cases) {
        PfitOpsModel m;
        m.p->is_bulk = k.is_bulk;
        m.p->pack_source = k.source;
        pack_rec_delivery *prd = nullptr;
        if (k.prd_kind == 1 || k.prd_kind == 3) prd = m.settings(-1, 1, -1, 0);
        if (k.prd_kind == 2) prd = m.settings(2, -1, -1, 0);
        if (k.source == PACK_SOURCE_RECOMMENDED) m.p->pack_rec_delivery = prd;
        EXPECT_EQ(request_delete_pack_from_delivery(m.r, m.p, m.d, m.u, prd), 0) << k.name;
        EXPECT_NE(pack_get_delivery(m.p, m.d), nullptr) << k.name;
        EXPECT_NE(dc_get_pack_delivery(m.c, m.p, m.d), nullptr) << k.name;
        EXPECT_NE(store_deliv_get_pack_delivery(m.sd_of(m.s1), m.p, m.d), nullptr) << k.name;
        EXPECT_GE(INDEX_ARRAY_LIST(m.r->packs, m.p), 0) << k.name;
    }
}

TEST(PfitUnitOps, DeletedPackLeavesNoRecordThatReachesIt)
{
    PfitOpsModel m;
    pack_rec_delivery *prd = m.settings(-1, 1, -1, 0);
    opt_unit_add_pack_rec_delivery(m.u, prd);
    dc_order_in *oi = dc_delivery_add_order_in(m.dcd_of(m.c), m.p, 0, 4, 0);
    opt_unit_add_dc_order_in(m.u, oi);
    vendor_order_in *vo = vendor_add_order_in(request_get_vendor(m.r), m.p, m.d, -1, 6, 0);
    opt_unit_add_vendor_order_in(m.u, vo);
    opt_unit_create_dc_order_out(m.u, m.c, m.p, 0, 0);
    opt_unit_create_store_order_out(m.u, m.s1, m.p, 1, 0);
    ASSERT_EQ(m.s1a1->optimal_qty, 2.0);
    dc_add_pack(m.c, m.p);

    EXPECT_EQ(request_delete_pack_from_delivery(m.r, m.p, m.d, m.u, prd), 1);
    EXPECT_LT(INDEX_ARRAY_LIST(m.r->packs, m.p), 0);
    EXPECT_EQ(request_get_pack_by_id(m.r, "P"), nullptr);
    EXPECT_EQ(dc_get_pack_delivery(m.c, m.p, m.d), nullptr);
    EXPECT_EQ(dc_get_pack(m.c, m.p), nullptr);
    EXPECT_FALSE(dc_delivery_has_pack(m.dcd_of(m.c), m.p));
    EXPECT_EQ(dc_deliv_get_dc_order_in(m.dcd_of(m.c), m.p), nullptr);
    EXPECT_EQ(dc_deliv_get_dc_order_out(m.dcd_of(m.c), m.p), nullptr);
    EXPECT_EQ(vendor_get_order_in(request_get_vendor(m.r), m.p, m.d), nullptr);
    for (store *s : {m.s1, m.s2}) {
        EXPECT_EQ(store_deliv_get_pack_delivery(m.sd_of(s), m.p, m.d), nullptr);
        EXPECT_EQ(store_deliv_get_store_order_out(m.sd_of(s), m.p), nullptr);
    }
    // The store no longer counts the units of the order it lost.
    EXPECT_EQ(m.s1a1->optimal_qty, 0.0);
    EXPECT_EQ(m.u->dc_orders_in_size, 0);
    EXPECT_EQ(m.u->vendor_orders_in_size, 0);
    EXPECT_EQ(m.u->dc_orders_out_size, 0);
    EXPECT_EQ(m.u->store_orders_out_size, 0);
}

TEST(PfitUnitOps, PackOfferedInTwoDeliveriesLeavesOnlyOne)
{
    PfitOpsModel m;
    delivery *later = request_add_delivery(m.r, 8, 200, 0);
    pack_add_delivery(m.p, later);
    pack_rec_delivery *prd = m.settings(-1, -1, 3, 0);
    EXPECT_EQ(request_delete_pack_from_delivery(m.r, m.p, m.d, m.u, prd), 0);
    EXPECT_EQ(pack_get_delivery(m.p, m.d), nullptr);
    EXPECT_NE(pack_get_delivery(m.p, later), nullptr);
    EXPECT_EQ(dc_get_pack_delivery(m.c, m.p, m.d), nullptr);
    EXPECT_GE(INDEX_ARRAY_LIST(m.r->packs, m.p), 0);
}

TEST(PfitUnitOps, LimitCheckWarnsOnlyAfterASolvedMilp)
{
    struct Case {
        const char *name;
        int milp_feasible;
        int rec_max, vendor_max, total_max, multi_style;
        int expect_563, expect_690, expect_691;
    };
    // Two non-bulk vendor packs of style A are kept.
    const Case cases[] = {
        {"MILP not run", -1, -1, -1, 1, 0, 0, 0, 0},
        {"MILP infeasible", 0, -1, -1, 1, 0, 0, 0, 0},
        {"total limit 1, per style", 1, -1, -1, 1, 0, 1, 0, 0},
        {"total limit 1, multi-style", 1, -1, -1, 1, 1, 0, 0, 1},
        {"total limit 2 holds", 1, -1, -1, 2, 0, 0, 0, 0},
        {"vendor limit 1", 1, -1, 1, -1, 0, 0, 1, 0},
        {"vendor limit 1 ignored under a total limit", 1, -1, 1, 5, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        PfitOpsModel m;
        pack *q = m.add_pack("Q", 3, {{m.a1, 2}, {m.a2, 1}});
        m.p->is_bulk = 0;
        q->is_bulk = 0;
        pack_set_style(m.p, m.a);
        pack_set_style(q, m.a);
        optimization_unit *u = m.make_unit();
        pack_rec_delivery *prd = m.settings(k.rec_max, k.vendor_max, k.total_max, k.multi_style);
        opt_unit_add_pack_rec_delivery(u, prd);
        u->milp_feasible_flg = k.milp_feasible;
        opt_unit_check_milp_feasibility(u);
        EXPECT_EQ(m.count_messages(563), k.expect_563) << k.name;
        EXPECT_EQ(m.count_messages(690), k.expect_690) << k.name;
        EXPECT_EQ(m.count_messages(691), k.expect_691) << k.name;
        EXPECT_EQ(terminate_flg, 0) << k.name;
    }
}
