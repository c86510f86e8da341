/*
 * Writes a column-major linear or mixed-integer model, or a column solution, as fixed MPS text
 * records through the host file service. write_model backs both model writers. It first settles
 * the row and column names: given, partly made, or all made by writeMpsCreateNames into a
 * name_table whose pool memory goes back when it leaves scope. It then opens an mps_file and emits
 * NAME, ROWS, COLUMNS, RHS, RANGES, BOUNDS and ENDATA in that order. mps_file keeps a sticky
 * failure flag, and close_file turns that flag into the 0 or 1 result; bad counts or failed name
 * tables give 2.
 */
#include "lvq_mps.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

/* A bound at or beyond this magnitude is infinite in the file (half the largest double). */
const double kInfinite = 8.988465674311578e+307;
// Longest line put writes, in wide characters; line has one more place for the terminator, and a
// name longer than this is refused by name_buffer.
const int kLineMax = 1024;
const int kSlot = 9; /* a made name: 8 characters and the terminator */

/* One file being written; the first failure sticks. */
struct mps_file {
    zdl_file *file = nullptr;
    bool failed = false;
    wchar_t line[kLineMax + 1];

    // Formats one record into line and writes it, with the length counted up to the terminator or
    // kLineMax, whichever comes first. Once failed is set by a format failure, a record write, a
    // refused name in the writers or the close, every later call returns at once. The writers can
    // therefore keep calling without checking each line.
    void put(const wchar_t *format, ...)
    {
        if (failed) return;
        va_list ap;
        va_start(ap, format);
        int r = host_vformat_wide(line, kLineMax + 1, format, ap);
        va_end(ap);
        /* A line cut to the record length would change the model. */
        if (r != 0) {
            failed = true;
            return;
        }
        int64_t n = 0;
        while (n < kLineMax && line[n]) ++n;
        if (host_file_write_record(file, line, n) != 0) failed = true;
    }
};

/* Names as written: every blank becomes "_"; a name past a record is refused. */
struct name_buffer {
    char text[kLineMax + 1];
    bool ok;
    // A name of 1024 characters or fewer is copied with blanks replaced, so "my row" becomes
    // "my_row". A longer name leaves ok false and text empty, and the ROWS, COLUMNS and solution
    // loops then mark the file failed.
    explicit name_buffer(const char *name)
    {
        size_t n = std::strlen(name);
        ok = n <= static_cast<size_t>(kLineMax);
        if (!ok) n = 0;
        for (size_t i = 0; i < n; ++i) text[i] = name[i] == ' ' ? '_' : name[i];
        text[n] = 0;
    }
};

/* A names table of n entries, the first `start` given, the rest made with the prefix. */
struct name_table {
    LVQ_env *env = nullptr;
    const char **table = nullptr;
    char *buffer = nullptr;
    // Returns both arrays to the pool stored by make when the table leaves scope, which covers
    // each early return of the writers.
    ~name_table()
    {
        LVQ_free(env, table);
        LVQ_free(env, buffer);
    }
    // Without a pool the table stays empty and the caller reports 2. table holds start + n
    // pointers: the first start entries point at the caller's given names, and the rest point into
    // buffer, one 9-byte slot per made name, zeroed so each slot ends in a terminator.
    bool make(LVQ_env *e, int start, int n, const char *prefix, int prefixLength, const char *const *given)
    {
        env = e;
        if (!env) return false;
        table = static_cast<const char **>(LVQ_malloc(env, sizeof(char *) * static_cast<uint64_t>(start + n), 0));
        buffer = static_cast<char *>(LVQ_malloc(env, static_cast<uint64_t>(n) * kSlot, LVQ_ALLOC_ZERO));
        if (!table || !buffer) return false;
        std::memset(buffer, 0, static_cast<size_t>(n) * kSlot);
        writeMpsCreateNames(start, n, prefix, prefixLength, table, buffer, given);
        return true;
    }
};

// A negative count or one above MPS_MAX_COUNT is refused with 2 before any memory or file is
// touched.
bool too_many(int n) { return n < 0 || n > MPS_MAX_COUNT; }

// Succeeds only when creation reports 0 and hands back a file object.
bool open_file(mps_file &out, const void *spec1, const void *spec2)
{
    return host_file_create(L"hqfileio", 8, "HQEMPS", spec1, spec2, 1, kLineMax, 29, &out.file) == 0 && out.file;
}

// Closes and releases the file if one was opened. A failed close also makes the result 1, so 0
// means every line was written and the file closed.
int close_file(mps_file &out)
{
    if (out.file) {
        if (host_file_close(out.file) != 0) out.failed = true;
        host_file_release(out.file);
    }
    return out.failed ? 1 : 0;
}

/* Shared by both model writers; `lp` writes the LP-flavoured variant. */
int write_model(bool lp, const void *spec1, const void *spec2, int nrows, int nranged, int ncols,
                const double *values, const int *rowIndices, const int *colStarts, const int *colLengths,
                const double *obj, const double *rhs, const double *range, const double *colLower,
                const double *colUpper, const char *rowTypes, const char *colTypes, const char *const *rowNames,
                const char *const *colNames, int numRowNames, LVQ_env *pool, const char *prefix, int prefixLength)
{
    if (too_many(nrows) || too_many(ncols)) return 2;
    name_table rows, cols;
    const char *const *rn = rowNames;
    const char *const *cn = colNames;
    // With both name lists given, the first numRowNames row names are used, clamped to 0 .. nrows,
    // and only the rest are made with the caller's prefix; columns are taken as given. For nrows
    // 5, numRowNames 3 and prefix "row" of length 3, rows 3 and 4 become "row00001" and
    // "row00002", since numbering of made names starts at 1.
    if (rowNames && colNames) {
        int given = numRowNames < 0 ? 0 : (numRowNames > nrows ? nrows : numRowNames);
        if (given < nrows) {
            if (!rows.make(pool, given, nrows - given, prefix ? prefix : "", prefix ? prefixLength : 0, rowNames)) return 2;
            rn = rows.table;
        }
    } else {
        // If either list is missing, both are made afresh, as "r0000001" and "c0000001" onwards,
        // and any given list is ignored.
        if (!rows.make(pool, 0, nrows, "r", 1, nullptr) || !cols.make(pool, 0, ncols, "c", 1, nullptr)) return 2;
        rn = rows.table;
        cn = cols.table;
    }

    mps_file out;
    if (!open_file(out, spec1, spec2)) return 1;
    out.put(L"* ZANDREL MPS model writer");
    out.put(L"NAME      MODEL");
    out.put(L"ROWS");
    // The objective is the N row named OBJECTIV, which each column's first COLUMNS line refers to.
    out.put(L" N  OBJECTIV");
    for (int i = 0; i < nrows && !out.failed; ++i) {
        name_buffer r(rn[i]);
        if (!r.ok) out.failed = true;
        // A ranged row R is declared as E; its span comes from the RANGES section.
        out.put(L" %c  %hs", rowTypes[i] == 'R' ? 'E' : rowTypes[i], r.text);
    }
    out.put(L"COLUMNS");
    for (int j = 0; j < ncols && !out.failed; ++j) {
        name_buffer c(cn[j]);
        if (!c.ok) out.failed = true;
        // Every column gets an objective line, a zero coefficient included, so a column without
        // matrix entries still appears in the file.
        out.put(L"  %hs  OBJECTIV  %.15g", c.text, obj[j]);
        // Without colLengths a column runs from colStarts[j] to colStarts[j + 1], so colStarts
        // then needs ncols + 1 entries.
        int n = colLengths ? colLengths[j] : colStarts[j + 1] - colStarts[j];
        for (int p = colStarts[j]; p < colStarts[j] + n && !out.failed; ++p) {
            name_buffer r(rn[rowIndices[p]]);
            if (!r.ok) out.failed = true;
            out.put(L"  %hs  %hs %.15g", c.text, r.text, values[p]);
        }
    }
    out.put(L"RHS");
    for (int i = 0; i < nrows && !out.failed; ++i) {
        /* The file's ranged row is [rhs, rhs + range]; the model's is [rhs - range, rhs]. */
        double v = !lp && rowTypes[i] == 'R' ? rhs[i] - range[i] : rhs[i];
        // Zero right-hand sides are left out, since MPS takes an absent RHS entry as zero.
        if (v == 0.0) continue;
        name_buffer r(rn[i]);
        out.put(L"  RHS  %hs  %.15g", r.text, v);
    }
    // The section is written only when the caller reports ranged rows; its values are the range
    // widths of rows typed R.
    if (nranged > 0) {
        out.put(L"RANGES");
        for (int i = 0; i < nrows && !out.failed; ++i) {
            if (rowTypes[i] != 'R') continue;
            name_buffer r(rn[i]);
            out.put(L"  RANGE  %hs  %.15g", r.text, range[i]);
        }
    }
    out.put(L"BOUNDS");
    for (int j = 0; j < ncols && !out.failed; ++j) {
        name_buffer c(cn[j]);
        double lo = colLower[j], up = colUpper[j];
        bool finLo = std::fabs(lo) < kInfinite, finUp = std::fabs(up) < kInfinite;
        // The LP variant treats every column as continuous, so no BV, UI or LI lines appear in it.
        char t = lp ? 'C' : colTypes[j];
        if (finUp && finLo) {
            // Equal finite bounds become one FX line before the type is looked at, so a fixed
            // binary or integer column is written as fixed.
            if (lo == up) {
                out.put(L" FX BOUND  %hs  %.15g", c.text, lo);
            } else if (t == 'B') {
                // BV carries no value, so the finite bounds passed in do not reach the file.
                out.put(L" BV BOUND  %hs", c.text);
            } else if (t == 'I') {
                out.put(L" UI BOUND  %hs  %.15g", c.text, up);
                out.put(L" LI BOUND  %hs  %.15g", c.text, lo);
            } else {
                out.put(L" UP BOUND  %hs  %.15g", c.text, up);
                // A lower bound of 0 is the MPS default and is not written.
                if (lo != 0.0) out.put(L" LO BOUND  %hs  %.15g", c.text, lo);
            }
        } else if (finUp) {
            out.put(t == 'I' ? L" UI BOUND  %hs  %.15g" : L" UP BOUND  %hs  %.15g", c.text, up);
            /* Without MI the reader's default lower bound 0 would replace minus infinity. */
            out.put(L" MI BOUND  %hs", c.text);
        } else if (!finLo) {
            // Both bounds infinite: a free column.
            out.put(L" FR BOUND  %hs", c.text);
        } else if (t == 'I') {
            // Only a finite lower bound: an integer column always gets LI, even at 0, while a
            // continuous column at 0 needs no line.
            out.put(L" LI BOUND  %hs  %.15g", c.text, lo);
        } else if (lo != 0.0) {
            out.put(L" LO BOUND  %hs  %.15g", c.text, lo);
        }
    }
    out.put(L"ENDATA");
    return close_file(out);
}

}  // namespace

void writeMpsCreateNames(int start, int n, const char *prefix, int prefixLength, const char **table, char *buffer,
                         const char *const *given)
{
    for (int i = 0; i < start; ++i) table[i] = given[i];
    // Prefixes are cut to 8 characters, the whole width of a made name.
    if (prefixLength < 0) prefixLength = 0;
    if (prefixLength > 8) prefixLength = 8;
    for (int i = 0; i < n; ++i) {
        char *slot = buffer + static_cast<size_t>(i) * kSlot;
        for (int k = 0; k < prefixLength; ++k) slot[k] = prefix[k];
        /* The number fills the places after the prefix with leading zeros, or covers the prefix when longer. */
        char digits[16];
        int d = 0;
        // Digits are stored least significant first, which suits filling the slot from position 7
        // leftwards.
        for (unsigned v = static_cast<unsigned>(i) + 1; v; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
        // With prefix "c" of length 1 and i = 11, the digits are "21", d = 2 and width 7, giving
        // "c0000012". With an 8-character prefix, width is d = 2 and the number overwrites the
        // prefix's last two characters.
        int width = 8 - prefixLength > d ? 8 - prefixLength : d;
        if (width > 8) width = 8;
        for (int k = 0; k < width; ++k) slot[7 - k] = k < d ? digits[k] : '0';
        slot[8] = 0;
        table[start + i] = slot;
    }
}

// The MPS variant: ranged rows get rhs - range in RHS, and column types choose BV, UI and LI
// bounds.
int writeMps(const void *fileSpec1, const void *fileSpec2, int nrows, int nranged, int ncols, const double *values,
             const int *rowIndices, const int *colStarts, const int *colLengths, const double *obj,
             const double *rhs, const double *range, const double *colLower, const double *colUpper,
             const char *rowTypes, const char *colTypes, const char *const *rowNames, const char *const *colNames,
             int numRowNames, LVQ_env *pool, const char *prefix, int prefixLength)
{
    return write_model(false, fileSpec1, fileSpec2, nrows, nranged, ncols, values, rowIndices, colStarts, colLengths,
                       obj, rhs, range, colLower, colUpper, rowTypes, colTypes, rowNames, colNames, numRowNames, pool,
                       prefix, prefixLength);
}

int writeMpsLp(const void *fileSpec1, const void *fileSpec2, int nrows, int nranged, int ncols,
               const double *values, const int *rowIndices, const int *colStarts, const int *colLengths,
               const double *obj, const double *rhs, const double *range, const double *colLower,
               const double *colUpper, const char *rowTypes, const char *colTypes, const char *const *rowNames,
               const char *const *colNames, int numRowNames, LVQ_env *pool, const char *prefix, int prefixLength)
{
    return write_model(true, fileSpec1, fileSpec2, nrows, nranged, ncols, values, rowIndices, colStarts, colLengths,
                       obj, rhs, range, colLower, colUpper, rowTypes, colTypes, rowNames, colNames, numRowNames, pool,
                       prefix, prefixLength);
}

// Writes no header or section lines, only one record per column. Names are made as "c0000001"
// onwards only when none are given, and a name longer than a record marks the file failed and ends
// the loop.
int writeMpsInputSol(const void *fileSpec1, const void *fileSpec2, int ncols, const double *x,
                     const char *const *colNames, LVQ_env *pool)
{
    if (too_many(ncols)) return 2;
    name_table cols;
    const char *const *cn = colNames;
    if (!cn) {
        if (!cols.make(pool, 0, ncols, "c", 1, nullptr)) return 2;
        cn = cols.table;
    }
    mps_file out;
    if (!open_file(out, fileSpec1, fileSpec2)) return 1;
    for (int j = 0; j < ncols && !out.failed; ++j) {
        name_buffer c(cn[j]);
        if (!c.ok) out.failed = true;
        out.put(L"%hs %.15g", c.text, x[j]);
    }
    return close_file(out);
}
