// The MILP solver's side of the boundary: the C operations of zdl_milp_api
// on MilpInstance. Nothing thrown below ever reaches the module: each
// operation catches everything and answers with a code.
#include <cfloat>
#include <exception>

#include "CoinWarmStartBasis.hpp"
#include "OsiSolverInterface.hpp"
#include "kernel.h"
#include "solver_cbc.h"

namespace zdl::host {

namespace {

// Every handle-taking operation goes through this: a null handle gives ZDL_MILP_ERR_ARGUMENT
// without calling f, and any exception becomes ZDL_MILP_ERR_MEMORY or ZDL_MILP_ERR_SOLVER, so only
// a code crosses the C boundary.
template <typename F>
int32_t guarded(zdl_milp *m, F &&f)
{
    if (!m) return ZDL_MILP_ERR_ARGUMENT;
    try {
        return f(*MilpInstance::from(m));
    } catch (...) {
        return solver_exception(std::current_exception()).out_of_memory ? ZDL_MILP_ERR_MEMORY : ZDL_MILP_ERR_SOLVER;
    }
}

// A node operation: only while the module's heuristic callback runs.
template <typename F>
int32_t on_node(zdl_milp *m, F &&f)
{
    // node() is non-null only while the heuristic callback runs; outside it, every node operation
    // answers ZDL_MILP_ERR_STATE.
    return guarded(m, [&](MilpInstance &in) -> int32_t {
        NodeView *v = in.node();
        return v ? f(in, *v) : ZDL_MILP_ERR_STATE;
    });
}

// Returns 0 or an error code so callers can write if (int32_t r = checked_col(...)) return r; the
// range is the node LP's current column count.
int32_t checked_col(const NodeView &v, int32_t col)
{
    return col >= 0 && col < v.lp->getNumCols() ? 0 : ZDL_MILP_ERR_ARGUMENT;
}

int32_t checked_row(const NodeView &v, int32_t row)
{
    return row >= 0 && row < v.lp->getNumRows() ? 0 : ZDL_MILP_ERR_ARGUMENT;
}

zdl_milp_api make_api()
{
    // Value-initialised, so any field left unassigned stays null; size records this build's
    // layout. Each lambda captures nothing, so it converts to the plain C function pointer its
    // field expects.
    zdl_milp_api a{};
    a.size = sizeof(zdl_milp_api);

    // No instance exists yet, so this one cannot use guarded and catches for itself. *milp is
    // cleared first, so a failure leaves the caller with null. ctx is taken as the Kernel, and a
    // null ctx leaves the log empty.
    a.create_instance = [](void *ctx, const char *name, zdl_milp **milp) -> int32_t {
        if (!milp) return ZDL_MILP_ERR_ARGUMENT;
        *milp = nullptr;
        try {
            auto *kernel = static_cast<Kernel *>(ctx);
            MilpInstance::Log log;
            if (kernel) log = [kernel](const std::string &line) { kernel->log(line); };
            auto *in = new MilpInstance(name ? name : "", std::move(log));
            *milp = in->handle();
            return 0;
        } catch (...) {
            return solver_exception(std::current_exception()).out_of_memory ? ZDL_MILP_ERR_MEMORY : ZDL_MILP_ERR_SOLVER;
        }
    };
    a.free_instance = [](zdl_milp *m) -> int32_t {
        return guarded(m, [](MilpInstance &in) -> int32_t {
            // An instance whose callback is running is still in use by its own search, so it
            // cannot be deleted from inside that callback.
            if (in.node()) return ZDL_MILP_ERR_STATE;  // not from inside its own callback
            delete &in;
            return 0;
        });
    };
    // Not guarded: it throws nothing here. A null handle gives null; otherwise the instance's pool
    // is handed out as the opaque zdl_pool.
    a.get_pool = [](zdl_milp *m) -> zdl_pool * {
        return m ? reinterpret_cast<zdl_pool *>(&MilpInstance::from(m)->pool()) : nullptr;
    };
    a.set_print_object = [](zdl_milp *m, void *object, zdl_milp_print_fn fn) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            in.set_print(object, fn);
            return 0;
        });
    };
    a.get_print_object = [](zdl_milp *m) -> void * { return m ? MilpInstance::from(m)->print_object() : nullptr; };

    a.load_problem = [](zdl_milp *m, int32_t n_cols, int32_t n_rows, int64_t n_elements, int32_t sense,
                        const double *obj, const char *col_type, const double *col_lower, const double *col_upper,
                        const char *row_type, const double *rhs, const double *range, const int32_t *row_starts,
                        const int32_t *row_lengths, const int32_t *col_indices, const double *values,
                        const char *const *col_names, const char *const *row_names, int32_t name_width) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            // Loading, solving and the whole-problem setters below are all refused while a
            // callback runs on the same instance.
            if (in.node()) return ZDL_MILP_ERR_STATE;
            return in.load_problem(n_cols, n_rows, n_elements, sense, obj, col_type, col_lower, col_upper, row_type,
                                   rhs, range, row_starts, row_lengths, col_indices, values, col_names, row_names,
                                   name_width);
        });
    };
    a.set_priorities = [](zdl_milp *m, int32_t n, const int32_t *cols, const int32_t *priorities,
                          const int32_t *directions) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.set_priorities(n, cols, priorities, directions); });
    };
    a.set_int_param = [](zdl_milp *m, int32_t id, int32_t value) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.set_int_param(id, value); });
    };
    a.set_dbl_param = [](zdl_milp *m, int32_t id, double value) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.set_dbl_param(id, value); });
    };
    a.set_heuristic_callback = [](zdl_milp *m, zdl_milp_heuristic_fn fn, void *context) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            // A null callback also drops the context, so no stale context is kept with it.
            in.set_heuristic(fn, fn ? context : nullptr);
            return 0;
        });
    };
    a.set_warm_start = [](zdl_milp *m, int32_t n_cols, const double *x) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.set_warm_start(n_cols, x); });
    };
    a.solve = [](zdl_milp *m) -> int32_t {
        return guarded(m, [](MilpInstance &in) -> int32_t {
            if (in.node()) return ZDL_MILP_ERR_STATE;
            return in.solve();
        });
    };
    a.get_int_info = [](zdl_milp *m, int32_t id, int32_t *value) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.int_info(id, value); });
    };
    a.get_dbl_info = [](zdl_milp *m, int32_t id, double *value) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.dbl_info(id, value); });
    };
    // The last argument is accepted and not used.
    a.get_solution = [](zdl_milp *m, int32_t id, int32_t n_cols, double *x, int32_t) -> int32_t {
        return guarded(m, [&](MilpInstance &in) { return in.solution(id, n_cols, x); });
    };

    a.get_node_number = [](zdl_milp *m, int32_t *node) -> int32_t {
        // The pointer checks sit inside on_node, so outside a callback ZDL_MILP_ERR_STATE wins
        // even over a null output pointer.
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!node) return ZDL_MILP_ERR_ARGUMENT;
            *node = v.node;
            return 0;
        });
    };
    a.get_cut_pass = [](zdl_milp *m, int32_t *pass) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!pass) return ZDL_MILP_ERR_ARGUMENT;
            *pass = v.pass;
            return 0;
        });
    };
    a.get_incumbent_objective = [](zdl_milp *m, double *objective) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!objective) return ZDL_MILP_ERR_ARGUMENT;
            *objective = v.incumbent;
            return 0;
        });
    };
    a.get_num_cols = [](zdl_milp *m, int32_t *n) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!n) return ZDL_MILP_ERR_ARGUMENT;
            *n = v.lp->getNumCols();
            return 0;
        });
    };
    a.get_num_rows = [](zdl_milp *m, int32_t *n) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!n) return ZDL_MILP_ERR_ARGUMENT;
            *n = v.lp->getNumRows();
            return 0;
        });
    };
    a.get_col_lower_bounds = [](zdl_milp *m, const double **lower) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!lower) return ZDL_MILP_ERR_ARGUMENT;
            *lower = v.lp->getColLower();
            return 0;
        });
    };
    a.get_col_upper_bounds = [](zdl_milp *m, const double **upper) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!upper) return ZDL_MILP_ERR_ARGUMENT;
            *upper = v.lp->getColUpper();
            return 0;
        });
    };
    a.get_obj_coefficients = [](zdl_milp *m, const double **objective) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!objective) return ZDL_MILP_ERR_ARGUMENT;
            *objective = v.lp->getObjCoefficients();
            return 0;
        });
    };
    a.get_num_int_cols = [](zdl_milp *m, int32_t *n) -> int32_t {
        // The integer columns come from the instance and not from the node LP, so they are the
        // same at every node.
        return on_node(m, [&](MilpInstance &in, NodeView &) -> int32_t {
            if (!n) return ZDL_MILP_ERR_ARGUMENT;
            *n = static_cast<int32_t>(in.int_cols().size());
            return 0;
        });
    };
    a.get_int_cols = [](zdl_milp *m, int32_t *n, const int32_t **cols) -> int32_t {
        return on_node(m, [&](MilpInstance &in, NodeView &) -> int32_t {
            if (!n || !cols) return ZDL_MILP_ERR_ARGUMENT;
            *n = static_cast<int32_t>(in.int_cols().size());
            *cols = in.int_cols().data();
            return 0;
        });
    };
    a.set_col_lower_bound = [](zdl_milp *m, int32_t col, double value) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (int32_t r = checked_col(v, col)) return r;
            // Only the node's LP is changed; the loaded problem keeps its bounds.
            v.lp->setColLower(col, value);
            return 0;
        });
    };
    a.set_col_upper_bound = [](zdl_milp *m, int32_t col, double value) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (int32_t r = checked_col(v, col)) return r;
            v.lp->setColUpper(col, value);
            return 0;
        });
    };
    a.set_row_lower_bound = [](zdl_milp *m, int32_t row, double value) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (int32_t r = checked_row(v, row)) return r;
            v.lp->setRowLower(row, value);
            return 0;
        });
    };
    a.set_row_upper_bound = [](zdl_milp *m, int32_t row, double value) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (int32_t r = checked_row(v, row)) return r;
            v.lp->setRowUpper(row, value);
            return 0;
        });
    };
    a.get_lp_state = [](zdl_milp *m, uint8_t *cols, uint8_t *rows) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!cols || !rows) return ZDL_MILP_ERR_ARGUMENT;
            // The caller's arrays must hold one entry per column and per row. Without a basis, or
            // for entries beyond its size, columns read as atLowerBound and rows as basic.
            std::unique_ptr<CoinWarmStart> ws(v.lp->getWarmStart());
            auto *basis = dynamic_cast<CoinWarmStartBasis *>(ws.get());
            int nc = v.lp->getNumCols(), nr = v.lp->getNumRows();
            for (int j = 0; j < nc; ++j)
                cols[j] = static_cast<uint8_t>(basis && j < basis->getNumStructural() ? basis->getStructStatus(j)
                                                                                      : CoinWarmStartBasis::atLowerBound);
            for (int i = 0; i < nr; ++i)
                rows[i] = static_cast<uint8_t>(basis && i < basis->getNumArtificial() ? basis->getArtifStatus(i)
                                                                                     : CoinWarmStartBasis::basic);
            return 0;
        });
    };
    a.set_lp_state = [](zdl_milp *m, const uint8_t *cols, const uint8_t *rows) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!cols || !rows) return ZDL_MILP_ERR_ARGUMENT;
            int nc = v.lp->getNumCols(), nr = v.lp->getNumRows();
            // Everything is validated before the basis is built, so a bad entry leaves the LP's
            // warm start untouched; values above 3 fall outside CoinWarmStartBasis's four
            // statuses.
            for (int j = 0; j < nc; ++j)
                if (cols[j] > 3) return ZDL_MILP_ERR_ARGUMENT;
            for (int i = 0; i < nr; ++i)
                if (rows[i] > 3) return ZDL_MILP_ERR_ARGUMENT;
            CoinWarmStartBasis basis;
            basis.setSize(nc, nr);
            for (int j = 0; j < nc; ++j) basis.setStructStatus(j, static_cast<CoinWarmStartBasis::Status>(cols[j]));
            for (int i = 0; i < nr; ++i) basis.setArtifStatus(i, static_cast<CoinWarmStartBasis::Status>(rows[i]));
            // The solver's refusal of the basis is reported as an argument error.
            return v.lp->setWarmStart(&basis) ? 0 : ZDL_MILP_ERR_ARGUMENT;
        });
    };
    a.solve_node_lp = [](zdl_milp *m, double limit) -> int32_t {
        return on_node(m, [&](MilpInstance &in, NodeView &) { return in.solve_node_lp(limit); });
    };
    a.post_solve_node_lp = [](zdl_milp *m) -> int32_t {
        // Accepted only inside a callback; it has nothing more to do there.
        return on_node(m, [](MilpInstance &, NodeView &) -> int32_t { return 0; });
    };
    a.get_node_lp_solution = [](zdl_milp *m, const double **x) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!x) return ZDL_MILP_ERR_ARGUMENT;
            *x = v.lp->getColSolution();
            return 0;
        });
    };
    a.get_node_lp_objective = [](zdl_milp *m, double *objective) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!objective) return ZDL_MILP_ERR_ARGUMENT;
            *objective = v.lp->getObjValue();
            return 0;
        });
    };
    a.get_node_lp_status = [](zdl_milp *m, int32_t *status) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!status) return ZDL_MILP_ERR_ARGUMENT;
            *status = v.lp_status;
            return 0;
        });
    };
    a.get_node_lp_flag = [](zdl_milp *m, int32_t *flag) -> int32_t {
        return on_node(m, [&](MilpInstance &, NodeView &v) -> int32_t {
            if (!flag) return ZDL_MILP_ERR_ARGUMENT;
            *flag = v.lp_flag;
            return 0;
        });
    };
    // The fifth argument is not used. This check also works outside a callback, as long as a
    // problem has been loaded.
    a.check_candidate = [](zdl_milp *m, const double *x, int32_t check_bounds, int32_t check_rows, int32_t,
                           int32_t *accepted) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            if (!x || !accepted) return ZDL_MILP_ERR_ARGUMENT;
            if (!in.loaded()) return ZDL_MILP_ERR_STATE;
            *accepted = in.check_point(x, check_bounds != 0, check_rows != 0, nullptr) ? 1 : 0;
            return 0;
        });
    };
    a.set_col_bounds = [](zdl_milp *m, int32_t first, int32_t n, const double *lower,
                          const double *upper) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            if (in.node()) return ZDL_MILP_ERR_STATE;
            return in.set_col_bounds(first, n, lower, upper);
        });
    };
    a.set_obj_coefficients = [](zdl_milp *m, int32_t first, int32_t n, const double *objective) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            if (in.node()) return ZDL_MILP_ERR_STATE;
            return in.set_obj_coefficients(first, n, objective);
        });
    };
    a.set_rhs = [](zdl_milp *m, int32_t first, int32_t n, const double *rhs) -> int32_t {
        return guarded(m, [&](MilpInstance &in) -> int32_t {
            if (in.node()) return ZDL_MILP_ERR_STATE;
            return in.set_rhs(first, n, rhs);
        });
    };
    return a;
}

}  // namespace

const zdl_milp_api *solver_milp_api()
{
    // Built once, on the first call; every later call returns the same table.
    static const zdl_milp_api api = make_api();
    return &api;
}

}  // namespace zdl::host
