// A small planning model for the store-level record tests: one request,
// one store with its node, one delivery, one style, and SKUs made on demand.
#pragma once

#include <initializer_list>
#include <utility>

#include "test_model_builder.h"

namespace zdl::test {

// The records here are made alone, in no list of the request, so that each
// test sees only the links it makes itself.
struct StoreModel : ModelBuilder {
    store *s = nullptr;
    style *st = nullptr;

    explicit StoreModel(int pricing_run = 1)
        : ModelBuilder(ModelSetup().levels(2, 3).pricing_run(pricing_run).no_mismatch_rate().unit_factors())
    {
        s = loose_store("S1", 501, 3);
        d = delivery_new(r, 7, 20000, 0);
        st = loose_style("STY1", 11);
    }

    sku *make_sku(const char *id) { return loose_sku(id, st); }
    /* A virtual SKU standing for the given actual SKUs. */
    sku *make_virtual(const char *id, std::initializer_list<sku *> actual) { return stand_for(make_sku(id), actual); }
    store_sku_delivery *sskud(sku *k, double need)
    {
        store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s, k), d);
        store_sku_deliv_set_need(x, need);
        return x;
    }
    /* A recommended pack (its SKUs count at once) with the given units per inner. */
    pack *make_pack(const char *id, int inners_per_outer, SkuCounts units)
    {
        return fill_pack(pack_new(r, id), inners_per_outer, units);
    }
};

}  // namespace zdl::test
