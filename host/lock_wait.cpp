#include "lock_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zdl::host {

namespace {

double steady_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void sleep_ms(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

}  // namespace

LockWait::LockWait() : LockWait(steady_ms, sleep_ms) {}

LockWait::LockWait(Clock now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

int LockWait::handler(void *self, int count) { return static_cast<LockWait *>(self)->pause(count); }

int LockWait::pause(int count)
{
    // SQLite's own busy timeout pauses the same way: short at first, when
    // a reader is most likely done at once, then 100 ms at a time.
    static constexpr double kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = static_cast<int>(sizeof kPauses / sizeof kPauses[0]);
    double now = now_();
    if (count <= 0) start_ = now;
    const double waited = now - start_;
    if (waited >= kLimitMs) return 0;
    const double until = now + std::min(kPauses[std::min(count, kSteps - 1)], kLimitMs - waited);
    for (;;) {
        if (ended()) return 0;
        now = now_();
        if (now >= until) return 1;
        sleep_(std::min(1.0, until - now));
    }
}

}  // namespace zdl::host
