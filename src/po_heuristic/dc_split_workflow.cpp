#include "dc_split_workflow.h"

#include "workflow_steps.h"

void solve_dc_split_vendor(vendor *, optimization_unit *, pack *) { step_not_built("solve_dc_split_vendor"); }
void solve_dc_split_add_inner_packs(optimization_unit *, pack *, int) { step_not_built("solve_dc_split_add_inner_packs"); }
void solve_dc_split_adjust_dc_packs(optimization_unit *, pack *) { step_not_built("solve_dc_split_adjust_dc_packs"); }
void solve_dc_split_adjust_dc_packs_allow_open_outer(optimization_unit *, pack *)
{
    step_not_built("solve_dc_split_adjust_dc_packs_allow_open_outer");
}
