// The dispatch: which solver an algorithm code and a scenario code reach
// first, the MILP status messages, the naming of recommended packs and the
// reduction of recommended packs whose minimum orders cannot fit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "error_handler.h"
#include "host.h"
#include "optimization_dispatch.h"
#include "optimization_unit_fixture.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "delivery_type.h"
#include "workflow_steps.h"

namespace zdl::test {
namespace {

// A unit with one of everything, so that no solve is skipped as empty.
struct DispatchModel : UnitModel {
    style *st = nullptr;
    sku *k = nullptr;
    store *s = nullptr;
    dc *c = nullptr;
    optimization_unit *unit = nullptr;

    DispatchModel()
    {
        st = add_style("ST1");
        k = add_sku("K1", st);
        c = add_dc("DC1");
        s = add_store("S1");
        serve(s, c);
        need(s, k, 4.0);
        unit = optimization_unit_new(r, d);
        opt_unit_add_dc(unit, c);
        opt_unit_add_store(unit, s);
        opt_unit_add_store_delivery(unit, sd_of(s));
        opt_unit_add_sku(unit, k);
        opt_unit_add_style(unit, st);
    }

    pack *rec_pack(const char *id, int inners, int count)
    {
        pack *p = request_add_pack(r, id);
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        pack_set_num_inners(p, inners);
        pack_set_style(p, st);
        pack_sku_set_count(pack_add_sku(p, k), count);
        return p;
    }
};


TEST(RunOptimization, AlgorithmAndScenarioChooseTheFirstSolver)
{
    struct Case {
        int algo, scenario;
        const char *first;
    } cases[] = {
        {0, 0, "solve_po_opt_unit"}, {0, 1, "solve_po_opt_unit"}, {0, 2, "solve_dc_split_opt_unit"},
        {1, 0, ""},                  {1, 1, ""},                  {1, 2, ""},
        {2, 0, "solve_po_opt_unit"}, {2, 1, "solve_po_opt_unit"}, {2, 2, "solve_dc_split_opt_unit"},
        {3, 0, "solve_po_opt_unit"}, {3, 1, "solve_po_opt_unit"}, {3, 2, "solve_dc_split_opt_unit"},
        {4, 0, ""},                  {4, 1, ""},                  {4, 2, ""},
    };
    // "" marks the MILP, which is built: it solves the unit (one store, so
    // store by store, without the node heuristics) and the run goes on.
    for (const Case &c : cases) {
        DispatchModel m;
        opt_unit_add_pack(m.unit, m.rec_pack("P1", 1, 1));
        m.o->scenario_cd = c.scenario;
        // The MILP limits as the statement's defaults leave them.
        m.o->max_time_optimize = 30.0;
        m.o->maxnodes = m.o->maxsols = 2147483647;
        m.o->cutoff = 1.7976931348623157e308;
        m.o->target = -1.7976931348623157e308;
        bool ended = m.run([&] {
            trace = 1;
            run_optimization(m.r, m.unit, c.algo);
            trace = 0;
        });
        trace = 0;
        if (std::string(c.first) == "solve_po_opt_unit" || std::string(c.first) == "solve_dc_split_opt_unit") {
            // Both heuristics are built: the solver's own trace line comes
            // before any step that stops the run.
            const char *mark = std::string(c.first) == "solve_po_opt_unit" ? " Processing Delivery 7; date 100"
                                                                          : "    Adjusting solution at the Vendor ...";
            int solved = -1, stop = -1, i = 0;
            for (const std::string &line : m.host.log()) {
                if (solved < 0 && line.find(mark) != std::string::npos) solved = i;
                if (stop < 0 && line.find("The step \"") != std::string::npos) stop = i;
                ++i;
            }
            EXPECT_GE(solved, 0) << c.algo << "/" << c.scenario;
            EXPECT_TRUE(stop < 0 || solved < stop) << c.algo << "/" << c.scenario;
            EXPECT_LE(m.host.count_logged("is not available"), 1);
            continue;
        }
        EXPECT_EQ(stopped_at(m.host), c.first) << c.algo << "/" << c.scenario;
        if (*c.first) {
            EXPECT_TRUE(ended) << c.algo << "/" << c.scenario;
            EXPECT_EQ(m.host.count_logged("is not available"), 1);
        } else {
            EXPECT_FALSE(ended) << c.algo << "/" << c.scenario;
            EXPECT_EQ(m.unit->solution_status, 10) << c.algo << "/" << c.scenario;
            EXPECT_EQ(m.unit->separable_by_store, 1) << c.algo << "/" << c.scenario;
        }
    }
}

TEST(RunOptimization, EmptyUnitOrUnknownCodeSolvesNothing)
{
    DispatchModel empty;  // no packs
    empty.run([&] {
        trace = 1;
        run_optimization(empty.r, empty.unit, 0);
        run_optimization(empty.r, nullptr, 0);
        trace = 0;
    });
    EXPECT_EQ(stopped_at(empty.host), "");
    EXPECT_FALSE(empty.host.logged("TIME: Total time for Optimization"));

    DispatchModel other;
    opt_unit_add_pack(other.unit, other.rec_pack("P1", 1, 1));
    other.o->scenario_cd = 0;
    bool ended = other.run([&] {
        trace = 1;
        run_optimization(other.r, other.unit, 5);
        trace = 0;
    });
    EXPECT_FALSE(ended);
    EXPECT_EQ(stopped_at(other.host), "");
    EXPECT_TRUE(other.host.logged("TIME: Total time for Optimization"));
}

TEST(RunOptimization, AllocationLineWhenTheUnitHasPackConstraints)
{
    for (int constrained : {0, 1}) {
        DispatchModel m;
        opt_unit_add_pack(m.unit, m.rec_pack("P1", 1, 1));
        m.o->scenario_cd = 1;
        opt_unit_set_has_pack_constraints(m.unit, constrained);
        m.run([&] {
            trace = 1;
            run_optimization(m.r, m.unit, 0);
        });
        trace = 0;
        EXPECT_EQ(m.host.logged("Solving Allocation ..."), constrained == 1);
        EXPECT_EQ(m.host.logged("Solving PO ..."), constrained == 0);
    }
}

// A solver whose search ends in a fatal message raised inside its callback
// (as the node heuristic's what-if raises 681): the search stops and reports
// it, the solve finds no solution. Every other solver operation is the real one.
class SolveEndsInFatal {
public:
    explicit SolveEndsInFatal(request *r)
    {
        request_of() = r;
        previous_ = Exported_HQHandle;
        kernel_ = *previous_;
        api_ = *previous_->milp;
        api_.solve = [](zdl_milp *) -> int32_t {
            log_message(request_of()->error_handler, 681, MSG_FATAL, {"P1", "S1", 7});
            return ZDL_MILP_CALLBACK_STOP;
        };
        kernel_.milp = &api_;
        Exported_HQHandle = &kernel_;
    }
    ~SolveEndsInFatal() { Exported_HQHandle = previous_; }
    SolveEndsInFatal(const SolveEndsInFatal &) = delete;
    SolveEndsInFatal &operator=(const SolveEndsInFatal &) = delete;

private:
    static request *&request_of()
    {
        static request *r = nullptr;
        return r;
    }
    const zdl_kernel *previous_ = nullptr;
    zdl_kernel kernel_{};
    zdl_milp_api api_{};
};

// The status line is written however the solve ended; a fatal raised inside
// the solve ends the run on its own message, without the solver failure
// (478 for "no solution") that the status would otherwise add.
TEST(RunOptimization, FatalInsideTheSolveKeepsTheStatusLineAndAddsNoFailure)
{
    DispatchModel m;
    opt_unit_add_pack(m.unit, m.rec_pack("P1", 1, 1));
    m.o->max_time_optimize = 30.0;
    m.o->maxnodes = m.o->maxsols = 2147483647;
    bool ended;
    {
        SolveEndsInFatal solver(m.r);
        ended = m.run([&] {
            trace = 1;
            run_optimization(m.r, m.unit, 1);
        });
        trace = 0;
    }
    terminate_flg = 0;
    // The stop has ended the run and freed its model: what it logged is
    // read from the host's log.
    EXPECT_TRUE(ended);
    int status = -1, fatal = -1, i = 0;
    for (const std::string &line : m.host.log()) {
        if (status < 0 && line.rfind("Optimization Solution Status: ", 0) == 0) status = i;
        if (fatal < 0 && line.find("the solve tried to take away more inners") != std::string::npos) fatal = i;
        ++i;
    }
    EXPECT_GE(fatal, 0);
    EXPECT_GT(status, fatal);  // written after the solve, whatever ended it
    EXPECT_FALSE(m.host.logged("The optimizer could not be set up or failed while solving"));
}

TEST(RunPackRec, AlgorithmChoosesTheFirstService)
{
    // Traced, the heuristic first announces the delivery it recommends for;
    // the candidate MILP makes no line of its own here (no inner size is
    // allowed), so the unit solve that follows it speaks first.
    const char *heuristic = "    Processing Pack Recommendation for Delivery 7";
    const char *solve = "Checking Feasibility of Optimization";
    struct Case {
        int algo;
        const char *first;
    } cases[] = {
        {0, heuristic}, {1, solve}, {2, heuristic}, {3, heuristic}, {4, heuristic}, {5, ""},
    };
    for (const Case &c : cases) {
        DispatchModel m;
        int was = trace;
        trace = 1;
        m.o->opt_algorithm_cd = c.algo;
        pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(m.r), m.d);
        prd->num_pack_rec_max = 1;
        delivery_type *t = delivery_type_new(m.r, 1);
        ADD_ARRAY_LIST(t->deliveries, m.d);
        pack *p = m.rec_pack("P1", 1, 1);
        p->is_heur_pack = 1;
        int flag = -1;
        m.run([&] { run_pack_rec(m.r, t, &flag); });
        trace = was;
        std::string first = m.host.log().empty() ? "" : m.host.log().front();
        EXPECT_EQ(first.rfind(c.first, 0), 0u) << c.algo << ": " << first;
        EXPECT_EQ(stopped_at(m.host), "") << c.algo;
        if (c.algo == 5) {
            EXPECT_TRUE(m.host.log().empty());
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(p->is_heur_pack, 0);
        }
    }
}

TEST(CheckMilpReturnCode, StatusGivesItsMessage)
{
    struct Case {
        int status, number, fatal;
    } cases[] = {
        {14, 481, 1}, {16, 481, 1}, {18, 481, 1}, {22, 478, 1}, {24, 478, 1}, {57, 478, 1}, {62, 478, 1},
        {66, 478, 1}, {54, 566, 0}, {56, 566, 0}, {58, 566, 0}, {59, 567, 1}, {61, 570, 0}, {65, 571, 0},
        {67, 568, 0}, {68, 569, 1}, {0, 0, 0},    {1, 0, 0},    {60, 0, 0},
    };
    for (const Case &c : cases) {
        DispatchModel m;
        m.run([&] {
            terminate_flg = 0;
            check_milp_return_code(c.status, m.r);
            error_handler *h = m.r->error_handler;
            if (c.number == 0) {
                EXPECT_EQ(h->errors_size, 0) << c.status;
            } else {
                ASSERT_EQ(h->errors_size, 1) << c.status;
                EXPECT_EQ(GET_ARRAY_LIST(h->errors, error *, 0)->sk, c.number) << c.status;
            }
            EXPECT_EQ(terminate_flg, c.fatal) << c.status;
            terminate_flg = 0;
        });
    }
}

TEST(RenameRecommendedPacks, ConsecutiveNamesInPackOrder)
{
    DispatchModel m;
    m.run([&] {
        request_set_id(m.r, 7);
        pack *a = m.rec_pack("X", 1, 1);
        pack *vendor = request_add_pack(m.r, "VENDOR1");
        pack_set_source_flg(vendor, PACK_SOURCE_INPUT);
        pack *b = m.rec_pack("Y", 1, 1);
        rename_recommended_packs(m.r);
        EXPECT_STREQ(pack_get_id(a), "PR7_1");
        EXPECT_STREQ(pack_get_id(b), "PR7_2");
        pack *later = m.rec_pack("Z", 1, 1);  // published by a later step
        rename_recommended_packs(m.r);
        EXPECT_STREQ(pack_get_id(a), "PR7_1");
        EXPECT_STREQ(pack_get_id(b), "PR7_2");
        EXPECT_STREQ(pack_get_id(later), "PR7_3");
        EXPECT_STREQ(pack_get_id(vendor), "VENDOR1");
    });
}

// The request finds a renamed pack by its new name only. The first pack is
// already called what the second one becomes, so a rename that forgot the
// lookup (or took the other pack's entry with it) shows here.
TEST(RenameRecommendedPacks, LookupByIdFollowsTheNewName)
{
    DispatchModel m;
    m.run([&] {
        request_set_id(m.r, 7);
        pack *a = m.rec_pack("PR7_2", 1, 1);
        pack *b = m.rec_pack("PR7_1", 1, 1);
        pack *c = m.rec_pack("X", 1, 1);
        pack *vendor = request_add_pack(m.r, "VENDOR1");
        pack_set_source_flg(vendor, PACK_SOURCE_INPUT);
        rename_recommended_packs(m.r);
        ASSERT_STREQ(pack_get_id(a), "PR7_1");
        ASSERT_STREQ(pack_get_id(b), "PR7_2");
        ASSERT_STREQ(pack_get_id(c), "PR7_3");
        EXPECT_EQ(request_get_pack_by_id(m.r, "PR7_1"), a);
        EXPECT_EQ(request_get_pack_by_id(m.r, "PR7_2"), b);
        EXPECT_EQ(request_get_pack_by_id(m.r, "PR7_3"), c);
        EXPECT_EQ(request_get_pack_by_id(m.r, "X"), nullptr);
        EXPECT_EQ(request_get_pack_by_id(m.r, "VENDOR1"), vendor);
        EXPECT_EQ(m.r->packs_by_id_size, 4);
    });
}

TEST(ReduceRecPacks, OrderMaxSumsStyleMaximaAsTheyStand)
{
    DispatchModel m;
    m.run([&] {
        style *other = m.add_style("ST2");
        opt_unit_add_style_delivery(m.unit, m.style_limit(m.st, -1, 50));
        opt_unit_add_style_delivery(m.unit, m.style_limit(other, -1, -1));
        EXPECT_EQ(find_order_max_for_delivery(m.unit), 49);
    });
}

TEST(ReduceRecPacks, DropsPacksUntilMinimumOrdersFitOrOneIsLeft)
{
    struct Case {
        int order_max, packs;
        int want_left;
    } cases[] = {
        {100, 3, 2},  // 3 x 40 = 120 > 100: one pack goes, 80 fits
        {50, 3, 1},   // each 40: one left, which cannot be resolved further
        {200, 3, 3},  // fits: nothing dropped
        {0, 3, 3},    // no maximum: nothing to check
    };
    for (const Case &c : cases) {
        DispatchModel m;
        m.run([&] {
            pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(m.r), m.d);
            prd->rec_pack_order_min = 2;
            style_set_pack_rec_delivery(m.st, prd);
            opt_unit_add_style_delivery(m.unit, m.style_limit(m.st, -1, c.order_max));
            const char *ids[] = {"A", "B", "C"};
            for (int i = 0; i < c.packs; ++i) opt_unit_add_pack(m.unit, m.rec_pack(ids[i], 4, 5));  // 4*5*2 = 40
            while (check_rec_against_constraints(m.unit) == 1)
                if (!reduce_rec_packs_for_constraint(m.unit)) break;
            EXPECT_EQ(m.unit->packs_size, c.want_left) << c.order_max;
        });
    }
}

}  // namespace
}  // namespace zdl::test
