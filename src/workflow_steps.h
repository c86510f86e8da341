/*
 * The steps the run driver calls after the import. Each lives with its own
 * workflow; a step that is not built yet says so in the log and stops the
 * run through the fatal stop rather than reporting a result it never made.
 */
#ifndef ZDL_WORKFLOW_STEPS_H
#define ZDL_WORKFLOW_STEPS_H

struct request;

void run_sizeset_lookup(request *r);
void run_profile_lookup(request *r);
void cost_adapter(request *r);

/* Deliveries grouped into delivery types: apply and price every delivery,
 * recommend per type, then optimize delivery by delivery. */
void run_delivery_types_path(request *r, int algo);
/* Every other request that applies, optimizes or recommends: each delivery
 * is finished before the next starts. */
void run_delivery_path(request *r, int algo);

/* Logs that `step` is not built and ends the run through the fatal stop. */
[[noreturn]] void step_not_built(const char *step);

#endif
