/*
 * Sorting helpers for arrays of plain keys, of small records, and of a key array with up to three
 * parallel payload arrays, plus a singly linked list with push and merge sort. The QSort functions
 * take inclusive bounds and share qsort_range, which reads keys through a lambda and compares with
 * lt or gt. The quickSort functions take a count and share quick_sorter, which works only through
 * an ops object's key and swap, so payload or index arrays move with the keys. It mixes budgeted
 * insertion sort with three-way partitioning. Only the list push allocates, one node from the env
 * pool.
 */
#include "lvq_sort.h"

/* ---- QSort family ---- */

/*
 * Recursive quicksort of [lo, hi] around the key in the middle position. It
 * recurses on the left part and loops on the right one. Before(x, y) says that
 * key x belongs before key y.
 */
template <typename E, typename Key, typename KeyOf, typename Before>
static void qsort_range(E *a, int lo, int hi, KeyOf key, Before before)
{
    // The middle element's key is copied into p, so swaps cannot change the pivot during the scan.
    // The i < hi and j > lo guards keep both scans inside the range.
    for (;;) {
        if (hi < lo) return;
        Key p = key(a[lo + (hi - lo) / 2]);
        int i = lo, j = hi;
        do {
            while (before(key(a[i]), p) && i < hi) ++i;
            while (before(p, key(a[j])) && j > lo) --j;
            if (i <= j) {
                E t = a[i];
                a[i] = a[j];
                a[j] = t;
                ++i;
                --j;
            }
        } while (i <= j);
        // Elements left of i are now not after p and elements right of j not before p. The left
        // part is sorted by recursion and the right part by the next pass of the loop.
        if (lo < j) qsort_range<E, Key>(a, lo, j, key, before);
        if (i < hi) lo = i;
        else return;
    }
}

template <typename T>
static bool lt(T x, T y) { return x < y; }
template <typename T>
static bool gt(T x, T y) { return x > y; }

// These take inclusive bounds lo and hi, and hi < lo sorts nothing. Dec variants pass gt, so the
// largest key comes first.
void LVQ_QSortIntDec(int *a, int lo, int hi) { qsort_range<int, int>(a, lo, hi, [](const int &x) { return x; }, gt<int>); }
void LVQ_QSortIntInc(int *a, int lo, int hi) { qsort_range<int, int>(a, lo, hi, [](const int &x) { return x; }, lt<int>); }
void LVQ_QSortDblDec(double *a, int lo, int hi)
{
    qsort_range<double, double>(a, lo, hi, [](const double &x) { return x; }, gt<double>);
}
void LVQ_QSortDblInc(double *a, int lo, int hi)
{
    qsort_range<double, double>(a, lo, hi, [](const double &x) { return x; }, lt<double>);
}
void LVQ_QSortPtrIntDec(LVQ_PtrInt *a, int lo, int hi)
{
    qsort_range<LVQ_PtrInt, int>(a, lo, hi, [](const LVQ_PtrInt &x) { return x.value; }, gt<int>);
}
void LVQ_QSortIntDblDec(LVQ_IntDbl *a, int lo, int hi)
{
    qsort_range<LVQ_IntDbl, double>(a, lo, hi, [](const LVQ_IntDbl &x) { return x.value; }, gt<double>);
}
void LVQ_QSortIntDblInc(LVQ_IntDbl *a, int lo, int hi)
{
    qsort_range<LVQ_IntDbl, double>(a, lo, hi, [](const LVQ_IntDbl &x) { return x.value; }, lt<double>);
}
// Orders the records by their key field rather than their value.
void LVQ_QSortIntDblIncOnInt(LVQ_IntDbl *a, int lo, int hi)
{
    qsort_range<LVQ_IntDbl, int>(a, lo, hi, [](const LVQ_IntDbl &x) { return x.key; }, lt<int>);
}
void LVQ_QSortIntIntDec(LVQ_IntInt *a, int lo, int hi)
{
    qsort_range<LVQ_IntInt, int>(a, lo, hi, [](const LVQ_IntInt &x) { return x.value; }, gt<int>);
}
void LVQ_QSortIntIntInc(LVQ_IntInt *a, int lo, int hi)
{
    qsort_range<LVQ_IntInt, int>(a, lo, hi, [](const LVQ_IntInt &x) { return x.value; }, lt<int>);
}
void LVQ_QSortIntDbl2Dec(LVQ_IntDbl2 *a, int lo, int hi)
{
    qsort_range<LVQ_IntDbl2, double>(a, lo, hi, [](const LVQ_IntDbl2 &x) { return x.value1; }, gt<double>);
}
void LVQ_QSortIntDbl2Inc(LVQ_IntDbl2 *a, int lo, int hi)
{
    qsort_range<LVQ_IntDbl2, double>(a, lo, hi, [](const LVQ_IntDbl2 &x) { return x.value1; }, lt<double>);
}
void LVQ_QSortInt2DblDec(LVQ_Int2Dbl *a, int lo, int hi)
{
    qsort_range<LVQ_Int2Dbl, double>(a, lo, hi, [](const LVQ_Int2Dbl &x) { return x.value; }, gt<double>);
}
void LVQ_QSortInt2DblInc(LVQ_Int2Dbl *a, int lo, int hi)
{
    qsort_range<LVQ_Int2Dbl, double>(a, lo, hi, [](const LVQ_Int2Dbl &x) { return x.value; }, lt<double>);
}
void LVQ_QSortInt2Dbl3Dec(LVQ_Int2Dbl3 *a, int lo, int hi)
{
    qsort_range<LVQ_Int2Dbl3, double>(a, lo, hi, [](const LVQ_Int2Dbl3 &x) { return x.value3; }, gt<double>);
}
void LVQ_QSortInt2Dbl3Inc(LVQ_Int2Dbl3 *a, int lo, int hi)
{
    qsort_range<LVQ_Int2Dbl3, double>(a, lo, hi, [](const LVQ_Int2Dbl3 &x) { return x.value3; }, lt<double>);
}

/* ---- quickSort family ---- */

/*
 * Ops gives key(i) and swap(i, j) over positions of the parallel arrays;
 * Desc chooses the order. Segments wait on a fixed stack of 64; since the
 * deferred part is always the longer, the stack holds at most log2(n).
 */
template <typename Ops, bool Desc>
struct quick_sorter {
    // Held by reference; quick_sort keeps its ops object alive for the whole run.
    Ops &ops;

    /* x belongs strictly before y. */
    template <typename K>
    bool prec(K x, K y) const { return Desc ? x > y : x < y; }

    // Insertion sort of one segment that gives up after budget swaps, returning false with the
    // segment partly sorted so the caller partitions it. A segment under 8 long gets budget 64,
    // more than the 21 swaps 7 keys can need, so it always finishes.
    bool ins(int start, int length, int &budget)
    {
        for (int k = start + 1; k < start + length; ++k) {
            for (int j = k; j > start && prec(ops.key(j), ops.key(j - 1)); --j) {
                ops.swap(j - 1, j);
                if (--budget == 0) return false;
            }
        }
        return true;
    }

    // Returns the position of the median of three keys under prec. When x and y tie, y is taken
    // without reading z.
    int med3(int x, int y, int z)
    {
        auto kx = ops.key(x), ky = ops.key(y);
        if (kx == ky) return y;
        if (prec(ky, kx)) {
            int t = x;
            x = y;
            y = t;
        }
        auto kz = ops.key(z);
        if (!prec(kz, ops.key(y))) return y;
        if (!prec(kz, ops.key(x))) return z;
        return x;
    }

    void vecswap(int a, int b, int s)
    {
        for (int i = 0; i < s; ++i) ops.swap(a + i, b + i);
    }

    /* Three-way partition; gives the parts before and after the pivot keys and the exchange flag. */
    void partition(int start, int length, int &bs, int &bl, int &as, int &al, int &flag)
    {
        int lo = start, hi = start + length - 1, mid = start + length / 2;
        int pv;
        // Up to 40 keys use the median of first, middle and last. Longer segments take the median
        // of three medians spaced length / 8 apart; for length 80 the first triple is lo, lo + 10
        // and lo + 20.
        if (length <= 40) {
            pv = med3(lo, mid, hi);
        } else {
            int t = length / 8;
            pv = med3(med3(lo, lo + t, lo + 2 * t), med3(mid - t, mid, mid + t), med3(hi - 2 * t, hi - t, hi));
        }
        // The pivot is moved to lo and its key copied, so the swaps below cannot change p.
        ops.swap(pv, lo);
        auto p = ops.key(lo);
        // Keys equal to p are parked at the two ends, [lo, pa) and (pd, hi], while pb and pc scan
        // inward. Strictly-before keys end in [pa, pb) and strictly-after keys in (pc, pd].
        int pa = lo + 1, pb = lo + 1, pc = hi, pd = hi;
        // flag stays 2 only when no pair was exchanged across the pivot, a hint that the segment
        // was already in order; any exchange sets it to 0.
        flag = 2;
        for (;;) {
            while (pb <= pc && !prec(p, ops.key(pb))) {
                if (ops.key(pb) == p) {
                    ops.swap(pa, pb);
                    ++pa;
                }
                ++pb;
            }
            while (pb <= pc && !prec(ops.key(pc), p)) {
                if (ops.key(pc) == p) {
                    ops.swap(pc, pd);
                    --pd;
                }
                --pc;
            }
            if (pb > pc) break;
            ops.swap(pb, pc);
            ++pb;
            --pc;
            flag = 0;
        }
        // vecswap brings the parked equal keys from both ends into the middle, moving only as many
        // elements as the shorter block of each pair.
        int s = pa - lo < pb - pa ? pa - lo : pb - pa;
        vecswap(lo, pb - s, s);
        s = pd - pc < hi - pd ? pd - pc : hi - pd;
        vecswap(pb, hi - s + 1, s);
        // The before part starts at lo with pb - pa keys and the after part ends at hi with pd -
        // pc keys; the equal keys between them are in their final place.
        bs = lo;
        bl = pb - pa;
        as = hi + 1 - (pd - pc);
        al = pd - pc;
    }

    void run(int n)
    {
        if (n <= 1) return;
        struct seg {
            int start, length, flag;
        } stack[64];
        int sp = 0;
        int start = 0, length = n, flag = 2;
        // The first segment tries insertion sort at once. Under 8 keys it gets budget 64;
        // otherwise it gets budget 1, so only input already in order finishes without
        // partitioning.
        int budget = n < 8 ? 64 : 1;
        bool insertFirst = true;
        for (;;) {
            bool done = false;
            if (insertFirst) done = ins(start, length, budget);
            if (!done) {
                int bs, bl, as, al;
                partition(start, length, bs, bl, as, al, flag);
                if (bl > al) {
                    if (sp < 64) stack[sp++] = {bs, bl, flag};
                    start = as;
                    length = al;
                } else {
                    if (sp < 64) stack[sp++] = {as, al, flag};
                    start = bs;
                    length = bl;
                }
            } else {
                // An empty stack means every segment is sorted.
                if (sp == 0) return;
                --sp;
                start = stack[sp].start;
                length = stack[sp].length;
                flag = stack[sp].flag;
            }
            /* How the segment taken next is treated. */
            if (length < 8) {
                insertFirst = true;
                budget = 64;
            } else if (flag == 0) {
                // A segment whose partition exchanged keys goes straight to partitioning.
                insertFirst = false;
            } else {
                // A segment from an exchange-free partition gets a full insertion attempt, with a
                // budget equal to its length.
                insertFirst = true;
                budget = length;
            }
        }
    }
};

// Sorts positions 0 .. n - 1 through ops and always returns 0; an n of 0 or 1 does nothing.
template <bool Desc, typename Ops>
static int quick_sort(Ops ops, int n)
{
    quick_sorter<Ops, Desc> s{ops};
    s.run(n);
    return 0;
}

template <typename T>
static void exch(T *a, int i, int j)
{
    T t = a[i];
    a[i] = a[j];
    a[j] = t;
}

// Each ops type swaps the key array and every payload array at the same positions, so payload
// entry i keeps following key i.
template <typename K>
struct ops1 {
    K *k;
    K key(int i) const { return k[i]; }
    void swap(int i, int j) { exch(k, i, j); }
};
template <typename K, typename P1>
struct ops2 {
    K *k;
    P1 *p1;
    K key(int i) const { return k[i]; }
    void swap(int i, int j)
    {
        exch(k, i, j);
        exch(p1, i, j);
    }
};
template <typename K, typename P1, typename P2>
struct ops3 {
    K *k;
    P1 *p1;
    P2 *p2;
    K key(int i) const { return k[i]; }
    void swap(int i, int j)
    {
        exch(k, i, j);
        exch(p1, i, j);
        exch(p2, i, j);
    }
};
template <typename K, typename P1, typename P2, typename P3>
struct ops4 {
    K *k;
    P1 *p1;
    P2 *p2;
    P3 *p3;
    K key(int i) const { return k[i]; }
    void swap(int i, int j)
    {
        exch(k, i, j);
        exch(p1, i, j);
        exch(p2, i, j);
        exch(p3, i, j);
    }
};
/* The key of a position is the value its index names; only the index moves. */
template <typename K>
struct ops_indirect {
    int *idx;
    const K *values;
    K key(int i) const { return values[idx[i]]; }
    void swap(int i, int j) { exch(idx, i, j); }
};

// The env argument is not read by these sorts.
int LVQ_quickSortIntInc(LVQ_env *, int *keys, int n) { return quick_sort<false>(ops1<int>{keys}, n); }
int LVQ_quickSortDblInc(LVQ_env *, double *keys, int n) { return quick_sort<false>(ops1<double>{keys}, n); }
int LVQ_quickSortDblDec(LVQ_env *, double *keys, int n) { return quick_sort<true>(ops1<double>{keys}, n); }
int LVQ_quickSortIntDblInc(LVQ_env *, int *keys, double *p1, int n)
{
    return quick_sort<false>(ops2<int, double>{keys, p1}, n);
}
int LVQ_quickSortDblIntInc(LVQ_env *, double *keys, int *p1, int n)
{
    return quick_sort<false>(ops2<double, int>{keys, p1}, n);
}
int LVQ_quickSortDblIntDec(LVQ_env *, double *keys, int *p1, int n)
{
    return quick_sort<true>(ops2<double, int>{keys, p1}, n);
}
int LVQ_quickSortIntIntInc(LVQ_env *, int *keys, int *p1, int n) { return quick_sort<false>(ops2<int, int>{keys, p1}, n); }
int LVQ_quickSortIntIntDec(LVQ_env *, int *keys, int *p1, int n) { return quick_sort<true>(ops2<int, int>{keys, p1}, n); }
int LVQ_quickSortDblIntDblDec(LVQ_env *, double *keys, int *p1, double *p2, int n)
{
    return quick_sort<true>(ops3<double, int, double>{keys, p1, p2}, n);
}
int LVQ_quickSortDblIntIntDec(LVQ_env *, double *keys, int *p1, int *p2, int n)
{
    return quick_sort<true>(ops3<double, int, int>{keys, p1, p2}, n);
}
int LVQ_quickSortIntDblCharInc(LVQ_env *, int *keys, double *p1, char *p2, int n)
{
    return quick_sort<false>(ops3<int, double, char>{keys, p1, p2}, n);
}
int LVQ_quickSortIntDblDblCharInc(LVQ_env *, int *keys, double *p1, double *p2, char *p3, int n)
{
    return quick_sort<false>(ops4<int, double, double, char>{keys, p1, p2, p3}, n);
}
int LVQ_quickSortIntIntCharInc(LVQ_env *, int *keys, int *p1, char *p2, int n)
{
    return quick_sort<false>(ops3<int, int, char>{keys, p1, p2}, n);
}
// Afterwards values[index[0]] is the largest; values itself is not moved.
int LVQ_quickSortIntDblDecIntInd(LVQ_env *, int *index, const double *values, int n)
{
    return quick_sort<true>(ops_indirect<double>{index, values}, n);
}
/*
 * Comparing k at positions whose entries of a have moved would sort nothing;
 * these read k through the entries of a, as the double-keyed index sort does.
 */
int LVQ_quickSortIntIntInc2(LVQ_env *, int *a, const int *k, int n)
{
    return quick_sort<false>(ops_indirect<int>{a, k}, n);
}
int LVQ_quickSortIntIntDec2(LVQ_env *, int *a, const int *k, int n)
{
    return quick_sort<true>(ops_indirect<int>{a, k}, n);
}

/* ---- singly linked list ---- */

int LVQ_SLLPush(LVQ_env *env, LVQ_SLLNode **list, void *data)
{
    // The new node goes to the front, so a list built by pushes reads in reverse push order; on a
    // failed allocation the list is unchanged.
    LVQ_SLLNode *node = static_cast<LVQ_SLLNode *>(LVQ_malloc(env, sizeof(LVQ_SLLNode), 0));
    if (!node) return LVQ_NO_MEMORY;
    node->data = data;
    node->next = *list;
    *list = node;
    return LVQ_OK;
}

void LVQ_MergeSortSLL(int (*before)(const LVQ_SLLNode *, const LVQ_SLLNode *), LVQ_SLLNode **list)
{
    LVQ_SLLNode *head = *list;
    if (!head || !head->next) return;
    /* The first half keeps ceil(n / 2) nodes. */
    LVQ_SLLNode *slow = head, *fast = head->next;
    // For 5 nodes slow stops on the third, so the halves hold 3 and 2; for 4 nodes they hold 2 and
    // 2.
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
    }
    LVQ_SLLNode *second = slow->next;
    slow->next = nullptr;
    // Each half is sorted in place through its head pointer before the merge.
    LVQ_MergeSortSLL(before, &head);
    LVQ_MergeSortSLL(before, &second);
    LVQ_SLLNode *result = nullptr, **tail = &result;
    while (head && second) {
        // A node of the first half goes first only when before returns nonzero; on a tie the
        // second half's node is taken.
        if (before(head, second)) {
            *tail = head;
            head = head->next;
        } else {
            *tail = second;
            second = second->next;
        }
        // tail always points at the next link to fill, so appending needs no special case for the
        // empty result.
        tail = &(*tail)->next;
    }
    *tail = head ? head : second;
    *list = result;
}
