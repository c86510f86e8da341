// A host for tests that call module code in-process: a kernel whose record
// the module reaches (as after mcn_main), with the log captured.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel.h"

namespace zdl::test {

class TestHost {
public:
    TestHost();
    ~TestHost();

    host::Kernel &kernel() { return kernel_; }
    // Every log line written since construction or the last clear_log().
    const std::vector<std::string> &log() const { return log_; }
    void clear_log() { log_.clear(); }
    // True when some log line contains text.
    bool logged(const std::string &text) const;
    // Number of log lines that contain text.
    int count_logged(const std::string &text) const;

    // Runs fn as module code would run inside the procedure: when it ends
    // the procedure (xexit), returns true and exit_code() holds the code.
    bool run(const std::function<void()> &fn);
    int exit_code() const { return kernel_.exit_code(); }

    // A pool made through the module's own wrapper, deleted with the host.
    zdl_pool *pool();

    // Resets the module globals (rc, trace, dump, terminate_flg, ...) to a
    // fresh run's values.
    static void reset_module_globals();

private:
    host::Kernel kernel_;
    std::vector<std::string> log_;
    std::vector<zdl_pool *> pools_;
    // The kernel the module reached before this host; restored on destruction
    // so that nested hosts in one test leave the outer one working.
    const zdl_kernel *previous_ = nullptr;
};

// The one step the run stopped at, by the name its log line gives; "" when
// the run stopped at none.
std::string stopped_at(const TestHost &host);

// Path of a fresh, empty file under the build tree's test scratch folder.
std::string scratch_path(const std::string &name);

}  // namespace zdl::test
