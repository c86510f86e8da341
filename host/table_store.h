// The table store: a library is one SQLite database file, a table a SQL
// table, a missing value NULL. Table and column names are matched without
// regard to case against the database's own catalogue and always quoted as
// identifiers; values are bound as parameters. Nothing from a statement,
// table or command line is spliced into SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_api.h"

struct sqlite3;

namespace zdl::host {

class Library;

// Maps library names (1 to 8 of letters, digits, underscore; compared
// without regard to case) to database files.
class TableStore {
public:
    TableStore();
    ~TableStore();

    // False when the name is not a valid library name.
    bool map_library(const std::string &name, const std::string &path);

    // The services of the kernel record (see host_api.h).
    int open(const char lib[8], const char *name, int64_t name_length, int mode, zdl_table **table);
    int find(zdl_table *table, const char *column, int64_t length, int32_t *position);
    int select(zdl_table *table);
    int read(zdl_table *table);
    int get_number(zdl_table *table, int32_t position, double *value);
    int get_text(zdl_table *table, int32_t position, int64_t n, char *buffer, int64_t *whole = nullptr);
    int put_number(zdl_table *table, int32_t position, double value);
    int put_text(zdl_table *table, int32_t position, const char *text, int64_t length);
    int delete_row(zdl_table *table);
    int write_row(zdl_table *table);
    int close(zdl_table *table);
    // One transaction over the output tables of a library opened until
    // end_group: each table's writes stand or fall with the whole group.
    int begin_group(const char lib[8]);
    int end_group(const char lib[8], bool commit);
    // The table's last error; for a null table, the store's last error (of an
    // open or a close, when there is no table left to ask).
    const char *error(zdl_table *table);

    // Closes every database connection.
    void close_all();

    // A wait for another process's lock (up to a few seconds) ends early,
    // failing the statement that waits, once `ends` says so.
    void set_wait_ends(std::function<bool()> ends) { wait_ends_ = std::move(ends); }

private:
    // The connected library named by an open's 8-byte field, or null with
    // last_error_ set.
    Library *connect_library(const char lib[8]);

    // Declared before the libraries, whose connections call it.
    std::function<bool()> wait_ends_;
    std::map<std::string, std::string> paths_;  // upper-cased name -> file
    std::map<std::string, std::unique_ptr<Library>> open_;
    std::vector<std::unique_ptr<Library>> retired_;  // remapped while tables were open
    std::string last_error_;
};

}  // namespace zdl::host
