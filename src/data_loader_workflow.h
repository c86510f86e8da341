/* The import: every input table the request needs, in a fixed order. */
#ifndef ZDL_DATA_LOADER_WORKFLOW_H
#define ZDL_DATA_LOADER_WORKFLOW_H

struct request;
struct workflow_manager;

void import_request_data(request *r, workflow_manager *wm);

#endif
