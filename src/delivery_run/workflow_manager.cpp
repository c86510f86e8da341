#include "workflow_manager.h"

#include "base.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "data_loader_out.h"
#include "data_loader_workflow.h"
#include "options.h"
#include "request.h"
#include "workflow_steps.h"

/* The run driver's part of every early stop (see base.h): the messages and
 * the dump first, while the model is still there, then both pools. */
static void stop_run_of_manager(int write_messages)
{
    workflow_manager *wm = all_wm;
    /* A stop in the middle of the result tables drops all of them, and
     * RES_MESSAGE is then written on its own. */
    io_abandon_table_group(wm);
    const char *text = nullptr, *file = nullptr;
    int line = 0;
    if (write_messages && wm->request && wm->request->error_handler && base_failed_check(&text, &file, &line))
        log_message(wm->request->error_handler, 357, MSG_FATAL, {text, file, line});
    if (write_messages) {
        export_error_messages(wm);
        if (dump && wm->request) request_dump(wm->request);
    }
    workflow_manager_delete_pools(wm);
}

workflow_manager *new_workflow_manager()
{
    base_set_stop_hook(stop_run_of_manager);
    pool_handle pool = nullptr;
    if (wmtpc(&pool, 0, 1024, 6, 1) != 0 || !pool) {
        base_raise_rc(RC_NO_MEMORY);
        xexit(rc, 0);
    }
    base_forget_run_pools();
    base_register_run_pool(pool);
    workflow_manager *wm = BASE_NEW(pool, workflow_manager);
    wm->pool = pool;
    wm->request = request_new(wm);
    return wm;
}

void export_error_messages(workflow_manager *wm) { export_res_message(wm); }

/* Deletes the units of a delivery and empties its list, so that nothing
 * (a dump, the next delivery's carry-over) reaches a deleted unit. */
static void delete_delivery_units(delivery *d)
{
    for (int32_t i = 0; i < d->optimization_units_size; ++i)
        optimization_unit_delete(GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i));
    d->optimization_units_size = 0;
}

static void carry_over(request *r, delivery *d, int algo)
{
    update_sku_mismatch(r, d, algo);
    adjust_store_order_min_max_for_mismatch(r, d);
    adjust_total_order_min_max_for_mismatch(r, d);
}

/* Deliveries grouped into delivery types: every delivery is applied and
 * priced before any recommendation; recommendation runs per type; then each
 * delivery is optimized in date order, its units deleted right after their
 * solve. */
static void run_delivery_types_path(request *r, int algo)
{
    options *o = r->options;
    for (int32_t i = 0; i < r->deliveries_size; ++i) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, i);
        if (o->run_lkd) run_profile_apply(r, d);
        populate_mismatch_costs(r, d);
    }
    int solved = 0;
    for (int32_t i = 0; i < r->delivery_types_size; ++i)
        run_pack_rec(r, GET_ARRAY_LIST(r->delivery_types, delivery_type *, i), &solved);
    if (!o->run_opt) return;
    delivery *first = request_get_first_delivery(r);
    for (delivery *d = first; d; d = request_get_next_delivery(r, d)) {
        if (o->run_lkd && d != first) run_profile_apply(r, d);
        adjust_constraints_prior_to_optimization(r, d, algo);
        populate_mismatch_costs(r, d);
        calc_request_optimization_units(r, d, algo);
        check_terminate();
        for (int32_t u = 0; u < d->optimization_units_size; ++u) {
            optimization_unit *unit = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, u);
            run_optimization(r, unit, algo);
            optimization_unit_delete(unit);
        }
        d->optimization_units_size = 0;
        is_delivery_result_feasible(r, d);
        check_terminate();
        carry_over(r, d, algo);
    }
}

/* Every other request that applies, optimizes or recommends: each delivery
 * is finished (apply, costs, recommendation, optimization, carry-over)
 * before the next one starts. */
static void run_delivery_path(request *r, int algo)
{
    options *o = r->options;
    for (delivery *d = request_get_first_delivery(r); d; d = request_get_next_delivery(r, d)) {
        int solved = 0;
        if (o->run_lkd) run_profile_apply(r, d);
        if (o->run_opt || o->run_rec) populate_mismatch_costs(r, d);
        if (o->run_rec) {
            delivery_type *type = request_get_delivery_type_by_delivery(r, d);
            if (type) run_pack_rec(r, type, &solved);
        }
        if (o->run_opt && !solved) {
            adjust_constraints_prior_to_optimization(r, d, algo);
            calc_request_optimization_units(r, d, algo);
            check_terminate();
            for (int32_t u = 0; u < d->optimization_units_size; ++u)
                run_optimization(r, GET_ARRAY_LIST(d->optimization_units, optimization_unit *, u), algo);
            is_delivery_result_feasible(r, d);
            check_terminate();
        }
        delete_delivery_units(d);
        carry_over(r, d, algo);
    }
}

void run_workflow(workflow_manager *wm)
{
    request *r = wm->request;
    options *o = r->options;
    double start = wzdtgmt(0);
    if (trace) xpslog("Starting workflow");

    terminate_flg = 0;
    all_wm = wm;
    global_request = r;

    double t = wzdtgmt(0);
    import_request_data(r, wm);
    if (trace) xpslog("TIME: Total time for import = %f", wzdtgmt(0) - t);
    int algo = o->opt_algorithm_cd;

    if (o->run_pss) {
        t = wzdtgmt(0);
        run_sizeset_lookup(r);
        if (trace) xpslog("TIME: Total time for PSS = %f", wzdtgmt(0) - t);
    } else if (o->run_plk) {
        t = wzdtgmt(0);
        run_profile_lookup(r);
        if (trace) xpslog("TIME: Total time for PLK = %f", wzdtgmt(0) - t);
    }

    if (o->use_adapter != 0 && (o->run_opt || o->run_rec)) cost_adapter(r);

    if (o->run_lkd || o->run_opt || o->run_rec) {
        t = wzdtgmt(0);
        if (o->run_rec && o->has_packrec_delivery_types)
            run_delivery_types_path(r, algo);
        else
            run_delivery_path(r, algo);
        if (trace) xpslog("TIME: Total time for Request Processing = %f", wzdtgmt(0) - t);
    }

    t = wzdtgmt(0);
    export_response_data(r, wm);
    if (trace) {
        xpslog("TIME: Total time for export = %f", wzdtgmt(0) - t);
        xpslog("TIME: Total time for PROC ZANDREL = %f", wzdtgmt(0) - start);
    }
    all_wm = nullptr;
    global_request = nullptr;
    workflow_manager_delete_pools(wm);
}
