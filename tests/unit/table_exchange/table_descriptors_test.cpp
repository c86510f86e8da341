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
    init_imp_profile_score_setting,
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
