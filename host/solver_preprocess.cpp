// The preprocessed search of MilpInstance: CglPreProcess's form of the
// loaded problem, the node view the module's callback gets of it in the
// loaded columns, and the way back from a preprocessed plan to the loaded
// problem.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CbcModel.hpp"
#include "CglPreProcess.hpp"
#include "CglProbing.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"
#include "solver_cbc.h"

namespace zdl::host {

namespace {

// CglPreProcess's tuning: 6 as CBC's own solver preprocesses; with 4096 its
// presolve leaves duplicate integer columns apart (and with them its dual
// reductions on integer columns).
constexpr int kTuning = 6;
constexpr int kKeepIntegerTwins = 4096;

}  // namespace

bool MilpInstance::has_integer_twins() const
{
    // Each integer column by its cost and its entries, row by row.
    std::vector<std::vector<std::pair<int, double>>> entries(static_cast<size_t>(n_cols_));
    for (int i = 0; i < n_rows_; ++i)
        for (int64_t e = row_start_[i]; e < row_start_[i + 1]; ++e)
            if (is_int_[row_index_[e]]) entries[row_index_[e]].emplace_back(i, row_value_[e]);
    std::vector<int> cols(int_cols_.begin(), int_cols_.end());
    auto before = [&](int a, int b) {
        if (obj_[a] != obj_[b]) return obj_[a] < obj_[b];
        return entries[a] < entries[b];
    };
    std::sort(cols.begin(), cols.end(), [&](int a, int b) { return before(a, b) || (!before(b, a) && a < b); });
    for (size_t k = 1; k < cols.size(); ++k)
        if (!before(cols[k - 1], cols[k]) && !entries[cols[k]].empty()) return true;
    return false;
}

bool MilpInstance::preprocess()
{
    auto process = std::make_unique<CglPreProcess>();
    process->passInMessageHandler(print_handler_.get());
    process->messageHandler()->setLogLevel(print_level_ >= 1 ? 1 : 0);
    // Probing finds the bounds and implications that preprocessing uses, as
    // CBC's own solver sets it up.
    CglProbing probing;
    probing.setUsingObjective(1);
    probing.setMaxPass(1);
    probing.setMaxPassRoot(1);
    probing.setMaxProbeRoot(n_cols_ > 3000 ? 123 : std::min(3000, n_cols_));
    probing.setMaxElements(100);
    probing.setMaxElementsRoot(200);
    probing.setMaxLookRoot(50);
    probing.setRowCuts(3);
    process->addCutGenerator(&probing);
    if (time_limit_ >= 0) process->setTimeLimit(std::max(time_limit_ - cpu_used(), 1e-3), false);
    // Presolve merges two integer columns with the same cost and the same
    // entries into one that stands for their sum. The search would then
    // branch on the sum, and neither the node view (which puts a kept
    // column's node bounds on the loaded column it came from: the sum's
    // bounds on one of the two, as [4, 3] where each may hold 3) nor a plan
    // handed to the search (the partner's share dropped) would mean what
    // the module meant. Such a pair in the problem as loaded stays apart.
    const int tuning = has_integer_twins() ? kTuning | kKeepIntegerTwins : kTuning;
    OsiSolverInterface *pre = process->preProcessNonDefault(*original_, 0, 10, tuning);
    // Preprocessing keeps each pass's problem and presolve to undo it pass by
    // pass, last pass first. When its clock ends it between two passes, it
    // keeps the count of passes it was asked for, not of those it ran: the
    // undo would start at a pass that was never made and read its missing
    // problem (a crash whenever a solve with a tiny time limit had a plan to
    // bring back). Such a preprocessing cannot be undone: the search runs on
    // the problem as loaded, with what is left of the time.
    for (int k = 0; k < process->numberSolvers(); ++k)
        if (!process->modelAtPass(k) || !process->modifiedModel(k) || !process->presolve(k)) return false;
    // No problem back: preprocessing found it infeasible, which the search
    // of the loaded problem then proves (or not) in its own terms. The same
    // when preprocessing left nothing to search or an LP that does not solve.
    if (!pre || pre->getNumCols() == 0) return false;
    if (!pre->isProvenOptimal()) pre->resolve();
    if (!pre->isProvenOptimal()) return false;
    const int *orig = process->originalColumns();
    std::vector<int> orig_col(orig, orig + pre->getNumCols());
    for (int c : orig_col)
        if (c < 0 || c >= n_cols_) return false;
    // Columns that became twins only once other rows or columns were gone
    // are merged all the same; the merged column then holds the sum's
    // bounds, wider than those of the column it is named after. Preprocessing
    // only ever tightens a column it keeps as it is: such a problem is
    // searched as loaded.
    const double *lower = pre->getColLower(), *upper = pre->getColUpper();
    for (size_t j = 0; j < orig_col.size(); ++j) {
        int c = orig_col[j];
        if (!is_int_[c]) continue;
        if (lower[j] < col_lower_[c] - 1e-6 * (1.0 + std::fabs(col_lower_[c])) ||
            upper[j] > col_upper_[c] + 1e-6 * (1.0 + std::fabs(col_upper_[c])))
            return false;
    }
    orig_col_ = std::move(orig_col);
    presolved_ = pre;
    search_col_.assign(static_cast<size_t>(n_cols_), -1);
    for (size_t j = 0; j < orig_col_.size(); ++j) search_col_[orig_col_[j]] = static_cast<int>(j);
    process_ = std::move(process);
    return true;
}

bool MilpInstance::search_solution(std::vector<double> &x, std::string &lost)
{
    CbcModel *m = model_.get();
    const double *best = m ? m->bestSolution() : nullptr;
    if (!best) return false;
    auto lose = [&lost](const char *why) {
        lost = why;
        return false;
    };
    if (!process_) {
        x.assign(best, best + n_cols_);
    } else {
        // Back through the preprocessing: its undo fixes the integer columns
        // at the solution and solves the LP of the rest in the loaded problem.
        // It starts from the preprocessed problem as the search began, not
        // from the search's solver with the last node's bounds and cuts.
        // The undo expects an LP solved to optimality at the plan: given
        // anything less (a solution merely set, or an LP cut short by a
        // clock that has run out) it re-solves on its own and, when that
        // fails too, works from state that is not there. So the integer
        // columns are fixed at the plan and the LP solved here, without a
        // time limit: with the integers fixed it is a small LP.
        std::unique_ptr<OsiSolverInterface> pre(presolved_->clone());
        pre->passInMessageHandler(quiet_handler_.get());
        if (auto *clp = dynamic_cast<OsiClpSolverInterface *>(pre.get())) clp->getModelPtr()->setMaximumSeconds(-1.0);
        const int pre_cols = pre->getNumCols();
        for (int j = 0; j < pre_cols; ++j) {
            if (!pre->isInteger(j)) continue;
            double v = std::floor(best[j] + 0.5);
            pre->setColBounds(j, v, v);
        }
        pre->setColSolution(best);
        pre->initialSolve();
        if (!pre->isProvenOptimal()) return lose("the preprocessed problem has no optimal LP at its integer values");
        process_->messageHandler()->setLogLevel(0);
        process_->postProcess(*pre);
        const double *back = original_->getColSolution();
        if (!back) return lose("preprocessing gave no solution of the loaded problem back");
        x.assign(back, back + n_cols_);
        process_.reset();
    }
    // Integer columns exactly at their values, and the continuous ones
    // solved again around them when rounding left a row off.
    for (int j : int_cols_) x[j] = std::floor(x[j] + 0.5);
    if (check_point(x.data(), true, true, nullptr)) return true;
    std::unique_ptr<OsiSolverInterface> fixed(lp_->clone());
    fixed->passInMessageHandler(quiet_handler_.get());
    for (int j : int_cols_) fixed->setColBounds(j, x[j], x[j]);
    fixed->initialSolve();
    if (!fixed->isProvenOptimal()) return lose("the loaded problem has no optimal LP at its integer values");
    const double *again = fixed->getColSolution();
    x.assign(again, again + n_cols_);
    return check_point(x.data(), true, true, &lost);
}

std::unique_ptr<OsiSolverInterface> MilpInstance::node_problem(CbcModel &model)
{
    if (!process_) return std::unique_ptr<OsiSolverInterface>(model.solver()->clone());
    // The loaded problem with the node's bounds on the integer columns that
    // the preprocessed problem kept (a kept integer column is the loaded one,
    // with bounds tightened by preprocessing and the search); every other
    // column keeps its loaded bounds, and the LP gives it its value. The
    // basis of the last view starts the LP.
    std::unique_ptr<OsiSolverInterface> lp(view_base_->clone());
    const OsiSolverInterface &node = *model.solver();
    const double *lo = node.getColLower(), *up = node.getColUpper();
    for (size_t j = 0; j < orig_col_.size(); ++j) {
        int c = orig_col_[j];
        if (!is_int_[c]) continue;
        lp->setColBounds(c, std::max(col_lower_[c], lo[j]), std::min(col_upper_[c], up[j]));
    }
    return lp;
}

}  // namespace zdl::host
