/*
 * The module's road to the host kernel.
 *
 * Every service the module uses (pools, log, message catalogue, clock,
 * strings, tables, the statement parser, the exit) is reached through the
 * kernel record that mcn_main receives. These wrappers give the services the
 * names the rest of the module calls them by; no other module file touches
 * the kernel record.
 */
#ifndef ZDL_HOST_H
#define ZDL_HOST_H

#include <cstdint>
#include <initializer_list>

#include "host/host_api.h"

typedef zdl_pool *pool_handle;

/* The kernel record, copied out of the control block by mcn_main. */
extern const zdl_kernel *Exported_HQHandle;
extern void *v_global_gcb_anchor;
extern void *v_global_pidb_anchor;

/* ---- procedure services ---- */
void xinit();
void himodcn();
void *host_proc_alloc(uint64_t size);
/* Gives a block of host_proc_alloc back to the procedure's pool; null is ignored. */
void host_proc_free(void *block, uint64_t size);
const zdl_statement_options *xsparse(const zdl_grammar *grammar, int flag);

/*
 * Ends the procedure with `code`. Control goes back to the innermost
 * host_run_guarded call, which returns to the host; no C++ exception is
 * thrown and nothing of the module's stack runs on. Module code keeps no
 * object with a destructor on the stack across a call that can exit.
 */
[[noreturn]] void xexit(int code, int flags);

/* Runs fn(arg); returns 1 when fn left through xexit, 0 when it returned. */
int host_run_guarded(void (*fn)(void *), void *arg);

/* ---- memory pools ---- */
int wmtpc(pool_handle *pool, int flags, int hint, int kind, int options);
void *vmalcp_handler(pool_handle pool, uint64_t size, int flags);
void vmfree_handler(pool_handle pool, void *block, uint64_t size, int flags);
int wmpinfo(pool_handle pool, int what, uint64_t stats[3]);
void xmpoold(pool_handle pool);

/* ---- log and messages ---- */
void xpslog(const char *format, ...);
int xpsstr(char *buffer, uint64_t max, const char *format, ...);

/* A message argument: a text, a 64-bit integer or a double. */
struct msg_arg {
    zdl_msg_arg a;
    msg_arg(const char *text) : a{ZDL_ARG_TEXT, text ? text : "", 0, 0.0} {}
    msg_arg(int v) : a{ZDL_ARG_INT, nullptr, v, 0.0} {}
    msg_arg(long v) : a{ZDL_ARG_INT, nullptr, static_cast<int64_t>(v), 0.0} {}
    msg_arg(long long v) : a{ZDL_ARG_INT, nullptr, static_cast<int64_t>(v), 0.0} {}
    msg_arg(double v) : a{ZDL_ARG_DOUBLE, nullptr, 0, v} {}
};

/* The catalogue text of message `number` of `set` with its arguments; returns its length. */
int xpmstr(char *buffer, uint64_t max, int set, int number, std::initializer_list<msg_arg> args = {});

/* ---- clock, strings and conversions ---- */
double wzdtgmt(int flags);
int64_t wzstlen(const char *text);
int wzstcom(const char *a, int64_t length_a, const char *b, int64_t length_b);
/* Appends `length` bytes of `text` (NUL-terminated when length < 0) to the
 * NUL-terminated `destination` of `max` bytes, cutting to fit between two
 * characters. */
void wzstcat(char *destination, int64_t max, const char *text, int64_t length);
void wzstrup(char *text, int64_t length);
int wzrlchr(const char *text, int64_t length, int mode, double *real, int64_t *integer);
int wzifmn(const char *text, int64_t length, double *result);
/* UTF-8, the texts' encoding on both sides of the boundary. The longest
 * start of a text being cut (`available` bytes at hand) that fits `max`
 * bytes without ending inside a character. */
inline int64_t host_text_cut_length(const char *text, int64_t available, int64_t max)
{
    return zdl_text_cut_length(text, available, max);
}
/* The text as valid UTF-8 in out (size bytes, NUL-terminated): a byte that
 * starts no character becomes U+FFFD. Returns the bytes written. */
inline int64_t host_text_make_valid(const char *text, int64_t length, char *out, int64_t size)
{
    return zdl_text_make_valid(text, length, out, size);
}

/* ---- tables ---- */
int xoopen(const char lib[8], const char *name, int64_t name_length, int mode, zdl_table **table);
int xvfind(zdl_table *table, const char *column, int64_t length, int32_t *position, int flags);
int xvsele(zdl_table *table);
int host_table_read(zdl_table *table);
/* 0, or ZDL_CELL_NOT_A_NUMBER for a cell of text that is not a number
 * (value NaN), or another nonzero status when nothing was read. */
int xvget1f(zdl_table *table, int32_t position, double *value);
int xvget1c(zdl_table *table, int32_t position, int64_t n, char *buffer);
/* xvget1c that also gives the length of the whole value without its
 * trailing blanks in *whole: more than n when the value did not fit. */
int host_table_get_text(zdl_table *table, int32_t position, int64_t n, char *buffer, int64_t *whole);
int host_table_put_number(zdl_table *table, int32_t position, double value);
int host_table_put_text(zdl_table *table, int32_t position, const char *text, int64_t length);
int xodel(zdl_table *table);
int host_table_write(zdl_table *table);
int xoclose(zdl_table *table, int flags);
const char *host_table_error(zdl_table *table);
/* One transaction over the output tables of a library opened between begin
 * and end (end commits with commit 1, rolls back with 0). Both give -1 on a
 * host without the service, where each table commits on its own; otherwise
 * 0, or nonzero when nothing began or the group's writes were lost. */
int host_table_group_begin(const char lib[8]);
int host_table_group_end(const char lib[8], int commit);

/* ---- dates ---- */
/* The host date as text a person reads, into buffer (max bytes, always
 * NUL-terminated); a host without the service gives the day number. */
int host_date_text(int32_t date, char *buffer, uint64_t max);

/* ---- kernel objects of the operations-research library ---- */
/* Process CPU time: a snapshot of ZDL_CPU_SNAPSHOT_SIZE bytes, and the time between two. */
void host_cpu_snapshot(void *snapshot);
void host_cpu_elapsed(const void *from, const void *to, uint32_t *seconds, uint32_t *microseconds);
int host_current_locale();
int host_journal_create(const char *name, zdl_io *output, uint32_t flags, int locale, zdl_journal **journal);
int host_journal_vprint(zdl_journal *journal, int kind, const wchar_t *format, va_list args);
int host_journal_print(zdl_journal *journal, int kind, const wchar_t *format, ...);
int host_journal_vformat(zdl_journal *journal, wchar_t *buffer, int64_t max, const wchar_t *format, va_list args);
int host_journal_vformat_message(zdl_journal *journal, wchar_t *buffer, int64_t max, int id, va_list args);
int host_journal_vprint_message(zdl_journal *journal, int level, int id, va_list args);
int host_journal_copy(zdl_journal *target, zdl_journal *source);
int host_journal_clear(zdl_journal *journal);
int host_journal_is_empty(zdl_journal *journal);
int host_journal_locale(zdl_journal *journal);
void host_journal_release(zdl_journal *journal);
int host_stream_open(int number, zdl_stream **stream);
int host_stream_write_line(zdl_stream *stream, const wchar_t *text, int64_t length, int kind);
void host_stream_release(zdl_stream *stream);
void host_flush_output();
int host_current_task_state();
int host_lock_create(const char *name, zdl_lock **lock);
void host_lock_acquire(zdl_lock *lock);
void host_lock_release(zdl_lock *lock);
void host_lock_destroy(zdl_lock *lock);
zdl_extension *host_extension_load(const wchar_t *name, int length, int flags);
void host_extension_release(zdl_extension *extension);
int host_message_handler_create(zdl_extension *extension, int locale, zdl_msg_handler **handler);
int host_message_handler_vformat(zdl_msg_handler *handler, wchar_t *buffer, int64_t max, int id, va_list args);
void host_message_handler_release(zdl_msg_handler *handler);
int host_vformat_wide(wchar_t *buffer, int64_t max, const wchar_t *format, va_list args);
int host_format_wide(wchar_t *buffer, int64_t max, const wchar_t *format, ...);
int host_file_create(const wchar_t *extension, int extension_length, const char *object, const void *spec1,
                     const void *spec2, int mode, int record_length, int options, zdl_file **file);
int host_file_write_record(zdl_file *file, const wchar_t *text, int64_t length);
int host_file_close(zdl_file *file);
void host_file_release(zdl_file *file);

/* ---- the MILP solver ----
 * The instance operations of the host's solver (see host_api.h for the
 * parameter and result ids, statuses and codes). Each returns 0 or the
 * solver's code, which callers pass on unchanged.
 *
 * Callbacks and the fatal stop. The solver calls the module back (the
 * heuristic callback, the print function) from inside its own C++ frames;
 * the fatal stop's long jump must never cross them. The wrappers below run
 * every module callback inside a callback frame of this file:
 * host_in_solver_callback() is nonzero meanwhile, and terminate() (also
 * when reached from a failed allocation or an assertion) then only sets
 * terminate_flg and leaves the callback through host_solver_callback_stop(),
 * which returns to that frame; the frame answers ZDL_MILP_CALLBACK_STOP and
 * the solver ends its search. The run ends through the fatal stop once
 * milp_solve has returned: the caller of milp_solve checks terminate_flg
 * right after it (as after every step that can log a fatal message) and
 * calls terminate() outside the callback. Callback code keeps nothing that
 * must be undone on the stack across a call that can stop (as for xexit),
 * and a callback that cannot go on without the run ending sets the flag
 * and returns ZDL_MILP_CALLBACK_STOP itself.
 */
typedef int (*milp_heuristic_fn)(void *solverHandle, void *context, int *found, double *incumbent, double *x,
                                 int *resultFlag);
typedef int (*milp_print_fn)(void *object, int level, int number, const char *text, int64_t length);

/* 1 when the host offers a MILP solver ("loading the extension"), else 0. */
int milp_available();
/* A new instance, or null with *rc set (ZDL_MILP_ERR_STATE when the host has no solver). */
zdl_milp *milp_createInstance(const char *name, int *rc);
int milp_freeInstance(zdl_milp *milp);
/* The instance's pool: allocate with vmalcp_handler, free with vmfree_handler. */
pool_handle milp_getPool(zdl_milp *milp, int *rc);
/* The print object receives the solver's log lines through fn; a null object clears it. */
int milp_setPrintObject(zdl_milp *milp, void *object, milp_print_fn fn);
void *milp_getPrintObject(zdl_milp *milp);
int milp_loadProblem(zdl_milp *milp, int nCols, int nRows, int64_t nnz, int objSense, const double *obj,
                     const char *colType, const double *colLower, const double *colUpper, const char *rowType,
                     const double *rhs, const double *range, const int *rowStarts, const int *rowLengths,
                     const int *colIndices, const double *values, const char *const *colNames,
                     const char *const *rowNames, int nameWidth);
int milp_setPriorities(zdl_milp *milp, int n, const int *cols, const int *priorities, const int *directions);
int milp_setIntParam(zdl_milp *milp, int id, int value);
int milp_setDblParam(zdl_milp *milp, int id, double value);
/* The solver passes the instance as solverHandle. A nonzero result other
 * than ZDL_MILP_CALLBACK_STOP is logged by the host and the search goes on. */
int milp_setHeuristicCallback(zdl_milp *milp, milp_heuristic_fn fn, void *context);
int milp_setWarmStart(zdl_milp *milp, int nCols, const double *x);
int milp_solve(zdl_milp *milp);
int milp_getIntInfo(zdl_milp *milp, int id, int *value);
int milp_getDblInfo(zdl_milp *milp, int id, double *value);
int milp_getSolution(zdl_milp *milp, int id, int nCols, double *x, int flags);

/* Node operations, during the heuristic callback only. */
int milp_getNodeNumber(zdl_milp *milp, int *node);
int milp_getCutPass(zdl_milp *milp, int *pass);
int milp_getIncumbentObjective(zdl_milp *milp, double *objective);
int milp_getNumCols(zdl_milp *milp, int *n);
int milp_getNumRows(zdl_milp *milp, int *n);
int milp_getColLowerBounds(zdl_milp *milp, const double **lower);
int milp_getColUpperBounds(zdl_milp *milp, const double **upper);
int milp_getObjCoefficients(zdl_milp *milp, const double **objective);
int milp_getNumIntCols(zdl_milp *milp, int *n);
int milp_getIntCols(zdl_milp *milp, int *n, const int **cols);
int milp_setColLowerBound(zdl_milp *milp, int col, double value);
int milp_setColUpperBound(zdl_milp *milp, int col, double value);
int milp_setRowLowerBound(zdl_milp *milp, int row, double value);
int milp_setRowUpperBound(zdl_milp *milp, int row, double value);
int milp_getLPState(zdl_milp *milp, unsigned char *colState, unsigned char *rowState);
int milp_setLPState(zdl_milp *milp, const unsigned char *colState, const unsigned char *rowState);
int milp_solveNodeLP(zdl_milp *milp, double limit);
int milp_postSolveNodeLP(zdl_milp *milp);
int milp_getNodeLPSolution(zdl_milp *milp, const double **x);
int milp_getNodeLPObjective(zdl_milp *milp, double *objective);
int milp_getNodeLPStatus(zdl_milp *milp, int *status);
int milp_getNodeLPFlag(zdl_milp *milp, int *flag);
int milp_checkCandidate(zdl_milp *milp, const double *x, int checkBounds, int checkRows, int flags,
                        int *accepted);

/* Changes to the loaded problem between solves (not during the callback):
 * n consecutive columns or rows from `first`; the matrix and the types
 * stay. ZDL_MILP_ERR_UNKNOWN_ID when the host's solver cannot change a
 * loaded problem: the caller loads the whole problem again. */
int milp_setColBounds(zdl_milp *milp, int first, int n, const double *lower, const double *upper);
int milp_setObjCoefficients(zdl_milp *milp, int first, int n, const double *objective);
int milp_setRhs(zdl_milp *milp, int first, int n, const double *rhs);

/* Nonzero while module code runs inside a solver callback. */
int host_in_solver_callback();
/* Leaves the innermost solver callback at once, asking the solver to stop.
 * Only terminate() calls it (when host_in_solver_callback() is nonzero). */
[[noreturn]] void host_solver_callback_stop();

/* ---- random numbers ---- */
typedef struct zdl_random *random_stream_handle;
/* A new uniform stream; null when the host has none to give. */
random_stream_handle host_random_open(uint32_t seed);
/* 0 with the stream's next draw, strictly inside (0, 1), in *draw; -1 and
 * *draw untouched when there is no stream or the host has no random service. */
int host_random_uniform(random_stream_handle stream, double *draw);
void host_random_close(random_stream_handle stream);

#endif
