/*
 * Whole counts (inners, outers, units) in the int the model keeps them in,
 * added and multiplied without leaving its range.
 *
 * The readers hold a number beyond the 32-bit range at its ends, and a
 * planner writes such numbers to mean "no limit": a maximum of 9e999 outers
 * reaches the model as 2147483647. A count times the inners of an outer, or
 * a quantity plus a move, may then pass the range. These give the exact
 * result whenever it fits, and the end of the range it passed otherwise,
 * where plain int arithmetic would be undefined; a count held at the end
 * still compares as "more than any real quantity".
 */
#ifndef ZDL_SATURATING_H
#define ZDL_SATURATING_H

#include <climits>
#include <cstdint>

/* v held inside the range of int. */
static inline int sat_int(int64_t v)
{
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

static inline int sat_add(int a, int b) { return sat_int(static_cast<int64_t>(a) + b); }

static inline int sat_sub(int a, int b) { return sat_int(static_cast<int64_t>(a) - b); }

static inline int sat_mul(int a, int b) { return sat_int(static_cast<int64_t>(a) * b); }

#endif
