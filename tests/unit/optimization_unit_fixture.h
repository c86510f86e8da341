// A small planning model for the optimization unit tests: one delivery,
// styles and SKUs made on demand, stores and DCs linked as the DC-store
// reader links them, and packs offered at every DC and store of the model.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "geo.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_delivery.h"
#include "pack_sku.h"
#include "product.h"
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
#include "workflow_manager.h"

namespace zdl::test {

struct UnitModel {
    TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    options *o = nullptr;
    delivery *d = nullptr;
    int next_sk = 1000;

    UnitModel()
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
    }
    ~UnitModel() { workflow_manager_delete_pools(wm); }

    style *add_style(const char *id) { return request_get_style(r, request_add_product(r, id, next_sk++, 2)); }

    style_delivery *style_limit(style *st, int min, int max)
    {
        style_delivery *x = style_get_delivery(st, d);
        if (!x) x = style_add_delivery(st, d);
        x->order_min = min;
        x->order_max = max;
        return x;
    }

    sku *add_sku(const char *id, style *of)
    {
        sku *k = request_get_sku(r, request_add_product(r, id, next_sk++, 3));
        sku_set_style(k, of);
        style_add_sku(of, k);
        ADD_ARRAY_LIST(of->skus, k);
        return k;
    }

    sku_delivery *sku_limit(sku *k, int min, int max)
    {
        sku_delivery *x = sku_get_delivery(k, d);
        if (!x) x = sku_add_delivery(k, d);
        x->order_min = min;
        x->order_max = max;
        return x;
    }

    store *add_store(const char *id)
    {
        store *s = request_get_store(r, request_add_geo(r, id, next_sk++, 2, 0));
        store_add_delivery(s, d);
        return s;
    }

    dc *add_dc(const char *id)
    {
        dc *c = request_get_dc(r, request_add_geo(r, id, next_sk++, 2, GEO_FACILITY_DC));
        dc_add_delivery(c, d);
        return c;
    }

    store_delivery *sd_of(store *s) { return store_get_delivery(s, d); }
    dc_delivery *dcd_of(dc *c) { return dc_get_delivery(c, d); }

    void serve(store *s, dc *c)
    {
        store_delivery *sd = sd_of(s);
        store_deliv_set_dc(sd, c);
        store_deliv_set_dc_delivery(sd, dcd_of(c));
        dc_delivery_add_store_delivery(dcd_of(c), sd);
    }

    store_style_delivery *style_at(store *s, style *st)
    {
        store_delivery *sd = sd_of(s);
        store_style_delivery *x = store_deliv_get_style(sd, st);
        if (x) return x;
        x = store_style_add_delivery(store_add_style(s, st), d);
        store_deliv_add_style(sd, x);
        return x;
    }

    // The SKU's record at the store, with its need and linear prices.
    store_sku_delivery *need(store *s, sku *k, double qty)
    {
        store_delivery *sd = sd_of(s);
        store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s, k), d);
        store_sku_deliv_set_need(x, qty);
        store_sku_deliv_set_penalty(x, 1.0, 1.0);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        x->store_style_delivery = style_at(s, k->style);
        ADD_ARRAY_LIST(sd->store_sku_delivs, x);
        ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, x);
        store_deliv_add_sku(sd, x);
        return x;
    }

    // A pack of n inners per outer, offered in the delivery at every DC and
    // store made so far.
    pack *add_pack(const char *id, int n, std::initializer_list<std::pair<sku *, int>> counts, int type = -2)
    {
        pack *p = request_add_pack(r, id);
        // Made as a recommended pack so its planning entries are filled at
        // once (an input pack gets them after import), then marked as input.
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        pack_set_num_inners(p, n);
        pack_set_type(p, type);
        for (auto [k, c] : counts) pack_sku_set_count(pack_add_sku(p, k), c);
        pack_set_source_flg(p, PACK_SOURCE_INPUT);
        pack_add_delivery(p, d);
        for (int32_t i = 0; i < r->dcs_size; ++i) {
            dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
            dc_delivery_add_dc_pack_delivery(dcd_of(c), dc_add_pack_delivery(c, p, d));
            dc_delivery_add_pack(dcd_of(c), p);
        }
        for (int32_t i = 0; i < r->stores_size; ++i) {
            store_delivery *sd = sd_of(GET_ARRAY_LIST(r->stores, store *, i));
            if (sd) store_deliv_add_pack_delivery(sd, p, d);
        }
        return p;
    }

    std::vector<optimization_unit *> units() const
    {
        std::vector<optimization_unit *> out;
        for (int32_t i = 0; i < d->optimization_units_size; ++i)
            out.push_back(GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i));
        return out;
    }
};

// The ids of a unit's list members, in list order.
inline std::string sku_ids(const optimization_unit *u)
{
    std::string s;
    for (int32_t i = 0; i < u->skus_size; ++i) s += std::string(i ? "," : "") + sku_get_product_id(GET_ARRAY_LIST(u->skus, sku *, i));
    return s;
}
inline std::string pack_ids(const optimization_unit *u)
{
    std::string s;
    for (int32_t i = 0; i < u->packs_size; ++i) s += std::string(i ? "," : "") + pack_get_id(GET_ARRAY_LIST(u->packs, pack *, i));
    return s;
}
inline std::string store_ids(const optimization_unit *u)
{
    std::string s;
    for (int32_t i = 0; i < u->stores_size; ++i) s += std::string(i ? "," : "") + store_get_geo_id(GET_ARRAY_LIST(u->stores, store *, i));
    return s;
}
inline std::string dc_ids(const optimization_unit *u)
{
    std::string s;
    for (int32_t i = 0; i < u->dcs_size; ++i) s += std::string(i ? "," : "") + dc_get_geo_id(GET_ARRAY_LIST(u->dcs, dc *, i));
    return s;
}
inline std::string style_ids(const optimization_unit *u)
{
    std::string s;
    for (int32_t i = 0; i < u->styles_size; ++i) s += std::string(i ? "," : "") + style_get_prod_id(GET_ARRAY_LIST(u->styles, style *, i));
    return s;
}

}  // namespace zdl::test
