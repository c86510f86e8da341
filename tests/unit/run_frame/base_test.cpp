/*
 * Tests the pool allocation helpers, the assertion macro and the pool statistics trace, using a
 * TestHost that collects log lines and catches runs that end by exiting. The tests check the exact
 * shape of the trace lines with regular expressions. They check that a block is zero-filled and
 * that nothing is written while tracing is off. They check that running out of pool memory ends
 * the run with a return code of at least 1016 without lowering a higher one. They check that a
 * failed assertion writes one line and ends the run with at least 1012.
 */
#include <gtest/gtest.h>

#include <regex>

#include "base.h"
#include "test_host.h"

using zdl::test::TestHost;

TEST(BaseMemory, TraceLinesCarrySizeAndPoolUsage)
{
    TestHost host;
    pool_handle pool = host.pool();
    // Tracing is switched on by this global, so each traced call below adds one line to the host
    // log.
    base_malloc_trace = 1;
    void *block = base_malloc(pool, 24, "request.cpp", 42);
    base_free(pool, block, 24, "request.cpp", 43);
    void *other = base_malloc(pool, 40, "pack.cpp", 7);
    base_free(pool, other, 40, "pack.cpp", 8);
    // A null block writes no line, which is why exactly four lines are expected from the five
    // calls.
    base_free(pool, nullptr, 16, "pack.cpp", 9); /* nothing to free, nothing logged */

    ASSERT_EQ(host.log().size(), 4u);
    // A malloc line holds the file, the line, a hex address, the size and two kilobyte figures
    // with two decimals; the free line shows the size negated and its figures carry no K.
    std::regex malloc_line(R"(MALLOC: request\.cpp 42 [0-9A-F]+ 24 \(\d+\.\d\d K/ \d+\.\d\d K\))");
    std::regex free_line(R"(MFREE: pack\.cpp 8 [0-9A-F]+ -40 \(\d+\.\d\d / \d+\.\d\d\))");
    EXPECT_TRUE(std::regex_match(host.log()[0], malloc_line)) << host.log()[0];
    EXPECT_TRUE(std::regex_match(host.log()[3], free_line)) << host.log()[3];
}

TEST(BaseMemory, BlocksAreZeroFilledAndNoTraceWhenOff)
{
    TestHost host;
    pool_handle pool = host.pool();
    auto *bytes = static_cast<unsigned char *>(BASE_MALLOC(pool, 256));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0);
    EXPECT_TRUE(host.log().empty());
}

TEST(BaseMemory, RunningOutStopsWithAtLeast1016)
{
    struct Case {
        int rc_before;
        int rc_after;
    };
    // The exit code is the larger of rc and 1016: 0 and 1012 both end as 1016, while 1020 stays
    // 1020.
    for (Case c : {Case{0, 1016}, Case{1012, 1016}, Case{1020, 1020}}) {
        TestHost host;
        // With a 64 K limit, 1000 requests of 4096 bytes (about 4 MB) cannot all succeed, so the
        // run must stop partway through the loop.
        host.kernel().set_pool_limit(64 * 1024);
        pool_handle pool = host.pool();
        rc = c.rc_before;
        bool exited = host.run([&] {
            for (int i = 0; i < 1000; ++i) BASE_MALLOC(pool, 4096);
        });
        EXPECT_TRUE(exited);
        EXPECT_EQ(host.exit_code(), c.rc_after) << "rc before " << c.rc_before;
    }
}

TEST(BaseAssert, FailedAssertionLogsAndEndsTheRunAsAFailure)
{
    TestHost host;
    bool exited = host.run([] {
        ZDL_ASSERT(1 == 1);
        // Only this second assertion fails; ADD_FAILURE is reached only if the run goes on after
        // it.
        ZDL_ASSERT(2 + 2 == 5);
        ADD_FAILURE() << "the run went on after a failed assertion";
    });
    EXPECT_TRUE(exited);
    EXPECT_GE(host.exit_code(), 1012);
    ASSERT_EQ(host.log().size(), 1u);
    // rfind at position 0 tests for a prefix, because the line number at the end changes whenever
    // this file is edited.
    EXPECT_EQ(host.log()[0].rfind("Assertion failed: 2 + 2 == 5, file base_test.cpp, line ", 0), 0u)
        << host.log()[0];
}

TEST(BasePool, StatisticsLine)
{
    TestHost host;
    pool_handle pool = host.pool();
    BASE_MALLOC(pool, 1000);
    // The result counts at least the 1000 bytes requested, and the call writes the one statistics
    // line checked below.
    uint64_t used = base_trace_pool_stats(pool);
    EXPECT_GE(used, 1000u);
    ASSERT_EQ(host.log().size(), 1u);
    EXPECT_TRUE(std::regex_match(host.log()[0],
                                 std::regex(R"(pool size = \d+\.\d\d K, bytes free = \d+\.\d\d K, extents = 1)")))
        << host.log()[0];
    EXPECT_GT(base_trace_pool_bytes_free(pool), 0.0);
}
