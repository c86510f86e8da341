// The candidate-pack MILPs of one delivery: 2,000 stores of one DC, one
// style of 8 sizes, inner sizes 4, 6, 8 and 12, one small MILP per store and
// inner size. Reports MILPs per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base.h"
#include "candidate_pack_milp.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace {

constexpr int kSizes = 8;
constexpr int kInnerSizes[] = {4, 6, 8, 12};

// A bell-shaped size curve, shifted a little per store so that stores
// differ in their answers.
double need_of(uint32_t &seed, int size)
{
    static const double curve[kSizes] = {2, 5, 9, 12, 11, 8, 4, 2};
    // A linear congruential step, wrapping modulo 2^32 through unsigned arithmetic. The one seed
    // runs through every store and size in turn, so each store's needs depend on the stores built
    // before it.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits of the seed over 2^24 give a number in [0, 1), so the curve value is scaled
    // by a factor in [0.5, 1.5). For size 3 (curve 12), the need falls between 6 and 18.
    return curve[size] * (0.5 + (seed >> 8) / 16777216.0);
}

void BM_CandidatePackMilps(benchmark::State &state)
{
    const int stores = static_cast<int>(state.range(0));
    zdl::test::TestHost host;
    workflow_manager *wm = new_workflow_manager();
    request *r = wm->request;
    global_request = r;
    options *o = r->options;
    // These three levels are set before any product, geo or delivery is added, so that every
    // object built below is created under them.
    o->style_level = 2;
    o->sku_level = 3;
    o->store_level = 2;
    delivery *d = request_add_delivery(r, 7, 100, 0);
    int sk = 1000;
    // The counter sk gives each product and geo a distinct key and is bumped after each use: the
    // style takes 1000, the sizes 1001 to 1008, the DC 1009 and the stores 1010 on.
    style *st = request_get_style(r, request_add_product(r, "ST1", sk++, 2));
    style_add_delivery(st, d);
    NEW_ARRAY_LIST(st->subsetting_attr_values, 4, char *, 0, r->pool);
    ADD_ARRAY_LIST(st->subsetting_attr_values, const_cast<char *>("UNDEFINED"));
    sku *skus[kSizes];
    for (int i = 0; i < kSizes; ++i) {
        std::string id = "ST1-" + std::to_string(i);
        skus[i] = request_get_sku(r, request_add_product(r, id.c_str(), sk++, 3));
        sku_set_style(skus[i], st);
        style_add_sku(st, skus[i]);
        ADD_ARRAY_LIST(st->skus, skus[i]);
    }
    dc *dc1 = request_get_dc(r, request_add_geo(r, "DC1", sk++, 2, GEO_FACILITY_DC));
    dc_delivery *dcd = dc_add_delivery(dc1, d);
    // A fixed seed builds the same needs on every run, so timings from different runs solve the
    // same MILPs.
    uint32_t seed = 12345;
    for (int s = 0; s < stores; ++s) {
        std::string id = "S" + std::to_string(s);
        store *so = request_get_store(r, request_add_geo(r, id.c_str(), sk++, 2, 0));
        store_delivery *sd = store_add_delivery(so, d);
        dc_delivery_add_store_delivery(dcd, sd);
        store_style_delivery *ssd = store_style_add_delivery(store_add_style(so, st), d);
        store_deliv_add_style(sd, ssd);
        for (int i = 0; i < kSizes; ++i) {
            store_sku_delivery *x = store_sku_add_delivery(store_add_sku(so, skus[i]), d);
            store_sku_deliv_set_need(x, need_of(seed, i));
            store_sku_deliv_set_penalty(x, 1.0, 1.5);
            // Each store-SKU delivery is linked to its store-style delivery and is reachable from
            // the store delivery both by position and by SKU.
            x->store_style_delivery = ssd;
            ADD_ARRAY_LIST(sd->store_sku_delivs, x);
            ADD_HASH_MAP(sd->store_sku_delivs_by_sku, skus[i], x);
            store_deliv_add_sku(sd, x);
        }
    }
    pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
    pack_rec_delivery_add_style(prd, st);
    pack_rec_delivery_set_options(prd, 3, -1, -1, 48, 0, -1.0, -1.0, 0.5, 0, 0, 0, 0);
    for (int u : kInnerSizes) pack_rec_delivery_add_inner(prd, u);

    // One MILP per store and inner size: 2,000 stores times 4 inner sizes gives 8,000 per
    // iteration, which is what SetItemsProcessed counts.
    const int milps = stores * static_cast<int>(sizeof kInnerSizes / sizeof kInnerSizes[0]);
    // Only candidate generation is timed; building the request above is not.
    for (auto _ : state) {
        int rc = PFitCand_Generate_Candidate_Packs(prd);
        benchmark::DoNotOptimize(rc);
    }
    state.SetItemsProcessed(state.iterations() * milps);
    // The pack count after the run goes out as a counter, so a change in the answers shows up next
    // to the timing.
    state.counters["packs"] = static_cast<double>(r->packs_size);
    workflow_manager_delete_pools(wm);
}
// With Iterations(1), generation runs once per store count, and the time is reported in seconds.
BENCHMARK(BM_CandidatePackMilps)->Arg(50)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
