// The host's fix-and-solve heuristic, which MilpInstance adds to CBC's search.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "CbcHeuristic.hpp"

namespace zdl::host {

class MilpInstance;

// A plan where CBC's own heuristics find none: on the pack-fit model of a
// unit of a few hundred stores, rounding, the pump, diving and RENS all fail
// on the rows that tie the stores' loose inners to whole outers at the DC.
// This one fixes integer columns in batches and solves the LP again after
// each batch: first the columns that must come first (below), then those the
// LP already has integral together with the quarter of the fractional ones
// nearest to an integer, rounded to it. A batch the LP cannot take is tried
// rounded up, then halved; a single column that fails both ways ends the
// attempt. It runs at the root before the cuts (a large unit spends most of
// its time in them) and every 50 nodes while the search has no plan; with a
// plan, again whenever the cuts or the branching have moved the LP a fifth
// of the way to it, since rounding a tighter LP lands nearer the optimum. At
// most eight times, within a share of the time limit; the same LP gives the
// same plan.
class FixAndSolve : public CbcHeuristic {
public:
    // priority: per column of the search, the caller's branching priority.
    FixAndSolve(CbcModel &model, const MilpInstance *instance, double budget, std::vector<int32_t> priority);
    FixAndSolve(const FixAndSolve &) = default;
    CbcHeuristic *clone() const override { return new FixAndSolve(*this); }
    void resetModel(CbcModel *model) override { model_ = model; }
    bool shouldHeurRun(int) override { return true; }
    int solution(double &objective, double *new_solution) override;

private:
    static constexpr int kRuns = 8;
    static constexpr double kMoved = 0.2;
    static constexpr int kSolves = 2000;

    int dive(double &objective, double *new_solution);

    const MilpInstance *instance_;
    double budget_;
    std::vector<int32_t> priority_;
    std::vector<char> first_;
    int runs_ = 0, next_node_ = 0;
    double last_bound_ = -DBL_MAX;
};

}  // namespace zdl::host
