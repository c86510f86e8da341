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
    double first = host_random_uniform(a);
    EXPECT_DOUBLE_EQ(first, (3796174982.0 + 0.5) / 4294967296.0);
    EXPECT_DOUBLE_EQ(host_random_uniform(a), (4182529786.0 + 0.5) / 4294967296.0);
    EXPECT_DOUBLE_EQ(host_random_uniform(b), first);
    host_random_close(a);
    host_random_close(b);
    EXPECT_EQ(host.kernel().live_random_streams(), 0u);
}
