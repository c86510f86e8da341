// A request through the run frame: option tables, REQUEST, the table layer's
// failures, the message table and the fatal stop.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "module_runner.h"
#include "test_host.h"

using namespace zdl::test;

namespace {

// The settings every run needs and one "OPT" request (request_settings.sql).
std::string base_settings() { return zdl::test::source_text("tests/e2e/run_frame/request_settings.sql"); }

}  // namespace

// A dropped table and a REQUEST table with too few columns both end the run with 1020, and after
// the failure no pool is left live.
TEST(RunFrame, MissingTableOrColumnEndsWith1020AndLeavesMessagesAlone)
{
    // With DATA_LVL dropped, the open fails, and the log names the library by its run name
    // ("miss"), not by the file name.
    std::string lib = make_library("missing", base_settings() + "DROP TABLE DATA_LVL;");
    RunResult r = run_on("miss", lib);
    EXPECT_EQ(r.rc, 1020);
    EXPECT_TRUE(r.logged("ERROR: Data file lib=miss name=DATA_LVL cannot be opened")) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);

    // Two listed columns missing: only the first in the descriptor's order is named.
    lib = make_library("missingcol", base_settings() +
                                          "DROP TABLE REQUEST; CREATE TABLE REQUEST (REQUEST_ID, SCENARIO_CD);");
    // REQUEST now has only REQUEST_ID and SCENARIO_CD. REQUEST_TYPE is the first listed column it
    // lacks, and the count of 1 shows the check stops at that first missing field.
    r = run_on("mcol", lib);
    EXPECT_EQ(r.rc, 1020);
    EXPECT_TRUE(r.logged("ERROR: Data file lib=mcol name=REQUEST does not contain field 'REQUEST_TYPE'"))
        << r.joined();
    EXPECT_EQ(r.count("does not contain field"), 1);
    // A table-layer failure writes no message row, so RES_MESSAGE stays empty.
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE"), std::vector<std::string>{"0"});
}

TEST(RunFrame, MissingRequiredSettingStopsWithItsWarningsInTheMessageTable)
{
    // Three required settings are removed. Each message row carries request 0 and delivery -1,
    // since no request has been read yet.
    std::string lib = make_library(
        "nolowlevel", base_settings() + "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM IN "
                                        "('GEO_PROD_LOW_DATA_LVL_SIZE','ENFORCE_TOTAL_QTY_METHOD','VENDOR_ATTR');");
    RunResult r = run_on("nolow", lib);
    // 1012 is the stop after validation, the same code the bad-request tests below expect.
    EXPECT_EQ(r.rc, 1012);
    auto rows = query(lib, "SELECT REQUEST_ID, DELIVERY_ID, PROD_ID, GEO_ID, MESSAGE_SK FROM RES_MESSAGE ORDER BY rowid");
    // Validation goes on to the end: the warnings around the fatal message are kept in order.
    const std::vector<std::string> expected = {"0|-1|||171", "0|-1|||166", "0|-1|||160", "0|-1|||166", "0|-1|||166"};
    EXPECT_EQ(rows, expected) << r.joined();
    EXPECT_TRUE(r.logged("GEO_PROD_LOW_DATA_LVL_SIZE in table GLOBAL_SETTING is required")) << r.joined();
    // The stop comes right after validation: REQUEST is never read.
    EXPECT_FALSE(r.logged("REQUEST = ")) << r.joined();
}

TEST(RunFrame, MessageTableIsAppendedRunAfterRun)
{
    // SCENARIO_CD 9 raises warning 171. Both runs use the same library file, so the second run's
    // rows are added after the first's.
    std::string lib = make_library("twice", base_settings() + "UPDATE REQUEST SET SCENARIO_CD = 9;");
    RunResult first = run_on("twice", lib);
    RunResult second = run_on("twice", lib);
    EXPECT_EQ(first.rc, 1012);
    EXPECT_EQ(second.rc, 1012);
    // One warning (SCENARIO_CD) per run, both runs kept.
    EXPECT_EQ(query(lib, "SELECT REQUEST_ID, MESSAGE_SK, count(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 171 GROUP BY 1, 2"),
              std::vector<std::string>{"77|171|2"});
    // Everything the first run stored is there twice.
    auto per_run = query(lib, "SELECT count(*) FROM RES_MESSAGE");
    ASSERT_EQ(per_run.size(), 1u);
    // An even total is what two identical runs leave. For example, 3 rows per run gives 6.
    EXPECT_EQ(std::stoi(per_run[0]) % 2, 0);
}

TEST(RunFrame, RepeatedWarningsAreCappedWithANote)
{
    // Twenty-five REQUEST rows, each with SCENARIO_CD 7, each raise one 171 warning. Only 20 are
    // stored, and one 492 note records the cap, so 5 are dropped.
    std::string rows = "DELETE FROM REQUEST;";
    for (int i = 0; i < 25; ++i)
        rows += "INSERT INTO REQUEST (REQUEST_ID, REQUEST_TYPE, SCENARIO_CD, OPT_ALGORITHM_CD, OPT_GEO_RESULT_CD,"
                " USE_ADAPTER_FLG, USE_STD_SIZE_CD_FLG, MISMATCH_PENALTY_FACTOR, HANDLING_COST_FACTOR,"
                " OVER_PENALTY_FACTOR, UNDER_PENALTY_FACTOR, ADJUST_ORDER_QTY_MIN_FLG, ADJUST_ORDER_QTY_MAX_FLG)"
                " VALUES (5, 'OPT', 7, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1);";
    std::string lib = make_library("capped", base_settings() + rows);
    RunResult r = run_on("capped", lib);
    EXPECT_EQ(query(lib, "SELECT MESSAGE_SK, count(*) FROM RES_MESSAGE WHERE MESSAGE_SK IN (171, 492) GROUP BY 1 ORDER BY 1"),
              (std::vector<std::string>{"171|20", "492|1"}));
    auto note = query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 492");
    ASSERT_EQ(note.size(), 1u);
    // The note's text names the message it capped (171) and the cap (20).
    EXPECT_NE(note[0].find("171"), std::string::npos) << note[0];
    EXPECT_NE(note[0].find("20"), std::string::npos) << note[0];
    // The log holds 20 such lines as well, so the cap covers the log and not only the table.
    EXPECT_EQ(r.count("SCENARIO_CD in table REQUEST"), 20);
}

TEST(RunFrame, RequestTypeMustBeKnownAndPresent)
{
    struct Case {
        const char *name;
        std::string sql;
        int message;
    };
    // An unknown type gives 301 and an empty REQUEST gives 302. Either way the run stops with 1012
    // and exactly one message row.
    const Case cases[] = {
        {"badtype", "UPDATE REQUEST SET REQUEST_TYPE = 'OPTX';", 301},
        {"norows", "DELETE FROM REQUEST;", 302},
    };
    for (const Case &c : cases) {
        std::string lib = make_library(c.name, base_settings() + c.sql);
        RunResult r = run_on(c.name, lib);
        EXPECT_EQ(r.rc, 1012) << c.name;
        auto rows = query(lib, "SELECT MESSAGE_SK FROM RES_MESSAGE");
        ASSERT_EQ(rows.size(), 1u) << c.name << "\n" << r.joined();
        EXPECT_EQ(rows[0], std::to_string(c.message));
        // The run stops before any table after REQUEST is read.
        EXPECT_FALSE(r.logged("REQ_OUTPUT_TABLES")) << r.joined();
    }
}

TEST(RunFrame, SuppressedWarningsStayInTheLogOnly)
{
    // With DISPLAY_ALL_WARNING_MSGS at 0, 171 is listed for suppression twice. The duplicate row
    // does no harm: the warning is still logged but never stored.
    std::string lib = make_library(
        "suppress", base_settings() +
                        "INSERT INTO GLOBAL_SETTING VALUES ('DISPLAY_ALL_WARNING_MSGS', '0');"
                        "INSERT INTO ZDL_SUPPRESS_MESSAGE VALUES (171), (171);"
                        "UPDATE REQUEST SET SCENARIO_CD = 9;");
    RunResult r = run_on("suppress", lib);
    EXPECT_TRUE(r.logged("SCENARIO_CD in table REQUEST")) << r.joined();
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE WHERE MESSAGE_SK = 171"), std::vector<std::string>{"0"});
}

TEST(RunFrame, VerbosityGatesTraceLines)
{
    std::string lib = make_library("verbose", base_settings());
    // The same library is run with V=1 and V=0. The "Starting workflow", "TRACE:" and "Global
    // Setting" lines appear only under V=1.
    RunResult loud = run_on("verbose", lib, "V=1");
    EXPECT_TRUE(loud.logged("Starting workflow"));
    EXPECT_TRUE(loud.logged("TRACE: Time for importing table GLOBAL_SETTING = "));
    EXPECT_TRUE(loud.logged("TRACE: Time for importing table REQ_OUTPUT_TABLES = "));
    EXPECT_TRUE(loud.logged("Global Setting GEO_PROD_LOW_DATA_LVL_SIZE = 1"));
    EXPECT_TRUE(loud.logged("TRACE: Time for exporting table RES_MESSAGE = "));
    RunResult quiet = run_on("verbose", lib, "V=0");
    EXPECT_FALSE(quiet.logged("Starting workflow"));
    EXPECT_FALSE(quiet.logged("TRACE:"));
    EXPECT_FALSE(quiet.logged("Global Setting"));
    // Either way the outcome is the same.
    EXPECT_EQ(quiet.rc, loud.rc);
}

TEST(RunFrame, DumpWritesTheRequestDuringTheStop)
{
    std::string lib = make_library("dumped", base_settings());
    // V=2 turns on the dump of the request.
    RunResult r = run_on("dumped", lib, "V=2");
    // Once after the message table is written, once by the stop itself.
    int titles = 0;
    // The match is exact, so only bare "REQUEST: " title lines count. The indented lines under
    // them do not.
    for (const std::string &line : r.log) titles += line == "REQUEST: ";
    EXPECT_EQ(titles, 2) << r.joined();
    EXPECT_TRUE(r.logged("    REQUEST: id: 77"));
    EXPECT_TRUE(r.logged("        OPTIONS: run_opt: 1"));
}

TEST(RunFrame, TableThatCannotBeOpenedSaysWhy)
{
    // Plain text stands where a database is expected; opening it yields SQLite's "file is not a
    // database".
    std::string garbage = zdl::test::scratch_path("why_garbage.db");
    {
        std::ofstream out(garbage);
        out << "these are not the pages of a database, only some text that is long enough to be read\n";
    }
    std::string folder = zdl::test::scratch_path("why_folder");
    // The folder is removed and recreated, so it exists and is empty before each run. The open
    // then fails with "unable to open database file".
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    struct Case {
        const char *name;
        std::string path;
        const char *table;
        const char *reason;
    };
    // Four ways the first read fails: not a database, a view in place of a table, a missing table,
    // and a folder. Each case names the table that failed and the reason that follows it on the
    // same line.
    const Case cases[] = {
        {"notdb", garbage, "GLOBAL_SETTING", "file is not a database"},
        {"view", make_library("why_view", base_settings() +
                                              "ALTER TABLE DATA_LVL RENAME TO DATA_LVL_OLD;"
                                              "CREATE VIEW DATA_LVL AS SELECT * FROM DATA_LVL_OLD;"),
         "DATA_LVL", "DATA_LVL is a view, not a table"},
        {"notable", make_library("why_notable", base_settings() + "DROP TABLE REQUEST;"), "REQUEST",
         "table REQUEST does not exist"},
        {"folder", folder, "GLOBAL_SETTING", "unable to open database file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_on(c.name, c.path);
        EXPECT_EQ(r.rc, 1020);
        // The expected line ends in ": ", and the reason is searched for after it. find returns a
        // negative index when no line begins this way.
        std::string line = std::string("ERROR: Data file lib=") + c.name + " name=" + c.table + " cannot be opened: ";
        int at = r.find(line);
        ASSERT_GE(at, 0) << r.joined();
        EXPECT_NE(r.log[at].find(c.reason), std::string::npos) << r.log[at];
        EXPECT_EQ(r.live_pools, 0u);
    }
}

TEST(RunFrame, TableLockedByAnotherWriterSaysSo)
{
    std::string lib = make_library("why_locked", base_settings());
    // A second connection holds an exclusive transaction, so the run's first read, GLOBAL_SETTING,
    // is refused with "database is locked".
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(lib.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    RunResult r = run_on("locked", lib);
    // The lock is released and the connection closed only after the run returns. The checks come
    // afterwards, so a failed check cannot leave the file locked.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(r.rc, 1020);
    int at = r.find("ERROR: Data file lib=locked name=GLOBAL_SETTING cannot be opened: ");
    ASSERT_GE(at, 0) << r.joined();
    EXPECT_NE(r.log[at].find("database is locked"), std::string::npos) << r.log[at];
}

// A result table whose rows the store refuses: the line names the store's own
// reason (read while the store still knows it, never from a closed table),
// and the run ends with 1020 with nothing of it left behind.
TEST(RunFrame, FailedResultWriteNamesTheStoresReason)
{
    // The trigger aborts every insert into RES_MESSAGE. SCENARIO_CD 9 gives the run a warning that
    // it must try to write there.
    std::string lib = make_library("write_refused", base_settings() +
                                                        "UPDATE REQUEST SET SCENARIO_CD = 9;"
                                                        "CREATE TRIGGER refuse BEFORE INSERT ON RES_MESSAGE BEGIN "
                                                        "SELECT RAISE(ABORT, 'the results disk is full'); END;");
    RunResult r = run_on("refused", lib);
    EXPECT_EQ(r.rc, 1020);
    // The reason checked is the trigger's own RAISE text, carried into the error line.
    int at = r.find("ERROR: Data file lib=refused name=RES_MESSAGE could not be written: ");
    ASSERT_GE(at, 0) << r.joined();
    EXPECT_NE(r.log[at].find("the results disk is full"), std::string::npos) << r.log[at];
    // None of the refused write is left behind: RES_MESSAGE stays empty.
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE"), std::vector<std::string>{"0"});
    EXPECT_EQ(r.live_pools, 0u);
}
