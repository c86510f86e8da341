/*
 * Enforces unit-wide order minimums and maximums. SKU limits come first, then the limits of each
 * style delivery, but only in a unit of at most one style. solve_po_enforce_order_constraints
 * seeds a running total for every SKU delivery and every limited style, then runs enforce_limit
 * once per limit. The totals are shared, so each limit sees the moves made for earlier ones, and
 * breaks_other_limit keeps a move from pushing an in-bounds limit out. enforce_limit costs
 * single-inner moves at every store, walks them cheapest first, and applies them in groups that
 * make one whole outer of a pack at one DC delivery. After each step of units it frees the
 * candidates and costs them again.
 */
#include "order_constraints_style.h"

#include "array_list.h"
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "hash_map.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"

namespace {

/* Rounds one limit may take, over all its costings. */
constexpr int kMaxRounds = 1000;
/* Costings of a style limit that found nothing to apply even with
 * violations allowed. */
constexpr int kMaxRescores = 2;

/* The running total of one SKU or style, boxed for the quantity maps. */
struct qty_box {
    // Signed units. add_to_totals changes it by the per-inner count times d for each inner moved.
    int32_t qty;
};

// Shared by every limit of one enforcement. Items in cands and removed are owned here and deleted
// by free_candidates. group and applied only point at items in cands.
struct enforce_ctx {
    optimization_unit *unit;
    request *r;
    pool_handle pool;
    HASH_MAP_FIELDS(sku_qty);   /* sku -> qty_box */
    HASH_MAP_FIELDS(style_qty); /* style -> qty_box, styles with a limit only */
    ARRAY_LIST_FIELDS(cands);   /* store_cost_item */
    ARRAY_LIST_FIELDS(group);   /* store_cost_item, repeats allowed */
    ARRAY_LIST_FIELDS(applied); /* store_cost_item; only its count is read */
    ARRAY_LIST_FIELDS(removed); /* items taken off the candidates, freed with them */
    // Largest inner count among packs with more than one inner. It stays 0 when every pack has a
    // single inner, and cost_candidates raises it to at least 3.
    int max_inners;
};

/* One limit being enforced: a SKU delivery (style null) or a style delivery. */
struct limit {
    sku *k;
    style *st;
    // min counts only when above 0, and max only when 0 or more (see limit_direction).
    int min;
    int max;
    int is_style;
};

// Returns null when the key has no box: a SKU without a SKU delivery, or a style without limits.
// Callers read that as a total of 0 or skip the update.
qty_box *box_of(hash_map_entry **buckets, int32_t count, hash_map_hash_fn h, hash_map_eq_fn eq, const void *key)
{
    return static_cast<qty_box *>(get_hash_map(buckets, count, HASH_MAP_KEY(key), h, eq));
}

qty_box *sku_box(enforce_ctx *c, sku *k)
{
    return box_of(c->sku_qty, c->sku_qty_bucket_count, c->sku_qty_hash_fn, c->sku_qty_eq_fn, k);
}

qty_box *style_box(enforce_ctx *c, style *st)
{
    return box_of(c->style_qty, c->style_qty_bucket_count, c->style_qty_hash_fn, c->style_qty_eq_fn, st);
}

int current_qty(enforce_ctx *c, const limit *l)
{
    qty_box *b = l->is_style ? style_box(c, l->st) : sku_box(c, l->k);
    return b ? b->qty : 0;
}

// Units of the limit's SKU or style in one inner of p. A value of 0 or less means the pack cannot
// move this limit.
int units_per_inner(pack *p, const limit *l)
{
    return l->is_style ? pack_get_qty_by_style(p, l->st) : pack_get_qty_by_sku(p, l->k);
}

const char *limit_key(const limit *l) { return l->is_style ? style_get_prod_id(l->st) : sku_get_product_id(l->k); }

/* Short: d = +1; over: d = -1 (over wins when both); met: 0. */
int limit_direction(int q, int min, int max, int *off)
{
    // Example: min 100, max 80, q 90 is 10 short and also 10 over. The max test runs second, so
    // the result is -1 with off 10. A min of 0 is never short, and a negative max means there is
    // no maximum.
    int d = 0;
    *off = 0;
    if (min > 0 && q < min) {
        d = 1;
        *off = min - q;
    }
    if (max >= 0 && q > max) {
        d = -1;
        *off = q - max;
    }
    return d;
}

// Uses the same activity test as limit_direction. Only such styles get a box and a style limit.
int is_style_limited(const style_delivery *sd) { return sd->order_min > 0 || sd->order_max >= 0; }

/* A single-SKU pack of a SKU the store has not asked for is a last resort:
 * its move counts as breaking every kind of limit. */
void apply_unrequested_rule(store_delivery *s, pack *p, int *score, int *created)
{
    // Only single-SKU packs with a non-negative score are checked. An unknown store-SKU delivery
    // leaves score and flag untouched.
    if (p->pack_skus_size != 1 || *score < 0) return;
    pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, 0);
    store_sku_delivery *x = static_cast<store_sku_delivery *>(GET_HASH_MAP(s->store_sku_delivs_by_sku, e->sku));
    // The flag makes walks that disallow violations skip the move. The 10 points are taken from
    // constraint_score only, since callers compute the key before this call.
    if (x && store_sku_deliv_get_requested(x) == 0) {
        *created = 1;
        *score -= 10;
    }
}

// g is filled by the callee. g[6] set means the move adds a SKU the store did not request.
double whatif(store_delivery *s, pack *p, int d, int g[7])
{
    /* g: order created, pack-type created, order corrected, pack-type
     * corrected, SKU created, SKU corrected, adds unrequested */
    return store_deliv_whatif_cost_add(s, p, d, static_cast<store_sku_delivery **>(s->relevant_sskuds),
                                       s->relevant_sskuds_size, static_cast<store_style_delivery **>(s->relevant_ssds),
                                       s->relevant_ssds_size, static_cast<store_order_out **>(s->relevant_orders_out),
                                       s->relevant_orders_out_size, &g[0], &g[1], &g[2], &g[3], 1, nullptr, &g[4],
                                       &g[5], &g[6]);
}

// The callee takes the flags in another order: pack-type created, order created, SKU created,
// pack-type corrected, order corrected, SKU corrected.
int score_of(const int g[7]) { return store_cost_item_calc_constraint_score(g[1], g[0], g[4], g[3], g[2], g[5]); }

// Looks at each pack that carries the limit's SKU or style, at each DC of the unit that has both a
// delivery and a pack delivery for it. There it sets the DC order in to fair sharing, creating an
// order in with -1, -1, 0 where none exists.
void mark_fair_sharing(enforce_ctx *c, const limit *l)
{
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < u->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(u->packs, pack *, i);
        if (units_per_inner(p, l) <= 0) continue;
        for (int32_t j = 0; j < u->dcs_size; ++j) {
            dc *x = GET_ARRAY_LIST(u->dcs, dc *, j);
            dc_delivery *dcd = dc_get_delivery(x, u->delivery);
            if (!dcd || !dc_get_pack_delivery(x, p, u->delivery)) continue;
            dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
            if (!oi) oi = dc_delivery_add_order_in(dcd, p, -1, -1, 0);
            oi->enforce_fair_sharing = 1;
        }
    }
}

void free_candidates(enforce_ctx *c)
{
    // Items in removed were taken out of cands by apply_group, so each is deleted exactly once.
    // Both lists are left empty for the next costing.
    for (int32_t i = 0; i < c->cands_size; ++i) store_cost_item_delete(GET_ARRAY_LIST(c->cands, store_cost_item *, i));
    for (int32_t i = 0; i < c->removed_size; ++i)
        store_cost_item_delete(GET_ARRAY_LIST(c->removed, store_cost_item *, i));
    c->cands_size = 0;
    c->removed_size = 0;
}

/* Costs every possible move of d inners towards the limit. The style phase
 * keeps only the cheapest few, bounded in units. */
void cost_candidates(enforce_ctx *c, const limit *l, int q, int d, int step)
{
    optimization_unit *u = c->unit;
    int allow_unrequested = c->r->options->allow_unrequested_skus;
    // Cap on units listed, used in the style path only: max(max_inners, 3) × packs × step.
    // Example: max_inners 6, 4 packs and step 5 give 120 units. SKU limits list every candidate.
    long bound = static_cast<long>(c->max_inners > 3 ? c->max_inners : 3) * u->packs_size * step;
    long listed_units = 0;
    for (int32_t i = 0; i < u->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(u->packs, pack *, i);
        int units = units_per_inner(p, l);
        if (units <= 0) continue;
        // Moves are applied a whole outer (num_inners inners) at a time. A pack whose outer would
        // overshoot max when adding, or fall below min when removing, is never costed.
        if (d > 0 && l->max >= 0 && q + p->num_inners * units > l->max) continue;
        if (d < 0 && q - p->num_inners * units < l->min) continue;
        if (ou_will_violate_vendor_order_in(u, p, d)) continue;
        for (int32_t j = 0; j < u->dc_deliveries_size; ++j) {
            dc_delivery *dcd = GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, j);
            if (!dc_get_pack_delivery(dcd->dc, p, u->delivery)) continue;
            if (ou_will_violate_dc_order_in(u, p, dcd, d)) continue;
            for (int32_t k = 0; k < dcd->store_deliveries_size; ++k) {
                store_delivery *s = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, k);
                // Removals are costed only at stores that already order the pack.
                if (d < 0 && !store_deliv_is_pack_ordered(s, p)) continue;
                int g[7] = {0, 0, 0, 0, 0, 0, 0};
                double cost = whatif(s, p, d, g);
                // Moves adding an unrequested SKU are dropped unless the request's options allow
                // them.
                if (g[6] == 1 && allow_unrequested == 0) continue;
                store_cost_item *it = store_cost_item_new(c->r, s, p, cost);
                it->violations_created = (g[0] || g[1] || g[4]) ? 1 : 0;
                it->violations_corrected = (g[2] || g[3] || g[5]) ? 1 : 0;
                int score = score_of(g);
                it->key = store_cost_item_calc_key(cost, score);
                // SKU limits keep every candidate without the unrequested rule and sort once at
                // line end of costing.
                if (!l->is_style) {
                    it->constraint_score = score;
                    ADD_ARRAY_LIST(c->cands, it);
                    continue;
                }
                int created = it->violations_created;
                apply_unrequested_rule(s, p, &score, &created);
                it->violations_created = created;
                it->constraint_score = score;
                // Below the cap, items are inserted in key order. Once full, a newcomer with a
                // lower key evicts the last, highest-key item and its units. Otherwise the
                // newcomer is deleted.
                if (listed_units < bound) {
                    ADD_ORDERED_ARRAY(c->cands, it, sort_key_fn_sc_enforce, key_fn_sc_enforce);
                    listed_units += units;
                } else if (c->cands_size > 0 &&
                           it->key < GET_ARRAY_LIST(c->cands, store_cost_item *, c->cands_size - 1)->key) {
                    store_cost_item *last = GET_ARRAY_LIST(c->cands, store_cost_item *, c->cands_size - 1);
                    c->cands_size -= 1;
                    listed_units -= units_per_inner(last->pack, l);
                    store_cost_item_delete(last);
                    ADD_ORDERED_ARRAY(c->cands, it, sort_key_fn_sc_enforce, key_fn_sc_enforce);
                    listed_units += units;
                } else {
                    store_cost_item_delete(it);
                }
            }
        }
    }
    if (!l->is_style) SORT_ARRAY_LIST(c->cands, sort_elem_fn_sc_enforce);
}

/* 1 when moving a whole outer of p (d = +1 or -1) would take another limit
 * of the unit from within its bounds to outside them. */
int breaks_other_limit(enforce_ctx *c, const limit *l, pack *p, int d)
{
    // Only a crossing counts, so a limit already out of bounds never blocks a move. The limit
    // being enforced is skipped.
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < u->sku_deliveries_size; ++i) {
        sku_delivery *kd = GET_ARRAY_LIST(u->sku_deliveries, sku_delivery *, i);
        if (!l->is_style && kd->sku == l->k) continue;
        qty_box *b = sku_box(c, kd->sku);
        int c0 = b ? b->qty : 0;
        int a = d * p->num_inners * pack_get_qty_by_sku(p, kd->sku);
        if (a == 0) continue;
        // Example: SKU max 50, total 48, and p has 2 inners with 3 units of that SKU each. Adding
        // gives 48 + 6 = 54, which crosses 50, so the result is 1.
        if (kd->order_max >= 0 && c0 <= kd->order_max && c0 + a > kd->order_max) return 1;
        if (c0 + a < kd->order_min && kd->order_min <= c0) return 1;
    }
    for (int32_t i = 0; i < u->style_deliveries_size; ++i) {
        style_delivery *sd = GET_ARRAY_LIST(u->style_deliveries, style_delivery *, i);
        qty_box *b = style_box(c, sd->style);
        // Styles without a box have no limit.
        if (!b) continue;
        if (l->is_style && sd->style == l->st) continue;
        int c0 = b->qty;
        int a = d * p->num_inners * pack_get_qty_by_style(p, sd->style);
        if (a == 0) continue;
        if (sd->order_max >= 0 && c0 <= sd->order_max && c0 + a > sd->order_max) return 1;
        if (c0 + a < sd->order_min && sd->order_min <= c0) return 1;
    }
    return 0;
}

int store_count_in_group(enforce_ctx *c, store_delivery *t)
{
    int k = 0;
    for (int32_t i = 0; i < c->group_size; ++i)
        if (GET_ARRAY_LIST(c->group, store_cost_item *, i)->store_delivery == t) ++k;
    return k;
}

/* Gathers the inners that together make one whole outer of x's pack at one
 * DC delivery; 1 when the group is full. */
int build_group(enforce_ctx *c, int32_t pos, int d, int allow)
{
    store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, pos);
    pack *p = x->pack;
    dc_delivery *dcd = store_deliv_get_dc_delivery(x->store_delivery);
    c->group_size = 0;
    ADD_ARRAY_LIST(c->group, x);
    // Collects other candidates for the same pack and DC delivery, in walk order after x.
    // Violators are skipped unless allowed.
    for (int32_t i = pos + 1; i < c->cands_size && c->group_size < p->num_inners; ++i) {
        store_cost_item *y = GET_ARRAY_LIST(c->cands, store_cost_item *, i);
        if (y->pack != p || store_deliv_get_dc_delivery(y->store_delivery) != dcd) continue;
        if (y->violations_created == 1 && !allow) continue;
        ADD_ARRAY_LIST(c->group, y);
    }
    /* Too few stores: the first ones take more than one inner each, when
     * taking away only as far as their orders hold. */
    for (int32_t i = 0; i < c->group_size && c->group_size < p->num_inners; ++i) {
        store_cost_item *y = GET_ARRAY_LIST(c->group, store_cost_item *, i);
        store_delivery *t = y->store_delivery;
        int k = store_count_in_group(c, t);
        if (d > 0 || store_order_out_get_num_inners(store_deliv_get_store_order_out(t, p)) > k) {
            if (trace) xpslog("store %s will have to add/remove additional inners", store_get_geo_id(t->store));
            ADD_ARRAY_LIST(c->group, y);
        }
    }
    // A group that cannot reach num_inners is dropped, and group is left empty.
    if (c->group_size < p->num_inners) {
        c->group_size = 0;
        return 0;
    }
    return 1;
}

// Changes loose inners by d at the store order out and at its DC order out, keeping the outers.
// Where none exists, one is created with 0 outers and 1 loose inner. Without a DC delivery, only
// the store side changes.
void move_one_inner(optimization_unit *u, store_delivery *s, pack *p, int d)
{
    store_order_out *so = store_deliv_get_store_order_out(s, p);
    if (so)
        store_order_out_update(so, so->num_outers, so->num_loose_inners + d, u);
    else
        store_deliv_add_store_order_out(s, p, 0, 1, u);
    dc_delivery *dcd = store_deliv_get_dc_delivery(s);
    if (!dcd) return;
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
    if (oo)
        dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners + d);
    else
        dc_delivery_add_order_out(dcd, p, 0, 1);
}

void add_to_totals(enforce_ctx *c, pack *p, int d)
{
    // Each SKU line moves its SKU total and its style total by count × d. SKUs and styles without
    // a box are not tracked.
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        qty_box *b = sku_box(c, e->sku);
        if (b) b->qty += e->count * d;
        qty_box *sb = e->sku->style ? style_box(c, e->sku->style) : nullptr;
        if (sb) sb->qty += e->count * d;
    }
}

/* Applies the full group one inner per entry. Returns the position from
 * which the walk goes on. */
int32_t apply_group(enforce_ctx *c, const limit *l, int32_t pos, int d, int *adjusted)
{
    store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, pos);
    int x_removed = 0;
    for (int32_t gi = 0; gi < c->group_size; ++gi) {
        store_cost_item *e = GET_ARRAY_LIST(c->group, store_cost_item *, gi);
        store_delivery *s = e->store_delivery;
        pack *p = e->pack;
        move_one_inner(c->unit, s, p, d);
        if (trace) {
            xpslog("        Lowest Store Cost: %s/%.1f.", store_get_geo_id(s->store), e->cost);
            xpslog("            Best Pack: %s", pack_get_id(p));
            if (e->violations_created == 1)
                xpslog("WARNING: Adding %d inner packs to store %s violates constraints.  No better store was found.",
                       d, store_get_geo_id(s->store));
        }
        ADD_ARRAY_LIST(c->applied, e);
        store_order_out *so = store_deliv_get_store_order_out(s, p);
        // A removal that empties the store's order of the pack parks its candidate in removed for
        // free_candidates. pos shifts back when an earlier item goes. If x itself goes, pos
        // already names the next item.
        if (d < 0 && so && so->num_outers == 0 && so->num_loose_inners == 0) {
            int32_t idx = INDEX_ARRAY_LIST(c->cands, e);
            if (idx >= 0) {
                if (idx < pos) --pos;
                if (e == x) x_removed = 1;
                REMOVE_ARRAY_LIST(c->cands, e);
                ADD_ARRAY_LIST(c->removed, e);
            }
        } else {
            // Otherwise the item is re-costed for another move of d, so later rounds can pick it
            // again.
            solve_po_recalc_store_cost(e, d);
        }
        int units = units_per_inner(p, l);
        *adjusted += units;
        if (trace) xpslog("        Adjusted %d units (pack size %d)", *adjusted, units);
        add_to_totals(c, p, d);
    }
    return x_removed ? pos : pos + 1;
}

void enforce_limit(enforce_ctx *c, limit *l)
{
    optimization_unit *u = c->unit;
    int q = current_qty(c, l);
    int off = 0;
    int d = limit_direction(q, l->min, l->max, &off);
    if (d == 0 || off == 0) return;
    // Step is fixed from the first distance and shrinks later, see below.
    int step = po_order_constraint_step(off, u->stores_size);
    if (trace) xpslog("      Adjust %d units each iteration", step);

    double dq = q, dmin = l->min, dmax = l->max;
    // Fair sharing is marked when the total is more than 10% short of min, more than 10% over max,
    // or any quantity sits under a max of 0. Example: min 200, q 170 gives 30/200 = 0.15.
    if ((l->min > 0 && (dmin - dq) / dmin > 0.1) || (l->max > 0 && (dq - dmax) / dmax > 0.1) ||
        (l->max == 0 && q > 0)) {
        if (trace)
            xpslog(l->is_style ? "        There is a dump/shortage case for style %s. We will enforce fair sharing."
                               : "        There is a dump/shortage case for SKU %s. We will enforce fair sharing.",
                   limit_key(l));
        mark_fair_sharing(c, l);
    }

    // rounds counts across every costing of this limit and is never reset. allow, once set, stays
    // set for the rest of the limit.
    int rounds = 0, allow = 0, rescores = 0;
    for (;;) {
        q = current_qty(c, l);
        d = limit_direction(q, l->min, l->max, &off);
        if (d == 0) break;
        free_candidates(c);
        c->applied_size = 0;
        if (trace) {
            if (l->is_style)
                xpslog("        Style %s Currently Ordering %d.  Must order Min = %d, Max = %d (off by %d)",
                       limit_key(l), q, l->min, l->max, off);
            else
                xpslog("        SKU %s Currently Ordering %d.  Must order Min = %d, Max = %d (Off By %d)",
                       limit_key(l), q, l->min, l->max, off);
            xpslog("      ... scoring all packs at all stores...");
        }
        cost_candidates(c, l, q, d, step);

        int adjusted = 0;
        while (rounds < kMaxRounds) {
            int off_now = 0;
            if (limit_direction(q, l->min, l->max, &off_now) == 0) break;
            ++rounds;
            c->applied_size = 0;
            // Re-sorted each round because apply_group re-costed the moved items.
            SORT_ARRAY_LIST(c->cands, sort_elem_fn_sc_enforce);
            if (l->is_style && trace) xpslog("      We have Adjusted %d units", adjusted);
            int32_t i = 0;
            while (i < c->cands_size && adjusted < step) {
                store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, i);
                pack *p = x->pack;
                int units = units_per_inner(p, l);
                if (x->violations_created == 1 && !allow) {
                    ++i;
                    continue;
                }
                // An outer that overshoots the far bound is skipped unless violations are allowed.
                // A style removal checks min only when min is above 0.
                int opposite = d > 0 ? (l->max >= 0 && q + p->num_inners * units > l->max)
                                     : ((!l->is_style || l->min > 0) && q - p->num_inners * units < l->min);
                if (opposite && !allow) {
                    ++i;
                    continue;
                }
                if (!allow && breaks_other_limit(c, l, p, d)) {
                    ++i;
                    continue;
                }
                // DC and vendor order-in limits are never broken, even with violations allowed.
                if (ou_will_violate_dc_order_in(u, p, store_deliv_get_dc_delivery(x->store_delivery), d) ||
                    ou_will_violate_vendor_order_in(u, p, d)) {
                    ++i;
                    continue;
                }
                if (!build_group(c, i, d, allow)) {
                    ++i;
                    continue;
                }
                i = apply_group(c, l, i, d, &adjusted);
                q = current_qty(c, l);
            }
            // If nothing moved, violations are turned on first: a SKU limit then re-costs at once,
            // while a style limit retries the same list. If nothing moves with violations on, the
            // costing ends and a style counts a rescore.
            if (c->applied_size == 0) {
                if (allow) {
                    if (trace) xpslog("      We couldn't adjust anything, rescore!");
                    if (l->is_style) ++rescores;
                    break;
                }
                allow = 1;
                if (trace) xpslog("      We couldn't adjust anything, allow violations");
                if (!l->is_style) break;
            }
            // Step shrinks to the remaining distance so the last moves do not overshoot. Example:
            // step 5 with min - q = 3 becomes 3.
            if (d > 0 && l->min - q < step && l->min - q >= 0) step = l->min - q;
            if (d < 0 && q - l->max < step && q - l->max >= 0) step = q - l->max;
            if (step < 1) step = 1;
            if (trace) xpslog("        Currently Ordering %d.  Must order Min = %d, Max = %d", q, l->min, l->max);
            // Once step units have moved, the candidates are costed again against the new totals.
            if (adjusted >= step) break;
        }
        if (rounds >= kMaxRounds && trace) {
            if (l->is_style)
                xpslog("Search timeout for order min/max reached.  Order min/max may not be satisfied for style-color "
                       "%s delivery %d",
                       limit_key(l), u->delivery->id);
            else
                xpslog("Search timeout for order min/max reached.  Order min/max may not be satisfied for sku %s "
                       "delivery %d",
                       limit_key(l), u->delivery->id);
        }
        free_candidates(c);
        q = current_qty(c, l);
        // A SKU limit ends only when met or after kMaxRounds rounds. A style limit also ends after
        // kMaxRescores fruitless costings.
        if (limit_direction(q, l->min, l->max, &off) == 0) break;
        if (rounds >= kMaxRounds) break;
        if (l->is_style && rescores >= kMaxRescores) break;
    }
}

}  // namespace

int po_order_constraint_step(int off, int store_count)
{
    // The smaller of 10% of the distance and a quarter of the stores, at least 1. Example: off 300
    // with 40 stores gives min(30, 10) = 10. Off 5 gives 0, which is raised to 1.
    int a = static_cast<int>(0.1 * off);
    int b = static_cast<int>(0.25 * store_count);
    int s = a < b ? a : b;
    return s > 1 ? s : 1;
}

int po_get_style_qty(store_delivery *sd, pack **packs, int pack_count, style *st)
{
    int qty = 0;
    for (int i = 0; i < pack_count; ++i) {
        store_order_out *so = store_deliv_get_store_order_out(sd, packs[i]);
        // Stores without an order out of a pack add nothing for it.
        if (so) qty += store_order_out_get_num_inners(so) * pack_get_qty_by_style(packs[i], st);
    }
    return qty;
}

void solve_po_recalc_store_cost(store_cost_item *item, int d)
{
    store_delivery *s = item->store_delivery;
    pack *p = item->pack;
    int g[7] = {0, 0, 0, 0, 0, 0, 0};
    // Costs another move of d from the store's current orders, like the style path of
    // cost_candidates. It also applies the unrequested rule and stores the new cost.
    double cost = whatif(s, p, d, g);
    int score = score_of(g);
    double key = store_cost_item_calc_key(cost, score);
    int created = (g[0] || g[1] || g[4]) ? 1 : 0;
    apply_unrequested_rule(s, p, &score, &created);
    item->constraint_score = score;
    item->violations_created = created;
    item->violations_corrected = (g[2] || g[3] || g[5]) ? 1 : 0;
    item->key = key;
    item->cost = cost;
}

void solve_po_enforce_order_constraints(optimization_unit *unit)
{
    request *r = unit->request;
    enforce_ctx c{};
    c.unit = unit;
    c.r = r;
    c.pool = r->pool;
    // Maps get at least one bucket, so a unit without SKUs or styles still builds them.
    NEW_HASH_MAP(c.sku_qty, unit->skus_size > 0 ? unit->skus_size : 1, hash_map_ptr_hash, hash_map_ptr_eq, r->pool);
    NEW_HASH_MAP(c.style_qty, unit->styles_size > 0 ? unit->styles_size : 1, hash_map_ptr_hash, hash_map_ptr_eq,
                 r->pool);
    NEW_ARRAY_LIST(c.cands, unit->packs_size * unit->stores_size, store_cost_item *, 0, r->pool);
    NEW_ARRAY_LIST(c.group, unit->stores_size, store_cost_item *, 0, r->pool);
    NEW_ARRAY_LIST(c.applied, unit->stores_size, store_cost_item *, 0, r->pool);
    NEW_ARRAY_LIST(c.removed, 10, store_cost_item *, 0, r->pool);
    if (trace) xpslog("    Enforce Order Quantity Constraints...");
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (p->num_inners > 1 && p->num_inners > c.max_inners) c.max_inners = p->num_inners;
    }
    /* One box per SKU delivery and per style delivery, in one block each. */
    uint64_t sku_bytes = sizeof(qty_box) * (unit->sku_deliveries_size + 1);
    uint64_t style_bytes = sizeof(qty_box) * (unit->style_deliveries_size + 1);
    // The +1 keeps each block non-empty. Box i belongs to delivery i, and style boxes of unlimited
    // deliveries are never filled or mapped.
    qty_box *sku_boxes = static_cast<qty_box *>(BASE_MALLOC(r->pool, sku_bytes));
    qty_box *style_boxes = static_cast<qty_box *>(BASE_MALLOC(r->pool, style_bytes));
    for (int32_t i = 0; i < unit->sku_deliveries_size; ++i) {
        sku_delivery *kd = GET_ARRAY_LIST(unit->sku_deliveries, sku_delivery *, i);
        // Totals start from the unit's current orders and are then kept by add_to_totals rather
        // than re-read.
        sku_boxes[i].qty = opt_unit_get_sku_order_qty(unit, kd->sku);
        ADD_HASH_MAP(c.sku_qty, kd->sku, &sku_boxes[i]);
    }
    for (int32_t i = 0; i < unit->style_deliveries_size; ++i) {
        style_delivery *sd = GET_ARRAY_LIST(unit->style_deliveries, style_delivery *, i);
        if (!is_style_limited(sd)) continue;
        style_boxes[i].qty = opt_unit_get_style_order_qty(unit, sd->style);
        ADD_HASH_MAP(c.style_qty, sd->style, &style_boxes[i]);
    }

    // Each SKU limit runs against the totals left by those before it.
    for (int32_t i = 0; i < unit->sku_deliveries_size; ++i) {
        sku_delivery *kd = GET_ARRAY_LIST(unit->sku_deliveries, sku_delivery *, i);
        limit l{kd->sku, nullptr, kd->order_min, kd->order_max, 0};
        enforce_limit(&c, &l);
    }
    // Style limits run here only for a unit of at most one style.
    if (unit->styles_size <= 1) {
        for (int32_t i = 0; i < unit->style_deliveries_size; ++i) {
            style_delivery *sd = GET_ARRAY_LIST(unit->style_deliveries, style_delivery *, i);
            if (!is_style_limited(sd)) continue;
            limit l{nullptr, sd->style, sd->order_min, sd->order_max, 1};
            enforce_limit(&c, &l);
        }
    }

    // Deletes any candidates left from the last costing before the lists go.
    free_candidates(&c);
    BASE_FREE(r->pool, sku_boxes, sku_bytes);
    BASE_FREE(r->pool, style_boxes, style_bytes);
    DELETE_HASH_MAP(c.sku_qty);
    DELETE_HASH_MAP(c.style_qty);
    DELETE_ARRAY_LIST(c.cands);
    DELETE_ARRAY_LIST(c.group);
    DELETE_ARRAY_LIST(c.applied);
    DELETE_ARRAY_LIST(c.removed);
}
