/*
 * Tests the chained hash map macros on an owner struct whose fields map, map_size and
 * map_bucket_count come from HASH_MAP_FIELDS. The tests fix several rules. Bucket counts are
 * rounded up to a power of two. The table doubles once size reaches three quarters of the buckets.
 * New entries go to the head of their chain, and doubling pushes each old chain onto the new
 * heads. The two helpers read the map from outside: keys_in_order iterates it, and bucket_for
 * recomputes a key's bucket independently. record_release logs every key handed to a release
 * callback, and SetUp clears that log before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hash_map.h"
#include "test_host.h"

namespace {

struct owner {
    HASH_MAP_FIELDS(map);
};

// Keys and values of the entries in iteration order.
std::vector<uintptr_t> keys_in_order(const owner &o)
{
    std::vector<uintptr_t> keys;
    hash_map_iterator it;
    // The iterator is loaded here, and next is called until has_next drops to 0.
    INIT_HASH_MAP_ITERATOR(it, o.map);
    while (it.has_next) keys.push_back(it.next(&it)->key);
    return keys;
}

uint32_t bucket_for(uintptr_t key, int32_t bucket_count)
{
    // Masking works as a modulo only because bucket counts are powers of two; for example, a mixed
    // hash of 0x41f1bf7b with 8 buckets gives 0x41f1bf7b & 7 = 3.
    return hash_map_supplemental_hash(hash_map_ptr_hash(key)) & static_cast<uint32_t>(bucket_count - 1);
}

// This is shared by all tests, so SetUp empties it to keep one test's releases out of the next.
std::vector<uintptr_t> g_released;
void record_release(pool_handle, uintptr_t key) { g_released.push_back(key); }

class HashMapTest : public ::testing::Test {
protected:
    void SetUp() override { g_released.clear(); }
    zdl::test::TestHost host;
    // This initialiser can use host because host is declared just above it and so is built first.
    pool_handle pool = host.pool();
};

TEST_F(HashMapTest, BucketCountIsTheNextPowerOfTwo)
{
    struct Case {
        int32_t requested;
        int32_t buckets;
    };
    // Requests round up to a power of two, for example 60 to 64 and 65 to 128; 0 and negative
    // requests give a single bucket.
    const Case cases[] = {{60, 64}, {64, 64}, {65, 128}, {5, 8}, {2, 2}, {3, 4}, {1, 1}, {0, 1}, {-7, 1}};
    for (const Case &c : cases) {
        owner o{};
        NEW_HASH_MAP(o.map, c.requested, hash_map_ptr_hash, hash_map_ptr_eq, pool);
        EXPECT_EQ(o.map_bucket_count, c.buckets) << "requested " << c.requested;
        EXPECT_EQ(o.map_size, 0);
        ASSERT_NE(o.map, nullptr);
        for (int32_t i = 0; i < o.map_bucket_count; ++i) EXPECT_EQ(o.map[i], nullptr);
    }
}

TEST_F(HashMapTest, TableDoublesAtThreeQuartersLoad)
{
    struct Case {
        int32_t requested;
        int adds;
        int32_t buckets;
    };
    // The table doubles when size reaches 0.75 of the buckets. With 4 buckets, 2 adds stay put and
    // the third (3 ≥ 3) gives 8. With 64 buckets, 47 adds stay (47 < 48) and 48 give 128. Starting
    // from 4, six adds double twice: at 3 to 8 buckets, then at 6 ≥ 6 to 16. From 1 bucket, one
    // add already reaches 0.75, so it doubles to 2.
    const Case cases[] = {
        {4, 2, 4},   {4, 3, 8},    {1, 1, 2},     {0, 1, 2},    {2, 1, 2},
        {2, 2, 4},   {60, 47, 64}, {60, 48, 128}, {4, 6, 16},
    };
    for (const Case &c : cases) {
        owner o{};
        NEW_HASH_MAP(o.map, c.requested, hash_map_ptr_hash, hash_map_ptr_eq, pool);
        // The array is static so the stored addresses stay valid across cases; 64 slots cover the
        // largest case of 48 adds.
        static int values[64];
        for (int i = 0; i < c.adds; ++i) ADD_HASH_MAP(o.map, 1000 + i, &values[i]);
        EXPECT_EQ(o.map_bucket_count, c.buckets) << "requested " << c.requested << ", adds " << c.adds;
        EXPECT_EQ(o.map_size, c.adds);
        // Nothing is lost by doubling: every key is still found, in the
        // bucket its stored hash names.
        for (int i = 0; i < c.adds; ++i) {
            EXPECT_EQ(GET_HASH_MAP(o.map, 1000 + i), &values[i]);
            uintptr_t key = static_cast<uintptr_t>(1000 + i);
            bool in_its_bucket = false;
            // The bucket is found by bucket_for rather than by the map, so an entry left in a
            // stale bucket after doubling would fail here.
            for (hash_map_entry *e = o.map[bucket_for(key, o.map_bucket_count)]; e; e = e->next)
                if (e->key == key) in_its_bucket = true;
            EXPECT_TRUE(in_its_bucket) << key;
        }
    }
}

TEST_F(HashMapTest, SupplementalHashMixesAllBits)
{
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    // Worked by hand with 32-bit unsigned arithmetic and logical shifts.
    const Case cases[] = {
        {0x0u, 0xff83ef00u},        {0x1u, 0xff83cee7u},        {0x2u, 0xff83acceu},
        {0xc21u, 0xfe18184bu},      {0xffffffffu, 0x000021d6u}, {0x12345678u, 0x41f1bf7bu},
    };
    // The expected outputs were worked out by hand, so a change to the mixing function shows up as
    // a mismatch here.
    for (const Case &c : cases) EXPECT_EQ(hash_map_supplemental_hash(c.in), c.out) << std::hex << c.in;

    // Entries store the mixed hash of their key.
    owner o{};
    NEW_HASH_MAP(o.map, 8, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    ADD_HASH_MAP(o.map, 0x12345678, &o);
    // One add into 8 buckets does not double (1 < 6), so the entry sits in bucket 0x41f1bf7b & 7 =
    // 3.
    hash_map_entry *e = o.map[0x41f1bf7bu & 7u];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hash, 0x41f1bf7bu);
}

TEST_F(HashMapTest, HashAndEqualityFunctions)
{
    // This is a base-31 polynomial over the bytes: 'a' = 97 and 'b' = 98 give 97 × 31 + 98 = 3105,
    // and the empty string gives 0.
    EXPECT_EQ(hash_map_string_hash(reinterpret_cast<uintptr_t>("ab")), 3105u);
    EXPECT_EQ(hash_map_string_hash(reinterpret_cast<uintptr_t>("")), 0u);
    // Bytes count as unsigned: 0xE9 is 233, not -23.
    EXPECT_EQ(hash_map_string_hash(reinterpret_cast<uintptr_t>("\xE9")), 233u);

    // Pointer hashing keeps the low 32 bits, yet pointer equality compares the full word, so
    // 0x100000001 and 1 are unequal; integer equality compares only the low 32 bits, so that same
    // pair counts as equal.
    EXPECT_EQ(hash_map_ptr_hash(0x123456789abcdef0ull), 0x9abcdef0u);
    EXPECT_EQ(hash_map_ptr_hash(static_cast<uintptr_t>(-1)), 0xffffffffu);
    EXPECT_EQ(hash_map_ptr_eq(0x100000001ull, 0x1ull), 0);
    EXPECT_EQ(hash_map_ptr_eq(7, 7), 1);
    EXPECT_EQ(hash_map_int_hash(static_cast<uintptr_t>(-2)), 0xfffffffeu);
    EXPECT_EQ(hash_map_int_eq(0x100000001ull, 0x1ull), 1);
    EXPECT_EQ(hash_map_int_eq(2, 3), 0);

    struct Case {
        const char *a;
        const char *b;
        int16_t equal;
    };
    // Trailing blanks are ignored ("ab" equals "ab ") but case is not, so "a" differs from "A".
    const Case cases[] = {{"ab", "ab", 1}, {"ab", "ab ", 1}, {"ab", "ba", 0}, {"a", "A", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(hash_map_string_eq(reinterpret_cast<uintptr_t>(c.a), reinterpret_cast<uintptr_t>(c.b)), c.equal)
            << c.a << "|" << c.b;
}

TEST_F(HashMapTest, StringKeysFindEqualTexts)
{
    owner o{};
    NEW_HASH_MAP(o.map, 4, hash_map_string_hash, hash_map_string_eq, pool);
    char first[] = "SIZE";
    char second[] = "SIZE";
    int v1 = 1, v2 = 2;
    // first and second are separate arrays with the same text, so finding the entry through second
    // proves lookup is by text, not by address.
    ADD_HASH_MAP(o.map, first, &v1);
    EXPECT_EQ(GET_HASH_MAP(o.map, second), &v1);
    EXPECT_EQ(GET_HASH_MAP(o.map, "COLOR"), nullptr);

    // Equal key: size stays, value and key word are the new ones, and the
    // old key is released first.
    ADD_HASH_MAP_RELEASE(o.map, second, &v2, record_release);
    EXPECT_EQ(o.map_size, 1);
    EXPECT_EQ(GET_HASH_MAP(o.map, first), &v2);
    EXPECT_EQ(keys_in_order(o), std::vector<uintptr_t>({reinterpret_cast<uintptr_t>(second)}));
    EXPECT_EQ(g_released, std::vector<uintptr_t>({reinterpret_cast<uintptr_t>(first)}));
}

TEST_F(HashMapTest, ReplacingKeepsSizeAndPosition)
{
    owner o{};
    NEW_HASH_MAP(o.map, 64, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    int values[6];
    for (int k = 1; k <= 5; ++k) ADD_HASH_MAP(o.map, k, &values[k]);
    std::vector<uintptr_t> before = keys_in_order(o);
    // Replacing the value of an integer key leaves its chain position, and so the iteration order,
    // unchanged; the plain ADD makes no release calls.
    ADD_HASH_MAP(o.map, 3, &values[0]);
    EXPECT_EQ(o.map_size, 5);
    EXPECT_EQ(GET_HASH_MAP(o.map, 3), &values[0]);
    EXPECT_EQ(keys_in_order(o), before);
    EXPECT_TRUE(g_released.empty());
}

TEST_F(HashMapTest, RemoveTakesOnlyAnEqualKey)
{
    owner o{};
    NEW_HASH_MAP(o.map, 8, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    int v[4];
    for (int k = 1; k <= 3; ++k) ADD_HASH_MAP(o.map, k, &v[k]);

    struct Case {
        uintptr_t key;
        int removed;
        int32_t size_after;
    };
    // Removing an absent key (9) or removing a key twice returns 0 and releases nothing, so the
    // releases are exactly 2, 1 and 3, in that order. The bucket count stays 8 because removal
    // never shrinks the table.
    const Case cases[] = {{9, 0, 3}, {2, 1, 2}, {2, 0, 2}, {1, 1, 1}, {3, 1, 0}, {3, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(REMOVE_HASH_MAP_RELEASE(o.map, c.key, record_release), c.removed) << c.key;
        EXPECT_EQ(o.map_size, c.size_after) << c.key;
        EXPECT_EQ(GET_HASH_MAP(o.map, c.key), nullptr) << c.key;
    }
    EXPECT_EQ(g_released, std::vector<uintptr_t>({2, 1, 3}));
    EXPECT_EQ(o.map_bucket_count, 8);
}

TEST_F(HashMapTest, RemoveFromTheMiddleOfAChain)
{
    // Three keys in one bucket of a 16-bucket map: removing the middle one
    // keeps the other two linked.
    std::vector<uintptr_t> same;
    // This searches small integers for three keys that share key 1's bucket at 16 buckets; three
    // entries stay below 12, so no doubling moves them.
    for (uintptr_t k = 1; same.size() < 3; ++k)
        if (bucket_for(k, 16) == bucket_for(1, 16)) same.push_back(k);
    owner o{};
    NEW_HASH_MAP(o.map, 16, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    int v;
    for (uintptr_t k : same) ADD_HASH_MAP(o.map, k, &v);
    ASSERT_EQ(o.map_bucket_count, 16);
    EXPECT_EQ(REMOVE_HASH_MAP(o.map, same[1]), 1);
    // Head insertion built the chain as same[2], same[1], same[0], so unlinking the middle key
    // must join same[2] directly to same[0].
    EXPECT_EQ(keys_in_order(o), std::vector<uintptr_t>({same[2], same[0]}));
}

TEST_F(HashMapTest, IterationOrderFollowsChainsAndDoubling)
{
    // Keys a and b share a bucket at 4 and at 8 buckets; c does not share
    // theirs at either size.
    uintptr_t a = 1, b = 0, c = 0;
    // Sharing a bucket at 8 buckets also means sharing one at 4, because the 4-bucket index is the
    // low two bits of the 8-bucket index.
    for (uintptr_t k = a + 1; !b; ++k)
        if (bucket_for(k, 8) == bucket_for(a, 8)) b = k;
    for (uintptr_t k = 2; !c; ++k)
        if (k != b && bucket_for(k, 4) != bucket_for(a, 4) && bucket_for(k, 8) != bucket_for(a, 8)) c = k;

    owner o{};
    NEW_HASH_MAP(o.map, 4, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    int v;
    ADD_HASH_MAP(o.map, a, &v);
    ADD_HASH_MAP(o.map, b, &v);
    EXPECT_EQ(keys_in_order(o), std::vector<uintptr_t>({b, a})); // newest first

    // Three entries in 4 buckets reach 3 ≥ 0.75 × 4.
    ADD_HASH_MAP(o.map, c, &v); // size 3 of 4 buckets: doubles
    ASSERT_EQ(o.map_bucket_count, 8);
    std::vector<uintptr_t> expected =
        bucket_for(c, 8) < bucket_for(a, 8) ? std::vector<uintptr_t>{c, a, b} : std::vector<uintptr_t>{a, b, c};
    EXPECT_EQ(keys_in_order(o), expected); // the doubling reversed a and b
}

TEST_F(HashMapTest, IterationMatchesChainedTableModel)
{
    // Many keys through several doublings, against a direct model of the
    // table: head insertion, doubling by pushing each old chain onto the new
    // heads, iteration bucket by bucket from each head.
    owner o{};
    NEW_HASH_MAP(o.map, 2, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    std::vector<std::vector<uintptr_t>> model(2); // each chain, head first
    int v;
    for (uintptr_t i = 0; i < 300; ++i) {
        // Keys 40 apart from a base that is a multiple of 8 all have zero in their low three bits,
        // so they spread over buckets only through the supplemental hash.
        uintptr_t key = i * 40 + 0x7f0000; // address-like keys with equal low bits
        ADD_HASH_MAP(o.map, key, &v);
        std::vector<uintptr_t> &chain = model[bucket_for(key, static_cast<int32_t>(model.size()))];
        chain.insert(chain.begin(), key);
        size_t entries = i + 1;
        // This mirrors the three-quarter rule after each insertion, in float, so the model doubles
        // exactly when the map does.
        if (static_cast<float>(entries) >= static_cast<float>(model.size()) * 0.75f) {
            std::vector<std::vector<uintptr_t>> doubled(model.size() * 2);
            // Each old chain is walked from its head and each key is pushed onto the head of its
            // new chain, which reverses keys that stay together.
            for (const std::vector<uintptr_t> &old : model)
                for (uintptr_t k : old) {
                    std::vector<uintptr_t> &to = doubled[bucket_for(k, static_cast<int32_t>(doubled.size()))];
                    to.insert(to.begin(), k);
                }
            model.swap(doubled);
        }
    }
    ASSERT_EQ(o.map_bucket_count, static_cast<int32_t>(model.size()));
    std::vector<uintptr_t> expected;
    for (const std::vector<uintptr_t> &chain : model) expected.insert(expected.end(), chain.begin(), chain.end());
    EXPECT_EQ(keys_in_order(o), expected);
}

TEST_F(HashMapTest, IteratorOverEmptyMaps)
{
    owner o{};
    NEW_HASH_MAP(o.map, 16, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, o.map);
    EXPECT_EQ(it.has_next, 0);
    // Even an empty map gets its next function set.
    EXPECT_EQ(it.next, &hash_map_iterator_next);

    // A null table with 0 buckets is accepted, and it leaves nothing to iterate and no current
    // entry.
    init_hash_map_iterator(&it, nullptr, 0);
    EXPECT_EQ(it.has_next, 0);
    EXPECT_EQ(it.e, nullptr);
}

TEST_F(HashMapTest, IteratorStaysOnTheLastEntry)
{
    owner o{};
    NEW_HASH_MAP(o.map, 16, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    int v;
    ADD_HASH_MAP(o.map, 5, &v);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, o.map);
    ASSERT_EQ(it.has_next, 1);
    // The iterator has already found the first entry, and position points one past the bucket it
    // was found in.
    EXPECT_EQ(it.position, static_cast<int32_t>(bucket_for(5, 16)) + 1);
    hash_map_entry *e = it.next(&it);
    EXPECT_EQ(e->key, 5u);
    EXPECT_EQ(e->value, &v);
    EXPECT_EQ(it.has_next, 0);
    // After the last entry, has_next is 0 while e still points at the entry just returned.
    EXPECT_EQ(it.e, e);
}

TEST_F(HashMapTest, ClearAndDelete)
{
    owner o{};
    NEW_HASH_MAP(o.map, 8, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    int v;
    for (uintptr_t k = 1; k <= 4; ++k) ADD_HASH_MAP(o.map, k, &v);
    int32_t buckets = o.map_bucket_count;

    // Clearing releases all four keys but keeps the table and its bucket count, so the map can be
    // used again straight away.
    CLEAR_HASH_MAP_RELEASE(o.map, record_release);
    EXPECT_EQ(o.map_size, 0);
    EXPECT_EQ(o.map_bucket_count, buckets);
    EXPECT_EQ(g_released.size(), 4u);
    EXPECT_TRUE(keys_in_order(o).empty());
    EXPECT_EQ(GET_HASH_MAP(o.map, 2), nullptr);
    ADD_HASH_MAP(o.map, 2, &v); // a cleared map is still usable
    EXPECT_EQ(GET_HASH_MAP(o.map, 2), &v);

    g_released.clear();
    // Deleting releases the one remaining key, nulls the table pointer and zeroes both counts;
    // lookup and iteration on the null map then find nothing.
    DELETE_HASH_MAP_RELEASE(o.map, record_release);
    EXPECT_EQ(o.map, nullptr);
    EXPECT_EQ(o.map_size, 0);
    EXPECT_EQ(o.map_bucket_count, 0);
    EXPECT_EQ(g_released, std::vector<uintptr_t>({2}));
    EXPECT_EQ(GET_HASH_MAP(o.map, 2), nullptr);
    EXPECT_TRUE(keys_in_order(o).empty());
}

TEST_F(HashMapTest, NullTextKeyEndsTheRun)
{
    // A null text key fails an assertion inside the hash, and run returns true because the run
    // ended by exiting.
    EXPECT_TRUE(host.run([] { hash_map_string_hash(0); }));
    EXPECT_TRUE(host.logged("Assertion failed: k != 0"));
}

} // namespace
