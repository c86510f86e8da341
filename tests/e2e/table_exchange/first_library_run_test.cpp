// The README's "Your first library", taken from the README itself: its
// commands run as a user types them and print the plan it shows, its "LKD"
// block splits each store's need, emptying a table gives the message its
// comment names, and what the section says the tables do not show holds.
// Changing the section's SQL, commands or message numbers without the
// behaviour (or the other way round) fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "module_runner.h"
#include "shell_run.h"

using namespace zdl::test;
using zdl::test::import::messages_among;

namespace {

using Rows = std::vector<std::string>;

struct Block {
    std::string lang, text;
};

// The section's text and its fenced blocks, in order.
struct Section {
    std::string text;
    std::vector<Block> blocks;
    // The n-th block of a language; fails the test when there is none.
    std::string block(const std::string &lang, size_t n = 0) const
    {
        size_t seen = 0;
        for (const Block &b : blocks)
            if (b.lang == lang && seen++ == n) return b.text;
        ADD_FAILURE() << "the section has no " << lang << " block " << n;
        return "";
    }
    // The text with every run of blank space as one blank, so that a phrase
    // may be found across the README's line breaks.
    std::string flat() const { return std::regex_replace(text, std::regex("\\s+"), " "); }
};

Section first_library()
{
    const std::string readme = source_text("README.md");
    const std::string head = "\n## Your first library\n";
    Section s;
    size_t at = readme.find(head);
    if (at == std::string::npos) {
        ADD_FAILURE() << "README.md has no section \"Your first library\"";
        return s;
    }
    size_t end = readme.find("\n## ", at + head.size());
    s.text = readme.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::istringstream lines(s.text);
    std::string line;
    Block *open = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                s.blocks.push_back({line.substr(3), ""});
                open = &s.blocks.back();
            }
        } else if (open) {
            open->text += line + "\n";
        }
    }
    return s;
}

// What a block's comment says of one table: "-- TABLE: ... Empty: [warning]
// N[, M][ and K]".
struct EmptyCase {
    std::string table;
    bool warning = false;
    std::vector<int> messages;
};

std::vector<EmptyCase> empty_cases(const std::string &sql)
{
    std::vector<std::pair<std::string, std::string>> comments;  // table, its whole comment
    std::istringstream lines(sql);
    std::string line;
    bool in_comment = false;
    const std::regex opens("^-- ([A-Z_]+): .*");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, opens)) {
            comments.push_back({m[1], line});
            in_comment = true;
        } else if (in_comment && line.rfind("-- ", 0) == 0) {
            comments.back().second += " " + line.substr(3);
        } else {
            in_comment = false;
        }
    }
    std::vector<EmptyCase> out;
    const std::regex says("Empty: (warnings? )?([0-9]+(?:(?:, | and )[0-9]+)*)");
    for (const auto &[table, text] : comments) {
        if (!std::regex_search(text, m, says)) continue;
        EmptyCase c{table, m[1].matched, {}};
        const std::string numbers = m[2];
        const std::regex number("[0-9]+");
        for (auto it = std::sregex_iterator(numbers.begin(), numbers.end(), number); it != std::sregex_iterator(); ++it)
            c.messages.push_back(std::stoi(it->str()));
        out.push_back(c);
    }
    return out;
}

// The tables a block inserts into.
std::set<std::string> inserted_tables(const std::string &sql)
{
    std::set<std::string> out;
    const std::regex insert("INSERT INTO ([A-Z_]+)");
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), insert); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// The text between the first pair of single quotes of the block's line that
// holds `marker`.
std::string quoted_on_line(const std::string &block, const std::string &marker)
{
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(marker) == std::string::npos) continue;
        size_t open = line.find('\'');
        size_t close = line.find('\'', open + 1);
        if (open != std::string::npos && close != std::string::npos) return line.substr(open + 1, close - open - 1);
    }
    ADD_FAILURE() << "no quoted text on a line with " << marker;
    return "";
}

Rows lines_of(const std::string &text)
{
    Rows out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

// A copy of a library not yet run, changed by `sql`: making each case's
// library from the schema again would cost most of the test's time.
std::string changed_copy(const std::string &base, const std::string &name, const std::string &sql)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::path(base).parent_path() / (name + ".db");
    fs::copy_file(base, path, fs::copy_options::overwrite_existing);
    exec(path.string(), sql);
    return path.string();
}

std::vector<int> message_numbers(const std::string &lib)
{
    std::vector<int> out;
    for (const std::string &n : query(lib, "SELECT DISTINCT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE ORDER BY 1"))
        out.push_back(std::stoi(n));
    return out;
}

}  // namespace

// The section's commands as a user runs them, with `db` and `build` beside
// the SQL saved as first.sql: the run ends with return code 0, writes no
// message, and the query prints the rows the section shows.
TEST(FirstLibraryRun, TheReadmeCommandsPlanWhatItShows)
{
    namespace fs = std::filesystem;
    const Section s = first_library();
    const fs::path dir = fs::path(ZDL_BINARY_DIR) / "test-scratch" / "first_library";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::path(ZDL_SOURCE_DIR) / "db", dir / "db");
    fs::create_directory_symlink(fs::path(ZDL_BINARY_DIR), dir / "build");
    std::ofstream(dir / "first.sql") << s.block("sql", 0);
    std::ofstream(dir / "commands.sh") << "set -e\n" << s.block("sh", 0);

    ShellRun ran = run_shell("cd " + sh_quoted(dir.string()) + " && /bin/sh commands.sh");
    EXPECT_EQ(ran.exit_status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.err.find("return code 0\n"), std::string::npos) << ran.err;
    EXPECT_EQ(lines_of(ran.out), lines_of(s.block("text", 0)));
    EXPECT_EQ(query((dir / "plan.db").string(), "SELECT count(*) FROM RES_MESSAGE"), Rows{"0"});
    fs::remove_all(dir);
}

// The same library through the loaded module, by the section's statement,
// then with the "LKD" block on top: the profile splits each store's
// STORE_SUMMARY_NEED_QTY over its two sizes, and the rounded needs add up to
// it again.
TEST(FirstLibraryRun, TheLkdBlockSplitsEachStoresNeed)
{
    const Section s = first_library();
    const std::string statement = quoted_on_line(s.block("sh", 0), "zandrel-run");
    struct Case {
        const char *name;
        std::string sql;
        const char *results;  // a query of the result table, by store
        Rows rows;
    };
    const Case cases[] = {
        {"first_opt", s.block("sql", 0),
         "SELECT GEO_ID, count(*) FROM RES_PACK_GEO_QTY GROUP BY GEO_ID ORDER BY GEO_ID", {"S1|1", "S2|1", "S3|1"}},
        {"first_lkd", s.block("sql", 0) + s.block("sql", 1),
         "SELECT GEO_ID, count(*), sum(SIZE_NEED_QTY) FROM RES_STORE_SIZE_NEED GROUP BY GEO_ID ORDER BY GEO_ID",
         {"S1|2|36", "S2|2|18", "S3|2|48"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lib = make_library(c.name, c.sql);
        ModuleRunner::shared().map("plan", lib);
        RunResult r = ModuleRunner::shared().run(statement);
        EXPECT_EQ(r.rc, 0) << r.joined();
        EXPECT_EQ(message_numbers(lib), std::vector<int>{}) << r.joined();
        EXPECT_EQ(query(lib, c.results), c.rows);
        EXPECT_EQ(r.live_pools, 0u);
    }
}

// Every table the section's SQL fills has a comment that names the message a
// run gives when the table is empty; emptying it gives that message, and the
// run stops (1012) unless the comment says warning.
TEST(FirstLibraryRun, EmptyingATableGivesTheMessageItsCommentNames)
{
    const Section s = first_library();
    const std::string opt = s.block("sql", 0), lkd = s.block("sql", 1);
    struct Block {
        const char *name;
        std::string base;  // the library the block's tables are emptied in
        std::string sql;   // the block
    };
    const Block blocks[] = {{"first_opt_base", make_library("first_opt_base", opt), opt},
                            {"first_lkd_base", make_library("first_lkd_base", opt + lkd), lkd}};
    for (const Block &b : blocks) {
        SCOPED_TRACE(b.name);
        const std::vector<EmptyCase> cases = empty_cases(b.sql);
        std::set<std::string> documented;
        for (const EmptyCase &c : cases) documented.insert(c.table);
        EXPECT_EQ(documented, inserted_tables(b.sql));
        for (const EmptyCase &c : cases) {
            SCOPED_TRACE(c.table);
            const std::string lib = changed_copy(b.base, "first_empty", "DELETE FROM " + c.table + ";");
            RunResult r = run_on("first", lib);
            if (c.warning) {
                EXPECT_GE(r.rc, 4) << r.joined();
                EXPECT_LT(r.rc, 1000) << r.joined();
            } else {
                EXPECT_EQ(r.rc, 1012) << r.joined();
            }
            const std::vector<int> given = message_numbers(lib);
            for (int n : c.messages)
                EXPECT_NE(std::find(given.begin(), given.end(), n), given.end()) << n << "\n" << r.joined();
            EXPECT_EQ(r.live_pools, 0u);
        }
    }
}

// What the section says the tables do not show, each with the words it says
// it in: the change to the section's library, the message, the return code.
TEST(FirstLibraryRun, WhatTheTablesDoNotShowHolds)
{
    const Section s = first_library();
    const std::string flat = s.flat();
    const std::string opt = make_library("first_facts_opt", s.block("sql", 0));
    const std::string lkd = make_library("first_facts_lkd", s.block("sql", 0) + s.block("sql", 1));
    const std::string translations_at_style =
        "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '2' WHERE SPEC_NM = 'SIZE_TRANSLATION_PROD_LVL';"
        "UPDATE T_SIZE_TRANSLATION SET PROD_HIER_SK = 10;";
    const std::string parent_links_only = "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_LVL - PARENT_PROD_LVL > 1;";
    struct Case {
        const char *name;
        const std::string &base;
        std::string sql;
        const char *phrase;  // how the section says it, or ""
        int message, rc;     // message 0: none at all
        const char *logged;  // a log line of the run at V=0, or ""
    };
    const Case cases[] = {
        {"no_own_rows", opt,
         "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK = PARENT_PROD_HIER_SK;"
         "DELETE FROM T_GEO_HIER_ASSOC_DM WHERE GEO_HIER_SK = PARENT_GEO_HIER_SK;",
         "REQ_STORE_SIZE_NEED stops with 523", 523, 1012, ""},
        {"parent_links_only", opt, parent_links_only, "reach no SKU (432)", 432, 1012, ""},
        {"parent_links_only_translations_at_style", opt, translations_at_style + parent_links_only,
         "default penalties (warning 174)", 174, 4, ""},
        // With every ancestor row the translations at the style serve as
        // well: the 174 above comes from the missing rows alone.
        {"translations_at_style", opt, translations_at_style, "", 0, 0, ""},
        {"library_shares_in_percent", lkd, "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = 100 * CONTRIB_PCT;",
         "warning 501 (\"cover 10000 %\")", 501, 4, "cover 10000 %"},
        {"request_shares_as_fractions", lkd,
         "DELETE FROM PROFILE_CLUSTER_CONTRIB;"
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB (DELIVERY_ID, PROD_HIER_SK, PROFILE_ID, CLUSTER_ID, SRC_SIZE_CD,"
         " STD_SIZE_CD, CONTRIB_PCT) VALUES (1, 10, 1, 0, 1, 1, 0.35), (1, 10, 1, 0, 2, 2, 0.65);",
         "", 0, 0, ""},
        {"request_shares_in_percent", lkd,
         "DELETE FROM PROFILE_CLUSTER_CONTRIB;"
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB (DELIVERY_ID, PROD_HIER_SK, PROFILE_ID, CLUSTER_ID, SRC_SIZE_CD,"
         " STD_SIZE_CD, CONTRIB_PCT) VALUES (1, 10, 1, 0, 1, 1, 35), (1, 10, 1, 0, 2, 2, 65);",
         "stop the run in the second (519)", 519, 1012, ""},
        {"no_translation", opt, "DELETE FROM T_SIZE_TRANSLATION;", "a \"Standard Size Code\" of -1", 432, 1012,
         "DEBUG: Standard Size Code: -1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.phrase) EXPECT_NE(flat.find(c.phrase), std::string::npos) << c.phrase;
        const std::string lib = changed_copy(c.base, std::string("first_") + c.name, c.sql);
        RunResult r = run_on("first", lib, "V=0");
        EXPECT_EQ(r.rc, c.rc) << r.joined();
        if (c.message)
            EXPECT_EQ(messages_among(lib, {c.message}).empty(), false) << r.joined();
        else
            EXPECT_EQ(message_numbers(lib), std::vector<int>{}) << r.joined();
        if (*c.logged) EXPECT_TRUE(r.logged(c.logged)) << r.joined();
        EXPECT_EQ(r.live_pools, 0u);
    }
}

// After 432, each SKU of the style is listed in five DEBUG lines, at V=0
// too; a SKU without a size in PRODUCT_ATTRIBUTES shows -1 there.
TEST(FirstLibraryRun, MessageFourThirtyTwoListsTheStylesSkusAtEveryVerbosity)
{
    const Section s = first_library();
    EXPECT_NE(s.flat().find("by \"DEBUG: SKUs for Style TEE:\" and five DEBUG lines for each SKU"), std::string::npos);
    const std::string lib = make_library("first_dump", s.block("sql", 0) + "DELETE FROM PRODUCT_ATTRIBUTES;");
    RunResult r = run_on("first", lib, "V=0");
    ASSERT_EQ(r.rc, 1012) << r.joined();
    const int at = r.find("DEBUG: SKUs for Style TEE:");
    ASSERT_GE(at, 0) << r.joined();
    const Rows expected = {"DEBUG: SKU: TEE_S",
                           "DEBUG: Style: TEE",
                           "DEBUG: Standard Size Code: -1",
                           "DEBUG: Source Size Code Requested: -1",
                           "DEBUG: Source Size Code in Attributes: -1",
                           "DEBUG: SKU: TEE_M"};
    ASSERT_GE(r.log.size(), at + 1 + expected.size());
    EXPECT_EQ(Rows(r.log.begin() + at + 1, r.log.begin() + at + 1 + static_cast<long>(expected.size())), expected);
}
