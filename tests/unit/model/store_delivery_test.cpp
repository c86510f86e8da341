#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "delivery_type.h"
#include "error_handler.h"
#include "pack_rec.h"
#include "pack_type_constraint.h"
#include "store_delivery_fixture.h"

using zdl::test::PackModel;

namespace {

/* Every flag a what-if can raise, so a case can name the ones it expects. */
struct Flags {
    int style_created = 0, pack_type_created = 0, style_corrected = 0, pack_type_corrected = 0;
    int exceeds_need = 0, sku_min_created = 0, sku_min_corrected = 0, adds_unrequested = 0;
};

double add(PackModel &m, pack *p, int delta, Flags &f, int compute = 1)
{
    store_style_delivery *ssds[] = {m.ssd};
    return store_deliv_whatif_cost_add(m.sd, p, delta, nullptr, 0, ssds, 1,
                                       static_cast<store_order_out **>(m.sd->store_orders_out),
                                       m.sd->store_orders_out_size, &f.style_created, &f.pack_type_created,
                                       &f.style_corrected, &f.pack_type_corrected, compute, &f.exceeds_need,
                                       &f.sku_min_created, &f.sku_min_corrected, &f.adds_unrequested);
}

double add2(PackModel &m, pack *from, int delta_from, pack *to, int delta_to, store_sku_delivery **sskuds, int n,
            Flags &f, store_order_out **orders, int order_count)
{
    store_style_delivery *ssds[] = {m.ssd};
    return store_deliv_whatif_cost_add2(m.sd, from, delta_from, to, delta_to, sskuds, n, ssds, 1, orders,
                                        order_count, &f.style_created, &f.pack_type_created, &f.style_corrected,
                                        &f.pack_type_corrected, 1, &f.sku_min_created, &f.sku_min_corrected,
                                        &f.adds_unrequested);
}

}  // namespace

/* Needs 10 and 7 of two SKUs at 2 and 3 units per inner allow min(5, 2) = 2
 * inners; the other rows change one thing each. */
TEST(StoreDelivery, NumInnersToMeetNeed)
{
    struct Case {
        const char *what;
        int units_b;
        double need_a;
        bool b_at_store;
        int b_requested;
        int allow_unrequested;
        int inners;
    };
    const Case cases[] = {
        {"worked example", 3, 10.0, true, 1, 1, 2},
        {"SKU missing at the store", 3, 10.0, false, 1, 1, 0},
        {"unrequested SKU not allowed", 3, 10.0, true, 0, 0, 0},
        {"unrequested SKU allowed", 3, 10.0, true, 0, 1, 2},
        {"SKU without units in the inner bounds nothing", 0, 10.0, true, 1, 1, 5},
        {"a negative count bounds the inners below 0: none", -1, 10.0, true, 1, 1, 0},
        {"no need", 3, -4.0, true, 1, 1, 0},
        {"need not a number", 3, NAN, true, 1, 1, 0},
        {"fractions truncate", 3, 9.9, true, 1, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PackModel m;
        m.o->allow_unrequested_skus = c.allow_unrequested;
        sku *a = m.add_sku("A");
        sku *b = m.add_sku("B");
        m.need(a, c.need_a);
        if (c.b_at_store) store_sku_deliv_set_requested(m.need(b, 7.0), c.b_requested);
        pack *p = m.add_pack("P", 4, {{a, 2}, {b, c.units_b}});
        EXPECT_EQ(store_deliv_calc_num_inners_to_meet_need(m.sd, p, nullptr, nullptr, 0), c.inners);
    }
    PackModel m;
    EXPECT_EQ(store_deliv_calc_num_inners_to_meet_need(m.sd, m.add_pack("EMPTY", 4, {}), nullptr, nullptr, 0), 0);
}

TEST(StoreDelivery, NumInnersToMeetNeedPricesTheInners)
{
    for (double factor : {1.0, 2.0}) {
        SCOPED_TRACE(factor);
        PackModel m;
        m.o->handling_cost_factor = factor;
        sku *a = m.add_sku("A");
        sku *b = m.add_sku("B");
        store_sku_delivery *sa = m.need(a, 10.0);
        store_sku_delivery *sb = m.need(b, 7.0);
        pack *p = m.add_pack("P", 4, {{a, 2}, {b, 3}});
        m.offer(p, 0.5, 2.0);
        store_sku_delivery *listed[] = {sa, sb};
        double cost = -1.0;
        EXPECT_EQ(store_deliv_calc_num_inners_to_meet_need(m.sd, p, &cost, listed, 2), 2);
        /* 2 inners give 4 of 10 and 6 of 7 units: 7 units short at 1; two
         * loose inners at 0.5 each. */
        EXPECT_DOUBLE_EQ(cost, 7.0 + factor * 1.0);
    }
}

TEST(StoreDelivery, WhatIfAddWithoutChangeIsTheCurrentCost)
{
    PackModel m;
    sku *a = m.add_sku("A");
    m.need(a, 10.0);
    pack *p = m.add_pack("P", 4, {{a, 1}});
    m.offer(p, 1.0, 3.0);
    m.sd->current_cost = 12.5;
    Flags f;
    EXPECT_DOUBLE_EQ(add(m, p, 0, f), 12.5);
    EXPECT_EQ(f.exceeds_need, 0);
}

TEST(StoreDelivery, WhatIfAddRepricesOnlyTheChange)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    m.need(a, 10.0, 2.0, 1.0);
    store_sku_deliv_set_requested(m.need(b, 0.0), 0);
    pack *p = m.add_pack("P", 4, {{a, 1}});
    m.offer(p, 1.0, 3.0);
    store_deliv_add_store_order_out(m.sd, p, 0, 10, nullptr);
    /* 10 units meet the need; 2 outers at 3 and 2 loose inners at 1. */
    EXPECT_DOUBLE_EQ(m.sd->current_cost, 8.0);
    Flags f;
    /* One more unit is 1 over at 2; its inner stays loose at 1. */
    EXPECT_DOUBLE_EQ(add(m, p, 1, f), 11.0);
    EXPECT_EQ(f.exceeds_need, 1);
    EXPECT_EQ(f.adds_unrequested, 0);
    /* Two fewer: 2 short at 1; the two loose inners go. */
    EXPECT_DOUBLE_EQ(add(m, p, -2, f), 8.0 + 2.0 - 2.0);
    EXPECT_EQ(f.exceeds_need, 0);

    pack *q = m.add_pack("Q", 4, {{a, 1}, {b, 1}});
    EXPECT_EQ((add(m, q, 1, f), f.adds_unrequested), 1);
    EXPECT_EQ((add(m, q, -1, f), f.adds_unrequested), 0);
}

/* A style whose store has ordered `ordered` units (one per inner), a what-if
 * of `delta` inners, and the two style flags it raises. */
TEST(StoreDelivery, WhatIfAddStyleFlags)
{
    struct Case {
        int ordered, min, max, delta;
        int created, corrected;
    };
    const Case cases[] = {
        {10, -1, 10, 1, 3, 0},  // reaches above the maximum
        {11, -1, 10, 1, 1, 0},  // already above it
        {9, -1, 10, 1, 0, 0},   // lands on it
        {12, -1, 10, -2, 0, 3}, // comes back to it
        {12, -1, 10, -1, 0, 1}, // still above
        {5, 5, -1, -1, 3, 0},   // drops below the minimum
        {4, 5, -1, -1, 1, 0},   // already below
        {4, 5, -1, 1, 0, 3},    // reaches it
        {3, 5, -1, 1, 0, 1},    // still below
        {3, 0, -1, -1, 0, 0},   // a minimum of 0 is none
        {10, -1, 10, 0, 0, 0},  // no move lowers nothing
        {0, -1, 0, 1, 3, 0},    // a maximum of 0 is a bound
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ordered << " [" << c.min << ", " << c.max << "] + " << c.delta);
        PackModel m;
        sku *a = m.add_sku("A");
        m.need(a, 100.0);
        pack *p = m.add_pack("P", 50, {{a, 1}});
        m.offer(p, 1.0, 3.0);
        if (c.ordered) store_deliv_add_store_order_out(m.sd, p, 0, c.ordered, nullptr);
        store_style_delivery_set_minmax(m.ssd, c.min, c.max);
        Flags f;
        add(m, p, c.delta, f);
        EXPECT_EQ(f.style_created, c.created);
        EXPECT_EQ(f.style_corrected, c.corrected);
        EXPECT_EQ(f.pack_type_created, 0);
    }
}

TEST(StoreDelivery, WhatIfAddSkuMinAndPackTypeFlags)
{
    struct Case {
        int qty, delta;
        int created, corrected;
    };
    /* SKU minimum 5 */
    const Case cases[] = {
        {5, -1, 3, 0}, {4, -1, 1, 0}, {6, -1, 0, 0}, {4, 1, 0, 3}, {3, 1, 0, 1}, {3, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.qty << " + " << c.delta);
        PackModel m;
        sku *a = m.add_sku("A");
        store_sku_delivery *x = m.need(a, 100.0);
        store_sku_deliv_set_order_min(x, 5);
        store_sku_deliv_set_optimal_qty(x, c.qty + 0.7); /* truncated */
        pack *p = m.add_pack("P", 4, {{a, 1}});
        Flags f;
        add(m, p, c.delta, f);
        EXPECT_EQ(f.sku_min_created, c.created);
        EXPECT_EQ(f.sku_min_corrected, c.corrected);
        /* Without violations asked for, the flags are left as they are;
         * with 2 they are cleared but the SKU minimum is not tested. */
        Flags kept;
        kept.sku_min_created = 7;
        add(m, p, c.delta, kept, 0);
        EXPECT_EQ(kept.sku_min_created, 7);
        add(m, p, c.delta, kept, 2);
        EXPECT_EQ(kept.sku_min_created, 0);
        EXPECT_EQ(kept.sku_min_corrected, 0);
    }

    PackModel m;
    sku *a = m.add_sku("A");
    m.need(a, 100.0);
    pack *p = m.add_pack("P", 50, {{a, 1}}, 3);
    pack *other = m.add_pack("O", 50, {{a, 1}}, 4);
    store_deliv_add_pack_type_constr(m.sd, 3, 8, 10);
    store_deliv_add_store_order_out(m.sd, p, 0, 10, nullptr);
    store_deliv_add_store_order_out(m.sd, other, 0, 5, nullptr);
    Flags f;
    add(m, p, 1, f);
    EXPECT_EQ(f.pack_type_created, 3);
    add(m, p, -3, f);
    EXPECT_EQ(f.pack_type_created, 3);
    EXPECT_EQ(f.pack_type_corrected, 0);
    add(m, other, 1, f);
    EXPECT_EQ(f.pack_type_created, 0);
}

TEST(StoreDelivery, WhatIfAdd2SameTypeSwapRaisesNothing)
{
    PackModel m;
    sku *a = m.add_sku("A");
    store_sku_delivery *x = m.need(a, 10.0);
    pack *from = m.add_pack("FROM", 50, {{a, 1}}, 3);
    pack *to = m.add_pack("TO", 50, {{a, 1}}, 3);
    m.offer(from, 1.0, 3.0);
    m.offer(to, 1.0, 3.0);
    store_deliv_add_pack_type_constr(m.sd, 3, -1, 10);
    store_deliv_add_store_order_out(m.sd, from, 0, 10, nullptr);
    store_style_delivery_set_minmax(m.ssd, -1, 10);
    store_sku_delivery *listed[] = {x};
    Flags f;
    double cost = add2(m, from, -2, to, 2, listed, 1, f, static_cast<store_order_out **>(m.sd->store_orders_out),
                       m.sd->store_orders_out_size);
    EXPECT_EQ(f.pack_type_created, 0);
    EXPECT_EQ(f.pack_type_corrected, 0);
    EXPECT_EQ(f.style_created, 0);
    EXPECT_EQ(f.style_corrected, 0);
    /* The units stay; two loose inners move from one pack to the other. */
    EXPECT_DOUBLE_EQ(cost, m.sd->current_cost);
    EXPECT_EQ(terminate_flg, 0);
}

TEST(StoreDelivery, WhatIfAdd2Flags)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    store_sku_delivery *xa = m.need(a, 10.0);
    store_sku_delivery *xb = m.need(b, 10.0);
    store_sku_deliv_set_order_min(xa, 5);
    pack *from = m.add_pack("FROM", 50, {{a, 1}}, 3);
    pack *to = m.add_pack("TO", 50, {{b, 2}}, 4);
    m.offer(from, 1.0, 3.0);
    m.offer(to, 1.0, 3.0);
    store_deliv_add_store_order_out(m.sd, from, 0, 5, nullptr);
    store_deliv_add_pack_type_constr(m.sd, 3, 5, -1);
    store_deliv_add_pack_type_constr(m.sd, 4, -1, 0);
    store_style_delivery_set_minmax(m.ssd, -1, 6);
    store_sku_delivery *listed[] = {xa, xb};
    store_order_out **orders = static_cast<store_order_out **>(m.sd->store_orders_out);

    Flags f;
    add2(m, from, -1, to, 1, listed, 2, f, orders, m.sd->store_orders_out_size);
    EXPECT_EQ(f.sku_min_created, 3);     // A goes from 5 to 4 against its minimum 5
    EXPECT_EQ(f.sku_min_corrected, 0);
    EXPECT_EQ(f.style_created, 0);       // 5 - 1 + 2 = 6, at the maximum
    EXPECT_EQ(f.pack_type_created, 3);   // type 4 goes above 0 and type 3 below 5
    EXPECT_EQ(f.pack_type_corrected, 0);

    add2(m, from, -1, to, 2, listed, 2, f, orders, m.sd->store_orders_out_size);
    EXPECT_EQ(f.style_created, 3);       // 5 - 1 + 4 = 8 > 6

    /* pack_from's inners count against its type only when its order is listed. */
    add2(m, from, -1, to, 0, listed, 2, f, nullptr, 0);
    EXPECT_EQ(f.pack_type_created, 1);   // 0 was below 5 already and stays 0
    EXPECT_EQ(f.pack_type_corrected, 1);
    EXPECT_EQ(terminate_flg, 0);

    /* Two-sided SKU minimum: up from below. */
    store_sku_deliv_set_optimal_qty(xa, 3.0);
    add2(m, from, 1, to, 0, listed, 2, f, orders, m.sd->store_orders_out_size);
    EXPECT_EQ(f.sku_min_created, 1);
    EXPECT_EQ(f.sku_min_corrected, 1);
    add2(m, from, 2, to, 0, listed, 2, f, orders, m.sd->store_orders_out_size);
    EXPECT_EQ(f.sku_min_created, 0);
    EXPECT_EQ(f.sku_min_corrected, 3);
}

TEST(StoreDelivery, WhatIfAdd2TakingFromAnUnorderedPackIsFatal)
{
    PackModel m;
    sku *a = m.add_sku("A");
    store_sku_delivery *x = m.need(a, 10.0);
    pack *from = m.add_pack("NEVER", 4, {{a, 1}});
    pack *to = m.add_pack("TO", 4, {{a, 1}});
    store_sku_delivery *listed[] = {x};
    Flags f;
    double cost = add2(m, from, -1, to, 1, listed, 1, f, nullptr, 0);
    /* The what-if still prices the move: no unit changes, and the inner of
     * the new pack costs nothing to handle without rates. */
    EXPECT_DOUBLE_EQ(cost, m.sd->current_cost);
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_EQ(rc, RC_FATAL);
    ASSERT_EQ(m.r->error_handler->errors_size, 1);
    error *e = GET_ARRAY_LIST(m.r->error_handler->errors, error *, 0);
    EXPECT_EQ(e->sk, 681);
    EXPECT_EQ(e->geo, m.s->geo);
    EXPECT_EQ(e->delivery, m.d);
    EXPECT_EQ(e->product, nullptr);
    std::string text = e->text;
    EXPECT_NE(text.find("NEVER"), std::string::npos) << text;
    EXPECT_NE(text.find("STORE1"), std::string::npos) << text;
}

TEST(StoreDelivery, ViolationTests)
{
    PackModel m;
    sku *a = m.add_sku("A");
    store_sku_delivery *x = m.need(a, 10.0);
    pack *p = m.add_pack("P", 4, {{a, 1}}, 3);
    m.offer(p, 1.0, 3.0);
    EXPECT_EQ(store_deliv_violates_store_order_max(m.sd), 0);
    EXPECT_EQ(store_deliv_violates_store_order_min(m.sd), 0);
    EXPECT_EQ(store_deliv_violates_sku_min(m.sd), 0);

    store_deliv_add_store_order_out(m.sd, p, 1, 2, nullptr);
    EXPECT_EQ(store_deliv_get_style_order_qty(m.sd, m.st), 6);
    EXPECT_EQ(store_deliv_is_pack_ordered(m.sd, p), 1);
    store_style_delivery_set_minmax(m.ssd, 7, 5);
    EXPECT_EQ(store_deliv_violates_store_order_min(m.sd), 1);
    EXPECT_EQ(store_deliv_violates_store_order_max(m.sd), 1);
    store_style_delivery_set_minmax(m.ssd, 6, 6);
    EXPECT_EQ(store_deliv_violates_store_order_min_max(m.sd), 0);

    store_sku_deliv_set_order_min(x, 7);
    EXPECT_EQ(store_deliv_violates_sku_min(m.sd), 1);
    EXPECT_EQ(store_deliv_pack_will_violate_sku_min(m.sd, p, -1), 0); // already below
    store_sku_deliv_set_order_min(x, 6);
    EXPECT_EQ(store_deliv_violates_sku_min(m.sd), 0);
    EXPECT_EQ(store_deliv_pack_will_violate_sku_min(m.sd, p, -1), 1);
    EXPECT_EQ(store_deliv_pack_will_violate_sku_min(m.sd, p, 1), 0);

    EXPECT_EQ(store_deliv_get_pack_type_order_qty(m.sd, 3), 0); // no limit of that type
    store_deliv_add_pack_type_constr(m.sd, 3, 7, 5);
    EXPECT_EQ(store_deliv_get_pack_type_order_qty(m.sd, 3), 6);
    EXPECT_EQ(store_deliv_violates_specific_pack_type_min(m.sd, 3), 1);
    EXPECT_EQ(store_deliv_violates_specific_pack_type_max(m.sd, 3), 1);
    pack_type_constraint_set_min_max(store_deliv_get_pack_type_constr(m.sd, 3), 6, -1);
    EXPECT_EQ(store_deliv_violates_specific_pack_type_min(m.sd, 3), 0);
    EXPECT_EQ(store_deliv_violates_specific_pack_type_max(m.sd, 3), 0);
}

/* A style ordered at `ordered` inners of one unit each against its order
 * minimum: only the ordered quantity and the minimum are compared, so even a
 * minimum that is not given (-1) is broken by an order taken below it. */
TEST(StoreDelivery, ViolatesStoreOrderMin)
{
    struct Case {
        int ordered, min;
        int violates;
    };
    const Case cases[] = {
        {6, 7, 1}, {6, 6, 0}, {0, -1, 0}, {0, 0, 0}, {-2, 0, 1}, {-2, -1, 1}, {-2, -2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ordered << " against " << c.min);
        PackModel m;
        sku *a = m.add_sku("A");
        m.need(a, 10.0);
        pack *p = m.add_pack("P", 50, {{a, 1}});
        m.offer(p, 1.0, 3.0);
        store_deliv_add_store_order_out(m.sd, p, 0, c.ordered, nullptr);
        ASSERT_EQ(store_deliv_get_style_order_qty(m.sd, m.st), c.ordered);
        store_style_delivery_set_minmax(m.ssd, c.min, -1);
        EXPECT_EQ(store_deliv_violates_store_order_min(m.sd), c.violates);
        EXPECT_EQ(store_deliv_violates_store_order_min_max(m.sd), c.violates);
    }
}

TEST(StoreDelivery, AddPackQty)
{
    PackModel m;
    sku *a = m.add_sku("A");
    m.need(a, 10.0);
    pack *p = m.add_pack("P", 4, {{a, 1}});
    m.offer(p, 1.0, 3.0);
    EXPECT_EQ(store_deliv_add_pack_qty(m.sd, p, 0, -3, nullptr), nullptr);
    EXPECT_EQ(store_deliv_get_store_order_out(m.sd, p), nullptr);
    EXPECT_EQ(store_deliv_add_pack_qty(m.sd, p, 1, 1, nullptr), nullptr);
    store_order_out *o = store_deliv_get_store_order_out(m.sd, p);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(store_order_out_get_num_inners(o), 5);
    EXPECT_EQ(m.sd->relevant_orders_out_size, 1);
    EXPECT_EQ(store_deliv_add_pack_qty(m.sd, p, 0, -2, nullptr), o);
    EXPECT_EQ(store_order_out_get_num_inners(o), 3);
    EXPECT_EQ(store_deliv_set_pack_qty(m.sd, p, 2, 0, nullptr), o);
    EXPECT_EQ(store_order_out_get_num_inners(o), 8);
}

/* Handling rates of a pack at a store: the store's own pack delivery first,
 * then, for a recommended pack, the store cost of its inner size. */
TEST(StoreDelivery, HandlingRates)
{
    struct Case {
        const char *what;
        bool recommended;
        bool store_cost;
        int break_packs;
        double rate;                     // the setting's outer handling discount
        double order_inner, order_outer; // rates an order gets
        double whatif_add_one;           // handling of a what-if of one inner without an order
        double handling_of_orders;       // store_deliv_calc_pack_handling_cost of 1 outer + 1 inner
    };
    const Case cases[] = {
        {"input pack without rates", false, false, 0, 0.2, 0.1, 0.1, 0.0, 0.0},
        {"recommended pack without a store cost", true, false, 0, 0.2, 0.1, 0.1, 0.1, 0.2},
        {"recommended pack, whole outers", true, true, 0, 0.2, 0.3, 0.3, 0.3, 0.6},
        {"recommended pack, broken packs", true, true, 1, 0.2, 0.3, 4 * (1 - 0.2) * 0.3, 0.3, 0.3 + 0.96},
        // A rate not given discounts nothing: the outer costs its inners, never twice that.
        {"broken packs, no discount given", true, true, 1, -1.0, 0.3, 4 * 0.3, 0.3, 0.3 + 1.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PackModel m;
        sku *a = m.add_sku("A");
        m.need(a, 2.0); /* one inner fits exactly: the what-if below is all handling */
        pack *p = m.add_pack("P", 4, {{a, 2}});
        if (!c.recommended) pack_set_source_flg(p, PACK_SOURCE_INPUT);
        pack_rec *root = request_add_pack_rec(m.r);
        pack_rec_delivery *prd = pack_rec_add_delivery(root, m.d);
        delivery_type *t = delivery_type_new(m.r, 1);
        request_add_delivery_type(m.r, t);
        delivery_type_add_delivery(t, m.d);
        delivery_type_add_pack_rec_delivery(t, prd);
        pack_rec_delivery_set_delivery_type(prd, t);
        prd->break_packs = c.break_packs;
        prd->outer_handle_dsct_rate = c.rate;
        pack_set_pack_rec_delivery(p, prd);
        if (c.store_cost) pack_rec_store_cost_set_inner_cost(pack_rec_delivery_add_cost(prd, m.s, 2), 0.3);

        Flags f;
        EXPECT_NEAR(add(m, p, 1, f) - m.sd->current_cost, c.whatif_add_one, 1e-12);
        store_order_out *o = store_deliv_add_store_order_out(m.sd, p, 1, 1, nullptr);
        EXPECT_NEAR(o->inner_handle_cost, c.order_inner, 1e-12);
        EXPECT_NEAR(o->outer_handle_cost, c.order_outer, 1e-12);
        store_order_out *orders[] = {o};
        EXPECT_NEAR(store_deliv_calc_pack_handling_cost(m.sd, orders, 1), c.handling_of_orders, 1e-12);
    }
}

TEST(StoreDelivery, PrePackEligibility)
{
    PackModel m;
    sku *a = m.add_sku("A");
    store_sku_delivery *x = m.need(a, 10.0);
    store_sku_deliv_set_optimal_qty(x, 8.0);
    pack *three = m.add_pack("THREE", 4, {{a, 3}});
    pack *two = m.add_pack("TWO", 4, {{a, 2}});
    EXPECT_EQ(store_deliv_check_pre_pack_eligibility(m.sd, three), 1); // nothing relevant yet
    store_deliv_add_relevant_sskud(m.sd, x);
    EXPECT_EQ(store_deliv_check_pre_pack_eligibility(m.sd, three), 0);
    EXPECT_EQ(store_deliv_check_pre_pack_eligibility(m.sd, two), 1);
    store_deliv_clear_relevant_arrays(m.sd);
    EXPECT_EQ(m.sd->relevant_sskuds_size, 0);
}

TEST(StoreDelivery, RegistrationAndDump)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *v = m.add_sku("V");
    sku_set_is_virtual_sku(v, 1);
    store_sku_delivery *x = m.need(a, 10.0);
    store_sku_delivery *y = m.need(v, 4.0);
    store_deliv_add_sku(m.sd, x);
    EXPECT_EQ(m.sd->actual_store_sku_delivs_size, 1);
    EXPECT_EQ(m.sd->virtual_store_sku_delivs_size, 1);
    EXPECT_EQ(store_deliv_get_sku(m.sd, v), y);
    EXPECT_EQ(store_deliv_get_style(m.sd, m.st), m.ssd);
    pack *p = m.add_pack("P", 4, {{a, 1}});
    store_pack_delivery *spd = store_deliv_add_pack_delivery(m.sd, p, m.d);
    store_pack_delivery *newer = store_deliv_add_pack_delivery(m.sd, p, m.d);
    store_deliv_remove_pack_delivery(m.sd, spd); // an old record leaves the newer one offered
    EXPECT_EQ(store_deliv_get_pack_delivery(m.sd, p, m.d), newer);
    store_deliv_remove_pack_delivery(m.sd, newer);
    EXPECT_EQ(store_deliv_get_pack_delivery(m.sd, p, m.d), nullptr);

    store_deliv_dump(m.sd);
    EXPECT_TRUE(m.host.logged("        STORE_DELIVERY: "));
    EXPECT_TRUE(m.host.logged("            STORE_DELIVERY: store_sku_delivs: (2)"));
    EXPECT_TRUE(m.host.logged("            STORE_DELIVERY: store_sku_delivs_by_sku: (2)"));
    EXPECT_TRUE(m.host.logged("                   SKU pointer: "));
}

TEST(StoreDelivery, SkuRecordsAreListedOnceAndFoundOnlyWhereListed)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    sku *v = m.add_sku("V");
    sku_set_is_virtual_sku(v, 1);
    store_sku_delivery *x = m.need(a, 10.0);
    store_sku_delivery *y = m.need(v, 4.0);
    /* B has a record at the store in this delivery that was never listed. */
    store_sku_delivery *unlisted = store_sku_add_delivery(store_add_sku(m.s, b), m.d);

    store_deliv_add_sku(m.sd, x); /* a second time */
    store_deliv_add_sku(m.sd, y);
    EXPECT_EQ(m.sd->actual_store_sku_delivs_size, 1);
    EXPECT_EQ(m.sd->virtual_store_sku_delivs_size, 1);

    struct Case {
        sku *k;
        store_sku_delivery *expected;
    } cases[] = {{a, x}, {v, y}, {b, nullptr}};
    for (const Case &c : cases) EXPECT_EQ(store_deliv_get_sku(m.sd, c.k), c.expected) << c.k->product->id;

    store_deliv_add_sku(m.sd, unlisted);
    EXPECT_EQ(store_deliv_get_sku(m.sd, b), unlisted);
    EXPECT_EQ(m.sd->actual_store_sku_delivs_size, 2);

    /* A record of another delivery listed here is found here, and only once. */
    delivery *later = request_add_delivery(m.r, 8, 128, 0);
    store_sku_delivery *other = store_sku_add_delivery(store_get_sku(m.s, b), later);
    store_deliv_add_sku(m.sd, other);
    store_deliv_add_sku(m.sd, other);
    EXPECT_EQ(m.sd->actual_store_sku_delivs_size, 3);
    EXPECT_EQ(store_deliv_get_sku(m.sd, a), x);
    EXPECT_EQ(store_deliv_get_sku(m.sd, b), unlisted); /* the first listed wins, as in the list */
}
