/*
 * Steps of the run that are not built yet. Reaching one is never a silent
 * success: the log names the step, and the run ends through the fatal stop
 * (stored messages written, return code at least 1012).
 */
#include "base.h"
#include "workflow_steps.h"

profile_plan *find_best_profile(request *, store_style_delivery *) { step_not_built("find_best_profile"); }
void profile_apply(request *, store_style_delivery *) { step_not_built("profile_apply"); }
void profile_apply_geo_qty_flag(store_style_delivery *) { step_not_built("profile_apply_geo_qty_flag"); }
void profile_apply_total_qty_flag(request *, style *, delivery *) { step_not_built("profile_apply_total_qty_flag"); }
void profile_apply_round(request *, style *, delivery *) { step_not_built("profile_apply_round"); }
void profile_apply_balance_to_profile(request *, delivery *) { step_not_built("profile_apply_balance_to_profile"); }
void perform_sizeset_lookup(request *, style_delivery *, int) { step_not_built("perform_sizeset_lookup"); }
double solve_po_opt_unit(optimization_unit *, int, int) { step_not_built("solve_po_opt_unit"); }
void solve_dc_split_opt_unit(optimization_unit *, int) { step_not_built("solve_dc_split_opt_unit"); }
int PFit_Solve_ou(optimization_unit *) { step_not_built("PFit_Solve_ou"); }
void run_pack_rec_heuristic(delivery_type *) { step_not_built("run_pack_rec_heuristic"); }
int PFitCand_Generate_Candidate_Packs(pack_rec_delivery *) { step_not_built("PFitCand_Generate_Candidate_Packs"); }
void pack_rec_delivery_carryover_prior_packs(pack_rec_delivery *)
{
    step_not_built("pack_rec_delivery_carryover_prior_packs");
}
void opt_unit_check_milp_feasibility(optimization_unit *) { step_not_built("opt_unit_check_milp_feasibility"); }
