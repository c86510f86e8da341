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
// 347 for a fraction, 349 beyond the range).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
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

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// SQL that gives the record keyed `from` the key `to` in every input table
// column of `kind`: "GEO" (GEO_HIER_SK, PARENT_GEO_HIER_SK, DC_GEO_HIER_SK),
// "PROD" (PROD_HIER_SK, PARENT_PROD_HIER_SK) or "DELIVERY" (DELIVERY_ID).
std::string rekey(const std::string &kind, int from, int to)
{
    std::string sql;
    const std::string tables = source_text("db/tables.tsv");
    size_t at = 0;
    while (at < tables.size()) {
        size_t end = tables.find('\n', at);
        if (end == std::string::npos) end = tables.size();
        const std::string line = tables.substr(at, end - at);
        at = end + 1;
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos || line.find("\tinput") == std::string::npos) continue;
        const std::string table = line.substr(0, t1), column = line.substr(t1 + 1, t2 - t1 - 1);
        const bool wanted = kind == "DELIVERY" ? column == "DELIVERY_ID"
                                               : column.size() >= kind.size() + 8 &&
                                                     column.compare(column.size() - kind.size() - 8, std::string::npos,
                                                                    kind + "_HIER_SK") == 0;
        if (!wanted) continue;
        sql += "UPDATE " + table + " SET " + column + " = " + std::to_string(to) + " WHERE " + column + " = " +
               std::to_string(from) + ";";
    }
    return sql;
}

Rows all_messages(const std::string &lib)
{
    return query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE ORDER BY rowid");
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

LibraryRun run_case(const std::string &name, const std::string &sql)
{
    return run_library_file("keys_" + name, "keys", sql);
}

struct Row {
    std::string sql;  // %s: the cell that names nothing; {K}: the record's key
    int message;      // what the row meets besides the cell's own message (0: nothing)
    bool key;         // the cell is a record's key, whose empty cell is named (346)
};

struct Kind {
    const char *name;
    std::function<std::string(int)> keyed;  // the library with the record keyed so
    std::vector<int> keys;                  // keys that might stand for "nothing"
    std::function<int(int)> other;          // a key no record of the example has, in the same order
    std::vector<Row> rows;
};

int far(int) { return 9999; }

void check_kind(const Kind &kind)
{
    SCOPED_TRACE(kind.name);
    struct Cell {
        const char *sql;
        int named;  // the message that names the cell
    } cells[] = {{"NULL", 346}, {"'x'", 358}, {"2.5", 347}, {"3e9", 349}};
    for (int key : kind.keys) {
        SCOPED_TRACE("keyed " + std::to_string(key));
        const int other = kind.other(key);
        const std::string keyed = kind.keyed(key);
        const std::string otherwise = kind.keyed(other);
        {
            LibraryRun a = run_case(std::string(kind.name) + "_keyed", keyed);
            LibraryRun b = run_case(std::string(kind.name) + "_otherwise", otherwise);
            EXPECT_LT(a.result.rc, 1000) << a.result.joined();
            EXPECT_EQ(a.result.rc, b.result.rc) << b.result.joined();
            EXPECT_EQ(all_messages(a.lib), all_messages(b.lib));
            EXPECT_EQ(results_keyed(a.lib, key, key), results_keyed(b.lib, other, key));
            EXPECT_GT(results_keyed(a.lib, key, key).size(), 12u);
        }
        for (const Row &row : kind.rows) {
            for (const Cell &cell : cells) {
                const std::string added = replaced(row.sql, "%s", cell.sql);
                SCOPED_TRACE(added);
                LibraryRun a =
                    run_case(std::string(kind.name) + "_nothing_keyed", keyed + replaced(added, "{K}", std::to_string(key)));
                LibraryRun b = run_case(std::string(kind.name) + "_nothing_otherwise",
                                        otherwise + replaced(added, "{K}", std::to_string(other)));
                EXPECT_EQ(a.result.rc, b.result.rc) << a.result.joined() << "\n----\n" << b.result.joined();
                const Rows numbers = all_messages(a.lib);
                EXPECT_EQ(numbers, all_messages(b.lib));
                auto has = [&](int n) { return std::find(numbers.begin(), numbers.end(), std::to_string(n)) != numbers.end(); };
                if (cell.named != 346 || row.key) EXPECT_TRUE(has(cell.named)) << a.result.joined();
                if (row.message) EXPECT_TRUE(has(row.message)) << a.result.joined();
                if (a.result.rc < 1000) EXPECT_EQ(results_keyed(a.lib, key, key), results_keyed(b.lib, other, key));
                EXPECT_EQ(a.result.live_pools, 0u);
            }
        }
    }
}

const std::vector<int> kStandIns = {-1, INT_MIN};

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
// K, in pack group 5, whose handling cost at the east region's stores is
// 0.9.
std::string grouped_pack(int outer)
{
    const std::string k = std::to_string(outer);
    return example_sql() + "DELETE FROM REQ_PACK_GEO_COST;"
                           "INSERT INTO PACK_DM VALUES (" + k + ", 101, 4, 'PP_TEE_CREW', 1, 1, 1);"
                           "INSERT INTO PACK_PACK_GROUP VALUES (" + k + ", 5);"
                           "INSERT INTO PACK_GROUP_GEO_SETTINGS VALUES (5, 2, 50, 0.9);";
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

}  // namespace

std::function<std::string(int)> example_keyed(const std::string &kind, int from)
{
    return [kind, from](int to) { return example_sql() + rekey(kind, from, to); };
}

// The hierarchies and deliveries: rows that name a node or delivery, and
// rows that would make one.
TEST(KeysRun, AGeographyNodeKeyedAsAStandInIsReachedOnlyByItsKey)
{
    check_kind({"chain", example_keyed("GEO", 1), kStandIns, far,
                {{"INSERT INTO REQ_PACK_GEO_COST VALUES (1, 'PP_TEE_CREW', %s, 9, 9, 999);", 613, true},
                 {"INSERT INTO REQ_PROD_GEO VALUES (1, 101, %s, 30, -1, -1);", 613, true},
                 {"INSERT INTO T_GEOGRAPHY_DM VALUES (%s, 'GHOST', 2, 0);", 0, true}}});
}

TEST(KeysRun, AProductNodeKeyedAsAStandInIsReachedOnlyByItsKey)
{
    check_kind({"style", example_keyed("PROD", 100), kStandIns, far,
                {{"INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (1, %s, 200, 50, 50);", 612, true},
                 {"INSERT INTO REQ_PROD_GEO VALUES (1, %s, 200, 30, -1, -1);", 612, true},
                 {"INSERT INTO T_PRODUCT_DM VALUES (%s, 'GHOST', 3);", 0, true}}});
}

TEST(KeysRun, ADeliveryKeyedAsAStandInIsReachedOnlyByItsKey)
{
    check_kind({"delivery", example_keyed("DELIVERY", 2), kStandIns, far,
                {{"INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (%s, 1001, 200, 50, 50);", 419, true},
                 // After the last need row of delivery 2, of the same style and store.
                 {"INSERT INTO REQ_STORE_SIZE_NEED VALUES (%s, 'TEE_VNECK', 'STORE_008', 3, 'TEE_VNECK_M', 5);", 419,
                  true},
                 {"INSERT INTO REQ_DELIVERY VALUES (%s, 24600, 1);", 0, true}}});
}

// Delivery 2 as delivery type K of the pack recommendation tables. Types
// are recommended in the order of their ids, so the other key keeps K's
// place below type 1.
TEST(KeysRun, ADeliveryTypeKeyedAsAStandInIsReachedOnlyByItsKey)
{
    auto typed_keyed = [](int type) {
        const std::string k = std::to_string(type);
        return example_with("r") + "INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (1, 1), (2, " + k + ");" +
               "UPDATE REQ_PACKREC_SETTING SET DELIVERY_ID = " + k + " WHERE DELIVERY_ID = 2;" +
               "UPDATE REQ_PACKREC_INNER SET DELIVERY_ID = " + k + " WHERE DELIVERY_ID = 2;" +
               "UPDATE REQ_PACKREC_GEO_COST SET DELIVERY_ID = " + k + " WHERE DELIVERY_ID = 2;";
    };
    check_kind({"delivery_type", typed_keyed, kStandIns, [](int) { return -5; },
                {{"INSERT INTO REQ_PACKREC_INNER VALUES (%s, 'TEE_CREW', 6);", 621, true},
                 {"INSERT INTO REQ_PACKREC_DELIVERY_TYPE VALUES (2, %s);", 0, true}}});
}

// Profile 11 of the lookup example. Profile -1 is also the one the steps
// make for sizes nobody asked for, and -s the one of the single size s: a
// cell that names nothing reaches neither.
TEST(KeysRun, AProfileKeyedAsAStandInIsReachedOnlyByItsId)
{
    auto profile_keyed = [](int id) {
        const std::string k = std::to_string(id);
        return example_with("p") + "UPDATE PROFILE SET PROFILE_ID = " + k + " WHERE PROFILE_ID = 11;" +
               "UPDATE PROFILE_CLUSTER SET PROFILE_ID = " + k + " WHERE PROFILE_ID = 11;" +
               "UPDATE PROFILE_CLUSTER_CONTRIB SET PROFILE_ID = " + k + " WHERE PROFILE_ID = 11;";
    };
    check_kind({"profile", profile_keyed, kStandIns, far,
                {{"INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (%s, 1, 3, 0.9);", 372, true},
                 {"INSERT INTO PROFILE_CLUSTER VALUES (%s, 1, 200, 0);", 372, true},
                 {"INSERT INTO PROFILE_ATTR VALUES (%s, 3, 'RED', 1);", 372, true},
                 {"INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1, 100, %s, 1, 3, 3, 0.5);", 464, true},
                 {"UPDATE REQUEST SET REQUEST_TYPE = 'PLK'; INSERT INTO REQ_PROD_GEO_PROFILE VALUES "
                  "(1, 100, 'TEE_CREW', 200, 'STORE_001', %s, 1, 0, '', 0, -1, -1);",
                  0, true},
                 {"INSERT INTO PROFILE VALUES (%s, 100, 'GHOST', 24411, 24714, 24395, -1);", 0, true}}});
}

// Cluster 1 of profile 11.
TEST(KeysRun, AClusterKeyedAsAStandInIsReachedOnlyByItsId)
{
    auto cluster_keyed = [](int id) {
        const std::string k = std::to_string(id);
        return example_with("p") + "UPDATE PROFILE_CLUSTER SET CLUSTER_ID = " + k +
               " WHERE PROFILE_ID = 11 AND CLUSTER_ID = 1;" + "UPDATE PROFILE_CLUSTER_CONTRIB SET CLUSTER_ID = " +
               k + " WHERE PROFILE_ID = 11 AND CLUSTER_ID = 1;";
    };
    check_kind({"cluster", cluster_keyed, kStandIns, far,
                {{"INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (1, 100, 11, %s, 3, 3, 0.5);", 464, true},
                 {"INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (11, %s, 3, 0.9);", 0, true},
                 {"UPDATE PROFILE_CLUSTER SET CLUSTER_ID = %s WHERE PROFILE_ID = 11 AND GEO_HIER_SK = 200;", 0,
                  true}}});
}

// The size attribute, and an attribute the lookup scores on: a row whose
// attribute key names nothing gives no attribute, a style scored on it asks
// for none, and a profile that requires it requires one no product has.
TEST(KeysRun, TheSizeAttributeKeyedAsAStandInIsReachedOnlyByItsKey)
{
    auto size_keyed = [](int attr) {
        const std::string k = std::to_string(attr);
        return example_sql() + "UPDATE ATTRIBUTE_KEYS SET ATTR_SK = " + k + " WHERE ATTR_SK = 1;" +
               "UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = " + k + " WHERE PROD_ATTR_SK = 1;";
    };
    check_kind({"size_attribute", size_keyed, kStandIns, far,
                {// TEE_CREW_XS loses its size: each of its needs meets 432.
                 {"UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = %s WHERE PROD_HIER_SK = 1001 AND PROD_ATTR_SK = {K};",
                  432, true},
                 {"INSERT INTO PRODUCT_ATTRIBUTES VALUES (1002, %s, '9', 1);", 0, true},
                 {"INSERT INTO ATTRIBUTE_KEYS VALUES (%s, 'GHOST', 'C');", 0, true}}});
}

TEST(KeysRun, AScoredAttributeKeyedAsAStandInIsReachedOnlyByItsKey)
{
    check_kind({"scored_attribute", colored_profiles, kStandIns, far,
                {{"INSERT INTO PROFILE_ATTR VALUES (10, %s, 'GREEN', 1);", 0, true},
                 {"INSERT INTO PROFILE_RELEVANT_ATTR VALUES (101, %s, 2);", 0, true},
                 {"UPDATE PRODUCT_ATTRIBUTES SET PROD_ATTR_SK = %s WHERE PROD_HIER_SK = 100 AND PROD_ATTR_SK = {K};",
                  0, true}}});
}

// A pack's inner and outer keys of the pack master: a PACK_PROD or
// PACK_PACK_GROUP row whose pack key names nothing reaches no pack, and a
// pack whose master key cell names nothing has no such key, which no row
// reaches.
TEST(KeysRun, AnInnerPackKeyedAsAStandInIsReachedOnlyByItsKey)
{
    check_kind({"inner_pack", master_packs, kStandIns, far,
                {{"INSERT INTO PACK_PROD VALUES (%s, 1003, 2);", 0, true},
                 {"UPDATE PACK_DM SET CHILD_PACK_SK = %s WHERE PACK_ID = 'PP_TEE_CREW';", 0, false},
                 // An inner key that names nothing and a PACK_PROD row whose
                 // pack key names nothing do not meet.
                 {"UPDATE PACK_DM SET CHILD_PACK_SK = %s WHERE PACK_ID = 'PP_TEE_CREW';"
                  "INSERT INTO PACK_PROD VALUES (%s, 1003, 6);",
                  0, true}}});
}

// Two master rows of one pack that differ in a key cell that names nothing
// and one keyed -1 differ (368), as they would otherwise.
TEST(KeysRun, AnOuterPackKeyedAsAStandInIsReachedOnlyByItsKey)
{
    check_kind({"outer_pack", grouped_pack, kStandIns, far,
                {{"INSERT INTO PACK_PACK_GROUP VALUES (%s, 6);", 0, true},
                 {"INSERT INTO PACK_DM VALUES (%s, 101, 4, 'PP_TEE_CREW', 1, 1, 1);", 368, false}}});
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        LibraryRun run = run_case("shown", keyed + "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (" + c.cell +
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
    LibraryRun run = run_case("shown_row", keyed + "INSERT INTO REQ_PROD_GEO_MISMATCH VALUES (NULL, 1001, 200, 50, 50);");
    EXPECT_EQ(query(run.lib, "SELECT substr(MESSAGE_TEXT, 1, 52) FROM RES_MESSAGE WHERE MESSAGE_SK = 346"),
              Rows{"DELIVERY_ID in table REQ_PROD_GEO_MISMATCH is empty "});
}
