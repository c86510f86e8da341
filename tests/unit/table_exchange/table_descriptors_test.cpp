// The module's table descriptors and the library schema describe the same
// tables: every column a descriptor lists must be in db/tables.tsv, or a
// library made from db/schema.sql would end every run with 1020.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_loader_in.h"
#include "data_loader_out.h"
#include "io_id_registry.h"
#include "module_runner.h"
#include "test_host.h"
#include "workflow_manager.h"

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
    init_imp_delivery,       init_imp_size_translation, init_imp_products,          init_imp_product_hierarchy,
    init_imp_geos,           init_imp_geography_hierarchy, init_imp_product_attr,   init_imp_requested_product_attr,
    init_imp_profile_relevant_attr, init_imp_store_cat, init_imp_prod_geo,          init_imp_req_prod_size,
    init_imp_store_size_need, init_imp_inventory,     init_imp_inventory_fact,      init_imp_future_receipts,
    init_imp_dc_store,       init_imp_pack,           init_imp_pack_hier,           init_imp_prod_dc_store,
    init_imp_pack_dm_create, init_imp_pack_dm,        init_imp_pack_prod_create,    init_imp_pack_prod,
    init_imp_pack_pack_group, init_imp_pack_group_setting, init_imp_sku_store_min,  init_imp_pack_type_constr,
    init_imp_pack_geo_constr, init_imp_order_qty_constr, init_imp_pack_geo_cost,    init_imp_prod_geo_mismatch,
    init_imp_zandrel_prod_geo_setting, init_imp_prod_geo_cost, init_imp_prod_geo_cost_rate,
    init_imp_zandrel_prod_geo_cost_rate,
    init_imp_profiles,       init_imp_profile_attrs,  init_imp_profile_cluster,     init_imp_profile_cluster_contrib,
    init_imp_prod_geo_profile, init_imp_req_profile_cluster_contrib, init_imp_profile_score,
    init_imp_profile_score_setting, init_imp_packrec_delivery_type, init_imp_packrec_setting,
    init_imp_packrec_inner, init_imp_packrec_geo_cost,
    init_exp_res_prod_geo_profile, init_exp_res_profile_cluster_contrib, init_exp_res_store_size_need,
    init_exp_res_pack_total, init_exp_res_pack_geo_qty, init_exp_res_prod_geo_size_qty,
    init_exp_res_opt_objective_value, init_exp_res_pack, init_exp_res_pack_hier, init_exp_res_pack_geo_constr,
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

// Every id column of every input table is read through the run's registry
// of its kind, so that an id kept alike with another one is caught in any
// table: a cut id in a row that gives every other column 1 is entered under
// its kind and no other, whatever the reader then makes of the row.
TEST(TableDescriptors, EveryIdColumnIsReadAsItsKind)
{
    const std::map<std::string, int> kinds = {{"PROD_ID", IO_ID_PRODUCT}, {"SKU_PROD_ID", IO_ID_PRODUCT},
                                              {"GEO_ID", IO_ID_PLACE},    {"DC_GEO_ID", IO_ID_PLACE},
                                              {"PACK_ID", IO_ID_PACK}};
    // Each id column of a table gets a row of its own, with an id of 33
    // bytes whose first 32 are the column's own.
    struct IdColumn {
        descriptor_fn init;
        int index;
        int kind;
        std::string kept;
    };
    std::vector<IdColumn> id_columns;
    std::map<std::string, std::string> kept_of;  // TABLE.COLUMN -> its id's first 32 bytes
    std::string sql;
    for (descriptor_fn init : descriptors) {
        io_table_info info{};
        init(&info);
        if (std::string(info.table_name).rfind("RES_", 0) == 0) continue;
        for (int i = 0; i < info.column_count; ++i) {
            auto kind = kinds.find(info.column_names[i]);
            if (kind == kinds.end()) continue;
            std::string &kept = kept_of[std::string(info.table_name) + "." + info.column_names[i]];
            id_columns.push_back({init, i, kind->second, kept});
            if (!kept.empty()) {  // a table read by two descriptors (PACK_DM) holds its rows once
                id_columns.back().kept = kept;
                continue;
            }
            const int n = static_cast<int>(kept_of.size());
            kept = std::string(30, 'X') + static_cast<char>('A' + n / 26) + static_cast<char>('A' + n % 26);
            id_columns.back().kept = kept;
            std::string columns, values;
            for (int j = 0; j < info.column_count; ++j) {
                columns += std::string(j ? "," : "") + info.column_names[j];
                values += std::string(j ? "," : "") + (j == i ? "'" + kept + "Z'" : "1");
            }
            sql += std::string("INSERT INTO ") + info.table_name + " (" + columns + ") VALUES (" + values + ");";
        }
    }
    // PACK_DM is read by two descriptors.
    EXPECT_EQ(id_columns.size(), 29u);
    zdl::test::TestHost host;
    host.kernel().tables().map_library("IDS", zdl::test::make_library("ids_of_every_table", sql));
    for (const IdColumn &c : id_columns) {
        io_table_info info{};
        c.init(&info);
        SCOPED_TRACE(std::string(info.table_name) + "." + info.column_names[c.index]);
        workflow_manager *wm = new_workflow_manager();
        std::memcpy(wm->libref, "IDS     ", 8);
        io_import_table(wm->request, wm, &info, nullptr);
        ASSERT_NE(wm->id_registry, nullptr);
        for (int k = 0; k < IO_ID_KINDS; ++k)
            EXPECT_EQ(GET_HASH_MAP(wm->id_registry->kinds[k].ids, c.kept.c_str()) != nullptr, k == c.kind)
                << "kind " << k;
        workflow_manager_delete_pools(wm);
    }
}
