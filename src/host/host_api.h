/*
 * The boundary between the procedure module and its host.
 *
 * This is the only header the host layer and the module share. Everything
 * that crosses it is a plain C record or a C function pointer: no C++ type,
 * no exception and no allocation of one side freed by the other. The host
 * hands the module a control block at load time; the control block leads to
 * the kernel record, a table of services that the module calls with the
 * kernel's own context pointer as first argument.
 *
 * The module wraps these services under the names it uses internally
 * (src/host/host.h); no other module file includes this header directly.
 */
#ifndef ZDL_HOST_API_H
#define ZDL_HOST_API_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZDL_EXPORT __declspec(dllexport)
#else
#define ZDL_EXPORT __attribute__((visibility("default")))
#endif

/* Version of this boundary; the host refuses a module built for another. */
#define ZDL_HOST_API_VERSION 1

typedef struct zdl_pool zdl_pool;   /* a host memory pool, opaque to the module */
typedef struct zdl_table zdl_table; /* an open table of a library, opaque */

/* ---- statement grammar -------------------------------------------------- */

/* Value kinds an option accepts. */
enum zdl_value_kind {
    ZDL_VALUE_NAME = 1,    /* a name token or a quoted literal (LIB) */
    ZDL_VALUE_INTEGER = 2, /* an integer token */
    ZDL_VALUE_NUMBER = 3   /* integer, decimal, or date/time/datetime constant */
};

/* A keyword that stands for a number, as NONE for 0. */
typedef struct zdl_grammar_word {
    const char *word;
    double value;
} zdl_grammar_word;

/* One option of the statement. */
typedef struct zdl_grammar_option {
    const char *keyword;           /* upper case */
    const char *alias;             /* second spelling, or null */
    int32_t slot;                  /* 0..23 in the option record */
    int32_t kind;                  /* enum zdl_value_kind */
    int32_t has_min, has_max;      /* range checked while parsing */
    double min, max;
    const zdl_grammar_word *words; /* keyword values, or null */
    int32_t word_count;
} zdl_grammar_option;

/*
 * The compiled grammar the module hands to the statement parser. The module
 * allocates it from the host's procedure pool at each parse; the host keeps it.
 */
typedef struct zdl_grammar {
    char magic[8];                   /* "ZDLGRAM" */
    const char *procedure;           /* "ZANDREL" */
    const zdl_grammar_option *options;
    int32_t option_count;
    int32_t slot_count;              /* 24 */
    const char *const *by_keywords;  /* words of the BY statement's list, null-ended */
} zdl_grammar;

#define ZDL_OPTION_SLOTS 24

typedef struct zdl_option_slot {
    uint8_t given;
    double value;
} zdl_option_slot;

/* What the parser produced: one value per slot, and the library name. */
typedef struct zdl_statement_options {
    int16_t error;       /* nonzero: the statement did not parse */
    int16_t has_statement;
    char lib[8];         /* blank padded; meaningful when slot 1 is given */
    zdl_option_slot slot[ZDL_OPTION_SLOTS];
} zdl_statement_options;

/* ---- messages ----------------------------------------------------------- */

enum zdl_arg_kind { ZDL_ARG_TEXT = 0, ZDL_ARG_INT = 1, ZDL_ARG_DOUBLE = 2 };

/* One argument of a catalogue message; texts are inserted as data. */
typedef struct zdl_msg_arg {
    int32_t kind;
    const char *text;
    int64_t integer;
    double real;
} zdl_msg_arg;

/* ---- tables ------------------------------------------------------------- */

#define ZDL_OPEN_INPUT 0x2000001
#define ZDL_OPEN_OUTPUT 0x12000008

/* table_read results */
#define ZDL_ROW 0        /* a row is current */
#define ZDL_END 1        /* no further row */
#define ZDL_READ_ERROR (-1) /* the store failed; the rows read so far stand */

/* ---- the kernel --------------------------------------------------------- */

typedef struct zdl_kernel {
    uint32_t version; /* ZDL_HOST_API_VERSION */
    uint32_t size;    /* sizeof(zdl_kernel) as the host built it */
    void *ctx;        /* first argument of every service */

    /* procedure services */
    void (*xinit)(void *ctx);
    void (*himodcn)(void *ctx);
    void *(*proc_alloc)(void *ctx, uint64_t size); /* procedure pool; zero-filled; null when exhausted */
    const zdl_statement_options *(*xsparse)(void *ctx, const zdl_grammar *grammar, int flag);
    void (*xexit)(void *ctx, int32_t code); /* records the code; the module then leaves */

    /* memory pools */
    int32_t (*pool_create)(void *ctx, zdl_pool **pool, uint64_t hint);
    void *(*pool_alloc)(void *ctx, zdl_pool *pool, uint64_t size, int32_t flags);
    void (*pool_free)(void *ctx, zdl_pool *pool, void *block, uint64_t size, int32_t flags);
    int32_t (*pool_info)(void *ctx, zdl_pool *pool, uint64_t stats[3]); /* total, free, extents */
    void (*pool_delete)(void *ctx, zdl_pool *pool);

    /* log and messages */
    void (*vlog)(void *ctx, const char *format, va_list args);  /* one line */
    int32_t (*vformat)(void *ctx, char *buffer, uint64_t max, const char *format, va_list args);
    int32_t (*message_text)(void *ctx, char *buffer, uint64_t max, int32_t set, int32_t number,
                            const zdl_msg_arg *args, int32_t count);
    double (*clock)(void *ctx);

    /* strings and conversions */
    int32_t (*str_compare)(void *ctx, const char *a, int64_t len_a, const char *b, int64_t len_b);
    void (*str_upper)(void *ctx, char *text, int64_t length);
    int32_t (*text_to_integer)(void *ctx, const char *text, int64_t length, int64_t *value);
    int32_t (*text_to_number)(void *ctx, const char *text, int64_t length, double *value);

    /* tables of the library named by LIB= */
    int32_t (*table_open)(void *ctx, const char lib[8], const char *name, int64_t name_length,
                          int32_t mode, zdl_table **table);
    int32_t (*table_find)(void *ctx, zdl_table *table, const char *column, int64_t length,
                          int32_t *position);
    int32_t (*table_select)(void *ctx, zdl_table *table);
    int32_t (*table_read)(void *ctx, zdl_table *table); /* ZDL_ROW, ZDL_END or ZDL_READ_ERROR */
    int32_t (*table_get_number)(void *ctx, zdl_table *table, int32_t position, double *value);
    int32_t (*table_get_text)(void *ctx, zdl_table *table, int32_t position, int64_t n, char *buffer);
    int32_t (*table_put_number)(void *ctx, zdl_table *table, int32_t position, double value);
    int32_t (*table_put_text)(void *ctx, zdl_table *table, int32_t position, const char *text,
                              int64_t length);
    int32_t (*table_delete_row)(void *ctx, zdl_table *table);
    int32_t (*table_write_row)(void *ctx, zdl_table *table);
    int32_t (*table_close)(void *ctx, zdl_table *table); /* nonzero: the table's writes were lost */
    /* The table's last error, or ""; for a null table the store's last error
     * (of an open or a close, once there is no handle left to ask). */
    const char *(*table_error)(void *ctx, zdl_table *table);
} zdl_kernel;

/* What the host hands to mcn_main. */
typedef struct zdl_control_block {
    char eyecatcher[8]; /* "ZDLGCB" */
    const zdl_kernel *kernel;
} zdl_control_block;

/* Layout constants of the records the host reads from the module image. */
#define ZDL_IMAGE_KEY "QEN_Image_Information="
#define ZDL_IMAGE_INFO_SIZE 120
#define ZDL_IMAGE_PCNS_OFFSET 96
#define ZDL_PROC_RECORD_SIZE 80
#define ZDL_PROC_NAME_OFFSET 24
#define ZDL_PROC_ENTRY_OFFSET 40
#define ZDL_VERSION_RECORD_SIZE 208

typedef void *(*zdl_mcn_main_fn)(void *control_block, void *second_anchor);
typedef void (*zdl_entry_fn)(void);
typedef void (*zdl_hqvercn1_fn)(void *buffer);

/* What the module was built against, exported as "zdl_module_boundary": the
 * host reads it before mcn_main and refuses a module of another version or
 * kernel record size; mcn_main refuses such a kernel in turn. */
typedef struct zdl_boundary {
    uint32_t version;     /* ZDL_HOST_API_VERSION */
    uint32_t kernel_size; /* sizeof(zdl_kernel) */
} zdl_boundary;

#ifdef __cplusplus
}
#endif

#endif
