// Choosing a cluster's packs: how many recommended packs a selection may
// keep, which recorded set wins, the tests a kept set must pass, and what a
// selection without any feasible set leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster.h"
#include "cluster_costing_fixture.h"
#include "cluster_merge.h"
#include "delivery_type.h"
#include "error.h"
#include "error_handler.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_selection.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "store_delivery_fixture.h"
#include "rec_test_models.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "sku_delivery.h"
#include "style_delivery.h"

using zdl::test::PackModel;

namespace {

struct Limits {
    int rec = -1, vendor = -1, total = -1, order_min = -1, additional = 0;
};

struct SelectModel : PackModel {
    delivery_type *t = nullptr;
    pack_rec_delivery *prd = nullptr;
    pack_rec_heuristic *h = nullptr;
    sku *a = nullptr, *b = nullptr;
    explicit SelectModel(Limits lim = {}, bool multi_style = false)
    {
        a = add_sku("ST1-A");
        b = add_sku("ST1-B");
        style_add_delivery(st, d);
        t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, lim.rec, lim.vendor, lim.total, 12, 1, -1.0, -1.0, 0.5, 0, 0, 0,
                                      lim.additional);
        pack_rec_delivery_set_rec_pack_order_min(prd, lim.order_min);
        delivery_type_add_prd_to_group(t, prd, 1);
        h = pack_rec_heuristic_new(r, multi_style ? nullptr : st, t,
                                   static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))), 0);
    }
    ~SelectModel() { pack_rec_heuristic_delete(h); }

    cluster *add_cluster(const char *store_id, int geo_sk)
    {
        return zdl::test::add_two_sku_cluster(h, r, d, a, b, store_id, geo_sk);
    }
    pack *rec_pack(cluster *c, int count_a) { return zdl::test::add_two_sku_rec_pack(h, r, a, b, c, count_a); }
    array_list *list_of(std::vector<void *> items)
    {
        array_list *l = BASE_NEW(h->pool, array_list);
        NEW_ARRAY_LIST(l->items, 10, void *, 0, h->pool);
        for (void *x : items) ADD_ARRAY_LIST(l->items, x);
        return l;
    }
    pack_solution *solution(cluster *c, std::vector<void *> packs, double cost, double unsat = 0.0, double off_by = 0.0)
    {
        pack_solution *s = pack_solution_new(h, c, list_of(packs), unsat, off_by);
        s->total_cost = cost;
        return s;
    }
};

// The stored messages of one number.
std::vector<error *> messages(request *r, int number)
{
    std::vector<error *> out;
    for (int32_t i = 0; i < r->error_handler->errors_size; ++i) {
        error *e = GET_ARRAY_LIST(r->error_handler->errors, error *, i);
        if (e->sk == number) out.push_back(e);
    }
    return out;
}

std::vector<pack *> packs_of(cluster *c)
{
    std::vector<pack *> out;
    for (int32_t i = 0; i < c->packs_size; ++i) out.push_back(GET_ARRAY_LIST(c->packs, pack *, i));
    return out;
}

}  // namespace

// RMAX over the number of clusters plus two, never above RMAX; "no limit"
// and "none allowed" pass through, and a run without clusters keeps RMAX
// instead of dividing by zero.
TEST(PackSelection, KeepQuantityPerCluster)
{
    struct Case {
        int rmax, clusters, keep;
    } cases[] = {{5, 3, 3}, {5, 1, 5}, {30, 3, 12}, {-1, 3, -1}, {0, 2, 0}, {5, 0, 5}, {-1, 0, -1}};
    for (const Case &k : cases) {
        SelectModel m;
        for (int i = 0; i < k.clusters; ++i) m.add_cluster(("S" + std::to_string(i)).c_str(), 40 + i);
        EXPECT_EQ(pack_rec_heuristic_get_keep_pack_qty(m.h, 0, k.rmax), k.keep)
            << "RMAX " << k.rmax << " with " << k.clusters << " clusters";
        EXPECT_EQ(pack_rec_heuristic_get_keep_pack_qty(m.h, 1, k.rmax), k.keep) << "narrowing changes nothing";
    }
}

// The cheaper set wins; a set with more packs also wins while it costs less
// than 5% more; between sets that cost nothing the one with more packs wins.
TEST(PackSelection, FinalChoice)
{
    struct Case {
        std::vector<std::pair<double, int>> sets;  // cost, number of packs
        int chosen;
    } cases[] = {
        {{{100.0, 1}, {104.0, 2}}, 1},
        {{{100.0, 1}, {105.0, 2}}, 0},
        {{{0.0, 1}, {0.0000005, 2}}, 1},
        {{{0.0, 2}, {0.0, 1}}, 0},
        {{{100.0, 2}, {99.0, 1}}, 1},
        {{{100.0, 2}, {104.0, 1}}, 0},
        {{{100.0, 1}, {104.0, 2}, {108.0, 3}}, 2},  // each compared with the best so far
    };
    for (const Case &k : cases) {
        SelectModel m;
        cluster *c = m.add_cluster("S1", 31);
        std::vector<void *> packs;
        for (int i = 0; i < 3; ++i) packs.push_back(m.rec_pack(c, i + 1));
        array_list *solutions = m.list_of({});
        std::vector<pack_solution *> made;
        for (auto [cost, n] : k.sets) {
            made.push_back(m.solution(c, std::vector<void *>(packs.begin(), packs.begin() + n), cost));
            ADD_ARRAY_LIST(solutions->items, made.back());
        }
        pack_solution *best = pack_solutions_choose_best(solutions);
        EXPECT_EQ(best, made[k.chosen]) << "first set costs " << k.sets[0].first;
        EXPECT_EQ(solutions->items_size, 0);
        pack_solution_delete(best);
    }
    SelectModel m;
    EXPECT_EQ(pack_solutions_choose_best(m.list_of({})), nullptr);
}

TEST(PackSelection, SolutionBookkeeping)
{
    SelectModel m(Limits{.order_min = 12});
    cluster *c = m.add_cluster("S1", 31);
    pack *p = m.rec_pack(c, 1), *q = m.rec_pack(c, 2), *u = m.rec_pack(c, 3);
    pack_solution *s = m.solution(c, {p, q}, 50.0);
    EXPECT_EQ(s->packs_size, 2);
    EXPECT_EQ(s->cluster, c);
    EXPECT_NE(s->pack_order_mins, nullptr) << "a minimum order per pack makes its map";
    array_list *solutions = m.list_of({s});

    trace = 1;
    EXPECT_EQ(pack_solution_exist(solutions, m.list_of({q, p})), 1) << "a set, in any order";
    trace = 0;
    EXPECT_TRUE(m.host.logged("Solution already exists"));
    EXPECT_EQ(pack_solution_exist(solutions, m.list_of({p})), 0);
    EXPECT_EQ(pack_solution_exist(solutions, m.list_of({p, q, u})), 0);
    EXPECT_EQ(pack_solutions_have_pack(solutions, q), 1);
    EXPECT_EQ(pack_solutions_have_pack(solutions, u), 0);

    SelectModel plain;
    cluster *pc = plain.add_cluster("S1", 31);
    EXPECT_EQ(plain.solution(pc, {}, 1.0)->pack_order_mins, nullptr);
}

// A new set "covers more" only when it leaves less need unmet than every
// other recorded set; the first set that does no worse is the one compared.
TEST(PackSelection, CoversMoreAndOffByDifference)
{
    SelectModel m;
    cluster *c = m.add_cluster("S1", 31);
    pack_solution *r0 = m.solution(c, {}, 1.0, 5.0, 0.5);
    pack_solution *r1 = m.solution(c, {}, 1.0, 2.0, 0.25);
    r0->number = 0;
    r1->number = 1;
    array_list *solutions = m.list_of({r0, r1});

    pack_solution *prev = nullptr;
    pack_solution *better = m.solution(c, {}, 1.0, 1.0, 0.1);
    EXPECT_EQ(pack_rec_heuristic_solution_covers_more_sskuds(m.h, better, solutions, &prev), 1);
    EXPECT_EQ(prev, nullptr);
    EXPECT_DOUBLE_EQ(pack_rec_heuristic_get_constraint_off_by_diff(m.h, better, prev), 0.0);

    pack_solution *middle = m.solution(c, {}, 1.0, 3.0, 0.1);
    trace = 1;
    EXPECT_EQ(pack_rec_heuristic_solution_covers_more_sskuds(m.h, middle, solutions, &prev), 0);
    EXPECT_EQ(prev, r1);
    EXPECT_DOUBLE_EQ(pack_rec_heuristic_get_constraint_off_by_diff(m.h, middle, prev), 0.15);
    trace = 0;
    EXPECT_TRUE(m.host.logged(" Solution 0 fails to cover 5.000000 sskuds but this one fails to cover 3.000000"));
    EXPECT_TRUE(m.host.logged(" Solution 1 is off by 0.250000 but this one is off by 0.100000 (diff = 0.150000)"));

    ADD_ARRAY_LIST(solutions->items, middle);
    EXPECT_EQ(pack_rec_heuristic_solution_covers_more_sskuds(m.h, middle, solutions, &prev), 0)
        << "the set itself is never compared";
}

// With REC_PACK_ORDER_MIN 12, a kept recommended pack ordered 8 times in the
// best costing leaves kept and the cluster; it stays registered while a
// recorded set holds it. Vendor packs are not held to the minimum.
TEST(PackSelection, OrderMinimumTakesAShortPackOut)
{
    SelectModel m(Limits{.order_min = 12});
    cluster *c = m.add_cluster("S1", 31);
    pack *enough = m.rec_pack(c, 1), *short_pack = m.rec_pack(c, 2);
    pack *vendor = m.add_pack("V1", 1, {{m.a, 1}});
    pack_set_source_flg(vendor, PACK_SOURCE_INPUT);
    ADD_ARRAY_LIST(c->packs, vendor);

    pack_qty_map qtys{};
    NEW_HASH_MAP(qtys.items, 4, hash_map_ptr_hash, hash_map_ptr_eq, m.h->pool);
    cluster_add_pack_order_qty(c, enough, 12);
    cluster_add_pack_order_qty(c, short_pack, 8);
    cluster_add_pack_order_qty(c, vendor, 1);
    pack_rec_heuristic_recalc_best_pack_quantities(&qtys, c, m.list_of({vendor, enough, short_pack}));
    EXPECT_EQ(pack_qty_map_get(&qtys, short_pack), 8);

    array_list *kept = m.list_of({vendor, enough, short_pack});
    array_list *solutions = m.list_of({m.solution(c, {short_pack}, 10.0)});
    trace = 1;
    EXPECT_EQ(pack_rec_heuristic_does_pack_meet_order_min(m.h, 12, kept, c, &qtys, solutions), 0);
    trace = 0;
    EXPECT_TRUE(m.host.logged("does not meet rec_pack_order_min with an order qty of 8"));
    EXPECT_EQ(kept->items_size, 2);
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{enough, vendor}));
    EXPECT_EQ(pack_rec_heuristic_has_rec_pack(m.h, short_pack, 3), 1) << "a recorded set still holds it";
    EXPECT_EQ(pack_rec_heuristic_does_pack_meet_order_min(m.h, 12, kept, c, &qtys, solutions), 1);

    // Held by no set and no cluster: it leaves the registry too.
    pack *alone = m.rec_pack(c, 3);
    ADD_ARRAY_LIST(kept->items, alone);
    EXPECT_EQ(pack_rec_heuristic_does_pack_meet_order_min(m.h, 12, kept, c, &qtys, solutions), 0);
    EXPECT_EQ(pack_rec_heuristic_has_rec_pack(m.h, alone, 4), 0);
}

// A kept pack that a cheaper recorded set holds leaves kept and the
// cluster, but not the registry.
TEST(PackSelection, CheaperRecordedSetTakesItsPackOut)
{
    SelectModel m;
    cluster *c = m.add_cluster("S1", 31);
    pack *p = m.rec_pack(c, 1), *q = m.rec_pack(c, 2);
    array_list *solutions = m.list_of({m.solution(c, {q}, 40.0)});
    EXPECT_EQ(pack_rec_heuristic_solution_cost_improves(40.0, m.h, m.list_of({p, q}), c, solutions), 1)
        << "as dear as the best: nothing changes";
    array_list *kept = m.list_of({p, q});
    EXPECT_EQ(pack_rec_heuristic_solution_cost_improves(50.0, m.h, kept, c, solutions), 0);
    EXPECT_EQ(kept->items_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(kept->items, pack *, 0), p);
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{p}));
    EXPECT_EQ(pack_rec_heuristic_has_rec_pack(m.h, q, 3), 1);
}

// A pack is needed when it alone supplies a style or SKU that has an order
// minimum in the group's delivery.
TEST(PackSelection, PackNeededForAnOrderMinimum)
{
    enum Kept { OTHER_STYLE, SKU_A, SKU_B };
    struct Case {
        int style_min, sku_min;  // on the style, on SKU B
        Kept kept;
        int needed;
    } cases[] = {
        {0, 0, OTHER_STYLE, 0},
        {10, 0, OTHER_STYLE, 1},
        {10, 0, SKU_A, 0},  // a kept pack of the style covers it
        {0, 5, SKU_A, 1},
        {0, 5, SKU_B, 0},
    };
    for (const Case &k : cases) {
        SelectModel m;
        sku *x = m.add_sku("ST2-X", m.add_style("ST2"));
        style_get_delivery(m.st, m.d)->order_min = k.style_min;
        sku_delivery_set_order_min(sku_add_delivery(m.b, m.d), k.sku_min);
        pack_rec_delivery_add_product_order_mins(m.prd, m.st);
        pack *p = m.add_pack("P", 1, {{m.b, 2}});
        sku *held = k.kept == OTHER_STYLE ? x : k.kept == SKU_A ? m.a : m.b;
        pack *other = m.add_pack("K", 1, {{held, 1}});
        EXPECT_EQ(pack_rec_heuristic_needs_pack_to_meet_total_co_constraint(m.h, p, m.list_of({other})), k.needed)
            << "style min " << k.style_min << ", SKU min " << k.sku_min << ", kept " << k.kept;
    }
}

// No limit at all and no minimum order: every pack stays, nothing is costed.
TEST(ClusterMergeSelection, SelectingAllWithoutLimits)
{
    SelectModel m;
    cluster *c = m.add_cluster("S1", 31);
    pack *p = m.rec_pack(c, 1), *q = m.rec_pack(c, 2);
    trace = 1;
    EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 0, 0); }));
    EXPECT_EQ(trace, 1) << "the trace level is restored";
    trace = 0;
    EXPECT_TRUE(m.host.logged("       ... Selecting all (2) packs"));
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{p, q}));
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 2);
}

// Selection traces only at the first level and for runs of at most two
// clusters; the level in force before the call is back afterwards.
TEST(ClusterMergeSelection, TracesOnlyAtLevelOneForSmallRuns)
{
    struct Case {
        int level, clusters;
        bool traced;
    } cases[] = {{1, 1, true}, {1, 2, true}, {1, 3, false}, {2, 1, false}, {0, 1, false}};
    for (const Case &k : cases) {
        SelectModel m;
        cluster *c = m.add_cluster("S1", 31);
        for (int i = 1; i < k.clusters; ++i) m.add_cluster(("S" + std::to_string(i + 1)).c_str(), 31 + i);
        m.rec_pack(c, 1);
        trace = k.level;
        EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 0, 0); }));
        EXPECT_EQ(trace, k.level);
        trace = 0;
        EXPECT_EQ(m.host.logged("... Selecting all (1) packs"), k.traced)
            << "level " << k.level << ", " << k.clusters << " clusters";
    }
}

// Merging another cluster in: its store deliveries and the packs the
// cluster lacks come over, the other cluster's pack list is left empty.
TEST(ClusterMergeSelection, AbsorbingTakesStoresAndMissingPacks)
{
    SelectModel m;
    cluster *c = m.add_cluster("S1", 31);
    cluster *o = m.add_cluster("S2", 32);
    pack *p = m.rec_pack(c, 1), *q = m.rec_pack(o, 2);
    ADD_ARRAY_LIST(o->packs, p);
    cluster_absorb_packs(c, o);
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{p, q}));
    EXPECT_EQ(o->packs_size, 0);
    EXPECT_EQ(cluster_get_num_packs_by_source(c, PACK_SOURCE_RECOMMENDED), 2);
    EXPECT_EQ(cluster_get_num_packs_by_source(c, PACK_SOURCE_INPUT), 0);
}

// A total maximum of 0 leaves no feasible selection: every candidate leaves
// the cluster and the run. A run that optimizes with a minimum order per
// pack cannot go on: message 683 for each delivery of the type without user
// packs.
TEST(ClusterMergeSelection, NoFeasibleSelectionWithAMinimumOrderStopsTheRun)
{
    SelectModel m(Limits{.total = 0, .order_min = 12});
    delivery *second = request_add_delivery(m.r, 8, 110, 0);
    delivery_type_add_delivery(m.t, second);
    pack *user = m.add_pack("U1", 1, {{m.a, 1}});
    pack_rec_heuristic_add_user_pack(m.h, user, second);
    cluster *c = m.add_cluster("S1", 31);
    m.rec_pack(c, 1);
    m.rec_pack(c, 2);
    trace = 1;
    EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 12, 1); }));
    trace = 0;
    EXPECT_TRUE(m.host.logged("WARNING: There was no feasible pack solution.  We will not recommend any packs."));
    EXPECT_EQ(c->packs_size, 0);
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 0);
    std::vector<error *> stops = messages(m.r, 683);
    ASSERT_EQ(stops.size(), 1u) << "the delivery with a user pack is not named";
    EXPECT_EQ(stops[0]->delivery, m.d);
    EXPECT_EQ(stops[0]->product, m.st->product);
    std::string text = stops[0]->text;
    EXPECT_NE(text.find("ST1"), std::string::npos) << text;
    EXPECT_NE(text.find("12"), std::string::npos) << text;
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_EQ(rc, RC_FATAL);
}

// A run over several styles has no style to name in message 683.
TEST(ClusterMergeSelection, NoFeasibleSelectionOfSeveralStylesNamesNoStyle)
{
    SelectModel m(Limits{.total = 0, .order_min = 12}, true);
    cluster *c = m.add_cluster("S1", 31);
    m.rec_pack(c, 1);
    EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 12, 1); }));
    std::vector<error *> stops = messages(m.r, 683);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]->product, nullptr);
    EXPECT_EQ(stops[0]->delivery, m.d);
    EXPECT_EQ(terminate_flg, 1);
}

// Without optimization, or without a minimum order, no feasible selection
// only empties the cluster.
TEST(ClusterMergeSelection, NoFeasibleSelectionWithoutMinimumOrderOnlyEmptiesTheCluster)
{
    for (int run_opt : {0, 1}) {
        SelectModel m(Limits{.total = 0, .order_min = run_opt ? -1 : 12});
        m.o->run_opt = run_opt;
        cluster *c = m.add_cluster("S1", 31);
        m.rec_pack(c, 1);
        EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, run_opt ? 0 : 12, 0); }));
        EXPECT_EQ(c->packs_size, 0);
        EXPECT_TRUE(messages(m.r, 683).empty());
        EXPECT_EQ(terminate_flg, 0);
    }
}

// ---- selections costed by the purchase-order heuristic ----

namespace {

using zdl::test::CostingModel;

// One store of the costing fixture with needs of one style, recommended and
// vendor packs offered without handling cost, and the run's limits.
struct CostedSelection : CostingModel {
    store *s1 = nullptr;
    explicit CostedSelection(Limits lim)
    {
        s1 = add_served_store("S1");
        list_style(s1);
        pack_rec_delivery_set_options(prd, lim.rec, lim.vendor, lim.total, 12, 1, -1.0, -1.0, 0.5, 0, 0, 0,
                                      lim.additional);
        pack_rec_delivery_set_rec_pack_order_min(prd, lim.order_min);
        // Before any pack exists, so that none of them becomes a user pack.
        run();
    }
    store_sku_delivery *needs(sku *k, double qty, double under = 1.0)
    {
        store_sku_delivery *x = relevant_need(s1, k, qty);
        store_sku_deliv_set_penalty(x, 1.0, under);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        return x;
    }
    // Registered with the run as the candidate construction registers them.
    pack *rec(const char *id, std::initializer_list<std::pair<sku *, int>> counts)
    {
        pack *p = free_pack(id, 1, counts, PACK_SOURCE_RECOMMENDED);
        recs.push_back(p);
        return p;
    }
    pack *vendor(const char *id, std::initializer_list<std::pair<sku *, int>> counts)
    {
        pack *p = free_pack(id, 1, counts, PACK_SOURCE_INPUT);
        vendors.push_back(p);
        return p;
    }
    // The run and one cluster of the store holding the packs in the order made.
    cluster *start(std::vector<pack *> order)
    {
        for (pack *p : recs) pack_rec_heuristic_add_rec_pack(h, p, pack_get_qty(p));
        for (pack *p : vendors) pack_rec_heuristic_add_vendor_pack(h, p, d);
        cluster *c = cluster_of({s1});
        for (pack *p : order) ADD_ARRAY_LIST(c->packs, p);
        return c;
    }
    std::vector<pack *> recs, vendors;
};

}  // namespace

// A total of one pack between a recommended and a vendor pack: the vendor
// pack wins when it costs no more than the recommended one plus 0.001; the
// loser leaves the cluster and the run.
TEST(ClusterMergeCosting, VendorPackBeatsRecommendedWithinATolerance)
{
    struct Case {
        int vendor_a;  // units of A in the vendor pack's inner
        bool vendor_kept;
    } cases[] = {{1, true}, {2, false}};
    for (const Case &k : cases) {
        CostedSelection m(Limits{.total = 1});
        sku *a = m.add_sku("A", m.st), *b = m.add_sku("B", m.st);
        m.needs(a, 4);
        m.needs(b, 4);
        pack *r = m.rec("R", {{a, 1}, {b, 1}});
        pack *v = m.vendor("V", {{a, k.vendor_a}, {b, 1}});
        cluster *c = m.start({r, v});
        EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 0, 0); }));
        EXPECT_EQ(packs_of(c), (std::vector<pack *>{k.vendor_kept ? v : r})) << "vendor A " << k.vendor_a;
        EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), k.vendor_kept ? 0 : 1);
        EXPECT_EQ(m.h->distinct_vendor_packs_size, k.vendor_kept ? 1 : 0);
        EXPECT_EQ(GET_ARRAY_LIST(c->packs, pack *, 0)->size_key, 1) << "the kept pack's place in the best set";
    }
}

// REC_PACK_ORDER_MIN 12. Alone, P1 (A, B, C) is ordered 20 times and kept
// first; with P2 (A, B) beside it the best costing orders P1 only 8 times
// (P2 12), so P1 is taken out again and the selection starts over with P2.
// The recorded set of P1 alone (cost 12) still beats P2 alone, which cannot
// supply C: P1 comes back into the cluster, P2 leaves the run.
TEST(ClusterMergeCosting, PackShortOfTheMinimumOrderIsTakenOutAndThePassRestarts)
{
    CostedSelection m(Limits{.rec = 2, .order_min = 12});
    sku *a = m.add_sku("A", m.st), *b = m.add_sku("B", m.st), *cc = m.add_sku("C", m.st);
    m.needs(a, 20);
    m.needs(b, 20);
    m.needs(cc, 8, 10.0);
    pack *p1 = m.rec("P1", {{a, 1}, {b, 1}, {cc, 1}});
    pack *p2 = m.rec("P2", {{a, 1}, {b, 1}});
    cluster *c = m.start({p1, p2});
    trace = 1;
    EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 12, 0); }));
    trace = 0;
    std::string short_line =
        std::string("  Pack ") + "PR300003_1" + " does not meet rec_pack_order_min with an order qty of 8";
    EXPECT_TRUE(m.host.logged(short_line));
    EXPECT_TRUE(m.host.logged("  Eliminating the pack and Starting over..."));
    EXPECT_TRUE(m.host.logged("    solution=1 total_cost=106.667 num_packs=1 num_solutions=2")) << "P2 alone";
    EXPECT_TRUE(m.host.logged(" ** Best Pack Solution: (0) Cost 12.000000**"));
    EXPECT_EQ(m.prd->pack_qty_by_pack_size, 1);
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{p1}));
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 1);
    EXPECT_EQ(pack_rec_heuristic_has_rec_pack(m.h, p1, 3), 1);
    size_object *min = static_cast<size_object *>(GET_HASH_MAP(m.prd->pack_qty_by_pack, p1));
    ASSERT_NE(min, nullptr) << "the published pack carries the minimum order";
    EXPECT_EQ(min->value, 12u);
}


// A pairwise merge: the other cluster's stores and packs come over, the
// minimum order does not apply, and the other cluster is gone afterwards
// (its removal from the run then finds nothing to complain about).
TEST(ClusterMergeCosting, PairwiseMergeAbsorbsAndSelects)
{
    CostedSelection m(Limits{.rec = 1, .order_min = 12});
    store *s2 = m.add_served_store("S2");
    m.list_style(s2);
    sku *a = m.add_sku("A", m.st), *b = m.add_sku("B", m.st);
    m.needs(a, 4);
    m.needs(b, 4);
    m.relevant_need(s2, a, 8);
    m.relevant_need(s2, b, 4);
    pack *p1 = m.rec("P1", {{a, 1}, {b, 1}});
    pack *p2 = m.rec("P2", {{a, 2}, {b, 1}});
    cluster *c = m.start({p1});
    cluster *o = m.cluster_of({s2});
    ADD_ARRAY_LIST(o->packs, p2);
    ASSERT_EQ(m.h->clusters_size, 2);
    EXPECT_FALSE(m.host.run([&] {
        cluster_merge(c, o, 0, 12, 0);
        pack_rec_heuristic_remove_cluster(m.h, o);
    }));
    EXPECT_EQ(c->store_deliveries_size, 2);
    EXPECT_EQ(m.h->clusters_size, 1);
    // min(1 / 2 + 2, 1) = 1 recommended pack, chosen by cost over both
    // stores: P2 fits S2 exactly and leaves S1 2 short, P1 leaves S2 4 short.
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{p2}));
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 1);
    EXPECT_EQ(m.prd->pack_qty_by_pack_size, 0) << "no minimum order in a pairwise merge";
}

// One recommended pack allowed, two single-SKU candidates. Without
// additional configurations the selection keeps one pack. With them, the
// kept pack leaving need unmet raises the keep count to 2, the pair wins,
// and the run's recommended maximum becomes 2.
TEST(ClusterMergeCosting, AdditionalConfigurationsRaiseTheLimitForUnmetNeed)
{
    for (int additional : {0, 1}) {
        CostedSelection m(Limits{.rec = 1, .additional = additional});
        sku *a = m.add_sku("A", m.st), *b = m.add_sku("B", m.st);
        m.needs(a, 4);
        m.needs(b, 4);
        pack *p1 = m.rec("P1", {{a, 1}});
        pack *p2 = m.rec("P2", {{b, 1}});
        cluster *c = m.start({p1, p2});
        trace = 1;
        EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 0, 0); }));
        trace = 0;
        bool raised = additional == 1;
        EXPECT_EQ(m.host.logged("* we need to keep more packs to satisfy the sskud needs -- set to 2"), raised);
        EXPECT_EQ(packs_of(c), raised ? (std::vector<pack *>{p1, p2}) : (std::vector<pack *>{p1}));
        EXPECT_EQ(m.h->num_pack_rec_max, raised ? 2 : 1);
        EXPECT_EQ(p1->size_key, 1);
        if (raised) EXPECT_EQ(p2->size_key, 2);
    }
}

// Losers that share their registry list with the kept pack all leave the
// run, however they lie beside each other in the list.
TEST(ClusterMergeCosting, EveryLosingPackOfOneKeyLeavesTheRegistry)
{
    CostedSelection m(Limits{.rec = 1});
    sku *a = m.add_sku("A", m.st), *b = m.add_sku("B", m.st);
    m.needs(a, 4);
    m.needs(b, 4);
    pack *p1 = m.rec("P1", {{a, 1}, {b, 3}});
    pack *p2 = m.rec("P2", {{a, 3}, {b, 1}});
    pack *p3 = m.rec("P3", {{a, 2}, {b, 2}});
    cluster *c = m.start({p1, p2, p3});
    EXPECT_FALSE(m.host.run([&] { cluster_merge(c, nullptr, 1, 0, 0); }));
    EXPECT_EQ(packs_of(c), (std::vector<pack *>{p3}));
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 1);
    EXPECT_EQ(pack_rec_heuristic_has_rec_pack(m.h, p3, 4), 1);
}
