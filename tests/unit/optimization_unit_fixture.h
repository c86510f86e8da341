// A small planning model for the optimization unit tests: one delivery,
// styles and SKUs made on demand, stores and DCs linked as the DC-store
// reader links them, and packs offered at every DC and store of the model;
// then style A at stores of DC1, the model the pack-fit and unit tests share.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "store_order_out.h"
#include "test_model_builder.h"

namespace zdl::test {

struct UnitModel : ModelBuilder {
    UnitModel() : ModelBuilder(ModelSetup::planning()) {}

    // A store (or DC) comes with its record in the delivery.
    store *add_store(const char *id)
    {
        store *s = ModelBuilder::add_store(id);
        store_in(s);
        return s;
    }
    dc *add_dc(const char *id)
    {
        dc *c = ModelBuilder::add_dc(id);
        dc_in(c);
        return c;
    }

    // A pack of n inners per outer, offered in the delivery at every DC and
    // store made so far. Made as a recommended pack so its planning entries
    // are filled at once (an input pack gets them after import), then marked
    // as input.
    pack *add_pack(const char *id, int n, SkuCounts counts, int type = -2)
    {
        pack *p = ModelBuilder::add_pack(id, n, counts, type);
        pack_set_source_flg(p, PACK_SOURCE_INPUT);
        offer_everywhere(p);
        return p;
    }

    // The handling rates of the pack at the store.
    void handling(pack *p, store *s, double outer_rate, double inner_rate)
    {
        store_pack_delivery_set_costs(store_deliv_get_pack_delivery(sd_of(s), p, d), outer_rate, inner_rate);
    }

    // Inners of the pack the store orders.
    int store_inners(store *s, pack *p)
    {
        return store_order_out_get_num_inners(store_deliv_get_store_order_out(sd_of(s), p));
    }

    std::vector<optimization_unit *> units() const
    {
        std::vector<optimization_unit *> out;
        for (int32_t i = 0; i < d->optimization_units_size; ++i)
            out.push_back(GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i));
        return out;
    }
};

// Style A with SKUs A1 and A2, and DC1: what the pack-fit and unit tests
// build their stores on.
struct StyleAModel : UnitModel {
    style *a = nullptr;
    sku *a1 = nullptr, *a2 = nullptr;
    dc *c = nullptr;

    StyleAModel()
    {
        a = add_style("A");
        a1 = add_sku("A1", a);
        a2 = add_sku("A2", a);
        c = add_dc("DC1");
    }

    // Stores made in order, then each served by DC1.
    std::vector<store *> served_stores(std::initializer_list<const char *> ids)
    {
        std::vector<store *> made;
        for (const char *id : ids) made.push_back(add_store(id));
        for (store *s : made) serve(s, c);
        return made;
    }

    // The unit lists style A, its SKUs, the packs, DC1 and the stores.
    optimization_unit *list_unit(optimization_unit *u, std::vector<pack *> packs, std::vector<store *> stores)
    {
        return list_in_unit(u, {.styles = {a}, .skus = {a1, a2}, .packs = packs, .dcs = {c}, .stores = stores});
    }
};

// Stores S1 and S2 of DC1 with their needs of A1 and A2.
struct TwoStoreModel : StyleAModel {
    store *s1 = nullptr, *s2 = nullptr;
    store_sku_delivery *s1a1 = nullptr, *s1a2 = nullptr, *s2a1 = nullptr, *s2a2 = nullptr;

    TwoStoreModel(double s1_a1, double s1_a2, double s2_a1, double s2_a2)
    {
        std::vector<store *> made = served_stores({"S1", "S2"});
        s1 = made[0];
        s2 = made[1];
        s1a1 = need(s1, a1, s1_a1);
        s1a2 = need(s1, a2, s1_a2);
        s2a1 = need(s2, a1, s2_a1);
        s2a2 = need(s2, a2, s2_a2);
    }
};

// The ids of a unit's list members, in list order.
template <typename T, typename Id>
std::string joined_ids(void *items, int32_t size, Id id)
{
    std::string s;
    for (int32_t i = 0; i < size; ++i) s += std::string(i ? "," : "") + id(GET_ARRAY_LIST(items, T *, i));
    return s;
}
inline std::string sku_ids(const optimization_unit *u)
{
    return joined_ids<sku>(u->skus, u->skus_size, sku_get_product_id);
}
inline std::string pack_ids(const optimization_unit *u)
{
    return joined_ids<pack>(u->packs, u->packs_size, pack_get_id);
}
inline std::string store_ids(const optimization_unit *u)
{
    return joined_ids<store>(u->stores, u->stores_size, store_get_geo_id);
}
inline std::string dc_ids(const optimization_unit *u) { return joined_ids<dc>(u->dcs, u->dcs_size, dc_get_geo_id); }
inline std::string style_ids(const optimization_unit *u)
{
    return joined_ids<style>(u->styles, u->styles_size, style_get_prod_id);
}

}  // namespace zdl::test
