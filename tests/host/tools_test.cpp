// The benchmark tools as a user calls them: their usage and the invocations
// they refuse, zandrel-genlib's --out and schema and the libraries it will
// not replace, zandrel-milp-mps writing every problem a run loads, with or
// without the solves, into a folder of its own and without touching the
// library, and what both leave when a signal ends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#include "module_runner.h"
#include "shell_run.h"

using zdl::test::run_shell;
using zdl::test::sh_quoted;
using zdl::test::ShellRun;

namespace {

// A wait for what should come soon gives up only after this long: such a
// bound catches a hang and nothing else, so it is far beyond what a loaded
// machine takes (other work beside the tests once pushed the load to 270).
// How long a tool takes is for the benchmarks to say, never for a test.
constexpr int hang_seconds = 300;
// The prefix that runs a shell command under that bound.
const std::string within_hang = "timeout " + std::to_string(hang_seconds) + " ";
const std::string within_hang_kill = "timeout -s KILL " + std::to_string(hang_seconds) + " ";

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

// A library that holds a plan or a run's messages, or that anyone changed
// since the tool wrote it, is the planner's work: refused with exit 2 and
// left byte for byte, unless --replace says to replace it. A file the tool
// did not write is refused even then, and so is a library beside a journal
// (a run using it, or stopped half-way). The new library is written beside
// --out and renamed over it only when whole: a schema that fails leaves the
// old one as it was (once it was an empty file), and no file of the tool's
// own is left beside it.
TEST(Tools, GenlibReplacesOnlyItsOwnUntouchedLibraryAndOnlyWhole)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("genlib_replace");
    const std::string schema = sh_quoted(std::string(ZDL_SOURCE_DIR) + "/db/schema.sql");
    const std::string plan = "PLAN";  // the case runs zandrel-run on the library first
    struct Case {
        const char *name;
        std::string change;  // SQL run on the library, or PLAN
        std::string flags;
        int exit_status;
        const char *err;
    };
    const Case cases[] = {
        {"own_output", "", "", 0, ""},
        {"planned", plan, "", 2,
         "gen.db holds a plan or a run's messages (rows in RES_OPT_OBJECTIVE_VALUE, RES_PACK_GEO_QTY, RES_PACK_TOTAL"},
        {"planned_replace", plan, " --replace", 0, ""},
        {"messages", "INSERT INTO RES_MESSAGE (MESSAGE_TEXT) VALUES ('a run''s message');", "", 2,
         "(rows in RES_MESSAGE)"},
        {"edited", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 7 WHERE rowid = 1;", "", 2,
         "gen.db was changed since zandrel-genlib wrote it"},
        {"own_table", "CREATE TABLE MY_NOTES (NOTE TEXT);", "", 2, "gen.db was changed since zandrel-genlib wrote it"},
        {"edited_replace", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 7 WHERE rowid = 1;", " --replace", 0, ""},
        {"bad_schema", "", " --schema bad.sql", 2, "SQL failed"},
        {"bad_schema_replace", plan, " --replace --schema bad.sql", 2, "SQL failed"},
        {"journal_beside", "", " --replace", 2, "gen.db-journal exists: a run is using gen.db or stopped half-way"},
        {"not_ours", "", " --replace", 2, "gen.db exists and is not a library zandrel-genlib wrote"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::create_directories(dir);
        std::ofstream(dir / "bad.sql") << "CREATE TABLE oops (\n";
        const std::string lib = (dir / "gen.db").string();
        auto gen = [&](const std::string &stores, const std::string &flags) {
            return run_shell("cd " + sh_quoted(dir.string()) + " && " + tool("zandrel-genlib") +
                             " --out gen.db --schema " + schema + " --stores " + stores +
                             " --styles 1 --sizes 3 --deliveries 1 --dcs 2" + flags);
        };
        ShellRun first = gen("2", "");
        ASSERT_EQ(first.exit_status, 0) << first.err;
        if (std::string(c.name) == "not_ours") {
            // A planner's own library of the same tables, made without the tool.
            fs::remove(lib);
            zdl::test::exec(lib, zdl::test::source_text("db/schema.sql"));
        }
        if (c.change == plan) {
            ShellRun ran = run_shell(tool("zandrel-run") + " --lib g=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=g;'");
            ASSERT_EQ(ran.exit_status, 0) << ran.err;
        } else if (!c.change.empty()) {
            zdl::test::exec(lib, c.change);
        }
        if (std::string(c.name) == "journal_beside") std::ofstream(dir / "gen.db-journal") << "a run's journal";
        const std::string before = bytes_of(lib);
        std::map<std::string, bool> files_before;
        for (const auto &entry : fs::directory_iterator(dir)) files_before[entry.path().filename().string()] = true;

        ShellRun ran = gen("3", c.flags);
        EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        std::map<std::string, bool> files_after;
        for (const auto &entry : fs::directory_iterator(dir)) files_after[entry.path().filename().string()] = true;
        EXPECT_EQ(files_after, files_before);
        if (c.exit_status == 0) {
            EXPECT_EQ(zdl::test::query(lib, "SELECT COUNT(*) FROM T_GEOGRAPHY_DM WHERE GEO_LVL = 3"),
                      std::vector<std::string>{"3"});
            EXPECT_EQ(zdl::test::query(lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY"), std::vector<std::string>{"0"});
            // Its own untouched output again, the new library is replaced in turn.
            ShellRun again = gen("4", "");
            EXPECT_EQ(again.exit_status, 0) << again.err;
        } else {
            EXPECT_TRUE(bytes_of(lib) == before);
        }
    }
    fs::remove_all(root);
}

namespace {

// A tool started on its own, not through a shell (a shell's background job
// would ignore INT), with INT, TERM and HUP at their defaults whatever the
// test runner ignores, TMPDIR set (and `extra`, NAME=VALUE each), and its
// output going to a file.
pid_t start_tool(const std::vector<std::string> &args, const std::string &tmpdir, const std::string &output,
                 const std::vector<std::string> &extra = {})
{
    std::vector<std::string> env;
    auto replaced = [&](const std::string &e) {
        if (e.rfind("TMPDIR=", 0) == 0) return true;
        for (const std::string &x : extra)
            if (e.rfind(x.substr(0, x.find('=') + 1), 0) == 0) return true;
        return false;
    };
    for (char **e = environ; *e; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    env.push_back("TMPDIR=" + tmpdir);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char *> envp, argv;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Waits, while the child runs, until `ready` holds. False when the child
// ended first (it is reaped) or nothing happened in hang_seconds; the tool
// is then killed, so that a failing case does not hang the suite.
template <typename Ready>
bool wait_until(pid_t pid, Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(hang_seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace

// zandrel-milp-mps plans on copies of its libraries in $TMPDIR, each as large
// as its library: an interrupt, TERM or HUP removes them before the tool
// ends by that signal (they were once left behind). zandrel-genlib ended so
// leaves the library at --out as it was and nothing beside it. Each tool is
// signalled while it works: zandrel-milp-mps once it has written its first
// problem and is solving it (a unit of 100 stores that a gap of 1e-9 keeps
// busy far longer than the test takes: a gap of 0 is taken as the default
// 5%, which ended the solve, and the run, within seconds),
// zandrel-genlib once its new library exists beside the old one. An INT
// that came while the LP solver under CBC had its own handler in place
// once only stopped that LP, and the tool went on to end with 0.
TEST(Tools, ASignalEndsTheToolsWithoutLeavingTheirFiles)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("tools_signalled");
    const std::string unit = (root / "unit.db").string(), small = (root / "small.db").string();
    ShellRun made = run_shell(tool("zandrel-genlib") + " --out " + sh_quoted(unit) +
                              " --stores 100 --styles 1 --sizes 8 --deliveries 1 --dcs 1 && " + tool("zandrel-genlib") +
                              " --out " + sh_quoted(small) + " --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1");
    ASSERT_EQ(made.exit_status, 0) << made.err;
    zdl::test::exec(unit, "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string unit_bytes = bytes_of(unit), small_bytes = bytes_of(small);
    struct Case {
        const char *name;
        bool milp;
        int sig;
    };
    const Case cases[] = {
        {"milp_mps_term", true, SIGTERM}, {"milp_mps_int", true, SIGINT}, {"milp_mps_hup", true, SIGHUP},
        {"genlib_term", false, SIGTERM},  {"genlib_int", false, SIGINT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "mps");
        const fs::path lib = dir / "gen.db";
        fs::copy_file(small, lib);
        std::vector<std::string> args;
        if (c.milp)
            args = {std::string(ZDL_BINARY_DIR) + "/zandrel-milp-mps", "--mps", (dir / "mps").string(), "--solve",
                    "--lib", "d=" + unit, "PROC ZANDREL LIB=d MAXTIME=120 RELOBJGAP=1e-9;"};
        else
            args = {std::string(ZDL_BINARY_DIR) + "/zandrel-genlib", "--out", lib.string(), "--stores", "2000"};
        pid_t pid = start_tool(args, (dir / "tmp").string(), (dir / "output.txt").string());
        ASSERT_GT(pid, 0);
        bool working = wait_until(pid, [&] {
            if (c.milp) return fs::exists(dir / "mps" / "milp-1.mps");
            for (const auto &entry : fs::directory_iterator(dir))
                if (entry.path().filename().string().rfind(".gen.db.genlib-", 0) == 0) return true;
            return false;
        });
        ASSERT_TRUE(working) << bytes_of(dir / "output.txt");
        kill(pid, c.sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << bytes_of(dir / "output.txt");
        if (WIFSIGNALED(status)) EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        EXPECT_TRUE(bytes_of(unit) == unit_bytes);
        EXPECT_TRUE(bytes_of(lib) == small_bytes);
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"gen.db", "mps", "output.txt", "tmp"}));
        // No problem half-written under its hidden name, none unlisted.
        if (c.milp) {
            const std::string list = bytes_of(dir / "mps" / ".milp-mps-files");
            for (const auto &entry : fs::directory_iterator(dir / "mps")) {
                const std::string name = entry.path().filename().string();
                if (name != ".milp-mps-files") EXPECT_NE(list.find(name + "\n"), std::string::npos) << name;
            }
        }
    }
    fs::remove_all(root);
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
// fault, before they write anything. --out and --schema must name a regular
// file (--out may name a path not yet there): a FIFO is never opened (it
// would block the tool until a writer came; the commands run under `timeout`
// so that such a fault fails here instead of hanging), nor a device behind a
// link, which the tool once replaced. A request type is one of the nine, as
// the module spells them ("lkd" once wrote a library without its size rows).
// An option the tool does not know is named as such, wherever it stands,
// and never taken for the statement. zandrel-rawread fails on any error of
// SQLite's, naming the file (and the table): a text file, an empty file and a
// library with a broken table page once read as "0 tables" or in part, with
// exit 0. So did a file of SQLite's that holds none of the input tables (a
// table of its own only, RES_MESSAGE only, no table at all): no library.
TEST(Tools, BadInvocationsAreRefusedWithTheirExitAndMessage)
{
    namespace fs = std::filesystem;
    const fs::path dir = fresh_dir("tools_refused");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir / "device");
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file.txt") << "a planner's notes\n";
    std::ofstream(dir / "empty.db").close();
    zdl::test::exec((dir / "foreign.db").string(), "CREATE TABLE FOO (A); INSERT INTO FOO VALUES (1);");
    zdl::test::exec((dir / "messages.db").string(),
                    "CREATE TABLE RES_MESSAGE (MESSAGE_TEXT); INSERT INTO RES_MESSAGE VALUES ('a run''s message');");
    zdl::test::exec((dir / "tableless.db").string(), "PRAGMA user_version = 7;");
    std::ofstream(dir / "empty.sql").close();
    std::ofstream(dir / "misspelt.sql") << "CREATE TABL GLOBAL_SETTING (SPEC_NM TEXT, SPEC_VALUE TEXT);\n";
    std::ofstream(dir / "program.sql") << std::string("\x7f" "ELF\x02\x01\x01\x00", 8);
    const std::string lib = zdl::test::make_library("tools_refused", zdl::test::example_sql());
    {
        // A library whose one table's first page was overwritten: its other
        // tables and its catalogue still read.
        fs::copy_file(lib, dir / "broken.db");
        const long long page = std::stoll(
            zdl::test::query(lib, "SELECT rootpage FROM sqlite_master WHERE name = 'REQ_STORE_SIZE_NEED'").at(0));
        const long long page_size = std::stoll(zdl::test::query(lib, "PRAGMA page_size").at(0));
        std::fstream broken(dir / "broken.db", std::ios::in | std::ios::out | std::ios::binary);
        broken.seekp((page - 1) * page_size);
        broken << std::string(static_cast<size_t>(page_size), '\xff');
        ASSERT_TRUE(broken.good());
    }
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
        {"zandrel-genlib", "--out folder" + small, 2, "--out folder is not a regular file (a folder)", false},
        {"zandrel-genlib", "--out out.db --schema fifo" + small, 2, "the schema fifo is a FIFO, not a schema file",
         false},
        {"zandrel-genlib", "--out out.db --schema folder" + small, 2,
         "the schema folder is a folder, not a schema file", false},
        {"zandrel-genlib", "--out out.db --schema device" + small, 2,
         "the schema device is a character device, not a schema file", false},
        // A schema that fails, or makes none of the tables the tool fills,
        // is named: SQLite's words alone do not say where the fault lies.
        {"zandrel-genlib", "--out out.db --schema misspelt.sql" + small, 2,
         "zandrel-genlib: SQL failed in the schema misspelt.sql: near \"TABL\": syntax error\n", false},
        {"zandrel-genlib", "--out out.db --schema empty.sql" + small, 2,
         "no such table: GLOBAL_SETTING (the library is made from the schema empty.sql)\n", false},
        // A program given as the schema: SQLite's words quote its first byte,
        // shown as the code it is, not sent raw to the terminal.
        {"zandrel-genlib", "--out out.db --schema program.sql" + small, 2,
         "zandrel-genlib: SQL failed in the schema program.sql: unrecognized token: \"\\x7f\"\n", false},
        {"zandrel-rawread", "--bogus", 2, "zandrel-rawread: unknown flag --bogus\n", true},
        {"zandrel-rawread", "", 2, "zandrel-rawread: no library given\n", true},
        {"zandrel-milp-mps", "--mps missing" + statement, 3, "--mps folder 'missing' does not exist", false},
        {"zandrel-milp-mps", "--mps file.txt" + statement, 3, "--mps 'file.txt' is not a folder", false},
        {"zandrel-milp-mps", "--mps folder" + statement + " --bogus", 3, "unknown option '--bogus'", true},
        {"zandrel-milp-mps", "-x --mps folder" + statement, 3, "zandrel-milp-mps: unknown option '-x'\n", true},
        {"zandrel-milp-mps", "--mps folder" + statement + " extra", 3, "unexpected argument 'extra'", true},
        {"zandrel-milp-mps", "--mps folder" + statement + " --mps", 3, "--mps needs a value", true},
        {"zandrel-milp-mps", "--mps folder --lib d=missing.db 'PROC ZANDREL LIB=d;'", 3,
         "library file 'missing.db' does not exist", true},
        // A --lib that exists but is no file a library can be is named for
        // what it is, and zandrel-rawread never opens it.
        {"zandrel-milp-mps", "--mps folder --lib d=fifo 'PROC ZANDREL LIB=d;'", 3,
         "library 'fifo' is a FIFO, not a library file", true},
        {"zandrel-milp-mps", "--mps folder --lib d=folder 'PROC ZANDREL LIB=d;'", 3,
         "library 'folder' is a folder, not a library file", true},
        {"zandrel-run", "--lib d=folder 'PROC ZANDREL LIB=d;'", 3, "library 'folder' is a folder, not a library file",
         true},
        {"zandrel-run", "--lib d=fifo 'PROC ZANDREL LIB=d;'", 3, "library 'fifo' is a FIFO, not a library file", true},
        {"zandrel-run", "--lib d=device 'PROC ZANDREL LIB=d;'", 3,
         "library 'device' is a character device, not a library file", true},
        {"zandrel-run", "--lib d=/dev/null 'PROC ZANDREL LIB=d;'", 3,
         "library '/dev/null' is a character device, not a library file", true},
        {"zandrel-run", "--lib d=missing.db 'PROC ZANDREL LIB=d;'", 3, "library file 'missing.db' does not exist", true},
        {"zandrel-run", "-x" + statement, 3, "zandrel-run: unknown option '-x'\n", true},
        {"zandrel-run", statement + " -x", 3, "zandrel-run: unknown option '-x'\n", true},
        {"zandrel-run", statement + " --bogus", 3, "zandrel-run: unknown option '--bogus'\n", true},
        {"zandrel-rawread", "fifo", 2, "zandrel-rawread: fifo is a FIFO, not a library file\n", false},
        {"zandrel-rawread", "folder", 2, "zandrel-rawread: folder is a folder, not a library file\n", false},
        {"zandrel-rawread", "device", 2, "zandrel-rawread: device is a device, not a library file\n", false},
        {"zandrel-rawread", "file.txt", 2, "zandrel-rawread: cannot read file.txt: file is not a database\n", false},
        {"zandrel-rawread", "empty.db", 2, "zandrel-rawread: empty.db is an empty file, not a library\n", false},
        {"zandrel-rawread", "foreign.db", 2,
         "zandrel-rawread: foreign.db holds none of the input tables, so it is no library\n", false},
        {"zandrel-rawread", "messages.db", 2,
         "zandrel-rawread: messages.db holds none of the input tables, so it is no library\n", false},
        {"zandrel-rawread", "tableless.db", 2,
         "zandrel-rawread: tableless.db holds none of the input tables, so it is no library\n", false},
        {"zandrel-rawread", "broken.db", 2,
         "zandrel-rawread: cannot read table REQ_STORE_SIZE_NEED of broken.db: database disk image is malformed\n",
         false},
    };
    const std::string lib_bytes = bytes_of(lib);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        ShellRun ran =
            run_shell("cd " + sh_quoted(dir.string()) + " && " + within_hang + tool(c.tool) + " " + c.args);
        EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find(std::string("usage: ") + c.tool) != std::string::npos, c.usage) << ran.err;
        EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
        EXPECT_TRUE(std::none_of(ran.err.begin(), ran.err.end(),
                                 [](unsigned char b) { return (b < 0x20 && b != '\n') || b == 0x7f; }))
            << ran.err;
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

// Without --schema the tool uses the schema it was built with, whatever
// folder it is called from, and the library runs. It carries that schema:
// with the checkout's db/schema.sql changed since the build (here a broken
// one bound over it, in a mount namespace of the test's own) it writes the
// same library; it once read the checkout's file, so that a build copied
// elsewhere wrote whatever the checkout held by then.
TEST(Tools, GenlibCarriesTheSchemaItWasBuiltWith)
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

    ShellRun probe = run_shell("unshare -rm true");
    if (probe.exit_status != 0)
        GTEST_SKIP() << "no mount namespace of the test's own can be made here (unshare -rm): " << probe.err;
    std::ofstream(dir / "changed.sql") << "CREATE TABLE oops (\n";
    ShellRun changed = run_shell(
        "cd " + sh_quoted(dir.string()) + " && unshare -rm sh -c 'mount --bind changed.sql \"$1\" || exit 99; shift; "
        "exec \"$@\"' sh " +
        sh_quoted(std::string(ZDL_SOURCE_DIR) + "/db/schema.sql") + " " + tool("zandrel-genlib") +
        " --out again.db --type LKD --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1");
    ASSERT_NE(changed.exit_status, 99) << changed.err;
    EXPECT_EQ(changed.exit_status, 0) << changed.err;
    EXPECT_EQ(zdl::test::query((dir / "again.db").string(), "SELECT sql FROM sqlite_master ORDER BY name"),
              zdl::test::query(lib, "SELECT sql FROM sqlite_master ORDER BY name"));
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
        // A list with Windows line ends: the name is shown as it is, carriage
        // return and all, not as the right name refused for no reason seen.
        {"crlf_list", earlier, "milp-1.mps\r\nmilp-2.mps\r\n", 3,
         "lists 'milp-1.mps\\r', not a file this tool writes"},
        {"listed_folder", with(earlier, "milp-13.mps", ""), earlier_list + "milp-13.mps\n", 3,
         "milp-13.mps' is not part of an earlier run"},
        // A run killed outright while it wrote its 13th problem, or its list.
        {"killed_while_writing", with(earlier, ".milp-13.mps.part", "half"), earlier_list, 0, ""},
        {"killed_while_listing", with(earlier, ".milp-mps-files.part", "milp-1.mps\nmilp-"), earlier_list, 0, ""},
        {"half_problem_without_list", {{".milp-1.mps.part", "half"}}, "", 3,
         "holds files that are not an earlier run of this tool"},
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
            EXPECT_EQ(ran.err.find('\r'), std::string::npos) << ran.err;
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

// A run that loads no problem and ends with 1000 or more (a statement that
// does not parse, a library the statement names but no --lib maps) leaves
// DIR byte for byte as the earlier run left it: it once removed the earlier
// problems before the statement was even parsed. So does a statement that
// names no library, refused before the run (it ran, loaded nothing, ended
// with 0 and replaced the earlier problems with an empty list, without a
// word); a library named in other letters or quoted is named all the same.
// A run that loads none and ends below 1000 (algorithm code 0 plans
// without a MILP) replaces them with an empty list. `-` reads the
// statement from standard input, as zandrel-run does (it was once run as
// the statement itself). The list is replaced whole, by a rename: a link to
// the earlier list still reads the earlier list.
TEST(Tools, MilpMpsChangesNothingUntilTheRunLoadsAProblem)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_failed_run");
    const std::string milp = zdl::test::make_library("mps_failed_run", zdl::test::example_sql() +
                                                                         "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string heuristic = zdl::test::make_library("mps_failed_run_code0", zdl::test::example_sql());
    std::string earlier_list;
    for (int n = 1; n <= 12; ++n) earlier_list += "milp-" + std::to_string(n) + ".mps\n";
    struct Case {
        const char *name;
        std::string command;  // after the tool's --mps DIR
        int exit_status;      // -1: below 2
        int problems;         // -1: none, and DIR as it was
        std::string err;      // on standard error (DIR stands for the case's folder)
    };
    const std::string lib = " --lib d=" + sh_quoted(milp);
    const Case cases[] = {
        {"unparsed", lib + " 'PROC ZANDREL LIBX=d;'", 2, -1, "the run loaded no problem; 'DIR' is as it was"},
        {"unparsed_stdin", lib + " - <<'EOF'\nPROC ZANDREL LIBX=d;\nEOF", 2, -1, "the run loaded no problem; "},
        {"unmapped_library", lib + " 'PROC ZANDREL LIB=other;'", 2, -1, "the run loaded no problem; "},
        {"no_library", lib + " 'PROC ZANDREL V=1;'", 3, -1,
         "the statement names no library (LIB=NAME): the run would load no problem; 'DIR' is as it was"},
        {"no_library_stdin", lib + " - <<'EOF'\nPROC ZANDREL;\nEOF", 3, -1, "the statement names no library"},
        {"stdin", lib + " - <<'EOF'\nproc zandrel lib=d;\nEOF", -1, 8, "wrote DIR/milp-8.mps ("},
        {"quoted_library", lib + " \"PROC ZANDREL LIB='d';\"", -1, 8, "wrote DIR/milp-8.mps ("},
        {"no_milp", " --lib d=" + sh_quoted(heuristic) + " 'PROC ZANDREL LIB=d;'", 0, 0, "return code 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::create_directories(dir);
        for (int n = 1; n <= 12; ++n) std::ofstream(dir / ("milp-" + std::to_string(n) + ".mps")) << "earlier\n";
        std::ofstream(dir / ".milp-mps-files") << earlier_list;
        fs::create_hard_link(dir / ".milp-mps-files", root / (std::string(c.name) + ".list"));
        std::map<std::string, std::string> before;
        for (const auto &entry : fs::directory_iterator(dir))
            before[entry.path().filename().string()] = bytes_of(entry.path());

        ShellRun ran = run_shell(tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + c.command);
        if (c.exit_status < 0)
            EXPECT_LT(ran.exit_status, 2) << ran.err;
        else
            EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        std::string err = c.err;
        if (err.find("DIR") != std::string::npos) err.replace(err.find("DIR"), 3, dir.string());
        EXPECT_NE(ran.err.find(err), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find("usage: "), std::string::npos) << ran.err;
        std::map<std::string, std::string> after;
        for (const auto &entry : fs::directory_iterator(dir))
            after[entry.path().filename().string()] = bytes_of(entry.path());
        EXPECT_EQ(bytes_of(root / (std::string(c.name) + ".list")), earlier_list);
        if (c.problems < 0) {
            EXPECT_TRUE(after == before);
            continue;
        }
        EXPECT_EQ(count_of(ran.err, "wrote "), c.problems) << ran.err;
        std::string list;
        for (int n = 1; n <= c.problems; ++n) list += "milp-" + std::to_string(n) + ".mps\n";
        EXPECT_EQ(after.size(), static_cast<size_t>(c.problems) + 1);
        EXPECT_EQ(after[".milp-mps-files"], list);
        for (int n = 1; n <= c.problems; ++n)
            EXPECT_NE(after["milp-" + std::to_string(n) + ".mps"].find("ENDATA"), std::string::npos) << n;
    }
    fs::remove_all(root);
}

namespace {

// An earlier run's `count` problems in the fresh folder `dir`, listed.
void make_earlier_run(const std::filesystem::path &dir, int count)
{
    std::filesystem::create_directories(dir);
    std::string list;
    for (int n = 1; n <= count; ++n) {
        const std::string problem = "milp-" + std::to_string(n) + ".mps";
        std::ofstream(dir / problem) << "earlier\n";
        list += problem + "\n";
    }
    std::ofstream(dir / ".milp-mps-files") << list;
}

// What DIR holds besides its list, and what the list names, each sorted.
std::pair<std::vector<std::string>, std::vector<std::string>> held_and_listed(const std::filesystem::path &dir)
{
    std::vector<std::string> held, listed;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename() != ".milp-mps-files") held.push_back(entry.path().filename().string());
    std::ifstream list(dir / ".milp-mps-files");
    for (std::string line; std::getline(list, line);) listed.push_back(line);
    std::sort(held.begin(), held.end());
    std::sort(listed.begin(), listed.end());
    return {held, listed};
}

// A run of the example ("OPT", code 1) into DIR once nothing else holds it:
// it writes its eight problems, and the list names exactly those.
void expect_next_run_writes_all(const std::string &command, const std::filesystem::path &dir)
{
    ShellRun next = run_shell(command);
    EXPECT_LT(next.exit_status, 2) << next.err;
    EXPECT_EQ(count_of(next.err, "wrote "), 8) << next.err;
    auto [held, listed] = held_and_listed(dir);
    EXPECT_EQ(held.size(), 8u);
    EXPECT_EQ(held, listed);
}

}  // namespace

// An earlier problem that cannot be removed (here a mount point, in a mount
// namespace of the test's own) stays, and the list names it and only it:
// the list once still named the problems removed before it. The run writes
// no problem of its own beside it and ends with 4, naming the file.
TEST(Tools, MilpMpsListsTheProblemItCannotRemove)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_unremovable");
    ShellRun probe = run_shell("unshare -rm true");
    if (probe.exit_status != 0)
        GTEST_SKIP() << "no mount namespace of the test's own can be made here (unshare -rm): " << probe.err;
    const std::string lib = zdl::test::make_library("mps_unremovable", zdl::test::example_sql() +
                                                                          "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const fs::path dir = root / "mps";
    make_earlier_run(dir, 12);
    std::ofstream(root / "mounted") << "mounted\n";
    ShellRun ran = run_shell("unshare -rm sh -c 'mount --bind \"$1\" \"$2/milp-3.mps\" || exit 99; shift 2; "
                             "exec \"$@\"' sh " +
                             sh_quoted((root / "mounted").string()) + " " + sh_quoted(dir.string()) + " " +
                             tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + " --lib d=" +
                             sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'");
    ASSERT_NE(ran.exit_status, 99) << ran.err;
    EXPECT_EQ(ran.exit_status, 4) << ran.err;
    EXPECT_NE(ran.err.find("cannot remove the earlier run's '" + (dir / "milp-3.mps").string() + "'"),
              std::string::npos)
        << ran.err;
    EXPECT_EQ(count_of(ran.err, "wrote "), 0) << ran.err;
    EXPECT_EQ(bytes_of(dir / ".milp-mps-files"), "milp-3.mps\n");
    EXPECT_EQ(held_and_listed(dir).first, std::vector<std::string>{"milp-3.mps"});
    EXPECT_EQ(bytes_of(dir / "milp-3.mps"), "earlier\n");
    fs::remove_all(root);
}

namespace {

// What `dir` holds, by name: a regular file's bytes, a link's target, or
// the kind of anything else (never opened: a FIFO would hold the test).
std::map<std::string, std::string> contents_of(const std::filesystem::path &dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> held;
    for (const auto &entry : fs::directory_iterator(dir)) {
        const fs::file_status st = entry.symlink_status();
        std::string &seen = held[entry.path().filename().string()];
        if (fs::is_symlink(st))
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(st))
            seen = "file " + bytes_of(entry.path());
        else
            seen = "kind " + std::to_string(static_cast<int>(st.type()));
    }
    return held;
}

// `path` made immutable (chattr +i) while this lives, when the system lets
// this user do so here.
class Immutable {
public:
    explicit Immutable(const std::filesystem::path &path) : path_(path)
    {
        made_ = run_shell("chattr +i " + sh_quoted(path_.string())).exit_status == 0;
    }
    ~Immutable()
    {
        if (made_) run_shell("chattr -i " + sh_quoted(path_.string()));
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    bool made() const { return made_; }

private:
    std::filesystem::path path_;
    bool made_ = false;
};

// A fresh folder as fresh_dir makes it, also after a run of the test that
// was stopped while a file in it was immutable.
std::filesystem::path fresh_dir_unfrozen(const std::string &name)
{
    const std::filesystem::path dir = std::filesystem::path(ZDL_BINARY_DIR) / "test-scratch" / name;
    if (std::filesystem::exists(dir)) run_shell("chattr -R -i " + sh_quoted(dir.string()) + " 2>/dev/null");
    return fresh_dir(name);
}

}  // namespace

// A list that cannot be replaced (immutable, or a mount point in a mount
// namespace of the test's own) leaves DIR as it was: the tool once removed
// every earlier problem and then failed to replace the list, which still
// named them all. It writes none of its own and ends with 4, naming the list.
TEST(Tools, MilpMpsRemovesNothingWhenItsListCannotBeReplaced)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir_unfrozen("mps_list_unreplaceable");
    const std::string lib = zdl::test::make_library(
        "mps_list_unreplaceable", zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string run =
        tool("zandrel-milp-mps") + " --mps DIR --lib d=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'";
    std::vector<std::string> skipped;
    for (const bool mounted : {false, true}) {
        const char *name = mounted ? "mount_point" : "immutable";
        SCOPED_TRACE(name);
        const fs::path dir = root / name, list = dir / ".milp-mps-files";
        make_earlier_run(dir, 12);
        std::string command = run;
        command.replace(command.find("DIR"), 3, sh_quoted(dir.string()));
        std::optional<Immutable> frozen;
        if (!mounted) {
            frozen.emplace(list);
            if (!frozen->made()) {
                skipped.push_back("chattr +i");
                continue;
            }
        } else {
            if (run_shell("unshare -rm true").exit_status != 0) {
                skipped.push_back("unshare -rm");
                continue;
            }
            command = "unshare -rm sh -c 'mount --bind \"$1\" \"$1\" || exit 99; shift; exec \"$@\"' sh " +
                      sh_quoted(list.string()) + " " + command;
        }
        const auto before = contents_of(dir);
        ShellRun ran = run_shell(command);
        ASSERT_NE(ran.exit_status, 99) << ran.err;
        EXPECT_EQ(ran.exit_status, 4) << ran.err;
        EXPECT_NE(ran.err.find("cannot replace '" + list.string() + "'"), std::string::npos) << ran.err;
        EXPECT_EQ(count_of(ran.err, "wrote "), 0) << ran.err;
        EXPECT_EQ(count_of(ran.err, "could not write "), 8) << ran.err;
        EXPECT_TRUE(contents_of(dir) == before);
        const auto [held, listed] = held_and_listed(dir);
        EXPECT_EQ(held, listed);
    }
    fs::remove_all(root);
    if (!skipped.empty()) GTEST_SKIP() << "cannot make a list unreplaceable here with " << skipped.front();
}

// A .milp-mps-files that is no regular file is refused before it is opened,
// with exit 3 and DIR as it was: a FIFO once held the tool forever, waiting
// for a writer, and a link to /dev/null read as an empty list, which the
// run then replaced. (The timeout only ends a tool that waits anyway.)
TEST(Tools, MilpMpsRefusesAListThatIsNoRegularFile)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_list_not_regular");
    const std::string lib = zdl::test::make_library(
        "mps_list_not_regular", zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    ASSERT_EQ(mkfifo((root / "elsewhere.fifo").c_str(), 0644), 0);
    struct Case {
        const char *name;
        const char *kind;
        void (*make)(const fs::path &list, const fs::path &root);
    };
    const Case cases[] = {
        {"fifo", "a FIFO", [](const fs::path &list, const fs::path &) { mkfifo(list.c_str(), 0644); }},
        {"link_to_fifo", "a FIFO",
         [](const fs::path &list, const fs::path &r) { fs::create_symlink(r / "elsewhere.fifo", list); }},
        {"folder", "a folder", [](const fs::path &list, const fs::path &) { fs::create_directory(list); }},
        {"socket", "a socket", [](const fs::path &list, const fs::path &) { mknod(list.c_str(), S_IFSOCK | 0644, 0); }},
        {"link_to_device", "a character device",
         [](const fs::path &list, const fs::path &) { fs::create_symlink("/dev/null", list); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name, list = dir / ".milp-mps-files";
        fs::create_directories(dir);
        c.make(list, root);
        ASSERT_TRUE(fs::exists(fs::symlink_status(list)));
        const auto before = contents_of(dir);
        ShellRun ran = run_shell(within_hang_kill + tool("zandrel-milp-mps") + " --mps " +
                                 sh_quoted(dir.string()) + " --lib d=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'");
        EXPECT_EQ(ran.exit_status, 3) << ran.err;
        EXPECT_NE(ran.err.find("'" + list.string() + "' is not a regular file (" + c.kind + ")"), std::string::npos)
            << ran.err;
        EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
        EXPECT_TRUE(contents_of(dir) == before);
    }
    fs::remove_all(root);
}

// Nothing put at a name the tool writes under is written through: a link
// to a file elsewhere, a second (hard) link of one, or a FIFO. At the
// list's temporary name the tool once wrote the earlier list through a link
// into any file of its user's, and a FIFO held it forever in the open with
// the signals held. Such a leftover of the tool's own temporary names is
// removed as a name and the run goes on; at the lock file's name it stops
// the tool with DIR as it was, saying what is there (a link was once
// "something other than a regular file"). The file elsewhere keeps its bytes either
// way. (The timeout only ends a tool that waits anyway.)
TEST(Tools, MilpMpsNeverWritesThroughANamePutInItsFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_planted_names");
    const std::string lib = zdl::test::make_library("mps_planted_names", zdl::test::example_sql() +
                                                                            "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string outside = "the user's own file\n";
    enum class Kind { symlink, hard_link, fifo };
    struct Case {
        const char *name;
        const char *planted;  // the name in DIR
        Kind kind;
        const char *refused;  // exit 3, DIR as it was and what the name is; else the run replaces the earlier one
    };
    const Case cases[] = {
        {"list_part_symlink", ".milp-mps-files.part", Kind::symlink, nullptr},
        {"list_part_hard_link", ".milp-mps-files.part", Kind::hard_link, nullptr},
        {"list_part_fifo", ".milp-mps-files.part", Kind::fifo, nullptr},
        {"problem_part_symlink", ".milp-1.mps.part", Kind::symlink, nullptr},
        {"problem_part_hard_link", ".milp-1.mps.part", Kind::hard_link, nullptr},
        {"problem_part_fifo", ".milp-1.mps.part", Kind::fifo, nullptr},
        {"lock_symlink", ".milp-mps-lock", Kind::symlink, "a symbolic link"},
        {"lock_hard_link", ".milp-mps-lock", Kind::hard_link, "a file of 2 links"},
        {"lock_fifo", ".milp-mps-lock", Kind::fifo, "a FIFO"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name, elsewhere = root / (std::string(c.name) + ".outside");
        make_earlier_run(dir, 12);
        std::ofstream(elsewhere) << outside;
        if (c.kind == Kind::symlink) fs::create_symlink(elsewhere, dir / c.planted);
        if (c.kind == Kind::hard_link) fs::create_hard_link(elsewhere, dir / c.planted);
        if (c.kind == Kind::fifo) ASSERT_EQ(mkfifo((dir / c.planted).c_str(), 0644), 0);
        const auto before = contents_of(dir);
        ShellRun ran = run_shell(within_hang_kill + tool("zandrel-milp-mps") + " --mps " +
                                 sh_quoted(dir.string()) + " --lib d=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'");
        EXPECT_EQ(bytes_of(elsewhere), outside);
        if (c.refused) {
            EXPECT_EQ(ran.exit_status, 3) << ran.err;
            EXPECT_NE(ran.err.find("'" + (dir / c.planted).string() + "' is " + c.refused +
                                   ", not the lock file this tool makes; nothing was changed\n"),
                      std::string::npos)
                << ran.err;
            EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
            EXPECT_TRUE(contents_of(dir) == before);
            continue;
        }
        EXPECT_LT(ran.exit_status, 2) << ran.err;
        EXPECT_EQ(count_of(ran.err, "wrote "), 8) << ran.err;
        std::map<std::string, std::string> expected;
        std::string list;
        for (int n = 1; n <= 8; ++n) {
            const std::string problem = "milp-" + std::to_string(n) + ".mps";
            list += problem + "\n";
            expected[problem] = contents_of(dir)[problem];
            EXPECT_NE(expected[problem].find("ENDATA"), std::string::npos) << problem;
        }
        expected[".milp-mps-files"] = "file " + list;
        EXPECT_TRUE(contents_of(dir) == expected);
    }
    fs::remove_all(root);
}

// On an NFS mount, where flock is a byte-range lock that needs a file open
// for writing (preloaded here: no NFS mount is needed), the tool locks a
// file of its own in DIR: every run there once failed, the folder itself
// being no such file. A run holding that file's lock keeps out another,
// which changes nothing; the file a run that held it leaves (killed, as the
// test stands for here) is taken by the next run, which goes when it ends.
TEST(Tools, MilpMpsLocksItsFolderOnANetworkFileSystem)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_nfs_lock"), dir = root / "mps", lock = dir / ".milp-mps-lock";
    fs::create_directories(dir);
    const std::string lib = zdl::test::make_library("mps_nfs_lock", zdl::test::example_sql() +
                                                                       "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    std::string nfs = "LD_PRELOAD=" + sh_quoted(ZDL_NFS_FLOCK) + " ";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's programs ask for its runtime first among their
    // libraries, which a preloaded one comes before; the stand-in defines
    // nothing the runtime takes over.
    nfs = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" " + nfs;
#endif
    // The stand-in refuses as NFS does: a folder is open only for reading.
    ASSERT_NE(run_shell(nfs + "flock -x -n " + sh_quoted(dir.string()) + " true").exit_status, 0);
    const std::string run = nfs + tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + " --lib d=" +
                            sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'";
    ShellRun first = run_shell(run);
    EXPECT_LT(first.exit_status, 2) << first.err;
    EXPECT_EQ(count_of(first.err, "wrote "), 8) << first.err;
    auto [held, listed] = held_and_listed(dir);
    EXPECT_EQ(held.size(), 8u);
    EXPECT_EQ(held, listed);

    int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto before = contents_of(dir);
    ShellRun kept_out = run_shell(run);
    EXPECT_EQ(kept_out.exit_status, 3) << kept_out.err;
    EXPECT_NE(kept_out.err.find("another zandrel-milp-mps run is writing into '" + dir.string() + "'"),
              std::string::npos)
        << kept_out.err;
    EXPECT_TRUE(contents_of(dir) == before);
    close(fd);

    expect_next_run_writes_all(run, dir);
    fs::remove_all(root);
}

// A second run into a DIR that another run is writing is refused at once
// (exit 3, nothing changed): two runs once replaced each other's problems,
// listed some twice, and one ended as if it had written its own. The lock
// goes with the first run, killed or not, and the next run takes DIR.
TEST(Tools, MilpMpsRefusesASecondRunIntoTheSameFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_two_runs"), dir = root / "mps";
    fs::create_directories(dir);
    fs::create_directories(root / "tmp");
    // A unit of 100 stores that a gap of 1e-9 keeps busy on its first
    // problem (a gap of 0 is taken as the default 5%, which ends it within
    // seconds).
    const std::string unit = (root / "unit.db").string();
    ShellRun made = run_shell(tool("zandrel-genlib") + " --out " + sh_quoted(unit) +
                              " --stores 100 --styles 1 --sizes 8 --deliveries 1 --dcs 1");
    ASSERT_EQ(made.exit_status, 0) << made.err;
    zdl::test::exec(unit, "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string lib = zdl::test::make_library("mps_two_runs", zdl::test::example_sql() +
                                                                       "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string second = tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + " --lib d=" +
                               sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'";
    pid_t first = start_tool({std::string(ZDL_BINARY_DIR) + "/zandrel-milp-mps", "--mps", dir.string(), "--solve",
                              "--lib", "d=" + unit, "PROC ZANDREL LIB=d MAXTIME=120 RELOBJGAP=1e-9;"},
                             (root / "tmp").string(), (root / "output.txt").string());
    ASSERT_GT(first, 0);
    ASSERT_TRUE(wait_until(first, [&] { return fs::exists(dir / "milp-1.mps"); })) << bytes_of(root / "output.txt");
    const std::string first_problem = bytes_of(dir / "milp-1.mps");
    ShellRun refused = run_shell(second);
    EXPECT_EQ(refused.exit_status, 3) << refused.err;
    EXPECT_NE(refused.err.find("another zandrel-milp-mps run is writing into '" + dir.string() + "'"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(count_of(refused.err, "wrote "), 0) << refused.err;
    EXPECT_TRUE(bytes_of(dir / "milp-1.mps") == first_problem);
    kill(first, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << bytes_of(root / "output.txt");
    auto [held, listed] = held_and_listed(dir);
    EXPECT_EQ(held, listed);
    EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end());
    EXPECT_TRUE(bytes_of(dir / "milp-1.mps") == first_problem);

    expect_next_run_writes_all(second, dir);
    fs::remove_all(root);
}

// A run stopped after it made or opened its lock file, and before it took
// the lock, leaves the file: another run may have opened it in between and
// hold its lock. Such a run once removed it, and a third run then made a
// new lock file and wrote into DIR beside the holder. The stopped run's
// flock waits here until the test has taken the lock (as the other run
// would), so the signal comes in that window every time.
TEST(Tools, MilpMpsLeavesALockFileItDoesNotHold)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_lock_not_held");
    const std::string lib = zdl::test::make_library("mps_lock_not_held", zdl::test::example_sql() +
                                                                            "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    std::vector<std::string> slow = {"LD_PRELOAD=" + std::string(ZDL_SLOW_FLOCK)};
#if defined(__SANITIZE_ADDRESS__)
    // As for the NFS stand-in: the preloaded library comes before the
    // sanitizer's runtime, and defines nothing the runtime takes over.
    const char *asan = std::getenv("ASAN_OPTIONS");
    slow.push_back("ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
                   "verify_asan_link_order=0");
#endif
    struct Case {
        const char *name;
        bool left;  // a lock file a killed run left is there before: the run opens it, else makes it
        int sig;
    };
    const Case cases[] = {
        {"made_term", false, SIGTERM},
        {"made_int", false, SIGINT},
        {"opened_hup", true, SIGHUP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name / "mps", lock = dir / ".milp-mps-lock", ready = root / c.name / "ready";
        fs::create_directories(dir);
        fs::create_directories(root / c.name / "tmp");
        if (c.left) std::ofstream(lock).close();
        std::vector<std::string> env = slow;
        env.push_back("ZDL_SLOW_FLOCK_READY=" + ready.string());
        pid_t pid = start_tool({std::string(ZDL_BINARY_DIR) + "/zandrel-milp-mps", "--mps", dir.string(), "--lib",
                                "d=" + lib, "PROC ZANDREL LIB=d;"},
                               (root / c.name / "tmp").string(), (root / c.name / "output.txt").string(), env);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(wait_until(pid, [&] { return fs::exists(ready); })) << bytes_of(root / c.name / "output.txt");
        int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        struct stat held {};
        ASSERT_EQ(fstat(fd, &held), 0);
        kill(pid, c.sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << bytes_of(root / c.name / "output.txt");
        struct stat named {};
        EXPECT_EQ(lstat(lock.c_str(), &named), 0);
        EXPECT_TRUE(named.st_dev == held.st_dev && named.st_ino == held.st_ino);
        const std::string run = tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + " --lib d=" +
                                sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'";
        const auto before = contents_of(dir);
        ShellRun third = run_shell(run);
        EXPECT_EQ(third.exit_status, 3) << third.err;
        EXPECT_NE(third.err.find("another zandrel-milp-mps run is writing into '" + dir.string() + "'"),
                  std::string::npos)
            << third.err;
        EXPECT_TRUE(contents_of(dir) == before);
        close(fd);

        expect_next_run_writes_all(run, dir);
    }
    fs::remove_all(root);
}

// A DIR the tool may not make its files in is named for why: a read-only
// mount as read-only, a folder of someone else's as not writable by this
// user; both once said only "cannot write in the --mps folder". Exit 3,
// DIR as it was. Each is made in a namespace of the test's own: a bind
// mount remounted read-only, and a user other than the folder's owner
// (root may write in any folder).
TEST(Tools, MilpMpsSaysWhyItCannotWriteInItsFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_unwritable");
    const std::string lib = zdl::test::make_library("mps_unwritable", zdl::test::example_sql() +
                                                                         "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    struct Case {
        const char *name;
        const char *probe;    // the namespace, made here or not
        const char *wrapper;  // runs "$@" with DIR ("$1", shifted off) unwritable, or ends with 99
        const char *said;
    };
    const Case cases[] = {
        {"read_only", "unshare -rm true",
         "unshare -rm sh -c 'mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 99; shift; "
         "exec \"$@\"' sh",
         "' is read-only (its file system is mounted read-only); nothing was changed\n"},
        {"not_writable", "unshare -U --map-user=1 --map-group=1 true",
         "chmod 0555 DIR && unshare -U --map-user=1 --map-group=1 sh -c 'test -w \"$1\" && exit 99; shift; "
         "exec \"$@\"' sh",
         "' is not writable by this user; nothing was changed\n"},
    };
    std::vector<std::string> skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (run_shell(c.probe).exit_status != 0) {
            skipped.push_back(c.probe);
            continue;
        }
        const fs::path dir = root / c.name;
        make_earlier_run(dir, 3);
        const auto before = contents_of(dir);
        std::string wrapper = c.wrapper;
        const size_t at = wrapper.find("DIR");
        if (at != std::string::npos) wrapper.replace(at, 3, sh_quoted(dir.string()));
        ShellRun ran = run_shell(wrapper + " " + sh_quoted(dir.string()) + " " + tool("zandrel-milp-mps") +
                                 " --mps " + sh_quoted(dir.string()) + " --lib d=" + sh_quoted(lib) +
                                 " 'PROC ZANDREL LIB=d;'");
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        ASSERT_NE(ran.exit_status, 99) << ran.err;
        EXPECT_EQ(ran.exit_status, 3) << ran.err;
        EXPECT_NE(ran.err.find("zandrel-milp-mps: the --mps folder '" + dir.string() + c.said), std::string::npos)
            << ran.err;
        EXPECT_EQ(ran.err.find("return code"), std::string::npos) << ran.err;
        EXPECT_TRUE(contents_of(dir) == before);
    }
    fs::remove_all(root);
    if (!skipped.empty()) GTEST_SKIP() << "no namespace of the test's own can be made here with " << skipped.front();
}

// Every line that shows DIR or a path in it writes out its control bytes,
// as the refusals do: an ESC or a carriage return in a folder's name once
// went to the terminal as it was, where it can redraw the screen or hide
// the start of the line. So does zandrel-genlib's line for the library it
// wrote.
TEST(Tools, TheToolsWriteOutTheControlBytesOfThePathsTheyShow)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir_unfrozen("tools_control_bytes");
    const std::string lib = zdl::test::make_library(
        "tools_control_bytes", zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string odd = "\x1b[2J\rcr", odd_shown = "\\x1b[2J\\rcr";
    struct Case {
        const char *name;
        const char *statement;
        bool unremovable;  // the earlier run's milp-3.mps is immutable
        int exit_status;   // -1: below 2
        std::vector<std::string> err;  // DIR stands for the folder's name as shown
    };
    const Case cases[] = {
        {"written", "'PROC ZANDREL LIB=d;'", false, -1, {"wrote DIR/milp-1.mps (", "wrote DIR/milp-8.mps ("}},
        {"unparsed", "'PROC ZANDREL LIBX=d;'", false, 2, {"the run loaded no problem; 'DIR' is as it was"}},
        {"unremovable", "'PROC ZANDREL LIB=d;'", true, 4,
         {"could not write DIR/milp-1.mps (", "cannot remove the earlier run's 'DIR/milp-3.mps'",
          "8 of 8 problems could not be written to 'DIR'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / (c.name + odd);
        make_earlier_run(dir, 12);
        std::optional<Immutable> frozen;
        if (c.unremovable) {
            frozen.emplace(dir / "milp-3.mps");
            if (!frozen->made()) GTEST_SKIP() << "chattr +i is not allowed here";
        }
        ShellRun ran = run_shell(tool("zandrel-milp-mps") + " --mps " + sh_quoted(dir.string()) + " --lib d=" +
                                 sh_quoted(lib) + " " + c.statement);
        if (c.exit_status < 0)
            EXPECT_LT(ran.exit_status, 2) << ran.err;
        else
            EXPECT_EQ(ran.exit_status, c.exit_status) << ran.err;
        for (std::string expected : c.err) {
            expected.replace(expected.find("DIR"), 3, (root / c.name).string() + odd_shown);
            EXPECT_NE(ran.err.find(expected), std::string::npos) << expected << "\n" << ran.err;
        }
        EXPECT_EQ(ran.err.find_first_of("\x1b\r"), std::string::npos) << ran.err;
    }
    const fs::path out = root / ("gen" + odd + ".db");
    ShellRun made = run_shell(tool("zandrel-genlib") + " --out " + sh_quoted(out.string()) +
                              " --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1");
    EXPECT_EQ(made.exit_status, 0) << made.err;
    EXPECT_EQ(made.out.rfind("wrote " + (root / "gen").string() + odd_shown + ".db: ", 0), 0u) << made.out;
    EXPECT_EQ(made.out.find_first_of("\x1b\r"), std::string::npos) << made.out;
    fs::remove_all(root);
}

// A TERM while the earlier run's 30,000 problems are removed waits until
// they are gone and the list says so, then ends the tool: it once ended it
// half-way, thousands of files gone and all of them still listed. Whenever
// the TERM comes, the list names exactly the problems left.
TEST(Tools, MilpMpsHoldsASignalWhileItReplacesTheEarlierRun)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_replace_signalled");
    const std::string lib = zdl::test::make_library(
        "mps_replace_signalled", zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const fs::path dir = root / "mps";
    make_earlier_run(dir, 30000);
    fs::create_directories(root / "tmp");
    // The tool removes the earlier files in the order the folder lists them:
    // the first one gone says the removal has begun.
    fs::path first;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename() != ".milp-mps-files") {
            first = entry.path();
            break;
        }
    pid_t pid = start_tool({std::string(ZDL_BINARY_DIR) + "/zandrel-milp-mps", "--mps", dir.string(), "--lib",
                            "d=" + lib, "PROC ZANDREL LIB=d;"},
                           (root / "tmp").string(), (root / "output.txt").string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_until(pid, [&] { return !fs::exists(first); })) << bytes_of(root / "output.txt");
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << bytes_of(root / "output.txt");
    const auto [held, listed] = held_and_listed(dir);
    EXPECT_EQ(held, listed);
    EXPECT_LE(held.size(), 8u);
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
    fs::remove_all(root);
}

// A problem that does not fit on the disk is never left in DIR, whole or in
// part, nor listed: each is written under a hidden name beside its own and
// renamed only when whole (a full disk once left a cut-off milp-n.mps, listed
// as written, for a solver to read as the problem). The run goes on, and
// the tool ends with 4. DIR is a small file system of its own, made full by
// the run itself: nothing fits, the list's first line does not, or some
// problems do. Whatever DIR holds after is its list and the problems it
// names, each byte for byte as a run with room writes it.
TEST(Tools, MilpMpsLeavesNoHalfProblemOnAFullDisk)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("mps_full_disk");
    fs::create_directories(root / "probe");
    // A tmpfs in a mount namespace of the test's own, which goes with it.
    ShellRun probe = run_shell("unshare -rm sh -c 'mount -t tmpfs -o size=4k tmpfs \"$1\"' sh " +
                               sh_quoted((root / "probe").string()));
    if (probe.exit_status != 0)
        GTEST_SKIP() << "no small file system can be mounted here (unshare -rm, mount -t tmpfs): " << probe.err;
    const std::string lib = zdl::test::make_library("mps_full_disk", zdl::test::example_sql() +
                                                                        "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    const std::string statement = "'PROC ZANDREL LIB=d;'";
    fs::create_directories(root / "roomy");
    ShellRun roomy = run_shell(tool("zandrel-milp-mps") + " --mps " + sh_quoted((root / "roomy").string()) +
                               " --lib d=" + sh_quoted(lib) + " " + statement);
    ASSERT_LT(roomy.exit_status, 2) << roomy.err;
    ASSERT_EQ(count_of(roomy.err, "wrote "), 8) << roomy.err;
    for (const char *size : {"16k", "64k", "100k"}) {
        SCOPED_TRACE(size);
        const fs::path full = root / (std::string("full-") + size), seen = root / (std::string("seen-") + size);
        fs::create_directories(full);
        fs::create_directories(seen);
        // What the small file system holds is copied out before it goes.
        ShellRun ran = run_shell(
            "unshare -rm sh -c 'mount -t tmpfs -o size=" + std::string(size) +
            " tmpfs \"$1\" || exit 99; \"$2\" --mps \"$1\" --lib d=\"$3\" \"$5\"; status=$?;"
            " cp -a \"$1/.\" \"$4/\"; exit $status' sh " +
            sh_quoted(full.string()) + " " + sh_quoted(std::string(ZDL_BINARY_DIR) + "/zandrel-milp-mps") + " " +
            sh_quoted(lib) + " " + sh_quoted(seen.string()) + " " + statement);
        ASSERT_NE(ran.exit_status, 99) << ran.err;
        EXPECT_EQ(ran.exit_status, 4) << ran.err;
        const int written = count_of(ran.err, "wrote "), unwritten = count_of(ran.err, "could not write ");
        EXPECT_EQ(written + unwritten, 8) << ran.err;
        EXPECT_GT(unwritten, 0) << ran.err;
        EXPECT_EQ(count_of(ran.err, "No space left on device"), unwritten) << ran.err;
        EXPECT_NE(ran.err.find(std::to_string(unwritten) + " of 8 problems could not be written"), std::string::npos)
            << ran.err;
        std::vector<std::string> listed;
        std::ifstream list(seen / ".milp-mps-files");
        for (std::string line; std::getline(list, line);) listed.push_back(line);
        EXPECT_EQ(static_cast<int>(listed.size()), written);
        std::vector<std::string> present;
        for (const auto &entry : fs::directory_iterator(seen))
            if (entry.path().filename() != ".milp-mps-files") present.push_back(entry.path().filename().string());
        std::sort(present.begin(), present.end());
        std::vector<std::string> listed_sorted = listed;
        std::sort(listed_sorted.begin(), listed_sorted.end());
        EXPECT_EQ(present, listed_sorted);
        for (const std::string &name : listed) {
            EXPECT_NE(ran.err.find("wrote " + (full / name).string() + " ("), std::string::npos) << name;
            EXPECT_TRUE(bytes_of(seen / name) == bytes_of(root / "roomy" / name)) << name;
        }
    }

    // The earlier run's problems fill the disk to its last block: the run
    // removes them and writes its own, as there is room for them then. It
    // once refused ("cannot replace"), for the proof that the list can be
    // replaced wrote a copy of the list, which found no block.
    const fs::path filled = root / "filled", seen = root / "filled-seen";
    fs::create_directories(filled);
    fs::create_directories(seen);
    ShellRun ran = run_shell(
        "unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 99; cd \"$1\" || exit 99;"
        " printf \"milp-1.mps\\nmilp-2.mps\\n\" > .milp-mps-files && echo earlier > milp-1.mps || exit 99;"
        " cat /dev/zero > milp-2.mps 2>/dev/null; [ \"$(stat -f -c %a .)\" = 0 ] || exit 98;"
        " \"$2\" --mps \"$1\" --lib d=\"$3\" \"$5\"; status=$?; cp -a \"$1/.\" \"$4/\"; exit $status' sh " +
        sh_quoted(filled.string()) + " " + sh_quoted(std::string(ZDL_BINARY_DIR) + "/zandrel-milp-mps") + " " +
        sh_quoted(lib) + " " + sh_quoted(seen.string()) + " " + statement);
    ASSERT_NE(ran.exit_status, 99) << ran.err;
    ASSERT_NE(ran.exit_status, 98) << "the earlier problems did not fill the disk";
    EXPECT_LT(ran.exit_status, 2) << ran.err;
    EXPECT_EQ(count_of(ran.err, "wrote "), 8) << ran.err;
    const auto [held, listed] = held_and_listed(seen);
    EXPECT_EQ(held.size(), 8u);
    EXPECT_EQ(held, listed);
    for (const std::string &name : held)
        EXPECT_TRUE(bytes_of(seen / name) == bytes_of(root / "roomy" / name)) << name;
    fs::remove_all(root);
}

// A link or a hard link at --out to an empty file elsewhere is replaced by
// the library as a name: the file it led to stays empty, never written
// through.
TEST(Tools, GenlibReplacesALinkAtOutNeverWritingThroughIt)
{
    namespace fs = std::filesystem;
    const fs::path root = fresh_dir("genlib_linked_out");
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard_link" : "symlink");
        const fs::path out = root / (hard ? "hard.db" : "soft.db"), elsewhere = root / (hard ? "hard" : "soft");
        std::ofstream(elsewhere).flush();
        if (hard)
            fs::create_hard_link(elsewhere, out);
        else
            fs::create_symlink(elsewhere, out);
        ShellRun made = run_shell(within_hang_kill + tool("zandrel-genlib") + " --out " +
                                  sh_quoted(out.string()) + " --stores 2 --styles 1 --sizes 2 --deliveries 1 --dcs 1");
        EXPECT_EQ(made.exit_status, 0) << made.err;
        EXPECT_EQ(fs::file_size(elsewhere), 0u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
        EXPECT_EQ(fs::hard_link_count(out), 1u);
        EXPECT_EQ(bytes_of(out).rfind("SQLite format 3", 0), 0u);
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
