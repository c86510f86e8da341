/*
 * Stores a sparse matrix as major vectors (rows when majorKind is 1, columns when 0). Each vector
 * is a run of len[i] index/value pairs starting at beg[i] in ind and val, with room up to
 * beg[i+1], so elements can be appended in place. Adding or setting elements first uses that room;
 * otherwise the arrays are rebuilt larger, by ExpandMajor for new vectors and ExpandMinor for
 * longer ones, with vectors spaced by slackRatio. Row and column calls dispatch to the major or
 * minor variant by majorKind. Matrices from LVQ_matrixAssign use the caller's arrays until a
 * growth call copies them into the pool.
 */
#include "lvq_matrix.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "lvq_sort.h"

/* ---- helpers ---- */

static int *new_ints(LVQ_env *env, int64_t n)
{
    // Negative counts become empty requests, so callers can pass computed sizes without checking
    // them first.
    if (n < 0) n = 0;
    return static_cast<int *>(LVQ_malloc(env, static_cast<uint64_t>(n) * sizeof(int), 0));
}

static double *new_dbls(LVQ_env *env, int64_t n)
{
    if (n < 0) n = 0;
    return static_cast<double *>(LVQ_malloc(env, static_cast<uint64_t>(n) * sizeof(double), 0));
}

/*
 * ceil((1 + ratio) * n) as a real product. Sizes past an int cannot be held
 * by the int fields, so they saturate and the allocation that follows fails.
 */
static int room_of(int n, double ratio)
{
    // Example: n = 7 at ratio 0.5 gives ceil(10.5) = 11; ratio 0 gives n itself.
    double r = std::ceil((1.0 + ratio) * static_cast<double>(n));
    // Written as !(r < INT_MAX) so that a NaN also saturates.
    if (!(r < static_cast<double>(INT_MAX))) return INT_MAX;
    if (r < 0) return 0;
    return static_cast<int>(r);
}

static int trunc_of(double x)
{
    // Truncates toward zero and clamps to the range 0 to INT_MAX; as in room_of, a NaN gives
    // INT_MAX.
    if (!(x < static_cast<double>(INT_MAX))) return INT_MAX;
    if (x < 0) return 0;
    return static_cast<int>(x);
}

static double ratio_for(int numMajor)
{
    // Smaller matrices get more spare room per vector: under 1000 major vectors each vector's room
    // is three times its length (ratio 2.0), and from 50000 on it is 1.25 times.
    if (numMajor < 1000) return 2.0;
    if (numMajor < 10000) return 1.0;
    if (numMajor < 50000) return 0.5;
    return 0.25;
}

// Row-major matrices need no extra slots; column-major ones reserve one len and one ind slot per
// minor position for AddLogics.
static int extra_minor(const LVQ_matrix *m) { return m->majorKind == 1 ? 0 : m->numMinor; }

/* An assigned matrix's arrays belong to its caller: before anything replaces
 * them, the matrix takes copies of its own so that frees stay in the pool. */
static int own_arrays(LVQ_matrix *m)
{
    if (!m->assigned) return LVQ_OK;
    // Full capacities are copied, not just the used lengths, so every begin and every spare
    // position stays where it was.
    int *beg = new_ints(m->env, m->lenCapacity + 1);
    int *len = new_ints(m->env, m->lenCapacity);
    int *ind = new_ints(m->env, m->indCapacity);
    double *val = new_dbls(m->env, m->indCapacity);
    // On any failure all four blocks are released (LVQ_free accepts null), and the matrix goes on
    // using the caller's arrays.
    if (!beg || !len || !ind || !val) {
        LVQ_free(m->env, beg);
        LVQ_free(m->env, len);
        LVQ_free(m->env, ind);
        LVQ_free(m->env, val);
        return LVQ_NO_MEMORY;
    }
    if (m->beg) std::memcpy(beg, m->beg, sizeof(int) * (m->lenCapacity + 1));
    if (m->len) std::memcpy(len, m->len, sizeof(int) * m->lenCapacity);
    if (m->ind) std::memcpy(ind, m->ind, sizeof(int) * m->indCapacity);
    if (m->val) std::memcpy(val, m->val, sizeof(double) * m->indCapacity);
    m->beg = beg;
    m->len = len;
    m->ind = ind;
    m->val = val;
    // From here on the matrix frees its arrays itself.
    m->assigned = 0;
    return LVQ_OK;
}

/* ---- creation and release ---- */

/* A zeroed matrix record with its shape; the caller sizes its arrays. */
static LVQ_matrix *new_header(LVQ_env *env, int majorKind, int numMajor, int numMinor, int numElements, int *status)
{
    *status = LVQ_OK;
    LVQ_matrix *m = static_cast<LVQ_matrix *>(LVQ_malloc(env, sizeof(LVQ_matrix), LVQ_ALLOC_ZERO));
    if (!m) {
        *status = LVQ_NO_MEMORY;
        return nullptr;
    }
    // Zeroing leaves assigned at 0 and every pointer and capacity null or 0 until the caller sizes
    // them.
    std::memset(m, 0, sizeof *m);
    m->env = env;
    m->majorKind = majorKind;
    m->numMajor = numMajor;
    m->numMinor = numMinor;
    m->numElements = numElements;
    return m;
}

LVQ_matrix *LVQ_matrixCreate(LVQ_env *env, int majorKind, int numMajor, int numMinor, int numElements,
                             const int *inBeg, const int *inLen, const int *inInd, const double *inVal,
                             int *status)
{
    // majorKind must be 0 or 1; inLen must hold numMajor lengths, and inBeg, inInd and inVal the
    // elements those lengths describe.
    if ((majorKind != 0 && majorKind != 1) || numMajor < 0 || numMinor < 0 || numElements < 0) {
        *status = LVQ_INVALID_ARG;
        return nullptr;
    }
    LVQ_matrix *m = new_header(env, majorKind, numMajor, numMinor, numElements, status);
    if (!m) return nullptr;
    // One major slot beyond the vectors leaves room for one more vector before AddMajorVec needs
    // more major room.
    m->majorCapacity = numMajor + 1;
    m->valCapacity = numElements + numMajor; /* one spare position per vector */
    m->indCapacity = m->valCapacity + extra_minor(m);
    m->lenCapacity = numMajor + 1 + extra_minor(m);
    m->slackRatio = m->growthRatio = ratio_for(numMajor);

    // When a request fails, the half-built matrix is still returned with *status set;
    // LVQ_matrixFree releases it, since every free step accepts null arrays.
    m->beg = new_ints(env, m->lenCapacity + 1);
    if (!m->beg) {
        *status = LVQ_NO_MEMORY;
        return m;
    }
    m->beg[0] = 0;
    // Each vector gets exactly one spare position: lengths 2, 0 and 3 give begins 0, 3, 4 and 8,
    // which matches valCapacity 5 + 3.
    for (int i = 0; i < numMajor; ++i) m->beg[i + 1] = m->beg[i] + inLen[i] + 1;
    m->len = new_ints(env, m->lenCapacity);
    if (!m->len) {
        *status = LVQ_NO_MEMORY;
        return m;
    }
    if (numMajor > 0) std::memcpy(m->len, inLen, sizeof(int) * numMajor);
    m->ind = new_ints(env, m->indCapacity);
    m->val = new_dbls(env, m->indCapacity);
    if (!m->ind || !m->val) {
        *status = LVQ_NO_MEMORY;
        return m;
    }
    // Input vectors may sit anywhere in inInd and inVal through inBeg; they are copied into the
    // new layout, where each vector is followed by its one spare position.
    for (int i = 0; i < numMajor; ++i) {
        if (inLen[i] <= 0) continue;
        std::memcpy(m->ind + m->beg[i], inInd + inBeg[i], sizeof(int) * inLen[i]);
        std::memcpy(m->val + m->beg[i], inVal + inBeg[i], sizeof(double) * inLen[i]);
    }
    return m;
}

int LVQ_matrixFreeArrays(LVQ_matrix *m)
{
    if (!m) return LVQ_OK;
    // Assigned arrays belong to the caller; they are only dropped here, not freed.
    if (!m->assigned) {
        LVQ_free(m->env, m->beg);
        LVQ_free(m->env, m->len);
        LVQ_free(m->env, m->ind);
        LVQ_free(m->env, m->val);
    }
    m->beg = nullptr;
    m->len = nullptr;
    m->ind = nullptr;
    m->val = nullptr;
    m->assigned = 0;
    return LVQ_OK;
}

int LVQ_matrixClear(LVQ_matrix *m)
{
    if (!m) return LVQ_OK;
    // Clears the counts and three of the capacities, then drops or frees the arrays; lenCapacity
    // and both ratios keep their values.
    m->numMajor = m->numMinor = m->numElements = 0;
    m->majorCapacity = m->valCapacity = m->indCapacity = 0;
    return LVQ_matrixFreeArrays(m);
}

int LVQ_matrixFree(LVQ_matrix **matrix)
{
    if (!matrix || !*matrix) return LVQ_OK;
    LVQ_matrix *m = *matrix;
    // The arrays are cleared first, so they go back to the pool (or, when assigned, stay with the
    // caller) before the record itself is freed.
    LVQ_matrixClear(m);
    LVQ_free(m->env, m);
    *matrix = nullptr;
    return LVQ_OK;
}

int LVQ_matrixReset(LVQ_matrix *m)
{
    if (!m) return LVQ_MISSING_OBJECT;
    // Only the counts go to zero; the arrays and capacities are kept, so later additions reuse the
    // storage from position 0.
    m->numMajor = m->numMinor = m->numElements = 0;
    return LVQ_OK;
}

/* ---- growth ---- */

int LVQ_matrixReserve(LVQ_matrix *m, int newMajor, int elements)
{
    if (!m) return LVQ_MISSING_OBJECT;
    // Only grows: a negative request, or one at or below the current major capacity, does nothing.
    if (newMajor < 0 || newMajor <= m->majorCapacity) return LVQ_OK;
    int rc = own_arrays(m);
    if (rc) return rc;
    LVQ_env *env = m->env;
    int added = newMajor - m->majorCapacity;
    int newLenCap = newMajor + extra_minor(m);
    int *len = new_ints(env, newLenCap);
    int *beg = new_ints(env, newLenCap + 1);
    // Element room grows by 20 per added major vector, or to elements if that is larger: room 100
    // and 5 more vectors give 200.
    double want = static_cast<double>(m->valCapacity) + 20.0 * added;
    int valCap = elements > trunc_of(want) ? elements : trunc_of(want);
    int indCap = valCap + extra_minor(m);
    int *ind = new_ints(env, indCap);
    double *val = new_dbls(env, indCap);
    // A saturated capacity counts as a failed allocation, and all four new blocks are released.
    if (!len || !beg || !ind || !val || valCap == INT_MAX) {
        LVQ_free(env, len);
        LVQ_free(env, beg);
        LVQ_free(env, ind);
        LVQ_free(env, val);
        return LVQ_NO_MEMORY;
    }
    if (m->len) std::memcpy(len, m->len, sizeof(int) * m->lenCapacity);
    if (m->beg) std::memcpy(beg, m->beg, sizeof(int) * (m->lenCapacity + 1));
    // Vectors keep their begins, so only the used elements are copied, each to the same position.
    for (int i = 0; i < m->numMajor; ++i) {
        if (m->len[i] <= 0) continue;
        std::memcpy(ind + m->beg[i], m->ind + m->beg[i], sizeof(int) * m->len[i]);
        std::memcpy(val + m->beg[i], m->val + m->beg[i], sizeof(double) * m->len[i]);
    }
    // The old arrays are released only after all copies; FreeArrays also resets assigned, which
    // own_arrays already cleared.
    LVQ_matrixFreeArrays(m);
    m->len = len;
    m->beg = beg;
    m->ind = ind;
    m->val = val;
    m->majorCapacity = newMajor;
    m->lenCapacity = newLenCap;
    m->valCapacity = valCap;
    m->indCapacity = indCap;
    return LVQ_OK;
}

// Exposes room_of: the padded room for n elements at the given ratio.
int LVQ_matrixLenAddBuffer(int n, double ratio) { return room_of(n, ratio); }

int LVQ_matrixExpandMajor(LVQ_matrix *m, int k, const int *newLens)
{
    if (!m) return LVQ_MISSING_OBJECT;
    int rc = own_arrays(m);
    if (rc) return rc;
    LVQ_env *env = m->env;
    int total = m->numMajor + k;
    // Major room is the padded total and never less than the current room: 10 vectors plus 1 at
    // slack 0.5 give ceil(16.5) = 17. The new vectors get lengths and begins, but numMajor is left
    // for the caller to raise.
    int roomTotal = room_of(total, m->slackRatio);
    int majorCap = m->majorCapacity > roomTotal ? m->majorCapacity : roomTotal;
    if (majorCap == INT_MAX) return LVQ_NO_MEMORY;
    int lenCap = majorCap + extra_minor(m);
    int *len = new_ints(env, lenCap);
    int *beg = new_ints(env, lenCap + 1);
    if (!len || !beg) {
        LVQ_free(env, len);
        LVQ_free(env, beg);
        return LVQ_NO_MEMORY;
    }
    for (int i = 0; i < m->numMajor; ++i) len[i] = m->len[i];
    for (int i = 0; i < k; ++i) len[m->numMajor + i] = newLens[i];
    beg[0] = 0;
    int64_t pos = 0;
    for (int i = 0; i < total; ++i) {
        // At slack 0 the vectors are packed tight; otherwise each gets room_of its length, so
        // length 4 at 0.5 gets 6.
        pos += m->slackRatio == 0.0 ? len[i] : room_of(len[i], m->slackRatio);
        // The running total is 64-bit, so overflowing an int is reported as LVQ_NO_MEMORY instead
        // of wrapping.
        if (pos >= INT_MAX) {
            LVQ_free(env, len);
            LVQ_free(env, beg);
            return LVQ_NO_MEMORY;
        }
        beg[i + 1] = static_cast<int>(pos);
    }
    // Element room is the padded total times (1 + slack) again, or the old capacity if that is
    // larger.
    int want = trunc_of((1.0 + m->slackRatio) * static_cast<double>(beg[total]));
    int valCap = m->valCapacity > want ? m->valCapacity : want;
    if (valCap == INT_MAX) {
        LVQ_free(env, len);
        LVQ_free(env, beg);
        return LVQ_NO_MEMORY;
    }
    int indCap = valCap + extra_minor(m);
    int *ind = new_ints(env, indCap);
    double *val = new_dbls(env, indCap);
    if (!ind || !val) {
        LVQ_free(env, len);
        LVQ_free(env, beg);
        LVQ_free(env, ind);
        LVQ_free(env, val);
        return LVQ_NO_MEMORY;
    }
    // The old elements move to their new begins; the source and target are separate arrays, so no
    // copy overlaps.
    for (int i = m->numMajor - 1; i >= 0; --i) {
        if (m->len[i] <= 0) continue;
        std::memcpy(ind + beg[i], m->ind + m->beg[i], sizeof(int) * m->len[i]);
        std::memcpy(val + beg[i], m->val + m->beg[i], sizeof(double) * m->len[i]);
    }
    LVQ_matrixFreeArrays(m);
    m->len = len;
    m->beg = beg;
    m->ind = ind;
    m->val = val;
    m->majorCapacity = majorCap;
    m->lenCapacity = lenCap;
    m->valCapacity = valCap;
    m->indCapacity = indCap;
    return LVQ_OK;
}

int LVQ_matrixExpandMinor(LVQ_matrix *m, const int *extra)
{
    if (!m) return LVQ_MISSING_OBJECT;
    int rc = own_arrays(m);
    if (rc) return rc;
    LVQ_env *env = m->env;
    // The major count, len and the major capacity stay as they are; only beg, ind and val are
    // rebuilt, with extra[i] more positions for vector i. A null extra only respaces the vectors.
    int *beg = new_ints(env, m->lenCapacity + 1);
    if (!beg) return LVQ_NO_MEMORY;
    beg[0] = 0;
    int64_t pos = 0;
    for (int i = 0; i < m->numMajor; ++i) {
        int need = m->len[i] + (extra ? extra[i] : 0);
        pos += m->slackRatio == 0.0 ? need : room_of(need, m->slackRatio);
        if (pos >= INT_MAX) {
            LVQ_free(env, beg);
            return LVQ_NO_MEMORY;
        }
        beg[i + 1] = static_cast<int>(pos);
    }
    // growthRatio is applied to the total, and the result is never less than the total itself: a
    // total of 40 at growth 0.25 gives 50.
    int want = trunc_of((1.0 + m->growthRatio) * static_cast<double>(beg[m->numMajor]));
    int valCap = m->valCapacity > want ? m->valCapacity : want;
    if (valCap < beg[m->numMajor]) valCap = beg[m->numMajor];
    int indCap = valCap + extra_minor(m);
    int *ind = new_ints(env, indCap);
    double *val = new_dbls(env, indCap);
    if (!ind || !val || valCap == INT_MAX) {
        LVQ_free(env, beg);
        LVQ_free(env, ind);
        LVQ_free(env, val);
        return LVQ_NO_MEMORY;
    }
    for (int i = 0; i < m->numMajor; ++i) {
        if (m->len[i] <= 0) continue;
        std::memcpy(ind + beg[i], m->ind + m->beg[i], sizeof(int) * m->len[i]);
        std::memcpy(val + beg[i], m->val + m->beg[i], sizeof(double) * m->len[i]);
    }
    // These are freed directly because own_arrays has made them the matrix's own; len is kept
    // because no length changes.
    LVQ_free(env, m->beg);
    LVQ_free(env, m->ind);
    LVQ_free(env, m->val);
    m->beg = beg;
    m->ind = ind;
    m->val = val;
    m->valCapacity = valCap;
    m->indCapacity = indCap;
    return LVQ_OK;
}

/* ---- adding vectors ---- */

int LVQ_matrixAddMajorVec(LVQ_matrix *m, int k, const int *indices, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (k < 0) return LVQ_INVALID_ARG;
    // beg[numMajor] is the first free position after the last vector; an empty matrix starts at 0.
    int last = m->numMajor > 0 ? m->beg[m->numMajor] : 0;
    // Expands when no major slot is left or the tail lacks room for k elements; passing k lays out
    // the new vector's room as well.
    if (m->numMajor == m->majorCapacity || m->valCapacity - last < k) {
        int rc = LVQ_matrixExpandMajor(m, 1, &k);
        if (rc) return rc;
    }
    int start = m->numMajor > 0 ? m->beg[m->numMajor] : 0;
    m->len[m->numMajor] = k;
    if (k > 0) {
        std::memcpy(m->ind + start, indices, sizeof(int) * k);
        std::memcpy(m->val + start, values, sizeof(double) * k);
    }
    int64_t end = static_cast<int64_t>(start) + room_of(k, m->slackRatio);
    // The next begin is this vector's padded end, clamped to valCapacity so it never points past
    // the arrays: start 10, k 4 and slack 0.5 give 16.
    m->beg[m->numMajor + 1] = end < m->valCapacity ? static_cast<int>(end) : m->valCapacity;
    if (m->numMajor == 0) m->beg[0] = 0;
    // numMinor grows to cover the largest index given; an addition never lowers it.
    int largest = -1;
    for (int i = 0; i < k; ++i)
        if (indices[i] > largest) largest = indices[i];
    if (largest + 1 > m->numMinor) m->numMinor = largest + 1;
    m->numMajor += 1;
    m->numElements += k;
    return LVQ_OK;
}

/* Whether major vector i has a free position after its elements. */
static bool has_spare(const LVQ_matrix *m, int i) { return m->beg[i] + m->len[i] < m->beg[i + 1]; }

int LVQ_matrixAddMinorVec(LVQ_matrix *m, int k, const int *majorIdx, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (k < 0) return LVQ_INVALID_ARG;
    // Every major index is checked before anything changes, so an invalid one leaves the matrix
    // untouched.
    for (int j = 0; j < k; ++j)
        if (majorIdx[j] < 0 || majorIdx[j] >= m->numMajor) return LVQ_INVALID_ARG;
    bool expand = false;
    for (int j = 0; j < k; ++j)
        if (!has_spare(m, majorIdx[j])) expand = true;
    if (expand) {
        int *extra = new_ints(m->env, m->numMajor);
        if (!extra) return LVQ_NO_MEMORY;
        std::memset(extra, 0, sizeof(int) * m->numMajor);
        // extra counts the new positions each major vector needs, so ExpandMinor makes room for
        // all of them in one rebuild.
        for (int j = 0; j < k; ++j) extra[majorIdx[j]] += 1;
        int rc = LVQ_matrixExpandMinor(m, extra);
        LVQ_free(m->env, extra);
        if (rc) return rc;
    }
    for (int j = 0; j < k; ++j) {
        int i = majorIdx[j];
        int p = m->beg[i] + m->len[i];
        // The new minor vector takes index numMinor and is appended at the end of each listed
        // major vector.
        m->ind[p] = m->numMinor;
        m->val[p] = values[j];
        m->len[i] += 1;
    }
    m->numMinor += 1;
    m->numElements += k;
    return LVQ_OK;
}

int LVQ_matrixAddRow(LVQ_matrix *m, int count, const int *indices, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    // In a row-major matrix a row is a major vector; in a column-major one a row becomes one new
    // minor position across the listed columns.
    if (m->majorKind == 1) return LVQ_matrixAddMajorVec(m, count, indices, values);
    return LVQ_matrixAddMinorVec(m, count, indices, values);
}

int LVQ_matrixAddCol(LVQ_matrix *m, int count, const int *indices, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (m->majorKind == 0) return LVQ_matrixAddMajorVec(m, count, indices, values);
    return LVQ_matrixAddMinorVec(m, count, indices, values);
}

int LVQ_matrixAddMajorVecs(LVQ_matrix *m, int n, const int *starts, const int *indices, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (n < 0) return LVQ_INVALID_ARG;
    if (n == 0) return LVQ_OK;
    int *lens = new_ints(m->env, n);
    if (!lens) return LVQ_NO_MEMORY;
    // need sums the padded room of all n vectors in 64 bits, so it can be compared with
    // valCapacity without overflow.
    int64_t need = 0;
    for (int i = 0; i < n; ++i) {
        lens[i] = starts[i + 1] - starts[i];
        need += room_of(lens[i], m->slackRatio);
    }
    int last = m->numMajor > 0 ? m->beg[m->numMajor] : 0;
    int rc = LVQ_OK;
    // One expansion serves the whole batch instead of one per vector; AddMajorVec then expands
    // again only if its own room test still fails.
    if (static_cast<int64_t>(m->numMajor) + n > m->majorCapacity || last + need > m->valCapacity)
        rc = LVQ_matrixExpandMajor(m, n, lens);
    LVQ_free(m->env, lens);
    // Stops at the first failure; the vectors added before it stay in the matrix.
    for (int i = 0; i < n && rc == LVQ_OK; ++i)
        rc = LVQ_matrixAddMajorVec(m, starts[i + 1] - starts[i], indices + starts[i], values + starts[i]);
    return rc;
}

int LVQ_matrixSetDimensions(LVQ_matrix *m, int rows, int cols)
{
    if (!m) return LVQ_MISSING_OBJECT;
    // Rows and columns are mapped onto major and minor by majorKind; -1 leaves that side as it is.
    int major = m->majorKind == 1 ? rows : cols;
    int minor = m->majorKind == 1 ? cols : rows;
    int curRows = m->majorKind == 1 ? m->numMajor : m->numMinor;
    int curCols = m->majorKind == 1 ? m->numMinor : m->numMajor;
    // Shrinking is refused: fewer rows or columns than the matrix holds gives LVQ_TOO_FEW_ROWS or
    // LVQ_TOO_FEW_COLS.
    if (rows != -1 && rows < curRows) return LVQ_TOO_FEW_ROWS;
    if (cols != -1 && cols < curCols) return LVQ_TOO_FEW_COLS;
    if (minor != -1) m->numMinor = minor;
    if (major != -1) {
        // The new major vectors are added empty, one at a time, each under AddMajorVec's normal
        // room rules.
        while (m->numMajor < major) {
            int rc = LVQ_matrixAddMajorVec(m, 0, nullptr, nullptr);
            if (rc) return rc;
        }
    }
    return LVQ_OK;
}

int LVQ_matrixAddMinorVecs(LVQ_matrix *m, int n, const int *starts, const int *majorIdx, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (n < 0) return LVQ_INVALID_ARG;
    if (n == 0) return LVQ_OK;
    int largest = -1;
    // Every index is checked, and the largest found, before anything but the dimensions changes.
    for (int p = starts[0]; p < starts[n]; ++p) {
        if (majorIdx[p] < 0) return LVQ_INVALID_ARG;
        if (majorIdx[p] > largest) largest = majorIdx[p];
    }
    // Indices past the current major vectors first widen the matrix with empty vectors.
    if (largest >= m->numMajor) {
        int rc = m->majorKind == 1 ? LVQ_matrixSetDimensions(m, largest + 1, -1)
                                   : LVQ_matrixSetDimensions(m, -1, largest + 1);
        if (rc) return rc;
    }
    int *extra = new_ints(m->env, m->numMajor);
    if (!extra) return LVQ_NO_MEMORY;
    std::memset(extra, 0, sizeof(int) * m->numMajor);
    for (int p = starts[0]; p < starts[n]; ++p) extra[majorIdx[p]] += 1;
    bool expand = false;
    for (int i = 0; i < m->numMajor; ++i)
        if (m->beg[i] + m->len[i] + extra[i] > m->beg[i + 1]) expand = true;
    int rc = expand ? LVQ_matrixExpandMinor(m, extra) : LVQ_OK;
    LVQ_free(m->env, extra);
    if (rc) return rc;
    for (int j = 0; j < n; ++j) {
        for (int p = starts[j]; p < starts[j + 1]; ++p) {
            int i = majorIdx[p];
            int q = m->beg[i] + m->len[i];
            // Each input vector j takes the minor index numMinor current at the time, so the n
            // vectors get consecutive indices.
            m->ind[q] = m->numMinor;
            m->val[q] = values[p];
            m->len[i] += 1;
            m->numElements += 1;
        }
        m->numMinor += 1;
    }
    return LVQ_OK;
}

int LVQ_matrixAddRows(LVQ_matrix *m, int n, const int *starts, const int *indices, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (m->majorKind == 1) return LVQ_matrixAddMajorVecs(m, n, starts, indices, values);
    return LVQ_matrixAddMinorVecs(m, n, starts, indices, values);
}

int LVQ_matrixAddCols(LVQ_matrix *m, int n, const int *starts, const int *indices, const double *values)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (m->majorKind == 0) return LVQ_matrixAddMajorVecs(m, n, starts, indices, values);
    return LVQ_matrixAddMinorVecs(m, n, starts, indices, values);
}

/* ---- packing ---- */

int LVQ_matrixRemoveBuf(LVQ_matrix *m)
{
    if (!m) return LVQ_MISSING_OBJECT;
    // Packs every vector toward the front in the same arrays, dropping all spare positions.
    int next = 0;
    for (int i = 0; i < m->numMajor; ++i) {
        int from = m->beg[i];
        if (from != next) {
            /* Moving towards the front: a forward copy never overwrites what it still reads. */
            for (int p = 0; p < m->len[i]; ++p) {
                m->ind[next + p] = m->ind[from + p];
                m->val[next + p] = m->val[from + p];
            }
        }
        m->beg[i] = next;
        next += m->len[i];
    }
    // After packing the last begin equals numElements, so no spare positions remain behind the
    // last vector either.
    if (m->beg) m->beg[m->numMajor] = m->numElements;
    return LVQ_OK;
}

int LVQ_matrixCompress(LVQ_matrix *m)
{
    if (!m) return LVQ_MISSING_OBJECT;
    int rc = own_arrays(m);
    if (rc) return rc;
    // Packs like RemoveBuf, but builds a fresh beg array from the pool after taking ownership of
    // assigned arrays.
    int *beg = new_ints(m->env, m->lenCapacity + 1);
    if (!beg) return LVQ_NO_MEMORY;
    int next = 0;
    for (int i = 0; i < m->numMajor; ++i) {
        int from = m->beg[i];
        for (int p = 0; p < m->len[i]; ++p) {
            m->ind[next + p] = m->ind[from + p];
            m->val[next + p] = m->val[from + p];
        }
        beg[i] = next;
        next += m->len[i];
    }
    beg[m->numMajor] = next;
    LVQ_free(m->env, m->beg);
    m->beg = beg;
    return LVQ_OK;
}

int LVQ_matrixRemoveSmallElem(LVQ_matrix *m, double threshold)
{
    if (!m) return LVQ_MISSING_OBJECT;
    for (int i = 0; i < m->numMajor; ++i) {
        // Elements with an absolute value at or below threshold are dropped, so threshold 0
        // removes only exact zeros; the freed positions become spare room.
        int b = m->beg[i], kept = 0, n = m->len[i];
        /* Kept elements keep their order; the small ones move behind them. */
        for (int p = 0; p < n; ++p) {
            if (std::fabs(m->val[b + p]) > threshold) {
                if (p != kept) {
                    int ti = m->ind[b + kept];
                    double tv = m->val[b + kept];
                    m->ind[b + kept] = m->ind[b + p];
                    m->val[b + kept] = m->val[b + p];
                    m->ind[b + p] = ti;
                    m->val[b + p] = tv;
                }
                ++kept;
            }
        }
        m->numElements -= n - kept;
        m->len[i] = kept;
    }
    return LVQ_OK;
}

/* ---- deleting ---- */

int LVQ_matrixDelMajorVecs(LVQ_matrix *m, int n, const int *list)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (!list) return LVQ_MISSING_OBJECT;
    if (n < 0) return LVQ_INVALID_ARG;
    // More deletions than vectors are reported as LVQ_TOO_FEW_COLS, whatever majorKind is.
    if (n > m->numMajor) return LVQ_TOO_FEW_COLS;
    if (n == 0) return LVQ_OK;
    int *sorted = new_ints(m->env, n);
    if (!sorted) return LVQ_NO_MEMORY;
    std::memcpy(sorted, list, sizeof(int) * n);
    bool inOrder = true;
    for (int j = 1; j < n; ++j)
        if (sorted[j] < sorted[j - 1]) inOrder = false;
    // A sorted copy is used, so the caller's list is not reordered and may come in any order.
    if (!inOrder) LVQ_quickSortIntInc(m->env, sorted, n);
    for (int j = 0; j < n; ++j) {
        // An out-of-range or repeated index rejects the whole call before anything is deleted.
        if (sorted[j] < 0 || sorted[j] >= m->numMajor || (j > 0 && sorted[j] == sorted[j - 1])) {
            LVQ_free(m->env, sorted);
            return LVQ_INVALID_ARG;
        }
    }
    // The surviving vectors move down in beg and len only; ind and val are not touched here.
    int end = m->beg[m->numMajor];
    int out = 0, d = 0;
    for (int i = 0; i < m->numMajor; ++i) {
        if (d < n && sorted[d] == i) {
            m->numElements -= m->len[i];
            ++d;
            continue;
        }
        m->beg[out] = m->beg[i];
        m->len[out] = m->len[i];
        ++out;
    }
    m->numMajor = out;
    // The old end stays the last begin, so the last survivor keeps every position up to it as
    // spare room.
    m->beg[out] = end;
    LVQ_free(m->env, sorted);
    // Packs when the elements plus one position per vector fill less than 70% of the used span: 60
    // elements over 5 vectors in a span of 100 pack, since 65 < 70.
    if (static_cast<double>(m->numElements + m->numMajor) < 0.7 * static_cast<double>(end)) {
        /* Vectors kept their begins; positions are monotone again only once packed. */
        return LVQ_matrixRemoveBuf(m);
    }
    return LVQ_OK;
}

int LVQ_matrixDelMinorVecs(LVQ_matrix *m, int n, const int *list)
{
    if (!m) return LVQ_MISSING_OBJECT;
    // The count is checked before the list, so a count above numMinor reports LVQ_TOO_FEW_COLS
    // even when list is null.
    if (n > m->numMinor) return LVQ_TOO_FEW_COLS;
    if (!list) return LVQ_MISSING_OBJECT;
    if (n < 0) return LVQ_INVALID_ARG;
    if (n == 0) return LVQ_OK;
    int *map = new_ints(m->env, m->numMinor);
    if (!map) return LVQ_NO_MEMORY;
    std::memset(map, 0, sizeof(int) * m->numMinor);
    for (int j = 0; j < n; ++j) {
        // map marks each deleted index with -1; meeting a -1 again means a repeat and rejects the
        // call.
        if (list[j] < 0 || list[j] >= m->numMinor || map[list[j]] == -1) {
            LVQ_free(m->env, map);
            return LVQ_INVALID_ARG;
        }
        map[list[j]] = -1;
    }
    int next = 0;
    // map then becomes the old-to-new index: deleting 1 from 0..3 gives 0, -1, 1, 2.
    for (int j = 0; j < m->numMinor; ++j) map[j] = map[j] == -1 ? -1 : next++;
    for (int i = 0; i < m->numMajor; ++i) {
        int b = m->beg[i], kept = 0;
        for (int p = 0; p < m->len[i]; ++p) {
            int nj = map[m->ind[b + p]];
            if (nj < 0) continue;
            // Kept entries are renumbered and moved down in place, in their old order.
            m->ind[b + kept] = nj;
            m->val[b + kept] = m->val[b + p];
            ++kept;
        }
        m->numElements -= m->len[i] - kept;
        m->len[i] = kept;
    }
    m->numMinor -= n;
    LVQ_free(m->env, map);
    return LVQ_OK;
}

int LVQ_matrixDelRows(LVQ_matrix *m, int n, const int *list)
{
    // n is checked before m here, so a negative count is reported even when the matrix is missing.
    if (n < 0) return LVQ_INVALID_ARG;
    if (!m) return LVQ_MISSING_OBJECT;
    if (m->majorKind == 1) return LVQ_matrixDelMajorVecs(m, n, list);
    return LVQ_matrixDelMinorVecs(m, n, list);
}

int LVQ_matrixDelCols(LVQ_matrix *m, int n, const int *list)
{
    if (n < 0) return LVQ_INVALID_ARG;
    if (!m) return LVQ_MISSING_OBJECT;
    if (m->majorKind == 0) return LVQ_matrixDelMajorVecs(m, n, list);
    return LVQ_matrixDelMinorVecs(m, n, list);
}

/* ---- elements ---- */

static int set_elem(LVQ_matrix *m, int row, int col, double x)
{
    if (!m) return LVQ_MISSING_OBJECT;
    int major = m->majorKind == 1 ? row : col;
    int minor = m->majorKind == 1 ? col : row;
    // Both indices must lie within the current shape; setting an element never widens the matrix.
    if (major < 0 || major >= m->numMajor || minor < 0 || minor >= m->numMinor) return LVQ_INVALID_ARG;
    // An existing entry is overwritten, even with 0, and stays stored.
    for (int p = m->beg[major]; p < m->beg[major] + m->len[major]; ++p) {
        if (m->ind[p] == minor) {
            m->val[p] = x;
            return LVQ_OK;
        }
    }
    // A new zero is not stored at all.
    if (x == 0.0) return LVQ_OK;
    // Without a spare position, only this vector gets one more position, through ExpandMinor.
    if (!has_spare(m, major)) {
        int *extra = new_ints(m->env, m->numMajor);
        if (!extra) return LVQ_NO_MEMORY;
        std::memset(extra, 0, sizeof(int) * m->numMajor);
        extra[major] = 1;
        int rc = LVQ_matrixExpandMinor(m, extra);
        LVQ_free(m->env, extra);
        if (rc) return rc;
    }
    int p = m->beg[major] + m->len[major];
    m->ind[p] = minor;
    m->val[p] = x;
    m->len[major] += 1;
    m->numElements += 1;
    return LVQ_OK;
}

int LVQ_matrixSetElemVal(LVQ_matrix *m, int row, int col, double x) { return set_elem(m, row, col, x); }

// Both names run the same code, and neither packs the matrix.
int LVQ_matrixSetElemValNoCompress(LVQ_matrix *m, int row, int col, double x) { return set_elem(m, row, col, x); }

int LVQ_matrixSwapRow(LVQ_matrix *m, int row, const double *values, const int *indices, int n)
{
    if (!m) return LVQ_MISSING_OBJECT;
    if (n < 0) return LVQ_INVALID_ARG;
    // An empty replacement deletes the row instead.
    if (n == 0) return LVQ_matrixDelRows(m, 1, &row);
    if (m->majorKind == 1) {
        if (row < 0 || row >= m->numMajor) return LVQ_INVALID_ARG;
        for (int j = 0; j < n; ++j)
            if (indices[j] < 0) return LVQ_INVALID_ARG;
        // Room is checked against n, not len + n, because the new entries replace the old ones.
        if (m->beg[row] + n > m->beg[row + 1]) {
            int *extra = new_ints(m->env, m->numMajor);
            if (!extra) return LVQ_NO_MEMORY;
            std::memset(extra, 0, sizeof(int) * m->numMajor);
            // extra is the growth over the current length: length 2 replaced by 5 asks for 3 more
            // positions.
            extra[row] = n - m->len[row];
            int rc = LVQ_matrixExpandMinor(m, extra);
            LVQ_free(m->env, extra);
            if (rc) return rc;
        }
        std::memcpy(m->ind + m->beg[row], indices, sizeof(int) * n);
        std::memcpy(m->val + m->beg[row], values, sizeof(double) * n);
        m->numElements += n - m->len[row];
        m->len[row] = n;
        for (int j = 0; j < n; ++j)
            if (indices[j] + 1 > m->numMinor) m->numMinor = indices[j] + 1;
        return LVQ_OK;
    }
    /* Column-major: the row is a minor position spread over the columns. */
    if (row < 0 || row >= m->numMinor) return LVQ_INVALID_ARG;
    // In a column-major matrix, every entry of this row is removed from all columns, then each new
    // value is set through set_elem.
    for (int i = 0; i < m->numMajor; ++i) {
        int b = m->beg[i], kept = 0;
        for (int p = 0; p < m->len[i]; ++p) {
            if (m->ind[b + p] == row) continue;
            m->ind[b + kept] = m->ind[b + p];
            m->val[b + kept] = m->val[b + p];
            ++kept;
        }
        m->numElements -= m->len[i] - kept;
        m->len[i] = kept;
    }
    for (int j = 0; j < n; ++j) {
        // A failure partway through leaves the row's old entries gone and only some of the new
        // ones set.
        int rc = set_elem(m, row, indices[j], values[j]);
        if (rc) return rc;
    }
    return LVQ_OK;
}

LVQ_matrix *LVQ_matrixClone(const LVQ_matrix *src, int *status)
{
    *status = LVQ_OK;
    if (!src) {
        *status = LVQ_MISSING_OBJECT;
        return nullptr;
    }
    LVQ_env *env = src->env;
    LVQ_matrix *m = static_cast<LVQ_matrix *>(LVQ_malloc(env, sizeof(LVQ_matrix), LVQ_ALLOC_ZERO));
    if (!m) {
        *status = LVQ_NO_MEMORY;
        return nullptr;
    }
    *m = *src;
    // The clone takes the shape, capacities and ratios from the source, but always gets arrays of
    // its own.
    m->assigned = 0;
    m->beg = new_ints(env, src->lenCapacity + 1);
    m->len = new_ints(env, src->lenCapacity);
    m->ind = new_ints(env, src->indCapacity);
    m->val = new_dbls(env, src->indCapacity);
    // When a request fails, the clone is returned with *status set and may hold some arrays;
    // LVQ_matrixFree releases it.
    if (!m->beg || !m->len || !m->ind || !m->val) {
        *status = LVQ_NO_MEMORY;
        return m;
    }
    // Full capacities are copied, spare positions included, so the clone's layout matches the
    // source's.
    if (src->beg) std::memcpy(m->beg, src->beg, sizeof(int) * (src->lenCapacity + 1));
    if (src->len) std::memcpy(m->len, src->len, sizeof(int) * src->lenCapacity);
    if (src->ind) std::memcpy(m->ind, src->ind, sizeof(int) * src->indCapacity);
    if (src->val) std::memcpy(m->val, src->val, sizeof(double) * src->indCapacity);
    return m;
}

/* ---- products ---- */

int LVQ_matrixMajorDotX(const LVQ_matrix *m, const double *x, double *y)
{
    if (!m || !y) return LVQ_MISSING_OBJECT;
    for (int i = 0; i < m->numMajor; ++i) {
        double s = 0.0;
        // y[i] is the dot product of major vector i with x, so x must cover numMinor entries and y
        // numMajor.
        for (int p = m->beg[i]; p < m->beg[i] + m->len[i]; ++p) s += m->val[p] * x[m->ind[p]];
        y[i] = s;
    }
    return LVQ_OK;
}

int LVQ_matrixXDotMinor(const LVQ_matrix *m, const double *x, double *y)
{
    if (!m || !y) return LVQ_MISSING_OBJECT;
    for (int i = 0; i < m->numMajor; ++i) {
        // Adds x[i] times major vector i into y; y is added to, not cleared, and vectors whose
        // x[i] is zero are skipped.
        if (x[i] == 0.0) continue;
        for (int p = m->beg[i]; p < m->beg[i] + m->len[i]; ++p) y[m->ind[p]] += x[i] * m->val[p];
    }
    return LVQ_OK;
}

int LVQ_matrixTimes(const LVQ_matrix *m, const double *x, double *y)
{
    if (!m || !y) return LVQ_MISSING_OBJECT;
    // Row-major: each row gives one dot product. Column-major: y is cleared for numMinor rows,
    // then the columns are added into it.
    if (m->majorKind == 1) return LVQ_matrixMajorDotX(m, x, y);
    for (int j = 0; j < m->numMinor; ++j) y[j] = 0.0;
    return LVQ_matrixXDotMinor(m, x, y);
}

int LVQ_matrixTransTimes(const LVQ_matrix *m, const double *x, double *y)
{
    if (!m || !y) return LVQ_MISSING_OBJECT;
    // The roles swap for the transpose product: column-major takes dot products, while row-major
    // clears y and adds the rows into it.
    if (m->majorKind == 0) return LVQ_matrixMajorDotX(m, x, y);
    for (int j = 0; j < m->numMinor; ++j) y[j] = 0.0;
    return LVQ_matrixXDotMinor(m, x, y);
}

/* ---- logicals ---- */

int LVQ_matrixAddLogics(LVQ_matrix *m)
{
    if (!m) return LVQ_MISSING_OBJECT;
    int rc = own_arrays(m);
    if (rc) return rc;
    // Logicals are numMinor unit vectors after the stored ones: vector numMajor + i holds a single
    // 1.0 at minor index i.
    int needLen = m->numMajor + m->numMinor;
    int needInd = m->valCapacity + m->numMinor;
    if (needLen > m->lenCapacity) {
        // When capacity must grow it at least doubles, so repeated calls do not rebuild every
        // time.
        int cap = m->lenCapacity * 2 > needLen ? m->lenCapacity * 2 : needLen;
        int *len = new_ints(m->env, cap);
        int *beg = new_ints(m->env, cap + 1);
        if (!len || !beg) {
            LVQ_free(m->env, len);
            LVQ_free(m->env, beg);
            return LVQ_NO_MEMORY;
        }
        std::memcpy(len, m->len, sizeof(int) * m->lenCapacity);
        std::memcpy(beg, m->beg, sizeof(int) * (m->lenCapacity + 1));
        LVQ_free(m->env, m->len);
        LVQ_free(m->env, m->beg);
        m->len = len;
        m->beg = beg;
        m->lenCapacity = cap;
    }
    if (needInd > m->indCapacity) {
        int cap = m->indCapacity * 2 > needInd ? m->indCapacity * 2 : needInd;
        int *ind = new_ints(m->env, cap);
        double *val = new_dbls(m->env, cap);
        if (!ind || !val) {
            LVQ_free(m->env, ind);
            LVQ_free(m->env, val);
            return LVQ_NO_MEMORY;
        }
        std::memcpy(ind, m->ind, sizeof(int) * m->indCapacity);
        std::memcpy(val, m->val, sizeof(double) * m->indCapacity);
        LVQ_free(m->env, m->ind);
        LVQ_free(m->env, m->val);
        m->ind = ind;
        m->val = val;
        m->indCapacity = cap;
    }
    for (int i = 0; i < m->numMinor; ++i) {
        // The logicals are placed after valCapacity, outside the room the stored vectors can grow
        // into; numMajor and numElements do not change, so the logicals sit past the counted
        // vectors.
        int p = m->valCapacity + i;
        m->beg[m->numMajor + i] = p;
        m->len[m->numMajor + i] = 1;
        m->ind[p] = i;
        m->val[p] = 1.0;
    }
    return LVQ_OK;
}

/* ---- caller-owned arrays ---- */

LVQ_matrix *LVQ_matrixAssign(LVQ_env *env, int majorKind, int numMajor, int numMinor, int numElements, int *beg,
                             int *len, int *ind, double *val, int *status)
{
    if ((majorKind != 0 && majorKind != 1) || numMajor < 0 || numMinor < 0 || numElements < 0 || !beg || !len ||
        (numElements > 0 && (!ind || !val))) {
        *status = 1;
        return nullptr;
    }
    LVQ_matrix *m = new_header(env, majorKind, numMajor, numMinor, numElements, status);
    if (!m) return nullptr;
    // There is no spare major or len slot, so the first added vector expands the matrix and so
    // copies the caller's arrays.
    m->majorCapacity = numMajor;
    m->lenCapacity = numMajor;
    // beg must hold numMajor + 1 entries; element capacity is the larger of the last begin and
    // numElements, so spare positions the caller left are counted.
    int used = beg[numMajor] > numElements ? beg[numMajor] : numElements;
    m->valCapacity = used;
    m->indCapacity = used;
    // Under 1000 vectors the ratio is 1.5 instead of ratio_for's 2.0.
    m->slackRatio = m->growthRatio = numMajor < 1000 ? 1.5 : ratio_for(numMajor);
    m->beg = beg;
    m->len = len;
    m->ind = ind;
    m->val = val;
    // The arrays stay the caller's until own_arrays copies them, and the caller must keep them
    // alive until then.
    m->assigned = 1;
    return m;
}

int LVQ_matrixFreeAssigned(LVQ_matrix **matrix)
{
    if (!matrix || !*matrix) return LVQ_OK;
    LVQ_matrix *m = *matrix;
    // Works only for assigned matrices: the record is freed and the caller's arrays are left
    // alone; a matrix that owns its arrays gets LVQ_INVALID_ARG.
    if (!m->assigned) return LVQ_INVALID_ARG;
    LVQ_free(m->env, m);
    *matrix = nullptr;
    return LVQ_OK;
}

/* ---- transposes ---- */

int LVQ_matrixCountMinorLen(int numMajor, int numMinor, const int *beg, const int *len, const int *ind,
                            int *counts)
{
    for (int j = 0; j < numMinor; ++j) counts[j] = 0;
    for (int i = 0; i < numMajor; ++i) {
        // Without len, each vector's length is taken from consecutive begins, which assumes packed
        // input.
        int n = len ? len[i] : beg[i + 1] - beg[i];
        // counts[j] ends up as the number of entries with minor index j, which is the length of
        // vector j in the other storage order.
        for (int p = beg[i]; p < beg[i] + n; ++p) counts[ind[p]] += 1;
    }
    return LVQ_OK;
}

static LVQ_matrix *transposed(LVQ_env *env, int majorKind, int numMajor, int numMinor, const int *beg,
                              const int *len, const int *ind, const double *val, double slack, double growth,
                              int *status)
{
    *status = LVQ_OK;
    LVQ_matrix *t = static_cast<LVQ_matrix *>(LVQ_malloc(env, sizeof(LVQ_matrix), LVQ_ALLOC_ZERO));
    if (!t) {
        *status = LVQ_NO_MEMORY;
        return nullptr;
    }
    std::memset(t, 0, sizeof *t);
    t->env = env;
    // Flipping the kind while swapping the counts stores the same matrix in the other order: a
    // row-major 3 x 5 matrix becomes a column-major 3 x 5 matrix with 5 major vectors.
    t->majorKind = majorKind == 1 ? 0 : 1;
    t->numMajor = numMinor;
    t->numMinor = numMajor;
    t->slackRatio = slack;
    t->growthRatio = growth;
    // Major room is room_of(numMinor, growth), but at least numMinor + 1.
    int cap = room_of(numMinor, growth);
    if (cap < numMinor + 1) cap = numMinor + 1;
    t->majorCapacity = cap;
    t->lenCapacity = cap + (t->majorKind == 1 ? 0 : t->numMinor);
    t->beg = new_ints(env, t->lenCapacity + 1);
    t->len = new_ints(env, t->lenCapacity);
    if (!t->beg || !t->len) {
        *status = LVQ_NO_MEMORY;
        return t;
    }
    // The whole len capacity is zeroed, because CountMinorLen writes only the first numMinor
    // counts.
    std::memset(t->len, 0, sizeof(int) * t->lenCapacity);
    LVQ_matrixCountMinorLen(numMajor, numMinor, beg, len, ind, t->len);
    int64_t pos = 0;
    t->beg[0] = 0;
    for (int j = 0; j < numMinor; ++j) {
        pos += room_of(t->len[j], slack);
        if (pos >= INT_MAX) {
            *status = LVQ_NO_MEMORY;
            return t;
        }
        t->beg[j + 1] = static_cast<int>(pos);
        t->numElements += t->len[j];
    }
    // Element room is exactly the padded span, with no growth beyond each vector's slack.
    t->valCapacity = t->beg[numMinor];
    t->indCapacity = t->valCapacity + (t->majorKind == 1 ? 0 : t->numMinor);
    t->ind = new_ints(env, t->indCapacity);
    t->val = new_dbls(env, t->indCapacity);
    if (!t->ind || !t->val) {
        *status = LVQ_NO_MEMORY;
        return t;
    }
    // The lengths are reset and reused as fill cursors, so each entry lands at beg[j] plus the
    // number already placed there.
    for (int j = 0; j < numMinor; ++j) t->len[j] = 0;
    for (int i = 0; i < numMajor; ++i) {
        int n = len ? len[i] : beg[i + 1] - beg[i];
        for (int p = beg[i]; p < beg[i] + n; ++p) {
            int j = ind[p];
            int q = t->beg[j] + t->len[j]++;
            // Major vectors are scanned in order, so the indices of each new vector come out
            // ascending.
            t->ind[q] = i;
            t->val[q] = val[p];
        }
    }
    return t;
}

LVQ_matrix *LVQ_matrixCreateTransposed(LVQ_env *env, int majorKind, int numMajor, int numMinor, const int *beg,
                                       const int *len, const int *ind, const double *val, int *status)
{
    // The ratio follows the new major count, which is the input's numMinor.
    double r = ratio_for(numMinor);
    return transposed(env, majorKind, numMajor, numMinor, beg, len, ind, val, r, r, status);
}

LVQ_matrix *LVQ_matrixTranspose(const LVQ_matrix *m, int *status)
{
    if (!m) {
        *status = LVQ_MISSING_OBJECT;
        return nullptr;
    }
    return transposed(m->env, m->majorKind, m->numMajor, m->numMinor, m->beg, m->len, m->ind, m->val,
                      m->slackRatio, m->growthRatio, status);
}

int LVQ_matrixTransposeVectors(LVQ_env *env, int numMajor, int numMinor, const int *beg, const int *len,
                               const int *ind, const double *val, int **outBeg, int **outInd, double **outVal)
{
    // The output arrays come from the pool and belong to the caller, who releases them with
    // LVQ_free.
    int *counts = new_ints(env, numMinor + 1);
    if (!counts) return LVQ_NO_MEMORY;
    LVQ_matrixCountMinorLen(numMajor, numMinor, beg, len, ind, counts);
    int total = 0;
    for (int j = 0; j < numMinor; ++j) total += counts[j];
    int *tb = new_ints(env, numMinor + 1);
    int *ti = new_ints(env, total);
    double *tv = new_dbls(env, total);
    if (!tb || !ti || !tv) {
        LVQ_free(env, counts);
        LVQ_free(env, tb);
        LVQ_free(env, ti);
        LVQ_free(env, tv);
        return LVQ_NO_MEMORY;
    }
    tb[0] = 0;
    for (int j = 0; j < numMinor; ++j) {
        tb[j + 1] = tb[j] + counts[j];
        // The output is packed, with no spare room. counts[j] becomes the fill cursor for vector
        // j: counts 2, 0 and 3 give begins 0, 2, 2 and 5.
        counts[j] = tb[j];
    }
    for (int i = 0; i < numMajor; ++i) {
        int n = len ? len[i] : beg[i + 1] - beg[i];
        for (int p = beg[i]; p < beg[i] + n; ++p) {
            int q = counts[ind[p]]++;
            ti[q] = i;
            tv[q] = val[p];
        }
    }
    LVQ_free(env, counts);
    *outBeg = tb;
    *outInd = ti;
    *outVal = tv;
    return LVQ_OK;
}

/* ---- accessors ---- */

int LVQ_matrixGetLastBegin(const LVQ_matrix *m) { return m && m->numMajor > 0 ? m->beg[m->numMajor] : 0; }
int LVQ_matrixHowMajored(const LVQ_matrix *m) { return m->majorKind; }
// Rows are the major vectors in a row-major matrix and the minor count otherwise.
int LVQ_matrixGetNumRows(const LVQ_matrix *m) { return m->majorKind == 1 ? m->numMajor : m->numMinor; }
int LVQ_matrixGetNumCols(const LVQ_matrix *m) { return m->majorKind == 1 ? m->numMinor : m->numMajor; }
int LVQ_matrixGetNumElements(const LVQ_matrix *m) { return m->numElements; }
// These return the arrays themselves, not copies, and the pointers go stale after any call that
// rebuilds the arrays.
int *LVQ_matrixGetMatBeg(const LVQ_matrix *m) { return m->beg; }
int *LVQ_matrixGetMatLen(const LVQ_matrix *m) { return m->len; }
int *LVQ_matrixGetMatInd(const LVQ_matrix *m) { return m->ind; }
double *LVQ_matrixGetMatVal(const LVQ_matrix *m) { return m->val; }

int LVQ_matrixGetMatBegIth(const LVQ_matrix *m, int i)
{
    // i may equal numMajor here, which reads the last begin; begins are never negative, so a
    // negative result is the error code.
    if (!m || i < 0 || i > m->numMajor) return LVQ_INVALID_ARG;
    return m->beg[i];
}

int LVQ_matrixGetMatLenIth(const LVQ_matrix *m, int i)
{
    if (!m || i < 0 || i >= m->numMajor) return LVQ_INVALID_ARG;
    return m->len[i];
}

int *LVQ_matrixGetMatIndIth(const LVQ_matrix *m, int i, int *length)
{
    // Returns a pointer into the matrix's own arrays at vector i, valid until the next call that
    // rebuilds them.
    if (!m || i < 0 || i >= m->numMajor) return nullptr;
    if (length) *length = m->len[i];
    return m->ind + m->beg[i];
}

double *LVQ_matrixGetMatValIth(const LVQ_matrix *m, int i, int *length)
{
    if (!m || i < 0 || i >= m->numMajor) return nullptr;
    if (length) *length = m->len[i];
    return m->val + m->beg[i];
}

int LVQ_matrixGetVector(const LVQ_matrix *m, int i, int *length, int **indices, double **values)
{
    // On a bad index the outputs are cleared before the error is returned, so callers can read
    // them either way.
    if (!m || i < 0 || i >= m->numMajor) {
        *length = 0;
        *indices = nullptr;
        *values = nullptr;
        return LVQ_INVALID_ARG;
    }
    *length = m->len[i];
    *indices = m->ind + m->beg[i];
    *values = m->val + m->beg[i];
    return LVQ_OK;
}
