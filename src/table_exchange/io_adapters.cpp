#include "io_adapters.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base.h"
#include "error_handler.h"
#include "hash_map.h"
#include "request.h"
#include "workflow_manager_record.h"

/* An input cell holding an infinity, read as missing. */
#define MSG_CELL_NOT_FINITE 354
/* A result value that is not a finite number, refused. */
#define MSG_RESULT_NOT_FINITE 355
/* An input cell of text where a number belongs. */
#define MSG_CELL_NOT_A_NUMBER 358
/* An input cell with a true fraction where a whole number belongs, read as its whole part. */
#define MSG_CELL_NOT_WHOLE 359
/* An input cell with a true fraction where a key or code belongs, which names nothing. */
#define MSG_KEY_NOT_WHOLE 347
/* An input cell with a number beyond the range of a key or code, which names nothing. */
#define MSG_KEY_BEYOND_RANGE 349
/* An empty input cell where the key of a record belongs, which names nothing. */
#define MSG_KEY_EMPTY 346
/* An empty id in a table that makes the nodes of its kind: the node is
 * made, but no row reaches it by its id. */
#define MSG_NODE_ID_EMPTY 331

/* The longest key text a message of rows that repeat a key shows. */
#define IO_KEY_TEXT 256

/* How much of a text cell a message shows. */
#define IO_SHOWN_TEXT 40
/* A name read cut: an attribute name or value, a store category name, a
 * setting's name. */
#define MSG_NAME_CUT 332
/* An id longer than the model keeps, read cut. */
#define MSG_ID_CUT 365
/* Rows that give one key other values: the first of them counts, or the last. */
#define MSG_ROWS_DISAGREE_FIRST_COUNTS 366
#define MSG_ROWS_DISAGREE_LAST_COUNTS 368
/* An id with a NUL byte, read as the bytes before it. */
#define MSG_ID_ENDS_AT_NUL 348
/* Two different ids that the model would keep alike. */
#define MSG_IDS_COLLIDE 375
/* Rows that give one key again, each of them counted. */
#define MSG_ROWS_REPEAT_EACH_COUNTED 376

/* The most of a whole id that a message shows: enough for any id a planner
 * types, and a cell of a megabyte must not become a message of one. */
#define IO_ID_SHOWN 200
/* How a message shows a NUL byte of an id: the text ends at a NUL, and the
 * planner must see that the id goes on. */
#define IO_ID_SHOWN_NUL "<NUL>"

/* The descriptor of the result table being written. io_write_row is given
 * only the handle; this tells it whether the row holds a refused value.
 * One table is open at a time, on the procedure's one thread. */
static io_table_info *io_writing = nullptr;
/* That table's handle, from its open to its close: a stop inside a writer
 * never returns to the close, and the store opens no other table of the
 * library for output (RES_MESSAGE among them) while this one is open. */
static zdl_table *io_writing_handle = nullptr;

/* The layer's own state in the caller's copy, fresh for each open. */
static void io_begin(workflow_manager *wm, io_table_info *info)
{
    info->log = wm && wm->request ? wm->request->error_handler : nullptr;
    info->request = wm ? wm->request : nullptr;
    info->row_keys = nullptr;
    info->ids = nullptr;
    for (const io_id_whole *&last : info->last_ids) last = nullptr;
    info->row = 0;
    info->reported = 0;
    info->reported_text = 0;
    info->reported_whole = 0;
    info->reported_range = 0;
    info->reported_empty = 0;
    info->reported_cut = 0;
    info->row_refused = 0;
}

/* Whether column `index` is reported in `mask` for the first time in this open. */
static int io_first_report_in(io_table_info *info, uint32_t *mask, int index)
{
    if (!info->log || index < 0 || index >= IO_MAX_COLUMNS) return 0;
    uint32_t bit = 1u << index;
    if (*mask & bit) return 0;
    *mask |= bit;
    return 1;
}

static int io_first_report(io_table_info *info, int index) { return io_first_report_in(info, &info->reported, index); }

static const char *io_not_finite_text(double v)
{
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "infinity" : "-infinity";
}

static zdl_table *io_open(workflow_manager *wm, io_table_info *info, int mode)
{
    zdl_table *handle = nullptr;
    if (xoopen(wm->libref, info->table_name, wzstlen(info->table_name), mode, &handle) != 0 || !handle) {
        /* Without a table to ask, the store keeps the reason of the failed open. */
        xpslog("ERROR: Data file lib=%s8 name=%s cannot be opened: %s", wm->libref, info->table_name,
               host_table_error(nullptr));
        terminate_table_failure();
    }
    for (int i = 0; i < info->column_count; ++i) {
        int32_t position = 0;
        const char *name = info->column_names[i];
        if (xvfind(handle, name, wzstlen(name), &position, 0) != 0) {
            xpslog("ERROR: Data file lib=%s8 name=%s does not contain field '%s'", wm->libref,
                   info->table_name, name);
            xoclose(handle, 0);
            terminate_table_failure();
        }
        info->column_positions[i] = position;
    }
    xvsele(handle);
    return handle;
}

/* A store that fails to read or write is not the end of the table and not
 * a success: the run stops with 1020 and says what the store reported. */
[[noreturn]] static void io_store_failed(workflow_manager *wm, io_table_info *info, const char *what,
                                         const char *detail)
{
    xpslog("ERROR: Data file lib=%s8 name=%s could not be %s: %s", wm->libref, info->table_name, what,
           detail ? detail : "");
    terminate_table_failure();
}

/* Whether this run holds an open group write; one run at a time. */
static int table_group_open = 0;

int io_begin_table_group(workflow_manager *wm, io_table_info *first)
{
    int status = host_table_group_begin(wm->libref);
    if (status == -1) return 0;
    if (status != 0) {
        /* The write begins with the first table, which is what could not be opened. */
        xpslog("ERROR: Data file lib=%s8 name=%s cannot be opened: %s", wm->libref, first->table_name,
               host_table_error(nullptr));
        terminate_table_failure();
    }
    table_group_open = 1;
    return 1;
}

void io_commit_table_group(workflow_manager *wm)
{
    if (!table_group_open) return;
    table_group_open = 0;
    if (host_table_group_end(wm->libref, 1) != 0) {
        xpslog("ERROR: Data file lib=%s8: the result tables could not be written: %s", wm->libref,
               host_table_error(nullptr));
        terminate_table_failure();
    }
}

void io_abandon_table_group(workflow_manager *wm)
{
    if (io_writing_handle) {
        /* A stop inside a writer: the table is given back first, so that the
         * stop can still write RES_MESSAGE. Inside the group its rows go
         * with the group's. */
        zdl_table *handle = io_writing_handle;
        io_writing_handle = nullptr;
        io_writing = nullptr;
        xoclose(handle, 0);
    }
    if (!table_group_open) return;
    table_group_open = 0;
    host_table_group_end(wm->libref, 0);
}

/* ---- keys that rows repeat ---- */

/* One key noted in an import, by two independent hashes of it: a table of a
 * million rows keeps no text per row (REQ_PROD_GEO has a row per style,
 * store and delivery), and two keys would have to agree in both hashes, 96
 * bits, to be taken for one. */
struct io_row_key {
    uint32_t hash_low, hash_high; /* the key, hashed (64 bits, in two halves to keep the slot 20 bytes) */
    uint32_t check;               /* the key, hashed another way */
    uint32_t values;              /* the values the key's first row gave, hashed */
    int32_t row;                  /* that row, from 1; 0 marks a free slot */
};

/* The keys of one import in one open-addressed array, made from the run's
 * pool and given back as one block when the table ends: noting a row is a
 * probe or two into memory the table already holds, never an allocation,
 * and the end of a table frees one block instead of a record and an entry
 * per row. The array is never walked, so its order decides nothing. */
struct io_row_keys {
    io_row_key *slots;
    uint32_t slot_count; /* a power of two, at least twice the keys */
    uint32_t count;
    int reported; /* one conflict per table is said; later rows are not kept */
    struct io_key_log *log; /* keys of whole numbers while they rise (io_key_log) */
    int logged;             /* 1 once a log was begun: a table's rows are logged from its first row only */
};

/* Rows nearly always come sorted on their key, in some order of its
 * columns (REQ_PROD_GEO by delivery, store and style, say). While every key
 * so far rises in one such order, no key can have come before, so there is
 * nothing to look up: the keys of whole numbers are only written down, in
 * row order, one after the other. The array above takes a probe into
 * memory the size of the table for every row, which a table of a million
 * rows pays in cache misses and fresh pages; the log is written straight
 * on. The first row that rises in no order (a repeat among them) puts every
 * logged key into the array in row order, as if each had been noted there
 * as it came, so what the notes find and say is the same either way. */
#define IO_KEY_LOG_WORDS 16384u
struct io_key_log_chunk {
    io_key_log_chunk *next;
    uint32_t used; /* words; a key takes its numbers, its values' hash and its row */
    int32_t words[IO_KEY_LOG_WORDS];
};

#define IO_KEY_ORDERS 24 /* the orders of IO_KEY_NUMBERS columns */
struct io_key_log {
    io_key_log_chunk *first, *last;
    const char *format; /* the key's, for a message made when the keys go into the array */
    int parts;          /* numbers in the key */
    int counts;
    uint32_t orders; /* the column orders every key so far rose in, a bit for each */
    uint8_t order[IO_KEY_ORDERS][IO_KEY_NUMBERS];
    int32_t previous[IO_KEY_NUMBERS];
};

#define IO_ROW_KEYS_FIRST_SLOTS 64u

/* FNV-1a: texts that differ give other hashes for all practical purposes. */
static uint64_t io_text_hash(const char *text)
{
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    return h;
}

/* The second hash of a key: the model's own string hash, a polynomial,
 * which has nothing in common with FNV's multiply and xor. */
static uint32_t io_text_check(const char *text)
{
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; ++p)
        h = h * 31u + *p;
    return h;
}

static void io_row_keys_free_slots(pool_handle pool, io_row_keys *k)
{
    if (k->slots) BASE_FREE(pool, k->slots, sizeof(io_row_key) * static_cast<uint64_t>(k->slot_count));
    k->slots = nullptr;
    k->slot_count = 0;
    k->count = 0;
}

static void io_key_log_free(pool_handle pool, io_row_keys *k)
{
    io_key_log *log = k->log;
    if (!log) return;
    k->log = nullptr;
    for (io_key_log_chunk *c = log->first; c;) {
        io_key_log_chunk *next = c->next;
        BASE_FREE(pool, c, sizeof(io_key_log_chunk));
        c = next;
    }
    BASE_FREE(pool, log, sizeof(io_key_log));
}

static void io_row_keys_free(io_table_info *info)
{
    io_row_keys *k = info->row_keys;
    if (!k) return;
    info->row_keys = nullptr;
    io_key_log_free(info->request->pool, k);
    io_row_keys_free_slots(info->request->pool, k);
    BASE_FREE(info->request->pool, k, sizeof(io_row_keys));
}

static void io_key_log_to_array(io_table_info *info, io_row_keys *k);

/* The slot of a key hash in an array of slot_count slots: the key's own
 * slot, or the free slot where it belongs. */
static io_row_key *io_row_key_slot(io_row_key *slots, uint32_t slot_count, uint64_t hash)
{
    const uint32_t mask = slot_count - 1;
    uint32_t at = static_cast<uint32_t>((hash ^ (hash >> 31)) * 0x9e3779b97f4a7c15ull >> 32) & mask;
    const uint32_t low = static_cast<uint32_t>(hash), high = static_cast<uint32_t>(hash >> 32);
    for (;;) {
        io_row_key *e = &slots[at];
        if (e->row == 0 || (e->hash_low == low && e->hash_high == high)) return e;
        at = (at + 1) & mask;
    }
}

static void io_row_keys_grow(pool_handle pool, io_row_keys *k)
{
    uint32_t count = k->slot_count ? k->slot_count * 2 : IO_ROW_KEYS_FIRST_SLOTS;
    io_row_key *slots = static_cast<io_row_key *>(BASE_MALLOC(pool, sizeof(io_row_key) * static_cast<uint64_t>(count)));
    for (uint32_t i = 0; i < k->slot_count; ++i) {
        const io_row_key &e = k->slots[i];
        if (e.row == 0) continue;
        *io_row_key_slot(slots, count, (static_cast<uint64_t>(e.hash_high) << 32) | e.hash_low) = e;
    }
    if (k->slots) BASE_FREE(pool, k->slots, sizeof(io_row_key) * static_cast<uint64_t>(k->slot_count));
    k->slots = slots;
    k->slot_count = count;
}

static io_row_key *io_row_key_find(io_table_info *info, const char *key)
{
    io_row_keys *k = info->row_keys;
    if (k && k->log) io_key_log_to_array(info, k);
    if (!k || !k->slots) return nullptr;
    io_row_key *e = io_row_key_slot(k->slots, k->slot_count, io_text_hash(key));
    return e->row != 0 && e->check == io_text_check(key) ? e : nullptr;
}

int io_row_key_known(io_table_info *info, const char *key) { return io_row_key_find(info, key) != nullptr; }

int io_note_row_if_set(io_table_info *info, const char *key, const char *values, int counts, int set)
{
    if (!set && !io_row_key_known(info, key)) return 0;
    return io_note_row(info, key, values, counts);
}

/* The key of one row, noted by its hashes; key_text makes the key's text
 * for the message, only when there is one to give. */
static int io_note_key(io_table_info *info, uint64_t key_hash, uint32_t check, uint32_t value_hash, int counts,
                       void (*key_text)(const void *, char *, uint64_t), const void *key)
{
    if (!info->request) return 0;
    pool_handle pool = info->request->pool;
    io_row_keys *k = info->row_keys;
    if (!k) k = info->row_keys = BASE_NEW(pool, io_row_keys);
    if (k->reported) return 0;
    if (k->log) io_key_log_to_array(info, k);
    /* At most half the slots hold a key, so a probe ends within a slot or two. */
    if (2 * (static_cast<uint64_t>(k->count) + 1) > k->slot_count) io_row_keys_grow(pool, k);
    io_row_key *seen = io_row_key_slot(k->slots, k->slot_count, key_hash);
    if (seen->row == 0) {
        seen->hash_low = static_cast<uint32_t>(key_hash);
        seen->hash_high = static_cast<uint32_t>(key_hash >> 32);
        seen->check = check;
        seen->values = value_hash;
        seen->row = info->row;
        ++k->count;
        return 0;
    }
    /* Another key under the same 64 bits: the first keeps its place. */
    if (seen->check != check) return 0;
    if (seen->values == value_hash && counts != IO_EACH_ROW_COUNTED) return 0;
    /* The reader settles the rows as it always has; the planner learns that
     * it had to, and which row stands. One such key says enough of a table. */
    int number = counts == IO_LAST_ROW_COUNTS    ? MSG_ROWS_DISAGREE_LAST_COUNTS
                 : counts == IO_FIRST_ROW_COUNTS ? MSG_ROWS_DISAGREE_FIRST_COUNTS
                                                 : MSG_ROWS_REPEAT_EACH_COUNTED;
    if (info->log) {
        char text[IO_KEY_TEXT];
        key_text(key, text, sizeof text);
        log_message(info->log, number, MSG_WARNING, {info->table_name, text, seen->row, info->row});
    }
    io_row_keys_free_slots(pool, k);
    k->reported = 1;
    return 1;
}

static void io_key_as_given(const void *key, char *text, uint64_t size)
{
    xpsstr(text, size, "%s", static_cast<const char *>(key));
}

int io_note_row(io_table_info *info, const char *key, const char *values, int counts)
{
    if (!key) return 0;
    return io_note_key(info, io_text_hash(key), io_text_check(key), static_cast<uint32_t>(io_text_hash(values)),
                       counts, io_key_as_given, key);
}

/* A key of whole numbers with the format that names it. */
struct io_number_key {
    const char *format;
    const int32_t *parts;
};

static void io_key_of_numbers(const void *key, char *text, uint64_t size)
{
    const io_number_key *k = static_cast<const io_number_key *>(key);
    xpsstr(text, size, k->format, k->parts[0], k->parts[1], k->parts[2], k->parts[3]);
}

/* A 64-bit word mixed into a running hash (the finaliser of a well-known
 * 64-bit hash): every bit of the word reaches every bit of the result. */
static uint64_t io_mix(uint64_t h, uint64_t word)
{
    h ^= word;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

/* A number as its text to 15 digits would tell it: numbers with the same
 * 15-digit text give the same word and numbers with other texts other words
 * (15 digits always read back to distinct doubles). A whole number, as
 * nearly every value is, needs no text at all. */
static uint64_t io_number_word(double v)
{
    if (std::isnan(v)) return 0x7ff8000000000001ull;
    if (std::fabs(v) < 1e15 && static_cast<double>(static_cast<int64_t>(v)) == v)
        return static_cast<uint64_t>(static_cast<int64_t>(v));
    char digits[40];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
    double shown = v;
    if (ec == std::errc()) std::from_chars(digits, end, shown);
    if (std::fabs(shown) < 1e15 && static_cast<double>(static_cast<int64_t>(shown)) == shown)
        return static_cast<uint64_t>(static_cast<int64_t>(shown));
    uint64_t bits;
    std::memcpy(&bits, &shown, sizeof bits);
    /* Apart from the whole numbers' words: no whole number below 1e15 has
     * its top bits set like this. */
    return bits ^ 0x8000000000000000ull ^ 0x5bd1e9955bd1e995ull;
}

/* The two hashes of a key of whole numbers. */
static void io_number_key_hashes(const int32_t *key, int key_count, uint64_t *hash, uint32_t *check)
{
    uint64_t h = 14695981039346656037ull;
    uint32_t c = 0;
    for (int i = 0; i < key_count; ++i) {
        uint32_t part = static_cast<uint32_t>(key[i]);
        h = io_mix(h, part);
        c = c * 31u + part;
    }
    *hash = h;
    *check = c;
}

static int io_note_number_key(io_table_info *info, const char *key_format, const int32_t *key, int key_count,
                              uint32_t value_hash, int counts)
{
    uint64_t hash;
    uint32_t check;
    io_number_key_hashes(key, key_count, &hash, &check);
    int32_t parts[IO_KEY_NUMBERS] = {};
    for (int i = 0; i < key_count; ++i) parts[i] = key[i];
    io_number_key named = {key_format, parts};
    return io_note_key(info, hash, check, value_hash, counts, io_key_of_numbers, &named);
}

/* Every logged key into the array, each as its own row, in row order. */
static void io_key_log_to_array(io_table_info *info, io_row_keys *k)
{
    io_key_log *log = k->log;
    k->log = nullptr;
    const int32_t row = info->row;
    const int stride = log->parts + 2;
    for (const io_key_log_chunk *c = log->first; c && !k->reported; c = c->next) {
        for (uint32_t at = 0; at + static_cast<uint32_t>(stride) <= c->used && !k->reported;
             at += static_cast<uint32_t>(stride)) {
            const int32_t *entry = c->words + at;
            info->row = entry[log->parts + 1];
            io_note_number_key(info, log->format, entry, log->parts, static_cast<uint32_t>(entry[log->parts]),
                               log->counts);
        }
    }
    info->row = row;
    k->log = log;
    io_key_log_free(info->request->pool, k);
}

/* 1 when key comes after previous in the column order given. */
static int io_key_rises(const int32_t *previous, const int32_t *key, const uint8_t *order, int parts)
{
    for (int i = 0; i < parts; ++i) {
        int32_t a = key[order[i]], b = previous[order[i]];
        if (a != b) return a > b;
    }
    return 0;
}

/* Logs the key while the keys rise; 0 when they no longer do. */
static int io_key_log_add(io_table_info *info, io_row_keys *k, const char *key_format, const int32_t *key,
                          int key_count, uint32_t value_hash, int counts)
{
    pool_handle pool = info->request->pool;
    io_key_log *log = k->log;
    if (!log) {
        /* Only a table's first row begins a log: keys noted in the array
         * before it would not be in it. */
        if (k->logged || k->count != 0) return 0;
        k->logged = 1;
        log = k->log = BASE_NEW(pool, io_key_log);
        log->format = key_format;
        log->parts = key_count;
        log->counts = counts;
        uint8_t order[IO_KEY_NUMBERS];
        for (int i = 0; i < key_count; ++i) order[i] = static_cast<uint8_t>(i);
        int orders = 0;
        do std::memcpy(log->order[orders++], order, sizeof order);
        while (std::next_permutation(order, order + key_count));
        log->orders = (1u << orders) - 1u;
    } else {
        if (log->parts != key_count || log->format != key_format || log->counts != counts) return 0;
        uint32_t rising = 0;
        for (uint32_t left = log->orders; left != 0; left &= left - 1) {
            int o = std::countr_zero(left);
            if (io_key_rises(log->previous, key, log->order[o], key_count)) rising |= 1u << o;
        }
        if (rising == 0) return 0;
        log->orders = rising;
    }
    const uint32_t stride = static_cast<uint32_t>(key_count) + 2u;
    if (!log->last || log->last->used + stride > IO_KEY_LOG_WORDS) {
        io_key_log_chunk *c = BASE_NEW(pool, io_key_log_chunk);
        if (log->last)
            log->last->next = c;
        else
            log->first = c;
        log->last = c;
    }
    int32_t *entry = log->last->words + log->last->used;
    for (int i = 0; i < key_count; ++i) entry[i] = log->previous[i] = key[i];
    entry[key_count] = static_cast<int32_t>(value_hash);
    entry[key_count + 1] = info->row;
    log->last->used += stride;
    return 1;
}

int io_note_row_numbers(io_table_info *info, const char *key_format, const int32_t *key, int key_count,
                        const double *values, int value_count, int counts)
{
    ZDL_ASSERT(key_count >= 1 && key_count <= IO_KEY_NUMBERS);
    uint64_t value_hash = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < value_count; ++i) value_hash = io_mix(value_hash, io_number_word(values[i]));
    const uint32_t values_word = static_cast<uint32_t>(value_hash ^ (value_hash >> 32));
    if (info->request) {
        io_row_keys *k = info->row_keys;
        if (!k) k = info->row_keys = BASE_NEW(info->request->pool, io_row_keys);
        if (k->reported) return 0;
        if (io_key_log_add(info, k, key_format, key, key_count, values_word, counts)) return 0;
    }
    return io_note_number_key(info, key_format, key, key_count, values_word, counts);
}

void io_import_table(void *context, workflow_manager *wm, io_table_info *info, int32_t *rows)
{
    double start = wzdtgmt(0);
    zdl_table *handle = io_open(wm, info, ZDL_OPEN_INPUT);
    io_begin(wm, info);
    if (wm && wm->pool) {
        if (!wm->id_registry) wm->id_registry = io_id_registry_new(wm->pool);
        info->ids = wm->id_registry;
    }
    int32_t count = 0;
    info->handle = handle;
    for (;;) {
        int status = host_table_read(handle);
        if (status == ZDL_READ_ERROR) {
            xpslog("ERROR: Data file lib=%s8 name=%s could not be read past row %d: %s", wm->libref,
                   info->table_name, count, host_table_error(handle));
            xoclose(handle, 0);
            terminate_table_failure();
        }
        if (status != ZDL_ROW) break;
        info->row = count + 1;
        info->row_function(context, handle, info);
        ++count;
    }
    if (rows) *rows = count;
    io_row_keys_free(info);
    info->handle = nullptr;
    xoclose(handle, 0);
    if (trace) xpslog("TRACE: Time for importing table %s = %f", info->table_name, wzdtgmt(0) - start);
}

void io_export_table(void *context, workflow_manager *wm, io_table_info *info)
{
    double start = wzdtgmt(0);
    zdl_table *handle = io_open(wm, info, ZDL_OPEN_OUTPUT);
    io_begin(wm, info);
    io_writing = info;
    io_writing_handle = handle;
    info->row_function(context, handle, info);
    io_writing = nullptr;
    io_writing_handle = nullptr;
    /* The close gives the handle back whether it succeeds or not: the reason
     * of a failed commit is the store's, asked without the handle. */
    if (xoclose(handle, 0) != 0) io_store_failed(wm, info, "written", host_table_error(nullptr));
    if (trace) xpslog("TRACE: Time for exporting table %s = %f", info->table_name, wzdtgmt(0) - start);
}

/* The text of the cell as the planner typed it, cut to what a message
 * shows; bytes that are not printable show as '?'. */
static void io_cell_text(zdl_table *handle, io_table_info *info, int index, char *text)
{
    char buffer[IO_SHOWN_TEXT + 2];
    if (xvget1c(handle, info->column_positions[index], IO_SHOWN_TEXT + 1, buffer) != 0) {
        text[0] = 0;
        return;
    }
    int end = IO_SHOWN_TEXT + 1;
    while (end > 0 && buffer[end - 1] == ' ') --end;
    int cut = end > IO_SHOWN_TEXT;
    /* Cut between two characters: a message never ends inside one. */
    if (cut) end = static_cast<int>(host_text_cut_length(buffer, end, IO_SHOWN_TEXT));
    for (int i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        text[i] = c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    std::memcpy(text + end, cut ? "..." : "", cut ? 4 : 1);
}

int io_read_double(zdl_table *handle, io_table_info *info, int index, double *value)
{
    double v = 1.0;
    if (xvget1f(handle, info->column_positions[index], &v) == ZDL_CELL_NOT_A_NUMBER) {
        /* Text where a number belongs is a value typed wrong, not one left
         * out: the reader is told, and the planner sees what was typed. */
        if (io_first_report_in(info, &info->reported_text, index)) {
            char text[IO_SHOWN_TEXT + 4];
            io_cell_text(handle, info, index, text);
            log_message(info->log, MSG_CELL_NOT_A_NUMBER, MSG_WARNING,
                        {info->table_name, info->column_names[index], text, info->row});
        }
        *value = std::numeric_limits<double>::quiet_NaN();
        return IO_CELL_NOT_VALID;
    }
    if (std::isinf(v)) {
        /* No reader can use an endless number: a cost, need or limit that
         * holds one would carry it into every sum and result. */
        if (io_first_report(info, index))
            log_message(info->log, MSG_CELL_NOT_FINITE, MSG_WARNING,
                        {info->table_name, info->column_names[index], io_not_finite_text(v), info->row});
        v = std::numeric_limits<double>::quiet_NaN();
    }
    *value = v;
    return std::isnan(v) ? IO_CELL_MISSING : IO_CELL_NUMBER;
}

/* Nearly every cell holds a whole number exactly: no rounding to do. */
static inline int io_exactly_whole(double v)
{
    return std::fabs(v) < 4503599627370496.0 && static_cast<double>(static_cast<int64_t>(v)) == v;
}

int io_whole_number(double v, double *whole)
{
    if (io_exactly_whole(v)) {
        *whole = v + 0.0;
        return 1;
    }
    double nearest = std::round(v);
    /* Sums and products of decimal fractions leave a few units of the last
     * place, relative to the numbers they came from. A billionth of the size
     * covers that with room to spare; near 0 the margin stays a billionth,
     * and it never grows past a thousandth, so that near the end of the
     * 32-bit range a typed fraction is still told apart from noise. */
    double margin = 1e-9 * std::fmax(1.0, std::fabs(nearest));
    if (margin > 1e-3) margin = 1e-3;
    /* + 0.0 turns -0.0 into 0.0: no reader should see a signed zero. */
    if (std::fabs(v - nearest) <= margin) {
        *whole = nearest + 0.0;
        return 1;
    }
    *whole = std::trunc(v) + 0.0;
    return 0;
}

/* A number read where a whole number belongs, made whole in *v. A true
 * fraction is read as its whole part, as the column's integer reading has
 * always cut it, and the first of a column is named (359) with the number
 * it is read as: dropping it instead would turn a limit typed as 24.5 into
 * no limit, or stop a run that plans well with 24. A number whose whole
 * part lies beyond lo..hi is the caller's to judge; where a column means
 * "no limit" by it, it is held at the end of the range it passed. */
static inline int io_whole_cell(io_table_info *info, int index, int kind, double *v, double lo, double hi)
{
    if (kind != IO_CELL_NUMBER) return kind;
    if (io_exactly_whole(*v)) {
        if (*v < lo || *v > hi) return IO_CELL_BEYOND_RANGE;
        *v += 0.0;
        return IO_CELL_NUMBER;
    }
    double whole;
    int near_whole = io_whole_number(*v, &whole);
    if (whole < lo || whole > hi) return IO_CELL_BEYOND_RANGE;
    if (!near_whole && io_first_report_in(info, &info->reported_whole, index))
        log_message(info->log, MSG_CELL_NOT_WHOLE, MSG_WARNING,
                    {info->table_name, info->column_names[index], *v, info->row, whole});
    *v = whole;
    return IO_CELL_NUMBER;
}

int io_read_int(zdl_table *handle, io_table_info *info, int index, int32_t *value)
{
    double v;
    int kind = io_read_double(handle, info, index, &v);
    kind = io_whole_cell(info, index, kind, &v, -2147483648.0, 2147483647.0);
    if (kind == IO_CELL_NUMBER)
        *value = static_cast<int32_t>(v);
    else if (kind == IO_CELL_BEYOND_RANGE)
        *value = v < 0 ? INT32_MIN : INT32_MAX;
    else
        *value = -1;
    return kind;
}

int io_read_count(zdl_table *handle, io_table_info *info, int index, int32_t *value)
{
    int kind = io_read_int(handle, info, index, value);
    if (kind != IO_CELL_BEYOND_RANGE) return kind;
    *value = -1;
    return IO_CELL_NOT_VALID;
}

double io_get_double(zdl_table *handle, io_table_info *info, int index)
{
    double value;
    io_read_double(handle, info, index, &value);
    return value;
}

double io_get_double_or(zdl_table *handle, io_table_info *info, int index, double not_valid)
{
    double value;
    return io_read_double(handle, info, index, &value) == IO_CELL_NOT_VALID ? not_valid : value;
}

int32_t io_get_whole_or(zdl_table *handle, io_table_info *info, int index, int32_t not_valid)
{
    int32_t value;
    return io_read_int(handle, info, index, &value) == IO_CELL_NOT_VALID ? not_valid : value;
}

int32_t io_get_count_or(zdl_table *handle, io_table_info *info, int index, int32_t not_valid)
{
    int32_t value;
    return io_read_count(handle, info, index, &value) == IO_CELL_NOT_VALID ? not_valid : value;
}

int32_t io_get_whole(zdl_table *handle, io_table_info *info, int index)
{
    int32_t value;
    io_read_int(handle, info, index, &value);
    return value;
}

/* A key or code beyond the range of its column names nothing (held at the
 * end of the range, it would name the node keyed there), and the first of
 * a column is named (349) with the range, as a fraction is: the row is
 * then handled as one whose key names nothing, and without a word the
 * planner could not tell why. Out of line: no ordinary key gets here. */
[[gnu::noinline]] static int io_key_beyond_range(io_table_info *info, int index, double v, int64_t lo, int64_t hi)
{
    if (io_first_report_in(info, &info->reported_range, index))
        log_message(info->log, MSG_KEY_BEYOND_RANGE, MSG_WARNING,
                    {info->table_name, info->column_names[index], v, info->row, lo, hi});
    return IO_CELL_NOT_VALID;
}

/* A number read where a key or code belongs. A quantity is cut to its
 * whole part, but a key so cut names a node nobody named: attribute 1.999
 * read as 1 moves the row onto attribute 1, size 2.5 puts size 3's need on
 * size 2. A true fraction is therefore not valid, and the first of a column
 * is named (347); the reader then treats the row as one whose key names
 * nothing. A key a hair from whole is that key, as any whole number is. A
 * key beyond lo..hi names nothing either (io_key_beyond_range); `first`
 * and `last` are the range as the message gives it. */
[[gnu::always_inline]] static inline int io_key_cell(io_table_info *info, int index, int kind, double *v, double lo,
                                                     double hi, int64_t first, int64_t last)
{
    if (kind != IO_CELL_NUMBER) return kind;
    if (io_exactly_whole(*v)) {
        if (*v < lo || *v > hi) return io_key_beyond_range(info, index, *v, first, last);
        *v += 0.0;
        return IO_CELL_NUMBER;
    }
    double whole;
    if (!io_whole_number(*v, &whole)) {
        if (io_first_report_in(info, &info->reported_whole, index))
            log_message(info->log, MSG_KEY_NOT_WHOLE, MSG_WARNING,
                        {info->table_name, info->column_names[index], *v, info->row});
        return IO_CELL_NOT_VALID;
    }
    if (whole < lo || whole > hi) return io_key_beyond_range(info, index, *v, first, last);
    *v = whole;
    return IO_CELL_NUMBER;
}

/* An empty key cell names nothing, and the first of a column is named
 * (346) as text or a fraction there is: without a word the planner could
 * not tell why the row reached no record. A cell that held an infinity was
 * named for what it held (354) and is no empty one. Out of line: no
 * ordinary key gets here. */
[[gnu::noinline]] static void io_key_empty(zdl_table *handle, io_table_info *info, int index)
{
    if (info->reported_empty & (1u << index)) return;
    double v = 1.0;
    if (xvget1f(handle, info->column_positions[index], &v) == 0 && std::isinf(v)) return;
    if (io_first_report_in(info, &info->reported_empty, index))
        log_message(info->log, MSG_KEY_EMPTY, MSG_WARNING, {info->table_name, info->column_names[index], info->row});
}

/* A key or code cell read as `kind` and `v`, as the readers take it. */
template <typename Value>
[[gnu::always_inline]] static inline io_key_of<Value> io_key_read(int index, int kind, double v)
{
    /* Only a number is cast: what another cell held may be no number. */
    return io_key_of<Value>(kind, index, kind == IO_CELL_NUMBER ? static_cast<Value>(v) : -1);
}

/* io_get_key's body, in each of its readers: every key of every need row
 * passes here. */
[[gnu::always_inline]] static inline io_key io_key32(zdl_table *handle, io_table_info *info, int index)
{
    double v;
    int kind = io_key_cell(info, index, io_read_double(handle, info, index, &v), &v, -2147483648.0, 2147483647.0,
                           INT32_MIN, INT32_MAX);
    return io_key_read<int32_t>(index, kind, v);
}

void io_key_read_unnamed()
{
    /* Reported as the internal check it is: the run stops, and the failed
     * check reaches RES_MESSAGE. */
    assert_fn(0, "the key of a cell that names none is read", ZDL_FILE, __LINE__);
}

io_key io_get_key(zdl_table *handle, io_table_info *info, int index)
{
    io_key key = io_key32(handle, info, index);
    if (key.cell == IO_CELL_MISSING) io_key_empty(handle, info, index);
    return key;
}

io_key io_get_code(zdl_table *handle, io_table_info *info, int index)
{
    return io_key32(handle, info, index);
}

io_key64 io_get_code64(zdl_table *handle, io_table_info *info, int index)
{
    double v;
    /* 2^63 is the first double a cast cannot take; the one below it is the
     * last. A code beyond them names nothing. */
    int kind = io_key_cell(info, index, io_read_double(handle, info, index, &v), &v, -9223372036854775808.0,
                           9223372036854774784.0, INT64_MIN, INT64_MAX);
    return io_key_read<int64_t>(index, kind, v);
}

/* A number as a message shows it: as few digits as read back to it, 15 for
 * nearly all, so that 2.5 is "2.5" and 3e9 is "3000000000", as in 347 and
 * 349. */
static void io_number_text(double v, char *text, int size)
{
    for (int digits = 15; digits <= 17; ++digits) {
        auto [end, ec] = std::to_chars(text, text + size - 1, v, std::chars_format::general, digits);
        if (ec != std::errc()) {
            text[0] = 0;
            return;
        }
        *end = 0;
        double back = 0.0;
        std::from_chars(text, end, back);
        if (back == v) return;
    }
}

/* Column `index` of the current row as given, for a cell that names no key. */
static void io_cell_shown(io_table_info *info, int index, char *text)
{
    zdl_table *handle = info->handle;
    double v = 1.0;
    int got = handle ? xvget1f(handle, info->column_positions[index], &v) : 1;
    if (got == ZDL_CELL_NOT_A_NUMBER) {
        char cell[IO_SHOWN_TEXT + 4];
        io_cell_text(handle, info, index, cell);
        xpsstr(text, IO_SHOWN_LENGTH, "\"%s\"", cell);
    } else if (got != 0 || std::isnan(v)) {
        std::memcpy(text, "(empty)", sizeof "(empty)");
    } else if (std::isinf(v)) {
        xpsstr(text, IO_SHOWN_LENGTH, "%s", io_not_finite_text(v));
    } else {
        io_number_text(v, text, IO_SHOWN_LENGTH);
    }
}

template <typename Key>
static io_shown io_shown_of(io_table_info *info, Key key)
{
    io_shown shown;
    if (key.names)
        xpsstr(shown.text, sizeof shown.text, "%lld", static_cast<long long>(key.sk()));
    else
        io_cell_shown(info, key.column, shown.text);
    return shown;
}

io_shown io_key_shown(io_table_info *info, io_key key) { return io_shown_of(info, key); }
io_shown io_key_shown(io_table_info *info, io_key64 key) { return io_shown_of(info, key); }

io_shown io_code_shown(io_table_info *info, io_key key, int32_t none)
{
    if (io_key_typed_wrong(key)) return io_key_shown(info, key);
    io_shown shown;
    xpsstr(shown.text, sizeof shown.text, "%d", io_key_or(key, none));
    return shown;
}

const char *io_id_shown(const char *id) { return request_id_names(id) ? id : "(empty)"; }

int32_t io_get_int(zdl_table *handle, io_table_info *info, int index)
{
    double v = io_get_double(handle, info, index);
    if (std::isnan(v)) return -1;
    io_whole_number(v, &v);
    /* Values beyond the 32-bit range are held at its ends instead of overflowing. */
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

/* n bytes of the cell into buffer (n + 1 bytes) without trailing blanks,
 * cut between characters when the value is longer; *whole receives the
 * length of the whole value (0 when nothing was read). */
static void io_read_text(zdl_table *handle, io_table_info *info, int index, char *buffer, int n, int64_t *whole)
{
    *whole = -1;
    if (host_table_get_text(handle, info->column_positions[index], n, buffer, whole) != 0) {
        /* Nothing read: the same empty text a fresh pool block gives. */
        std::memset(buffer, 0, static_cast<size_t>(n) + 1);
        *whole = 0;
        return;
    }
    /* A value that fits ends where the store says its trailing blanks
     * begin: the n bytes hold it and then only blanks, so there is nothing
     * to walk back over (ids are read 32 bytes wide and most are far
     * shorter). */
    if (*whole >= 0 && *whole <= n) {
        buffer[*whole] = 0;
        return;
    }
    int end = n;
    /* Half a character is no text: a reader of the message or the result
     * that names it could not decode it. */
    if (*whole > n) end = static_cast<int>(host_text_cut_length(buffer, n, n));
    if (*whole < 0) *whole = 0;
    while (end > 0 && buffer[end - 1] == ' ') --end;
    buffer[end] = 0;
}

void io_read_string(zdl_table *handle, io_table_info *info, int index, char *buffer, int n)
{
    int64_t whole;
    io_read_text(handle, info, index, buffer, n, &whole);
}

char *io_get_string(zdl_table *handle, io_table_info *info, int index, pool_handle pool, int n)
{
    char *buffer = static_cast<char *>(BASE_MALLOC(pool, static_cast<uint64_t>(n) + 1));
    io_read_string(handle, info, index, buffer, n);
    return buffer;
}

static void io_show_id(const char *bytes, int64_t length, char *out);

io_whole_text io_cell_whole_shown(zdl_table *handle, io_table_info *info, int index)
{
    static_assert(IO_CELL_SHOWN == IO_ID_SHOWN + 4, "a cell is shown as an id is");
    io_whole_text shown;
    char bytes[IO_ID_SHOWN + 1];
    int64_t whole = -1;
    shown.text[0] = 0;
    if (host_table_get_text(handle, info->column_positions[index], IO_ID_SHOWN + 1, bytes, &whole) != 0)
        return shown;
    io_show_id(bytes, whole < IO_ID_SHOWN + 1 ? whole : IO_ID_SHOWN + 1, shown.text);
    return shown;
}

/* Why an attribute name or value, or a store category name, read cut is
 * still used: both sides of every comparison are cut alike. */
static const char io_name_cut_why[] =
    "attribute names and values and store category names are read so in every table and setting alike, so texts "
    "that agree in those bytes name one attribute, value or category";

/* A text the reader kept shorter than the cell: named with what the cell
 * held, as far as a message shows it. */
[[gnu::noinline]] static void io_text_cut_named(zdl_table *handle, io_table_info *info, int index, const char *kept,
                                                const char *what, int width, const char *why)
{
    io_whole_text shown = io_cell_whole_shown(handle, info, index);
    /* Nothing shown: the cell could not be read again (a cut one is never empty). */
    if (!shown.text[0]) return;
    log_message(info->log, MSG_NAME_CUT, MSG_WARNING,
                {info->table_name, what, shown.text, io_id_shown(kept), width, info->row, why});
}

void io_word_cut_named(zdl_table *handle, io_table_info *info, int index, const char *kept, int width,
                       const char *why)
{
    if (info->log) io_text_cut_named(handle, info, index, kept, info->column_names[index], width, why);
}

/* io_get_name, and io_get_name_of with `what` (nullptr: once a column). */
static char *io_read_name(zdl_table *handle, io_table_info *info, int index, pool_handle pool, const char *what)
{
    char *buffer = static_cast<char *>(BASE_MALLOC(pool, IO_NAME_LENGTH + 1));
    int64_t whole;
    io_read_text(handle, info, index, buffer, IO_NAME_LENGTH, &whole);
    size_t kept = std::strlen(buffer);
    /* Cut to the width or at a NUL byte, the kept text is shorter than the
     * cell's; without the blanks before the cut, as ids and any text end. */
    if (whole > 0 && static_cast<int64_t>(kept) < whole) {
        while (kept > 0 && buffer[kept - 1] == ' ') --kept;
        buffer[kept] = 0;
        if (what ? info->log != nullptr : io_first_report_in(info, &info->reported_cut, index))
            io_text_cut_named(handle, info, index, buffer, what ? what : info->column_names[index], IO_NAME_LENGTH,
                              io_name_cut_why);
    }
    return buffer;
}

char *io_get_name(zdl_table *handle, io_table_info *info, int index, pool_handle pool)
{
    return io_read_name(handle, info, index, pool, nullptr);
}

char *io_get_name_of(zdl_table *handle, io_table_info *info, int index, pool_handle pool, const char *what)
{
    return io_read_name(handle, info, index, pool, what);
}

char *io_get_word(zdl_table *handle, io_table_info *info, int index, pool_handle pool, int n, int *whole)
{
    char *buffer = static_cast<char *>(BASE_MALLOC(pool, static_cast<uint64_t>(n) + 1));
    int64_t length;
    io_read_text(handle, info, index, buffer, n, &length);
    *whole = static_cast<int64_t>(std::strlen(buffer)) >= length;
    return buffer;
}

/* A whole id as a message shows it, in `out` (IO_ID_SHOWN + 4 bytes): at
 * most IO_ID_SHOWN bytes, cut between characters and then marked "...", a
 * NUL byte shown as IO_ID_SHOWN_NUL. */
static void io_show_id(const char *bytes, int64_t length, char *out)
{
    const int64_t nul_width = static_cast<int64_t>(sizeof IO_ID_SHOWN_NUL) - 1;
    int64_t at = 0;
    int64_t used = 0;
    while (at < length) {
        if (bytes[at] == 0) {
            if (used + nul_width > IO_ID_SHOWN) break;
            std::memcpy(out + used, IO_ID_SHOWN_NUL, static_cast<size_t>(nul_width));
            used += nul_width;
            ++at;
            continue;
        }
        int64_t end = at;
        while (end < length && bytes[end] != 0) ++end;
        int64_t take = end - at;
        if (used + take > IO_ID_SHOWN) take = host_text_cut_length(bytes + at, end - at, IO_ID_SHOWN - used);
        std::memcpy(out + used, bytes + at, static_cast<size_t>(take));
        used += take;
        at += take;
        if (at < end) break;
    }
    if (at < length) {
        std::memcpy(out + used, "...", 3);
        used += 3;
    }
    out[used] = 0;
}

/* Enters an id read in the run's registry of its kind. Two different ids
 * that the model keeps alike would stand for one product, place or pack:
 * their needs, packs or stores would be merged into a plan of neither. The
 * run cannot tell them apart, so it stops, naming both where they were
 * read; once for each kept id, since the run stops at the table's end.
 * A cut id is named whole once a run (365): the cut is the same in every
 * table, so one word explains every "not known" it causes. */
static void io_register_id(io_table_info *info, int index, int kind, const char *kept, const char *whole,
                           int64_t length)
{
    io_id_registry *reg = info->ids;
    if (!reg) return;
    /* From here on every id of the kind is entered (io_id_registry.h). */
    if (kept != whole) ++reg->kinds[kind].not_whole;
    const io_id_whole *first = nullptr;
    const char *column = info->column_names[index];
    int entered = io_id_registry_enter(reg, kind, kept, whole, length, info->table_name, column, &first);
    /* Only an id kept whole can be known again by its bytes alone. */
    info->last_ids[index] = entered == IO_ID_AGREES && kept == whole ? first : nullptr;
    char shown[IO_ID_SHOWN + 4];
    if (entered == IO_ID_COLLIDES && info->log) {
        char shown_first[IO_ID_SHOWN + 4];
        io_show_id(first->bytes, first->length, shown_first);
        io_show_id(whole, length, shown);
        log_message(info->log, MSG_IDS_COLLIDE, MSG_FATAL,
                    {first->column, shown_first, first->table, column, shown, info->table_name, kept, IO_ID_LENGTH});
    }
    if (kept == whole || !info->log) return;
    io_show_id(whole, length, shown);
    if (!io_id_registry_first_naming(reg, shown)) return;
    if (length > IO_ID_LENGTH)
        log_message(info->log, MSG_ID_CUT, MSG_WARNING, {info->table_name, column, shown, kept, IO_ID_LENGTH});
    else
        log_message(info->log, MSG_ID_ENDS_AT_NUL, MSG_WARNING, {info->table_name, column, shown, kept});
}

/* An id kept whole, entered: a row that gives its column's last id again
 * needs no second look. */
[[gnu::noinline]] static void io_enter_whole_id(io_table_info *info, int index, int kind, const char *buffer,
                                                int64_t whole)
{
    const io_id_whole *last = info->last_ids[index];
    if (last && last->length == whole && std::memcmp(last->bytes, buffer, static_cast<size_t>(whole)) == 0) return;
    io_register_id(info, index, kind, buffer, buffer, whole);
}

/* An id that is not kept whole (cut, or holding a NUL byte), made what the
 * model keeps in buffer and entered with every byte the cell gave. */
[[gnu::noinline]] static void io_enter_id_not_whole(zdl_table *handle, io_table_info *info, int index, int kind,
                                                    char *buffer, size_t kept, int64_t whole)
{
    /* An id that fits is all in the buffer, its NUL bytes among the rest. */
    char fits[IO_ID_LENGTH];
    if (whole <= IO_ID_LENGTH) std::memcpy(fits, buffer, static_cast<size_t>(whole));
    /* The model keeps an id up to its first NUL byte, without the blanks
     * before that byte, as the blanks at the end of any id go. */
    while (kept > 0 && buffer[kept - 1] == ' ') --kept;
    buffer[kept] = 0;
    if (whole <= IO_ID_LENGTH) {
        io_register_id(info, index, kind, buffer, fits, whole);
        return;
    }
    /* A cut id: its whole bytes, however many, are what tells it apart. */
    if (!info->ids) return;
    pool_handle pool = info->ids->pool;
    char *all = static_cast<char *>(BASE_MALLOC(pool, static_cast<uint64_t>(whole)));
    if (host_table_get_text(handle, info->column_positions[index], whole, all, nullptr) == 0)
        io_register_id(info, index, kind, buffer, all, whole);
    BASE_FREE(pool, all, static_cast<uint64_t>(whole));
}

/* An empty id (no cell, '' or blanks) where a table makes a node: the node
 * is made under its key, but no row of any table reaches it by an id,
 * since an empty id names nothing. The first of a column is named, as an
 * empty key is; without a word the planner could not tell why the rows
 * that name the node by its id meet "not known". Out of line: no ordinary
 * id gets here. */
[[gnu::noinline]] static void io_node_id_empty(io_table_info *info, int index)
{
    if (io_first_report_in(info, &info->reported_empty, index))
        log_message(info->log, MSG_NODE_ID_EMPTY, MSG_WARNING,
                    {info->table_name, info->column_names[index], info->row});
}

/* An id cell into buffer; `makes` says that the table makes the nodes of
 * the column's kind (T_PRODUCT_DM, T_GEOGRAPHY_DM, the pack tables). */
static void io_read_id_cell(zdl_table *handle, io_table_info *info, int index, int kind, char *buffer, int makes)
{
    int64_t whole;
    io_read_text(handle, info, index, buffer, IO_ID_LENGTH, &whole);
    size_t kept = std::strlen(buffer);
    if (static_cast<int64_t>(kept) != whole) {
        io_enter_id_not_whole(handle, info, index, kind, buffer, kept, whole);
        return;
    }
    if (makes && whole == 0) io_node_id_empty(info, index);
    /* Kept whole, as nearly every id of every need row is: a table that
     * only names nodes enters it only once another id of its kind was not
     * kept whole (io_id_registry.h). */
    if (makes || (info->ids && info->ids->kinds[kind].not_whole != 0)) io_enter_whole_id(info, index, kind, buffer, whole);
}

void io_read_id(zdl_table *handle, io_table_info *info, int index, int kind, char *buffer)
{
    io_read_id_cell(handle, info, index, kind, buffer, 0);
}

char *io_get_id(zdl_table *handle, io_table_info *info, int index, int kind, pool_handle pool)
{
    char *buffer = static_cast<char *>(BASE_MALLOC(pool, static_cast<uint64_t>(IO_ID_LENGTH) + 1));
    io_read_id_cell(handle, info, index, kind, buffer, 0);
    return buffer;
}

char *io_get_node_id(zdl_table *handle, io_table_info *info, int index, int kind, pool_handle pool)
{
    char *buffer = static_cast<char *>(BASE_MALLOC(pool, static_cast<uint64_t>(IO_ID_LENGTH) + 1));
    io_read_id_cell(handle, info, index, kind, buffer, 1);
    return buffer;
}

void io_set_double(zdl_table *handle, io_table_info *info, int index, double value)
{
    if (!std::isfinite(value)) {
        /* A result that overflowed or was never defined: a planner would
         * read an empty or endless cell as a plan. The row is dropped and
         * the run stops at the export's check after this table. */
        info->row_refused = 1;
        if (io_first_report(info, index))
            log_message(info->log, MSG_RESULT_NOT_FINITE, MSG_FATAL,
                        {info->table_name, info->column_names[index], io_not_finite_text(value)});
        return;
    }
    host_table_put_number(handle, info->column_positions[index], value);
}

void io_set_int(zdl_table *handle, io_table_info *info, int index, int32_t value)
{
    io_set_double(handle, info, index, static_cast<double>(value));
}

void io_set_string(zdl_table *handle, io_table_info *info, int index, const char *text)
{
    host_table_put_text(handle, info->column_positions[index], text ? text : "", wzstlen(text));
}

void io_empty_table(zdl_table *handle)
{
    while (host_table_read(handle) == ZDL_ROW) xodel(handle);
}

void io_write_row(zdl_table *handle)
{
    if (io_writing && io_writing->row_refused) {
        /* Every writer puts all the values of its next row afresh. */
        io_writing->row_refused = 0;
        return;
    }
    /* A failed append is caught when the table is closed: its writes are
     * rolled back together and the run ends with 1020. */
    host_table_write(handle);
}

