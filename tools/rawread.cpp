// zandrel-rawread: reads every row and column of a library's input tables
// straight through SQLite, as the floor that a whole import is measured
// against (tools/bench-load.sh prints the ratio).
//
//   zandrel-rawread LIBRARY.db
//
// -h or --help prints the usage on standard output. The exit status is 0
// after a whole read and 2 when the library cannot be read or the
// arguments are wrong. LIBRARY.db must be a regular file: a FIFO would hold
// the read until something wrote into it, and a folder or a device is no
// library.
//
// Every table whose name does not start with RES_ is read in full: each
// numeric cell as a double, each text cell as bytes. Prints the seconds,
// the tables and the rows.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: zandrel-rawread LIBRARY.db\n"
    "Reads every row of the library's tables but RES_* straight through SQLite and prints\n"
    "the seconds, the tables and the rows.\n"
    "LIBRARY.db must be a regular file (not a folder, FIFO or device).\n"
    "exit status: 0 the library was read, 2 it could not be or the arguments are wrong\n";

int usage(const char *problem)
{
    std::fprintf(stderr, "zandrel-rawread: %s\n%s", problem, kUsage);
    return 2;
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
    auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "zandrel-rawread: cannot open %s\n", argv[1]);
        sqlite3_close(db);
        return 2;
    }
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'RES\\_%' ESCAPE '\\'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);

    long long rows = 0;
    double sink = 0;
    for (const std::string &t : tables) {
        std::string sql = "SELECT * FROM \"" + t + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
        int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 0 : 1);
                else
                    sink += sqlite3_column_double(st, c);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f seconds, %zu tables, %lld rows (%g)\n", secs, tables.size(), rows, sink > 0 ? 1.0 : 0.0);
    return 0;
}
