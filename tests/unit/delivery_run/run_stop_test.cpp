// The run's early stop as the run driver registers it: a failed internal
// check reaches the planner as a numbered fatal message, not only the log.
#include <gtest/gtest.h>

#include <string>

#include "base.h"
#include "workflow_manager.h"
#include "test_model_builder.h"

using zdl::test::ModelBuilder;

TEST(RunStop, FailedCheckIsAFatalMessageOfTheRun)
{
    ModelBuilder m;
    all_wm = m.wm;  // as the run driver does once the request is read
    bool ended = m.run([] {
        ZDL_ASSERT(1 + 1 == 2);
        ZDL_ASSERT(1 + 1 == 3);
        ADD_FAILURE() << "the run went on after a failed check";
    });
    EXPECT_TRUE(ended);
    EXPECT_GE(m.host.exit_code(), 1012);
    // The model is freed by the stop; its messages were logged on the way.
    int check = -1, message = -1, i = 0;
    for (const std::string &line : m.host.log()) {
        if (check < 0 && line.rfind("Assertion failed: 1 + 1 == 3", 0) == 0) check = i;
        if (message < 0 && line.find("Internal check 1 + 1 == 3 failed in run_stop_test.cpp at line ") !=
                               std::string::npos)
            message = i;
        ++i;
    }
    EXPECT_GE(check, 0);
    EXPECT_GT(message, check);
    EXPECT_EQ(m.host.count_logged("Internal check"), 1);

    // A later run starts without the check: a fatal stop of its own adds
    // no internal-check message.
    ModelBuilder next;
    all_wm = next.wm;
    next.run([] { terminate(); });
    EXPECT_FALSE(next.host.logged("Internal check"));
}
