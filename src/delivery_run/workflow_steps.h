/*
 * The steps the run driver calls after the import. Each lives with its own
 * workflow.
 */
#ifndef ZDL_WORKFLOW_STEPS_H
#define ZDL_WORKFLOW_STEPS_H

#include "base.h"
#include "calc_request_optimization_units.h"

struct request;
struct delivery;
struct delivery_type;
struct optimization_unit;
struct pack_rec_delivery;
struct store_style_delivery;
struct style;
struct style_delivery;
struct profile_plan;

/* Size profiles. */
void run_sizeset_lookup(request *r);
void run_profile_lookup(request *r);
void run_profile_apply(request *r, delivery *d);

/* Costs and order limits of a delivery. */
void cost_adapter(request *r);
void populate_mismatch_costs(request *r, delivery *d);
void adjust_constraints_prior_to_optimization(request *r, delivery *d, int algo);

/* Pack recommendation for a delivery type; sets *solved to 1 when the
 * recommendation solved the delivery (a MILP pass, or with code 3 a
 * heuristic plan feasible everywhere), so the driver must not solve it again. */
void run_pack_rec(request *r, delivery_type *type, int *solved);

/* Optimization units and their solve. */
void run_optimization(request *r, optimization_unit *unit, int algo);
void optimization_unit_delete(optimization_unit *unit);
void is_delivery_result_feasible(request *r, delivery *d);

/* Carry-over of a delivery's mismatch into the next delivery. */
void update_sku_mismatch(request *r, delivery *d, int algo);
void adjust_store_order_min_max_for_mismatch(request *r, delivery *d);
void adjust_total_order_min_max_for_mismatch(request *r, delivery *d);

/* Services of the solvers, the pack recommendation and the size profiles. */
double solve_po_opt_unit(optimization_unit *unit, int repair, int allow_additional_repair_step);
void solve_dc_split_opt_unit(optimization_unit *unit, int allow_additional_repair_step);
int PFit_Solve_ou(optimization_unit *unit);
void run_pack_rec_heuristic(delivery_type *type);
int PFitCand_Generate_Candidate_Packs(pack_rec_delivery *prd);
void pack_rec_delivery_carryover_prior_packs(pack_rec_delivery *prd);
void opt_unit_check_milp_feasibility(optimization_unit *unit);
profile_plan *find_best_profile(request *r, store_style_delivery *ssd);
void profile_apply(request *r, store_style_delivery *ssd);
void profile_apply_geo_qty_flag(store_style_delivery *ssd);
void profile_apply_total_qty_flag(request *r, style *st, delivery *d);
void profile_apply_round(request *r, style *st, delivery *d);
void profile_apply_balance_to_profile(request *r, delivery *d);
void perform_sizeset_lookup(request *r, style_delivery *sd, int store_cat);

#endif
