/*
 * Steps of the run that are not built yet. Reaching one is never a silent
 * success: the log names the step, and the run ends through the fatal stop
 * (stored messages written, return code at least 1012).
 */
#include "base.h"
#include "pfit.h"
#include "workflow_steps.h"

int PFitCand_Generate_Candidate_Packs(pack_rec_delivery *) { step_not_built("PFitCand_Generate_Candidate_Packs"); }
