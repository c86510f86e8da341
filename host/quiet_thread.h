// Threads the host starts during a run take none of the ending signals
// (INT, TERM, HUP): those are the main thread's, which holds them while a
// run's plan and its messages are committed. A process-wide signal goes to
// any thread that does not block it, so one taken by a helper thread in
// the meantime would end the process in the middle of the commit.
#pragma once

#include <csignal>
#include <future>
#include <utility>

#include <pthread.h>

namespace zdl::host {

// std::async(std::launch::async, work) on a thread made with INT, TERM and
// HUP blocked: a new thread starts with its maker's mask, so they are
// blocked here around its making (not in the thread, which could take one
// before it blocked them), and the maker's mask is restored after.
template <class Work>
auto async_without_ending_signals(Work &&work)
{
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    struct Restore {
        const sigset_t &mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{before};
    return std::async(std::launch::async, std::forward<Work>(work));
}

}  // namespace zdl::host
