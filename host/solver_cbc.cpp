#include "solver_cbc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <ctime>
#include <new>
#include <set>
#include <sstream>
#include <typeinfo>

#include "CbcEventHandler.hpp"
#include "CbcHeuristic.hpp"
#include "CbcHeuristicDINS.hpp"
#include "CbcHeuristicDiveCoefficient.hpp"
#include "CbcHeuristicDiveFractional.hpp"
#include "CbcHeuristicDiveGuided.hpp"
#include "CbcHeuristicDiveVectorLength.hpp"
#include "CbcHeuristicFPump.hpp"
#include "CbcHeuristicGreedy.hpp"
#include "CbcHeuristicLocal.hpp"
#include "CbcHeuristicRENS.hpp"
#include "CbcHeuristicRINS.hpp"
#include "CbcModel.hpp"
// After CbcModel.hpp, which it needs declared.
#include "CbcCutGenerator.hpp"
#include "CbcSimpleInteger.hpp"
#include "CglClique.hpp"
#include "CglFlowCover.hpp"
#include "CglGomory.hpp"
#include "CglKnapsackCover.hpp"
#include "CglMixedIntegerRounding2.hpp"
#include "CglPreProcess.hpp"
#include "CglProbing.hpp"
#include "CglTwomir.hpp"
#include "CglZeroHalf.hpp"
#include "ClpSimplex.hpp"
#include "CoinError.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinPackedMatrix.hpp"
#include "CoinTime.hpp"
#include "CoinWarmStartBasis.hpp"
#include "OsiClpSolverInterface.hpp"
#include "catalogue.h"
#include "kernel.h"
#include "solver_fix_and_solve.h"

namespace zdl::host {

namespace {

constexpr int kMessageSet = 959;
constexpr double kRowTolerance = 1e-6;

std::string catalogue_line(const char *prefix, int number, std::initializer_list<zdl_msg_arg> args)
{
    std::vector<zdl_msg_arg> a(args);
    return std::string(prefix) + message_text(kMessageSet, number, a.data(), static_cast<int>(a.size()));
}

zdl_msg_arg text_arg(const std::string &s) { return zdl_msg_arg{ZDL_ARG_TEXT, s.c_str(), 0, 0.0}; }
zdl_msg_arg int_arg(int64_t v) { return zdl_msg_arg{ZDL_ARG_INT, nullptr, v, 0.0}; }
zdl_msg_arg real_arg(double v) { return zdl_msg_arg{ZDL_ARG_DOUBLE, nullptr, 0, v}; }

bool is_finite_bound(double v) { return std::isfinite(v) && std::fabs(v) < DBL_MAX; }

// What the engine can compute with. Clp takes a bound of 1e27 or more in
// size as no bound at all and keeps any other as a number; it stops the
// process (an assertion, no error it returns) on a cost of 1e25 or more, and
// on a lower bound of 1e100 or more (after its scaling) that a value falls
// short of. So an upper bound from kNoBound up (a lower one from -kNoBound
// down) means none, as the caller's DBL_MAX does; a bound as large the other
// way could only be met by a value the engine cannot hold, and a cost or
// matrix coefficient from kLargestCoefficient up is beyond its arithmetic.
// A problem with either is refused before the engine sees it.
constexpr double kNoBound = 1e27;
constexpr double kLargestCoefficient = 1e25;

// The largest integrality tolerance handed to CBC: it counts a value as
// integral within the tolerance of an integer, so it takes values below one
// half only. Larger tolerances of the caller (up to 1 make sense to it) all
// mean "every value passes"; just below one half is as close as CBC goes.
constexpr double kLargestIntegerTolerance = 0.5 - 1e-9;

bool coefficient_in_range(double v) { return std::fabs(v) < kLargestCoefficient; }

// The bounds of a column of type t as the instance keeps them: a binary
// column lies within [0, 1] whatever bounds the caller gave it.
void clamp_binary(char t, double &lower, double &upper)
{
    if (t != 'B') return;
    lower = std::max(lower, 0.0);
    upper = std::min(upper, 1.0);
}

// A lower bound as the instance keeps it: -DBL_MAX for none. False when the
// engine cannot hold it.
bool engine_lower(double v, double &kept)
{
    if (v >= kNoBound) return false;
    kept = v <= -kNoBound ? -DBL_MAX : v;
    return true;
}

// An upper bound as the instance keeps it: DBL_MAX for none.
bool engine_upper(double v, double &kept)
{
    if (v <= -kNoBound) return false;
    kept = v >= kNoBound ? DBL_MAX : v;
    return true;
}

// The activity bounds of a row of type t with right-hand side r and range
// (an 'R' row is [r - range, r]), as the instance keeps them; false when a
// side is beyond what the engine can hold.
bool row_bounds(char t, double r, double range, double &lower, double &upper)
{
    switch (t) {
    case 'E': return engine_lower(r, lower) && engine_upper(r, upper);
    case 'L': lower = -DBL_MAX; return engine_upper(r, upper);
    case 'G': upper = DBL_MAX; return engine_lower(r, lower);
    default: return engine_lower(r - range, lower) && engine_upper(r, upper);
    }
}

std::string number_text(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// User and system time of the process: the time limit counts both, CBC's
// own clock only the first.
double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Sends CBC's log lines to the instance's print object.
class PrintHandler : public CoinMessageHandler {
public:
    explicit PrintHandler(MilpInstance *instance) : instance_(instance) {}
    CoinMessageHandler *clone() const override { return new PrintHandler(*this); }
    int print() override
    {
        try {
            const char *text = messageBuffer();
            instance_->print_line(currentMessage().detail(), currentMessage().externalNumber(), text,
                                  static_cast<int64_t>(std::strlen(text)));
        } catch (...) {
            // A line that cannot be passed on is dropped; the search goes on.
        }
        return 0;
    }

private:
    MilpInstance *instance_;
};

// Passes nothing on, at any level. The LP solver's copies share the handler
// they were given and set its level as they go (a copy restores the level
// it was made with, a print hint raises it), so a level of 0 alone does not
// keep a handler quiet, and CoinMessageHandler's own print() writes to
// standard output.
class SilentHandler : public CoinMessageHandler {
public:
    CoinMessageHandler *clone() const override { return new SilentHandler(*this); }
    int print() override { return 0; }
};

// Stops the search when the module asked for it, and at the first solution
// at or below the target, which CBC does not know as a limit of its own.
class StopHandler : public CbcEventHandler {
public:
    explicit StopHandler(MilpInstance *instance) : instance_(instance) {}
    CbcEventHandler *clone() const override { return new StopHandler(*this); }
    CbcAction event(CbcEvent which, void *) override { return event(which); }
    CbcAction event(CbcEvent which) override
    {
        try {
            if (instance_->stop_requested()) return stop;
            if (model_) instance_->keep_clock(*model_, which == node, which == generatedCuts);
            if (which == node || which == solution || which == heuristicSolution || which == afterHeuristic) {
                const CbcModel *m = getModel();
                if (m && m->bestSolution() && instance_->target_reached(m->getObjValue())) {
                    instance_->note_target_reached();
                    return stop;
                }
            }
        } catch (...) {
        }
        return noAction;
    }

private:
    MilpInstance *instance_;
};

// The module's heuristic callback as a CBC heuristic. CBC clones its
// heuristics, so the clone carries the instance that holds the callback, and
// the search it belongs to: the small searches of CBC's own heuristics copy
// heuristics too, and their problems are not the module's.
class ModuleHeuristic : public CbcHeuristic {
public:
    ModuleHeuristic(MilpInstance *instance, const CbcModel *search) : instance_(instance), search_(search)
    {
        setWhen(3);
        setHeuristicName("module heuristic");
    }
    ModuleHeuristic(const ModuleHeuristic &other) = default;
    CbcHeuristic *clone() const override { return new ModuleHeuristic(*this); }
    void resetModel(CbcModel *model) override { model_ = model; }
    // The module's callback keeps its own filter of the nodes it works at.
    bool shouldHeurRun(int) override { return true; }
    int solution(double &objective, double *new_solution) override
    {
        if (model_ != search_) return 0;
        try {
            int r = instance_->run_heuristic(model_, objective, new_solution);
            instance_->keep_clock(*model_);
            return r;
        } catch (...) {
            return 0;
        }
    }

private:
    MilpInstance *instance_;
    const CbcModel *search_;
};

// CBC's DINS keeps the integer values of the search's solutions and sets up
// that store only when the search's count of solutions grows past the count
// it last saw. A start plan given with setBestSolution is a best solution
// the count leaves out (it stays 0), so at the root DINS went on with a
// store it had never set up, sized by its count of integer columns, which
// is still -1 then: new[] of -1 elements threw std::bad_array_new_length
// out of CBC's root heuristics and ended the solve. It waits instead for a
// solution that the search counts.
class CountedDins : public CbcHeuristicDINS {
public:
    explicit CountedDins(CbcModel &model) : CbcHeuristicDINS(model) {}
    CbcHeuristic *clone() const override { return new CountedDins(*this); }
    int solution(double &objective, double *new_solution) override
    {
        if (!model_ || model_->getSolutionCount() < 1) return 0;
        return CbcHeuristicDINS::solution(objective, new_solution);
    }
};

// The LP solver's initial solve puts a handler of its own in place for
// SIGINT while it runs, and puts back what was there when it ends: an
// interrupt that lands meanwhile only stops that LP, and the run goes on
// with a plan cut short; an INT the caller ignores is taken all the same,
// since that handler replaces the ignore. The solver's options turn that off;
// they are kept by every copy made of the LP (the search's, the
// preprocessor's, the node views), so the process's own disposition holds
// throughout. The options are reached through a class of ours: the solver
// interface sets them only whole, and every other option keeps its value.
class ClpOptionsOf : public OsiClpSolverInterface {
public:
    static ClpSolve &of(OsiClpSolverInterface &lp) { return lp.*(&ClpOptionsOf::solveOptions_); }
};

void leave_interrupts_alone(OsiClpSolverInterface &lp)
{
    constexpr int kInterruptHandling = 2, kNone = 1;
    ClpOptionsOf::of(lp).setSpecialOption(kInterruptHandling, kNone);
}

int node_lp_status(OsiSolverInterface &lp)
{
    if (lp.isProvenOptimal()) return ZDL_MILP_LP_OPTIMAL;
    if (lp.isProvenPrimalInfeasible()) return ZDL_MILP_LP_INFEASIBLE;
    if (lp.isProvenDualInfeasible()) return ZDL_MILP_LP_UNBOUNDED;
    if (lp.isDualObjectiveLimitReached()) return ZDL_MILP_LP_CUTOFF;
    if (lp.isIterationLimitReached()) return ZDL_MILP_LP_LIMIT;
    return ZDL_MILP_LP_ABANDONED;
}

int node_lp_flag(OsiSolverInterface &lp)
{
    auto *clp = dynamic_cast<OsiClpSolverInterface *>(&lp);
    return clp ? clp->getModelPtr()->secondaryStatus() : 0;
}

}  // namespace

MilpInstance::MilpInstance(std::string name, Log log) : name_(std::move(name)), log_(std::move(log))
{
    // The kernel does it at start; a solver used without one does it here.
    tune_allocator();
}

// The model holds pointers to the print handler; it goes first.
MilpInstance::~MilpInstance()
{
    model_.reset();
    print_handler_.reset();
    lp_handler_.reset();
    quiet_handler_.reset();
}

void MilpInstance::set_print(void *object, zdl_milp_print_fn fn)
{
    print_object_ = fn ? object : nullptr;
    print_fn_ = object ? fn : nullptr;
}

void MilpInstance::print_line(int level, int number, const char *text, int64_t length)
{
    if (!print_fn_) return;
    if (print_fn_(print_object_, level, number, text, length) == ZDL_MILP_CALLBACK_STOP) request_stop();
}

int MilpInstance::load_problem(int n_cols, int n_rows, int64_t n_elements, int sense, const double *obj,
                               const char *col_type, const double *col_lower, const double *col_upper,
                               const char *row_type, const double *rhs, const double *range,
                               const int32_t *row_starts, const int32_t *row_lengths, const int32_t *col_indices,
                               const double *values, const char *const *col_names, const char *const *row_names,
                               int name_width)
{
    if (n_cols < 0 || n_rows < 0 || n_elements < 0 || sense != 1) return ZDL_MILP_ERR_ARGUMENT;
    if (n_elements > INT32_MAX) return ZDL_MILP_ERR_ARGUMENT;
    if (n_cols > 0 && (!obj || !col_type || !col_lower || !col_upper)) return ZDL_MILP_ERR_ARGUMENT;
    if (n_rows > 0 && (!row_type || !rhs || !row_starts || !row_lengths)) return ZDL_MILP_ERR_ARGUMENT;
    if (n_elements > 0 && (!col_indices || !values)) return ZDL_MILP_ERR_ARGUMENT;
    if ((col_names || row_names) && name_width <= 0) return ZDL_MILP_ERR_ARGUMENT;

    // Everything is checked before anything of the old problem goes.
    for (int i = 0; i < n_rows; ++i) {
        int64_t s = row_starts[i], l = row_lengths[i];
        if (s < 0 || l < 0 || s + l > n_elements) return ZDL_MILP_ERR_ARGUMENT;
        char t = row_type[i];
        if (t != 'E' && t != 'L' && t != 'G' && t != 'R') return ZDL_MILP_ERR_ARGUMENT;
        if (std::isnan(rhs[i]) || (t == 'R' && range && std::isnan(range[i]))) return ZDL_MILP_ERR_ARGUMENT;
        for (int64_t e = s; e < s + l; ++e)
            if (col_indices[e] < 0 || col_indices[e] >= n_cols || !std::isfinite(values[e]))
                return ZDL_MILP_ERR_ARGUMENT;
    }
    for (int j = 0; j < n_cols; ++j) {
        char t = col_type[j];
        if (t != 'C' && t != 'I' && t != 'B') return ZDL_MILP_ERR_ARGUMENT;
        if (!std::isfinite(obj[j]) || std::isnan(col_lower[j]) || std::isnan(col_upper[j]))
            return ZDL_MILP_ERR_ARGUMENT;
    }
    if (int r = check_range(n_cols, n_rows, obj, col_type, col_lower, col_upper, row_type, rhs, range, row_starts,
                            row_lengths, values, col_names, row_names, name_width))
        return r;

    loaded_ = false;
    model_.reset();
    status_ = ZDL_MILP_NOT_SOLVED;
    solutions_ = 0;
    best_.clear();
    warm_start_.clear();
    has_priorities_ = false;

    n_cols_ = n_cols;
    n_rows_ = n_rows;
    obj_.assign(obj, obj + n_cols);
    col_lower_.assign(col_lower, col_lower + n_cols);
    col_upper_.assign(col_upper, col_upper + n_cols);
    is_int_.assign(static_cast<size_t>(n_cols), 0);
    col_type_.assign(col_type, col_type + n_cols);
    row_type_.assign(row_type, row_type + n_rows);
    int_cols_.clear();
    for (int j = 0; j < n_cols; ++j) {
        if (col_type[j] == 'C') continue;
        is_int_[j] = 1;
        int_cols_.push_back(j);
        clamp_binary(col_type[j], col_lower_[j], col_upper_[j]);
    }
    // Bounds from kNoBound up are none (checked above: nothing else is beyond it).
    for (int j = 0; j < n_cols; ++j) {
        engine_lower(col_lower_[j], col_lower_[j]);
        engine_upper(col_upper_[j], col_upper_[j]);
    }
    // Row activities as OSI keeps them: an 'R' row is [rhs - range, rhs], so a
    // negative range leaves a row that nothing satisfies, as the caller meant.
    row_lower_.resize(static_cast<size_t>(n_rows));
    row_upper_.resize(static_cast<size_t>(n_rows));
    row_range_.assign(static_cast<size_t>(n_rows), 0.0);
    for (int i = 0; i < n_rows; ++i) {
        if (row_type[i] == 'R' && range) row_range_[i] = range[i];
        row_bounds(row_type[i], rhs[i], row_range_[i], row_lower_[i], row_upper_[i]);
    }
    row_start_.assign(static_cast<size_t>(n_rows) + 1, 0);
    row_index_.clear();
    row_value_.clear();
    row_index_.reserve(static_cast<size_t>(n_elements));
    row_value_.reserve(static_cast<size_t>(n_elements));
    for (int i = 0; i < n_rows; ++i) {
        for (int64_t e = row_starts[i]; e < row_starts[i] + row_lengths[i]; ++e) {
            row_index_.push_back(col_indices[e]);
            row_value_.push_back(values[e]);
        }
        row_start_[i + 1] = static_cast<int64_t>(row_index_.size());
    }

    // Built once from arrays: adding rows one by one is quadratic in CBC.
    std::vector<CoinBigIndex> starts(static_cast<size_t>(n_rows) + 1);
    std::vector<int> lengths(static_cast<size_t>(n_rows));
    for (int i = 0; i < n_rows; ++i) {
        starts[i] = static_cast<CoinBigIndex>(row_start_[i]);
        lengths[i] = static_cast<int>(row_start_[i + 1] - row_start_[i]);
    }
    starts[n_rows] = static_cast<CoinBigIndex>(row_start_[n_rows]);
    CoinPackedMatrix matrix(false, n_cols, n_rows, static_cast<CoinBigIndex>(row_index_.size()), row_value_.data(),
                            row_index_.data(), starts.data(), lengths.data());
    auto lp = std::make_unique<OsiClpSolverInterface>();
    leave_interrupts_alone(*lp);
    lp->messageHandler()->setLogLevel(0);
    lp->loadProblem(matrix, col_lower_.data(), col_upper_.data(), obj_.data(), row_lower_.data(), row_upper_.data());
    for (int j : int_cols_) lp->setInteger(j);
    lp->setObjSense(1.0);
    if (col_names || row_names) {
        lp->setIntParam(OsiNameDiscipline, 2);
        auto cut = [name_width](const char *s) {
            return s ? std::string(s, strnlen(s, static_cast<size_t>(name_width))) : std::string();
        };
        if (col_names)
            for (int j = 0; j < n_cols; ++j) lp->setColName(j, cut(col_names[j]));
        if (row_names) {
            for (int i = 0; i < n_rows; ++i) lp->setRowName(i, cut(row_names[i]));
            lp->setObjName(cut(row_names[n_rows]));
        }
    }
    lp_ = std::move(lp);
    priority_.assign(static_cast<size_t>(n_cols), 0);
    direction_.assign(static_cast<size_t>(n_cols), 0);
    loaded_ = true;
    return 0;
}

int MilpInstance::refuse(const std::string &what, double value) const
{
    log(catalogue_line("ERROR: ", 391, {text_arg(name_), text_arg(what + " = " + number_text(value))}));
    return ZDL_MILP_ERR_RANGE;
}

int MilpInstance::check_range(int n_cols, int n_rows, const double *obj, const char *col_type,
                              const double *col_lower, const double *col_upper, const char *row_type,
                              const double *rhs, const double *range, const int32_t *row_starts,
                              const int32_t *row_lengths, const double *values, const char *const *col_names,
                              const char *const *row_names, int name_width) const
{
    auto named = [name_width](const char *kind, int index, const char *const *names) {
        std::string s = std::string(kind) + " " + std::to_string(index);
        if (names && names[index]) s += " (" + std::string(names[index], strnlen(names[index], name_width)) + ")";
        return s;
    };
    for (int j = 0; j < n_cols; ++j) {
        if (!coefficient_in_range(obj[j]))
            return refuse("the objective coefficient of " + named("column", j, col_names), obj[j]);
        double lo = col_lower[j], up = col_upper[j], kept = 0.0;
        clamp_binary(col_type[j], lo, up);
        if (!engine_lower(lo, kept)) return refuse("the lower bound of " + named("column", j, col_names), lo);
        if (!engine_upper(up, kept)) return refuse("the upper bound of " + named("column", j, col_names), up);
    }
    for (int i = 0; i < n_rows; ++i) {
        double lo = 0.0, up = 0.0;
        if (!row_bounds(row_type[i], rhs[i], range ? range[i] : 0.0, lo, up))
            return refuse("the right-hand side of " + named("row", i, row_names), rhs[i]);
        for (int64_t e = row_starts[i]; e < static_cast<int64_t>(row_starts[i]) + row_lengths[i]; ++e)
            if (!coefficient_in_range(values[e]))
                return refuse("a coefficient of " + named("row", i, row_names), values[e]);
    }
    return 0;
}

// What a new problem would clear: the earlier solve describes another problem.
void MilpInstance::forget_results()
{
    model_.reset();
    status_ = ZDL_MILP_NOT_SOLVED;
    solutions_ = 0;
    best_.clear();
    warm_start_.clear();
}

int MilpInstance::set_col_bounds(int first, int n, const double *lower, const double *upper)
{
    if (!loaded_) return ZDL_MILP_ERR_STATE;
    if (first < 0 || n < 0 || first > n_cols_ - n || (n > 0 && (!lower || !upper))) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k)
        if (std::isnan(lower[k]) || std::isnan(upper[k])) return ZDL_MILP_ERR_ARGUMENT;
    auto kept_bounds = [&](int k, double &lo, double &up) {
        lo = lower[k];
        up = upper[k];
        clamp_binary(col_type_[first + k], lo, up);
    };
    for (int k = 0; k < n; ++k) {
        double lo = 0.0, up = 0.0, kept = 0.0;
        kept_bounds(k, lo, up);
        if (!engine_lower(lo, kept)) return refuse("the lower bound of column " + std::to_string(first + k), lo);
        if (!engine_upper(up, kept)) return refuse("the upper bound of column " + std::to_string(first + k), up);
    }
    forget_results();
    for (int k = 0; k < n; ++k) {
        int j = first + k;
        double lo = 0.0, up = 0.0;
        kept_bounds(k, lo, up);
        engine_lower(lo, col_lower_[j]);
        engine_upper(up, col_upper_[j]);
        lp_->setColBounds(j, col_lower_[j], col_upper_[j]);
    }
    return 0;
}

int MilpInstance::set_obj_coefficients(int first, int n, const double *objective)
{
    if (!loaded_) return ZDL_MILP_ERR_STATE;
    if (first < 0 || n < 0 || first > n_cols_ - n || (n > 0 && !objective)) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(objective[k])) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k)
        if (!coefficient_in_range(objective[k]))
            return refuse("the objective coefficient of column " + std::to_string(first + k), objective[k]);
    forget_results();
    for (int k = 0; k < n; ++k) {
        obj_[first + k] = objective[k];
        lp_->setObjCoeff(first + k, objective[k]);
    }
    return 0;
}

int MilpInstance::set_rhs(int first, int n, const double *rhs)
{
    if (!loaded_) return ZDL_MILP_ERR_STATE;
    if (first < 0 || n < 0 || first > n_rows_ - n || (n > 0 && !rhs)) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k)
        if (std::isnan(rhs[k])) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        double lo = 0.0, up = 0.0;
        if (!row_bounds(row_type_[i], rhs[k], row_range_[i], lo, up))
            return refuse("the right-hand side of row " + std::to_string(i), rhs[k]);
    }
    forget_results();
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        double lo = 0.0, up = 0.0;
        row_bounds(row_type_[i], rhs[k], row_range_[i], lo, up);
        row_lower_[i] = lo;
        row_upper_[i] = up;
        lp_->setRowBounds(i, lo, up);
    }
    return 0;
}

int MilpInstance::set_priorities(int n, const int32_t *cols, const int32_t *priorities, const int32_t *directions)
{
    if (!loaded_) return ZDL_MILP_ERR_STATE;
    if (n < 0 || (n > 0 && (!cols || !priorities))) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k)
        if (cols[k] < 0 || cols[k] >= n_cols_) return ZDL_MILP_ERR_ARGUMENT;
    for (int k = 0; k < n; ++k) {
        priority_[cols[k]] = priorities[k];
        int d = directions ? directions[k] : 0;
        direction_[cols[k]] = d > 0 ? 1 : (d < 0 ? -1 : 0);
    }
    has_priorities_ = n > 0;
    return 0;
}

int MilpInstance::set_int_param(int id, int value)
{
    switch (id) {
    case ZDL_MILP_INT_PRINT_LEVEL: print_level_ = std::clamp(value, 0, 3); break;
    case ZDL_MILP_INT_PRINT_FREQ: print_freq_ = value; break;
    case ZDL_MILP_INT_CUT_LEVEL: cut_level_ = value; break;
    case ZDL_MILP_INT_HEUR_LEVEL: heur_level_ = value; break;
    case ZDL_MILP_INT_NODE_LIMIT:
        if (value < 0) return ZDL_MILP_ERR_ARGUMENT;
        node_limit_ = value;
        break;
    case ZDL_MILP_INT_SOLUTION_LIMIT:
        if (value < 1) return ZDL_MILP_ERR_ARGUMENT;
        solution_limit_ = value;
        break;
    // Settings of the caller's that CBC has no counterpart for.
    case ZDL_MILP_INT_PRESOLVE:
    case 190:
    case 3110:
    case 3220:
    case 3240:
    case 3250:
    case 3300:
    case 100001:
    case 100340:
    case 100550: break;
    default: return ZDL_MILP_ERR_UNKNOWN_ID;
    }
    int_params_[id] = value;
    return 0;
}

int MilpInstance::set_dbl_param(int id, double value)
{
    if (std::isnan(value)) return ZDL_MILP_ERR_ARGUMENT;
    switch (id) {
    case ZDL_MILP_DBL_TIME_LIMIT: time_limit_ = value; break;
    case ZDL_MILP_DBL_ABS_GAP:
        if (value < 0) return ZDL_MILP_ERR_ARGUMENT;
        abs_gap_ = value;
        break;
    case ZDL_MILP_DBL_REL_GAP:
        if (value < 0) return ZDL_MILP_ERR_ARGUMENT;
        rel_gap_ = value;
        break;
    case ZDL_MILP_DBL_INT_TOL:
        if (value < 0) return ZDL_MILP_ERR_ARGUMENT;
        int_tol_ = std::min(value, kLargestIntegerTolerance);
        break;
    case ZDL_MILP_DBL_CUTOFF:
        // The caller's "no cutoff" is DBL_MAX; handing CBC that would only
        // make its bound arithmetic overflow.
        has_cutoff_ = is_finite_bound(value);
        cutoff_ = value;
        break;
    case ZDL_MILP_DBL_TARGET:
        has_target_ = is_finite_bound(value);
        target_ = value;
        break;
    default: return ZDL_MILP_ERR_UNKNOWN_ID;
    }
    dbl_params_[id] = value;
    return 0;
}

int MilpInstance::set_warm_start(int n_cols, const double *x)
{
    if (!loaded_) return ZDL_MILP_ERR_STATE;
    if (n_cols != n_cols_ || (n_cols > 0 && !x)) return ZDL_MILP_ERR_ARGUMENT;
    warm_start_.assign(x, x + n_cols);
    return 0;
}

bool MilpInstance::check_point(const double *x, bool bounds, bool rows, std::string *why) const
{
    auto fail = [why](const std::string &text) {
        if (why) *why = text;
        return false;
    };
    for (int j = 0; j < n_cols_; ++j) {
        double v = x[j];
        if (!std::isfinite(v)) return fail("column " + std::to_string(j) + " is not a number");
        if (bounds) {
            double tol = kRowTolerance * (1.0 + std::fabs(v));
            if (v < col_lower_[j] - tol || v > col_upper_[j] + tol) {
                std::ostringstream s;
                s << "column " << j << " = " << v << " is outside its bounds [" << col_lower_[j] << ", "
                  << col_upper_[j] << "]";
                return fail(s.str());
            }
        }
        if (is_int_[j] && std::fabs(v - std::floor(v + 0.5)) > int_tol_) {
            std::ostringstream s;
            s << "integer column " << j << " = " << v << " is fractional";
            return fail(s.str());
        }
    }
    if (rows) {
        for (int i = 0; i < n_rows_; ++i) {
            double a = 0.0;
            for (int64_t e = row_start_[i]; e < row_start_[i + 1]; ++e) a += row_value_[e] * x[row_index_[e]];
            double lo = row_lower_[i], hi = row_upper_[i];
            if ((lo > -DBL_MAX && a < lo - kRowTolerance * (1.0 + std::fabs(lo))) ||
                (hi < DBL_MAX && a > hi + kRowTolerance * (1.0 + std::fabs(hi)))) {
                std::ostringstream s;
                s << "row " << i << " has activity " << a << " outside [" << lo << ", " << hi << "]";
                return fail(s.str());
            }
        }
    }
    return true;
}

double MilpInstance::objective_of(const double *x) const
{
    double z = 0.0;
    for (int j = 0; j < n_cols_; ++j) z += obj_[j] * x[j];
    return z;
}

namespace {

// The levels of the statement: -1 automatic, 0 none, then moderate and
// aggressive for cuts, basic, moderate and aggressive for heuristics.
constexpr int kCutsModerate = 1, kCutsAggressive = 2;
constexpr int kHeurModerate = 2, kHeurAggressive = 3;
// The share of the time limit after which the root's cut passes stop.
constexpr double kRootCutShare = 0.75;
// The share of the search's LP work the module's heuristic may take while it
// improves nothing.
constexpr double kModuleShare = 0.5;
// The share of the time limit within which fix-and-solve may start or go on.
constexpr double kFixAndSolveShare = 0.85;
// A problem of fewer columns is small: not preprocessed, cuts at the root
// only, no diving or fix-and-solve (CBC's search closes it in a few nodes).
constexpr int kSmallColumns = 200;
// From this many columns on a problem is large: two-MIR cuts cost more than
// they give, and the module's heuristic waits for the tree.
constexpr int kLargeColumns = 30000;

}  // namespace

void MilpInstance::add_cut_generators(CbcModel &model, int columns) const
{
    // AUTOMATIC is CBC's own solver's default set, which on the pack-fit
    // model proves units that plain root cuts left 6% off: every generator at
    // the root and, in the tree, those whose cuts moved the root's bound
    // (-98). MODERATE keeps the same set at the root only (-99); AGGRESSIVE
    // runs every generator in the tree as well (-1) and gives the root more
    // passes and the generators more room.
    if (cut_level_ == 0) return;
    const bool moderate = cut_level_ == kCutsModerate, aggressive = cut_level_ == kCutsAggressive;
    // A small problem (the candidate-pack MILPs of a recommending run, 24
    // columns, thousands of them) gets its cuts at the root only: its search
    // is over in a few nodes, and cuts in the tree only cost time there.
    const bool small = n_cols_ < kSmallColumns;
    const int tree = moderate || (small && !aggressive) ? -99 : (aggressive ? -1 : -98);
    CglProbing probing;
    probing.setUsingObjective(1);
    probing.setMaxPass(1);
    probing.setMaxPassRoot(aggressive ? 3 : 1);
    probing.setMaxProbe(aggressive ? 50 : 10);
    probing.setMaxProbeRoot(aggressive ? 100 : 50);
    probing.setMaxLook(aggressive ? 50 : 10);
    probing.setMaxLookRoot(aggressive ? 50 : 10);
    probing.setMaxElements(200);
    probing.setMaxElementsRoot(300);
    probing.setRowCuts(3);
    CglGomory gomory;
    gomory.setLimitAtRoot(1000);
    gomory.setLimit(aggressive ? 100 : 50);
    gomory.setAwayAtRoot(0.005);
    CglKnapsackCover knapsack;
    CglFakeClique clique(nullptr, false);
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    clique.setMinViolation(0.1);
    CglMixedIntegerRounding2 mir(1, true, 1);
    mir.setDoPreproc(1);
    CglFlowCover flow;
    CglTwomir twomir;
    twomir.setMaxElements(250);
    twomir.setAwayAtRoot(0.005);
    twomir.setAway(0.01);
    CglZeroHalf zerohalf;
    // addCutGenerator copies each generator.
    model.addCutGenerator(&probing, tree, "Probing");
    model.addCutGenerator(&gomory, tree, "Gomory");
    model.addCutGenerator(&knapsack, tree, "Knapsack");
    model.addCutGenerator(&clique, tree, "Clique");
    model.addCutGenerator(&mir, tree, "MixedIntegerRounding2");
    model.addCutGenerator(&flow, tree, "FlowCover");
    // Two-MIR at the root, where it pays on a small problem; on a large one a
    // single pass of it costs more than all the others together (19 s of CPU
    // at 82,000 columns).
    if (columns < kLargeColumns) model.addCutGenerator(&twomir, aggressive ? -1 : -99, "TwoMirCuts");
    // Zero-half cuts, in CBC's own default set, found none on pack-fit units
    // and allocate tens of MB at every call: a small MILP (the candidate-pack
    // MILPs of a recommending run) then spends most of its time mapping and
    // unmapping that memory. Only the aggressive set has them.
    if (aggressive) model.addCutGenerator(&zerohalf, tree, "ZeroHalf");
    // CBC's passes at the root: up to 100 on a small problem (on a very
    // small one even while the bound stands still), fewer as a pass costs
    // more. Counted rather than timed, so that a search ending by its gap
    // repeats run to run; the time share below is only a stop for a machine
    // much slower than the one these counts were set on.
    int passes = columns < 500 ? -100 : (columns < 5000 ? 100 : (columns < 15000 ? 50 : (columns < kLargeColumns ? 30 : 5)));
    if (aggressive) passes = columns < 5000 ? -100 : 2 * passes;
    model.setMaximumCutPassesAtRoot(passes);
    for (int i = 0; i < model.numberCutGenerators(); ++i) model.cutGenerator(i)->setTiming(true);
    model.setMaximumCutPasses(aggressive ? 2 : 1);
}

void MilpInstance::add_heuristics(CbcModel &model, int columns) const
{
    // AUTOMATIC is CBC's own solver's default set (rounding, the feasibility
    // pump, greedy cover and equality, RINS, coefficient diving), which finds
    // the optimum of small pack-fit units at the root, with the host's
    // fix-and-solve, the only one that finds a plan for a unit of hundreds of
    // stores. BASIC is rounding, fix-and-solve and the pump; MODERATE adds the
    // greedy ones, RINS and local search; AGGRESSIVE is all of these with more
    // pump passes, more diving, RENS and DINS. CBC runs them in this order, so
    // the ones that improve a plan come after those that make one. A small
    // problem gets neither diving nor fix-and-solve below AGGRESSIVE: its
    // search closes it in a few nodes.
    if (heur_level_ == 0) return;
    const int level = heur_level_ < 0 ? kHeurModerate : heur_level_;
    const bool automatic = heur_level_ < 0, aggressive = level >= kHeurAggressive;
    const bool small = n_cols_ < kSmallColumns && !aggressive;
    CbcRounding rounding(model);
    model.addHeuristic(&rounding, "Rounding");
    if (!small) {
        std::vector<int32_t> priority(static_cast<size_t>(columns), 0);
        for (int j = 0; j < columns; ++j) priority[j] = priority_[process_ ? orig_col_[j] : j];
        FixAndSolve fix(model, this, time_limit_ >= 0 ? kFixAndSolveShare * time_limit_ : DBL_MAX, std::move(priority));
        model.addHeuristic(&fix, "FixAndSolve");
    }
    CbcHeuristicFPump pump(model);
    pump.setFractionSmall(0.5);
    pump.setMaximumPasses(aggressive ? 100 : 30);
    pump.setMaximumRetries(aggressive ? 3 : 2);
    pump.setAccumulate(1);
    // The pump keeps its own clock; left alone it can outlast the solve's limit.
    if (time_limit_ >= 0) pump.setMaximumTime(std::max(time_limit_ - cpu_used(), 1e-3));
    model.addHeuristic(&pump, "FeasibilityPump");
    if (level >= kHeurModerate) {
        CbcHeuristicGreedyCover cover(model);
        model.addHeuristic(&cover, "GreedyCover");
        CbcHeuristicGreedyEquality equality(model);
        model.addHeuristic(&equality, "GreedyEquality");
        CbcHeuristicRINS rins(model);
        rins.setFractionSmall(0.5);
        model.addHeuristic(&rins, "RINS");
    }
    if ((automatic && !small) || aggressive) {
        CbcHeuristicDiveCoefficient dive(model);
        model.addHeuristic(&dive, "DiveCoefficient");
    }
    if (aggressive) {
        CbcHeuristicDiveFractional fractional(model);
        model.addHeuristic(&fractional, "DiveFractional");
        CbcHeuristicDiveGuided guided(model);
        model.addHeuristic(&guided, "DiveGuided");
        CbcHeuristicDiveVectorLength vector(model);
        model.addHeuristic(&vector, "DiveVectorLength");
        CbcHeuristicRENS rens(model);
        model.addHeuristic(&rens, "RENS");
        CountedDins dins(model);
        model.addHeuristic(&dins, "DINS");
    }
    if ((level >= kHeurModerate && !automatic) || aggressive) {
        CbcHeuristicLocal local(model);
        model.addHeuristic(&local, "LocalSearch");
    }
}

double MilpInstance::cpu_used() const { return process_cpu_seconds() - cpu_start_; }

void MilpInstance::keep_clock(CbcModel &model, bool node_done, bool cuts_done)
{
    if (time_limit_ < 0) return;
    const double now = cpu_used();
    if (node_done) {
        // What the next node may cost: the last one, or a recent dearer one
        // fading by half per node.
        if (last_node_cpu_ >= 0.0) node_cost_ = std::max(now - last_node_cpu_, 0.5 * node_cost_);
        last_node_cpu_ = now;
    }
    if (cuts_done && model.getNodeCount() == 0) {
        // A root cut pass is what the first nodes will cost at least.
        if (last_cuts_cpu_ >= 0.0) node_cost_ = std::max(node_cost_, now - last_cuts_cpu_);
        last_cuts_cpu_ = now;
        // The root's cut passes stop when they have had their share: a pass
        // of a large unit costs seconds, and the plans come from what follows.
        // The module's heuristic does not eat into that share.
        if (!root_cuts_ended_ && now - module_cpu_ > root_cut_budget_) {
            root_cuts_ended_ = true;
            for (int i = 0; i < model.numberCutGenerators(); ++i) model.cutGenerator(i)->setHowOften(-100);
        }
    }
    // CBC stops when its own clock, user time since its start, passes its
    // limit, and only between nodes: the limit leaves room for the node it
    // may still begin and for bringing the solution back.
    double left = time_limit_ - now - finish_reserve_ - node_cost_;
    model.setMaximumSeconds(std::max(model.getCurrentSeconds() + std::max(left, 0.0), 1e-6));
}

void MilpInstance::keep_plan(const double *x, double objective)
{
    if (!kept_.empty() && !(objective < kept_objective_)) return;
    kept_.assign(x, x + n_cols_);
    kept_objective_ = objective;
}

int MilpInstance::solve()
{
    if (!loaded_) {
        status_ = ZDL_MILP_NOT_SOLVED;
        return ZDL_MILP_ERR_STATE;
    }
    model_.reset();
    process_.reset();
    presolved_ = nullptr;
    preprocessed_ = false;
    original_.reset();
    view_base_.reset();
    orig_col_.clear();
    search_col_.clear();
    kept_.clear();
    status_ = ZDL_MILP_NOT_SOLVED;
    solutions_ = 0;
    best_.clear();
    root_time_ = search_time_ = 0.0;
    stop_requested_ = false;
    target_hit_ = false;
    heuristic_calls_ = 0;
    heuristic_repeats_ = 0;
    last_call_offered_nothing_ = false;
    last_call_ = CallInput{};
    root_called_ = false;
    root_unbounded_ = false;
    root_stopped_ = false;
    root_abandoned_ = false;
    node_.reset();

    bool failed = false, out_of_memory = false;
    SolverException failure;
    cpu_start_ = process_cpu_seconds();
    last_node_cpu_ = last_cuts_cpu_ = -1.0;
    node_cost_ = finish_reserve_ = 0.0;
    module_iterations_ = 0;
    module_cpu_ = module_last_cpu_ = 0.0;
    module_last_improved_ = false;
    root_cut_budget_ = time_limit_ >= 0 ? kRootCutShare * time_limit_ : DBL_MAX;
    root_cuts_ended_ = false;
    try {
        print_handler_ = std::make_unique<PrintHandler>(this);
        quiet_handler_ = std::make_unique<SilentHandler>();
        quiet_handler_->setLogLevel(0);
        if (print_level_ >= 3)
            lp_handler_ = std::make_unique<PrintHandler>(this);
        else
            lp_handler_ = std::make_unique<SilentHandler>();
        lp_handler_->setLogLevel(print_level_ >= 3 ? 1 : 0);

        // The root LP of the loaded problem, under the time limit: CBC's own
        // limit would not cover it.
        original_.reset(lp_->clone());
        original_->passInMessageHandler(lp_handler_.get());
        auto *root_clp = dynamic_cast<OsiClpSolverInterface *>(original_.get());
        if (time_limit_ >= 0 && root_clp) root_clp->getModelPtr()->setMaximumSeconds(time_limit_);
        original_->initialSolve();
        root_time_ = cpu_used();
        {
            const OsiSolverInterface &root = *original_;
            root_unbounded_ = root.isProvenDualInfeasible();
            // A root LP that proved nothing (not even that the cutoff
            // excludes it) was cut short: by the time limit (Clp's status 3),
            // or by numerical trouble.
            root_abandoned_ = root.isAbandoned();
            root_stopped_ = !root_abandoned_ && !root.isProvenOptimal() && !root.isProvenPrimalInfeasible() &&
                            !root.isProvenDualInfeasible() && !root.isDualObjectiveLimitReached();
        }
        if (root_clp) root_clp->getModelPtr()->setMaximumSeconds(-1.0);
        // Bringing the solution back solves LPs of this size a few times.
        if (time_limit_ >= 0) finish_reserve_ = std::min(2.0 * root_time_, 0.1 * time_limit_);

        // Preprocessing strengthens the formulation by the cut generators'
        // means: with cuts off the search keeps the problem as loaded. A
        // small problem is searched as it is: there preprocessing costs more
        // than the whole search (the candidate-pack MILPs of a recommending
        // run, thousands of 24 columns each, ran at a third of their speed).
        bool pre = cut_level_ != 0 && n_cols_ >= kSmallColumns && !int_cols_.empty() &&
                   original_->isProvenOptimal();
        if (pre) {
            view_base_.reset(original_->clone());
            view_base_->passInMessageHandler(quiet_handler_.get());
            if (!preprocess()) {
                process_.reset();
                presolved_ = nullptr;
                view_base_.reset();
                pre = false;
            }
        }
        preprocessed_ = pre;
        model_ = std::make_unique<CbcModel>(pre ? *presolved_ : *original_);
        CbcModel &m = *model_;
        m.setNumberThreads(0);
        m.solver()->messageHandler()->setLogLevel(0);
        m.passInMessageHandler(print_handler_.get());
        // The search's lines at levels 1 and 2, the LP solver's only at 3:
        // at every node they would bury the search's progress.
        m.setLogLevel(print_level_ >= 3 ? 2 : std::min(print_level_, 1));
        m.solver()->passInMessageHandler(lp_handler_.get());
        if (print_freq_ > 0) m.setPrintFrequency(print_freq_);
        if (node_limit_ >= 0) m.setMaximumNodes(node_limit_);
        if (solution_limit_ >= 1) m.setMaximumSolutions(solution_limit_);
        m.setAllowableGap(abs_gap_);
        m.setAllowableFractionGap(rel_gap_);
        m.setIntegerTolerance(int_tol_);
        if (has_cutoff_) m.setCutoff(cutoff_);
        // Strong branching on five candidates until pseudo costs are trusted
        // after five branchings, as CBC's own solver does.
        m.setNumberStrong(5);
        m.setNumberBeforeTrust(5);

        m.findIntegers(true);
        if (has_priorities_) {
            // CBC branches first on the smallest value, the caller on the
            // highest priority: rank the caller's values downwards. Columns
            // without a priority rank as priority 0.
            std::set<int32_t, std::greater<int32_t>> levels(priority_.begin(), priority_.end());
            levels.insert(0);
            for (int k = 0; k < m.numberObjects(); ++k) {
                auto *o = dynamic_cast<CbcSimpleInteger *>(m.modifiableObject(k));
                if (!o) continue;
                int col = pre ? orig_col_[o->columnNumber()] : o->columnNumber();
                o->setPriority(1 + static_cast<int>(std::distance(levels.begin(), levels.find(priority_[col]))));
                o->setPreferredWay(direction_[col]);
            }
        }
        const int columns = m.solver()->getNumCols();
        add_cut_generators(m, columns);
        add_heuristics(m, columns);
        if (heuristic_) {
            ModuleHeuristic h(this, &m);
            m.addHeuristic(&h, "module heuristic");
        }
        StopHandler events(this);
        m.passInEventHandler(&events);

        if (!warm_start_.empty()) {
            // CBC would take a fractional start, round it and keep the
            // objective it was given: the start is checked here instead.
            std::string why;
            if (check_point(warm_start_.data(), true, true, &why)) {
                double value = objective_of(warm_start_.data());
                keep_plan(warm_start_.data(), value);
                if (!pre) {
                    m.setBestSolution(warm_start_.data(), n_cols_, value, false);
                } else {
                    // In the preprocessed columns CBC checks it itself: a
                    // plan it refuses there stays kept here.
                    std::vector<double> y(orig_col_.size());
                    for (size_t j = 0; j < y.size(); ++j) y[j] = warm_start_[orig_col_[j]];
                    m.setBestSolution(y.data(), static_cast<int>(y.size()), value, true);
                }
            } else {
                log(catalogue_line("NOTE: ", 392, {text_arg(name_), text_arg(why)}));
            }
        }

        if (!root_stopped_ && !root_abandoned_ && !root_unbounded_ && !stop_requested_) {
            auto *clp = dynamic_cast<OsiClpSolverInterface *>(m.solver());
            if (time_limit_ >= 0 && clp)
                clp->getModelPtr()->setMaximumSeconds(std::max(time_limit_ - cpu_used(), 1e-6));
            m.initialSolve();
            if (clp) clp->getModelPtr()->setMaximumSeconds(-1.0);
            if (time_limit_ >= 0) m.setMaximumSeconds(std::max(time_limit_ - cpu_used(), 1e-6));
            m.branchAndBound();
        }
    } catch (...) {
        failure = solver_exception(std::current_exception());
        out_of_memory = failure.out_of_memory;
        failed = !out_of_memory;
    }
    node_.reset();
    try {
        read_results(failed, out_of_memory);
    } catch (...) {
        status_ = ZDL_MILP_FAILED;
        solutions_ = 0;
        best_.clear();
    }
    search_time_ = std::max(0.0, cpu_used() - root_time_);
    if (out_of_memory)
        log(catalogue_line("ERROR: ", 394, {text_arg(name_), int_arg(status_)}));
    else if (failed)
        log(catalogue_line("ERROR: ", 378, {text_arg(name_), text_arg(failure.what), int_arg(status_)}));
    return 0;
}

SolverException solver_exception(std::exception_ptr e)
{
    SolverException f;
    auto type_of = [](const auto &x) {
        int rc = 0;
        std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(x).name(), nullptr, nullptr, &rc),
                                                     std::free);
        return std::string(rc == 0 && name ? name.get() : typeid(x).name());
    };
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_array_new_length &x) {
        f.what = type_of(x);
    } catch (const std::bad_alloc &) {
        f.out_of_memory = true;
        f.what = "std::bad_alloc";
    } catch (const std::exception &x) {
        f.what = type_of(x);
        if (f.what != x.what()) f.what += std::string(": ") + x.what();
    } catch (const CoinError &x) {
        f.what = "CoinError in " + x.className() + "::" + x.methodName() + ": " + x.message();
    } catch (...) {
        f.what = "an exception of unknown type";
    }
    return f;
}

void MilpInstance::read_results(bool failed, bool out_of_memory)
{
    CbcModel *m = model_.get();
    // CBC's best in the loaded columns, or the best kept plan when that is
    // better (or CBC has none, having refused it in its preprocessed form).
    std::vector<double> found;
    std::string lost;
    bool from_search = !out_of_memory && search_solution(found, lost);
    bool has = !out_of_memory && (from_search || !kept_.empty());
    if (!lost.empty()) log_lost_plan(lost, has);
    if (has) {
        if (!from_search || (!kept_.empty() && kept_objective_ < objective_of(found.data()))) found = kept_;
        best_ = std::move(found);
        best_objective_ = objective_of(best_.data());
        solutions_ = std::max(1, m ? m->getSolutionCount() : 0);
        // The caller recomputes the bound as (UB - 1e-10 g) / (1 + g) from the
        // relative gap g, which is exact for this form of the gap.
        double bound = m ? m->getBestPossibleObjValue() : -DBL_MAX;
        // A bound above the incumbent (beyond rounding) is what CBC reports
        // when the time limit cut the root LP short: it proves nothing, and
        // clamping it to the incumbent would claim a gap of 0.
        bool bound_above = bound > best_objective_ + 1e-6 * (1.0 + std::fabs(best_objective_));
        if (!std::isfinite(bound) || bound <= -1e50 || bound_above) {
            // The search ended before it had a bound: nothing is proven.
            abs_gap_result_ = rel_gap_result_ = DBL_MAX;
        } else {
            bound = std::min(bound, best_objective_);
            abs_gap_result_ = best_objective_ - bound;
            rel_gap_result_ = abs_gap_result_ / (std::fabs(bound) + 1e-10);
        }
    } else {
        best_.clear();
        solutions_ = 0;
        best_objective_ = DBL_MAX;
        abs_gap_result_ = rel_gap_result_ = DBL_MAX;
    }

    if (out_of_memory) {
        status_ = ZDL_MILP_OUT_OF_MEMORY;
        return;
    }
    if (failed || !m) {
        status_ = has ? ZDL_MILP_ABANDONED : ZDL_MILP_FAILED;
        return;
    }
    SearchEnd end;
    end.primary = m->status();
    end.secondary = m->secondaryStatus();
    end.has_plan = has;
    end.plan_lost = !lost.empty();
    end.stop_requested = stop_requested_;
    end.target_hit = target_hit_;
    end.time_limited = time_limit_ >= 0;
    end.root_unbounded = root_unbounded_;
    end.root_stopped = root_stopped_;
    end.root_abandoned = root_abandoned_;
    status_ = search_status(end);
}

void MilpInstance::log_lost_plan(const std::string &why, bool kept) const
{
    if (kept)
        log(catalogue_line("WARNING: ", 379, {text_arg(name_), text_arg(why), real_arg(kept_objective_)}));
    else
        log(catalogue_line("WARNING: ", 390, {text_arg(name_), text_arg(why)}));
}

int search_status(const SearchEnd &e)
{
    const bool has = e.has_plan;
    int status;
    if (e.target_hit && has) {
        status = ZDL_MILP_STOPPED;
    } else if (e.stop_requested) {
        status = has ? ZDL_MILP_STOPPED : ZDL_MILP_STOPPED_NO_SOLUTION;
    } else if (e.primary == 0) {
        if (e.secondary == 7)
            status = ZDL_MILP_UNBOUNDED;
        else
            status = has ? ZDL_MILP_OPTIMAL : ZDL_MILP_INFEASIBLE;
    } else if (e.primary == 1 && e.secondary != 5) {
        switch (e.secondary) {
        case 2: status = has ? ZDL_MILP_OPTIMAL : ZDL_MILP_INFEASIBLE; break;
        case 3:
        case 8: status = has ? ZDL_MILP_NODE_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        case 4: status = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        case 6: status = has ? ZDL_MILP_SOLUTION_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        default: status = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        }
    } else if (e.primary == 1 || e.primary == 5) {
        // An event ended the search, and neither the module nor the target
        // asked for it: CBC marks its own clock running out as an event, and
        // names that ending by the time only when the deadline it holds at
        // the end still lies behind it, which keep_clock may have moved on
        // since.
        if (e.time_limited && !e.target_hit)
            status = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION;
        else
            status = has ? ZDL_MILP_STOPPED : ZDL_MILP_STOPPED_NO_SOLUTION;
    } else {
        status = has ? ZDL_MILP_ABANDONED : ZDL_MILP_FAILED;
    }
    if (e.root_unbounded && !has) status = ZDL_MILP_UNBOUNDED;
    // A root LP cut short by the time limit proves nothing about the problem.
    if (!e.stop_requested && !e.target_hit) {
        if (e.root_stopped) status = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION;
        if (e.root_abandoned) status = has ? ZDL_MILP_ABANDONED : ZDL_MILP_FAILED;
    }
    // The search had a plan that did not come back and none other is known:
    // that proves neither that there is none nor that a limit came first.
    if (e.plan_lost && !has && !e.stop_requested) status = ZDL_MILP_FAILED;
    return status;
}

int MilpInstance::int_info(int id, int32_t *value) const
{
    if (!value) return ZDL_MILP_ERR_ARGUMENT;
    switch (id) {
    case ZDL_MILP_INFO_STATUS: *value = status_; return 0;
    case ZDL_MILP_INFO_SOLUTIONS: *value = solutions_; return 0;
    default: return ZDL_MILP_ERR_UNKNOWN_ID;
    }
}

int MilpInstance::dbl_info(int id, double *value) const
{
    if (!value) return ZDL_MILP_ERR_ARGUMENT;
    switch (id) {
    case ZDL_MILP_INFO_OBJECTIVE: *value = solutions_ > 0 ? best_objective_ : DBL_MAX; return 0;
    case ZDL_MILP_INFO_ABS_GAP: *value = solutions_ > 0 ? abs_gap_result_ : DBL_MAX; return 0;
    case ZDL_MILP_INFO_REL_GAP: *value = solutions_ > 0 ? rel_gap_result_ : DBL_MAX; return 0;
    case ZDL_MILP_INFO_ROOT_TIME: *value = root_time_; return 0;
    case ZDL_MILP_INFO_SEARCH_TIME: *value = search_time_; return 0;
    default: return ZDL_MILP_ERR_UNKNOWN_ID;
    }
}

int MilpInstance::solution(int id, int n_cols, double *x) const
{
    if (id != ZDL_MILP_SOLUTION_PRIMAL) return ZDL_MILP_ERR_UNKNOWN_ID;
    if (n_cols < 0 || n_cols > n_cols_ || (n_cols > 0 && !x)) return ZDL_MILP_ERR_ARGUMENT;
    for (int j = 0; j < n_cols; ++j) x[j] = best_.empty() ? 0.0 : best_[j];
    return 0;
}

void MilpInstance::read_call_input(const NodeView &view, double cutoff, CallInput &in)
{
    const OsiSolverInterface &lp = *view.lp;
    const int nc = lp.getNumCols(), nr = lp.getNumRows();
    in.node = view.node;
    in.incumbent = view.incumbent;
    in.cutoff = cutoff;
    in.lp_status = view.lp_status;
    in.lp_flag = view.lp_flag;
    in.col_lower.assign(lp.getColLower(), lp.getColLower() + nc);
    in.col_upper.assign(lp.getColUpper(), lp.getColUpper() + nc);
    in.row_lower.assign(lp.getRowLower(), lp.getRowLower() + nr);
    in.row_upper.assign(lp.getRowUpper(), lp.getRowUpper() + nr);
    in.x.assign(lp.getColSolution(), lp.getColSolution() + nc);
    // The rows with the cuts of the node: the same count of rows can hold other cuts.
    const CoinPackedMatrix *rows = lp.getMatrixByRow();
    in.starts.clear();
    in.indices.clear();
    in.values.clear();
    for (int i = 0; rows && i < rows->getMajorDim(); ++i) {
        CoinShallowPackedVector r = rows->getVector(i);
        in.starts.push_back(static_cast<int>(in.indices.size()));
        in.indices.insert(in.indices.end(), r.getIndices(), r.getIndices() + r.getNumElements());
        in.values.insert(in.values.end(), r.getElements(), r.getElements() + r.getNumElements());
    }
    in.basis.assign(static_cast<size_t>(nc + nr), 0);
    std::unique_ptr<CoinWarmStart> ws(lp.getWarmStart());
    if (auto *b = dynamic_cast<CoinWarmStartBasis *>(ws.get())) {
        for (int j = 0; j < nc && j < b->getNumStructural(); ++j) in.basis[j] = static_cast<char>(b->getStructStatus(j));
        for (int i = 0; i < nr && i < b->getNumArtificial(); ++i)
            in.basis[nc + i] = static_cast<char>(b->getArtifStatus(i) + 4);
    }
}

int MilpInstance::run_heuristic(CbcModel *model, double &objective, double *new_solution)
{
    if (!heuristic_ || !model || stop_requested_) return 0;
    if (!process_ && model->solver()->getNumCols() != n_cols_) return 0;
    // Where it does not pay: while its last call improved nothing, a call
    // when its calls so far have done a good share of the search's LP work
    // (on a large unit one call takes seconds, and CBC looks at its clock
    // only between nodes); and a call that would not end before the limit.
    // At the root of a preprocessed search the view has none of the root's
    // cuts, so the root's cut passes change nothing the module would see:
    // once the search has a plan, the module's next call is in the tree,
    // and on a large problem (a unit of 1,000 stores, where one call takes
    // 11-13 s of the root's time) so is its first.
    if (process_ && model->getNodeCount() == 0 && model->bestSolution() &&
        (root_called_ || n_cols_ >= kLargeColumns)) {
        ++heuristic_repeats_;
        return 0;
    }
    if (heuristic_calls_ > 0) {
        bool skip = !module_last_improved_ &&
                    static_cast<double>(module_iterations_) > kModuleShare * static_cast<double>(model->getIterationCount());
        if (time_limit_ >= 0 && module_last_cpu_ > time_limit_ - cpu_used() - finish_reserve_) skip = true;
        if (skip) {
            ++heuristic_repeats_;
            return 0;
        }
    }

    auto view = std::make_unique<NodeView>();
    view->lp = node_problem(*model);
    // The copy shares the search's handler; the module's LP solves stay out of the log.
    view->lp->passInMessageHandler(quiet_handler_.get());
    view->lp->resolve();
    module_iterations_ += view->lp->getIterationCount();
    view->lp_status = node_lp_status(*view->lp);
    view->lp_flag = node_lp_flag(*view->lp);
    view->node = model->getNodeCount();
    view->pass = model->getCurrentPassNumber();
    view->incumbent = model->bestSolution() ? model->getObjValue() : DBL_MAX;
    double incumbent = view->incumbent;
    int node = view->node;

    // Not again on what it has seen. The module's callback is a function of
    // the node problem and the incumbent, and a lower incumbent only stops
    // it sooner: on the same node problem it would at best offer again what
    // it offered before. At the root a call pays only when the node LP has
    // moved a good part of the way to the incumbent since the last one: the
    // search's own LP moves a little with every cut pass, the view of the
    // loaded problem (without the root's cuts) only when bounds tighten.
    read_call_input(*view, objective, this_call_);
    if (process_) this_call_.incumbent = this_call_.cutoff = 0.0;
    bool repeat = (process_ || last_call_offered_nothing_) && this_call_ == last_call_;
    if (!repeat && node == 0 && root_called_ && view->lp_status == ZDL_MILP_LP_OPTIMAL) {
        double now = view->lp->getObjValue();
        double way = incumbent < DBL_MAX ? incumbent - last_root_objective_ : 1.0 + std::fabs(last_root_objective_);
        repeat = now - last_root_objective_ < (incumbent < DBL_MAX ? 0.05 : 0.001) * std::max(way, 0.0);
    }
    if (repeat) {
        ++heuristic_repeats_;
        return 0;
    }
    std::swap(last_call_, this_call_);
    last_call_offered_nothing_ = false;
    if (node == 0 && view->lp_status == ZDL_MILP_LP_OPTIMAL) {
        root_called_ = true;
        last_root_objective_ = view->lp->getObjValue();
    }
    ++heuristic_calls_;
    node_ = std::move(view);

    std::vector<double> point(static_cast<size_t>(n_cols_), 0.0);
    int32_t found = 0, flag = 0;
    int32_t r;
    struct ClearNode {
        std::unique_ptr<NodeView> &node;
        ~ClearNode() { node.reset(); }
    } clear{node_};
    const double call_start = cpu_used();
    r = heuristic_(handle(), heuristic_context_, &found, &incumbent, point.data(), &flag);
    module_last_cpu_ = cpu_used() - call_start;
    module_cpu_ += module_last_cpu_;
    module_last_improved_ = false;
    if (process_ && node_ && node_->lp) {
        // The node's basis starts the next view's LP.
        std::unique_ptr<CoinWarmStart> basis(node_->lp->getWarmStart());
        if (basis) view_base_->setWarmStart(basis.get());
    }
    node_.reset();

    if (r == ZDL_MILP_CALLBACK_STOP)
        request_stop();
    else if (r != 0)
        log(catalogue_line("NOTE: ", 393, {text_arg(name_), int_arg(r), int_arg(node)}));
    // A plan the callback handed over counts even when it then failed: it
    // either meets the loaded problem or it is not taken.
    last_call_offered_nothing_ = r == 0;
    if (found != 1) return 0;
    std::string why;
    if (!check_point(point.data(), true, true, &why)) return 0;
    double value = objective_of(point.data());
    keep_plan(point.data(), value);
    if (!(value < objective) || stop_requested_) return 0;
    last_call_offered_nothing_ = false;
    module_last_improved_ = true;
    if (process_) {
        for (size_t j = 0; j < orig_col_.size(); ++j) new_solution[j] = point[orig_col_[j]];
    } else {
        std::copy(point.begin(), point.end(), new_solution);
    }
    objective = value;
    return 1;
}

int MilpInstance::solve_node_lp(double limit)
{
    NodeView *v = node_.get();
    if (!v) return ZDL_MILP_ERR_STATE;
    auto *clp = dynamic_cast<OsiClpSolverInterface *>(v->lp.get());
    if (clp) clp->getModelPtr()->setMaximumSeconds(limit > 0 && limit < DBL_MAX ? limit : -1.0);
    v->lp->resolve();
    module_iterations_ += v->lp->getIterationCount();
    v->lp_status = node_lp_status(*v->lp);
    v->lp_flag = node_lp_flag(*v->lp);
    return 0;
}

int MilpInstance::branch_priority(int col) const
{
    if (!model_) return -1;
    for (int k = 0; k < model_->numberObjects(); ++k) {
        const auto *o = dynamic_cast<const CbcSimpleInteger *>(model_->object(k));
        if (o && o->columnNumber() == col) return o->priority();
    }
    return -1;
}

int MilpInstance::branch_direction(int col) const
{
    if (!model_) return 0;
    for (int k = 0; k < model_->numberObjects(); ++k) {
        const auto *o = dynamic_cast<const CbcSimpleInteger *>(model_->object(k));
        if (o && o->columnNumber() == col) return o->preferredWay();
    }
    return 0;
}

}  // namespace zdl::host
