// zandrel-genlib: writes a synthetic planning library of any size, for load
// benchmarks and large end-to-end runs.
//
//   zandrel-genlib --out PATH [--schema FILE] [--type OPT]
//                  [--stores N] [--styles N] [--sizes N] [--deliveries N] [--dcs N]
//
// The tool carries the schema it was built with (db/schema.sql as the
// checkout held it then) and uses it unless --schema names a file, which
// must be a regular file: a build copied elsewhere, or a checkout changed
// since, still writes the libraries of its own schema. --out names a
// regular file or a path not yet there: a device, FIFO or folder is refused
// before it is opened (a FIFO would block the tool; a device would be
// replaced by a library).
//
// The library is written beside --out under a temporary name and renamed
// over it only once it is whole, so a failed schema, a kill or a full disk
// leaves the file at --out as it was. The temporary file is made new
// (mkstemp) and written only while its name still holds the file made, and
// only that file is renamed or removed: nothing put at its name (a link, a
// hard link, a FIFO) is written through. A link or hard link at --out is
// replaced by the rename, as a name; the file it led to keeps its bytes. A file already there is replaced only
// when it is empty or this tool's own untouched output: a library that holds
// a plan or a run's messages (rows in a RES_* table), or that anyone changed
// since the tool wrote it, is the planner's work and is replaced only with
// --replace. "Untouched" is read from the library itself: the tool marks it
// (SQLite's application id) and keeps a digest of the file's bytes in its
// user version, so any write to the file since, a run's, a planner's edit, a
// table of their own, shows as a digest that no longer matches.
// The library holds one request over a product hierarchy (company >
// department > style > SKU, one SKU per size), a geography (chain > region >
// store, plus DCs), the deliveries, store needs by style and by size, the
// DC that serves each store, and per style one prepack and one bulk pack per
// SKU with their handling costs. Numbers are deterministic: the same
// arguments always give the same library.
//
// For the recommending types ("REC", "RECO", "LDR", "LDRO") the library also
// holds one recommendation setting per delivery at the department, so that
// all styles form one style group: at most 3 recommended packs per style,
// inners of 6 or 12 units, outers of at most 48 units, a minimum order of
// 12 inners per recommended pack, and an inner handling cost per inner size
// for the whole chain.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "genlib_schema.h"  // kBuiltSchema, made by the build from db/schema.sql
#include "shown.h"

namespace {

using zdl::tools::kind_of;
using zdl::tools::shown;

// How messages name the schema the tool carries.
const char kBuiltSchemaName[] = "db/schema.sql that zandrel-genlib was built with";

struct Args {
    std::string out;
    std::string schema;  // a file; empty for the schema the tool carries
    std::string type = "OPT";
    int stores = 2000;
    int styles = 50;
    int sizes = 8;
    int deliveries = 4;
    int dcs = 4;
    bool replace = false;
};

// The library being written under its temporary name, removed by every way
// out but the rename: a failure, an interrupt, a kill by TERM or HUP. The
// file stays open as the tool made it, so that what its name holds can be
// told from it: the name alone may be anything by then in a folder others
// can write.
char g_temp[4096] = "";
int g_temp_fd = -1;
volatile std::sig_atomic_t g_temp_made = 0;

// Whether the temporary name still holds the file this tool made. Safe in
// a signal handler (fstat and lstat only).
bool temp_is_ours()
{
    struct stat made {}, named {};
    return g_temp_fd >= 0 && fstat(g_temp_fd, &made) == 0 && lstat(g_temp, &named) == 0 &&
           made.st_dev == named.st_dev && made.st_ino == named.st_ino;
}

// Only the file this tool made goes, never what was put at its name.
void remove_temp()
{
    if (g_temp_made && temp_is_ours()) unlink(g_temp);
}

void on_signal(int sig)
{
    remove_temp();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

[[noreturn]] void fail(const std::string &message)
{
    remove_temp();
    std::cerr << "zandrel-genlib: " << shown(message) << "\n";
    std::exit(2);
}

class Db {
public:
    // The temporary library, which the tool has made: opened without
    // following a link at its name, and refused unless it is the file made,
    // so that nothing put at its name is written through. SQLite refuses a
    // link anywhere in the path it is given, so it is given the folder's
    // own path: a folder reached through a link is the user's choice.
    explicit Db(const std::string &path)
    {
        size_t slash = path.find_last_of('/');
        std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        char *real = realpath(dir.c_str(), nullptr);
        if (!real) fail("cannot open " + path + ": " + std::strerror(errno));
        std::string opened = std::string(real) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
        std::free(real);
        if (sqlite3_open_v2(opened.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
            SQLITE_OK)
            fail("cannot open " + path + ": " + sqlite3_errmsg(db_));
        if (!temp_is_ours()) fail(path + " is no longer the file zandrel-genlib made; nothing was written to it");
    }
    ~Db() { close(); }
    void close()
    {
        if (db_ && sqlite3_close(db_) != SQLITE_OK)
            fail(std::string("cannot close the library: ") + sqlite3_errmsg(db_));
        db_ = nullptr;
    }
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            fail("SQL failed: " + m + made_from());
        }
    }
    // The schema's own SQL, run first: a fault in it is named as the
    // schema's, and every fault after it names the schema too, for a table
    // or a column it lacks ("no such table: GLOBAL_SETTING") is its fault
    // as much as a misspelt statement.
    void exec_schema(const std::string &sql, const std::string &path)
    {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            fail("SQL failed in the schema " + path + ": " + m);
        }
        schema_ = path;
    }
    // What every later failure adds: the schema the library was made from.
    std::string made_from() const
    {
        return schema_.empty() ? "" : " (the library is made from the schema " + schema_ + ")";
    }
    sqlite3 *handle() { return db_; }

private:
    sqlite3 *db_ = nullptr;
    std::string schema_;
};

// One prepared INSERT; values are bound by position, texts and numbers.
class Insert {
public:
    Insert(Db &db, const std::string &table, const std::vector<std::string> &columns) : made_from_(db.made_from())
    {
        std::string sql = "INSERT INTO \"" + table + "\" (";
        std::string marks;
        for (size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? ", \"" : "\"") + columns[i] + "\"";
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
            fail("cannot prepare insert into " + table + ": " + sqlite3_errmsg(db.handle()) + made_from_);
    }
    ~Insert() { sqlite3_finalize(st_); }
    Insert &num(double v)
    {
        sqlite3_bind_double(st_, ++n_, v);
        return *this;
    }
    Insert &text(const std::string &v)
    {
        sqlite3_bind_text(st_, ++n_, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void row()
    {
        if (sqlite3_step(st_) != SQLITE_DONE)
            fail(std::string("insert failed: ") + sqlite3_errmsg(sqlite3_db_handle(st_)) + made_from_);
        sqlite3_reset(st_);
        n_ = 0;
    }

private:
    std::string made_from_;
    sqlite3_stmt *st_ = nullptr;
    int n_ = 0;
};

const char kUsage[] =
    "usage: zandrel-genlib --out PATH [--replace] [--schema FILE] [--type TYPE]\n"
    "                      [--stores N] [--styles N] [--sizes N] [--deliveries N] [--dcs N]\n"
    "  --out PATH        the library to write (required): a regular file or a path not yet there;\n"
    "                    it is written beside PATH and renamed over it only when whole. A file there\n"
    "                    is replaced only when it is empty or this tool's untouched output\n"
    "  --replace         also replace a library this tool wrote that has since been planned (rows in\n"
    "                    a RES_* table) or changed; a file the tool did not write is never replaced\n"
    "  --schema FILE     the schema to create it from, a regular file (default: db/schema.sql as it\n"
    "                    was when the tool was built, which the tool carries)\n"
    "  --type TYPE       the request type, in capitals: OPT (default), PSS, PLK, LKD, LDO, REC, RECO,\n"
    "                    LDR or LDRO\n"
    "  --stores N        stores (default 2000)\n"
    "  --styles N        styles (default 50)\n"
    "  --sizes N         sizes of each style, one SKU each (default 8)\n"
    "  --deliveries N    deliveries (default 4)\n"
    "  --dcs N           distribution centres (default 4)\n"
    "Every count is 1 to 1000000. The same arguments always give the same library.\n"
    "exit status: 0 the library was written, 2 it was not and the file at PATH is as it was\n"
    "             (the message says why)\n";

[[noreturn]] void fail_usage(const std::string &message)
{
    std::cerr << "zandrel-genlib: " << shown(message) << "\n" << kUsage;
    std::exit(2);
}

int int_arg(const char *v, const char *name)
{
    char *end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (!end || *end || n < 1 || n > 1000000) fail_usage(std::string(name) + " needs a count from 1 to 1000000");
    return static_cast<int>(n);
}

// The types the module runs, as it spells them: a library of any other type
// would only stop its run, and one in other letters ("lkd") would lack the
// rows its type needs.
bool known_type(const std::string &type)
{
    for (const char *t : {"PSS", "PLK", "LKD", "LDO", "OPT", "REC", "RECO", "LDR", "LDRO"})
        if (type == t) return true;
    return false;
}

Args parse(int argc, char **argv)
{
    static const char *const flags[] = {"--out",   "--schema",     "--type", "--stores",
                                        "--styles", "--sizes", "--deliveries", "--dcs"};
    auto is_flag = [](const std::string &k) {
        for (const char *f : flags)
            if (k == f) return true;
        return false;
    };
    // Help comes first, wherever it stands but as a flag's value.
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        if (k == "--help" || k == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (is_flag(k)) ++i;
    }
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        if (k == "--replace") {
            a.replace = true;
            continue;
        }
        if (!is_flag(k)) {
            if (!k.empty() && k[0] == '-') fail_usage("unknown flag " + k);
            fail_usage("unexpected argument " + k);
        }
        if (i + 1 >= argc) fail_usage("missing value after " + k);
        const char *v = argv[++i];
        if (k == "--out") a.out = v;
        else if (k == "--schema") a.schema = v;
        else if (k == "--type") a.type = v;
        else if (k == "--stores") a.stores = int_arg(v, "--stores");
        else if (k == "--styles") a.styles = int_arg(v, "--styles");
        else if (k == "--sizes") a.sizes = int_arg(v, "--sizes");
        else if (k == "--deliveries") a.deliveries = int_arg(v, "--deliveries");
        else a.dcs = int_arg(v, "--dcs");
    }
    if (a.out.empty()) fail_usage("--out PATH is required");
    if (!known_type(a.type))
        fail_usage("unknown request type '" + a.type + "': one of PSS, PLK, LKD, LDO, OPT, REC, RECO, LDR, LDRO");
    return a;
}

// Marks a library as this tool's (SQLite's application id, "ZDLG"). The mark
// alone says who made the file, not that nobody changed it since: the file's
// digest, kept in its user version, says that.
constexpr int kGeneratedMark = 0x5A444C47;

// The header bytes that setting the user version rewrites: the change
// counter, the user version itself, and the counter and library version of
// the last write. Every other byte of the file takes part in its digest.
bool digest_skips(uint64_t offset)
{
    return (offset >= 24 && offset < 28) || (offset >= 60 && offset < 64) || (offset >= 92 && offset < 100);
}

// A digest of the file's bytes but those above, or false when the file
// cannot be read. It needs only to tell a changed file from the one written:
// a 64-bit multiply-xor over 8-byte words, folded to the 32 bits SQLite's
// user version holds.
bool file_digest_of(int fd, uint32_t &digest)
{
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t h = 0xcbf29ce484222325ull, offset = 0;
    for (;;) {
        // Whole buffers but for the last, so that the words do not depend
        // on how the system hands out the reads.
        ssize_t n = 0;
        while (n < static_cast<ssize_t>(buffer.size())) {
            ssize_t got = read(fd, buffer.data() + n, buffer.size() - static_cast<size_t>(n));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) break;
            n += got;
        }
        if (n == 0) break;
        for (uint64_t i = offset; i < 100 && i < offset + static_cast<uint64_t>(n); ++i)
            if (digest_skips(i)) buffer[i - offset] = 0;
        size_t whole = static_cast<size_t>(n) / 8 * 8;
        for (size_t i = 0; i < static_cast<size_t>(n); i += 8) {
            uint64_t w = 0;
            std::memcpy(&w, buffer.data() + i, i < whole ? 8 : static_cast<size_t>(n) - i);
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
        }
        offset += static_cast<uint64_t>(n);
    }
    h = (h ^ offset) * 0x100000001b3ull;
    digest = static_cast<uint32_t>(h ^ (h >> 32));
    return true;
}

// The digest of the regular file at path. It is opened without waiting: a
// FIFO put there since it was judged never holds the tool.
bool file_digest(const std::string &path, uint32_t &digest)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && file_digest_of(fd, digest);
    close(fd);
    return read;
}

// What stands in the way of replacing the library at path: empty when it is
// this tool's untouched output (or an empty file), else the reason. A
// library of the tool's that was planned or changed is named as such
// (`ours` set), so that --replace may replace it; any other file is never
// replaced.
std::string why_not_replace(const std::string &path, bool &ours)
{
    ours = false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_size == 0) return "";
    sqlite3 *db = nullptr;
    int mark = 0;
    uint32_t stored = 0;
    std::vector<std::string> planned;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            mark = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            stored = static_cast<uint32_t>(sqlite3_column_int(q, 0));
        sqlite3_finalize(q);
        q = nullptr;
        std::vector<std::string> results;
        const char *result_tables =
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\\_%' ESCAPE '\\' ORDER BY name";
        if (mark == kGeneratedMark && sqlite3_prepare_v2(db, result_tables, -1, &q, nullptr) == SQLITE_OK)
            while (sqlite3_step(q) == SQLITE_ROW)
                results.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
        for (const std::string &table : results) {
            std::string sql = "SELECT 1 FROM \"";
            for (char c : table) sql += c == '"' ? std::string("\"\"") : std::string(1, c);
            sql += "\" LIMIT 1";
            q = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
                planned.push_back(table);
            sqlite3_finalize(q);
        }
    }
    sqlite3_close(db);
    if (mark != kGeneratedMark)
        return path + " exists and is not a library zandrel-genlib wrote; remove it yourself or choose another path";
    ours = true;
    if (!planned.empty()) {
        std::string tables;
        for (const std::string &t : planned) tables += (tables.empty() ? "" : ", ") + t;
        return path + " holds a plan or a run's messages (rows in " + tables +
               "); --replace replaces it anyway, or choose another path";
    }
    uint32_t digest = 0;
    if (!file_digest(path, digest)) return "cannot read " + path;
    if (digest != stored)
        return path + " was changed since zandrel-genlib wrote it (or an older zandrel-genlib wrote it); "
                      "--replace replaces it anyway, or choose another path";
    return "";
}

// --out names a regular file or a path not yet there; anything else stops
// the tool. Only its status is read: opening a FIFO would wait for a
// writer, and a device must never become a library.
void check_out(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        fail("cannot use --out " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode))
        fail("--out " + path + " is not a regular file (" + kind_of(st.st_mode) + "); name a library file");
}

// The schema's text. It must be a regular file, judged before it is opened:
// a FIFO would hold the tool until something wrote into it, and a folder
// reads as an empty schema, whose first insert then fails for want of its
// table.
std::string read_schema(const std::string &path)
{
    const std::string hint = "; name a schema file, or leave --schema out for the one the tool carries";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) fail("cannot read the schema " + path + ": " + std::strerror(errno) + hint);
    if (!S_ISREG(st.st_mode))
        fail("the schema " + path + " is " + kind_of(st.st_mode) + ", not a schema file" + hint);
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) fail("cannot read the schema " + path + ": " + std::strerror(errno) + hint);
    std::string text;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    int read_errno = std::ferror(in) ? (errno ? errno : EIO) : 0;
    std::fclose(in);
    if (read_errno) fail("cannot read the schema " + path + ": " + std::strerror(read_errno));
    return text;
}

// Whether the library at --out may be replaced: checked before anything is
// written and again just before the rename, so that a run that planned the
// library meanwhile keeps its plan. A journal or write-ahead log beside the
// library belongs to a run that is using it or stopped half-way; the new
// library renamed under it would be read with that run's pages, so it is
// refused even with --replace.
void check_replace(const Args &a)
{
    check_out(a.out);
    for (const char *side : {"-journal", "-wal"}) {
        struct stat st {};
        if (stat((a.out + side).c_str(), &st) == 0)
            fail(a.out + side + " exists: a run is using " + a.out +
                 " or stopped half-way; let it end, or open the library once with sqlite3, then try again");
    }
    bool ours = false;
    std::string why = why_not_replace(a.out, ours);
    if (!why.empty() && !(ours && a.replace)) fail(why);
}

// A new file beside --out, with the mode a newly made library gets.
std::string make_temp(const std::string &out)
{
    std::string dir = ".", base = out;
    size_t slash = out.find_last_of('/');
    if (slash != std::string::npos) {
        dir = slash == 0 ? "/" : out.substr(0, slash);
        base = out.substr(slash + 1);
    }
    std::string name = (dir == "/" ? "" : dir) + "/." + base + ".genlib-XXXXXX";
    if (name.size() >= sizeof g_temp) fail("--out " + out + " is too long a path");
    // The signals that remove the file wait until its name is known.
    sigset_t ending, was;
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
    sigprocmask(SIG_BLOCK, &ending, &was);
    std::memcpy(g_temp, name.c_str(), name.size() + 1);
    g_temp_fd = mkostemp(g_temp, O_CLOEXEC);
    if (g_temp_fd >= 0) g_temp_made = 1;
    int made_errno = errno;
    sigprocmask(SIG_SETMASK, &was, nullptr);
    if (g_temp_fd < 0) fail("cannot create a file beside " + out + ": " + std::strerror(made_errno));
    mode_t mask = umask(0);
    umask(mask);
    fchmod(g_temp_fd, 0666 & ~mask);
    return g_temp;
}

// Stores the finished library's digest in it, makes it durable and renames
// it over --out.
void finish(const Args &a, const std::string &temp)
{
    uint32_t digest = 0;
    if (!file_digest_of(g_temp_fd, digest)) fail("cannot read back " + temp);
    {
        Db db(temp);
        db.exec("PRAGMA journal_mode = OFF; PRAGMA user_version = " + std::to_string(static_cast<int32_t>(digest)) +
                ";");
        db.close();
    }
    uint32_t check = 0;
    if (!file_digest_of(g_temp_fd, check) || check != digest)
        fail("the digest of " + temp + " changed as it was stored");
    if (fsync(g_temp_fd) != 0) fail("cannot write " + temp + " to disk: " + std::strerror(errno));
    check_replace(a);
    // Only the library made goes to --out, never what was put at its name.
    if (!temp_is_ours()) fail(temp + " is no longer the file zandrel-genlib made; --out is as it was");
    if (std::rename(temp.c_str(), a.out.c_str()) != 0)
        fail("cannot rename " + temp + " to " + a.out + ": " + std::strerror(errno));
    g_temp_made = 0;
    std::string dir = a.out.find('/') == std::string::npos ? "." : a.out.substr(0, a.out.find_last_of('/'));
    int dfd = open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

std::string id(const char *prefix, int n)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%05d", prefix, n);
    return buffer;
}

// Writes the whole library into db: the schema, then every table's rows in
// one transaction.
void write_library(Db &db, const Args &a, const std::string &schema)
{
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA application_id = " +
            std::to_string(kGeneratedMark) + ";");
    db.exec_schema(schema, a.schema.empty() ? kBuiltSchemaName : a.schema);
    db.exec("BEGIN");

    {
        Insert gs(db, "GLOBAL_SETTING", {"SPEC_NM", "SPEC_VALUE"});
        const char *settings[][2] = {
            {"GEO_PROD_LOW_DATA_LVL_SIZE", "1"}, {"SIZE_TRANSLATION_PROD_LVL", "2"}, {"ALLOCATION_PROD_LVL", "3"},
            {"SRC_SIZE_CD_ATTR", "SIZE_CD"},     {"VENDOR_ATTR", "VENDOR"},          {"ENFORCE_TOTAL_QTY_METHOD", "0"},
            {"MISMATCH_RATE_DEFAULT", "1"},      {"ALLOW_MULTI_STYLE_PACK_REC", "0"}, {"MAX_TIME_OPTIMIZE", "60"},
            {"HANDLING_COST_FACTOR", "1"},       {"MISMATCH_PENALTY_FACTOR", "1"},  {"OVER_PENALTY_FACTOR", "1"},
            {"UNDER_PENALTY_FACTOR", "1.5"},
        };
        for (auto &s : settings) gs.text(s[0]).text(s[1]).row();
        db.exec("INSERT INTO DATA_LVL VALUES (1, 4, 3);"
                "INSERT INTO ATTRIBUTE_KEYS VALUES (1, 'SIZE_CD', 'N'), (2, 'VENDOR', 'C');"
                "INSERT INTO STORE_CATEGORY VALUES (1, 'CORE');");
        Insert rq(db, "REQUEST", {"REQUEST_ID", "REQUEST_TYPE", "SCENARIO_CD", "OPT_ALGORITHM_CD",
                                  "MISMATCH_PENALTY_FACTOR", "HANDLING_COST_FACTOR", "OVER_PENALTY_FACTOR",
                                  "UNDER_PENALTY_FACTOR", "OPT_GEO_RESULT_CD", "USE_ADAPTER_FLG",
                                  "USE_PROFILE_ATTR_FLG", "ALLOW_NEAR_MATCH_FLG", "USE_GROSS_NEEDS_FLG",
                                  "USE_STD_SIZE_CD_FLG", "ADJUST_ORDER_QTY_MIN_FLG", "ADJUST_ORDER_QTY_MAX_FLG"});
        rq.num(1).text(a.type).num(0).num(0).num(1).num(1).num(1).num(1.5).num(0).num(0).num(0).num(0).num(1)
            .num(0).num(0).num(1).row();
    }

    // Products: sks 1 (company), 10 (department), 1000 + style, 100000 + style * 100 + size.
    Insert product(db, "T_PRODUCT_DM", {"PROD_HIER_SK", "PROD_ID", "PROD_LVL"});
    Insert passoc(db, "T_PROD_HIER_ASSOC_DM", {"PROD_HIER_SK", "PARENT_PROD_HIER_SK", "PROD_LVL", "PARENT_PROD_LVL"});
    Insert attr(db, "PRODUCT_ATTRIBUTES", {"PROD_HIER_SK", "PROD_ATTR_SK", "PROD_ATTR_VALUE", "IS_STD_SIZE"});
    product.num(1).text("COMPANY").num(1).row();
    product.num(10).text("DEPARTMENT").num(2).row();
    passoc.num(10).num(1).num(2).num(1).row();
    for (int s = 0; s < a.styles; ++s) {
        int style_sk = 1000 + s;
        product.num(style_sk).text(id("STYLE", s)).num(3).row();
        passoc.num(style_sk).num(10).num(3).num(2).row();
        passoc.num(style_sk).num(1).num(3).num(1).row();
        // A style is its own child, so that rows given at the style level reach it.
        passoc.num(style_sk).num(style_sk).num(3).num(3).row();
        for (int z = 0; z < a.sizes; ++z) {
            int sku_sk = 100000 + s * 100 + z;
            product.num(sku_sk).text(id("STYLE", s) + "_SZ" + std::to_string(z + 1)).num(4).row();
            passoc.num(sku_sk).num(style_sk).num(4).num(3).row();
            passoc.num(sku_sk).num(10).num(4).num(2).row();
            passoc.num(sku_sk).num(1).num(4).num(1).row();
            attr.num(sku_sk).num(1).text(std::to_string(z + 1)).num(1).row();
            attr.num(sku_sk).num(2).text("VENDOR_A").num(0).row();
        }
    }
    {
        Insert tr(db, "T_SIZE_TRANSLATION", {"PROD_HIER_SK", "SRC_SIZE_CD", "STD_SIZE_CD"});
        for (int z = 1; z <= a.sizes; ++z) tr.num(10).num(z).num(z).row();
    }

    // Geography: 1 chain, 2 and 3 regions, 50.. DCs (facility type 2), 10000.. stores.
    Insert geo(db, "T_GEOGRAPHY_DM", {"GEO_HIER_SK", "GEO_ID", "GEO_LVL", "FACILITY_TYPE"});
    Insert gassoc(db, "T_GEO_HIER_ASSOC_DM", {"GEO_HIER_SK", "PARENT_GEO_HIER_SK", "GEO_LVL", "PARENT_GEO_LVL"});
    geo.num(1).text("CHAIN").num(1).num(0).row();
    geo.num(2).text("REGION_A").num(2).num(0).row();
    geo.num(3).text("REGION_B").num(2).num(0).row();
    gassoc.num(2).num(1).num(2).num(1).row();
    gassoc.num(3).num(1).num(2).num(1).row();
    for (int d = 0; d < a.dcs; ++d) geo.num(50 + d).text(id("DC", d)).num(2).num(2).row();
    for (int t = 0; t < a.stores; ++t) {
        int sk = 10000 + t;
        geo.num(sk).text(id("STORE", t)).num(3).num(1).row();
        gassoc.num(sk).num(2 + t % 2).num(3).num(2).row();
        gassoc.num(sk).num(1).num(3).num(1).row();
        gassoc.num(sk).num(sk).num(3).num(3).row();
    }

    Insert delivery(db, "REQ_DELIVERY", {"DELIVERY_ID", "DELIVERY_DT", "PREPACK_ELIGIBILITY_CHECK_FLG"});
    for (int d = 1; d <= a.deliveries; ++d) delivery.num(d).num(24503 + 28 * (d - 1)).num(1).row();

    // Needs: a size curve per style, scaled per store and delivery.
    Insert pg(db, "REQ_PROD_GEO", {"DELIVERY_ID", "PROD_HIER_SK", "GEO_HIER_SK", "STORE_SUMMARY_NEED_QTY",
                                   "STORE_ORDER_MIN", "STORE_ORDER_MAX"});
    Insert ssn(db, "REQ_STORE_SIZE_NEED",
               {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SRC_SIZE_CD", "SKU_PROD_ID", "SIZE_NEED_QTY"});
    Insert dcs(db, "REQ_DC_STORE", {"DELIVERY_ID", "GEO_ID", "DC_GEO_ID"});
    std::vector<double> curve(a.sizes);
    double total_weight = 0;
    for (int z = 0; z < a.sizes; ++z) {
        double x = (z - (a.sizes - 1) / 2.0) / (a.sizes / 3.0 + 0.5);
        curve[z] = std::exp(-x * x);
        total_weight += curve[z];
    }
    for (int d = 1; d <= a.deliveries; ++d) {
        for (int t = 0; t < a.stores; ++t) {
            dcs.num(d).text(id("STORE", t)).text(id("DC", t % a.dcs)).row();
            for (int s = 0; s < a.styles; ++s) {
                double scale = 1.0 + 0.25 * ((t * 7 + s * 3 + d) % 5);
                double total = std::round(24 * scale);
                pg.num(d).num(1000 + s).num(10000 + t).num(total).num(6).num(240).row();
                for (int z = 0; z < a.sizes; ++z) {
                    double need = std::round(total * curve[z] / total_weight * 10) / 10;
                    ssn.num(d).text(id("STYLE", s)).text(id("STORE", t)).num(z + 1)
                        .text(id("STYLE", s) + "_SZ" + std::to_string(z + 1)).num(need).row();
                }
            }
        }
    }

    // Packs: per style one prepack following the curve and one bulk pack per SKU.
    Insert pack(db, "REQ_PACK", {"PACK_ID", "PROD_ID", "NUM_OF_UNITS"});
    Insert hier(db, "REQ_PACK_HIER", {"PACK_ID", "NUM_OF_INNERS", "PACK_TYPE"});
    Insert cost(db, "REQ_PACK_GEO_COST", {"DELIVERY_ID", "PACK_ID", "GEO_HIER_SK", "INNER_PACK_HANDLE_COST",
                                          "OUTER_PACK_HANDLE_COST", "OPENING_COST"});
    for (int s = 0; s < a.styles; ++s) {
        std::string pp = "PP_" + id("STYLE", s);
        for (int z = 0; z < a.sizes; ++z) {
            std::string sku = id("STYLE", s) + "_SZ" + std::to_string(z + 1);
            int units = std::max(1, static_cast<int>(std::lround(curve[z] / total_weight * 12)));
            pack.text(pp).text(sku).num(units).row();
            std::string bk = "BK_" + sku;
            pack.text(bk).text(sku).num(1).row();
            hier.text(bk).num(6).num(2).row();
            for (int d = 1; d <= a.deliveries; ++d) cost.num(d).text(bk).num(1).num(0.35).num(0.6).num(25).row();
        }
        hier.text(pp).num(4).num(1).row();
        for (int d = 1; d <= a.deliveries; ++d) cost.num(d).text(pp).num(1).num(0.35).num(0.6).num(25).row();
    }

    // Size profiles: one for the department, with a cluster per region and
    // the average cluster, over the sizes of the size curve (the west leans
    // to the larger sizes); lookup weights and apply settings set at the top.
    // The sizes each store asks for are written for the lookup types only.
    {
        const std::string t = a.type;
        bool lookup = t == "PSS" || t == "PLK" || t == "LKD" || t == "LDO" || t == "LDRO" || t == "LDR";
        db.exec("INSERT INTO PROFILE VALUES (1, 10, 'DEPARTMENT', 24411, 24714, 24395, -1);"
                "INSERT INTO PROFILE_SCORE_SETTING VALUES (10, 1, 10, 10, 10, 1, 1, -9999);"
                "INSERT INTO PROFILE_APPLY_SETTING VALUES (10, 0, 0, 0, 0, 1, 7);");
        Insert member(db, "PROFILE_CLUSTER", {"PROFILE_ID", "CLUSTER_ID", "GEO_HIER_SK", "CLASSIFIED_FLG"});
        Insert share(db, "PROFILE_CLUSTER_CONTRIB", {"PROFILE_ID", "CLUSTER_ID", "STD_SIZE_CD", "CONTRIB_PCT"});
        for (int t2 = 0; t2 < a.stores; ++t2) member.num(1).num(1 + t2 % 2).num(10000 + t2).num(0).row();
        for (int c = 0; c < 3; ++c) {
            double tilt = c == 2 ? 0.04 : c == 1 ? -0.04 : 0.0;
            std::vector<double> w(a.sizes);
            double sum = 0;
            for (int z = 0; z < a.sizes; ++z) {
                w[z] = curve[z] * (1.0 + tilt * (z - (a.sizes - 1) / 2.0));
                sum += w[z];
            }
            for (int z = 0; z < a.sizes; ++z) share.num(1).num(c).num(z + 1).num(w[z] / sum).row();
        }
        if (lookup) {
            Insert ps(db, "REQ_PROD_SIZE", {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SRC_SIZE_CD"});
            for (int d = 1; d <= a.deliveries; ++d)
                for (int t2 = 0; t2 < a.stores; ++t2)
                    for (int s = 0; s < a.styles; ++s)
                        for (int z = 0; z < a.sizes; ++z)
                            ps.num(d).text(id("STYLE", s)).text(id("STORE", t2)).num(z + 1).row();
        }
    }

    // Pack recommendation: one style group (the department) per delivery.
    {
        const std::string t = a.type;
        if (t == "REC" || t == "RECO" || t == "LDR" || t == "LDRO") {
            Insert setting(db, "REQ_PACKREC_SETTING",
                           {"DELIVERY_ID", "PROD_ID", "NUM_PACK_REC_MAX", "OPEN_COST_PER_INNER",
                            "OUTER_HANDLE_DSCT_RATE", "SIZE_OF_OUTER_MAX", "BREAK_PACKS",
                            "ALLOW_MULTI_STYLE_PACK_REC", "ALLOW_PRIOR_DELIVERY_PACKS", "USE_SHARED_PACK_CONFIGS",
                            "REC_PACK_ORDER_MIN", "SUBSETTING_ATTR_NM", "NUM_VENDOR_PACK_MAX",
                            "NUM_TOTAL_PACK_MAX", "ALLOW_ADDITIONAL_CONFIGS"});
            Insert inner(db, "REQ_PACKREC_INNER", {"DELIVERY_ID", "PROD_ID", "SIZE_OF_INNER"});
            Insert icost(db, "REQ_PACKREC_GEO_COST",
                         {"DELIVERY_ID", "PROD_ID", "GEO_ID", "SIZE_OF_INNER", "INNER_HANDLE_COST"});
            for (int d = 1; d <= a.deliveries; ++d) {
                setting.num(d).text("DEPARTMENT").num(3).num(1.0).num(0.1).num(48).num(1).num(0).num(0).num(0)
                    .num(12).text("").num(-1).num(-1).num(0).row();
                for (int units : {6, 12}) {
                    inner.num(d).text("DEPARTMENT").num(units).row();
                    icost.num(d).text("DEPARTMENT").text("CHAIN").num(units).num(units == 6 ? 0.30 : 0.40).row();
                }
            }
        }
    }

    // Over and under penalties for every product and store, set once at the top.
    db.exec("INSERT INTO ZANDREL_PROD_GEO_SETTING (PROD_HIER_SK, GEO_HIER_SK, OVER_PENALTY, UNDER_PENALTY)"
            " VALUES (1, 1, 1.0, 1.5);");
    db.exec("COMMIT");
}

}  // namespace

int main(int argc, char **argv)
{
    Args a = parse(argc, argv);
    check_out(a.out);
    const std::string schema =
        a.schema.empty() ? std::string(reinterpret_cast<const char *>(kBuiltSchema), sizeof kBuiltSchema - 1)
                         : read_schema(a.schema);
    check_replace(a);
    // A signal the caller ignores (nohup's HUP, INT in a background job) stays ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction was {};
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) std::signal(sig, on_signal);
    }
    const std::string temp = make_temp(a.out);
    {
        Db db(temp);
        write_library(db, a, schema);
    }
    finish(a, temp);
    std::cout << "wrote " << shown(a.out) << ": " << a.stores << " stores, " << a.styles << " styles of " << a.sizes
              << " sizes, " << a.deliveries << " deliveries, "
              << static_cast<long long>(a.stores) * a.styles * a.sizes * a.deliveries << " size needs\n";
    return 0;
}
