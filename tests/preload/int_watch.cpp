// Loaded with LD_PRELOAD by the interrupt tests: lands an INT while the LP
// solver runs, and catches any library that takes INT from the process.
//
// - Whoever puts a handler for INT in place (signal or sigaction with a
//   function, not SIG_DFL or SIG_IGN) is named in the file ZDL_INT_WATCH_LOG,
//   one line each with the library the call came from, and an INT is raised
//   at once: an INT that lands while that handler is in place.
// - With ZDL_INT_IN_LP set, an INT is raised once, at the first clock read
//   the LP solver's own code makes (its time checks read getrusage): an INT
//   that lands while the LP solver runs, whoever's handler is in place.
// - With ZDL_INT_AFTER_COMMIT set, an INT is raised once, as soon as the
//   first rollback journal of a library is deleted: the end of the first
//   commit of a run, its plan's.
// - With ZDL_INT_AT_LOCK_WAIT set, an INT is raised once, as soon as a
//   write lock on a file is refused because another process holds a lock
//   there: a commit that waits for a reader. Each write lock refused after
//   that INT is a line in the file ZDL_LOCK_WAIT_LOG: a wait that went on.
// - With ZDL_READER_AT_JOURNAL=K and ZDL_READER_MS=N, when the K-th
//   rollback journal of a run is made (1: the plan's writes have begun, 2:
//   RES_MESSAGE's), another process takes a reader's lock on that library
//   and holds it for N milliseconds: that transaction's commit then waits
//   for the reader. The call returns once the reader holds its lock; with
//   ZDL_INT_WITH_READER set, an INT is raised then.
// Nothing else is changed: every call goes on to the system's function.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The shared object the code at `address` belongs to, or "?".
const char *library_of(const void *address)
{
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname && *info.dli_fname) return info.dli_fname;
    return "?";
}

void note_handler(const char *how, const void *caller)
{
    const char *path = std::getenv("ZDL_INT_WATCH_LOG");
    if (path && *path) {
        int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            const char *from = library_of(caller);
            const char *parts[] = {how, " puts in a handler for INT, from ", from, "\n"};
            for (const char *p : parts) {
                ssize_t ignored = write(fd, p, std::strlen(p));
                (void)ignored;
            }
            close(fd);
        }
    }
    raise(SIGINT);
}

bool is_handler(void (*handler)(int))
{
    return handler != SIG_DFL && handler != SIG_IGN && handler != SIG_ERR;
}

using fcntl_fn = int (*)(int, int, ...);

fcntl_fn real_fcntl()
{
    static const fcntl_fn real = reinterpret_cast<fcntl_fn>(dlsym(RTLD_NEXT, "fcntl64"));
    return real;
}

bool ends_with(const char *text, const char *suffix)
{
    const size_t n = text ? std::strlen(text) : 0, k = std::strlen(suffix);
    return n > k && std::strcmp(text + n - k, suffix) == 0;
}

// A reader of the library whose journal `journal` is: a process of its own
// (a lock of this process would not keep this process out) holds the
// shared lock a reading connection holds, for `ms` milliseconds. Returns
// once the lock is held, or at once when the reader cannot be started.
void start_reader(const char *journal, long ms)
{
    char library[4096];
    const size_t n = std::strlen(journal) - std::strlen("-journal");
    if (n >= sizeof library) return;
    std::memcpy(library, journal, n);
    library[n] = 0;
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        // The reader's child does the holding, so that the run never has a
        // process of this stand-in's to reap; its caller's output is not
        // held open by it.
        if (fork() != 0) _exit(0);
        close(ready[0]);
        for (int fd = 0; fd < 3; ++fd) close(fd);
        const int db = open(library, O_RDONLY | O_CLOEXEC);
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        shared.l_start = 0x40000000 + 2;  // the database's shared-lock bytes
        shared.l_len = 510;
        if (db < 0 || !real_fcntl() || real_fcntl()(db, F_SETLK, &shared) != 0) _exit(1);
        const char held = 1;
        ssize_t ignored = write(ready[1], &held, 1);
        (void)ignored;
        close(ready[1]);
        struct timespec pause {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ready[1]);
    if (child > 0) {
        char held = 0;
        while (read(ready[0], &held, 1) < 0 && errno == EINTR) {
        }
        waitpid(child, nullptr, 0);
    }
    close(ready[0]);
}

}  // namespace

extern "C" {

int open64(const char *path, int flags, ...)
{
    using open_fn = int (*)(const char *, int, ...);
    static const open_fn real = reinterpret_cast<open_fn>(dlsym(RTLD_NEXT, "open64"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    int fd = real ? real(path, flags, mode) : -1;
    static std::atomic<long> journals{0};
    const char *at = std::getenv("ZDL_READER_AT_JOURNAL");
    if (fd >= 0 && at && (flags & O_CREAT) && ends_with(path, "-journal") && ++journals == std::atol(at)) {
        const int saved = errno;
        const char *ms = std::getenv("ZDL_READER_MS");
        start_reader(path, ms ? std::atol(ms) : 0);
        if (std::getenv("ZDL_INT_WITH_READER")) raise(SIGINT);
        errno = saved;
    }
    return fd;
}

sighandler_t signal(int sig, sighandler_t handler)
{
    using signal_fn = sighandler_t (*)(int, sighandler_t);
    static const signal_fn real = reinterpret_cast<signal_fn>(dlsym(RTLD_NEXT, "signal"));
    sighandler_t was = real ? real(sig, handler) : SIG_ERR;
    if (sig == SIGINT && is_handler(handler)) note_handler("signal", __builtin_return_address(0));
    return was;
}

int sigaction(int sig, const struct sigaction *act, struct sigaction *old)
{
    using sigaction_fn = int (*)(int, const struct sigaction *, struct sigaction *);
    static const sigaction_fn real = reinterpret_cast<sigaction_fn>(dlsym(RTLD_NEXT, "sigaction"));
    int r = real ? real(sig, act, old) : -1;
    if (r == 0 && sig == SIGINT && act &&
        ((act->sa_flags & SA_SIGINFO) || is_handler(act->sa_handler)))
        note_handler("sigaction", __builtin_return_address(0));
    return r;
}

int getrusage(int who, struct rusage *usage)
{
    using getrusage_fn = int (*)(int, struct rusage *);
    static const getrusage_fn real = reinterpret_cast<getrusage_fn>(dlsym(RTLD_NEXT, "getrusage"));
    int r = real ? real(who, usage) : -1;
    static std::atomic<bool> raised{false};
    if (std::getenv("ZDL_INT_IN_LP") && std::strstr(library_of(__builtin_return_address(0)), "libClp") &&
        !raised.exchange(true))
        raise(SIGINT);
    return r;
}

int unlink(const char *path)
{
    using unlink_fn = int (*)(const char *);
    static const unlink_fn real = reinterpret_cast<unlink_fn>(dlsym(RTLD_NEXT, "unlink"));
    int r = real ? real(path) : -1;
    static std::atomic<bool> raised{false};
    if (r == 0 && std::getenv("ZDL_INT_AFTER_COMMIT") && ends_with(path, "-journal") && !raised.exchange(true))
        raise(SIGINT);
    return r;
}

int fcntl64(int fd, int cmd, ...)
{
    const fcntl_fn real = real_fcntl();
    // Every command of interest here takes a pointer, or an int passed in
    // the same register.
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    int r = real ? real(fd, cmd, arg) : -1;
    if (r == -1 && cmd == F_SETLK && arg && static_cast<struct flock *>(arg)->l_type == F_WRLCK &&
        (errno == EAGAIN || errno == EACCES) && std::getenv("ZDL_INT_AT_LOCK_WAIT")) {
        const int saved = errno;
        static std::atomic<bool> raised{false};
        if (!raised.exchange(true)) {
            raise(SIGINT);
        } else if (const char *path = std::getenv("ZDL_LOCK_WAIT_LOG"); path && *path) {
            int log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (log >= 0) {
                const char line[] = "a write lock refused after the INT\n";
                ssize_t ignored = write(log, line, sizeof line - 1);
                (void)ignored;
                close(log);
            }
        }
        errno = saved;
    }
    return r;
}

}  // extern "C"
