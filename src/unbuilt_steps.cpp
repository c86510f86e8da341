/*
 * Steps of the run that are not built yet. Reaching one is never a silent
 * success: the log names the step, and the run ends through the fatal stop
 * (stored messages written, return code at least 1012).
 */
#include "base.h"
#include "workflow_steps.h"

void step_not_built(const char *step)
{
    xpslog("ERROR: The step \"%s\" is not available in this build; the run stops here.", step);
    base_raise_rc(RC_FATAL);
    terminate_flg = 1;
    terminate();
}

void run_sizeset_lookup(request *) { step_not_built("size-set lookup"); }
void run_profile_lookup(request *) { step_not_built("profile lookup"); }
void run_profile_apply(request *, delivery *) { step_not_built("profile apply"); }
void run_pack_rec(request *, delivery_type *, int *) { step_not_built("pack recommendation"); }
void run_optimization(request *, optimization_unit *, int) { step_not_built("optimization"); }
void update_sku_mismatch(request *, delivery *, int) { step_not_built("mismatch carry-over"); }
void adjust_store_order_min_max_for_mismatch(request *, delivery *) { step_not_built("mismatch carry-over"); }
void adjust_total_order_min_max_for_mismatch(request *, delivery *) { step_not_built("mismatch carry-over"); }
