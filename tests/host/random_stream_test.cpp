#include <gtest/gtest.h>

#include "host.h"
#include "random_stream.h"
#include "test_host.h"

using zdl::host::RandomStream;

// The generator must reproduce the 1998-seeded Mersenne Twister exactly:
// recommended packs depend on every draw.
TEST(RandomStream, FirstOutputsFromSeedOne)
{
    RandomStream s(1);
    EXPECT_EQ(s.next_u32(), 3796174982u);
    EXPECT_EQ(s.next_u32(), 4182529786u);
    EXPECT_EQ(s.next_u32(), 2180050607u);
}

TEST(RandomStream, UniformIsTheOutputMappedInsideTheOpenInterval)
{
    RandomStream a(1), b(1);
    for (int i = 0; i < 2000; ++i) {  // past the first refill of the state
        uint32_t x = a.next_u32();
        double u = b.next_uniform();
        EXPECT_DOUBLE_EQ(u, (x + 0.5) / 4294967296.0);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_GT(RandomStream(0).next_uniform(), 0.0);
}

// Through the module's wrappers: streams of one seed draw alike and do not
// share state; a closed stream is gone from the host.
TEST(RandomStream, ModuleStreamsAreIndependent)
{
    zdl::test::TestHost host;
    random_stream_handle a = host_random_open(1);
    random_stream_handle b = host_random_open(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(host.kernel().live_random_streams(), 2u);
    double first = 0.0, second = 0.0, other = 0.0;
    ASSERT_EQ(host_random_uniform(a, &first), 0);
    EXPECT_DOUBLE_EQ(first, (3796174982.0 + 0.5) / 4294967296.0);
    ASSERT_EQ(host_random_uniform(a, &second), 0);
    EXPECT_DOUBLE_EQ(second, (4182529786.0 + 0.5) / 4294967296.0);
    ASSERT_EQ(host_random_uniform(b, &other), 0);
    EXPECT_DOUBLE_EQ(other, first);
    host_random_close(a);
    host_random_close(b);
    EXPECT_EQ(host.kernel().live_random_streams(), 0u);
}

// Without a stream, or on a host without the random service, a draw fails
// and the host is not asked: the draw is left as it was and a stream made
// earlier has not moved on.
TEST(RandomStream, DrawWithoutStreamOrServiceFails)
{
    zdl::test::TestHost host;
    double draw = 7.0;
    EXPECT_EQ(host_random_uniform(nullptr, &draw), -1);
    EXPECT_EQ(draw, 7.0);

    random_stream_handle a = host_random_open(1);
    ASSERT_NE(a, nullptr);
    zdl_kernel without = *host.kernel().record();
    without.random_open = nullptr;
    without.random_uniform = nullptr;
    without.random_close = nullptr;
    Exported_HQHandle = &without;
    EXPECT_EQ(host_random_open(1), nullptr);
    EXPECT_EQ(host_random_uniform(a, &draw), -1);
    Exported_HQHandle = host.kernel().record();
    EXPECT_EQ(draw, 7.0);
    ASSERT_EQ(host_random_uniform(a, &draw), 0);
    EXPECT_DOUBLE_EQ(draw, (3796174982.0 + 0.5) / 4294967296.0);
    host_random_close(a);
}
