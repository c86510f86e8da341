#include "host/host.h"

#include <csetjmp>
#include <cstdarg>
#include <cstddef>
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

/* A host built before the random service has a shorter kernel record. */
static int host_has_random()
{
    return K && K->size >= offsetof(zdl_kernel, random_close) + sizeof(K->random_close) && K->random_open;
}

random_stream_handle host_random_open(uint32_t seed)
{
    return host_has_random() ? K->random_open(CTX, seed) : nullptr;
}

double host_random_uniform(random_stream_handle stream) { return K->random_uniform(CTX, stream); }

void host_random_close(random_stream_handle stream)
{
    if (stream && host_has_random()) K->random_close(CTX, stream);
}
