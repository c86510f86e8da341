#include "pool.h"
#include "quiet_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <vector>

namespace zdl::host {
namespace {

bool all_zero(const void *block, uint64_t size)
{
    const auto *p = static_cast<const unsigned char *>(block);
    return std::all_of(p, p + size, [](unsigned char c) { return c == 0; });
}

bool aligned16(const void *p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// Sizes around the size-class, extent and rounding boundaries.
const uint64_t kSizes[] = {0, 1, 15, 16, 17, 100, 1024, 1025, 4000, 65535, 65536, 65537, 300000};

TEST(Pool, BlocksAreAlignedZeroedAndReusedZeroedAgain)
{
    for (uint64_t size : kSizes) {
        SCOPED_TRACE(size);
        Pool pool;
        uint64_t bytes = std::max<uint64_t>(size, 1);
        void *first = pool.allocate(size);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(aligned16(first));
        EXPECT_TRUE(all_zero(first, bytes));
        std::memset(first, 0xAB, bytes);
        pool.release(first, size);

        void *again = pool.allocate(size);
        EXPECT_EQ(again, first) << "a released block of the same size is reused";
        EXPECT_TRUE(all_zero(again, bytes));
    }
}

TEST(Pool, StatisticsFollowExtentsAndLiveBlocks)
{
    Pool pool;
    EXPECT_EQ(pool.total_bytes(), 0u);
    EXPECT_EQ(pool.free_bytes(), 0u);
    EXPECT_EQ(pool.extents(), 0u);

    void *a = pool.allocate(100);  // rounds to 112, first standard extent
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.total_bytes(), 65536u);
    EXPECT_EQ(pool.extents(), 1u);
    EXPECT_EQ(pool.live_bytes(), 112u);
    EXPECT_EQ(pool.free_bytes(), 65536u - 112u);

    // Larger than an extent: an extent of its own, and the current extent
    // keeps serving small blocks.
    void *big = pool.allocate(100000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pool.extents(), 2u);
    EXPECT_EQ(pool.total_bytes(), 65536u + 100000u);
    void *b = pool.allocate(32);
    EXPECT_EQ(static_cast<char *>(b), static_cast<char *>(a) + 112);
    EXPECT_EQ(pool.extents(), 2u);
    EXPECT_EQ(pool.live_bytes(), 112u + 100000u + 32u);

    pool.release(big, 100000);
    pool.release(a, 100);
    pool.release(b, 32);
    EXPECT_EQ(pool.live_bytes(), 0u);
    EXPECT_EQ(pool.free_bytes(), pool.total_bytes());
    EXPECT_EQ(pool.extents(), 2u);
}

TEST(Pool, SmallBlocksArePackedIntoExtents)
{
    Pool pool;
    const uint64_t count = 1000000;
    for (uint64_t i = 0; i < count; ++i) ASSERT_NE(pool.allocate(24), nullptr);
    // 24 rounds to 32, and the blocks are packed: nothing is lost between
    // them but the tail of an extent, and extents grow with the pool, so a
    // million records take a few dozen extents rather than thousands.
    EXPECT_EQ(pool.live_bytes(), count * 32);
    EXPECT_LE(pool.total_bytes(), count * 32 + 4 * 1024 * 1024);
    EXPECT_LT(pool.extents(), 40u);
}

TEST(Pool, LimitStopsGrowthAndFreedBlocksStillServe)
{
    const uint64_t limit = 100000;
    Pool pool(limit);
    EXPECT_EQ(pool.allocate(limit + 16), nullptr);
    EXPECT_EQ(pool.total_bytes(), 0u);

    std::vector<void *> blocks;
    while (void *p = pool.allocate(1000)) blocks.push_back(p);
    // The last extent is cut to the room left, so the pool fills the limit
    // (1008 bytes per block, minus one partly used extent tail each).
    EXPECT_EQ(pool.total_bytes(), limit);
    EXPECT_EQ(blocks.size(), 65u + 34u);
    EXPECT_EQ(pool.allocate(1000), nullptr);

    // Blocks smaller than what the extent tails still hold are served.
    EXPECT_NE(pool.allocate(16), nullptr);

    pool.release(blocks[10], 1000);
    void *again = pool.allocate(1000);
    EXPECT_EQ(again, blocks[10]);
    EXPECT_LE(pool.total_bytes(), limit);
}

TEST(Pool, LargeFreedBlockIsSplitForSmallerRequests)
{
    Pool pool;
    // The first block has an extent of its own, so there is no bump room.
    char *big = static_cast<char *>(pool.allocate(200000));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, 200000);
    pool.release(big, 200000);

    char *a = static_cast<char *>(pool.allocate(5000));  // rounds to 5008
    char *b = static_cast<char *>(pool.allocate(5000));
    EXPECT_EQ(a, big);
    EXPECT_EQ(b, big + 5008);
    EXPECT_TRUE(all_zero(a, 5000));
    EXPECT_TRUE(all_zero(b, 5000));
    EXPECT_EQ(pool.extents(), 1u);
    EXPECT_EQ(pool.total_bytes(), 200000u);
    EXPECT_EQ(pool.live_bytes(), 2u * 5008u);
}

// Extents of 2 MiB and more come from the system in another way than small
// ones; their blocks keep every promise of the pool: zeroed when new and when
// reused, aligned, writable to the last byte, freed with the pool, and
// the limit still counts them.
TEST(Pool, LargeExtentsKeepThePoolPromises)
{
    const uint64_t mib = 1024 * 1024;
    for (int round = 0; round < 3; ++round) {  // the memory of a deleted pool comes back zeroed too
        Pool pool;
        std::vector<unsigned char *> blocks;
        // A pool of tens of MiB: its standard extents reach 4 MiB, and
        // blocks of 3 MiB get extents of their own.
        for (int i = 0; i < 40; ++i) {
            const uint64_t size = i % 10 == 9 ? 3 * mib : 1000;
            auto *p = static_cast<unsigned char *>(pool.allocate(size));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(aligned16(p));
            ASSERT_TRUE(all_zero(p, size));
            std::memset(p, 0xC3, size);
            blocks.push_back(p);
        }
        for (int i = 0; i < 100000; ++i) {
            auto *p = static_cast<unsigned char *>(pool.allocate(240));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(all_zero(p, 240)) << i;
            std::memset(p, 0x3C, 240);
        }
        EXPECT_GE(pool.total_bytes(), 4 * 3 * mib + 100000 * 240);
        pool.release(blocks[9], 3 * mib);
        auto *again = static_cast<unsigned char *>(pool.allocate(3 * mib));
        EXPECT_EQ(again, blocks[9]);
        EXPECT_TRUE(all_zero(again, 3 * mib));
    }

    Pool limited(5 * mib);
    void *first = limited.allocate(3 * mib);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(all_zero(first, 3 * mib));
    EXPECT_EQ(limited.allocate(3 * mib), nullptr);
    EXPECT_LE(limited.total_bytes(), 5 * mib);
}

// Past 64 MiB a pool makes its next extent ahead on another thread. The
// blocks still come zeroed and apart, the statistics count only extents in
// use, and a limit is kept to the byte: the pool fills up to it, then says no.
TEST(Pool, ExtentsMadeAheadKeepThePoolPromises)
{
    const uint64_t mib = 1024 * 1024;
    for (uint64_t limit : {uint64_t{0}, 90 * mib}) {
        SCOPED_TRACE(limit);
        Pool pool(limit);
        uint64_t given = 0;
        unsigned char *last = nullptr;
        for (int i = 0; i < 40000; ++i) {
            auto *p = static_cast<unsigned char *>(pool.allocate(4000));
            if (!p) break;
            ASSERT_TRUE(all_zero(p, 4000)) << i;
            if (last) ASSERT_EQ(last[0], 0x5A) << i;  // the one before still holds its mark
            std::memset(p, 0x5A, 4000);
            last = p;
            given += 4000;
        }
        EXPECT_GE(pool.total_bytes(), pool.live_bytes());
        EXPECT_LE(pool.total_bytes() - pool.live_bytes(), 5 * mib) << "only the tail of the extent in use is free";
        if (limit == 0) {
            EXPECT_EQ(given, 40000u * 4000);
        } else {
            EXPECT_LE(pool.total_bytes(), limit);
            EXPECT_GE(given, limit - 5 * mib);
            EXPECT_EQ(pool.allocate(4000), nullptr);
        }
    }
}

// Random allocations and releases: every live block keeps its own contents,
// so no two live blocks ever overlap, and each new block starts zeroed.
// The thread that makes a large pool's next extent ahead takes none of the
// ending signals: they are the main thread's, held while a plan and its
// messages commit, and one taken by that thread then would end the process
// in the middle of the commit. Its maker's own mask stays as it was.
TEST(Pool, AThreadMadeAheadTakesNoEndingSignal)
{
    const int ending[] = {SIGHUP, SIGINT, SIGTERM};
    auto blocked_of = [&](const sigset_t &mask) {
        std::vector<int> blocked;
        for (int sig : ending)
            if (sigismember(&mask, sig)) blocked.push_back(sig);
        return blocked;
    };
    // The maker takes them, whatever this test's caller blocked.
    sigset_t taken, inherited, before, after;
    sigemptyset(&taken);
    for (int sig : ending) sigaddset(&taken, sig);
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &taken, &inherited), 0);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
    const std::vector<int> in_thread = async_without_ending_signals([&] {
                                           sigset_t mask;
                                           pthread_sigmask(SIG_BLOCK, nullptr, &mask);
                                           return blocked_of(mask);
                                       }).get();
    EXPECT_EQ(in_thread, std::vector<int>(std::begin(ending), std::end(ending)));
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
    EXPECT_EQ(blocked_of(after), blocked_of(before));
    pthread_sigmask(SIG_SETMASK, &inherited, nullptr);
}

TEST(Pool, LiveBlocksNeverOverlap)
{
    Pool pool;
    std::mt19937 random(12345);
    struct Live {
        unsigned char *p;
        uint64_t size;
        unsigned char mark;
    };
    std::vector<Live> live;
    const uint64_t sizes[] = {1, 8, 24, 48, 200, 1000, 1040, 3000, 70000};
    for (int step = 0; step < 20000; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            size_t i = random() % live.size();
            Live l = live[i];
            for (uint64_t k = 0; k < l.size; ++k) ASSERT_EQ(l.p[k], l.mark) << "step " << step;
            pool.release(l.p, l.size);
            live[i] = live.back();
            live.pop_back();
        } else {
            uint64_t size = sizes[random() % std::size(sizes)];
            auto *p = static_cast<unsigned char *>(pool.allocate(size));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(aligned16(p));
            ASSERT_TRUE(all_zero(p, size)) << "step " << step;
            auto mark = static_cast<unsigned char>(step % 255 + 1);
            std::memset(p, mark, size);
            live.push_back({p, size, mark});
        }
    }
    uint64_t expected_live = 0;
    for (const Live &l : live) {
        for (uint64_t k = 0; k < l.size; ++k) ASSERT_EQ(l.p[k], l.mark);
        expected_live += (l.size + 15) / 16 * 16;
    }
    EXPECT_EQ(pool.live_bytes(), expected_live);
}

}  // namespace
}  // namespace zdl::host
