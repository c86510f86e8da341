/*
 * Holds what is decided for one store in one delivery and answers the solvers' questions about it.
 * Store-SKU and store-style delivery records are registered into lists and maps, and the packs the
 * store may get go into a record index. Each pack ordered gets one store_order_out, sized through
 * store_order_out_update so that the store's current_cost and its style tallies move with it.
 * Handling rates come from the order, else the store pack delivery, else recommendation store
 * costs, else a default. What-ifs start from current_cost, re-price only the SKUs a move touches,
 * add handling, and can raise violation flags.
 */
#include "store_delivery.h"

#include <climits>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "geo.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "pack_sku.h"
#include "pack_type_constraint.h"
#include "product.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "store.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"

/* The rate a store pays when nothing tells it otherwise; a recommended
 * pack is never free to handle. */
static const double DEFAULT_HANDLE_RATE = 0.1;

static request *sd_request(const store_delivery *sd)
{
    // Falls back to global_request when the record has no store or the store has no request, so
    // pool and options lookups always have a request to read.
    return sd->store && sd->store->request ? sd->store->request : global_request;
}

/* A quantity the solvers keep as a double, as the whole units they count
 * in: truncated, with NaN read as none and the rest held inside an int. */
static int whole_units(double x)
{
    // x == x is false only for NaN, which becomes 0.
    if (!(x == x)) return 0;
    // Clamps before the cast because converting a double outside the int range is undefined.
    // Inside the range, the cast truncates toward zero, so 3.9 gives 3 and -2.7 gives -2.
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

store_delivery *store_delivery_new(struct store *s, struct delivery *d)
{
    // Tolerates a null store by taking the global request, whose pool then holds this record and
    // its lists.
    request *r = s && s->request ? s->request : global_request;
    pool_handle pool = r->pool;
    store_delivery *sd = BASE_NEW(pool, store_delivery);
    // The serial is the identity store_deliv_hash returns.
    sd->serial = request_next_serial(r);
    sd->store = s;
    sd->delivery = d;
    NEW_ARRAY_LIST(sd->pack_type_constraints, 3, pack_type_constraint *, 0, pool);
    NEW_ARRAY_LIST(sd->store_sku_delivs, 100, store_sku_delivery *, 0, pool);
    NEW_ARRAY_LIST(sd->actual_store_sku_delivs, 100, store_sku_delivery *, 0, pool);
    NEW_ARRAY_LIST(sd->virtual_store_sku_delivs, 100, store_sku_delivery *, 0, pool);
    // The SKU, style and pack maps hash their keys with the records' own hash functions, not their
    // addresses.
    NEW_HASH_MAP(sd->store_sku_delivs_by_sku, 100, sku_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(sd->store_style_delivs, 15, store_style_delivery *, 0, pool);
    NEW_HASH_MAP(sd->store_style_delivs_by_style, 15, style_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(sd->store_orders_out, 10, store_order_out *, 0, pool);
    NEW_HASH_MAP(sd->store_orders_out_by_pack, 10, pack_hash, hash_map_ptr_eq, pool);
    NEW_ARRAY_LIST(sd->relevant_sskuds, 100, store_sku_delivery *, 0, pool);
    NEW_ARRAY_LIST(sd->relevant_ssds, 15, store_style_delivery *, 0, pool);
    NEW_ARRAY_LIST(sd->relevant_orders_out, 10, store_order_out *, 0, pool);
    // The map of store-SKU deliveries by attribute value is built only when the options ask for a
    // recommendation run.
    if (r->options && r->options->run_rec)
        NEW_HASH_MAP(sd->sskuds_by_attr_value, 10, hash_map_string_hash, hash_map_string_eq, pool);
    return sd;
}

/* ---- registration and lookup ---- */

pack_type_constraint *store_deliv_add_pack_type_constr(store_delivery *sd, int type, int min, int max)
{
    // No check for an existing constraint of the same type. If two are added,
    // store_deliv_get_pack_type_constr returns the first.
    pack_type_constraint *c = pack_type_constraint_new(sd, type, min, max);
    ADD_ARRAY_LIST(sd->pack_type_constraints, c);
    return c;
}

pack_type_constraint *store_deliv_get_pack_type_constr(store_delivery *sd, int type)
{
    // A linear scan in insertion order over the store delivery's few constraints.
    for (int i = 0; i < sd->pack_type_constraints_size; ++i) {
        pack_type_constraint *c = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
        if (c->pack_type == type) return c;
    }
    return nullptr;
}

int store_deliv_has_pack_type_constr(store_delivery *sd, int type)
{
    return store_deliv_get_pack_type_constr(sd, type) ? 1 : 0;
}

void store_deliv_add_sku(store_delivery *sd, struct store_sku_delivery *sskud)
{
    /* A record of this store and delivery is listed here or nowhere: its
     * flag answers what a scan of a list of hundreds would, for every SKU
     * the loaders register. */
    if (sskud->store == sd->store && sskud->delivery == sd->delivery) {
        // The in_store_deliv flag makes a second add of the same record a no-op, without scanning.
        if (sskud->in_store_deliv) return;
        sskud->in_store_deliv = 1;
        // Filed by SKU kind. store_deliv_get_sku scans only the list of the same kind, so the two
        // must agree.
        if (sskud->sku->is_virtual_sku)
            ADD_ARRAY_LIST(sd->virtual_store_sku_delivs, sskud);
        else
            ADD_ARRAY_LIST(sd->actual_store_sku_delivs, sskud);
        return;
    }
    // Once a record of another store or delivery is listed, the flag can no longer tell what is
    // listed here, and store_deliv_get_sku switches to scanning. Such records are de-duplicated by
    // a scan of their list.
    sd->foreign_sskuds = 1;
    if (sskud->sku->is_virtual_sku) {
        if (INDEX_ARRAY_LIST(sd->virtual_store_sku_delivs, sskud) < 0)
            ADD_ARRAY_LIST(sd->virtual_store_sku_delivs, sskud);
    } else {
        if (INDEX_ARRAY_LIST(sd->actual_store_sku_delivs, sskud) < 0)
            ADD_ARRAY_LIST(sd->actual_store_sku_delivs, sskud);
    }
}

struct store_sku_delivery *store_deliv_get_sku(store_delivery *sd, struct sku *s)
{
    /* The store holds one record per SKU and delivery: find it through the
     * store's map and ask whether it is listed here, rather than scanning. */
    if (!sd->foreign_sskuds && sd->store) {
        store_sku *ss = store_get_sku(sd->store, s);
        store_sku_delivery *e = ss ? store_sku_get_delivery(ss, sd->delivery) : nullptr;
        return e && e->in_store_deliv && e->sku == s ? e : nullptr;
    }
    // The scan path, taken once foreign records exist or the store is null. It searches only the
    // list that store_deliv_add_sku filed this kind of SKU into.
    if (s->is_virtual_sku) {
        for (int i = 0; i < sd->virtual_store_sku_delivs_size; ++i) {
            store_sku_delivery *e = GET_ARRAY_LIST(sd->virtual_store_sku_delivs, store_sku_delivery *, i);
            if (e->sku == s) return e;
        }
    } else {
        for (int i = 0; i < sd->actual_store_sku_delivs_size; ++i) {
            store_sku_delivery *e = GET_ARRAY_LIST(sd->actual_store_sku_delivs, store_sku_delivery *, i);
            if (e->sku == s) return e;
        }
    }
    return nullptr;
}

void store_deliv_add_style(store_delivery *sd, struct store_style_delivery *ssd)
{
    // The map is keyed by the record's style. The list gets each record once, by a scan before
    // appending.
    ADD_HASH_MAP(sd->store_style_delivs_by_style, ssd->style, ssd);
    if (INDEX_ARRAY_LIST(sd->store_style_delivs, ssd) < 0) ADD_ARRAY_LIST(sd->store_style_delivs, ssd);
}

struct store_style_delivery *store_deliv_get_style(store_delivery *sd, struct style *st)
{
    // Returns null when no record of the style was added.
    return static_cast<store_style_delivery *>(GET_HASH_MAP(sd->store_style_delivs_by_style, st));
}

/* The pack records of a store delivery are found by their pack and never
 * walked, so they sit in a record index rather than a map. */
static uintptr_t spd_pack_key(const void *record)
{
    // The record's pack pointer is the key, and pack_hash turns it into the hash used by the index
    // functions below.
    return reinterpret_cast<uintptr_t>(static_cast<const store_pack_delivery *>(record)->pack);
}

static store_pack_delivery *find_pack_delivery(const store_delivery *sd, const struct pack *p)
{
    // Returns null when the pack has no record, which find_handle_rates reads as having no
    // store-specific rates.
    return static_cast<store_pack_delivery *>(record_index_get(sd->store_pack_deliveries,
                                                               sd->store_pack_deliveries_capacity,
                                                               reinterpret_cast<uintptr_t>(p), pack_hash, spd_pack_key));
}

static void forget_pack_delivery(store_delivery *sd, const struct pack *p)
{
    // Removes whatever record the pack maps to, which may not be a particular caller's record.
    record_index_remove(sd->store_pack_deliveries, &sd->store_pack_deliveries_size,
                        sd->store_pack_deliveries_capacity, reinterpret_cast<uintptr_t>(p), pack_hash, spd_pack_key);
}

struct store_pack_delivery *store_deliv_add_pack_delivery(store_delivery *sd, struct pack *p, struct delivery *d)
{
    // Always allocates a new record, even when the pack already has one.
    store_pack_delivery *spd = store_pack_delivery_new(sd->store, p, d);
    /* A second record of the pack takes the first one's place. */
    record_index_put(&sd->store_pack_deliveries, &sd->store_pack_deliveries_size, &sd->store_pack_deliveries_capacity,
                     spd, pack_hash, spd_pack_key, sd_request(sd)->pool);
    return spd;
}

void store_deliv_reserve_pack_deliveries(store_delivery *sd, int32_t count)
{
    // Sizes the index for count records, using the same pool the puts allocate from.
    record_index_reserve(&sd->store_pack_deliveries, &sd->store_pack_deliveries_capacity, count, sd_request(sd)->pool);
}

struct store_pack_delivery *store_deliv_get_pack_delivery(store_delivery *sd, struct pack *p, struct delivery *d)
{
    (void)d; /* one record per pack: the store delivery is already one delivery */
    // The delivery argument is not used, so any delivery finds the same record.
    return find_pack_delivery(sd, p);
}

void store_deliv_remove_pack_delivery(store_delivery *sd, struct store_pack_delivery *spd)
{
    if (!spd) return;
    /* Only the entry that is this record: a later record of the pack that
     * replaced it stays offered. */
    if (find_pack_delivery(sd, spd->pack) == spd) forget_pack_delivery(sd, spd->pack);
}

void store_deliv_unlink_pack(store_delivery *sd, struct pack *p)
{
    // The pack is no longer offered to the store from here on, even when it has no order.
    forget_pack_delivery(sd, p);
    store_order_out *o = store_deliv_get_store_order_out(sd, p);
    if (!o) return;
    /* Empty the order through the one place that re-prices the store, so
     * that current_cost no longer counts units of a pack it cannot get. */
    if (o->num_outers != 0 || o->num_loose_inners != 0) store_order_out_update(o, 0, 0, nullptr);
    // Dropped from the map and from both lists, so no later lookup, walk or relevant pass sees the
    // emptied order.
    REMOVE_HASH_MAP(sd->store_orders_out_by_pack, p);
    REMOVE_ARRAY_LIST(sd->store_orders_out, o);
    REMOVE_ARRAY_LIST(sd->relevant_orders_out, o);
}

void store_deliv_set_dc(store_delivery *sd, struct dc *d) { sd->dc = d; }
struct dc *store_deliv_get_dc(const store_delivery *sd) { return sd->dc; }
void store_deliv_set_dc_delivery(store_delivery *sd, struct dc_delivery *dcd) { sd->dc_delivery = dcd; }
struct dc_delivery *store_deliv_get_dc_delivery(const store_delivery *sd) { return sd->dc_delivery; }

struct store_order_out *store_deliv_get_store_order_out(store_delivery *sd, struct pack *p)
{
    return static_cast<store_order_out *>(GET_HASH_MAP(sd->store_orders_out_by_pack, p));
}

int store_deliv_is_pack_ordered(store_delivery *sd, struct pack *p)
{
    store_order_out *o = store_deliv_get_store_order_out(sd, p);
    // An order that exists but holds no inners does not count as ordered.
    return o && store_order_out_get_num_inners(o) > 0 ? 1 : 0;
}

void store_deliv_clear_relevant_arrays(store_delivery *sd)
{
    // Only the sizes are reset. The storage is kept and overwritten by the next adds.
    sd->relevant_sskuds_size = 0;
    sd->relevant_ssds_size = 0;
    sd->relevant_orders_out_size = 0;
}

void store_deliv_add_relevant_sskud(store_delivery *sd, struct store_sku_delivery *sskud)
{
    // Appended without a duplicate check, unlike store_deliv_add_relevant_ssd, so a record added
    // twice is listed twice.
    ADD_ARRAY_LIST(sd->relevant_sskuds, sskud);
}

void store_deliv_add_relevant_ssd(store_delivery *sd, struct store_style_delivery *ssd)
{
    if (INDEX_ARRAY_LIST(sd->relevant_ssds, ssd) < 0) ADD_ARRAY_LIST(sd->relevant_ssds, ssd);
}

/* ---- handling rates ---- */

/*
 * The rates of a pack at this store that the data give: the store's own
 * pack delivery, or for a recommended pack the store cost of its inner size
 * under the recommendation settings (0.1 each when the settings hold none).
 * 0 when neither applies; each caller then has its own fallback.
 */
static int find_handle_rates(store_delivery *sd, pack *p, double *inner_rate, double *outer_rate)
{
    // The store's own pack delivery takes precedence over any recommendation cost.
    store_pack_delivery *spd = find_pack_delivery(sd, p);
    if (spd) {
        *inner_rate = spd->inner_handle_cost;
        *outer_rate = spd->outer_handle_cost;
        return 1;
    }
    if (p->pack_source == PACK_SOURCE_RECOMMENDED && p->pack_rec_delivery) {
        pack_rec_delivery *prd = p->pack_rec_delivery;
        /* The store costs of this delivery are held by this delivery's type. */
        delivery_type *t = request_get_delivery_type_by_delivery(sd_request(sd), sd->delivery);
        if (!t) t = prd->delivery_type;
        // The store cost is looked up by store delivery and by the pack's quantity.
        pack_rec_store_cost *c = t ? delivery_type_get_pack_rec_store_cost(t, sd, pack_get_qty(p)) : nullptr;
        if (c) {
            double cost = c->inner_handling_cost;
            *inner_rate = cost;
            // With broken packs, an outer costs its inners at the discounted inner rate. For
            // example, 6 inners, discount 0.25 and rate 0.2 give 6 × 0.75 × 0.2 = 0.9. Otherwise,
            // an outer costs one inner's rate.
            if (prd->break_packs != 0)
                *outer_rate = p->num_inners * (1 - pack_rec_delivery_get_outer_discount(prd)) * cost;
            else
                *outer_rate = cost;
        } else {
            *inner_rate = DEFAULT_HANDLE_RATE;
            *outer_rate = DEFAULT_HANDLE_RATE;
        }
        return 1;
    }
    return 0;
}

/* The rates a what-if uses: the order's own when the store has one, else
 * the data's, else none at all. */
static store_order_out *whatif_rates(store_delivery *sd, pack *p, double *inner_rate, double *outer_rate)
{
    // The order's stored rates win, so a what-if prices an existing order as it was priced when
    // created. With no data at all, the rates are 0, whereas order creation uses
    // DEFAULT_HANDLE_RATE.
    store_order_out *o = store_deliv_get_store_order_out(sd, p);
    if (o) {
        *inner_rate = o->inner_handle_cost;
        *outer_rate = o->outer_handle_cost;
    } else if (!find_handle_rates(sd, p, inner_rate, outer_rate)) {
        *inner_rate = 0.0;
        *outer_rate = 0.0;
    }
    return o;
}

/* ---- orders out ---- */

struct store_order_out *store_deliv_add_store_order_out(store_delivery *sd, struct pack *p, int outers, int inners,
                                                        struct optimization_unit *unit)
{
    // Starts at 0 outers and 0 inners. The requested quantity is applied last through
    // store_order_out_update, after the rates are set and the order is in the list, the map and
    // the relevant list.
    store_order_out *o = store_order_out_new(sd, p, sd->delivery, 0, 0);
    double inner_rate, outer_rate;
    // A pack without priced handling gets 0.1 for both inners and outers.
    if (!find_handle_rates(sd, p, &inner_rate, &outer_rate)) {
        inner_rate = DEFAULT_HANDLE_RATE;
        outer_rate = DEFAULT_HANDLE_RATE;
    }
    o->inner_handle_cost = inner_rate;
    o->outer_handle_cost = outer_rate;
    ADD_ARRAY_LIST(sd->store_orders_out, o);
    ADD_HASH_MAP(sd->store_orders_out_by_pack, p, o);
    ADD_ARRAY_LIST(sd->relevant_orders_out, o);
    store_order_out_update(o, outers, inners, unit);
    return o;
}

struct store_order_out *store_deliv_set_pack_qty(store_delivery *sd, struct pack *p, int outers, int inners,
                                                 struct optimization_unit *unit)
{
    // Sets the order's quantity outright. An existing order is updated in place, and otherwise a
    // new order is created with that quantity.
    store_order_out *o = store_deliv_get_store_order_out(sd, p);
    if (o) {
        store_order_out_update(o, outers, inners, unit);
        return o;
    }
    return store_deliv_add_store_order_out(sd, p, outers, inners, unit);
}

struct store_order_out *store_deliv_add_pack_qty(store_delivery *sd, struct pack *p, int outers, int inners,
                                                 struct optimization_unit *unit)
{
    /* A pack without a valid inner count has no whole outers to add. */
    int per_outer = p->num_inners > 0 ? p->num_inners : 0;
    // The product and the sum are taken in 64 bits and saturated to the int range.
    int total = sat_int(inners + static_cast<int64_t>(outers) * per_outer);
    store_order_out *o = store_deliv_get_store_order_out(sd, p);
    if (o) {
        store_order_out_update(o, 0, sat_add(total, store_order_out_get_num_inners(o)), unit);
        return o;
    }
    // A negative total with no existing order creates nothing. The return is null whenever no
    // order existed before the call, even when one is created here.
    if (total >= 0) store_deliv_add_store_order_out(sd, p, 0, total, unit);
    return nullptr;
}

double store_deliv_calc_pack_handling_cost(store_delivery *sd, struct store_order_out **orders, int count)
{
    // Reads the rates from the data for each pack, not from the rates stored on the order. For
    // example, 4 loose inners at 0.1 and 2 outers at 0.5, with factor 2, cost (0.4 + 1.0) × 2 =
    // 2.8.
    double factor = sd_request(sd)->options->handling_cost_factor;
    double cost = 0.0;
    for (int i = 0; i < count; ++i) {
        store_order_out *o = orders[i];
        double inner_rate, outer_rate;
        /* An order whose handling the data do not price costs nothing here. */
        if (!find_handle_rates(sd, o->pack, &inner_rate, &outer_rate)) continue;
        cost += (o->num_loose_inners * inner_rate + o->num_outers * outer_rate) * factor;
    }
    return cost;
}

/* ---- ordered quantities ---- */

static int walk_style_order_qty(store_delivery *sd, struct style *st)
{
    // Summed in 64 bits, then saturated into the int range.
    int64_t total = 0;
    for (int i = 0; i < sd->store_orders_out_size; ++i)
        total += store_order_out_get_qty_by_style(GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i), st);
    return sat_int(total);
}

/*
 * Every change of an order goes through store_order_out_update, which moves
 * the ordered units of each SKU of the pack onto the store-style delivery of
 * that SKU here, and an order leaves the store only once it is emptied that
 * way; so this store delivery's own record of the style holds the units of
 * the style in all its orders at every moment. The what-ifs and limit tests
 * ask for it for every style of every candidate move, where a walk of all
 * the store's orders grows with the styles the store carries.
 */
int store_deliv_get_style_order_qty(store_delivery *sd, struct style *st)
{
    store_style_delivery *own = store_deliv_get_style(sd, st);
    // A missing record, or one whose store or delivery is not this one, has no tally for this
    // store delivery, so the orders are walked instead.
    if (!own || own->store != sd->store || own->delivery != sd->delivery) return walk_style_order_qty(sd, st);
#ifndef NDEBUG
    // Debug builds check the tally against a full walk of the orders.
    ZDL_ASSERT(own->ordered_qty == walk_style_order_qty(sd, st));
#endif
    return own->ordered_qty;
}

int store_deliv_get_sku_order_qty(store_delivery *sd, struct sku *s)
{
    // One walk of the orders per call. store_deliv_get_sku_order_qtys gives every SKU's count at
    // once.
    int64_t total = 0;
    for (int i = 0; i < sd->store_orders_out_size; ++i)
        total += store_order_out_get_qty_by_sku(GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i), s);
    return sat_int(total);
}

/*
 * The same count for every store-SKU delivery of the store delivery at once:
 * one walk of the orders, each adding its units to the SKUs of its pack,
 * instead of a walk of all orders per SKU, which grows with the square of
 * the styles a store carries. Each SKU of a pack counts once, with the entry
 * the pack's map gives, exactly as store_order_out_get_qty_by_sku reads it.
 */
void store_deliv_get_sku_order_qtys(store_delivery *sd, int *qtys)
{
    // qtys must hold one entry per store_sku_delivs record, in list order. An empty list leaves it
    // untouched.
    int count = sd->store_sku_delivs_size;
    if (count == 0) return;
    // Needs a store, whose request pool holds the temporary map.
    pool_handle pool = sd->store->request->pool;
    struct {
        HASH_MAP_FIELDS(slots); /* sku -> the qtys entry of its first store-SKU delivery */
    } tally;
    NEW_HASH_MAP(tally.slots, count, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    for (int k = 0; k < count; ++k) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
        qtys[k] = 0;
        // When several records share a SKU, only the first gets a slot. The later ones are copied
        // from it after the walk.
        if (!GET_HASH_MAP(tally.slots, sskud->sku)) ADD_HASH_MAP(tally.slots, sskud->sku, &qtys[k]);
    }
    for (int i = 0; i < sd->store_orders_out_size; ++i) {
        store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i);
        int inners = store_order_out_get_num_inners(o);
        // Orders emptied to 0 inners add nothing and are skipped.
        if (inners == 0) continue;
        pack *p = o->pack;
        for (int j = 0; j < p->pack_skus_size; ++j) {
            pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, j);
            // A pack SKU counts only when it is the entry the pack's map gives for that SKU, so a
            // SKU listed twice in the pack is counted once. For example, a map entry of count 2 in
            // an order of 3 inners adds 6.
            if (GET_HASH_MAP(p->pack_skus_by_sku, e->sku) != e) continue;
            int *slot = static_cast<int *>(GET_HASH_MAP(tally.slots, e->sku));
            // SKUs of the pack that have no record in this store delivery are skipped.
            if (slot) *slot = sat_int(*slot + static_cast<int64_t>(inners) * e->count);
        }
    }
    for (int k = 0; k < count; ++k) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, k);
        int *slot = static_cast<int *>(GET_HASH_MAP(tally.slots, sskud->sku));
        // Copies the first record's total into each later record of the same SKU.
        if (slot != &qtys[k]) qtys[k] = *slot;
    }
    // The map is freed before returning, so no pointers into qtys outlive the call.
    DELETE_HASH_MAP(tally.slots);
}

/* Inners of the given orders whose pack is of the type; types <= 0 are no
 * real pack type and never count. */
static int inners_of_type(store_order_out **orders, int count, int type)
{
    // Only orders in the given array count, which may be a subset of the store delivery's orders.
    if (type <= 0) return 0;
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        if (orders[i]->pack->pack_type == type) total += store_order_out_get_num_inners(orders[i]);
    return sat_int(total);
}

int store_deliv_get_pack_type_order_qty(store_delivery *sd, int type)
{
    // Without a constraint of that type, the answer is 0 even when orders of that type exist.
    if (!store_deliv_get_pack_type_constr(sd, type)) return 0;
    return inners_of_type(static_cast<store_order_out **>(sd->store_orders_out), sd->store_orders_out_size, type);
}

/* ---- violation tests ---- */

int store_deliv_violates_sku_min(store_delivery *sd)
{
    for (int i = 0; i < sd->store_sku_delivs_size; ++i) {
        store_sku_delivery *e = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i);
        // A minimum of -1 means none. Any other minimum is compared with the solver's fractional
        // optimal_qty, not with the ordered units.
        if (e->order_min != -1 && static_cast<double>(e->order_min) > e->optimal_qty) return 1;
    }
    return 0;
}

int store_deliv_violates_specific_pack_type_min(store_delivery *sd, int type)
{
    pack_type_constraint *c = store_deliv_get_pack_type_constr(sd, type);
    // No constraint means no violation. Otherwise, the inners of all orders of that type are
    // compared with the constraint's minimum.
    if (!c) return 0;
    int qty = inners_of_type(static_cast<store_order_out **>(sd->store_orders_out), sd->store_orders_out_size, type);
    return qty < c->min ? 1 : 0;
}

int store_deliv_violates_specific_pack_type_max(store_delivery *sd, int type)
{
    pack_type_constraint *c = store_deliv_get_pack_type_constr(sd, type);
    // A maximum of -1 means no upper bound.
    if (!c || c->max == -1) return 0;
    int qty = inners_of_type(static_cast<store_order_out **>(sd->store_orders_out), sd->store_orders_out_size, type);
    return qty > c->max ? 1 : 0;
}

int store_deliv_violates_store_order_min(store_delivery *sd)
{
    for (int i = 0; i < sd->store_style_delivs_size; ++i) {
        store_style_delivery *ssd = GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, i);
        // Takes each style's ordered quantity from store_deliv_get_style_order_qty, so it uses the
        // tally when the record is this store delivery's own.
        if (store_deliv_get_style_order_qty(sd, ssd->style) < ssd->order_min) return 1;
    }
    return 0;
}

int store_deliv_violates_store_order_max(store_delivery *sd)
{
    for (int i = 0; i < sd->store_style_delivs_size; ++i) {
        store_style_delivery *ssd = GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, i);
        // A maximum of -1 means none. Any other maximum is broken by a quantity above it.
        if (ssd->order_max != -1 && ssd->order_max < store_deliv_get_style_order_qty(sd, ssd->style)) return 1;
    }
    return 0;
}

int store_deliv_violates_store_order_min_max(store_delivery *sd)
{
    // Stops at the first kind of violation found, so the maximums are not checked once a minimum
    // fails.
    return store_deliv_violates_store_order_min(sd) || store_deliv_violates_store_order_max(sd) ? 1 : 0;
}

int store_deliv_pack_will_violate_sku_min(store_delivery *sd, struct pack *p, int delta)
{
    // Flags only a move that takes a SKU from meeting its minimum to below it. For example,
    // minimum 10, qty 12, count 2 and delta -2 give 8, which returns 1. A qty of 8 before the move
    // already misses and returns 0.
    for (int i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        int units = e->count;
        if (units == 0) continue;
        store_sku_delivery *sskud =
            static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, e->sku));
        if (!sskud) continue;
        int min = sskud->order_min;
        if (min <= 0) continue;
        // The SKU's quantity is its truncated optimal_qty, not its ordered units.
        int qty = whole_units(sskud->optimal_qty);
        if (qty >= min && qty + static_cast<int64_t>(units) * delta < min) return 1;
    }
    return 0;
}

int store_deliv_pack_will_violate_order_min_max(store_delivery *sd, struct pack *p, struct optimization_unit *unit,
                                                int delta)
{
    for (int32_t i = 0; i < unit->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(unit->styles, style *, i);
        int units = pack_get_qty_by_style(p, st);
        // Styles the pack does not contain cannot be moved by it and are skipped.
        if (units <= 0) continue;
        store_style_delivery *ssd = store_deliv_get_style(sd, st);
        /* A store that did not ask for the style must not be sent any of it. */
        if (!ssd || store_style_delivery_get_requested(ssd) == 0) return 1;
        int qty = store_deliv_get_style_order_qty(sd, st);
        int min = ssd->order_min;
        int max = ssd->order_max;
        int64_t moved = qty + static_cast<int64_t>(delta) * units;
        // For example, minimum 6, qty 6, delta -1 and 2 units per inner give 4, which returns 1. A
        // qty already below the minimum is not flagged.
        if (min > 0 && qty >= min && moved < min) return 1;
        // A maximum counts from 0 up. Only a move from within the maximum to above it is flagged.
        if (max >= 0 && qty <= max && moved > max) return 1;
    }
    return 0;
}

int store_deliv_check_pre_pack_eligibility(store_delivery *sd, struct pack *p)
{
    // Only the relevant SKU records count, and SKUs of the pack outside them are not checked.
    for (int i = 0; i < sd->relevant_sskuds_size; ++i) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(sd->relevant_sskuds, store_sku_delivery *, i);
        pack_sku *e = static_cast<pack_sku *>(GET_HASH_MAP(p->pack_skus_by_sku, sskud->sku));
        if (!e) continue;
        /* A prepack that would put well over the remaining need of one of
         * its SKUs into the store is not worth preferring over bulk. */
        if (e->count - (sskud->need - sskud->optimal_qty) > 0.5) return 0;
    }
    return 1;
}

/* ---- what-if costs ---- */

double store_deliv_calc_pack_cost(store_delivery *sd, struct pack *p, int inners, struct store_sku_delivery **sskuds,
                                  int count)
{
    options *o = sd_request(sd)->options;
    double cost = 0.0;
    for (int i = 0; i < count; ++i) {
        store_sku_delivery *sskud = sskuds[i];
        // The saturating product gives the units of the SKU that inners of the pack would put into
        // the store. Only the records passed in are priced, each as if it held just those units.
        int qty = sat_mul(inners, pack_get_qty_by_sku(p, sskud->sku));
        cost += store_sku_deliv_calc_cost(sskud, qty, sskud->need, o->mismatch_penalty_factor,
                                          o->over_penalty_factor, o->under_penalty_factor);
    }
    return cost;
}

int store_deliv_calc_num_inners_to_meet_need(store_delivery *sd, struct pack *p, double *cost_out,
                                             struct store_sku_delivery **sskuds, int count)
{
    request *r = sd_request(sd);
    int result = 0;
    int limited = 0; /* 1 once some SKU has bounded the result */
    // The result is the smallest whole number of inners over the pack's SKUs, each floor(need /
    // count). For example, need 10 with count 3 gives 3, and need 7 with count 2 gives 3, so the
    // result is 3.
    for (int i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        store_sku_delivery *sskud =
            static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, e->sku));
        // One SKU without a record, or unrequested while the options forbid unrequested SKUs,
        // makes the whole answer 0.
        if (!sskud || (!sskud->requested && r->options->allow_unrequested_skus == 0)) {
            result = 0;
            limited = 1;
            break;
        }
        /* A SKU with no units in the inner can never be over-filled by the
         * pack; it sets no bound (and must not be divided by). */
        if (e->count == 0) continue;
        // A need of 0 or less allows 0 inners and bounds the result at 0.
        int v = sskud->need > 0 ? whole_units(sskud->need / e->count) : 0;
        if (!limited || v < result) result = v;
        limited = 1;
    }
    // A negative count per inner could make the quotient negative, so the result is held at 0 or
    // more. A pack whose counts are all 0 also gives 0.
    if (result < 0) result = 0;

    // The cost is that of the result, with handling added only when at least one inner is sent.
    // Handling the data do not price costs 0.
    if (cost_out) {
        double cost = store_deliv_calc_pack_cost(sd, p, result, sskuds, count);
        if (result > 0) {
            double inner_rate, outer_rate;
            if (!find_handle_rates(sd, p, &inner_rate, &outer_rate)) {
                inner_rate = 0.0;
                outer_rate = 0.0;
            }
            cost += r->options->handling_cost_factor *
                    pack_get_whatif_handling_cost(p, nullptr, result, inner_rate, outer_rate);
        }
        *cost_out = cost;
    }
    return result;
}

static void raise_flag(int *flag, int value)
{
    // Keeps the highest value seen and ignores a null flag, so a flag ends up holding the worst
    // case over all records checked.
    if (flag && value > *flag) *flag = value;
}

/*
 * The four one-bound rules of a what-if: 1 when the bound is broken before
 * and after the move, 3 when the move changes that. A minimum counts only
 * above 0, a maximum only when it is not -1.
 */
static int created_by_raising(int old_qty, int new_qty, int max)
{
    // For example, with max 10, old 9 and new 12 give 3, old 11 and new 12 give 1, and new 10
    // gives 0.
    if (max == -1 || !(new_qty > max)) return 0;
    return 1 + (old_qty <= max ? 2 : 0);
}

static int created_by_lowering(int old_qty, int new_qty, int min)
{
    // For example, with min 5, old 6 and new 4 give 3, old 4 and new 3 give 1, and new 5 gives 0.
    if (min <= 0 || !(new_qty < min)) return 0;
    return 1 + (old_qty >= min ? 2 : 0);
}

static int corrected_by_raising(int old_qty, int new_qty, int min)
{
    // For example, with min 5, old 3 and new 5 give 3, old 2 and new 4 give 1, and an old quantity
    // already at 5 gives 0.
    if (min <= 0 || !(old_qty < min)) return 0;
    return 1 + (new_qty >= min ? 2 : 0);
}

static int corrected_by_lowering(int old_qty, int new_qty, int max)
{
    // For example, with max 10, old 12 and new 9 give 3, old 14 and new 11 give 1, and an old
    // quantity within the max gives 0.
    if (max == -1 || !(old_qty > max)) return 0;
    return 1 + (new_qty <= max ? 2 : 0);
}

static void raise_one_bound_flags(int old_qty, int new_qty, int delta, int min, int max, int *created,
                                  int *corrected)
{
    // Raising can only break a maximum or mend a minimum, and lowering the reverse. A delta of 0
    // takes the lowering branch.
    if (delta > 0) {
        raise_flag(created, created_by_raising(old_qty, new_qty, max));
        raise_flag(corrected, corrected_by_raising(old_qty, new_qty, min));
    } else {
        raise_flag(created, created_by_lowering(old_qty, new_qty, min));
        raise_flag(corrected, corrected_by_lowering(old_qty, new_qty, max));
    }
}

/* Both bounds at once, whatever the direction of the move. */
static void raise_two_bound_flags(int old_qty, int new_qty, int min, int max, int *created, int *corrected)
{
    // For example, min 5, max 10, old 3 and new 12 give created 3, as the max is newly broken, and
    // corrected 3, as the min is mended.
    int has_min = min > 0;
    int has_max = max != -1;
    int old_below = has_min && old_qty < min;
    int old_above = has_max && old_qty > max;
    int new_below = has_min && new_qty < min;
    int new_above = has_max && new_qty > max;
    raise_flag(created, (new_below || new_above) + 2 * ((new_below && !old_below) || (new_above && !old_above)));
    raise_flag(corrected, (old_below || old_above) + 2 * ((old_below && !new_below) || (old_above && !new_above)));
}

static void zero_flag(int *flag)
{
    if (flag) *flag = 0;
}

double store_deliv_whatif_cost_add(store_delivery *sd, struct pack *p, int delta, struct store_sku_delivery **sskuds,
                                   int sskud_count, struct store_style_delivery **ssds, int ssd_count,
                                   struct store_order_out **orders, int order_count, int *style_created,
                                   int *pack_type_created, int *style_corrected, int *pack_type_corrected,
                                   int compute_violations, int *exceeds_need, int *sku_min_created,
                                   int *sku_min_corrected, int *adds_unrequested)
{
    (void)sskuds;
    (void)sskud_count;
    options *o = sd_request(sd)->options;
    // current_cost is taken as the store's total at its current orders. Each SKU whose whole
    // quantity changes has its stored mismatch cost swapped for the cost at the new quantity.
    double cost = sd->current_cost;
    // Flags are zeroed only when violations are computed. Otherwise, the caller's flags keep their
    // values, while exceeds_need and adds_unrequested are always written when non-null.
    if (compute_violations != 0) {
        zero_flag(style_created);
        zero_flag(pack_type_created);
        zero_flag(style_corrected);
        zero_flag(pack_type_corrected);
        zero_flag(sku_min_created);
        zero_flag(sku_min_corrected);
    }
    int exceeds = 0;
    int unrequested = 0;

    /* Only the SKUs of the pack change: re-price them from the stored costs. */
    for (int i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        store_sku_delivery *sskud =
            static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, e->sku));
        if (!sskud) continue;
        int units = e->count;
        // The current quantity is the truncated optimal_qty, so fractional solver quantities are
        // re-priced as whole units.
        int old_qty = whole_units(sskud->optimal_qty);
        int new_qty = sat_int(old_qty + static_cast<int64_t>(units) * delta);
        if (new_qty != old_qty)
            cost = cost - sskud->current_mismatch_cost +
                   store_sku_deliv_calc_cost(sskud, new_qty, sskud->need, o->mismatch_penalty_factor,
                                             o->over_penalty_factor, o->under_penalty_factor);
        // Set for any pack SKU whose quantity after the move is above its need, even when the move
        // does not change it.
        if (new_qty > sskud->need) exceeds = 1;
        // Adding units of a SKU the store did not request is reported, and removing them is not.
        if (!sskud->requested && units > 0 && delta > 0) unrequested = 1;
        // SKU-minimum flags need compute_violations to be exactly 1, while the style and pack-type
        // flags below need only a nonzero value. Here, a delta of 0 takes the raising path.
        if (compute_violations == 1 && sskud->order_min > 0) {
            if (delta >= 0)
                raise_flag(sku_min_corrected, corrected_by_raising(old_qty, new_qty, sskud->order_min));
            else
                raise_flag(sku_min_created, created_by_lowering(old_qty, new_qty, sskud->order_min));
        }
    }

    double inner_rate, outer_rate;
    // The order, when there is one, lets the handling what-if account for the units already
    // ordered.
    store_order_out *order = whatif_rates(sd, p, &inner_rate, &outer_rate);
    double handling = pack_get_whatif_handling_cost(p, order, delta, inner_rate, outer_rate);

    if (compute_violations != 0) {
        for (int i = 0; i < ssd_count; ++i) {
            store_style_delivery *ssd = ssds[i];
            // Records of another store are skipped, and so are styles without a bound or without
            // units in the pack.
            if (ssd->store != sd->store) continue;
            if (!(ssd->order_min > 0 || ssd->order_max >= 0)) continue;
            int per_inner = pack_get_qty_by_style(p, ssd->style);
            if (per_inner <= 0) continue;
            // The style's current ordered units, read from the tally when the record is this store
            // delivery's own.
            int old_qty = store_deliv_get_style_order_qty(sd, ssd->style);
            int new_qty = sat_int(old_qty + static_cast<int64_t>(per_inner) * delta);
            raise_one_bound_flags(old_qty, new_qty, delta, ssd->order_min, ssd->order_max, style_created,
                                  style_corrected);
        }
        // The pack-type count is taken over the orders the caller passed, and the move adds delta
        // inners to it.
        if (p->pack_type > 0) {
            pack_type_constraint *c = store_deliv_get_pack_type_constr(sd, p->pack_type);
            if (c) {
                int old_qty = inners_of_type(orders, order_count, p->pack_type);
                int new_qty = sat_add(old_qty, delta);
                raise_one_bound_flags(old_qty, new_qty, delta, c->min, c->max, pack_type_created,
                                      pack_type_corrected);
            }
        }
    }

    if (exceeds_need) *exceeds_need = exceeds;
    if (adds_unrequested) *adds_unrequested = unrequested;
    // Handling is scaled by the same factor used in store_deliv_calc_pack_handling_cost.
    return cost + o->handling_cost_factor * handling;
}

static int order_listed(store_order_out **orders, int count, store_order_out *o)
{
    if (!o) return 0;
    for (int i = 0; i < count; ++i)
        if (orders[i] == o) return 1;
    return 0;
}

double store_deliv_whatif_cost_add2(store_delivery *sd, struct pack *pack_from, int delta_from, struct pack *pack_to,
                                    int delta_to, struct store_sku_delivery **sskuds, int sskud_count,
                                    struct store_style_delivery **ssds, int ssd_count,
                                    struct store_order_out **orders, int order_count, int *style_created,
                                    int *pack_type_created, int *style_corrected, int *pack_type_corrected,
                                    int compute_violations, int *sku_min_created, int *sku_min_corrected,
                                    int *adds_unrequested)
{
    request *r = sd_request(sd);
    options *o = r->options;
    double cost = sd->current_cost;
    if (compute_violations != 0) {
        zero_flag(style_created);
        zero_flag(pack_type_created);
        zero_flag(style_corrected);
        zero_flag(pack_type_corrected);
        zero_flag(sku_min_created);
        zero_flag(sku_min_corrected);
    }
    int unrequested = 0;

    // Walks the records the caller passed, not the packs' SKUs, so a SKU of either pack outside
    // that list is not re-priced. Both packs' units are combined into one new quantity.
    for (int i = 0; i < sskud_count; ++i) {
        store_sku_delivery *sskud = sskuds[i];
        int units_from = pack_get_qty_by_sku(pack_from, sskud->sku);
        int units_to = pack_get_qty_by_sku(pack_to, sskud->sku);
        int old_qty = whole_units(sskud->optimal_qty);
        int new_qty = sat_int(old_qty + static_cast<int64_t>(units_from) * delta_from +
                              static_cast<int64_t>(units_to) * delta_to);
        if (new_qty != old_qty)
            cost = cost - sskud->current_mismatch_cost +
                   store_sku_deliv_calc_cost(sskud, new_qty, sskud->need, o->mismatch_penalty_factor,
                                             o->over_penalty_factor, o->under_penalty_factor);
        if (!sskud->requested && ((units_from > 0 && delta_from > 0) || (units_to > 0 && delta_to > 0)))
            unrequested = 1;
        int min = sskud->order_min;
        if (compute_violations == 1 && min > 0) {
            // For example, min 4, old 5 and new 3 give created 3. Old 3 and new 2 give created 1
            // and corrected 1.
            raise_flag(sku_min_created, (new_qty < min) + 2 * (new_qty < min && min <= old_qty));
            raise_flag(sku_min_corrected, (old_qty < min) + 2 * (old_qty < min && min <= new_qty));
        }
    }

    store_order_out *order_from = store_deliv_get_store_order_out(sd, pack_from);
    double handling_from;
    // An existing order prices its change with the rates stored on it.
    if (order_from) {
        handling_from = pack_get_whatif_handling_cost(pack_from, order_from, delta_from,
                                                      order_from->inner_handle_cost, order_from->outer_handle_cost);
    } else {
        if (delta_from < 0) {
            /* The solver asked to take away inners the store never got. */
            struct geo *g = sd->store ? sd->store->geo : nullptr;
            // Logged as fatal, and the move is then still priced, with handling at zero rates.
            log_detailed_message(r->error_handler, 681, nullptr, g, sd->delivery, MSG_FATAL,
                                 {pack_from->id, g ? g->id : "", sd->delivery ? sd->delivery->id : -1});
        }
        handling_from = pack_get_whatif_handling_cost(pack_from, nullptr, delta_from, 0.0, 0.0);
    }
    double inner_rate, outer_rate;
    store_order_out *order_to = whatif_rates(sd, pack_to, &inner_rate, &outer_rate);
    double handling_to = pack_get_whatif_handling_cost(pack_to, order_to, delta_to, inner_rate, outer_rate);

    if (compute_violations != 0) {
        for (int i = 0; i < ssd_count; ++i) {
            store_style_delivery *ssd = ssds[i];
            // No check of the record's store here, unlike the single-pack what-if.
            if (!(ssd->order_min > 0 || ssd->order_max >= 0)) continue;
            int per_inner_from = pack_get_qty_by_style(pack_from, ssd->style);
            int per_inner_to = pack_get_qty_by_style(pack_to, ssd->style);
            if (per_inner_from <= 0 && per_inner_to <= 0) continue;
            int old_qty = store_deliv_get_style_order_qty(sd, ssd->style);
            int new_qty = sat_int(old_qty + static_cast<int64_t>(per_inner_from) * delta_from +
                                  static_cast<int64_t>(per_inner_to) * delta_to);
            raise_two_bound_flags(old_qty, new_qty, ssd->order_min, ssd->order_max, style_created,
                                  style_corrected);
        }
        int type_from = pack_from->pack_type;
        int type_to = pack_to->pack_type;
        if (type_from > 0 || type_to > 0) {
            // Both packs of one type share one constraint, so their deltas are applied together.
            if (type_from > 0 && type_from == type_to) {
                pack_type_constraint *c = store_deliv_get_pack_type_constr(sd, type_from);
                if (c) {
                    int old_qty = inners_of_type(orders, order_count, type_from);
                    raise_two_bound_flags(old_qty, sat_int(static_cast<int64_t>(old_qty) + delta_from + delta_to),
                                          c->min, c->max,
                                          pack_type_created, pack_type_corrected);
                }
            } else {
                pack_type_constraint *c_from = type_from > 0 ? store_deliv_get_pack_type_constr(sd, type_from) : nullptr;
                if (c_from) {
                    int old_qty = inners_of_type(orders, order_count, type_from);
                    /* Inners of pack_from count only when its order is among the listed ones. */
                    int new_qty = sat_add(old_qty, order_listed(orders, order_count, order_from) ? delta_from : 0);
                    raise_two_bound_flags(old_qty, new_qty, c_from->min, c_from->max, pack_type_created,
                                          pack_type_corrected);
                }
                pack_type_constraint *c_to = type_to > 0 ? store_deliv_get_pack_type_constr(sd, type_to) : nullptr;
                if (c_to) {
                    int old_qty = inners_of_type(orders, order_count, type_to);
                    // The receiving pack's inners always count toward its type, whether or not it
                    // has an order.
                    raise_two_bound_flags(old_qty, sat_add(old_qty, delta_to), c_to->min, c_to->max, pack_type_created,
                                          pack_type_corrected);
                }
            }
        }
    }

    if (adds_unrequested) *adds_unrequested = unrequested;
    // The handling of both packs is added, each on its own order or on none.
    return cost + o->handling_cost_factor * (handling_from + handling_to);
}

/* ---- dump ---- */

void store_deliv_dump(store_delivery *sd)
{
    // Logs whether or not the dump switch is on.
    xpslog("        STORE_DELIVERY: ");
    xpslog("            STORE_DELIVERY: store: %s", store_get_geo_id(sd->store));
    xpslog("            STORE_DELIVERY: delivery: %d", sd->delivery ? sd->delivery->id : -1);
    if (sd->dc_delivery)
        xpslog("            STORE_DELIVERY: dc_delivery: %s %d", dc_get_geo_id(sd->dc_delivery->dc),
               sd->dc_delivery->delivery ? sd->dc_delivery->delivery->id : -1);
    else
        xpslog("            STORE_DELIVERY: dc_delivery: ");
    xpslog("            STORE_DELIVERY: pack_type_constraints: (%d)", sd->pack_type_constraints_size);
    for (int i = 0; i < sd->pack_type_constraints_size; ++i)
        pack_type_constraint_dump(GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i));
    xpslog("            STORE_DELIVERY: store_sku_delivs: (%d)", sd->store_sku_delivs_size);
    for (int i = 0; i < sd->store_sku_delivs_size; ++i)
        store_sku_deliv_dump(GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i));
    // The style count is the map's size, and the style records are written in map order.
    xpslog("            STORE_DELIVERY: store_style_delivs: (%d)", sd->store_style_delivs_by_style_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, sd->store_style_delivs_by_style);
    while (it.has_next) store_style_delivery_dump(static_cast<store_style_delivery *>(it.next(&it)->value));
    xpslog("            STORE_DELIVERY: store_orders_out: (%d)", sd->store_orders_out_size);
    for (int i = 0; i < sd->store_orders_out_size; ++i)
        store_order_out_dump(GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i));
    xpslog("            STORE_DELIVERY: store_sku_delivs_by_sku: (%d)", sd->store_sku_delivs_by_sku_size);
    xpslog("            STORE_DELIVERY: store_pack_deliveries: (%d)", sd->store_pack_deliveries_size);
    // The iterator is re-initialised for the second map.
    INIT_HASH_MAP_ITERATOR(it, sd->store_sku_delivs_by_sku);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        store_sku_delivery *sskud = static_cast<store_sku_delivery *>(e->value);
        xpslog("                   store: %s", store_get_geo_id(sskud->store));
        xpslog("                   sku: %s", sskud->sku && sskud->sku->product ? sskud->sku->product->id : "");
        xpslog("                   delivery: %d", sskud->delivery ? sskud->delivery->id : -1);
        /* Identity numbers only, for telling entries apart in the log: the
         * SKU's serial, which (unlike its address) is the same in every run. */
        xpslog("                   SKU pointer: %d", static_cast<int>(sku_hash(e->key)));
        // The map's stored hash, which comes from sku_hash, so it is the SKU's serial again.
        xpslog("                   hash key: %d", static_cast<int>(e->hash));
    }
}

uint32_t store_deliv_hash(uintptr_t key)
{
    // Key 0 hashes to 0. Any other key is read as a store delivery, so a map using this hash must
    // hold only store delivery keys.
    return key ? reinterpret_cast<const store_delivery *>(key)->serial : 0;
}
