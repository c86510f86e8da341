// The module binds only to a kernel of its own boundary version and size.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host_api.h"
#include "test_host.h"

extern "C" void *mcn_main(void *control_block, void *second_anchor);
extern "C" const zdl_boundary zdl_module_boundary;

TEST(McnMain, KernelOfAnotherVersionOrSizeIsNotBound)
{
    zdl::test::TestHost host;
    EXPECT_EQ(zdl_module_boundary.version, static_cast<uint32_t>(ZDL_HOST_API_VERSION));
    EXPECT_EQ(zdl_module_boundary.kernel_size, sizeof(zdl_kernel));
    struct Case {
        uint32_t version;
        uint32_t size;
    };
    const Case cases[] = {{ZDL_HOST_API_VERSION + 1, sizeof(zdl_kernel)}, {ZDL_HOST_API_VERSION, 16}};
    for (const Case &c : cases) {
        zdl_kernel other;
        std::memset(&other, 0, sizeof(other));
        other.version = c.version;
        other.size = c.size;
        zdl_control_block cb;
        std::memcpy(cb.eyecatcher, "ZDLGCB\0\0", 8);
        cb.kernel = &other;
        // Refused without calling a single service of the foreign kernel
        // (all are null here: any call would crash).
        EXPECT_EQ(mcn_main(&cb, nullptr), nullptr);
    }
}
