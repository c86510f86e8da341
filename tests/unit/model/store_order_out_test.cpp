/*
 * Tests store orders out: an order of one pack for one store delivery, held as outers plus loose
 * inners, whose updates move the store's SKU quantities, mismatch cost, handling cost and the
 * style's ordered units. OrderModel builds one store delivery with two priced SKUs and a pack.
 * order() registers each new order in the delivery's list, by-pack map and relevant list, the
 * three collections that store_order_out_delete is later checked against. The cases cover folding
 * inners into outers, cost bookkeeping across successive updates, error 330 for a pack without a
 * positive inners-per-outer count, and the getters and dump.
 */
#include <gtest/gtest.h>

#include <string>

#include "error_handler.h"
#include "store_order_out.h"
#include "store_test_model.h"

using zdl::test::StoreModel;

namespace {

/* A store with SKUs A (need 10) and B (need 6) of one style, priced at
 * 2 per unit short and 3 per unit over, a pack holding 2 A and 1 B per
 * inner, and 50 of handling already on the store's other orders. */
struct OrderModel : StoreModel {
    store_delivery *sd = nullptr;
    sku *a = nullptr;
    sku *b = nullptr;
    store_sku_delivery *xa = nullptr;
    store_sku_delivery *xb = nullptr;
    store_style_delivery *ssd = nullptr;
    pack *p = nullptr;

    // With nothing ordered, A is 10 short and B 6 short, so the starting mismatch is 10 × 2 + 6 ×
    // 2 = 32 and current_cost is 32 + 50 = 82; the update steps below are checked against these
    // numbers.
    explicit OrderModel(int inners_per_outer)
    {
        sd = store_add_delivery(s, d);
        a = make_sku("A");
        b = make_sku("B");
        ssd = store_style_add_delivery(store_add_style(s, st), d);
        xa = sskud(a, 10);
        xb = sskud(b, 6);
        for (store_sku_delivery *x : {xa, xb}) {
            x->store_style_delivery = ssd;
            // Over penalty first, under second, so each unit over costs 3 and each unit short
            // costs 2 in the traces below.
            store_sku_deliv_set_penalty(x, 3.0, 2.0);
            store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
            ADD_HASH_MAP(sd->store_sku_delivs_by_sku, x->sku, x);
            store_sku_deliv_update_current_mismatch(x, 0);
            // The store delivery's mismatch total starts as the sum of its SKUs' costs at quantity
            // 0, the base that later updates must keep in step.
            sd->current_mismatch_cost += x->current_mismatch_cost;
        }
        sd->current_cost = sd->current_mismatch_cost + 50.0;
        p = make_pack("P1", inners_per_outer, {{a, 2}, {b, 1}});
    }

    // store_order_out_new leaves both handle costs at -1 (checked below), so they are set here
    // before any update prices handling: 1.0 per loose inner and 2.5 per outer.
    store_order_out *order(pack *of)
    {
        store_order_out *o = store_order_out_new(sd, of, d, 0, 0);
        o->inner_handle_cost = 1.0;
        o->outer_handle_cost = 2.5;
        ADD_ARRAY_LIST(sd->store_orders_out, o);
        ADD_HASH_MAP(sd->store_orders_out_by_pack, of, o);
        ADD_ARRAY_LIST(sd->relevant_orders_out, o);
        return o;
    }
};

}  // namespace

TEST(StoreOrderOut, NewOrderFoldsInnersIntoOuters)
{
    struct Case {
        // Inners per outer, the outers and inners passed in, and the split expected after folding;
        // for example {3, 1, 7} is 3 + 7 = 10 inners, which is 3 outers and 1 loose.
        int n, outers, inners, want_outers, want_loose;
    } cases[] = {
        {3, 1, 7, 3, 1},
        {1, 0, 5, 5, 0},
        {4, 2, 0, 2, 0},
        {3, 0, -4, -1, -1}, /* truncation towards zero keeps the total at -4 */
    };
    for (const Case &c : cases) {
        OrderModel m(c.n);
        store_order_out *o = store_order_out_new(m.sd, m.p, m.d, c.outers, c.inners);
        EXPECT_EQ(o->num_outers, c.want_outers) << c.n << " " << c.outers << " " << c.inners;
        EXPECT_EQ(o->num_loose_inners, c.want_loose) << c.n << " " << c.outers << " " << c.inners;
        // Whatever the split, the total n × outers + inners is kept.
        EXPECT_EQ(store_order_out_get_num_inners(o), c.n * c.outers + c.inners);
        EXPECT_EQ(o->current_handling_cost, 0.0);
        EXPECT_EQ(o->inner_handle_cost, -1.0);
        EXPECT_EQ(o->outer_handle_cost, -1.0);
        EXPECT_EQ(o->store_delivery, m.sd);
    }
}

TEST(StoreOrderOut, UpdateFoldsAndBreaksOneOuter)
{
    struct Case {
        // Update folds the same way and may break one outer when loose inners are negative: {3, 2,
        // -5} breaks one outer, leaving 1 outer and -5 + 3 = -2 loose, and goes no further.
        int n, outers, inners, want_outers, want_loose;
    } cases[] = {
        {3, 2, -2, 1, 1},
        {3, 2, -5, 1, -2}, /* one outer is broken, once: 1 inner in all */
        {3, 0, 7, 2, 1},
        {3, 0, 0, 0, 0},
        {3, 0, -4, -1, -1},
        {1, 0, 5, 5, 0},
        {1, 2, -1, 1, 0},
    };
    for (const Case &c : cases) {
        OrderModel m(c.n);
        store_order_out *o = m.order(m.p);
        store_order_out_update(o, c.outers, c.inners, nullptr);
        EXPECT_EQ(o->num_outers, c.want_outers) << c.n << " " << c.outers << " " << c.inners;
        EXPECT_EQ(o->num_loose_inners, c.want_loose) << c.n << " " << c.outers << " " << c.inners;
        EXPECT_EQ(store_order_out_get_num_inners(o), c.n * c.outers + c.inners);
        EXPECT_EQ(terminate_flg, 0);
    }
}

TEST(StoreOrderOut, UpdateKeepsTheStoreCostsCurrent)
{
    struct Step {
        int outers, inners;
        int want_outers, want_loose;
        // Expected state after each update: A's and B's quantities, this order's handling cost,
        // the store delivery's mismatch and current cost, and the style delivery's ordered units.
        double qty_a, qty_b, handling, mismatch, current;
        int ordered;
    } steps[] = {
        /* 4 inners: A 8 (2 short), B 4 (2 short); handling 2.5 + 1. */
        {1, 1, 1, 1, 8, 4, 3.5, 4 + 4, 50 + 3.5 + 8, 12},
        /* 7 inners: A 14 (4 over), B 7 (1 over); handling 2 x 2.5 + 1. */
        {0, 7, 2, 1, 14, 7, 6.0, 12 + 3, 50 + 6.0 + 15, 21},
        /* Emptied: every SKU back at its quantity without this order. */
        {0, 0, 0, 0, 0, 0, 0.0, 20 + 12, 50 + 32, 0},
    };
    OrderModel m(3);
    store_order_out *o = m.order(m.p);
    // Each update gets the order's new totals, not increments: the second step gives 7 inners, not
    // 4 + 7, and the third empties the order, bringing back the starting 32 and 82.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.inners);
        store_order_out_update(o, s.outers, s.inners, nullptr);
        EXPECT_EQ(o->num_outers, s.want_outers);
        EXPECT_EQ(o->num_loose_inners, s.want_loose);
        EXPECT_EQ(m.xa->optimal_qty, s.qty_a);
        EXPECT_EQ(m.xb->optimal_qty, s.qty_b);
        EXPECT_DOUBLE_EQ(o->current_handling_cost, s.handling);
        EXPECT_DOUBLE_EQ(m.sd->current_mismatch_cost, s.mismatch);
        // current_cost is the 50 of other handling plus this order's handling plus the mismatch,
        // so step two gives 50 + 6 + 15 = 71.
        EXPECT_DOUBLE_EQ(m.sd->current_cost, s.current);
        EXPECT_EQ(m.ssd->ordered_qty, s.ordered);
    }
}

TEST(StoreOrderOut, UpdateBuildsOnQuantitiesFromOtherOrders)
{
    /* A has 3 units from elsewhere; the order's change is added to them. */
    OrderModel m(3);
    // Gives A a quantity of 3 before the order exists.
    store_sku_deliv_update_current_mismatch(m.xa, 3);
    store_order_out *o = m.order(m.p);
    store_order_out_update(o, 0, 2, nullptr);
    // 3 + 2 inners × 2 A each = 7, and B gets 2 × 1; emptying the order later takes back only the
    // order's own units.
    EXPECT_EQ(m.xa->optimal_qty, 7.0);
    EXPECT_EQ(m.xb->optimal_qty, 2.0);
    store_order_out_update(o, 0, 0, nullptr);
    EXPECT_EQ(m.xa->optimal_qty, 3.0);
    EXPECT_EQ(m.xb->optimal_qty, 0.0);
}

TEST(StoreOrderOut, HandlingCostUsesTheRunFactor)
{
    OrderModel m(4);
    m.r->options->handling_cost_factor = 2.0;
    store_order_out *o = m.order(m.p);
    o->num_outers = 3;
    o->num_loose_inners = 2;
    store_order_out_update_handling_cost(o);
    // 3 outers × 2.5 + 2 loose × 1.0 = 9.5, doubled by the run's handling_cost_factor to 19.
    EXPECT_DOUBLE_EQ(o->current_handling_cost, (3 * 2.5 + 2 * 1.0) * 2.0);
}

TEST(StoreOrderOut, PackWithoutInnersPerOuterNeverDividesAndStopsTheRun)
{
    // Zero and negative inners per outer can't serve as a divisor, so folding is skipped for both.
    for (int n : {0, -1}) {
        SCOPED_TRACE(n);
        OrderModel m(n);
        store_order_out *o = store_order_out_new(m.sd, m.p, m.d, 2, 0);
        EXPECT_EQ(terminate_flg, 0) << "nothing to fold, nothing to report";

        // run returns false for this update, while terminate_flg and rc are still set to fatal
        // below.
        bool exited = m.host.run([&] {
            o = m.order(m.p);
            store_order_out_update(o, 1, 5, nullptr);
        });
        EXPECT_FALSE(exited);
        EXPECT_EQ(o->num_outers, 1);
        EXPECT_EQ(o->num_loose_inners, 5);
        // The counts stay unfolded as given, and the total is 5 for both n = 0 and n = -1, so the
        // outer adds nothing to it.
        EXPECT_EQ(store_order_out_get_num_inners(o), 5);
        // The 5 loose inners still move A's quantity: 5 × 2 = 10.
        EXPECT_EQ(m.xa->optimal_qty, 10.0);
        EXPECT_EQ(terminate_flg, 1);
        EXPECT_EQ(rc, RC_FATAL);
        ASSERT_EQ(m.r->error_handler->errors_size, 1);
        error *e = GET_ARRAY_LIST(m.r->error_handler->errors, error *, 0);
        EXPECT_EQ(e->sk, 330);
        EXPECT_EQ(e->geo, m.s->geo);
        EXPECT_EQ(e->delivery, m.d);
        std::string text = e->text;
        EXPECT_NE(text.find("Pack P1"), std::string::npos) << text;
        EXPECT_NE(text.find("store S1"), std::string::npos) << text;
    }
}

TEST(StoreOrderOut, DeleteTakesTheOrderOutOfItsStoreDelivery)
{
    OrderModel m(3);
    pack *q = m.make_pack("P2", 2, {{m.a, 1}});
    store_order_out *o1 = m.order(m.p);
    store_order_out *o2 = m.order(q);
    store_order_out_update(o1, 1, 0, nullptr);
    double cost = m.sd->current_cost;

    // Deleting removes the order from all three collections order() put it in, and the other
    // pack's order stays.
    store_order_out_delete(o1, m.sd);
    EXPECT_EQ(m.sd->store_orders_out_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(m.sd->store_orders_out, store_order_out *, 0), o2);
    EXPECT_EQ(GET_HASH_MAP(m.sd->store_orders_out_by_pack, m.p), nullptr);
    EXPECT_EQ(GET_HASH_MAP(m.sd->store_orders_out_by_pack, q), o2);
    EXPECT_EQ(m.sd->relevant_orders_out_size, 1);
    // Units and costs that o1 put on the store delivery stay after it is deleted.
    EXPECT_EQ(m.sd->current_cost, cost) << "deleting changes no quantity or cost";
}

TEST(StoreOrderOut, QuantityGetters)
{
    OrderModel m(3);
    store_order_out *o = m.order(m.p);
    // 2 outers × 3 + 1 loose = 7 inners.
    store_order_out_update(o, 2, 1, nullptr); /* 7 inners */
    EXPECT_EQ(store_order_out_get_num_outers(o), 2);
    EXPECT_EQ(store_order_out_get_num_inners(o), 7);
    // 7 inners × 2 A = 14; an SKU the pack doesn't hold gives 0, and the style counts both SKUs, 7
    // × 3 = 21.
    EXPECT_EQ(store_order_out_get_qty_by_sku(o, m.a), 14);
    EXPECT_EQ(store_order_out_get_qty_by_sku(o, m.make_sku("C")), 0);
    EXPECT_EQ(store_order_out_get_qty_by_style(o, m.st), 21);
    EXPECT_EQ(store_order_out_get_order_qty(o), 21.0);
    // A null order reads as zero outers and zero inners.
    EXPECT_EQ(store_order_out_get_num_outers(nullptr), 0);
    EXPECT_EQ(store_order_out_get_num_inners(nullptr), 0);
    // The SKU and style records sum their orders for the given store delivery, here only this
    // order's 14 and 21.
    EXPECT_EQ(store_sku_deliv_get_order_qty(m.xa, m.sd), 14);
    EXPECT_EQ(store_style_deliv_get_order_qty(m.ssd, m.sd), 21);
}

TEST(StoreOrderOut, DumpLabels)
{
    OrderModel m(3);
    store_order_out *o = m.order(m.p);
    // 1 outer and 4 inners fold to 2 outers and 1 loose, so handling is 2 × 2.5 + 1 = 6.
    store_order_out_update(o, 1, 4, nullptr);
    m.host.clear_log();
    store_order_out_dump(o);
    for (const char *line : {"                STORE_ORDER_OUT: pack: P1", "                STORE_ORDER_OUT: num_outers: 2",
                             "                STORE_ORDER_OUT: num_loose_inners: 1",
                             "                STORE_ORDER_OUT: current_handling_cost: 6.000"}) {
        // Each expected line must equal a whole log line; their order is not checked.
        bool found = false;
        for (const std::string &l : m.host.log()) found = found || l == line;
        EXPECT_TRUE(found) << line;
    }
}
