// The MPS writer's file read back by the solver's own MPS reader: the model
// that comes back has the same optimum as the one written.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include <coin/CbcModel.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include "lvq_mps.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using MpsReadBack = OrEnvTest;

// Reads an MPS file and solves it; returns the optimum, or NaN.
double solve_file(const std::string &path)
{
    OsiClpSolverInterface lp;
    lp.messageHandler()->setLogLevel(0);
    if (lp.readMps(path.c_str(), "") != 0) return std::nan("");
    CbcModel model(lp);
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    model.branchAndBound();
    if (!model.isProvenOptimal()) return std::nan("");
    return model.getObjValue();
}

TEST_F(MpsReadBack, TheSolverReadsTheSameModel)
{
    // min 2x + 3y + z, x integer in [0, 10], y >= 0, z integer >= 0;
    // 6 <= x + y <= 10 (rhs 10, range 4) and z >= 2.5. Optimum x = 6, y = 0, z = 3: 15.
    // Read as [10, 14] the first row would give 23; z read as continuous would give 14.5.
    const double values[] = {1, 1, 1};
    const int rowIdx[] = {0, 0, 1};
    const int starts[] = {0, 1, 2, 3};
    const double obj[] = {2, 3, 1};
    const double rhs[] = {10, 2.5};
    const double range[] = {4, 0};
    const double lower[] = {0, 0, 0};
    const double upper[] = {10, DBL_MAX, DBL_MAX};
    const char rowTypes[] = {'R', 'G'};
    const char colTypes[] = {'I', 'C', 'I'};
    std::string path = zdl::test::scratch_path("readback.mps");
    ASSERT_EQ(writeMps(path.c_str(), nullptr, 2, 1, 3, values, rowIdx, starts, nullptr, obj, rhs, range, lower, upper,
                       rowTypes, colTypes, nullptr, nullptr, 0, env, nullptr, 0),
              0);
    EXPECT_DOUBLE_EQ(solve_file(path), 15.0);

    // An integer column bounded above only keeps its open lower side.
    const double lowerFree[] = {-DBL_MAX, 0, 0};
    const double objNeg[] = {1, 3, 1};
    const double rhs2[] = {-2, 2.5};
    const char rowTypes2[] = {'G', 'G'};
    ASSERT_EQ(writeMps(path.c_str(), nullptr, 2, 0, 3, values, rowIdx, starts, nullptr, objNeg, rhs2, range,
                       lowerFree, upper, rowTypes2, colTypes, nullptr, nullptr, 0, env, nullptr, 0),
              0);
    // x + y >= -2 with x integer <= 10 and unbounded below: x = -2, y = 0, z = 3.
    EXPECT_DOUBLE_EQ(solve_file(path), 1.0);
}

}  // namespace
