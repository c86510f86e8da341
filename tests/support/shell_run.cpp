/*
 * Runs one command line through /bin/sh -c in a forked child and reports how it ended. Standard
 * output comes back over a pipe, while standard error goes to a scratch file that is read back and
 * removed after the child has been waited for. The child gets the parent's environment with its
 * PATH entry replaced, and the default SIGPIPE action, so a write to a closed pipe ends it by
 * signal. sh_quoted wraps text in single quotes for the shell.
 */
#include "shell_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_host.h"

extern char **environ;

namespace zdl::test {

ShellRun run_shell(const std::string &command, Output output, const std::string &path_env)
{
    // Test processes run side by side: each child's standard error has a file of its own.
    static int calls = 0;
    // The pid and a per-process counter keep the name apart across processes and across calls in
    // one process.
    const std::string err_path =
        scratch_path("shell_run_stderr_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt");
    // Built before the fork: the child only calls what is safe there.
    const char *own_path = std::getenv("PATH");
    std::string path_entry = "PATH=" + (path_env.empty() ? std::string(own_path ? own_path : "/usr/bin:/bin") : path_env);
    std::vector<char *> env;
    // Every inherited entry but PATH passes through, so the one PATH entry added below is the only
    // one the child sees.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "PATH=", 5) != 0) env.push_back(*e);
    env.push_back(path_entry.data());
    env.push_back(nullptr);
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};

    ShellRun ran;
    int fds[2];
    if (pipe(fds) != 0) return ran;
    // Closed before the fork, the read end exists nowhere, so the child's first write to standard
    // output raises SIGPIPE.
    if (output == Output::reader_gone) close(fds[0]);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(fds[1], STDOUT_FILENO);
        if (err_fd >= 0) dup2(err_fd, STDERR_FILENO);
        execve("/bin/sh", const_cast<char *const *>(argv), env.data());
        _exit(127);
    }
    // The parent drops its write end so that read sees end of file once the child exits; otherwise
    // the loop below would block forever.
    close(fds[1]);
    if (err_fd >= 0) close(err_fd);
    if (output == Output::read) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) ran.out.append(buffer, static_cast<size_t>(n));
        close(fds[0]);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) ran.exit_status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ran.signal = WTERMSIG(status);
    }
    std::ifstream err(err_path);
    ran.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    err.close();
    std::remove(err_path.c_str());
    return ran;
}

// Each embedded quote becomes '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
std::string sh_quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace zdl::test
