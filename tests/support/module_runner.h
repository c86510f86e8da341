// Executes statements through the built module, loaded as the host loads
// it, and keeps what the run logged.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel.h"
#include "runner.h"

namespace zdl::test {

struct RunResult {
    int rc = 0;
    std::vector<std::string> log;
    size_t live_pools = 0;  // pools the module left behind
    bool logged(const std::string &text) const;
    int count(const std::string &text) const;
    // Index of the first line containing text, or -1.
    int find(const std::string &text) const;
    std::string joined() const;
};

// The module binds to the host that loaded it (mcn_main runs once per
// load), so a test process holds one runner: ModuleRunner::shared().
class ModuleRunner {
public:
    static ModuleRunner &shared();
    // Maps a library name to a database file for the following runs.
    void map(const std::string &name, const std::string &path);
    void set_pool_limit(uint64_t bytes) { kernel_.set_pool_limit(bytes); }
    RunResult run(const std::string &statement);

private:
    ModuleRunner();
    void write_transcript(const std::string &statement, const RunResult &r);
    std::map<std::string, std::string> libraries_;
    host::Kernel kernel_;
    std::vector<std::string> log_;
    std::unique_ptr<host::Module> module_;
};

// A fresh library file with every table of the system, plus the given SQL.
std::string make_library(const std::string &name, const std::string &sql = "");
// A copy of the library file `from` under the scratch name `name`, plus the
// given SQL. Building a library runs the whole schema and its rows, each
// statement its own write to disk; a test that runs many small variations of
// one library builds it once and copies it for each.
std::string copy_library(const std::string &from, const std::string &name, const std::string &sql = "");

// The text of a file of the source tree, by its path from the top: the
// schema, the examples, the tests' SQL fixtures. A file that cannot be read
// throws, so that a misnamed fixture fails its test instead of leaving the
// library without its rows.
std::string source_text(const std::string &path);

// Maps `name` to the library file and runs "PROC ZANDREL LIB=name options;"
// through the shared runner.
RunResult run_on(const std::string &name, const std::string &path, const std::string &options = "");

// A library made from SQL and the one run on it.
struct LibraryRun {
    std::string lib;
    RunResult result;
};
// make_library(name, sql), then run_on(name, ..., options).
LibraryRun run_library(const std::string &name, const std::string &sql, const std::string &options = "");
// make_library(file, sql), then run_on(name, ..., options): a library name
// has at most 8 characters, a test's file name for its case often more.
LibraryRun run_library_file(const std::string &file, const std::string &name, const std::string &sql,
                            const std::string &options = "");
// copy_library(from, file, sql), then run_on(name, ..., options).
LibraryRun run_library_copy(const std::string &from, const std::string &file, const std::string &name,
                            const std::string &sql, const std::string &options = "");

// The SQL of the README's example request (examples/example_request.sql).
std::string example_sql();
// Runs SQL against a library file; returns the rows of a query as text
// (columns joined by '|', NULL as "NULL").
std::vector<std::string> query(const std::string &path, const std::string &sql);
void exec(const std::string &path, const std::string &sql);
// The plan a run wrote: every result table but RES_MESSAGE, in name order,
// each as a line "-- NAME" and its rows in the order written.
std::vector<std::string> plan_rows(const std::string &path);
// The numbers of the messages a run wrote to RES_MESSAGE, in the order
// written.
std::vector<std::string> res_message_numbers(const std::string &path);
// `text` with every `from` in it replaced by `to`, left to right; a `to`
// that holds `from` is not replaced again.
std::string replaced(std::string text, const std::string &from, const std::string &to);

}  // namespace zdl::test
