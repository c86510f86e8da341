// A small planning model for the store-level record tests: one request,
// one store with its node, one delivery, one style, and SKUs made on demand.
#pragma once

#include <initializer_list>
#include <utility>

#include "base.h"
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
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace zdl::test {

struct StoreModel {
    TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    store *s = nullptr;
    delivery *d = nullptr;
    style *st = nullptr;
    int next_sk = 1000;
    bool stopped = false; /* the run ended through the fatal stop, which freed the pools */

    explicit StoreModel(int pricing_run = 1)
    {
        wm = new_workflow_manager();
        r = wm->request;
        global_request = r;
        options *o = r->options;
        o->run_opt = pricing_run;
        o->sku_level = 3;
        o->style_level = 2;
        o->mismatch_rate_default = 0;
        o->handling_cost_factor = 1.0;
        o->mismatch_penalty_factor = 1.0;
        o->over_penalty_factor = 1.0;
        o->under_penalty_factor = 1.0;
        s = store_new(r);
        store_set_geo(s, geo_new(r, "S1", 501, 3, 0));
        d = delivery_new(r, 7, 20000, 0);
        st = style_new(r);
        style_set_product(st, product_new(r, "STY1", 11, 2));
    }
    ~StoreModel()
    {
        if (!stopped) workflow_manager_delete_pools(wm);
    }

    sku *make_sku(const char *id)
    {
        sku *k = sku_new(r);
        sku_set_product(k, product_new(r, id, next_sk++, 3));
        sku_set_style(k, st);
        return k;
    }
    /* A virtual SKU standing for the given actual SKUs. */
    sku *make_virtual(const char *id, std::initializer_list<sku *> actual)
    {
        sku *v = make_sku(id);
        sku_set_is_virtual_sku(v, 1);
        for (sku *a : actual) {
            sku_set_virtual_sku(a, v);
            sku_add_actual_sku(v, a);
        }
        return v;
    }
    store_sku_delivery *sskud(sku *k, double need)
    {
        store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s, k), d);
        store_sku_deliv_set_need(x, need);
        return x;
    }
    /* A recommended pack (its SKUs count at once) with the given units per inner. */
    pack *make_pack(const char *id, int inners_per_outer, std::initializer_list<std::pair<sku *, int>> units)
    {
        pack *p = pack_new(r, id);
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        pack_set_num_inners(p, inners_per_outer);
        for (auto [k, u] : units) pack_sku_set_count(pack_add_sku(p, k), u);
        return p;
    }
};

}  // namespace zdl::test
