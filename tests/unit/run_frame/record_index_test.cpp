#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "record_index.h"
#include "record_slab.h"
#include "test_host.h"

namespace {

struct rec {
    uintptr_t key;
    int payload;
};

struct owner {
    RECORD_INDEX_FIELDS(index);
};

uintptr_t key_of(const void *r) { return static_cast<const rec *>(r)->key; }
// Few distinct hashes: long probe runs that wrap around the table's end,
// where removal has to move records back across the gap.
uint32_t clustered_hash(uintptr_t key) { return static_cast<uint32_t>(key % 5); }

class RecordIndexTest : public ::testing::Test {
protected:
    zdl::test::TestHost host;
    pool_handle pool = host.pool();
    owner o{};
    void *put(rec *r, hash_map_hash_fn h)
    {
        return record_index_put(&o.index, &o.index_size, &o.index_capacity, r, h, key_of, pool);
    }
    rec *get(uintptr_t k, hash_map_hash_fn h)
    {
        return static_cast<rec *>(record_index_get(o.index, o.index_capacity, k, h, key_of));
    }
    int remove(uintptr_t k, hash_map_hash_fn h)
    {
        return record_index_remove(o.index, &o.index_size, o.index_capacity, k, h, key_of);
    }
};

TEST_F(RecordIndexTest, EmptyFindsNothingAndAnEqualKeyReplaces)
{
    EXPECT_EQ(get(7, hash_map_int_hash), nullptr);
    EXPECT_EQ(remove(7, hash_map_int_hash), 0);
    rec a{7, 1}, b{7, 2};
    EXPECT_EQ(put(&a, hash_map_int_hash), nullptr);
    EXPECT_EQ(put(&b, hash_map_int_hash), &a);
    EXPECT_EQ(o.index_size, 1);
    EXPECT_EQ(get(7, hash_map_int_hash), &b);
}

// Against a reference map through growth and removals in a random order,
// with every key looked up after every change (present and absent alike).
TEST_F(RecordIndexTest, AgreesWithAReferenceThroughGrowthAndRemovals)
{
    for (hash_map_hash_fn h : {clustered_hash, hash_map_int_hash}) {
        owner fresh{};
        o = fresh;
        std::vector<rec> recs(300);
        for (size_t i = 0; i < recs.size(); ++i) recs[i] = {i * 7 + 1, static_cast<int>(i)};
        std::map<uintptr_t, rec *> ref;
        std::mt19937 rng(5);
        auto check = [&] {
            ASSERT_EQ(o.index_size, static_cast<int32_t>(ref.size()));
            ASSERT_LE(o.index_size * 4, o.index_capacity * 3);
            for (const rec &r : recs) {
                auto it = ref.find(r.key);
                ASSERT_EQ(get(r.key, h), it == ref.end() ? nullptr : it->second) << r.key;
            }
        };
        for (rec &r : recs) {
            put(&r, h);
            ref[r.key] = &r;
            if (r.payload % 17 == 0) check();
        }
        check();
        std::vector<size_t> order(recs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t n = 0; n < order.size(); ++n) {
            uintptr_t k = recs[order[n]].key;
            ASSERT_EQ(remove(k, h), 1);
            ASSERT_EQ(remove(k, h), 0);
            ref.erase(k);
            if (n % 3 == 0) check();
            // Put some back: removed slots are reused by later probes.
            if (n % 10 == 0) {
                put(&recs[order[n]], h);
                ref[k] = &recs[order[n]];
            }
        }
        check();
    }
}

// Room made ahead for n records holds them without growing, and the table
// is exactly the size that growing to n records gives; more records than
// that grow it as before. An index that has a table is left alone.
TEST_F(RecordIndexTest, RoomMadeAheadMatchesGrowth)
{
    std::vector<rec> recs(800);
    for (size_t i = 0; i < recs.size(); ++i) recs[i] = {i * 3 + 2, static_cast<int>(i)};
    for (int32_t n : {1, 12, 13, 24, 25, 96, 97, 450, 768, 769}) {
        owner grown{};
        for (int32_t i = 0; i < n; ++i)
            record_index_put(&grown.index, &grown.index_size, &grown.index_capacity, &recs[i], clustered_hash,
                             key_of, pool);
        o = owner{};
        record_index_reserve(&o.index, &o.index_capacity, n, pool);
        void **table = o.index;
        EXPECT_EQ(o.index_capacity, grown.index_capacity) << n;
        for (int32_t i = 0; i < n; ++i) put(&recs[i], clustered_hash);
        EXPECT_EQ(o.index, table) << n;
        EXPECT_EQ(o.index_capacity, grown.index_capacity) << n;
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(get(recs[i].key, clustered_hash), &recs[i]) << n;
        record_index_reserve(&o.index, &o.index_capacity, 4 * n, pool);
        EXPECT_EQ(o.index, table) << n;
        put(&recs[n], clustered_hash);
        EXPECT_EQ(get(recs[n].key, clustered_hash), &recs[n]) << n;
    }
}

struct big {
    uint64_t words[21];  // 168 bytes, as a store SKU delivery
};

TEST(RecordSlab, RecordsAreZeroDistinctAndReusedCleared)
{
    zdl::test::TestHost host;
    record_slab slab{};
    std::set<big *> seen;
    std::vector<big *> all;
    for (int i = 0; i < 600; ++i) {  // more than one block
        big *b = RECORD_SLAB_NEW(&slab, host.pool(), big);
        for (uint64_t w : b->words) ASSERT_EQ(w, 0u);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
        ASSERT_TRUE(seen.insert(b).second);
        std::memset(b, 0xAB, sizeof(big));
        all.push_back(b);
    }
    // Records may not overlap: each still holds its own fill.
    for (big *b : all)
        for (uint64_t w : b->words) ASSERT_EQ(w, 0xABABABABABABABABu);
    record_slab_give_back(&slab, all[3]);
    record_slab_give_back(&slab, nullptr);
    big *again = RECORD_SLAB_NEW(&slab, host.pool(), big);
    EXPECT_EQ(again, all[3]);
    for (uint64_t w : again->words) EXPECT_EQ(w, 0u);
    EXPECT_EQ(seen.count(RECORD_SLAB_NEW(&slab, host.pool(), big)), 0u);
}

}  // namespace
