/* The run driver: makes the manager of one execution and runs its request. */
#ifndef ZDL_WORKFLOW_MANAGER_H
#define ZDL_WORKFLOW_MANAGER_H

#include "workflow_manager_record.h"

/* Makes the manager's pool, the manager and the request; 1016 when a pool cannot be had. */
workflow_manager *new_workflow_manager();
void run_workflow(workflow_manager *wm);
void export_error_messages(workflow_manager *wm);

#endif
