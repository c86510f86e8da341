/*
 * Repairs a DC-split unit as a single whole and keeps DC orders in step with cross-DC swaps. The
 * repair step runs the shared phases in a fixed order: store limits, an enforce pass, pack types,
 * another enforce pass, swaps over every pack and store of the unit, and an optional improvement
 * pass. Each per-store phase runs with the store's own DC delivery. Stores without one are skipped
 * there but still take part in the swaps.
 */
#include "dc_split_repair.h"

#include "array_list.h"
#include "base.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "optimization_unit.h"
#include "options.h"
#include "repair_step.h"
#include "repair_step_phases.h"
#include "request.h"
#include "store_cost_items.h"
#include "store_delivery.h"

void solve_po_repair_update_dc_orders_for_swap(optimization_unit *, store_cost_item *donor, store_cost_item *receiver,
                                               pack *p)
{
    // The donor side changes only when the donor has a DC and that DC already orders the pack; a
    // removal never creates an order.
    dc_delivery *from = store_deliv_get_dc_delivery(donor->store_delivery);
    dc_order_out *oo = from ? dc_deliv_get_dc_order_out(from, p) : nullptr;
    if (oo) dc_order_out_update(oo, oo->num_outers, oo->num_loose_inners - 1);
    dc_delivery *to = store_deliv_get_dc_delivery(receiver->store_delivery);
    // A receiver without a DC gets no DC order change, even though the donor's DC has already lost
    // an inner.
    if (!to) return;
    dc_order_out *ro = dc_deliv_get_dc_order_out(to, p);
    if (ro)
        dc_order_out_update(ro, ro->num_outers, ro->num_loose_inners + 1);
    else
        dc_delivery_add_order_out(to, p, 0, 1);
}

void solve_po_repair_step_dc_split_changes(optimization_unit *unit, int allow_additional_repair_step)
{
    ++repair_counter;
    if (trace) xpslog("    Performing Repair Step (iteration %d)...", repair_counter);
    repair_ctx c{};
    repair_ctx_init(&c, unit, allow_additional_repair_step, 1);
    /* The unit as a whole: every store repairs with the packs of its own DC. */
    for (int32_t i = 0; i < unit->store_deliveries_size; ++i) {
        store_delivery *s = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i);
        dc_delivery *dcd = store_deliv_get_dc_delivery(s);
        if (dcd) repair_phase_store_limits(&c, dcd, s);
    }
    repair_phase_enforce(&c, "    Repair Style/SKU order quantity constraints...");
    for (int32_t i = 0; i < unit->store_deliveries_size; ++i) {
        store_delivery *s = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i);
        dc_delivery *dcd = store_deliv_get_dc_delivery(s);
        if (dcd) repair_phase_pack_types(&c, dcd, s);
    }
    repair_phase_enforce(&c, "      Repair Style/SKU order quantity constraints...");
    repair_phase_swaps(&c, nullptr, unit->packs, unit->packs_size, unit->store_deliveries,
                       unit->store_deliveries_size);
    // The improvement pass is gated by the request's option, read through the context.
    if (c.r->options->allow_additional_repair_step != 0) {
        for (int32_t i = 0; i < unit->store_deliveries_size; ++i) {
            store_delivery *s = GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i);
            dc_delivery *dcd = store_deliv_get_dc_delivery(s);
            if (dcd) repair_phase_improve(&c, dcd, s);
        }
    }
    repair_ctx_free(&c);
}
