/*
 * The library's sorts. Results on equal keys are part of the behaviour (none
 * of these sorts is stable, and the plans built on them depend on the exact
 * order the exchanges leave), so callers use these and nothing else.
 *
 * QSort family: recursive quicksort of the inclusive range [lo, hi] of one
 * array by one field; hi < lo changes nothing.
 * quickSort family: iterative three-way quicksort of n positions of parallel
 * arrays (a key array and payloads moved with it); env is not used; returns 0.
 */
#ifndef ZDL_LVQ_SORT_H
#define ZDL_LVQ_SORT_H

#include "lvq_arrays.h"

void LVQ_QSortIntDec(int *a, int lo, int hi);
void LVQ_QSortIntInc(int *a, int lo, int hi);
void LVQ_QSortDblDec(double *a, int lo, int hi);
void LVQ_QSortDblInc(double *a, int lo, int hi);
void LVQ_QSortPtrIntDec(LVQ_PtrInt *a, int lo, int hi);        /* by value */
void LVQ_QSortIntDblDec(LVQ_IntDbl *a, int lo, int hi);        /* by value */
void LVQ_QSortIntDblInc(LVQ_IntDbl *a, int lo, int hi);        /* by value */
void LVQ_QSortIntDblIncOnInt(LVQ_IntDbl *a, int lo, int hi);   /* by key */
void LVQ_QSortIntIntDec(LVQ_IntInt *a, int lo, int hi);        /* by value (the second int) */
void LVQ_QSortIntIntInc(LVQ_IntInt *a, int lo, int hi);        /* by value */
void LVQ_QSortIntDbl2Dec(LVQ_IntDbl2 *a, int lo, int hi);      /* by value1 */
void LVQ_QSortIntDbl2Inc(LVQ_IntDbl2 *a, int lo, int hi);      /* by value1 */
void LVQ_QSortInt2DblDec(LVQ_Int2Dbl *a, int lo, int hi);      /* by value */
void LVQ_QSortInt2DblInc(LVQ_Int2Dbl *a, int lo, int hi);      /* by value */
void LVQ_QSortInt2Dbl3Dec(LVQ_Int2Dbl3 *a, int lo, int hi);    /* by value3 */
void LVQ_QSortInt2Dbl3Inc(LVQ_Int2Dbl3 *a, int lo, int hi);    /* by value3 */

int LVQ_quickSortIntInc(LVQ_env *env, int *keys, int n);
int LVQ_quickSortDblInc(LVQ_env *env, double *keys, int n);
int LVQ_quickSortDblDec(LVQ_env *env, double *keys, int n);
int LVQ_quickSortIntDblInc(LVQ_env *env, int *keys, double *p1, int n);
int LVQ_quickSortDblIntInc(LVQ_env *env, double *keys, int *p1, int n);
int LVQ_quickSortDblIntDec(LVQ_env *env, double *keys, int *p1, int n);
int LVQ_quickSortIntIntInc(LVQ_env *env, int *keys, int *p1, int n);
int LVQ_quickSortIntIntDec(LVQ_env *env, int *keys, int *p1, int n);
int LVQ_quickSortDblIntDblDec(LVQ_env *env, double *keys, int *p1, double *p2, int n);
int LVQ_quickSortDblIntIntDec(LVQ_env *env, double *keys, int *p1, int *p2, int n);
int LVQ_quickSortIntDblCharInc(LVQ_env *env, int *keys, double *p1, char *p2, int n);
int LVQ_quickSortIntDblDblCharInc(LVQ_env *env, int *keys, double *p1, double *p2, char *p3, int n);
int LVQ_quickSortIntIntCharInc(LVQ_env *env, int *keys, int *p1, char *p2, int n);
/* Permutes the index array so that values[index[i]] descend; values stay put. */
int LVQ_quickSortIntDblDecIntInd(LVQ_env *env, int *index, const double *values, int n);
/* Permutes the index array a so that k[a[i]] ascend (Inc2) or descend (Dec2); k stays put. */
int LVQ_quickSortIntIntInc2(LVQ_env *env, int *a, const int *k, int n);
int LVQ_quickSortIntIntDec2(LVQ_env *env, int *a, const int *k, int n);

/* A singly linked list of untyped data; nodes come from the pool and are not freed by the library. */
struct LVQ_SLLNode {
    void *data;
    LVQ_SLLNode *next;
};
/* Links a new node in front; LVQ_NO_MEMORY leaves the list as it was. */
int LVQ_SLLPush(LVQ_env *env, LVQ_SLLNode **list, void *data);
/* Merge sort by relinking; before(first, second) nonzero keeps first before second. */
void LVQ_MergeSortSLL(int (*before)(const LVQ_SLLNode *first, const LVQ_SLLNode *second), LVQ_SLLNode **list);

#endif
