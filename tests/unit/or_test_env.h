// A test host with an operations-research environment on it.
#pragma once

#include <gtest/gtest.h>

#include "lvq_env.h"
#include "test_host.h"

namespace zdl::test {

class OrEnvTest : public ::testing::Test {
protected:
    void SetUp() override { env = make_env(); }
    void TearDown() override { LVQ_freeEnvironment(&env); }

    LVQ_env *make_env()
    {
        int status = -1;
        LVQ_env *e = LVQ_createEnvironment(&status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(e, nullptr);
        return e;
    }

    TestHost host;
    LVQ_env *env = nullptr;
};

}  // namespace zdl::test
