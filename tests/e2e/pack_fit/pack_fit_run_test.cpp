// The example "OPT" request solved by the MILP through the loaded module:
// algorithm code 1, whole units and store by store, with the node
// heuristics switched off (DOMAIN=0 DOBENCHONE=0), writes the order tables;
// the default settings run the node heuristics; runs repeat exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "module_runner.h"
#include "po_heuristic/po_run_results.h"
#include "table_exchange/written_objective.h"
#include "test_host.h"

using namespace zdl::test;

namespace {

// A library of the example with the given algorithm code (and more SQL).
std::string library(const std::string &name, int algorithm, const std::string &more = "")
{
    std::string lib = make_library(name, example_sql());
    exec(lib, "UPDATE REQUEST SET OPT_ALGORITHM_CD = " + std::to_string(algorithm) + ";" + more);
    return lib;
}

std::vector<std::string> orders(const std::string &lib)
{
    return query(lib, "SELECT * FROM RES_PACK_GEO_QTY ORDER BY 1, 2, 3, 4");
}

// A generated whole unit: one style of eight sizes, one delivery, one DC.
std::string generated(const std::string &name, int stores)
{
    std::string path = scratch_path(name + ".db");
    std::string cmd = std::string(ZDL_BINARY_DIR) + "/zandrel-genlib --out " + path + " --schema " + ZDL_SOURCE_DIR +
                      "/db/schema.sql --stores " + std::to_string(stores) +
                      " --styles 1 --sizes 8 --deliveries 1 --dcs 1 >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
}

// What one unit's MILP solve logged: the solver's objective and, when
// writing its plan changed it, the figures of the line that says so.
struct UnitSolve {
    double solved = 0.0;
    bool changed = false;
    long long inners = 0, outers = 0;
    int stores = 0;
    double as_solved = 0.0, as_written = 0.0, change = 0.0;
};

std::vector<UnitSolve> unit_solves(const RunResult &r)
{
    std::vector<UnitSolve> out;
    for (const std::string &line : r.log) {
        double v = 0.0;
        if (std::sscanf(line.c_str(), "s = 0  OBJ: %lf", &v) == 1) {
            out.push_back(UnitSolve{});
            out.back().solved = v;
            continue;
        }
        UnitSolve u;
        if (std::sscanf(line.c_str(),
                        "The MILP's plan changed when written: loose inners that fill whole outers became outers the "
                        "DCs no longer open (%lld inners, %lld outers, %d stores); objective %lf as solved, %lf as "
                        "written (%lf).",
                        &u.inners, &u.outers, &u.stores, &u.as_solved, &u.as_written, &u.change) == 6) {
            EXPECT_FALSE(out.empty()) << line;
            if (out.empty()) continue;
            u.solved = out.back().solved;
            u.changed = true;
            out.back() = u;
        }
    }
    return out;
}

}  // namespace

TEST(PackFitRun, Code1SolvesWholeUnitsAndWritesTheOrderTables)
{
    // The example writes an objective row for the chain and for each of its
    // two DCs, in each of its two deliveries.
    std::string lib = library("pfit_code1", 1);
    RunResult r = run_on("pfitone", lib, "DOMAIN=0 DOBENCHONE=0 PFLOGLEVEL=1 V=1");
    EXPECT_EQ(r.rc, 0) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    EXPECT_EQ(r.count("separable_by_store   0"), 8) << r.joined();
    EXPECT_EQ(r.count("Optimization Solution Status: 10; Error Code: 0"), 8) << r.joined();
    std::vector<std::string> first = orders(lib);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(query(lib, "SELECT COUNT(*) FROM RES_OPT_OBJECTIVE_VALUE"), std::vector<std::string>{"6"});
    EXPECT_EQ(r.live_pools, 0u);

    // The same request again gives the same plan, row for row.
    RunResult again = run_on("pfitone", lib, "DOMAIN=0 DOBENCHONE=0");
    EXPECT_EQ(again.rc, 0);
    EXPECT_EQ(orders(lib), first);
}

TEST(PackFitRun, StoreByStoreUnitsSolveToo)
{
    // One inner per outer and no limit that ties stores: each store alone.
    std::string lib = library("pfit_stores", 1, "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 1;");
    RunResult r = run_on("pfitstor", lib, "DOMAIN=0 DOBENCHONE=0 PFLOGLEVEL=1 V=1");
    EXPECT_EQ(r.rc, 0) << r.joined();
    EXPECT_EQ(r.count("separable_by_store   1"), 8) << r.joined();
    EXPECT_EQ(r.count("Optimization Solution Status: 10; Error Code: 0"), 8) << r.joined();
    EXPECT_FALSE(orders(lib).empty());
    EXPECT_EQ(query(lib, "SELECT COUNT(*) FROM RES_OPT_OBJECTIVE_VALUE"), std::vector<std::string>{"6"});
}

TEST(PackFitRun, DefaultSettingsRunTheBenchmarkHeuristicAndReachThePlainOptimum)
{
    // The default settings run the benchmark heuristic from the node
    // callback before the fixing passes; the search still ends at the
    // optimum of the plain search and writes the order tables.
    std::string plain = library("pfit_bplain", 1);
    std::string lib = library("pfit_heur", 1);
    RunResult a = run_on("pfitbpln", plain, "DOMAIN=0 DOBENCHONE=0");
    ASSERT_EQ(a.rc, 0) << a.joined();
    RunResult r = run_on("pfitheur", lib, "PFLOGLEVEL=3 V=1");
    EXPECT_TRUE(r.rc == 0 || r.rc == 4) << r.joined();
    EXPECT_FALSE(r.logged("is not available in this build")) << r.joined();
    EXPECT_FALSE(orders(lib).empty());
    EXPECT_EQ(query(lib, "SELECT * FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1, 2"),
              query(plain, "SELECT * FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1, 2"));
    int begins = r.count("========== BEGIN BenchHeur Node: ");
    EXPECT_GT(begins, 0) << r.joined();
    EXPECT_EQ(r.count("========== END   BenchHeur Node: "), begins);
    EXPECT_EQ(r.live_pools, 0u);
}

TEST(PackFitRun, NodeHeuristicReachesTheSameOptimumAndRunsOnlyAtItsNodes)
{
    std::string plain = library("pfit_plain", 1);
    std::string heur = library("pfit_main", 1);
    RunResult a = run_on("pfitpln", plain, "DOMAIN=0 DOBENCHONE=0");
    ASSERT_EQ(a.rc, 0) << a.joined();
    RunResult b = run_on("pfitmain", heur, "DOMAIN=1 DOBENCHONE=0 DOBENCHEACHNO=0 PFLOGLEVEL=3 V=1");
    ASSERT_EQ(b.rc, 0) << b.joined();
    EXPECT_EQ(b.live_pools, 0u);
    EXPECT_EQ(query(heur, "SELECT * FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1, 2"),
              query(plain, "SELECT * FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1, 2"));
    // Every callback that ran says so at both ends, and only at its nodes.
    int begins = b.count("========== BEGIN HEURcallback() Node: ");
    EXPECT_GT(begins, 0) << b.joined();
    EXPECT_EQ(b.count("========== END HEURcallback() Node: "), begins);
    EXPECT_EQ(b.count("========== BEGIN FixNO_LF Node: "), begins);
    EXPECT_EQ(b.count("========== END   FixNO_LF Node: "), begins);
    EXPECT_TRUE(b.logged("========== END   FixNODC_LF Node: 0, Pass: ")) << b.joined();
    EXPECT_TRUE(b.logged("END MAIN ")) << b.joined();
    std::istringstream lines(b.joined());
    for (std::string line; std::getline(lines, line);) {
        auto at = line.find("BEGIN HEURcallback() Node: ");
        if (at == std::string::npos) continue;
        int node = std::stoi(line.substr(at + 27));
        EXPECT_TRUE(node <= 20 || (node <= 2000 && node % 20 == 0)) << line;
    }
}

// Values the MILP solver cannot compute with (a penalty written as a "big
// M" of 1e30, costs of 1e25) would stop the whole process inside the
// solver. The solver refuses such a model before it sees it, the host log
// says which value, and the run ends through the solver's failure message
// (478); the candidate-pack MILPs of a recommending run take the same way.
// A need of 1e300 never gets that far: no plan can count it, and its row is
// refused where it is read (470).
TEST(PackFitRun, ValuesBeyondTheSolversRangeEndTheRunWithItsFailureMessage)
{
    const std::string rec = source_text("examples/example_rec.sql");
    struct Case {
        const char *name;
        std::string sql;
        const char *message;  // the fatal message that ends the run
    } cases[] = {
        {"over", "UPDATE ZANDREL_PROD_GEO_SETTING SET OVER_PENALTY = 1e30;", "478"},
        {"under", "UPDATE ZANDREL_PROD_GEO_SETTING SET UNDER_PENALTY = 1e25;", "478"},
        {"need", "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = 1e300 WHERE DELIVERY_ID = 1 AND GEO_ID = "
                 "'STORE_001' AND SKU_PROD_ID = 'TEE_CREW_M';", "470"},
        {"handling", "UPDATE REQUEST SET HANDLING_COST_FACTOR = 1e25;", "478"},
        {"opening", "UPDATE REQ_PACK_GEO_COST SET OPENING_COST = 1e25;", "478"},
        {"reco", rec + "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1; UPDATE REQ_PACKREC_GEO_COST SET INNER_HANDLE_COST "
                       "= 1e25; UPDATE ZANDREL_PROD_GEO_SETTING SET OVER_PENALTY = 1e30;", "478"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = library(std::string("pfit_range_") + c.name, 1, c.sql);
        RunResult r = run_on("pfitrng", lib);
        EXPECT_EQ(r.rc, 1012) << r.joined();
        const bool solver = std::string(c.message) == "478";
        EXPECT_EQ(r.logged("is refused and not solved"), solver) << r.joined();
        EXPECT_EQ(query(lib, "SELECT COUNT(*) FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = " +
                                 std::string(c.message)),
                  std::vector<std::string>{"1"});
        EXPECT_EQ(r.live_pools, 0u);
    }
}

// The four-store cut of the example with its needs multiplied by a million:
// the benchmark heuristic would hand out tens of millions of inners one at a
// time, keeping the solver's callback for minutes with MAXTIME=1. On the
// solve's clock it gives its unfinished plan up, and the solve ends as a
// solve ends at its limit: with the plan the search found, or with none
// (567), never another failure.
TEST(PackFitRun, HugeNeedsLeaveTheBenchmarkHeuristicToTheSolvesClock)
{
    std::string lib = library("pfit_huge_needs", 1,
                              source_text("tests/e2e/pack_fit/four_stores.sql") +
                                  "UPDATE REQ_STORE_SIZE_NEED SET SIZE_NEED_QTY = SIZE_NEED_QTY * 1000000;"
                                  "UPDATE REQ_PROD_GEO SET STORE_SUMMARY_NEED_QTY = STORE_SUMMARY_NEED_QTY * 1000000;");
    RunResult r = run_on("pfithuge", lib, "MAXTIME=1 PFLOGLEVEL=2 V=1");
    EXPECT_TRUE(r.logged("END BENCH on the time limit Node: 0 Pass: ")) << r.joined();
    EXPECT_FALSE(r.logged("END BENCH obj: ")) << r.joined();
    bool outOfTime = !query(lib, "SELECT * FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = 567").empty();
    EXPECT_TRUE(r.rc < 1000 || (r.rc == 1012 && outOfTime)) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);
}

// The statement takes INTTOL up to 1, CBC only below 0.5: the solves run
// with the largest tolerance CBC takes and the run ends with its plan.
TEST(PackFitRun, IntegralityTolerancesUpToOneSolve)
{
    for (const char *tol : {"0.5", "1"}) {
        SCOPED_TRACE(tol);
        std::string lib = library(std::string("pfit_inttol_") + (tol[0] == '1' ? "one" : "half"), 1);
        RunResult r = run_on("pfittol", lib, std::string("INTTOL=") + tol + " PFLOGLEVEL=1 V=1");
        EXPECT_LT(r.rc, 1000) << r.joined();
        EXPECT_TRUE(r.logged(std::string("inttol             ") + tol)) << r.joined();
        EXPECT_TRUE(query(lib, "SELECT * FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) = 478").empty());
        EXPECT_FALSE(orders(lib).empty());
    }
}

// PRINTLEVEL2 decides which of the solver's lines reach the log: none at 0,
// the search's at 1 and 2, the LP solver's as well only at 3. The LP
// solver's copies raise the level of the handler they share as they go (CBC's
// neighbourhood search does), which once let the LP lines through at every
// level. The pack-fit count lines are written at every level.
TEST(PackFitRun, PrintLevel2ChoosesTheSolversLinesInTheLog)
{
    struct Case {
        int level;
        bool search_lines, lp_lines;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, true, true}};
    std::string lib = library("pfit_print", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        RunResult r = run_on("pfitprt", lib, "PRINTLEVEL2=" + std::to_string(c.level));
        EXPECT_EQ(r.rc, 0) << r.joined();
        int search = 0, lp = 0;
        for (const std::string &line : r.log) {
            if (line.rfind("Cbc", 0) == 0 || line.rfind("Cgl", 0) == 0) ++search;
            if (line.rfind("Clp", 0) == 0 || line.rfind("Coin", 0) == 0) ++lp;
        }
        EXPECT_EQ(search > 0, c.search_lines) << r.joined();
        EXPECT_EQ(lp > 0, c.lp_lines) << r.joined();
        EXPECT_EQ(r.count("Number of stores:"), 8);
    }
}

// The four-store cut of the example solved by the heuristic, then the MILP
// from the heuristic's plan, under the aggressive heuristics: the plan is the
// start of the search, which CBC's count of solutions leaves out. One of
// CBC's heuristics once failed on that at the root, and the run stopped with
// a false "out of memory" (569). The run plans the same as under the default
// heuristics.
TEST(PackFitRun, AggressiveHeuristicsFromTheHeuristicsPlanSolveTheUnit)
{
    const std::string cut = source_text("tests/e2e/pack_fit/four_stores.sql");
    std::string usual = library("pfit_aggr_usual", 2, cut);
    std::string lib = library("pfit_aggr", 2, cut);
    RunResult a = run_on("pfitausu", usual);
    ASSERT_EQ(a.rc, 0) << a.joined();
    RunResult r = run_on("pfitaggr", lib, "MIPHEUR=AGGRESSIVE");
    EXPECT_EQ(r.rc, 0) << r.joined();
    EXPECT_FALSE(r.logged("failed during the solve")) << r.joined();
    EXPECT_TRUE(query(lib, "SELECT * FROM RES_MESSAGE WHERE CAST(MESSAGE_SK AS INTEGER) IN (478, 569)").empty());
    EXPECT_FALSE(orders(lib).empty());
    EXPECT_EQ(query(lib, "SELECT * FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1, 2"),
              query(usual, "SELECT * FROM RES_OPT_OBJECTIVE_VALUE ORDER BY 1, 2"));
    EXPECT_EQ(r.live_pools, 0u);
}

// A store's order holds fewer loose inners than one outer has, so the plan
// written from a MILP solution that gives a store an outer's worth of
// loose inners or more takes whole outers out of them, which its DC ships
// unopened: another plan than the solver's, with another objective. The
// log says so for each unit it happens to, with both figures, and the
// written objective is the figure the log gives, which is the cost of the
// written orders as recomputed from the input tables. Two ways to such a
// solution: outers dearer to handle than their inners and the opening
// together (the optimum plans loose inners, and the written plan costs
// more), and a search stopped at its first plan, which left a store loose
// inners that whole outers serve for less (the written plan costs less).
TEST(PackFitRun, APlanChangedWhenWrittenIsLoggedWithTheObjectiveWritten)
{
    std::string dear = library("pfit_fold_dear", 1,
                               source_text("tests/e2e/pack_fit/four_stores.sql") +
                                   "UPDATE REQ_PACK_GEO_COST SET OUTER_PACK_HANDLE_COST = 5, OPENING_COST = 1;");
    std::string first = generated("pfit_fold_first", 400);
    exec(first, "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1, OPT_GEO_RESULT_CD = 2;");
    struct Case {
        const char *name;
        std::string lib;
        std::string options;
        int direction;  // the sign of the change the fold makes
    } cases[] = {
        {"dear outers", dear, "DOMAIN=0 DOBENCHONE=0", 1},
        {"first plan", first, "MAXSOLS=1", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_on("pfitfold", c.lib, c.options + " PFLOGLEVEL=1 V=1");
        ASSERT_LT(r.rc, 1000) << r.joined();
        std::vector<UnitSolve> solves = unit_solves(r);
        ASSERT_EQ(static_cast<int>(solves.size()), r.count("Number of packs:")) << r.joined();
        int changed = 0;
        double written = 0.0;
        for (const UnitSolve &u : solves) {
            written += u.changed ? u.as_written : u.solved;
            if (!u.changed) continue;
            ++changed;
            EXPECT_GT(u.outers, 0);
            EXPECT_GT(u.inners, u.outers);
            EXPECT_GT(u.stores, 0);
            EXPECT_NEAR(u.as_solved, u.solved, 0.0051);
            EXPECT_NEAR(u.as_written, u.as_solved + u.change, 0.0101);
            EXPECT_GT(u.change * c.direction, 0.0);
        }
        EXPECT_GT(changed, 0) << r.joined();
        // The written objective: the units' figures as the log gives them,
        // and the cost of the written orders priced from outside.
        double total = po::number(c.lib, "SELECT SUM(TOTAL_COST) FROM RES_OPT_OBJECTIVE_VALUE WHERE GEO_ID = 'CHAIN'");
        EXPECT_NEAR(total, written, 0.0051 * static_cast<double>(solves.size()));
        double recomputed = 0.0;
        for (const auto &[key, f] : objective::recompute(c.lib)) recomputed += f.handling + f.opening + f.mismatch;
        EXPECT_NEAR(total, recomputed, 1e-6);
        EXPECT_EQ(r.live_pools, 0u);
    }
}
