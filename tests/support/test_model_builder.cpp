/*
 * Builds small planning models for unit tests directly in the module's records. ModelSetup
 * collects option overrides, each left at kKeep unless set, and apply writes only those into the
 * request's options. ModelBuilder's constructor makes the workflow manager, points global_request
 * at its request, applies the setup and opens the first delivery when one is asked for. The add
 * and link methods then create records and tie them together, mostly in both directions, with a
 * null delivery standing for d. The destructor frees the manager's pools unless a fatal stop
 * inside run has already done so.
 */
#include "test_model_builder.h"

namespace zdl::test {

// ---- ModelSetup ------------------------------------------------------------

ModelSetup &ModelSetup::levels(int style, int sku, int store)
{
    style_level_ = style;
    sku_level_ = sku;
    store_level_ = store;
    return *this;
}

ModelSetup &ModelSetup::pricing_run(int run_opt)
{
    run_opt_ = run_opt;
    return *this;
}

ModelSetup &ModelSetup::no_mismatch_rate()
{
    no_mismatch_rate_ = true;
    return *this;
}

ModelSetup &ModelSetup::unit_factors()
{
    unit_factors_ = true;
    return *this;
}

ModelSetup &ModelSetup::max_msgs(int n)
{
    max_msgs_ = n;
    return *this;
}

ModelSetup &ModelSetup::first_delivery(int id, int date)
{
    delivery_id_ = id;
    delivery_date_ = date;
    return *this;
}

ModelSetup ModelSetup::planning()
{
    return ModelSetup().levels(2, 3, 2).pricing_run(1).no_mismatch_rate().unit_factors().first_delivery(7, 100);
}

void ModelSetup::apply(options *o) const
{
    // kKeep marks a field not asked for, which keeps the value the manager gave it.
    if (style_level_ != kKeep) o->style_level = style_level_;
    if (sku_level_ != kKeep) o->sku_level = sku_level_;
    if (store_level_ != kKeep) o->store_level = store_level_;
    if (run_opt_ != kKeep) o->run_opt = run_opt_;
    if (max_msgs_ != kKeep) o->max_msgs = max_msgs_;
    // The flags only switch a value on; a setup without them leaves the rate and the factors as
    // the manager set them.
    if (no_mismatch_rate_) o->mismatch_rate_default = 0;
    if (unit_factors_) {
        o->handling_cost_factor = 1.0;
        o->mismatch_penalty_factor = 1.0;
        o->over_penalty_factor = 1.0;
        o->under_penalty_factor = 1.0;
    }
}

// ---- the run ---------------------------------------------------------------

ModelBuilder::ModelBuilder(const ModelSetup &setup)
{
    wm = new_workflow_manager();
    r = wm->request;
    // As the run itself does: records made without a request reach this one.
    global_request = r;
    o = r->options;
    setup.apply(o);
    // Without first_delivery, delivery_id_ stays kKeep and d stays null, so every method that
    // falls back on d then needs an explicit delivery.
    if (setup.has_delivery()) d = add_delivery(setup.delivery_id(), setup.delivery_date());
}

ModelBuilder::~ModelBuilder()
{
    // Deleting only when no fatal stop ran keeps the pools from being freed twice.
    if (!stopped) workflow_manager_delete_pools(wm);
}

bool ModelBuilder::run(const std::function<void()> &fn)
{
    bool ended = host.run(fn);
    // Once set, stopped stays true; a later run that returns normally does not clear it.
    if (ended) stopped = true;
    return ended;
}

delivery *ModelBuilder::add_delivery(int id, int date) { return request_add_delivery(r, id, date, 0); }

// ---- products --------------------------------------------------------------

style *ModelBuilder::add_style(const char *id, int sk)
{
    // A negative sk takes next_sk and advances it: with next_sk at 1000, add_style("A") gets key
    // 1000 and the next default is 1001.
    return request_get_style(r, request_add_product(r, id, sk < 0 ? next_sk++ : sk, 2));
}

sku *ModelBuilder::add_sku(const char *id, style *of, int64_t std_size)
{
    // A SKU always takes next_sk; there is no way to pass its own key.
    sku *k = request_get_sku(r, request_add_product(r, id, next_sk++, 3));
    sku_set_style(k, of);
    if (std_size != -1) sku_set_std_size(k, std_size);
    // Both the style's own link and its skus list are filled, so code that reads either one finds
    // the SKU.
    style_add_sku(of, k);
    ADD_ARRAY_LIST(of->skus, k);
    return k;
}

sku *ModelBuilder::stand_for(sku *virt, std::initializer_list<sku *> actual)
{
    // Links run both ways: each actual SKU points to the virtual one, and the virtual one lists
    // each actual SKU.
    sku_set_is_virtual_sku(virt, 1);
    for (sku *a : actual) {
        sku_set_virtual_sku(a, virt);
        sku_add_actual_sku(virt, a);
    }
    return virt;
}

style *ModelBuilder::loose_style(const char *id, int sk)
{
    // Made with style_new and product_new rather than request_add_product, so no list of the
    // request holds it; the caller's sk is used as given.
    style *st = style_new(r);
    style_set_product(st, product_new(r, id, sk, 2));
    return st;
}

sku *ModelBuilder::loose_sku(const char *id, style *of)
{
    sku *k = sku_new(r);
    // Unlike loose_style, the key comes from next_sk, so a loose SKU still advances the counter.
    sku_set_product(k, product_new(r, id, next_sk++, 3));
    sku_set_style(k, of);
    return k;
}

// ---- geography -------------------------------------------------------------

store *ModelBuilder::add_store(const char *id, int sk, int level)
{
    return request_get_store(r, request_add_geo(r, id, sk < 0 ? next_sk++ : sk, level, 0));
}

dc *ModelBuilder::add_dc(const char *id, int sk)
{
    // Unlike add_store, the level is fixed at 2, and the facility flag is GEO_FACILITY_DC where
    // stores pass 0.
    return request_get_dc(r, request_add_geo(r, id, sk < 0 ? next_sk++ : sk, 2, GEO_FACILITY_DC));
}

store *ModelBuilder::loose_store(const char *id, int sk, int level)
{
    store *s = store_new(r);
    store_set_geo(s, geo_new(r, id, sk, level, 0));
    return s;
}

// ---- delivery records ------------------------------------------------------

store_delivery *ModelBuilder::store_in(store *s, delivery *dl) { return store_add_delivery(s, dl ? dl : d); }

dc_delivery *ModelBuilder::dc_in(dc *c, delivery *dl)
{
    if (!dl) dl = d;
    // The lookup first lets a DC that serves many stores in one delivery keep a single record for
    // it.
    dc_delivery *dcd = dc_get_delivery(c, dl);
    return dcd ? dcd : dc_add_delivery(c, dl);
}

store_delivery *ModelBuilder::serve(store *s, dc *c, delivery *dl)
{
    store_delivery *sd = store_in(s, dl);
    dc_delivery *dcd = dc_in(c, dl);
    // The store's record gets the DC and the DC's record, and the DC's record lists the store's,
    // so either side can reach the other.
    store_deliv_set_dc(sd, c);
    store_deliv_set_dc_delivery(sd, dcd);
    dc_delivery_add_store_delivery(dcd, sd);
    return sd;
}

store_style_delivery *ModelBuilder::style_at(store *s, style *st, delivery *dl)
{
    if (!dl) dl = d;
    store_style *ss = store_add_style(s, st);
    // Only the delivery record is looked up before it is made; a new one is also listed in the
    // store delivery, which store_in makes when needed.
    store_style_delivery *x = store_style_get_delivery(ss, dl);
    if (x) return x;
    x = store_style_add_delivery(ss, dl);
    store_deliv_add_style(store_in(s, dl), x);
    return x;
}

store_sku_delivery *ModelBuilder::need(store *s, sku *k, double qty, const Need &how)
{
    // The delivery comes from Need::in rather than a parameter, and falls back on d.
    delivery *dl = how.delivery_ ? how.delivery_ : d;
    store_sku *ss = store_add_sku(s, k);
    store_sku_delivery *x = store_sku_add_delivery(ss, dl);
    store_sku_deliv_set_need(x, qty);
    if (how.set_order_min_) store_sku_deliv_set_order_min(x, how.order_min_);
    if (how.priced_) {
        store_sku_deliv_set_penalty(x, how.over_, how.under_);
        // Ranges are computed right after the prices are set, so they follow those prices; an
        // unpriced need keeps the record's own penalty and ranges.
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    }
    // Without Need::of, the SKU's style record at the store is found or made through style_at,
    // which also lists it in the store delivery.
    store_style_delivery *sty = how.ssd_ ? how.ssd_ : style_at(s, sku_get_style(k), dl);
    x->store_style_delivery = sty;
    store_delivery *sd = store_in(s, dl);
    // With the default Need, the record goes only into the store delivery's list, its by-SKU map
    // and store_deliv_add_sku; each list flag adds one more list.
    ADD_ARRAY_LIST(sd->store_sku_delivs, x);
    if (how.style_list_) store_style_delivery_list_sku(sty, x);
    if (how.store_sku_list_) store_sku_list_delivery(ss, x);
    ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, x);
    store_deliv_add_sku(sd, x);
    if (how.style_kind_list_) store_style_delivery_add_sku(sty, x);
    return x;
}

style_delivery *ModelBuilder::style_limit(style *st, int min, int max, delivery *dl)
{
    if (!dl) dl = d;
    style_delivery *x = style_get_delivery(st, dl);
    if (!x) x = style_add_delivery(st, dl);
    // The limits are overwritten on each call, so the last call for a style and delivery wins.
    style_delivery_set_order_min(x, min);
    style_delivery_set_order_max(x, max);
    return x;
}

sku_delivery *ModelBuilder::sku_limit(sku *k, int min, int max, delivery *dl)
{
    if (!dl) dl = d;
    sku_delivery *x = sku_get_delivery(k, dl);
    if (!x) x = sku_add_delivery(k, dl);
    // As with styles, the last call for a SKU and delivery sets its limits.
    sku_delivery_set_order_min(x, min);
    sku_delivery_set_order_max(x, max);
    return x;
}

// ---- packs -----------------------------------------------------------------

pack *ModelBuilder::add_pack(const char *id, int n, SkuCounts counts, int type)
{
    return fill_pack(request_add_pack(r, id), n, counts, type);
}

pack *ModelBuilder::fill_pack(pack *p, int n, SkuCounts counts, int type)
{
    // The source flag is set before any SKU is added, since planning entries are filled as SKUs go
    // in.
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    pack_set_num_inners(p, n);
    pack_set_type(p, type);
    // Each pair is a SKU and its units per inner: {{k1, 2}, {k2, 1}} puts three units in each
    // inner.
    for (auto [k, c] : counts) pack_sku_set_count(pack_add_sku(p, k), c);
    return p;
}

void ModelBuilder::offer_everywhere(pack *p, delivery *dl)
{
    if (!dl) dl = d;
    pack_add_delivery(p, dl);
    // Only DCs and stores present at this call are reached; a store with no record in the delivery
    // is skipped, while each DC is expected to have one.
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dcd_of(c, dl);
        dc_delivery_add_dc_pack_delivery(dcd, dc_add_pack_delivery(c, p, dl));
        dc_delivery_add_pack(dcd, p);
    }
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store_delivery *sd = sd_of(GET_ARRAY_LIST(r->stores, store *, i), dl);
        if (sd) store_deliv_add_pack_delivery(sd, p, dl);
    }
}

store_pack_delivery *ModelBuilder::offer(store_delivery *sd, pack *p, double inner_rate, double outer_rate)
{
    // The pack is offered in the store record's own delivery, not d.
    store_pack_delivery *spd = store_deliv_add_pack_delivery(sd, p, sd->delivery);
    // The setter takes the outer rate before the inner one, the reverse of this method's
    // parameters.
    store_pack_delivery_set_costs(spd, outer_rate, inner_rate);
    return spd;
}

// ---- optimization units ----------------------------------------------------

optimization_unit *ModelBuilder::list_in_unit(optimization_unit *u, const UnitMembers &members)
{
    for (style *st : members.styles) opt_unit_add_style(u, st);
    for (sku *k : members.skus) opt_unit_add_sku(u, k);
    for (pack *p : members.packs) opt_unit_add_pack(u, p);
    for (dc *c : members.dcs) {
        opt_unit_add_dc(u, c);
        // A DC or store is listed with its record in the unit's delivery, which is looked up and
        // not made, so that record must exist before the call.
        opt_unit_add_dc_delivery(u, dc_get_delivery(c, u->delivery));
    }
    for (store *s : members.stores) {
        opt_unit_add_store(u, s);
        opt_unit_add_store_delivery(u, store_get_delivery(s, u->delivery));
    }
    return u;
}

// ---- messages --------------------------------------------------------------

std::vector<int> ModelBuilder::messages() const
{
    std::vector<int> numbers;
    // The sk of each stored error is its message number; the list keeps the order in which the
    // errors were stored.
    for (int i = 0; i < kept(); ++i) numbers.push_back(message(i)->sk);
    return numbers;
}

int ModelBuilder::count(int number) const
{
    int n = 0;
    for (int i = 0; i < kept(); ++i)
        if (message(i)->sk == number) ++n;
    return n;
}

}  // namespace zdl::test
