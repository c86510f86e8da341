/*
 * Tests the whole unit solve on a small fixed model of one style, four sizes and six stores under
 * two DCs. Each test builds the unit from SolveModel with whole_delivery_unit. The tests check
 * that the returned cost matches the unit's and the stores' costs, that DC orders are whole outers
 * equal to what their stores receive, that two identical models solve identically, and how prepack
 * preference works. The last test covers the one-walk rebuild of a DC's store lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dc_order_out.h"
#include "po_unit_fixture.h"
#include "purchase_order_workflow.h"
#include "store_local_search.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"

using zdl::test::UnitModel;
using zdl::test::store_inners;

namespace {

// One style of four sizes at six stores under two DCs, a prepack of the
// whole size run and a bulk pack per size.
struct SolveModel {
    UnitModel m;
    style *st = nullptr;
    std::vector<sku *> skus;
    std::vector<dc *> dcs;
    std::vector<store *> stores;
    pack *pre = nullptr;
    std::vector<pack *> bulk;

    // per_outer is passed as PRE's second argument. Stores alternate between DCs: S1, S3 and S5 go
    // to DC1; S2, S4 and S6 go to DC2.
    explicit SolveModel(int per_outer = 4)
    {
        st = m.add_style("ST");
        const char *sizes[] = {"S", "M", "L", "XL"};
        for (const char *z : sizes) skus.push_back(m.add_sku((std::string("ST_") + z).c_str(), st));
        dcs = {m.add_dc("DC1"), m.add_dc("DC2")};
        // Rows are stores S1 to S6 and columns are sizes S, M, L, XL; S4 needs only one M and one
        // L.
        const double needs[6][4] = {{2, 3, 3, 1}, {1, 2, 2, 1}, {4, 6, 5, 2}, {0, 1, 1, 0}, {2, 4, 4, 2}, {3, 3, 2, 1}};
        for (int i = 0; i < 6; ++i) {
            store *s = m.add_store(("S" + std::to_string(i + 1)).c_str());
            m.serve(s, dcs[i % 2]);
            for (int k = 0; k < 4; ++k) m.need(s, skus[k], needs[i][k]);
            stores.push_back(s);
        }
        // PRE holds 1 S, 2 M, 2 L and 1 XL, 6 units in all.
        pre = m.add_pack("PRE", per_outer, {{skus[0], 1}, {skus[1], 2}, {skus[2], 2}, {skus[3], 1}});
        for (int k = 0; k < 4; ++k)
            bulk.push_back(m.add_pack(("B_" + std::to_string(k)).c_str(), 6, {{skus[k], 1}}));
        for (store *s : stores)
            for (int32_t i = 0; i < m.r->packs_size; ++i) {
                pack *p = GET_ARRAY_LIST(m.r->packs, pack *, i);
                store_pack_delivery_set_costs(store_deliv_get_pack_delivery(m.sd_of(s), p, m.d), 0.6, 0.35);
            }
    }

    // Sums p's inners over the stores whose delivery is served by DC c.
    int store_sum(dc *c, pack *p)
    {
        int n = 0;
        for (store *s : stores)
            if (m.sd_of(s)->dc == c) n += store_inners(m, s, p);
        return n;
    }

    // Lists each store's inner count of each pack, store by store and then pack by pack, each
    // value followed by a comma. This serves as a fingerprint for comparing two solves.
    std::string orders()
    {
        std::string out;
        for (store *s : stores)
            for (int32_t i = 0; i < m.r->packs_size; ++i) {
                pack *p = GET_ARRAY_LIST(m.r->packs, pack *, i);
                out += std::to_string(store_inners(m, s, p)) + ",";
            }
        return out;
    }
};

}  // namespace

TEST(PurchaseOrderSolve, DcsBuyWholeOutersThatTheirStoresReceiveAndTheCostAddsUp)
{
    SolveModel t;
    optimization_unit *u = zdl::test::whole_delivery_unit(t.m);
    double cost = solve_po_opt_unit(u, 0, 0);
    EXPECT_DOUBLE_EQ(cost, u->current_cost);
    double sum = 0.0;
    for (store *s : t.stores) sum += t.m.sd_of(s)->current_cost;
    EXPECT_NEAR(cost, sum, 1e-6);
    int ordered = 0;
    for (dc *c : t.dcs)
        for (int32_t i = 0; i < t.m.r->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(t.m.r->packs, pack *, i);
            dc_order_out *oo = dc_deliv_get_dc_order_out(t.m.dcd_of(c), p);
            int stores = t.store_sum(c, p);
            // DC inners are outers times inners per outer plus loose inners. For example, 2 outers
            // of 4 with 0 loose gives 8, which must equal what its stores hold.
            int dc_inners = oo ? oo->num_outers * p->num_inners + oo->num_loose_inners : 0;
            EXPECT_EQ(dc_inners, stores) << dc_get_geo_id(c) << " " << pack_get_id(p);
            if (oo) EXPECT_EQ(oo->num_loose_inners, 0) << dc_get_geo_id(c) << " " << pack_get_id(p);
            ordered += stores;
        }
    // Requires something to be ordered, so an empty plan cannot pass the per-DC checks trivially.
    EXPECT_GT(ordered, 0);
    optimization_unit_delete(u);
}

TEST(PurchaseOrderSolve, SameModelSameOrders)
{
    SolveModel a;
    SolveModel b;
    optimization_unit *ua = zdl::test::whole_delivery_unit(a.m);
    optimization_unit *ub = zdl::test::whole_delivery_unit(b.m);
    double ca = solve_po_opt_unit(ua, 0, 0);
    double cb = solve_po_opt_unit(ub, 0, 0);
    // Two models built the same way must give the same orders and cost, so the solve depends on
    // nothing outside the model.
    EXPECT_EQ(a.orders(), b.orders());
    EXPECT_DOUBLE_EQ(ca, cb);
    optimization_unit_delete(ua);
    optimization_unit_delete(ub);
}

TEST(PurchaseOrderSolve, PrepackPreferenceExchangesExactlyAndLeavesWholeOuters)
{
    // One inner per PRE outer, with the eligibility check turned on.
    SolveModel t(1);
    t.m.d->eligibility_check_flg = 1;
    optimization_unit *u = zdl::test::whole_delivery_unit(t.m);
    solve_po_opt_unit(u, 0, 0);
    double sum = 0.0;
    for (store *s : t.stores) sum += t.m.sd_of(s)->current_cost;
    EXPECT_NEAR(u->current_cost, sum, 1e-6);
    for (dc *c : t.dcs)
        for (int32_t i = 0; i < t.m.r->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(t.m.r->packs, pack *, i);
            dc_order_out *oo = dc_deliv_get_dc_order_out(t.m.dcd_of(c), p);
            if (!oo) continue;
            EXPECT_EQ(oo->num_loose_inners, 0) << dc_get_geo_id(c) << " " << pack_get_id(p);
            EXPECT_EQ(oo->num_outers * p->num_inners, t.store_sum(c, p)) << dc_get_geo_id(c) << " " << pack_get_id(p);
        }
    // No store holds a whole prepack's worth in bulk any more.
    for (store *s : t.stores) {
        bool all = true;
        for (int k = 0; k < 4; ++k)
            all = all && store_inners(t.m, s, t.bulk[k]) >= pack_get_qty_by_sku(t.pre, t.skus[k]);
        EXPECT_FALSE(all) << store_get_geo_id(s);
    }
    optimization_unit_delete(u);
}

// The store loop's one-walk rebuild gives each store of the DC the unit's
// records of that store, in unit order, whatever its lists held before,
// and leaves the stores of the other DC as they were.
TEST(PurchaseOrderSolve, OneWalkRebuildListsEachStoresOwnRecordsInUnitOrder)
{
    SolveModel sm;
    optimization_unit *u = zdl::test::whole_delivery_unit(sm.m);
    // stores[1] is S2, served by DCs[1] since 1 % 2 = 1. Together with the loop below it receives
    // the first record twice, and the final check expects both entries to remain.
    store_delivery *other = sm.m.sd_of(sm.stores[1]);  // served by the second DC
    store_deliv_add_relevant_sskud(other, GET_ARRAY_LIST(u->store_sku_deliveries, store_sku_delivery *, 0));
    for (store *s : sm.stores)  // stale entries from an earlier solve
        store_deliv_add_relevant_sskud(sm.m.sd_of(s), GET_ARRAY_LIST(u->store_sku_deliveries, store_sku_delivery *, 0));
    dc_delivery *dcd = sm.m.dcd_of(sm.dcs[0]);
    ASSERT_EQ(po_rebuild_relevant_lists(u, dcd), 1);
    for (store *s : sm.stores) {
        store_delivery *sd = sm.m.sd_of(s);
        // Only stores of DC1 are compared.
        if (sd->dc != sm.dcs[0]) continue;
        std::vector<void *> want_skus, got_skus, want_styles, got_styles;
        // The expected lists come from scanning the unit's own lists in order and keeping the
        // records of this store.
        for (int32_t i = 0; i < u->store_sku_deliveries_size; ++i) {
            store_sku_delivery *k = GET_ARRAY_LIST(u->store_sku_deliveries, store_sku_delivery *, i);
            if (k->store == s) want_skus.push_back(k);
        }
        for (int32_t i = 0; i < u->store_style_deliveries_size; ++i) {
            store_style_delivery *x = GET_ARRAY_LIST(u->store_style_deliveries, store_style_delivery *, i);
            if (x->store == s) want_styles.push_back(x);
        }
        for (int32_t i = 0; i < sd->relevant_sskuds_size; ++i) got_skus.push_back(GET_ARRAY_LIST(sd->relevant_sskuds, void *, i));
        for (int32_t i = 0; i < sd->relevant_ssds_size; ++i) got_styles.push_back(GET_ARRAY_LIST(sd->relevant_ssds, void *, i));
        EXPECT_EQ(got_skus, want_skus) << store_get_geo_id(s);
        EXPECT_EQ(got_styles, want_styles) << store_get_geo_id(s);
        // Each store has four SKU records, one per size.
        EXPECT_EQ(want_skus.size(), 4u);
    }
    EXPECT_EQ(other->relevant_sskuds_size, 2);  // not a store of this DC: untouched
}
