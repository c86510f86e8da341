// Loaded with LD_PRELOAD by the tools' tests: flock as Linux's NFS client
// does it. That client emulates flock with a byte-range lock, so an
// exclusive lock needs a file open for writing; on any other descriptor (a
// folder, a file open only for reading) it fails with EBADF. Everything
// else goes to the system's flock.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

extern "C" int flock(int fd, int operation)
{
    using flock_fn = int (*)(int, int);
    static const flock_fn real = reinterpret_cast<flock_fn>(dlsym(RTLD_NEXT, "flock"));
    if (operation & LOCK_EX) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0) return -1;
        if ((flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
    }
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, operation);
}
