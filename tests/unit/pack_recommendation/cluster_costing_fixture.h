// A pack recommendation run over a small delivery for the costing tests:
// one DC, stores with requested SKUs of one style, packs offered at every
// store without handling cost (so a store's cost is its mismatch alone),
// and a cluster of chosen store deliveries.
#pragma once

#include <initializer_list>
#include <utility>

#include "cluster.h"
#include "delivery_type.h"
#include "optimization_unit_fixture.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "store_pack_delivery.h"

namespace zdl::test {

struct CostingModel : UnitModel {
    delivery_type *t = nullptr;
    pack_rec_delivery *prd = nullptr;
    pack_rec_heuristic *h = nullptr;
    dc *dc1 = nullptr;
    style *st = nullptr;

    CostingModel()
    {
        dc1 = add_dc("DC1");
        st = add_style("ST1");
        style_limit(st, -1, -1);
        t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        pack_rec_delivery_add_style(prd, st);
        delivery_type_add_prd_to_group(t, prd, 1);
    }
    ~CostingModel()
    {
        if (h) pack_rec_heuristic_delete(h);
    }

    // Made once the model's packs exist: the run classifies the request's
    // packs when it starts.
    pack_rec_heuristic *run()
    {
        if (!h)
            h = pack_rec_heuristic_new(r, st, t,
                                       static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))),
                                       0);
        return h;
    }

    store *add_served_store(const char *id)
    {
        store *s = add_store(id);
        serve(s, dc1);
        return s;
    }

    // A requested need of the SKU at the store, listed as relevant there.
    store_sku_delivery *relevant_need(store *s, sku *k, double qty)
    {
        store_sku_delivery *x = need(s, k, qty);
        x->requested = 1;
        x->store_style_delivery->requested = 1;
        store_deliv_add_relevant_sskud(sd_of(s), x);
        return x;
    }
    void list_style(store *s) { store_deliv_add_relevant_ssd(sd_of(s), style_at(s, st)); }

    // A pack as add_pack makes it, with no handling cost at any store.
    pack *free_pack(const char *id, int n, std::initializer_list<std::pair<sku *, int>> counts,
                    int source = PACK_SOURCE_INPUT)
    {
        pack *p = add_pack(id, n, counts);
        pack_set_source_flg(p, source);
        for (int32_t i = 0; i < r->stores_size; ++i) handling(p, GET_ARRAY_LIST(r->stores, store *, i), 0.0, 0.0);
        return p;
    }

    // A cluster of the stores' deliveries over their relevant SKUs.
    cluster *cluster_of(std::initializer_list<store *> stores)
    {
        run();
        cluster *c = nullptr;
        for (store *s : stores) {
            store_delivery *sd = sd_of(s);
            auto **list = static_cast<store_sku_delivery **>(sd->relevant_sskuds);
            if (!c) {
                c = cluster_new(h, list, sd->relevant_sskuds_size, sd, nullptr);
                pack_rec_heuristic_add_cluster(h, c);
            } else {
                ADD_ARRAY_LIST(c->store_deliveries, sd);
                cluster_add_skus(c, list, sd->relevant_sskuds_size, nullptr);
            }
        }
        return c;
    }
};

// A pack list, in the order given (from the request's pool, which outlives
// the run).
struct PackList {
    array_list l{};
    explicit PackList(pool_handle pool, std::initializer_list<pack *> packs = {})
    {
        NEW_ARRAY_LIST(l.items, 10, pack *, 0, pool);
        for (pack *p : packs) ADD_ARRAY_LIST(l.items, p);
    }
    ~PackList() { DELETE_ARRAY_LIST(l.items); }
    array_list *get() { return &l; }
};

}  // namespace zdl::test
