#include "base.h"

int32_t rc = 0;
int32_t trace = 1; /* the parse sets it before any line is written */
int32_t dump = 0;
int16_t base_malloc_trace = 0;
int32_t terminate_flg = 0;
workflow_manager *all_wm = nullptr;
request *global_request = nullptr;

static const double K = 1024.0;

static pool_handle run_pools[2] = {nullptr, nullptr};

void base_register_run_pool(pool_handle pool)
{
    for (pool_handle &p : run_pools) {
        if (!p) {
            p = pool;
            return;
        }
    }
}

void base_forget_run_pools() { run_pools[0] = run_pools[1] = nullptr; }

void base_delete_run_pools()
{
    /* The request's pool was registered last; it goes first. */
    for (int i = 1; i >= 0; --i) {
        pool_handle p = run_pools[i];
        run_pools[i] = nullptr;
        xmpoold(p);
    }
}

void base_raise_rc(int32_t code)
{
    if (rc < code) rc = code;
}

void *base_malloc(pool_handle pool, uint64_t size, const char *file, int line)
{
    void *block = vmalcp_handler(pool, size, 0x2002);
    if (!block) {
        base_raise_rc(RC_NO_MEMORY);
        terminate();
    }
    if (base_malloc_trace) {
        uint64_t s[3] = {0, 0, 0};
        wmpinfo(pool, 7, s);
        xpslog("MALLOC: %s %d %X %d (%.2f K/ %.2f K)", file, line,
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)), static_cast<int>(size),
               static_cast<double>(s[0] - s[1]) / K, static_cast<double>(s[0]) / K);
    }
    return block;
}

void base_free(pool_handle pool, void *block, uint64_t size, const char *file, int line)
{
    if (!block) return;
    if (base_malloc_trace) {
        uint64_t s[3] = {0, 0, 0};
        wmpinfo(pool, 7, s);
        xpslog("MFREE: %s %d %X -%d (%.2f / %.2f)", file, line,
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)), static_cast<int>(size),
               static_cast<double>(s[0] - s[1]) / K, static_cast<double>(s[0]) / K);
    }
    vmfree_handler(pool, block, size, 0);
}

double_object *double_object_new(pool_handle pool, double x)
{
    double_object *o = BASE_NEW(pool, double_object);
    o->value = x;
    return o;
}

size_object *size_object_new(pool_handle pool, uintptr_t value)
{
    size_object *o = BASE_NEW(pool, size_object);
    o->value = value;
    return o;
}

void set_base_malloc_trace(void *options, int value)
{
    (void)options;
    base_malloc_trace = static_cast<int16_t>(value);
}

void base_print_mem_usage(const char *label, int number)
{
    /* The request's pool is the run pool registered last. */
    pool_handle pool = run_pools[1];
    if (!global_request || !pool) return;
    uint64_t s[3] = {0, 0, 0};
    wmpinfo(pool, 7, s);
    xpslog("    POOL USAGE: %s %d (%.2f K/ %.2f K)", label, number, static_cast<double>(s[0] - s[1]) / K,
           static_cast<double>(s[0]) / K);
}

uint64_t base_trace_pool_stats(pool_handle pool)
{
    uint64_t s[3] = {0, 0, 0};
    wmpinfo(pool, 7, s);
    xpslog("pool size = %.2f K, bytes free = %.2f K, extents = %d", static_cast<double>(s[0]) / K,
           static_cast<double>(s[1]) / K, static_cast<int>(s[2]));
    return s[0] - s[1];
}

double base_trace_pool_bytes_free(pool_handle pool)
{
    uint64_t s[3] = {0, 0, 0};
    wmpinfo(pool, 7, s);
    return static_cast<double>(s[1]);
}

/* The first failed check of the run, for the stop to put into RES_MESSAGE. */
static const char *failed_text = nullptr;
static const char *failed_file = nullptr;
static int failed_line = 0;

int base_failed_check(const char **text, const char **file, int *line)
{
    if (!failed_text) return 0;
    *text = failed_text;
    *file = failed_file;
    *line = failed_line;
    return 1;
}

void assert_fn(int condition, const char *text, const char *file, int line)
{
    if (condition) return;
    xpslog("Assertion failed: %s, file %s, line %d", text, file, line);
    if (!failed_text) {
        failed_text = text;
        failed_file = file;
        failed_line = line;
    }
    /* An internal inconsistency is never a success: the run ends through the
     * fatal stop so that the messages logged so far still reach the table. */
    base_raise_rc(RC_FATAL);
    terminate();
}

static run_stop_hook stop_hook = nullptr;

void base_set_stop_hook(run_stop_hook hook) { stop_hook = hook; }

/* Guards the stop against itself: an allocation or assertion failing while
 * the messages are being written must not start a second stop. */
static int stopping = 0;

[[noreturn]] static void stop_run(int write_messages)
{
    if (host_in_solver_callback()) {
        /* The solver's frames lie between here and the run's exit point, and
         * a jump past them would skip their clean-up. Only the callback is
         * left; the solver stops its search and the caller of the solve ends
         * the run through this stop once the solve has returned. */
        terminate_flg = 1;
        host_solver_callback_stop();
    }
    if (all_wm && stop_hook) {
        int write = write_messages && !stopping;
        stopping = 1;
        stop_hook(write);
    } else {
        /* Stopped while the manager or the request was being built. */
        base_delete_run_pools();
    }
    all_wm = nullptr;
    global_request = nullptr;
    stopping = 0;
    failed_text = failed_file = nullptr;
    xexit(rc, 0);
}

void terminate() { stop_run(1); }

void terminate_table_failure()
{
    rc = RC_TABLE;
    stop_run(0);
}

void check_terminate()
{
    if (terminate_flg) terminate();
}

