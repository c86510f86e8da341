/*
 * Implements the fixed-size typed arrays on top of the environment's pool. One template makes the
 * header and element block for every element type, and another frees both. The typed wrappers only
 * pick the element type and, for some types, add zero-filling, a capacity, a copy or printing. The
 * swaps exchange two whole records by value through a shared template.
 */
#include "lvq_arrays.h"

#include <cstdio>
#include <cstring>

#include "proc_log_handler.h"

/* Header and n elements of type E; a failed element request keeps the header. */
template <typename A, typename E>
static A *array_new(LVQ_env *env, int n, int *status, uint32_t flags)
{
    *status = LVQ_OK;
    A *a = static_cast<A *>(LVQ_malloc(env, sizeof(A), flags));
    if (!a) {
        *status = LVQ_NO_MEMORY;
        return nullptr;
    }
    // The fields are set before the element request, so a header returned after a failed element
    // request still reads as empty: no items, count 0 and capacity 0.
    a->items = nullptr;
    a->count = 0;
    a->capacity = 0;
    // The product is taken in 64 bits so it cannot wrap an int. A non-positive n asks for 0 bytes,
    // and LVQ_malloc still returns a valid header-only block then, so items is non-null even for
    // an empty array.
    uint64_t size = n > 0 ? static_cast<uint64_t>(n) * sizeof(E) : 0;
    a->items = static_cast<E *>(LVQ_malloc(env, size, flags));
    if (!a->items) *status = LVQ_NO_MEMORY;
    return a;
}

template <typename A>
static void array_free(LVQ_env *env, A **array)
{
    if (!array || !*array) return;
    A *a = *array;
    // items is null only after a failed element request; the header is freed either way.
    if (a->items) LVQ_free(env, a->items);
    LVQ_free(env, a);
}

LVQ_IntArr *LVQ_IntArrNew(LVQ_env *env, int n, int *status) { return array_new<LVQ_IntArr, int>(env, n, status, 0); }
void LVQ_IntArrFree(LVQ_env *env, LVQ_IntArr **array) { array_free(env, array); }

LVQ_IntArr *LVQ_IntArrCopy(LVQ_env *env, const LVQ_IntArr *source, int *status)
{
    // The copy is sized by the source's count, not its capacity, so it has just enough room for
    // the used elements, and its capacity field stays 0.
    LVQ_IntArr *a = array_new<LVQ_IntArr, int>(env, source->count, status, 0);
    // When a request fails, the copy is returned as array_new gave it, with *status already set
    // and count 0.
    if (!a || !a->items) return a;
    a->count = source->count;
    if (source->count > 0) std::memcpy(a->items, source->items, sizeof(int) * source->count);
    return a;
}

/* The elements as one line of " %d" items. */
static void print_ints(const LVQ_IntArr *array, const int *map, LVQ_env *env)
{
    if (!env || !env->printObject || !array || array->count <= 0) return;
    ProcLogHandler *h = env->printObject;
    char line[PLH_TEXT_MAX];
    size_t used = 0;
    line[0] = 0;
    for (int i = 0; i < array->count; ++i) {
        // With a map, each element is used as an index into it, so every element must lie within
        // the map's bounds.
        int v = map ? map[array->items[i]] : array->items[i];
        char item[16];
        // An int with its leading space needs at most 12 characters, which fits the 16-byte item
        // buffer.
        int n = std::snprintf(item, sizeof item, " %d", v);
        /* A full line goes out and the next one goes on with the rest. */
        if (used + static_cast<size_t>(n) >= sizeof line) {
            h->printText(h, 0, L"%hs", 0, line);
            used = 0;
            line[0] = 0;
        }
        // n + 1 bytes are copied to carry the item's terminating zero, so line stays a valid
        // string after every append.
        std::memcpy(line + used, item, static_cast<size_t>(n) + 1);
        used += static_cast<size_t>(n);
    }
    h->printText(h, 0, L"%hs", 0, line);
}

void LVQ_IntArrPrint(const LVQ_IntArr *array, LVQ_env *env) { print_ints(array, nullptr, env); }
void LVQ_IntArrPrintMap(const LVQ_IntArr *array, const int *map, LVQ_env *env) { print_ints(array, map, env); }

LVQ_IntIntArr *LVQ_IntIntArrNew(LVQ_env *env, int n, int *status)
{
    LVQ_IntIntArr *a = array_new<LVQ_IntIntArr, LVQ_IntInt>(env, n, status, LVQ_ALLOC_ZERO);
    /* Zero-filled elements are promised whatever the pool does. */
    if (a && a->items && n > 0) std::memset(a->items, 0, sizeof(LVQ_IntInt) * n);
    return a;
}
void LVQ_IntIntArrFree(LVQ_env *env, LVQ_IntIntArr **array) { array_free(env, array); }

LVQ_IntDblArr *LVQ_IntDblArrNew(LVQ_env *env, int n, int *status)
{
    LVQ_IntDblArr *a = array_new<LVQ_IntDblArr, LVQ_IntDbl>(env, n, status, 0);
    // Only this type records its capacity, and Resize reads it to decide how many entries to keep.
    if (a) a->capacity = n;
    return a;
}
void LVQ_IntDblArrFree(LVQ_env *env, LVQ_IntDblArr **array) { array_free(env, array); }

int LVQ_IntDblArrResize(LVQ_IntDblArr *array, LVQ_env *env, int n)
{
    if (!array) return LVQ_MISSING_OBJECT;
    if (n < 0) return LVQ_INVALID_ARG;
    LVQ_IntDbl *items = static_cast<LVQ_IntDbl *>(LVQ_malloc(env, static_cast<uint64_t>(n) * sizeof(LVQ_IntDbl), 0));
    if (!items) return LVQ_NO_MEMORY;
    // Resize keeps min(capacity, n) entries: growing from 4 to 10 copies 4, and shrinking from 10
    // to 3 copies 3. It copies by capacity, not by count.
    int keep = array->capacity < n ? array->capacity : n;
    if (keep > 0 && array->items) std::memcpy(items, array->items, sizeof(LVQ_IntDbl) * keep);
    if (array->items) LVQ_free(env, array->items);
    array->items = items;
    array->capacity = n;
    return LVQ_OK;
}

void LVQ_IntDblArrPrint(const LVQ_IntDblArr *array, LVQ_env *env)
{
    if (!env || !env->printObject || !array) return;
    ProcLogHandler *h = env->printObject;
    for (int i = 0; i < array->count; ++i)
        h->printText(h, 0, L"index: %d, i: %d, x: %g", 0, i, array->items[i].key, array->items[i].value);
}

LVQ_IntDbl2Arr *LVQ_IntDbl2ArrNew(LVQ_env *env, int n, int *status)
{
    return array_new<LVQ_IntDbl2Arr, LVQ_IntDbl2>(env, n, status, 0);
}
void LVQ_IntDbl2ArrFree(LVQ_env *env, LVQ_IntDbl2Arr **array) { array_free(env, array); }
LVQ_Int2DblArr *LVQ_Int2DblArrNew(LVQ_env *env, int n, int *status)
{
    return array_new<LVQ_Int2DblArr, LVQ_Int2Dbl>(env, n, status, 0);
}
void LVQ_Int2DblArrFree(LVQ_env *env, LVQ_Int2DblArr **array) { array_free(env, array); }
LVQ_PtrIntArr *LVQ_PtrIntArrNew(LVQ_env *env, int n, int *status)
{
    return array_new<LVQ_PtrIntArr, LVQ_PtrInt>(env, n, status, 0);
}
void LVQ_PtrIntArrFree(LVQ_env *env, LVQ_PtrIntArr **array) { array_free(env, array); }
LVQ_DblDblArr *LVQ_DblDblArrNew(LVQ_env *env, int n, int *status)
{
    return array_new<LVQ_DblDblArr, LVQ_DblDbl>(env, n, status, 0);
}
void LVQ_DblDblArrFree(LVQ_env *env, LVQ_DblDblArr **array) { array_free(env, array); }

template <typename T>
static void swap_records(T *a, T *b)
{
    // The records are plain copies through a temporary; for LVQ_PtrInt only the pointer moves,
    // never what it points to.
    T t = *a;
    *a = *b;
    *b = t;
}

void LVQ_IntIntSwap(LVQ_IntInt *a, LVQ_IntInt *b) { swap_records(a, b); }
void LVQ_IntDblSwap(LVQ_IntDbl *a, LVQ_IntDbl *b) { swap_records(a, b); }
void LVQ_IntDbl2Swap(LVQ_IntDbl2 *a, LVQ_IntDbl2 *b) { swap_records(a, b); }
void LVQ_Int2DblSwap(LVQ_Int2Dbl *a, LVQ_Int2Dbl *b) { swap_records(a, b); }
void LVQ_PtrIntSwap(LVQ_PtrInt *a, LVQ_PtrInt *b) { swap_records(a, b); }
void LVQ_Int2Dbl3Swap(LVQ_Int2Dbl3 *a, LVQ_Int2Dbl3 *b) { swap_records(a, b); }
