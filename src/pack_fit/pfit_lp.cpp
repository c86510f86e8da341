/*
 * Node-LP wrappers for the node heuristics: each takes the solver selector
 * first, so the heuristics do not depend on which node interface is in use.
 * Selectors 1 and 2 act alike; any other does nothing and answers 5 (0 for
 * the tests and the objective).
 */
#include <cfloat>

#include "pfit.h"

static const int kBadSelector = 5;

static int selector_ok(int selector) { return selector == 1 || selector == 2; }

double PFitLP_getRelObjValue(int selector, zdl_milp *milp)
{
    double value = 0.0;
    if (selector_ok(selector) && milp_getNodeLPObjective(milp, &value) != 0) value = 0.0;
    return value;
}

int PFitLP_isFeas(int selector, zdl_milp *milp)
{
    if (!selector_ok(selector)) return 0;
    int status = 0;
    milp_getNodeLPStatus(milp, &status);
    return (status == 14 || status == 22 || status == 24) ? 0 : 1;
}

int PFitLP_success(int selector, zdl_milp *milp)
{
    if (!PFitLP_isFeas(selector, milp)) return 0;
    int status = 0;
    milp_getNodeLPStatus(milp, &status);
    return (status == 33 || status == 35) ? 0 : 1;
}

int PFitLP_resolve(int selector, zdl_milp *milp, const double **lp)
{
    (void)lp; /* the caller keeps reading the array it fetched before, which stays current */
    if (!selector_ok(selector)) return kBadSelector;
    if (int rc = milp_solveNodeLP(milp, DBL_MAX)) return rc;
    if (int rc = milp_postSolveNodeLP(milp)) return rc;
    const double *own = nullptr;
    return milp_getNodeLPSolution(milp, &own);
}

int PFitLP_getRelColSolution(int selector, zdl_milp *milp, const double **x)
{
    return selector_ok(selector) ? milp_getNodeLPSolution(milp, x) : kBadSelector;
}

int PFitLP_setColLB(int selector, int col, zdl_milp *milp, double value)
{
    return selector_ok(selector) ? milp_setColLowerBound(milp, col, value) : kBadSelector;
}

int PFitLP_setColUB(int selector, int col, zdl_milp *milp, double value)
{
    return selector_ok(selector) ? milp_setColUpperBound(milp, col, value) : kBadSelector;
}

int PFitLP_setColFixed(int selector, int col, zdl_milp *milp, double value)
{
    if (!selector_ok(selector)) return kBadSelector;
    if (int rc = milp_setColLowerBound(milp, col, value)) return rc;
    return milp_setColUpperBound(milp, col, value);
}

int PFitLP_getColLB(int selector, zdl_milp *milp, const double **lower)
{
    return selector_ok(selector) ? milp_getColLowerBounds(milp, lower) : kBadSelector;
}

int PFitLP_getColUB(int selector, zdl_milp *milp, const double **upper)
{
    return selector_ok(selector) ? milp_getColUpperBounds(milp, upper) : kBadSelector;
}
