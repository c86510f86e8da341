// The module's table descriptors and the library schema describe the same
// tables: every column a descriptor lists must be in db/tables.tsv, or a
// library made from db/schema.sql would end every run with 1020.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_loader_in.h"
#include "data_loader_out.h"

namespace {

using Columns = std::vector<std::string>;

std::map<std::string, Columns> schema_tables()
{
    std::ifstream in(std::string(ZDL_SOURCE_DIR) + "/db/tables.tsv");
    std::map<std::string, Columns> tables;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string table, column;
        std::getline(fields, table, '\t');
        std::getline(fields, column, '\t');
        if (!table.empty()) tables[table].push_back(column);
    }
    return tables;
}

typedef io_table_info *(*descriptor_fn)(io_table_info *);

// Every descriptor the module has; each new reader or writer adds its own.
const descriptor_fn descriptors[] = {
    init_imp_global_setting, init_imp_data_lvl,      init_imp_attributes,          init_imp_store_cats,
    init_imp_request,        init_imp_req_output_tables, init_imp_suppress_message, init_exp_res_message,
};

}  // namespace

TEST(TableDescriptors, MatchTheLibrarySchema)
{
    auto schema = schema_tables();
    ASSERT_GT(schema.size(), 60u) << "db/tables.tsv not found or empty";
    for (descriptor_fn init : descriptors) {
        io_table_info info{};
        init(&info);
        SCOPED_TRACE(info.table_name);
        ASSERT_TRUE(schema.count(info.table_name));
        const Columns &columns = schema[info.table_name];
        ASSERT_GE(info.column_count, 1);
        ASSERT_LE(info.column_count, IO_MAX_COLUMNS);
        // The schema lists the columns in the descriptor's order.
        ASSERT_EQ(static_cast<size_t>(info.column_count), columns.size());
        for (int i = 0; i < info.column_count; ++i) EXPECT_EQ(columns[i], info.column_names[i]);
        for (int i = info.column_count; i < IO_MAX_COLUMNS; ++i) EXPECT_EQ(info.column_names[i], nullptr);
        EXPECT_NE(info.row_function, nullptr);
    }
}
