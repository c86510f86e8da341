// Loads the procedure module and executes procedure statements, as the
// host would: mcn_main once per load, then the procedure entry found through
// the image-information record for each statement.
#pragma once

#include <memory>
#include <string>

#include "kernel.h"

namespace zdl::host {

// Empty when a module built against `module` may be bound to this host;
// otherwise why not, in words for the user.
std::string boundary_mismatch(const zdl_boundary &module);

// The module a program of the host loads by default: the libzandrel.so in
// the folder of the program's own file, whatever path or link it was called
// by (argv0 is its argv[0], used only where the system cannot say).
std::string default_module_path(const char *argv0);

class Module {
public:
    ~Module();
    // Loads the shared library at path; on failure returns null and sets error.
    static std::unique_ptr<Module> load(const std::string &path, Kernel &kernel, std::string &error);

    // Executes one statement; returns the procedure's return code.
    int execute(Kernel &kernel, const std::string &statement);

    const char *procedure_name() const { return name_; }

private:
    Module() = default;
    void *handle_ = nullptr;
    zdl_entry_fn entry_ = nullptr;
    char name_[9] = {};
};

}  // namespace zdl::host
