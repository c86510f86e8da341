// zandrel-milp-mps: executes one procedure statement as zandrel-run does and
// writes every MILP the module hands to the solver into an MPS file, through
// the module's own MPS writer, so that another solver can be run on exactly
// the problem the module solves. A benchmark tool: neither the runner nor
// the statement has such a switch.
//
//   zandrel-milp-mps --mps DIR [--solve] [--lib NAME=PATH]... [--module PATH] STATEMENT
//
// The n-th problem loaded goes to DIR/milp-n.mps (n from 1), every problem
// of the run in both modes. Without --solve the solves are skipped (each
// MILP reports a search stopped without a plan, which the module logs and
// goes on from), so a large unit is written in the time its model takes to
// build. The last line on standard error is "return code N" with the
// procedure's return code.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "lvq_mps.h"
#include "runner.h"
#include "solver_cbc.h"

namespace {

std::string mps_dir;
bool solve_too = false;
int problems = 0;
zdl_milp_api wrapped{};

int usage(const std::string &problem)
{
    std::cerr << "zandrel-milp-mps: " << problem << "\n"
              << "usage: zandrel-milp-mps --mps DIR [--solve] [--lib NAME=PATH]... [--module PATH] STATEMENT\n";
    return 3;
}

// The module's problem is row-major; the writer takes it column-major.
int write_problem(int32_t n_cols, int32_t n_rows, const double *obj, const char *col_type, const double *col_lower,
                  const double *col_upper, const char *row_type, const double *rhs, const double *range,
                  const int32_t *row_starts, const int32_t *row_lengths, const int32_t *col_indices,
                  const double *values, const char *const *col_names, const char *const *row_names)
{
    std::vector<int> starts(static_cast<size_t>(n_cols) + 1, 0);
    for (int i = 0; i < n_rows; ++i)
        for (int e = row_starts[i]; e < row_starts[i] + row_lengths[i]; ++e) ++starts[col_indices[e] + 1];
    for (int j = 0; j < n_cols; ++j) starts[j + 1] += starts[j];
    std::vector<int> fill(starts.begin(), starts.end() - 1), rows(static_cast<size_t>(starts[n_cols]));
    std::vector<double> vals(rows.size());
    for (int i = 0; i < n_rows; ++i)
        for (int e = row_starts[i]; e < row_starts[i] + row_lengths[i]; ++e) {
            int at = fill[col_indices[e]]++;
            rows[at] = i;
            vals[at] = values[e];
        }
    int ranged = 0;
    std::vector<double> ranges(static_cast<size_t>(n_rows), 0.0);
    for (int i = 0; i < n_rows; ++i)
        if (row_type[i] == 'R') {
            ++ranged;
            ranges[i] = range ? range[i] : 0.0;
        }
    std::string path = mps_dir + "/milp-" + std::to_string(++problems) + ".mps";
    // A problem loaded without names (the candidate-pack MILPs) gets names
    // made by the writer, which takes their memory from an environment.
    int status = 0;
    LVQ_env *env = LVQ_createEnvironment(&status);
    int rc = writeMps(path.c_str(), nullptr, n_rows, ranged, n_cols, vals.data(), rows.data(), starts.data(), nullptr,
                      obj, rhs, ranges.data(), col_lower, col_upper, row_type, col_type, row_names, col_names,
                      row_names && col_names ? n_rows : 0, env, nullptr, 0);
    LVQ_freeEnvironment(&env);
    std::cerr << (rc == 0 ? "wrote " : "could not write ") << path << " (" << n_rows << " rows, " << n_cols
              << " columns)\n";
    return rc;
}

}  // namespace

int main(int argc, char **argv)
{
    zdl::host::Kernel kernel;
    std::string module_path;
    std::string statement;
    {
        std::string self(argv[0]);
        size_t slash = self.find_last_of('/');
        module_path = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/libzandrel.so";
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mps" && i + 1 < argc) {
            mps_dir = argv[++i];
        } else if (arg == "--solve") {
            solve_too = true;
        } else if (arg == "--lib" && i + 1 < argc) {
            std::string spec = argv[++i];
            size_t eq = spec.find('=');
            if (eq == std::string::npos || !kernel.tables().map_library(spec.substr(0, eq), spec.substr(eq + 1)))
                return usage("--lib needs NAME=PATH");
        } else if (arg == "--module" && i + 1 < argc) {
            module_path = argv[++i];
        } else if (statement.empty() && arg.rfind("--", 0) != 0) {
            statement = arg;
        } else {
            return usage("unexpected argument '" + arg + "'");
        }
    }
    if (mps_dir.empty() || statement.empty()) return usage("--mps DIR and a statement are needed");

    // The writer is this program's own copy of the module code; it reaches
    // the host's file service through the same kernel the loaded module uses.
    Exported_HQHandle = kernel.record();
    wrapped = *zdl::host::solver_milp_api();
    wrapped.load_problem = [](zdl_milp *m, int32_t n_cols, int32_t n_rows, int64_t n_elements, int32_t sense,
                              const double *obj, const char *col_type, const double *col_lower,
                              const double *col_upper, const char *row_type, const double *rhs, const double *range,
                              const int32_t *row_starts, const int32_t *row_lengths, const int32_t *col_indices,
                              const double *values, const char *const *col_names, const char *const *row_names,
                              int32_t name_width) -> int32_t {
        if (m && n_cols > 0 && n_rows >= 0 && obj && col_type && col_lower && col_upper && row_type && rhs &&
            row_starts && row_lengths && col_indices && values)
            write_problem(n_cols, n_rows, obj, col_type, col_lower, col_upper, row_type, rhs, range, row_starts,
                          row_lengths, col_indices, values, col_names, row_names);
        return zdl::host::solver_milp_api()->load_problem(m, n_cols, n_rows, n_elements, sense, obj, col_type,
                                                          col_lower, col_upper, row_type, rhs, range, row_starts,
                                                          row_lengths, col_indices, values, col_names, row_names,
                                                          name_width);
    };
    // A problem changed in place between solves (the candidate-pack MILPs of
    // one shape) would pass by the writer: without these the module loads
    // each one whole.
    wrapped.set_col_bounds = nullptr;
    wrapped.set_obj_coefficients = nullptr;
    wrapped.set_rhs = nullptr;
    if (!solve_too) {
        // Each search stops before it starts and has no plan. A status the
        // module takes as fatal would end the run at its first problem; this
        // one it takes as a search stopped on request, and it goes on to load
        // the next.
        wrapped.solve = [](zdl_milp *) -> int32_t { return 0; };
        wrapped.get_int_info = [](zdl_milp *m, int32_t id, int32_t *value) -> int32_t {
            if (id == ZDL_MILP_INFO_STATUS && value) {
                *value = ZDL_MILP_STOPPED;
                return 0;
            }
            return zdl::host::solver_milp_api()->get_int_info(m, id, value);
        };
    }
    kernel.set_milp_api(&wrapped);

    std::string error;
    auto module = zdl::host::Module::load(module_path, kernel, error);
    if (!module) return usage("cannot load module: " + error);
    int code = module->execute(kernel, statement);
    std::cout.flush();
    std::cerr << "return code " << code << std::endl;
    return code >= 1000 ? 2 : (code > 0 ? 1 : 0);
}
