// The table store over SQLite.
//
// One connection per library, opened on first use and kept until
// close_all(). An open table resolves its name and its columns against the
// database's own catalogue, so every identifier that reaches SQL is a name
// the database already holds, and it is still quoted. Values only ever
// travel as bound parameters.
//
// A table opened for output owns the connection's write transaction from
// open to close: the module empties a result table and appends its rows in
// one transaction, and any failed write turns the close into a rollback, so
// a result table holds either the old rows or all of the new ones.
//
// A group (begin_group to end_group) widens that to several tables: the
// group holds the transaction, each output table a savepoint inside it, and
// only the group's end commits. Tables written as one result then hold
// either all of their new rows or all of their old ones, whatever stops the
// writing between them.
#include "table_store.h"

#include "lock_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace zdl::host {
namespace {

struct DbClose {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

bool is_name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// SQLite folds identifiers over ASCII only; so do we.
bool same_name(const std::string &a, const char *b, size_t b_len)
{
    if (a.size() != b_len) return false;
    for (size_t i = 0; i < b_len; ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool valid_library_name(const std::string &name)
{
    return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), is_name_char);
}

std::string upper_name(std::string name)
{
    for (char &c : name) c = upper(c);
    return name;
}

std::string quote_identifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// A text cell counts as a number only when it is one plainly: optional
// blanks, a sign, digits with at most one point, an optional exponent.
// Words such as "inf" or "nan" and hex forms are not numbers here.
bool parse_plain_number(const char *text, size_t length, double *value)
{
    size_t begin = 0, end = length;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (begin == end) return false;
    // from_chars takes a minus sign but no plus sign.
    const size_t number_start = text[begin] == '+' ? begin + 1 : begin;
    size_t i = begin;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    if (i != end) return false;
    double parsed = 0;
    auto [ptr, ec] = std::from_chars(text + number_start, text + end, parsed);
    if (ec != std::errc() || ptr != text + end) return false;
    *value = parsed;
    return true;
}

// Blanks and tabs only, as parse_plain_number trims them.
bool all_blank(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
}

// Whole numbers are bound as integers so that a column without a numeric
// affinity stores "3", not "3.0"; REAL columns convert them back.
void bind_number(sqlite3_stmt *stmt, int index, double value)
{
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (value >= -kExact && value <= kExact && value == std::trunc(value))
        sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value));
    else
        sqlite3_bind_double(stmt, index, value);
}

}  // namespace

// One database file: its connection and the tables open on it. Tables are
// declared after the connection so they are destroyed (their statements
// finalized, an open write rolled back) before the connection closes.
class Library {
public:
    explicit Library(std::string path) : path_(std::move(path)) {}

    const std::string &path() const { return path_; }
    sqlite3 *db() const { return db_.get(); }

    // Opens the connection on first use. Never creates the file. A wait
    // for another process's lock ends early once `wait_ends` says so.
    bool connect(std::string &error, const std::function<bool()> *wait_ends);

    zdl_table *adopt(std::unique_ptr<zdl_table> table);
    void release(zdl_table *table);
    bool has_tables() const { return !tables_.empty(); }

private:
    std::string path_;
    // Declared before the connection, whose busy handler it is.
    LockWait lock_wait_;
    Db db_;

public:
    // The table holding the write transaction. Declared before the tables,
    // whose destructors look at it.
    zdl_table *writer = nullptr;
    // A group write holds the transaction (see begin_group); group_failed
    // marks one whose table lost its writes, which the group may not commit.
    bool group = false;
    bool group_failed = false;

private:
    std::vector<std::unique_ptr<zdl_table>> tables_;
};

// A value put into the row being written.
struct PendingValue {
    enum Kind { null, number, text } kind = null;
    double number_value = 0;
    std::string text_value;  // keeps its capacity from row to row
};

}  // namespace zdl::host

struct zdl_table {
    ~zdl_table();

    zdl::host::Library *library = nullptr;
    sqlite3 *db = nullptr;
    bool output = false;
    std::string quoted_name;            // the catalogue's spelling, quoted
    const char *rowid_name = "rowid";   // a rowid alias no column shadows
    std::vector<std::string> columns;   // catalogue names, by position
    std::vector<int32_t> found;         // positions found, in order, once each
    std::vector<int32_t> transfer;      // the selected positions
    std::vector<int32_t> slot;          // position -> index in transfer, or -1

    zdl::host::Stmt read_stmt;
    zdl::host::Stmt insert_stmt;
    zdl::host::Stmt delete_stmt;

    enum class ReadState { not_started, row, end, error } state = ReadState::not_started;
    std::vector<zdl::host::PendingValue> pending;  // one per selected column
    bool write_failed = false;          // some write failed: close rolls back
    std::string error;

    bool fail(const std::string &what)
    {
        error = what;
        return false;
    }
    bool fail_sqlite(const char *what)
    {
        error = std::string(what) + ": " + sqlite3_errmsg(db);
        return false;
    }
    bool current_slot(int32_t position, int *index) const
    {
        if (position < 0 || static_cast<size_t>(position) >= slot.size() || slot[position] < 0)
            return false;
        *index = slot[position];
        return true;
    }
    bool prepare(const std::string &sql, zdl::host::Stmt &stmt)
    {
        sqlite3_stmt *raw = nullptr;
        int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1,
                                    SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        stmt.reset(raw);
        return rc == SQLITE_OK || fail_sqlite("prepare");
    }
    void rollback()
    {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Inside a group: undoes this table's writes only.
    void rollback_savepoint()
    {
        if (sqlite3_get_autocommit(db)) return;
        sqlite3_exec(db, "ROLLBACK TO zdl_table", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE zdl_table", nullptr, nullptr, nullptr);
    }
};

zdl_table::~zdl_table()
{
    read_stmt.reset();
    insert_stmt.reset();
    delete_stmt.reset();
    // A table still open for output when the store shuts down never wrote
    // successfully as far as anyone was told: drop its changes.
    if (output && library && library->writer == this) {
        rollback();
        library->writer = nullptr;
    }
}

namespace zdl::host {

bool Library::connect(std::string &error, const std::function<bool()> *wait_ends)
{
    if (db_) return true;
    if (path_.empty()) {
        error = "the library has no database file";
        return false;
    }
    sqlite3 *raw = nullptr;
    // A connection is only ever used by the thread that runs the statement,
    // so it needs no mutex of its own: in the serialized mode every column
    // fetch of a million-row import took and released one.
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        error = std::string("cannot open ") + path_ + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return false;
    }
    lock_wait_.set_ends(wait_ends);
    sqlite3_busy_handler(db.get(), LockWait::handler, &lock_wait_);
    db_ = std::move(db);
    return true;
}

zdl_table *Library::adopt(std::unique_ptr<zdl_table> table)
{
    tables_.push_back(std::move(table));
    return tables_.back().get();
}

void Library::release(zdl_table *table)
{
    auto it = std::find_if(tables_.begin(), tables_.end(),
                           [table](const std::unique_ptr<zdl_table> &t) { return t.get() == table; });
    if (it != tables_.end()) tables_.erase(it);
}

TableStore::TableStore() = default;

TableStore::~TableStore() { close_all(); }

bool TableStore::map_library(const std::string &name, const std::string &path)
{
    if (!valid_library_name(name)) return false;
    std::string key = upper_name(name);
    paths_[key] = path;
    auto it = open_.find(key);
    if (it != open_.end() && it->second->path() != path) {
        // The old connection goes; tables still open on it keep it alive
        // until they close or the store shuts down.
        if (it->second->has_tables()) retired_.push_back(std::move(it->second));
        open_.erase(it);
    }
    return true;
}

Library *TableStore::connect_library(const char lib[8])
{
    if (!lib) return nullptr;
    // Eight bytes, blank padded; a terminator may come earlier or not at all.
    size_t length = 0;
    while (length < 8 && lib[length] != '\0') ++length;
    while (length > 0 && lib[length - 1] == ' ') --length;
    std::string name(lib, length);
    if (!valid_library_name(name)) {
        last_error_ = "invalid library name '" + name + "'";
        return nullptr;
    }
    std::string key = upper_name(name);
    auto path = paths_.find(key);
    if (path == paths_.end()) {
        last_error_ = "library " + key + " is not assigned";
        return nullptr;
    }
    auto &slot = open_[key];
    if (!slot) slot = std::make_unique<Library>(path->second);
    if (!slot->connect(last_error_, &wait_ends_)) {
        open_.erase(key);
        return nullptr;
    }
    return slot.get();
}

int TableStore::open(const char lib[8], const char *name, int64_t name_length, int mode,
                     zdl_table **table)
{
    if (!table) return 1;
    *table = nullptr;
    if (mode != ZDL_OPEN_INPUT && mode != ZDL_OPEN_OUTPUT) {
        last_error_ = "unknown open mode";
        return 1;
    }
    if (!name || name_length <= 0 || name_length > std::numeric_limits<int>::max()) {
        last_error_ = "no table name";
        return 1;
    }
    Library *library = connect_library(lib);
    if (!library) return 1;
    sqlite3 *db = library->db();

    auto handle = std::make_unique<zdl_table>();
    handle->db = db;
    handle->output = mode == ZDL_OPEN_OUTPUT;
    const std::string requested(name, static_cast<size_t>(name_length));

    // The catalogue decides the table's spelling; the requested name is only
    // ever compared with it, as a bound value.
    std::string table_name;
    {
        Stmt stmt;
        if (!handle->prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                             stmt)) {
            last_error_ = handle->error;
            return 1;
        }
        sqlite3_bind_text(stmt.get(), 1, requested.data(), static_cast<int>(requested.size()), SQLITE_STATIC);
        int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            table_name.assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)),
                              static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 0)));
        } else if (rc == SQLITE_DONE) {
            // A view of that name reads like a table to a user; say why it is refused.
            Stmt view;
            bool is_view = false;
            if (handle->prepare("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE", view)) {
                sqlite3_bind_text(view.get(), 1, requested.data(), static_cast<int>(requested.size()), SQLITE_STATIC);
                is_view = sqlite3_step(view.get()) == SQLITE_ROW;
            }
            last_error_ = is_view ? requested + " is a view, not a table" : "table " + requested + " does not exist";
            return 1;
        } else {
            last_error_ = std::string("reading the catalogue: ") + sqlite3_errmsg(db);
            return 1;
        }
    }
    handle->quoted_name = quote_identifier(table_name);
    {
        Stmt stmt;
        if (!handle->prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid", stmt)) {
            last_error_ = handle->error;
            return 1;
        }
        sqlite3_bind_text(stmt.get(), 1, table_name.data(), static_cast<int>(table_name.size()), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            handle->columns.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 0)));
        if (rc != SQLITE_DONE) {
            last_error_ = std::string("reading the columns of ") + table_name + ": " + sqlite3_errmsg(db);
            return 1;
        }
    }
    handle->slot.assign(handle->columns.size(), -1);

    // Rows are walked and deleted by rowid; a column may shadow one of its
    // names, never all three. A table without rowid cannot be walked so.
    handle->rowid_name = nullptr;
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        bool shadowed = std::any_of(handle->columns.begin(), handle->columns.end(),
                                    [alias](const std::string &c) { return same_name(c, alias, std::strlen(alias)); });
        if (!shadowed) {
            handle->rowid_name = alias;
            break;
        }
    }
    if (handle->rowid_name) {
        Stmt probe;
        if (!handle->prepare(std::string("SELECT ") + handle->rowid_name + " FROM " + handle->quoted_name, probe))
            handle->rowid_name = nullptr;
    }
    if (!handle->rowid_name) {
        last_error_ = "table " + table_name + " has no rowid";
        return 1;
    }

    if (handle->output) {
        if (library->writer) {
            last_error_ = "another table of this library is open for output";
            return 1;
        }
        if (library->group) {
            if (sqlite3_exec(db, "SAVEPOINT zdl_table", nullptr, nullptr, nullptr) != SQLITE_OK) {
                last_error_ = std::string("cannot begin a write of ") + table_name + ": " + sqlite3_errmsg(db);
                return 1;
            }
        } else if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            last_error_ = std::string("cannot begin a write of ") + table_name + ": " + sqlite3_errmsg(db);
            return 1;
        }
    }
    handle->library = library;
    if (handle->output) library->writer = handle.get();
    *table = library->adopt(std::move(handle));
    return 0;
}

int TableStore::find(zdl_table *table, const char *column, int64_t length, int32_t *position)
{
    if (!table || !column || length <= 0 || !position) return 1;
    const size_t n = static_cast<size_t>(length);
    for (size_t i = 0; i < table->columns.size(); ++i) {
        if (same_name(table->columns[i], column, n)) {
            const int32_t p = static_cast<int32_t>(i);
            if (std::find(table->found.begin(), table->found.end(), p) == table->found.end())
                table->found.push_back(p);
            *position = p;
            return 0;
        }
    }
    table->error = "no column " + std::string(column, n);
    return 1;
}

int TableStore::select(zdl_table *table)
{
    if (!table) return 1;
    table->transfer = table->found;
    std::fill(table->slot.begin(), table->slot.end(), -1);
    for (size_t i = 0; i < table->transfer.size(); ++i)
        table->slot[table->transfer[i]] = static_cast<int32_t>(i);
    table->pending.assign(table->transfer.size(), PendingValue{});

    // The statements name the transfer set; build them for the new one.
    table->read_stmt.reset();
    table->insert_stmt.reset();
    table->state = zdl_table::ReadState::not_started;

    std::string list;
    for (int32_t p : table->transfer) {
        if (!list.empty()) list += ", ";
        list += quote_identifier(table->columns[p]);
    }
    std::string read_sql = "SELECT " + list + (list.empty() ? "" : ", ") + table->rowid_name + " FROM " +
                           table->quoted_name + " ORDER BY " + table->rowid_name;
    if (!table->prepare(read_sql, table->read_stmt)) return 1;
    if (table->output) {
        std::string insert_sql = "INSERT INTO " + table->quoted_name;
        if (table->transfer.empty()) {
            insert_sql += " DEFAULT VALUES";
        } else {
            insert_sql += " (" + list + ") VALUES (";
            for (size_t i = 0; i < table->transfer.size(); ++i) insert_sql += i ? ", ?" : "?";
            insert_sql += ")";
        }
        if (!table->prepare(insert_sql, table->insert_stmt)) return 1;
    }
    return 0;
}

int TableStore::read(zdl_table *table)
{
    if (!table) return ZDL_READ_ERROR;
    using State = zdl_table::ReadState;
    switch (table->state) {
    case State::end: return ZDL_END;
    case State::error: return ZDL_READ_ERROR;
    default: break;
    }
    // Reading before any select transfers no column but still walks the rows.
    if (!table->read_stmt && select(table) != 0) {
        table->state = State::error;
        return ZDL_READ_ERROR;
    }
    int rc = sqlite3_step(table->read_stmt.get());
    if (rc == SQLITE_ROW) {
        table->state = State::row;
        return ZDL_ROW;
    }
    if (rc == SQLITE_DONE) {
        table->state = State::end;
        sqlite3_reset(table->read_stmt.get());
        return ZDL_END;
    }
    table->fail_sqlite("read");
    table->state = State::error;
    sqlite3_reset(table->read_stmt.get());
    return ZDL_READ_ERROR;
}

int TableStore::get_number(zdl_table *table, int32_t position, double *value)
{
    int index;
    if (!table || !value || table->state != zdl_table::ReadState::row || !table->current_slot(position, &index))
        return 1;
    sqlite3_stmt *stmt = table->read_stmt.get();
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: *value = sqlite3_column_double(stmt, index); break;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
        const size_t length = static_cast<size_t>(sqlite3_column_bytes(stmt, index));
        if (text && parse_plain_number(text, length, value)) break;
        *value = std::numeric_limits<double>::quiet_NaN();
        // A text of blanks is an empty cell; any other text is a value the
        // reader must hear about, not one it may take for a missing one.
        if (text && !all_blank(text, length)) return ZDL_CELL_NOT_A_NUMBER;
        break;
    }
    case SQLITE_BLOB:
        *value = std::numeric_limits<double>::quiet_NaN();
        return sqlite3_column_bytes(stmt, index) > 0 ? ZDL_CELL_NOT_A_NUMBER : 0;
    default: *value = std::numeric_limits<double>::quiet_NaN(); break;
    }
    return 0;
}

int TableStore::get_text(zdl_table *table, int32_t position, int64_t n, char *buffer, int64_t *whole)
{
    int index;
    if (!table || n < 0 || (n > 0 && !buffer) || table->state != zdl_table::ReadState::row ||
        !table->current_slot(position, &index))
        return 1;
    const size_t width = static_cast<size_t>(n);
    sqlite3_stmt *stmt = table->read_stmt.get();
    const char *source = nullptr;
    size_t length = 0;
    char number[32];
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER: {
        // Integers print exactly, also beyond the 15 digits a double shows.
        int k = std::snprintf(number, sizeof number, "%lld",
                              static_cast<long long>(sqlite3_column_int64(stmt, index)));
        source = number;
        length = k > 0 ? static_cast<size_t>(k) : 0;
        break;
    }
    case SQLITE_FLOAT: {
        int k = std::snprintf(number, sizeof number, "%.15g", sqlite3_column_double(stmt, index));
        source = number;
        length = k > 0 ? static_cast<size_t>(k) : 0;
        break;
    }
    case SQLITE_TEXT:
        source = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
        length = static_cast<size_t>(sqlite3_column_bytes(stmt, index));
        break;
    case SQLITE_BLOB:
        // The bytes as they are: asking SQLite for a blob's text converts the
        // value, and the cell would then read as text, even as a number, the
        // next time a reader or a message looks at it.
        source = static_cast<const char *>(sqlite3_column_blob(stmt, index));
        length = static_cast<size_t>(sqlite3_column_bytes(stmt, index));
        break;
    default: break;
    }
    const size_t copied = source ? std::min(length, width) : 0;
    if (copied) std::memcpy(buffer, source, copied);
    if (width > copied) std::memset(buffer + copied, ' ', width - copied);
    if (whole) {
        // What a reader of n bytes cannot see: whether more than blanks followed.
        while (source && length > 0 && source[length - 1] == ' ') --length;
        *whole = source ? static_cast<int64_t>(length) : 0;
    }
    return 0;
}

int TableStore::put_number(zdl_table *table, int32_t position, double value)
{
    int index;
    if (!table || !table->output || !table->current_slot(position, &index)) return 1;
    PendingValue &v = table->pending[index];
    if (std::isnan(value)) {
        v.kind = PendingValue::null;
    } else {
        v.kind = PendingValue::number;
        v.number_value = value;
    }
    return 0;
}

int TableStore::put_text(zdl_table *table, int32_t position, const char *text, int64_t length)
{
    int index;
    if (!table || !table->output || length < 0 || (length > 0 && !text) || !table->current_slot(position, &index))
        return 1;
    size_t n = static_cast<size_t>(length);
    while (n > 0 && text[n - 1] == ' ') --n;
    PendingValue &v = table->pending[index];
    v.kind = PendingValue::text;
    v.text_value.assign(text ? text : "", n);
    return 0;
}

int TableStore::delete_row(zdl_table *table)
{
    if (!table || !table->output || table->state != zdl_table::ReadState::row) return 1;
    // Deleting the row a rowid scan stands on is safe in SQLite; the scan
    // goes on with the next row.
    if (!table->delete_stmt &&
        !table->prepare("DELETE FROM " + table->quoted_name + " WHERE " + table->rowid_name + " = ?1",
                        table->delete_stmt)) {
        table->write_failed = true;
        return 1;
    }
    sqlite3_stmt *read = table->read_stmt.get();
    sqlite3_stmt *del = table->delete_stmt.get();
    sqlite3_bind_int64(del, 1, sqlite3_column_int64(read, static_cast<int>(table->transfer.size())));
    int rc = sqlite3_step(del);
    sqlite3_reset(del);
    if (rc != SQLITE_DONE) {
        table->fail_sqlite("delete");
        table->write_failed = true;
        return 1;
    }
    return sqlite3_changes(table->db) == 1 ? 0 : 1;
}

int TableStore::write_row(zdl_table *table)
{
    if (!table || !table->output) return 1;
    if (!table->insert_stmt && select(table) != 0) {
        table->write_failed = true;
        return 1;
    }
    sqlite3_stmt *stmt = table->insert_stmt.get();
    for (size_t i = 0; i < table->pending.size(); ++i) {
        const PendingValue &v = table->pending[i];
        const int at = static_cast<int>(i) + 1;
        switch (v.kind) {
        case PendingValue::number: bind_number(stmt, at, v.number_value); break;
        case PendingValue::text:
            sqlite3_bind_text(stmt, at, v.text_value.data(), static_cast<int>(v.text_value.size()), SQLITE_STATIC);
            break;
        default: sqlite3_bind_null(stmt, at); break;
        }
    }
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) table->fail_sqlite("write");
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (PendingValue &v : table->pending) {
        v.kind = PendingValue::null;
        v.text_value.clear();
    }
    if (rc != SQLITE_DONE) {
        table->write_failed = true;
        return 1;
    }
    return 0;
}

int TableStore::close(zdl_table *table)
{
    if (!table || !table->library) return 1;
    Library *library = table->library;
    int result = 0;
    if (table->output) {
        // Statements go first so that nothing still reads while we commit.
        table->read_stmt.reset();
        table->insert_stmt.reset();
        table->delete_stmt.reset();
        sqlite3 *db = table->db;
        if (library->group) {
            // The group commits; a table only keeps or drops its savepoint.
            if (table->write_failed) {
                last_error_ = table->error.empty() ? "a write of the table failed" : table->error;
                table->rollback_savepoint();
                result = 1;
            } else if (sqlite3_get_autocommit(db)) {
                last_error_ = "the write transaction was lost";
                result = 1;
            } else if (sqlite3_exec(db, "RELEASE zdl_table", nullptr, nullptr, nullptr) != SQLITE_OK) {
                last_error_ = std::string("release: ") + sqlite3_errmsg(db);
                table->rollback_savepoint();
                result = 1;
            }
            if (result) library->group_failed = true;
        } else if (table->write_failed) {
            last_error_ = table->error.empty() ? "a write of the table failed" : table->error;
            table->rollback();
            result = 1;
        } else if (sqlite3_get_autocommit(db)) {
            // SQLite ended the transaction itself after an error.
            last_error_ = "the write transaction was lost";
            result = 1;
        } else if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            last_error_ = std::string("commit: ") + sqlite3_errmsg(db);
            table->rollback();
            result = 1;
        }
        library->writer = nullptr;
    }
    library->release(table);
    // A library replaced while this table was open goes with its last table.
    auto retired = std::find_if(retired_.begin(), retired_.end(),
                                [library](const std::unique_ptr<Library> &l) { return l.get() == library; });
    if (retired != retired_.end() && !library->has_tables()) retired_.erase(retired);
    return result;
}

int TableStore::begin_group(const char lib[8])
{
    Library *library = connect_library(lib);
    if (!library) return 1;
    if (library->group || library->writer) {
        last_error_ = "a write of this library is already under way";
        return 1;
    }
    if (sqlite3_exec(library->db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        last_error_ = std::string("cannot begin a write: ") + sqlite3_errmsg(library->db());
        return 1;
    }
    library->group = true;
    library->group_failed = false;
    return 0;
}

int TableStore::end_group(const char lib[8], bool commit)
{
    Library *library = connect_library(lib);
    if (!library) return 1;
    if (!library->group) {
        last_error_ = "no group write of this library is under way";
        return 1;
    }
    sqlite3 *db = library->db();
    int result = 0;
    if (library->writer) {
        last_error_ = "a table of the group is still open for output";
        result = 1;
    } else if (commit && library->group_failed) {
        last_error_ = "a table of the group lost its writes";
        result = 1;
    } else if (commit && sqlite3_get_autocommit(db)) {
        last_error_ = "the write transaction was lost";
        result = 1;
    } else if (commit && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        last_error_ = std::string("commit: ") + sqlite3_errmsg(db);
        result = 1;
    }
    // Whatever did not commit goes as a whole.
    if ((result || !commit) && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    library->group = false;
    library->group_failed = false;
    return result;
}

const char *TableStore::error(zdl_table *table)
{
    return table ? table->error.c_str() : last_error_.c_str();
}

void TableStore::close_all()
{
    open_.clear();
    retired_.clear();
}

}  // namespace zdl::host
