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

namespace {

std::string bytes_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A log opened at a library or the module would empty the file the run is
// about to read, and one at a library's journal, write-ahead log or shared
// memory file would be deleted by the database engine (the run once ended
// with 0 and no log). Such a log is refused as a usage error before
// anything is opened for writing, however it is named: the same path, a
// link, a hard link, the full path, or the module beside a runner (here a
// copy of both, so that the build's own module is never at stake) and one
// not yet there.
TEST(Runner, ALogAtALibraryOrTheModuleIsRefusedAndBothSurvive)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZDL_BINARY_DIR) / "test-scratch" / "runner_log_target";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path lib = dir / "lib.db";
    fs::copy_file(zdl::test::make_library("runner_log_target", zdl::test::example_sql()), lib);
    fs::create_symlink("lib.db", dir / "link.db");
    fs::create_hard_link(lib, dir / "hard.db");
    fs::copy_file(runner_binary(), dir / "zandrel-run");
    fs::copy_file(ZDL_MODULE_PATH, dir / "libzandrel.so");
    fs::permissions(dir / "zandrel-run", fs::perms::owner_exec, fs::perm_options::add);
    const std::string lib_bytes = bytes_of(lib.string()), module_bytes = bytes_of((dir / "libzandrel.so").string());
    struct Case {
        std::string args;
        const char *err;
    };
    const Case cases[] = {
        {"--lib d=lib.db --log lib.db", "--log 'lib.db' is the library file 'lib.db'"},
        {"--lib d=lib.db --log ./link.db", "is the library file 'lib.db'"},
        {"--log " + sh_quoted(lib.string()) + " --lib d=link.db", "is the library file 'link.db'"},
        {"--lib d=hard.db --log lib.db", "is the library file 'hard.db'"},
        {"--lib d=lib.db --log other.log --lib e=x/../lib.db --log sub/../lib.db", "is the library file 'lib.db'"},
        {"--lib d=lib.db --log libzandrel.so", "--log 'libzandrel.so' is the module"},
        {"--lib d=lib.db --module ./libzandrel.so --log link-to-module.so", "is the module './libzandrel.so'"},
        {"--lib d=lib.db --module ./not-there.so --log not-there.so", "is the module './not-there.so'"},
        // The files the database engine keeps beside a library while it
        // writes, which it deletes when it is done: beside the file a link
        // leads to, too.
        {"--lib d=lib.db --log lib.db-journal",
         "--log 'lib.db-journal' is 'lib.db-journal', a file the database engine keeps beside the library file 'lib.db'"},
        {"--lib d=lib.db --log lib.db-wal", "is 'lib.db-wal', a file the database engine keeps"},
        {"--lib d=lib.db --log sub/../lib.db-shm", "is 'lib.db-shm', a file the database engine keeps"},
        {"--lib d=link.db --log lib.db-journal",
         "-journal', a file the database engine keeps beside the library file 'link.db'"},
        {"--lib d=lib.db --log link-to-journal", "is 'lib.db-journal', a file the database engine keeps"},
    };
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "sub");
    fs::create_symlink("libzandrel.so", dir / "link-to-module.so");
    fs::create_symlink("lib.db-journal", dir / "link-to-journal");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ShellRun ran =
            run_shell("cd " + sh_quoted(dir.string()) + " && ./zandrel-run " + c.args + " 'PROC ZANDREL LIB=d;'");
        EXPECT_EQ(ran.exit_status, 3) << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("usage: zandrel-run"), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out, "");
        EXPECT_TRUE(bytes_of(lib.string()) == lib_bytes);
        EXPECT_TRUE(bytes_of((dir / "libzandrel.so").string()) == module_bytes);
        EXPECT_FALSE(fs::exists(dir / "not-there.so"));
        EXPECT_FALSE(fs::exists(dir / "other.log"));
        for (const char *side : {"lib.db-journal", "lib.db-wal", "lib.db-shm"}) EXPECT_FALSE(fs::exists(dir / side));
    }
    // A log anywhere else runs as before.
    ShellRun ran = run_shell("cd " + sh_quoted(dir.string()) +
                             " && ./zandrel-run --lib d=lib.db --log run.log 'PROC ZANDREL LIB=d V=1;'");
    EXPECT_EQ(ran.exit_status, 0) << ran.err;
    EXPECT_GT(lines_of((dir / "run.log").string()).size(), 0u);
    fs::remove_all(dir);
}

// -h and --help print the usage on standard output and end with 0 before
// anything is read or written: not the statement on standard input, not a
// log file; a flag's value (--log -h) is not a request for help.
TEST(Runner, HelpPrintsTheUsageOnStandardOutput)
{
    namespace fs = std::filesystem;
    const std::string log = zdl::test::scratch_path("runner_help.log");
    struct Case {
        std::string args;
        int exit_status;
        bool usage_on_out;
    };
    const Case cases[] = {
        {"--help", 0, true},
        {"-h", 0, true},
        {"--log " + sh_quoted(log) + " - --help", 0, true},
        {"--lib d=missing.db -h", 0, true},
        {"--bogus", 3, false},
        {"", 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ShellRun ran = run_shell("echo 'PROC ZANDREL;' | " + sh_quoted(runner_binary()) + " " + c.args);
        EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        const std::string &usage_stream = c.usage_on_out ? ran.out : ran.err;
        EXPECT_NE(usage_stream.find("usage: zandrel-run"), std::string::npos) << usage_stream;
        EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
        if (c.usage_on_out) EXPECT_EQ(ran.err, "");
        EXPECT_FALSE(fs::exists(log));
    }
}
