// A small planning model for the pack, DC and store-delivery tests: one
// delivery, one style, one store with its store delivery, one DC, and SKUs
// priced linearly (each unit over the need costs `over`, each unit short
// costs `under`, all run factors 1).
#pragma once

#include <initializer_list>
#include <utility>

#include "base.h"
#include "dc.h"
#include "delivery.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace zdl::test {

struct PackModel {
    TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    options *o = nullptr;
    delivery *d = nullptr;
    style *st = nullptr;
    store *s = nullptr;
    store_delivery *sd = nullptr;
    store_style_delivery *ssd = nullptr;
    dc *dc1 = nullptr;
    int next_sk = 1000;

    PackModel()
    {
        wm = new_workflow_manager();
        r = wm->request;
        global_request = r;
        o = r->options;
        o->style_level = 2;
        o->sku_level = 3;
        o->store_level = 2;
        o->run_opt = 1;
        o->mismatch_rate_default = 0;
        o->handling_cost_factor = 1.0;
        o->mismatch_penalty_factor = 1.0;
        o->over_penalty_factor = 1.0;
        o->under_penalty_factor = 1.0;
        d = request_add_delivery(r, 7, 100, 0);
        st = add_style("ST1");
        s = request_get_store(r, request_add_geo(r, "STORE1", 11, 2, 0));
        sd = store_add_delivery(s, d);
        ssd = style_at_store(st);
        dc1 = request_get_dc(r, request_add_geo(r, "DC1", 21, 2, GEO_FACILITY_DC));
    }
    ~PackModel() { workflow_manager_delete_pools(wm); }

    style *add_style(const char *id) { return request_get_style(r, request_add_product(r, id, next_sk++, 2)); }

    store_style_delivery *style_at_store(style *of)
    {
        store_style_delivery *x = store_style_add_delivery(store_add_style(s, of), d);
        store_deliv_add_style(sd, x);
        return x;
    }

    sku *add_sku(const char *id, style *of = nullptr)
    {
        if (!of) of = st;
        sku *k = request_get_sku(r, request_add_product(r, id, next_sk++, 3));
        sku_set_style(k, of);
        style_add_sku(of, k);
        ADD_ARRAY_LIST(of->skus, k);
        return k;
    }

    // The SKU's record at the store, with its need and linear prices.
    store_sku_delivery *need(sku *k, double qty, double over = 1.0, double under = 1.0,
                             store_style_delivery *of = nullptr)
    {
        store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s, k), d);
        store_sku_deliv_set_need(x, qty);
        store_sku_deliv_set_penalty(x, over, under);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        x->store_style_delivery = of ? of : ssd;
        ADD_ARRAY_LIST(sd->store_sku_delivs, x);
        ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, x);
        store_deliv_add_sku(sd, x);
        return x;
    }

    // A recommended-style pack (its planning entries are filled as SKUs are
    // added) of n inners per outer.
    pack *add_pack(const char *id, int n, std::initializer_list<std::pair<sku *, int>> counts, int type = -2)
    {
        pack *p = request_add_pack(r, id);
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        pack_set_num_inners(p, n);
        pack_set_type(p, type);
        for (auto [k, c] : counts) pack_sku_set_count(pack_add_sku(p, k), c);
        return p;
    }

    // The pack offered at the store with these handling rates.
    void offer(pack *p, double inner_rate, double outer_rate)
    {
        store_pack_delivery_set_costs(store_deliv_add_pack_delivery(sd, p, d), outer_rate, inner_rate);
    }
};

}  // namespace zdl::test
