/*
 * Numeric and string helpers over plain arrays and packed sparse vectors, where a sparse vector is
 * a count with parallel index and value arrays. The sparse dot products scatter the longer vector
 * into a dense buffer by index and then gather the shorter one, using either memory taken from the
 * environment or a caller's work array. A shared near-integer test, tolerant by (|r| + 1) * 1e-8,
 * drives the safe floor and the search for a power-of-ten multiplier that turns a row and its
 * right-hand side into integers. The string builders copy without bounds into destinations sized
 * by the caller.
 */
#include "lvq_vector.h"

#include <climits>
#include <cmath>
#include <cstring>

void LVQ_IotaN(int *a, int n, int start)
{
    for (int i = 0; i < n; ++i) a[i] = start + i;
}

void LVQ_FillNDbl(double *a, int n, double v)
{
    for (int i = 0; i < n; ++i) a[i] = v;
}

void LVQ_FillNInt(int *a, int n, int v)
{
    for (int i = 0; i < n; ++i) a[i] = v;
}

void LVQ_FillNChar(char *a, int n, char v)
{
    for (int i = 0; i < n; ++i) a[i] = v;
}

void LVQ_NegateDblArr(int n, double *a)
{
    /* By the sign bit, so that 0.0 and -0.0 trade places too. */
    for (int i = 0; i < n; ++i) a[i] = std::copysign(a[i], std::signbit(a[i]) ? 1.0 : -1.0);
}

void LVQ_addConstantTimesPackedToDense(int n, const int *index, const double *value, double *dense, double alpha)
{
    // Repeated indices each add their share, so one dense position can take several updates.
    for (int k = 0; k < n; ++k) dense[index[k]] += value[k] * alpha;
}

double LVQ_DotProductDD(int n, const double *a, const double *b)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

double LVQ_DotProductSS(LVQ_env *env, int nu, int nv, const int *indU, const int *indV, const double *valU,
                        const double *valV, int *status)
{
    *status = LVQ_OK;
    /* The longer vector is scattered; a tie scatters v. */
    bool scatterU = nu > nv;
    int ns = scatterU ? nu : nv, no = scatterU ? nv : nu;
    const int *is = scatterU ? indU : indV, *io = scatterU ? indV : indU;
    const double *vs = scatterU ? valU : valV, *vo = scatterU ? valV : valU;
    int m = 0;
    // m is the largest index of the scattered vector, starting from 0, so the buffer covers
    // positions 0..m.
    for (int k = 0; k < ns; ++k)
        if (is[k] > m) m = is[k];
    double *dense = static_cast<double *>(LVQ_malloc(env, (static_cast<uint64_t>(m) + 1) * sizeof(double), LVQ_ALLOC_ZERO));
    if (!dense) {
        *status = LVQ_NO_MEMORY;
        // -1.0 can also be a true product, so callers must read status to tell the two apart.
        return -1.0;
    }
    std::memset(dense, 0, (static_cast<size_t>(m) + 1) * sizeof(double));
    // If an index repeats in the scattered vector, the last value wins.
    for (int k = 0; k < ns; ++k) dense[is[k]] = vs[k];
    double s = 0.0;
    // Positions past m are absent from the scattered vector and are skipped, not read. With u =
    // {(2, 3.0)} and v = {(0, 1.0), (2, 2.0)}, v is scattered to [1, 0, 2] and the sum is 3.0 *
    // 2.0 = 6.
    for (int k = 0; k < no; ++k)
        if (io[k] <= m) s += vo[k] * dense[io[k]];
    LVQ_free(env, dense);
    return s;
}

double LVQ_DotProductSSD(int nu, int nv, const int *indU, const int *indV, const double *valU, const double *valV,
                         double *work)
{
    /* Here the longer vector is scattered too, but a tie scatters u. */
    bool scatterV = nu < nv;
    int ns = scatterV ? nv : nu, no = scatterV ? nu : nv;
    const int *is = scatterV ? indV : indU, *io = scatterV ? indU : indV;
    const double *vs = scatterV ? valV : valU, *vo = scatterV ? valU : valV;
    // Zeroing the gathered positions first keeps stale values in work out of the sum; work must
    // cover every index of both vectors and is left holding the scattered values.
    for (int k = 0; k < no; ++k) work[io[k]] = 0.0;
    for (int k = 0; k < ns; ++k) work[is[k]] = vs[k];
    double s = 0.0;
    for (int k = 0; k < no; ++k) s += vo[k] * work[io[k]];
    return s;
}

double LVQ_DotProductSSdeltaD(int nu, int nv, const int *indU, const int *indV, const double *valU,
                              const double *valV, int delta, double *work)
{
    // delta scales the scattered values here but the final sum on the other branch; both give
    // delta times the plain product, and a tie takes the second branch.
    if (nu < nv) {
        for (int k = 0; k < nu; ++k) work[indU[k]] = 0.0;
        for (int k = 0; k < nv; ++k) work[indV[k]] = valV[k] * delta;
        double s = 0.0;
        for (int k = 0; k < nu; ++k) s += valU[k] * work[indU[k]];
        return s;
    }
    for (int k = 0; k < nv; ++k) work[indV[k]] = 0.0;
    for (int k = 0; k < nu; ++k) work[indU[k]] = valU[k];
    double s = 0.0;
    for (int k = 0; k < nv; ++k) s += valV[k] * work[indV[k]];
    return s * delta;
}

double LVQ_Norm2_Sq(int n, const double *x)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i] * x[i];
    return s;
}

double LVQ_Norm2(int n, const double *x) { return n <= 0 ? 0.0 : std::sqrt(LVQ_Norm2_Sq(n, x)); }

double LVQ_Norm2delta_Sq(int n, int delta, const double *x)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = delta * x[i];
        s += d * d;
    }
    return s;
}

double LVQ_Norm2delta(int n, int delta, const double *x) { return n <= 0 ? 0.0 : std::sqrt(LVQ_Norm2delta_Sq(n, delta, x)); }

/* v counts as integral when it lies within (|r| + 1) * 1e-8 of its nearest integer r. */
static bool near_integral(double v)
{
    // With v = 28.999999999999996 (0.29 * 100), r is 29, the bound is 30 * 1e-8 and the gap about
    // 4e-15, so v counts as 29.
    double r = std::floor(v + 0.5);
    return (std::fabs(r) + 1.0) * 1e-8 > std::fabs(r - v);
}

// The fraction lies in [0, 1), also for negatives: -2.25 gives -2.25 - (-3) = 0.75.
static double fraction_of(double v) { return near_integral(v) ? 0.0 : v - std::floor(v); }

// A near-integral x is returned as it is, not rounded, so 2.9999999999 stays instead of flooring
// to 2.
double LVQ_FLOOR_SAFE(double x) { return near_integral(x) ? x : std::floor(x); }

/* The integer a near-integral product stands for (it may lie just below it, as 0.29 * 100). */
static bool to_int(double v, int *out)
{
    double r = std::floor(v + 0.5);
    // Written as a negated range test so that NaN, for which every comparison is false, is
    // rejected too.
    if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX))) return false;
    *out = static_cast<int>(r);
    return true;
}

int LVQ_ScaleToInt(LVQ_env *env, int n, const double *x, double rhs, int largestMultiplier, int *xInt,
                   int *rhsInt, int *status)
{
    *status = LVQ_OK;
    // One slot more than n, since the right-hand side's fraction is collected with the n
    // coefficients.
    double *fr = static_cast<double *>(LVQ_malloc(env, (static_cast<uint64_t>(n > 0 ? n : 0) + 1) * sizeof(double), 0));
    if (!fr) {
        *status = LVQ_NO_MEMORY;
        return -1;
    }
    int nf = 0;
    for (int i = 0; i <= n; ++i) {
        double f = fraction_of(i < n ? x[i] : rhs);
        if (std::fabs(f) >= 1e-8) fr[nf++] = f;
    }
    /* m grows in a double: a multiplier past the int range would overflow before it is compared. */
    double m = 1.0;
    bool failed = false;
    // m only grows, so each fraction is tried from the multiplier earlier ones already needed.
    // With x = {0.5, 0.25} and rhs = 1, 0.5 needs m = 10, then 0.25 * 10 = 2.5 needs m = 100,
    // giving xInt = {50, 25}, rhsInt = 100 and a return of 100.
    for (int k = 0; k < nf && !failed; ++k) {
        double f = fr[k] * m;
        while (std::fabs(fraction_of(f)) >= 1e-8) {
            m *= 10.0;
            if (m > largestMultiplier) {
                failed = true;
                break;
            }
            f *= 10.0;
        }
    }
    // The scratch array is given back before any of the failure returns below, all of which leave
    // status at LVQ_OK.
    LVQ_free(env, fr);
    if (failed) return -1;
    if (rhs * m > 1e8) return -1;
    int r = 0;
    if (!to_int(rhs * m, &r)) return -1;
    // Every coefficient is checked before any is written, so a failure leaves xInt as it was.
    for (int i = 0; i < n; ++i) {
        int v = 0;
        if (!to_int(x[i] * m, &v)) return -1;
    }
    *rhsInt = r;
    for (int i = 0; i < n; ++i) to_int(x[i] * m, &xInt[i]);
    return static_cast<int>(m);
}

void LVQ_collectNonzeros(int *count, int *index, double *x, int n)
{
    *count = 0;
    for (int i = 0; i < n; ++i) {
        // Entries within 1e-14 of zero are set to exactly 0 in place; index receives the others in
        // ascending order.
        if (x[i] > 1e-14 || x[i] < -1e-14) index[(*count)++] = i;
        else x[i] = 0.0;
    }
}

int LVQ_FindMinInt(const int *a, int n, int *position)
{
    // a[0] is read unconditionally, so n must be at least 1; the strict comparison keeps the first
    // position among equal minima.
    int best = a[0];
    *position = 0;
    for (int i = 1; i < n; ++i) {
        if (a[i] < best) {
            best = a[i];
            *position = i;
        }
    }
    return best;
}

int LVQ_IntDblToArrays(const LVQ_IntDblArr *pairs, int *keys, double *values)
{
    int d = 0;
    for (int i = 0; i < pairs->count; ++i) {
        int key = pairs->items[i].key;
        int p = 0;
        while (p < d && keys[p] != key) ++p;
        if (p < d) {
            values[p] += pairs->items[i].value;
        } else {
            keys[d] = key;
            values[d] = pairs->items[i].value;
            ++d;
        }
    }
    int kept = 0;
    for (int p = 0; p < d; ++p) {
        // Compaction keeps first-seen order; keys 3: +1.0 and 3: -1.0 sum to 0 and are dropped.
        if (std::fabs(values[p]) >= 1e-15) {
            keys[kept] = keys[p];
            values[kept] = values[p];
            ++kept;
        }
    }
    return kept;
}

char *LVQ_strcpy(char *destination, const char *source)
{
    char *d = destination;
    // The terminator is copied before the test ends the loop.
    while ((*d++ = *source++) != 0) {
    }
    return destination;
}

char *LVQ_strcat(char *destination, const char *source)
{
    char *d = destination;
    while (*d) ++d;
    LVQ_strcpy(d, source);
    return destination;
}

char *LVQ_strcat_trim(char *destination, const char *source)
{
    char *d = destination;
    while (*d) ++d;
    for (; *source; ++source)
        if (*source != ' ') *d++ = *source;
    *d = 0;
    return destination;
}
