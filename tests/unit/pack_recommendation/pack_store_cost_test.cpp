// Costing a pack set at a cluster store delivery by store delivery: the
// penalties for SKUs no pack supplies and for broken limits, the cache per
// store delivery and pack set, the inners counted per pack, and what a
// costing leaves behind at the store.
#include <gtest/gtest.h>

#include <cmath>

#include "cluster_costing_fixture.h"
#include "pack_store_cost.h"
#include "store_local_search.h"
#include "store_order_out.h"

using zdl::test::CostingModel;
using zdl::test::PackList;

namespace {

// One store needing one each of A, B, C and 100 of D; pack P holds A, B and
// C once per inner, so D can never be supplied and stays 100 short (the
// store's cost is 100 at any sensible order of P).
struct FourSkuStore : CostingModel {
    store *s1 = nullptr;
    sku *a = nullptr, *b = nullptr, *c = nullptr, *dd = nullptr;
    store_sku_delivery *need_d = nullptr;
    pack *p = nullptr;
    FourSkuStore()
    {
        s1 = add_served_store("S1");
        a = add_sku("A", st);
        b = add_sku("B", st);
        c = add_sku("C", st);
        dd = add_sku("D", st);
        relevant_need(s1, a, 1);
        relevant_need(s1, b, 1);
        relevant_need(s1, c, 1);
        need_d = relevant_need(s1, dd, 100);
        p = free_pack("P", 1, {{a, 1}, {b, 1}, {c, 1}});
    }
};

pack_store_cost *only_record(cluster *c, store_delivery *sd)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(c->pack_store_costs, sd));
    if (!list || list->items_size != 1) return nullptr;
    return GET_ARRAY_LIST(list->items, pack_store_cost *, 0);
}

}  // namespace

// The worked cases: a quarter of the SKUs missing raises a cost of 100 to
// 125; when the missing SKU carries a delivery-wide minimum and the search
// saw no broken limit, the cost is 100 x 1.5 x 3 and the record says so.
TEST(PackStoreCost, MissingSkusAndUnsuppliedMinimums)
{
    struct Case {
        bool style_listed;  // the store's style is searched (status steps to 1)
        int d_sku_min;      // D's minimum over the delivery
        double cost;
        int status;
    } cases[] = {
        {true, -1, 125.0, 1},
        {false, 5, 450.0, PACK_STORE_COST_UNSUPPLIED_MIN},
        {true, 5, 150.0, 1},  // a positive status is left as it is
        {false, -1, 125.0, 0},
    };
    for (const Case &k : cases) {
        FourSkuStore m;
        if (k.style_listed) m.list_style(m.s1);
        if (k.d_sku_min > 0) m.sku_limit(m.dd, k.d_sku_min, -1);
        cluster *cl = m.cluster_of({m.s1});
        PackList packs(m.r->pool, {m.p});
        double unsat = -1.0;
        EXPECT_DOUBLE_EQ(cluster_eval_cost_for_packs(cl, packs.get(), m.d, &unsat), k.cost) << k.d_sku_min;
        EXPECT_DOUBLE_EQ(unsat, 100.0);
        pack_store_cost *rec = only_record(cl, m.sd_of(m.s1));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->status, k.status);
        EXPECT_DOUBLE_EQ(rec->cost, k.cost);
        EXPECT_DOUBLE_EQ(rec->unsat_need, 100.0);
    }
}

// Limits the search leaves broken weigh by (1 - status): a SKU minimum the
// store cannot reach (status -2) triples the cost.
TEST(PackStoreCost, BrokenLimitsWeighByStatus)
{
    FourSkuStore m;
    // A's store minimum of 5 against a need of 1; D is supplied by Q.
    store_sku_deliv_set_order_min(static_cast<store_sku_delivery *>(GET_HASH_MAP(m.sd_of(m.s1)->store_sku_delivs_by_sku, m.a)), 5);
    pack *q = m.free_pack("Q", 1, {{m.dd, 1}});
    cluster *cl = m.cluster_of({m.s1});
    PackList packs(m.r->pool, {m.p, q});

    double cost = cluster_eval_cost_for_packs(cl, packs.get(), m.d, nullptr);
    pack_store_cost *rec = only_record(cl, m.sd_of(m.s1));
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->status, -2);

    // The same search again, by hand, gives the unweighted cost.
    store_delivery *sd = m.sd_of(m.s1);
    int status = 0;
    pack *offered[2] = {m.p, q};
    sd->current_cost = 0.0;
    sd->current_mismatch_cost = 0.0;
    double plain = solve_po_local_search(nullptr, sd, 1, static_cast<store_style_delivery **>(sd->relevant_ssds),
                                         sd->relevant_ssds_size, static_cast<store_sku_delivery **>(sd->relevant_sskuds),
                                         sd->relevant_sskuds_size, offered, 2, &status, 0);
    EXPECT_EQ(status, rec->status);
    EXPECT_GT(plain, 0.0);
    EXPECT_DOUBLE_EQ(cost, plain * 3);
}

// A pack set is searched once per store delivery: later costings of the
// same packs, in any order, read the cache even when the store has changed,
// and still count the inners of the cached search.
TEST(PackStoreCost, SecondCostingReadsTheCache)
{
    FourSkuStore m;
    m.list_style(m.s1);
    pack *q = m.free_pack("Q", 1, {{m.dd, 1}});
    cluster *cl = m.cluster_of({m.s1});
    PackList pq(m.r->pool, {m.p, q});
    PackList qp(m.r->pool, {q, m.p});
    PackList only_p(m.r->pool, {m.p});

    double u1 = 0.0, u2 = 0.0;
    double first = cluster_eval_cost_for_packs(cl, pq.get(), m.d, &u1);
    int p_inners = cluster_get_pack_order_qty(cl, m.p);
    int q_inners = cluster_get_pack_order_qty(cl, q);
    EXPECT_GT(p_inners, 0);
    EXPECT_EQ(q_inners, 100);

    m.need_d->need = 40;  // a new search would now give another cost
    EXPECT_DOUBLE_EQ(cluster_eval_cost_for_packs(cl, qp.get(), m.d, &u2), first);
    EXPECT_DOUBLE_EQ(u2, u1);
    EXPECT_EQ(cluster_get_pack_order_qty(cl, m.p), 2 * p_inners);
    EXPECT_EQ(cluster_get_pack_order_qty(cl, q), 2 * q_inners);

    // A different set is a search of its own.
    cluster_clear_pack_quantities(cl);
    EXPECT_EQ(cluster_get_pack_order_qty(cl, q), 0);
    cluster_eval_cost_for_packs(cl, only_p.get(), m.d, nullptr);
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(cl->pack_store_costs, m.sd_of(m.s1)));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items_size, 2);
    EXPECT_EQ(cluster_get_pack_order_qty(cl, q), 0);
}

// The cache moves with its store deliveries when a cluster absorbs another
// and outlives the absorbed cluster.
TEST(PackStoreCost, CacheSurvivesAMerge)
{
    FourSkuStore m;
    store *s2 = m.add_served_store("S2");
    store_sku_delivery *need_a2 = m.relevant_need(s2, m.a, 2);
    store_pack_delivery_set_costs(store_deliv_add_pack_delivery(m.sd_of(s2), m.p, m.d), 0.0, 0.0);
    cluster *c1 = m.cluster_of({m.s1});
    cluster *c2 = m.cluster_of({s2});
    PackList packs(m.r->pool, {m.p});
    double alone = cluster_eval_cost_for_packs(c1, packs.get(), m.d, nullptr);
    double other = cluster_eval_cost_for_packs(c2, packs.get(), m.d, nullptr);

    need_a2->need = 30;  // a new search at S2 would cost more
    cluster_absorb(c1, c2);
    pack_rec_heuristic_remove_cluster(m.h, c2);
    cluster_delete(c2);
    EXPECT_DOUBLE_EQ(cluster_eval_cost_for_packs(c1, packs.get(), m.d, nullptr), alone + other);
}

// The store delivery is left as it was found: no orders, no quantities,
// its relevant lists untouched.
TEST(PackStoreCost, CostingLeavesNoOrders)
{
    FourSkuStore m;
    m.list_style(m.s1);
    pack *q = m.free_pack("Q", 1, {{m.dd, 1}});
    cluster *cl = m.cluster_of({m.s1});
    PackList packs(m.r->pool, {m.p, q});
    cluster_eval_cost_for_packs(cl, packs.get(), m.d, nullptr);

    store_delivery *sd = m.sd_of(m.s1);
    EXPECT_EQ(sd->store_orders_out_size, 0);
    EXPECT_EQ(sd->store_orders_out_by_pack_size, 0);
    EXPECT_EQ(sd->relevant_orders_out_size, 0);
    EXPECT_EQ(sd->relevant_sskuds_size, 4);
    EXPECT_EQ(sd->relevant_ssds_size, 1);
    for (int32_t i = 0; i < sd->relevant_sskuds_size; ++i) {
        store_sku_delivery *e = GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, i);
        EXPECT_EQ(e->optimal_qty, 0.0);
        EXPECT_EQ(e->current_mismatch_cost, 0.0);
    }
    EXPECT_EQ(GET_ARRAY_LIST(sd->relevant_ssds, store_style_delivery *, 0)->ordered_qty, 0);
}

// Edges: nothing to cost, nothing in the delivery, nothing relevant.
TEST(PackStoreCost, EmptyInputs)
{
    FourSkuStore m;
    store *bare = m.add_served_store("S2");  // no relevant SKU at all
    cluster *cl = m.cluster_of({m.s1});
    PackList none(m.r->pool);
    PackList packs(m.r->pool, {m.p});

    double unsat = 7.0;
    EXPECT_DOUBLE_EQ(cluster_eval_cost_for_packs(cl, none.get(), m.d, &unsat), -1.0);
    EXPECT_DOUBLE_EQ(unsat, 7.0);

    delivery *other = request_add_delivery(m.r, 8, 101, 0);
    EXPECT_DOUBLE_EQ(cluster_eval_cost_for_packs(cl, packs.get(), other, &unsat), 0.0);
    EXPECT_DOUBLE_EQ(unsat, 0.0);

    // Without relevant SKUs the share of missing ones is taken as none,
    // not as 0/0.
    cluster *empty = m.cluster_of({bare});
    double cost = cluster_eval_cost_for_packs(empty, packs.get(), m.d, &unsat);
    EXPECT_FALSE(std::isnan(cost));
    EXPECT_DOUBLE_EQ(cost, 0.0);
    pack_store_cost *rec = only_record(empty, m.sd_of(bare));
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(std::isnan(rec->cost));
}

// A pack leaving the run takes every cached set holding it along; a store
// delivery left with none loses its entry.
TEST(PackStoreCost, RemovingAPackDropsItsCachedSets)
{
    FourSkuStore m;
    store *s2 = m.add_served_store("S2");
    m.relevant_need(s2, m.a, 2);
    pack *q = m.free_pack("Q", 1, {{m.dd, 1}});
    cluster *cl = m.cluster_of({m.s1, s2});
    PackList p(m.r->pool, {m.p}), pq(m.r->pool, {m.p, q}), qq(m.r->pool, {q});
    cluster_eval_cost_for_packs(cl, p.get(), m.d, nullptr);
    cluster_eval_cost_for_packs(cl, pq.get(), m.d, nullptr);
    cluster_eval_cost_for_packs(m.cluster_of({m.s1}), qq.get(), m.d, nullptr);  // another cluster's cache
    ASSERT_EQ(cl->pack_store_costs_size, 2);

    cluster_remove_pack_store_costs(cl, q);
    EXPECT_NE(cluster_get_pack_store_cost(cl, m.sd_of(m.s1), p.get()), nullptr);
    EXPECT_EQ(cluster_get_pack_store_cost(cl, m.sd_of(m.s1), pq.get()), nullptr);

    cluster_remove_pack_store_costs(cl, m.p);
    EXPECT_EQ(cl->pack_store_costs_size, 0);
    EXPECT_EQ(GET_HASH_MAP(cl->pack_store_costs, m.sd_of(s2)), nullptr);
}
