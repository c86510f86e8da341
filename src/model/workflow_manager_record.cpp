/*
 * Tests whether a library name is set and tears down a run's memory: the request's pool, then the
 * manager's pool, then the base layer's run-pool record.
 */
#include "workflow_manager_record.h"

#include "base.h"
#include "request.h"

int workflow_manager_has_libref(const workflow_manager *wm) { return wm->libref[0] != 0 ? 1 : 0; }

void workflow_manager_delete_pools(workflow_manager *wm)
{
    if (!wm) return;
    pool_handle manager_pool = wm->pool;
    if (wm->request) {
        pool_handle request_pool = wm->request->pool;
        wm->request = nullptr;
        xmpoold(request_pool);
    }
    xmpoold(manager_pool);
    base_forget_run_pools();
}
