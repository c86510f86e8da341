// zandrel-run: executes one procedure statement against mapped libraries.
//
//   zandrel-run [--lib NAME=PATH]... [--log FILE] [--module PATH] STATEMENT
//
// STATEMENT is the statement text, or - to read it from standard input.
// The host log goes to standard output, or to FILE. The last line on
// standard error is "return code N"; the exit status is 0 for N = 0, 1 for
// 1-999, 2 for 1000 and above, and 3 for the runner's own usage errors.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "runner.h"

#ifndef ZDL_DEFAULT_MODULE
#define ZDL_DEFAULT_MODULE "libzandrel.so"
#endif

namespace {

int usage(const std::string &problem)
{
    std::cerr << "zandrel-run: " << problem << "\n"
              << "usage: zandrel-run [--lib NAME=PATH]... [--log FILE] [--module PATH] STATEMENT\n"
              << "       STATEMENT is the procedure statement text, or - to read it from standard input\n";
    return 3;
}

std::string default_module_path(const char *argv0)
{
    // The module is built next to the runner.
    std::string self(argv0);
    size_t slash = self.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    return dir + "/" + ZDL_DEFAULT_MODULE;
}

bool is_regular_file(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char **argv)
{
    zdl::host::Kernel kernel;
    std::string module_path = default_module_path(argv[0]);
    std::string log_path;
    std::string statement;
    bool have_statement = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char *flag) -> const char * {
            if (i + 1 >= argc) return nullptr;
            (void)flag;
            return argv[++i];
        };
        if (arg == "--lib") {
            const char *v = value("--lib");
            if (!v) return usage("--lib needs NAME=PATH");
            std::string spec = v;
            size_t eq = spec.find('=');
            if (eq == std::string::npos) return usage("--lib needs NAME=PATH, got '" + spec + "'");
            std::string name = spec.substr(0, eq), path = spec.substr(eq + 1);
            if (!kernel.tables().map_library(name, path))
                return usage("library name '" + name + "' must be 1 to 8 letters, digits or underscores");
            if (!is_regular_file(path)) return usage("library file '" + path + "' does not exist");
        } else if (arg == "--log") {
            const char *v = value("--log");
            if (!v) return usage("--log needs a file");
            log_path = v;
        } else if (arg == "--module") {
            const char *v = value("--module");
            if (!v) return usage("--module needs a path");
            module_path = v;
        } else if (arg == "-h" || arg == "--help") {
            usage("executes one procedure statement");
            return 0;
        } else if (!have_statement && (arg == "-" || arg.rfind("--", 0) != 0)) {
            if (arg == "-") {
                statement.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            } else {
                statement = arg;
            }
            have_statement = true;
        } else {
            return usage("unexpected argument '" + arg + "'");
        }
    }
    if (!have_statement) return usage("no statement given");

    std::ofstream log_file;
    if (!log_path.empty()) {
        log_file.open(log_path, std::ios::out | std::ios::trunc);
        if (!log_file) return usage("cannot write log file '" + log_path + "'");
        kernel.set_log_sink([&log_file](const std::string &line) { log_file << line << '\n'; });
    }

    std::string error;
    auto module = zdl::host::Module::load(module_path, kernel, error);
    if (!module) return usage("cannot load module: " + error);

    int code = module->execute(kernel, statement);
    if (log_file.is_open()) log_file.flush();
    std::cout.flush();
    std::cerr << "return code " << code << std::endl;
    if (code == 0) return 0;
    if (code < 1000) return 1;
    return 2;
}
