#include "kernel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "catalogue.h"
#include "format.h"
#include "solver_cbc.h"
#include "kernel_objects.h"
#include "text_services.h"

namespace zdl::host {

// The MILP solver's LP factorization allocates and frees arrays of a few
// hundred KB to a few MB at every refactorization. Once a program has set
// any of glibc's trim or mmap settings, blocks above 128 KB come straight
// from the system and go back on free: an munmap and a TLB flush each time,
// which added from 0.3 s to 38 s of system time to a 60 s solve, more the
// busier the machine. With the mmap threshold at its largest such blocks
// stay in the heap. The high trim threshold and the pad keep the heap's top
// from going back and forth between the many small MILPs of one run.
void tune_allocator()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_TOP_PAD, 4 << 20);
    });
#endif
}

Kernel::Kernel()
{
    tune_allocator();
    sink_ = [](const std::string &line) { std::cout << line << '\n'; };
    // A commit that waits for a reader's lock while the ending signals are
    // held would hold the user's INT for as long as it waits.
    tables_.set_wait_ends([this] { return ending_signal_waits(); });
    install();
}

Kernel::~Kernel()
{
    tables_.close_all();
    release_ending_signals();
}

void Kernel::log(const std::string &line) { sink_(line); }

size_t Kernel::live_pools() const { return pools_.size(); }

void Kernel::begin_statement(const std::string &statement)
{
    statement_ = statement;
    parse_ = ParseResult{};
    exited_ = false;
    exit_code_ = 0;
    proc_pool_ = std::make_unique<Pool>(0);
}

namespace {

Pool *as_pool(zdl_pool *p) { return reinterpret_cast<Pool *>(p); }

}  // namespace

void Kernel::install()
{
    zdl_kernel &k = record_;
    k.version = ZDL_HOST_API_VERSION;
    k.size = sizeof(zdl_kernel);
    k.ctx = this;

    k.xinit = [](void *) {};
    k.himodcn = [](void *) {};
    k.proc_alloc = [](void *ctx, uint64_t size) -> void * {
        Kernel *kn = self(ctx);
        if (!kn->proc_pool_) kn->proc_pool_ = std::make_unique<Pool>(0);
        return kn->proc_pool_->allocate(size);
    };
    k.proc_free = [](void *ctx, void *block, uint64_t size) {
        Kernel *kn = self(ctx);
        if (kn->proc_pool_ && block) kn->proc_pool_->release(block, size);
    };
    k.xsparse = [](void *ctx, const zdl_grammar *grammar, int) -> const zdl_statement_options * {
        Kernel *kn = self(ctx);
        kn->parse_ = parse_statement(*grammar, kn->statement_);
        if (!kn->parse_.message.empty()) kn->log(kn->parse_.message);
        return &kn->parse_.options;
    };
    k.xexit = [](void *ctx, int32_t code) {
        Kernel *kn = self(ctx);
        kn->exited_ = true;
        kn->exit_code_ = code;
    };

    k.pool_create = [](void *ctx, zdl_pool **pool, uint64_t) -> int32_t {
        Kernel *kn = self(ctx);
        kn->pools_.push_back(std::make_unique<Pool>(kn->pool_limit_));
        *pool = reinterpret_cast<zdl_pool *>(kn->pools_.back().get());
        return 0;
    };
    k.pool_alloc = [](void *, zdl_pool *pool, uint64_t size, int32_t) -> void * {
        return pool ? as_pool(pool)->allocate(size) : nullptr;
    };
    k.pool_free = [](void *, zdl_pool *pool, void *block, uint64_t size, int32_t) {
        if (pool && block) as_pool(pool)->release(block, size);
    };
    k.pool_info = [](void *, zdl_pool *pool, uint64_t stats[3]) -> int32_t {
        if (!pool) return 1;
        stats[0] = as_pool(pool)->total_bytes();
        stats[1] = as_pool(pool)->free_bytes();
        stats[2] = as_pool(pool)->extents();
        return 0;
    };
    k.pool_delete = [](void *ctx, zdl_pool *pool) {
        Kernel *kn = self(ctx);
        auto &v = kn->pools_;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [pool](const std::unique_ptr<Pool> &p) {
                                   return reinterpret_cast<zdl_pool *>(p.get()) == pool;
                               }),
                v.end());
    };

    k.vlog = [](void *ctx, const char *format, va_list args) {
        self(ctx)->log(format_string(format, args));
    };
    k.vformat = [](void *, char *buffer, uint64_t max, const char *format, va_list args) -> int32_t {
        return format_into(buffer, max, format, args);
    };
    k.message_text = [](void *, char *buffer, uint64_t max, int32_t set, int32_t number,
                        const zdl_msg_arg *args, int32_t count) -> int32_t {
        if (!buffer || max == 0) return 0;
        std::string text = message_text(set, number, args, count);
        size_t n = text.size() <= max - 1
                       ? text.size()
                       : static_cast<size_t>(zdl_text_cut_length(text.data(), static_cast<int64_t>(text.size()),
                                                                 static_cast<int64_t>(max - 1)));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
        return static_cast<int32_t>(n);
    };
    k.clock = [](void *) -> double {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };

    k.str_compare = [](void *, const char *a, int64_t la, const char *b, int64_t lb) -> int32_t {
        return text_compare(a, la, b, lb);
    };
    k.str_upper = [](void *, char *text, int64_t length) { text_upper(text, length); };
    k.text_to_integer = [](void *, const char *text, int64_t length, int64_t *value) -> int32_t {
        return text_to_integer(text, length, value);
    };
    k.text_to_number = [](void *, const char *text, int64_t length, double *value) -> int32_t {
        return text_to_number(text, length, value);
    };

    k.table_open = [](void *ctx, const char lib[8], const char *name, int64_t len, int32_t mode,
                      zdl_table **t) -> int32_t {
        int32_t failed = self(ctx)->tables_.open(lib, name, len, mode, t);
        if (failed) self(ctx)->end_for_waiting_signal();
        return failed;
    };
    k.table_find = [](void *ctx, zdl_table *t, const char *c, int64_t len, int32_t *pos) -> int32_t {
        return self(ctx)->tables_.find(t, c, len, pos);
    };
    k.table_select = [](void *ctx, zdl_table *t) -> int32_t { return self(ctx)->tables_.select(t); };
    k.table_read = [](void *ctx, zdl_table *t) -> int32_t { return self(ctx)->tables_.read(t); };
    k.table_get_number = [](void *ctx, zdl_table *t, int32_t pos, double *v) -> int32_t {
        return self(ctx)->tables_.get_number(t, pos, v);
    };
    k.table_get_text = [](void *ctx, zdl_table *t, int32_t pos, int64_t n, char *b, int64_t *whole) -> int32_t {
        return self(ctx)->tables_.get_text(t, pos, n, b, whole);
    };
    k.table_put_number = [](void *ctx, zdl_table *t, int32_t pos, double v) -> int32_t {
        return self(ctx)->tables_.put_number(t, pos, v);
    };
    k.table_put_text = [](void *ctx, zdl_table *t, int32_t pos, const char *s, int64_t n) -> int32_t {
        return self(ctx)->tables_.put_text(t, pos, s, n);
    };
    k.table_delete_row = [](void *ctx, zdl_table *t) -> int32_t { return self(ctx)->tables_.delete_row(t); };
    k.table_write_row = [](void *ctx, zdl_table *t) -> int32_t { return self(ctx)->tables_.write_row(t); };
    k.table_close = [](void *ctx, zdl_table *t) -> int32_t {
        int32_t failed = self(ctx)->tables_.close(t);
        if (failed) self(ctx)->end_for_waiting_signal();
        return failed;
    };
    k.table_error = [](void *ctx, zdl_table *t) -> const char * { return self(ctx)->tables_.error(t); };
    k.date_text = [](void *, int32_t date, char *buffer, uint64_t max) -> int32_t {
        return date_text(date, buffer, max);
    };

    k.objects = install_kernel_objects(this);

    k.milp = solver_milp_api();

    k.random_open = [](void *ctx, uint32_t seed) -> zdl_random * {
        Kernel *kn = self(ctx);
        kn->streams_.push_back(std::make_unique<RandomStream>(seed));
        return reinterpret_cast<zdl_random *>(kn->streams_.back().get());
    };
    k.random_uniform = [](void *, zdl_random *stream) -> double {
        return reinterpret_cast<RandomStream *>(stream)->next_uniform();
    };
    k.table_group_begin = [](void *ctx, const char lib[8]) -> int32_t {
        return self(ctx)->tables_.begin_group(lib);
    };
    k.table_group_end = [](void *ctx, const char lib[8], int32_t commit) -> int32_t {
        Kernel *kn = self(ctx);
        if (commit) kn->hold_ending_signals();
        int32_t failed = kn->tables_.end_group(lib, commit != 0);
        if (failed)
            kn->end_for_waiting_signal();
        else if (commit)
            kn->plan_committed_ = kn->holding_signals_;
        return failed;
    };
    k.random_close = [](void *ctx, zdl_random *stream) {
        auto &v = self(ctx)->streams_;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [stream](const std::unique_ptr<RandomStream> &p) {
                                   return reinterpret_cast<zdl_random *>(p.get()) == stream;
                               }),
                v.end());
    };

    std::memcpy(control_block_.eyecatcher, "ZDLGCB", 7);
    control_block_.kernel = &record_;
}

void Kernel::hold_ending_signals()
{
    if (holding_signals_) return;
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
    holding_signals_ = pthread_sigmask(SIG_BLOCK, &ending, &mask_before_hold_) == 0;
}

void Kernel::release_ending_signals()
{
    plan_committed_ = false;
    if (!holding_signals_) return;
    holding_signals_ = false;
    pthread_sigmask(SIG_SETMASK, &mask_before_hold_, nullptr);
}

bool Kernel::ending_signal_waits() const
{
    // Once the plan is committed, its messages are written whatever comes:
    // a held signal then waits for them, however long they wait for a lock.
    if (!holding_signals_ || plan_committed_) return false;
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        if (!sigismember(&pending, sig)) continue;
        // A signal the caller blocked before the run stays pending when the
        // hold ends, and can never end the run: ending a wait for it would
        // only fail a commit that waiting would have made.
        if (sigismember(&mask_before_hold_, sig)) continue;
        // A blocked signal is kept pending even when its caller ignores it;
        // once unblocked it is dropped, and the run goes on undisturbed.
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
            continue;
        return true;
    }
    return false;
}

void Kernel::end_for_waiting_signal()
{
    // The open, write or commit that failed (a wait for a lock the signal
    // ended) left nothing of its own in the library: a failed write is
    // rolled back. The signal ends the run now, not at the end of the
    // statement.
    if (ending_signal_waits()) release_ending_signals();
}

}  // namespace zdl::host
