// The procedure statement end to end: parsing, option echo lines, return codes.
#include <gtest/gtest.h>

#include "module_runner.h"

using zdl::test::ModuleRunner;
using zdl::test::RunResult;

namespace {
// Every test shares one runner, so any setting a test changes, such as the pool limit or a mapped
// library, carries over to later tests.
ModuleRunner &runner() { return ModuleRunner::shared(); }
}  // namespace

// With no LIB and no V option, the statement is parsed, nothing is logged, and no pool is left
// live.
TEST(Statement, WithoutLibNothingRunsAndPoolsAreReleased)
{
    RunResult r = runner().run("PROC ZANDREL MAXTIME=5;");
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.log.empty()) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);
}

TEST(Statement, EchoLinesFollowTheSetterOrder)
{
    // With V=1, each option is echoed in setter order. Here MAXTIME=0 yields two max_time lines,
    // first 0 and then 30.
    RunResult r = runner().run("PROC ZANDREL V=1 MAXTIME=0 SOL=DS MIPCUTS=AUTOMATIC;");
    EXPECT_EQ(r.rc, 0);
    const std::vector<std::string> expected = {
        "GRAMMAR: set trace to 1",         "GRAMMAR: set dump to 0",
        "GRAMMAR: set memtrace to 0",      "GRAMMAR: set printfreq to 100",
        "GRAMMAR: set printlevel to 0",    "GRAMMAR: set printlevel2 to 3",
        "GRAMMAR: set mipcuts to -1",      "GRAMMAR: set milp_heuristics to -1",
        "GRAMMAR: set max_time to 0.000000", "GRAMMAR: set max_time to 30.000000",
        "GRAMMAR: set maxnodes to 2147483647", "GRAMMAR: set maxsols to 2147483647",
    };
    ASSERT_GE(r.log.size(), expected.size() + 10) << r.joined();
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.log[i], expected[i]);
    // The target and cutoff lines are matched by prefix only, so the trailing digits of the
    // printed value are not pinned down.
    EXPECT_TRUE(r.log[12].rfind("GRAMMAR: set target to -1797693134862315", 0) == 0) << r.log[12];
    EXPECT_TRUE(r.log[13].rfind("GRAMMAR: set cutoff to 1797693134862315", 0) == 0) << r.log[13];
    const std::vector<std::string> tail = {
        "GRAMMAR: set absobjgap to 0.00010", "GRAMMAR: set relobjgap to 0.05000",
        "GRAMMAR: set inttol to 0.000010",   "GRAMMAR: set pfloglevel to 0",
        "GRAMMAR: set doorderunitcount to 1", "GRAMMAR: set dobenchone to 1",
        "GRAMMAR: set dobencheachno to 1",   "GRAMMAR: set domainre to 1",
        "GRAMMAR: set solver to 2",
    };
    // Exactly 23 lines are expected, the 14 checked above plus the tail, so any extra echo line
    // fails the test.
    ASSERT_EQ(r.log.size(), 14 + tail.size()) << r.joined();
    for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(r.log[14 + i], tail[i]);
}

TEST(Statement, ValuesReachTheOptions)
{
    struct Case {
        const char *statement;
        const char *line;
    };
    // Each statement must echo its line. MAXNODES above the int range is clamped, so 3000000000
    // prints 2147483647. V=2 sets dump to 1, while VERBOSITY=1 leaves it at 0. A trailing BY
    // statement still parses.
    const Case cases[] = {
        {"PROC ZANDREL V=1 SOLVER=PRIMAL_SPX;", "GRAMMAR: set solver to 1"},
        {"PROC ZANDREL V=1 SOL=DS;", "GRAMMAR: set solver to 2"},
        {"PROC ZANDREL V=1 MIPCUTS=AUTOMATIC;", "GRAMMAR: set mipcuts to -1"},
        {"PROC ZANDREL V=1 MAXNODES=3000000000;", "GRAMMAR: set maxnodes to 2147483647"},
        {"PROC ZANDREL V=1 MAXNODES=2147483647;", "GRAMMAR: set maxnodes to 2147483647"},
        {"PROC ZANDREL V=1 MAXNODES=12;", "GRAMMAR: set maxnodes to 12"},
        {"PROC ZANDREL V=2;", "GRAMMAR: set dump to 1"},
        {"PROC ZANDREL VERBOSITY=1;", "GRAMMAR: set dump to 0"},
        {"PROC ZANDREL V=1 MEM=1;", "GRAMMAR: set memtrace to 1"},
        {"PROC ZANDREL V=1 PRINTLEVEL2=MODERATE;", "GRAMMAR: set printlevel2 to 2"},
        {"PROC ZANDREL V=1 MIPHEUR=NONE;", "GRAMMAR: set milp_heuristics to 0"},
        {"PROC ZANDREL V=1 RELOBJGAP=0.25;", "GRAMMAR: set relobjgap to 0.25000"},
        {"PROC ZANDREL V=1 MAXTIME=12.5;", "GRAMMAR: set max_time to 12.500000"},
        {"PROC ZANDREL V=1; BY DESCENDING store NOTSORTED;", "GRAMMAR: set solver to 2"},
    };
    for (const Case &c : cases) {
        RunResult r = runner().run(c.statement);
        EXPECT_EQ(r.rc, 0) << c.statement;
        EXPECT_TRUE(r.logged(c.line)) << c.statement << "\n" << r.joined();
    }
}

// Without V or VERBOSITY, no option echo lines are written.
TEST(Statement, WithoutVerbosityNothingIsEchoed)
{
    RunResult r = runner().run("PROC ZANDREL MAXTIME=0 MEM=0;");
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.log.empty()) << r.joined();
}

// Each bad statement ends with code 3000 and exactly one log line naming the offending token. A
// missing semicolon names ";".
TEST(Statement, FaultsEndWith3000AndNameTheToken)
{
    struct Case {
        const char *statement;
        const char *token;
    };
    const Case cases[] = {
        {"PROC ZANDREL PRINTLEVEL=2;", "PRINTLEVEL"},
        {"PROC ZANDREL MIPHEUR=4;", "MIPHEUR"},
        {"PROC ZANDREL MAXSOLS=0;", "MAXSOLS"},
        {"PROC ZANDREL FOO=1;", "FOO"},
        {"PROC ZANDREL LIB=x", ";"},
        {"PROC ZANDREL PRINTFREQ=1.5;", "PRINTFREQ"},
    };
    for (const Case &c : cases) {
        RunResult r = runner().run(c.statement);
        EXPECT_EQ(r.rc, 3000) << c.statement;
        ASSERT_EQ(r.log.size(), 1u) << c.statement << "\n" << r.joined();
        EXPECT_NE(r.log[0].find(c.token), std::string::npos) << r.log[0];
        EXPECT_EQ(r.live_pools, 0u);
    }
}

// An unmapped library fails when its first table, GLOBAL_SETTING, is opened, and the run ends with
// code 1020.
TEST(Statement, UnmappedLibraryEndsWith1020)
{
    RunResult r = runner().run("PROC ZANDREL LIB=nolib;");
    EXPECT_EQ(r.rc, 1020);
    EXPECT_TRUE(r.logged("ERROR: Data file lib=nolib name=GLOBAL_SETTING cannot be opened")) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);
}

// The full eight-character name appears in the error line.
TEST(Statement, EightCharacterLibraryNameIsNotReadPastItsEnd)
{
    RunResult r = runner().run("PROC ZANDREL LIB=abcdefgh;");
    EXPECT_EQ(r.rc, 1020);
    EXPECT_TRUE(r.logged("ERROR: Data file lib=abcdefgh name=GLOBAL_SETTING cannot be opened")) << r.joined();
}

TEST(Statement, PoolThatRunsOutEndsWith1016)
{
    // The limit is reset to 0 right after the run, so later tests on the shared runner are not
    // limited even if an expectation below fails.
    runner().set_pool_limit(2048);
    RunResult r = runner().run("PROC ZANDREL LIB=x;");
    runner().set_pool_limit(0);
    EXPECT_EQ(r.rc, 1016) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);
}

TEST(Statement, MemtraceLogsAllocations)
{
    // The library holds a single GLOBAL_SETTING row and is mapped as "mt". Only MEM=1 produces
    // MALLOC lines.
    std::string lib = zdl::test::make_library("memtrace", "INSERT INTO GLOBAL_SETTING VALUES ('VENDOR_ATTR', 'VENDOR');");
    runner().map("mt", lib);
    RunResult r = runner().run("PROC ZANDREL MEM=1 LIB=mt;");
    EXPECT_GT(r.count("MALLOC: "), 0) << r.joined();
    RunResult quiet = runner().run("PROC ZANDREL MEM=0 LIB=mt;");
    EXPECT_EQ(quiet.count("MALLOC: "), 0) << quiet.joined();
}
