// zandrel-run: executes one procedure statement against mapped libraries.
//
//   zandrel-run [--lib NAME=PATH]... [--log FILE] [--module PATH] STATEMENT
//
// STATEMENT is the statement text, or - to read it from standard input.
// The host log goes to standard output; with --log, standard output itself
// goes to FILE, so nothing the run prints reaches it. FILE is never one of
// the --lib files, the files the database engine keeps beside one (its
// -journal, -wal and -shm) or the module: the log would replace what the
// run is about to read, or be deleted by the engine. The last line on
// standard error is "return code N"; the exit status is 0 for N = 0, 1 for
// 1-999, 2 for 1000 and above, and 3 for the runner's own usage errors. -h
// or --help prints the usage on standard output and ends with 0 before
// anything else is done.
// The module is the libzandrel.so beside the runner's own file, whatever
// path or link the runner was called by, unless --module names another.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runner.h"

namespace {

const char kUsage[] =
    "usage: zandrel-run [--lib NAME=PATH]... [--log FILE] [--module PATH] STATEMENT\n"
    "       STATEMENT is the procedure statement text, or - to read it from standard input\n"
    "  --lib NAME=PATH  maps the library name NAME (1 to 8 letters, digits or _) to an existing SQLite file\n"
    "  --log FILE       all of the run's output goes to FILE instead of standard output;\n"
    "                   FILE may not be a --lib file, its -journal, -wal or -shm file, or the module\n"
    "  --module PATH    the module to load (default: the libzandrel.so beside zandrel-run)\n"
    "exit status: 0 the run ended with 0, 1 with warnings (1-999), 2 with 1000 or more,\n"
    "             3 a usage error (no statement ran)\n";

int usage(const std::string &problem)
{
    std::cerr << "zandrel-run: " << problem << "\n" << kUsage;
    return 3;
}

// With --log, standard output itself becomes the log file: the log lines and
// whatever the solver library prints on its own (its heuristics' sub-searches
// write to standard output directly) then go to the file, in the order they
// were written, and nothing of the run reaches the terminal or a pipe.
bool send_output_to(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    std::cout.flush();
    std::fflush(stdout);
    // With standard output closed, the file may already have its number.
    if (fd != STDOUT_FILENO) {
        if (dup2(fd, STDOUT_FILENO) < 0) {
            close(fd);
            return false;
        }
        close(fd);
    }
    std::clearerr(stdout);
    std::cout.clear();
    return true;
}

// Where a path that is not there yet will be made: its folder resolved, and
// a final link that points nowhere followed to the place it names.
std::filesystem::path resolved_path(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path at = fs::weakly_canonical(fs::absolute(path, ec), ec);
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++links) {
        fs::path target = fs::read_symlink(at, ec);
        if (ec) break;
        at = fs::weakly_canonical(at.parent_path() / target, ec);
    }
    return at;
}

// Whether two paths name one file: the same device and inode when both are
// there (through any link or hard link), else the same resolved path.
bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolved_path(a) == resolved_path(b);
}

}  // namespace

int main(int argc, char **argv)
{
    // A reader that goes away (zandrel-run ... | head) takes the rest of the
    // log with it, never the run: the write fails and the run goes on to
    // write its plan.
    std::signal(SIGPIPE, SIG_IGN);
    if (zdl::host::help_asked(argc, argv, {"--lib", "--log", "--module"})) {
        std::cout << kUsage;
        return 0;
    }
    zdl::host::Kernel kernel;
    std::string module_path = zdl::host::default_module_path(argv[0]);
    std::string log_path;
    std::vector<std::string> library_paths;
    std::string statement;
    bool have_statement = false, statement_from_stdin = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--lib") {
            const char *v = value();
            if (!v) return usage("--lib needs NAME=PATH");
            std::string spec = v;
            size_t eq = spec.find('=');
            if (eq == std::string::npos) return usage("--lib needs NAME=PATH, got '" + spec + "'");
            std::string name = spec.substr(0, eq), path = spec.substr(eq + 1);
            if (!kernel.tables().map_library(name, path))
                return usage("library name '" + name + "' must be 1 to 8 letters, digits or underscores");
            std::string problem = zdl::host::library_file_problem(path);
            if (!problem.empty()) return usage(problem);
            library_paths.push_back(path);
        } else if (arg == "--log") {
            const char *v = value();
            if (!v) return usage("--log needs a file");
            log_path = v;
        } else if (arg == "--module") {
            const char *v = value();
            if (!v) return usage("--module needs a path");
            module_path = v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Never the statement: a mistyped option would otherwise be run
            // as one, and the real statement reported as the stray argument.
            return usage("unknown option '" + arg + "'");
        } else if (!have_statement) {
            statement_from_stdin = arg == "-";
            if (!statement_from_stdin) statement = arg;
            have_statement = true;
        } else {
            return usage("unexpected argument '" + arg + "'");
        }
    }
    if (!have_statement) return usage("no statement given");
    // Opening the log empties it: a log at a library or the module would
    // replace the file the run is about to read.
    if (!log_path.empty()) {
        for (const std::string &path : library_paths) {
            if (same_file(log_path, path))
                return usage("--log '" + log_path + "' is the library file '" + path + "'; name another log file");
            // The database engine makes these beside the library while it
            // writes (beside the file a link leads to, too) and deletes them
            // when it is done: a log there would be written into and lost.
            for (const char *side : {"-journal", "-wal", "-shm"})
                for (const std::string &at : {path, resolved_path(path).string()})
                    if (same_file(log_path, at + side))
                        return usage("--log '" + log_path + "' is '" + at + side +
                                     "', a file the database engine keeps beside the library file '" + path +
                                     "'; name another log file");
        }
        if (same_file(log_path, module_path))
            return usage("--log '" + log_path + "' is the module '" + module_path + "'; name another log file");
    }
    if (statement_from_stdin)
        statement.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

    if (!log_path.empty() && !send_output_to(log_path)) return usage("cannot write log file '" + log_path + "'");

    std::string error;
    auto module = zdl::host::Module::load(module_path, kernel, error);
    if (!module) return usage("cannot load module: " + error);

    int code = module->execute(kernel, statement);
    std::cout.flush();
    std::fflush(stdout);
    if (!std::cout || std::ferror(stdout))
        std::cerr << "zandrel-run: part of the log could not be written to "
                  << (log_path.empty() ? std::string("standard output") : "'" + log_path + "'") << "\n";
    std::cerr << "return code " << code << std::endl;
    if (code == 0) return 0;
    if (code < 1000) return 1;
    return 2;
}
