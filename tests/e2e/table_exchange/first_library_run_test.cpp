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
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "module_runner.h"
#include "shell_run.h"

using namespace zdl::test;
using zdl::test::import::message_texts;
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
        // Only blocks of the asked language are counted, so block("sql", 1) skips the first sql
        // block (seen goes from 0 to 1) and returns the second, whatever blocks of other languages
        // lie between them.
        size_t seen = 0;
        for (const Block &b : blocks)
            if (b.lang == lang && seen++ == n) return b.text;
        // Returning an empty string after the failure lets the calling test go on and report its
        // other checks; SQL or commands built from it then work on nothing.
        ADD_FAILURE() << "the section has no " << lang << " block " << n;
        return "";
    }
    // The text with every run of blank space as one blank, so that a phrase
    // may be found across the README's line breaks.
    std::string flat() const { return std::regex_replace(text, std::regex("\\s+"), " "); }
};

// Every test here reads the section afresh through this function, so a change to the README shows
// up in each of them.
Section first_library()
{
    const std::string readme = source_text("README.md");
    // The leading newline makes the heading count only at the start of a line, and the trailing
    // one rejects longer headings that merely begin with these words.
    const std::string head = "\n## Your first library\n";
    Section s;
    size_t at = readme.find(head);
    if (at == std::string::npos) {
        ADD_FAILURE() << "README.md has no section \"Your first library\"";
        return s;
    }
    // The search for the next "\n## " starts after this heading, so the section ends at the next
    // heading of the same level; a "### " subheading does not match, because the two hashes must
    // be followed by a space.
    size_t end = readme.find("\n## ", at + head.size());
    // With no later heading the section runs to the end of the README; otherwise end - at is its
    // length, which leaves out the newline that opens the next heading.
    s.text = readme.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::istringstream lines(s.text);
    std::string line;
    // open points into blocks only while a fence is open, and no push_back happens until that
    // fence closes, so growing the vector never leaves the pointer dangling.
    Block *open = nullptr;
    while (std::getline(lines, line)) {
        // Any line that starts with three backticks toggles a block. It opens one when none is
        // open, and the rest of the line becomes lang, so "```sql" gives "sql". It closes the open
        // block otherwise, whatever follows the backticks.
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                s.blocks.push_back({line.substr(3), ""});
                open = &s.blocks.back();
            }
        } else if (open) {
            // Lines outside a fence are left out of blocks but stay in text, which is what flat()
            // and the phrase checks search.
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

// Reads the comments of a SQL block that open with "-- NAME: " and may go on over more "-- "
// lines. For each one that holds an "Empty:" clause, it returns the table and the message numbers
// the clause names.
std::vector<EmptyCase> empty_cases(const std::string &sql)
{
    // Each entry pairs the table named by an opening line with that comment's text, continuation
    // lines joined on.
    std::vector<std::pair<std::string, std::string>> comments;  // table, its whole comment
    std::istringstream lines(sql);
    std::string line;
    bool in_comment = false;
    // A comment opens only with an all-capital name, a colon and a space; a line such as "-- note"
    // just continues an open comment, or ends nothing when none is open.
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
    // Group 1 records whether "warning " or "warnings " comes before the numbers, and group 2
    // takes the numbers joined by ", " or " and ". So "Empty: warning 174, 175 and 176" gives
    // warning true and messages {174, 175, 176}.
    const std::regex says("Empty: (warnings? )?([0-9]+(?:(?:, | and )[0-9]+)*)");
    for (const auto &[table, text] : comments) {
        // A comment without an "Empty:" clause yields no case, and its table is then missing from
        // the set the emptying test compares with the inserted tables.
        if (!std::regex_search(text, m, says)) continue;
        EmptyCase c{table, m[1].matched, {}};
        const std::string numbers = m[2];
        const std::regex number("[0-9]+");
        // Each run of digits in the matched list becomes one number, kept in the order written.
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
    // The table name must follow "INSERT INTO " in capitals. The set counts each table once
    // however many INSERTs it gets, and an insert written in lower case is not seen.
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
        // Lines without the marker are skipped, and so is a marker line without two quotes, so the
        // search goes on to the next line that has both.
        if (line.find(marker) == std::string::npos) continue;
        size_t open = line.find('\'');
        // With no opening quote, open + 1 wraps round to 0, and the search for a closing quote
        // also finds none, so the check below rejects the line.
        size_t close = line.find('\'', open + 1);
        // For a line holding 'a b' and later 'c', this returns a b; any quotes after the first
        // pair are ignored.
        if (open != std::string::npos && close != std::string::npos) return line.substr(open + 1, close - open - 1);
    }
    ADD_FAILURE() << "no quoted text on a line with " << marker;
    return "";
}

// Splits text into its non-empty lines, so a run's output and a text block compare line by line
// regardless of blank lines or a missing final newline.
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
    // The copy sits beside base under the given name. A later call with the same name overwrites
    // it, so each case starts again from the untouched base.
    const fs::path path = fs::path(base).parent_path() / (name + ".db");
    fs::copy_file(base, path, fs::copy_options::overwrite_existing);
    // The SQL runs on the copy only; base keeps the state it was made in, so cases that share a
    // base never see each other's changes.
    exec(path.string(), sql);
    return path.string();
}

// Returns the distinct message numbers the run left in RES_MESSAGE, in ascending order, so an
// empty vector means the run wrote no message at all, warnings included.
std::vector<int> message_numbers(const std::string &lib)
{
    std::vector<int> out;
    for (const std::string &n : query(lib, "SELECT DISTINCT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE ORDER BY 1"))
        out.push_back(std::stoi(n));
    return out;
}

}  // namespace

// The section's commands as a user runs them, in a folder of their own with
// the SQL saved as first.sql and ZDL naming the checkout: the run ends with
// return code 0, writes no message, and the query prints the rows the
// section shows. Its later commands, run after them in the same folder,
// print what the section shows too. plan.db is made in that folder and
// nowhere else; the first commands again on it stop the run with 350.
TEST(FirstLibraryRun, TheReadmeCommandsPlanWhatItShows)
{
    namespace fs = std::filesystem;
    const Section s = first_library();
    // The scratch folder lies under the build tree and is removed first, so a rerun starts from
    // nothing and the listing checks below see only what these commands made.
    const fs::path dir = fs::path(ZDL_BINARY_DIR) / "test-scratch" / "first_library";
    const fs::path checkout = dir / "checkout", work = dir / "work";
    fs::remove_all(dir);
    fs::create_directories(checkout);
    fs::create_directories(work);
    // checkout stands for the folder ZDL names. Its db links to the source tree's db folder and
    // its build to the build folder, and after the runs it must still hold those two names and
    // nothing else.
    fs::create_directory_symlink(fs::path(ZDL_SOURCE_DIR) / "db", checkout / "db");
    fs::create_directory_symlink(fs::path(ZDL_BINARY_DIR), checkout / "build");
    // The first sql block is saved as first.sql in the working folder, where every script below is
    // started.
    std::ofstream(work / "first.sql") << s.block("sql", 0);
    const std::string plan = (work / "plan.db").string();

    // Each sh block n goes to its own script. "set -e" makes the shell stop at the first failing
    // command, so the script's exit status is that command's; the rerun below expects 2 from it.
    auto run_block = [&](size_t n) {
        const fs::path script = dir / ("commands" + std::to_string(n) + ".sh");
        std::ofstream(script) << "set -e\n" << s.block("sh", n);
        return run_shell("cd " + sh_quoted(work.string()) + " && ZDL=" + sh_quoted(checkout.string()) +
                         " /bin/sh " + sh_quoted(script.string()));
    };
    // The first commands, the result-geography code, the table switched off.
    for (size_t n = 0; n < 3; ++n) {
        // The trace names the block, so a failure inside the loop shows which of the three
        // commands caused it.
        SCOPED_TRACE("sh block " + std::to_string(n));
        ShellRun ran = run_block(n);
        EXPECT_EQ(ran.exit_status, 0) << ran.out << ran.err;
        EXPECT_NE(ran.err.find("return code 0\n"), std::string::npos) << ran.err;
        // sh block n is paired with text block n: the n-th text block must show what the n-th
        // commands print.
        EXPECT_EQ(lines_of(ran.out), lines_of(s.block("text", n)));
        // plan.db is read after each block, so each of the three runs must leave RES_MESSAGE
        // empty, not only the last one.
        EXPECT_EQ(query(plan, "SELECT count(*) FROM RES_MESSAGE"), Rows{"0"});
    }
    std::set<std::string> made, in_checkout;
    // Only the names directly in each folder are listed, so the contents of the linked db and
    // build folders are not compared.
    for (const auto &e : fs::directory_iterator(work)) made.insert(e.path().filename().string());
    for (const auto &e : fs::directory_iterator(checkout)) in_checkout.insert(e.path().filename().string());
    EXPECT_EQ(made, (std::set<std::string>{"first.sql", "plan.db"}));
    EXPECT_EQ(in_checkout, (std::set<std::string>{"build", "db"}));

    // The rerun below checks this sentence of the section, and this check fails when the sentence
    // changes.
    EXPECT_NE(s.flat().find("the first two commands add every row of `first.sql` a second time, and the run "
                            "stops with message 350"),
              std::string::npos);
    // Block 0 again adds first.sql's rows to the plan.db the first runs filled. The run must stop
    // with exit status 2 and leave message 350 in plan.db.
    ShellRun again = run_block(0);
    EXPECT_EQ(again.exit_status, 2) << again.out << again.err;
    EXPECT_FALSE(messages_among(plan, {350}).empty()) << again.err;
    // The checks above are all EXPECTs, which don't return, so the folder is removed even when one
    // of them fails.
    fs::remove_all(dir);
}

// The same library through the loaded module, by the section's statement,
// then with the "LKD" block on top: the profile splits each store's
// STORE_SUMMARY_NEED_QTY over its two sizes, and the rounded needs add up to
// it again.
TEST(FirstLibraryRun, TheLkdBlockSplitsEachStoresNeed)
{
    const Section s = first_library();
    // The statement is the one a user runs: the text between the first pair of single quotes on
    // the first sh block's line that holds zandrel-run.
    const std::string statement = quoted_on_line(s.block("sh", 0), "zandrel-run");
    struct Case {
        const char *name;
        std::string sql;
        const char *results;  // a query of the result table, by store
        Rows rows;
    };
    // The "LKD" case adds the second sql block on top of the first. It expects two rows per store,
    // whose sums of 36, 18 and 48 are each store's needs added up again after rounding.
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
        // The runner is shared, so the name "plan" is mapped to this case's library before each
        // run, and the statement never reaches the previous case's library.
        ModuleRunner::shared().map("plan", lib);
        RunResult r = ModuleRunner::shared().run(statement);
        EXPECT_EQ(r.rc, 0) << r.joined();
        // An empty vector means no row in RES_MESSAGE at all, so the section's statement must run
        // without a single warning.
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
    // opt is the first sql block and lkd the second; the second is always used on top of the
    // first.
    const std::string opt = s.block("sql", 0), lkd = s.block("sql", 1);
    struct Block {
        const char *name;
        std::string base;  // the library the block's tables are emptied in
        std::string sql;   // the block
    };
    // Each base library is built once and copied for every case. The "LKD" block's tables are
    // emptied in a library that also holds the first block, as in the test above.
    const Block blocks[] = {{"first_opt_base", make_library("first_opt_base", opt), opt},
                            {"first_lkd_base", make_library("first_lkd_base", opt + lkd), lkd}};
    for (const Block &b : blocks) {
        SCOPED_TRACE(b.name);
        const std::vector<EmptyCase> cases = empty_cases(b.sql);
        std::set<std::string> documented;
        for (const EmptyCase &c : cases) documented.insert(c.table);
        // Comparing whole sets makes the README hold both ways: every table the block inserts into
        // has an "Empty:" clause, and no clause names a table the block never fills.
        EXPECT_EQ(documented, inserted_tables(b.sql));
        for (const EmptyCase &c : cases) {
            SCOPED_TRACE(c.table);
            // Every case reuses the name first_empty, so each copy replaces the last one and
            // empties just one table of the untouched base.
            const std::string lib = changed_copy(b.base, "first_empty", "DELETE FROM " + c.table + ";");
            RunResult r = run_on("first", lib);
            // A warning case must end with a return code from 4 to 999, so it may warn but must
            // not stop; any other case must stop with exactly 1012.
            if (c.warning) {
                EXPECT_GE(r.rc, 4) << r.joined();
                EXPECT_LT(r.rc, 1000) << r.joined();
            } else {
                EXPECT_EQ(r.rc, 1012) << r.joined();
            }
            const std::vector<int> given = message_numbers(lib);
            // Only presence is checked, so the run may give more messages than the comment names.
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
    // Both bases are made once; each case below copies one and adds its own SQL.
    const std::string opt = make_library("first_facts_opt", s.block("sql", 0));
    const std::string lkd = make_library("first_facts_lkd", s.block("sql", 0) + s.block("sql", 1));
    // These SQL pieces are concatenated in the cases, so one case can remove a row on top of
    // another case's change.
    const std::string translations_at_style =
        "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '2' WHERE SPEC_NM = 'SIZE_TRANSLATION_PROD_LVL';"
        "UPDATE T_SIZE_TRANSLATION SET PROD_HIER_SK = 10;";
    const std::string without_style_own_row =
        "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK = 10 AND PARENT_PROD_HIER_SK = 10;";
    const std::string without_skus_to_top =
        "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK IN (101, 102) AND PARENT_PROD_HIER_SK = 1;";
    const std::string without_skus_own_rows =
        "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK IN (101, 102) AND PARENT_PROD_HIER_SK = PROD_HIER_SK;";
    const std::string penalties_at_skus =
        "DELETE FROM ZANDREL_PROD_GEO_SETTING;"
        "INSERT INTO ZANDREL_PROD_GEO_SETTING (PROD_HIER_SK, GEO_HIER_SK, OVER_PENALTY, UNDER_PENALTY)"
        " VALUES (101, 1, 1.0, 1.5), (102, 1, 1.0, 1.5);";
    struct Case {
        const char *name;
        const std::string &base;
        std::string sql;
        const char *phrase;         // how the section says it, or ""
        std::vector<int> messages;  // each given; none: no message at all
        int rc;
        const char *logged;  // a log line of the run at V=0, or ""
    };
    // Each case gives a return code, the messages it must give (an empty list demands no message
    // at all), an optional log line and an optional phrase. The phrase is looked for in the
    // flattened section text.
    const Case cases[] = {
        {"no_own_rows", opt,
         "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK = PARENT_PROD_HIER_SK;"
         "DELETE FROM T_GEO_HIER_ASSOC_DM WHERE GEO_HIER_SK = PARENT_GEO_HIER_SK;",
         "REQ_STORE_SIZE_NEED stops with 523", {523}, 1012, ""},
        {"no_style_own_row", opt, without_style_own_row,
         "need the style's own row (10, 10) and each store's own row: without one of them, REQ_STORE_SIZE_NEED stops "
         "with 523",
         {523}, 1012, ""},
        {"no_store_own_row", opt, "DELETE FROM T_GEO_HIER_ASSOC_DM WHERE GEO_HIER_SK = 202 AND PARENT_GEO_HIER_SK = 202;",
         "", {523}, 1012, ""},
        {"no_sku_row_to_top", opt, "DELETE FROM T_PROD_HIER_ASSOC_DM WHERE PROD_HIER_SK = 101 AND PARENT_PROD_HIER_SK = 1;",
         "without the row (101, 1), SKU TEE_S has no standard size and the run stops with 432", {432}, 1012,
         "DEBUG: Standard Size Code: -1"},
        // With every ancestor row the translations at the style serve as
        // well: the messages below come from the missing rows alone.
        {"translations_at_style", opt, translations_at_style, "", {}, 0, ""},
        {"translations_at_style_without_its_own_row", opt, translations_at_style + without_style_own_row,
         "they need the style's own row (without it: 687 and 432)", {687, 432}, 1012, ""},
        {"translations_at_style_without_skus_to_top", opt, translations_at_style + without_skus_to_top,
         "the library plans without the rows (101, 1) and (102, 1), but with the default penalties (warning 174, "
         "return code 4)",
         {174}, 4, ""},
        {"without_skus_own_rows", opt, without_skus_own_rows,
         "the SKUs' own rows (101, 101) and (102, 102) serve only rows given at a SKU: without them the library "
         "plans as before, with no message",
         {}, 0, ""},
        {"penalties_at_skus", opt, penalties_at_skus, "", {}, 0, ""},
        {"penalties_at_skus_without_their_own_rows", opt, penalties_at_skus + without_skus_own_rows,
         "a ZANDREL_PROD_GEO_SETTING row given at SKU 101 reaches nothing (174)", {174}, 4, ""},
        {"library_shares_in_percent", lkd, "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = 100 * CONTRIB_PCT;",
         "warning 501 (\"cover 10000 %\")", {501}, 4, "cover 10000 %"},
        {"request_shares_as_fractions", lkd,
         "DELETE FROM PROFILE_CLUSTER_CONTRIB;"
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB (DELIVERY_ID, PROD_HIER_SK, PROFILE_ID, CLUSTER_ID, SRC_SIZE_CD,"
         " STD_SIZE_CD, CONTRIB_PCT) VALUES (1, 10, 1, 0, 1, 1, 0.35), (1, 10, 1, 0, 2, 2, 0.65);",
         "", {}, 0, ""},
        {"request_shares_in_percent", lkd,
         "DELETE FROM PROFILE_CLUSTER_CONTRIB;"
         "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB (DELIVERY_ID, PROD_HIER_SK, PROFILE_ID, CLUSTER_ID, SRC_SIZE_CD,"
         " STD_SIZE_CD, CONTRIB_PCT) VALUES (1, 10, 1, 0, 1, 1, 35), (1, 10, 1, 0, 2, 2, 65);",
         "stop the run in the second (519)", {519}, 1012, ""},
        {"no_translation", opt, "DELETE FROM T_SIZE_TRANSLATION;", "a \"Standard Size Code\" of -1", {432}, 1012,
         "DEBUG: Standard Size Code: -1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case with an empty phrase checks only behaviour; one with a phrase also fails when the
        // README stops saying it.
        if (*c.phrase) EXPECT_NE(flat.find(c.phrase), std::string::npos) << c.phrase;
        const std::string lib = changed_copy(c.base, std::string("first_") + c.name, c.sql);
        // V=0 is passed to the run, so any log line checked below must appear at that verbosity.
        RunResult r = run_on("first", lib, "V=0");
        EXPECT_EQ(r.rc, c.rc) << r.joined();
        // Each listed message is looked up on its own, so the run may give others as well; an
        // empty list is checked instead by the next line, which allows none.
        for (int n : c.messages) EXPECT_FALSE(messages_among(lib, {n}).empty()) << n << "\n" << r.joined();
        if (c.messages.empty()) EXPECT_EQ(message_numbers(lib), std::vector<int>{}) << r.joined();
        if (*c.logged) EXPECT_TRUE(r.logged(c.logged)) << r.joined();
        EXPECT_EQ(r.live_pools, 0u);
    }
}

// After 432, each SKU of the style is listed in five DEBUG lines, at V=0
// too; a SKU without a size in PRODUCT_ATTRIBUTES shows -1 there.
TEST(FirstLibraryRun, MessageFourThirtyTwoListsTheStylesSkusAtEveryVerbosity)
{
    const Section s = first_library();
    // Emptying PRODUCT_ATTRIBUTES leaves every SKU without a size there. The expected lines show
    // that as -1, and the run must stop with 1012.
    EXPECT_NE(s.flat().find("by \"DEBUG: SKUs for Style TEE:\" and five DEBUG lines for each SKU"), std::string::npos);
    const std::string lib = make_library("first_dump", s.block("sql", 0) + "DELETE FROM PRODUCT_ATTRIBUTES;");
    RunResult r = run_on("first", lib, "V=0");
    ASSERT_EQ(r.rc, 1012) << r.joined();
    // at is the index in r.log of the heading line, and negative when it is missing, which the
    // next check turns into a stop.
    const int at = r.find("DEBUG: SKUs for Style TEE:");
    ASSERT_GE(at, 0) << r.joined();
    // These are the six lines right after the heading: TEE_S's five DEBUG lines, then the line
    // that opens TEE_M's. This shows the first SKU gets exactly five.
    const Rows expected = {"DEBUG: SKU: TEE_S",
                           "DEBUG: Style: TEE",
                           "DEBUG: Standard Size Code: -1",
                           "DEBUG: Source Size Code Requested: -1",
                           "DEBUG: Source Size Code in Attributes: -1",
                           "DEBUG: SKU: TEE_M"};
    // Checked before slicing, so the range below never runs past the log's end. With the heading
    // at index 7, for example, the log needs at least 14 lines.
    ASSERT_GE(r.log.size(), at + 1 + expected.size());
    EXPECT_EQ(Rows(r.log.begin() + at + 1, r.log.begin() + at + 1 + static_cast<long>(expected.size())), expected);
}

namespace {

const std::vector<std::string> &all_result_tables()
{
    // The ten result tables, built once as a function-local static; every comparison of them is
    // made as a set, so their order doesn't matter there.
    static const std::vector<std::string> tables = {
        "RES_PROD_GEO_PROFILE", "RES_PROFILE_CLUSTER_CONTRIB", "RES_STORE_SIZE_NEED", "RES_PACK_TOTAL",
        "RES_PACK_GEO_QTY",     "RES_PROD_GEO_SIZE_QTY",       "RES_OPT_OBJECTIVE_VALUE", "RES_PACK",
        "RES_PACK_HIER",        "RES_PACK_GEO_CONSTR"};
    return tables;
}

// A row of an earlier run in each of the ten result tables.
std::string earlier_run_rows()
{
    std::string sql;
    // Each row sets only REQUEST_ID to 999, so each table holds one row that no run of this file
    // makes.
    for (const std::string &t : all_result_tables()) sql += "INSERT INTO " + t + " (REQUEST_ID) VALUES (999);";
    return sql;
}

// The result tables that no longer hold the earlier run's row: those the run
// emptied and filled again.
std::set<std::string> rewritten_tables(const std::string &lib)
{
    std::set<std::string> out;
    for (const std::string &t : all_result_tables())
        if (query(lib, "SELECT count(*) FROM " + t + " WHERE REQUEST_ID = 999") == Rows{"0"}) out.insert(t);
    return out;
}

// The section's table of the result tables each request type writes, by
// type: a cell names tables, "those two" (the row above's), "those of" rows
// above by their types, or "all ten".
std::map<std::string, std::set<std::string>> tables_by_request_type(const Section &s)
{
    std::map<std::string, std::set<std::string>> out;
    // The head must match exactly, spacing included, or the test fails and the map stays empty.
    const std::string head = "| request type | result tables written |";
    size_t at = s.text.find(head);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the section has no table of result tables by request type";
        return out;
    }
    std::istringstream lines(s.text.substr(at + head.size()));
    std::string line;
    // After the head, the rest of its line and the separator line are skipped, so the loop starts
    // at the first data row.
    std::getline(lines, line);  // the rest of the head line
    std::getline(lines, line);  // |---|---|
    // above holds the previous row's tables, which a "those two" cell takes over.
    std::set<std::string> above;
    const std::regex quoted("\"([A-Z]+)\""), table("RES_[A-Z_]+");
    // Rows are read while lines start with "| ", so the first line after the table ends the loop.
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        // The first " | " after the opening "| " splits the type cell from the rest. The tables
        // cell keeps its trailing " |", which no pattern below matches.
        size_t split = line.find(" | ", 2);
        const std::string types = line.substr(2, split - 2), tables = line.substr(split + 3);
        std::set<std::string> written;
        // Every RES_ name in the cell counts, so a cell such as "RES_X and those two" gets RES_X
        // plus the row above's tables.
        for (auto it = std::sregex_iterator(tables.begin(), tables.end(), table); it != std::sregex_iterator(); ++it)
            written.insert(it->str());
        if (tables.find("those two") != std::string::npos) written.insert(above.begin(), above.end());
        // "those of" adds the tables of each type quoted in the cell, and each such type must come
        // from an earlier row.
        if (tables.find("those of") != std::string::npos)
            for (auto it = std::sregex_iterator(tables.begin(), tables.end(), quoted); it != std::sregex_iterator();
                 ++it) {
                EXPECT_TRUE(out.count((*it)[1])) << line;
                written.insert(out[(*it)[1]].begin(), out[(*it)[1]].end());
            }
        if (tables.find("all ten") != std::string::npos)
            written.insert(all_result_tables().begin(), all_result_tables().end());
        // Every type quoted in the type cell gets the same set, so a cell of "\"A\", \"B\"" maps
        // both A and B to it.
        for (auto it = std::sregex_iterator(types.begin(), types.end(), quoted); it != std::sregex_iterator(); ++it)
            out[(*it)[1]] = written;
        // Recorded after the row's types are set, so "those two" in the next row means this row's
        // tables.
        above = written;
    }
    return out;
}

// Returns the summed NUM_OUTERS, or -1 when the query gives no single row or the sum is NULL, as
// it is for an empty RES_PACK_TOTAL. A run that planned nothing therefore can't pass for one that
// planned 0.
double outers_bought(const std::string &lib)
{
    Rows rows = query(lib, "SELECT sum(NUM_OUTERS) FROM RES_PACK_TOTAL");
    return rows.size() == 1 && rows[0] != "NULL" ? std::stod(rows[0]) : -1.0;
}

}  // namespace

// What each OPT_GEO_RESULT_CD writes, as the section's table says: store
// rows, DC rows that sum their stores, the cost rows per DC or for the chain,
// and any other code read as 0 with warning 171. RES_PACK_TOTAL is the same
// under every code.
TEST(FirstLibraryRun, EachGeoResultCodeWritesTheRowsItsTableNames)
{
    const Section s = first_library();
    const std::string flat = s.flat();
    // Each row of the section's table and the closing sentence must appear in the flattened
    // section as written, so the cases below and the README change together.
    for (const char *row : {"| 0 | a row per store and pack: the outers it gets unopened and its loose inners | a row "
                            "per store and size: planned units, over and under | a row per DC:",
                            "| 1 | a row per DC and pack: the sums of its stores | a row per DC and size: the sums of "
                            "its stores | a row per delivery for all DCs, named by the id of GEO_HIER_SK 1",
                            "| 2 | both | both | both |", "| any other, or none | as 0, with warning 171 | as 0 | as 0 |",
                            "So the first library, at code 0, has rows for S1, S2 and S3 and none for the DC in "
                            "RES_PACK_GEO_QTY and RES_PROD_GEO_SIZE_QTY, one row in RES_OPT_OBJECTIVE_VALUE, the "
                            "DC's, and no CHAIN row in any table."})
        EXPECT_NE(flat.find(row), std::string::npos) << row;
    const std::string base = make_library("first_geo_code", s.block("sql", 0));
    const Rows stores = {"S1", "S2", "S3"}, both = {"DC", "S1", "S2", "S3"};
    struct Case {
        const char *code;
        Rows pack_rows, size_rows, cost_rows;  // GEO_IDs of each table's rows
        int rc;
    };
    // Codes 3, -1 and NULL must write what 0 writes, with return code 4. Code 1 gives only DC rows
    // and a CHAIN cost row, and code 2 gives both levels.
    const Case cases[] = {
        {"0", stores, stores, {"DC"}, 0},
        {"1", {"DC"}, {"DC"}, {"CHAIN"}, 0},
        {"2", both, both, {"CHAIN", "DC"}, 0},
        {"3", stores, stores, {"DC"}, 4},
        {"-1", stores, stores, {"DC"}, 4},
        {"NULL", stores, stores, {"DC"}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The code is pasted into the UPDATE as written, so "NULL" sets the column to NULL rather
        // than to a string.
        const std::string lib =
            changed_copy(base, "first_geo_code_run", std::string("UPDATE REQUEST SET OPT_GEO_RESULT_CD = ") + c.code);
        RunResult r = run_on("first", lib);
        EXPECT_EQ(r.rc, c.rc) << r.joined();
        EXPECT_EQ(query(lib, "SELECT DISTINCT GEO_ID FROM RES_PACK_GEO_QTY ORDER BY 1"), c.pack_rows);
        EXPECT_EQ(query(lib, "SELECT DISTINCT GEO_ID FROM RES_PROD_GEO_SIZE_QTY ORDER BY 1"), c.size_rows);
        EXPECT_EQ(query(lib, "SELECT GEO_ID FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1"), c.cost_rows);
        // RES_PACK_TOTAL must hold this one identical row under every code.
        EXPECT_EQ(query(lib, "SELECT DELIVERY_ID, PACK_ID, PACK_TYPE, PACK_OPEN_COST, NUM_OUTERS, NUM_OPENED_OUTERS "
                             "FROM RES_PACK_TOTAL"),
                  Rows{"1|PP_TEE|1|25|9|1"});
        // A return code of 4 must come with exactly one 171 whose text names OPT_GEO_RESULT_CD;
        // codes 0, 1 and 2 must give no message.
        if (c.rc == 4) {
            const Rows texts = message_texts(lib, 171);
            ASSERT_EQ(texts.size(), 1u) << r.joined();
            EXPECT_NE(texts[0].find("OPT_GEO_RESULT_CD"), std::string::npos) << texts[0];
        } else {
            EXPECT_EQ(message_numbers(lib), std::vector<int>{}) << r.joined();
        }
        // A DC row is the sum of its stores' rows, and the chain's cost the
        // sum of the DCs'.
        if (std::string(c.code) == "2") {
            // Rows whose GEO_ID is not DC are the stores' rows, so the DC row must equal their
            // column sums.
            EXPECT_EQ(query(lib, "SELECT NUM_UNOPEN_OUTERS, NUM_LOOSE_INNERS FROM RES_PACK_GEO_QTY WHERE GEO_ID = 'DC'"),
                      query(lib, "SELECT sum(NUM_UNOPEN_OUTERS), sum(NUM_LOOSE_INNERS) FROM RES_PACK_GEO_QTY "
                                 "WHERE GEO_ID <> 'DC'"));
            EXPECT_EQ(query(lib, "SELECT SRC_SIZE_CD, NUM_PLANNED_ORDER, NUM_OVER, NUM_UNDER FROM RES_PROD_GEO_SIZE_QTY "
                                 "WHERE GEO_ID = 'DC' ORDER BY 1"),
                      query(lib, "SELECT SRC_SIZE_CD, sum(NUM_PLANNED_ORDER), sum(NUM_OVER), sum(NUM_UNDER) FROM "
                                 "RES_PROD_GEO_SIZE_QTY WHERE GEO_ID <> 'DC' GROUP BY 1 ORDER BY 1"));
            EXPECT_EQ(query(lib, "SELECT HANDLING_COST, MISMATCH_PENALTY_COST, TOTAL_COST FROM RES_OPT_OBJECTIVE_VALUE "
                                 "WHERE GEO_ID = 'CHAIN'"),
                      query(lib, "SELECT HANDLING_COST, MISMATCH_PENALTY_COST, TOTAL_COST FROM RES_OPT_OBJECTIVE_VALUE "
                                 "WHERE GEO_ID = 'DC'"));
        }
        EXPECT_EQ(r.live_pools, 0u);
    }
}

// Each request type, on a library whose ten result tables hold a row of an
// earlier run, empties and fills the tables the section's table names for it
// and leaves the earlier row in every other; REQ_OUTPUT_TABLES switches a
// table off with a 0 in any row, and with nothing else.
TEST(FirstLibraryRun, ARunWritesOnlyItsTypesTablesThatAreSwitchedOn)
{
    const Section s = first_library();
    const auto by_type = tables_by_request_type(s);
    // The section's table must name nine request types; adding or dropping a row fails here.
    EXPECT_EQ(by_type.size(), 9u);
    // The examples together hold the tables of every request type.
    const std::string all_types = make_library(
        "first_all_types", example_sql() + source_text("examples/example_profiles.sql") +
                               source_text("examples/example_rec.sql") + earlier_run_rows());
    // Each type runs on a copy of the same library with only REQUEST_TYPE changed, so the tables
    // it rewrites follow from its type alone. The run may warn but must stay below 1000.
    for (const auto &[type, tables] : by_type) {
        SCOPED_TRACE(type);
        const std::string lib = changed_copy(all_types, "first_type_run", "UPDATE REQUEST SET REQUEST_TYPE = '" + type + "';");
        RunResult r = run_on("first", lib);
        EXPECT_LT(r.rc, 1000) << r.joined();
        EXPECT_EQ(rewritten_tables(lib), tables);
        EXPECT_EQ(r.live_pools, 0u);
    }

    EXPECT_NE(s.flat().find("a 0 in a table's column, in any row, switches the table off, and any other value, or "
                            "none, leaves it on (an empty REQ_OUTPUT_TABLES leaves all on)"),
              std::string::npos);
    // The switch cases start from the first library plus the earlier run's rows, and read the
    // "OPT" row of the section's table as the full set.
    const std::string opt = make_library("first_switches", s.block("sql", 0) + earlier_run_rows());
    // When the section's table has no "OPT" row, the expected sets are empty, and that failure
    // shows in each case below.
    const std::set<std::string> opt_tables = by_type.count("OPT") ? by_type.at("OPT") : std::set<std::string>{};
    // without(t) is the "OPT" set minus one table, the set a single switched-off column should
    // leave.
    auto without = [&](const std::string &table) {
        std::set<std::string> out = opt_tables;
        out.erase(table);
        return out;
    };
    struct Case {
        const char *name;
        const char *rows;  // REQ_OUTPUT_TABLES
        std::set<std::string> written;
    };
    // Each REQ_OUTPUT_TABLES row gives ten values. The cases expect the fifth to switch
    // RES_PACK_GEO_QTY and the seventh RES_OPT_OBJECTIVE_VALUE, the fifth and seventh names of
    // all_result_tables. A 0 in a second row counts like one in the first; NULL, 5, -1 and 2 leave
    // tables on.
    const Case cases[] = {
        {"one_off", "(1, 1, 1, 1, 0, 1, 1, 1, 1, 1)", without("RES_PACK_GEO_QTY")},
        {"off_in_a_second_row", "(1, 1, 1, 1, 1, 1, 1, 1, 1, 1), (1, 1, 1, 1, 1, 1, 0, 1, 1, 1)",
         without("RES_OPT_OBJECTIVE_VALUE")},
        {"none_given", "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)", opt_tables},
        {"another_value", "(1, 1, 1, 1, 5, -1, 2, 1, 1, 1)", opt_tables},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lib =
            changed_copy(opt, "first_switch_run", std::string("INSERT INTO REQ_OUTPUT_TABLES VALUES ") + c.rows + ";");
        RunResult r = run_on("first", lib);
        // Switching a table off must not be reported as a warning, so every case ends with return
        // code 0.
        EXPECT_EQ(r.rc, 0) << r.joined();
        EXPECT_EQ(rewritten_tables(lib), c.written);
    }
}

// An "LKD" run after an "OPT" run leaves the orders of the "OPT" run as they
// were, and an "OPT" run after it leaves its profiles and size needs.
TEST(FirstLibraryRun, RunsOfOtherTypesLeaveEachOthersTables)
{
    const Section s = first_library();
    EXPECT_NE(s.flat().find("an \"LKD\" run after an \"OPT\" run writes the size needs and the profile tables and "
                            "leaves the \"OPT\" run's orders in the four order tables, and an \"OPT\" run after an "
                            "\"LKD\" run leaves its profiles and size needs"),
              std::string::npos);
    const std::string lib = make_library("first_opt_then_lkd", s.block("sql", 0));
    // Each row is prefixed with its table's name and read in rowid order, so equal lists mean the
    // same rows in the same tables.
    auto rows_of = [&](const std::vector<std::string> &tables) {
        Rows out;
        for (const std::string &t : tables)
            for (const std::string &row : query(lib, "SELECT '" + t + "', * FROM " + t + " ORDER BY rowid"))
                out.push_back(row);
        return out;
    };
    const std::vector<std::string> orders = {"RES_PACK_TOTAL", "RES_PACK_GEO_QTY", "RES_PROD_GEO_SIZE_QTY",
                                             "RES_OPT_OBJECTIVE_VALUE"};
    const std::vector<std::string> profiles = {"RES_PROD_GEO_PROFILE", "RES_PROFILE_CLUSTER_CONTRIB",
                                               "RES_STORE_SIZE_NEED"};
    ASSERT_EQ(run_on("first", lib).rc, 0);
    const Rows opt_orders = rows_of(orders);
    // 11 rows: one pack total, a RES_PACK_GEO_QTY row for each of three stores, six
    // RES_PROD_GEO_SIZE_QTY rows (three stores times two sizes) and one objective row, the DC's.
    EXPECT_EQ(opt_orders.size(), 1u + 3u + 6u + 1u);

    // The "LKD" block is added to the library the "OPT" run wrote, so that run's orders are still
    // there when the next run starts.
    exec(lib, s.block("sql", 1));
    RunResult lkd = run_on("first", lib);
    ASSERT_EQ(lkd.rc, 0) << lkd.joined();
    EXPECT_EQ(rows_of(orders), opt_orders);
    const Rows lkd_needs = rows_of(profiles);
    // 3, 2 and 6 rows in the three profile tables: one profile row per store, as the score cases
    // below show, and two size needs for each of three stores.
    EXPECT_EQ(lkd_needs.size(), 3u + 2u + 6u);
    // The "OPT" run's orders were for the needs of REQ_STORE_SIZE_NEED, which
    // the "LKD" run never read: ten times those needs change the orders of
    // the next "OPT" run only.
    exec(lib, "UPDATE REQUEST SET REQUEST_TYPE = 'OPT';"
              "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 10 * SIZE_NEED_QTY;");
    RunResult opt = run_on("first", lib);
    ASSERT_EQ(opt.rc, 0) << opt.joined();
    // The "OPT" run must leave the profile tables exactly as the "LKD" run wrote them.
    EXPECT_EQ(rows_of(profiles), lkd_needs);
    // The orders must differ from the first ones, because they now follow the tenfold needs.
    EXPECT_NE(rows_of(orders), opt_orders);
    // 83 outers for the tenfold needs, against the 9 bought for the section's own needs in the
    // geography test.
    EXPECT_EQ(outers_bought(lib), 83.0);
}

// The section's words on the request's codes and the settings tables, each
// with the change to the first library that shows it, the return code, the
// messages and the rows it names.
TEST(FirstLibraryRun, TheCodesAndSettingsDoWhatTheSectionSays)
{
    const Section s = first_library();
    const std::string flat = s.flat();
    const std::string opt = make_library("first_settings_opt", s.block("sql", 0));
    const std::string lkd = make_library("first_settings_lkd", s.block("sql", 0) + s.block("sql", 1));
    // "LDO" with a second delivery like the first, unrounded.
    const std::string ldo = make_library(
        "first_settings_ldo",
        s.block("sql", 0) + s.block("sql", 1) +
            "UPDATE REQUEST SET REQUEST_TYPE = 'LDO'; DELETE FROM REQ_STORE_SIZE_NEED;"
            "INSERT INTO REQ_DELIVERY VALUES (2, 24510, 0);"
            "INSERT INTO REQ_PROD_GEO (DELIVERY_ID, PROD_HIER_SK, GEO_HIER_SK, STORE_SUMMARY_NEED_QTY)"
            " SELECT 2, PROD_HIER_SK, GEO_HIER_SK, STORE_SUMMARY_NEED_QTY FROM REQ_PROD_GEO;"
            "INSERT INTO REQ_DC_STORE SELECT 2, GEO_ID, DC_GEO_ID FROM REQ_DC_STORE;"
            "INSERT INTO REQ_PACK_GEO_COST SELECT 2, PACK_ID, GEO_HIER_SK, INNER_PACK_HANDLE_COST,"
            " OUTER_PACK_HANDLE_COST, OPENING_COST FROM REQ_PACK_GEO_COST;"
            "INSERT INTO REQ_PROD_SIZE SELECT 2, PROD_ID, GEO_ID, SRC_SIZE_CD FROM REQ_PROD_SIZE;"
            "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 0;");
    // dc_limit is an INSERT without values. Each case appends (delivery, pack, geography, minimum,
    // maximum, type), with -1 for a limit the row does not give.
    const std::string dc_limit =
        "INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE) VALUES ";
    const std::string scenario1 = "UPDATE REQUEST SET SCENARIO_CD = 1;", scenario2 = "UPDATE REQUEST SET SCENARIO_CD = 2;";
    // bulk_pack adds a second pack, B_M, of type 2 next to PP_TEE, so cases can show which packs a
    // DC is offered.
    const std::string bulk_pack = "INSERT INTO REQ_PACK VALUES ('B_M', 'TEE_M', 1); INSERT INTO REQ_PACK_HIER VALUES ('B_M', 6, 2);";
    const std::string on_hand = "INSERT INTO INVENTORY_FACT VALUES (101, 201, 20);";
    // unrounded switches rounding and the store total off, so stock changes show as the raw split
    // of each store's need.
    const std::string unrounded = "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 0, ENFORCE_GEO_QTY_FLG = 0;";
    // third_size adds a third size to the translations and to cluster 0, which the profile does
    // not have; the near-match cases turn on this.
    const std::string third_size =
        "INSERT INTO T_SIZE_TRANSLATION VALUES (1, 3, 3); INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (1, 0, 3, 0.1);";
    // S2's store need of 1 splits into 0.35 and 0.65 unrounded (round_type_0), and S1's 36 into
    // 12.6 and 23.4. Each ROUND_TYPE is shown on both small and large needs.
    const std::string s2_needs_one = "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = 1 WHERE GEO_HIER_SK = 202;";
    const char *outers = "SELECT sum(NUM_OUTERS) FROM RES_PACK_TOTAL";
    const char *packs = "SELECT PACK_ID, PACK_TYPE, NUM_OUTERS FROM RES_PACK_TOTAL ORDER BY 1, 2";
    const char *by_store = "SELECT GEO_ID, NUM_UNOPEN_OUTERS, NUM_LOOSE_INNERS FROM RES_PACK_GEO_QTY ORDER BY 1";
    const char *scores = "SELECT GEO_ID, round(TOTAL_SCORE, 2) FROM RES_PROD_GEO_PROFILE ORDER BY 1";
    const char *s1_needs = "SELECT round(SIZE_NEED_QTY, 2) FROM RES_STORE_SIZE_NEED WHERE GEO_ID = 'S1' ORDER BY SRC_SIZE_CD";
    const char *s3_needs = "SELECT round(SIZE_NEED_QTY, 2) FROM RES_STORE_SIZE_NEED WHERE GEO_ID = 'S3' ORDER BY SRC_SIZE_CD";
    const char *s1_s2_needs =
        "SELECT round(SIZE_NEED_QTY, 2) FROM RES_STORE_SIZE_NEED WHERE GEO_ID IN ('S1', 'S2') ORDER BY GEO_ID, SRC_SIZE_CD";
    const char *all_needs = "SELECT round(sum(SIZE_NEED_QTY), 6), round(max(SIZE_NEED_QTY), 2) FROM RES_STORE_SIZE_NEED";
    const char *s1_second_delivery =
        "SELECT round(SIZE_NEED_QTY, 2) FROM RES_STORE_SIZE_NEED WHERE GEO_ID = 'S1' AND DELIVERY_ID = 2 ORDER BY SRC_SIZE_CD";
    // One phrase of the section, checked for each ROUND_TYPE from 1 to 8. With 4, for example,
    // S1's 12.6 and 23.4 become 13 and 23, and S2's 0.35 and 0.65 become 0 and 1.
    const char *rounding = "S1's 12.6 and 23.4 are 13 and 24 with 1, 12 and 23 with 2, 13 and 23 with 7; a store need "
                           "of 1 (0.35 and 0.65) gives 1 and 1 with 1, 3, 5 and 6, 0 and 0 with 2, 0 and 1 with 4, 7 and 8";
    // results is nullptr for a case that stops the run, so no rows are checked. messages only
    // requires presence, so a case with an empty list may still warn, as several with return code
    // 4 do.
    struct Case {
        const char *name;
        const std::string &base;
        std::string sql;
        const char *phrase;  // how the section says it, or ""
        int rc;
        std::vector<int> messages;  // each given
        const char *results;        // a query of the results, or nullptr
        Rows rows;
    };
    // Worked numbers behind the cases: the net split -0.4 and 36.4 still adds to S1's 36, and the
    // gross split -7.4 and 23.4 adds to 16, 20 below it. ENFORCE_GEO_QTY_FLG 2 raises -0.4 to 0,
    // so all needs sum to 102.4 instead of 36 + 18 + 48 = 102. The stored mismatch takes 0.4 and
    // 2.6 off 12.6 and 23.4, leaving 12.2 and 20.8. S3's 17 and 31 still add to its 48.
    const Case cases[] = {
        // SCENARIO_CD and REQ_PACK_GEO_CONSTR
        {"scenario_0_dc_limit", opt, dc_limit + "(1, 'PP_TEE', 'DC', -1, 6, 1)",
         "a row `(1, 'PP_TEE', 'DC', -1, 6, 1)` plans 6 outers instead of 9 under scenario 0", 0, {}, outers, {"6"}},
        {"scenario_0_both_limits", opt, dc_limit + "(1, 'PP_TEE', 'DC', 0, 6, 1)",
         "a row that gives both limits gets warning 447 and is kept", 4, {447}, outers, {"6"}},
        {"scenario_1_dc_limit", opt, scenario1 + dc_limit + "(1, 'PP_TEE', 'DC', 6, 6, 1)",
         "so does `(1, 'PP_TEE', 'DC', 6, 6, 1)` under scenario 1", 0, {}, outers, {"6"}},
        {"scenario_1_no_maximum", opt, scenario1 + dc_limit + "(1, 'PP_TEE', 'DC', 0, -1, 1)",
         "a row without NUM_PACK_MAX gets warning 169, and that DC's outers are not limited", 4, {169}, outers, {"9"}},
        {"scenario_2_vendor_limit", opt, scenario2 + dc_limit + "(1, 'PP_TEE', 'CHAIN', 6, 6, 1)",
         "and `(1, 'PP_TEE', 'CHAIN', 6, 6, 1)` under scenario 2", 0, {}, outers, {"6"}},
        {"scenario_2_limit_at_a_dc", opt, scenario2 + dc_limit + "(1, 'PP_TEE', 'DC', 6, 6, 1)",
         "a row at a DC stops the run (473)", 1012, {473}, nullptr, {}},
        {"scenario_1_without_rows", opt, scenario1, "scenarios 1 and 2 plan as 0 with warning 170 for each pack", 4,
         {170}, outers, {"9"}},
        {"scenario_2_without_rows", opt, scenario2, "", 4, {170}, outers, {"9"}},
        {"scenario_3", opt, "UPDATE REQUEST SET SCENARIO_CD = 3;",
         "Any other SCENARIO_CD, or none, is 0 with warning 171", 4, {171}, outers, {"9"}},
        {"every_pack_without_rows", opt, bulk_pack, "without rows, every pack goes to every DC", 4, {}, packs,
         {"B_M|2|0", "PP_TEE|1|9"}},
        {"only_the_packs_rows_name", opt, bulk_pack + dc_limit + "(1, 'PP_TEE', 'DC', 0, -1, 1)",
         "Once REQ_PACK_GEO_CONSTR has rows, a DC is offered only the packs its rows name", 0, {}, packs,
         {"PP_TEE|1|9"}},
        {"only_the_packs_vendor_rows_name", opt, bulk_pack + scenario2 + dc_limit + "(1, 'PP_TEE', 'CHAIN', 0, 100, 1)",
         "(under scenario 2, every pack the vendor's rows name)", 0, {}, packs, {"PP_TEE|1|9"}},
        // PACK_TYPE
        {"pack_type_maximum", opt, "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 1, 1, -1, 8);",
         "`INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 1, 1, -1, 8)` (delivery, GEO_HIER_SK, type, minimum, maximum) "
         "holds every store to 8 inners, 2 outers",
         0, {}, by_store, {"S1|2|0", "S2|2|0", "S3|2|0"}},
        {"pack_type_minimum", opt, "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 202, 1, 20, -1);",
         "`(1, 202, 1, 20, -1)` gives S2 at least 20 inners, 5 outers", 0, {},
         "SELECT NUM_UNOPEN_OUTERS, NUM_LOOSE_INNERS FROM RES_PACK_GEO_QTY WHERE GEO_ID = 'S2'", {"5|0"}},
        {"pack_type_no_pack_has", opt, "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 1, 3, -1, 8);",
         "A limit on a type that no pack has stops the run (532)", 1012, {532}, nullptr, {}},
        {"pack_type_0_limit", opt, "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 1, 0, -1, 8);",
         "one on type 0 or below is ignored (warning 596)", 4, {596}, outers, {"9"}},
        {"untyped_pack_beside_a_limited_type", opt,
         bulk_pack + "UPDATE REQ_PACK_HIER SET PACK_TYPE = 0 WHERE PACK_ID = 'PP_TEE';"
                     "UPDATE REQ_PACK_HIER SET PACK_TYPE = 1 WHERE PACK_ID = 'B_M';"
                     "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 1, 1, -1, 0);",
         "a pack of type 0 or none is counted by no limit", 4, {}, packs, {"B_M|1|0", "PP_TEE|0|9"}},
        {"both_packs_of_the_limited_type", opt,
         bulk_pack + "UPDATE REQ_PACK_HIER SET PACK_TYPE = 1; INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, 1, 1, -1, 0);",
         "", 4, {}, packs, {"B_M|1|0", "PP_TEE|1|0"}},
        {"one_pack_id_two_types", opt, "INSERT INTO REQ_PACK_HIER VALUES ('PP_TEE', 2, 2);",
         "One PACK_ID may have a REQ_PACK_HIER row per type", 0, {}, packs, {"PP_TEE|1|9", "PP_TEE|2|0"}},
        // T_GEOGRAPHY_DM
        {"dc_at_another_level", opt, "UPDATE T_GEOGRAPHY_DM SET GEO_LVL = 9 WHERE GEO_ID = 'DC';",
         "FACILITY_TYPE 2 at any other GEO_LVL is a DC", 0, {}, outers, {"9"}},
        {"top_of_facility_type_2", opt, "UPDATE T_GEOGRAPHY_DM SET FACILITY_TYPE = 2 WHERE GEO_ID = 'CHAIN';",
         "GEO_LVL 1 is the top node (the chain), whatever its FACILITY_TYPE", 0, {}, outers, {"9"}},
        {"stores_without_facility_type", opt, "UPDATE T_GEOGRAPHY_DM SET FACILITY_TYPE = NULL WHERE GEO_LVL = 2 AND GEO_ID <> 'DC';",
         "Any other FACILITY_TYPE (0, 1, none) at the GEO_LVL of DATA_LVL is a store", 0, {}, outers, {"9"}},
        {"dc_of_facility_type_1", opt, "UPDATE T_GEOGRAPHY_DM SET FACILITY_TYPE = 1 WHERE GEO_ID = 'DC';",
         "A DC given GEO_LVL 1 or another FACILITY_TYPE is no DC, and REQ_DC_STORE stops with 417", 1012, {417},
         nullptr, {}},
        {"dc_at_level_1", opt, "UPDATE T_GEOGRAPHY_DM SET GEO_LVL = 1 WHERE GEO_ID = 'DC';", "", 1012, {417}, nullptr,
         {}},
        {"store_of_facility_type_2", opt, "UPDATE T_GEOGRAPHY_DM SET FACILITY_TYPE = 2 WHERE GEO_ID = 'S1';",
         "a store given FACILITY_TYPE 2 is a DC, and REQ_STORE_SIZE_NEED stops with 520", 1012, {520}, nullptr, {}},
        // PROFILE_SCORE_SETTING
        {"score", lkd, "", "The first library's profile scores 20 (RES_PROD_GEO_PROFILE.TOTAL_SCORE)", 0, {}, scores,
         {"S1|20", "S2|20", "S3|20"}},
        {"profile_above_the_style", lkd, "UPDATE PROFILE SET PROD_HIER_SK = 1;",
         "19 when the profile is given at product 1 (one level above the style)", 0, {}, scores,
         {"S1|19", "S2|19", "S3|19"}},
        {"classified_store", lkd, "UPDATE PROFILE_CLUSTER SET CLASSIFIED_FLG = 1 WHERE GEO_HIER_SK = 201;",
         "19 at a store marked classified", 0, {}, scores, {"S1|19", "S2|20", "S3|20"}},
        {"out_of_date", lkd, "UPDATE PROFILE SET END_DT = 24450;", "10 with 491 when the delivery is after its END_DT",
         4, {491}, scores, {"S1|10", "S2|10", "S3|10"}},
        {"near_match", lkd, third_size + "UPDATE REQUEST SET ALLOW_NEAR_MATCH_FLG = 1;",
         "16.67 with 459 when cluster 0 holds a third size (one that T_SIZE_TRANSLATION knows) and "
         "ALLOW_NEAR_MATCH_FLG is 1",
         4, {459}, scores, {"S1|16.67", "S2|16.67", "S3|16.67"}},
        {"no_near_match", lkd, third_size, "(with 0 no profile fits: 453 and 458)", 1012, {453, 458}, nullptr, {}},
        {"minimum_score", lkd, "UPDATE PROFILE_SCORE_SETTING SET MIN_SCORE = 21;",
         "a MIN_SCORE of 21 stops the run with 452 and 458", 1012, {452, 458}, nullptr, {}},
        {"request_weights", lkd, "INSERT INTO REQ_PROFILE_SCORE VALUES (10, 201, 5, 10, 10, 1, 1, -9999);",
         "REQ_PROFILE_SCORE gives the same columns for the request and wins", 0, {}, scores,
         {"S1|15", "S2|20", "S3|20"}},
        {"weights_not_given", lkd, "DELETE FROM PROFILE_SCORE_SETTING; UPDATE PROFILE SET PROD_HIER_SK = 1;",
         "a weight that neither gives gets warning 175 and 10 for a score, 1 for a penalty", 4, {175}, scores,
         {"S1|19", "S2|19", "S3|19"}},
        // PROFILE_APPLY_SETTING
        {"stock_on_hand_net_needs", lkd, on_hand + unrounded + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1;",
         "S1's 36 splits into -0.4 and 36.4 with USE_GROSS_NEEDS_FLG 0", 0, {}, s1_needs, {"-0.4", "36.4"}},
        {"stock_on_hand_gross_needs", lkd,
         on_hand + unrounded + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1;"
                               "UPDATE REQUEST SET USE_GROSS_NEEDS_FLG = 1;",
         "into -7.4 and 23.4 with 1", 0, {}, s1_needs, {"-7.4", "23.4"}},
        {"stock_on_hand_not_used", lkd, on_hand + unrounded, "", 0, {}, s1_needs, {"12.6", "23.4"}},
        {"stock_on_order", lkd,
         unrounded + "INSERT INTO FUTURE_RECEIPTS VALUES (101, 201, 24500, 20);"
                     "UPDATE PROFILE_APPLY_SETTING SET USE_ON_ORDER_INV_FLG = 1;",
         "USE_ON_ORDER_INV_FLG 1 does the same with the stock on order (FUTURE_RECEIPTS), which counts at the first "
         "delivery on or after its RECEIPT_DT",
         0, {}, s1_needs, {"-0.4", "36.4"}},
        {"stock_on_order_after_the_delivery", lkd,
         unrounded + "INSERT INTO FUTURE_RECEIPTS VALUES (101, 201, 24600, 20);"
                     "UPDATE PROFILE_APPLY_SETTING SET USE_ON_ORDER_INV_FLG = 1;",
         "", 0, {}, s1_needs, {"12.6", "23.4"}},
        {"request_inventory", lkd, unrounded + "INSERT INTO REQ_INVENTORY VALUES ('TEE_S', 'S1', 24400, 20);",
         "and switches the flag of its kind on (warning 623)", 4, {623}, s1_needs, {"-0.4", "36.4"}},
        {"geography_1", lkd,
         on_hand + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1, ROUND_TYPE = 0, ENFORCE_GEO_QTY_FLG = 1;",
         "(S1 above, with USE_GROSS_NEEDS_FLG 0: 0 and 36)", 0, {}, s1_needs, {"0", "36"}},
        {"geography_2", lkd,
         on_hand + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1, ROUND_TYPE = 0, ENFORCE_GEO_QTY_FLG = 2;",
         "2 only sets them to 0 (0 and 36.4)", 0, {}, s1_needs, {"0", "36.4"}},
        {"geography_2_total", lkd,
         on_hand + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1, ROUND_TYPE = 0, ENFORCE_GEO_QTY_FLG = 2,"
                   " ENFORCE_TOTAL_QTY_FLG = 1;",
         "ENFORCE_TOTAL_QTY_FLG 1 scales the size needs of all the style's stores so that they add up to the stores' "
         "needs",
         0, {}, all_needs, {"102|36.26"}},
        {"geography_2_total_spread", lkd,
         on_hand + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1, ROUND_TYPE = 0, ENFORCE_GEO_QTY_FLG = 2,"
                   " ENFORCE_TOTAL_QTY_FLG = 1;"
                   "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '1' WHERE SPEC_NM = 'ENFORCE_TOTAL_QTY_METHOD';",
         "(GLOBAL_SETTING ENFORCE_TOTAL_QTY_METHOD 1 spreads the difference instead)", 0, {}, all_needs,
         {"102|36.22"}},
        {"geography_2_no_total", lkd,
         on_hand + "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1, ROUND_TYPE = 0, ENFORCE_GEO_QTY_FLG = 2;",
         "", 0, {}, all_needs, {"102.4|36.4"}},
        {"round_type_0", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 0;", "", 0, {}, s1_s2_needs,
         {"12.6", "23.4", "0.35", "0.65"}},
        {"round_type_1", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 1;", rounding, 0, {},
         s1_s2_needs, {"13", "24", "1", "1"}},
        {"round_type_2", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 2;", rounding, 0, {},
         s1_s2_needs, {"12", "23", "0", "0"}},
        {"round_type_3", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 3;", rounding, 0, {},
         s1_s2_needs, {"12", "23", "1", "1"}},
        {"round_type_4", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 4;", rounding, 0, {},
         s1_s2_needs, {"13", "23", "0", "1"}},
        {"round_type_5", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 5;", rounding, 0, {},
         s1_s2_needs, {"13", "23", "1", "1"}},
        {"round_type_6", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 6;", rounding, 0, {},
         s1_s2_needs, {"12.6", "23.4", "1", "1"}},
        {"round_type_7", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 7;", rounding, 0, {},
         s1_s2_needs, {"13", "23", "0", "1"}},
        {"round_type_8", lkd, s2_needs_one + "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 8;", rounding, 0, {},
         s1_s2_needs, {"13", "23", "0", "1"}},
        {"request_apply_setting", lkd, "INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (10, 0, 0, 0, 0, 1, 2);",
         "REQ_PROFILE_APPLY_SETTING gives the same columns for the request and wins", 0, {}, s1_needs, {"12", "23"}},
        {"stored_mismatch", ldo, "UPDATE PROFILE_APPLY_SETTING SET USE_STORED_INV_FLG = 1;",
         "S1's needs of 12.6 and 23.4 in the second delivery become 12.2 and 20.8, the first having planned 0.4 and "
         "2.6 units over them",
         0, {}, s1_second_delivery, {"12.2", "20.8"}},
        {"stored_mismatch_by_stock_flag", ldo, "UPDATE PROFILE_APPLY_SETTING SET USE_ON_HAND_INV_FLG = 1;",
         "either flag above at 1 sets it to 1", 0, {}, s1_second_delivery, {"12.2", "20.8"}},
        {"no_stored_mismatch", ldo, "", "", 0, {}, s1_second_delivery, {"12.6", "23.4"}},
        // Cluster 0
        {"cluster_numbered_1", lkd,
         "UPDATE PROFILE_CLUSTER SET CLUSTER_ID = 1; UPDATE PROFILE_CLUSTER_CONTRIB SET CLUSTER_ID = 1;",
         "(the first library's profile with its cluster numbered 1 plans so, return code 4)", 4, {650}, s1_needs,
         {"13", "23"}},
        {"no_cluster", lkd, "DELETE FROM PROFILE_CLUSTER; DELETE FROM PROFILE_CLUSTER_CONTRIB;",
         "a profile without any cluster is not used (651), and an \"LKD\" request then stops with 458", 1012,
         {651, 458}, nullptr, {}},
        {"store_in_no_cluster", lkd, "DELETE FROM PROFILE_CLUSTER WHERE GEO_HIER_SK = 203;",
         "it serves a store that no cluster of the profile lists (warning 495)", 4, {495}, s3_needs, {"17", "31"}},
    };
    // Every case reuses the copy name first_setting and starts from its own base, so no change
    // carries over from one case to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The phrase is checked before the run, so a README change is reported even when the
        // behaviour still holds.
        if (*c.phrase) EXPECT_NE(flat.find(c.phrase), std::string::npos) << c.phrase;
        const std::string lib = changed_copy(c.base, "first_setting", c.sql);
        RunResult r = run_on("first", lib);
        EXPECT_EQ(r.rc, c.rc) << r.joined();
        for (int n : c.messages) EXPECT_FALSE(messages_among(lib, {n}).empty()) << n << "\n" << r.joined();
        // A case with results set must produce exactly these rows, in the query's order.
        if (c.results) EXPECT_EQ(query(lib, c.results), c.rows);
        // Each run in this file is expected to end with live_pools at 0.
        EXPECT_EQ(r.live_pools, 0u);
    }
}
