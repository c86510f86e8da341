/*
 * Runs the purchase-order heuristic on one unit in a fixed order. For each DC it builds a shared
 * pack list, lets each store delivery of the unit's delivery choose packs, then rounds the DC
 * delivery. After the DC loop it runs vendor splitting, drops the deduplicated packs, enforces the
 * unit style limits, runs the repair step and applies the prepack preference over the whole unit.
 * The running cost lives in unit->current_cost, which is reset to zero here and added to by the
 * store and DC solves. The pack lists are owned by this call and freed at its end.
 */
#include "purchase_order_workflow.h"

#include "base.h"
#include "bulk_pack_adjust.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_delivery_rounding.h"
#include "dc_pack_list.h"
#include "dc_split_workflow.h"
#include "delivery.h"
#include "optimization_unit.h"
#include "options.h"
#include "order_constraints_style.h"
#include "order_constraints_styles.h"
#include "repair_step.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"
#include "store_local_search.h"
#include "vendor_order_in.h"

double solve_po_opt_unit(optimization_unit *unit, int rebuild_and_repair, int allow_additional_repair_step)
{
    request *r = unit->request;
    // repair_counter caps the nested repair calls made from the pack-type repair; resetting it
    // here gives each unit solve its own budget.
    repair_counter = 0;
    po_pack_lists lists;
    po_pack_lists_init(&lists, unit);
    if (trace) xpslog(" Processing Delivery %d; date %d", unit->delivery->id, unit->delivery->date);
    unit->current_cost = 0.0;

    for (int di = 0; di < unit->dcs_size; ++di) {
        dc *d = GET_ARRAY_LIST(unit->dcs, dc *, di);
        dc_delivery *dcd = dc_get_delivery(d, unit->delivery);
        ZDL_ASSERT(dcd != 0);
        if (trace) {
            xpslog("  DC %s:", dc_get_geo_id(d));
            xpslog("    Determine pack configuration one store at a time ...");
        }
        po_build_dc_pack_list(&lists, unit, dcd);

        double clock = wzdtgmt(0);
        int rebuild = rebuild_and_repair;
        // When rebuilding is asked for (1) and the unit already has packs, a nonzero result from
        // po_rebuild_relevant_lists switches this DC's store solves to the no-rebuild mode.
        if (rebuild == 1 && unit->packs_size > 0 && po_rebuild_relevant_lists(unit, dcd))
            rebuild = 0;
        for (int si = 0; si < dcd->store_deliveries_size; ++si) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, si);
            // Only store deliveries of this unit's delivery that carry at least one SKU delivery
            // are solved.
            if (sd->delivery != unit->delivery || sd->store_sku_delivs_size == 0)
                continue;
            if (trace) xpslog("      Store %s:", store_get_geo_id(sd->store));
            solve_po_store_delivery(sd, unit, static_cast<pack **>(lists.packs), lists.packs_size, rebuild);
            if (terminate_flg)
                terminate();
        }
        if (trace) {
            xpslog("COST: total cost of solution = %f", unit->current_cost);
            xpslog("TIME: Total time for store order = %f", wzdtgmt(0) - clock);
            xpslog("    Adjusting solution at the DC ...");
        }

        clock = wzdtgmt(0);
        solve_po_dc_delivery(dcd, unit);
        // With pack constraints the DC rounding runs a second time, over the result of the first.
        if (opt_unit_get_has_pack_constraints(unit) == 1)
            solve_po_dc_delivery(dcd, unit);
        if (terminate_flg)
            terminate();
        if (trace) {
            xpslog("COST: total cost of solution = %f", unit->current_cost);
            xpslog("TIME: Total time for rounding at the DC = %f", wzdtgmt(0) - clock);
        }
    }

    if (r->options->run_rec && unit->vendor_orders_in_size > 0) {
        for (int i = 0; i < unit->vendor_orders_in_size; ++i) {
            vendor_order_in *vi = GET_ARRAY_LIST(unit->vendor_orders_in, vendor_order_in *, i);
            solve_dc_split_vendor(request_get_vendor(r), unit, vi->pack);
        }
    }

    // Packs in the lists' deduped list leave the unit before the limits are enforced, so the
    // enforcement and repair that follow skip them.
    for (int i = 0; i < lists.deduped_size; ++i)
        opt_unit_remove_pack(unit, GET_ARRAY_LIST(lists.deduped, pack *, i));

    solve_po_enforce_order_constraints(unit);
    // The multi-style enforcement runs only when the unit has more than one style.
    if (unit->styles_size > 1)
        solve_po_enforce_order_constraints_multistyle(unit);

    double clock = wzdtgmt(0);
    // Any nonzero rebuild_and_repair runs the repair, not only the value 1 tested above.
    if (rebuild_and_repair != 0)
        solve_po_repair_step(unit, allow_additional_repair_step);
    if (unit->delivery->eligibility_check_flg == 1)
        prefer_pre_over_bulk_packs(unit);
    if (trace) {
        xpslog("COST: total cost of solution = %f", unit->current_cost);
        xpslog("TIME: Total time for repair step = %f", wzdtgmt(0) - clock);
    }
    po_pack_lists_free(&lists);
    return unit->current_cost;
}
