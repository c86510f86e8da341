// How a library's connection waits for another process's lock (a reader
// holding the file while a commit wants it): SQLite's growing pauses, from
// 1 ms up to 100 ms, until five seconds by the clock have passed since the
// lock was first refused; then the statement fails.
//
// The time is read from the clock, never added up from the pauses asked
// for: every sleep overshoots a little, and counted pause by pause, a five
// seconds' wait took up to 6.6. The wait also ends early, failing the
// statement, once `ends` says so (an ending signal waits while a commit
// waits for the lock), which is asked at least every millisecond.
#pragma once

#include <functional>

namespace zdl::host {

class LockWait {
public:
    // Milliseconds on a clock that never goes back, and a sleep of about
    // that many; both the system's unless a test gives its own.
    using Clock = std::function<double()>;
    using Sleep = std::function<void(double)>;

    static constexpr double kLimitMs = 5000;

    LockWait();
    LockWait(Clock now, Sleep sleep);

    // Asked while waiting; null or empty for a wait that never ends early.
    void set_ends(const std::function<bool()> *ends) { ends_ = ends; }

    // The busy handler SQLite calls with this object: `count` is how many
    // times it has been called for the same refused lock (0 the first
    // time). Returns 1 to try the lock again after its pause, 0 to give up.
    static int handler(void *self, int count);
    int pause(int count);

private:
    bool ended() const { return ends_ && *ends_ && (*ends_)(); }

    Clock now_;
    Sleep sleep_;
    const std::function<bool()> *ends_ = nullptr;
    double start_ = 0;  // when the lock was first refused
};

}  // namespace zdl::host
