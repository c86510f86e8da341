#include "dc_delivery_rounding.h"

#include <cstdlib>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "error_handler.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "request.h"
#include "rounding_leaps.h"
#include "saturating.h"
#include "store.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "vendor.h"
#include "vendor_order_in.h"

/* Above this many store what-ifs (inners x stores) inners move in batches. */
#define DC_ROUNDING_BATCH_THRESHOLD 10000
/* Steps of one pack's rounding up or down before it is given up as not
 * settling (message 386); an outer or two per pack is the rule. */
#define DC_ROUNDING_STEP_LIMIT 100000

namespace {

struct move_grades {
    int order_created, pack_type_created, order_corrected, pack_type_corrected, sku_created, sku_corrected;
    int unrequested;
};

double whatif_move(store_delivery *sd, pack *p, int d, move_grades *g)
{
    *g = move_grades{};
    return store_deliv_whatif_cost_add(
        sd, p, d, static_cast<store_sku_delivery **>(sd->relevant_sskuds), sd->relevant_sskuds_size,
        static_cast<store_style_delivery **>(sd->relevant_ssds), sd->relevant_ssds_size,
        static_cast<store_order_out **>(sd->relevant_orders_out), sd->relevant_orders_out_size, &g->order_created,
        &g->pack_type_created, &g->order_corrected, &g->pack_type_corrected, 1, nullptr, &g->sku_created,
        &g->sku_corrected, &g->unrequested);
}

/* One store's what-if of the move in progress, kept while no move changes
 * the store. */
struct costed_move {
    int known;
    int skip; /* holds no inner to give, or would receive an unrequested SKU */
    double cost;
    move_grades g;
};

int dc_order_out_inners(const dc_order_out *oo)
{
    return sat_int(static_cast<int64_t>(oo->num_outers) * oo->pack->num_inners + oo->num_loose_inners);
}

/* d inners of the pack at the store, and the same at the DC's order. */
void move_inner(optimization_unit *unit, store_delivery *sd, dc_order_out *oo, int d)
{
    store_deliv_add_pack_qty(sd, oo->pack, 0, d, unit);
    dc_order_out_update(oo, 0, sat_add(dc_order_out_inners(oo), d));
}

void log_no_store_to_move(optimization_unit *unit, dc_delivery *dcd, pack *p)
{
    if (unit->is_cluster_unit)
        return;
    log_detailed_message(unit->request->error_handler, 692, nullptr, dcd->dc->geo, unit->delivery, MSG_WARNING,
                         {dc_get_geo_id(dcd->dc), pack_get_id(p), unit->delivery->id});
}

/* The leap's move: k inners at the store and at the DC's order. */
void move_inners(optimization_unit *unit, store_delivery *sd, pack *p, int k, void *order)
{
    move_inner(unit, sd, static_cast<dc_order_out *>(order), k);
}

void add_inner_packs_batch(optimization_unit *unit, dc_delivery *dcd, dc_order_out *oo, int n, int d,
                           int by_cost, double *cost_change_out)
{
    request *r = unit->request;
    pack *p = oo->pack;
    int stores = unit->stores_size;
    int batch = static_cast<int>(0.1 * std::abs(n));
    if (batch > stores)
        batch = stores;
    if (batch < 1)
        batch = 1;
    int take_all = 0;
    struct {
        ARRAY_LIST_FIELDS(items);
    } list;
    NEW_ARRAY_LIST(list.items, stores, store_cost_item *, 0, r->pool);

    while (n != 0) {
        list.items_size = 0;
        for (int i = 0; i < dcd->store_deliveries_size; ++i) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
            if (d < 0 && store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p)) <= 0)
                continue;
            move_grades g;
            double c = whatif_move(sd, p, d, &g);
            if (g.unrequested && r->options->allow_unrequested_skus == 0)
                continue;
            store_cost_item *item = store_cost_item_new(r, sd, p, c);
            item->base_cost = sd->current_cost;
            store_cost_item_set_constraint_score(item, g.pack_type_created, g.order_created, g.sku_created,
                                                 g.pack_type_corrected, g.order_corrected, g.sku_corrected);
            item->violations_created = 3 * g.pack_type_created + g.order_created + 2 * g.sku_created;
            item->violations_corrected = 3 * g.pack_type_corrected + g.order_corrected + 2 * g.sku_corrected;
            if (by_cost) {
                item->violations_corrected = 0;
                if (item->constraint_score > 0)
                    item->constraint_score = 0;
            }
            store_cost_item_set_key(item);
            ADD_ARRAY_LIST(list.items, item);
        }
        if (list.items_size == 0) {
            log_no_store_to_move(unit, dcd, p);
            break;
        }
        if (batch > list.items_size)
            batch = list.items_size;
        SORT_ARRAY_LIST(list.items, sort_elem_fn_sc_enforce);
        if (rounding_leap_whole_rounds(unit, p, static_cast<store_cost_item **>(list.items), list.items_size, batch,
                                       take_all, d, &n, cost_change_out, move_inners, oo)) {
            for (int i = 0; i < list.items_size; ++i)
                store_cost_item_delete(GET_ARRAY_LIST(list.items, store_cost_item *, i));
            continue;
        }
        int applied = 0;
        for (int i = 0; i < list.items_size && applied < batch && n != 0; ++i) {
            store_cost_item *item = GET_ARRAY_LIST(list.items, store_cost_item *, i);
            if (item->violations_created != 0 && !take_all)
                continue;
            move_inner(unit, item->store_delivery, oo, d);
            *cost_change_out += item->cost - item->base_cost;
            n -= d;
            ++applied;
        }
        /* Every store would break a limit: the DC's whole outers come first. */
        if (applied == 0)
            take_all = 1;
        for (int i = 0; i < list.items_size; ++i)
            store_cost_item_delete(GET_ARRAY_LIST(list.items, store_cost_item *, i));
    }
    DELETE_ARRAY_LIST(list.items);
}

void add_inner_packs_single(optimization_unit *unit, dc_delivery *dcd, dc_order_out *oo, int n, int d, int by_cost,
                            double *cost_change_out, int *created_out, int *corrected_out)
{
    request *r = unit->request;
    pack *p = oo->pack;
    /* Each move changes one store; the what-ifs of the others stay as they
     * were, so a store is costed again only after it took a move. */
    int stores = dcd->store_deliveries_size;
    size_t bytes = sizeof(costed_move) * (stores + 1);
    costed_move *costed = static_cast<costed_move *>(BASE_MALLOC(r->pool, bytes));
    for (int m = 0; m < std::abs(n); ++m) {
        store_delivery *best = nullptr;
        double best_cost = 0.0;
        double best_change = 0.0;
        int best_score = 0;
        move_grades best_g{};
        /* Cleared for every move, so that one move's stores never inherit
         * the comparison of the previous move's last store. */
        int better = 0;
        for (int i = 0; i < stores; ++i) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
            costed_move *cm = &costed[i];
            if (!cm->known) {
                cm->known = 1;
                cm->skip = 0;
                if (d < 0 && store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p)) <= 0) {
                    cm->skip = 1;
                } else {
                    cm->cost = whatif_move(sd, p, d, &cm->g);
                    cm->skip = cm->g.unrequested && r->options->allow_unrequested_skus == 0;
                }
            }
            if (cm->skip)
                continue;
            move_grades g = cm->g;
            double c = cm->cost;
            double change = c - sd->current_cost;
            if (by_cost) {
                g.order_corrected = 0;
                g.pack_type_corrected = 0;
            }
            if (best != nullptr) {
                if (best_change <= 0.0)
                    better = change < best_change;
                else
                    better = change <= 0.0 || c < best_cost;
            }
            int score = store_cost_item_calc_constraint_score(g.pack_type_created, g.order_created, g.sku_created,
                                                              g.pack_type_corrected, g.order_corrected,
                                                              g.sku_corrected);
            if (by_cost && score > 0)
                score = 0;
            if (score > 0 && better)
                score *= 2;
            else if (score < 0 && !better)
                score *= 2;
            if (best == nullptr || score > best_score || (score == best_score && better)) {
                best = sd;
                best_cost = c;
                best_change = change;
                best_score = score;
                best_g = g;
            }
        }
        if (best == nullptr) {
            log_no_store_to_move(unit, dcd, p);
            continue;
        }
        if (trace) {
            xpslog("        Lowest Store Cost: %s/%.1f (cost diff %f)", store_get_geo_id(best->store), best_cost,
                   best_change);
            xpslog("          Violate Order MM = %d, PTC = %d, sku = %d // correct order = %d, PTC = %d, sku = %d",
                   best_g.order_created != 0, best_g.pack_type_created != 0, best_g.sku_created != 0,
                   best_g.order_corrected != 0, best_g.pack_type_corrected != 0, best_g.sku_corrected != 0);
        }
        *created_out += (best_g.order_created != 0) + 2 * (best_g.sku_created != 0) +
                        3 * (best_g.pack_type_created != 0);
        *corrected_out += (best_g.order_corrected != 0) + 2 * (best_g.sku_corrected != 0) +
                          3 * (best_g.pack_type_corrected != 0);
        move_inner(unit, best, oo, d);
        for (int i = 0; i < stores; ++i)
            if (GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i) == best) costed[i].known = 0;
        *cost_change_out += best_change;
    }
    BASE_FREE(r->pool, costed, bytes);
}

}  // namespace

void solve_po_add_inner_packs(optimization_unit *unit, dc_delivery *dcd, dc_order_out *order, int n,
                              double *cost_change_out, int *created_out, int *corrected_out, int has_limits)
{
    *cost_change_out = 0.0;
    *created_out = 0;
    *corrected_out = 0;
    if (n == 0)
        return;
    /* Inners added may be more than a plan can hold: the DC then goes down
     * to the whole outers its stores fill. */
    int loose = order->num_loose_inners > 0 ? order->num_loose_inners : 0;
    if (rounding_addition_too_large(unit, dcd, order->pack, n, loose)) {
        if (loose > 0)
            solve_po_add_inner_packs(unit, dcd, order, -loose, cost_change_out, created_out, corrected_out,
                                     has_limits);
        return;
    }
    int d = n > 0 ? 1 : -1;
    int by_cost = unit->request->options->enforce_order_constr_by_cost != 0 && has_limits == 1;
    if (static_cast<int64_t>(std::abs(n)) * unit->stores_size > DC_ROUNDING_BATCH_THRESHOLD)
        add_inner_packs_batch(unit, dcd, order, n, d, by_cost, cost_change_out);
    else
        add_inner_packs_single(unit, dcd, order, n, d, by_cost, cost_change_out, created_out, corrected_out);
}

namespace {

struct rounding_call {
    double cost_change;
    int created;
    int corrected;
};

rounding_call add_inners(optimization_unit *unit, dc_delivery *dcd, dc_order_out *oo, int n, int has_limits)
{
    rounding_call call{};
    solve_po_add_inner_packs(unit, dcd, oo, n, &call.cost_change, &call.created, &call.corrected, has_limits);
    return call;
}

int positive_mod(int a, int n)
{
    int m = a % n;
    return m < 0 ? m + n : m;
}

int step_limit_reached(optimization_unit *unit, dc_delivery *dcd, pack *p, int *steps)
{
    if (++*steps <= DC_ROUNDING_STEP_LIMIT)
        return 0;
    log_detailed_message(unit->request->error_handler, 386, nullptr, dcd->dc->geo, unit->delivery, MSG_WARNING,
                         {pack_get_id(p), dc_get_geo_id(dcd->dc), unit->delivery->id, DC_ROUNDING_STEP_LIMIT});
    return 1;
}

/* The fewest inners of the pack this DC delivery may keep so that the unit
 * still buys the vendor's minimum, when the unit's total meets it now; 0
 * when there is no minimum or it is not met (nothing to keep then). */
int vendor_min_share(optimization_unit *unit, dc_delivery *dcd, pack *p, int needed)
{
    vendor_order_in *vi = unit->vendor != nullptr ? vendor_get_order_in(unit->vendor, p, unit->delivery) : nullptr;
    if (vi == nullptr || vi->num_outers_min <= 0)
        return 0;
    int min = sat_mul(vi->num_outers_min, p->num_inners);
    int64_t elsewhere = 0;
    for (int i = 0; i < unit->dc_deliveries_size; ++i) {
        dc_delivery *other = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
        dc_order_out *oo = other != dcd ? dc_deliv_get_dc_order_out(other, p) : nullptr;
        if (oo != nullptr)
            elsewhere += dc_order_out_inners(oo);
    }
    if (elsewhere + needed < min)
        return 0;
    return sat_int(min - elsewhere);
}

void round_pack(optimization_unit *unit, dc_delivery *dcd, pack *p, int keep_vendor_min)
{
    int per_outer = p->num_inners;
    /* A pack without inners per outer has no whole outers to round to. */
    if (per_outer <= 0)
        return;
    int64_t stores_total = 0;
    for (int i = 0; i < dcd->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
        stores_total += store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p));
    }
    int needed = sat_int(stores_total);
    dc_order_out *oo = dc_deliv_get_dc_order_out(dcd, p);
    if (oo == nullptr)
        oo = dc_delivery_add_order_out(dcd, p, 0, needed);
    if (trace) xpslog("      Pack %s: Outers=%d Loose Inners=%d", p->id, oo->num_outers, oo->num_loose_inners);

    dc_order_in *oi = dc_deliv_get_dc_order_in(dcd, p);
    int min = 0;
    int max = -1;
    if (oi != nullptr) {
        /* Outers beyond the range (a "no limit" of 9e999) are held at its end. */
        min = oi->num_outers_min >= 0 ? sat_mul(oi->num_outers_min, per_outer) : -1;
        max = oi->num_outers_max >= 0 ? sat_mul(oi->num_outers_max, per_outer) : -1;
    }
    int has_limits = oi != nullptr && (max >= 0 || min > 0);
    int up = per_outer - positive_mod(needed, per_outer);
    int stores = unit->stores_size;
    /* A cluster's costing holds the delivery's whole minimum against a few
     * of its stores only; its estimate is left to round by cost alone. */
    int keep = keep_vendor_min && !unit->is_cluster_unit ? vendor_min_share(unit, dcd, p, needed) : 0;

    int diff;
    if (max >= 0 && needed > max) {
        diff = max - needed;
        if (needed > 0 && static_cast<double>(needed - max) / needed > 0.1)
            oi->enforce_fair_sharing = 1;
    } else if (needed < min) {
        diff = min - needed;
        if ((needed > 0 && static_cast<double>(diff) / needed > 0.1) || (needed == 0 && min > 0.1 * stores))
            oi->enforce_fair_sharing = 1;
    } else {
        diff = up;
    }
    if (trace)
        xpslog("  Pack %s needed=%d inners, Pack Min = %d, Max = %d inners.  Pack Diff = %d", p->id, needed, min, max,
               diff);
    int outside = (max >= 0 && needed > max) || needed < min;
    if (outside && static_cast<int64_t>(std::abs(diff)) * stores > DC_ROUNDING_BATCH_THRESHOLD) {
        add_inners(unit, dcd, oo, diff, has_limits);
        return;
    }
    /* The walk below moves up to an outer at a time and weighs an outer more
     * or less. An outer too large to place (a "no limit" written as the
     * count of its inners) leaves nothing to weigh: the order goes straight
     * to its limits, or up to the next whole outer, which the move turns
     * into the whole outers below when that is too large to place. Already
     * whole outers within the limits, it stays. */
    if (rounding_move_units(p, per_outer) > DC_ROUNDING_MAX_UNITS) {
        int rest = positive_mod(needed, per_outer);
        if (outside)
            add_inners(unit, dcd, oo, diff, has_limits);
        else if (rest != 0)
            add_inners(unit, dcd, oo, per_outer - rest, has_limits);
        return;
    }

    /* Rounding up, while each step pays. */
    if (trace) xpslog("      Add packs while the cost is improved.");
    double cost_up = -99.0; /* no cost of rounding up recorded */
    int improved = 1;
    int up_calls = 0;
    int last_created = 0;
    int steps = 0;
    if (max == -1 || needed < max || needed < min) {
        for (;;) {
            if (step_limit_reached(unit, dcd, p, &steps))
                return;
            int step = per_outer - positive_mod(needed, per_outer);
            rounding_call call = add_inners(unit, dcd, oo, step, has_limits);
            improved = (call.cost_change < 0.0 || call.corrected > 0) && call.created == 0;
            ++up_calls;
            last_created = call.created;
            if (needed >= min && step != per_outer && cost_up == -99.0) {
                cost_up = call.cost_change;
                if (trace) xpslog("    Cost of rounding up is %f", cost_up);
            } else if (cost_up != -99.0) {
                cost_up = -99.0;
            }
            needed = sat_add(needed, step);
            if (!((max == -1 || needed < max) && (improved || needed < min)))
                break;
        }
    }

    /* Rounding down, weighed against the cost of rounding up. */
    if (trace) xpslog("      Remove packs while the cost is improved.");
    int o_created = up_calls > 0 ? last_created : 0;
    int cost_down_recorded = 0;
    int removed_any = 0;
    enum { REMOVE, CHECK_MAX, CHECK_WHOLE_OUTER, CHECK_REST, DONE } state;
    if (up_calls > 0 && !improved)
        state = needed > min ? CHECK_WHOLE_OUTER : CHECK_REST;
    else
        state = CHECK_MAX;
    while (state != DONE) {
        switch (state) {
        case REMOVE: {
            if (step_limit_reached(unit, dcd, p, &steps))
                return;
            int step = -positive_mod(needed, per_outer);
            if (step == 0)
                step = -per_outer;
            /* A vendor minimum the unit already meets is not given up for
             * a cheaper DC total. */
            if (needed + step < keep) {
                state = DONE;
                break;
            }
            rounding_call call = add_inners(unit, dcd, oo, step, has_limits);
            removed_any = 1;
            if (call.corrected == 0)
                o_created = 0;
            needed += step;
            double change = call.cost_change;
            if ((max == -1 || needed <= max) && !cost_down_recorded && cost_up != -99.0) {
                double c = cost_up + change;
                if (trace) xpslog("    Cost of rounding down is %f (of %f)", c, change);
                cost_down_recorded = 1;
                change = c;
                if (c < cost_up && c > 0.0 && (max == -1 || needed <= max) && call.created == 0) {
                    state = DONE;
                    break;
                }
            }
            improved = (change < 0.0 || call.corrected > 0) && call.created == 0;
            if (!improved && (o_created == 0 || o_created < call.created) &&
                (change > 0.01 || change < -0.01 || o_created < call.created) && (max == -1 || needed < max)) {
                if (trace) xpslog("    Remove increased cost, replace pack");
                add_inners(unit, dcd, oo, per_outer, has_limits);
                state = DONE;
                break;
            }
            if (needed == 0 || needed <= min)
                state = DONE;
            else
                state = improved ? CHECK_WHOLE_OUTER : CHECK_MAX;
            break;
        }
        case CHECK_MAX:
            state = (max == -1 || needed <= max) ? DONE : REMOVE;
            break;
        case CHECK_WHOLE_OUTER:
            state = needed >= per_outer ? REMOVE : CHECK_REST;
            break;
        case CHECK_REST:
            if (max != -1 && needed > max)
                state = REMOVE;
            else if (positive_mod(needed, per_outer) == 0 && !removed_any)
                state = (needed == 0 || needed <= min) ? DONE : (improved ? CHECK_WHOLE_OUTER : CHECK_MAX);
            else
                state = REMOVE;
            break;
        case DONE:
            break;
        }
    }
}

}  // namespace

namespace {

void round_dc_delivery(dc_delivery *dcd, optimization_unit *unit, int keep_vendor_min)
{
    if (trace) xpslog("    Rounding and Enforcing pack quantity constraints at the DC...");
    for (int i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (dc_delivery_has_pack(dcd, p))
            round_pack(unit, dcd, p, keep_vendor_min);
    }
}

}  // namespace

void solve_po_dc_delivery(dc_delivery *dcd, optimization_unit *unit)
{
    round_dc_delivery(dcd, unit, 0);
}

void solve_po_dc_delivery_keeping_vendor_min(dc_delivery *dcd, optimization_unit *unit)
{
    round_dc_delivery(dcd, unit, 1);
}
