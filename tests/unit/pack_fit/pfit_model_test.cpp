// The pack-fit model of a unit: the rounding of solution values, the row
// form of an order limit, column bounds that limits cap, the start point
// taken from the heuristic's orders, and a tiny unit whose MILP optimum is
// checked against every integer plan.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "dc_order_out.h"
#include "dc_pack_delivery.h"
#include "error.h"
#include "error_handler.h"
#include "optimization_unit_fixture.h"
#include "pack_type_constraint.h"
#include "penalty_range.h"
#include "pfit.h"
#include "store_order_out.h"
#include "store_pack_delivery.h"
#include "workflow_steps.h"
#include "zandrel_milp_options.h"

using zdl::test::TwoStoreModel;

namespace {

// Style A (SKUs A1, A2) at stores S1, S2 of DC1. Pack P: 2 inners of one A1
// and one A2; bulk packs B1 (one A1) and B2 (one A2) of one inner each.
struct PfitModel : TwoStoreModel {
    pack *p = nullptr, *b1 = nullptr, *b2 = nullptr;
    optimization_unit *u = nullptr;

    PfitModel(double n11 = 3, double n12 = 1, double n21 = 2, double n22 = 2) : TwoStoreModel(n11, n12, n21, n22)
    {
        o->opt_algorithm_cd = 1;
        for (store_sku_delivery *x : {s1a1, s1a2, s2a1, s2a2}) priced(x);
        p = add_pack("P", 2, {{a1, 1}, {a2, 1}});
        b1 = add_pack("B1", 1, {{a1, 1}});
        b2 = add_pack("B2", 1, {{a2, 1}});
        p->is_bulk = 0;
        for (store *s : {s1, s2}) {
            handling(p, s, 0.5, 0.3);
            handling(b1, s, 0.4, 0.4);
            handling(b2, s, 0.4, 0.4);
        }
        dc_pack_delivery_set_opening_cost(dc_get_pack_delivery(c, p, d), 1.0);
        u = list_unit(delivery_add_optimization_unit(d), {p, b1, b2}, {s1, s2});
        u->domain = 0;
        u->dobenchone = 0;
        u->dobencheachno = 0;
        zandrel_milp_options *mo = opt_unit_get_milp_options(u);
        mo->relobjgap = 0.0;
        mo->absobjgap = 0.0;
        mo->printlevel2 = 0;
    }

    // Over 2 per unit, under 3 per unit, one open range each side.
    static void priced(store_sku_delivery *x)
    {
        store_sku_deliv_set_penalty(x, 2.0, 3.0);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    }

    store_sku_delivery *sskud(store *s, sku *k) { return store_sku_get_delivery(store_get_sku(s, k), d); }

    int count_messages(int number) const { return count(number); }
};

// The working data and model of a unit, built against a solver instance.
struct Built {
    LVQ_env *env = nullptr;
    zdl_milp *milp = nullptr;
    pFitInfo *info = nullptr;
    PFit_Model *model = nullptr;
    int rc = 0;

    explicit Built(optimization_unit *u)
    {
        int st = 0;
        env = LVQ_createEnvironment(&st);
        milp = milp_createInstance("ZandrelMILP", &st);
        info = PFit_InfoCreate_ou(u, env, milp, &rc);
        if (rc == 0) model = PFit_ModelPopulate_ou(info, &rc);
    }
    ~Built()
    {
        PFit_ModelFree(&model, info);
        PFit_InfoFree_ou(&info);
        LVQ_freeEnvironment(&env);
        if (milp) milp_freeInstance(milp);
    }
    int row(const std::string &name) const
    {
        for (int i = 0; i < model->nRows; ++i)
            if (name == model->rowNames[i]) return i;
        return -1;
    }
    int col(const std::string &name) const
    {
        for (int j = 0; j < model->nCols; ++j)
            if (name == model->colNames[j]) return j;
        return -1;
    }
};

}  // namespace

TEST(PfitModel, SolutionValuesRoundHalfUpAndNeverBelowZero)
{
    struct Case {
        double v;
        double r;
    } cases[] = {{2.5, 3}, {2.4999, 2}, {-0.3, 0}, {0.0, 0}, {3.0, 3}, {0.5, 1}, {1e-9, 0}, {-2.7, 0}};
    for (const Case &k : cases) EXPECT_EQ(PFit_Round(k.v), k.r) << k.v;

    int clipped = 0;
    EXPECT_EQ(PFit_RoundToInt(7.6, &clipped), 8);
    EXPECT_EQ(clipped, 0);
    const double bads[] = {NAN, INFINITY, DBL_MAX, 3e9};
    for (double bad : bads) {
        PFit_RoundToInt(bad, &clipped);
        EXPECT_EQ(clipped, 1) << bad;
    }
}

TEST(PfitModel, OrderLimitBecomesARowOrNone)
{
    struct Case {
        int min, max;
        int gives;
        char sense;
        double lower, upper, rhs, range;
    } cases[] = {
        {0, -1, 0, 0, 0, 0, 0, 0},                 // no limit at all
        {-1, -1, 0, 0, 0, 0, 0, 0},
        {0, 0, 1, 'L', -DBL_MAX, 0, 0, 0},         // a maximum of 0 is real
        {5, -1, 1, 'G', 5, DBL_MAX, 5, 0},
        {5, 3, 1, 'R', 5, 3, 3, -2},               // ranged and infeasible as given
        {2, 9, 1, 'R', 2, 9, 9, 7},
        {-1, 7, 1, 'L', -DBL_MAX, 7, 7, 0},
    };
    for (const Case &k : cases) {
        double lo = 99, up = 99, rhs = 99, range = 99;
        char sense = '?';
        int rc = 1;
        int gives = PFit_ModelMinMaxBound(k.min, k.max, &lo, &up, &rhs, &range, &sense, &rc);
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(gives, k.gives) << k.min << "," << k.max;
        if (!gives) continue;
        EXPECT_EQ(sense, k.sense) << k.min << "," << k.max;
        EXPECT_EQ(lo, k.lower) << k.min << "," << k.max;
        EXPECT_EQ(up, k.upper) << k.min << "," << k.max;
        EXPECT_EQ(rhs, k.rhs) << k.min << "," << k.max;
        EXPECT_EQ(range, k.range) << k.min << "," << k.max;
    }
}

TEST(PfitModel, LimitsCapTheColumns)
{
    PfitModel m;
    // Pack type 4 for P (3 inners per outer here), capped at 7 inners at S1.
    pack_set_num_inners(m.p, 3);
    pack_set_type(m.p, 4);
    store_deliv_add_pack_type_constr(m.sd_of(m.s1), 4, -1, 7);
    // A style maximum below one outer of B1 would still fit; 2 units caps P at 0 outers (3 x 2 units).
    m.style_limit(m.a, -1, 2);
    opt_unit_add_style_delivery(m.u, style_get_delivery(m.a, m.d));
    Built b(m.u);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(m.u->separable_by_store, 0);

    PFit_Model *md = b.model;
    int nli = b.col("NumLooseInners(S1,P,4)"), nuo = b.col("NumUnopenedOuters(S1,P,4)");
    ASSERT_GE(nli, 0);
    ASSERT_GE(nuo, 0);
    EXPECT_EQ(md->colUpper[nli], 7.0);
    EXPECT_EQ(md->colUpper[nuo], 2.0);
    EXPECT_EQ(md->colUpper[b.col("NumUnopenedOuters(S2,P,4)")], DBL_MAX);
    EXPECT_EQ(md->colUpper[b.col("NumOuters(P,4)")], 0.0);
    EXPECT_EQ(md->colUpper[b.col("NumOuters(B1,-2)")], 2.0);
    // One inner per outer: nothing loose at a store, nothing opened at the DC.
    int b1_loose = b.col("NumLooseInners(S1,B1,-2)"), b1_opened = b.col("NumOpenedOutersDC(DC1,B1,-2)");
    EXPECT_EQ(md->colLower[b1_loose], 0.0);
    EXPECT_EQ(md->colUpper[b1_loose], 0.0);
    EXPECT_EQ(md->colUpper[b1_opened], 0.0);
    // A bulk input pack is always in use and gets no usepack_def row.
    EXPECT_EQ(md->colLower[b.col("UsePack(B1,-2)")], 1.0);
    EXPECT_LT(b.row("usepack_def(B1,-2)"), 0);
    EXPECT_GE(b.row("usepack_def(P,4)"), 0);
    EXPECT_EQ(md->rowType[b.row("store_packtype_minmax(S1,4)")], 'L');
    EXPECT_EQ(md->rowType[b.row("style_minmax(A)")], 'L');
    EXPECT_EQ(md->rowType[b.row("demand_fit(S2,A2)")], 'E');
    EXPECT_EQ(md->rhs[b.row("demand_fit(S2,A2)")], 2.0);
    EXPECT_EQ(std::string(md->rowNames[md->nRows]), "objective");
    EXPECT_EQ(md->nRowsAdded, md->nRows);
}

TEST(PfitModel, BoundsOfAStoreStyleLimitGiveAnInfeasibleRangedRow)
{
    PfitModel m;
    store_style_delivery *x = m.style_at(m.s1, m.a);
    x->order_min = 5;
    x->order_max = 3;
    Built b(m.u);
    ASSERT_EQ(b.rc, 0);
    int i = b.row("store_style_minmax(S1,A)");
    ASSERT_GE(i, 0);
    EXPECT_EQ(b.model->rowType[i], 'R');
    EXPECT_EQ(b.model->rhs[i], 3.0);
    EXPECT_EQ(b.model->range[i], -2.0);
    EXPECT_EQ(b.info->nStoreStyleRows, 1);
}

TEST(PfitModel, StartPointFollowsTheHeuristicsOrders)
{
    PfitModel m;
    // DC1 orders 5 outers of P; S1 takes 3 whole outers and 1 loose inner.
    opt_unit_create_dc_order_out(m.u, m.c, m.p, 5, 0);
    opt_unit_create_store_order_out(m.u, m.s1, m.p, 3, 1);
    // S2 gets one B1 while DC1 has no order of B1.
    opt_unit_create_store_order_out(m.u, m.s2, m.b1, 1, 0);
    // S1's A1: two over ranges (0, 2) and (2, open).
    store_sku_delivery *x = m.sskud(m.s1, m.a1);
    x->over_penalties_size = 0;
    const penalty_range first = {PENALTY_RANGE_OVER, 0.0, 2.0, 1.0};
    const penalty_range open = {PENALTY_RANGE_OVER, 2.0, -1.0, 5.0};
    store_sku_deliv_add_over_penalty_range(x, &first);
    store_sku_deliv_add_over_penalty_range(x, &open);
    x->need = 3; // planned 7 units of A1: 4 over
    Built b(m.u);
    ASSERT_EQ(b.rc, 0);
    pFitInfo *info = b.info;
    double *v = info->x;
    EXPECT_EQ(PFit_PopulateInitialSolution(info, b.model, v), 0);
    EXPECT_EQ(v[PFit_colNODC(info, 0, 0)], 5.0);
    EXPECT_EQ(v[PFit_colNOODC(info, 0, 0)], 2.0); // 5 ordered, 3 taken whole
    EXPECT_EQ(v[PFit_colNO(info, 0)], 5.0);
    EXPECT_EQ(v[PFit_colNUO(info, 0, 0)], 3.0);
    EXPECT_EQ(v[PFit_colNLI(info, 0, 0)], 1.0);
    EXPECT_EQ(v[PFit_colNOODC(info, 0, 1)], -1.0); // a store outer the DC never ordered
    EXPECT_EQ(v[PFit_colUsePack(info, 0)], 1.0);
    EXPECT_EQ(v[PFit_colUsePack(info, 1)], 1.0); // bulk: its lower bound is 1
    EXPECT_EQ(v[PFit_colNPO(info, 0, 0)], 7.0);
    EXPECT_EQ(v[PFit_colOver(info, 0, 0, 0)], 2.0);
    EXPECT_EQ(v[PFit_colOver(info, 0, 0, 1)], 2.0);
    EXPECT_EQ(v[PFit_colUnder(info, 0, 0, 0)], 0.0);
    EXPECT_EQ(v[PFit_colNPO(info, 1, 0)], 1.0);
    EXPECT_EQ(v[PFit_colUnder(info, 1, 0, 0)], 1.0); // S2 needs 2 A1, gets 1
}

namespace {

// The cost of one integer plan, priced as the model prices it.
struct Plan {
    int nuo_p[2], nli_p[2], b1[2], b2[2];
};

double plan_cost(const Plan &x, const double need[2][2])
{
    double cost = 0.0;
    int loose = x.nli_p[0] + x.nli_p[1];
    cost += 1.0 * (loose / 2); // opened outers at DC1
    for (int s = 0; s < 2; ++s) {
        cost += 0.5 * x.nuo_p[s] + 0.3 * x.nli_p[s] + 0.4 * x.b1[s] + 0.4 * x.b2[s];
        int p_units = 2 * x.nuo_p[s] + x.nli_p[s];
        int got[2] = {p_units + x.b1[s], p_units + x.b2[s]};
        for (int k = 0; k < 2; ++k) {
            double diff = got[k] - need[s][k];
            cost += diff > 0 ? 2.0 * diff : -3.0 * diff;
        }
    }
    return cost;
}

double best_plan_by_enumeration(const double need[2][2])
{
    double best = DBL_MAX;
    Plan x{};
    for (int a0 = 0; a0 <= 3; ++a0)
        for (int l0 = 0; l0 <= 3; ++l0)
            for (int c0 = 0; c0 <= 4; ++c0)
                for (int d0 = 0; d0 <= 4; ++d0)
                    for (int a1 = 0; a1 <= 3; ++a1)
                        for (int l1 = 0; l1 <= 3; ++l1) {
                            if ((l0 + l1) % 2 != 0) continue; // loose inners come from whole opened outers
                            for (int c1 = 0; c1 <= 4; ++c1)
                                for (int d1 = 0; d1 <= 4; ++d1) {
                                    x = Plan{{a0, a1}, {l0, l1}, {c0, c1}, {d0, d1}};
                                    double cost = plan_cost(x, need);
                                    if (cost < best) best = cost;
                                }
                        }
    return best;
}

}  // namespace

TEST(PfitModel, TinyUnitOptimumEqualsTheBestOfAllIntegerPlans)
{
    const double needs[][2][2] = {{{3, 1}, {2, 2}}, {{1, 0}, {0, 3}}, {{4, 4}, {1, 1}}, {{0, 0}, {0, 0}}};
    for (const auto &need : needs) {
        PfitModel m(need[0][0], need[0][1], need[1][0], need[1][1]);
        double expected = best_plan_by_enumeration(need);
        int code = PFit_Solve_ou(m.u);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(m.u->solution_status, 10);
        EXPECT_EQ(m.u->milp_feasible_flg, 1);
        EXPECT_NEAR(m.u->obj_value, expected, 1e-6) << need[0][0] << need[0][1] << need[1][0] << need[1][1];

        // The orders written back cost what the solver said.
        Plan x{};
        store *st[2] = {m.s1, m.s2};
        for (int s = 0; s < 2; ++s) {
            store_delivery *sd = m.sd_of(st[s]);
            store_order_out *op = store_deliv_get_store_order_out(sd, m.p);
            if (op) {
                x.nuo_p[s] = op->num_outers;
                x.nli_p[s] = op->num_loose_inners;
            }
            if (store_order_out *o1 = store_deliv_get_store_order_out(sd, m.b1)) x.b1[s] = o1->num_outers;
            if (store_order_out *o2 = store_deliv_get_store_order_out(sd, m.b2)) x.b2[s] = o2->num_outers;
        }
        EXPECT_NEAR(plan_cost(x, need), expected, 1e-6);
    }
}

TEST(PfitModel, InfeasibleUnitKeepsItsPacksAndWritesNoPlan)
{
    PfitModel m;
    store_style_delivery *x = m.style_at(m.s1, m.a);
    x->order_min = 5;
    x->order_max = 3;
    // The heuristic's plan, which a failed solve must not turn into zeros.
    m.u->heur_feasible_flg = 0;
    int code = PFit_Solve_ou(m.u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m.u->solution_status, 14);
    EXPECT_EQ(m.u->milp_feasible_flg, 0);
    EXPECT_EQ(m.u->obj_value, 1e20);
    EXPECT_EQ(m.u->rel_gap, 1e20);
    EXPECT_EQ(m.u->packs_size, 3);
    EXPECT_GE(INDEX_ARRAY_LIST(m.r->packs, m.p), 0);
    EXPECT_EQ(m.u->dc_orders_out_size, 0);
    EXPECT_EQ(m.u->store_orders_out_size, 0);
}

TEST(PfitModel, UnusedPackLeavesTheUnitExceptUnderCode4)
{
    for (int code4 : {0, 1}) {
        // Needs that only bulk packs fit best: P is never worth it.
        PfitModel m(1, 0, 0, 1);
        m.o->opt_algorithm_cd = code4 ? 4 : 1;
        ASSERT_EQ(PFit_Solve_ou(m.u), 0);
        ASSERT_EQ(m.u->solution_status, 10);
        EXPECT_EQ(opt_unit_has_pack(m.u, m.p), code4 ? 1 : 0) << code4;
        EXPECT_EQ(dc_deliv_get_dc_order_out(m.dcd_of(m.c), m.p), nullptr) << code4;
        EXPECT_NE(dc_deliv_get_dc_order_out(m.dcd_of(m.c), m.b1), nullptr) << code4;
    }
}

TEST(PfitModel, WarmStartFromTheHeuristicIsReplacedNotAddedTo)
{
    PfitModel m;
    // A feasible plan of the heuristic: S1 gets one P outer and a B1, S2 one P outer.
    opt_unit_create_dc_order_out(m.u, m.c, m.p, 2, 0);
    opt_unit_create_dc_order_out(m.u, m.c, m.b1, 1, 0);
    opt_unit_create_store_order_out(m.u, m.s1, m.p, 1, 0);
    opt_unit_create_store_order_out(m.u, m.s1, m.b1, 1, 0);
    opt_unit_create_store_order_out(m.u, m.s2, m.p, 1, 0);
    m.u->heur_feasible_flg = 1;
    const double need[2][2] = {{3, 1}, {2, 2}};
    ASSERT_EQ(PFit_Solve_ou(m.u), 0);
    EXPECT_EQ(m.u->solution_status, 10);
    EXPECT_NEAR(m.u->obj_value, best_plan_by_enumeration(need), 1e-6);
    // Every store SKU counts exactly the units of the orders it now has.
    store *st[2] = {m.s1, m.s2};
    sku *ks[2] = {m.a1, m.a2};
    for (store *s : st)
        for (sku *k : ks) {
            store_delivery *sd = m.sd_of(s);
            int units = 0;
            for (int32_t i = 0; i < sd->store_orders_out_size; ++i)
                units += store_order_out_get_qty_by_sku(GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, i), k);
            EXPECT_EQ(m.sskud(s, k)->optimal_qty, units) << store_get_geo_id(s) << " " << sku_get_product_id(k);
        }
}

TEST(PfitModel, PackWithoutAnyOfTheUnitsSkusHasNoShare)
{
    PfitModel m;
    style *other = m.add_style("Z");
    sku *z1 = m.add_sku("Z1", other);
    pack *pz = m.add_pack("PZ", 2, {{z1, 3}});
    pz->is_bulk = 0;
    opt_unit_add_pack(m.u, pz);
    Built b(m.u);
    ASSERT_EQ(b.rc, 0);
    const int p = 3, nO = b.info->nSkus;
    EXPECT_EQ(b.info->packUnitsPerInner[p], 0);
    for (int k = 0; k < nO; ++k) EXPECT_EQ(b.info->packSkuShare[p * nO + k], 0.0);
    EXPECT_DOUBLE_EQ(b.info->packSkuShare[0 * nO + 0], 0.5); // P: one A1 of two units
}

TEST(PfitModel, StoreByStoreDcOutersAddUpOverItsStores)
{
    PfitModel m;
    pack_set_num_inners(m.p, 1); // nothing ties the stores together now
    ASSERT_EQ(PFit_Solve_ou(m.u), 0);
    EXPECT_EQ(m.u->separable_by_store, 1);
    EXPECT_EQ(m.u->solution_status, 10);
    for (pack *k : {m.p, m.b1, m.b2}) {
        dc_order_out *o = dc_deliv_get_dc_order_out(m.dcd_of(m.c), k);
        if (!o) continue;
        int stores = 0;
        for (store *s : {m.s1, m.s2}) {
            store_order_out *so = store_deliv_get_store_order_out(m.sd_of(s), k);
            stores += so ? so->num_outers : 0;
        }
        EXPECT_EQ(dc_order_out_get_num_outers(o), stores) << pack_get_id(k);
    }
    EXPECT_LT(m.u->obj_value, 1e20);
}
