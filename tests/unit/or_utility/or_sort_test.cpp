/*
 * Tests three families of sorts. The LVQ_QSort* routines sort arrays of small structs on one field
 * over an inclusive index range. The LVQ_quickSort* routines take a count, sort a key array and
 * move parallel payload arrays with it, or reorder only an index into a key array. A singly linked
 * list is built by pushing in front and then merge-sorted by a caller's comparison. Worked cases
 * pin the exact order of ties, and seeded random runs check order, positions left untouched
 * outside the range, and that every payload still sits beside its key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lvq_sort.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using Sort = OrEnvTest;

// LVQ_IntInt is sorted on its value field: values 5, 3, 1 in descending order carry the keys 8, 9,
// 7.
TEST_F(Sort, QSortOrdersPairsByTheirKeyField)
{
    LVQ_IntInt pairs[] = {{7, 1}, {8, 5}, {9, 3}};
    // The bounds 0 and 2 are inclusive indices covering all three elements.
    LVQ_QSortIntIntDec(pairs, 0, 2);
    EXPECT_EQ((std::vector<int>{pairs[0].key, pairs[1].key, pairs[2].key}), (std::vector<int>{8, 9, 7}));
    EXPECT_EQ((std::vector<int>{pairs[0].value, pairs[1].value, pairs[2].value}), (std::vector<int>{5, 3, 1}));

    // Equal keys end in the order the exchanges leave: here reversed.
    LVQ_IntDbl d[] = {{0, 1.0}, {1, 2.0}, {2, 1.0}, {3, 2.0}};
    // Sorted on value, descending: the 2.0 pair comes out as keys 3 then 1, against their input
    // order, while the 1.0 pair stays 0 then 2, so callers cannot rely on the order of ties.
    LVQ_QSortIntDblDec(d, 0, 3);
    EXPECT_EQ((std::vector<int>{d[0].key, d[1].key, d[2].key, d[3].key}), (std::vector<int>{3, 1, 0, 2}));

    // A range of one element, or an empty one, is left alone.
    LVQ_IntInt one[] = {{1, 9}, {2, 1}};
    LVQ_QSortIntIntInc(one, 0, 0);
    // A low bound above the high bound is an empty range and leaves the array as it was.
    LVQ_QSortIntIntInc(one, 1, 0);
    EXPECT_EQ(one[0].key, 1);
    EXPECT_EQ(one[1].key, 2);
}

TEST_F(Sort, EveryQSortOrdersItsRange)
{
    // A fixed seed makes the keys repeatable; 200 keys below 50 give many duplicates.
    std::mt19937 rng(7);
    std::vector<int> keys(200);
    for (int &k : keys) k = static_cast<int>(rng() % 50);
    // make(key, index) builds an element holding the key in the field under test, and the index
    // where the struct has a second field; key reads that field back; desc gives the direction.
    auto check = [&](auto sort, auto make, auto key, bool desc) {
        using E = decltype(make(0, 0));
        std::vector<E> a;
        for (int i = 0; i < 200; ++i) a.push_back(make(keys[i], i));
        // Only indices 10 to 189 inclusive are sorted.
        sort(a.data(), 10, 189);
        for (int i = 0; i < 200; ++i)
            if (i < 10 || i > 189) EXPECT_EQ(key(a[i]), keys[i]);  // outside the range: untouched
        // Starting at 11 compares only adjacent pairs inside the range.
        for (int i = 11; i <= 189; ++i) EXPECT_TRUE(desc ? key(a[i - 1]) >= key(a[i]) : key(a[i - 1]) <= key(a[i]));
    };
    check(LVQ_QSortIntDec, [](int k, int) { return k; }, [](int x) { return x; }, true);
    check(LVQ_QSortIntInc, [](int k, int) { return k; }, [](int x) { return x; }, false);
    check(LVQ_QSortDblDec, [](int k, int) { return double(k); }, [](double x) { return int(x); }, true);
    check(LVQ_QSortDblInc, [](int k, int) { return double(k); }, [](double x) { return int(x); }, false);
    // The pointer is null and only the value field is compared.
    check(LVQ_QSortPtrIntDec, [](int k, int) { return LVQ_PtrInt{nullptr, k}; }, [](LVQ_PtrInt x) { return x.value; }, true);
    check(LVQ_QSortIntDblDec, [](int k, int i) { return LVQ_IntDbl{i, double(k)}; }, [](LVQ_IntDbl x) { return int(x.value); }, true);
    check(LVQ_QSortIntDblInc, [](int k, int i) { return LVQ_IntDbl{i, double(k)}; }, [](LVQ_IntDbl x) { return int(x.value); }, false);
    // IncOnInt sorts on the int key field, so the key goes there and the index into the double.
    check(LVQ_QSortIntDblIncOnInt, [](int k, int i) { return LVQ_IntDbl{k, double(i)}; }, [](LVQ_IntDbl x) { return x.key; }, false);
    check(LVQ_QSortIntIntDec, [](int k, int i) { return LVQ_IntInt{i, k}; }, [](LVQ_IntInt x) { return x.value; }, true);
    check(LVQ_QSortIntIntInc, [](int k, int i) { return LVQ_IntInt{i, k}; }, [](LVQ_IntInt x) { return x.value; }, false);
    // Only value1 carries the key; the second double is 0 throughout.
    check(LVQ_QSortIntDbl2Dec, [](int k, int i) { return LVQ_IntDbl2{i, double(k), 0}; }, [](LVQ_IntDbl2 x) { return int(x.value1); }, true);
    check(LVQ_QSortIntDbl2Inc, [](int k, int i) { return LVQ_IntDbl2{i, double(k), 0}; }, [](LVQ_IntDbl2 x) { return int(x.value1); }, false);
    check(LVQ_QSortInt2DblDec, [](int k, int i) { return LVQ_Int2Dbl{i, 0, double(k)}; }, [](LVQ_Int2Dbl x) { return int(x.value); }, true);
    check(LVQ_QSortInt2DblInc, [](int k, int i) { return LVQ_Int2Dbl{i, 0, double(k)}; }, [](LVQ_Int2Dbl x) { return int(x.value); }, false);
    check(LVQ_QSortInt2Dbl3Dec, [](int k, int i) { return LVQ_Int2Dbl3{i, 0, 0, 0, double(k)}; }, [](LVQ_Int2Dbl3 x) { return int(x.value3); }, true);
    check(LVQ_QSortInt2Dbl3Inc, [](int k, int i) { return LVQ_Int2Dbl3{i, 0, 0, 0, double(k)}; }, [](LVQ_Int2Dbl3 x) { return int(x.value3); }, false);
}

TEST_F(Sort, QuickSortWorkedCases)
{
    std::vector<int> k = {5, 3, 5, 1, 5, 2, 5, 4, 5};
    // The count is the number of positions (9), not an inclusive end, and 0 means success.
    EXPECT_EQ(LVQ_quickSortIntInc(env, k.data(), 9), 0);
    EXPECT_EQ(k, (std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 5}));

    std::vector<int> keys = {2, 1}, payload = {20, 10};
    // The payload moves with its key: 10 follows key 1.
    LVQ_quickSortIntIntInc(env, keys.data(), payload.data(), 2);
    EXPECT_EQ(keys, (std::vector<int>{1, 2}));
    EXPECT_EQ(payload, (std::vector<int>{10, 20}));

    const double values[] = {0.5, 2.0, 1.0};
    std::vector<int> index = {0, 1, 2};
    // Only the index moves: values 2.0, 1.0, 0.5 sit at positions 1, 2, 0, so descending order
    // gives 1, 2, 0.
    LVQ_quickSortIntDblDecIntInd(env, index.data(), values, 3);
    EXPECT_EQ(index, (std::vector<int>{1, 2, 0}));

    // Nothing to do for 0 or 1 positions.
    int single = 4;
    EXPECT_EQ(LVQ_quickSortIntInc(env, &single, 1), 0);
    // A null array is accepted when the count is 0.
    EXPECT_EQ(LVQ_quickSortIntInc(env, nullptr, 0), 0);
    EXPECT_EQ(single, 4);
}

TEST_F(Sort, QuickSortTieOrderFollowsItsPartition)
{
    // Eight positions: the first exchange of the insertion pass spends its
    // budget of one, the segment is partitioned around the median of
    // positions 0, 4 and 7, and the parts are finished by insertion.
    std::vector<int> keys = {3, 1, 2, 3, 0, 3, 1, 2}, payload = {0, 1, 2, 3, 4, 5, 6, 7};
    // The payload pins the exact tie order: key 3 comes out carrying 3, 0, 5, not its input order,
    // so any change to the pivot, the insertion budget or the size threshold shows up here.
    LVQ_quickSortIntIntInc(env, keys.data(), payload.data(), 8);
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 3}));
    EXPECT_EQ(payload, (std::vector<int>{4, 1, 6, 7, 2, 3, 0, 5}));

    // Fewer than eight positions are sorted by insertion alone, which keeps equal keys in order.
    std::vector<double> small = {2, 1, 2, 1, 2};
    std::vector<int> tags = {0, 1, 2, 3, 4};
    // Five positions go through insertion only: keys 1 keep tags 1, 3 and keys 2 keep tags 0, 2,
    // 4.
    LVQ_quickSortDblIntInc(env, small.data(), tags.data(), 5);
    EXPECT_EQ(tags, (std::vector<int>{1, 3, 0, 2, 4}));

    // Input in order is recognised without an exchange, ties included.
    std::vector<int> sorted(1000), tagged(1000);
    for (int i = 0; i < 1000; ++i) {
        // Runs of three equal keys in non-decreasing order.
        sorted[i] = i / 3;
        tagged[i] = i;
    }
    LVQ_quickSortIntIntInc(env, sorted.data(), tagged.data(), 1000);
    // Every tag stays in place, so even equal keys were not exchanged.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(tagged[i], i);
}

// Every quickSort routine sorts its keys and carries each payload with its key.
TEST_F(Sort, EveryQuickSortCarriesItsPayloads)
{
    std::mt19937 rng(11);
    // Sizes 7, 8 and 9 straddle the eight-position threshold shown above; the larger sizes go
    // through partitions.
    for (int n : {2, 7, 8, 9, 40, 41, 500, 1000}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            std::vector<int> base(n);
            for (int i = 0; i < n; ++i) {
                // The patterns are wide random keys, random keys with only three values (heavy
                // ties), descending and ascending.
                if (pattern == 0) base[i] = static_cast<int>(rng() % 1000);
                if (pattern == 1) base[i] = static_cast<int>(rng() % 3);
                if (pattern == 2) base[i] = n - i;  // descending: through partitions
                if (pattern == 3) base[i] = i;
            }
            auto ints = [&] { return base; };
            auto dbls = [&] { return std::vector<double>(base.begin(), base.end()); };
            auto ids = [&] {
                std::vector<int> v(n);
                for (int i = 0; i < n; ++i) v[i] = i;
                return v;
            };
            // Checks order, that each key equals the original key at the id it carries, and that
            // the ids are still a permutation of 0 to n-1.
            auto expect_sorted = [&](const auto &k, const std::vector<int> &id, bool desc) {
                for (int i = 1; i < n; ++i) ASSERT_TRUE(desc ? k[i - 1] >= k[i] : k[i - 1] <= k[i]) << n;
                for (int i = 0; i < n; ++i) ASSERT_EQ(k[i], base[id[i]]) << n;
                std::vector<int> s = id;
                std::sort(s.begin(), s.end());
                ASSERT_EQ(s, ids());
            };
            {
                auto k = ints(), id = ids();
                // The payload here is a double array of ids, turned back to int for the check.
                std::vector<double> d(id.begin(), id.end());
                LVQ_quickSortIntDblInc(env, k.data(), d.data(), n);
                expect_sorted(k, std::vector<int>(d.begin(), d.end()), false);
            }
            {
                auto k = dbls();
                auto id = ids();
                LVQ_quickSortDblIntInc(env, k.data(), id.data(), n);
                expect_sorted(k, id, false);
                k = dbls(), id = ids();
                LVQ_quickSortDblIntDec(env, k.data(), id.data(), n);
                expect_sorted(k, id, true);
            }
            {
                auto k = ints(), id = ids();
                LVQ_quickSortIntIntDec(env, k.data(), id.data(), n);
                expect_sorted(k, id, true);
            }
            {
                auto k = dbls();
                auto id = ids(), id2 = ids();
                std::vector<double> d(id.begin(), id.end());
                LVQ_quickSortDblIntDblDec(env, k.data(), id.data(), d.data(), n);
                expect_sorted(k, id, true);
                // Both payloads must be permuted alike.
                ASSERT_EQ(std::vector<int>(d.begin(), d.end()), id);
                k = dbls(), id = ids();
                LVQ_quickSortDblIntIntDec(env, k.data(), id.data(), id2.data(), n);
                expect_sorted(k, id, true);
                ASSERT_EQ(id2, id);
            }
            {
                auto k = ints(), id = ids();
                std::vector<double> d(id.begin(), id.end()), d2(id.begin(), id.end());
                std::vector<char> c(n);
                for (int i = 0; i < n; ++i) c[i] = static_cast<char>(i % 100);
                LVQ_quickSortIntDblDblCharInc(env, k.data(), d.data(), d2.data(), c.data(), n);
                std::vector<int> moved(d.begin(), d.end());
                expect_sorted(k, moved, false);
                // The char payload must follow the same moves as the double payload.
                for (int i = 0; i < n; ++i) ASSERT_EQ(c[i], static_cast<char>(moved[i] % 100));
                k = ints(), id = ids();
                LVQ_quickSortIntIntCharInc(env, k.data(), id.data(), c.data(), n);
                expect_sorted(k, id, false);
                k = ints(), id = ids();
                std::vector<double> d3(id.begin(), id.end());
                LVQ_quickSortIntDblCharInc(env, k.data(), d3.data(), c.data(), n);
                expect_sorted(k, std::vector<int>(d3.begin(), d3.end()), false);
            }
            {
                auto k = dbls();
                LVQ_quickSortDblDec(env, k.data(), n);
                for (int i = 1; i < n; ++i) ASSERT_GE(k[i - 1], k[i]);
                k = dbls();
                LVQ_quickSortDblInc(env, k.data(), n);
                for (int i = 1; i < n; ++i) ASSERT_LE(k[i - 1], k[i]);
            }
            {
                // The index sorts: only the index moves, and the keys it names come out in order.
                std::vector<double> d = dbls();
                auto idx = ids();
                // d itself is not changed; only the index is reordered by the values it names.
                LVQ_quickSortIntDblDecIntInd(env, idx.data(), d.data(), n);
                for (int i = 1; i < n; ++i) ASSERT_GE(d[idx[i - 1]], d[idx[i]]);
                auto k = ints();
                idx = ids();
                // The index comes first and the keys second in these two routines.
                LVQ_quickSortIntIntInc2(env, idx.data(), k.data(), n);
                for (int i = 1; i < n; ++i) ASSERT_LE(k[idx[i - 1]], k[idx[i]]);
                idx = ids();
                LVQ_quickSortIntIntDec2(env, idx.data(), k.data(), n);
                for (int i = 1; i < n; ++i) ASSERT_GE(k[idx[i - 1]], k[idx[i]]);
                // After both index sorts the key array still equals base.
                ASSERT_EQ(k, base);
            }
        }
    }
}

// data points to an int pair {key, tag}; the result is nonzero when a's key is at most b's.
int at_most(const LVQ_SLLNode *a, const LVQ_SLLNode *b)
{
    return static_cast<const int *>(a->data)[0] <= static_cast<const int *>(b->data)[0];
}
// Strict comparison: equal keys give 0.
int less_than(const LVQ_SLLNode *a, const LVQ_SLLNode *b)
{
    return static_cast<const int *>(a->data)[0] < static_cast<const int *>(b->data)[0];
}

TEST_F(Sort, LinkedListPushesInFrontAndMergeSortsByItsRule)
{
    // Each datum: {key, tag}.
    int data[5][2] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {0, 4}};
    auto build = [&] {
        LVQ_SLLNode *list = nullptr;
        // Pushing from the last datum to the first leaves the list in data order; each push
        // returns 0.
        for (int i = 4; i >= 0; --i) EXPECT_EQ(LVQ_SLLPush(env, &list, data[i]), 0);
        return list;  // in data order: pushing puts each in front
    };
    auto tags = [](LVQ_SLLNode *l) {
        std::vector<int> t;
        for (; l; l = l->next) t.push_back(static_cast<int *>(l->data)[1]);
        return t;
    };
    LVQ_SLLNode *list = build();
    EXPECT_EQ(tags(list), (std::vector<int>{0, 1, 2, 3, 4}));
    LVQ_MergeSortSLL(at_most, &list);
    // Keys come out 0, 1, 1, 2, 2, and under an at-most rule the tags of equal keys keep their
    // list order.
    EXPECT_EQ(tags(list), (std::vector<int>{4, 1, 3, 0, 2}));  // equal keys keep their list order

    list = build();
    LVQ_MergeSortSLL(less_than, &list);
    EXPECT_EQ(tags(list), (std::vector<int>{4, 3, 1, 2, 0}));  // an equal key of the second half comes first

    LVQ_SLLNode *none = nullptr;
    // An empty list stays null.
    LVQ_MergeSortSLL(at_most, &none);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
