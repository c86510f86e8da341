/*
 * Gives in-process tests a kernel that module code reaches through Exported_HQHandle, with every
 * log line kept in memory. Construction installs the kernel and clears the module globals.
 * Destruction deletes the pools handed out, clears the globals again and restores the previous
 * handle, so nested hosts must end in reverse order of creation.
 */
#include "test_host.h"

#include <filesystem>

#include "base.h"
#include "host/host.h"

namespace zdl::test {

namespace {
// Adapter with the plain function signature host_run_guarded takes; the opaque pointer is the
// std::function passed to run.
void call(void *fn) { (*static_cast<const std::function<void()> *>(fn))(); }
}  // namespace

TestHost::TestHost()
{
    kernel_.set_log_sink([this](const std::string &line) { log_.push_back(line); });
    previous_ = Exported_HQHandle;
    Exported_HQHandle = kernel_.record();
    reset_module_globals();
}

TestHost::~TestHost()
{
    for (zdl_pool *p : pools_) xmpoold(p);
    reset_module_globals();
    Exported_HQHandle = previous_;
}

bool TestHost::logged(const std::string &text) const { return count_logged(text) > 0; }

int TestHost::count_logged(const std::string &text) const
{
    int n = 0;
    for (const std::string &line : log_)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

bool TestHost::run(const std::function<void()> &fn)
{
    kernel_.begin_statement("");
    return host_run_guarded(call, const_cast<std::function<void()> *>(&fn)) != 0;
}

zdl_pool *TestHost::pool()
{
    zdl_pool *p = nullptr;
    wmtpc(&p, 0, 1024, 6, 1);
    pools_.push_back(p);
    return p;
}

void TestHost::reset_module_globals()
{
    rc = 0;
    trace = 0;
    dump = 0;
    base_malloc_trace = 0;
    terminate_flg = 0;
    all_wm = nullptr;
    global_request = nullptr;
}

std::string scratch_path(const std::string &name)
{
    std::filesystem::path dir = std::filesystem::path(ZDL_BINARY_DIR) / "test-scratch";
    std::filesystem::create_directories(dir);
    std::filesystem::path p = dir / name;
    // A file left from an earlier run is removed, so the caller starts with no file of that name.
    std::filesystem::remove(p);
    return p.string();
}

std::string stopped_at(const TestHost &host)
{
    for (const std::string &line : host.log()) {
        auto at = line.find("The step \"");
        if (at == std::string::npos) continue;
        // 10 is the length of the marker `The step "`; the name runs from there to the next quote.
        auto from = at + 10;
        return line.substr(from, line.find('"', from) - from);
    }
    return "";
}

}  // namespace zdl::test
