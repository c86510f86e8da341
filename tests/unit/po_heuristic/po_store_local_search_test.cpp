/*
 * Runs the store-level local search on small one-DC models and checks the packs it picks, the unit
 * cost kept in step with the store cost, the status it reports for SKU and style limits, and the
 * warnings of the eligibility check. Before each run the search helper sets the unit's bulk pack
 * count, which each test passes with its candidates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "error.h"
#include "error_handler.h"
#include "po_unit_fixture.h"
#include "store_local_search.h"

using zdl::test::UnitModel;
using zdl::test::store_inners;

namespace {

// Counts the messages of the given number in the model's log.
int logged(UnitModel &m, int number) { return m.count(number); }

// Style ST with SKUs A and B, needed at store S1 of DC1.
struct OneStoreModel : UnitModel {
    sku *a = nullptr, *b = nullptr;
    store *s = nullptr;

    OneStoreModel(double need_a, double need_b)
    {
        style *st = add_style("ST");
        a = add_sku("A", st);
        b = add_sku("B", st);
        dc *c = add_dc("DC1");
        s = add_store("S1");
        serve(s, c);
        need(s, a, need_a);
        need(s, b, need_b);
    }
};

// Sets the unit's bulk pack count, then runs the store search over the candidates in the order
// given.
void search(optimization_unit *u, store_delivery *sd, std::vector<pack *> packs, int num_bulk)
{
    u->num_bulk_packs = num_bulk;
    solve_po_store_delivery(sd, u, packs.data(), static_cast<int>(packs.size()), 1);
}

}  // namespace

TEST(StoreSearch, StartsFromThePrepackThatMeetsTheNeedAndKeepsTheUnitCostInStep)
{
    OneStoreModel m(4.0, 2.0);
    sku *a = m.a, *b = m.b;
    store *s = m.s;
    pack *pre = m.add_pack("PRE", 1, {{a, 2}, {b, 1}});
    pack *big = m.add_pack("BIG", 1, {{a, 3}, {b, 3}});
    optimization_unit *u = zdl::test::whole_delivery_unit(m);
    // Two inners of PRE give exactly 4 A and 2 B, so the need is met with no mismatch. BIG would
    // bring 3 of each per inner.
    search(u, m.sd_of(s), {big, pre}, 0);
    EXPECT_EQ(store_inners(m, s, pre), 2);
    EXPECT_EQ(store_inners(m, s, big), 0);
    EXPECT_DOUBLE_EQ(m.sd_of(s)->current_mismatch_cost, 0.0);
    // With a single store, the unit's cost must equal that store's cost.
    EXPECT_NEAR(u->current_cost, m.sd_of(s)->current_cost, 1e-9);
    optimization_unit_delete(u);
}

TEST(StoreSearch, OnlyBulkCandidatesFillWithBulkFirst)
{
    OneStoreModel m(3.0, 2.0);
    sku *a = m.a, *b = m.b;
    store *s = m.s;
    pack *ba = m.add_pack("BA", 1, {{a, 1}});
    pack *bb = m.add_pack("BB", 1, {{b, 1}});
    optimization_unit *u = zdl::test::whole_delivery_unit(m);
    // 3 inners of BA and 2 of BB match the needs of 3 A and 2 B unit for unit.
    search(u, m.sd_of(s), {ba, bb}, 2);
    EXPECT_EQ(store_inners(m, s, ba), 3);
    EXPECT_EQ(store_inners(m, s, bb), 2);
    optimization_unit_delete(u);
}

TEST(StoreSearch, StatusStartsFromSkuMinimumsAndStepsPerStyle)
{
    struct Case {
        int sku_min;
        int style_min, style_max;
        int status;
    } cases[] = {
        {5, -1, -1, -2},  // 3 units against a SKU minimum of 5
        {0, -1, -1, 1},   // no limit: one style kept
        {2, -1, -1, 3},   // a SKU minimum met: 2, then the style
        {0, -1, 2, -1},   // style above its maximum
        {0, 4, -1, -1},   // style below its minimum
    };
    for (const Case &c : cases) {
        UnitModel m;
        style *st = m.add_style("ST");
        sku *a = m.add_sku("A", st);
        dc *dc1 = m.add_dc("DC1");
        store *s = m.add_store("S1");
        m.serve(s, dc1);
        store_sku_delivery *k = m.need(s, a, 3.0);
        k->order_min = c.sku_min;
        store_style_delivery *r = m.style_at(s, st);
        r->order_min = c.style_min;
        r->order_max = c.style_max;
        pack *p = m.add_pack("P", 1, {{a, 1}});
        store_delivery *sd = m.sd_of(s);
        // The store starts holding 3 inners, which is 3 units of A. The search below is given no
        // candidate packs, so only the status it reports is under test.
        store_deliv_add_pack_qty(sd, p, 0, 3, nullptr);
        store_sku_delivery *ks[] = {k};
        store_style_delivery *rs[] = {r};
        int status = 99;
        solve_po_local_search(nullptr, sd, 0, rs, 1, ks, 1, nullptr, 0, &status, 1);
        EXPECT_EQ(status, c.status) << c.sku_min << " " << c.style_min << " " << c.style_max;
        EXPECT_EQ(store_inners(m, s, p), 3);
    }
}

TEST(StoreSearch, EligibilityCheckWithoutBulkPacksWarnsPerStoreUpToTheLimit)
{
    UnitModel m;
    // Reset so that the return code read below comes from these searches alone.
    rc = 0;
    m.d->eligibility_check_flg = 1;
    style *st = m.add_style("ST");
    sku *a = m.add_sku("A", st);
    dc *c = m.add_dc("DC1");
    std::vector<store *> stores;
    // 25 stores are more than the 20 expected per-store warnings, so the limit is reached.
    for (int i = 0; i < 25; ++i) {
        store *s = m.add_store(("S" + std::to_string(i)).c_str());
        m.serve(s, c);
        m.need(s, a, 2.0);
        stores.push_back(s);
    }
    pack *pre = m.add_pack("PRE", 1, {{a, 2}});
    // Marked as not bulk, so no store has a bulk pack to choose.
    pre->is_bulk = 0;
    optimization_unit *u = zdl::test::whole_delivery_unit(m);
    for (store *s : stores) search(u, m.sd_of(s), {pre}, 0);
    // Message 399 appears once for each of the first 20 stores, and 492 appears only once.
    EXPECT_EQ(logged(m, 399), 20);
    EXPECT_EQ(logged(m, 492), 1);
    EXPECT_EQ(rc, 4);
    // The warnings do not stop the search: each store still gets one inner of PRE, its 2 A.
    for (store *s : stores) EXPECT_EQ(store_inners(m, s, pre), 1);
    optimization_unit_delete(u);
}

TEST(StoreSearch, StoreWithoutRelevantStylesIsLeftAsItStarts)
{
    UnitModel m;
    style *st = m.add_style("ST");
    sku *a = m.add_sku("A", st);
    dc *c = m.add_dc("DC1");
    store *s = m.add_store("S1");
    m.serve(s, c);
    store_sku_delivery *k = m.need(s, a, 2.0);
    pack *p = m.add_pack("P", 1, {{a, 1}});
    pack *packs[] = {p};
    int status = 99;
    // Called with no style records, the search reports status 0, returns 2.0 and orders none of P.
    double cost = solve_po_local_search(nullptr, m.sd_of(s), 1, nullptr, 0, &k, 1, packs, 1, &status, 1);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(cost, 2.0);
    EXPECT_EQ(store_inners(m, s, p), 0);
}
