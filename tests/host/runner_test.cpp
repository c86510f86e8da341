// The runner binds only a module built against this host's boundary.
#include <gtest/gtest.h>

#include "runner.h"

using zdl::host::boundary_mismatch;

TEST(Runner, BoundaryOfAnotherVersionOrSizeIsRefusedWithBothSides)
{
    struct Case {
        uint32_t version;
        uint32_t size;
        bool refused;
    };
    const uint32_t size = sizeof(zdl_kernel);
    const Case cases[] = {
        {ZDL_HOST_API_VERSION, size, false},
        {ZDL_HOST_API_VERSION + 1, size, true},
        {ZDL_HOST_API_VERSION, size - 8, true},
        {0, 0, true},
    };
    for (const Case &c : cases) {
        std::string why = boundary_mismatch(zdl_boundary{c.version, c.size});
        SCOPED_TRACE(why);
        EXPECT_EQ(!why.empty(), c.refused);
        if (c.refused) {
            EXPECT_NE(why.find("boundary version " + std::to_string(c.version) + " with a kernel record of " +
                               std::to_string(c.size) + " bytes"),
                      std::string::npos);
            EXPECT_NE(why.find("this host has version " + std::to_string(ZDL_HOST_API_VERSION)), std::string::npos);
        }
    }
}

TEST(Runner, BuiltModuleLoadsAndStatesItsBoundary)
{
    zdl::host::Kernel kernel;
    std::string error;
    auto module = zdl::host::Module::load(ZDL_MODULE_PATH, kernel, error);
    ASSERT_TRUE(module) << error;
    EXPECT_STREQ(module->procedure_name(), "zandrel ");
}
