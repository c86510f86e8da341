/*
 * The record of one execution of the procedure: the library and the request.
 * The readers and writers need the library's name, so the record lies below
 * them; the run driver that makes and runs it is workflow_manager.h.
 */
#ifndef ZDL_WORKFLOW_MANAGER_RECORD_H
#define ZDL_WORKFLOW_MANAGER_RECORD_H

#include "host/host.h"

struct request;
struct io_id_registry;

struct workflow_manager {
    char libref[8]; /* as the parser delivers it, blank padded; first byte 0 = none */
    struct request *request;
    pool_handle pool;
    /* The ids this run's tables gave, kept by the table layer (from `pool`)
     * so that two ids the model would keep alike are caught in whichever
     * tables they appear; none until the first import. */
    struct io_id_registry *id_registry;
};

int workflow_manager_has_libref(const workflow_manager *wm);
/* Deletes the request's pool, then the manager's; both are gone afterwards. */
void workflow_manager_delete_pools(workflow_manager *wm);

#endif
