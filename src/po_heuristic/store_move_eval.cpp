/*
 * Evaluates the single moves of the store search without making them: adding one inner of a
 * candidate pack, taking one inner from a held pack, and exchanging inners of one held pack for
 * inners of another. Each candidate is costed with the store delivery's what-ifs, which also grade
 * the order, pack-type and SKU limits the move would break or mend. doubled_score turns those
 * grades into a score weighted by the cost. Add and remove first look for a broken limit to mend;
 * while mending they admit bulk, ignore the exclusion list and may return a dearer move. Otherwise
 * they return only a cheaper move that breaks nothing, and put dearer candidates on the caller's
 * exclusion list. Replace returns the exchange that lowers the cost or raises the score most.
 */
#include "store_move_eval.h"

#include "base.h"
#include "hash_map.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "pack_type_constraint.h"
#include "request.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"

namespace {

/* The six grades of one what-if, as the model's what-ifs give them. */
struct move_grades {
    int order_created, pack_type_created, order_corrected, pack_type_corrected, sku_created, sku_corrected;
    int unrequested, exceeds;
};

// Passes the grades in the score function's own argument order, pack type before order before SKU,
// which differs from the field order above.
int grades_score(const move_grades &g)
{
    return store_cost_item_calc_constraint_score(g.pack_type_created, g.order_created, g.sku_created,
                                                 g.pack_type_corrected, g.order_corrected, g.sku_corrected);
}

int grades_create_any(const move_grades &g)
{
    return g.order_created != 0 || g.pack_type_created != 0 || g.sku_created != 0;
}

/* A move that mends a limit counts double while it is no dearer than the
 * best so far; one that breaks a limit counts double once it is dearer. */
int doubled_score(int s, int have_best, double c, double best_cost, int first_rule)
{
    // first_rule lets the first candidate of add and remove double a positive score before any
    // best cost exists. Example: s 3, c 10, best 12 gives 6; s -2, c 15, best 12 gives -4; s -2, c
    // 10 stays -2.
    if (s > 0 && ((first_rule && !have_best) || c <= best_cost))
        return 2 * s;
    if (s < 0 && c > best_cost)
        return 2 * s;
    return s;
}

// The grades are cleared first so fields the what-if leaves alone read as 0, such as exceeds when
// want_exceeds is 0. delta is the change in inners: +1 to add, -1 to remove.
double whatif_add(store_delivery *sd, pack *p, int delta, store_sku_delivery **sskuds, int sskud_count,
                  store_style_delivery **ssds, int ssd_count, move_grades *g, int want_exceeds)
{
    *g = move_grades{};
    return store_deliv_whatif_cost_add(sd, p, delta, sskuds, sskud_count, ssds, ssd_count,
                                       static_cast<store_order_out **>(sd->relevant_orders_out),
                                       sd->relevant_orders_out_size, &g->order_created, &g->pack_type_created,
                                       &g->order_corrected, &g->pack_type_corrected, 1,
                                       want_exceeds ? &g->exceeds : nullptr, &g->sku_created, &g->sku_corrected,
                                       &g->unrequested);
}

int allow_unrequested(store_delivery *sd)
{
    return sd->store->request->options->allow_unrequested_skus;
}

int excluded_has(po_excluded_packs *list, pack *p)
{
    return list != nullptr && INDEX_ARRAY_LIST(list->packs, p) >= 0;
}

int has_candidate_of_type(pack **packs, int pack_count, int type)
{
    for (int i = 0; i < pack_count; ++i)
        if (packs[i]->pack_type == type)
            return 1;
    return 0;
}

int has_candidate_with_sku(pack **packs, int pack_count, sku *k)
{
    for (int i = 0; i < pack_count; ++i)
        if (pack_get_qty_by_sku(packs[i], k) > 0)
            return 1;
    return 0;
}

// These are the inners of p already in the store's order. Remove and replace skip packs at 0 or
// below, and replace caps the inners it takes at this count.
int store_holds_inners(store_delivery *sd, pack *p)
{
    return store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p));
}

/* The first pack type whose store limit is broken (its minimum when adding,
 * its maximum when removing) and that a candidate can mend. When the first
 * candidate of that type is a bulk pack, bulk is allowed for this iteration.
 * Returns 1 when there is such a type. */
int find_broken_pack_type(store_delivery *sd, pack **packs, int pack_count, int adding, int *fix_type, int *bulk)
{
    int found = 0;
    // The loop stops at the first constraint that is broken and has a candidate of its type, so
    // constraint order decides which type gets mended.
    for (int i = 0; i < sd->pack_type_constraints_size && !found; ++i) {
        pack_type_constraint *ptc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
        int broken = adding ? store_deliv_violates_specific_pack_type_min(sd, ptc->pack_type)
                            : store_deliv_violates_specific_pack_type_max(sd, ptc->pack_type);
        if (broken && has_candidate_of_type(packs, pack_count, ptc->pack_type)) {
            found = 1;
            *fix_type = ptc->pack_type;
        }
    }
    if (!found) return 0;
    // Walks the candidates of that type in order, logging each. bulk is set as soon as any of them
    // is a bulk pack, and a bulk already on stops the walk at once.
    for (int i = 0; i < pack_count; ++i) {
        pack *p = packs[i];
        if (p->pack_type != *fix_type)
            continue;
        if (trace) xpslog("              Pack Type %d violates pack type %s", *fix_type, adding ? "min" : "max");
        if (*bulk)
            break;
        if (p->is_bulk) {
            *bulk = 1;
            if (trace)
                xpslog("              Bulk will be permitted in this iteration to fix pack type constraint %d",
                       *fix_type);
            break;
        }
    }
    return 1;
}

}  // namespace

// Picks the pack to add one inner of. cost is the store's current cost; need, style_qty and
// style_min are the style's need, current quantity and minimum. Null means no add is advised.
pack *solve_po_evaluate_add(store_delivery *sd, pack **packs, int pack_count, store_sku_delivery **sskuds,
                            int sskud_count, store_style_delivery **ssds, double cost, double need, int ssd_count,
                            double *cost_out, double *evaluations_out, int style_qty, int style_min,
                            int *violation_out, style *st, int bulk_allowed, int *exceeds_out,
                            po_excluded_packs *add_excluded, int *fixing_out, int *score_out, int eligibility_check)
{
    *evaluations_out = 0.0;
    int bulk = bulk_allowed;
    // Without relevant orders, a style minimum above the need does not open bulk on its own.
    int has_relevant_orders = sd->relevant_orders_out_size > 0;

    /* A broken pack-type minimum is mended first, by packs of that type. */
    int fix_type = 0;
    int has_fix_type = find_broken_pack_type(sd, packs, pack_count, 1, &fix_type, &bulk);

    /* Then a SKU minimum that some candidate can serve. */
    store_sku_delivery *fix_sku = nullptr;
    // The SKU to serve is the first requested SKU whose order minimum exceeds its optimal quantity
    // and that some candidate carries.
    for (int i = 0; i < sskud_count; ++i) {
        store_sku_delivery *k = sskuds[i];
        if (k->requested && k->order_min > 0 && k->order_min > k->optimal_qty &&
            has_candidate_with_sku(packs, pack_count, k->sku)) {
            fix_sku = k;
            break;
        }
    }
    // A SKU to serve, a style below its minimum, or a broken type minimum alongside a style
    // minimum starts mending. These open bulk unless the style minimum exceeds the need and the
    // store has no relevant orders. A broken type with style_min 0 always opens it. Example:
    // style_min 12, style_qty 6, need 10, no orders: mending, bulk left as passed in.
    int fixing = 0;
    if (fix_sku != nullptr) {
        fixing = 1;
        if (!(style_min > 0 && style_min > need && !has_relevant_orders))
            bulk = 1;
    } else if (style_min > 0 && (style_min > style_qty || has_fix_type)) {
        fixing = 1;
        if (!(style_min > need && !has_relevant_orders))
            bulk = 1;
    } else if (style_min == 0 && has_fix_type) {
        fixing = 1;
        bulk = 1;
    }
    *fixing_out = fixing;

    pack *best = nullptr;
    double best_cost = 0.0;
    int best_score = 0;
    move_grades best_g{};
    int evaluated = 0;
    for (int i = 0; i < pack_count; ++i) {
        pack *p = packs[i];
        if (p->is_bulk && !bulk)
            continue;
        if (has_fix_type && p->pack_type != fix_type)
            continue;
        // While the style is short of its minimum, only packs that carry the style are tried.
        if (style_min > 0 && style_min > style_qty && pack_get_qty_by_style(p, st) == 0)
            continue;
        if (!fixing && excluded_has(add_excluded, p))
            continue;
        move_grades g;
        double c = whatif_add(sd, p, 1, sskuds, sskud_count, ssds, ssd_count, &g, 1);
        ++evaluated;
        // This candidate is dropped after costing, so it still spends the budget: it would bring
        // in an unrequested SKU, which the request's options forbid.
        if (g.unrequested && allow_unrequested(sd) == 0)
            continue;
        if (eligibility_check && !p->is_bulk && !store_deliv_check_pre_pack_eligibility(sd, p)) {
            if (trace) xpslog("                Dont eval pack %s as its exceeding SKU need", p->id);
            continue;
        }
        if (trace) xpslog("                Eval Add pack %s: cost=%.1f", p->id, c);
        // Outside mending, a dearer candidate goes on the caller's exclusion list, so later adds
        // for this style skip it without costing it.
        if (c > cost && !fixing) {
            ADD_ARRAY_LIST(add_excluded->packs, p);
            continue;
        }
        int s = doubled_score(grades_score(g), best != nullptr, c, best_cost, 1);
        // The test is on packs with a single SKU, bulk or not. A SKU missing from the store's map
        // takes no penalty. Example: a score of 3 becomes -17.
        if (p->pack_skus_size == 1) {
            /* A bulk pack of a SKU nobody asked for ranks below the same
             * move on a requested SKU, unless it serves that SKU's minimum. */
            pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, 0);
            store_sku_delivery *k =
                static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, e->sku));
            if (k != nullptr && !k->requested && (k->order_min <= 0 || k->optimal_qty >= k->order_min))
                s -= 20;
        }
        // A higher score wins only while its cost stays under 1.2 times the best cost, an equal
        // score only when cheaper, and a lower score never. Example: with the best at cost 100 and
        // score 0, a candidate at cost 115 with score 2 replaces it; one at 125 does not.
        if (best == nullptr || (s > best_score && c < 1.2 * best_cost) || (s == best_score && c < best_cost)) {
            best = p;
            best_cost = c;
            best_score = s;
            best_g = g;
        }
    }
    (void)evaluated;
    /* The budget is spent by the candidates offered, whatever was costed. */
    *evaluations_out = pack_count;

    // A cheaper move that breaks nothing is returned whether or not a limit is being mended.
    if (best != nullptr && cost > best_cost && !grades_create_any(best_g)) {
        *cost_out = best_cost;
        *violation_out = 0;
        *exceeds_out = best_g.exceeds;
        *score_out = best_score;
        return best;
    }
    if (!fixing) {
        // With the eligibility check on and bulk off, finding no candidate sets exceeds. cost_out
        // and score_out stay unwritten on this path.
        if (eligibility_check && best == nullptr && !bulk)
            *exceeds_out = 1;
        return nullptr;
    }
    // From here on a limit is being mended. violation_out is set even when the move is refused
    // further down.
    if (best != nullptr && grades_create_any(best_g)) {
        if (trace) xpslog("                WARNING: Adding pack %s violates a constraint", best->id);
        *violation_out = 1;
    } else {
        *violation_out = 0;
    }
    // A move that breaks a pack-type limit is never made, even to mend another limit.
    if (best != nullptr && best_g.pack_type_created != 0) {
        if (trace)
            xpslog("                WARNING: Adding pack %s violates the pack type max.  NOT ADDING PACK.", best->id);
        return nullptr;
    }
    // While a SKU minimum is the target, a best pack that lacks that SKU, scores nothing and costs
    // more is refused.
    if (fix_sku != nullptr && best != nullptr && pack_get_qty_by_sku(best, fix_sku->sku) == 0 && best_score <= 0 &&
        best_cost > cost)
        return nullptr;
    if (best == nullptr) {
        *cost_out = 0.0;
        *exceeds_out = 0;
        *score_out = 0;
        return nullptr;
    }
    *cost_out = best_cost;
    *exceeds_out = best_g.exceeds;
    *score_out = best_score;
    // The mending move is returned even when it is dearer than cost.
    return best;
}

// Picks the pack to take one inner from. It mirrors the add with the pack-type and style maximums
// as the limits to mend; style_max -1 leaves the style limit out. No exceeds is reported, and each
// costing spends one evaluation.
pack *solve_po_evaluate_remove(store_delivery *sd, pack **packs, int pack_count, store_sku_delivery **sskuds,
                               int sskud_count, store_style_delivery **ssds, double cost, int ssd_count,
                               double *cost_out, double *evaluations_out, int style_qty, int style_max,
                               int *violation_out, style *st, int bulk_allowed, po_excluded_packs *remove_excluded,
                               int *fixing_out, int *score_out)
{
    *evaluations_out = 0.0;
    int bulk = bulk_allowed;

    /* A broken pack-type maximum is mended first, by packs of that type. */
    int fix_type = 0;
    int has_fix_type = find_broken_pack_type(sd, packs, pack_count, 0, &fix_type, &bulk);
    int fixing = (style_max != -1 && style_max < style_qty) || has_fix_type;
    *fixing_out = fixing;
    if (fixing)
        bulk = 1;

    pack *best = nullptr;
    double best_cost = 0.0;
    int best_score = 0;
    move_grades best_g{};
    for (int i = 0; i < pack_count; ++i) {
        pack *p = packs[i];
        if (p->is_bulk && !bulk)
            continue;
        if (has_fix_type && p->pack_type != fix_type)
            continue;
        if (store_holds_inners(sd, p) <= 0)
            continue;
        // While the style is above its maximum, only packs that carry the style are tried.
        if (style_max >= 0 && style_max < style_qty && pack_get_qty_by_style(p, st) == 0)
            continue;
        if (!fixing && excluded_has(remove_excluded, p))
            continue;
        move_grades g;
        double c = whatif_add(sd, p, -1, sskuds, sskud_count, ssds, ssd_count, &g, 0);
        *evaluations_out += 1.0;
        if (g.unrequested && allow_unrequested(sd) == 0)
            continue;
        if (trace) xpslog("                Eval Remove pack %s: cost=%.1f", p->id, c);
        if (c > cost && !fixing) {
            ADD_ARRAY_LIST(remove_excluded->packs, p);
            continue;
        }
        int s = doubled_score(grades_score(g), best != nullptr, c, best_cost, 1);
        // Besides add's rules, any non-negative score wins when cheaper, even below the best
        // score. Example: with the best at score 4 and cost 50, a candidate with score 0 at cost
        // 40 replaces it.
        if (best == nullptr || (s > best_score && c < 1.2 * best_cost) || (s == best_score && c < best_cost) ||
            (s >= 0 && c < best_cost)) {
            best = p;
            best_cost = c;
            best_score = s;
            best_g = g;
        }
    }

    if (best != nullptr && cost > best_cost && !grades_create_any(best_g)) {
        *cost_out = best_cost;
        *violation_out = 0;
        *score_out = best_score;
        return best;
    }
    if (!fixing)
        return nullptr;
    if (best != nullptr && grades_create_any(best_g)) {
        if (trace) xpslog("                WARNING: Removing pack %s violates a constraint", best->id);
        *violation_out = 1;
    } else {
        *violation_out = 0;
    }
    if (best != nullptr && best_g.pack_type_created != 0) {
        if (trace)
            xpslog("                WARNING: Removing pack %s violates the pack type min.  NOT REMOVING PACK.",
                   best->id);
        return nullptr;
    }
    if (best == nullptr)
        return nullptr;
    *score_out = best_score;
    *cost_out = best_cost;
    return best;
}

// Finds the exchange of take inners of a held pack for add inners of another pack. It returns the
// from pack and sends the to pack and both counts out through pointers. The two packs must both be
// bulk or both be prepacks, and two single-SKU packs must share their SKU.
pack *solve_po_evaluate_replace(store_delivery *sd, pack **packs, int pack_count, store_sku_delivery **sskuds,
                                int sskud_count, store_style_delivery **ssds, double cost, double need,
                                double style_qty, int ssd_count, double *cost_out, double *evaluations_out,
                                pack **to_pack_out, int *from_count_out, int *to_count_out, int bulk_allowed,
                                style *st, int *score_out)
{
    *evaluations_out = 0.0;
    // Starting from the current cost means only a cheaper move, or one with a higher non-negative
    // score, is ever kept.
    double best_cost = cost;
    int best_score = 0;
    pack *best_a = nullptr;
    pack *best_b = nullptr;
    int best_from = 0;
    int best_to = 0;
    /* The range starts carry over from pair to pair where a pair's rule does
     * not set them. */
    int l = 1;
    int t = 1;
    int allow_unreq = allow_unrequested(sd);

    for (int ia = 0; ia < pack_count; ++ia) {
        pack *a_pack = packs[ia];
        int n_a = store_holds_inners(sd, a_pack);
        if (n_a <= 0)
            continue;
        if (a_pack->is_bulk && !bulk_allowed)
            continue;
        for (int ib = 0; ib < pack_count; ++ib) {
            pack *b_pack = packs[ib];
            if (b_pack == a_pack)
                continue;
            if (b_pack->is_bulk && !bulk_allowed)
                continue;
            if ((a_pack->is_bulk != 0) != (b_pack->is_bulk != 0))
                continue;
            if (a_pack->pack_skus_size == 1 && b_pack->pack_skus_size == 1 &&
                GET_ARRAY_LIST(a_pack->pack_skus, pack_sku *, 0)->sku !=
                    GET_ARRAY_LIST(b_pack->pack_skus, pack_sku *, 0)->sku)
                continue;
            double last = -1.0;
            int u = 1;
            int v = 1;
            // With one style, the style quantities per inner set the ranges. v is the largest take
            // of a_pack and u the largest add of b_pack; l and t are where the take and add ranges
            // start.
            if (ssd_count == 1) {
                int a = pack_get_qty_by_style(a_pack, st);
                int b = pack_get_qty_by_style(b_pack, st);
                int over = style_qty - need >= 1.0;
                int under = need - style_qty >= 1.0;
                if (a <= 0 || b <= 0) {
                    v = 1;
                    u = 1;
                } else if (a <= b) {
                    int r = static_cast<int>(static_cast<double>(b) / a + 0.01);
                    u = 1;
                    v = r;
                    if (over) {
                        l = r;
                        v = 2 * r;
                    } else if (under) {
                        v = 2 * r;
                        l = static_cast<int>((need - style_qty) / a + 1.01);
                    }
                    if (v > n_a) {
                        v = n_a;
                        l = l < n_a ? l : n_a;
                    }
                } else {
                    // a carries more, so one a is traded for u of b. Example: a 6, b 2 gives u 3.
                    // Under the need the adds run 3 to 6; over it by 4, t is 3 and the adds run 3
                    // to 3.
                    v = 1;
                    u = static_cast<int>(static_cast<double>(a) / b + 0.01);
                    if (over) {
                        t = static_cast<int>((style_qty - need) / b + 1.01);
                    } else if (under) {
                        t = u;
                        u = 2 * u;
                    }
                }
            } else {
                // With several styles, w keeps the largest ratio over the styles, the first one on
                // ties. It is positive when a carries more and negative when b does. h ends as the
                // last style's ratio.
                int w = 0;
                int h = 1;
                for (int k = 0; k < ssd_count; ++k) {
                    style *sk = ssds[k]->style;
                    int a = pack_get_qty_by_style(a_pack, sk);
                    int b = pack_get_qty_by_style(b_pack, sk);
                    if (a > b && b > 0)
                        h = static_cast<int>(static_cast<double>(a) / b + 0.01);
                    else if (a > 0 && a <= b)
                        h = -static_cast<int>(static_cast<double>(b) / a + 0.01);
                    else
                        h = 1;
                    if (k == 0 || (h < 0 ? -h : h) > (w < 0 ? -w : w))
                        w = h;
                }
                int aw = w < 0 ? -w : w;
                int c_a = a_pack->pack_skus_size;
                int c_b = b_pack->pack_skus_size;
                // When a has no more SKUs than b, the take of a runs 1 to min(n_a, |w|+1) for one
                // b. Otherwise the add of b runs 1 to |w|+1 for one a. Example: w -3 with 4 inners
                // held gives takes 1 to 4.
                if (c_a > 0 && c_b > 0) {
                    if (c_a <= c_b) {
                        u = 1;
                        l = 1;
                        v = n_a < aw + 1 ? n_a : aw + 1;
                    } else {
                        v = 1;
                        t = 1;
                        u = aw + 1;
                    }
                } else {
                    l = 1;
                    t = 1;
                    if (h > 0) {
                        v = 1;
                        u = h + 1;
                    } else {
                        u = 1;
                        v = n_a < 1 - h ? n_a : 1 - h;
                    }
                }
            }

            // The count with the larger upper end varies over its range while the other stays at
            // its upper end; when v equals u, the take varies.
            int take_varies = v >= u;
            int start = take_varies ? l : t;
            int end = take_varies ? v : u;
            for (int k = start; k <= end; ++k) {
                int take = take_varies ? k : v;
                int add = take_varies ? u : k;
                move_grades g{};
                double c = store_deliv_whatif_cost_add2(
                    sd, a_pack, -take, b_pack, add, sskuds, sskud_count, ssds, ssd_count,
                    static_cast<store_order_out **>(sd->relevant_orders_out), sd->relevant_orders_out_size,
                    &g.order_created, &g.pack_type_created, &g.order_corrected, &g.pack_type_corrected, 1,
                    &g.sku_created, &g.sku_corrected, &g.unrequested);
                *evaluations_out += 1.0;
                if (g.unrequested && allow_unreq == 0)
                    continue;
                if (trace)
                    xpslog("                Eval Replace %d of pack %s with %d of pack %s: cost=%.1f", take, a_pack->id,
                           add, b_pack->id, c);
                int s = doubled_score(grades_score(g), 1, c, best_cost, 0);
                // The rest of the pair's range is dropped once a step costs more than the one
                // before and scores nothing positive.
                if (last > -1.0 && c > last && s <= 0)
                    break;
                // The 0.0001 tolerance keeps near-equal costs from displacing an earlier pair.
                // Example: with the best at cost 100 and score 0, a step at 99.99995 with score 0
                // is not kept, but one at 105 with score 2 is.
                if ((c < best_cost - 0.0001 && s >= best_score) || (s > best_score && s >= 0)) {
                    best_a = a_pack;
                    best_b = b_pack;
                    best_from = take;
                    best_to = add;
                    best_cost = c;
                    best_score = s;
                }
                last = c;
            }
        }
    }
    if (best_a == nullptr)
        return nullptr;
    *to_pack_out = best_b;
    *from_count_out = best_from;
    *to_count_out = best_to;
    *cost_out = best_cost;
    *score_out = best_score;
    return best_a;
}
