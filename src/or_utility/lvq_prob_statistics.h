/*
 * Row bounds from a sense letter and right-hand side, and a statistics
 * record of a whole problem in column-major sparse form (size, nonzeros,
 * column and row lengths, magnitudes, column and row kinds).
 */
#ifndef ZDL_LVQ_PROB_STATISTICS_H
#define ZDL_LVQ_PROB_STATISTICS_H

#include "lvq_env.h"

/* Infinity of the bound converters: the largest finite double. */
#define LVQ_INFINITY 1.7976931348623157e308

struct LVQ_probStatistics {
    int numCols;
    int numRows;
    int numNonzeros;
    int longestCol;
    int shortestCol;
    double avgColLen;
    int longestRow;
    int shortestRow;
    double avgRowLen;
    double maxMatrixMag;
    double minMatrixMag;
    double avgMatrixMag;
    double maxObjMag;
    double minObjMag;
    double avgObjMag;
    double maxRhsMag;
    double minRhsMag;
    double avgRhsMag;
    double density;
    int numObjNonzeros;
    int numBinary;
    int numInteger;
    int numNonnegative;
    int numBounded;
    int numFixed;
    int numFree;
    int numHalfBounded;
    int numRowsWithRhs;
    int numLessEqual;
    int numGreaterEqual;
    int numEquality;
    int numRanged;
    int numFreeRows;
};

/* E, L, G, N (either case) into [lower, upper]; other letters write nothing. Returns 0. */
int LVQ_senseToBoundNoRange(char sense, double *lower, double *upper, double rhs);
/* As above, and R: [rhs - range, rhs]. */
int LVQ_senseToBound(char sense, double *lower, double *upper, double rhs, double range);

/* Fills stats; 0, LVQ_NO_MEMORY, or LVQ_MISSING_OBJECT without a record. `unused` is not read. */
int LVQ_getProbStatistics(LVQ_env *env, int ncols, int nrows, const void *unused, const double *obj,
                          const double *colLower, const double *colUpper, const double *rhs, const double *range,
                          const char *senses, const int *colStarts, const int *colLengths, const int *rowIndices,
                          const double *values, const char *colTypes, LVQ_probStatistics *stats);

#endif
