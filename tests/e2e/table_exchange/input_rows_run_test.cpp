// Input rows the readers must not settle silently, run end to end on the
// example libraries: ids longer than the model keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api.h"
#include "module_runner.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

// Every row of every result table but RES_MESSAGE, table by table.
Rows plan_of(const std::string &lib)
{
    Rows all;
    for (const std::string &table :
         query(lib, "SELECT name FROM sqlite_master WHERE type = 'table' AND SUBSTR(name, 1, 4) = 'RES_' "
                    "AND name <> 'RES_MESSAGE' ORDER BY name")) {
        all.push_back("-- " + table);
        for (const std::string &row : query(lib, "SELECT * FROM " + table + " ORDER BY ROWID")) all.push_back(row);
    }
    return all;
}

// The message numbers among `wanted`, in the order written.
std::vector<int> messages_among(const std::string &lib, const std::vector<int> &wanted)
{
    std::vector<int> out;
    for (const std::string &n : query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE ORDER BY rowid"))
        for (int w : wanted)
            if (std::stoi(n) == w) out.push_back(w);
    return out;
}

std::string bytes_of_hex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The texts of RES_MESSAGE (ids and message) that are not valid UTF-8.
Rows undecodable_messages(const std::string &lib)
{
    Rows bad;
    for (const std::string &row :
         query(lib, "SELECT hex(PROD_ID) || '|' || hex(GEO_ID) || '|' || hex(MESSAGE_TEXT) FROM RES_MESSAGE")) {
        size_t from = 0;
        for (;;) {
            size_t bar = row.find('|', from);
            std::string text = bytes_of_hex(row.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            std::string valid(text.size() * 3 + 1, '\0');
            valid.resize(static_cast<size_t>(zdl_text_make_valid(text.data(), static_cast<int64_t>(text.size()),
                                                                 valid.data(), static_cast<int64_t>(valid.size()))));
            if (valid != text) bad.push_back(text);
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
    }
    return bad;
}

// A library file made from SQL and the one run on it (library names are of
// at most 8 characters, file names are not).
LibraryRun run_sql(const std::string &file, const std::string &sql)
{
    LibraryRun run;
    run.lib = make_library("inrows_" + file, sql);
    run.result = run_on("inrows", run.lib);
    return run;
}

// UPDATEs that give an id another text in every input table that names it.
std::string rename(const std::vector<const char *> &columns, const std::string &from, const std::string &to)
{
    std::string sql;
    for (const char *c : columns) {
        std::string tc = c;
        size_t dot = tc.find('.');
        std::string table = tc.substr(0, dot), column = tc.substr(dot + 1);
        sql += "UPDATE " + table + " SET " + column + " = '" + to + "' WHERE " + column + " = '" + from + "';";
    }
    return sql;
}

const std::vector<const char *> kGeoIdColumns = {
    "T_GEOGRAPHY_DM.GEO_ID",   "REQ_PROD_GEO_PROFILE.GEO_ID", "REQ_PROD_SIZE.GEO_ID",
    "REQ_SKU_STORE_MIN.GEO_ID", "REQ_STORE_SIZE_NEED.GEO_ID",  "REQ_DC_STORE.GEO_ID",
    "REQ_INVENTORY.GEO_ID",    "REQ_PACKREC_GEO_COST.GEO_ID", "REQ_PACK_GEO_CONSTR.GEO_ID"};
const std::vector<const char *> kProdIdColumns = {
    "T_PRODUCT_DM.PROD_ID",        "REQ_PROD_SIZE.PROD_ID",          "REQ_SKU_STORE_MIN.PROD_ID",
    "REQ_STORE_SIZE_NEED.PROD_ID", "REQ_STORE_SIZE_NEED.SKU_PROD_ID", "REQ_INVENTORY.PROD_ID",
    "REQ_ORDER_QTY_CONSTR.PROD_ID", "REQ_PACK.PROD_ID",               "REQ_PACKREC_SETTING.PROD_ID",
    "REQ_PACKREC_INNER.PROD_ID",   "REQ_PACKREC_GEO_COST.PROD_ID",   "REQ_PROD_ATTR.PROD_ID",
    "REQ_PROD_GEO_PROFILE.PROD_ID"};
const std::vector<const char *> kPackIdColumns = {"PACK_DM.PACK_ID", "REQ_PACK.PACK_ID", "REQ_PACK_HIER.PACK_ID",
                                                  "REQ_PACK_GEO_COST.PACK_ID", "REQ_PACK_GEO_CONSTR.PACK_ID"};

}  // namespace

// Every table reads an id 32 bytes wide, cut between two characters, so an
// id given longer still names its node wherever it appears, and is named
// whole once (365). A store id of 37 bytes used to be cut inside a
// character: RES_MESSAGE got text no reader could decode, and the run
// stopped with "not a known store"; a 33-byte id stopped the same way. Now
// the plan is the example's own, with the store under its cut id.
TEST(InputRowsRun, LongIdsAreCutAlikeEverywhereAndNamedOnce)
{
    const std::string shop = "A\xE5\xBA\x97\xE8\x88\x97_\xE6\x9D\xB1\xE4\xBA\xAC_\xE6\xB8\x8B\xE8\xB0\xB7_"
                             "\xE3\x82\xBB\xE3\x83\xB3\xE3\x82\xBF";  // A店舗_東京_渋谷_センタ, 31 bytes
    const std::string x32(32, 'X');
    struct Case {
        const char *name;
        std::string sql;
        std::vector<std::string> named;  // the whole ids 365 names, in order
        std::string store_now;           // STORE_001's id in the results, when the plan is the example's
    };
    const Case cases[] = {
        {"store_37_bytes", rename(kGeoIdColumns, "STORE_001", shop + "\xE3\x83\xBC\xE8\xA1\x97"),
         {shop + "\xE3\x83\xBC\xE8\xA1\x97"}, shop},
        {"store_33_ascii", rename(kGeoIdColumns, "STORE_001", "STORE_001_WITH_A_VERY_LONG_NAME_X"),
         {"STORE_001_WITH_A_VERY_LONG_NAME_X"}, "STORE_001_WITH_A_VERY_LONG_NAME_"},
        // Two ids that agree in 32 bytes are one id: both are named.
        {"two_skus", rename(kProdIdColumns, "TEE_CREW_M", x32 + "M") + rename(kProdIdColumns, "TEE_CREW_L", x32 + "L"),
         {x32 + "M", x32 + "L"}, ""},
        {"two_packs", rename(kPackIdColumns, "BK_TEE_CREW_M", x32 + "A") + rename(kPackIdColumns, "BK_TEE_CREW_L", x32 + "B"),
         {x32 + "A", x32 + "B"}, ""},
    };
    LibraryRun example = run_sql("longid_example", example_sql());
    ASSERT_EQ(example.result.rc, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRun run = run_sql(std::string("longid_") + c.name, example_sql() + c.sql);
        EXPECT_EQ(run.result.rc, 4) << run.result.joined();
        EXPECT_EQ(messages_among(run.lib, {365, 412, 427, 441, 517, 520, 521}),
                  std::vector<int>(c.named.size(), 365));
        Rows named = query(run.lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE WHERE MESSAGE_SK = 365 ORDER BY rowid");
        ASSERT_EQ(named.size(), c.named.size());
        for (size_t i = 0; i < named.size(); ++i)
            EXPECT_NE(named[i].find(" " + c.named[i] + " in table "), std::string::npos) << named[i];
        EXPECT_EQ(undecodable_messages(run.lib), Rows{});
        if (!c.store_now.empty()) {
            Rows expected;
            for (const std::string &row : plan_of(example.lib)) {
                std::string r = row;
                for (size_t at = r.find("STORE_001"); at != std::string::npos; at = r.find("STORE_001", at + c.store_now.size()))
                    r.replace(at, 9, c.store_now);
                expected.push_back(r);
            }
            EXPECT_EQ(plan_of(run.lib), expected);
        }
    }
}
