// Loaded with LD_PRELOAD by the tools' tests: a flock that is slow to come
// the first time. It makes the file ZDL_SLOW_FLOCK_READY names, which tells
// the test that the program is about to lock (its lock file made or
// opened, not yet locked), and waits while that file is there before it
// locks: the test can then do what it likes in that window (take the lock
// itself, signal the program) without guessing at timings. The wait ends
// after ten minutes whatever happens, so that a test that failed to act
// does not hang. Without the variable, or once the file is made, it is
// the system's flock.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int flock(int fd, int operation)
{
    using flock_fn = int (*)(int, int);
    static const flock_fn real = reinterpret_cast<flock_fn>(dlsym(RTLD_NEXT, "flock"));
    const char *ready = std::getenv("ZDL_SLOW_FLOCK_READY");
    if (ready) {
        const int saved = errno;
        int made = open(ready, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made >= 0) {
            close(made);
            for (int waited = 0; waited < 600 && access(ready, F_OK) == 0; ++waited) sleep(1);
        }
        errno = saved;
    }
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, operation);
}
