/*
 * The steps the run driver calls after the import. Each lives with its own
 * workflow; a step that is not built yet says so in the log and stops the
 * run through the fatal stop rather than reporting a result it never made.
 */
#ifndef ZDL_WORKFLOW_STEPS_H
#define ZDL_WORKFLOW_STEPS_H

struct request;
struct delivery;
struct delivery_type;
struct optimization_unit;

/* Size profiles. */
void run_sizeset_lookup(request *r);
void run_profile_lookup(request *r);
void run_profile_apply(request *r, delivery *d);

/* Costs and order limits of a delivery. */
void cost_adapter(request *r);
void populate_mismatch_costs(request *r, delivery *d);
void adjust_constraints_prior_to_optimization(request *r, delivery *d, int algo);

/* Pack recommendation for a delivery type; sets *solved to 1 when the
 * recommendation solved the delivery with the MILP. */
void run_pack_rec(request *r, delivery_type *type, int *solved);

/* Optimization units and their solve. */
void calc_request_optimization_units(request *r, delivery *d, int algo);
void run_optimization(request *r, optimization_unit *unit, int algo);
void optimization_unit_delete(optimization_unit *unit);
void is_delivery_result_feasible(request *r, delivery *d);

/* Carry-over of a delivery's mismatch into the next delivery. */
void update_sku_mismatch(request *r, delivery *d, int algo);
void adjust_store_order_min_max_for_mismatch(request *r, delivery *d);
void adjust_total_order_min_max_for_mismatch(request *r, delivery *d);

/* Logs that `step` is not built and ends the run through the fatal stop. */
[[noreturn]] void step_not_built(const char *step);

#endif
