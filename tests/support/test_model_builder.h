// One builder for the small planning models the unit tests run on: the
// request with its run options, deliveries, styles and SKUs, stores and DCs
// with their delivery records, packs, store-level needs and the lists an
// optimization unit holds. Every record is made through the module's own
// constructors and linked the way the loaders link it; a test fixture
// derives from the builder, says what its model is made of, and keeps only
// what its own tests are about.
//
// Record serials follow the order of creation and decide the iteration
// order of the model's maps, so a fixture keeps its records in the order
// its tests were written against.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "error.h"
#include "error_handler.h"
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
#include "store_pack_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace zdl::test {

// The run options a model starts with; anything not asked for keeps the
// manager's own default. Chained:
//   ModelSetup().levels(2, 3, 2).linear_prices().first_delivery(7, 100)
class ModelSetup {
public:
    // The hierarchy levels of styles, SKUs and stores (kKeep: the default).
    static constexpr int kKeep = -1000;
    ModelSetup &levels(int style, int sku, int store = kKeep);
    ModelSetup &pricing_run(int run_opt);
    // No mismatch rate, so that a store's cost is what its prices say.
    ModelSetup &no_mismatch_rate();
    // Handling, mismatch, over and under factors all 1.
    ModelSetup &unit_factors();
    ModelSetup &max_msgs(int n);
    // The delivery the model opens with (d); none unless asked.
    ModelSetup &first_delivery(int id, int date);

    // The setup almost every model test shares: styles at level 2, SKUs at
    // 3, stores at 2, the optimization run on, linear prices.
    static ModelSetup planning();

    void apply(options *o) const;
    bool has_delivery() const { return delivery_id_ != kKeep; }
    int delivery_id() const { return delivery_id_; }
    int delivery_date() const { return delivery_date_; }

private:
    int style_level_ = kKeep, sku_level_ = kKeep, store_level_ = kKeep;
    int run_opt_ = kKeep;
    int max_msgs_ = kKeep;
    bool no_mismatch_rate_ = false;
    bool unit_factors_ = false;
    int delivery_id_ = kKeep, delivery_date_ = 0;
};

// How a store's need of a SKU is priced and listed. Chained:
//   m.need(s, k, 4, Need().prices(2, 1).in_style_lists())
class Need {
public:
    // Linear prices per unit over and under the need, ranges at scale 1
    // (the default: 1 and 1); unpriced() leaves the record's own.
    Need &prices(double over, double under)
    {
        priced_ = true;
        over_ = over;
        under_ = under;
        return *this;
    }
    Need &unpriced()
    {
        priced_ = false;
        return *this;
    }
    Need &order_min(int v)
    {
        set_order_min_ = true;
        order_min_ = v;
        return *this;
    }
    // The store's style record it belongs to (default: the SKU's style at
    // the store, made on first use).
    Need &of(store_style_delivery *ssd)
    {
        ssd_ = ssd;
        return *this;
    }
    Need &in(delivery *d)
    {
        delivery_ = d;
        return *this;
    }
    // Also in the style record's list of entries.
    Need &in_style_list()
    {
        style_list_ = true;
        return *this;
    }
    // Also in the style record's lists by kind (actual or virtual).
    Need &in_style_kind_list()
    {
        style_kind_list_ = true;
        return *this;
    }
    Need &in_style_lists() { return in_style_list().in_style_kind_list(); }
    // Also in the store SKU's list of entries.
    Need &in_store_sku_list()
    {
        store_sku_list_ = true;
        return *this;
    }

private:
    friend class ModelBuilder;
    bool priced_ = true;
    double over_ = 1.0, under_ = 1.0;
    bool set_order_min_ = false;
    int order_min_ = -1;
    store_style_delivery *ssd_ = nullptr;
    delivery *delivery_ = nullptr;
    bool style_list_ = false, style_kind_list_ = false, store_sku_list_ = false;
};

// What an optimization unit lists, each kind in the order given.
struct UnitMembers {
    std::vector<style *> styles;
    std::vector<sku *> skus;
    std::vector<pack *> packs;
    std::vector<dc *> dcs;      // with their delivery records
    std::vector<store *> stores; // with their delivery records
};

using SkuCounts = std::initializer_list<std::pair<sku *, int>>;

class ModelBuilder {
public:
    TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    options *o = nullptr;
    delivery *d = nullptr; // the first delivery
    int next_sk = 1000;    // surrogate keys of products and geographies made without one
    bool stopped = false;  // the run ended through the fatal stop, which freed the pools

    // A bare request unless the setup asks for more.
    explicit ModelBuilder(const ModelSetup &setup = ModelSetup());
    ~ModelBuilder();
    ModelBuilder(const ModelBuilder &) = delete;
    ModelBuilder &operator=(const ModelBuilder &) = delete;

    // Runs module code that may end the run; true when it did.
    bool run(const std::function<void()> &fn);

    delivery *add_delivery(int id, int date);

    // ---- products, registered in the request (sk -1: the next free one)
    style *add_style(const char *id, int sk = -1);
    // A SKU of the style, in the style's lists; std_size -1 keeps none.
    sku *add_sku(const char *id, style *of, int64_t std_size = -1);
    // The virtual SKU stands for the actual ones.
    static sku *stand_for(sku *virt, std::initializer_list<sku *> actual);

    // ---- products made alone, in no list of the request
    style *loose_style(const char *id, int sk);
    sku *loose_sku(const char *id, style *of);

    // ---- geography, registered in the request (sk -1: the next free one)
    store *add_store(const char *id, int sk = -1, int level = 2);
    dc *add_dc(const char *id, int sk = -1);
    store *loose_store(const char *id, int sk, int level);

    // ---- delivery records (dl nullptr: d); made on first use
    store_delivery *store_in(store *s, delivery *dl = nullptr);
    dc_delivery *dc_in(dc *c, delivery *dl = nullptr);
    store_delivery *sd_of(store *s, delivery *dl = nullptr) const { return store_get_delivery(s, dl ? dl : d); }
    dc_delivery *dcd_of(dc *c, delivery *dl = nullptr) const { return dc_get_delivery(c, dl ? dl : d); }
    // The DC serves the store in the delivery.
    store_delivery *serve(store *s, dc *c, delivery *dl = nullptr);
    // The style at the store in the delivery, made (with no limits) on first use.
    store_style_delivery *style_at(store *s, style *st, delivery *dl = nullptr);
    // The SKU's record at the store with its need, listed in the store
    // delivery's lists and map as the need readers list it.
    store_sku_delivery *need(store *s, sku *k, double qty, const Need &how = Need());
    // Order limits of the style and the SKU in the delivery.
    style_delivery *style_limit(style *st, int min, int max, delivery *dl = nullptr);
    sku_delivery *sku_limit(sku *k, int min, int max, delivery *dl = nullptr);

    // ---- packs
    // A pack of n inners per outer with the given units per inner, made as
    // a recommended pack so its planning entries are filled as SKUs are added.
    pack *add_pack(const char *id, int n, SkuCounts counts, int type = -2);
    static pack *fill_pack(pack *p, int n, SkuCounts counts, int type = -2);
    // The pack in the delivery at every DC and store delivery made so far.
    void offer_everywhere(pack *p, delivery *dl = nullptr);
    // The pack offered at a store delivery with its handling rates.
    store_pack_delivery *offer(store_delivery *sd, pack *p, double inner_rate, double outer_rate);

    // ---- optimization units
    static optimization_unit *list_in_unit(optimization_unit *u, const UnitMembers &members);

    // ---- the stored messages
    int kept() const { return r->error_handler->errors_size; }
    error *message(int i) const { return GET_ARRAY_LIST(r->error_handler->errors, error *, i); }
    std::string text(int i) const { return message(i)->text; }
    // Numbers in the order logged.
    std::vector<int> messages() const;
    // How many of this number.
    int count(int number) const;
};

}  // namespace zdl::test
