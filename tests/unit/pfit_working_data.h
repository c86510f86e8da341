// The pack-fit working data of a unit on a real solver instance (its pool),
// without a model: what the repair and heuristic tests act on. Freed with
// the holder.
#ifndef ZDL_TEST_PFIT_WORKING_DATA_H
#define ZDL_TEST_PFIT_WORKING_DATA_H

#include <vector>

#include "host.h"
#include "lvq_env.h"
#include "optimization_unit.h"
#include "pfit.h"

namespace zdl::test {

struct PfitWorkingData {
    LVQ_env *env = nullptr;
    zdl_milp *milp = nullptr;
    pFitInfo *info = nullptr;
    int rc = 0;

    explicit PfitWorkingData(optimization_unit *u)
    {
        int st = 0;
        env = LVQ_createEnvironment(&st);
        milp = milp_createInstance("ZandrelMILP", &st);
        info = PFit_InfoCreate_ou(u, env, milp, &rc);
    }
    ~PfitWorkingData()
    {
        PFit_InfoFree_ou(&info);
        LVQ_freeEnvironment(&env);
        if (milp) milp_freeInstance(milp);
    }
    PfitWorkingData(const PfitWorkingData &) = delete;
    PfitWorkingData &operator=(const PfitWorkingData &) = delete;

    // A zero value for every column.
    std::vector<double> zero() const { return std::vector<double>(info->nCols, 0.0); }
};

}  // namespace zdl::test

#endif
