// An interrupt is the user's: no library of a run takes INT from the
// process. An INT that lands while the LP solver runs ends the run by that
// signal and leaves the library as it was (its earlier plan whole, no
// message of the interrupted run); an INT the caller ignores changes
// nothing, in zandrel-run and in zandrel-milp-mps. The LP solver once put a
// handler of its own in place for each initial solve, so that such an INT
// only stopped that LP: the run went on to a plan cut short (567 and 1012
// under code 1, 570 and a changed plan under code 2), ignored or not.
//
// A stand-in preloaded into the programs (tests/preload/int_watch.cpp)
// names whoever puts a handler for INT in place, raising INT at once, and
// raises INT at the LP solver's first read of its clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "module_runner.h"
#include "shell_run.h"

using zdl::test::run_shell;
using zdl::test::sh_quoted;
using zdl::test::ShellRun;

namespace {

namespace fs = std::filesystem;

std::string tool(const char *name) { return sh_quoted(std::string(ZDL_BINARY_DIR) + "/" + name); }

fs::path fresh_dir(const std::string &name)
{
    fs::path dir = fs::path(ZDL_BINARY_DIR) / "test-scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string text_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words before a program that start it with INT as its caller leaves
// it (the default, or ignored: a shell's background job, nohup's way with
// HUP), whatever this test inherited, and with the stand-in in front of its
// libraries; the stand-in's own variables follow.
std::string preloaded(bool int_ignored)
{
    std::string env = std::string("env ") + (int_ignored ? "--ignore-signal=INT" : "--default-signal=INT") +
                      " LD_PRELOAD=" + sh_quoted(ZDL_INT_WATCH) + " ";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime asks to come first among the libraries; the
    // stand-in only passes each call on to it.
    env += "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
#endif
    return env;
}

// preloaded, with the handlers the program puts in going to `watch`, and
// an INT landing in the LP solver.
std::string watched(const fs::path &watch, bool int_ignored)
{
    return preloaded(int_ignored) + "ZDL_INT_WATCH_LOG=" + sh_quoted(watch.string()) + " ZDL_INT_IN_LP=1 ";
}

bool ended_by_int(const ShellRun &ran)
{
    return ran.signal == SIGINT || ran.exit_status == 128 + SIGINT;
}

// The runner's words for one statement on the library at `path`.
std::string run_on(const std::string &path)
{
    return tool("zandrel-run") + " --lib d=" + sh_quoted(path) + " 'PROC ZANDREL LIB=d;'";
}

// What a run left in the library: its plan and its messages.
std::vector<std::string> library_state(const std::string &lib)
{
    std::vector<std::string> state = zdl::test::plan_rows(lib);
    for (const std::string &row : zdl::test::query(lib, "SELECT * FROM RES_MESSAGE ORDER BY rowid"))
        state.push_back(row);
    return state;
}

}  // namespace

// Under codes 1 and 2 (the MILP alone, and after the heuristic, which
// solves one LP after another): the library holds a plan of an earlier run
// (the undisturbed one), and the runs here land an INT in the first LP.
TEST(Interrupt, AnInterruptInTheLpSolverEndsTheRunOrIsIgnoredAsTheCallerSays)
{
    for (int code : {1, 2}) {
        SCOPED_TRACE("code " + std::to_string(code));
        const fs::path dir = fresh_dir("interrupt_" + std::to_string(code));
        const std::string lib = zdl::test::make_library(
            "interrupt_" + std::to_string(code),
            zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = " + std::to_string(code) + ";");
        const std::string run = run_on(lib);

        ShellRun plain = run_shell(run);
        ASSERT_EQ(plain.exit_status, 0) << plain.err;
        ASSERT_NE(plain.err.find("return code 0"), std::string::npos) << plain.err;
        const std::vector<std::string> planned = library_state(lib);
        ASSERT_GT(zdl::test::plan_rows(lib).size(), 20u);

        // The default: the run ends by the INT, and the plan it would have
        // written, or half of it, never replaces the earlier one.
        const fs::path watch = dir / "watch";
        ShellRun ended = run_shell(watched(watch, false) + run);
        EXPECT_TRUE(ended_by_int(ended)) << "exit " << ended.exit_status << ", signal " << ended.signal << "\n"
                                         << ended.err;
        EXPECT_EQ(ended.err.find("return code"), std::string::npos) << ended.err;
        EXPECT_EQ(library_state(lib), planned);

        // Ignored: the run is the undisturbed one, return code and all.
        ShellRun ignored = run_shell(watched(watch, true) + run);
        EXPECT_EQ(ignored.exit_status, 0) << ignored.err;
        EXPECT_NE(ignored.err.find("return code 0"), std::string::npos) << ignored.err;
        EXPECT_EQ(library_state(lib), planned);

        // No library put a handler for INT in place meanwhile.
        EXPECT_FALSE(fs::exists(watch)) << text_of(watch);
    }
}

// The plan and RES_MESSAGE are committed one after the other. An INT that
// lands once the plan is committed (here as its rollback journal goes)
// waits until the messages are written too, and then ends the run: the
// library holds the run whole, as an undisturbed run leaves it, never the
// new plan without the messages that explain it (code 4 draws warning 171).
TEST(Interrupt, AnInterruptOnceThePlanIsCommittedWaitsForItsMessages)
{
    const fs::path dir = fresh_dir("interrupt_commit");
    const std::string sql = zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 4;";
    const std::string lib = zdl::test::make_library("interrupt_commit", sql);
    const std::string undisturbed = zdl::test::make_library("interrupt_commit_plain", sql);
    ShellRun plain = run_shell(run_on(undisturbed));
    ASSERT_EQ(plain.exit_status, 1) << plain.err;
    ASSERT_FALSE(zdl::test::res_message_numbers(undisturbed).empty());

    ShellRun ended = run_shell(watched(dir / "watch", false) + "ZDL_INT_AFTER_COMMIT=1 " + run_on(lib));
    EXPECT_TRUE(ended_by_int(ended)) << "exit " << ended.exit_status << ", signal " << ended.signal << "\n"
                                     << ended.err;
    EXPECT_EQ(library_state(lib), library_state(undisturbed));
}

// A reader holding the library (a viewer left open on it) makes the plan's
// commit wait for its lock. An INT that lands then ends the wait: the
// commit fails and is rolled back, the earlier plan stands, and the run
// ends by the INT at once, trying the lock no more. The wait once went on
// for its whole five seconds with the INT held, the commit failing anyway.
// An INT the caller ignores changes nothing: the run waits and ends as one
// without it.
TEST(Interrupt, AnInterruptEndsACommitsWaitForAReadersLock)
{
    const fs::path dir = fresh_dir("interrupt_lock");
    const std::string lib = zdl::test::make_library("interrupt_lock", zdl::test::example_sql());
    const std::string run = run_on(lib);
    ShellRun plain = run_shell(run);
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    const std::vector<std::string> planned = library_state(lib);
    ASSERT_GT(zdl::test::plan_rows(lib).size(), 20u);

    // The reader: a read transaction with a row read and not yet done.
    struct Reader {
        sqlite3 *db = nullptr;
        sqlite3_stmt *row = nullptr;
        ~Reader()
        {
            sqlite3_finalize(row);
            sqlite3_close(db);
        }
    };
    auto reader = std::make_unique<Reader>();
    ASSERT_EQ(sqlite3_open_v2(lib.c_str(), &reader->db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(reader->db, "SELECT * FROM REQUEST", -1, &reader->row, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reader->row), SQLITE_ROW);

    const fs::path waits = dir / "waits";
    auto at_lock_wait = [&](bool int_ignored) {
        return preloaded(int_ignored) + "ZDL_INT_AT_LOCK_WAIT=1 ZDL_LOCK_WAIT_LOG=" + sh_quoted(waits.string()) +
               " " + run;
    };
    ShellRun ended = run_shell(at_lock_wait(false));
    EXPECT_TRUE(ended_by_int(ended)) << "exit " << ended.exit_status << ", signal " << ended.signal << "\n"
                                     << ended.err;
    EXPECT_EQ(ended.err.find("return code"), std::string::npos) << ended.err;
    EXPECT_FALSE(fs::exists(waits)) << "the wait went on after the INT: " << text_of(waits);
    EXPECT_FALSE(fs::exists(lib + "-journal"));

    ShellRun undisturbed = run_shell(run);
    ShellRun ignored = run_shell(at_lock_wait(true));
    const size_t undisturbed_end = undisturbed.err.rfind("return code"), ignored_end = ignored.err.rfind("return code");
    ASSERT_NE(undisturbed_end, std::string::npos) << undisturbed.err;
    ASSERT_NE(ignored_end, std::string::npos) << ignored.err;
    EXPECT_EQ(ignored.exit_status, undisturbed.exit_status) << ignored.err;
    EXPECT_EQ(ignored.err.substr(ignored_end), undisturbed.err.substr(undisturbed_end));
    EXPECT_TRUE(fs::exists(waits)) << "the ignored INT ended the wait";

    reader.reset();
    EXPECT_EQ(library_state(lib), planned);
}

// The messages' commit finds a reader holding the library (a viewer
// refreshing) just as an INT lands, the plan already committed. The INT
// waits while the messages wait for the reader's lock, and ends the run
// once they are written: the library holds the run whole, as an
// undisturbed run leaves it. The INT once ended that wait at once, leaving
// the new plan without the messages that explain it.
TEST(Interrupt, AnInterruptWhileTheMessagesWaitForAReaderWaitsForThem)
{
    const std::string sql = zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 4;";
    const std::string lib = zdl::test::make_library("interrupt_messages_reader", sql);
    const std::string undisturbed = zdl::test::make_library("interrupt_messages_plain", sql);
    ShellRun plain = run_shell(run_on(undisturbed));
    ASSERT_EQ(plain.exit_status, 1) << plain.err;
    ASSERT_FALSE(zdl::test::res_message_numbers(undisturbed).empty());

    // The second journal is RES_MESSAGE's: the reader takes its lock while
    // the messages are being written, and holds it for 300 ms.
    ShellRun ended = run_shell(preloaded(false) +
                               "ZDL_READER_AT_JOURNAL=2 ZDL_READER_MS=300 ZDL_INT_WITH_READER=1 " + run_on(lib));
    EXPECT_TRUE(ended_by_int(ended)) << "exit " << ended.exit_status << ", signal " << ended.signal << "\n"
                                     << ended.err;
    EXPECT_EQ(library_state(lib), library_state(undisturbed));
    EXPECT_FALSE(fs::exists(lib + "-journal"));
}

// A signal the caller blocked before the run (a mask the run inherits)
// stays pending and never ends the run, so it ends no wait either: the
// plan's commit waits for the reader (here one second) and the run plans
// as an undisturbed one. Such an INT once made the commit give up at once,
// ending the run with 1020 and no plan.
TEST(Interrupt, ASignalTheCallerBlockedEndsNoWait)
{
    const std::string sql = zdl::test::example_sql();
    const std::string lib = zdl::test::make_library("interrupt_blocked", sql);
    const std::string undisturbed = zdl::test::make_library("interrupt_blocked_plain", sql);
    ShellRun plain = run_shell(run_on(undisturbed));
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    ASSERT_GT(zdl::test::plan_rows(undisturbed).size(), 20u);

    // The first journal is the plan's: the reader holds the library from
    // the plan's first write until after its commit has begun to wait.
    ShellRun blocked = run_shell(preloaded(false) + "env --block-signal=INT " +
                                 "ZDL_READER_AT_JOURNAL=1 ZDL_READER_MS=1000 ZDL_INT_WITH_READER=1 " + run_on(lib));
    EXPECT_EQ(blocked.exit_status, 0) << blocked.err;
    EXPECT_NE(blocked.err.find("return code 0"), std::string::npos) << blocked.err;
    EXPECT_EQ(library_state(lib), library_state(undisturbed));
    EXPECT_FALSE(fs::exists(lib + "-journal"));
}

// zandrel-milp-mps --solve with INT ignored writes every problem of the run
// and ends as an undisturbed run does: an LP stopped by an INT its caller
// ignores once cut the run to one problem and exit status 2.
TEST(Interrupt, MilpMpsSolvesOnThroughAnIgnoredInterrupt)
{
    const fs::path root = fresh_dir("interrupt_mps"), mps = root / "mps", watch = root / "watch";
    fs::create_directories(mps);
    const std::string lib = zdl::test::make_library(
        "interrupt_mps", zdl::test::example_sql() + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;");
    ShellRun ran = run_shell(watched(watch, true) + tool("zandrel-milp-mps") + " --mps " +
                             sh_quoted(mps.string()) + " --solve --lib d=" + sh_quoted(lib) + " 'PROC ZANDREL LIB=d;'");
    EXPECT_EQ(ran.exit_status, 0) << ran.err;
    EXPECT_NE(ran.err.find("return code 0"), std::string::npos) << ran.err;
    int problems = 0;
    for (const auto &entry : fs::directory_iterator(mps)) problems += entry.path().extension() == ".mps";
    EXPECT_EQ(problems, 8);
    EXPECT_FALSE(fs::exists(watch)) << text_of(watch);
    fs::remove_all(root);
}
