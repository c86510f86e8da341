#include "solver_cbc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

#include "CbcEventHandler.hpp"
#include "CbcHeuristic.hpp"
#include "CbcHeuristicDiveCoefficient.hpp"
#include "CbcHeuristicFPump.hpp"
#include "CbcHeuristicGreedy.hpp"
#include "CbcHeuristicLocal.hpp"
#include "CbcHeuristicRINS.hpp"
#include "CbcModel.hpp"
#include "CbcSimpleInteger.hpp"
#include "CglClique.hpp"
#include "CglFlowCover.hpp"
#include "CglGomory.hpp"
#include "CglKnapsackCover.hpp"
#include "CglMixedIntegerRounding2.hpp"
#include "CglProbing.hpp"
#include "ClpSimplex.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinPackedMatrix.hpp"
#include "CoinTime.hpp"
#include "CoinWarmStartBasis.hpp"
#include "OsiClpSolverInterface.hpp"
#include "catalogue.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Stops the search when the module asked for it, and at the first solution
// at or below the target, which CBC does not know as a limit of its own.
class StopHandler : public CbcEventHandler {
public:
    explicit StopHandler(MilpInstance *instance) : instance_(instance) {}
    CbcEventHandler *clone() const override { return new StopHandler(*this); }
    CbcAction event(CbcEvent which) override
    {
        try {
            if (instance_->stop_requested()) return stop;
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
// heuristics, so the clone carries the instance that holds the callback.
class ModuleHeuristic : public CbcHeuristic {
public:
    explicit ModuleHeuristic(MilpInstance *instance) : instance_(instance)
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
        try {
            return instance_->run_heuristic(model_, objective, new_solution);
        } catch (...) {
            return 0;
        }
    }

private:
    MilpInstance *instance_;
};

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

// Each CBC search allocates and frees a few hundred KB at the top of the
// heap. With glibc's defaults that top goes back to the system after every
// solve and is taken again by the next, page faults and all: for the many
// small problems of one run (thousands of candidate inners) that costs
// several times the solves themselves. Keeping a few MB at the top ends it.
static void keep_heap_top()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 4 << 20);
    });
#endif
}

MilpInstance::MilpInstance(std::string name, Log log) : name_(std::move(name)), log_(std::move(log))
{
    keep_heap_top();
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
        if (col_type[j] == 'B') {
            col_lower_[j] = std::max(col_lower_[j], 0.0);
            col_upper_[j] = std::min(col_upper_[j], 1.0);
        }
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
        if (col_type[j] == 'B') {
            lo = std::max(lo, 0.0);
            up = std::min(up, 1.0);
        }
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
        if (col_type_[first + k] == 'B') {
            lo = std::max(lo, 0.0);
            up = std::min(up, 1.0);
        }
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

void MilpInstance::add_cut_generators(CbcModel &model) const
{
    // Automatic is the moderate set. Moderate runs the generators at the root
    // only; aggressive lets CBC call them in the tree as well.
    int level = cut_level_ < 0 ? 1 : cut_level_;
    if (level == 0) return;
    int how_often = level >= 2 ? -1 : -99;
    CglProbing probing;
    // Probing on the objective as a row (objective <= incumbent) costs more
    // than it gives on the pack-fit model: its objective row holds every
    // column, and the first root cut pass after a heuristic's plan took
    // twice as long with it (59 s against 25 s CPU at 1,000 stores), a pass
    // the time limit cannot cut short.
    probing.setUsingObjective(0);
    probing.setMaxPass(level >= 2 ? 3 : 1);
    probing.setMaxProbe(level >= 2 ? 100 : 10);
    probing.setMaxLook(level >= 2 ? 50 : 10);
    CglGomory gomory;
    gomory.setLimit(level >= 2 ? 300 : 100);
    CglKnapsackCover knapsack;
    CglClique clique;
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    CglMixedIntegerRounding2 mir;
    CglFlowCover flow;
    // addCutGenerator copies each generator.
    model.addCutGenerator(&probing, how_often, "Probing");
    model.addCutGenerator(&gomory, how_often, "Gomory");
    model.addCutGenerator(&knapsack, how_often, "Knapsack");
    model.addCutGenerator(&clique, how_often, "Clique");
    model.addCutGenerator(&mir, how_often, "MixedIntegerRounding2");
    model.addCutGenerator(&flow, how_often, "FlowCover");
    if (level >= 2) model.setMaximumCutPassesAtRoot(50);
}

void MilpInstance::add_heuristics(CbcModel &model) const
{
    // Automatic is the moderate set.
    int level = heur_level_ < 0 ? 2 : heur_level_;
    if (level == 0) return;
    CbcRounding rounding(model);
    model.addHeuristic(&rounding, "Rounding");
    CbcHeuristicFPump pump(model);
    // The pump keeps its own clock; left alone it can outlast the solve's limit.
    if (time_limit_ >= 0) pump.setMaximumTime(std::max(time_limit_, 1e-3));
    model.addHeuristic(&pump, "FeasibilityPump");
    if (level >= 2) {
        CbcHeuristicRINS rins(model);
        model.addHeuristic(&rins, "RINS");
        CbcHeuristicGreedyCover greedy(model);
        model.addHeuristic(&greedy, "GreedyCover");
        CbcHeuristicLocal local(model);
        model.addHeuristic(&local, "LocalSearch");
    }
    if (level >= 3) {
        CbcHeuristicDiveCoefficient dive(model);
        model.addHeuristic(&dive, "DiveCoefficient");
    }
}

int MilpInstance::solve()
{
    if (!loaded_) {
        status_ = ZDL_MILP_NOT_SOLVED;
        return ZDL_MILP_ERR_STATE;
    }
    model_.reset();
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
    root_unbounded_ = false;
    root_stopped_ = false;
    root_abandoned_ = false;
    node_.reset();

    bool failed = false, out_of_memory = false;
    double start = CoinCpuTime();
    try {
        print_handler_ = std::make_unique<PrintHandler>(this);
        auto model = std::make_unique<CbcModel>(*lp_);
        model_ = std::move(model);
        CbcModel &m = *model_;
        m.setNumberThreads(0);
        m.solver()->messageHandler()->setLogLevel(0);
        m.passInMessageHandler(print_handler_.get());
        // The search's lines at levels 1 and 2, the LP solver's only at 3:
        // at every node they would bury the search's progress.
        m.setLogLevel(print_level_ >= 3 ? 2 : std::min(print_level_, 1));
        quiet_handler_ = std::make_unique<CoinMessageHandler>();
        quiet_handler_->setLogLevel(0);
        lp_handler_ = std::make_unique<PrintHandler>(this);
        lp_handler_->setLogLevel(print_level_ >= 3 ? 1 : 0);
        m.solver()->passInMessageHandler(lp_handler_.get());
        if (print_freq_ > 0) m.setPrintFrequency(print_freq_);
        if (node_limit_ >= 0) m.setMaximumNodes(node_limit_);
        if (solution_limit_ >= 1) m.setMaximumSolutions(solution_limit_);
        m.setAllowableGap(abs_gap_);
        m.setAllowableFractionGap(rel_gap_);
        m.setIntegerTolerance(int_tol_);
        if (has_cutoff_) m.setCutoff(cutoff_);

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
                int col = o->columnNumber();
                o->setPriority(1 + static_cast<int>(std::distance(levels.begin(), levels.find(priority_[col]))));
                o->setPreferredWay(direction_[col]);
            }
        }
        add_cut_generators(m);
        add_heuristics(m);
        if (heuristic_) {
            ModuleHeuristic h(this);
            m.addHeuristic(&h, "module heuristic");
        }
        StopHandler events(this);
        m.passInEventHandler(&events);

        if (!warm_start_.empty()) {
            // CBC would take a fractional start, round it and keep the
            // objective it was given: the start is checked here instead.
            std::string why;
            if (check_point(warm_start_.data(), true, true, &why))
                m.setBestSolution(warm_start_.data(), n_cols_, objective_of(warm_start_.data()), false);
            else
                log(catalogue_line("NOTE: ", 392, {text_arg(name_), text_arg(why)}));
        }

        // The time limit is CPU time and covers the root LP as well, which
        // CBC's own limit does not.
        auto *clp = dynamic_cast<OsiClpSolverInterface *>(m.solver());
        if (time_limit_ >= 0 && clp) clp->getModelPtr()->setMaximumSeconds(time_limit_);
        m.initialSolve();
        root_time_ = CoinCpuTime() - start;
        root_unbounded_ = m.solver()->isProvenDualInfeasible();
        // A root LP that proved nothing (not even that the cutoff excludes
        // it) was cut short: by the time limit (Clp's status 3), or by
        // numerical trouble.
        const OsiSolverInterface &root = *m.solver();
        root_abandoned_ = root.isAbandoned();
        root_stopped_ = !root_abandoned_ && !root.isProvenOptimal() && !root.isProvenPrimalInfeasible() &&
                        !root.isProvenDualInfeasible() && !root.isDualObjectiveLimitReached();
        if (time_limit_ >= 0) m.setMaximumSeconds(std::max(time_limit_ - root_time_, 1e-6));
        m.branchAndBound();
    } catch (const std::bad_alloc &) {
        out_of_memory = true;
    } catch (...) {
        failed = true;
    }
    node_.reset();
    search_time_ = std::max(0.0, CoinCpuTime() - start - root_time_);
    try {
        read_results(failed, out_of_memory);
    } catch (...) {
        status_ = ZDL_MILP_FAILED;
        solutions_ = 0;
        best_.clear();
    }
    if (failed || out_of_memory)
        log(catalogue_line("ERROR: ", 394, {text_arg(name_), int_arg(status_)}));
    return 0;
}

void MilpInstance::read_results(bool failed, bool out_of_memory)
{
    CbcModel *m = model_.get();
    const double *best = m ? m->bestSolution() : nullptr;
    bool has = best != nullptr && !out_of_memory;
    if (has) {
        best_.assign(best, best + n_cols_);
        best_objective_ = objective_of(best_.data());
        solutions_ = std::max(1, m->getSolutionCount());
        // The caller recomputes the bound as (UB - 1e-10 g) / (1 + g) from the
        // relative gap g, which is exact for this form of the gap.
        double bound = m->getBestPossibleObjValue();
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
    int primary = m->status(), secondary = m->secondaryStatus();
    if (target_hit_ && has) {
        status_ = ZDL_MILP_STOPPED;
    } else if (stop_requested_) {
        status_ = has ? ZDL_MILP_STOPPED : ZDL_MILP_STOPPED_NO_SOLUTION;
    } else if (primary == 0) {
        if (secondary == 7)
            status_ = ZDL_MILP_UNBOUNDED;
        else
            status_ = has ? ZDL_MILP_OPTIMAL : ZDL_MILP_INFEASIBLE;
    } else if (primary == 1) {
        switch (secondary) {
        case 2: status_ = has ? ZDL_MILP_OPTIMAL : ZDL_MILP_INFEASIBLE; break;
        case 3:
        case 8: status_ = has ? ZDL_MILP_NODE_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        case 4: status_ = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        case 6: status_ = has ? ZDL_MILP_SOLUTION_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        case 5: status_ = has ? ZDL_MILP_STOPPED : ZDL_MILP_STOPPED_NO_SOLUTION; break;
        default: status_ = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION; break;
        }
    } else if (primary == 5) {
        status_ = has ? ZDL_MILP_STOPPED : ZDL_MILP_STOPPED_NO_SOLUTION;
    } else {
        status_ = has ? ZDL_MILP_ABANDONED : ZDL_MILP_FAILED;
    }
    if (root_unbounded_ && !has) status_ = ZDL_MILP_UNBOUNDED;
    // A root LP cut short by the time limit proves nothing about the problem.
    if (!stop_requested_ && !target_hit_) {
        if (root_stopped_) status_ = has ? ZDL_MILP_TIME_LIMIT : ZDL_MILP_LIMIT_NO_SOLUTION;
        if (root_abandoned_) status_ = has ? ZDL_MILP_ABANDONED : ZDL_MILP_FAILED;
    }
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
    if (model->solver()->getNumCols() != n_cols_) return 0;

    auto view = std::make_unique<NodeView>();
    view->lp.reset(model->solver()->clone());
    // The copy shares the search's handler; the module's LP solves stay out of the log.
    view->lp->passInMessageHandler(quiet_handler_.get());
    view->lp->resolve();
    view->lp_status = node_lp_status(*view->lp);
    view->lp_flag = node_lp_flag(*view->lp);
    view->node = model->getNodeCount();
    view->pass = model->getCurrentPassNumber();
    view->incumbent = model->bestSolution() ? model->getObjValue() : DBL_MAX;
    double incumbent = view->incumbent;
    int node = view->node;

    read_call_input(*view, objective, this_call_);
    bool repeat = last_call_offered_nothing_ && this_call_ == last_call_;
    std::swap(last_call_, this_call_);
    last_call_offered_nothing_ = false;
    if (repeat) {
        ++heuristic_repeats_;
        last_call_offered_nothing_ = true;
        return 0;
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
    r = heuristic_(handle(), heuristic_context_, &found, &incumbent, point.data(), &flag);
    node_.reset();

    if (r == ZDL_MILP_CALLBACK_STOP) {
        request_stop();
        return 0;
    }
    if (r != 0) {
        log(catalogue_line("NOTE: ", 393, {text_arg(name_), int_arg(r), int_arg(node)}));
        return 0;
    }
    last_call_offered_nothing_ = true;
    if (found != 1) return 0;
    std::string why;
    if (!check_point(point.data(), true, true, &why)) return 0;
    double value = objective_of(point.data());
    if (!(value < objective)) return 0;
    last_call_offered_nothing_ = false;
    std::copy(point.begin(), point.end(), new_solution);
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
