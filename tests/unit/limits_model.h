// A planning model for the tests of mismatch costs and order limits: one
// delivery (id 7) and a second one (id 8), stores and DCs on demand, styles
// and SKUs in request order, packs offered in the delivery, store-level
// records linked into every list the loaders fill.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base.h"
#include "cost_setting.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "error.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_rec.h"
#include "pack_sku.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "test_host.h"
#include "vendor.h"
#include "workflow_manager.h"

namespace zdl::test {

struct LimitsModel {
    TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    options *o = nullptr;
    delivery *d = nullptr;
    delivery *d2 = nullptr;
    int next_sk = 1000;
    bool stopped = false; // the run ended through the fatal stop, which freed the pools

    LimitsModel()
    {
        wm = new_workflow_manager();
        r = wm->request;
        global_request = r;
        o = r->options;
        o->style_level = 2;
        o->sku_level = 3;
        o->store_level = 2;
        o->run_opt = 1;
        o->max_msgs = 100;
        o->mismatch_rate_default = 0;
        d = request_add_delivery(r, 7, 100, 0);
        d2 = request_add_delivery(r, 8, 110, 0);
    }
    ~LimitsModel()
    {
        if (!stopped) workflow_manager_delete_pools(wm);
    }

    // Runs module code that may end the run; true when it did.
    bool run(const std::function<void()> &fn)
    {
        bool ended = host.run(fn);
        if (ended) stopped = true;
        return ended;
    }

    style *add_style(const char *id) { return request_get_style(r, request_add_product(r, id, next_sk++, 2)); }

    sku *add_sku(const char *id, style *st, int64_t std_size = -1)
    {
        sku *k = request_get_sku(r, request_add_product(r, id, next_sk++, 3));
        sku_set_style(k, st);
        sku_set_std_size(k, std_size);
        style_add_sku(st, k);
        ADD_ARRAY_LIST(st->skus, k);
        return k;
    }
    // A virtual SKU of the style for source size src standing for `actual`,
    // which leave the style's planning list.
    sku *add_virtual(const char *id, style *st, int64_t src, std::initializer_list<sku *> actual)
    {
        sku *v = add_sku(id, st);
        sku_set_is_virtual_sku(v, 1);
        sku_set_req_src_size(v, src);
        for (sku *a : actual) {
            sku_set_virtual_sku(a, v);
            sku_add_actual_sku(v, a);
            REMOVE_ARRAY_LIST(st->skus, a);
        }
        return v;
    }

    store *add_store(const char *id) { return request_get_store(r, request_add_geo(r, id, next_sk++, 2, 0)); }
    dc *add_dc(const char *id) { return request_get_dc(r, request_add_geo(r, id, next_sk++, 2, GEO_FACILITY_DC)); }

    store_delivery *store_in(store *s, delivery *dl = nullptr) { return store_add_delivery(s, dl ? dl : d); }

    // The store is served by the DC in the delivery.
    store_delivery *serve(store *s, dc *c, delivery *dl = nullptr)
    {
        if (!dl) dl = d;
        store_delivery *sd = store_add_delivery(s, dl);
        dc_delivery *dcd = dc_get_delivery(c, dl);
        if (!dcd) dcd = dc_add_delivery(c, dl);
        store_deliv_set_dc(sd, c);
        store_deliv_set_dc_delivery(sd, dcd);
        dc_delivery_add_store_delivery(dcd, sd);
        return sd;
    }

    // The style at the store, made with no limits on first use.
    store_style_delivery *ssd_of(store *s, style *st, delivery *dl = nullptr)
    {
        if (!dl) dl = d;
        store_style *ss = store_add_style(s, st);
        store_style_delivery *x = store_style_get_delivery(ss, dl);
        if (!x) {
            x = store_style_add_delivery(ss, dl);
            store_deliv_add_style(store_add_delivery(s, dl), x);
            store_style_delivery_set_minmax(x, -1, -1);
        }
        return x;
    }
    // The same with its limits set.
    store_style_delivery *ssd(store *s, style *st, int min, int max, delivery *dl = nullptr)
    {
        store_style_delivery *x = ssd_of(s, st, dl);
        store_style_delivery_set_minmax(x, min, max);
        return x;
    }

    // The SKU at the store with its need, linked as the need readers link it.
    store_sku_delivery *sskud(store *s, sku *k, double need, int order_min = -1, delivery *dl = nullptr)
    {
        if (!dl) dl = d;
        store_sku *ss = store_add_sku(s, k);
        store_sku_delivery *x = store_sku_add_delivery(ss, dl);
        store_sku_deliv_set_need(x, need);
        store_sku_deliv_set_order_min(x, order_min);
        store_style_delivery *sty = ssd_of(s, sku_get_style(k), dl);
        x->store_style_delivery = sty;
        store_delivery *sd = store_add_delivery(s, dl);
        ADD_ARRAY_LIST(sd->store_sku_delivs, x);
        store_style_delivery_list_sku(sty, x);
        store_sku_list_delivery(ss, x);
        ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, x);
        store_deliv_add_sku(sd, x);
        store_style_delivery_add_sku(sty, x);
        return x;
    }

    // A pack of n inners per outer with the given units per inner, offered
    // in delivery `in` (none: offered in no delivery).
    pack *add_pack(const char *id, int n, std::initializer_list<std::pair<sku *, int>> counts, delivery *in)
    {
        pack *p = request_add_pack(r, id);
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        pack_set_num_inners(p, n);
        for (auto [k, c] : counts) pack_sku_set_count(pack_add_sku(p, k), c);
        if (in) pack_add_delivery(p, in);
        return p;
    }

    style_delivery *style_del(style *st, int min, int max)
    {
        style_delivery *x = style_add_delivery(st, d);
        style_delivery_set_order_min(x, min);
        style_delivery_set_order_max(x, max);
        return x;
    }
    sku_delivery *sku_del(sku *k, int min, int max)
    {
        sku_delivery *x = sku_add_delivery(k, d);
        sku_delivery_set_order_min(x, min);
        sku_delivery_set_order_max(x, max);
        return x;
    }

    // Numbers of the stored messages, in the order logged.
    std::vector<int> messages() const
    {
        std::vector<int> numbers;
        error_handler *h = r->error_handler;
        for (int i = 0; i < h->errors_size; ++i) numbers.push_back(GET_ARRAY_LIST(h->errors, error *, i)->sk);
        return numbers;
    }
    std::string text(int i) const { return GET_ARRAY_LIST(r->error_handler->errors, error *, i)->text; }
    const error *message(int i) const { return GET_ARRAY_LIST(r->error_handler->errors, error *, i); }
};

}  // namespace zdl::test
