// Loads the procedure module and executes procedure statements, as the
// host would: mcn_main once per load, then the procedure entry found through
// the image-information record for each statement.
#pragma once

#include <initializer_list>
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

// Whether -h or --help stands among a program's arguments where a flag may:
// the word after one of value_flags is that flag's value (--log -h names a
// log file), not a flag.
bool help_asked(int argc, char **argv, std::initializer_list<const char *> value_flags);

// Why path cannot be a --lib file, in words for the user: that it does not
// exist, or what it is instead of a regular file (a folder, a FIFO, a
// device); empty when it is a regular file (through links).
std::string library_file_problem(const std::string &path);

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
