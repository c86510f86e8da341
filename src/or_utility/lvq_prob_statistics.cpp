/*
 * Turns row senses into lower and upper bounds and fills an LVQ_probStatistics record for a
 * column-major problem. LVQ_getProbStatistics first converts every row to [lo, up] with the sense
 * helpers. In separate passes it then measures objective magnitudes, walks the columns once for
 * nonzero magnitudes, column lengths and per-row entry counts, classifies columns by type and
 * bounds, and classifies rows by their bounds while gathering right-hand-side magnitudes. Scratch
 * memory comes from the env pool and is released at the single exit label.
 */
#include "lvq_prob_statistics.h"

#include <cmath>
#include <cstring>

int LVQ_senseToBoundNoRange(char sense, double *lower, double *upper, double rhs)
{
    switch (sense) {
    case 'E': case 'e': *lower = rhs; *upper = rhs; break;
    case 'L': case 'l': *lower = -LVQ_INFINITY; *upper = rhs; break;
    case 'G': case 'g': *lower = rhs; *upper = LVQ_INFINITY; break;
    case 'N': case 'n': *lower = -LVQ_INFINITY; *upper = LVQ_INFINITY; break;
    default: break;
    }
    return 0;
}

int LVQ_senseToBound(char sense, double *lower, double *upper, double rhs, double range)
{
    // The range is taken from rhs downwards: rhs 10 and range 4 give [6, 10].
    if (sense == 'R' || sense == 'r') {
        *lower = rhs - range;
        *upper = rhs;
        return 0;
    }
    return LVQ_senseToBoundNoRange(sense, lower, upper, rhs);
}

namespace {

/* A running largest, smallest and sum over a set of magnitudes. */
struct magnitudes {
    // Starting at the opposite infinities lets the first added value set both ends.
    double largest = -LVQ_INFINITY;
    double smallest = LVQ_INFINITY;
    double sum = 0.0;
    // count is kept by the callers, not by add, because a ranged row adds two magnitudes yet
    // counts as one row.
    int count = 0;

    void add(double v)
    {
        if (v > largest) largest = v;
        if (v < smallest) smallest = v;
        sum += v;
    }
    /* Nothing counted gives 0.0 for all three. */
    void write(double *max, double *min, double *avg, int divisor) const
    {
        bool any = divisor > 0;
        *max = any ? largest : 0.0;
        *min = any ? smallest : 0.0;
        *avg = any ? sum / divisor : 0.0;
    }
};

template <typename T>
T *scratch(LVQ_env *env, int n)
{
    uint64_t size = n > 0 ? static_cast<uint64_t>(n) * sizeof(T) : 0;
    T *p = static_cast<T *>(LVQ_malloc(env, size, LVQ_ALLOC_ZERO));
    if (p && size) std::memset(p, 0, size);
    return p;
}

}  // namespace

int LVQ_getProbStatistics(LVQ_env *env, int ncols, int nrows, const void *unused, const double *obj,
                          const double *colLower, const double *colUpper, const double *rhs, const double *range,
                          const char *senses, const int *colStarts, const int *colLengths, const int *rowIndices,
                          const double *values, const char *colTypes, LVQ_probStatistics *stats)
{
    (void)unused;
    // Zeroed, so a row whose sense letter the converters ignore keeps [0, 0] and is later counted
    // as an equality row without a right-hand side.
    double *lo = scratch<double>(env, nrows);
    double *up = scratch<double>(env, nrows);
    if (!lo || !up) {
        LVQ_free(env, lo);
        LVQ_free(env, up);
        return LVQ_NO_MEMORY;
    }
    for (int i = 0; i < nrows; ++i) {
        // With no range array, R rows are not converted and keep [0, 0].
        if (range) LVQ_senseToBound(senses[i], &lo[i], &up[i], rhs[i], range[i]);
        else LVQ_senseToBoundNoRange(senses[i], &lo[i], &up[i], rhs[i]);
    }
    int result = LVQ_OK;
    int *rowCount = nullptr, *colLen = nullptr;
    // The bounds scratch is already allocated, so a missing record still leaves through done to
    // free it.
    if (!stats) {
        result = LVQ_MISSING_OBJECT;
        goto done;
    }
    {
        // density survives the clear and is recomputed only when there is at least one column and
        // one row. With an empty problem the caller's value stays, and numCols and numRows stay 0.
        double density = stats->density;
        std::memset(stats, 0, sizeof *stats);
        stats->density = density;
    }
    if (ncols < 1) goto done;
    {
        magnitudes objective;
        for (int j = 0; j < ncols; ++j) {
            // Zero coefficients are skipped, so the minimum is the smallest nonzero magnitude and
            // the average runs over nonzeros only.
            if (obj[j] == 0.0) continue;
            objective.add(std::fabs(obj[j]));
            ++objective.count;
        }
        stats->numObjNonzeros = objective.count;
        objective.write(&stats->maxObjMag, &stats->minObjMag, &stats->avgObjMag, objective.count);
    }
    if (nrows < 1) goto done;
    rowCount = scratch<int>(env, nrows);
    colLen = scratch<int>(env, ncols);
    if (!rowCount || !colLen) {
        result = LVQ_NO_MEMORY;
        goto done;
    }
    // Lengths come from colLengths when given, else from consecutive starts, which then needs
    // ncols + 1 entries.
    for (int j = 0; j < ncols; ++j) colLen[j] = colLengths ? colLengths[j] : colStarts[j + 1] - colStarts[j];
    {
        magnitudes matrix;
        int longest = 0, shortest = 0;
        double sumLen = 0.0;
        for (int j = 0; j < ncols; ++j) {
            for (int p = colStarts[j]; p < colStarts[j] + colLen[j]; ++p) {
                // Every stored entry counts toward its row's length, zero values included, while
                // numNonzeros and the matrix magnitudes skip zeros.
                rowCount[rowIndices[p]] += 1;
                if (values[p] == 0.0) continue;
                ++matrix.count;
                matrix.add(std::fabs(values[p]));
            }
            // The j == 0 test seeds both extremes with the first column's length, so an empty
            // column gives a shortest length of 0.
            if (j == 0 || colLen[j] > longest) longest = colLen[j];
            if (j == 0 || colLen[j] < shortest) shortest = colLen[j];
            sumLen += colLen[j];
        }
        stats->numNonzeros = matrix.count;
        matrix.write(&stats->maxMatrixMag, &stats->minMatrixMag, &stats->avgMatrixMag, matrix.count);
        double cells = static_cast<double>(ncols) * static_cast<double>(nrows);
        // For example, 6 nonzeros in a 3 by 4 matrix give density 0.5.
        stats->density = cells == 0.0 ? 0.0 : matrix.count / cells;
        stats->longestCol = longest;
        stats->shortestCol = shortest;
        stats->avgColLen = sumLen / ncols;

        int rl = 0, rs = 0;
        double rowSum = 0.0;
        for (int i = 0; i < nrows; ++i) {
            if (i == 0 || rowCount[i] > rl) rl = rowCount[i];
            if (i == 0 || rowCount[i] < rs) rs = rowCount[i];
            rowSum += rowCount[i];
        }
        stats->longestRow = rl;
        stats->shortestRow = rs;
        stats->avgRowLen = rowSum / nrows;
    }
    for (int j = 0; j < ncols; ++j) {
        char t = colTypes[j];
        double lb = colLower[j], ub = colUpper[j];
        if (t == 'B') {
            ++stats->numBinary;
        } else if (t == 'I') {
            ++stats->numInteger;
        } else if (t && std::strchr("CXDNFO", t)) {
            if (lb > -1e20 && ub < 1e20) {
                if (lb == ub) ++stats->numFixed;
                else ++stats->numBounded;
            } else if (lb == 0.0 && ub > 1e20) {
                ++stats->numNonnegative;
            } else if (lb < -1e20 && ub > 1e20) {
                ++stats->numFree;
            } else {
                ++stats->numHalfBounded;
            }
        }
    }
    {
        magnitudes rhsMag;
        for (int i = 0; i < nrows; ++i) {
            double l = lo[i], u = up[i];
            bool supplied = false;
            // The tests run in this order, so a row with both bounds at or beyond the 1e20 limits
            // falls through to free, and an equal finite pair is an equality row.
            if (l <= -1e20 && u < 1e20) {
                ++stats->numLessEqual;
                if (u != 0.0) rhsMag.add(std::fabs(u)), supplied = true;
            } else if (l > -1e20 && u >= 1e20) {
                ++stats->numGreaterEqual;
                if (l != 0.0) rhsMag.add(std::fabs(l)), supplied = true;
            } else if (l == u) {
                ++stats->numEquality;
                if (u != 0.0) rhsMag.add(std::fabs(u)), supplied = true;
            } else if (l > -1e20 && u < 1e20) {
                // Both bound magnitudes enter max, min and sum, while the row adds one to the
                // count.
                ++stats->numRanged;
                if (u != 0.0 || l != 0.0) {
                    rhsMag.add(std::fabs(u));
                    rhsMag.add(std::fabs(l));
                    supplied = true;
                }
            } else {
                ++stats->numFreeRows;
            }
            if (supplied) ++rhsMag.count;
        }
        stats->numRowsWithRhs = rhsMag.count;
        rhsMag.write(&stats->maxRhsMag, &stats->minRhsMag, &stats->avgRhsMag, rhsMag.count);
    }
    // Sizes are written only on the full path; early exits leave them 0.
    stats->numCols = ncols;
    stats->numRows = nrows;
done:
    LVQ_free(env, rowCount);
    LVQ_free(env, colLen);
    LVQ_free(env, lo);
    LVQ_free(env, up);
    return result;
}
