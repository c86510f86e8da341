// An optimization unit over a UnitModel, listed the way the unit builder
// lists one delivery: every DC, store, pack, style and SKU of the model and
// their delivery-level records, in the order they were made.
#pragma once

#include "dc_order_in.h"
#include "optimization_unit_fixture.h"
#include "store_order_out.h"

namespace zdl::test {

inline optimization_unit *whole_delivery_unit(UnitModel &m)
{
    optimization_unit *u = optimization_unit_new(m.r, m.d);
    for (int32_t i = 0; i < m.r->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(m.r->dcs, dc *, i);
        opt_unit_add_dc(u, c);
        opt_unit_add_dc_delivery(u, m.dcd_of(c));
    }
    for (int32_t i = 0; i < m.r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(m.r->stores, store *, i);
        store_delivery *sd = m.sd_of(s);
        opt_unit_add_store(u, s);
        opt_unit_add_store_delivery(u, sd);
        for (int32_t k = 0; k < sd->store_sku_delivs_size; ++k)
            opt_unit_add_store_sku_delivery(u, GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k));
        for (int32_t k = 0; k < sd->store_style_delivs_size; ++k)
            opt_unit_add_store_style_delivery(u, GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, k));
    }
    for (int32_t i = 0; i < m.r->packs_size; ++i) opt_unit_add_pack(u, GET_ARRAY_LIST(m.r->packs, pack *, i));
    for (int32_t i = 0; i < m.r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(m.r->styles, style *, i);
        opt_unit_add_style(u, st);
        if (style_delivery *x = style_get_delivery(st, m.d)) opt_unit_add_style_delivery(u, x);
    }
    for (int32_t i = 0; i < m.r->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(m.r->skus, sku *, i);
        opt_unit_add_sku(u, k);
        if (sku_delivery *x = sku_get_delivery(k, m.d)) opt_unit_add_sku_delivery(u, x);
    }
    return u;
}

inline int store_inners(UnitModel &m, store *s, pack *p) { return m.store_inners(s, p); }

}  // namespace zdl::test
