// The host's MILP solver on COIN-OR CBC 2.10: one MilpInstance per
// zdl_milp handle of the boundary (solver_api.cpp turns the boundary's C
// calls into these methods and catches everything they throw).
//
// CBC is driven through CbcModel and OsiClpSolverInterface directly, single
// threaded. Unless cuts are off, the search runs on CBC's preprocessed form
// of the problem (fewer rows and columns, tighter bounds); the module never
// sees it: its heuristic callback works on the problem as loaded, with the
// node's bounds carried over, and every solution goes back to the loaded
// columns before anyone reads it.
#pragma once

#include <cfloat>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_api.h"
#include "pool.h"

class CbcModel;
class CglPreProcess;
class CoinMessageHandler;
class OsiClpSolverInterface;
class OsiSolverInterface;

namespace zdl::host {

// The table of boundary operations the kernel hands to the module.
const zdl_milp_api *solver_milp_api();

// The node problem the heuristic callback works on: a copy of CBC's node
// solver, re-solved, because CBC's own LP is not always current when it
// calls heuristics, and because every fixing then leaves CBC untouched.
struct NodeView {
    std::unique_ptr<OsiSolverInterface> lp;
    int node = 0;
    int pass = 0;
    double incumbent = 0.0;
    int lp_status = ZDL_MILP_LP_OPTIMAL;
    int lp_flag = 0;
};

// What an exception out of the solver is: memory running out for
// std::bad_alloc (not for its std::bad_array_new_length, a size computed
// wrong), else a failure of the solver, named for the log.
struct SolverException {
    bool out_of_memory = false;
    std::string what;
};
SolverException solver_exception(std::exception_ptr e);

// How CBC ended a search and what the instance knows besides, and the
// status the instance reports for it.
struct SearchEnd {
    int primary = 0, secondary = 0;  // CbcModel::status(), secondaryStatus()
    bool has_plan = false;           // a plan that meets the loaded problem
    bool plan_lost = false;          // CBC had a plan that did not come back to the loaded problem
    bool stop_requested = false;     // the module or its print function asked to stop
    bool target_hit = false;
    bool time_limited = false;       // the solve has a time limit
    bool root_unbounded = false, root_stopped = false, root_abandoned = false;
};
int search_status(const SearchEnd &end);

class MilpInstance {
public:
    using Log = std::function<void(const std::string &)>;

    MilpInstance(std::string name, Log log);
    ~MilpInstance();
    MilpInstance(const MilpInstance &) = delete;
    MilpInstance &operator=(const MilpInstance &) = delete;

    zdl_milp *handle() { return reinterpret_cast<zdl_milp *>(this); }
    static MilpInstance *from(zdl_milp *m) { return reinterpret_cast<MilpInstance *>(m); }

    Pool &pool() { return pool_; }
    void set_print(void *object, zdl_milp_print_fn fn);
    void *print_object() const { return print_object_; }

    int load_problem(int n_cols, int n_rows, int64_t n_elements, int sense, const double *obj,
                     const char *col_type, const double *col_lower, const double *col_upper, const char *row_type,
                     const double *rhs, const double *range, const int32_t *row_starts,
                     const int32_t *row_lengths, const int32_t *col_indices, const double *values,
                     const char *const *col_names, const char *const *row_names, int name_width);
    bool loaded() const { return loaded_; }
    // Changes to the loaded problem between solves: the matrix, the column
    // and row types, priorities and parameters stay; the last solve's
    // results and the warm start go, as with a new load.
    int set_col_bounds(int first, int n, const double *lower, const double *upper);
    int set_obj_coefficients(int first, int n, const double *objective);
    // The new right-hand sides keep each row's loaded type; an 'R' row keeps its range.
    int set_rhs(int first, int n, const double *rhs);
    int set_priorities(int n, const int32_t *cols, const int32_t *priorities, const int32_t *directions);
    int set_int_param(int id, int value);
    int set_dbl_param(int id, double value);
    void set_heuristic(zdl_milp_heuristic_fn fn, void *context)
    {
        heuristic_ = fn;
        heuristic_context_ = context;
    }
    int set_warm_start(int n_cols, const double *x);
    int solve();
    int int_info(int id, int32_t *value) const;
    int dbl_info(int id, double *value) const;
    int solution(int id, int n_cols, double *x) const;

    // Whether x meets the loaded problem (not the node's bounds): column
    // bounds, integrality within the integer tolerance, every row. On
    // failure `why` says what failed first.
    bool check_point(const double *x, bool bounds, bool rows, std::string *why) const;
    double objective_of(const double *x) const;

    // During the heuristic callback: the node view, else null.
    NodeView *node() { return node_.get(); }
    int solve_node_lp(double limit);
    const std::vector<int32_t> &int_cols() const { return int_cols_; }

    // What the solver's pieces report back to the instance while it searches.
    void request_stop() { stop_requested_ = true; }
    bool stop_requested() const { return stop_requested_; }
    bool target_reached(double objective) const { return has_target_ && objective <= target_ + 1e-9; }
    void note_target_reached() { target_hit_ = true; }
    void print_line(int level, int number, const char *text, int64_t length);
    // Runs the module's heuristic at the current node of `model`; 1 with a
    // better point in new_solution and its objective in objective.
    int run_heuristic(CbcModel *model, double &objective, double *new_solution);
    void log(const std::string &line) const
    {
        if (log_) log_(line);
    }

    // Recorded parameter values, for ids without a meaning in CBC as well.
    const std::map<int, int> &int_params() const { return int_params_; }
    const std::map<int, double> &dbl_params() const { return dbl_params_; }
    // The CBC branching priority of column col after the last solve (a
    // smaller value branches first), and its preferred direction; -1 and 0
    // when the column has no integer object.
    int branch_priority(int col) const;
    int branch_direction(int col) const;
    // Whether the last solve searched CBC's preprocessed form of the problem.
    bool preprocessed() const { return preprocessed_; }
    // The column of the preprocessed search that loaded column col became;
    // -1 when preprocessing took it out or the search was not preprocessed.
    int search_column(int col) const
    {
        return col >= 0 && static_cast<size_t>(col) < search_col_.size() ? search_col_[col] : -1;
    }
    // Times the module's heuristic ran during the last solve.
    int heuristic_calls() const { return heuristic_calls_; }
    // Calls not repeated because their node problem and incumbent were those
    // of the previous call, which offered nothing.
    int heuristic_repeats() const { return heuristic_repeats_; }

    // CPU seconds (user and system) of the process since the solve began.
    double cpu_used() const;
    // Tells CBC, whose own clock counts user time only, how much of the time
    // limit is left, so that the search ends when user and system time
    // together reach it. `node_done` when a node has just been processed,
    // `cuts_done` when a cut pass has generated its cuts.
    void keep_clock(CbcModel &model, bool node_done = false, bool cuts_done = false);
    // A message handler that prints nothing, for LP copies of the search.
    CoinMessageHandler *quiet_handler() const { return quiet_handler_.get(); }

private:
    void add_cut_generators(CbcModel &model, int columns) const;
    void add_heuristics(CbcModel &model, int columns) const;
    // Preprocesses original_ for the search; false when the search should
    // run on the loaded problem instead.
    bool preprocess();
    // Whether two integer columns of the loaded problem have the same cost
    // and the same entries.
    bool has_integer_twins() const;
    // The view of the loaded problem at the node of `model`: a copy of the
    // node's solver, or, when the search is preprocessed, the loaded problem
    // with the node's integer bounds.
    std::unique_ptr<OsiSolverInterface> node_problem(CbcModel &model);
    // Keeps x, a plan in the loaded columns that passed check_point, when it
    // is the best kept so far.
    void keep_plan(const double *x, double objective);
    // CBC's best solution in the loaded columns; false when there is none or
    // it does not meet the loaded problem (then `lost` says why).
    bool search_solution(std::vector<double> &x, std::string &lost);
    void read_results(bool failed, bool out_of_memory);
    // Logs why CBC's best plan is not the instance's, and which plan is.
    void log_lost_plan(const std::string &why, bool kept) const;
    // Everything of a node problem the module's callback can read, to tell a
    // repeated call from a new one.
    struct CallInput {
        int node = -1;
        double incumbent = 0.0, cutoff = 0.0;
        int lp_status = 0, lp_flag = 0;
        std::vector<double> col_lower, col_upper, row_lower, row_upper, x, values;
        std::vector<int> starts, indices;
        std::vector<char> basis;
        bool operator==(const CallInput &) const = default;
    };
    static void read_call_input(const NodeView &view, double cutoff, CallInput &in);
    void forget_results();
    // Refuses a problem with a value the engine cannot compute with: logs
    // what and returns ZDL_MILP_ERR_RANGE.
    int check_range(int n_cols, int n_rows, const double *obj, const char *col_type, const double *col_lower,
                    const double *col_upper, const char *row_type, const double *rhs, const double *range,
                    const int32_t *row_starts, const int32_t *row_lengths, const double *values,
                    const char *const *col_names, const char *const *row_names, int name_width) const;
    int refuse(const std::string &what, double value) const;

    std::string name_;
    Log log_;
    Pool pool_;
    void *print_object_ = nullptr;
    zdl_milp_print_fn print_fn_ = nullptr;

    // The loaded problem, kept for the checks.
    bool loaded_ = false;
    int n_cols_ = 0, n_rows_ = 0;
    std::vector<double> obj_, col_lower_, col_upper_, row_lower_, row_upper_;
    // The range of each 'R' row as loaded (0 for other rows): a new
    // right-hand side keeps it even where one side is none.
    std::vector<double> row_range_;
    std::vector<char> is_int_;
    std::vector<char> col_type_, row_type_;
    std::vector<int32_t> int_cols_;
    std::vector<int64_t> row_start_;  // n_rows_ + 1 entries
    std::vector<int32_t> row_index_;
    std::vector<double> row_value_;
    std::unique_ptr<OsiClpSolverInterface> lp_;

    std::vector<int32_t> priority_;   // per column: the module's priority (0 when not given)
    std::vector<int32_t> direction_;  // per column: -1, 0 or 1
    bool has_priorities_ = false;
    std::vector<double> warm_start_;

    std::map<int, int> int_params_;
    std::map<int, double> dbl_params_;
    double time_limit_ = -1.0;
    int node_limit_ = -1;
    int solution_limit_ = -1;
    double cutoff_ = 0.0;
    bool has_cutoff_ = false;
    double target_ = 0.0;
    bool has_target_ = false;
    double abs_gap_ = 1e-4;
    double rel_gap_ = 1e-4;
    double int_tol_ = 1e-5;
    int print_level_ = 0;
    int print_freq_ = 0;
    int cut_level_ = -1;
    int heur_level_ = -1;

    zdl_milp_heuristic_fn heuristic_ = nullptr;
    void *heuristic_context_ = nullptr;
    std::unique_ptr<NodeView> node_;
    bool stop_requested_ = false;
    bool target_hit_ = false;
    bool root_unbounded_ = false;
    bool root_stopped_ = false;
    bool root_abandoned_ = false;
    int heuristic_calls_ = 0;
    // CBC calls heuristics after each cut pass of a node and again when the
    // node is done, often with nothing changed in between. The module's
    // callback is a function of the node problem and the incumbent, so a call
    // with exactly the input of the previous one, which offered nothing,
    // would offer nothing again: it is not repeated.
    CallInput last_call_, this_call_;
    bool last_call_offered_nothing_ = false;
    int heuristic_repeats_ = 0;

    // The search of the last solve. With preprocessing, original_ is the
    // loaded problem that preprocessing started from (it receives the
    // solution mapped back), view_base_ the loaded problem from which node
    // views are made (holding the basis of the last view), and column j of
    // the search is loaded column orig_col_[j].
    double cpu_start_ = 0.0;
    // The clock's view of the search: when the last node ended, what a node
    // costs lately, what ending the search costs, and when the root's cut
    // passes have had their share of the time.
    double last_node_cpu_ = -1.0, last_cuts_cpu_ = -1.0, node_cost_ = 0.0, finish_reserve_ = 0.0;
    double root_cut_budget_ = DBL_MAX;
    // The module's heuristic: the LP iterations of its node views (its work,
    // counted so that decisions on it repeat run to run), the CPU seconds of
    // all its calls and of the last one, and whether that call improved the
    // incumbent.
    int64_t module_iterations_ = 0;
    double module_cpu_ = 0.0, module_last_cpu_ = 0.0;
    bool module_last_improved_ = false;
    bool root_cuts_ended_ = false;
    std::unique_ptr<OsiSolverInterface> original_, view_base_;
    std::unique_ptr<CglPreProcess> process_;
    OsiSolverInterface *presolved_ = nullptr;  // process_'s
    bool preprocessed_ = false;
    std::vector<int> orig_col_, search_col_;
    // The best plan of the module's heuristic (or the start) in the loaded
    // columns: CBC may refuse a plan in its preprocessed problem, and a
    // plan that met the loaded problem is never lost.
    std::vector<double> kept_;
    double kept_objective_ = 0.0;
    // The node LP objective of the last call at the root, to call again only
    // when the root's cuts have moved it.
    double last_root_objective_ = 0.0;
    bool root_called_ = false;

    // Results of the last solve; the model keeps the print handler.
    std::unique_ptr<CoinMessageHandler> print_handler_, lp_handler_, quiet_handler_;
    std::unique_ptr<CbcModel> model_;
    int status_ = ZDL_MILP_NOT_SOLVED;
    int solutions_ = 0;
    std::vector<double> best_;
    double best_objective_ = 0.0;
    double abs_gap_result_ = 0.0, rel_gap_result_ = 0.0;
    double root_time_ = 0.0, search_time_ = 0.0;
};

}  // namespace zdl::host
