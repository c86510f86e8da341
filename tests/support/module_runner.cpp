/*
 * Runs the module's PROC ZANDREL statement against scratch SQLite libraries for the tests and
 * reads the results back. One shared ModuleRunner loads the module once, gathers log lines through
 * the kernel's sink, maps library names to paths and returns a RunResult with the code, log and
 * live pools. The free helpers build a library from db/schema.sql plus test SQL, or copy one, run
 * the statement on it through run_on, and read tables back as rows joined by "|" through query.
 */
#include "module_runner.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "test_host.h"

namespace zdl::test {

bool RunResult::logged(const std::string &text) const { return find(text) >= 0; }

// Counts lines, not occurrences: a line holding the text twice counts once.
int RunResult::count(const std::string &text) const
{
    int n = 0;
    for (const auto &line : log)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// Returns the index of the first line holding the text, or -1 when no line does.
int RunResult::find(const std::string &text) const
{
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

std::string RunResult::joined() const
{
    std::string s;
    for (const auto &line : log) s += line + "\n";
    return s;
}

// Built on first use. If the constructor throws, the exception reaches the caller and the next
// call tries again.
ModuleRunner &ModuleRunner::shared()
{
    static ModuleRunner runner;
    return runner;
}

ModuleRunner::ModuleRunner()
{
    // The sink appends to log_ for as long as the runner lives; run clears log_ before each
    // statement.
    kernel_.set_log_sink([this](const std::string &line) { log_.push_back(line); });
    std::string error;
    module_ = host::Module::load(ZDL_MODULE_PATH, kernel_, error);
    if (!module_) throw std::runtime_error("cannot load the module: " + error);
}

void ModuleRunner::map(const std::string &name, const std::string &path)
{
    // Mapping a name again replaces its path.
    libraries_[name] = path;
    if (!kernel_.tables().map_library(name, path)) throw std::runtime_error("bad library name " + name);
}

RunResult ModuleRunner::run(const std::string &statement)
{
    // Clearing first means the result holds only this statement's lines.
    log_.clear();
    RunResult r;
    r.rc = module_->execute(kernel_, statement);
    r.log = log_;
    r.live_pools = kernel_.live_pools();
    write_transcript(statement, r);
    return r;
}

// With ZDL_RUN_TRANSCRIPT set to a directory, every run appends its
// statement, return code, log lines and the result tables of every mapped
// library to a file named after the test, so that two builds' runs can be
// compared line for line (tools/run-transcripts.sh). A library the test left
// unreadable (locked, or not a database) says so in the transcript instead
// of failing the test.
void ModuleRunner::write_transcript(const std::string &statement, const RunResult &r)
{
    const char *dir = std::getenv("ZDL_RUN_TRANSCRIPT");
    if (!dir || !*dir) return;
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "outside_tests";
    // A parameterized test's names hold '/' (StandIns/Suite.Test/Case):
    // one file per test in the folder all the same.
    for (char &ch : name)
        if (ch == '/') ch = '_';
    std::ofstream out(std::string(dir) + "/" + name + ".txt", std::ios::app);
    out << "== " << statement << "\nrc " << r.rc << "\n";
    for (const auto &line : r.log) out << line << "\n";
    // The library the statement names, as the parser reads LIB= (any case).
    std::string upper = statement;
    for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Takes the first "LIB=" in the statement and the letters, digits and underscores after it.
    // "PROC ZANDREL LIB=work_1;" gives WORK_1. Without LIB=, nothing is dumped.
    size_t at = upper.find("LIB=");
    std::string named;
    if (at != std::string::npos)
        for (size_t i = at + 4; i < upper.size() && (std::isalnum(static_cast<unsigned char>(upper[i])) || upper[i] == '_'); ++i)
            named += upper[i];
    for (const auto &[lib, path] : libraries_) {
        std::string key = lib;
        for (char &ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (key != named) continue;
        std::ifstream exists(path);
        // A missing file writes no line at all, rather than "cannot be read".
        if (!exists) continue;
        try {
            // The underscore is escaped because LIKE treats a bare _ as any single character.
            for (const auto &table : query(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
                                                 "'RES\\_%' ESCAPE '\\' ORDER BY name")) {
                out << "-- " << lib << "." << table << "\n";
                for (const auto &row : query(path, "SELECT * FROM \"" + table + "\" ORDER BY rowid")) out << row << "\n";
            }
        } catch (const std::exception &) {
            // Not the reason: it may name the build's own folder.
            out << "-- " << lib << ": cannot be read\n";
        }
    }
}

// Opens read-write and runs every statement in sql. Any failure throws, with SQLite's message when
// one is given.
void exec(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // A failed open still gives a handle to close.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message);
}

// Read-only. Each row becomes its column texts joined by "|", with NULL as "NULL". Only the first
// statement in sql is prepared, and stepping stops at the first result that is not a row.
std::vector<std::string> query(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    sqlite3_stmt *st = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::string m = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("query failed: " + m);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i) row += "|";
            if (sqlite3_column_type(st, i) == SQLITE_FLOAT) {
                // Numbers are stored as reals; whole ones read back as integers.
                double v = sqlite3_column_double(st, i);
                // For example, 3.0 becomes "3", while 2.5 falls through to SQLite's own text form.
                if (v == static_cast<double>(static_cast<long long>(v))) {
                    row += std::to_string(static_cast<long long>(v));
                    continue;
                }
            }
            const unsigned char *t = sqlite3_column_text(st, i);
            row += t ? reinterpret_cast<const char *>(t) : "NULL";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

std::string source_text(const std::string &path)
{
    std::ifstream in(std::string(ZDL_SOURCE_DIR) + "/" + path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string make_library(const std::string &name, const std::string &sql)
{
    std::string path = scratch_path(name + ".db");
    exec(path, source_text("db/schema.sql"));
    if (!sql.empty()) exec(path, sql);
    return path;
}

// std::filesystem::copy_file throws if the destination already exists.
std::string copy_library(const std::string &from, const std::string &name, const std::string &sql)
{
    std::string path = scratch_path(name + ".db");
    // A plain copy holds the whole library: exec leaves no journal behind,
    // and a library nobody has run on has no other file.
    std::filesystem::copy_file(from, path);
    if (!sql.empty()) exec(path, sql);
    return path;
}

std::string example_sql() { return source_text("examples/example_request.sql"); }

// With name "a" and options "X=1", the statement is "PROC ZANDREL LIB=a X=1;". The library is
// mapped before the run so the statement can name it.
RunResult run_on(const std::string &name, const std::string &path, const std::string &options)
{
    ModuleRunner &runner = ModuleRunner::shared();
    runner.map(name, path);
    return runner.run("PROC ZANDREL LIB=" + name + (options.empty() ? "" : " " + options) + ";");
}

LibraryRun run_library(const std::string &name, const std::string &sql, const std::string &options)
{
    return run_library_file(name, name, sql, options);
}

LibraryRun run_library_file(const std::string &file, const std::string &name, const std::string &sql,
                            const std::string &options)
{
    LibraryRun run;
    run.lib = make_library(file, sql);
    run.result = run_on(name, run.lib, options);
    return run;
}

LibraryRun run_library_copy(const std::string &from, const std::string &file, const std::string &name,
                            const std::string &sql, const std::string &options)
{
    LibraryRun run;
    run.lib = copy_library(from, file, sql);
    run.result = run_on(name, run.lib, options);
    return run;
}

// Each RES_ table except RES_MESSAGE is listed in name order, headed by a "-- name" line.
std::vector<std::string> plan_rows(const std::string &path)
{
    std::vector<std::string> all;
    for (const std::string &table :
         query(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\\_%' ESCAPE '\\' "
                     "AND name <> 'RES_MESSAGE' ORDER BY name")) {
        all.push_back("-- " + table);
        for (const std::string &row : query(path, "SELECT * FROM \"" + table + "\" ORDER BY rowid")) all.push_back(row);
    }
    return all;
}

std::vector<std::string> res_message_numbers(const std::string &path)
{
    return query(path, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE ORDER BY rowid");
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so a replacement that holds from is not replaced
    // again. replaced("aa", "a", "ba") gives "baba". from must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace zdl::test
