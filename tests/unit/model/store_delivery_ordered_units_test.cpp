#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "store_delivery.h"
#include "store_order_out.h"
#include "store_test_model.h"

using zdl::test::StoreModel;

namespace {

/* A store with two styles: A and B of the first, C of the second, and
 * three packs, one of them holding both styles, so that one order moves
 * the ordered units of two styles at once. */
struct TwoStyleModel : StoreModel {
    store_delivery *sd = nullptr;
    style *st2 = nullptr;
    store_style_delivery *ssd1 = nullptr;
    store_style_delivery *ssd2 = nullptr;
    pack *packs[3] = {};

    TwoStyleModel()
    {
        sd = store_add_delivery(s, d);
        st2 = style_new(r);
        style_set_product(st2, product_new(r, "STY2", 12, 2));
        ssd1 = store_style_add_delivery(store_add_style(s, st), d);
        ssd2 = store_style_add_delivery(store_add_style(s, st2), d);
        store_deliv_add_style(sd, ssd1);
        store_deliv_add_style(sd, ssd2);
        sku *a = make_sku("A");
        sku *b = make_sku("B");
        sku *c = make_sku("C");
        sku_set_style(c, st2);
        struct {
            sku *k;
            store_style_delivery *ssd;
            double need;
        } skus[] = {{a, ssd1, 10}, {b, ssd1, 6}, {c, ssd2, 8}};
        for (auto &e : skus) {
            store_sku_delivery *x = sskud(e.k, e.need);
            x->store_style_delivery = e.ssd;
            store_sku_deliv_set_penalty(x, 3.0, 2.0);
            store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
            ADD_HASH_MAP(sd->store_sku_delivs_by_sku, x->sku, x);
            store_sku_deliv_update_current_mismatch(x, 0);
            sd->current_mismatch_cost += x->current_mismatch_cost;
        }
        sd->current_cost = sd->current_mismatch_cost;
        packs[0] = make_pack("P1", 3, {{a, 2}, {b, 1}});
        packs[1] = make_pack("P2", 2, {{c, 1}, {a, 1}});
        packs[2] = make_pack("P3", 1, {{c, 3}});
    }
};

/* Units of the style in all the store's orders, counted order by order. */
int walked_units(store_delivery *sd, style *st)
{
    int total = 0;
    for (int i = 0; i < sd->store_orders_out_size; ++i)
        total += store_order_out_get_qty_by_style(GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i), st);
    return total;
}

}  // namespace

/* The style units each store-style delivery keeps in the order updates are
 * what a walk of all the store's orders counts, whatever sequence of sets,
 * additions, broken outers and removed packs led there. */
TEST(StoreDeliveryOrderedUnits, RunningCountMatchesTheOrdersAfterRandomUpdates)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        TwoStyleModel m;
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int step = 0; step < 200; ++step) {
            pack *p = m.packs[pick(0, 2)];
            int op = pick(0, 9);
            int held = store_order_out_get_num_inners(store_deliv_get_store_order_out(m.sd, p));
            if (op < 5) {
                int outers = pick(0, 3);
                /* With outers, a negative inner count breaks one outer. */
                int inners = outers > 0 ? pick(-1, 7) : pick(0, 7);
                store_deliv_set_pack_qty(m.sd, p, outers, inners, nullptr);
            } else if (op < 9) {
                store_deliv_add_pack_qty(m.sd, p, pick(0, 1), pick(-held, 5), nullptr);
            } else {
                store_deliv_unlink_pack(m.sd, p);
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            for (auto [ssd, of] : {std::pair{m.ssd1, m.st}, std::pair{m.ssd2, m.st2}}) {
                int walked = walked_units(m.sd, of);
                ASSERT_EQ(ssd->ordered_qty, walked);
                ASSERT_EQ(store_deliv_get_style_order_qty(m.sd, of), walked);
                ASSERT_EQ(store_style_deliv_get_order_qty(ssd, m.sd), walked);
            }
            ASSERT_EQ(terminate_flg, 0);
        }
    }
}

/* The what-if judges a style's limits by the units already ordered: 2
 * inners of P2 hold 2 units of the second style, so one more inner reaches
 * a minimum of 3, and one fewer stays below it. */
TEST(StoreDeliveryOrderedUnits, WhatIfJudgesStyleLimitsByTheOrderedUnits)
{
    TwoStyleModel m;
    store_deliv_set_pack_qty(m.sd, m.packs[1], 0, 2, nullptr);
    store_deliv_set_pack_qty(m.sd, m.packs[0], 1, 0, nullptr); /* units of the first style only */
    store_style_delivery_set_minmax(m.ssd2, 3, -1);
    store_style_delivery *ssds[] = {m.ssd1, m.ssd2};
    struct Case {
        int delta, want_created, want_corrected;
    } cases[] = {{1, 0, 3}, {-1, 1, 0}};
    for (const Case &c : cases) {
        int created = -1, corrected = -1, type_created = -1, type_corrected = -1;
        store_deliv_whatif_cost_add(m.sd, m.packs[1], c.delta, nullptr, 0, ssds, 2, nullptr, 0, &created,
                                    &type_created, &corrected, &type_corrected, 1, nullptr, nullptr, nullptr,
                                    nullptr);
        EXPECT_EQ(created, c.want_created) << c.delta;
        EXPECT_EQ(corrected, c.want_corrected) << c.delta;
    }
}

/* The ordered units of every SKU at once, from one walk of the orders, are
 * what a walk of all orders per SKU counts, after the same random updates. */
TEST(StoreDeliveryOrderedUnits, AllSkusAtOnceMatchTheWalkPerSku)
{
    for (unsigned seed = 1; seed <= 10; ++seed) {
        TwoStyleModel m;
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, m.sd->store_sku_delivs_by_sku);
        while (it.has_next) ADD_ARRAY_LIST(m.sd->store_sku_delivs, it.next(&it)->value);
        ASSERT_EQ(m.sd->store_sku_delivs_size, 3);
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int step = 0; step < 100; ++step) {
            pack *p = m.packs[pick(0, 2)];
            int held = store_order_out_get_num_inners(store_deliv_get_store_order_out(m.sd, p));
            if (pick(0, 1) == 0)
                store_deliv_set_pack_qty(m.sd, p, pick(0, 3), pick(0, 7), nullptr);
            else
                store_deliv_add_pack_qty(m.sd, p, 0, pick(-held, 5), nullptr);
            int qtys[3] = {-1, -1, -1};
            store_deliv_get_sku_order_qtys(m.sd, qtys);
            for (int k = 0; k < 3; ++k) {
                store_sku_delivery *x = GET_ARRAY_LIST(m.sd->store_sku_delivs, store_sku_delivery *, k);
                ASSERT_EQ(qtys[k], store_sku_deliv_get_order_qty(x, m.sd)) << "seed " << seed << " step " << step;
            }
        }
    }
}
