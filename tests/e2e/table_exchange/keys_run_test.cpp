// A key cell that names nothing (empty, text, a fraction, a number beyond
// the range) reaches no record of any kind, whatever keys the records have:
// a warehouse's "unknown" member is often keyed -1, a profile may be keyed
// -2147483648, and such a record is planned as any other. No number stands
// for a cell that names nothing.
//
// So, for every kind of record, the example library with one record keyed
// -1 (or -2147483648) everywhere runs as the same library with the record
// keyed otherwise: the same return code, messages and plan (the key aside
// where the results write it). And each row below, whose key cell names
// nothing, meets in both the handling of a key no record has: the table's
// message for an unknown key, or the row is passed over where its table
// passes over unknown keys, or, where the row would make a record, it makes
// none. Either way the cell is named (346 for an empty key, 358 for text,
// 347 for a fraction, 349 beyond the range). Where the tables' own rules
// give -1 a meaning (a pack group's "no group", a profile's "every store"),
// only -2147483648 is a key a record may hold.
//
// The records the module reaches by a name or a text id meet the same
// rule: a name that ATTRIBUTE_KEYS lacks names no attribute, also where an
// attribute is keyed 0, -1 or -2147483648; an empty id or name (NULL, '' or
// blanks) reaches no record, also where a record's own id is empty, and its
// row is handled as one whose id no record has (or, where an empty cell
// means "not given", as one that gives none).
//
// Every key, code and id column of the input tables (db/tables.tsv) has a
// case here, or stands in the list of columns that name no record, with the
// reason: a reader added later cannot miss its case.
//
// Each kind and key is a test of its own, which ctest runs beside the
// others; its cases run on copies of the two libraries built for it, each
// with only the case's own rows added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

std::string example_with(const std::string &extras)
{
    std::string sql = example_sql();
    if (extras.find('p') != std::string::npos) sql += source_text("examples/example_profiles.sql");
    if (extras.find('r') != std::string::npos) sql += source_text("examples/example_rec.sql");
    return sql;
}

// The input columns of db/tables.tsv, as table and column.
std::vector<std::pair<std::string, std::string>> input_columns()
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string tables = source_text("db/tables.tsv");
    size_t at = 0;
    while (at < tables.size()) {
        size_t end = tables.find('\n', at);
        if (end == std::string::npos) end = tables.size();
        const std::string line = tables.substr(at, end - at);
        at = end + 1;
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos || line.find("\tinput") == std::string::npos) continue;
        out.emplace_back(line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1));
    }
    return out;
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// SQL that gives the record keyed `from` the key `to` in every input table
// column of `kind`: "GEO" (GEO_HIER_SK, PARENT_GEO_HIER_SK, DC_GEO_HIER_SK),
// "PROD" (PROD_HIER_SK, PARENT_PROD_HIER_SK) or "DELIVERY" (DELIVERY_ID).
std::string rekey(const std::string &kind, int from, int to)
{
    std::string sql;
    for (const auto &[table, column] : input_columns()) {
        const bool wanted = kind == "DELIVERY" ? column == "DELIVERY_ID" : ends_with(column, kind + "_HIER_SK");
        if (!wanted) continue;
        sql += "UPDATE " + table + " SET " + column + " = " + std::to_string(to) + " WHERE " + column + " = " +
               std::to_string(from) + ";";
    }
    return sql;
}

// Every result table but RES_MESSAGE, row by row; a field that holds
// `from` (the record's key, where the results write it) reads `to`.
Rows results_keyed(const std::string &lib, int from, int to)
{
    const std::string f = std::to_string(from), t = std::to_string(to);
    Rows out;
    for (const std::string &table :
         query(lib, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\\_%' ESCAPE '\\' "
                    "AND name <> 'RES_MESSAGE' ORDER BY name")) {
        out.push_back(table);
        for (const std::string &row : query(lib, "SELECT * FROM " + table + " ORDER BY rowid")) {
            std::string fields = "|" + row + "|";
            fields = replaced(fields, "|" + f + "|", "|" + t + "|");
            fields = replaced(fields, "|" + f + "|", "|" + t + "|");  // neighbours share a bar
            out.push_back(fields.substr(1, fields.size() - 2));
        }
    }
    return out;
}

// ---- records keyed as stand-ins ---------------------------------------------

// A cell that names nothing, and the message that names it.
struct Cell {
    const char *sql;
    int named;  // 0: none
};
const std::vector<Cell> kKeyCells = {{"NULL", 346}, {"'x'", 358}, {"2.5", 347}, {"3e9", 349}};
// An attribute name: empty, or one ATTRIBUTE_KEYS lacks. No message names
// the cell itself; the row meets its table's handling of an unknown name.
const std::vector<Cell> kNameCells = {{"NULL", 0}, {"''", 0}, {"'NOSUCH'", 0}};

struct Row {
    std::string sql;  // %s: the cell that names nothing; {K}: the record's key
    int message;      // what the row meets besides the cell's own message (0: nothing)
    bool key;         // the cell is a record's key, whose empty cell is named (346)
};

struct Kind {
    std::string name;                       // as the test's name shows it
    std::function<std::string(int)> keyed;  // the library with the record keyed so
    std::vector<int> keys;                  // keys that might stand for "nothing"
    std::function<int(int)> other;          // a key no record of the example has, in the same order
    std::vector<Row> rows;
    std::vector<Cell> cells = kKeyCells;
};

int far(int) { return 9999; }

std::string key_tag(int key)
{
    if (key == INT_MIN) return "IntMin";
    if (key < 0) return "Minus" + std::to_string(-static_cast<long long>(key));
    if (key == 0) return "Zero";
    return std::to_string(key);
}

void check_kind(const Kind &kind, int key)
{
    SCOPED_TRACE(kind.name + " keyed " + std::to_string(key));
    const int other = kind.other(key);
    const std::string file = "keys_" + kind.name + "_" + key_tag(key);
    // The two libraries every case of the key starts from, built once.
    const std::string keyed = make_library(file + "_keyed", kind.keyed(key));
    const std::string otherwise = make_library(file + "_otherwise", kind.keyed(other));
    auto run = [&](const std::string &base, const char *side, const std::string &sql) {
        return run_library_copy(base, file + side, "keys", sql);
    };
    {
        LibraryRun a = run(keyed, "_a", "");
        LibraryRun b = run(otherwise, "_b", "");
        EXPECT_LT(a.result.rc, 1000) << a.result.joined();
        EXPECT_EQ(a.result.rc, b.result.rc) << b.result.joined();
        EXPECT_EQ(res_message_numbers(a.lib), res_message_numbers(b.lib));
        EXPECT_EQ(results_keyed(a.lib, key, key), results_keyed(b.lib, other, key));
        EXPECT_GT(results_keyed(a.lib, key, key).size(), 12u);
    }
    for (const Row &row : kind.rows) {
        for (const Cell &cell : kind.cells) {
            const std::string added = replaced(row.sql, "%s", cell.sql);
            SCOPED_TRACE(added);
            LibraryRun a = run(keyed, "_a", replaced(added, "{K}", std::to_string(key)));
            LibraryRun b = run(otherwise, "_b", replaced(added, "{K}", std::to_string(other)));
            EXPECT_EQ(a.result.rc, b.result.rc) << a.result.joined() << "\n----\n" << b.result.joined();
            const Rows numbers = res_message_numbers(a.lib);
            EXPECT_EQ(numbers, res_message_numbers(b.lib));
            auto has = [&](int n) { return std::find(numbers.begin(), numbers.end(), std::to_string(n)) != numbers.end(); };
            if (cell.named && (cell.named != 346 || row.key)) EXPECT_TRUE(has(cell.named)) << a.result.joined();
            if (row.message) EXPECT_TRUE(has(row.message)) << a.result.joined();
            if (a.result.rc < 1000) EXPECT_EQ(results_keyed(a.lib, key, key), results_keyed(b.lib, other, key));
            EXPECT_EQ(a.result.live_pools, 0u);
        }
    }
}

const std::vector<int> kStandIns = {-1, INT_MIN};

std::function<std::string(int)> example_keyed(const std::string &extras, const std::string &kind, int from)
{
    return [extras, kind, from](int to) { return example_with(extras) + rekey(kind, from, to); };
}

// The pack master in place of the request's packs: PP_TEE_CREW's inner
// keyed K, its outer 1.
std::string master_packs(int inner)
{
    const std::string k = std::to_string(inner);
    return example_sql() +
           "DELETE FROM REQ_PACK; DELETE FROM REQ_PACK_HIER; DELETE FROM REQ_PACK_GEO_COST;"
           "INSERT INTO PACK_DM VALUES (1, " + k + ", 4, 'PP_TEE_CREW', 1, 1, 1), (2, 102, 6, 'BK_TEE_CREW_M', 2, 1, 1),"
           " (3, 103, 4, 'PP_TEE_VNECK', 1, 1, 1);"
           "INSERT INTO PACK_PROD VALUES (" + k + ", 1001, 1), (" + k + ", 1002, 2), (" + k + ", 1003, 3), (" + k +
           ", 1004, 2), (" + k + ", 1005, 1), (102, 1003, 1), (103, 1011, 2), (103, 1012, 3), (103, 1013, 2), "
           "(103, 1014, 1);";
}

// The request's packs completed by the master: PP_TEE_CREW's outer keyed
// K, in pack group G, whose handling cost at the east region's stores is
// 0.9.
std::string grouped_pack(int outer, int group = 5)
{
    const std::string k = std::to_string(outer), g = std::to_string(group);
    return example_sql() + "DELETE FROM REQ_PACK_GEO_COST;"
                           "INSERT INTO PACK_DM VALUES (" + k + ", 101, 4, 'PP_TEE_CREW', 1, 1, 1);"
                           "INSERT INTO PACK_PACK_GROUP VALUES (" + k + ", " + g + ");"
                           "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (" + g + ", 2, 50, 0.9);";
}

// The lookup example scoring COLOR, keyed K: TEE_CREW is red, TEE_VNECK
// blue, and so are the profiles of their own.
std::string colored_profiles(int attr)
{
    const std::string k = std::to_string(attr);
    return example_with("p") + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;"
                               "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_SK = 3;"
                               "INSERT INTO PRODUCT_ATTRIBUTES VALUES (100, " + k + ", 'RED', 0), (101, " + k +
           ", 'BLUE', 0);"
           "INSERT INTO PROFILE_RELEVANT_ATTR VALUES (100, " + k + ", 1), (101, " + k + ", 1);"
           "INSERT INTO PROFILE_ATTR VALUES (11, " + k + ", 'RED', 1), (12, " + k + ", 'BLUE', 1);";
}

// The example with its size attribute keyed K.
std::string size_keyed(int attr)
{
    const std::string k = std::to_string(attr);
    return example_sql() + "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_SK = 1;" +
           "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = " + k + " WHERE PROD_ATTR_SK = 1;";
}

// ---- the kinds of record, each with its table of rows --------------------

// The hierarchies and deliveries: rows that name a node or delivery, and
// rows that would make one. Here the chain of the purchase-order example.
Kind geography_node()
{
    return {"GeographyNode", example_keyed("", "GEO", 1), kStandIns, far,
            {{"INSERT INTO REQ_PACK_GEO_COST VALUES (1, 'PP_TEE_CREW', %s, 9, 9, 999);", 613, true},
             {"INSERT INTO REQ_PROD_GEO VALUES (1, 101, %s, 30, -1, -1);", 613, true},
             {"INSERT INTO T_GEOGRAPHY_DM VALUES (%s, 'GHOST', 2, 0);", 0, true},
             {"INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (%s, {K}, 2, 1);", 613, true},
             {"INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (2, %s, 2, 1);", 613, true},
             {"INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (1, %s, 1, 0, 5);", 613, true},
             {"INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1, 100, %s, 50, 50);", 613, true},
             {"INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (1, %s, 2, 3);", 0, true},
             {"INSERT INTO REQ_PROD_GEO_COST_RATE VALUES (1, 100, %s, 0.1, 0.5, 0);", 613, true},
             {"INSERT INTO ZANDREL_PROD_GEO_COST_RATE VALUES (1, 100, %s, 0.1, 0.5, 0);", 613, true},
             {"UPDATE REQUEST SET USE_ADAPTER_FLG = 1; INSERT INTO REQ_PROD_GEO_COST VALUES (1, 100, %s, 1, 1);", 613,
              true},
             {"INSERT INTO PROD_DC_STORE VALUES (100, %s, 50);", 0, true},
             {"INSERT INTO PROD_DC_STORE VALUES (100, 200, %s);", 0, true}}};
}

// The east region, where pack group 5 has its handling cost.
Kind region()
{
    return {"Region", [](int k) { return grouped_pack(101) + rekey("GEO", 2, k); }, kStandIns, far,
            {{"INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (5, %s, 50, 0.5);", 0, true}}};
}

// STORE_001 of the lookup example.
Kind store()
{
    return {"Store", example_keyed("p", "GEO", 200), kStandIns, far,
            {{"INSERT INTO PROFILE_CLUSTER VALUES (11, 2, %s, 0);", 0, true},
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(1, 100, 'TEE_CREW', %s, 'STORE_001', 12, -1, 0, '', 0, -1, -1);",
              613, true},
             {"INSERT INTO REQ_PROFILE_SCORE VALUES (100, %s, 1, 1, 1, 0, 0, -9999);", 613, true},
             {"INSERT INTO PROFILE_SCORE_SETTING VALUES (100, %s, 1, 1, 1, 0, 0, -9999);", 0, true},
             {"INSERT INTO INVENTORY_FACT VALUES (1003, %s, 40);", 0, true},
             {"INSERT INTO FUTURE_RECEIPTS VALUES (1003, %s, 24510, 40);", 0, true},
             {"INSERT INTO GLOBAL_SETTING VALUES ('ALLOW_STORE_CATEGORY', '1');"
              "INSERT INTO STORE_CATEGORY_MBR VALUES (%s, 1);",
              0, true}}};
}

// TEE_CREW of the purchase-order example.
Kind product_node()
{
    return {"ProductNode", example_keyed("", "PROD", 100), kStandIns, far,
            {{"INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1, %s, 200, 50, 50);", 612, true},
             {"INSERT INTO REQ_PROD_GEO VALUES (1, %s, 200, 30, -1, -1);", 612, true},
             {"INSERT INTO T_PRODUCT_DM VALUES (%s, 'GHOST', 3);", 0, true},
             {"INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (%s, {K}, 4, 3);", 411, true},
             {"INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (1001, %s, 4, 3);", 411, true},
             {"INSERT INTO T_SIZE_TRANSLATION VALUES (%s, 6, 6);", 612, true},
             {"INSERT INTO PRODUCT_ATTRIBUTES VALUES (%s, 3, 'RED', 0);", 0, true},
             {"INSERT INTO ZANDREL_PROD_GEO_SETTING VALUES (%s, 1, 2, 3);", 0, true},
             {"INSERT INTO REQ_PROD_GEO_COST_RATE VALUES (1, %s, 200, 0.1, 0.5, 0);", 612, true},
             {"INSERT INTO ZANDREL_PROD_GEO_COST_RATE VALUES (1, %s, 200, 0.1, 0.5, 0);", 612, true},
             {"UPDATE REQUEST SET USE_ADAPTER_FLG = 1; INSERT INTO REQ_PROD_GEO_COST VALUES (1, %s, 200, 1, 1);", 612,
              true},
             {"INSERT INTO PROD_DC_STORE VALUES (%s, 200, 50);", 0, true}}};
}

// TEE_CREW in the lookup example.
Kind profiled_style()
{
    return {"ProfiledStyle", example_keyed("p", "PROD", 100), kStandIns, far,
            {// TEE_CREW's own profile goes to no product: the department's serves it.
             {"UPDATE PROFILE SET PROD_HIER_SK = %s WHERE PROFILE_ID = 11;", 0, true},
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(1, %s, 'TEE_CREW', 200, 'STORE_001', 12, -1, 0, '', 0, -1, -1);",
              612, true},
             {"INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1, %s, 11, 1, 3, 3, 0.5);", 612, true},
             {"INSERT INTO REQ_PROFILE_SCORE VALUES (%s, 1, 1, 1, 1, 0, 0, -9999);", 612, true},
             {"INSERT INTO PROFILE_SCORE_SETTING VALUES (%s, 1, 1, 1, 1, 0, 0, -9999);", 612, true},
             {"UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1; INSERT INTO PROFILE_RELEVANT_ATTR VALUES (%s, 3, 1);", 0,
              true},
             {"INSERT INTO REQ_PROFILE_APPLY_SETTING VALUES (%s, 0, 0, 0, 0, 0, 5);", 612, true},
             {"INSERT INTO PROFILE_APPLY_SETTING VALUES (%s, 0, 0, 0, 0, 0, 5);", 0, true},
             {"INSERT INTO INVENTORY_FACT VALUES (%s, 200, 40);", 0, true},
             {"INSERT INTO FUTURE_RECEIPTS VALUES (%s, 200, 24510, 40);", 0, true}}};
}

// TEE_CREW_M where the pack master gives the packs.
Kind sku()
{
    return {"Sku", [](int k) { return master_packs(101) + rekey("PROD", 1003, k); }, kStandIns, far,
            {{"INSERT INTO PACK_PROD VALUES (103, %s, 2);", 0, true}}};
}

// Delivery 2 of the purchase-order example.
Kind delivery()
{
    return {"Delivery", example_keyed("", "DELIVERY", 2), kStandIns, far,
            {{"INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (%s, 1001, 200, 50, 50);", 419, true},
             // After the last need row of delivery 2, of the same style and store.
             {"INSERT INTO REQ_STORE_SIZE_NEED VALUES (%s, 'TEE_VNECK', 'STORE_008', 3, 'TEE_VNECK_M', 5);", 419,
              true},
             {"INSERT INTO REQ_DELIVERY VALUES (%s, 24600, 1);", 0, true},
             {"INSERT INTO REQ_PROD_GEO VALUES (%s, 100, 200, 30, -1, -1);", 419, true},
             {"INSERT INTO REQ_DC_STORE VALUES (%s, 'STORE_001', 'DC_WEST');", 419, true},
             {"INSERT INTO REQ_PROD_GEO_COST_RATE VALUES (%s, 100, 200, 0.1, 0.5, 0);", 419, true},
             {"INSERT INTO ZANDREL_PROD_GEO_COST_RATE VALUES (%s, 100, 200, 0.1, 0.5, 0);", 419, true},
             {"INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (%s, 200, 1, 0, 5);", 419, true},
             {"INSERT INTO REQ_PACK_GEO_CONSTR VALUES (%s, 'PP_TEE_CREW', 'STORE_001', 0, 5, 1);", 419, true},
             {"INSERT INTO REQ_PACK_GEO_COST VALUES (%s, 'PP_TEE_CREW', 1, 9, 9, 999);", 419, true},
             {"UPDATE REQUEST SET USE_ADAPTER_FLG = 1; INSERT INTO REQ_PROD_GEO_COST VALUES (%s, 100, 200, 1, 1);", 419,
              true},
             {"INSERT INTO REQ_SKU_STORE_MIN VALUES (%s, 'TEE_CREW_M', 'STORE_001', 2);", 419, true},
             {"INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (%s, 'TEE_CREW', 10, 1000);", 419, true}}};
}

// Delivery 2 of the lookup example.
Kind profiled_delivery()
{
    return {"ProfiledDelivery", example_keyed("p", "DELIVERY", 2), kStandIns, far,
            {{"INSERT INTO REQ_PROD_SIZE VALUES (%s, 'TEE_CREW', 'STORE_001', 3);", 419, true},
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(%s, 100, 'TEE_CREW', 200, 'STORE_001', 12, -1, 0, '', 0, -1, -1);",
              419, true},
             {"INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (%s, 100, 11, 1, 3, 3, 0.5);", 419, true}}};
}

// Delivery 2 of the pack recommendation example, where each delivery is
// its own delivery type.
Kind recommended_delivery()
{
    return {"RecommendedDelivery", example_keyed("r", "DELIVERY", 2), kStandIns, far,
            {{"INSERT INTO REQ_PACKREC_SETTING SELECT %s, PROD_ID, NUM_PACK_REC_MAX, OPEN_COST_PER_INNER, "
              "OUTER_HANDLE_DSCT_RATE, SIZE_OF_OUTER_MAX, BREAK_PACKS, ALLOW_MULTI_STYLE_PACK_REC, "
              "ALLOW_PRIOR_DELIVERY_PACKS, USE_SHARED_PACK_CONFIGS, REC_PACK_ORDER_MIN, SUBSETTING_ATTR_NM, "
              "NUM_VENDOR_PACK_MAX, NUM_TOTAL_PACK_MAX, ALLOW_ADDITIONAL_CONFIGS FROM REQ_PACKREC_SETTING "
              "WHERE DELIVERY_ID = 1;",
              419, true},
             {"INSERT INTO REQ_PACKREC_GEO_COST VALUES (%s, 'WOMENS_TOPS', 'CHAIN', 6, 0.3);", 419, true},
             // Delivery types named: each delivery is of one.
             {"INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (1, 1), ({K}, {K}), (%s, 1);", 419, true}}};
}

// Delivery 2 as delivery type K of the pack recommendation tables. Types
// are recommended in the order of their ids, so the other key keeps K's
// place below type 1.
Kind delivery_type()
{
    auto typed_keyed = [](int type) {
        const std::string k = std::to_string(type);
        return example_with("r") + "INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (1, 1), (2, " + k + ");" +
               "UPDATE REQ_PACKREC_SETTING SET DELIVERY_ID = " + k + " WHERE DELIVERY_ID = 2;" +
               "UPDATE REQ_PACKREC_INNER SET DELIVERY_ID = " + k + " WHERE DELIVERY_ID = 2;" +
               "UPDATE REQ_PACKREC_GEO_COST SET DELIVERY_ID = " + k + " WHERE DELIVERY_ID = 2;";
    };
    return {"DeliveryType", typed_keyed, kStandIns, [](int) { return -5; },
            {{"INSERT INTO REQ_PACKREC_INNER VALUES (%s, 'TEE_CREW', 6);", 621, true},
             {"INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (2, %s);", 0, true}}};
}

// Profile 11 of the lookup example. Profile -1 is also the one the steps
// make for sizes nobody asked for, and -s the one of the single size s: a
// cell that names nothing reaches neither.
Kind profile()
{
    auto profile_keyed = [](int id) {
        const std::string k = std::to_string(id);
        return example_with("p") + "UPDATE PROFILE SET PROFILE_ID = " + k + " WHERE PROFILE_ID = 11;" +
               "UPDATE PROFILE_CLUSTER SET PROFILE_ID = " + k + " WHERE PROFILE_ID = 11;" +
               "UPDATE PROFILE_CLUSTER_CONTRIB SET PROFILE_ID = " + k + " WHERE PROFILE_ID = 11;";
    };
    return {"Profile", profile_keyed, kStandIns, far,
            {{"INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (%s, 1, 3, 0.9);", 372, true},
             {"INSERT INTO PROFILE_CLUSTER VALUES (%s, 1, 200, 0);", 372, true},
             {"INSERT INTO PROFILE_ATTR VALUES (%s, 3, 'RED', 1);", 372, true},
             {"INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1, 100, %s, 1, 3, 3, 0.5);", 464, true},
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(1, 100, 'TEE_CREW', 200, 'STORE_001', %s, 1, 0, '', 0, -1, -1);",
              0, true},
             {"INSERT INTO PROFILE VALUES (%s, 100, 'GHOST', 24411, 24714, 24395, -1);", 0, true}}};
}

// Cluster 1 of profile 11: the east region's stores.
Kind cluster()
{
    auto cluster_keyed = [](int id) {
        const std::string k = std::to_string(id);
        return example_with("p") + "UPDATE PROFILE_CLUSTER SET CLUSTER_ID = " + k +
               " WHERE PROFILE_ID = 11 AND CLUSTER_ID = 1;" + "UPDATE PROFILE_CLUSTER_CONTRIB SET CLUSTER_ID = " +
               k + " WHERE PROFILE_ID = 11 AND CLUSTER_ID = 1;";
    };
    return {"Cluster", cluster_keyed, kStandIns, far,
            {{"INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1, 100, 11, %s, 3, 3, 0.5);", 464, true},
             {"INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (11, %s, 3, 0.9);", 0, true},
             {"UPDATE PROFILE_CLUSTER SET CLUSTER_ID = %s WHERE PROFILE_ID = 11 AND GEO_HIER_SK = 200;", 0, true},
             // A cluster that names none is not given: a west store keeps
             // its own cluster, never the one keyed K. (A row's cluster -1
             // is the store's own by the tables' rules, so a cluster keyed
             // -1 is one no row of this table can name.)
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(1, 100, 'TEE_CREW', 204, 'STORE_005', 11, %s, 0, '', 0, -1, -1);",
              0, false}}};
}

// The size attribute, and an attribute the lookup scores on: a row whose
// attribute key names nothing gives no attribute, a style scored on it asks
// for none, and a profile that requires it requires one no product has.
Kind size_attribute(std::vector<int> keys = kStandIns)
{
    return {"SizeAttribute", size_keyed, std::move(keys), far,
            {// TEE_CREW_XS loses its size: each of its needs meets 432.
             {"UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = %s WHERE PROD_HIER_SK = 1001 AND PROD_ATTR_SK = {K};",
              432, true},
             {"INSERT INTO PRODUCT_ATTRIBUTES VALUES (1002, %s, '9', 1);", 0, true},
             {"INSERT INTO ATTRIBUTE_KEYS VALUES (%s, 'GHOST', 'C');", 0, true}}};
}

Kind scored_attribute(std::vector<int> keys = kStandIns)
{
    return {"ScoredAttribute", colored_profiles, std::move(keys), far,
            {{"INSERT INTO PROFILE_ATTR VALUES (10, %s, 'GREEN', 1);", 0, true},
             {"INSERT INTO PROFILE_RELEVANT_ATTR VALUES (101, %s, 2);", 0, true},
             {"UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = %s WHERE PROD_HIER_SK = 100 AND PROD_ATTR_SK = {K};",
              0, true}}};
}

// A pack's inner and outer keys of the pack master: a PACK_PROD or
// PACK_PACK_GROUP row whose pack key names nothing reaches no pack, and a
// pack whose master key cell names nothing has no such key, which no row
// reaches.
Kind inner_pack()
{
    return {"InnerPack", master_packs, kStandIns, far,
            {{"INSERT INTO PACK_PROD VALUES (%s, 1003, 2);", 0, true},
             {"UPDATE PACK_DM SET CHILD_PACK_SK = %s WHERE PACK_ID = 'PP_TEE_CREW';", 0, false},
             // An inner key that names nothing and a PACK_PROD row whose
             // pack key names nothing do not meet.
             {"UPDATE PACK_DM SET CHILD_PACK_SK = %s WHERE PACK_ID = 'PP_TEE_CREW';"
              "INSERT INTO PACK_PROD VALUES (%s, 1003, 6);",
              0, true}}};
}

// Two master rows of one pack that differ in a key cell that names nothing
// and one keyed -1 differ (368), as they would otherwise.
Kind outer_pack()
{
    return {"OuterPack", [](int k) { return grouped_pack(k); }, kStandIns, far,
            {{"INSERT INTO PACK_PACK_GROUP VALUES (%s, 6);", 0, true},
             {"INSERT INTO PACK_DM VALUES (%s, 101, 4, 'PP_TEE_CREW', 1, 1, 1);", 368, false}}};
}

// Pack group 5 of PP_TEE_CREW's outer. -1 is no such key: a group -1 is
// the packs' "no group" by the tables' own rules.
Kind pack_group()
{
    return {"PackGroup", [](int k) { return grouped_pack(1, k); }, {INT_MIN}, far,
            {{"INSERT INTO PACK_PACK_GROUP VALUES (1, %s);", 0, false},
             {"INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (%s, 3, 50, 0.5);", 0, false}}};
}

// The low data level the settings name. -1 is no such key: the setting
// -1 is one not given by the tables' own rules.
Kind data_level()
{
    auto level_keyed = [](int id) {
        const std::string k = std::to_string(id);
        return example_sql() + "UPDATE DATA_LVL SET DATA_LVL_ID = " + k + ";" +
               "UPDATE GLOBAL_SETTING SET SPEC_VALUE = '" + k + "' WHERE SPEC_NM = 'GEO_PROD_LOW_DATA_LVL_SIZE';";
    };
    return {"DataLevel", level_keyed, {INT_MIN}, far, {{"INSERT INTO DATA_LVL VALUES (%s, 3, 2);", 0, true}}};
}

// Store category 1 of the lookup example, where the stores of the east
// region are in it and profile 11 is made for it. -1 is no such key: a
// profile's category -1 is "every store" by the tables' own rules.
std::string categorized(int category)
{
    const std::string k = std::to_string(category);
    return example_with("p") + "INSERT INTO GLOBAL_SETTING VALUES ('ALLOW_STORE_CATEGORY', '1');"
                               "UPDATE STORE_CATEGORY SET STORE_CATEGORY_ID = " + k + " WHERE STORE_CATEGORY_ID = 1;"
                               "INSERT INTO STORE_CATEGORY_MBR VALUES (200, " + k + "), (201, " + k + "), (202, " + k +
           "), (203, " + k + "), (204, 2), (205, 2), (206, 2), (207, 2);"
           "UPDATE PROFILE SET STORE_CATEGORY_ID = " + k + " WHERE PROFILE_ID = 11;";
}

Kind store_category()
{
    return {"StoreCategory", categorized, {INT_MIN}, far,
            {{"INSERT INTO STORE_CATEGORY_MBR VALUES (204, %s);", 0, true},
             {"INSERT INTO STORE_CATEGORY VALUES (%s, 'GHOST');", 0, true},
             // A category that names none is not given: every store's.
             {"UPDATE PROFILE SET STORE_CATEGORY_ID = %s WHERE PROFILE_ID = 12;", 0, false}}};
}

// ---- attribute names ------------------------------------------------------

// The size option names an attribute: one ATTRIBUTE_KEYS lacks is no
// attribute (each need then meets 432), never the size attribute keyed 0 or
// below; an empty one is one not given (166).
Kind size_attribute_name()
{
    return {"SizeAttributeName", size_keyed, {0, -1, INT_MIN}, far,
            {{"UPDATE GLOBAL_SETTING SET SPEC_VALUE = %s WHERE SPEC_NM = 'SRC_SIZE_CD_ATTR';", 0, true}},
            kNameCells};
}

// The recommendation example subset by COLOR, keyed K.
Kind subsetting_attribute_name()
{
    auto subset_keyed = [](int attr) {
        const std::string k = std::to_string(attr);
        return example_with("r") + "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_SK = 3;" +
               "INSERT INTO PRODUCT_ATTRIBUTES VALUES (1001, " + k + ", 'RED', 0), (1002, " + k + ", 'RED', 0), "
               "(1003, " + k + ", 'BLUE', 0), (1004, " + k + ", 'BLUE', 0), (1005, " + k + ", 'BLUE', 0), "
               "(1011, " + k + ", 'RED', 0), (1012, " + k + ", 'RED', 0), (1013, " + k + ", 'BLUE', 0), "
               "(1014, " + k + ", 'BLUE', 0);"
               "UPDATE REQ_PACKREC_SETTING SET SUBSETTING_ATTR_NM = 'COLOR';";
    };
    return {"SubsettingAttributeName", subset_keyed, {0, -1, INT_MIN}, far,
            {{"UPDATE REQ_PACKREC_SETTING SET SUBSETTING_ATTR_NM = %s WHERE DELIVERY_ID = 2;", 0, true}},
            kNameCells};
}

// The lookup example with profiles requiring COLOR, keyed K, and TEE_CREW
// asking for red by name.
Kind requested_attribute_name()
{
    auto requested_keyed = [](int attr) {
        const std::string k = std::to_string(attr);
        return example_with("p") + "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;"
                                   "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_SK = 3;"
                                   "INSERT INTO PROFILE_ATTR VALUES (11, " + k + ", 'RED', 1), (10, " + k +
               ", 'BLUE', 1);"
               "INSERT INTO REQ_PROD_ATTR VALUES ('TEE_CREW', 'COLOR', 'RED', 1);";
    };
    return {"RequestedAttributeName", requested_keyed, {0, -1, INT_MIN}, far,
            {{"INSERT INTO REQ_PROD_ATTR VALUES ('TEE_VNECK', %s, 'BLUE', 1);", 489, true}}, kNameCells};
}

// ---- the kinds, as the tests run them -------------------------------------

struct Group {
    const char *name;
    std::vector<Kind> kinds;
};

// Records keyed as stand-ins; apart, the cases that hold only once the
// name lookups take a name ATTRIBUTE_KEYS lacks for none (attributes keyed
// 0 and reached by name) and once every 32-bit setting reads as itself.
const std::vector<Group> &groups()
{
    static const std::vector<Group> all = {
        {"StandIns",
         {geography_node(), region(), store(), product_node(), profiled_style(), sku(), delivery(), profiled_delivery(),
          recommended_delivery(), delivery_type(), profile(), cluster(), size_attribute(), scored_attribute(),
          inner_pack(), outer_pack(), pack_group(), store_category()}},
        {"AttributeNames",
         {size_attribute_name(), subsetting_attribute_name(), requested_attribute_name(), size_attribute({0}),
          scored_attribute({0})}},
        {"RangeEnds", {data_level()}},
    };
    return all;
}

struct KindKey {
    const Kind *kind;
    int key;
};

std::vector<KindKey> kind_keys(const char *group)
{
    std::vector<KindKey> out;
    for (const Group &g : groups())
        if (std::string(g.name) == group)
            for (const Kind &k : g.kinds)
                for (int key : k.keys) out.push_back({&k, key});
    return out;
}

void PrintTo(const KindKey &k, std::ostream *out) { *out << k.kind->name << " keyed " << k.key; }

std::string kind_key_name(const ::testing::TestParamInfo<KindKey> &info)
{
    return info.param.kind->name + "_" + key_tag(info.param.key);
}

// ---- text ids and names -------------------------------------------------------

// An id or a name given empty: SQLite's NULL, the empty text, blanks (the
// readers drop trailing blanks).
const char *const kEmptyTexts[] = {"NULL", "''", "'   '"};

struct TextRow {
    std::string sql;  // %s: the id or name cell
    int message;      // the table's handling of an id no record has (0: it passes the row over)
    // The SQL whose run the row's must equal; "" for the row with an id no
    // record has, 'NOSUCH'. Where an empty cell means "not given" by the
    // tables' own rules, the row as it reads then.
    std::string reference = "";
    // The row's table makes nodes of its kind, so its empty id is named
    // (331) beside what the reference row meets.
    bool named = false;
};

struct TextKind {
    const char *group;    // as the tests run it
    std::string name;     // as the test's name shows it
    std::string library;  // with a record whose own id or name is %s
    std::vector<TextRow> rows;
};

void PrintTo(const TextKind *k, std::ostream *out) { *out << k->name; }

// In a library where a record's own id (or name) is empty, each row whose
// cell is empty runs as its reference: the same return code, messages and
// plan. The record's own id and the row's cell are given in different empty
// forms, which the readers must take alike.
void check_texts(const TextKind &kind)
{
    SCOPED_TRACE(kind.name);
    const std::string file = "keys_" + kind.name;
    for (size_t i = 0; i < 3; ++i) {
        const char *own = kEmptyTexts[i];
        const char *cell = kEmptyTexts[(i + 1) % 3];
        SCOPED_TRACE(std::string("the record's own ") + own);
        const std::string base = make_library(file + "_library", replaced(kind.library, "%s", own));
        for (const TextRow &row : kind.rows) {
            SCOPED_TRACE(row.sql + " with " + cell);
            const std::string reference =
                row.reference.empty() ? replaced(row.sql, "%s", "'NOSUCH'") : row.reference;
            LibraryRun a = run_library_copy(base, file + "_a", "keys", replaced(row.sql, "%s", cell));
            LibraryRun b = run_library_copy(base, file + "_b", "keys", reference);
            EXPECT_EQ(a.result.rc, b.result.rc) << a.result.joined() << "\n----\n" << b.result.joined();
            const Rows numbers = res_message_numbers(a.lib);
            Rows expected = res_message_numbers(b.lib);
            if (row.named) {
                // The node table's 331 for the row's own cell: after the
                // library's own (which names the record's id), before the
                // checks of the packs.
                auto at = std::find_if(expected.begin(), expected.end(), [](const std::string &n) { return n != "331"; });
                expected.insert(at, "331");
            }
            EXPECT_EQ(numbers, expected);
            if (row.message)
                EXPECT_NE(std::find(numbers.begin(), numbers.end(), std::to_string(row.message)), numbers.end())
                    << a.result.joined();
            if (a.result.rc < 1000) EXPECT_EQ(results_keyed(a.lib, 0, 0), results_keyed(b.lib, 0, 0));
            // A message shows an empty id as "(empty)" where it shows an
            // unknown one as given.
            const size_t named = query(b.lib, "SELECT 1 FROM RES_MESSAGE WHERE MESSAGE_TEXT LIKE '%NOSUCH%'").size();
            if (std::string(kind.group) == "TextIds")
                EXPECT_GE(query(a.lib, "SELECT 1 FROM RES_MESSAGE WHERE MESSAGE_TEXT LIKE '%(empty)%'").size(), named);
            EXPECT_EQ(a.result.live_pools, 0u);
        }
    }
}

// SKU 1006 of TEE_CREW, whose own id is empty; no row names it by id.
const std::string kSkuWithoutId =
    "INSERT INTO T_PRODUCT_DM VALUES (1006, %s, 4);"
    "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (1006, 100, 4, 3), (1006, 10, 4, 2), (1006, 1, 4, 1);"
    "INSERT INTO PRODUCT_ATTRIBUTES VALUES (1006, 1, '6', 1), (1006, 2, 'VENDOR_A', 0);";
// STORE_009 of the east region, whose own id is empty.
const std::string kStoreWithoutId = "INSERT INTO T_GEOGRAPHY_DM VALUES (208, %s, 3, 1);"
                                    "INSERT INTO T_GEO_HIER_ASSOC_DM VALUES (208, 2, 3, 2), (208, 1, 3, 1), "
                                    "(208, 208, 3, 3);";
// A third DC, whose own id is empty and which serves no store.
const std::string kDcWithoutId = "INSERT INTO T_GEOGRAPHY_DM VALUES (52, %s, 2, 2);";

TextKind product_id()
{
    return {"TextIds", "ProductId", example_sql() + kSkuWithoutId,
            {{"INSERT INTO REQ_PACK VALUES ('PP_TEE_VNECK', %s, 5);", 517},
             // No SKU given: the style's SKU of the size.
             {"INSERT INTO REQ_STORE_SIZE_NEED VALUES (2, 'TEE_VNECK', 'STORE_008', 3, %s, 5);", 0,
              "INSERT INTO REQ_STORE_SIZE_NEED VALUES (2, 'TEE_VNECK', 'STORE_008', 3, 'TEE_VNECK_M', 5);"},
             {"INSERT INTO REQ_SKU_STORE_MIN VALUES (1, %s, 'STORE_001', 2);", 405},
             {"INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (1, %s, 10, 1000);", 405}}};
}

// A style of the department whose own id is empty, with no SKU and no need.
TextKind style_id()
{
    return {"TextIds", "StyleId",
            example_sql() + "INSERT INTO T_PRODUCT_DM VALUES (102, %s, 3);"
                            "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (102, 10, 3, 2), (102, 1, 3, 1), "
                            "(102, 102, 3, 3);",
            {{"INSERT INTO REQ_STORE_SIZE_NEED VALUES (2, %s, 'STORE_008', 3, 'TEE_VNECK_M', 5);", 416}}};
}

// The lookup example names SKUs by id only in REQ_INVENTORY: TEE_CREW_M's
// own id is empty there, and stock given for it switches its style's stock
// on (623).
TextKind looked_up_product_id()
{
    return {"TextIds", "LookedUpProductId",
            example_with("p") + "UPDATE T_PRODUCT_DM SET PROD_ID = %s WHERE PROD_HIER_SK = 1003;"
                                "UPDATE REQUEST SET USE_PROFILE_ATTR_FLG = 1;",
            {{"INSERT INTO REQ_PROD_SIZE VALUES (1, %s, 'STORE_001', 3);", 405},
             {"INSERT INTO REQ_PROD_ATTR VALUES (%s, 'COLOR', 'RED', 1);", 409},
             {"INSERT INTO REQ_INVENTORY VALUES (%s, 'STORE_001', 24500, 4);", 0},
             // The row's node is its key's; the id only shows in messages.
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(1, 100, %s, 200, 'STORE_001', 11, 1, 0, '', 0, -1, -1);",
              0}}};
}

TextKind recommended_product_id()
{
    return {"TextIds", "RecommendedProductId", example_with("r") + kSkuWithoutId,
            {{"UPDATE REQ_PACKREC_SETTING SET PROD_ID = %s WHERE DELIVERY_ID = 2;", 405},
             {"INSERT INTO REQ_PACKREC_INNER VALUES (2, %s, 6);", 405},
             {"INSERT INTO REQ_PACKREC_GEO_COST VALUES (2, %s, 'CHAIN', 6, 0.5);", 405}}};
}

TextKind place_id()
{
    return {"TextIds", "PlaceId", example_sql() + kStoreWithoutId,
            {{"INSERT INTO REQ_STORE_SIZE_NEED VALUES (2, 'TEE_VNECK', %s, 3, 'TEE_VNECK_M', 5);", 520},
             {"INSERT INTO REQ_DC_STORE VALUES (1, %s, 'DC_WEST');", 412},
             {"INSERT INTO REQ_SKU_STORE_MIN VALUES (1, 'TEE_CREW_M', %s, 2);", 412},
             {"INSERT INTO REQ_PACK_GEO_CONSTR VALUES (1, 'PP_TEE_CREW', %s, 0, 5, 1);", 526}}};
}

TextKind dc_id()
{
    return {"TextIds", "DcId", example_sql() + kDcWithoutId,
            {{"INSERT INTO REQ_DC_STORE VALUES (1, 'STORE_001', %s);", 417}}};
}

// Stock given at a DC is refused (468); an empty id reaches no DC.
TextKind looked_up_place_id()
{
    return {"TextIds", "LookedUpPlaceId", example_with("p") + kDcWithoutId,
            {{"INSERT INTO REQ_PROD_SIZE VALUES (1, 'TEE_CREW', %s, 3);", 412},
             {"INSERT INTO REQ_INVENTORY VALUES ('TEE_CREW_M', %s, 24500, 4);", 0},
             {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
              "(1, 100, 'TEE_CREW', 200, %s, 11, 1, 0, '', 0, -1, -1);",
              0}}};
}

TextKind recommended_place_id()
{
    return {"TextIds", "RecommendedPlaceId", example_with("r") + kStoreWithoutId,
            {{"INSERT INTO REQ_PACKREC_GEO_COST VALUES (2, 'WOMENS_TOPS', %s, 6, 0.5);", 412}}};
}

// A bulk pack of TEE_CREW_M whose own id is empty, made by the request's
// pack tables; a master row of its id would give it key 4, and with it
// group 7's handling cost at the east region's stores.
// A pack of the pack master, keyed 4, whose own id is empty: its key
// reaches it (its group's costs), no id does. A pack of REQ_PACK has no key,
// and one whose id is empty holds its one row alone, which the checks of
// the packs refuse.
TextKind pack_id()
{
    return {"TextIds", "PackId",
            master_packs(101) + "INSERT INTO PACK_DM VALUES (4, 104, 6, %s, 2, 1, 1);"
                                "INSERT INTO PACK_PROD VALUES (104, 1002, 1);"
                                "INSERT INTO PACK_PACK_GROUP VALUES (4, 7);"
                                "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (7, 2, 50, 0.9);",
            {{"INSERT INTO REQ_PACK_GEO_COST VALUES (1, %s, 1, 9, 9, 999);", 525},
             {"INSERT INTO REQ_PACK_GEO_CONSTR VALUES (1, %s, 'STORE_001', 0, 5, 2);", 525},
             {"INSERT INTO PACK_DM VALUES (4, 104, 6, %s, 2, 1, 1);", 0},
             // A pack of REQ_PACK or REQ_PACK_HIER that only this row gives
             // has no inners or no SKU, and the checks of the packs stop.
             {"INSERT INTO REQ_PACK VALUES (%s, 'TEE_CREW_M', 1);", 441, "", true},
             {"INSERT INTO REQ_PACK_HIER VALUES (%s, 12, 2);", 427, "", true}}};
}

// An attribute whose own name is empty: an option given empty is one not
// given, and names no attribute.
TextKind attribute_name()
{
    return {"Names", "AttributeName", example_sql() + "INSERT INTO ATTRIBUTE_KEYS VALUES (7, %s, 'C');",
            {{"UPDATE GLOBAL_SETTING SET SPEC_VALUE = %s WHERE SPEC_NM = 'VENDOR_ATTR';", 0,
              "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = 'VENDOR_ATTR';"},
             {"UPDATE GLOBAL_SETTING SET SPEC_VALUE = %s WHERE SPEC_NM = 'SRC_SIZE_CD_ATTR';", 166,
              "DELETE FROM GLOBAL_SETTING WHERE SPEC_NM = 'SRC_SIZE_CD_ATTR';"}}};
}

const std::vector<TextKind> &text_kinds()
{
    static const std::vector<TextKind> all = {
        product_id(), style_id(), looked_up_product_id(), recommended_product_id(), place_id(), dc_id(),
        looked_up_place_id(), recommended_place_id(), pack_id(), attribute_name()};
    return all;
}

// ---- which columns name a record ---------------------------------------------

// A column names a record (or a code, or an id) when its name ends so, or
// when it is one of these, whose names do not say it.
const char *const kKeySuffixes[] = {"_SK", "_ID", "_CD", "_LVL", "_TYPE", "_NM"};
const std::set<std::string> kAlsoKeys = {
    "REQ_PROD_GEO_PROFILE.STORE_CATEGORY",  // a store category by its name
    "GLOBAL_SETTING.SPEC_VALUE",            // SRC_SIZE_CD_ATTR and VENDOR_ATTR name an attribute
};

// Columns the rule picks where no case could tell a cell that names nothing
// from a record's key, each with the reason: the column names no record a
// library keys, its stand-ins mean "not given" by the tables' own rules, or
// what it names changes nothing a run writes.
const std::map<std::string, const char *> kNotKeys = {
    {"ZDL_SUPPRESS_MESSAGE.MESSAGE_SK", "the module's own message numbers, which no library keys"},
    {"REQUEST.REQUEST_ID", "the request's number, written back on the results; it names no record"},
    {"REQUEST.REQUEST_TYPE", "a setting of fixed values"},
    {"REQUEST.SCENARIO_CD", "a setting of fixed values"},
    {"REQUEST.OPT_ALGORITHM_CD", "a setting of fixed values"},
    {"REQUEST.OPT_GEO_RESULT_CD", "a setting of fixed values"},
    {"REQ_PROFILE_APPLY_SETTING.ROUND_TYPE", "a setting of fixed values"},
    {"PROFILE_APPLY_SETTING.ROUND_TYPE", "a setting of fixed values"},
    {"GLOBAL_SETTING.SPEC_NM", "the option's name, of the module's own list"},
    {"ATTRIBUTE_KEYS.ATTR_TYPE", "the kind of an attribute's values; nothing is looked up by it"},
    {"PROFILE.PROFILE_NM", "a profile's label; no table names a profile by it"},
    // A user profile of REQ_PROD_GEO_PROFILE is shown under the category
    // its row names; no lookup chooses a user profile, so the name decides
    // only the one written back, and an empty one writes "" either way.
    {"REQ_PROD_GEO_PROFILE.STORE_CATEGORY", "a label written back"},
    {"STORE_CATEGORY.STORE_CATEGORY_NM", "a label written back"},
    {"PACK_DM.PACK_LVL", "read by no reader"},
    {"T_GEO_HIER_ASSOC_DM.GEO_LVL", "read by no reader"},
    {"T_GEO_HIER_ASSOC_DM.PARENT_GEO_LVL", "read by no reader"},
    // A level counts the steps from the top of its hierarchy and is
    // compared with the levels the options name; -1 is a level not given
    // (which the options refuse, as the product hierarchy refuses one below
    // it): no record is keyed by a level.
    {"DATA_LVL.PROD_LVL", "a level"},
    {"DATA_LVL.GEO_LVL", "a level"},
    {"T_PRODUCT_DM.PROD_LVL", "a level"},
    {"T_PROD_HIER_ASSOC_DM.PROD_LVL", "a level"},
    {"T_PROD_HIER_ASSOC_DM.PARENT_PROD_LVL", "a level"},
    {"T_GEOGRAPHY_DM.GEO_LVL", "a level"},
    // A pack's type is above 0; 0 and below are "not given" (refused where
    // a constraint needs one), so no pack holds a stand-in type.
    {"REQ_PACK_HIER.PACK_TYPE", "a pack type"},
    {"PACK_DM.PACK_TYPE", "a pack type"},
    {"REQ_PACK_TYPE_CONSTR.PACK_TYPE", "a pack type"},
    {"REQ_PACK_GEO_CONSTR.PACK_TYPE", "a pack type"},
    {"T_GEOGRAPHY_DM.FACILITY_TYPE", "a code of fixed meaning (a DC or a store)"},
    // A size is the number a SKU's size value gives; a value that is not a
    // number, and an empty size cell, are the size "none", -1, by the
    // tables' own rules: no SKU can hold -1 apart from "none".
    {"T_SIZE_TRANSLATION.SRC_SIZE_CD", "a size"},
    {"T_SIZE_TRANSLATION.STD_SIZE_CD", "a size"},
    {"REQ_PROD_SIZE.SRC_SIZE_CD", "a size"},
    {"REQ_STORE_SIZE_NEED.SRC_SIZE_CD", "a size"},
    {"REQ_PROFILE_CLUSTER_CONTRIB.SRC_SIZE_CD", "a size"},
    {"REQ_PROFILE_CLUSTER_CONTRIB.STD_SIZE_CD", "a size"},
    {"PROFILE_CLUSTER_CONTRIB.STD_SIZE_CD", "a size"},
    // An empty group is group -1 by the tables' own reading of an empty
    // number: rows that give -1 and rows that give none share a group by
    // that rule.
    {"PROFILE_ATTR.LOGICAL_GROUP_ID", "a group of a profile's requirements"},
};

std::string upper(std::string text)
{
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string &text)
{
    const size_t from = text.find_first_not_of(" \n\t");
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(" \n\t") - from + 1);
}

// The parts of `text` between the separators that stand outside quotes and
// parentheses.
std::vector<std::string> split_outside(const std::string &text, char separator)
{
    std::vector<std::string> parts(1);
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')') --depth;
        if (!quoted && depth == 0 && c == separator) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// The SQL without its comments (from -- to the end of the line): their
// words may hold a quote.
std::string without_comments(const std::string &sql)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == '\'') quoted = !quoted;
        if (!quoted && sql.compare(i, 2, "--") == 0) {
            i = sql.find('\n', i);
            if (i == std::string::npos) break;
        }
        out += sql[i];
    }
    return out;
}

// "TABLE.COLUMN" of each cell %s of the SQL: a value of INSERT ... VALUES
// (or of INSERT ... SELECT's list), or the value SET gives in UPDATE.
// `columns` gives a table's columns in order. A %s elsewhere fails the test.
std::set<std::string> cells_named(const std::string &sql,
                                  const std::function<std::vector<std::string>(const std::string &)> &columns)
{
    std::set<std::string> out;
    for (const std::string &part : split_outside(without_comments(sql), ';')) {
        const std::string statement = trimmed(part);
        if (statement.find("%s") == std::string::npos) continue;
        const std::string head = upper(statement);
        if (head.rfind("INSERT INTO ", 0) == 0) {
            const size_t end = head.find_first_of(" (", 12);
            const std::string table = trimmed(head.substr(12, end - 12));
            const size_t v = head.find(" VALUES ");
            const size_t s = head.find(" SELECT ");
            const size_t body = std::min(v, s);
            // The columns the statement lists, or the table's own.
            std::vector<std::string> names = columns(table);
            const size_t list = head.find('(', end);
            if (list < body) {
                names.clear();
                const std::string listed = head.substr(list + 1, head.find(')', list) - list - 1);
                for (const std::string &name : split_outside(listed, ',')) names.push_back(trimmed(name));
            }
            auto place = [&](const std::string &values) {
                const std::vector<std::string> cells = split_outside(values, ',');
                for (size_t i = 0; i < cells.size() && i < names.size(); ++i)
                    if (trimmed(cells[i]) == "%s") out.insert(table + "." + names[i]);
            };
            if (v != std::string::npos && v == body) {
                for (const std::string &tuple : split_outside(statement.substr(v + 8), ',')) {
                    const std::string t = trimmed(tuple);
                    place(t.substr(1, t.size() - 2));
                }
                continue;
            }
            if (s != std::string::npos) {
                place(statement.substr(s + 8, head.find(" FROM ", s) - s - 8));
                continue;
            }
        } else if (head.rfind("UPDATE ", 0) == 0) {
            const size_t set = head.find(" SET ");
            const std::string table = trimmed(head.substr(7, set - 7));
            const size_t where = head.find(" WHERE ");
            const std::string assignments =
                statement.substr(set + 5, where == std::string::npos ? std::string::npos : where - set - 5);
            for (const std::string &assignment : split_outside(assignments, ',')) {
                const size_t eq = assignment.find('=');
                if (eq != std::string::npos && trimmed(assignment.substr(eq + 1)) == "%s")
                    out.insert(table + "." + upper(trimmed(assignment.substr(0, eq))));
            }
            continue;
        }
        ADD_FAILURE() << "a cell the coverage cannot place: " << statement;
    }
    return out;
}

}  // namespace

// ---- the tests --------------------------------------------------------------

class KeysRunKind : public ::testing::TestWithParam<KindKey> {};

TEST_P(KeysRunKind, IsReachedOnlyByItsKey) { check_kind(*GetParam().kind, GetParam().key); }

INSTANTIATE_TEST_SUITE_P(StandIns, KeysRunKind, ::testing::ValuesIn(kind_keys("StandIns")), kind_key_name);
// An attribute keyed 0 or below plans as one keyed 9999, and a name that
// ATTRIBUTE_KEYS lacks reaches none of them.
INSTANTIATE_TEST_SUITE_P(AttributeNames, KeysRunKind, ::testing::ValuesIn(kind_keys("AttributeNames")),
                         kind_key_name);
// A setting of -2147483648 names the data level keyed so.
INSTANTIATE_TEST_SUITE_P(RangeEnds, KeysRunKind, ::testing::ValuesIn(kind_keys("RangeEnds")), kind_key_name);

class KeysRunText : public ::testing::TestWithParam<const TextKind *> {};

TEST_P(KeysRunText, AnEmptyOneReachesNoRecord) { check_texts(*GetParam()); }

std::vector<const TextKind *> text_kind_params(const char *group)
{
    std::vector<const TextKind *> out;
    for (const TextKind &k : text_kinds())
        if (std::string(k.group) == group) out.push_back(&k);
    return out;
}

std::string text_kind_name(const ::testing::TestParamInfo<const TextKind *> &info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(TextIds, KeysRunText, ::testing::ValuesIn(text_kind_params("TextIds")), text_kind_name);
INSTANTIATE_TEST_SUITE_P(Names, KeysRunText, ::testing::ValuesIn(text_kind_params("Names")), text_kind_name);

// Every key, code and id column of the input tables has a case above that
// puts a cell naming nothing into it, or stands among the columns that name
// no record, and that list names only such columns.
TEST(KeysRun, EveryKeyCodeAndIdColumnHasACase)
{
    const std::string schema = make_library("keys_schema");
    std::map<std::string, std::vector<std::string>> known;
    auto columns = [&](const std::string &table) {
        auto at = known.find(upper(table));
        if (at == known.end())
            at = known.emplace(upper(table), query(schema, "SELECT upper(name) FROM pragma_table_info('" + table +
                                                               "') ORDER BY cid"))
                     .first;
        EXPECT_FALSE(at->second.empty()) << "no table " << table;
        return at->second;
    };
    // Only the cases of a group the tests below run count.
    const std::set<std::string> run = {"StandIns", "AttributeNames", "RangeEnds"};
    const std::set<std::string> run_texts = {"TextIds", "Names"};
    for (const Group &g : groups()) EXPECT_TRUE(run.count(g.name)) << "no test runs the group " << g.name;
    for (const TextKind &k : text_kinds()) EXPECT_TRUE(run_texts.count(k.group)) << "no test runs " << k.name;

    std::set<std::string> covered;
    for (const Group &g : groups())
        for (const Kind &k : g.kinds)
            for (const Row &row : k.rows)
                for (const std::string &c : cells_named(row.sql, columns)) covered.insert(c);
    for (const TextKind &k : text_kinds()) {
        for (const std::string &c : cells_named(k.library, columns)) covered.insert(c);
        for (const TextRow &row : k.rows)
            for (const std::string &c : cells_named(row.sql, columns)) covered.insert(c);
    }

    std::set<std::string> keys;
    for (const auto &[table, column] : input_columns()) {
        const std::string name = table + "." + column;
        bool key = kAlsoKeys.count(name) > 0;
        for (const char *suffix : kKeySuffixes) key = key || ends_with(column, suffix);
        if (key) keys.insert(name);
    }
    for (const std::string &name : keys)
        if (!covered.count(name) && !kNotKeys.count(name)) ADD_FAILURE() << name << " has no case";
    for (const auto &[name, reason] : kNotKeys) {
        EXPECT_TRUE(keys.count(name)) << name << " (" << reason << ") is no key, code or id column";
        EXPECT_FALSE(covered.count(name)) << name << " has a case, yet is listed as naming no record";
    }
    for (const std::string &name : kAlsoKeys) EXPECT_TRUE(keys.count(name)) << name << " is no input column";
}

// Messages about a cell that names nothing name it as given, never as a
// key nobody typed, also where a record has that stand-in as its key.
TEST(KeysRun, AMessageNamesTheCellAsGiven)
{
    const std::string keyed = example_sql() + rekey("DELIVERY", 2, -1);
    struct Case {
        const char *cell;
        const char *text;
    } cases[] = {
        {"NULL", "Delivery (empty) in table REQ_PROD_GEO_MISMATCH is not in REQ_DELIVERY"},
        {"'two'", "Delivery \"two\" in table REQ_PROD_GEO_MISMATCH is not in REQ_DELIVERY"},
        {"2.5", "Delivery 2.5 in table REQ_PROD_GEO_MISMATCH is not in REQ_DELIVERY"},
        {"-1e300", "Delivery -1e+300 in table REQ_PROD_GEO_MISMATCH is not in REQ_DELIVERY"},
        {"-1", nullptr},  // delivery -1 itself
    };
    const std::string base = make_library("keys_shown_library", keyed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        LibraryRun run = run_library_copy(base, "keys_shown", "keys",
                                          std::string("INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (") + c.cell +
                                              ", 1001, 200, 50, 50);");
        const Rows texts = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 419");
        if (!c.text) {
            EXPECT_EQ(run.result.rc, 0) << run.result.joined();
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << run.result.joined();
        EXPECT_EQ(texts[0].rfind(c.text, 0), 0u) << texts[0];
        EXPECT_EQ(run.result.rc, 1012);
    }
    // The empty cell's own message gives the row.
    LibraryRun run = run_library_copy(base, "keys_shown_row", "keys",
                                      "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (NULL, 1001, 200, 50, 50);");
    EXPECT_EQ(query(run.lib, "SELECT substr(MESSAGE_TEXT, 1, 52) FROM RES_MESSAGE WHERE MESSAGE_SK = 346"),
              Rows{"DELIVERY_ID in table REQ_PROD_GEO_MISMATCH is empty "});
}
