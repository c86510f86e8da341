/*
 * Steps of the run that are not built yet. Reaching one is never a silent
 * success: the log names the step, and the run ends through the fatal stop
 * (stored messages written, return code at least 1012).
 */
#include "base.h"
#include "pfit.h"
#include "workflow_steps.h"

