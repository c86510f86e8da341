/*
 * Small numeric and string kernels: fills, index sequences, negation, dense
 * and packed sparse dot products, norms, a tolerant floor, scaling a row to
 * integers, nonzero collection and the name builders of the MILP models.
 *
 * Nothing here checks its arguments: counts, indices and destination room
 * are the caller's to keep. Only LVQ_DotProductSS and LVQ_ScaleToInt take
 * scratch memory, from the environment, and give it back before returning.
 */
#ifndef ZDL_LVQ_VECTOR_H
#define ZDL_LVQ_VECTOR_H

#include "lvq_arrays.h"

void LVQ_IotaN(int *a, int n, int start);
void LVQ_FillNDbl(double *a, int n, double v);
void LVQ_FillNInt(int *a, int n, int v);
void LVQ_FillNChar(char *a, int n, char v);
void LVQ_NegateDblArr(int n, double *a);
void LVQ_addConstantTimesPackedToDense(int n, const int *index, const double *value, double *dense, double alpha);

double LVQ_DotProductDD(int n, const double *a, const double *b);
double LVQ_DotProductSS(LVQ_env *env, int nu, int nv, const int *indU, const int *indV, const double *valU,
                        const double *valV, int *status);
double LVQ_DotProductSSD(int nu, int nv, const int *indU, const int *indV, const double *valU, const double *valV,
                         double *work);
double LVQ_DotProductSSdeltaD(int nu, int nv, const int *indU, const int *indV, const double *valU,
                              const double *valV, int delta, double *work);
double LVQ_Norm2(int n, const double *x);
double LVQ_Norm2_Sq(int n, const double *x);
double LVQ_Norm2delta(int n, int delta, const double *x);
double LVQ_Norm2delta_Sq(int n, int delta, const double *x);

/* x itself when it is integral within (|r| + 1) * 1e-8 of its nearest integer r, else floor(x). */
double LVQ_FLOOR_SAFE(double x);

/*
 * The smallest power of ten m <= largestMultiplier that makes every x[i] * m
 * and rhs * m integral; writes the scaled row and returns m. -1 when none
 * does, when rhs * m exceeds 1e8 or a scaled value does not fit an int
 * (status 0; outputs untouched), or with status LVQ_NO_MEMORY.
 */
int LVQ_ScaleToInt(LVQ_env *env, int n, const double *x, double rhs, int largestMultiplier, int *xInt,
                   int *rhsInt, int *status);

void LVQ_collectNonzeros(int *count, int *index, double *x, int n);
int LVQ_FindMinInt(const int *a, int n, int *position);
/* Sums the values of equal keys in first-seen order, drops sums below 1e-15; returns the count kept. */
int LVQ_IntDblToArrays(const LVQ_IntDblArr *pairs, int *keys, double *values);

/* Unbounded copies: the destination must hold the result and its NUL. */
char *LVQ_strcpy(char *destination, const char *source);
char *LVQ_strcat(char *destination, const char *source);
/* As LVQ_strcat, leaving out every blank (0x20) of the source. */
char *LVQ_strcat_trim(char *destination, const char *source);

#endif
