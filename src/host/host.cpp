#include "host/host.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

const zdl_kernel *Exported_HQHandle = nullptr;
void *v_global_gcb_anchor = nullptr;
void *v_global_pidb_anchor = nullptr;

#define K Exported_HQHandle
#define CTX Exported_HQHandle->ctx

/* The innermost guarded call that xexit returns to. */
static std::jmp_buf *exit_point = nullptr;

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

void xexit(int code, int flags)
{
    (void)flags;
    if (K) K->xexit(CTX, code);
    if (!exit_point) std::abort(); /* an exit with nowhere to return to is a module fault */
    std::longjmp(*exit_point, 1);
}

void xinit()
{
    if (K->xinit) K->xinit(CTX);
}

void himodcn()
{
    if (K && K->himodcn) K->himodcn(CTX);
}

void *host_proc_alloc(uint64_t size) { return K->proc_alloc(CTX, size); }

const zdl_statement_options *xsparse(const zdl_grammar *grammar, int flag)
{
    return K->xsparse(CTX, grammar, flag);
}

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

int wmpinfo(pool_handle pool, int what, uint64_t stats[3])
{
    (void)what;
    return K->pool_info(CTX, pool, stats);
}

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

int xpmstr(char *buffer, uint64_t max, int set, int number, std::initializer_list<msg_arg> args)
{
    zdl_msg_arg a[16];
    int count = 0;
    for (const msg_arg &m : args) {
        if (count == 16) break;
        a[count++] = m.a;
    }
    return K->message_text(CTX, buffer, max, set, number, a, count);
}

double wzdtgmt(int flags)
{
    (void)flags;
    return K->clock(CTX);
}

int64_t wzstlen(const char *text) { return text ? static_cast<int64_t>(std::strlen(text)) : 0; }

int wzstcom(const char *a, int64_t length_a, const char *b, int64_t length_b)
{
    return K->str_compare(CTX, a, length_a, b, length_b);
}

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
    int64_t n = length < room ? length : room;
    std::memcpy(destination + used, text, static_cast<size_t>(n));
    destination[used + n] = 0;
}

void wzstrup(char *text, int64_t length) { K->str_upper(CTX, text, length); }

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
int xvget1c(zdl_table *table, int32_t position, int64_t n, char *buffer)
{
    return K->table_get_text(CTX, table, position, n, buffer);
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

/* ---- kernel objects of the operations-research library ---- */
/* A host without the object services (an older kernel) fails every request. */
#define OBJ (K ? K->objects : nullptr)

void host_cpu_snapshot(void *snapshot)
{
    if (OBJ) OBJ->cpu_snapshot(CTX, snapshot);
    else std::memset(snapshot, 0, ZDL_CPU_SNAPSHOT_SIZE);
}
void host_cpu_elapsed(const void *from, const void *to, uint32_t *seconds, uint32_t *microseconds)
{
    *seconds = 0;
    *microseconds = 0;
    if (OBJ) OBJ->cpu_elapsed(CTX, from, to, seconds, microseconds);
}
int host_current_locale() { return OBJ ? OBJ->current_locale(CTX) : 0; }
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
