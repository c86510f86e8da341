// zandrel-rawread: reads every row and column of a library's input tables
// straight through SQLite, as the floor that a whole import is measured
// against (tools/bench-load.sh prints the ratio).
//
//   zandrel-rawread LIBRARY.db
//
// -h or --help prints the usage on standard output. The exit status is 0
// after a whole read and 2 when the library cannot be read (any error of
// SQLite's, naming the file) or the arguments are wrong. LIBRARY.db must be
// a regular file and not empty: a FIFO would hold the read until something
// wrote into it, and a folder, a device or an empty file is no library.
// Nor is a file that holds none of the input tables (db/tables.tsv names
// them; the build hands their names in): a read of it would report "0
// rows" as success.
//
// Every table whose name does not start with RES_ is read in full: each
// numeric cell as a double, each text cell as bytes. Prints the seconds,
// the tables and the rows.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZDL_INPUT_TABLES
#error "ZDL_INPUT_TABLES must list the input tables' names, as CMakeLists.txt does from db/tables.tsv"
#endif

namespace {

const char kUsage[] =
    "usage: zandrel-rawread LIBRARY.db\n"
    "Reads every row of the library's tables but RES_* straight through SQLite and prints\n"
    "the seconds, the tables and the rows.\n"
    "LIBRARY.db must be a regular file (not a folder, FIFO or device), not empty, and hold at least\n"
    "one of the input tables.\n"
    "exit status: 0 the library was read whole, 2 it could not be (SQLite's error, such as\n"
    "             \"file is not a database\", is named), it is no library or the arguments are wrong\n";

int usage(const char *problem)
{
    std::fprintf(stderr, "zandrel-rawread: %s\n%s", problem, kUsage);
    return 2;
}

// Every error of SQLite's ends the read: a library read in part is no
// floor to measure an import against.
int cannot_read(const char *path, sqlite3 *db, sqlite3_stmt *st, const std::string &table = "")
{
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (table.empty())
        std::fprintf(stderr, "zandrel-rawread: cannot read %s: %s\n", path, why.c_str());
    else
        std::fprintf(stderr, "zandrel-rawread: cannot read table %s of %s: %s\n", table.c_str(), path, why.c_str());
    return 2;
}

// Whether `table` is one of the input tables; SQLite matches a table's
// name without regard to case, and so does the module's read of it.
bool is_input_table(const std::string &table)
{
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        std::istringstream in(ZDL_INPUT_TABLES);
        for (std::string name; in >> name;) all.insert(name);
        return all;
    }();
    std::string upper = table;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return names.count(upper) > 0;
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc != 2) return usage(argc < 2 ? "no library given" : "one library only");
    // It takes no flags; a library whose name begins with - is ./-name.
    if (argv[1][0] == '-') {
        std::string problem = std::string("unknown flag ") + argv[1];
        return usage(problem.c_str());
    }
    // Only the file's status is read first: opening a FIFO would wait for a
    // writer.
    struct stat status {};
    if (stat(argv[1], &status) != 0) {
        std::fprintf(stderr, "zandrel-rawread: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    if (!S_ISREG(status.st_mode)) {
        const char *what = S_ISDIR(status.st_mode)    ? "a folder"
                           : S_ISFIFO(status.st_mode) ? "a FIFO"
                           : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                                                                                 : "something other than a regular file";
        std::fprintf(stderr, "zandrel-rawread: %s is %s, not a library file\n", argv[1], what);
        return 2;
    }
    // SQLite reads an empty file as a library without tables: no library
    // at all, and a read of it would report nothing as success.
    if (status.st_size == 0) {
        std::fprintf(stderr, "zandrel-rawread: %s is an empty file, not a library\n", argv[1]);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return cannot_read(argv[1], db, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    // The first read of the file: where a file that is no library (an SQL
    // text, say) is found out.
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'RES\\_%' ESCAPE '\\'",
                           -1, &st, nullptr) != SQLITE_OK)
        return cannot_read(argv[1], db, st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE) return cannot_read(argv[1], db, st);
    sqlite3_finalize(st);
    bool any_input = false;
    for (const std::string &t : tables) any_input = any_input || is_input_table(t);
    if (!any_input) {
        sqlite3_close(db);
        std::fprintf(stderr, "zandrel-rawread: %s holds none of the input tables, so it is no library\n", argv[1]);
        return 2;
    }

    long long rows = 0;
    double sink = 0;
    for (const std::string &t : tables) {
        std::string sql = "SELECT * FROM \"";
        for (char c : t) sql += c == '"' ? std::string("\"\"") : std::string(1, c);
        sql += "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return cannot_read(argv[1], db, st, t);
        int columns = sqlite3_column_count(st);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 0 : 1);
                else
                    sink += sqlite3_column_double(st, c);
            }
        }
        if (rc != SQLITE_DONE) return cannot_read(argv[1], db, st, t);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f seconds, %zu tables, %lld rows (%g)\n", secs, tables.size(), rows, sink > 0 ? 1.0 : 0.0);
    return 0;
}
