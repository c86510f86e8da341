/*
 * Memory, the module's globals, the assertion and the fatal stop.
 *
 * Every record lives in a host pool and every block a pool hands out is
 * zero-filled: constructors rely on that and set only what is not 0.
 */
#ifndef ZDL_BASE_H
#define ZDL_BASE_H

#include <cstdint>

#include "host/host.h"

#ifdef __FILE_NAME__
#define ZDL_FILE __FILE_NAME__
#else
#define ZDL_FILE __FILE__
#endif

/* Process-wide state of the one run in progress. */
extern int32_t rc;                /* the procedure's return code */
extern int32_t trace;             /* VERBOSITY; gates every trace line */
extern int32_t dump;              /* 1 when VERBOSITY is 2; gates record dumps */
extern int16_t base_malloc_trace; /* MEMTRACE; logs every allocation and free */
extern int32_t terminate_flg;     /* set by a fatal message; the drivers then stop */

struct workflow_manager;
struct request;
extern workflow_manager *all_wm;  /* the run's manager, for the fatal stop */
extern request *global_request;   /* the run's request */

/* Return codes. */
enum {
    RC_WARNING = 4,
    RC_FATAL = 1012,
    RC_NO_MEMORY = 1016,
    RC_TABLE = 1020,
    RC_PARSE = 3000
};

void *base_malloc(pool_handle pool, uint64_t size, const char *file, int line);
void base_free(pool_handle pool, void *block, uint64_t size, const char *file, int line);

#define BASE_MALLOC(pool, size) base_malloc((pool), (size), ZDL_FILE, __LINE__)
#define BASE_FREE(pool, block, size) base_free((pool), (block), (size), ZDL_FILE, __LINE__)
/* A zero-filled record of type T from the pool. */
#define BASE_NEW(pool, T) static_cast<T *>(base_malloc((pool), sizeof(T), ZDL_FILE, __LINE__))

/* Boxes for hash-map values that are numbers rather than records. */
struct double_object {
    double value;
};
struct size_object {
    uintptr_t value;
};
double_object *double_object_new(pool_handle pool, double x);
size_object *size_object_new(pool_handle pool, uintptr_t value);

void set_base_malloc_trace(void *options, int value);
void base_print_mem_usage(const char *label, int number);
uint64_t base_trace_pool_stats(pool_handle pool);
double base_trace_pool_bytes_free(pool_handle pool);

/*
 * Nothing when condition is nonzero; otherwise logs the failed condition and
 * ends the run through the fatal stop with a return code of at least 1012.
 */
void assert_fn(int condition, const char *text, const char *file, int line);
#define ZDL_ASSERT(cond) assert_fn((cond) ? 1 : 0, #cond, ZDL_FILE, __LINE__)
/* The first check that failed in this run (its condition, file and line),
 * until the run has stopped: 1 when there is one. The stop hook reports it
 * among the run's messages, since a planner reads RES_MESSAGE, not the log. */
int base_failed_check(const char **text, const char **file, int *line);

/*
 * The one way a run stops early. The run driver registers what the stop must
 * do with the model it owns (write RES_MESSAGE and dump the request, then
 * give back both pools), since the run frame cannot reach the result export
 * itself. write_messages is 0 when a table could not be opened or read: then
 * nothing more is written. Without a registered manager the run pools known
 * to the frame are given back.
 */
typedef void (*run_stop_hook)(int write_messages);
void base_set_stop_hook(run_stop_hook hook);

/* The fatal stop: writes the stored messages, frees the run and exits with rc.
 * Inside a solver callback (host_in_solver_callback(), src/host/host.h) the
 * stop only sets terminate_flg and leaves the callback, which stops the
 * solver's search; a failed allocation and an assertion there take the same
 * way. The caller of the solve checks terminate_flg once the solve has
 * returned.
 */
[[noreturn]] void terminate();
/* A table that cannot be opened, read or written: ends the run at once with
 * 1020, writing nothing further. */
[[noreturn]] void terminate_table_failure();
/* The fatal stop when a fatal message has set terminate_flg; else nothing. */
void check_terminate();

/* The run's two pools, known from their creation on, so that a stop before
 * the run driver has taken over can still give them back. */
void base_register_run_pool(pool_handle pool);
void base_forget_run_pools();
void base_delete_run_pools();

/* rc = max(rc, code). */
void base_raise_rc(int32_t code);

#endif
