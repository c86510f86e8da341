/*
 * Writers of a model or a solution in the fixed MPS layout, through a host
 * file object. The matrix is column-major here. fileSpec1 and fileSpec2 go to
 * the host's file service unchanged (our host: the path, and nothing).
 *
 * Results: 0 the file is complete; 1 the file object cannot be created or a
 * line cannot be formatted or written; 2 a count above 99999998, or names to
 * make without a pool or without memory.
 */
#ifndef ZDL_LVQ_MPS_H
#define ZDL_LVQ_MPS_H

#include "lvq_env.h"

/* Longest count the writers take. */
#define MPS_MAX_COUNT 99999998

/*
 * table[0 .. start-1] = given[0 .. start-1]; table[start + i] = slot i of
 * buffer (9 bytes each, zeroed by the caller): the prefix, then i + 1 right
 * aligned with leading zeros in the rest of 8 places.
 */
void writeMpsCreateNames(int start, int n, const char *prefix, int prefixLength, const char **table,
                         char *buffer, const char *const *given);

int writeMps(const void *fileSpec1, const void *fileSpec2, int nrows, int nranged, int ncols, const double *values,
             const int *rowIndices, const int *colStarts, const int *colLengths, const double *obj,
             const double *rhs, const double *range, const double *colLower, const double *colUpper,
             const char *rowTypes, const char *colTypes, const char *const *rowNames, const char *const *colNames,
             int numRowNames, LVQ_env *pool, const char *prefix, int prefixLength);

/* The same list; column types are ignored and every row's RHS is its rhs. */
int writeMpsLp(const void *fileSpec1, const void *fileSpec2, int nrows, int nranged, int ncols,
               const double *values, const int *rowIndices, const int *colStarts, const int *colLengths,
               const double *obj, const double *rhs, const double *range, const double *colLower,
               const double *colUpper, const char *rowTypes, const char *colTypes, const char *const *rowNames,
               const char *const *colNames, int numRowNames, LVQ_env *pool, const char *prefix,
               int prefixLength);

/* One line "name value" per column. */
int writeMpsInputSol(const void *fileSpec1, const void *fileSpec2, int ncols, const double *x,
                     const char *const *colNames, LVQ_env *pool);

#endif
