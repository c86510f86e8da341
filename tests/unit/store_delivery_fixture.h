// A small planning model for the pack, DC and store-delivery tests: one
// delivery, one style, one store with its store delivery, one DC, and SKUs
// priced linearly (each unit over the need costs `over`, each unit short
// costs `under`, all run factors 1).
#pragma once

#include <initializer_list>
#include <utility>

#include "store_order_out.h"
#include "test_model_builder.h"

namespace zdl::test {

struct PackModel : ModelBuilder {
    style *st = nullptr;
    store *s = nullptr;
    store_delivery *sd = nullptr;
    store_style_delivery *ssd = nullptr;
    dc *dc1 = nullptr;

    PackModel() : ModelBuilder(ModelSetup::planning())
    {
        st = add_style("ST1");
        s = add_store("STORE1", 11);
        sd = store_in(s);
        ssd = style_at_store(st);
        dc1 = add_dc("DC1", 21);
    }

    store_style_delivery *style_at_store(style *of) { return style_at(s, of); }

    sku *add_sku(const char *id, style *of = nullptr) { return ModelBuilder::add_sku(id, of ? of : st); }

    // The SKU's record at the store, with its need and linear prices, in the
    // style record given (default: ST1's).
    store_sku_delivery *need(sku *k, double qty, double over = 1.0, double under = 1.0,
                             store_style_delivery *of = nullptr)
    {
        return ModelBuilder::need(s, k, qty, Need().prices(over, under).of(of ? of : ssd));
    }

    // The pack offered at the store with these handling rates.
    void offer(pack *p, double inner_rate, double outer_rate) { ModelBuilder::offer(sd, p, inner_rate, outer_rate); }
};

}  // namespace zdl::test
