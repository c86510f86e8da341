/*
 * The table exchange layer: every input and result table passes through a
 * descriptor (table name, the columns the module uses, the row function)
 * and the host's table services.
 */
#ifndef ZDL_IO_ADAPTERS_H
#define ZDL_IO_ADAPTERS_H

#include <cstdint>

#include "host/host.h"
#include "io_id_registry.h"
#include "string_equals.h"

struct workflow_manager;
struct io_table_info;
struct error_handler;

#define IO_MAX_COLUMNS 32

typedef void (*io_row_function)(void *context, zdl_table *handle, io_table_info *info);

struct io_table_info {
    const char *table_name;
    int32_t column_count;
    const char *column_names[IO_MAX_COLUMNS];
    io_row_function row_function;
    int32_t column_positions[IO_MAX_COLUMNS];
    void *scratch = nullptr; /* a reader's own memory for one import: null at its start */
    /* Kept by the layer while the table is open; zero in every template. */
    struct error_handler *log = nullptr; /* where the layer reports a cell it does not pass on */
    int32_t row = 0;                     /* the row being read, from 1 */
    zdl_table *handle = nullptr;         /* the open table, while its rows are read */
    uint32_t reported = 0;               /* columns already reported, one bit per index */
    uint32_t reported_text = 0;          /* the same for text in a number column */
    uint32_t reported_whole = 0;         /* the same for fractions where a whole number belongs */
    uint32_t reported_range = 0;         /* the same for keys and codes beyond their range */
    uint32_t reported_empty = 0;         /* the same for empty key cells and node ids */
    uint32_t reported_cut = 0;           /* the same for names read cut */
    int row_refused = 0;                 /* the row being written holds a value that is not put */
    struct request *request = nullptr;   /* the run's, whose pool holds what the layer keeps */
    struct io_row_keys *row_keys = nullptr; /* the keys the rows gave so far (io_note_row) */
    struct io_id_registry *ids = nullptr;   /* the run's ids by kind, for an import */
    /* Per column, the registry's record of the id its last row gave, when
     * that id was kept whole and agreed: rows of one store or style follow
     * each other, and an id read again needs no second look. */
    const struct io_id_whole *last_ids[IO_MAX_COLUMNS] = {};
};

/* Defines `io_table_info *name(io_table_info *info)`, which fills info from
 * the constant descriptor of a table and returns it. Every reader and writer
 * hands its table to io_import_table and io_export_table this way: the
 * caller owns the copy, whose column positions the table layer fills in. */
#define IO_TABLE_INFO_INIT(name, descriptor)        \
    io_table_info *name(io_table_info *info)        \
    {                                               \
        *info = (descriptor);                       \
        return info;                                \
    }

void io_import_table(void *context, workflow_manager *wm, io_table_info *info, int32_t *rows);
void io_export_table(void *context, workflow_manager *wm, io_table_info *info);

/* Several result tables written as one: from begin to commit the tables
 * exported go into one write of the library, which commit makes visible at
 * once and abandon drops at once (every table then keeps its old rows).
 * Begin returns 1, or 0 on a host that cannot group writes (each table then
 * stands alone). A group that cannot begin (named by its first table) or
 * commit stops the run as a table failure. Abandon, for a stop, first
 * closes a result table that the stop left open in its writer, then drops
 * the open group, if any. */
int io_begin_table_group(workflow_manager *wm, io_table_info *first);
void io_commit_table_group(workflow_manager *wm);
void io_abandon_table_group(workflow_manager *wm);

/*
 * What a numeric cell holds, as the readers judge it:
 * - a number;
 * - missing: empty, or a number that is not finite (an infinity; SQLite
 *   keeps 9e999 as one), which is read as missing, as an empty cell is;
 * - not valid: text that is not a number ('24 units', '$25'). A reader
 *   gives such a value the handling it gives a value out of its range (a
 *   negative limit, say), and where it has none, that of a missing value:
 *   a typing error is never taken for a value that was simply not given;
 * - beyond the range, for a whole-number column: a number outside the 32
 *   bits, held at the end of the range it passed. Where a column means "no
 *   limit" by such a number, that is what it reads as; a need or an order
 *   limit, which a plan must count, refuses it as a value that is not valid.
 * Where a whole number belongs, a number a hair from whole is that whole
 * number (io_whole_number). In a quantity, count or limit a true fraction
 * is read as its whole part toward zero: 24.5 is 24, -2.7 is -2, a number
 * either way: a limit of 24.5 still limits. In a key or code (io_get_key)
 * a true fraction names nothing and is not valid.
 * The first cell of a column that is not finite (354), holds text (358),
 * is a true fraction where a whole number belongs (359, with the whole
 * number read; 347 for a key or code), is a key or code beyond its range
 * (349) or is an empty key of a record (346) is reported once per import,
 * naming table, column, row and the value, so the planner learns why.
 */
enum io_cell { IO_CELL_NUMBER = 0, IO_CELL_MISSING = 1, IO_CELL_NOT_VALID = 2, IO_CELL_BEYOND_RANGE = 3 };

/* A number computed in a spreadsheet or by SQL is often a hair from whole
 * (0.1 * 3 * 100 is 30.000000000000004): a finite v that lies within 1e-9
 * of its size from a whole number is that whole number. The margin is at
 * least 1e-9 near 0 (1e-12 is 0) and at most 0.001 for large numbers, far
 * above the float noise there and far below any fraction a planner types:
 * 2147483647.4 stays a fraction. Returns 1 and the whole number in *whole
 * for such a v; for a true fraction 0 and its whole part toward zero (24.5
 * gives 24, -0.5 gives 0). */
int io_whole_number(double v, double *whole);

/* The number in *value, NaN when missing or not valid; returns the kind. */
int io_read_double(zdl_table *handle, io_table_info *info, int index, double *value);
/* A whole number in *value (a fraction read as io_whole_number reads it):
 * -1 when missing or not valid, -2147483648 or 2147483647 when beyond the
 * range; returns the kind. */
int io_read_int(zdl_table *handle, io_table_info *info, int index, int32_t *value);
/* A count a plan must hold as given (an order limit, a request id): as
 * io_read_int, but a number beyond the range is not valid either, and -1. */
int io_read_count(zdl_table *handle, io_table_info *info, int index, int32_t *value);
/* io_read_double's value: NaN when missing or not valid. */
double io_get_double(zdl_table *handle, io_table_info *info, int index);
/* The value of io_read_double, io_read_int or io_read_count, or `not_valid`
 * when the cell is not valid: a reader passes the value its own checks
 * refuse (a negative limit, say), so that a value typed wrong meets that
 * check and its message instead of passing as one not given. */
double io_get_double_or(zdl_table *handle, io_table_info *info, int index, double not_valid);
int32_t io_get_whole_or(zdl_table *handle, io_table_info *info, int index, int32_t not_valid);
int32_t io_get_count_or(zdl_table *handle, io_table_info *info, int index, int32_t not_valid);
/* io_read_int's value. The readers take their whole-number columns this way
 * where a value beyond the range needs no judgement of its own. */
int32_t io_get_whole(zdl_table *handle, io_table_info *info, int index);

/*
 * A key or code cell: a number that names a record (a product or geography
 * node, a delivery or delivery type, a profile, cluster, attribute, pack,
 * store category, data level or message) or a code (a size, level, pack
 * type, pack group, facility type). A whole number, or one a hair from
 * whole, within the column's range is that key, and `names` is 1. Any such
 * number may be a record's key, -1 and -2147483648 among them (a
 * warehouse's "unknown" member is often keyed -1), so no number stands for
 * a cell that names nothing: an empty cell, text (358), a true fraction
 * (347) or a number beyond the range (349) gives `names` 0, and every
 * lookup of the readers takes the io_key itself and finds nothing for it.
 * Such a cell holds no key: sk() refuses it, and only a record's "not
 * given" reads it as a number, the one its reader names (io_key_or);
 * messages and the notes of repeated rows show the cell as it was given
 * (io_key_shown), never a key nobody typed.
 */
/* A key's number asked of a cell that names none: an internal fault. */
[[gnu::noinline]] void io_key_read_unnamed();
template <typename Value>
class io_key_of {
public:
    uint8_t names = 0;  /* 1: the cell holds one */
    uint8_t cell = 0;   /* IO_CELL_NUMBER, IO_CELL_MISSING (empty, not finite) or IO_CELL_NOT_VALID */
    uint8_t column = 0; /* its index in the descriptor */

    io_key_of() = default;
    /* A cell of `kind` (io_cell) in column `index`, holding v: only a
     * number names a key, and no other cell keeps one. */
    io_key_of(int kind, int index, Value v)
        : names(kind == IO_CELL_NUMBER), cell(static_cast<uint8_t>(kind)), column(static_cast<uint8_t>(index)),
          number(names ? v : -1)
    {
    }
    /* The key the cell names. A reader asks only once it knows the cell
     * names one (a lookup found its record, or `names` was tested): a
     * number no cell named would reach a record nobody asked for, so asking
     * otherwise is an internal fault, which stops the run. Where an empty
     * cell has a meaning of its own, io_key_or says which number it reads.
     * Once a lookup found the record, the readers take the key from the
     * record itself. */
    Value sk() const
    {
        if (!names) io_key_read_unnamed();
        return number;
    }

private:
    /* Reached through sk(), io_key_or and io_key_is only, which each ask
     * `names` first. */
    Value number = -1;
};
/* A key or code in 32 bits; a size code in 64. */
typedef io_key_of<int32_t> io_key;
typedef io_key_of<int64_t> io_key64;
/* The key of a record: an empty cell names nothing as text does, and the
 * first of a column is named (346), as the other cells that name nothing
 * are. */
io_key io_get_key(zdl_table *handle, io_table_info *info, int index);
/* A code or setting whose empty cell means "not given" by the tables' own
 * rules (a level, a pack type or group, the store category of a profile):
 * as io_get_key, but an empty cell is not named. */
io_key io_get_code(zdl_table *handle, io_table_info *info, int index);
/* A size code, where an empty cell is size "none": it names no code
 * (`names` 0), and the reader that writes a size "none" reads it as -1
 * there, by io_key_or(size_key, -1). */
io_key64 io_get_code64(zdl_table *handle, io_table_info *info, int index);
/* 1 when the cell names the key v. */
inline int io_key_is(io_key key, int32_t v) { return key.names && key.sk() == v; }
/* The key, or `none` when the cell names nothing: for a record's own
 * "not given" (a pack without a master key, a level left open). */
template <typename Value>
inline Value io_key_or(io_key_of<Value> key, Value none)
{
    return key.names ? key.sk() : none;
}
/* 1 for text, a true fraction or a number beyond the range: a cell typed
 * wrong. An empty cell is not one (its `cell` is IO_CELL_MISSING).
 * io_key_or reads both as `none`; where an empty code cell means "not
 * given" (a size "none", a pack type or group, a level), the readers test
 * this as well, so that a cell typed wrong does not pass as not given:
 * - a size names no size: REQ_PROD_SIZE requests none, a need of
 *   REQ_STORE_SIZE_NEED meets what a size no SKU has meets (687, 432), and
 *   the rows of SIZE_TRANSLATION and of the two cluster share tables are
 *   dropped;
 * - the row is dropped: pack groups (PACK_PACK_GROUP,
 *   PACK_GROUP_GEO_SETTINGS);
 * - the row is refused as one with a level out of range: the levels of
 *   T_PROD_HIER_ASSOC_DM;
 * - the row still counts, with the code as not given, but is noted under
 *   no code: a pack's type in REQ_PACK_HIER and PACK_DM. */
template <typename Value>
inline int io_key_typed_wrong(io_key_of<Value> key)
{
    return key.cell == IO_CELL_NOT_VALID;
}
/* A key cell as a message or a repeated-row note shows it: the key it
 * names, or what the cell held ("(empty)", the text in quotes, the number,
 * "infinity"). Only while the cell's row is the current one. */
#define IO_SHOWN_LENGTH 56
struct io_shown {
    char text[IO_SHOWN_LENGTH];
};
io_shown io_key_shown(io_table_info *info, io_key key);
io_shown io_key_shown(io_table_info *info, io_key64 key);
/* A code as a repeated-row note compares it: the code, or `none` where an
 * empty cell reads as not given, and a cell typed wrong as it was given,
 * never as the "not given" it is taken for. */
io_shown io_code_shown(io_table_info *info, io_key key, int32_t none);
/* An id cell as a message shows it: the id, or "(empty)" for one that
 * names nothing (request_id_names), so that the planner sees which cell
 * the row lacked instead of a gap in the text. */
const char *io_id_shown(const char *id);
/* The table layer's plain integer: -1 when missing or not a number,
 * otherwise made whole as io_whole_number makes it, without a message, and
 * held within the 32-bit range. */
int32_t io_get_int(zdl_table *handle, io_table_info *info, int index);
/* At most n bytes, trailing blanks removed, in n + 1 bytes from pool. A
 * longer text is cut between two characters, never inside one. */
char *io_get_string(zdl_table *handle, io_table_info *info, int index, pool_handle pool, int n);
/* The same into the caller's buffer of n + 1 bytes, for a row that keeps
 * the text no longer than the row itself. */
void io_read_string(zdl_table *handle, io_table_info *info, int index, char *buffer, int n);

/* Attribute names and values and store category names are kept in this
 * many bytes, and every table reads them so: a name given longer is cut
 * alike wherever it appears (a setting that names an attribute too), so the
 * two sides of a comparison agree, as ids agree in their first
 * IO_ID_LENGTH bytes. */
#define IO_NAME_LENGTH 41
/* A name or value cell as the model keeps it: at most IO_NAME_LENGTH bytes,
 * cut between two characters, and nothing from a NUL byte on, in
 * IO_NAME_LENGTH + 1 bytes from pool. A cut text is named (warning 332),
 * with its column, once an import: without a word a text cut to another's
 * start would reach that attribute, value or category unheard. */
char *io_get_name(zdl_table *handle, io_table_info *info, int index, pool_handle pool);
/* The same for a cell that names an attribute in a column of other texts
 * (the value of a setting): named with `what` ("SPEC_VALUE of VENDOR_ATTR")
 * each time it is cut. */
char *io_get_name_of(zdl_table *handle, io_table_info *info, int index, pool_handle pool, const char *what);
/* io_get_string for a word of a fixed list (a setting's name, a request
 * type) or a value that must be read whole (a setting's number): *whole is
 * 0 when the cell held more than the n bytes read (or a NUL byte among
 * them), which then name none of the list's words however they begin, and
 * give no number. Blanks after the value are no more of it. */
char *io_get_word(zdl_table *handle, io_table_info *info, int index, pool_handle pool, int n, int *whole);
/* Names a word io_get_word read cut (warning 332, as a cut name): the
 * cell whole, the text `kept`, the `width` it is read in, and `why`, what
 * becomes of the row. */
void io_word_cut_named(zdl_table *handle, io_table_info *info, int index, const char *kept, int width,
                       const char *why);
/* A text cell whole as a message shows it: at most 200 bytes, cut between
 * characters and then marked "...", a NUL byte shown as "<NUL>"; empty
 * when the cell cannot be read. Only while the cell's row is the current
 * one. */
#define IO_CELL_SHOWN 204
struct io_whole_text {
    char text[IO_CELL_SHOWN];
};
io_whole_text io_cell_whole_shown(zdl_table *handle, io_table_info *info, int index);

/* The model keeps an id (of a product, geography node or pack) in this many
 * bytes, and every table reads its ids so: an id given longer is cut alike
 * wherever it appears, so it still names one node. */
#define IO_ID_LENGTH 32
/* An id cell of a kind (io_id_kind: IO_ID_PRODUCT, IO_ID_PLACE, IO_ID_PACK),
 * as the model keeps it: at most IO_ID_LENGTH bytes, cut between two
 * characters, and nothing from a NUL byte on. A cut id is named whole once
 * a run (warning 365), and so is an id cut at a NUL byte (348). Ids are
 * entered in the run's registry of their kind (io_id_registry.h says
 * which): a whole id other than the one first read as the same kept id, in
 * any table, stops the run (375) naming both. */
char *io_get_id(zdl_table *handle, io_table_info *info, int index, int kind, pool_handle pool);
/* The same into the caller's buffer of IO_ID_LENGTH + 1 bytes. */
void io_read_id(zdl_table *handle, io_table_info *info, int index, int kind, char *buffer);
/* io_get_id for the tables that make the nodes of the kind (T_PRODUCT_DM,
 * T_GEOGRAPHY_DM, the pack tables): every id they read is entered, so that
 * an id another table gives alike is caught against it. The other tables
 * enter an id kept whole only once their kind holds one that is not. An
 * empty id gives a node no row can reach by its id, only by its key: the
 * first of a column is named (331), so the planner learns why. */
char *io_get_node_id(zdl_table *handle, io_table_info *info, int index, int kind, pool_handle pool);

/* Rows that repeat a key. A reader that settles such rows one way (the
 * first row of a key counts, or the last) names each row's key and values
 * here, as texts. The first row that gives a known key other values is
 * reported, once per table (warning 366 when the first row counts, 368 when
 * the last does), with the key and both rows; rows that repeat a key with
 * the same values are no conflict. Where every row of a key is taken (a
 * profile cluster counts a size once for each row that gives it, a default
 * pack holds a SKU once for each row), a repeat changes the plan even with
 * the same values: the first repeat is reported as such (warning 376).
 * Readers write a number of the values to 15 digits ("%.15g"): values a
 * computation left a hair apart (48 and 0.1*3*160) are one value, as are
 * two texts of one number ('.02', '0.02'). Returns 1 for the reported row,
 * else 0. */
enum { IO_FIRST_ROW_COUNTS = 0, IO_LAST_ROW_COUNTS = 1, IO_EACH_ROW_COUNTED = 2 };
int io_note_row(io_table_info *info, const char *key, const char *values, int counts);
/* The same for a key of up to IO_KEY_NUMBERS whole numbers, named by
 * key_format with a %d for each ("DELIVERY_ID %d, GEO_HIER_SK %d"), and
 * values that are numbers, compared as their texts to 15 digits are. No
 * text is made unless the row is reported: a table with a row per style,
 * store and delivery notes every row. */
#define IO_KEY_NUMBERS 4
int io_note_row_numbers(io_table_info *info, const char *key_format, const int32_t *key, int key_count,
                        const double *values, int value_count, int counts);
/* 1 when an earlier row of this import noted the key. */
int io_row_key_known(io_table_info *info, const char *key);
/* io_note_row for a row whose value may have counted nowhere (`set` 0: the
 * request's own rows gave it everywhere the row reaches, or the row
 * reaches nothing). Such a row gives its key no value and is not noted,
 * unless an earlier row of the key was: a later row would then have set in
 * its stead, and is named. */
int io_note_row_if_set(io_table_info *info, const char *key, const char *values, int counts, int set);
void io_set_int(zdl_table *handle, io_table_info *info, int index, int32_t value);
/* A value that is not a finite number is never put: the row that holds it is
 * not written, and the first such value of a column in one export logs the
 * fatal message 355, so the export's check after the table stops the run. */
void io_set_double(zdl_table *handle, io_table_info *info, int index, double value);
void io_set_string(zdl_table *handle, io_table_info *info, int index, const char *text);
void io_empty_table(zdl_table *handle);
void io_write_row(zdl_table *handle);

#endif
