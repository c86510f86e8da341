#include "pack_rec_driver.h"

#include "base.h"
#include "delivery_type.h"

void run_pack_rec_heuristic(delivery_type *) { step_not_built("run_pack_rec_heuristic"); }
