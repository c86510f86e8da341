/*
 * Tests the purchase-order heuristic's bulk-pack steps. solve_po_adjust_bulk and
 * solve_po_adjust_bulk_2 fill what a store's SKUs lack with whole bulk inners and can price that
 * fill. prefer_bulk_over_pre_packs replaces an over-serving prepack with bulk inners.
 * prefer_pre_over_bulk_packs makes the reverse exchange and then rounds each DC's order to whole
 * outers. Every case builds its own PackModel or UnitModel, so no state carries from one case to
 * the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "array_list.h"
#include "bulk_pack_adjust.h"
#include "dc_order_out.h"
#include "po_unit_fixture.h"
#include "store_pack_delivery.h"
#include "vendor.h"
#include "store_delivery_fixture.h"
#include "store_local_search.h"

using zdl::test::PackModel;

namespace {

// Reads the first n counts in the order of the packs passed to the solver, then deletes the fill,
// so the fill must not be touched after this call.
std::vector<int64_t> fill_counts(array_list *fill, int n)
{
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(bulk_fill_get(fill, i));
    bulk_fill_delete(fill);
    return out;
}

// Gives the store delivery's cost for the k SKU deliveries as po_get_cost computes it, with each
// trailing factor at 1.0.
double price_start(PackModel &m, store_sku_delivery **k, int n)
{
    return po_get_cost(m.sd, k, n, nullptr, nullptr, 1.0, 1.0, 1.0);
}

}  // namespace

TEST(BulkFill, FillsWhatTheCurrentOrderLacksInWholeInners)
{
    // The SKU needs 10 and optimal_qty already covers 4, so 6 units are lacking and only whole
    // inners fit: 6/2 = 3, 6/1 = 6, 6/4 = 1.5 gives 1, and 6/7 gives 0.
    struct Case {
        int units_per_inner;
        int64_t inners;
    } cases[] = {{2, 3}, {1, 6}, {4, 1}, {7, 0}};
    for (const Case &c : cases) {
        PackModel m;
        sku *a = m.add_sku("A");
        store_sku_delivery *k = m.need(a, 10.0);
        k->optimal_qty = 4.0;
        pack *bulk = m.add_pack("B", 1, {{a, c.units_per_inner}});
        m.offer(bulk, 0.0, 0.0);
        pack *packs[] = {bulk};
        EXPECT_EQ(fill_counts(solve_po_adjust_bulk(m.sd, nullptr, 0, &k, 1, packs, 1, nullptr), 1),
                  std::vector<int64_t>{c.inners})
            << c.units_per_inner;
    }
}

TEST(BulkFill, WholeUnitsOfTheNeedDifferBetweenTheTwoFills)
{
    // The first fill drops the fraction (7.51 gives 7, 2.6 gives 2). The second rounds to the
    // nearest unit with .5 going down (7.5 gives 7, 7.51 gives 8). A need of 0.4 or a negative
    // need gives 0 in both.
    struct Case {
        double need;
        int64_t first, second;
    } cases[] = {{7.5, 7, 7}, {7.51, 7, 8}, {2.6, 2, 3}, {0.4, 0, 0}, {-3.0, 0, 0}};
    for (const Case &c : cases) {
        PackModel m;
        sku *a = m.add_sku("A");
        store_sku_delivery *k = m.need(a, c.need);
        pack *bulk = m.add_pack("B", 1, {{a, 1}});
        pack *packs[] = {bulk};
        EXPECT_EQ(fill_counts(solve_po_adjust_bulk(m.sd, nullptr, 0, &k, 1, packs, 1, nullptr), 1)[0], c.first)
            << c.need;
        EXPECT_EQ(fill_counts(solve_po_adjust_bulk_2(m.sd, nullptr, 0, &k, 1, packs, 1, nullptr), 1)[0], c.second)
            << c.need;
    }
}

TEST(BulkFill, PricesASkuWithEveryUnitPlannedOnIt)
{
    // Two bulk packs of one SKU: 5 inners of 2 units, then 1 inner of 1 unit
    // meet the need of 11 exactly, so the store costs nothing but handling.
    PackModel m;
    sku *a = m.add_sku("A");
    store_sku_delivery *k = m.need(a, 11.0);
    pack *two = m.add_pack("B2", 1, {{a, 2}});
    pack *one = m.add_pack("B1", 1, {{a, 1}});
    m.offer(two, 0.5, 0.5);
    m.offer(one, 0.25, 0.25);
    EXPECT_DOUBLE_EQ(price_start(m, &k, 1), 11.0);
    pack *packs[] = {two, one};
    // Set to -1 so that the test can tell whether the solver wrote a cost.
    double cost = -1.0;
    std::vector<int64_t> got = fill_counts(solve_po_adjust_bulk(m.sd, nullptr, 0, &k, 1, packs, 2, &cost), 2);
    EXPECT_EQ(got, (std::vector<int64_t>{5, 1}));
    // The cost counts each inner at its pack's offered value: 5 × 0.5 + 1 × 0.25 = 2.75.
    EXPECT_DOUBLE_EQ(cost, 5 * 0.5 + 1 * 0.25);
    // Pricing changes nothing at the store.
    EXPECT_DOUBLE_EQ(k->optimal_qty, 0.0);
    EXPECT_EQ(m.sd->store_orders_out_size, 0);
}

TEST(PreferBulkOverPrepacks, KeepsPrepacksUnlessOverServedByMoreThanOneUnit)
{
    struct Case {
        double net_need;
        int expect_prepack_inners;
    } cases[] = {{5.0, 1}, {4.5, 0}};
    for (const Case &c : cases) {
        PackModel m;
        sku *a = m.add_sku("A");
        sku *b = m.add_sku("B");
        store_sku_delivery *ka = m.need(a, 3.0);
        store_sku_delivery *kb = m.need(b, 2.0);
        // PRE gives 3 of A and 3 of B, 6 units in all. A net need of 5.0 leaves it over by 1,
        // while 4.5 leaves it over by 1.5.
        m.ssd->net_need = c.net_need;
        pack *pre = m.add_pack("PRE", 1, {{a, 3}, {b, 3}});
        pack *bulk_a = m.add_pack("BA", 1, {{a, 1}});
        pack *bulk_b = m.add_pack("BB", 1, {{b, 1}});
        for (pack *p : {pre, bulk_a, bulk_b}) m.offer(p, 1.0, 1.0);
        store_sku_delivery *ks[] = {ka, kb};
        price_start(m, ks, 2);
        store_deliv_add_pack_qty(m.sd, pre, 0, 1, nullptr);
        // 6 units against a net need of 5: over by exactly 1.0 keeps the prepack.
        pack *packs[] = {pre, bulk_a, bulk_b};
        store_style_delivery *ssds[] = {m.ssd};
        prefer_bulk_over_pre_packs(nullptr, m.sd, ssds, 1, ks, 2, packs, 3, m.ssd);
        EXPECT_EQ(store_order_out_get_num_inners(store_deliv_get_store_order_out(m.sd, pre)), c.expect_prepack_inners)
            << c.net_need;
        // Once the prepack is dropped, the bulk inners match each SKU's need exactly, 3 of A and 2
        // of B.
        if (c.expect_prepack_inners == 0) {
            EXPECT_EQ(store_order_out_get_num_inners(store_deliv_get_store_order_out(m.sd, bulk_a)), 3);
            EXPECT_EQ(store_order_out_get_num_inners(store_deliv_get_store_order_out(m.sd, bulk_b)), 2);
            EXPECT_EQ(m.ssd->ordered_qty, 5);
        }
    }
}

// The prepack exchange leaves a DC in loose inners and rounds it again. The
// unit's 12 inners of the prepack meet the vendor's minimum of 3 outers of 4;
// its stores are over-served, so rounding by cost alone would give outers
// back below that minimum. Rounding keeps the minimum, the DCs stay in whole
// outers that their stores receive, and a cluster unit rounds by cost alone.
TEST(PreferPrepacksOverBulk, RoundingAfterTheExchangeKeepsTheVendorMinimum)
{
    for (int cluster : {0, 1}) {
        zdl::test::UnitModel m;
        style *st = m.add_style("ST");
        std::vector<sku *> skus;
        for (const char *z : {"ST_S", "ST_M", "ST_L", "ST_XL"}) skus.push_back(m.add_sku(z, st));
        dc *east = m.add_dc("DC1");
        dc *west = m.add_dc("DC2");
        std::vector<store *> stores;
        for (int i = 0; i < 3; ++i) {
            store *s = m.add_store(("S" + std::to_string(i + 1)).c_str());
            m.serve(s, i == 0 ? east : west);
            // Each store needs exactly the contents of one PRE inner, which is 1, 2, 2 and 1 of
            // the four sizes.
            const double one_inner[] = {1, 2, 2, 1};
            for (int k = 0; k < 4; ++k) m.need(s, skus[k], one_inner[k]);
            stores.push_back(s);
        }
        pack *pre = m.add_pack("PRE", 4, {{skus[0], 1}, {skus[1], 2}, {skus[2], 2}, {skus[3], 1}});
        std::vector<pack *> bulk;
        for (int k = 0; k < 4; ++k) bulk.push_back(m.add_pack(("B_" + std::to_string(k)).c_str(), 6, {{skus[k], 1}}));
        for (store *s : stores)
            for (int32_t i = 0; i < m.r->packs_size; ++i)
                store_pack_delivery_set_costs(
                    store_deliv_get_pack_delivery(m.sd_of(s), GET_ARRAY_LIST(m.r->packs, pack *, i), m.d), 0.6, 0.35);
        vendor_add_order_in(request_get_vendor(m.r), pre, m.d, 3, -1, 0);
        optimization_unit *u = zdl::test::whole_delivery_unit(m);
        u->is_cluster_unit = cluster;
        for (store *s : stores) {
            store_delivery *sd = m.sd_of(s);
            for (int k = 0; k < sd->store_sku_delivs_size; ++k)
                store_deliv_add_relevant_sskud(sd, GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k));
            for (int k = 0; k < sd->store_style_delivs_size; ++k)
                store_deliv_add_relevant_ssd(sd, GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, k));
            // Three stores with 4 inners each make 12 inners, which is the vendor's minimum of 3
            // outers of 4.
            store_deliv_add_pack_qty(sd, pre, 0, 4, u);
        }
        // S2 also holds one prepack inner's worth in bulk.
        const int bulk_inners[] = {1, 2, 2, 1};
        for (int k = 0; k < 4; ++k) store_deliv_add_pack_qty(m.sd_of(stores[1]), bulk[k], 0, bulk_inners[k], u);
        // Adds up the inners of pack p held by the stores that DC c serves.
        auto at_dc = [&](dc *c, pack *p) {
            int n = 0;
            for (store *s : stores)
                if (m.sd_of(s)->dc == c) n += zdl::test::store_inners(m, s, p);
            return n;
        };
        // Each DC's order-out starts equal to what its stores hold, so any loose inners come from
        // the exchange that follows.
        for (dc *c : {east, west})
            for (int32_t i = 0; i < m.r->packs_size; ++i) {
                pack *p = GET_ARRAY_LIST(m.r->packs, pack *, i);
                if (at_dc(c, p) > 0) dc_delivery_add_order_out(m.dcd_of(c), p, 0, at_dc(c, p));
            }

        prefer_pre_over_bulk_packs(u);

        // S2's bulk of the second size is gone, which shows the bulk was traded for a prepack
        // inner.
        EXPECT_EQ(zdl::test::store_inners(m, stores[1], bulk[1]), 0) << cluster;  // the exchange was made
        int total = 0;
        for (dc *c : {east, west}) {
            dc_order_out *oo = dc_deliv_get_dc_order_out(m.dcd_of(c), pre);
            ASSERT_NE(oo, nullptr);
            EXPECT_EQ(oo->num_loose_inners, 0) << dc_get_geo_id(c) << " " << cluster;
            // Each DC buys exactly the whole outers its stores receive.
            EXPECT_EQ(oo->num_outers * 4, at_dc(c, pre)) << dc_get_geo_id(c) << " " << cluster;
            total += at_dc(c, pre);
        }
        if (cluster == 0)
            EXPECT_GE(total, 12);
        else
            EXPECT_LT(total, 12);  // by cost alone the over-served stores give outers back
        // The unit is deleted on each pass because every pass builds a new model.
        optimization_unit_delete(u);
    }
}
