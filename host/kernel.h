// The host kernel of one runner: the services record handed to the module,
// the pools it creates, the log, the clock, the statement being executed and
// the table store of the mapped libraries.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_api.h"
#include "parser.h"
#include "pool.h"
#include "random_stream.h"
#include "table_store.h"

namespace zdl::host {

// Sets the C library's allocator up for the solver's way of allocating; the
// kernel calls it once at start, and again is harmless.
void tune_allocator();

class Kernel {
public:
    Kernel();
    ~Kernel();
    Kernel(const Kernel &) = delete;
    Kernel &operator=(const Kernel &) = delete;

    const zdl_kernel *record() const { return &record_; }
    zdl_control_block *control_block() { return &control_block_; }

    // Where log lines go; by default standard output.
    void set_log_sink(std::function<void(const std::string &)> sink) { sink_ = std::move(sink); }
    // The most bytes one pool may hold; 0 for no limit. Applies to pools made afterwards.
    void set_pool_limit(uint64_t bytes) { pool_limit_ = bytes; }

    TableStore &tables() { return tables_; }
    // The MILP solver handed to the module; a tool may wrap the host's own.
    void set_milp_api(const zdl_milp_api *api) { record_.milp = api; }

    // Set before the procedure entry runs; reset by begin_statement.
    void begin_statement(const std::string &statement);
    bool exited() const { return exited_; }
    int exit_code() const { return exit_code_; }
    const std::string &parse_message() const { return parse_.message; }
    // Bytes of the procedure's pool that the module holds now.
    uint64_t proc_pool_live_bytes() const { return proc_pool_ ? proc_pool_->live_bytes() : 0; }
    // Pools the module made and did not delete (0 after a clean run).
    size_t live_pools() const;
    // Random streams the module opened and did not close (0 after a clean run).
    size_t live_random_streams() const { return streams_.size(); }

    void log(const std::string &line);

    // A run's plan and its RES_MESSAGE are committed one after the other:
    // an INT, TERM or HUP between the two would leave the new plan without
    // the messages that explain it. From the plan's commit on, they wait
    // (blocked, not taken) until the statement has ended; then the system
    // delivers the lowest-numbered of those pending (HUP, then INT, then
    // TERM), which ends the process as it would have, the run's writes
    // whole. Only the main thread takes them: a thread a run starts is
    // made with them blocked.
    // The plan's commit waiting for another process's lock (a reader's) is
    // no such moment: one of them arriving then ends the wait, the commit
    // fails and is rolled back, and the signal ends the run at once, the
    // earlier plan whole. Once the plan is committed, the messages' writes
    // wait for a lock as long as they must, the signals held meanwhile.
    // A signal the caller blocked or ignores ends no wait: it would not end
    // the run.
    void hold_ending_signals();
    void release_ending_signals();
    // Whether an ending signal that would end the run waits while they are
    // held, before the plan is committed.
    bool ending_signal_waits() const;
    // After a table's open, close or group end that failed: lets a waiting
    // ending signal end the run.
    void end_for_waiting_signal();

private:
    static Kernel *self(void *ctx) { return static_cast<Kernel *>(ctx); }
    void install();

    zdl_kernel record_{};
    zdl_control_block control_block_{};
    std::function<void(const std::string &)> sink_;
    uint64_t pool_limit_ = 0;
    std::vector<std::unique_ptr<Pool>> pools_;
    std::unique_ptr<Pool> proc_pool_;
    std::string statement_;
    ParseResult parse_;
    bool exited_ = false;
    int exit_code_ = 0;
    TableStore tables_;
    // Random streams the module opened and has not closed.
    std::vector<std::unique_ptr<RandomStream>> streams_;
    bool holding_signals_ = false;
    // Set once the plan's group has committed while the signals are held.
    bool plan_committed_ = false;
    sigset_t mask_before_hold_{};
};

}  // namespace zdl::host
