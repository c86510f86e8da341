/*
 * Gives the procedure flat functions over the host kernel record that Exported_HQHandle points to,
 * each passing the record's ctx to the matching kernel entry. The services cover exit and guarded
 * calls, pools, messages, text, tables, the object services, the MILP solver and random streams.
 * Services a host may lack are reached only after a check: a null objects or milp record, a null
 * entry, or a record size too short to hold the field. When the check fails, each wrapper returns
 * a fixed fallback value. Two jump-frame chains coexist: one for leaving the procedure through
 * xexit, and one for stopping module code inside a solver callback.
 */
#include "host/host.h"

#include <csetjmp>
#include <cstddef>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The kernel record every wrapper reads through K and CTX; most wrappers dereference it without a
// null test, so it must be set before any of them runs.
const zdl_kernel *Exported_HQHandle = nullptr;
void *v_global_gcb_anchor = nullptr;
void *v_global_pidb_anchor = nullptr;

#define K Exported_HQHandle
#define CTX Exported_HQHandle->ctx

/* The innermost guarded call that xexit returns to. */
static std::jmp_buf *exit_point = nullptr;

// Runs fn(arg) under a new innermost exit frame and returns 0 when fn returns normally, or 1 when
// xexit jumped back here. The previous frame is restored on both paths, so nested guarded calls
// unwind one level at a time and exit_point never keeps the address of this stack frame after it
// returns. Because the exit uses longjmp, destructors of objects in the frames it crosses do not
// run.
int host_run_guarded(void (*fn)(void *), void *arg)
{
    std::jmp_buf here;
    std::jmp_buf *outer = exit_point;
    exit_point = &here;
    if (setjmp(here) == 0) {
        fn(arg);
        exit_point = outer;
        return 0;
    }
    exit_point = outer;
    return 1;
}

// The kernel is told the code first (when a kernel is present), then control returns to the
// innermost host_run_guarded, which then returns 1. flags is ignored.
void xexit(int code, int flags)
{
    (void)flags;
    if (K) K->xexit(CTX, code);
    if (!exit_point) std::abort(); /* an exit with nowhere to return to is a module fault */
    std::longjmp(*exit_point, 1);
}

// Runs the kernel's initialisation only when the record provides one; K itself must already be
// set.
void xinit()
{
    if (K->xinit) K->xinit(CTX);
}

void himodcn()
{
    if (K && K->himodcn) K->himodcn(CTX);
}

// Blocks from the host's procedure pool outlive the pools a run creates and deletes.
void *host_proc_alloc(uint64_t size) { return K->proc_alloc(CTX, size); }

void host_proc_free(void *block, uint64_t size)
{
    if (block && K->proc_free) K->proc_free(CTX, block, size);
}

const zdl_statement_options *xsparse(const zdl_grammar *grammar, int flag)
{
    return K->xsparse(CTX, grammar, flag);
}

// Only the pool handle and hint reach the kernel, the hint widened to 64 bits; flags, kind and
// options are accepted for the callers' signature and dropped.
int wmtpc(pool_handle *pool, int flags, int hint, int kind, int options)
{
    (void)flags;
    (void)kind;
    (void)options;
    return K->pool_create(CTX, pool, static_cast<uint64_t>(hint));
}

void *vmalcp_handler(pool_handle pool, uint64_t size, int flags)
{
    return K->pool_alloc(CTX, pool, size, flags);
}

void vmfree_handler(pool_handle pool, void *block, uint64_t size, int flags)
{
    K->pool_free(CTX, pool, block, size, flags);
}

// what is ignored; the kernel fills the three statistics for the pool and its return code is
// passed back.
int wmpinfo(pool_handle pool, int what, uint64_t stats[3])
{
    (void)what;
    return K->pool_info(CTX, pool, stats);
}

// A null pool handle is ignored, so callers can delete a pool that was never created.
void xmpoold(pool_handle pool)
{
    if (pool) K->pool_delete(CTX, pool);
}

void xpslog(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    K->vlog(CTX, format, ap);
    va_end(ap);
}

int xpsstr(char *buffer, uint64_t max, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = K->vformat(CTX, buffer, max, format, ap);
    va_end(ap);
    return n;
}

// Copies at most 16 arguments into a fixed array, silently dropping any beyond that, and hands the
// array and its count to the kernel's message formatter. An empty text argument is replaced by the
// literal "(empty)" before formatting, which changes only the copy, not the caller's argument.
int xpmstr(char *buffer, uint64_t max, int set, int number, std::initializer_list<msg_arg> args)
{
    zdl_msg_arg a[16];
    int count = 0;
    for (const msg_arg &m : args) {
        if (count == 16) break;
        a[count] = m.a;
        /* A message's texts are ids, names and the values of cells, and an
         * empty one is a cell read as nothing (a node made without an id,
         * an id cut at its first byte): shown as a gap, the sentence would
         * hide which cell lacked it. */
        if (a[count].kind == ZDL_ARG_TEXT && a[count].text[0] == 0) a[count].text = "(empty)";
        ++count;
    }
    return K->message_text(CTX, buffer, max, set, number, a, count);
}

double wzdtgmt(int flags)
{
    (void)flags;
    return K->clock(CTX);
}

// A null text counts as length 0 rather than being passed to strlen.
int64_t wzstlen(const char *text) { return text ? static_cast<int64_t>(std::strlen(text)) : 0; }

int wzstcom(const char *a, int64_t length_a, const char *b, int64_t length_b)
{
    return K->str_compare(CTX, a, length_a, b, length_b);
}

// Appends at most length bytes of text to the NUL-terminated destination of capacity max, always
// leaving a terminator. If destination has no NUL within max bytes, it is cut to max-1 bytes and
// nothing is appended. A negative length means the whole of text. Example: max 10 and destination
// "abc" give used 3 and room 6; a 4-byte text is copied whole and the NUL lands at index 7, while
// a 9-byte text is shortened to the count zdl_text_cut_length returns for room 6.
void wzstcat(char *destination, int64_t max, const char *text, int64_t length)
{
    if (!destination || max <= 0 || !text) return;
    int64_t used = static_cast<int64_t>(strnlen(destination, static_cast<size_t>(max)));
    if (used >= max) {
        destination[max - 1] = 0;
        return;
    }
    if (length < 0) length = static_cast<int64_t>(std::strlen(text));
    int64_t room = max - 1 - used;
    int64_t n = length <= room ? length : zdl_text_cut_length(text, length, room);
    std::memcpy(destination + used, text, static_cast<size_t>(n));
    destination[used + n] = 0;
}

void wzstrup(char *text, int64_t length) { K->str_upper(CTX, text, length); }

// Only an integer conversion is made, and mode is ignored. On success both outputs receive the
// value, the real one as its double. On a nonzero return neither output is touched.
int wzrlchr(const char *text, int64_t length, int mode, double *real, int64_t *integer)
{
    (void)mode;
    int64_t v = 0;
    int r = K->text_to_integer(CTX, text, length, &v);
    if (r == 0) {
        if (integer) *integer = v;
        if (real) *real = static_cast<double>(v);
    }
    return r;
}

int wzifmn(const char *text, int64_t length, double *result)
{
    return K->text_to_number(CTX, text, length, result);
}

int xoopen(const char lib[8], const char *name, int64_t name_length, int mode, zdl_table **table)
{
    return K->table_open(CTX, lib, name, name_length, mode, table);
}

int xvfind(zdl_table *table, const char *column, int64_t length, int32_t *position, int flags)
{
    (void)flags;
    return K->table_find(CTX, table, column, length, position);
}

int xvsele(zdl_table *table) { return K->table_select(CTX, table); }
int host_table_read(zdl_table *table) { return K->table_read(CTX, table); }
int xvget1f(zdl_table *table, int32_t position, double *value)
{
    return K->table_get_number(CTX, table, position, value);
}
// The same kernel text read as host_table_get_text, passing null for the whole-length output, so
// the caller learns only what fit in n bytes.
int xvget1c(zdl_table *table, int32_t position, int64_t n, char *buffer)
{
    return K->table_get_text(CTX, table, position, n, buffer, nullptr);
}
int host_table_get_text(zdl_table *table, int32_t position, int64_t n, char *buffer, int64_t *whole)
{
    return K->table_get_text(CTX, table, position, n, buffer, whole);
}
int host_table_put_number(zdl_table *table, int32_t position, double value)
{
    return K->table_put_number(CTX, table, position, value);
}
int host_table_put_text(zdl_table *table, int32_t position, const char *text, int64_t length)
{
    return K->table_put_text(CTX, table, position, text, length);
}
int xodel(zdl_table *table) { return K->table_delete_row(CTX, table); }
int host_table_write(zdl_table *table) { return K->table_write_row(CTX, table); }
int xoclose(zdl_table *table, int flags)
{
    (void)flags;
    return K->table_close(CTX, table);
}
const char *host_table_error(zdl_table *table) { return K->table_error(CTX, table); }

/* A host built before the service has a shorter kernel record. */
static int has_table_groups()
{
    // A group is available only when the record's size reaches past table_group_end and both
    // entries are non-null; otherwise begin and end return -1 without calling the kernel.
    return K && K->size >= offsetof(zdl_kernel, table_group_end) + sizeof(K->table_group_end) &&
           K->table_group_begin && K->table_group_end;
}

int host_table_group_begin(const char lib[8])
{
    return has_table_groups() ? K->table_group_begin(CTX, lib) : -1;
}

int host_table_group_end(const char lib[8], int commit)
{
    return has_table_groups() ? K->table_group_end(CTX, lib, commit) : -1;
}

// A null buffer or zero max returns 0 without writing. When the host has no date service, the date
// is written as its decimal integer, for example 21915 becomes the text "21915".
int host_date_text(int32_t date, char *buffer, uint64_t max)
{
    if (!buffer || max == 0) return 0;
    /* A host built before the service has a shorter kernel record. */
    if (K && K->size >= offsetof(zdl_kernel, date_text) + sizeof(K->date_text) && K->date_text)
        return K->date_text(CTX, date, buffer, max);
    return xpsstr(buffer, max, "%d", date);
}

/* ---- kernel objects of the operations-research library ---- */
/* A host without the object services (an older kernel) fails every request. */
#define OBJ (K ? K->objects : nullptr)

// Without object services the snapshot is zeroed over ZDL_CPU_SNAPSHOT_SIZE bytes, so a later
// elapsed call reads defined memory.
void host_cpu_snapshot(void *snapshot)
{
    if (OBJ) OBJ->cpu_snapshot(CTX, snapshot);
    else std::memset(snapshot, 0, ZDL_CPU_SNAPSHOT_SIZE);
}
// Both outputs are zeroed first, so a host without object services reports an elapsed time of 0
// seconds and 0 microseconds.
void host_cpu_elapsed(const void *from, const void *to, uint32_t *seconds, uint32_t *microseconds)
{
    *seconds = 0;
    *microseconds = 0;
    if (OBJ) OBJ->cpu_elapsed(CTX, from, to, seconds, microseconds);
}
int host_current_locale() { return OBJ ? OBJ->current_locale(CTX) : 0; }
// The out-parameter is nulled before the call, so when object services are missing the caller sees
// null alongside -1; the other create and open wrappers below do the same.
int host_journal_create(const char *name, zdl_io *output, uint32_t flags, int locale, zdl_journal **journal)
{
    *journal = nullptr;
    return OBJ ? OBJ->journal_create(CTX, name, output, flags, locale, journal) : -1;
}
int host_journal_vprint(zdl_journal *journal, int kind, const wchar_t *format, va_list args)
{
    return OBJ ? OBJ->journal_vprint(CTX, journal, kind, format, args) : -1;
}
int host_journal_print(zdl_journal *journal, int kind, const wchar_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = host_journal_vprint(journal, kind, format, ap);
    va_end(ap);
    return r;
}
int host_journal_vformat(zdl_journal *journal, wchar_t *buffer, int64_t max, const wchar_t *format, va_list args)
{
    return OBJ ? OBJ->journal_vformat(CTX, journal, buffer, max, format, args) : -1;
}
int host_journal_vformat_message(zdl_journal *journal, wchar_t *buffer, int64_t max, int id, va_list args)
{
    return OBJ ? OBJ->journal_vformat_message(CTX, journal, buffer, max, id, args) : -1;
}
int host_journal_vprint_message(zdl_journal *journal, int level, int id, va_list args)
{
    return OBJ ? OBJ->journal_vprint_message(CTX, journal, level, id, args) : -1;
}
int host_journal_copy(zdl_journal *target, zdl_journal *source)
{
    return OBJ ? OBJ->journal_copy(CTX, target, source) : -1;
}
int host_journal_clear(zdl_journal *journal) { return OBJ ? OBJ->journal_clear(CTX, journal) : -1; }
// A host without object services reports every journal as empty (1), while most other journal
// calls return -1.
int host_journal_is_empty(zdl_journal *journal) { return OBJ ? OBJ->journal_is_empty(CTX, journal) : 1; }
int host_journal_locale(zdl_journal *journal) { return OBJ ? OBJ->journal_locale(CTX, journal) : 0; }
void host_journal_release(zdl_journal *journal)
{
    if (OBJ && journal) OBJ->journal_release(CTX, journal);
}
int host_stream_open(int number, zdl_stream **stream)
{
    *stream = nullptr;
    return OBJ ? OBJ->stream_open(CTX, number, stream) : -1;
}
int host_stream_write_line(zdl_stream *stream, const wchar_t *text, int64_t length, int kind)
{
    return OBJ ? OBJ->stream_write_line(CTX, stream, text, length, kind) : -1;
}
void host_stream_release(zdl_stream *stream)
{
    if (OBJ && stream) OBJ->stream_release(CTX, stream);
}
void host_flush_output()
{
    if (OBJ) OBJ->flush_output(CTX);
}
int host_current_task_state() { return OBJ ? OBJ->current_task_state(CTX) : -1; }
int host_lock_create(const char *name, zdl_lock **lock)
{
    *lock = nullptr;
    return OBJ ? OBJ->lock_create(CTX, name, lock) : -1;
}
void host_lock_acquire(zdl_lock *lock)
{
    if (OBJ && lock) OBJ->lock_acquire(CTX, lock);
}
void host_lock_release(zdl_lock *lock)
{
    if (OBJ && lock) OBJ->lock_release(CTX, lock);
}
void host_lock_destroy(zdl_lock *lock)
{
    if (OBJ && lock) OBJ->lock_destroy(CTX, lock);
}
zdl_extension *host_extension_load(const wchar_t *name, int length, int flags)
{
    return OBJ ? OBJ->extension_load(CTX, name, length, flags) : nullptr;
}
void host_extension_release(zdl_extension *extension)
{
    if (OBJ && extension) OBJ->extension_release(CTX, extension);
}
int host_message_handler_create(zdl_extension *extension, int locale, zdl_msg_handler **handler)
{
    *handler = nullptr;
    return OBJ ? OBJ->message_handler_create(CTX, extension, locale, handler) : -1;
}
int host_message_handler_vformat(zdl_msg_handler *handler, wchar_t *buffer, int64_t max, int id, va_list args)
{
    return OBJ ? OBJ->message_handler_vformat(CTX, handler, buffer, max, id, args) : -1;
}
void host_message_handler_release(zdl_msg_handler *handler)
{
    if (OBJ && handler) OBJ->message_handler_release(CTX, handler);
}
int host_vformat_wide(wchar_t *buffer, int64_t max, const wchar_t *format, va_list args)
{
    return OBJ ? OBJ->vformat_wide(CTX, buffer, max, format, args) : -1;
}
int host_format_wide(wchar_t *buffer, int64_t max, const wchar_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = host_vformat_wide(buffer, max, format, ap);
    va_end(ap);
    return r;
}
int host_file_create(const wchar_t *extension, int extension_length, const char *object, const void *spec1,
                     const void *spec2, int mode, int record_length, int options, zdl_file **file)
{
    *file = nullptr;
    return OBJ ? OBJ->file_create(CTX, extension, extension_length, object, spec1, spec2, mode, record_length,
                                  options, file)
               : -1;
}
int host_file_write_record(zdl_file *file, const wchar_t *text, int64_t length)
{
    return OBJ ? OBJ->file_write_record(CTX, file, text, length) : -1;
}
int host_file_close(zdl_file *file) { return OBJ ? OBJ->file_close(CTX, file) : -1; }
void host_file_release(zdl_file *file)
{
    if (OBJ && file) OBJ->file_release(CTX, file);
}
#undef OBJ

/* ---- the MILP solver ---- */

#define MILP (K ? K->milp : nullptr)

/* The innermost solver callback frame that host_solver_callback_stop returns to. */
static std::jmp_buf *callback_exit_point = nullptr;
// Count of active callback frames; host_in_solver_callback reports 1 while it is above zero.
static int callback_depth = 0;

int host_in_solver_callback() { return callback_depth > 0 ? 1 : 0; }

// Jumps to the innermost run_in_callback_frame, whose call then yields ZDL_MILP_CALLBACK_STOP. It
// aborts when no callback frame exists, because there is no frame to return to.
void host_solver_callback_stop()
{
    if (!callback_exit_point) std::abort(); /* only terminate() calls it, and only inside a callback */
    std::longjmp(*callback_exit_point, 1);
}

/* Runs call(arg) as module code inside a solver callback: a stop in it comes
 * back here, never further, and becomes the answer that ends the search. */
static int32_t run_in_callback_frame(int32_t (*call)(void *), void *arg)
{
    // The saved depth and outer frame are restored after either path instead of being decremented,
    // so a stop from a nested callback leaves both exactly as they were before this frame.
    std::jmp_buf here;
    std::jmp_buf *outer = callback_exit_point;
    int depth = callback_depth;
    int32_t result;
    callback_exit_point = &here;
    callback_depth = depth + 1;
    if (setjmp(here) == 0)
        result = call(arg);
    else
        result = ZDL_MILP_CALLBACK_STOP;
    callback_depth = depth;
    callback_exit_point = outer;
    return result;
}

/* What a module callback was registered with; lives in the instance's pool. */
struct milp_heuristic_binding {
    // The module function and its context are kept together, because the solver receives only this
    // binding as its single context pointer; the trampoline takes them apart again.
    milp_heuristic_fn fn;
    void *context;
};
struct milp_print_binding {
    milp_print_fn fn;
    void *object;
};

// Bundles the solver's callback arguments behind one pointer, since run_in_callback_frame passes
// just a single void* to the call it runs.
struct heuristic_call {
    milp_heuristic_binding *b;
    zdl_milp *milp;
    int32_t *found;
    double *incumbent;
    double *x;
    int32_t *flag;
};

static int32_t heuristic_call_run(void *arg)
{
    heuristic_call *c = static_cast<heuristic_call *>(arg);
    return c->b->fn(c->milp, c->b->context, c->found, c->incumbent, c->x, c->flag);
}

// Registered with the solver in place of the module function; context is the
// milp_heuristic_binding that milp_setHeuristicCallback allocated.
static int32_t heuristic_trampoline(zdl_milp *milp, void *context, int32_t *found, double *incumbent, double *x,
                                    int32_t *result_flag)
{
    heuristic_call c{static_cast<milp_heuristic_binding *>(context), milp, found, incumbent, x, result_flag};
    return run_in_callback_frame(heuristic_call_run, &c);
}

struct print_call {
    milp_print_binding *b;
    int32_t level, number;
    const char *text;
    int64_t length;
};

static int32_t print_call_run(void *arg)
{
    print_call *c = static_cast<print_call *>(arg);
    return c->b->fn(c->b->object, c->level, c->number, c->text, c->length);
}

// object is the milp_print_binding that milp_setPrintObject allocated, not the module's own
// object.
static int32_t print_trampoline(void *object, int32_t level, int32_t number, const char *text, int64_t length)
{
    print_call c{static_cast<milp_print_binding *>(object), level, number, text, length};
    return run_in_callback_frame(print_call_run, &c);
}

int milp_available() { return MILP ? 1 : 0; }

// Returns the instance only when creation returned 0, and otherwise null. rc receives the code,
// ZDL_MILP_ERR_STATE when the host has no solver.
zdl_milp *milp_createInstance(const char *name, int *rc)
{
    zdl_milp *m = nullptr;
    int r = MILP ? MILP->create_instance(CTX, name, &m) : ZDL_MILP_ERR_STATE;
    if (rc) *rc = r;
    return r == 0 ? m : nullptr;
}

int milp_freeInstance(zdl_milp *milp) { return MILP ? MILP->free_instance(milp) : ZDL_MILP_ERR_STATE; }

// rc is 0 exactly when a pool was returned, and ZDL_MILP_ERR_STATE otherwise, including when the
// host has no solver.
pool_handle milp_getPool(zdl_milp *milp, int *rc)
{
    pool_handle p = MILP ? MILP->get_pool(milp) : nullptr;
    if (rc) *rc = p ? 0 : ZDL_MILP_ERR_STATE;
    return p;
}

// A null object or fn clears the registration. Otherwise a binding is allocated from the
// instance's own pool, so it lasts as long as that pool and is not freed here; setting again
// allocates another binding.
int milp_setPrintObject(zdl_milp *milp, void *object, milp_print_fn fn)
{
    if (!MILP) return ZDL_MILP_ERR_STATE;
    if (!object || !fn) return MILP->set_print_object(milp, nullptr, nullptr);
    zdl_pool *pool = MILP->get_pool(milp);
    if (!pool) return ZDL_MILP_ERR_ARGUMENT;
    auto *b = static_cast<milp_print_binding *>(K->pool_alloc(CTX, pool, sizeof(milp_print_binding), 0));
    if (!b) return ZDL_MILP_ERR_MEMORY;
    b->fn = fn;
    b->object = object;
    return MILP->set_print_object(milp, b, print_trampoline);
}

// Unwraps the stored binding and returns the module's object, or null when none is set or the host
// has no solver.
void *milp_getPrintObject(zdl_milp *milp)
{
    void *b = MILP ? MILP->get_print_object(milp) : nullptr;
    return b ? static_cast<milp_print_binding *>(b)->object : nullptr;
}

int milp_loadProblem(zdl_milp *milp, int nCols, int nRows, int64_t nnz, int objSense, const double *obj,
                     const char *colType, const double *colLower, const double *colUpper, const char *rowType,
                     const double *rhs, const double *range, const int *rowStarts, const int *rowLengths,
                     const int *colIndices, const double *values, const char *const *colNames,
                     const char *const *rowNames, int nameWidth)
{
    if (!MILP) return ZDL_MILP_ERR_STATE;
    return MILP->load_problem(milp, nCols, nRows, nnz, objSense, obj, colType, colLower, colUpper, rowType, rhs,
                              range, rowStarts, rowLengths, colIndices, values, colNames, rowNames, nameWidth);
}

int milp_setPriorities(zdl_milp *milp, int n, const int *cols, const int *priorities, const int *directions)
{
    return MILP ? MILP->set_priorities(milp, n, cols, priorities, directions) : ZDL_MILP_ERR_STATE;
}

int milp_setIntParam(zdl_milp *milp, int id, int value)
{
    return MILP ? MILP->set_int_param(milp, id, value) : ZDL_MILP_ERR_STATE;
}

int milp_setDblParam(zdl_milp *milp, int id, double value)
{
    return MILP ? MILP->set_dbl_param(milp, id, value) : ZDL_MILP_ERR_STATE;
}

// As with the print object, a null fn clears the callback, and the binding lives in the instance's
// pool. The solver is given heuristic_trampoline and the binding instead of fn, so a stop inside
// fn ends the search rather than the procedure.
int milp_setHeuristicCallback(zdl_milp *milp, milp_heuristic_fn fn, void *context)
{
    if (!MILP) return ZDL_MILP_ERR_STATE;
    if (!fn) return MILP->set_heuristic_callback(milp, nullptr, nullptr);
    zdl_pool *pool = MILP->get_pool(milp);
    if (!pool) return ZDL_MILP_ERR_ARGUMENT;
    auto *b =
        static_cast<milp_heuristic_binding *>(K->pool_alloc(CTX, pool, sizeof(milp_heuristic_binding), 0));
    if (!b) return ZDL_MILP_ERR_MEMORY;
    b->fn = fn;
    b->context = context;
    return MILP->set_heuristic_callback(milp, heuristic_trampoline, b);
}

int milp_setWarmStart(zdl_milp *milp, int nCols, const double *x)
{
    return MILP ? MILP->set_warm_start(milp, nCols, x) : ZDL_MILP_ERR_STATE;
}

int milp_solve(zdl_milp *milp) { return MILP ? MILP->solve(milp) : ZDL_MILP_ERR_STATE; }

int milp_getIntInfo(zdl_milp *milp, int id, int *value)
{
    return MILP ? MILP->get_int_info(milp, id, value) : ZDL_MILP_ERR_STATE;
}

int milp_getDblInfo(zdl_milp *milp, int id, double *value)
{
    return MILP ? MILP->get_dbl_info(milp, id, value) : ZDL_MILP_ERR_STATE;
}

int milp_getSolution(zdl_milp *milp, int id, int nCols, double *x, int flags)
{
    return MILP ? MILP->get_solution(milp, id, nCols, x, flags) : ZDL_MILP_ERR_STATE;
}

// Expands to a whole return statement; ZDL_MILP_ERR_STATE when the host has no solver.
#define MILP_NODE_OP(call) return MILP ? MILP->call : ZDL_MILP_ERR_STATE

int milp_getNodeNumber(zdl_milp *milp, int *node) { MILP_NODE_OP(get_node_number(milp, node)); }
int milp_getCutPass(zdl_milp *milp, int *pass) { MILP_NODE_OP(get_cut_pass(milp, pass)); }
int milp_getIncumbentObjective(zdl_milp *milp, double *objective)
{
    MILP_NODE_OP(get_incumbent_objective(milp, objective));
}
int milp_getNumCols(zdl_milp *milp, int *n) { MILP_NODE_OP(get_num_cols(milp, n)); }
int milp_getNumRows(zdl_milp *milp, int *n) { MILP_NODE_OP(get_num_rows(milp, n)); }
int milp_getColLowerBounds(zdl_milp *milp, const double **lower) { MILP_NODE_OP(get_col_lower_bounds(milp, lower)); }
int milp_getColUpperBounds(zdl_milp *milp, const double **upper) { MILP_NODE_OP(get_col_upper_bounds(milp, upper)); }
int milp_getObjCoefficients(zdl_milp *milp, const double **objective)
{
    MILP_NODE_OP(get_obj_coefficients(milp, objective));
}
int milp_getNumIntCols(zdl_milp *milp, int *n) { MILP_NODE_OP(get_num_int_cols(milp, n)); }
int milp_getIntCols(zdl_milp *milp, int *n, const int **cols) { MILP_NODE_OP(get_int_cols(milp, n, cols)); }
int milp_setColLowerBound(zdl_milp *milp, int col, double value) { MILP_NODE_OP(set_col_lower_bound(milp, col, value)); }
int milp_setColUpperBound(zdl_milp *milp, int col, double value) { MILP_NODE_OP(set_col_upper_bound(milp, col, value)); }
int milp_setRowLowerBound(zdl_milp *milp, int row, double value) { MILP_NODE_OP(set_row_lower_bound(milp, row, value)); }
int milp_setRowUpperBound(zdl_milp *milp, int row, double value) { MILP_NODE_OP(set_row_upper_bound(milp, row, value)); }
int milp_getLPState(zdl_milp *milp, unsigned char *colState, unsigned char *rowState)
{
    MILP_NODE_OP(get_lp_state(milp, colState, rowState));
}
int milp_setLPState(zdl_milp *milp, const unsigned char *colState, const unsigned char *rowState)
{
    MILP_NODE_OP(set_lp_state(milp, colState, rowState));
}
int milp_solveNodeLP(zdl_milp *milp, double limit) { MILP_NODE_OP(solve_node_lp(milp, limit)); }
int milp_postSolveNodeLP(zdl_milp *milp) { MILP_NODE_OP(post_solve_node_lp(milp)); }
int milp_getNodeLPSolution(zdl_milp *milp, const double **x) { MILP_NODE_OP(get_node_lp_solution(milp, x)); }
int milp_getNodeLPObjective(zdl_milp *milp, double *objective) { MILP_NODE_OP(get_node_lp_objective(milp, objective)); }
int milp_getNodeLPStatus(zdl_milp *milp, int *status) { MILP_NODE_OP(get_node_lp_status(milp, status)); }
int milp_getNodeLPFlag(zdl_milp *milp, int *flag) { MILP_NODE_OP(get_node_lp_flag(milp, flag)); }
int milp_checkCandidate(zdl_milp *milp, const double *x, int checkBounds, int checkRows, int flags, int *accepted)
{
    MILP_NODE_OP(check_candidate(milp, x, checkBounds, checkRows, flags, accepted));
}

/* A host built before the changes in place has a shorter solver record. */
#define MILP_HAS(field) \
    (MILP && MILP->size >= offsetof(zdl_milp_api, field) + sizeof(MILP->field) && MILP->field)

// The in-place changes are checked against the solver record's size; a record too short, a null
// entry or a missing solver all return ZDL_MILP_ERR_UNKNOWN_ID rather than ZDL_MILP_ERR_STATE.
int milp_setColBounds(zdl_milp *milp, int first, int n, const double *lower, const double *upper)
{
    return MILP_HAS(set_col_bounds) ? MILP->set_col_bounds(milp, first, n, lower, upper) : ZDL_MILP_ERR_UNKNOWN_ID;
}

int milp_setObjCoefficients(zdl_milp *milp, int first, int n, const double *objective)
{
    return MILP_HAS(set_obj_coefficients) ? MILP->set_obj_coefficients(milp, first, n, objective)
                                          : ZDL_MILP_ERR_UNKNOWN_ID;
}

int milp_setRhs(zdl_milp *milp, int first, int n, const double *rhs)
{
    return MILP_HAS(set_rhs) ? MILP->set_rhs(milp, first, n, rhs) : ZDL_MILP_ERR_UNKNOWN_ID;
}

#undef MILP_HAS
#undef MILP_NODE_OP
#undef MILP

/* A host built before the random service has a shorter kernel record. */
static int host_has_random()
{
    // The size must reach past random_close, the last entry of the service, and random_open must
    // be non-null; random_uniform is checked separately where it is used.
    return K && K->size >= offsetof(zdl_kernel, random_close) + sizeof(K->random_close) && K->random_open;
}

random_stream_handle host_random_open(uint32_t seed)
{
    return host_has_random() ? K->random_open(CTX, seed) : nullptr;
}

// Returns 0 after storing one draw, or -1 without writing when the stream, draw pointer or service
// is missing.
int host_random_uniform(random_stream_handle stream, double *draw)
{
    if (!stream || !draw || !host_has_random() || !K->random_uniform) return -1;
    *draw = K->random_uniform(CTX, stream);
    return 0;
}

void host_random_close(random_stream_handle stream)
{
    // A null stream, or a host without the service, makes closing do nothing.
    if (stream && host_has_random()) K->random_close(CTX, stream);
}
