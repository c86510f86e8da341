#include "entry/zandrel.h"

#include "base.h"
#include "workflow_manager.h"

static void zandrel_run(void *)
{
    xinit();
    rc = 0;
    /* Nothing of an earlier execution may shape this one: the manager and the
     * request are allocated before the statement sets the switches again. */
    base_malloc_trace = 0;
    dump = 0;
    terminate_flg = 0;
    all_wm = nullptr;
    global_request = nullptr;
    workflow_manager *manager = new_workflow_manager();
    int parsed = pars(manager);
    if (parsed != 0) {
        workflow_manager_delete_pools(manager);
        xexit(parsed, 0);
    }
    if (!workflow_manager_has_libref(manager)) {
        /* Nothing was read or written; the pools made for the run are given back. */
        workflow_manager_delete_pools(manager);
        return;
    }
    run_workflow(manager);
    xexit(rc, 0);
}

extern "C" void zandrel(void)
{
    /* Every way out of the procedure (the exit service, the fatal stop) comes
     * back here and returns to the host; nothing unwinds through the host. */
    host_run_guarded(zandrel_run, nullptr);
}
