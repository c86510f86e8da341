// A scripted search node for the node heuristics: while a FakeNode lives,
// the module's node operations (node and pass numbers, bounds, LP state,
// node-LP solves, candidate checks) act on this object instead of the
// solver; every other solver operation still reaches the real one, so a
// working data built on a real instance keeps its pool.
#pragma once

#include <cfloat>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace zdl::test {

// While an instance lives, the global handle Exported_HQHandle points at kernel_, a copy of the
// previous kernel whose milp table is api_, a copy of the previous table with the node operations
// replaced. Only one should live at a time: current() holds a single pointer, and the destructor
// sets it to null rather than back to an earlier instance.
class FakeNode {
public:
    // Node problem.
    int node = 0, pass = 0;
    // get_incumbent_objective returns this value unchanged; it stays DBL_MAX until a test sets it.
    double incumbent = DBL_MAX;
    // The constructor sizes all three to nCols, and get_num_cols reports lower.size(), so they
    // must keep the same length as lp. Column setters use at(), so an out-of-range column throws
    // std::out_of_range.
    std::vector<double> lower, upper, obj;
    // get_int_cols returns a pointer into this vector, which becomes invalid if the test resizes
    // it while the module still holds that pointer.
    std::vector<int> intCols;
    int nRows = 0;
    // operator[] value-initialises the pair, so a row whose lower bound alone was set reads {v,
    // 0.0}. For example, set_row_lower_bound(3, 1.5) leaves {3: {1.5, 0.0}}.
    std::map<int, std::pair<double, double>> rowBounds; // rows changed by the module
    // get_lp_state and set_lp_state copy exactly colState.size() and rowState.size() entries, so
    // the module's arrays must be at least that long. rowState stays empty until setRows is
    // called.
    std::vector<unsigned char> colState, rowState;
    // Node LP: its solution (the same array all along), status and flag.
    std::vector<double> lp;
    int status = 1, flag = 0;
    // Called on every node-LP solve; may change lp and status.
    std::function<void(FakeNode &)> onSolve;
    // Counts every solve_node_lp call, including calls that return an error code.
    int solves = 0;
    // Code given by node-LP solves only (0 = they work).
    int solveRc = 0;
    // check_candidate writes this value to *acc on each call and bumps candidateChecks.
    int acceptCandidates = 1;
    int candidateChecks = 0;
    // Code given by every node operation (0 = they work).
    int failWith = 0;

    // current() is set first so the installed lambdas find this object. kernel_ copies the
    // previous kernel, so operations that are not overridden still reach the real solver.
    // kernel_.milp is pointed at api_ before the handle is published. Exported_HQHandle must not
    // be null, because it is dereferenced here.
    explicit FakeNode(int nCols)
        : lower(nCols, 0.0), upper(nCols, DBL_MAX), obj(nCols, 0.0), colState(nCols, ZDL_MILP_BASIS_AT_LOWER),
          lp(nCols, 0.0)
    {
        current() = this;
        previous_ = Exported_HQHandle;
        kernel_ = *previous_;
        api_ = *previous_->milp;
        install(api_);
        kernel_.milp = &api_;
        Exported_HQHandle = &kernel_;
    }
    ~FakeNode()
    {
        Exported_HQHandle = previous_;
        current() = nullptr;
    }
    // kernel_.milp points at this object's api_ and current() points at this object, so a copy
    // would still act on the original.
    FakeNode(const FakeNode &) = delete;
    FakeNode &operator=(const FakeNode &) = delete;

    void setRows(int n)
    {
        nRows = n;
        // Every row's state is reset to basic, discarding states set earlier.
        rowState.assign(n, ZDL_MILP_BASIS_BASIC);
    }

private:
    // The lambdas are captureless so they convert to the table's function pointers; this static
    // pointer is how they reach the instance.
    static FakeNode *&current()
    {
        static FakeNode *n = nullptr;
        return n;
    }
    // Dereferences without a check, so node operations may be called only while a FakeNode lives.
    static FakeNode &N() { return *current(); }

    static void install(zdl_milp_api &a)
    {
        a.get_node_number = [](zdl_milp *, int32_t *v) -> int32_t { *v = N().node; return N().failWith; };
        a.get_cut_pass = [](zdl_milp *, int32_t *v) -> int32_t { *v = N().pass; return N().failWith; };
        a.get_incumbent_objective = [](zdl_milp *, double *v) -> int32_t { *v = N().incumbent; return N().failWith; };
        a.get_num_cols = [](zdl_milp *, int32_t *v) -> int32_t {
            *v = static_cast<int32_t>(N().lower.size());
            return N().failWith;
        };
        a.get_num_rows = [](zdl_milp *, int32_t *v) -> int32_t { *v = N().nRows; return N().failWith; };
        a.get_col_lower_bounds = [](zdl_milp *, const double **v) -> int32_t { *v = N().lower.data(); return N().failWith; };
        a.get_col_upper_bounds = [](zdl_milp *, const double **v) -> int32_t { *v = N().upper.data(); return N().failWith; };
        a.get_obj_coefficients = [](zdl_milp *, const double **v) -> int32_t { *v = N().obj.data(); return N().failWith; };
        a.get_num_int_cols = [](zdl_milp *, int32_t *v) -> int32_t {
            *v = static_cast<int32_t>(N().intCols.size());
            return N().failWith;
        };
        a.get_int_cols = [](zdl_milp *, int32_t *n, const int32_t **v) -> int32_t {
            *n = static_cast<int32_t>(N().intCols.size());
            *v = N().intCols.data();
            return N().failWith;
        };
        a.set_col_lower_bound = [](zdl_milp *, int32_t c, double v) -> int32_t { N().lower.at(c) = v; return N().failWith; };
        a.set_col_upper_bound = [](zdl_milp *, int32_t c, double v) -> int32_t { N().upper.at(c) = v; return N().failWith; };
        a.set_row_lower_bound = [](zdl_milp *, int32_t r, double v) -> int32_t {
            N().rowBounds[r].first = v;
            return N().failWith;
        };
        a.set_row_upper_bound = [](zdl_milp *, int32_t r, double v) -> int32_t {
            N().rowBounds[r].second = v;
            return N().failWith;
        };
        a.get_lp_state = [](zdl_milp *, uint8_t *c, uint8_t *r) -> int32_t {
            for (size_t i = 0; i < N().colState.size(); ++i) c[i] = N().colState[i];
            for (size_t i = 0; i < N().rowState.size(); ++i) r[i] = N().rowState[i];
            return N().failWith;
        };
        a.set_lp_state = [](zdl_milp *, const uint8_t *c, const uint8_t *r) -> int32_t {
            for (size_t i = 0; i < N().colState.size(); ++i) N().colState[i] = c[i];
            for (size_t i = 0; i < N().rowState.size(); ++i) N().rowState[i] = r[i];
            return N().failWith;
        };
        // The time limit argument is ignored. onSolve runs after the count is bumped, so it sees a
        // solves value of at least 1.
        a.solve_node_lp = [](zdl_milp *, double) -> int32_t {
            FakeNode &n = N();
            n.solves += 1;
            if (n.onSolve) n.onSolve(n);
            return n.solveRc ? n.solveRc : n.failWith;
        };
        a.post_solve_node_lp = [](zdl_milp *) -> int32_t { return N().failWith; };
        a.get_node_lp_solution = [](zdl_milp *, const double **v) -> int32_t { *v = N().lp.data(); return N().failWith; };
        // Computed from obj and lp on each call, never stored. With obj {2,3} and lp {1,4}, the
        // objective is 14.
        a.get_node_lp_objective = [](zdl_milp *, double *v) -> int32_t {
            double s = 0;
            for (size_t i = 0; i < N().lp.size(); ++i) s += N().obj[i] * N().lp[i];
            *v = s;
            return N().failWith;
        };
        a.get_node_lp_status = [](zdl_milp *, int32_t *v) -> int32_t { *v = N().status; return N().failWith; };
        a.get_node_lp_flag = [](zdl_milp *, int32_t *v) -> int32_t { *v = N().flag; return N().failWith; };
        // The candidate vector and the integer arguments are ignored; the answer comes only from
        // acceptCandidates.
        a.check_candidate = [](zdl_milp *, const double *, int32_t, int32_t, int32_t, int32_t *acc) -> int32_t {
            N().candidateChecks += 1;
            *acc = N().acceptCandidates;
            return N().failWith;
        };
    }

    const zdl_kernel *previous_ = nullptr;
    zdl_kernel kernel_{};
    zdl_milp_api api_{};
};

}  // namespace zdl::test
