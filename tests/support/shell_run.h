// Runs a command line in a child process through /bin/sh, as a user's shell
// would, for tests of the runner and the tools as programs.
#pragma once

#include <string>

namespace zdl::test {

struct ShellRun {
    int exit_status = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out, err;
};

// What becomes of the child's standard output: read to its end, or a pipe
// whose reader is gone before the child starts.
enum class Output { read, reader_gone };

// Runs `command` with /bin/sh -c, with PATH set to path_env when that is not
// empty. Standard error is kept in err; a write to a gone reader is a signal
// in the child, as in a shell's pipeline.
ShellRun run_shell(const std::string &command, Output output = Output::read, const std::string &path_env = "");

// The text in single quotes for the shell.
std::string sh_quoted(const std::string &text);

}  // namespace zdl::test
