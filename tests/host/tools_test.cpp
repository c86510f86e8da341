// The benchmark tools as a user calls them: their usage and the invocations
// they refuse, zandrel-genlib's --out and schema, and zandrel-milp-mps
// writing every problem a run loads, with or without the solves, into a
// folder of its own and without touching the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "module_runner.h"
#include "shell_run.h"

using zdl::test::run_shell;
using zdl::test::sh_quoted;
using zdl::test::ShellRun;

namespace {

std::string tool(const char *name) { return sh_quoted(std::string(ZDL_BINARY_DIR) + "/" + name); }

std::string bytes_of(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh folder of the test's own under the build's scratch folder.
std::filesystem::path fresh_dir(const std::string &name)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(ZDL_BINARY_DIR) / "test-scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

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
            // The list of the files this run wrote, for the next run to replace.
            if (entry.path().filename() == ".milp-mps-files") {
                EXPECT_EQ(count_of(bytes_of(entry.path()), ".mps\n"), c.problems);
                continue;
            }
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

// -h and --help print the tool's usage on standard output and end with 0
// before anything else: no flag before them is acted on.
TEST(Tools, HelpPrintsTheUsageOnStandardOutput)
{
    namespace fs = std::filesystem;
    const fs::path dir = fresh_dir("tools_help");
    struct Case {
        const char *tool;
        std::string args;
    };
    const Case cases[] = {
        {"zandrel-genlib", "--help"},
        {"zandrel-genlib", "--out made.db --help"},
        {"zandrel-genlib", "--bogus -h"},
        {"zandrel-milp-mps", "--help"},
        {"zandrel-milp-mps", "-h"},
        {"zandrel-milp-mps", "--mps missing --lib d=made.db 'PROC ZANDREL LIB=d;' --help"},
        {"zandrel-rawread", "--help"},
        {"zandrel-rawread", "made.db -h"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        ShellRun ran = run_shell("cd " + sh_quoted(dir.string()) + " && " + tool(c.tool) + " " + c.args);
        EXPECT_EQ(ran.exit_status, 0) << ran.err;
        EXPECT_EQ(ran.out.rfind(std::string("usage: ") + c.tool, 0), 0u) << ran.out;
        EXPECT_EQ(ran.err, "");
        EXPECT_TRUE(fs::is_empty(dir));
    }
    fs::remove_all(dir);
}

// What the tools refuse, with their error exit and a message that names the
// fault, before they write anything. --out must name a regular file or a
// path not yet there: a FIFO is never opened (it would block the tool until
// a writer came; the commands run under `timeout` so that such a fault
// fails here instead of hanging), nor a device behind a link, which the
// tool once replaced. A request type is one of the nine, as the module
// spells them ("lkd" once wrote a library without its size rows).
TEST(Tools, BadInvocationsAreRefusedWithTheirExitAndMessage)
{
    namespace fs = std::filesystem;
    const fs::path dir = fresh_dir("tools_refused");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir / "device");
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file.txt") << "a planner's notes\n";
    const std::string lib = zdl::test::make_library("tools_refused", zdl::test::example_sql());
    const std::string small = " --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1";
    const std::string statement = " --lib d=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'";
    struct Case {
        const char *tool;
        std::string args;
        int exit_status;
        const char *err;
        bool usage;  // the usage follows the message on standard error
    };
    const Case cases[] = {
        {"zandrel-genlib", "--out out.db --bogus" + small, 2, "zandrel-genlib: unknown flag --bogus\n", true},
        {"zandrel-genlib", "--out out.db extra" + small, 2, "zandrel-genlib: unexpected argument extra\n", true},
        {"zandrel-genlib", "--out out.db --type FOO" + small, 2, "unknown request type 'FOO'", true},
        {"zandrel-genlib", "--out out.db --type lkd" + small, 2, "unknown request type 'lkd'", true},
        {"zandrel-genlib", "--out out.db --stores", 2, "missing value after --stores", true},
        {"zandrel-genlib", "--out fifo" + small, 2, "--out fifo is not a regular file", false},
        {"zandrel-genlib", "--out device" + small, 2, "--out device is not a regular file", false},
        {"zandrel-genlib", "--out folder" + small, 2, "--out folder is not a regular file", false},
        {"zandrel-rawread", "--bogus", 2, "zandrel-rawread: unknown flag --bogus\n", true},
        {"zandrel-rawread", "", 2, "zandrel-rawread: no library given\n", true},
        {"zandrel-milp-mps", "--mps missing" + statement, 3, "--mps folder 'missing' does not exist", false},
        {"zandrel-milp-mps", "--mps file.txt" + statement, 3, "--mps 'file.txt' is not a folder", false},
        {"zandrel-milp-mps", "--mps folder" + statement + " --bogus", 3, "unexpected argument '--bogus'", true},
        {"zandrel-milp-mps", "--mps folder --lib d=missing.db 'PROC ZANDREL LIB=d;'", 3,
         "library file 'missing.db' does not exist", true},
    };
    const std::string lib_bytes = bytes_of(lib);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        ShellRun ran =
            run_shell("cd " + sh_quoted(dir.string()) + " && timeout 60 " + tool(c.tool) + " " + c.args);
        EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find(std::string("usage: ") + c.tool) != std::string::npos, c.usage) << ran.err;
        EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out, "");
        EXPECT_FALSE(fs::exists(dir / "out.db"));
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo")));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "device")));
        EXPECT_EQ(fs::read_symlink(dir / "device"), "/dev/null");
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        EXPECT_EQ(bytes_of(dir / "file.txt"), "a planner's notes\n");
        EXPECT_TRUE(bytes_of(lib) == lib_bytes);
    }
    fs::remove_all(dir);
}

// Without --schema the tool reads the schema of the checkout it was built
// from, whatever folder it is called from, and the library runs.
TEST(Tools, GenlibFindsItsSchemaFromAnyFolder)
{
    namespace fs = std::filesystem;
    const fs::path dir = fresh_dir("genlib_elsewhere");
    ShellRun made = run_shell("cd " + sh_quoted(dir.string()) + " && " + tool("zandrel-genlib") +
                              " --out gen.db --type LKD --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1");
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const std::string lib = (dir / "gen.db").string();
    EXPECT_EQ(zdl::test::query(lib, "SELECT REQUEST_TYPE FROM REQUEST"), std::vector<std::string>{"LKD"});
    EXPECT_EQ(zdl::test::query(lib, "SELECT COUNT(*) FROM REQ_PROD_SIZE"), std::vector<std::string>{"4"});
    ShellRun ran = run_shell(tool("zandrel-run") + " --lib g=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=g;'");
    EXPECT_EQ(ran.exit_status, 0) << ran.err;
    fs::remove_all(dir);
}

// Writing the problems of a run leaves the library as it was, with or
// without --solve: the run plans on a copy in the temporary folder, which
// goes when the run ends. (It once replaced a planned library's orders with
// the empty plan of the unsolved problems.)
TEST(Tools, MilpMpsLeavesTheLibraryAsItWas)
{
    namespace fs = std::filesystem;
    const fs::path dir = fresh_dir("mps_keeps_library");
    const std::string lib = zdl::test::make_library("mps_keeps_library", zdl::test::example_sql() +
                                                                           "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    ShellRun planned = run_shell(tool("zandrel-run") + " --lib d=" + sh_quoted(lib) + " --log " +
                                 sh_quoted((dir / "run.log").string()) + " 'PROC ZANDREL LIB=d;'");
    ASSERT_EQ(planned.exit_status, 0) << planned.err;
    ASSERT_GT(zdl::test::query(lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY").at(0), "0");
    const std::string planned_bytes = bytes_of(lib);
    fs::create_directories(dir / "tmp");
    for (const char *solve : {"", " --solve"}) {
        SCOPED_TRACE(solve);
        fs::path mps = dir / (*solve ? "solved" : "unsolved");
        fs::create_directories(mps);
        ShellRun ran = run_shell("TMPDIR=" + sh_quoted((dir / "tmp").string()) + " " + tool("zandrel-milp-mps") +
                                 " --mps " + sh_quoted(mps.string()) + solve + " --lib d=" + sh_quoted(lib) +
                                 " 'PROC ZANDREL LIB=d MAXTIME=1;'");
        EXPECT_LT(ran.exit_status, 2) << ran.err;
        EXPECT_EQ(count_of(ran.err, "wrote "), 8) << ran.err;
        EXPECT_TRUE(bytes_of(lib) == planned_bytes);
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
    fs::remove_all(dir);
}

// --mps DIR takes an empty folder or one holding only an earlier run's
// files, listed in DIR/.milp-mps-files, and replaces exactly those: no
// problem of the earlier run stays beside the new ones. Any other file, a
// folder among the listed names, or a list line that is not a name this
// tool writes stops it before it changes anything.
TEST(Tools, MilpMpsReplacesOnlyAnEarlierRunOfItsOwn)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_earlier_run");
    const std::string lib = zdl::test::make_library("mps_earlier_run", zdl::test::example_sql() +
                                                                          "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    std::ofstream(root / "victim.mps") << "not the tool's\n";
    std::string earlier_list;
    std::map<std::string, std::string> earlier;  // an earlier run of twelve problems
    for (int n = 1; n <= 12; ++n) {
        std::string name = "milp-" + std::to_string(n) + ".mps";
        earlier[name] = "earlier\n";
        earlier_list += name + "\n";
    }
    struct Case {
        const char *name;
        std::map<std::string, std::string> files;  // besides the list
        std::string list;                          // no list when empty
        int exit_status;
        const char *err;
    };
    auto with = [&](std::map<std::string, std::string> files, const std::string &name, const std::string &text) {
        files[name] = text;
        return files;
    };
    const Case cases[] = {
        {"empty", {}, "", 0, ""},
        {"earlier_run", earlier, earlier_list, 0, ""},
        {"earlier_run_partly_removed", {{"milp-2.mps", "earlier\n"}}, earlier_list, 0, ""},
        {"foreign_file", with(earlier, "notes.txt", "mine\n"), earlier_list, 3,
         "notes.txt' is not part of an earlier run of this tool; nothing was changed"},
        {"no_list", {{"milp-1.mps", "mine\n"}}, "", 3, "holds files that are not an earlier run of this tool"},
        {"list_leaves_the_folder", earlier, earlier_list + "../victim.mps\n", 3,
         "lists '../victim.mps', not a file this tool writes"},
        {"listed_folder", with(earlier, "milp-13.mps", ""), earlier_list + "milp-13.mps\n", 3,
         "milp-13.mps' is not part of an earlier run"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::create_directories(dir);
        for (const auto &[name, text] : c.files) {
            if (std::string(c.name) == "listed_folder" && name == "milp-13.mps")
                fs::create_directories(dir / name);
            else
                std::ofstream(dir / name) << text;
        }
        if (!c.list.empty()) std::ofstream(dir / ".milp-mps-files") << c.list;
        std::map<std::string, std::string> before;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) before[entry.path().filename().string()] = bytes_of(entry.path());

        ShellRun ran = run_shell(tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + " --lib d=" +
                                 sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'");
        std::map<std::string, std::string> after;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) after[entry.path().filename().string()] = bytes_of(entry.path());
        EXPECT_EQ(bytes_of(root / "victim.mps"), "not the tool's\n");
        if (c.exit_status != 0) {
            EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
            EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
            EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
            EXPECT_TRUE(after == before);
            continue;
        }
        EXPECT_LT(ran.exit_status, 2) << ran.err;
        std::string list;
        for (int n = 1; n <= 8; ++n) list += "milp-" + std::to_string(n) + ".mps\n";
        EXPECT_EQ(after.size(), 9u);
        EXPECT_EQ(after[".milp-mps-files"], list);
        for (int n = 1; n <= 8; ++n)
            EXPECT_NE(after["milp-" + std::to_string(n) + ".mps"].find("ENDATA"), std::string::npos) << n;
    }
    fs::remove_all(root);
}

// zandrel-milp-mps loads the module beside its own file also when it is
// called through PATH by a link in another folder, as zandrel-run does.
TEST(Tools, MilpMpsFindsTheModuleBesideItsOwnFile)
{
    namespace fs = std::filesystem;
    const fs::path dir = fresh_dir("mps_through_path");
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "mps");
    fs::create_symlink(fs::path(ZDL_BINARY_DIR) / "zandrel-milp-mps", dir / "bin" / "zandrel-milp-mps");
    const std::string lib = zdl::test::make_library("mps_through_path", zdl::test::example_sql() +
                                                                         "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    ShellRun ran = run_shell("cd " + sh_quoted(fs::temp_directory_path().string()) +
                                 " && zandrel-milp-mps --mps " + sh_quoted((dir / "mps").string()) + " --lib d=" +
                                 sh_quoted(lib) + " 'PROC ZANDREL LIB=d MAXTIME=1;'",
                             zdl::test::Output::read, (dir / "bin").string() + ":/usr/bin:/bin");
    EXPECT_LT(ran.exit_status, 2) << ran.err;
    EXPECT_TRUE(fs::exists(dir / "mps" / "milp-1.mps")) << ran.err;
    fs::remove_all(dir);
}
