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
void cost_adapter(request *) { step_not_built("cost adapter"); }
void run_delivery_types_path(request *, int) { step_not_built("delivery processing by delivery type"); }
void run_delivery_path(request *, int) { step_not_built("delivery processing"); }
