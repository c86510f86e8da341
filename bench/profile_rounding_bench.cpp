// Huntington-Hill apportionment of a store's style need over its sizes:
// the inner step of round types 7 and 8, run once per store-style delivery
// (type 7) or several times per store (type 8).
#include <benchmark/benchmark.h>

#include "base.h"
#include "profile_rounding.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace {

// Shares of eight sizes, as a typical apparel profile gives them.
constexpr double kShares[8] = {0.04, 0.09, 0.16, 0.21, 0.2, 0.15, 0.1, 0.05};

void BM_HuntingtonHill(benchmark::State &state)
{
    zdl::test::TestHost host;
    workflow_manager *wm = new_workflow_manager();
    request *r = wm->request;
    int seats = static_cast<int>(state.range(0));
    // The unrounded needs of a store whose style need is seats + 0.3, so
    // that the initial rounding is off and seats must be moved.
    double need = seats + 0.3;
    apportion_items items;
    apportion_items_new(&items, r->pool);
    double_object *cells[8];
    for (int i = 0; i < 8; ++i) {
        size_object *key = size_object_new(r->pool, static_cast<uintptr_t>(i + 1));
        ADD_ARRAY_LIST(items.keys, key);
        cells[i] = double_object_new(r->pool, 0.0);
        ADD_HASH_MAP(items.cells, key->value, cells[i]);
    }
    double checksum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) cells[i]->value = kShares[i] * need;
        huntington_hill_method(r, seats, &items, APPORTION_BY_SIZE, need);
        checksum += cells[3]->value;
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations());
    workflow_manager_delete_pools(wm);
}
BENCHMARK(BM_HuntingtonHill)->Arg(10)->Arg(20)->Arg(30)->Arg(40);

}  // namespace
