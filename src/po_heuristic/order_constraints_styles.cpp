/*
 * Enforces style order minimums and maximums in a unit whose packs may carry several styles, where
 * one move changes many style totals at once. The entry point records each limited style
 * delivery's total in qty, then runs up to three passes: excess first if any style is over,
 * otherwise shortfall. Each costing chooses best packs for the off styles and costs single-inner
 * moves of them at every store. It then applies the cheapest in groups forming a whole outer at
 * one DC delivery, updating store and DC orders out and qty. style_scan rebuilds the under and
 * over lists, the summed shortfall and excess, and the step.
 */
#include "order_constraints_styles.h"

#include <cmath>

#include "array_list.h"
#include "base.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "hash_map.h"
#include "optimization_unit.h"
#include "options.h"
#include "order_constraints_style.h"
#include "pack.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"

namespace {

constexpr int kMaxRounds = 1000;
constexpr int kMaxRescores = 2;
// Passes of the entry point; each is an over pass or an under pass.
constexpr int kMaxPasses = 3;
/* An added outer may leave at most this much more excess than shortfall. */
constexpr double kExcessRatio = 1.05;

// Shared by every costing of one call. qty and limited are indexed like the unit's style
// deliveries. cands and removed own their items until free_cands, and group points into cands.
struct ms_ctx {
    optimization_unit *unit;
    request *r;
    int32_t *qty;              /* per style delivery of the unit; limited ones only are read */
    int32_t *limited;          /* 1 for a style delivery with a minimum above 0 or a maximum */
    int32_t *counts;           /* per unit pack */
    ARRAY_LIST_FIELDS(under);  /* style_delivery */
    ARRAY_LIST_FIELDS(over);   /* style_delivery */
    ARRAY_LIST_FIELDS(best);   /* pack */
    ARRAY_LIST_FIELDS(cands);  /* store_cost_item */
    ARRAY_LIST_FIELDS(group);  /* store_cost_item, repeats allowed */
    ARRAY_LIST_FIELDS(removed);
    // Inners moved in the current round. A round with 0 turns on violations or ends the costing.
    int applied;
    // Units to move per costing; every style_scan resets it.
    int step;
    // Sums over limited styles of units below min and above max, as of the last style_scan.
    long shortfall, excess;
    // Largest inner count among multi-inner packs, at least 3. Times step, it caps the units
    // cost_best keeps.
    int bound;
};

style_delivery *sd_at(ms_ctx *c, int32_t i) { return GET_ARRAY_LIST(c->unit->style_deliveries, style_delivery *, i); }

// Linear search over limited deliveries. It returns -1 when the style has none, and
// add_style_units then leaves the style untracked.
int32_t sd_index(ms_ctx *c, style *st)
{
    for (int32_t i = 0; i < c->unit->style_deliveries_size; ++i)
        if (c->limited[i] && sd_at(c, i)->style == st) return i;
    return -1;
}

int off_of(style_delivery *sd, int q)
{
    // Below min is tested first. A negative max means there is no maximum.
    if (q < sd->order_min) return sd->order_min - q;
    if (sd->order_max >= 0 && q > sd->order_max) return q - sd->order_max;
    return 0;
}

void style_scan(ms_ctx *c, int trace_each)
{
    c->under_size = 0;
    c->over_size = 0;
    c->shortfall = 0;
    c->excess = 0;
    int smallest = -1;
    for (int32_t i = 0; i < c->unit->style_deliveries_size; ++i) {
        if (!c->limited[i]) continue;
        style_delivery *sd = sd_at(c, i);
        int q = c->qty[i];
        int off = off_of(sd, q);
        if (off == 0) continue;
        if (q < sd->order_min) {
            ADD_ARRAY_LIST(c->under, sd);
            c->shortfall += off;
        } else {
            ADD_ARRAY_LIST(c->over, sd);
            c->excess += off;
        }
        if (trace && trace_each)
            xpslog("        Style %s: Currently Ordering %d.  Must order Min = %d, Max = %d, Off By %d",
                   style_get_prod_id(sd->style), q, sd->order_min, sd->order_max, off);
        if (smallest < 0 || off < smallest) smallest = off;
    }
    // Step is 5% of the smallest distance among off styles, rounded up, at least 1. Example: offs
    // 40 and 130 give ceil(2.0) = 2. A smallest off of 10 gives ceil(0.5) = 1. No off style gives
    // 1.
    c->step = smallest < 0 ? 1 : static_cast<int>(std::ceil(0.05 * smallest));
    if (c->step < 1) c->step = 1;
}

// Membership by pointer value.
int in_list(void *items, int32_t size, const void *x) { return index_array_list(items, size, x, sizeof(void *), 0) >= 0; }

// Checks the move against every DC delivery of the unit.
int violates_dc_anywhere(optimization_unit *u, pack *p, int d)
{
    for (int32_t j = 0; j < u->dc_deliveries_size; ++j)
        if (ou_will_violate_dc_order_in(u, p, GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, j), d)) return 1;
    return 0;
}

void free_cands(ms_ctx *c)
{
    for (int32_t i = 0; i < c->cands_size; ++i) store_cost_item_delete(GET_ARRAY_LIST(c->cands, store_cost_item *, i));
    for (int32_t i = 0; i < c->removed_size; ++i)
        store_cost_item_delete(GET_ARRAY_LIST(c->removed, store_cost_item *, i));
    c->cands_size = 0;
    c->removed_size = 0;
}

/* Costs d inners of every best pack at every store of the unit's DCs (only
 * where the pack is ordered when taking away); keeps the cheapest bounded
 * by units per inner. */
void cost_best(ms_ctx *c, int d)
{
    optimization_unit *u = c->unit;
    if (trace) xpslog("      ... scoring all packs at all stores...");
    long listed = 0;
    // Example: bound 6 and step 2 cap the list at 12 units. Each item counts the pack's full units
    // per inner, not only those of off styles.
    long limit = static_cast<long>(c->bound) * c->step;
    for (int32_t b = 0; b < c->best_size; ++b) {
        pack *p = GET_ARRAY_LIST(c->best, pack *, b);
        for (int32_t j = 0; j < u->dc_deliveries_size; ++j) {
            dc_delivery *dcd = GET_ARRAY_LIST(u->dc_deliveries, dc_delivery *, j);
            for (int32_t k = 0; k < dcd->store_deliveries_size; ++k) {
                store_delivery *s = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, k);
                // Removals are costed only where the store orders the pack. Additions are costed
                // at every store of every DC delivery.
                if (d < 0 && !store_deliv_is_pack_ordered(s, p)) continue;
                int g[7] = {0, 0, 0, 0, 0, 0, 0};
                double cost = store_deliv_whatif_cost_add(
                    s, p, d, static_cast<store_sku_delivery **>(s->relevant_sskuds), s->relevant_sskuds_size,
                    static_cast<store_style_delivery **>(s->relevant_ssds), s->relevant_ssds_size,
                    static_cast<store_order_out **>(s->relevant_orders_out), s->relevant_orders_out_size, &g[0],
                    &g[1], &g[2], &g[3], 1, nullptr, &g[4], &g[5], &g[6]);
                if (g[6] == 1 && c->r->options->allow_unrequested_skus == 0) continue;
                store_cost_item *it = store_cost_item_new(c->r, s, p, cost);
                int score = store_cost_item_calc_constraint_score(g[1], g[0], g[4], g[3], g[2], g[5]);
                it->key = store_cost_item_calc_key(cost, score);
                it->violations_created = (g[0] || g[1] || g[4]) ? 1 : 0;
                it->violations_corrected = (g[2] || g[3] || g[5]) ? 1 : 0;
                // A single-SKU pack of a SKU the store has not requested is flagged as creating a
                // violation and loses 10 from constraint_score. The key was computed before and is
                // unchanged.
                if (p->pack_skus_size == 1 && score >= 0) {
                    pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, 0);
                    store_sku_delivery *x =
                        static_cast<store_sku_delivery *>(GET_HASH_MAP(s->store_sku_delivs_by_sku, e->sku));
                    if (x && store_sku_deliv_get_requested(x) == 0) {
                        it->violations_created = 1;
                        score -= 10;
                    }
                }
                it->constraint_score = score;
                // Below the cap, items are inserted in key order. After that, a newcomer with a
                // lower key replaces the last, highest-key item, and any other newcomer is
                // deleted.
                if (listed < limit) {
                    ADD_ORDERED_ARRAY(c->cands, it, sort_key_fn_sc_enforce, key_fn_sc_enforce);
                    listed += p->units_per_inner;
                } else if (c->cands_size > 0 &&
                           it->key < GET_ARRAY_LIST(c->cands, store_cost_item *, c->cands_size - 1)->key) {
                    store_cost_item *last = GET_ARRAY_LIST(c->cands, store_cost_item *, c->cands_size - 1);
                    c->cands_size -= 1;
                    listed -= last->pack->units_per_inner;
                    store_cost_item_delete(last);
                    ADD_ORDERED_ARRAY(c->cands, it, sort_key_fn_sc_enforce, key_fn_sc_enforce);
                    listed += p->units_per_inner;
                } else {
                    store_cost_item_delete(it);
                }
            }
        }
    }
}

int times_in_group(ms_ctx *c, store_delivery *t)
{
    int k = 0;
    for (int32_t i = 0; i < c->group_size; ++i)
        if (GET_ARRAY_LIST(c->group, store_cost_item *, i)->store_delivery == t) ++k;
    return k;
}

int build_group(ms_ctx *c, int32_t pos, int d, int allow)
{
    store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, pos);
    pack *p = x->pack;
    dc_delivery *dcd = store_deliv_get_dc_delivery(x->store_delivery);
    c->group_size = 0;
    ADD_ARRAY_LIST(c->group, x);
    for (int32_t i = pos + 1; i < c->cands_size && c->group_size < p->num_inners; ++i) {
        store_cost_item *y = GET_ARRAY_LIST(c->cands, store_cost_item *, i);
        if (y->pack != p || store_deliv_get_dc_delivery(y->store_delivery) != dcd) continue;
        if (y->violations_created == 1 && !allow) continue;
        ADD_ARRAY_LIST(c->group, y);
    }
    // A removal repeats a store only while its order holds more inners than its entries so far, so
    // no store order goes below zero.
    if (d < 0) {
        for (int32_t i = 0; i < c->group_size && c->group_size < p->num_inners; ++i) {
            store_cost_item *y = GET_ARRAY_LIST(c->group, store_cost_item *, i);
            store_delivery *t = y->store_delivery;
            if (store_order_out_get_num_inners(store_deliv_get_store_order_out(t, p)) > times_in_group(c, t)) {
                if (trace) xpslog("            store %s will have to add/remove additional inners", store_get_geo_id(t->store));
                ADD_ARRAY_LIST(c->group, y);
            }
        }
    } else {
        // Adding cycles round robin over the first gathered entries until the outer is full.
        // Example: a 6-inner pack with stores A, B, C, D becomes A, B, C, D, A, B, and a lone
        // store takes all 6. first is at least 1 since x is always there.
        int32_t first = c->group_size;
        for (int32_t i = 0; c->group_size < p->num_inners && first > 0; i = (i + 1) % first) {
            store_cost_item *y = GET_ARRAY_LIST(c->group, store_cost_item *, i);
            if (trace) xpslog("            store %s will have to add additional inners", store_get_geo_id(y->store_delivery->store));
            ADD_ARRAY_LIST(c->group, y);
        }
    }
    // A group short of num_inners is dropped and group emptied.
    if (c->group_size < p->num_inners) {
        c->group_size = 0;
        return 0;
    }
    return 1;
}

void add_style_units(ms_ctx *c, pack *p, int d)
{
    // Per inner moved, each SKU line moves its limited style's total by count × d.
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        int32_t idx = e->sku->style ? sd_index(c, e->sku->style) : -1;
        if (idx >= 0) c->qty[idx] += e->count * d;
    }
}

/* Applies a full group; returns where the walk goes on. */
int32_t apply_group(ms_ctx *c, int32_t pos, int d, int *adjusted)
{
    store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, pos);
    int x_removed = 0;
    for (int32_t gi = 0; gi < c->group_size; ++gi) {
        store_cost_item *e = GET_ARRAY_LIST(c->group, store_cost_item *, gi);
        store_delivery *s = e->store_delivery;
        pack *p = e->pack;
        // A removal with no store order out changes nothing there. An addition with none creates
        // one with 0 outers and 1 loose inner. The DC order out follows the same rule when the
        // store has a DC delivery.
        store_order_out *so = store_deliv_get_store_order_out(s, p);
        if (so)
            store_order_out_update(so, so->num_outers, so->num_loose_inners + d, c->unit);
        else if (d > 0)
            so = store_deliv_add_store_order_out(s, p, 0, 1, c->unit);
        dc_delivery *dcd = store_deliv_get_dc_delivery(s);
        dc_order_out *oo = dcd ? dc_deliv_get_dc_order_out(dcd, p) : nullptr;
        if (oo)
            dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners + d);
        else if (dcd && d > 0)
            dc_delivery_add_order_out(dcd, p, 0, 1);
        if (trace) {
            xpslog("        Lowest Store Cost: %s/%.1f.", store_get_geo_id(s->store), e->cost);
            xpslog("            Best Pack: %s", pack_get_id(p));
            if (e->violations_created == 1)
                xpslog("WARNING: Adding %d inner packs to store %s violates constraints.  No better store was found.",
                       d, store_get_geo_id(s->store));
        }
        ++c->applied;
        so = store_deliv_get_store_order_out(s, p);
        // A removal that empties the store's order parks the candidate in removed for free_cands.
        // pos shifts back for an earlier item, and stays put if x itself went.
        if (d < 0 && so && so->num_outers == 0 && so->num_loose_inners == 0) {
            int32_t idx = INDEX_ARRAY_LIST(c->cands, e);
            if (idx >= 0) {
                if (idx < pos) --pos;
                if (e == x) x_removed = 1;
                REMOVE_ARRAY_LIST(c->cands, e);
                ADD_ARRAY_LIST(c->removed, e);
            }
        } else {
            solve_po_recalc_store_cost(e, d);
        }
        *adjusted += p->units_per_inner;
        if (trace)
            xpslog(d < 0 ? "        Adjusted %d units (pack size %d)" : "                    Adjusted %d units (pack size %d)",
                   *adjusted, p->units_per_inner);
        add_style_units(c, p, d);
    }
    return x_removed ? pos : pos + 1;
}

/* One over costing; returns its round count. */
int over_costing(ms_ctx *c, int *rescores)
{
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < u->packs_size; ++i) c->counts[i] = 0;
    if (trace) {
        xpslog("            STYLES OVER MAX: (%d)", c->over_size);
        for (int32_t i = 0; i < c->over_size; ++i)
            xpslog("                %s", style_get_prod_id(GET_ARRAY_LIST(c->over, style_delivery *, i)->style));
    }
    int top = 0;
    // counts[i] is how many over-max styles pack i carries, and top is the highest such count.
    for (int32_t s = 0; s < c->over_size; ++s) {
        style *st = GET_ARRAY_LIST(c->over, style_delivery *, s)->style;
        for (int32_t i = 0; i < u->packs_size; ++i)
            if (pack_get_qty_by_style(GET_ARRAY_LIST(u->packs, pack *, i), st) > 0 && ++c->counts[i] > top)
                top = c->counts[i];
    }
    c->best_size = 0;
    // Pass 0 takes packs whose count equals top and that pass the vendor and DC checks for
    // removal. If none remain, pass 1 takes any such pack carrying an over style.
    for (int pass = 0; pass < 2 && c->best_size == 0; ++pass) {
        for (int32_t i = 0; i < u->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(u->packs, pack *, i);
            if (pass == 0 ? c->counts[i] != top : c->counts[i] <= 0) continue;
            if (ou_will_violate_vendor_order_in(u, p, -1) || violates_dc_anywhere(u, p, -1)) continue;
            ADD_ARRAY_LIST(c->best, p);
        }
    }
    free_cands(c);
    cost_best(c, -1);
    int rounds = 0, allow = 0, adjusted = 0;
    // Rounds go on while fewer than step units have moved, some style is still over, and the round
    // cap holds. The style_scan at the end of each round refreshes over_size and step.
    while (adjusted < c->step && c->over_size > 0 && rounds < kMaxRounds) {
        ++rounds;
        c->applied = 0;
        SORT_ARRAY_LIST(c->cands, sort_elem_fn_sc_enforce);
        if (trace) xpslog("      We have Adjusted %d units", adjusted);
        for (int32_t i = 0; i < c->cands_size && adjusted < c->step;) {
            store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, i);
            pack *p = x->pack;
            if ((x->violations_created == 1 && !allow) ||
                ou_will_violate_dc_order_in(u, p, store_deliv_get_dc_delivery(x->store_delivery), -1) ||
                ou_will_violate_vendor_order_in(u, p, -1) || !build_group(c, i, -1, allow)) {
                ++i;
                continue;
            }
            i = apply_group(c, i, -1, &adjusted);
        }
        // On the first empty round, violations are allowed from the next round on. On the second,
        // a rescore is counted and the costing ends after a rescan.
        if (c->applied == 0) {
            if (!allow) {
                allow = 1;
                if (trace) xpslog("      We couldn't adjust anything, allow violations");
            } else {
                if (trace) xpslog("      We couldn't adjust anything, rescore!");
                ++*rescores;
                style_scan(c, 1);
                break; /* the costing ends */
            }
        }
        style_scan(c, 1);
    }
    if (rounds >= kMaxRounds && trace) xpslog("Search timeout for order max reached.  Order max may not be satisfied");
    free_cands(c);
    return rounds;
}

/* The change of shortfall and excess if a whole outer of p were added;
 * sets *breaks_max when a style would newly pass its maximum. */
void outcome_of_outer(ms_ctx *c, pack *p, double *s_out, double *e_out, int *breaks_max)
{
    double s = static_cast<double>(c->shortfall), e = static_cast<double>(c->excess);
    *breaks_max = 0;
    for (int32_t i = 0; i < c->unit->style_deliveries_size; ++i) {
        if (!c->limited[i]) continue;
        style_delivery *sd = sd_at(c, i);
        int q = c->qty[i];
        int q2 = q + p->num_inners * pack_get_qty_by_style(p, sd->style);
        int min = sd->order_min, max = sd->order_max;
        // With no max, only this style's shortfall can change.
        if (max < 0) {
            if (q < min) {
                s -= min - q;
                if (q2 < min) s += min - q2;
            }
        } else if (q > max) {
            e -= q - max;
            e += q2 - max;
        } else {
            if (q < min) s -= min - q;
            if (q2 < min)
                s += min - q2;
            else if (q2 > max)
                e += q2 - max;
        }
        if (q2 != q && max >= 0 && q <= max && max < q2) *breaks_max = 1;
    }
    *s_out = s;
    *e_out = e;
}

int under_costing(ms_ctx *c, int *rescores)
{
    optimization_unit *u = c->unit;
    for (int32_t i = 0; i < u->packs_size; ++i) c->counts[i] = 0;
    style_scan(c, 1);
    if (trace) {
        xpslog("            STYLES UNDER MIN:");
        for (int32_t i = 0; i < c->under_size; ++i)
            xpslog("                %s", style_get_prod_id(GET_ARRAY_LIST(c->under, style_delivery *, i)->style));
    }
    /* A pack's count: how many of its styles need no units. */
    for (int32_t s = 0; s < u->styles_size; ++s) {
        // Styles without a delivery in this unit also count as needing nothing.
        style *st = GET_ARRAY_LIST(u->styles, style *, s);
        style_delivery *sd = style_get_delivery(st, u->delivery);
        int on_under = sd && in_list(c->under, c->under_size, sd);
        for (int32_t i = 0; i < u->packs_size; ++i)
            if (pack_get_qty_by_style(GET_ARRAY_LIST(u->packs, pack *, i), st) > 0 && !on_under) ++c->counts[i];
    }
    // The smallest count among packs carrying any unit style, or 9999 when no pack carries one.
    int floor_count = 9999;
    for (int32_t i = 0; i < u->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(u->packs, pack *, i);
        int holds = 0;
        for (int32_t s = 0; s < u->styles_size && !holds; ++s)
            holds = pack_get_qty_by_style(p, GET_ARRAY_LIST(u->styles, style *, s)) > 0;
        if (holds && c->counts[i] < floor_count) floor_count = c->counts[i];
    }
    c->best_size = 0;
    int best_k = 0;
    for (int32_t i = 0; i < u->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(u->packs, pack *, i);
        if (ou_will_violate_vendor_order_in(u, p, 1)) {
            if (trace) xpslog("            will violate vendor");
            continue;
        }
        if (violates_dc_anywhere(u, p, 1)) {
            if (trace) xpslog("            will violate DC");
            continue;
        }
        // Only packs at floor_count are candidates, meaning those carrying the fewest styles that
        // need no units.
        if (c->counts[i] != floor_count) continue;
        int k = 0;
        for (int32_t s = 0; s < c->under_size; ++s)
            if (pack_get_qty_by_style(p, GET_ARRAY_LIST(c->under, style_delivery *, s)->style) > 0) ++k;
        int keeps_max = 1;
        for (int32_t j = 0; j < u->style_deliveries_size; ++j) {
            style_delivery *sd = sd_at(c, j);
            // Limited deliveries read the running total, and others the unit's current order
            // quantity.
            int q = c->limited[j] ? c->qty[j] : opt_unit_get_style_order_qty(u, sd->style);
            int q2 = q + p->num_inners * pack_get_qty_by_style(p, sd->style);
            if (sd->order_max >= 0 && q <= sd->order_max && q2 > sd->order_max) keeps_max = 0;
        }
        // A pack carrying more under styles replaces the best set only if its outer keeps every
        // max. Packs tying a best count above 0 are added without that check.
        if (k > best_k && keeps_max) {
            c->best_size = 0;
            ADD_ARRAY_LIST(c->best, p);
            best_k = k;
        } else if (k > 0 && k == best_k) {
            ADD_ARRAY_LIST(c->best, p);
        }
    }
    // Fallback when nothing qualified: every pack that passes the vendor and DC checks and carries
    // an under style but no over style.
    if (c->best_size == 0) {
        for (int32_t i = 0; i < u->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(u->packs, pack *, i);
            if (ou_will_violate_vendor_order_in(u, p, 1) || violates_dc_anywhere(u, p, 1)) continue;
            int holds_under = 0, holds_over = 0;
            for (int32_t s = 0; s < c->under_size; ++s)
                if (pack_get_qty_by_style(p, GET_ARRAY_LIST(c->under, style_delivery *, s)->style) > 0) holds_under = 1;
            for (int32_t s = 0; s < c->over_size; ++s)
                if (pack_get_qty_by_style(p, GET_ARRAY_LIST(c->over, style_delivery *, s)->style) > 0) holds_over = 1;
            if (holds_under && !holds_over) ADD_ARRAY_LIST(c->best, p);
        }
    }
    if (trace) xpslog("              We have %d packs in best_packs", c->best_size);
    free_cands(c);
    cost_best(c, 1);
    int rounds = 0, allow = 0, adjusted = 0;
    while (adjusted < c->step && c->under_size > 0 && rounds < kMaxRounds) {
        ++rounds;
        c->applied = 0;
        SORT_ARRAY_LIST(c->cands, sort_elem_fn_sc_enforce);
        if (trace) xpslog("      We have Adjusted %d units", adjusted);
        for (int32_t i = 0; i < c->cands_size && adjusted < c->step;) {
            store_cost_item *x = GET_ARRAY_LIST(c->cands, store_cost_item *, i);
            pack *p = x->pack;
            if (x->violations_created == 1 && !allow) {
                ++i;
                continue;
            }
            double s2 = 0, e2 = 0;
            int breaks_max = 0;
            outcome_of_outer(c, p, &s2, &e2, &breaks_max);
            // The excess test holds even with violations allowed: an outer is skipped when the
            // resulting excess exceeds 1.05 × the resulting shortfall. Example: s2 20 and e2 22 >
            // 21 is skipped. With s2 0, any excess is skipped.
            if ((breaks_max && !allow) || e2 > kExcessRatio * s2 ||
                ou_will_violate_dc_order_in(u, p, store_deliv_get_dc_delivery(x->store_delivery), 1) ||
                ou_will_violate_vendor_order_in(u, p, 1) || !build_group(c, i, 1, allow)) {
                ++i;
                continue;
            }
            i = apply_group(c, i, 1, &adjusted);
        }
        // The first empty round allows violations and retries the same list. A second empty round
        // counts a rescore and ends the costing.
        if (c->applied == 0) {
            if (!allow) {
                allow = 1;
                if (trace) xpslog("      We couldn't adjust anything, allow violations");
                continue;
            }
            if (trace) xpslog("      We couldn't adjust anything, rescore!");
            ++*rescores;
            break;
        }
    }
    if (rounds >= kMaxRounds && trace)
        xpslog("Search timeout for order min reached.  Order min may not be satisfied.");
    free_cands(c);
    return rounds;
}

// Costings repeat while styles stay under, while the last costing used fewer than kMaxRounds
// rounds, and while fewer than kMaxRescores costings have failed.
void under_pass(ms_ctx *c)
{
    int rescores = 0, rounds = 0;
    style_scan(c, 1);
    while (c->under_size > 0 && rounds < kMaxRounds && rescores < kMaxRescores) rounds = under_costing(c, &rescores);
}

// Over costings run first. Only when no style is left over does the pass go on to under costings,
// which share the same rescore count.
void over_pass(ms_ctx *c)
{
    int rescores = 0, rounds = 0;
    while (c->over_size > 0 && rounds < kMaxRounds && rescores < kMaxRescores) rounds = over_costing(c, &rescores);
    if (c->over_size == 0 && c->under_size > 0 && rounds < kMaxRounds && rescores < kMaxRescores) {
        while (c->under_size > 0 && rounds < kMaxRounds && rescores < kMaxRescores) rounds = under_costing(c, &rescores);
    }
}

}  // namespace

void solve_po_enforce_order_constraints_multistyle(optimization_unit *unit)
{
    request *r = unit->request;
    ms_ctx c{};
    c.unit = unit;
    c.r = r;
    if (trace) xpslog("    Enforce Order Quantity Constraints with Multi-Color Packs...");
    int max_inners = 0;
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (p->num_inners > 1 && p->num_inners > max_inners) max_inners = p->num_inners;
    }
    c.bound = max_inners > 3 ? max_inners : 3;
    // One spare slot keeps each block non-empty for a unit without style deliveries.
    int32_t n = unit->style_deliveries_size + 1;
    c.qty = static_cast<int32_t *>(BASE_MALLOC(r->pool, sizeof(int32_t) * n));
    c.limited = static_cast<int32_t *>(BASE_MALLOC(r->pool, sizeof(int32_t) * n));
    c.counts = static_cast<int32_t *>(BASE_MALLOC(r->pool, sizeof(int32_t) * (unit->packs_size + 1)));
    NEW_ARRAY_LIST(c.under, unit->styles_size, style_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(c.over, unit->styles_size, style_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(c.best, unit->packs_size, pack *, 0, r->pool);
    NEW_ARRAY_LIST(c.cands, unit->packs_size * unit->stores_size, store_cost_item *, 0, r->pool);
    NEW_ARRAY_LIST(c.group, unit->stores_size, store_cost_item *, 0, r->pool);
    NEW_ARRAY_LIST(c.removed, 10, store_cost_item *, 0, r->pool);
    for (int32_t i = 0; i < unit->style_deliveries_size; ++i) {
        style_delivery *sd = sd_at(&c, i);
        // Only deliveries with a min above 0 or a max of 0 or more are tracked. Their totals start
        // from the unit's current orders.
        if (!(sd->order_min > 0 || sd->order_max >= 0)) continue;
        c.limited[i] = 1;
        int q = opt_unit_get_style_order_qty(unit, sd->style);
        c.qty[i] = q;
        if (!trace) continue;
        if (q < sd->order_min)
            xpslog("        Style %s is under Min.  Currently Ordering %d.  Must order Min = %d, Max = %d, Off By %d",
                   style_get_prod_id(sd->style), q, sd->order_min, sd->order_max, sd->order_min - q);
        else if (sd->order_max >= 0 && q > sd->order_max)
            xpslog("        Style %s is over Max.  Currently Ordering %d.  Must order Min = %d, Max = %d, Off By %d",
                   style_get_prod_id(sd->style), q, sd->order_min, sd->order_max, q - sd->order_max);
    }
    // The first scan logs nothing per style, since the loop above already logged each off style.
    style_scan(&c, 0);
    // Each pass fixes excess if any style is over, otherwise shortfall. The rescan after it
    // decides the next pass, and the loop stops early once every style is within bounds.
    for (int passes = 0; passes < kMaxPasses; ++passes) {
        if (c.over_size > 0)
            over_pass(&c);
        else if (c.under_size > 0)
            under_pass(&c);
        else
            break;
        style_scan(&c, 1);
    }
    // Deletes candidates left from the last costing before the lists are deleted.
    free_cands(&c);
    DELETE_ARRAY_LIST(c.under);
    DELETE_ARRAY_LIST(c.over);
    DELETE_ARRAY_LIST(c.best);
    DELETE_ARRAY_LIST(c.cands);
    DELETE_ARRAY_LIST(c.group);
    DELETE_ARRAY_LIST(c.removed);
    BASE_FREE(r->pool, c.qty, sizeof(int32_t) * n);
    BASE_FREE(r->pool, c.limited, sizeof(int32_t) * n);
    BASE_FREE(r->pool, c.counts, sizeof(int32_t) * (unit->packs_size + 1));
}
