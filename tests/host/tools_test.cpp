// The benchmark tools as a user calls them: zandrel-genlib's usage, and
// zandrel-milp-mps writing every problem a run loads, with or without the
// solves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "module_runner.h"
#include "shell_run.h"

using zdl::test::run_shell;
using zdl::test::sh_quoted;
using zdl::test::ShellRun;

namespace {

std::string tool(const char *name) { return sh_quoted(std::string(ZDL_BINARY_DIR) + "/" + name); }

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// --help prints every flag and succeeds; a flag without its value still fails.
TEST(Tools, GenlibHelpListsItsFlags)
{
    for (const char *help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        ShellRun ran = run_shell(tool("zandrel-genlib") + " " + help);
        EXPECT_EQ(ran.exit_status, 0) << ran.err;
        for (const char *flag : {"--out", "--schema", "--type", "--stores", "--styles", "--sizes", "--deliveries", "--dcs"})
            EXPECT_NE(ran.out.find(flag), std::string::npos) << flag;
    }
    ShellRun missing = run_shell(tool("zandrel-genlib") + " --stores");
    EXPECT_EQ(missing.exit_status, 2);
    EXPECT_NE(missing.err.find("missing value after --stores"), std::string::npos) << missing.err;
}

// --out replaces a library the tool wrote, or an empty file, and nothing
// else: a planner's own file at that path stays as it was.
TEST(Tools, GenlibReplacesOnlyWhatItWrote)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zdl-genlib-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string schema = sh_quoted(std::string(ZDL_SOURCE_DIR) + "/db/schema.sql");
    auto gen = [&](const fs::path &out) {
        return run_shell(tool("zandrel-genlib") + " --out " + sh_quoted(out.string()) + " --schema " + schema +
                         " --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1");
    };
    const fs::path lib = dir / "gen.db";
    ShellRun first = gen(lib);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ShellRun again = gen(lib);
    EXPECT_EQ(again.exit_status, 0) << again.err;

    const fs::path empty = dir / "empty.db";
    std::ofstream(empty).close();
    ShellRun into_empty = gen(empty);
    EXPECT_EQ(into_empty.exit_status, 0) << into_empty.err;

    const fs::path mine = dir / "mine.db";
    std::ofstream(mine) << "a planner's own notes\n";
    ShellRun refused = gen(mine);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.err.find("not a library zandrel-genlib wrote"), std::string::npos) << refused.err;
    std::ifstream kept(mine);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "a planner's own notes");
    fs::remove_all(dir);
}

// Every problem of a run is written, solved or not: the example's eight
// pack-fit units ("OPT", code 1), and a recommending run's 64 candidate-pack
// MILPs (loaded without names, and all but the first of each shape changed in
// place) with its four units. Without --solve the run goes past each unsolved
// problem to the next instead of stopping at the first.
TEST(Tools, MilpMpsWritesEveryProblemOfTheRun)
{
    namespace fs = std::filesystem;
    struct Case {
        const char *name;
        std::string sql;
        bool solve;
        int problems, unnamed;
    };
    const std::string code1 = "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;";
    const std::string rec = zdl::test::source_text("examples/example_rec.sql");
    const Case cases[] = {
        {"mps_opt", code1, false, 8, 0},
        {"mps_opt_solve", code1, true, 8, 0},
        {"mps_rec", rec + code1, false, 68, 64},
        {"mps_rec_solve", rec + code1, true, 68, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = zdl::test::make_library(c.name, zdl::test::example_sql() + c.sql);
        fs::path dir = fs::path(ZDL_BINARY_DIR) / "test-scratch" / (std::string(c.name) + "_dir");
        fs::remove_all(dir);
        fs::create_directories(dir);
        ShellRun ran = run_shell(tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) +
                                 (c.solve ? " --solve" : "") + " --lib d=" + sh_quoted(lib) +
                                 " 'PROC ZANDREL LIB=d MAXTIME=1;'");
        EXPECT_LT(ran.exit_status, 2) << ran.err;
        EXPECT_EQ(count_of(ran.err, "could not write"), 0) << ran.err;
        EXPECT_EQ(count_of(ran.err, "wrote "), c.problems) << ran.err;
        int files = 0, unnamed = 0;
        for (const auto &entry : fs::directory_iterator(dir)) {
            ++files;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("ENDATA"), std::string::npos) << entry.path();
            unnamed += text.find(" r0000001") != std::string::npos;
        }
        EXPECT_EQ(files, c.problems);
        EXPECT_EQ(unnamed, c.unnamed);
    }
}
