/*
 * Feasibility checks of a delivery before it is optimized. Every check only
 * reads the model and logs; a fatal message sets the terminate flag and the
 * caller stops the run once all checks have spoken, so the planner sees every
 * contradiction at once.
 *
 * Sums that may be unlimited are "bounded sums": -2 while no term was seen,
 * -1 once a term was unlimited (for good), the total otherwise. A test on a
 * bounded sum applies only when it is >= 0. Products of outers, inners and
 * units are taken in 64 bits: limits near the top of the integer range would
 * otherwise wrap and report nonsense.
 */
#include "feasibility.h"

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "hash_map.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "pack_type_constraint.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

/* ---- small helpers ---- */

void feas_bounded_add(int64_t *sum, int64_t term)
{
    // The value -1 marks a bounded sum as unlimited and never changes once set, so no later term
    // can make the sum finite again. The value -2 means no term has been added yet, so the first
    // term replaces it instead of being added to it. For example, starting at -2 and adding 5 then
    // 3 gives 5 and then 8.
    if (*sum == -1) return;
    if (*sum == -2)
        *sum = term;
    else
        *sum += term;
}

// Returns nullptr when the store delivery, the SKU or the store delivery's SKU map is missing, so
// callers only need to test the result.
store_sku_delivery *store_deliv_get_sku_by_sku(store_delivery *sd, sku *k)
{
    if (!sd || !k || !sd->store_sku_delivs_by_sku) return nullptr;
    return static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k));
}

/* A temporary map of integers by key (a product node or a pack type); an
 * absent key reads 0. Values live in the entry's pointer. */
struct feas_map {
    // Each value is stored in the entry's pointer. A missing entry reads as a null pointer, and
    // feas_map_get turns that into 0.
    HASH_MAP_FIELDS(items);
};

// by_int picks integer hashing for pack-type keys. Otherwise product_hash and pointer equality are
// used, for product-node keys.
static void feas_map_new(feas_map *m, int count, int by_int, pool_handle pool)
{
    if (by_int)
        NEW_HASH_MAP(m->items, count, hash_map_int_hash, hash_map_int_eq, pool);
    else
        NEW_HASH_MAP(m->items, count, product_hash, hash_map_ptr_eq, pool);
}

static void feas_map_delete(feas_map *m) { DELETE_HASH_MAP(m->items); }

static int64_t feas_map_get(feas_map *m, uintptr_t key)
{
    // A key that is not in the map makes GET return null, which converts to 0. This is why zero is
    // never stored as an entry.
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(GET_HASH_MAP(m->items, key)));
}

static void feas_map_set(feas_map *m, uintptr_t key, int64_t value)
{
    void *v = reinterpret_cast<void *>(static_cast<intptr_t>(value));
    // Any old entry is removed first, and a new one is added only when the value is nonzero. A
    // zero value is therefore always shown by the key being absent, which matches the read in
    // feas_map_get.
    if (GET_HASH_MAP(m->items, key)) REMOVE_HASH_MAP(m->items, key);
    if (value != 0) ADD_HASH_MAP(m->items, key, v);
}

// A growth that brings the total back to exactly 0 removes the entry.
static void feas_map_grow(feas_map *m, uintptr_t key, int64_t by) { feas_map_set(m, key, feas_map_get(m, key) + by); }

/* Grows a maximum entry unless it is already unlimited. */
static void feas_map_grow_max(feas_map *m, uintptr_t key, int64_t by)
{
    // A missing key reads 0, so the first growth starts from zero. A -1 entry stays unlimited. For
    // example, 0 grown by 12 becomes 12, while -1 stays -1.
    int64_t v = feas_map_get(m, key);
    if (v != -1) feas_map_set(m, key, v + by);
}

// SKU totals and style totals share one map. A SKU's units are recorded under its own product node
// and, through style_key, under its style's product node. Style-level reads then look up
// HASH_MAP_KEY(st->product).
static uintptr_t node_key(sku *k) { return HASH_MAP_KEY(k->product); }
static uintptr_t style_key(sku *k) { return HASH_MAP_KEY(k->style ? k->style->product : nullptr); }

static int is_virtual(const sku *k) { return k->is_virtual_sku ? 1 : 0; }
/* A SKU that is neither virtual nor stands behind a virtual SKU. */
static int is_plain(const sku *k) { return !k->is_virtual_sku && !k->virtual_sku; }

static int inners_per_outer(const pack *p) { return p->num_inners; }

// Messages get an empty string rather than a null id when a DC or store has no geo.
static const char *geo_id(const geo *g) { return g ? g->id : ""; }

static error_handler *handler(request *r) { return r->error_handler; }

/* ---- packs at the DCs ---- */

static int dc_delivery_holds_style(dc_delivery *dcd, style *st)
{
    // True as soon as one pack of the DC delivery holds a positive quantity of the style.
    for (int i = 0; i < dcd->packs_size; ++i)
        if (pack_get_qty_by_style(GET_ARRAY_LIST(dcd->packs, pack *, i), st) > 0) return 1;
    return 0;
}

static int dc_delivery_holds_sku(dc_delivery *dcd, sku *k)
{
    for (int i = 0; i < dcd->packs_size; ++i)
        if (pack_get_qty_by_sku(GET_ARRAY_LIST(dcd->packs, pack *, i), k) > 0) return 1;
    return 0;
}

// For every style and every DC that has this delivery, this checks whether any of the DC's packs
// can supply what its stores ask for. A style that no pack holds is fatal (476) when some store
// has a positive style minimum. With check_requested it is only a warning (477) when stores merely
// request it. With check_requested, the same is then done per SKU for requested SKUs with positive
// need.
void check_packs_at_dcs(request *r, delivery *d, int check_requested)
{
    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        for (int j = 0; j < r->dcs_size; ++j) {
            dc *c = GET_ARRAY_LIST(r->dcs, dc *, j);
            dc_delivery *dcd = dc_get_delivery(c, d);
            if (!dcd) continue;
            int has_min = 0, has_requested = 0;
            // The scan over store deliveries stops early once both flags are set, because later
            // stores cannot change either result.
            for (int s = 0; s < dcd->store_deliveries_size && !(has_min && has_requested); ++s) {
                store_style_delivery *ssd =
                    store_deliv_get_style(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, s), st);
                if (!ssd) continue;
                if (ssd->order_min > 0) has_min = 1;
                if (ssd->requested == 1) has_requested = 1;
            }
            // A DC whose packs hold the style raises nothing, whatever the stores' minimums or
            // requests are.
            if (dc_delivery_holds_style(dcd, st)) continue;
            if (has_min)
                log_detailed_message(handler(r), 476, st->product, c->geo, d, MSG_FATAL,
                                     {style_get_prod_id(st), d->id});
            else if (check_requested == 1 && has_requested)
                log_detailed_message(handler(r), 477, st->product, c->geo, d, MSG_WARNING,
                                     {style_get_prod_id(st), geo_id(c->geo), d->id});
        }
        // The per-SKU pass runs only when check_requested is exactly 1.
        if (check_requested != 1) continue;
        for (int k = 0; k < st->skus_size; ++k) {
            sku *sk = GET_ARRAY_LIST(st->skus, sku *, k);
            for (int j = 0; j < r->dcs_size; ++j) {
                dc *c = GET_ARRAY_LIST(r->dcs, dc *, j);
                dc_delivery *dcd = dc_get_delivery(c, d);
                if (!dcd) continue;
                int wanted = 0;
                for (int s = 0; s < dcd->store_deliveries_size && !wanted; ++s) {
                    store_sku_delivery *x =
                        store_deliv_get_sku_by_sku(GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, s), sk);
                    // A SKU counts as wanted only when it is requested and has positive need at
                    // one store of this DC at least.
                    if (x && x->requested == 1 && x->need > 0) wanted = 1;
                }
                if (!wanted || dc_delivery_holds_sku(dcd, sk)) continue;
                // A virtual SKU is reported against its style's product together with its size
                // code. A plain SKU is reported against its own product.
                if (is_virtual(sk))
                    log_detailed_message(handler(r), 605, st->product, c->geo, d, MSG_WARNING,
                                         {style_get_prod_id(st), sk->req_src_size_cd, geo_id(c->geo), d->id});
                else if (is_plain(sk))
                    log_detailed_message(handler(r), 477, sk->product, c->geo, d, MSG_WARNING,
                                         {sku_get_product_id(sk), geo_id(c->geo), d->id});
            }
        }
    }
}

/* ---- style totals against the SKU and store limits ---- */

void check_style_totals(request *r, delivery *d)
{
    // For each style, this compares the style's own limits, the sums of its SKU limits, and the
    // sums of the store minimums and maximums over every store delivery of d. Each contradiction
    // is fatal. sku_max_sum is a bounded sum. sku_min_sum and store_min_w are plain sums of the
    // positive minimums.
    error_handler *h = handler(r);
    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        style_delivery *sdl = style_get_delivery(st, d);
        if (!sdl) continue;
        int64_t min_s = sdl->order_min, max_s = sdl->order_max;
        // sku_max_sum starts at -2, so a style with no SKUs keeps it negative and skips every test
        // based on the SKU maximum.
        int64_t sku_min_sum = 0, sku_max_sum = -2, store_min_w = 0;
        for (int k = 0; k < st->skus_size; ++k) {
            sku *sk = GET_ARRAY_LIST(st->skus, sku *, k);
            int64_t store_min = 0;
            // store_min adds up this SKU's positive minimums over every store delivery of d.
            for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
                store_sku_delivery *x = store_deliv_get_sku_by_sku(w.store_delivery, sk);
                if (x && x->order_min > 0) store_min += x->order_min;
            }
            store_min_w += store_min;
            sku_delivery *kd = sku_get_delivery(sk, d);
            // A SKU with no delivery record has no maximum of its own, so the style's SKU maximum
            // sum becomes unlimited.
            if (!kd) {
                sku_max_sum = -1;
                continue;
            }
            if (kd->order_min > 0) sku_min_sum += kd->order_min;
            // An order_max of -1 marks the sum unlimited. Negative values other than -1 neither
            // add a term nor mark the sum unlimited.
            if (kd->order_max == -1) sku_max_sum = -1;
            if (kd->order_max >= 0) {
                feas_bounded_add(&sku_max_sum, kd->order_max);
                // This test is per SKU. For example, stores needing at least 30 units of a SKU
                // whose maximum is 20 is fatal (637 for a virtual SKU, 631 otherwise).
                if (store_min > 0 && store_min > kd->order_max) {
                    if (is_virtual(sk))
                        log_detailed_message(h, 637, st->product, nullptr, d, MSG_FATAL,
                                             {d->id, style_get_prod_id(st), sk->req_src_size_cd, store_min,
                                              kd->order_max});
                    else
                        log_detailed_message(h, 631, sk->product, nullptr, d, MSG_FATAL,
                                             {sku_get_product_id(sk), d->id, store_min, kd->order_max});
                }
            }
        }
        const char *sid = style_get_prod_id(st);
        // For example, a style maximum of 100 against SKU minimums of 60 and 50 (a sum of 110)
        // raises 535.
        if (max_s >= 0 && max_s < sku_min_sum)
            log_detailed_message(h, 535, st->product, nullptr, d, MSG_FATAL, {sid, d->id, sku_min_sum, max_s});
        // For example, SKU maximums adding up to 40 against a style minimum of 50 raise 536. This
        // applies only when every SKU's maximum is finite.
        if (sku_max_sum >= 0 && sku_max_sum < min_s)
            log_detailed_message(h, 536, st->product, nullptr, d, MSG_FATAL, {sid, d->id, sku_max_sum, min_s});
        // These tests are only made when some store SKU minimum is positive. The store SKU
        // minimums must fit within both the SKU maximum sum and the style maximum.
        if (store_min_w > 0) {
            if (sku_max_sum >= 0 && store_min_w > sku_max_sum)
                log_detailed_message(h, 632, st->product, nullptr, d, MSG_FATAL,
                                     {sid, d->id, store_min_w, sku_max_sum});
            if (max_s >= 0 && store_min_w > max_s)
                log_detailed_message(h, 633, st->product, nullptr, d, MSG_FATAL, {sid, d->id, store_min_w, max_s});
        }

        // The second set of sums comes from the store-style records of each store delivery. Any
        // negative store maximum makes ss_max unlimited.
        int64_t ss_min = 0, ss_max = -2;
        for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
            store_style_delivery *ssd = store_deliv_get_style(w.store_delivery, st);
            if (!ssd) continue;
            if (ssd->order_min >= 0) ss_min += ssd->order_min;
            if (ssd->order_max < 0)
                ss_max = -1;
            else
                feas_bounded_add(&ss_max, ssd->order_max);
        }
        // Each test that follows applies only when the bounded side is >= 0. Store-style minimums
        // must fit the style maximum and the SKU maximum sum. Store-style maximums must reach the
        // style minimum and the SKU minimum sum.
        if (max_s >= 0 && ss_min > max_s)
            log_detailed_message(h, 537, st->product, nullptr, d, MSG_FATAL, {sid, ss_min, max_s, d->id});
        if (ss_max >= 0 && ss_max < min_s)
            log_detailed_message(h, 538, st->product, nullptr, d, MSG_FATAL, {sid, ss_max, min_s, d->id});
        if (ss_max >= 0 && ss_max < sku_min_sum)
            log_detailed_message(h, 540, st->product, nullptr, d, MSG_FATAL, {sid, ss_max, sku_min_sum, d->id});
        if (sku_max_sum >= 0 && sku_max_sum < ss_min)
            log_detailed_message(h, 539, st->product, nullptr, d, MSG_FATAL, {sid, ss_min, sku_max_sum, d->id});
    }
}

/* ---- DC order-in limits ---- */

void check_dc_order_in_limits(request *r, delivery *d)
{
    // This adds up the units every DC's order-in records force in (minimums) or allow in
    // (maximums), per SKU node and style node over all DCs. It then compares these sums with each
    // style's and SKU's own limits. mins and maxs are freed at the end of the method.
    error_handler *h = handler(r);
    options *o = r->options;
    feas_map mins{}, maxs{};
    feas_map_new(&mins, 50, 0, r->pool);
    feas_map_new(&maxs, 50, 0, r->pool);

    for (int j = 0; j < r->dcs_size; ++j) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, j);
        dc_delivery *dcd = dc_get_delivery(c, d);
        // DCs without this delivery, or with no packs in it, contribute nothing to either map.
        if (!dcd || dcd->packs_size == 0) continue;
        for (int pi = 0; pi < dcd->packs_size; ++pi) {
            pack *p = GET_ARRAY_LIST(dcd->packs, pack *, pi);
            dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
            // A pack without an order-in record, or whose record has no maximum, makes the maximum
            // of each of its SKUs and their styles unlimited. This happens only if the DC actually
            // has a delivery of that pack. A pack with a record whose maximum is -1 still goes on
            // to add its minimum below.
            if (!oi || oi->num_outers_max == -1) {
                if (!dc_get_pack_delivery(c, p, d)) continue;
                for (int e = 0; e < p->pack_skus_size; ++e) {
                    sku *k = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e)->sku;
                    // Setting -1 overrides anything grown earlier, and feas_map_grow_max leaves it
                    // in place later. As a result, unlimited wins in whatever order the DCs are
                    // visited.
                    feas_map_set(&maxs, node_key(k), -1);
                    feas_map_set(&maxs, style_key(k), -1);
                }
                if (!oi) continue;
            }
            for (int e = 0; e < p->pack_skus_size; ++e) {
                pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e);
                // This is the number of units of the SKU in one outer, taken in 64 bits. For
                // example, 4 inners per outer with 3 units per inner give 12. With num_outers_min
                // of 5 that adds 60 units to both the SKU and its style.
                int64_t per_outer = static_cast<int64_t>(inners_per_outer(p)) * ps->count;
                if (oi->num_outers_min > 0) {
                    feas_map_grow(&mins, node_key(ps->sku), oi->num_outers_min * per_outer);
                    feas_map_grow(&mins, style_key(ps->sku), oi->num_outers_min * per_outer);
                }
                if (oi->num_outers_max >= 0) {
                    feas_map_grow_max(&maxs, node_key(ps->sku), oi->num_outers_max * per_outer);
                    feas_map_grow_max(&maxs, style_key(ps->sku), oi->num_outers_max * per_outer);
                }
            }
        }
    }

    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        style_delivery *sdl = style_get_delivery(st, d);
        if (!sdl) continue;
        /* Pack recommendation will bring packs this style may lack now, unless
         * the candidate-pack MILP alone decides them. */
        int soft = o->run_rec == 1 && o->opt_algorithm_cd != 1 && style_delivery_is_covered_by_pack_rec(sdl);
        int level = soft ? MSG_WARNING : MSG_FATAL;
        const char *sid = style_get_prod_id(st);
        int64_t min_s = sdl->order_min, max_s = sdl->order_max;
        int64_t mu = feas_map_get(&mins, HASH_MAP_KEY(st->product));
        int64_t xu = feas_map_get(&maxs, HASH_MAP_KEY(st->product));
        // If the order-ins force in more units of the style than its maximum allows, the result is
        // fatal.
        if (mu >= 0 && max_s >= 0 && max_s < mu)
            log_detailed_message(h, 541, st->product, nullptr, d, MSG_FATAL, {max_s, sid, d->id, mu});
        // A maximum sum of 0 means no order-in or delivered pack carries the style. That case gets
        // its own message (557, or 667 when soft) instead of the numeric one.
        if (xu >= 0 && min_s > 0 && xu < min_s) {
            if (xu == 0)
                log_detailed_message(h, soft ? 667 : 557, st->product, nullptr, d, level, {sid, d->id});
            else
                log_detailed_message(h, soft ? 660 : 542, st->product, nullptr, d, level, {min_s, sid, d->id, xu});
        }
        for (int k = 0; k < st->skus_size; ++k) {
            sku *sk = GET_ARRAY_LIST(st->skus, sku *, k);
            sku_delivery *kd = sku_get_delivery(sk, d);
            if (!kd) continue;
            int64_t sku_min = kd->order_min, sku_max = kd->order_max;
            // A SKU found in no pack of any DC reads 0 in both maps. So a positive SKU minimum
            // always reaches the zero-maximum branch below.
            int64_t mu_k = feas_map_get(&mins, node_key(sk));
            int64_t xu_k = feas_map_get(&maxs, node_key(sk));
            // The SKU's forced-in units are compared with its maximum. Only a positive forced
            // total counts.
            if (mu_k > 0 && sku_max >= 0 && sku_max < mu_k) {
                if (is_virtual(sk))
                    log_detailed_message(h, soft ? 661 : 598, st->product, nullptr, d, level,
                                         {sku_max, sid, sk->req_src_size_cd, d->id, mu_k});
                else if (is_plain(sk))
                    log_detailed_message(h, soft ? 662 : 541, sk->product, nullptr, d, level,
                                         {sku_max, sku_get_product_id(sk), d->id, mu_k});
            }
            // The SKU's allowed units are compared with its minimum. As with the style, a total of
            // 0 gets the message without numbers.
            if (xu_k >= 0 && sku_min > 0 && xu_k < sku_min) {
                if (xu_k == 0) {
                    if (is_virtual(sk))
                        log_detailed_message(h, soft ? 663 : 599, st->product, nullptr, d, level,
                                             {sid, sk->req_src_size_cd, d->id});
                    else if (is_plain(sk))
                        log_detailed_message(h, soft ? 664 : 557, sk->product, nullptr, d, level,
                                             {sku_get_product_id(sk), d->id});
                } else {
                    if (is_virtual(sk))
                        log_detailed_message(h, soft ? 665 : 600, st->product, nullptr, d, level,
                                             {sku_min, sid, sk->req_src_size_cd, d->id, xu_k});
                    else if (is_plain(sk))
                        log_detailed_message(h, soft ? 666 : 542, sk->product, nullptr, d, level,
                                             {sku_min, sku_get_product_id(sk), d->id, xu_k});
                }
            }
        }
    }
    feas_map_delete(&mins);
    feas_map_delete(&maxs);
}

/* ---- pack-type capacity of an item at a store ---- */

static int pack_available(request *r, store_delivery *sd, pack *p, int availability)
{
    // With vendor availability, a pack counts only if the request has a vendor with an order-in
    // record for the pack in this delivery. Otherwise it counts only if the store's DC has a
    // delivery of the pack.
    if (availability == FEAS_AVAIL_VENDOR) {
        vendor *v = request_get_vendor(r);
        return v && vendor_get_order_in(v, p, sd->delivery) ? 1 : 0;
    }
    return sd->dc && dc_get_pack_delivery(sd->dc, p, sd->delivery) ? 1 : 0;
}

// This gives the least and the most units of one item (the style when st is set, otherwise the SKU
// k) that a store's pack-type constraints imply, using only packs available under availability.
// The results are added into *min_units and into the bounded sum *max_units, so callers can build
// totals over many stores. Callers therefore start with 0 and -2.
void feas_pack_type_capacity(request *r, store_delivery *sd, style *st, sku *k, int availability,
                             int other_types_only_unconstrained, int64_t *min_units, int64_t *max_units)
{
    for (int c = 0; c < sd->pack_type_constraints_size; ++c) {
        pack_type_constraint *ptc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, c);
        // smallest is the lowest quantity of the item among packs of this type, zero included.
        // largest is the highest positive quantity. Both stay -1 when no such pack exists.
        int64_t smallest = -1, largest = -1;
        int seen = 0, unbounded = 0;
        for (int i = 0; i < r->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
            if (!pack_available(r, sd, p, availability)) continue;
            int64_t q = st ? pack_get_qty_by_style(p, st) : pack_get_qty_by_sku(p, k);
            if (p->pack_type == ptc->pack_type) {
                // Packs holding none of the item count toward smallest. So a type that has such a
                // pack forces no units of the item in.
                if (!seen || q < smallest) smallest = q;
                seen = 1;
                if (q > 0 && q > largest) largest = q;
            } else if (q > 0) {
                if (!other_types_only_unconstrained || !store_deliv_has_pack_type_constr(sd, p->pack_type))
                    unbounded = 1;
            }
        }
        if (unbounded) *max_units = -1;
        // For example, packs of the type with 6 and 12 units of the item under min 2 and max 3 add
        // 12 to the minimum and 36 to the maximum.
        if (ptc->min > 0) *min_units += smallest * ptc->min;
        if (ptc->max < 0)
            *max_units = -1;
        else
            feas_bounded_add(max_units, largest * ptc->max);
    }
}

/* ---- store pack-type limits against the style and SKU totals ---- */

void check_store_pack_type_limits(request *r, delivery *d)
{
    // For each style, and then each of its SKUs, this adds up the pack-type capacity over every
    // store delivery of d that has pack-type constraints, using DC availability. It then compares
    // the totals with the style's or SKU's own minimum and maximum. Each conflict is fatal.
    error_handler *h = handler(r);
    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        style_delivery *sdl = style_get_delivery(st, d);
        if (!sdl) continue;
        const char *sid = style_get_prod_id(st);
        int64_t min_s = sdl->order_min, max_s = sdl->order_max;
        // k = -1 is the pass for the style itself, with sk null. Indices 0 and up are its SKUs.
        for (int k = -1; k < st->skus_size; ++k) {
            sku *sk = k < 0 ? nullptr : GET_ARRAY_LIST(st->skus, sku *, k);
            sku_delivery *kd = sk ? sku_get_delivery(sk, d) : nullptr;
            // SKUs without a delivery record have no limits to test and are skipped.
            if (sk && !kd) continue;
            int64_t min_units = 0, max_units = -2;
            for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
                store_delivery *sd = w.store_delivery;
                if (sd->pack_type_constraints_size == 0) continue;
                // Passing 0 means a pack of any other type that holds the item makes the total
                // maximum unlimited.
                feas_pack_type_capacity(r, sd, sk ? nullptr : st, sk, FEAS_AVAIL_DC, 0, &min_units, &max_units);
            }
            if (!sk) {
                // A style minimum larger than all that the stores' pack types can take raises 545.
                // A style maximum below what they force in raises 546.
                if (max_units >= 0 && min_s > 0 && min_s > max_units)
                    log_detailed_message(h, 545, st->product, nullptr, d, MSG_FATAL, {sid, d->id, min_s, max_units});
                if (max_s >= 0 && max_s < min_units)
                    log_detailed_message(h, 546, st->product, nullptr, d, MSG_FATAL, {sid, d->id, max_s, min_units});
                continue;
            }
            int64_t sku_min = kd->order_min, sku_max = kd->order_max;
            // The same two tests are applied per SKU. Virtual SKUs are reported against the style
            // (601 and 602), and plain SKUs against themselves (547 and 548).
            if (max_units >= 0 && sku_min > 0 && sku_min > max_units) {
                if (is_virtual(sk))
                    log_detailed_message(h, 601, st->product, nullptr, d, MSG_FATAL,
                                         {sid, sk->req_src_size_cd, d->id, sku_min, max_units});
                else if (is_plain(sk))
                    log_detailed_message(h, 547, sk->product, nullptr, d, MSG_FATAL,
                                         {sku_get_product_id(sk), d->id, sku_min, max_units});
            }
            if (sku_max >= 0 && sku_max < min_units) {
                if (is_virtual(sk))
                    log_detailed_message(h, 602, st->product, nullptr, d, MSG_FATAL,
                                         {sid, sk->req_src_size_cd, d->id, sku_max, min_units});
                else if (is_plain(sk))
                    log_detailed_message(h, 548, sk->product, nullptr, d, MSG_FATAL,
                                         {sku_get_product_id(sk), d->id, sku_max, min_units});
            }
        }
    }
}

/* ---- the whole check ---- */

void perform_feasibility_checks(request *r, delivery *d, int check_requested)
{
    // check_packs_at_dcs must run before check_order_in_feasibility. The DC order-in check looks
    // up the 476 messages it logs to avoid repeating them as 513.
    if (trace) xpslog("Checking Feasibility of Optimization... ");
    options *o = r->options;
    check_packs_at_dcs(r, d, check_requested);
    // The three total checks are skipped only when scenario_cd is nonzero and
    // exact_pack_constr_flg is 1.
    if (o->scenario_cd == 0 || o->exact_pack_constr_flg != 1) {
        check_style_totals(r, d);
        check_dc_order_in_limits(r, d);
        check_store_pack_type_limits(r, d);
    }
    check_order_in_feasibility(r, d);
}

/* ---- order-in and pack-type feasibility by scenario ----
 *
 * Supply comes in through order-in records: per DC for scenarios 0 and 1,
 * from the vendor for scenario 2. The store-level limits the packs must
 * serve are checked against that supply and against the stores' pack-type
 * limits. */

struct feas_supply {
    // The unit maps are keyed by product node and hold totals for both SKUs and styles. The inner
    // maps are keyed by pack type. All four are built from the order-in records of one source of
    // supply.
    feas_map min_units;  /* product node -> units */
    feas_map max_units;  /* product node -> units, -1 unlimited */
    feas_map min_inners; /* pack type -> inners */
    feas_map max_inners; /* pack type -> inners, -1 unlimited */
};

static void supply_new(feas_supply *s, pool_handle pool)
{
    feas_map_new(&s->min_units, 50, 0, pool);
    feas_map_new(&s->max_units, 50, 0, pool);
    feas_map_new(&s->min_inners, 20, 1, pool);
    feas_map_new(&s->max_inners, 20, 1, pool);
}

static void supply_delete(feas_supply *s)
{
    feas_map_delete(&s->min_units);
    feas_map_delete(&s->max_units);
    feas_map_delete(&s->min_inners);
    feas_map_delete(&s->max_inners);
}

/* A pack whose supply has no upper limit. */
static void supply_add_unlimited(feas_supply *s, pack *p)
{
    // Pack types <= 0 are not tracked in the inner maps.
    if (p->pack_type > 0) feas_map_set(&s->max_inners, HASH_MAP_KEY(p->pack_type), -1);
    for (int e = 0; e < p->pack_skus_size; ++e) {
        sku *k = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e)->sku;
        feas_map_set(&s->max_units, node_key(k), -1);
        feas_map_set(&s->max_units, style_key(k), -1);
    }
}

static void supply_add_record(feas_supply *s, pack *p, int64_t outers_min, int64_t outers_max)
{
    // n is the number of inners per outer, in 64 bits. For example, outers_min 2 with 4 inners per
    // outer adds 8 inners to the pack type. With 3 units of a SKU per inner, it adds 24 units to
    // the SKU and to its style.
    int64_t n = inners_per_outer(p);
    uintptr_t type = HASH_MAP_KEY(p->pack_type);
    if (outers_min > 0) {
        if (p->pack_type > 0) feas_map_grow(&s->min_inners, type, outers_min * n);
        for (int e = 0; e < p->pack_skus_size; ++e) {
            pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e);
            feas_map_grow(&s->min_units, node_key(ps->sku), outers_min * n * ps->count);
            feas_map_grow(&s->min_units, style_key(ps->sku), outers_min * n * ps->count);
        }
    }
    // Negative maximums other than -1 add nothing. A maximum of -1 is turned into unlimited
    // entries by the call at the end of this method.
    if (outers_max >= 0) {
        if (p->pack_type > 0) feas_map_grow_max(&s->max_inners, type, outers_max * n);
        for (int e = 0; e < p->pack_skus_size; ++e) {
            pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, e);
            feas_map_grow_max(&s->max_units, node_key(ps->sku), outers_max * n * ps->count);
            feas_map_grow_max(&s->max_units, style_key(ps->sku), outers_max * n * ps->count);
        }
    }
    // This call comes after the growth, yet unlimited wins either way, since feas_map_grow_max
    // never overwrites -1.
    if (outers_max == -1) supply_add_unlimited(s, p);
}

// This runs the per-store tests of one style. With with_sku_minimums, it first checks the store's
// positive SKU minimums against the store style maximum. If the store delivery has pack-type
// constraints, it then checks the style's store limits against the capacity those constraints
// allow.
void check_store_style_feasibility(request *r, store_delivery *sd, store_style_delivery *ssd, int availability,
                                   int with_sku_minimums)
{
    int64_t ssd_min = ssd->order_min, ssd_max = ssd->order_max;
    // A store style with no positive minimum and no finite maximum has nothing to compare against
    // and is skipped.
    if (!(ssd_min > 0 || ssd_max >= 0)) return;
    error_handler *h = handler(r);
    style *st = ssd->style;
    delivery *d = sd->delivery;
    geo *sg = sd->store ? sd->store->geo : nullptr;
    const char *sid = style_get_prod_id(st);
    if (with_sku_minimums && ssd_max >= 0) {
        int64_t sum = 0;
        for (int i = 0; i < ssd->store_sku_delivs_size; ++i) {
            store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
            if (x->order_min > 0) sum += x->order_min;
        }
        // For example, store SKU minimums of 10 and 15 against a store style maximum of 20 raise
        // 634.
        if (sum > ssd_max)
            log_detailed_message(h, 634, st->product, sg, d, MSG_FATAL, {sid, geo_id(sg), d->id, sum, ssd_max});
    }
    if (sd->pack_type_constraints_size == 0) return;
    int64_t min_units = 0, max_units = -2;
    // Passing 1 means only packs of types the store leaves unconstrained make the maximum
    // unlimited. Types the store constrains are limited by their own constraints.
    feas_pack_type_capacity(r, sd, st, nullptr, availability, 1, &min_units, &max_units);
    if (ssd_max >= 0 && ssd_max < min_units)
        log_detailed_message(h, 544, st->product, sg, d, MSG_FATAL, {sid, geo_id(sg), d->id, ssd_max, min_units});
    if (max_units >= 0 && ssd_min > max_units)
        log_detailed_message(h, 543, st->product, sg, d, MSG_FATAL, {sid, geo_id(sg), d->id, ssd_min, max_units});
}

// For each store SKU with a positive minimum, this checks that the store's pack-type constraints
// let enough units of that SKU in. The forced-in minimum is computed but not used.
void check_store_sku_feasibility(request *r, store_delivery *sd, store_style_delivery *ssd, int availability)
{
    if (sd->pack_type_constraints_size == 0) return;
    error_handler *h = handler(r);
    delivery *d = sd->delivery;
    geo *sg = sd->store ? sd->store->geo : nullptr;
    for (int i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (x->order_min <= 0) continue;
        sku *k = x->sku;
        int64_t ignored = 0, max_units = -2;
        feas_pack_type_capacity(r, sd, nullptr, k, availability, 1, &ignored, &max_units);
        // An unlimited capacity, or one that covers the minimum, raises nothing.
        if (max_units < 0 || max_units >= x->order_min) continue;
        if (is_virtual(k)) {
            style *st = k->style;
            // A virtual SKU is reported against its style's product. If it has no style, the
            // product is null and the style id is empty.
            log_detailed_message(h, 639, st ? st->product : nullptr, sg, d, MSG_FATAL,
                                 {st ? style_get_prod_id(st) : "", k->req_src_size_cd, geo_id(sg), d->id,
                                  x->order_min, max_units});
        } else {
            log_detailed_message(h, 636, k->product, sg, d, MSG_FATAL,
                                 {sku_get_product_id(k), geo_id(sg), d->id, x->order_min, max_units});
        }
    }
}

/* The order-in sums of a style over a set of store deliveries. */
struct feas_store_sums {
    // Only the positive store-style minimums are added.
    int64_t ss_min;        /* positive store-style minimums */
    // The sum starts at -2. A -1 maximum makes it unlimited, and other negative maximums are
    // ignored.
    int64_t ss_max;        /* bounded sum of store-style maximums */
    // This is the total of every positive store SKU minimum of the style, across all its SKUs.
    int64_t style_min;     /* positive store SKU minimums of the style */
    // This holds the same minimums, split by the SKU's product node.
    feas_map sku_min;      /* SKU node -> positive store SKU minimums */
};

static void store_sums_add(feas_store_sums *sums, store_delivery *sd, style *st)
{
    // A null store delivery, or one without this style, adds nothing.
    store_style_delivery *ssd = sd ? store_deliv_get_style(sd, st) : nullptr;
    if (!ssd) return;
    if (ssd->order_min > 0) sums->ss_min += ssd->order_min;
    if (ssd->order_max == -1)
        sums->ss_max = -1;
    else if (ssd->order_max >= 0)
        feas_bounded_add(&sums->ss_max, ssd->order_max);
    for (int i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (x->order_min <= 0) continue;
        feas_map_grow(&sums->sku_min, node_key(x->sku), x->order_min);
        sums->style_min += x->order_min;
    }
}

/* Tests of the order-in check of a style; `g` names the source of supply. */
static void order_in_style_tests(request *r, delivery *d, style *st, feas_supply *s, feas_store_sums *sums, geo *g,
                                 const char *gid, int skip_513)
{
    // mu and xu are the units of the style that the source must bring in and may bring in. Each is
    // compared with the matching store sum, and each conflict is fatal.
    error_handler *h = handler(r);
    const char *sid = style_get_prod_id(st);
    int64_t mu = feas_map_get(&s->min_units, HASH_MAP_KEY(st->product));
    int64_t xu = feas_map_get(&s->max_units, HASH_MAP_KEY(st->product));
    // For example, stores that can take at most 40 units against an order-in minimum of 60 raise
    // 514.
    if (sums->ss_max >= 0 && sums->ss_max < mu)
        log_detailed_message(h, 514, st->product, g, d, MSG_FATAL, {sid, d->id, mu, sums->ss_max});
    // skip_513 suppresses only this test. The test of the same order-in maximum against the SKU
    // minimums below still runs.
    if (xu >= 0 && sums->ss_min > xu && !skip_513)
        log_detailed_message(h, 513, st->product, g, d, MSG_FATAL, {sid, d->id, xu, sums->ss_min});
    if (sums->style_min > 0 && xu >= 0 && xu < sums->style_min)
        log_detailed_message(h, 635, st->product, g, d, MSG_FATAL, {gid, sid, d->id, xu, sums->style_min});
    for (int k = 0; k < st->skus_size; ++k) {
        sku *sk = GET_ARRAY_LIST(st->skus, sku *, k);
        int64_t sum = feas_map_get(&sums->sku_min, node_key(sk));
        int64_t max_units = feas_map_get(&s->max_units, node_key(sk));
        // A SKU with no stored minimum reads 0 and is skipped. A SKU missing from the supply's
        // maximum map reads 0, so any positive store minimum for it fails.
        if (!(sum > 0 && max_units >= 0 && max_units < sum)) continue;
        if (is_virtual(sk))
            log_detailed_message(h, 638, st->product, g, d, MSG_FATAL,
                                 {gid, sid, sk->req_src_size_cd, d->id, max_units, sum});
        else
            log_detailed_message(h, 635, sk->product, g, d, MSG_FATAL,
                                 {gid, sku_get_product_id(sk), d->id, max_units, sum});
    }
}

/* Order-in check of pack types over a set of store deliveries. */
static void order_in_pack_type_tests(request *r, delivery *d, feas_supply *s, store_delivery **sds, int count,
                                     geo *g, const char *gid)
{
    // For each pack type of the request, this totals the stores' constraint minimums and bounded
    // maximums, measured in inners. It then compares these with the inners the source's order-ins
    // force in and allow in.
    error_handler *h = handler(r);
    for (int t = 0; t < r->pack_types_size; ++t) {
        int type = GET_ARRAY_LIST(r->pack_types, int32_t, t);
        int64_t store_min = 0, store_max = -2;
        for (int i = 0; i < count; ++i) {
            store_delivery *sd = sds[i];
            // Null entries, such as stores without this delivery, are skipped.
            if (!sd) continue;
            // A store delivery with no constraint on this type can take any number of its packs,
            // so the store total becomes unlimited.
            if (!store_deliv_has_pack_type_constr(sd, type)) store_max = -1;
            for (int c = 0; c < sd->pack_type_constraints_size; ++c) {
                pack_type_constraint *ptc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, c);
                if (ptc->pack_type != type) continue;
                if (ptc->min >= 0) store_min += ptc->min;
                if (ptc->max == -1)
                    store_max = -1;
                else
                    feas_bounded_add(&store_max, ptc->max);
            }
        }
        int64_t max_inners = feas_map_get(&s->max_inners, HASH_MAP_KEY(type));
        int64_t min_inners = feas_map_get(&s->min_inners, HASH_MAP_KEY(type));
        // For example, stores needing at least 30 inners of a type whose order-ins allow at most
        // 20 raise 550.
        if (max_inners >= 0 && store_min > max_inners)
            log_detailed_message(h, 550, nullptr, g, d, MSG_FATAL, {type, gid, d->id, max_inners, store_min});
        if (store_max >= 0 && store_max < min_inners)
            log_detailed_message(h, 549, nullptr, g, d, MSG_FATAL, {type, gid, d->id, min_inners, store_max});
    }
}

// The first pass runs the per-store style and SKU tests for every DC, style and store. The second
// pass builds one supply from each DC's order-ins and tests its stores against it, both per style
// and per pack type.
void check_order_in_feasibility_by_dc(request *r, delivery *d)
{
    for (int j = 0; j < r->dcs_size; ++j) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, j);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (!dcd) continue;
        for (int i = 0; i < r->styles_size; ++i) {
            style *st = GET_ARRAY_LIST(r->styles, style *, i);
            for (int s = 0; s < dcd->store_deliveries_size; ++s) {
                store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, s);
                store_style_delivery *ssd = store_deliv_get_style(sd, st);
                if (!ssd) continue;
                check_store_style_feasibility(r, sd, ssd, FEAS_AVAIL_DC, 1);
                check_store_sku_feasibility(r, sd, ssd, FEAS_AVAIL_DC);
            }
        }
    }
    for (int j = 0; j < r->dcs_size; ++j) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, j);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (!dcd) continue;
        feas_supply supply{};
        supply_new(&supply, r->pool);
        for (int i = 0; i < r->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
            dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
            // A pack with an order-in record adds its minimum and maximum. A pack the DC delivers
            // without a record is unlimited. Any other pack contributes nothing.
            if (oi)
                supply_add_record(&supply, p, oi->num_outers_min, oi->num_outers_max);
            else if (dc_get_pack_delivery(c, p, d))
                supply_add_unlimited(&supply, p);
        }
        const char *gid = geo_id(c->geo);
        for (int i = 0; i < r->styles_size; ++i) {
            style *st = GET_ARRAY_LIST(r->styles, style *, i);
            // ss_max starts at -2 so that feas_bounded_add treats the first store maximum as the
            // start of the sum.
            feas_store_sums sums{0, -2, 0, {}};
            feas_map_new(&sums.sku_min, 50, 0, r->pool);
            for (int s = 0; s < dcd->store_deliveries_size; ++s)
                store_sums_add(&sums, GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, s), st);
            /* A style that no pack of this DC holds already drew 476; 513
             * would only repeat it. */
            int skip_513 = error_handler_get_error(handler(r), 476, st->product, c->geo, d) ? 1 : 0;
            order_in_style_tests(r, d, st, &supply, &sums, c->geo, gid, skip_513);
            feas_map_delete(&sums.sku_min);
        }
        order_in_pack_type_tests(r, d, &supply, static_cast<store_delivery **>(dcd->store_deliveries),
                                 dcd->store_deliveries_size, c->geo, gid);
        supply_delete(&supply);
    }
}

/* The name the vendor's messages give their source of supply when the
 * geography has no node of key 1. */
static const char *const VENDOR_GEO_NAME = "VENDOR";

// Supply comes only from the vendor's order-in records for this delivery, and the stores tested
// are every store of the request. Packs without a vendor record add nothing. So with no vendor,
// every maximum reads 0.
void check_order_in_feasibility_by_vendor(request *r, delivery *d)
{
    error_handler *h = handler(r);
    vendor *v = request_get_vendor(r);
    // The geo with key 1 names the source in messages. If no such geo exists, the messages use the
    // fixed vendor name and a null geo.
    geo *top = request_get_geo_by_sk(r, 1);
    const char *gid = top ? top->id : VENDOR_GEO_NAME;

    feas_supply supply{};
    supply_new(&supply, r->pool);
    for (int i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        vendor_order_in *voi = v ? vendor_get_order_in(v, p, d) : nullptr;
        if (voi) supply_add_record(&supply, p, voi->num_outers_min, voi->num_outers_max);
    }

    /* Every store delivery of the request, as the set the sums walk. */
    uint64_t sds_bytes = sizeof(store_delivery *) * static_cast<uint64_t>(r->stores_size > 0 ? r->stores_size : 1);
    // At least one slot is allocated even when the request has no stores. The matching free uses
    // the same byte count.
    store_delivery **sds = static_cast<store_delivery **>(BASE_MALLOC(r->pool, sds_bytes));
    // An entry is null when the store has no delivery d. Every later use of sds tests for this.
    for (int s = 0; s < r->stores_size; ++s) sds[s] = store_get_delivery(GET_ARRAY_LIST(r->stores, store *, s), d);

    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        feas_store_sums sums{0, -2, 0, {}};
        feas_map_new(&sums.sku_min, 50, 0, r->pool);
        for (int s = 0; s < r->stores_size; ++s) {
            store_style_delivery *ssd = sds[s] ? store_deliv_get_style(sds[s], st) : nullptr;
            if (!ssd) continue;
            // This store test is made here instead of in check_store_style_feasibility, which is
            // called below with with_sku_minimums 0, so 634 is not logged twice.
            if (ssd->order_max >= 0) {
                int64_t sum = 0;
                for (int e = 0; e < ssd->store_sku_delivs_size; ++e) {
                    store_sku_delivery *x = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, e);
                    if (x->order_min > 0) sum += x->order_min;
                }
                if (sum > ssd->order_max) {
                    geo *sg = sds[s]->store ? sds[s]->store->geo : nullptr;
                    log_detailed_message(h, 634, st->product, sg, d, MSG_FATAL,
                                         {style_get_prod_id(st), geo_id(sg), d->id, sum, ssd->order_max});
                }
            }
            store_sums_add(&sums, sds[s], st);
        }
        // No 513 is skipped here, since 476 is logged per DC and not for the vendor.
        order_in_style_tests(r, d, st, &supply, &sums, top, gid, 0);
        feas_map_delete(&sums.sku_min);
    }
    order_in_pack_type_tests(r, d, &supply, sds, r->stores_size, top, gid);
    supply_delete(&supply);

    // The per-store pack-type tests run last, using vendor availability.
    for (int i = 0; i < r->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(r->styles, style *, i);
        for (int s = 0; s < r->stores_size; ++s) {
            store_style_delivery *ssd = sds[s] ? store_deliv_get_style(sds[s], st) : nullptr;
            if (!ssd) continue;
            check_store_style_feasibility(r, sds[s], ssd, FEAS_AVAIL_VENDOR, 0);
            check_store_sku_feasibility(r, sds[s], ssd, FEAS_AVAIL_VENDOR);
        }
    }
    BASE_FREE(r->pool, sds, sds_bytes);
}

void check_order_in_feasibility(request *r, delivery *d)
{
    // Scenarios 0 and 1 are checked per DC, and scenario 2 against the vendor. Any other scenario
    // gets no order-in check.
    int scenario = r->options->scenario_cd;
    if (scenario == 0 || scenario == 1)
        check_order_in_feasibility_by_dc(r, d);
    else if (scenario == 2)
        check_order_in_feasibility_by_vendor(r, d);
}
