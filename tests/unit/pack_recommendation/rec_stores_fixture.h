// A pack recommendation run over stores of one delivery: one style, one
// setting (its limits, inner sizes and include threshold given), a run
// over that style, and helpers that give a store its SKU needs the way
// request loading does (store lists, style lists, one attribute group).
#pragma once

#include <string>
#include <vector>

#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "store_delivery_fixture.h"

namespace zdl::test {

struct RecStoresModel : PackModel {
    delivery_type *t = nullptr;
    pack_rec_delivery *prd = nullptr;
    pack_rec_heuristic *h = nullptr;
    int next_store = 0;

    struct Settings {
        int rec_max = 2;
        int total_max = -1;
        std::vector<int> inners{};
        double threshold = 0.0;
        int shared = 0;
        int outer_max = 12;
        int break_packs = 0;
    };

    explicit RecStoresModel(const Settings &c)
    {
        t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, c.rec_max, -1, c.total_max, c.outer_max, c.break_packs, -1.0, -1.0,
                                      c.threshold, 0, 0, c.shared, 0);
        for (int u : c.inners) pack_rec_delivery_add_inner(prd, u);
        delivery_type_add_prd_to_group(t, prd, 1);
        sd->dc = dc1;
    }
    RecStoresModel() : RecStoresModel(Settings{}) {}
    ~RecStoresModel()
    {
        if (h) pack_rec_heuristic_delete(h);
    }

    // The run, made once the stores and packs are in place.
    pack_rec_heuristic *start(style *of = nullptr)
    {
        h = pack_rec_heuristic_new(r, of ? of : st, t,
                                   static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))), 1);
        return h;
    }

    sku *sized(const char *id, int64_t size, style *of = nullptr)
    {
        return ModelBuilder::add_sku(id, of ? of : st, size);
    }

    // The fixture's own store first, then new ones.
    store_delivery *store_at()
    {
        if (next_store++ == 0) return sd;
        std::string id = "STORE" + std::to_string(next_store);
        store_delivery *y = store_in(add_store(id.c_str(), 100 + next_store));
        y->dc = dc1;
        return y;
    }

    store_style_delivery *style_of(store_delivery *x, style *of) { return style_at(x->store, of); }

    // The SKU's record at the store, priced linearly, listed as loading
    // lists it (attribute group "UNDEFINED").
    store_sku_delivery *at(store_delivery *x, sku *k, double need, double over = 1.0, double under = 1.0)
    {
        store_sku_delivery *e = ModelBuilder::need(x->store, k, need, Need().prices(over, under).in_style_list());
        // Loading makes the groups only for recommending requests.
        if (!x->sskuds_by_attr_value)
            NEW_HASH_MAP(x->sskuds_by_attr_value, 10, hash_map_string_hash, hash_map_string_eq, r->pool);
        array_list *g = static_cast<array_list *>(GET_HASH_MAP(x->sskuds_by_attr_value, "UNDEFINED"));
        if (!g) {
            g = BASE_NEW(r->pool, array_list);
            NEW_ARRAY_LIST(g->items, 10, store_sku_delivery *, 0, r->pool);
            ADD_HASH_MAP(x->sskuds_by_attr_value, "UNDEFINED", g);
        }
        ADD_ARRAY_LIST(g->items, e);
        return e;
    }

    // Moves the run's random stream on by n draws.
    void skip_draws(int n)
    {
        double draw = 0.0;
        for (int i = 0; i < n; ++i) ASSERT_EQ(host_random_uniform(h->random_stream, &draw), 0);
    }
};

// From seed 1 the first seven draws are all 0.5 or more (the coin's second
// branch); the eighth, 0.4877, is the first to take the first branch.
inline constexpr int kDrawsBeforeFirstBranch = 7;

}  // namespace zdl::test
