// A wait for another process's lock lasts five seconds by the clock,
// whatever the sleeps overshoot, and ends early only when it is told to.
// SQLite calls the handler with a count from 0 for each refused lock; the
// wait gives up when the handler returns 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lock_wait.h"

using zdl::host::LockWait;

namespace {

// A clock the test moves: each sleep takes what it was asked plus
// `overshoot` of it (a busy machine's sleeps run long), and the handler's
// calls are counted.
struct FakeTime {
    double now = 1000.0;
    double overshoot = 0.0;
    int sleeps = 0;
    LockWait wait()
    {
        return LockWait([this] { return now; },
                        [this](double ms) {
                            ++sleeps;
                            now += ms * (1.0 + overshoot);
                        });
    }
};

// The time from the first refused lock until the handler gives up, and how
// many times it let SQLite try the lock again.
struct Waited {
    double ms = 0;
    int tries = 0;
};

Waited wait_out(FakeTime &time, LockWait &wait)
{
    const double start = time.now;
    Waited w;
    for (int count = 0; wait.pause(count) != 0; ++count) {
        ++w.tries;
        if (w.tries > 100000) break;  // a wait that never ends
    }
    w.ms = time.now - start;
    return w;
}

}  // namespace

TEST(LockWait, GivesUpFiveSecondsByTheClockAfterTheLockWasFirstRefused)
{
    // Sleeps that take what they are asked, and sleeps that take 50% and
    // 300% longer: counted pause by pause, the last two waited 7.5 and 20
    // seconds.
    for (double overshoot : {0.0, 0.5, 3.0}) {
        SCOPED_TRACE("overshoot " + std::to_string(overshoot));
        FakeTime time;
        time.overshoot = overshoot;
        LockWait wait = time.wait();
        const Waited w = wait_out(time, wait);
        EXPECT_GE(w.ms, LockWait::kLimitMs);
        // One sleep of a millisecond at most may run past the limit.
        EXPECT_LE(w.ms, LockWait::kLimitMs + 1.0 + overshoot);
        EXPECT_GT(w.tries, 12);
    }
}

TEST(LockWait, EachRefusedLockWaitsAfreshAndPausesGrowAsSqlitesOwn)
{
    FakeTime time;
    LockWait wait = time.wait();
    // SQLite's first pauses: 1, 2, 5 and 10 ms, then at most 100.
    const double pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100, 100};
    for (int count = 0; count < 13; ++count) {
        const double before = time.now;
        ASSERT_EQ(wait.pause(count), 1);
        EXPECT_DOUBLE_EQ(time.now - before, pauses[count]) << "call " << count;
    }
    // The same refused lock, called on, gives up five seconds after its
    // first call; a later refused lock (the count starts again) has five
    // seconds of its own, not what is left of the first one's.
    int count = 13;
    while (wait.pause(count) != 0 && count < 100000) ++count;
    EXPECT_DOUBLE_EQ(time.now - 1000.0, LockWait::kLimitMs);
    const Waited second = wait_out(time, wait);
    EXPECT_DOUBLE_EQ(second.ms, LockWait::kLimitMs);
}

TEST(LockWait, EndsAtOnceWhenToldAndAsksAtLeastEveryMillisecond)
{
    struct Case {
        const char *what;
        double end_at;  // the time from which `ends` says so
        double expected_ms;
    } cases[] = {
        {"told before the first pause", 0, 0},
        {"told inside a pause of 100 ms", 300.5, 301},
        {"never told", 1e18, LockWait::kLimitMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeTime time;
        const double start = time.now;
        std::function<bool()> ends = [&] { return time.now - start >= c.end_at; };
        LockWait wait = time.wait();
        wait.set_ends(&ends);
        const Waited w = wait_out(time, wait);
        EXPECT_DOUBLE_EQ(w.ms, c.expected_ms);
    }
    // No `ends` at all, or an empty one: the whole wait.
    FakeTime time;
    std::function<bool()> empty;
    LockWait wait = time.wait();
    wait.set_ends(&empty);
    EXPECT_DOUBLE_EQ(wait_out(time, wait).ms, LockWait::kLimitMs);
}
