#include "rounding_leaps.h"

#include <cstdlib>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "error_handler.h"
#include "optimization_unit.h"
#include "pack.h"
#include "request.h"
#include "store_cost_items.h"
#include "store_delivery.h"
#include "store_order_out.h"

namespace {

struct leap_grades {
    int order_created, pack_type_created, order_corrected, pack_type_corrected, sku_created, sku_corrected;
    int unrequested;
};

/* The store's cost after k inners of the pack, and whether that breaks a
 * limit, priced as the rounds price one inner. */
double whatif_inners(store_delivery *sd, pack *p, int k, int *breaks)
{
    leap_grades g{};
    double cost = store_deliv_whatif_cost_add(
        sd, p, k, static_cast<store_sku_delivery **>(sd->relevant_sskuds), sd->relevant_sskuds_size,
        static_cast<store_style_delivery **>(sd->relevant_ssds), sd->relevant_ssds_size,
        static_cast<store_order_out **>(sd->relevant_orders_out), sd->relevant_orders_out_size, &g.order_created,
        &g.pack_type_created, &g.order_corrected, &g.pack_type_corrected, 1, nullptr, &g.sku_created,
        &g.sku_corrected, &g.unrequested);
    *breaks = g.order_created != 0 || g.pack_type_created != 0 || g.sku_created != 0;
    return cost;
}

/* The most rounds, up to `rounds`, for which the store keeps taking one inner
 * a round: it still holds an inner to give, and (unless it takes part
 * whatever it breaks) no move breaks a limit. The store takes part now, so
 * the answer is at least 1. */
int64_t rounds_taken(store_delivery *sd, pack *p, int d, int64_t rounds, int take_all)
{
    if (d < 0) {
        int64_t held = store_order_out_get_num_inners(store_deliv_get_store_order_out(sd, p));
        if (held < rounds)
            rounds = held;
    }
    if (take_all)
        return rounds;
    int breaks = 0;
    whatif_inners(sd, p, static_cast<int>(d * rounds), &breaks);
    if (!breaks)
        return rounds;
    int64_t lo = 1, hi = rounds; /* lo moves break nothing, hi moves do */
    while (hi - lo > 1) {
        int64_t mid = lo + (hi - lo) / 2;
        whatif_inners(sd, p, static_cast<int>(d * mid), &breaks);
        if (breaks)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

int takes_part(const store_cost_item *item, int take_all) { return take_all || item->violations_created == 0; }

}  // namespace

int64_t rounding_move_units(pack *p, int64_t n)
{
    int64_t per_inner = pack_get_qty(p) > 0 ? pack_get_qty(p) : 1;
    return (n < 0 ? -n : n) * per_inner;
}

int rounding_addition_too_large(optimization_unit *unit, dc_delivery *dcd, pack *p, int n, int instead)
{
    if (n <= 0)
        return 0;
    int64_t units = rounding_move_units(p, n);
    if (units <= DC_ROUNDING_MAX_UNITS)
        return 0;
    if (trace)
        xpslog("      Pack %s: adding %d inners (%lld units) is more than a rounding places; %d taken away instead",
               pack_get_id(p), n, static_cast<long long>(units), instead);
    if (unit->is_cluster_unit)
        return 1;
    error_handler *h = unit->request->error_handler;
    if (dcd != nullptr)
        log_detailed_message(h, 384, nullptr, dcd->dc->geo, unit->delivery, MSG_WARNING,
                             {pack_get_id(p), unit->delivery->id, n, static_cast<long long>(units),
                              DC_ROUNDING_MAX_UNITS, dc_get_geo_id(dcd->dc), instead});
    else
        log_detailed_message(h, 383, nullptr, nullptr, unit->delivery, MSG_WARNING,
                             {pack_get_id(p), unit->delivery->id, n, static_cast<long long>(units),
                              DC_ROUNDING_MAX_UNITS, instead});
    return 1;
}

int rounding_leap_whole_rounds(optimization_unit *unit, pack *p, store_cost_item **items, int count, int batch,
                               int take_all, int d, int *n, double *cost_change_out, rounding_move_fn move,
                               void *context)
{
    int taking = 0;
    for (int i = 0; i < count; ++i)
        if (takes_part(items[i], take_all))
            ++taking;
    if (taking == 0 || taking > batch)
        return 0;
    /* At this pace the walk has |n| / taking rounds left, each costing
     * every listed store. */
    int64_t rounds = std::abs(static_cast<int64_t>(*n)) / taking;
    if (rounds * count <= ROUNDING_WALK_MAX_WHATIFS || rounds <= ROUNDING_LEAP_TAIL_ROUNDS)
        return 0;
    rounds -= ROUNDING_LEAP_TAIL_ROUNDS;
    for (int i = 0; i < count; ++i)
        if (takes_part(items[i], take_all)) {
            int64_t k = rounds_taken(items[i]->store_delivery, p, d, rounds, take_all);
            if (k < rounds)
                rounds = k;
        }
    int step = static_cast<int>(d * rounds);
    for (int i = 0; i < count; ++i) {
        if (!takes_part(items[i], take_all))
            continue;
        store_delivery *sd = items[i]->store_delivery;
        int breaks = 0;
        *cost_change_out += whatif_inners(sd, p, step, &breaks) - sd->current_cost;
        move(unit, sd, p, step, context);
        *n -= step;
    }
    return 1;
}
