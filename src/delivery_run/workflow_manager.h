/* One execution of the procedure: the library, the request, the run. */
#ifndef ZDL_WORKFLOW_MANAGER_H
#define ZDL_WORKFLOW_MANAGER_H

#include "host/host.h"

struct request;

struct workflow_manager {
    char libref[8]; /* as the parser delivers it, blank padded; first byte 0 = none */
    struct request *request;
    pool_handle pool;
};

/* Makes the manager's pool, the manager and the request; 1016 when a pool cannot be had. */
workflow_manager *new_workflow_manager();
int workflow_manager_has_libref(const workflow_manager *wm);
void run_workflow(workflow_manager *wm);
void export_error_messages(workflow_manager *wm);
/* Deletes the request's pool, then the manager's; both are gone afterwards. */
void workflow_manager_delete_pools(workflow_manager *wm);

#endif
