// The runner binds only a module built against this host's boundary, finds
// the module beside its own file, and keeps the log and the plan whatever
// becomes of its standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_runner.h"
#include "runner.h"
#include "shell_run.h"
#include "test_host.h"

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

namespace {

using zdl::test::Output;
using zdl::test::run_shell;
using zdl::test::sh_quoted;
using zdl::test::ShellRun;

std::string runner_binary() { return std::string(ZDL_BINARY_DIR) + "/zandrel-run"; }

std::vector<std::string> lines_of(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// The runner loads the module that lies beside its own file, however it is
// called: through PATH by a link in another folder, or by that link's path
// from elsewhere. --module still names another.
TEST(Runner, FindsTheModuleBesideItsOwnFile)
{
    namespace fs = std::filesystem;
    fs::path bin = fs::path(ZDL_BINARY_DIR) / "test-scratch" / "runner_link_bin";
    fs::remove_all(bin);
    fs::create_directories(bin);
    fs::create_symlink(runner_binary(), bin / "zandrel-run");
    const std::string elsewhere = fs::temp_directory_path().string();
    struct Case {
        std::string command;
        std::string path_env;
        int exit_status;
        const char *err;
    };
    const Case cases[] = {
        {"cd " + sh_quoted(elsewhere) + " && zandrel-run 'PROC ZANDREL;'", bin.string() + ":/usr/bin:/bin", 0,
         "return code 0"},
        {"cd " + sh_quoted(elsewhere) + " && " + sh_quoted((bin / "zandrel-run").string()) + " 'PROC ZANDREL;'", "", 0,
         "return code 0"},
        {"cd " + sh_quoted(elsewhere) + " && zandrel-run --module ./nothing.so 'PROC ZANDREL;'",
         bin.string() + ":/usr/bin:/bin", 3, "cannot load module: ./nothing.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ShellRun ran = run_shell(c.command, Output::read, c.path_env);
        EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    }
}

// A code 1 run of the example (the MILP, whose solver prints sub-searches of
// its own heuristics to standard output at the default PRINTLEVEL2): with
// --log nothing of the run reaches standard output and the log is whole; a
// reader of standard output that has gone away costs neither the log nor the
// plan, where it once ended the run with a signal before anything was
// written.
TEST(Runner, AClosedStandardOutputCostsNeitherTheLogNorThePlan)
{
    struct Case {
        bool log;
        Output output;
    };
    const Case cases[] = {{true, Output::read}, {true, Output::reader_gone}, {false, Output::reader_gone}};
    size_t whole_log = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.log ? "--log" : "no log")
                                        << (c.output == Output::read ? ", read" : ", reader gone"));
        std::string lib = zdl::test::make_library("runner_out", zdl::test::example_sql() +
                                                                     "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
        std::string log = zdl::test::scratch_path("runner_out.log");
        ShellRun ran = run_shell("exec " + sh_quoted(runner_binary()) + " --lib d=" + sh_quoted(lib) +
                                (c.log ? " --log " + sh_quoted(log) : std::string()) + " 'PROC ZANDREL LIB=d;'",
                            c.output);
        EXPECT_EQ(ran.signal, 0);
        EXPECT_EQ(ran.exit_status, 0) << ran.err;
        EXPECT_EQ(zdl::test::query(lib, "SELECT COUNT(*) FROM RES_OPT_OBJECTIVE_VALUE"),
                  std::vector<std::string>{"6"});
        EXPECT_EQ(ran.out, "");
        if (c.log) {
            std::vector<std::string> lines = lines_of(log);
            int sub_searches = 0;
            for (const std::string &line : lines) sub_searches += line.rfind("Cbc0005I Partial search", 0) == 0;
            EXPECT_GT(sub_searches, 0);
            if (whole_log == 0) whole_log = lines.size();
            EXPECT_EQ(lines.size(), whole_log);
        } else {
            EXPECT_NE(ran.err.find("part of the log could not be written to standard output"), std::string::npos)
                << ran.err;
        }
    }
}
