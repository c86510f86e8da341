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

// The SQL of the README's example request (examples/example_request.sql).
std::string example_sql();
// Runs SQL against a library file; returns the rows of a query as text
// (columns joined by '|', NULL as "NULL").
std::vector<std::string> query(const std::string &path, const std::string &sql);
void exec(const std::string &path, const std::string &sql);

}  // namespace zdl::test
