/* The import: every input table the request needs, in a fixed order. */
#ifndef ZDL_DATA_LOADER_WORKFLOW_H
#define ZDL_DATA_LOADER_WORKFLOW_H

struct request;
struct workflow_manager;

void import_request_data(request *r, workflow_manager *wm);

/* The import's own passes, run between the tables. */

/* Finds or makes the SKU of every size that REQ_PROD_SIZE requested for a
 * store-style delivery and gives the store a record of it in the delivery. */
void resolve_requested_sizes(request *r);
/* Stops the run (374) where the needs of a style in a delivery add up over
 * its stores to more units than the plan's counts hold. */
void refuse_needs_beyond_counts(request *r);
/* Raises each style delivery's order minimum to the whole units its stores
 * need, lifting a maximum that would then forbid the order. */
void force_allocation_qty_to_store_needs(request *r);

#endif
