/*
 * The library's sparse matrix: major vectors (rows of a row-major matrix,
 * columns of a column-major one), each a run of (minor index, value) pairs in
 * two shared element arrays, with spare room after each run so that vectors
 * grow without moving their neighbours. LVQ_matrixRemoveBuf packs it for a
 * solver that wants row starts, lengths, indices and values.
 *
 * Functions return LVQ_OK or a status of lvq_env.h unless said otherwise.
 */
#ifndef ZDL_LVQ_MATRIX_H
#define ZDL_LVQ_MATRIX_H

#include "lvq_env.h"

struct LVQ_matrix {
    int majorKind;      /* 1 row-major, 0 column-major */
    int numMajor;
    int numMinor;       /* one more than the largest minor index added */
    int numElements;
    int majorCapacity;  /* major vectors the begin and length arrays take */
    int lenCapacity;    /* entries of len (beg has one more): majorCapacity, + numMinor column-major */
    int valCapacity;    /* element positions for the major vectors */
    int indCapacity;    /* entries of ind and val: valCapacity, + numMinor column-major */
    double growthRatio;
    double slackRatio;
    int *beg;           /* beg[numMajor] is the first free position */
    int *len;
    int *ind;
    double *val;
    LVQ_env *env;
    int assigned;       /* the arrays belong to the caller (LVQ_matrixAssign) */
};

/* ---- what the pack-fit model uses ---- */
LVQ_matrix *LVQ_matrixCreate(LVQ_env *env, int majorKind, int numMajor, int numMinor, int numElements,
                             const int *inBeg, const int *inLen, const int *inInd, const double *inVal,
                             int *status);
int LVQ_matrixReserve(LVQ_matrix *matrix, int newMajor, int elements);
int LVQ_matrixAddRow(LVQ_matrix *matrix, int count, const int *indices, const double *values);
int LVQ_matrixRemoveBuf(LVQ_matrix *matrix);
int LVQ_matrixGetNumElements(const LVQ_matrix *matrix);
int *LVQ_matrixGetMatBeg(const LVQ_matrix *matrix);
int *LVQ_matrixGetMatLen(const LVQ_matrix *matrix);
int *LVQ_matrixGetMatInd(const LVQ_matrix *matrix);
double *LVQ_matrixGetMatVal(const LVQ_matrix *matrix);
int LVQ_matrixFree(LVQ_matrix **matrix);

/* ---- the rest of the library ---- */
int LVQ_matrixLenAddBuffer(int n, double ratio);
int LVQ_matrixGetLastBegin(const LVQ_matrix *matrix);
int LVQ_matrixFreeArrays(LVQ_matrix *matrix);
int LVQ_matrixClear(LVQ_matrix *matrix);
int LVQ_matrixReset(LVQ_matrix *matrix);
int LVQ_matrixHowMajored(const LVQ_matrix *matrix);
int LVQ_matrixGetNumRows(const LVQ_matrix *matrix);
int LVQ_matrixGetNumCols(const LVQ_matrix *matrix);
int LVQ_matrixGetMatBegIth(const LVQ_matrix *matrix, int i);
int LVQ_matrixGetMatLenIth(const LVQ_matrix *matrix, int i);
int *LVQ_matrixGetMatIndIth(const LVQ_matrix *matrix, int i, int *length);
double *LVQ_matrixGetMatValIth(const LVQ_matrix *matrix, int i, int *length);
int LVQ_matrixGetVector(const LVQ_matrix *matrix, int i, int *length, int **indices, double **values);

int LVQ_matrixAddMajorVec(LVQ_matrix *matrix, int k, const int *indices, const double *values);
int LVQ_matrixAddMinorVec(LVQ_matrix *matrix, int k, const int *majorIdx, const double *values);
int LVQ_matrixExpandMajor(LVQ_matrix *matrix, int k, const int *newLens);
int LVQ_matrixExpandMinor(LVQ_matrix *matrix, const int *extra);
int LVQ_matrixAddRows(LVQ_matrix *matrix, int n, const int *starts, const int *indices, const double *values);
int LVQ_matrixAddCol(LVQ_matrix *matrix, int count, const int *indices, const double *values);
int LVQ_matrixAddCols(LVQ_matrix *matrix, int n, const int *starts, const int *indices, const double *values);
int LVQ_matrixAddMajorVecs(LVQ_matrix *matrix, int n, const int *starts, const int *indices, const double *values);
int LVQ_matrixAddMinorVecs(LVQ_matrix *matrix, int n, const int *starts, const int *majorIdx,
                           const double *values);
int LVQ_matrixSetDimensions(LVQ_matrix *matrix, int rows, int cols);
int LVQ_matrixDelRows(LVQ_matrix *matrix, int n, const int *list);
int LVQ_matrixDelCols(LVQ_matrix *matrix, int n, const int *list);
int LVQ_matrixDelMajorVecs(LVQ_matrix *matrix, int n, const int *list);
int LVQ_matrixDelMinorVecs(LVQ_matrix *matrix, int n, const int *list);
int LVQ_matrixSetElemVal(LVQ_matrix *matrix, int row, int col, double x);
int LVQ_matrixSetElemValNoCompress(LVQ_matrix *matrix, int row, int col, double x);
int LVQ_matrixSwapRow(LVQ_matrix *matrix, int row, const double *values, const int *indices, int n);
LVQ_matrix *LVQ_matrixClone(const LVQ_matrix *matrix, int *status);
int LVQ_matrixCompress(LVQ_matrix *matrix);
int LVQ_matrixRemoveSmallElem(LVQ_matrix *matrix, double threshold);
int LVQ_matrixTimes(const LVQ_matrix *matrix, const double *x, double *y);
int LVQ_matrixTransTimes(const LVQ_matrix *matrix, const double *x, double *y);
int LVQ_matrixMajorDotX(const LVQ_matrix *matrix, const double *x, double *y);
int LVQ_matrixXDotMinor(const LVQ_matrix *matrix, const double *x, double *y);
int LVQ_matrixAddLogics(LVQ_matrix *matrix);
LVQ_matrix *LVQ_matrixAssign(LVQ_env *env, int majorKind, int numMajor, int numMinor, int numElements, int *beg,
                             int *len, int *ind, double *val, int *status);
int LVQ_matrixFreeAssigned(LVQ_matrix **matrix);
/* The transpose as a new matrix of the opposite kind. */
LVQ_matrix *LVQ_matrixTranspose(const LVQ_matrix *matrix, int *status);
LVQ_matrix *LVQ_matrixCreateTransposed(LVQ_env *env, int majorKind, int numMajor, int numMinor, const int *beg,
                                       const int *len, const int *ind, const double *val, int *status);
/* counts[j] = number of elements with minor index j (counts has numMinor entries). */
int LVQ_matrixCountMinorLen(int numMajor, int numMinor, const int *beg, const int *len, const int *ind,
                            int *counts);
/* Packed vectors (numMajor + 1 starts) into their transpose, in new arrays from the pool. */
int LVQ_matrixTransposeVectors(LVQ_env *env, int numMajor, int numMinor, const int *beg, const int *len,
                               const int *ind, const double *val, int **outBeg, int **outInd, double **outVal);

#endif
