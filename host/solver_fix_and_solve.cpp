#include "solver_fix_and_solve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "CbcModel.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiSolverInterface.hpp"
#include "solver_cbc.h"

namespace zdl::host {

FixAndSolve::FixAndSolve(CbcModel &model, const MilpInstance *instance, double budget, std::vector<int32_t> priority)
    : CbcHeuristic(model), instance_(instance), budget_(budget), priority_(std::move(priority))
{
    setWhen(3);
    setHeuristicName("FixAndSolve");
    // A column whose coefficient in an equality of integer columns is a
    // multiple of the row's smallest goes first: rounded afterwards, it
    // could only take the one value the others leave, which need not be
    // integral (the DC's opened outers times inners per outer against
    // the stores' loose inners); rounded first, the others make up the
    // difference and end integral.
    const OsiSolverInterface &lp = *model.solver();
    const int n = lp.getNumCols();
    first_.assign(static_cast<size_t>(n), 0);
    const CoinPackedMatrix *rows = lp.getMatrixByRow();
    const double *lo = lp.getRowLower(), *up = lp.getRowUpper();
    for (int i = 0; rows && i < rows->getMajorDim(); ++i) {
        if (lo[i] != up[i]) continue;
        CoinShallowPackedVector r = rows->getVector(i);
        const int *idx = r.getIndices();
        const double *val = r.getElements();
        double smallest = DBL_MAX;
        bool integral = r.getNumElements() > 1;
        for (int e = 0; e < r.getNumElements() && integral; ++e) {
            integral = lp.isInteger(idx[e]);
            smallest = std::min(smallest, std::fabs(val[e]));
        }
        if (!integral || smallest <= 0.0) continue;
        for (int e = 0; e < r.getNumElements(); ++e)
            if (std::fabs(val[e]) > smallest * (1.0 + 1e-9)) first_[idx[e]] = 1;
    }
}

int FixAndSolve::solution(double &objective, double *new_solution)
{
    if (!model_ || runs_ >= kRuns || instance_->cpu_used() > budget_) return 0;
    const int node = model_->getNodeCount();
    const double bound = model_->solver()->getObjValue();
    if (model_->bestSolution()) {
        // To better a plan: when the LP has moved a fifth of the way from
        // where the last attempt started to the plan.
        double plan = model_->getObjValue();
        if (!(bound - last_bound_ >= kMoved * (plan - last_bound_))) return 0;
    } else if (node < next_node_) {
        return 0;
    }
    ++runs_;
    last_bound_ = bound;
    next_node_ = node + 50;
    try {
        return dive(objective, new_solution);
    } catch (...) {
        return 0;
    }
}

int FixAndSolve::dive(double &objective, double *new_solution)
{
    std::unique_ptr<OsiSolverInterface> lp(model_->solver()->clone());
    lp->passInMessageHandler(instance_->quiet_handler());
    lp->resolve();
    if (!lp->isProvenOptimal()) return 0;
    const int n_int = model_->numberIntegers();
    const int *ints = model_->integerVariable();
    const double tol = model_->getIntegerTolerance();
    std::vector<char> fixed(static_cast<size_t>(n_int), 0);
    struct Pick {
        int first, priority;
        double distance;
        int k;
        double value, x;
    };
    std::vector<Pick> picks;
    int solves = 0;
    for (;;) {
        if (instance_->cpu_used() > budget_ || ++solves > kSolves) return 0;
        const double *x = lp->getColSolution();
        picks.clear();
        size_t integral = 0;
        for (int k = 0; k < n_int; ++k) {
            if (fixed[k]) continue;
            double v = x[ints[k]], r = std::floor(v + 0.5);
            double d = std::fabs(v - r);
            if (d <= tol) {
                d = 0.0;
                ++integral;
            }
            int c = ints[k];
            picks.push_back({first_[c], c < static_cast<int>(priority_.size()) ? priority_[c] : 0, d, k, r, v});
        }
        if (picks.empty()) break;
        // The columns that must come first, then the caller's higher
        // branching priorities, a class at a time; then by distance to
        // an integer.
        std::stable_sort(picks.begin(), picks.end(), [](const Pick &a, const Pick &b) {
            if (a.first != b.first) return a.first > b.first;
            return a.priority != b.priority ? a.priority > b.priority : a.distance < b.distance;
        });
        auto same_class = [&](const Pick &a) { return a.first == picks[0].first && a.priority == picks[0].priority; };
        size_t batch = 0;
        if (!same_class(picks.back())) {
            while (batch < picks.size() && same_class(picks[batch])) ++batch;
        } else {
            batch = integral + (picks.size() - integral + 3) / 4;
        }
        // A batch the LP cannot take goes up instead (rounding up keeps
        // covering rows met); failing that, half of it is tried.
        bool up = false;
        for (;;) {
            std::vector<std::pair<double, double>> saved(batch);
            for (size_t i = 0; i < batch; ++i) {
                int c = ints[picks[i].k];
                saved[i] = {lp->getColLower()[c], lp->getColUpper()[c]};
                double v = up && picks[i].distance > 0.0 ? std::ceil(picks[i].x) : picks[i].value;
                lp->setColBounds(c, v, v);
            }
            lp->resolve();
            if (++solves > kSolves) return 0;
            if (lp->isProvenOptimal()) {
                for (size_t i = 0; i < batch; ++i) fixed[picks[i].k] = 1;
                break;
            }
            for (size_t i = 0; i < batch; ++i) lp->setColBounds(ints[picks[i].k], saved[i].first, saved[i].second);
            if (!up) {
                up = true;
            } else if (batch > 1) {
                up = false;
                batch /= 2;
            } else {
                return 0;
            }
        }
        if (instance_->cpu_used() > budget_) return 0;
    }
    double value = lp->getObjValue();
    if (!(value < objective)) return 0;
    const double *x = lp->getColSolution();
    std::copy(x, x + lp->getNumCols(), new_solution);
    objective = value;
    return 1;
}

}  // namespace zdl::host
