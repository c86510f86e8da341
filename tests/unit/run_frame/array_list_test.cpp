/*
 * Exercises the array list macros through two owner records: a by-pointer list that stores element
 * addresses and a by-value list that copies elements into its own array. Growth, insertion,
 * removal, ordered insertion and search, stable sorting, allocation tracing and the text helpers
 * are each checked against exact results. The fixture's host supplies the memory pool and captures
 * the log that the tracing and failure tests read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "array_list.h"
#include "test_host.h"

namespace {

// The macros take the list by name and read and update its _size and _capacity fields beside it.
struct ptr_owner {
    ARRAY_LIST_FIELDS(items);
};

// Serves every by-value list in these tests, whatever the element type; the macros are given the
// type when the list is created.
struct int_owner {
    ARRAY_LIST_FIELDS(values);
};

// key orders the records, and tag marks each one so that tests can tell equal keys apart and check
// stability.
struct keyed {
    int key;
    int tag;
};

// Reads a by-value list of int32_t in list order.
std::vector<int> ints_of(const int_owner &o)
{
    std::vector<int> out;
    for (int32_t i = 0; i < o.values_size; ++i) out.push_back(GET_ARRAY_LIST(o.values, int32_t, i));
    return out;
}

// The tags of a by-pointer list of keyed records, in list order.
std::vector<int> tags_of(const ptr_owner &o)
{
    std::vector<int> out;
    for (int32_t i = 0; i < o.items_size; ++i) out.push_back(GET_ARRAY_LIST(o.items, keyed *, i)->tag);
    return out;
}

// The key function of the ordered-array macros: they pass it an element, here a record pointer,
// and compare what it returns.
const void *key_of_keyed(const void *element) { return &static_cast<const keyed *>(element)->key; }

// Three-way compare by relational tests rather than subtraction, so extreme values cannot
// overflow.
int compare_int_keys(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a);
    int y = *static_cast<const int *>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

class ArrayListTest : public ::testing::Test {
protected:
    // Declared before pool, so the host already exists when pool is taken from it.
    zdl::test::TestHost host;
    pool_handle pool = host.pool();
};

// Each add to a full list grows the capacity to old + old / 2 + 1. From 4 that is 4 + 2 + 1 = 7,
// and from 7 it is 7 + 3 + 1 = 11. A list created with 0 starts at 1.
TEST_F(ArrayListTest, CapacityGrowsByHalfPlusOne)
{
    struct Case {
        int32_t initial;
        std::vector<int32_t> capacity_after_each_add;
    };
    const Case cases[] = {
        {0, {1, 2, 4, 4, 7, 7, 7, 11}},
        {1, {1, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11, 17}},
        {3, {3, 3, 3, 5, 5, 8}},
    };
    for (const Case &c : cases) {
        int_owner o{};
        NEW_ARRAY_LIST(o.values, c.initial, int32_t, 1, pool);
        for (size_t i = 0; i < c.capacity_after_each_add.size(); ++i) {
            int32_t v = static_cast<int32_t>(100 + i);
            // By-value adds pass the element's address, and the list copies what it points to.
            ADD_ARRAY_LIST(o.values, &v);
            EXPECT_EQ(o.values_capacity, c.capacity_after_each_add[i]) << "initial " << c.initial << ", add " << i;
        }
        // Growing copies the elements already held.
        std::vector<int> expected;
        for (size_t i = 0; i < c.capacity_after_each_add.size(); ++i) expected.push_back(static_cast<int>(100 + i));
        EXPECT_EQ(ints_of(o), expected) << "initial " << c.initial;
    }
}

// 50 + 25 + 1 = 76, reached on the first add past the initial capacity.
TEST_F(ArrayListTest, ListOfFiftyGrowsToSeventySix)
{
    ptr_owner o{};
    NEW_ARRAY_LIST(o.items, 50, keyed *, 0, pool);
    std::vector<keyed> records(51);
    for (int i = 0; i < 50; ++i) ADD_ARRAY_LIST(o.items, &records[i]);
    EXPECT_EQ(o.items_capacity, 50);
    ADD_ARRAY_LIST(o.items, &records[50]);
    EXPECT_EQ(o.items_capacity, 76);
    EXPECT_EQ(o.items_size, 51);
    for (int i = 0; i < 51; ++i) EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, i), &records[i]);
}

// Any index past the end or below zero appends, so 7, −1 and −5 all put 9 last.
TEST_F(ArrayListTest, InsertPosition)
{
    struct Case {
        int32_t index;
        std::vector<int> expected;
    };
    // Into [1, 2, 3], inserting 9.
    const Case cases[] = {
        {0, {9, 1, 2, 3}},  {1, {1, 9, 2, 3}},  {2, {1, 2, 9, 3}},
        {3, {1, 2, 3, 9}},  {7, {1, 2, 3, 9}},  {-1, {1, 2, 3, 9}},
        {-5, {1, 2, 3, 9}},
    };
    for (const Case &c : cases) {
        int_owner o{};
        NEW_ARRAY_LIST(o.values, 3, int32_t, 1, pool);
        for (int32_t v : {1, 2, 3}) ADD_ARRAY_LIST(o.values, &v);
        int32_t x = 9;
        // The list is full: the insertion also grows it.
        INSERT_ARRAY_LIST(o.values, &x, c.index);
        EXPECT_EQ(ints_of(o), c.expected) << "index " << c.index;
    }
}

// The list holds the record addresses: inserting at 0 shifts the three pointers up and grows the
// two-slot list.
TEST_F(ArrayListTest, ByPointerInsertKeepsAddresses)
{
    keyed a{1, 1}, b{2, 2}, c{3, 3}, x{0, 9};
    ptr_owner o{};
    NEW_ARRAY_LIST(o.items, 2, keyed *, 0, pool);
    ADD_ARRAY_LIST(o.items, &a);
    ADD_ARRAY_LIST(o.items, &b);
    ADD_ARRAY_LIST(o.items, &c);
    INSERT_ARRAY_LIST(o.items, &x, 0);
    ASSERT_EQ(o.items_size, 4);
    EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, 0), &x);
    EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, 1), &a);
    EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, 2), &b);
    EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, 3), &c);
}

TEST_F(ArrayListTest, ByValueAddCopiesTheElement)
{
    int_owner o{};
    NEW_ARRAY_LIST(o.values, 2, int32_t, 1, pool);
    int32_t v = 5;
    ADD_ARRAY_LIST(o.values, &v);
    v = 6;
    EXPECT_EQ(ints_of(o), std::vector<int>({5}));
}

// INDEX_ARRAY_LIST reports the last equal element and REMOVE takes that one, so in [1, 2, 1, 3]
// the 1 at index 2 goes. A missing value gives −1 and leaves the list as it was, even when the
// list is empty.
TEST_F(ArrayListTest, RemoveTakesTheLastEqualElement)
{
    struct Case {
        std::vector<int> before;
        int32_t removed;
        std::vector<int> after;
        int32_t index_before;
    };
    const Case cases[] = {
        {{1, 2, 1, 3}, 1, {1, 2, 3}, 2},
        {{1, 2, 3}, 3, {1, 2}, 2},
        {{1, 2, 3}, 1, {2, 3}, 0},
        {{1, 2, 3}, 4, {1, 2, 3}, -1},
        {{}, 1, {}, -1},
    };
    for (const Case &c : cases) {
        int_owner o{};
        NEW_ARRAY_LIST(o.values, 4, int32_t, 1, pool);
        for (int32_t v : c.before) ADD_ARRAY_LIST(o.values, &v);
        EXPECT_EQ(INDEX_ARRAY_LIST(o.values, &c.removed), c.index_before);
        REMOVE_ARRAY_LIST(o.values, &c.removed);
        EXPECT_EQ(ints_of(o), c.after);
    }
}

// A by-pointer list matches addresses, not contents: a record equal to a byte for byte is not
// found, and removing it changes nothing.
TEST_F(ArrayListTest, ByPointerEqualityIsIdentity)
{
    keyed a{1, 1}, b{2, 2}, twin_of_a{1, 1};
    ptr_owner o{};
    NEW_ARRAY_LIST(o.items, 4, keyed *, 0, pool);
    ADD_ARRAY_LIST(o.items, &a);
    ADD_ARRAY_LIST(o.items, &b);
    ADD_ARRAY_LIST(o.items, &a);
    EXPECT_EQ(INDEX_ARRAY_LIST(o.items, &a), 2);
    EXPECT_EQ(INDEX_ARRAY_LIST(o.items, &twin_of_a), -1);
    REMOVE_ARRAY_LIST(o.items, &twin_of_a);
    EXPECT_EQ(o.items_size, 3);
    // The later occurrence goes: [a, b, a] becomes [a, b].
    REMOVE_ARRAY_LIST(o.items, &a);
    ASSERT_EQ(o.items_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, 0), &a);
    EXPECT_EQ(GET_ARRAY_LIST(o.items, keyed *, 1), &b);
}

// A by-value match compares the whole record: the copy of a matches, but b, with the same key and
// another tag, does not.
TEST_F(ArrayListTest, ByValueEqualityComparesEveryByte)
{
    keyed a{1, 1}, b{1, 2};
    int_owner o{};
    NEW_ARRAY_LIST(o.values, 2, keyed, 1, pool);
    ADD_ARRAY_LIST(o.values, &a);
    keyed copy_of_a = a;
    EXPECT_EQ(INDEX_ARRAY_LIST(o.values, &copy_of_a), 0);
    EXPECT_EQ(INDEX_ARRAY_LIST(o.values, &b), -1);
}

// Each record goes before the first one whose key is not less than its own, so among equal keys
// the newest leads. For keys 5, 3, 5 the list is [0], then 3 goes first as [1, 0], then the second
// 5 goes before record 0 as [1, 2, 0].
TEST_F(ArrayListTest, OrderedInsertPutsTheNewestFirstAmongEqualKeys)
{
    struct Case {
        std::vector<int> keys; // inserted in this order; a record's tag is its insertion number
        std::vector<int> tags; // the resulting order
    };
    const Case cases[] = {
        {{5, 3, 5}, {1, 2, 0}},
        {{1, 2, 3, 4}, {0, 1, 2, 3}},
        {{4, 3, 2, 1}, {3, 2, 1, 0}},
        {{2, 2, 2, 2}, {3, 2, 1, 0}},
        {{1, 3, 3, 5, 3}, {0, 4, 2, 1, 3}},
        {{7, 1, 7, 1, 4, 7, 4}, {3, 1, 6, 4, 5, 2, 0}},
    };
    for (const Case &c : cases) {
        std::vector<keyed> records(c.keys.size());
        ptr_owner o{};
        NEW_ARRAY_LIST(o.items, 2, keyed *, 0, pool);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            records[i] = {c.keys[i], static_cast<int>(i)};
            ADD_ORDERED_ARRAY(o.items, &records[i], compare_int_keys, key_of_keyed);
        }
        EXPECT_EQ(tags_of(o), c.tags);
    }
}

TEST_F(ArrayListTest, OrderedInsertMatchesInsertBeforeFirstNotLess)
{
    // A longer run against the rule written directly: the binary search
    // followed by the forward scan must land where a linear search would.
    std::vector<keyed> records(200);
    std::vector<int> model; // tags in expected order
    ptr_owner o{};
    NEW_ARRAY_LIST(o.items, 0, keyed *, 0, pool);
    uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Keys from 0 to 22 from a simple linear congruential generator, so the 200 records repeat
        // keys often.
        records[i] = {static_cast<int>((seed >> 16) % 23), i};
        size_t at = 0;
        while (at < model.size() && records[model[at]].key < records[i].key) ++at;
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), i);
        ADD_ORDERED_ARRAY(o.items, &records[i], compare_int_keys, key_of_keyed);
    }
    EXPECT_EQ(tags_of(o), model);
}

// For keys [1, 3, 3, 5] the search finds the first element not less than the key, which is the
// first of the equal keys for 3. Past the largest key it gives −1 and null, and an empty list
// gives −1.
TEST_F(ArrayListTest, FindFirstNotLess)
{
    keyed r[] = {{1, 0}, {3, 1}, {3, 2}, {5, 3}};
    ptr_owner o{};
    NEW_ARRAY_LIST(o.items, 4, keyed *, 0, pool);
    for (keyed &k : r) ADD_ARRAY_LIST(o.items, &k);
    struct Case {
        int key;
        int32_t index;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(FIND_FIRST_INDEX_GE_ORDERED_ARRAY(o.items, compare_int_keys, key_of_keyed, &c.key), c.index)
            << "key " << c.key;
        void *found = FIND_FIRST_GE_ORDERED_ARRAY(o.items, compare_int_keys, key_of_keyed, &c.key);
        EXPECT_EQ(found, c.index < 0 ? nullptr : static_cast<void *>(&r[c.index])) << "key " << c.key;
    }
    ptr_owner empty{};
    NEW_ARRAY_LIST(empty.items, 1, keyed *, 0, pool);
    int key = 3;
    EXPECT_EQ(FIND_FIRST_INDEX_GE_ORDERED_ARRAY(empty.items, compare_int_keys, key_of_keyed, &key), -1);
}

// The sort hands the comparator element addresses. In a by-value list these are the records, and
// the by-pointer case below uses the same function, so there it must receive the held pointers,
// which are the records again.
int compare_keyed_values(const void *a, const void *b)
{
    return compare_int_keys(&static_cast<const keyed *>(a)->key, &static_cast<const keyed *>(b)->key);
}

// Counts comparator calls; reset before each sort.
int g_compare_calls = 0;
int counting_compare_int32(const void *a, const void *b)
{
    ++g_compare_calls;
    return compare_int_keys(a, b);
}

// Equal keys keep their order: keys 2, 1, 2, 1 sort to tags 1, 3, 0, 2 in both kinds of list.
TEST_F(ArrayListTest, SortIsStable)
{
    struct Case {
        std::vector<keyed> before;
        std::vector<int> tags_after;
    };
    const Case cases[] = {
        {{{2, 0}, {1, 1}, {2, 2}, {1, 3}}, {1, 3, 0, 2}},
        {{{3, 0}, {2, 1}, {1, 2}}, {2, 1, 0}},
        {{{1, 0}, {1, 1}, {1, 2}}, {0, 1, 2}},
        {{{5, 0}}, {0}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        // By value: the records themselves move.
        int_owner v{};
        NEW_ARRAY_LIST(v.values, 4, keyed, 1, pool);
        for (const keyed &k : c.before) ADD_ARRAY_LIST(v.values, &k);
        SORT_ARRAY_LIST(v.values, compare_keyed_values);
        std::vector<int> tags;
        for (int32_t i = 0; i < v.values_size; ++i) tags.push_back(GET_ARRAY_LIST(v.values, keyed, i).tag);
        EXPECT_EQ(tags, c.tags_after);

        // By pointer: the same order, the records stay put.
        std::vector<keyed> records = c.before;
        ptr_owner p{};
        NEW_ARRAY_LIST(p.items, 4, keyed *, 0, pool);
        for (keyed &k : records) ADD_ARRAY_LIST(p.items, &k);
        SORT_ARRAY_LIST(p.items, compare_keyed_values);
        EXPECT_EQ(tags_of(p), c.tags_after);
    }
}

TEST_F(ArrayListTest, SortRunsEveryPass)
{
    // No early exit: a sorted list of n elements still costs n(n-1)/2 compares.
    struct Case {
        std::vector<int> values;
        int compares;
    };
    const Case cases[] = {{{1, 2, 3, 4, 5}, 10}, {{5, 4, 3, 2, 1}, 10}, {{1, 2}, 1}, {{1}, 0}};
    for (const Case &c : cases) {
        int_owner o{};
        NEW_ARRAY_LIST(o.values, 5, int32_t, 1, pool);
        for (int32_t v : c.values) ADD_ARRAY_LIST(o.values, &v);
        g_compare_calls = 0;
        SORT_ARRAY_LIST(o.values, counting_compare_int32);
        EXPECT_EQ(g_compare_calls, c.compares);
        std::vector<int> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        // The result must also match std::sort.
        EXPECT_EQ(ints_of(o), sorted);
    }
}

// A list created with 0 gets capacity 1. After DELETE the pointer is null and both counts are
// zero, and the next add starts a new array of one.
TEST_F(ArrayListTest, DeletedListHasNothingAndGrowsToOne)
{
    int_owner o{};
    NEW_ARRAY_LIST(o.values, 0, int32_t, 1, pool);
    EXPECT_EQ(o.values_capacity, 1);
    int32_t v = 4;
    ADD_ARRAY_LIST(o.values, &v);
    ADD_ARRAY_LIST(o.values, &v);
    DELETE_ARRAY_LIST(o.values);
    EXPECT_EQ(o.values, nullptr);
    EXPECT_EQ(o.values_size, 0);
    EXPECT_EQ(o.values_capacity, 0);
    v = 8;
    ADD_ARRAY_LIST(o.values, &v);
    EXPECT_EQ(o.values_capacity, 1);
    EXPECT_EQ(ints_of(o), std::vector<int>({8}));
}

TEST_F(ArrayListTest, AllocationsAreTracedWithTheirSizes)
{
    // Growth frees exactly what it allocated: the old array's bytes.
    base_malloc_trace = 1;
    int_owner o{};
    NEW_ARRAY_LIST(o.values, 2, int32_t, 1, pool);
    int32_t v = 1;
    for (int i = 0; i < 3; ++i) ADD_ARRAY_LIST(o.values, &v);
    DELETE_ARRAY_LIST(o.values);
    base_malloc_trace = 0;
    std::vector<std::string> sizes;
    for (const std::string &line : host.log()) {
        if (line.rfind("MALLOC: ", 0) == 0 || line.rfind("MFREE: ", 0) == 0) {
            // "KIND: file line address size (...)"
            char kind[16], file[128], addr[32], size[32];
            // %*d skips the line number, so the four fields kept are kind, file, address and size.
            ASSERT_EQ(std::sscanf(line.c_str(), "%15s %127s %*d %31s %31s", kind, file, addr, size), 4) << line;
            sizes.push_back(std::string(kind) + size);
        }
    }
    EXPECT_EQ(sizes, std::vector<std::string>({"MALLOC:8", "MALLOC:16", "MFREE:-8", "MFREE:-16"}));
}

TEST_F(ArrayListTest, TextComparisons)
{
    struct Case {
        const char *a;
        const char *b;
        int equal;
    };
    // Trailing blanks are ignored, but case and other differences in length are not: "ab" equals
    // "ab  " and an empty text equals blanks.
    const Case cases[] = {{"ab", "ab", 1}, {"ab", "ab  ", 1}, {"ab", "a", 0}, {"a", "A", 0}, {"", "  ", 1}};
    for (const Case &c : cases) EXPECT_EQ(array_list_string_eq(c.a, c.b), c.equal) << c.a << "|" << c.b;

    char x[] = "x";
    // Pointer equality: the same array matches, but an equal literal stored elsewhere does not.
    EXPECT_EQ(array_list_ptr_eq(x, x), 1);
    EXPECT_EQ(array_list_ptr_eq(x, "x"), 0);
}

TEST_F(ArrayListTest, TextInArray)
{
    char s1[] = "S";
    char s2[] = "TEE";
    char *texts[] = {s1, s2};
    struct Case {
        const char *text;
        int32_t count;
        int found;
    };
    // Only the first count entries are searched, with trailing blanks ignored and case kept, so
    // with count 1 TEE is never reached.
    const Case cases[] = {{"S", 2, 1}, {"S  ", 2, 1}, {"TEE", 2, 1}, {"TEE", 1, 0}, {"s", 2, 0}, {"S", 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(index_array_list_char(texts, c.count, c.text), c.found) << c.text << " in " << c.count;
}

// Each misuse must end the host's run and leave the failed assertion in the log. The first misuse
// is a by-pointer list of records wider than a pointer, and the second sorts a by-value list of
// 1025-byte records, larger than SORT_SWAP_BYTES.
TEST_F(ArrayListTest, InconsistentUseEndsTheRun)
{
    struct Case {
        const char *name;
        void (*misuse)(pool_handle);
        const char *condition;
    };
    const Case cases[] = {
        {"record held by pointer",
         [](pool_handle p) {
             ptr_owner o{};
             NEW_ARRAY_LIST(o.items, 2, keyed[4], 0, p);
         },
         "Assertion failed: sizeof(void*) >= type_size"},
        {"oversized by-value sort",
         [](pool_handle p) {
             struct big {
                 char bytes[1025];
             };
             int_owner o{};
             NEW_ARRAY_LIST(o.values, 2, big, 1, p);
             SORT_ARRAY_LIST(o.values, compare_int_keys);
         },
         "Assertion failed: type_size <= SORT_SWAP_BYTES"},
    };
    for (const Case &c : cases) {
        host.clear_log();
        EXPECT_TRUE(host.run([&] { c.misuse(pool); })) << c.name;
        EXPECT_TRUE(host.logged(c.condition)) << c.name;
        // Resets the module globals left by the ended run before the next case.
        zdl::test::TestHost::reset_module_globals();
    }
}

} // namespace
