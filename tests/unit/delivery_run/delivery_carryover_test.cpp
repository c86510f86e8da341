// Carry-over between deliveries: the mismatch handed to the next delivery
// that plans the SKU, and the store and total order limits moved by what
// this delivery ordered.
#include <gtest/gtest.h>

#include "sku_delivery.h"
#include "store_delivery_fixture.h"
#include "style_delivery.h"
#include "workflow_steps.h"

namespace zdl::test {
namespace {

// Two (or three) deliveries, one store, one style with one SKU. The first
// delivery orders `ordered` units of the SKU through a one-inner pack.
struct CarryModel : PackModel {
    sku *k = nullptr;
    pack *p = nullptr;
    store_sku_delivery *first = nullptr;

    CarryModel() : PackModel()
    {
        k = add_sku("SKU1");
        p = add_pack("P1", 1, {{k, 1}});
        first = need(k, 10.0);
        ssd->requested = 1;
    }

    // The SKU and style at the store in a later delivery.
    store_sku_delivery *later(delivery *n, double need_qty, int requested = 1)
    {
        store_delivery *nsd = store_add_delivery(s, n);
        store_style_delivery *nssd = store_style_add_delivery(store_get_style(s, st), n);
        store_deliv_add_style(nsd, nssd);
        nssd->requested = requested;
        store_sku_delivery *x = store_sku_add_delivery(store_get_sku(s, k), n);
        store_sku_deliv_set_need(x, need_qty);
        x->store_style_delivery = nssd;
        ADD_ARRAY_LIST(nsd->store_sku_delivs, x);
        return x;
    }

    void order(int units) { store_deliv_add_store_order_out(sd, p, 0, units, nullptr); }
};

TEST(UpdateSkuMismatch, HandsMismatchToNextDeliveryAndCorrectsNeedByRequestType)
{
    struct Case {
        int req_type, correct, algo, run_opt, run_rec;
        double want_mismatch, want_need;
    } cases[] = {
        {REQ_OPT, 1, 0, 1, 0, 2.0, 8.0},   // 12 ordered against 10: next need lowered by 2
        {REQ_OPT, 0, 0, 1, 0, 2.0, 10.0},  // switch off: only the mismatch
        {REQ_LDO, 1, 0, 1, 0, 2.0, 10.0},  // profile apply uses it later
        {REQ_RECO, 1, 0, 1, 1, 2.0, 8.0},
        {REQ_REC, 1, 1, 0, 1, 2.0, 8.0},   // REC solved by the MILP
        {REQ_REC, 1, 3, 1, 1, 2.0, 10.0},  // REC with algo 3 does not correct
        {REQ_REC, 1, 0, 0, 1, 0.0, 10.0},  // heuristic REC: no branch at all
    };
    for (const Case &c : cases) {
        CarryModel m;
        m.host.run([&] {
            m.r->req_type = c.req_type;
            m.o->correct_opt_mismatch = c.correct;
            m.o->run_opt = c.run_opt;
            m.o->run_rec = c.run_rec;
            delivery *d2 = request_add_delivery(m.r, 8, 200, 0);
            store_sku_delivery *next = m.later(d2, 10.0);
            m.order(12);
            m.first->optimal_qty = 0.0;  // only the carry-over's own write counts
            update_sku_mismatch(m.r, m.d, c.algo);
            EXPECT_DOUBLE_EQ(next->mismatch, c.want_mismatch) << c.req_type << " algo " << c.algo;
            EXPECT_DOUBLE_EQ(next->need, c.want_need) << c.req_type << " algo " << c.algo;
            EXPECT_DOUBLE_EQ(m.first->optimal_qty, c.want_mismatch == 0.0 ? 0.0 : 12.0);
        });
    }
}

TEST(UpdateSkuMismatch, SkipsUnrequestedLaterDeliveryAndLastDeliveryOnlySetsOptimal)
{
    CarryModel m;
    m.host.run([&] {
        m.r->req_type = REQ_OPT;
        m.o->correct_opt_mismatch = 1;
        delivery *d2 = request_add_delivery(m.r, 8, 200, 0);
        delivery *d3 = request_add_delivery(m.r, 9, 300, 0);
        store_sku_delivery *skipped = m.later(d2, 10.0, 0);
        store_sku_delivery *third = m.later(d3, 5.0);
        m.order(7);
        update_sku_mismatch(m.r, m.d, 0);
        EXPECT_DOUBLE_EQ(skipped->mismatch, 0.0);
        EXPECT_DOUBLE_EQ(skipped->need, 10.0);
        EXPECT_DOUBLE_EQ(third->mismatch, -3.0);
        EXPECT_DOUBLE_EQ(third->need, 8.0);
    });

    CarryModel one;  // a single delivery: optimal_qty is still set
    one.host.run([&] {
        one.r->req_type = REQ_OPT;
        one.order(4);
        one.first->optimal_qty = 0.0;
        update_sku_mismatch(one.r, one.d, 0);
        EXPECT_DOUBLE_EQ(one.first->optimal_qty, 4.0);
    });
}

TEST(UpdateSkuMismatch, LookupAndApplyCarriesPositiveNeedOfStoredStyles)
{
    struct Case {
        int stored;
        double need, want_optimal, want_mismatch;
    } cases[] = {{1, 6.0, 6.0, 0.0}, {1, -2.0, 0.0, 2.0}, {0, -2.0, 0.0, 0.0}};
    for (const Case &c : cases) {
        CarryModel m;
        m.host.run([&] {
            m.r->req_type = REQ_LKD;
            m.o->run_opt = 0;
            style_set_stored_flg(m.st, c.stored);
            m.first->need = c.need;
            delivery *d2 = request_add_delivery(m.r, 8, 200, 0);
            store_sku_delivery *next = m.later(d2, 3.0, 0);  // requested or not, it is carried
            update_sku_mismatch(m.r, m.d, 0);
            EXPECT_DOUBLE_EQ(m.first->optimal_qty, c.want_optimal);
            EXPECT_DOUBLE_EQ(next->mismatch, c.want_mismatch);
            EXPECT_DOUBLE_EQ(next->need, 3.0);
        });
    }
}

TEST(AdjustStoreOrderMinMax, MovesNextLimitsByWhatWasOrdered)
{
    struct Case {
        int correct, with_third;
        int min1, max1, ordered, min2, max2;
        int want_min, want_max;
    } cases[] = {
        {1, 0, 10, 30, 14, 20, 25, 16, 41},   // min(max(0,10+20-14),20), max(max(0,30+25-14),25)
        {1, 0, 10, 30, 40, 20, 25, 0, 25},    // ordered beyond both: min to 0, max kept
        {1, 0, 10, 30, 4, 20, 25, 20, 51},    // ordered below the minimum: the next one is never raised
        {1, 0, 10, -1, 14, 20, 25, 16, 25},   // no max here: next max untouched
        {1, 0, -1, 30, 5, -1, 25, -1, 50},    // next without a minimum keeps -1
        {1, 0, -1, 30, 5, 20, 25, 15, 50},    // no minimum here counts as 0
        {0, 0, 10, 30, 14, 20, 25, 20, 25},   // CORRECT_OPT_MISMATCH 0: nothing moves
        {1, 1, 10, 30, 14, 20, 25, 16, 41},   // an unlimited middle delivery is skipped
    };
    for (const Case &c : cases) {
        CarryModel m;
        m.host.run([&] {
            m.o->correct_opt_mismatch = c.correct;
            store_style_delivery_set_minmax(m.ssd, c.min1, c.max1);
            store_style_delivery_set_minmax_adj_mismatch(m.ssd, c.min1, c.max1);
            if (c.with_third) {
                delivery *mid = request_add_delivery(m.r, 8, 200, 0);
                store_style_delivery *none = m.later(mid, 1.0)->store_style_delivery;
                store_style_delivery_set_minmax(none, -1, -1);
                store_style_delivery_set_minmax_adj_mismatch(none, -1, -1);
            }
            delivery *d2 = request_add_delivery(m.r, 9, 300, 0);
            store_style_delivery *next = m.later(d2, 1.0)->store_style_delivery;
            store_style_delivery_set_minmax(next, c.min2, c.max2);
            store_style_delivery_set_minmax_adj_mismatch(next, c.min2, c.max2);
            m.order(c.ordered);
            adjust_store_order_min_max_for_mismatch(m.r, m.d);
            EXPECT_EQ(next->order_min, c.want_min) << c.min1 << "/" << c.ordered;
            EXPECT_EQ(next->order_max, c.want_max) << c.max1 << "/" << c.ordered;
            EXPECT_EQ(next->order_min_adj_mismatch, c.want_min);
            EXPECT_EQ(next->order_max_adj_mismatch, c.want_max);
        });
    }
}

TEST(AdjustTotalOrderMinMax, SwitchesChooseWhichBoundMoves)
{
    struct Case {
        int adj_min, adj_max;
        int want_style_min, want_style_max, want_sku_min, want_sku_max;
    } cases[] = {
        {1, 1, 16, 41, 16, 41},
        {1, 0, 16, 25, 16, 25},  // the totals' maxima stay
        {0, 1, 20, 41, 20, 41},
        {0, 0, 20, 25, 20, 25},
    };
    for (const Case &c : cases) {
        CarryModel m;
        m.host.run([&] {
            m.o->correct_opt_mismatch = 1;
            m.o->adjust_order_qty_min = c.adj_min;
            m.o->adjust_order_qty_max = c.adj_max;
            delivery *d2 = request_add_delivery(m.r, 8, 200, 0);
            m.later(d2, 1.0);
            style_delivery *s1 = style_add_delivery(m.st, m.d), *s2 = style_add_delivery(m.st, d2);
            sku_delivery *k1 = sku_add_delivery(m.k, m.d), *k2 = sku_add_delivery(m.k, d2);
            for (auto [a, b] : {std::pair{s1, 10}, std::pair{s2, 20}}) {
                a->order_min = a->order_min_adj_mismatch = b;
                a->order_max = a->order_max_adj_mismatch = b == 10 ? 30 : 25;
            }
            for (auto [a, b] : {std::pair{k1, 10}, std::pair{k2, 20}}) {
                a->order_min = a->order_min_adj_mismatch = b;
                a->order_max = a->order_max_adj_mismatch = b == 10 ? 30 : 25;
            }
            m.order(14);
            adjust_total_order_min_max_for_mismatch(m.r, m.d);
            EXPECT_EQ(s2->order_min, c.want_style_min);
            EXPECT_EQ(s2->order_max, c.want_style_max);
            EXPECT_EQ(k2->order_min, c.want_sku_min);
            EXPECT_EQ(k2->order_max, c.want_sku_max);
        });
    }
}

TEST(AdjustOrderMinMax, SingleDeliveryWritesNoLine)
{
    CarryModel m;
    m.host.run([&] {
        trace = 1;
        m.o->correct_opt_mismatch = 1;
        m.o->adjust_order_qty_min = 1;
        adjust_store_order_min_max_for_mismatch(m.r, m.d);
        adjust_total_order_min_max_for_mismatch(m.r, m.d);
        trace = 0;
    });
    EXPECT_FALSE(m.host.logged("Adjusting"));
}

}  // namespace
}  // namespace zdl::test
