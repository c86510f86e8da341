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
 * NUL-terminated `destination` of `max` bytes, cutting to fit. */
void wzstcat(char *destination, int64_t max, const char *text, int64_t length);
void wzstrup(char *text, int64_t length);
int wzrlchr(const char *text, int64_t length, int mode, double *real, int64_t *integer);
int wzifmn(const char *text, int64_t length, double *result);

/* ---- tables ---- */
int xoopen(const char lib[8], const char *name, int64_t name_length, int mode, zdl_table **table);
int xvfind(zdl_table *table, const char *column, int64_t length, int32_t *position, int flags);
int xvsele(zdl_table *table);
int host_table_read(zdl_table *table);
int xvget1f(zdl_table *table, int32_t position, double *value);
int xvget1c(zdl_table *table, int32_t position, int64_t n, char *buffer);
int host_table_put_number(zdl_table *table, int32_t position, double value);
int host_table_put_text(zdl_table *table, int32_t position, const char *text, int64_t length);
int xodel(zdl_table *table);
int host_table_write(zdl_table *table);
int xoclose(zdl_table *table, int flags);
const char *host_table_error(zdl_table *table);

/* ---- random numbers ---- */
typedef struct zdl_random *random_stream_handle;
/* A new uniform stream; null when the host has none to give. */
random_stream_handle host_random_open(uint32_t seed);
/* The next draw of the stream, strictly inside (0, 1). */
double host_random_uniform(random_stream_handle stream);
void host_random_close(random_stream_handle stream);

#endif
