/*
 * Small fixed-size arrays of ints, pairs and wider records. Each is a header
 * with its elements and a count, from the environment's pool; the caller fills
 * the elements and keeps count within the size it asked for (nothing checks
 * it). Only LVQ_IntDblArr keeps a capacity, since only it can be resized.
 */
#ifndef ZDL_LVQ_ARRAYS_H
#define ZDL_LVQ_ARRAYS_H

#include "lvq_env.h"

struct LVQ_IntInt {
    int key;
    int value;
};
struct LVQ_IntDbl {
    int key;
    double value;
};
struct LVQ_IntDbl2 {
    int key;
    double value1;
    double value2;
};
struct LVQ_Int2Dbl {
    int key1;
    int key2;
    double value;
};
struct LVQ_PtrInt {
    void *ref;
    int value;
};
struct LVQ_DblDbl {
    double value1;
    double value2;
};
struct LVQ_Int2Dbl3 {
    int key1;
    int key2;
    double value1;
    double value2;
    double value3;
};

struct LVQ_IntArr {
    int *items;
    int count;
    int capacity;
};
struct LVQ_IntIntArr {
    LVQ_IntInt *items;
    int count;
    int capacity;
};
struct LVQ_IntDblArr {
    LVQ_IntDbl *items;
    int count;
    int capacity;
};
struct LVQ_IntDbl2Arr {
    LVQ_IntDbl2 *items;
    int count;
    int capacity;
};
struct LVQ_Int2DblArr {
    LVQ_Int2Dbl *items;
    int count;
    int capacity;
};
struct LVQ_PtrIntArr {
    LVQ_PtrInt *items;
    int count;
    int capacity;
};
struct LVQ_DblDblArr {
    LVQ_DblDbl *items;
    int count;
    int capacity;
};

/*
 * New(env, n, status): a header with room for n elements and count 0. A
 * failed header request gives none; a failed element request gives the header
 * without elements; both set *status to LVQ_NO_MEMORY.
 * Free(env, &array): gives back the elements and the header; tolerates none;
 * the caller's pointer keeps the old address.
 */
LVQ_IntArr *LVQ_IntArrNew(LVQ_env *env, int n, int *status);
void LVQ_IntArrFree(LVQ_env *env, LVQ_IntArr **array);
LVQ_IntArr *LVQ_IntArrCopy(LVQ_env *env, const LVQ_IntArr *source, int *status);
/* " %d" per element (" %d" of map[element] for PrintMap), as one line to the print object. */
void LVQ_IntArrPrint(const LVQ_IntArr *array, LVQ_env *env);
void LVQ_IntArrPrintMap(const LVQ_IntArr *array, const int *map, LVQ_env *env);

LVQ_IntIntArr *LVQ_IntIntArrNew(LVQ_env *env, int n, int *status); /* elements zero-filled */
void LVQ_IntIntArrFree(LVQ_env *env, LVQ_IntIntArr **array);

LVQ_IntDblArr *LVQ_IntDblArrNew(LVQ_env *env, int n, int *status); /* capacity = n */
void LVQ_IntDblArrFree(LVQ_env *env, LVQ_IntDblArr **array);
/* Room for n entries, keeping the first min(n, capacity); count unchanged; LVQ_NO_MEMORY leaves it as it was. */
int LVQ_IntDblArrResize(LVQ_IntDblArr *array, LVQ_env *env, int n);
/* "index: %d, i: %d, x: %g" per element to the print object. */
void LVQ_IntDblArrPrint(const LVQ_IntDblArr *array, LVQ_env *env);

LVQ_IntDbl2Arr *LVQ_IntDbl2ArrNew(LVQ_env *env, int n, int *status);
void LVQ_IntDbl2ArrFree(LVQ_env *env, LVQ_IntDbl2Arr **array);
LVQ_Int2DblArr *LVQ_Int2DblArrNew(LVQ_env *env, int n, int *status);
void LVQ_Int2DblArrFree(LVQ_env *env, LVQ_Int2DblArr **array);
LVQ_PtrIntArr *LVQ_PtrIntArrNew(LVQ_env *env, int n, int *status);
void LVQ_PtrIntArrFree(LVQ_env *env, LVQ_PtrIntArr **array);
LVQ_DblDblArr *LVQ_DblDblArrNew(LVQ_env *env, int n, int *status);
void LVQ_DblDblArrFree(LVQ_env *env, LVQ_DblDblArr **array);

/* Exchange the whole records at a and b. */
void LVQ_IntIntSwap(LVQ_IntInt *a, LVQ_IntInt *b);
void LVQ_IntDblSwap(LVQ_IntDbl *a, LVQ_IntDbl *b);
void LVQ_IntDbl2Swap(LVQ_IntDbl2 *a, LVQ_IntDbl2 *b);
void LVQ_Int2DblSwap(LVQ_Int2Dbl *a, LVQ_Int2Dbl *b);
void LVQ_PtrIntSwap(LVQ_PtrInt *a, LVQ_PtrInt *b);
void LVQ_Int2Dbl3Swap(LVQ_Int2Dbl3 *a, LVQ_Int2Dbl3 *b);

#endif
