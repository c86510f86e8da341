// What the purchase-order end-to-end tests read back from a run: the DC
// orders against what the stores received, the result tables, and the
// running cost the heuristic logs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "module_runner.h"

namespace zdl::test::po {

// Per delivery and pack: the DC orders' whole outers in inners, and the
// inners the stores received; the two columns must agree.
inline std::vector<std::string> dc_against_store_inners(const std::string &lib)
{
    return query(lib,
                 "SELECT t.DELIVERY_ID, t.PACK_ID, CAST(t.NUM_OUTERS * h.NUM_OF_INNERS AS INTEGER), "
                 "CAST(COALESCE((SELECT SUM(g.NUM_UNOPEN_OUTERS * h.NUM_OF_INNERS + g.NUM_LOOSE_INNERS) "
                 "FROM RES_PACK_GEO_QTY g WHERE g.DELIVERY_ID = t.DELIVERY_ID AND g.PACK_ID = t.PACK_ID "
                 "AND g.GEO_ID LIKE 'STORE%'), 0) AS INTEGER) "
                 "FROM RES_PACK_TOTAL t JOIN REQ_PACK_HIER h ON h.PACK_ID = t.PACK_ID ORDER BY t.ROWID");
}

// Every DC order reaches the stores inner for inner, and something is ordered.
inline void expect_dc_orders_match_stores(const std::string &lib)
{
    std::vector<std::string> rows = dc_against_store_inners(lib);
    ASSERT_FALSE(rows.empty());
    int ordered = 0;
    for (const std::string &row : rows) {
        size_t b = row.rfind('|');
        size_t a = row.rfind('|', b - 1);
        std::string dc_inners = row.substr(a + 1, b - a - 1);
        std::string store_inners = row.substr(b + 1);
        EXPECT_EQ(dc_inners, store_inners) << row;
        if (store_inners != "0") ++ordered;
    }
    EXPECT_GT(ordered, 0);
}

// The order tables and the objective, table by table, for comparing runs.
inline std::vector<std::string> results(const std::string &lib)
{
    std::vector<std::string> all;
    for (const char *table : {"RES_PACK_TOTAL", "RES_PACK_GEO_QTY", "RES_PROD_GEO_SIZE_QTY", "RES_OPT_OBJECTIVE_VALUE"}) {
        all.push_back(std::string("-- ") + table);
        for (const std::string &row : query(lib, std::string("SELECT * FROM ") + table + " ORDER BY ROWID"))
            all.push_back(row);
    }
    return all;
}

// The running cost the heuristic reports last in each unit's solve, summed
// per delivery.
inline std::map<int, double> running_costs(const RunResult &r)
{
    std::map<int, double> out;
    int delivery = -1;
    double last = 0.0;
    const std::string processing = " Processing Delivery ";
    const std::string cost = "COST: total cost of solution = ";
    for (const std::string &line : r.log) {
        if (line.rfind(processing, 0) == 0) delivery = std::stoi(line.substr(processing.size()));
        if (line.rfind(cost, 0) == 0) last = std::stod(line.substr(cost.size()));
        if (line.rfind("TIME: Total time for repair step", 0) == 0) out[delivery] += last;
    }
    return out;
}

// The first column of the first row as a number; no row or NULL is 0.
inline double number(const std::string &lib, const std::string &sql)
{
    std::vector<std::string> rows = query(lib, sql);
    return rows.empty() || rows[0] == "NULL" ? 0.0 : std::stod(rows[0]);
}

}  // namespace zdl::test::po
