// Pack recommendation end to end: the example request with recommendation
// settings (examples/example_rec.sql) run as "REC", "RECO", "LDR"
// and "LDRO" through the loaded module, checked on the result tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

std::string fixture(const std::string &name) { return source_text("tests/e2e/pack_recommendation/" + name); }

bool looks_up(const std::string &type) { return type == "LDR" || type == "LDRO"; }
bool optimizes(const std::string &type) { return type == "RECO" || type == "LDRO"; }

// The example, its profiles for the lookup types, the request type, the
// recommendation settings and the given variants, in that order.
// Then extra SQL of the caller.
LibraryRun run_rec(const std::string &name, const std::string &type, const std::vector<std::string> &variants = {},
                   const std::string &extra_sql = "")
{
    std::string sql = example_sql();
    if (looks_up(type)) sql += source_text("examples/example_profiles.sql");
    sql += source_text("examples/example_rec.sql");
    sql += "UPDATE REQUEST SET REQUEST_TYPE = '" + type + "';";
    for (const std::string &v : variants) sql += fixture(v);
    sql += extra_sql;
    return run_library(name, sql, "V=1");
}

std::vector<std::string> rows(const std::string &lib, const std::string &sql) { return query(lib, sql); }

int count(const std::string &lib, const std::string &sql)
{
    std::vector<std::string> r = query(lib, sql);
    return r.empty() ? 0 : std::stoi(r[0]);
}

std::vector<std::string> pack_results(const std::string &lib)
{
    std::vector<std::string> all;
    for (const char *table : {"RES_PACK", "RES_PACK_HIER", "RES_PACK_GEO_CONSTR", "RES_PACK_TOTAL", "RES_PACK_GEO_QTY"}) {
        all.push_back(std::string("-- ") + table);
        for (const std::string &row : query(lib, std::string("SELECT * FROM ") + table + " ORDER BY ROWID"))
            all.push_back(row);
    }
    return all;
}

// Recommended packs over the group's limits: more than 2 per style and
// delivery, an inner size the settings do not allow, or an outer above 24
// units. Each offending row names what broke.
std::vector<std::string> limit_violations(const std::string &lib)
{
    std::vector<std::string> bad;
    for (const std::string &row :
         rows(lib, "SELECT c.DELIVERY_ID, a.PARENT_PROD_HIER_SK, COUNT(DISTINCT c.PACK_ID) FROM RES_PACK_GEO_CONSTR c "
                   "JOIN RES_PACK p ON p.PACK_ID = c.PACK_ID JOIN T_PRODUCT_DM d ON d.PROD_ID = p.PROD_ID "
                   "JOIN T_PROD_HIER_ASSOC_DM a ON a.PROD_HIER_SK = d.PROD_HIER_SK AND a.PARENT_PROD_LVL = 3 "
                   "WHERE c.PACK_ID LIKE 'PR%' GROUP BY 1, 2 HAVING COUNT(DISTINCT c.PACK_ID) > 2"))
        bad.push_back("too many packs: " + row);
    for (const std::string &row :
         rows(lib, "SELECT p.PACK_ID, SUM(p.NUM_OF_UNITS), h.NUM_OF_INNERS FROM RES_PACK p "
                   "JOIN RES_PACK_HIER h ON h.PACK_ID = p.PACK_ID WHERE p.PACK_ID LIKE 'PR%' GROUP BY p.PACK_ID "
                   "HAVING SUM(p.NUM_OF_UNITS) NOT IN (6, 12) OR SUM(p.NUM_OF_UNITS) * h.NUM_OF_INNERS > 24"))
        bad.push_back("inner or outer size: " + row);
    return bad;
}

// Recommended packs ordered in a delivery in fewer inners than the minimum
// order of 10 (an unordered pack breaks nothing).
std::vector<std::string> order_min_violations(const std::string &lib)
{
    return rows(lib, "SELECT t.DELIVERY_ID, t.PACK_ID, SUM(t.NUM_OUTERS) * h.NUM_OF_INNERS FROM RES_PACK_TOTAL t "
                     "JOIN RES_PACK_HIER h ON h.PACK_ID = t.PACK_ID WHERE t.PACK_ID LIKE 'PR%' "
                     "GROUP BY t.DELIVERY_ID, t.PACK_ID "
                     "HAVING SUM(t.NUM_OUTERS) > 0 AND SUM(t.NUM_OUTERS) * h.NUM_OF_INNERS < 10");
}

// Every row of every result table, table by table in table-name order.
std::vector<std::string> all_results(const std::string &lib)
{
    std::vector<std::string> all;
    for (const std::string &table :
         query(lib, "SELECT name FROM sqlite_master WHERE type = 'table' AND SUBSTR(name, 1, 4) = 'RES_' ORDER BY name")) {
        all.push_back("-- " + table);
        for (const std::string &row : query(lib, "SELECT * FROM " + table + " ORDER BY ROWID")) all.push_back(row);
    }
    return all;
}

bool ends_ok(int rc) { return rc == 0 || rc == 4; }

}  // namespace

// Each recommending type ends well, publishes packs into the three pack
// tables within the group's limits, and for the optimizing types orders
// them, never below the minimum order; a second run writes the same bytes.
TEST(PackRecRun, EveryRecommendingTypePublishesWithinTheLimits)
{
    for (const std::string type : {"REC", "RECO", "LDR", "LDRO"}) {
        SCOPED_TRACE(type);
        std::string name = "r" + type;  // library names hold at most 8 characters
        LibraryRun first = run_rec(name + "a", type);
        ASSERT_TRUE(ends_ok(first.result.rc)) << first.result.joined();
        EXPECT_EQ(first.result.live_pools, 0u);  // every run's pool is gone
        for (const char *table : {"RES_PACK", "RES_PACK_HIER", "RES_PACK_GEO_CONSTR"})
            EXPECT_GT(count(first.lib, std::string("SELECT COUNT(*) FROM ") + table + " WHERE PACK_ID LIKE 'PR%'"), 0)
                << table;
        EXPECT_EQ(limit_violations(first.lib), std::vector<std::string>{});
        if (optimizes(type)) {
            EXPECT_GT(count(first.lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL WHERE NUM_OUTERS > 0"), 0);
            EXPECT_GT(count(first.lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY"), 0);
            if (type == "RECO") EXPECT_EQ(order_min_violations(first.lib), std::vector<std::string>{});
        }
        LibraryRun second = run_rec(name + "b", type);
        EXPECT_EQ(second.result.rc, first.result.rc);
        EXPECT_EQ(pack_results(second.lib), pack_results(first.lib));
    }
}

// A negative inner handling cost is refused with the product and the place
// of its row in RES_MESSAGE; with delivery types the row names a type, so
// no delivery is attached.
TEST(PackRecRun, RefusedInnerCostNamesProductAndPlace)
{
    struct {
        const char *lib;
        const char *types;
        std::vector<std::string> rows;
    } cases[] = {
        {"rec_c161", "", {"161|1|WOMENS_TOPS|EAST"}},
        {"rec_c183", "INSERT INTO REQ_PACKREC_DELIVERY_TYPE (DELIVERY_ID, DELIVERY_TYPE_ID) VALUES (1, 1), (2, 2);",
         {"183|-1|WOMENS_TOPS|EAST"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lib);
        LibraryRun run = run_rec(c.lib, "REC", {},
                                 std::string(c.types) +
                                     "INSERT INTO REQ_PACKREC_GEO_COST (DELIVERY_ID, PROD_ID, GEO_ID, SIZE_OF_INNER,"
                                     " INNER_HANDLE_COST) VALUES (1, 'WOMENS_TOPS', 'EAST', 6, -0.5);");
        ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
        EXPECT_EQ(rows(run.lib, "SELECT CAST(MESSAGE_SK AS INTEGER) || '|' || CAST(DELIVERY_ID AS INTEGER) || '|' ||"
                                " PROD_ID || '|' || GEO_ID FROM RES_MESSAGE WHERE MESSAGE_SK IN (161, 183)"),
                  c.rows);
    }
}

// The same minimum order after profile apply. The purchase-order solve of
// delivery 1 raises the 4-inner pack PR1001_3 to the 12 inners of its vendor
// minimum; the prepack exchange at the end of the solve then leaves a DC in
// loose inners, and rounding that DC again must not take the pack back to
// 2 outers (8 inners).
TEST(PackRecRun, LookupTypeOrdersNeverBelowTheMinimumOrder)
{
    LibraryRun run = run_rec("rec_ldmn", "LDRO");
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_EQ(order_min_violations(run.lib), std::vector<std::string>{});
}

// Maxima 0, 0 and -1 without packs of earlier deliveries: delivery 1 keeps
// none of the styles' prepacks (bulk packs of the vendor stay) and gets no
// recommended pack; delivery 2 is recommended as before.
TEST(PackRecRun, NoPacksAllowedWithdrawsTheGroupsPacks)
{
    LibraryRun run = run_rec("rec_none", "REC", {"no_packs_allowed.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_EQ(rows(run.lib, "SELECT DISTINCT PACK_ID FROM RES_PACK_GEO_CONSTR WHERE DELIVERY_ID = 1 "
                            "AND (PACK_ID LIKE 'PR%' OR PACK_ID LIKE 'PP%')"),
              std::vector<std::string>{});
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK_GEO_CONSTR WHERE DELIVERY_ID = 1 AND PACK_ID LIKE 'BK%'"), 0);
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK_GEO_CONSTR WHERE DELIVERY_ID = 2 AND PACK_ID LIKE 'PR%'"), 0);
}

// Inners of 6 in outers of at most 24 units: every recommended outer holds 4
// inners, and an ordered pack is ordered in at least 3 outers (10 inners).
TEST(PackRecRun, MinimumOrderInWholeOuters)
{
    LibraryRun run = run_rec("rec_six", "RECO", {"inner_of_six.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_EQ(rows(run.lib, "SELECT PACK_ID, NUM_OF_INNERS FROM RES_PACK_HIER WHERE PACK_ID LIKE 'PR%' "
                            "AND NUM_OF_INNERS <> 4"),
              std::vector<std::string>{});
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK_HIER WHERE PACK_ID LIKE 'PR%'"), 0);
    EXPECT_EQ(rows(run.lib, "SELECT DELIVERY_ID, PACK_ID, SUM(NUM_OUTERS) FROM RES_PACK_TOTAL WHERE PACK_ID LIKE 'PR%' "
                            "GROUP BY 1, 2 HAVING SUM(NUM_OUTERS) > 0 AND SUM(NUM_OUTERS) < 3"),
              std::vector<std::string>{});
}

// A multi-colour group with shared configurations and a single style has
// no partner to share with: that style's own packs are published, and its
// run is deleted with the group.
TEST(PackRecRun, SharedConfigurationsOfOneStylePublishItsPacks)
{
    LibraryRun run = run_rec("rec_sh1", "REC", {"shared_one_style.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_EQ(run.result.live_pools, 0u);
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK WHERE PACK_ID LIKE 'PR%' AND PROD_ID LIKE 'TEE_CREW%'"), 0);
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK WHERE PACK_ID LIKE 'PR%' AND PROD_ID LIKE 'TEE_VNECK%'"), 0);
    EXPECT_EQ(limit_violations(run.lib), std::vector<std::string>{});
}

// Styles packed together in one run over the group: every recommended pack
// holds both styles, at most 2 in all, with the allowed inner sizes.
TEST(PackRecRun, MultiStyleGroupPacksItsStylesTogether)
{
    LibraryRun run = run_rec("rec_ms", "RECO", {"multi_style.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    int packs = count(run.lib, "SELECT COUNT(DISTINCT PACK_ID) FROM RES_PACK WHERE PACK_ID LIKE 'PR%'");
    EXPECT_GT(packs, 0);
    EXPECT_LE(packs, 2);
    EXPECT_EQ(count(run.lib, "SELECT COUNT(DISTINCT PACK_ID) FROM RES_PACK WHERE PACK_ID LIKE 'PR%' "
                             "AND PROD_ID LIKE 'TEE_CREW%' AND PACK_ID IN (SELECT PACK_ID FROM RES_PACK "
                             "WHERE PROD_ID LIKE 'TEE_VNECK%')"),
              packs);
    EXPECT_EQ(limit_violations(run.lib), std::vector<std::string>{});
}

// Shared configurations of several colours: the common layouts become
// packs of both styles; each style's share of an inner is a whole number of
// allowed inners, and an outer stays within 24 units.
TEST(PackRecRun, MultiColourSharedConfigurationsHoldBothStyles)
{
    LibraryRun run = run_rec("rec_shm", "RECO", {"shared_multi_colour.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_EQ(run.result.live_pools, 0u);
    EXPECT_GT(count(run.lib, "SELECT COUNT(DISTINCT PACK_ID) FROM RES_PACK WHERE PACK_ID LIKE 'PR%' "
                             "AND PROD_ID LIKE 'TEE_CREW%' AND PACK_ID IN (SELECT PACK_ID FROM RES_PACK "
                             "WHERE PROD_ID LIKE 'TEE_VNECK%')"),
              0);
    EXPECT_EQ(rows(run.lib, "SELECT p.PACK_ID, SUBSTR(p.PROD_ID, 1, 8), SUM(p.NUM_OF_UNITS) FROM RES_PACK p "
                            "WHERE p.PACK_ID LIKE 'PR%' GROUP BY 1, 2 HAVING CAST(SUM(p.NUM_OF_UNITS) AS INTEGER) % 6 <> 0"),
              std::vector<std::string>{});
    EXPECT_EQ(rows(run.lib, "SELECT p.PACK_ID FROM RES_PACK p JOIN RES_PACK_HIER h ON h.PACK_ID = p.PACK_ID "
                            "WHERE p.PACK_ID LIKE 'PR%' GROUP BY p.PACK_ID HAVING SUM(p.NUM_OF_UNITS) * h.NUM_OF_INNERS > 24"),
              std::vector<std::string>{});
}

// Two styles sharing configurations run to the end and publish packs within
// the group's limits.
TEST(PackRecRun, SharedConfigurationsRunToTheEnd)
{
    LibraryRun run = run_rec("rec_sh2", "REC", {"shared_two_styles.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK WHERE PACK_ID LIKE 'PR%'"), 0);
    EXPECT_EQ(limit_violations(run.lib), std::vector<std::string>{});
}

namespace {

// One recommended pack's layout: its style and "size:units" per SKU in size
// order, then its inners per outer. Sizes come from the example's size-code
// attribute, so that the same layout reads alike in both styles.
struct PackLayout {
    std::string style;
    std::string layout;
};

std::map<std::string, PackLayout> recommended_layouts(const std::string &lib)
{
    std::map<std::string, PackLayout> packs;
    for (const std::string &row :
         rows(lib, "SELECT p.PACK_ID, s.PROD_ID, a.PROD_ATTR_VALUE, CAST(p.NUM_OF_UNITS AS INTEGER), h.NUM_OF_INNERS "
                   "FROM RES_PACK p JOIN RES_PACK_HIER h ON h.PACK_ID = p.PACK_ID "
                   "JOIN T_PRODUCT_DM d ON d.PROD_ID = p.PROD_ID "
                   "JOIN T_PROD_HIER_ASSOC_DM x ON x.PROD_HIER_SK = d.PROD_HIER_SK AND x.PARENT_PROD_LVL = 3 "
                   "JOIN T_PRODUCT_DM s ON s.PROD_HIER_SK = x.PARENT_PROD_HIER_SK "
                   "JOIN PRODUCT_ATTRIBUTES a ON a.PROD_HIER_SK = d.PROD_HIER_SK AND a.PROD_ATTR_SK = 1 "
                   "WHERE p.PACK_ID LIKE 'PR%' AND p.NUM_OF_UNITS > 0 "
                   "ORDER BY p.PACK_ID, CAST(a.PROD_ATTR_VALUE AS INTEGER)")) {
        std::vector<std::string> f;
        std::stringstream in(row);
        for (std::string part; std::getline(in, part, '|');) f.push_back(part);
        PackLayout &p = packs[f[0]];
        p.style = p.style.empty() || p.style == f[1] ? f[1] : "*";  // "*": several styles
        p.layout += f[2] + ":" + f[3] + " ";
        if (p.layout.find('/') == std::string::npos) p.layout = "/" + f[4] + " " + p.layout;
    }
    return packs;
}

}  // namespace

// Every recommending type with each MILP algorithm code on three stores:
// the run ends well, publishes candidate packs, the optimizing type orders,
// and a second run writes every result table byte for byte alike.
TEST(PackRecRun, MilpAlgorithmCodesPublishAndRepeat)
{
    struct Case {
        const char *type;
        int code;
    };
    for (const Case c : {Case{"REC", 1}, Case{"REC", 2}, Case{"REC", 3}, Case{"RECO", 1}, Case{"RECO", 2},
                         Case{"RECO", 3}}) {
        std::string label = std::string(c.type) + " code " + std::to_string(c.code);
        SCOPED_TRACE(label);
        std::string name = std::string(c.type == std::string("REC") ? "rc" : "ro") + std::to_string(c.code);
        std::string code = "UPDATE REQUEST SET OPT_ALGORITHM_CD = " + std::to_string(c.code) + ";";
        std::vector<std::string> variants = {"few_stores.sql"};
        auto run = [&](const std::string &lib) { return run_rec(lib, c.type, variants, code); };
        LibraryRun first = run(name + "a");
        ASSERT_TRUE(ends_ok(first.result.rc)) << first.result.joined();
        EXPECT_EQ(first.result.live_pools, 0u);
        for (const char *table : {"RES_PACK", "RES_PACK_HIER"})
            EXPECT_GT(count(first.lib, std::string("SELECT COUNT(*) FROM ") + table + " WHERE PACK_ID LIKE 'PR%'"), 0)
                << table;
        EXPECT_EQ(limit_violations(first.lib), std::vector<std::string>{});
        if (optimizes(c.type)) {
            EXPECT_GT(count(first.lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL WHERE NUM_OUTERS > 0"), 0);
            EXPECT_GT(count(first.lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY"), 0);
        }
        LibraryRun second = run(name + "b");
        EXPECT_EQ(second.result.rc, first.result.rc);
        EXPECT_EQ(all_results(second.lib), all_results(first.lib));
    }
}

// Shared configurations of one colour: every recommended pack of either
// style has a pack of the other style with the same units per size and the
// same inners per outer.
TEST(PackRecRun, SharedConfigurationsGiveBothStylesTheSameLayouts)
{
    LibraryRun run = run_rec("rec_shl", "RECO", {"shared_two_styles.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    std::map<std::string, std::multiset<std::string>> by_style;
    for (const auto &[pack, p] : recommended_layouts(run.lib)) by_style[p.style].insert(p.layout);
    ASSERT_EQ(by_style.count("TEE_CREW"), 1u);
    ASSERT_EQ(by_style.count("TEE_VNECK"), 1u);
    EXPECT_EQ(by_style.count("*"), 0u);  // one colour: no pack mixes the styles
    const std::multiset<std::string> &crew = by_style["TEE_CREW"], &vneck = by_style["TEE_VNECK"];
    for (const std::string &layout : crew) EXPECT_EQ(vneck.count(layout), 1u) << "TEE_CREW layout " << layout;
    for (const std::string &layout : vneck) EXPECT_EQ(crew.count(layout), 1u) << "TEE_VNECK layout " << layout;
}

// Shared configurations of several colours: every recommended pack holds
// SKUs of both styles.
TEST(PackRecRun, MultiColourSharedConfigurationsMixBothStylesInEveryPack)
{
    LibraryRun run = run_rec("rec_shx", "RECO", {"shared_multi_colour.sql"});
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    std::map<std::string, PackLayout> packs = recommended_layouts(run.lib);
    EXPECT_FALSE(packs.empty());
    for (const auto &[pack, p] : packs) EXPECT_EQ(p.style, "*") << pack << " holds only " << p.style;
}

namespace {

// Units of a style that the stores of a delivery receive, from the result
// tables: whole outers and loose inners of every pack times the style's units
// in one inner. Every ordered outer ends at a store, so this is the quantity
// that a style's order limit holds.
int store_units(const std::string &lib, int delivery, const std::string &style)
{
    std::vector<std::string> r = rows(
        lib, "SELECT CAST(SUM((q.NUM_UNOPEN_OUTERS * h.NUM_OF_INNERS + q.NUM_LOOSE_INNERS) * p.NUM_OF_UNITS) "
             "AS INTEGER) FROM RES_PACK_GEO_QTY q JOIN RES_PACK_HIER h ON h.PACK_ID = q.PACK_ID "
             "JOIN RES_PACK p ON p.PACK_ID = q.PACK_ID "
             "JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE <> 2 "
             "JOIN T_PRODUCT_DM d ON d.PROD_ID = p.PROD_ID "
             "JOIN T_PROD_HIER_ASSOC_DM a ON a.PROD_HIER_SK = d.PROD_HIER_SK AND a.PARENT_PROD_LVL = 3 "
             "JOIN T_PRODUCT_DM s ON s.PROD_HIER_SK = a.PARENT_PROD_HIER_SK "
             "WHERE q.DELIVERY_ID = " + std::to_string(delivery) + " AND s.PROD_ID = '" + style + "'");
    return r.empty() || r[0] == "NULL" ? 0 : std::stoi(r[0]);
}

// The candidate-pack MILP writes this line for every store, inner size and
// style it builds a best pack for; nothing else does.
const char *const kCandidateLine = "Create best pack: style: ";

}  // namespace

// Algorithm code 3 on three stores with an order limit on TEE_CREW in
// delivery 1. Where the heuristic's plan meets the limit, no candidate packs
// are built and the plan stands. Where it breaks the limit, candidate packs
// are built for delivery 1 only and the purchase-order MILP solves the
// delivery again: its plan meets the limit, or the run stops with 481 and
// writes no orders when no plan can. A second run writes every result
// table byte for byte alike.
//
// The two limits no plan meets:
// - 115 to 118: every pack of the style holds a multiple of 6 units per
//   outer (bulk 6, prepack 36, recommended 24) and every ordered outer goes
//   to a store, so the style's units are a multiple of 6.
// - 121 to 132 with two recommended packs allowed: the three stores give
//   the same two layouts, one of 12-unit inners (the heuristic's own pack,
//   2 inners an outer) and one of 6-unit inners (4 an outer). Two packs are
//   no more than the limit of 2, so both are used, each at its minimum of 10
//   inners in whole outers: 5 and 3 outers of 24 units, 192 units. With one
//   pack allowed the MILP chooses, and 132 units fit.
TEST(PackRecRun, HeuristicThenMilpWhereTheHeuristicBreaksAnOrderLimit)
{
    struct Case {
        const char *label;
        const char *type;
        int min, max;       // -1, -1: no limit
        bool one_rec_pack;  // one_rec_pack_first_delivery.sql
        bool candidates;    // the heuristic's plan breaks the limit
        bool infeasible;    // and no plan meets it
    };
    const Case cases[] = {
        {"RECO without a limit", "RECO", -1, -1, false, false, false},
        {"RECO 90..120, met by the heuristic", "RECO", 90, 120, false, false, false},
        {"RECO 150..170, met by the heuristic", "RECO", 150, 170, false, false, false},
        {"RECO 121..132, one pack", "RECO", 121, 132, true, true, false},
        {"RECO 80..100, one pack", "RECO", 80, 100, true, true, false},
        {"RECO 115..118, no multiple of 6", "RECO", 115, 118, false, true, true},
        {"RECO 121..132, two packs at their minimum", "RECO", 121, 132, false, true, true},
        {"REC 90..120, met by the heuristic", "REC", 90, 120, false, false, false},
        {"REC 121..132, one pack", "REC", 121, 132, true, true, false},
        {"REC 115..118, no multiple of 6", "REC", 115, 118, false, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "c3_" + std::to_string(n++);
        std::vector<std::string> variants = {"few_stores.sql"};
        if (c.one_rec_pack) variants.push_back("one_rec_pack_first_delivery.sql");
        std::string sql = "UPDATE REQUEST SET OPT_ALGORITHM_CD = 3;";
        if (c.max >= 0)
            sql += "INSERT INTO REQ_ORDER_QTY_CONSTR (DELIVERY_ID, PROD_ID, ORDER_MIN, ORDER_MAX) "
                   "VALUES (1, 'TEE_CREW', " +
                   std::to_string(c.min) + ", " + std::to_string(c.max) + ");";
        LibraryRun first = run_rec(name + "a", c.type, variants, sql);
        EXPECT_EQ(first.result.live_pools, 0u);

        // The candidate lines, all before delivery 2 is solved.
        int built = first.result.count(kCandidateLine), last = -1;
        for (size_t i = 0; i < first.result.log.size(); ++i)
            if (first.result.log[i].find(kCandidateLine) != std::string::npos) last = static_cast<int>(i);
        if (c.candidates) {
            EXPECT_EQ(built, 12);  // 3 stores x 2 inner sizes x 2 styles of one delivery
            int second_delivery = first.result.find("Processing Delivery 2;");
            if (second_delivery >= 0) EXPECT_LT(last, second_delivery);
        } else {
            EXPECT_EQ(built, 0);
        }

        if (c.infeasible) {
            EXPECT_GE(first.result.rc, 1012) << first.result.joined();
            EXPECT_TRUE(
                first.result.logged("The optimization problem has no feasible solution; check the order limits."));
            EXPECT_EQ(rows(first.lib, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE"),
                      std::vector<std::string>{"481"});
            EXPECT_EQ(count(first.lib, "SELECT COUNT(*) FROM RES_PACK_TOTAL"), 0);
            EXPECT_EQ(count(first.lib, "SELECT COUNT(*) FROM RES_PACK_GEO_QTY"), 0);
        } else {
            ASSERT_TRUE(ends_ok(first.result.rc)) << first.result.joined();
            EXPECT_FALSE(first.result.logged("The optimization problem has no feasible solution"));
            if (optimizes(c.type)) {
                int units = store_units(first.lib, 1, "TEE_CREW");
                EXPECT_GT(units, 0);
                if (c.max >= 0) {
                    EXPECT_GE(units, c.min);
                    EXPECT_LE(units, c.max);
                }
            }
        }

        LibraryRun second = run_rec(name + "b", c.type, variants, sql);
        EXPECT_EQ(second.result.rc, first.result.rc);
        EXPECT_EQ(second.result.count(kCandidateLine), built);
        EXPECT_EQ(all_results(second.lib), all_results(first.lib));
    }
}

// A store need ten million times the example's (ten billion times is more
// units than a plan counts, and is refused where it is read): the
// complementary pack is sought at a bounded number of inner counts of the
// prior pack (warning 367) and the run ends, where it once walked every
// count.
TEST(PackRecRun, HugeNeedEndsWithASteppedComplementarySearch)
{
    LibraryRun run = run_rec("rec_huge", "REC", {},
                             "UPDATE REQUEST SET OPT_ALGORITHM_CD = 0;"
                             "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = SIZE_NEED_QTY * 1e7 WHERE rowid = 21;");
    ASSERT_TRUE(ends_ok(run.result.rc)) << run.result.joined();
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = 367"), 0);
    EXPECT_GT(count(run.lib, "SELECT COUNT(*) FROM RES_PACK WHERE PACK_ID LIKE 'PR%'"), 0);
}
