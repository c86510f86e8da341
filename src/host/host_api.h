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
#define ZDL_HOST_API_VERSION 4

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

/* ---- texts --------------------------------------------------------------
 * Texts cross the boundary as UTF-8. Either side that cuts a text to a width
 * cuts it here, never inside a character: half a character is no text a
 * reader can decode, and two ids cut differently would never meet again.
 * Bytes that are not UTF-8 are no character; each stands alone.
 */

/* How many bytes of a character the first byte announces, 0 when it starts
 * none, and in *low, *high the range the second byte must lie in. */
static inline int zdl_text_lead(unsigned char b, unsigned char *low, unsigned char *high)
{
    *low = 0x80;
    *high = 0xBF;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) *low = 0xA0;  /* shorter forms are not UTF-8 */
        if (b == 0xED) *high = 0x9F; /* the surrogates are not characters */
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) *low = 0x90;
        if (b == 0xF4) *high = 0x8F; /* nothing beyond U+10FFFF */
        return 4;
    }
    return 0;
}

/* At text[i] of `available` bytes: the length of the character that starts
 * there when all of it is present; 0 when the bytes there start no
 * character; and -(its length) when they begin one that `available` cuts
 * short (every byte present is right, but some are missing). */
static inline int zdl_text_char_at(const char *text, int64_t available, int64_t i)
{
    const unsigned char *t = (const unsigned char *)text;
    unsigned char low, high;
    int k = zdl_text_lead(t[i], &low, &high);
    if (k <= 1) return k;
    for (int j = 1; j < k; ++j) {
        if (i + j >= available) return -k;
        unsigned char c = t[i + j];
        if (j == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    }
    return k;
}

/* The length of the longest start of `text` that is at most `max` bytes
 * long and ends between characters, for a text that is being cut:
 * `available` bytes of it are at hand and it may go on beyond them, so a
 * character that is not whole within both `max` and `available` is left
 * out. */
static inline int64_t zdl_text_cut_length(const char *text, int64_t available, int64_t max)
{
    if (!text || max <= 0 || available <= 0) return 0;
    int64_t i = 0;
    while (i < available && i < max) {
        int k = zdl_text_char_at(text, available, i);
        if (k == 0) {
            i += 1; /* a byte that is no character stands alone */
            continue;
        }
        if (k < 0) k = -k;
        if (i + k > max || i + k > available) break;
        i += k;
    }
    return i;
}

/* Copies `length` bytes of `text` into `out` (`size` bytes, always
 * NUL-terminated) as valid UTF-8: each byte that starts no whole character
 * becomes U+FFFD. Cut to fit between characters; returns the bytes written. */
static inline int64_t zdl_text_make_valid(const char *text, int64_t length, char *out, int64_t size)
{
    if (!out || size <= 0) return 0;
    int64_t o = 0;
    for (int64_t i = 0; text && i < length;) {
        int k = zdl_text_char_at(text, length, i);
        const char *piece = text + i;
        if (k <= 0) {
            piece = "\xEF\xBF\xBD";
            k = 3;
            i += 1;
        } else {
            i += k;
        }
        if (o + k > size - 1) break;
        for (int j = 0; j < k; ++j) out[o + j] = piece[j];
        o += k;
    }
    out[o] = 0;
    return o;
}

/* ---- tables ------------------------------------------------------------- */

#define ZDL_OPEN_INPUT 0x2000001
#define ZDL_OPEN_OUTPUT 0x12000008

/* table_read results */
#define ZDL_ROW 0        /* a row is current */
#define ZDL_END 1        /* no further row */
#define ZDL_READ_ERROR (-1) /* the store failed; the rows read so far stand */

/* table_get_number results: 0 the cell was read, as its number or as NaN
 * when it is empty (no value, or a text of blanks); nonzero nothing was read
 * (no current row, a column not selected); ZDL_CELL_NOT_A_NUMBER the cell
 * holds text (or bytes) that is not a number, and the value is NaN. The
 * text itself is what table_get_text gives for the cell. */
#define ZDL_CELL_NOT_A_NUMBER 2

/* ---- kernel objects ------------------------------------------------------
 * What the operations-research library reaches in the kernel: a CPU clock,
 * journals (in-memory logs whose lines go to an output object), the host's
 * numbered output streams, locks, sibling extensions (the solver message
 * formatter) and file objects. Texts are wide, the host's character type.
 */

#define ZDL_CPU_SNAPSHOT_SIZE 80

/* Host status values of the object services. */
#define ZDL_STATUS_NOT_HANDLED 0x803fc004u /* the callee did not handle the request */
#define ZDL_STATUS_NO_JOURNAL 0x803fc002u  /* a journal could not be created */
#define ZDL_STATUS_NO_WRITE 0x803fc009u    /* an output object takes whole lines only */
#define ZDL_STATUS_TRUNCATED 0x803fc0c9u   /* the text was cut to the buffer */

typedef struct zdl_journal zdl_journal;
typedef struct zdl_stream zdl_stream;
typedef struct zdl_lock zdl_lock;
typedef struct zdl_extension zdl_extension;
typedef struct zdl_msg_handler zdl_msg_handler;
typedef struct zdl_file zdl_file;

/*
 * The output interface of a journal, owned by whoever creates the journal.
 * The journal calls write_line once per line it holds or receives; kind 0 is
 * a plain line, 1 a line that may begin with a log directive, 2 and above a
 * numbered message line ("ERROR: ..."). Unused slots stay null.
 */
typedef struct zdl_io zdl_io;
struct zdl_io {
    uint32_t tag;
    const char *name;
    int32_t (*destroy)(zdl_io *io);
    int32_t (*flush)(zdl_io *io);
    int32_t (*write)(zdl_io *io, const wchar_t *text, int64_t length);
    int32_t (*write_line)(zdl_io *io, const wchar_t *text, int64_t length, int32_t kind);
    void *reserved[4];
};

typedef struct zdl_objects {
    uint32_t size; /* sizeof(zdl_objects) as the host built it */

    /* CPU time of the process: a snapshot fills ZDL_CPU_SNAPSHOT_SIZE bytes */
    void (*cpu_snapshot)(void *ctx, void *snapshot);
    void (*cpu_elapsed)(void *ctx, const void *from, const void *to, uint32_t *seconds,
                        uint32_t *microseconds);

    /* journals; formats are wide printf formats (%S a wide text, %hs a narrow one) */
    int32_t (*current_locale)(void *ctx);
    int32_t (*journal_create)(void *ctx, const char *name, zdl_io *output, uint32_t flags,
                              int32_t locale, zdl_journal **journal);
    int32_t (*journal_vprint)(void *ctx, zdl_journal *journal, int32_t kind, const wchar_t *format,
                              va_list args);
    int32_t (*journal_vformat)(void *ctx, zdl_journal *journal, wchar_t *buffer, int64_t max,
                               const wchar_t *format, va_list args); /* 0 or ZDL_STATUS_TRUNCATED */
    int32_t (*journal_vformat_message)(void *ctx, zdl_journal *journal, wchar_t *buffer, int64_t max,
                                       int32_t id, va_list args);
    int32_t (*journal_vprint_message)(void *ctx, zdl_journal *journal, int32_t level, int32_t id,
                                      va_list args);
    int32_t (*journal_copy)(void *ctx, zdl_journal *target, zdl_journal *source);
    int32_t (*journal_clear)(void *ctx, zdl_journal *journal);
    int32_t (*journal_is_empty)(void *ctx, zdl_journal *journal);
    int32_t (*journal_locale)(void *ctx, zdl_journal *journal);
    void (*journal_release)(void *ctx, zdl_journal *journal);

    /* the host's numbered output streams (17 directive lines, 18 plain lines) */
    int32_t (*stream_open)(void *ctx, int32_t number, zdl_stream **stream);
    int32_t (*stream_write_line)(void *ctx, zdl_stream *stream, const wchar_t *text, int64_t length,
                                 int32_t kind);
    void (*stream_release)(void *ctx, zdl_stream *stream);
    void (*flush_output)(void *ctx);
    int32_t (*current_task_state)(void *ctx); /* -1 when there is no current task */

    /* locks */
    int32_t (*lock_create)(void *ctx, const char *name, zdl_lock **lock);
    void (*lock_acquire)(void *ctx, zdl_lock *lock);
    void (*lock_release)(void *ctx, zdl_lock *lock);
    void (*lock_destroy)(void *ctx, zdl_lock *lock);

    /* sibling extensions; the message extension formats the solver's numbered messages */
    zdl_extension *(*extension_load)(void *ctx, const wchar_t *name, int32_t length, int32_t flags);
    void (*extension_release)(void *ctx, zdl_extension *extension);
    int32_t (*message_handler_create)(void *ctx, zdl_extension *extension, int32_t locale,
                                      zdl_msg_handler **handler);
    int32_t (*message_handler_vformat)(void *ctx, zdl_msg_handler *handler, wchar_t *buffer,
                                       int64_t max, int32_t id, va_list args);
    void (*message_handler_release)(void *ctx, zdl_msg_handler *handler);

    /* file objects: records of wide text; spec1 is the path (a narrow text), spec2 unused */
    int32_t (*vformat_wide)(void *ctx, wchar_t *buffer, int64_t max, const wchar_t *format,
                            va_list args); /* 0, ZDL_STATUS_TRUNCATED or another nonzero failure */
    int32_t (*file_create)(void *ctx, const wchar_t *extension, int32_t extension_length,
                           const char *object, const void *spec1, const void *spec2, int32_t mode,
                           int32_t record_length, int32_t options, zdl_file **file);
    int32_t (*file_write_record)(void *ctx, zdl_file *file, const wchar_t *text, int64_t length);
    int32_t (*file_close)(void *ctx, zdl_file *file);
    void (*file_release)(void *ctx, zdl_file *file);
} zdl_objects;

/* ---- the MILP solver -----------------------------------------------------
 * One MILP instance per handle: a problem loaded row-wise, its parameters,
 * branching priorities, an optional warm start and heuristic callback, the
 * solve and its results. During the heuristic callback the instance also
 * offers the current search node (the node operations below); outside the
 * callback they answer ZDL_MILP_ERR_STATE.
 *
 * Every operation returns 0 or one of the codes below; no exception and no
 * long jump ever crosses this boundary in either direction. A callback (the
 * heuristic, the print function) must return to the solver: when it returns
 * ZDL_MILP_CALLBACK_STOP the solver ends the search at its next chance, keeps
 * what it has found, and the solve returns normally.
 */

typedef struct zdl_milp zdl_milp; /* one MILP instance, opaque */

/* Codes of the solver operations. */
#define ZDL_MILP_ERR_ARGUMENT 2101   /* a count, index or pointer out of range */
#define ZDL_MILP_ERR_UNKNOWN_ID 2102 /* a parameter or result id the solver does not know */
#define ZDL_MILP_ERR_STATE 2103      /* not now: no problem loaded, or a node operation outside the callback */
#define ZDL_MILP_ERR_SOLVER 2104     /* the solver failed; the instance stays usable */
#define ZDL_MILP_ERR_MEMORY 2105     /* memory exhausted */
#define ZDL_MILP_ERR_RANGE 2106      /* a cost, coefficient or bound beyond what the solver computes with */

/* A callback's answer that asks the solver to stop its search. */
#define ZDL_MILP_CALLBACK_STOP (-2100)

/* Integer parameters (setIntParam). Ids the solver accepts without a meaning
 * of its own are recorded and change nothing. */
#define ZDL_MILP_INT_PRESOLVE 100     /* recorded; the solver never renumbers the problem */
#define ZDL_MILP_INT_PRINT_LEVEL 140  /* 0 quiet .. 3 every line */
#define ZDL_MILP_INT_PRINT_FREQ 150   /* nodes between progress lines */
#define ZDL_MILP_INT_CUT_LEVEL 3030   /* -1 automatic, 0 none, 1 moderate, 2 aggressive */
#define ZDL_MILP_INT_HEUR_LEVEL 3170  /* -1 automatic, 0 none, 1 basic, 2 moderate, 3 aggressive */
#define ZDL_MILP_INT_NODE_LIMIT 3190  /* nodes; >= 0 */
#define ZDL_MILP_INT_SOLUTION_LIMIT 3200 /* solutions; >= 1 */
/* recorded only: 190, 3110, 3220, 3240, 3250, 3300, 100001, 100340, 100550 */

/* Double parameters (setDblParam). */
#define ZDL_MILP_DBL_TIME_LIMIT 120   /* CPU seconds of the whole solve, root LP included; < 0 none */
#define ZDL_MILP_DBL_ABS_GAP 3020
#define ZDL_MILP_DBL_CUTOFF 3125      /* only a finite value below DBL_MAX cuts off */
#define ZDL_MILP_DBL_INT_TOL 3180
#define ZDL_MILP_DBL_REL_GAP 3260
#define ZDL_MILP_DBL_TARGET 3290      /* stop at the first solution at or below; -DBL_MAX none */

/* Results (getIntInfo, getDblInfo, getSolution). */
#define ZDL_MILP_INFO_STATUS 130      /* int: a status below */
#define ZDL_MILP_INFO_SOLUTIONS 260   /* int: >= 1 whenever a best solution exists, 0 when none */
#define ZDL_MILP_INFO_OBJECTIVE 150   /* double: objective of the best solution */
#define ZDL_MILP_INFO_ABS_GAP 1387    /* double: best objective - best bound */
#define ZDL_MILP_INFO_REL_GAP 1389    /* double: (best - bound) / (|bound| + 1e-10) */
#define ZDL_MILP_INFO_ROOT_TIME 180   /* double: CPU seconds up to the end of the root LP */
#define ZDL_MILP_INFO_SEARCH_TIME 190 /* double: CPU seconds of the search after it */
#define ZDL_MILP_SOLUTION_PRIMAL 200  /* getSolution: the best solution's column values */

/* Statuses after solve. Every ending without a solution is one the module
 * treats as fatal; every ending with one is 10 or a warning. */
#define ZDL_MILP_OPTIMAL 10            /* proven optimal, or within the gaps */
#define ZDL_MILP_INFEASIBLE 14         /* proven to have no solution */
#define ZDL_MILP_UNBOUNDED 16          /* the relaxation is unbounded */
#define ZDL_MILP_NOT_SOLVED 22         /* no problem loaded, or nothing solved */
#define ZDL_MILP_FAILED 24             /* numerical trouble or a solver failure, no solution */
#define ZDL_MILP_NODE_LIMIT 54         /* node limit, with a solution */
#define ZDL_MILP_SOLUTION_LIMIT 56     /* solution limit, with a solution */
#define ZDL_MILP_LIMIT_NO_SOLUTION 59  /* time or node limit before any solution */
#define ZDL_MILP_TIME_LIMIT 61         /* time limit, with a solution */
#define ZDL_MILP_ABANDONED 65          /* numerical trouble after a solution was found */
#define ZDL_MILP_STOPPED_NO_SOLUTION 66 /* stopped by a callback before any solution */
#define ZDL_MILP_STOPPED 67            /* target reached or stopped by a callback, with a solution */
#define ZDL_MILP_OUT_OF_MEMORY 68

/* Statuses of the node LP (getNodeLPStatus). */
#define ZDL_MILP_LP_OPTIMAL 10
#define ZDL_MILP_LP_INFEASIBLE 14      /* primal infeasible */
#define ZDL_MILP_LP_UNBOUNDED 22       /* dual infeasible */
#define ZDL_MILP_LP_CUTOFF 24          /* above the incumbent's objective: nothing better here */
#define ZDL_MILP_LP_LIMIT 33           /* stopped at an iteration or time limit */
#define ZDL_MILP_LP_ABANDONED 35       /* numerical trouble */

/* LP state of a column or row, one byte each (getLPState, setLPState). */
#define ZDL_MILP_BASIS_FREE 0
#define ZDL_MILP_BASIS_BASIC 1
#define ZDL_MILP_BASIS_AT_UPPER 2
#define ZDL_MILP_BASIS_AT_LOWER 3

/*
 * The heuristic callback, called during solve with the instance, the
 * registered context, and room for one point: it returns 0, a code of its
 * own (logged by the host; the search goes on), or ZDL_MILP_CALLBACK_STOP.
 * With *found = 1 it has written every column of a better point into x and
 * its objective into *incumbent, which holds the solver's incumbent on entry.
 */
typedef int32_t (*zdl_milp_heuristic_fn)(zdl_milp *milp, void *context, int32_t *found, double *incumbent,
                                         double *x, int32_t *result_flag);

/* The print function of an instance: one line of the solver's log (no line
 * end), with its message number (0 for none) and print level (1 .. 3). */
typedef int32_t (*zdl_milp_print_fn)(void *object, int32_t level, int32_t number, const char *text,
                                     int64_t length);

typedef struct zdl_milp_api {
    uint32_t size; /* sizeof(zdl_milp_api) as the host built it */

    int32_t (*create_instance)(void *ctx, const char *name, zdl_milp **milp);
    int32_t (*free_instance)(zdl_milp *milp);
    /* A pool that lives as long as the instance (allocate and free through the kernel's pool services). */
    zdl_pool *(*get_pool)(zdl_milp *milp);
    int32_t (*set_print_object)(zdl_milp *milp, void *object, zdl_milp_print_fn print);
    void *(*get_print_object)(zdl_milp *milp);

    /*
     * Replaces the problem: nCols columns with objective, type ('C', 'I' or
     * 'B') and bounds; nRows rows with type ('E', 'L', 'G' or 'R'), right-hand
     * side and range (an 'R' row holds rhs - range <= a.x <= rhs; range may be
     * null), packed row-wise: row i has row_lengths[i] entries from
     * row_starts[i] in col_indices and values. Names may be null; otherwise
     * col_names has nCols texts and row_names nRows + 1 (the last names the
     * objective), each cut to name_width characters. objective_sense must
     * be 1: the solver minimises. Priorities, warm start and the results of
     * the earlier problem go.
     */
    int32_t (*load_problem)(zdl_milp *milp, int32_t n_cols, int32_t n_rows, int64_t n_elements,
                            int32_t objective_sense, const double *objective, const char *col_type,
                            const double *col_lower, const double *col_upper, const char *row_type,
                            const double *rhs, const double *range, const int32_t *row_starts,
                            const int32_t *row_lengths, const int32_t *col_indices, const double *values,
                            const char *const *col_names, const char *const *row_names, int32_t name_width);
    /* A higher priority branches first; direction 1 up first, -1 down first, 0 the solver's choice. */
    int32_t (*set_priorities)(zdl_milp *milp, int32_t n, const int32_t *cols, const int32_t *priorities,
                              const int32_t *directions);
    int32_t (*set_int_param)(zdl_milp *milp, int32_t id, int32_t value);
    int32_t (*set_dbl_param)(zdl_milp *milp, int32_t id, double value);
    /* fn null removes the callback. */
    int32_t (*set_heuristic_callback)(zdl_milp *milp, zdl_milp_heuristic_fn fn, void *context);
    /* Checked when the solve starts (integrality, bounds, rows); a point that fails is logged and not used. */
    int32_t (*set_warm_start)(zdl_milp *milp, int32_t n_cols, const double *x);
    int32_t (*solve)(zdl_milp *milp);
    int32_t (*get_int_info)(zdl_milp *milp, int32_t id, int32_t *value);
    int32_t (*get_dbl_info)(zdl_milp *milp, int32_t id, double *value);
    /* Copies n_cols values; zeros when there is no solution. */
    int32_t (*get_solution)(zdl_milp *milp, int32_t id, int32_t n_cols, double *x, int32_t flags);

    /* ---- node operations, valid during the heuristic callback only ----
     * They act on the callback's own copy of the node problem (its rows
     * include the solver's cuts); the solver's search is not touched by them.
     * Arrays given out are the solver's, read only, and stay valid until the
     * callback returns; the node LP solution array stays the same array
     * across solve_node_lp. */
    int32_t (*get_node_number)(zdl_milp *milp, int32_t *node);
    int32_t (*get_cut_pass)(zdl_milp *milp, int32_t *pass);
    int32_t (*get_incumbent_objective)(zdl_milp *milp, double *objective); /* DBL_MAX when none */
    int32_t (*get_num_cols)(zdl_milp *milp, int32_t *n);
    int32_t (*get_num_rows)(zdl_milp *milp, int32_t *n);
    int32_t (*get_col_lower_bounds)(zdl_milp *milp, const double **lower);
    int32_t (*get_col_upper_bounds)(zdl_milp *milp, const double **upper);
    int32_t (*get_obj_coefficients)(zdl_milp *milp, const double **objective);
    int32_t (*get_num_int_cols)(zdl_milp *milp, int32_t *n);
    int32_t (*get_int_cols)(zdl_milp *milp, int32_t *n, const int32_t **cols);
    int32_t (*set_col_lower_bound)(zdl_milp *milp, int32_t col, double value);
    int32_t (*set_col_upper_bound)(zdl_milp *milp, int32_t col, double value);
    int32_t (*set_row_lower_bound)(zdl_milp *milp, int32_t row, double value);
    int32_t (*set_row_upper_bound)(zdl_milp *milp, int32_t row, double value);
    /* One ZDL_MILP_BASIS_* byte per column and per row of the node problem. */
    int32_t (*get_lp_state)(zdl_milp *milp, uint8_t *cols, uint8_t *rows);
    int32_t (*set_lp_state)(zdl_milp *milp, const uint8_t *cols, const uint8_t *rows);
    /* limit: CPU seconds for this LP (DBL_MAX for none); the outcome is in the LP status. */
    int32_t (*solve_node_lp)(zdl_milp *milp, double limit);
    int32_t (*post_solve_node_lp)(zdl_milp *milp); /* nothing to do after a node-LP solve here */
    int32_t (*get_node_lp_solution)(zdl_milp *milp, const double **x);
    int32_t (*get_node_lp_objective)(zdl_milp *milp, double *objective);
    int32_t (*get_node_lp_status)(zdl_milp *milp, int32_t *status);
    /* The LP solver's secondary status of the last node-LP solve (0 when it has nothing to add). */
    int32_t (*get_node_lp_flag)(zdl_milp *milp, int32_t *flag);
    /* *accepted = 1 when x meets the loaded problem: bounds, integrality within the
     * integer tolerance, every row within 1e-6 (the node's fixings and cuts do not count). */
    int32_t (*check_candidate)(zdl_milp *milp, const double *x, int32_t check_bounds, int32_t check_rows,
                               int32_t flags, int32_t *accepted);

    /* ---- changes to the loaded problem between solves ----
     * For many small problems of one shape: the matrix, the column and row
     * types, priorities and parameters stay; the results of the last solve
     * and the warm start go, as with a new load. Not during the callback.
     * Each acts on n consecutive columns or rows from `first`. */
    int32_t (*set_col_bounds)(zdl_milp *milp, int32_t first, int32_t n, const double *lower, const double *upper);
    int32_t (*set_obj_coefficients)(zdl_milp *milp, int32_t first, int32_t n, const double *objective);
    /* Right-hand sides with the meaning of each row's loaded type; an 'R' row keeps its range. */
    int32_t (*set_rhs)(zdl_milp *milp, int32_t first, int32_t n, const double *rhs);
} zdl_milp_api;

/* ---- the kernel --------------------------------------------------------- */

typedef struct zdl_kernel {
    uint32_t version; /* ZDL_HOST_API_VERSION */
    uint32_t size;    /* sizeof(zdl_kernel) as the host built it */
    void *ctx;        /* first argument of every service */

    /* procedure services */
    void (*xinit)(void *ctx);
    void (*himodcn)(void *ctx);
    void *(*proc_alloc)(void *ctx, uint64_t size); /* procedure pool; zero-filled; null when exhausted */
    void (*proc_free)(void *ctx, void *block, uint64_t size); /* gives back a block proc_alloc handed out */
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
    /* n bytes of the cell, cut or padded with blanks; *whole (when not null)
     * receives the length of the whole value without its trailing blanks,
     * which is more than n when the value did not fit. */
    int32_t (*table_get_text)(void *ctx, zdl_table *table, int32_t position, int64_t n, char *buffer,
                              int64_t *whole);
    int32_t (*table_put_number)(void *ctx, zdl_table *table, int32_t position, double value);
    int32_t (*table_put_text)(void *ctx, zdl_table *table, int32_t position, const char *text,
                              int64_t length);
    int32_t (*table_delete_row)(void *ctx, zdl_table *table);
    int32_t (*table_write_row)(void *ctx, zdl_table *table);
    int32_t (*table_close)(void *ctx, zdl_table *table); /* nonzero: the table's writes were lost */
    /* The table's last error, or ""; for a null table the store's last error
     * (of an open or a close, once there is no handle left to ask). */
    const char *(*table_error)(void *ctx, zdl_table *table);

    /* a host date (days since 1 January 1960) as text in the host's date
     * format, NUL-terminated within max bytes; returns the text's length */
    int32_t (*date_text)(void *ctx, int32_t date, char *buffer, uint64_t max);

    /* kernel objects of the operations-research library */
    const zdl_objects *objects;

    /* the MILP solver; null when the host has none */
    const zdl_milp_api *milp;

    /* random numbers: independent uniform streams, each owned by the host
     * until it is closed; the same seed gives the same draws */
    struct zdl_random *(*random_open)(void *ctx, uint32_t seed); /* null when it cannot be made */
    double (*random_uniform)(void *ctx, struct zdl_random *stream); /* strictly inside (0, 1) */
    void (*random_close)(void *ctx, struct zdl_random *stream);

    /* one write over several output tables of a library: from begin to end,
     * each table opened for output writes inside one transaction, and end
     * commits all of it (commit 1) or none of it (commit 0). Nonzero: begin
     * started nothing (a write of the library is under way, or the database
     * refused), or end lost every write of the group (the store's error says
     * why). */
    int32_t (*table_group_begin)(void *ctx, const char lib[8]);
    int32_t (*table_group_end)(void *ctx, const char lib[8], int32_t commit);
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
