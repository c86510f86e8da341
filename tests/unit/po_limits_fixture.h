// A small unit for the order-limit, repair and DC-split tests: one style
// with SKUs made on demand, DCs and stores linked as the loaders link them,
// and a unit that lists all of them the way the unit builder does. Stores get
// their relevant lists filled as the store search leaves them.
#pragma once

#include <string>
#include <vector>

#include "dc_order_in.h"
#include "dc_order_out.h"
#include "optimization_unit_fixture.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

namespace zdl::test {

struct LimitsUnit : UnitModel {
    style *a = nullptr;
    optimization_unit *u = nullptr;
    std::vector<dc *> dcs;
    std::vector<store *> stores;

    LimitsUnit()
    {
        a = add_style("A");
        u = optimization_unit_new(r, d);
        u->vendor = request_get_vendor(r);
        opt_unit_add_style(u, a);
    }
    ~LimitsUnit() { optimization_unit_delete(u); }

    sku *sku_in_unit(const char *id)
    {
        sku *k = add_sku(id, a);
        opt_unit_add_sku(u, k);
        return k;
    }
    sku_delivery *unit_sku_limit(sku *k, int min, int max)
    {
        sku_delivery *x = sku_limit(k, min, max);
        opt_unit_add_sku_delivery(u, x);
        return x;
    }
    style_delivery *unit_style_limit(style *st, int min, int max)
    {
        style_delivery *x = style_limit(st, min, max);
        opt_unit_add_style_delivery(u, x);
        return x;
    }
    dc *dc_in_unit(const char *id)
    {
        dc *c = add_dc(id);
        opt_unit_add_dc(u, c);
        opt_unit_add_dc_delivery(u, dcd_of(c));
        dcs.push_back(c);
        return c;
    }
    store *store_in_unit(const char *id, dc *c)
    {
        store *s = add_store(id);
        serve(s, c);
        opt_unit_add_store(u, s);
        opt_unit_add_store_delivery(u, sd_of(s));
        stores.push_back(s);
        return s;
    }
    // Needs of the store, with its relevant lists as a store search leaves them.
    void needs(store *s, std::vector<std::pair<sku *, double>> qty)
    {
        store_delivery *sd = sd_of(s);
        for (auto [k, q] : qty) {
            store_sku_delivery *x = need(s, k, q);
            store_deliv_add_relevant_sskud(sd, x);
            // Priced with nothing ordered yet, as the store search starts.
            store_sku_deliv_update_current_mismatch(x, 0);
            sd->current_cost += x->current_mismatch_cost;
            sd->current_mismatch_cost += x->current_mismatch_cost;
            u->current_cost += x->current_mismatch_cost;
        }
        store_deliv_add_relevant_ssd(sd_of(s), style_at(s, a));
    }
    pack *pack_in_unit(const char *id, int n, std::initializer_list<std::pair<sku *, int>> counts, int type = -2)
    {
        pack *p = add_pack(id, n, counts, type);
        opt_unit_add_pack(u, p);
        // Free handling, so that the tests read mismatch alone.
        for (store *s : stores) handling(p, s, 0.0, 0.0);
        return p;
    }
    // Orders inners of the pack at the store and at its DC, as a solve would.
    void order(store *s, pack *p, int inners)
    {
        store_deliv_add_store_order_out(sd_of(s), p, 0, inners, u);
        dc_delivery *dcd = store_deliv_get_dc_delivery(sd_of(s));
        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
        if (oo)
            dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners + inners);
        else
            dc_delivery_add_order_out(dcd, p, 0, inners);
    }
    int dc_inners(dc *c, pack *p)
    {
        dc_order_out *oo = dc_deliv_get_dc_order_out(dcd_of(c), p);
        return oo ? oo->num_outers * p->num_inners + oo->num_loose_inners : 0;
    }
    int total_store_inners(pack *p)
    {
        int t = 0;
        for (store *s : stores) t += store_inners(s, p);
        return t;
    }
};

// SKU A1 at S1 of DC1 and S3 of DC2, pack P of n inners of one A1; each
// store needs and already holds the given units.
struct DcPairUnit : LimitsUnit {
    sku *a1 = nullptr;
    dc *c1 = nullptr, *c2 = nullptr;
    store *s1 = nullptr, *s3 = nullptr;
    pack *p = nullptr;

    DcPairUnit(int n, double need1, double need3, int held1, int held3)
    {
        a1 = sku_in_unit("A1");
        c1 = dc_in_unit("DC1");
        c2 = dc_in_unit("DC2");
        s1 = store_in_unit("S1", c1);
        s3 = store_in_unit("S3", c2);
        p = pack_in_unit("P", n, {{a1, 1}});
        needs(s1, {{a1, need1}});
        needs(s3, {{a1, need3}});
        order(s1, p, held1);
        order(s3, p, held3);
    }
};

}  // namespace zdl::test
