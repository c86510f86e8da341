// The written objective priced from outside: every figure of
// RES_OPT_OBJECTIVE_VALUE recomputed from the input tables and the orders
// the result tables hold, for the example's shape of request (costs and
// penalties given at the top of the geography, MISMATCH_RATE_DEFAULT 1, no
// cost settings, OPT_GEO_RESULT_CD 2 so that the DC rows of
// RES_PACK_GEO_QTY are there).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "module_runner.h"

namespace zdl::test::objective {

inline std::vector<std::string> fields(const std::string &row)
{
    std::vector<std::string> out;
    std::stringstream in(row);
    std::string f;
    while (std::getline(in, f, '|')) out.push_back(f);
    return out;
}

// The default mismatch pricing of a store SKU (one penalty per side,
// MISMATCH_RATE_DEFAULT 1): the units over or under the need are priced in
// four bands of a quarter of the need each, at a quarter, a half, three
// quarters and the whole of the side's penalty; over units beyond the last
// band keep the whole penalty.
inline double banded_mismatch(int qty, double need, double penalty, double factor)
{
    double off = qty > need ? qty - need : need - qty;
    if (off < 0.00001) return 0.0;
    double cost = 0.0;
    for (int band = 0; band < 4 && off > 0.0; ++band) {
        double width = 0.25 * need;
        double taken = band == 3 && qty > need ? off : (off < width ? off : width);
        cost += taken * 0.25 * (band + 1) * penalty;
        off -= taken;
    }
    return factor * cost;
}

struct Figures {
    double handling = 0.0;  // the stores' handling of what they receive
    double opening = 0.0;   // outers opened at the DC
    double mismatch = 0.0;
};

using Key = std::pair<int, std::string>;  // delivery, DC

inline std::map<Key, Figures> recompute(const std::string &lib)
{
    std::map<Key, Figures> out;
    // REQUEST: mismatch, handling, over and under factors.
    std::vector<std::string> f = fields(query(lib, "SELECT MISMATCH_PENALTY_FACTOR, HANDLING_COST_FACTOR, "
                                                   "OVER_PENALTY_FACTOR, UNDER_PENALTY_FACTOR FROM REQUEST")[0]);
    double mismatch_factor = std::stod(f[0]), handling_factor = std::stod(f[1]);
    double over_factor = std::stod(f[2]), under_factor = std::stod(f[3]);
    std::vector<std::string> p = fields(query(lib, "SELECT OVER_PENALTY, UNDER_PENALTY FROM ZANDREL_PROD_GEO_SETTING")[0]);
    double over_penalty = std::stod(p[0]), under_penalty = std::stod(p[1]);

    // Units each store receives of each SKU it needs, from its pack rows.
    for (const std::string &row : query(
             lib, "SELECT n.DELIVERY_ID, d.DC_GEO_ID, n.SIZE_NEED_QTY, COALESCE((SELECT SUM((q.NUM_UNOPEN_OUTERS * "
                  "h.NUM_OF_INNERS + q.NUM_LOOSE_INNERS) * k.NUM_OF_UNITS) FROM RES_PACK_GEO_QTY q "
                  "JOIN REQ_PACK_HIER h ON h.PACK_ID = q.PACK_ID JOIN REQ_PACK k ON k.PACK_ID = q.PACK_ID "
                  "AND k.PROD_ID = n.SKU_PROD_ID WHERE q.DELIVERY_ID = n.DELIVERY_ID AND q.GEO_ID = n.GEO_ID), 0) "
                  "FROM REQ_STORE_SIZE_NEED n JOIN REQ_DC_STORE d ON d.DELIVERY_ID = n.DELIVERY_ID "
                  "AND d.GEO_ID = n.GEO_ID")) {
        std::vector<std::string> c = fields(row);
        double need = std::stod(c[2]);
        int qty = std::stoi(c[3]);
        double cost = qty > need ? banded_mismatch(qty, need, over_penalty, mismatch_factor * over_factor)
                                 : banded_mismatch(qty, need, under_penalty, mismatch_factor * under_factor);
        out[{std::stoi(c[0]), c[1]}].mismatch += cost;
    }
    // Store handling at the rates the request gives at the top of the
    // geography.
    for (const std::string &row : query(
             lib, "SELECT q.DELIVERY_ID, d.DC_GEO_ID, SUM(q.NUM_UNOPEN_OUTERS * c.OUTER_PACK_HANDLE_COST + "
                  "q.NUM_LOOSE_INNERS * c.INNER_PACK_HANDLE_COST) FROM RES_PACK_GEO_QTY q "
                  "JOIN REQ_DC_STORE d ON d.DELIVERY_ID = q.DELIVERY_ID AND d.GEO_ID = q.GEO_ID "
                  "JOIN REQ_PACK_GEO_COST c ON c.DELIVERY_ID = q.DELIVERY_ID AND c.PACK_ID = q.PACK_ID "
                  "AND c.GEO_HIER_SK = 1 GROUP BY 1, 2")) {
        std::vector<std::string> c = fields(row);
        out[{std::stoi(c[0]), c[1]}].handling += handling_factor * std::stod(c[2]);
    }
    // A DC opens every outer it buys that does not go on whole to a store.
    for (const std::string &row : query(
             lib, "SELECT q.DELIVERY_ID, q.GEO_ID, q.NUM_UNOPEN_OUTERS * h.NUM_OF_INNERS + q.NUM_LOOSE_INNERS, "
                  "h.NUM_OF_INNERS, c.OPENING_COST, COALESCE((SELECT SUM(s.NUM_UNOPEN_OUTERS) FROM RES_PACK_GEO_QTY s "
                  "JOIN REQ_DC_STORE d ON d.DELIVERY_ID = s.DELIVERY_ID AND d.GEO_ID = s.GEO_ID "
                  "WHERE s.DELIVERY_ID = q.DELIVERY_ID AND s.PACK_ID = q.PACK_ID AND d.DC_GEO_ID = q.GEO_ID), 0) "
                  "FROM RES_PACK_GEO_QTY q JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE = 2 "
                  "JOIN REQ_PACK_HIER h ON h.PACK_ID = q.PACK_ID JOIN REQ_PACK_GEO_COST c "
                  "ON c.DELIVERY_ID = q.DELIVERY_ID AND c.PACK_ID = q.PACK_ID AND c.GEO_HIER_SK = 1")) {
        std::vector<std::string> c = fields(row);
        int bought = std::stoi(c[2]), per_outer = std::stoi(c[3]);
        EXPECT_EQ(bought % per_outer, 0) << "a DC buys whole outers: " << row;
        int opened = bought / per_outer - std::stoi(c[5]);
        EXPECT_GE(opened, 0) << row;
        out[{std::stoi(c[0]), c[1]}].opening += handling_factor * opened * std::stod(c[4]);
    }
    return out;
}

}  // namespace zdl::test::objective
