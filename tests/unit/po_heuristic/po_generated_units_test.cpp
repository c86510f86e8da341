// The unit solve on generated units of a few hundred stores: the plan it
// leaves is one the result test accepts, its running cost is the cost of
// that plan priced from scratch, and every SKU's quantity is what its orders
// hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "po_unit_fixture.h"
#include "purchase_order_workflow.h"
#include "result_feasibility.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"

using zdl::test::UnitModel;

namespace {

// 64-bit linear congruential generator, so a fixed seed rebuilds the same unit on every run.
// below(n) takes the high bits (x >> 33) modulo n, giving a value in [0, n); n must be positive.
struct Lcg {
    uint64_t x;
    int below(int n)
    {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((x >> 33) % static_cast<uint64_t>(n));
    }
};

// Builds a random unit of one style with n_sizes SKUs. Stores are spread round-robin over the DCs
// and given random needs, with optional style limits. It adds one prepack and one bulk pack per
// size, sets the same pack costs everywhere, and only then wraps the whole delivery in a unit that
// the destructor deletes.
struct GeneratedUnit {
    UnitModel m;
    std::vector<store *> stores;
    optimization_unit *u = nullptr;

    GeneratedUnit(uint64_t seed, int n_stores, int n_dcs, int n_sizes, bool style_limits)
    {
        Lcg g{seed};
        style *st = m.add_style("ST");
        std::vector<sku *> skus;
        for (int k = 0; k < n_sizes; ++k) skus.push_back(m.add_sku(("ST_" + std::to_string(k)).c_str(), st));
        std::vector<dc *> dcs;
        for (int i = 0; i < n_dcs; ++i) dcs.push_back(m.add_dc(("DC" + std::to_string(i)).c_str()));
        for (int i = 0; i < n_stores; ++i) {
            store *s = m.add_store(("S" + std::to_string(i)).c_str());
            // Store i goes to DC i % n_dcs, so 300 stores over 3 DCs give 100 per DC.
            m.serve(s, dcs[i % n_dcs]);
            double total = 0.0;
            for (int k = 0; k < n_sizes; ++k) {
                // A whole number from 0 to 6 plus 0 or 0.5, so needs run from 0 to 6.5 in halves.
                double need = g.below(7) + 0.5 * g.below(2);
                m.need(s, skus[k], need);
                total += need;
            }
            if (style_limits) {
                store_style_delivery *r = m.style_at(s, st);
                // The minimum is half the total, truncated, and the maximum is 1.5 times the total
                // plus 12. For a total of 20.5 these are 10 and 30 + 12 = 42.
                r->order_min = static_cast<int>(total * 0.5);
                r->order_max = static_cast<int>(total * 1.5) + 12;
            }
            stores.push_back(s);
        }
        std::vector<std::pair<sku *, int>> run;
        pack *pre = m.add_pack("PRE", 4, {});
        // Sizes with k % 3 == 1 get 2 units, the rest 1. With 8 sizes, k = 1, 4 and 7 get 2, so
        // PRE holds 11 units.
        for (int k = 0; k < n_sizes; ++k) pack_sku_set_count(pack_add_sku(pre, skus[k]), 1 + (k % 3 == 1));
        pre->is_bulk = 0;
        for (int k = 0; k < n_sizes; ++k) m.add_pack(("B" + std::to_string(k)).c_str(), 6, {{skus[k], 1}});
        for (store *s : stores)
            for (int32_t i = 0; i < m.r->packs_size; ++i) {
                pack *p = GET_ARRAY_LIST(m.r->packs, pack *, i);
                // Every store gets the same two cost values for every pack at delivery m.d.
                store_pack_delivery_set_costs(store_deliv_get_pack_delivery(m.sd_of(s), p, m.d), 0.6, 0.35);
            }
        u = zdl::test::whole_delivery_unit(m);
    }
    ~GeneratedUnit() { optimization_unit_delete(u); }

    // The plan priced from nothing but its orders.
    double priced_from_scratch()
    {
        options *o = m.o;
        double total = 0.0;
        for (store *s : stores) {
            store_delivery *sd = m.sd_of(s);
            for (int k = 0; k < sd->store_sku_delivs_size; ++k) {
                store_sku_delivery *x = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
                total += store_sku_deliv_calc_cost(x, store_deliv_get_sku_order_qty(sd, x->sku), x->need,
                                                   o->mismatch_penalty_factor, o->over_penalty_factor,
                                                   o->under_penalty_factor);
            }
            total += store_deliv_calc_pack_handling_cost(sd, static_cast<store_order_out **>(sd->store_orders_out),
                                                         sd->store_orders_out_size);
        }
        return total;
    }
};

}  // namespace

TEST(PoGeneratedUnits, PlanIsFeasibleAndItsRunningCostIsItsPrice)
{
    struct Case {
        uint64_t seed;
        int stores, dcs, sizes;
        bool style_limits;
        int eligibility_check;
    } cases[] = {{1, 300, 3, 8, false, 0}, {2, 240, 2, 6, true, 0}, {3, 400, 1, 4, false, 0}, {4, 300, 3, 8, false, 1}};
    for (const Case &c : cases) {
        GeneratedUnit t(c.seed, c.stores, c.dcs, c.sizes, c.style_limits);
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        t.m.d->eligibility_check_flg = c.eligibility_check;
        double cost = solve_po_opt_unit(t.u, 0, 0);
        // The tolerance is relative: a cost of 1000 allows a gap of about 0.001.
        EXPECT_NEAR(cost, t.priced_from_scratch(), 1e-6 * (1.0 + cost));
        for (store *s : t.stores) {
            store_delivery *sd = t.m.sd_of(s);
            for (int k = 0; k < sd->store_sku_delivs_size; ++k) {
                store_sku_delivery *x = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
                // Each SKU's optimal_qty, truncated to int, must equal what its orders hold. The
                // first mismatch stops the case and names the store.
                ASSERT_EQ(static_cast<int>(x->optimal_qty), store_deliv_get_sku_order_qty(sd, x->sku))
                    << store_get_geo_id(s);
            }
        }
        EXPECT_EQ(is_result_feasible(t.m.r, t.u), 1);
    }
}
