/*
 * Sets up a workflow manager on its own memory pool, runs one request through its steps, and then
 * frees every pool the run used. The steps run in a fixed order: import, then either the size-set
 * lookup or the profile lookup, then the cost adapter, then the delivery processing, then export.
 * While `run_workflow` runs, the globals `terminate_flg`, `all_wm` and `global_request` point at
 * this run. Call `new_workflow_manager` first. After `run_workflow` returns, the manager is freed
 * and must not be used.
 */
#include "workflow_manager.h"

#include "base.h"
#include "data_loader_out.h"
#include "data_loader_workflow.h"
#include "options.h"
#include "request.h"
#include "workflow_steps.h"

workflow_manager *new_workflow_manager()
{
    pool_handle pool = nullptr;
    // If pool creation fails or yields no pool, the no-memory code is raised and the process
    // leaves through `xexit`; no manager is returned.
    if (wmtpc(&pool, 0, 1024, 6, 1) != 0 || !pool) {
        base_raise_rc(RC_NO_MEMORY);
        xexit(rc, 0);
    }
    // The pools of any earlier run are dropped from the registry, so it holds only this run's
    // pool.
    base_forget_run_pools();
    base_register_run_pool(pool);
    // The manager lives inside its own pool, so freeing that pool also frees `wm`.
    workflow_manager *wm = BASE_NEW(pool, workflow_manager);
    wm->pool = pool;
    wm->request = request_new(wm);
    return wm;
}

int workflow_manager_has_libref(const workflow_manager *wm) { return wm->libref[0] != 0 ? 1 : 0; }

void workflow_manager_delete_pools(workflow_manager *wm)
{
    if (!wm) return;
    // The handle is read before anything is freed, because `wm` itself goes away with this pool.
    pool_handle manager_pool = wm->pool;
    // The request's pool is freed before the manager's. The pointer is cleared first so the
    // manager never holds a freed request.
    if (wm->request) {
        pool_handle request_pool = wm->request->pool;
        wm->request = nullptr;
        xmpoold(request_pool);
    }
    xmpoold(manager_pool);
    base_forget_run_pools();
}

void export_error_messages(workflow_manager *wm) { export_res_message(wm); }

static void check_terminate()
{
    if (terminate_flg) terminate();
}

void run_workflow(workflow_manager *wm)
{
    request *r = wm->request;
    options *o = r->options;
    double start = wzdtgmt(0);
    if (trace) xpslog("Starting workflow");

    // The flag is cleared at the start of each run, and it is checked only once the delivery
    // processing has finished.
    terminate_flg = 0;
    all_wm = wm;
    global_request = r;

    double t = wzdtgmt(0);
    import_request_data(r, wm);
    if (trace) xpslog("TIME: Total time for import = %f", wzdtgmt(0) - t);
    int algo = o->opt_algorithm_cd;

    // At most one lookup runs; PSS takes precedence over PLK when both are set.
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
        // Only a recommending run whose request has delivery types takes the delivery-type path;
        // every other case takes the plain delivery path.
        if (o->run_rec && o->has_packrec_delivery_types)
            run_delivery_types_path(r, algo);
        else
            run_delivery_path(r, algo);
        check_terminate();
        if (trace) xpslog("TIME: Total time for Request Processing = %f", wzdtgmt(0) - t);
    }

    t = wzdtgmt(0);
    export_response_data(r, wm);
    if (trace) {
        xpslog("TIME: Total time for export = %f", wzdtgmt(0) - t);
        xpslog("TIME: Total time for PROC ZANDREL = %f", wzdtgmt(0) - start);
    }
    // The globals are cleared before the pools are freed, so they never point into freed memory.
    all_wm = nullptr;
    global_request = nullptr;
    workflow_manager_delete_pools(wm);
}
