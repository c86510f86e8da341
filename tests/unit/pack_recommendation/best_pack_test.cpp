// The best pack of a window of a store's SKUs and the complementary pack of
// a prior pack: counts from need shares, chosen by cost, repaired to the
// inner size.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "best_pack.h"
#include "build_candidate_packs.h"
#include "rec_stores_fixture.h"

using zdl::test::kDrawsBeforeFirstBranch;
using zdl::test::RecStoresModel;

namespace {

using Counts = std::vector<std::pair<sku *, int>>;

Counts counts_of(pack *p)
{
    Counts out;
    for (int i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        out.emplace_back(e->sku, e->count);
    }
    return out;
}

}  // namespace

// Needs 3 and 1 at two inners per store, two units per inner: shares 0.75
// and 0.25, targets 1.5 and 0.5. Both orders of the infos end at one unit
// of each (cost 1 short of A, 1 over on B); ordered by cost difference the
// two tie and the later SKU comes first.
TEST(BestPack, SharesTakenToWholeUnitsAddUpToTheInner)
{
    struct Case {
        int skip;
        bool b_first;
    } cases[] = {{0, true}, {kDrawsBeforeFirstBranch, false}};
    for (const Case &c : cases) {
        RecStoresModel m;
        sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
        store_sku_delivery *W[] = {m.at(m.sd, A, 3), m.at(m.sd, B, 1)};
        m.start();
        m.skip_draws(c.skip);
        double cost = -1;
        pack *p = pack_rec_heuristic_build_best_pack(m.h, 2, W, 2, 2, &cost);
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(cost, 2.0);
        EXPECT_EQ(counts_of(p), c.b_first ? (Counts{{B, 1}, {A, 1}}) : (Counts{{A, 1}, {B, 1}}));
        EXPECT_EQ(p->units_per_inner, 2);
        EXPECT_EQ(p->pack_source, PACK_SOURCE_RECOMMENDED);
        EXPECT_EQ(p->pack_rec_delivery, m.prd);
        EXPECT_EQ(p->num_inners, 1);
    }
}

// The same counts again give the registered pack, not a second one.
TEST(BestPack, IdenticalRegisteredPackIsReused)
{
    RecStoresModel m;
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
    store_sku_delivery *W[] = {m.at(m.sd, A, 3), m.at(m.sd, B, 1)};
    m.start();
    double cost = 0;
    pack *p = pack_rec_heuristic_build_best_pack(m.h, 2, W, 2, 2, &cost);
    pack_rec_heuristic_add_rec_pack(m.h, p, 2);
    EXPECT_STREQ(p->id, "PR200002_1");
    EXPECT_EQ(pack_rec_heuristic_build_best_pack(m.h, 2, W, 2, 2, &cost), p);
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 1);
}

// Three SKUs of need 0.2 under an include threshold of 0.9: every first
// count is 0 (a unit costs 0.8 over, none 0.2 short), and the repair may
// raise only SKUs the store asked for. Without any, no pack can reach two
// units, and the build gives up instead of sweeping for ever.
TEST(BestPack, RepairRaisesOnlyRequestedSkus)
{
    for (int requested : {1, 0}) {
        RecStoresModel::Settings s;
        s.threshold = 0.9;
        RecStoresModel m(s);
        std::vector<store_sku_delivery *> W;
        for (const char *id : {"ST1-A", "ST1-B", "ST1-C"}) {
            W.push_back(m.at(m.sd, m.sized(id, 1), 0.2));
            W.back()->requested = requested;
        }
        m.start();
        double cost = -1;
        pack *p = pack_rec_heuristic_build_best_pack(m.h, 1, W.data(), 3, 2, &cost);
        if (requested) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->pack_skus_size, 2);
            EXPECT_EQ(p->units_per_inner, 2);
            EXPECT_NEAR(cost, 0.8 + 0.8 + 0.2, 1e-12);
        } else {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(cost, 0.0);
        }
    }
}

// A window whose needs are all 0 at a store with order minimums is costed
// for one inner per store: a unit over on each SKU. Without the minimums
// flag the window is costed for no inners at all.
TEST(BestPack, WrapperCostsAMinimumStoreForOneInner)
{
    struct Case {
        int has_min;
        double cost;
    } cases[] = {{1, 2.0}, {0, 0.0}};
    for (const Case &c : cases) {
        RecStoresModel m;
        store_sku_delivery *W[] = {m.at(m.sd, m.sized("ST1-A", 1), 0), m.at(m.sd, m.sized("ST1-B", 2), 0)};
        for (store_sku_delivery *e : W) e->order_min = 1;
        m.start();
        double cost = -1;
        pack *p = pack_rec_heuristic_best_pack_wrapper(m.h, m.sd, W, 2, 2, &cost, c.has_min);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pack_skus_size, 2);
        EXPECT_DOUBLE_EQ(cost, c.cost);
    }
}

TEST(BestPack, WrapperWithoutInnerSizeGivesNothing)
{
    RecStoresModel m;
    store_sku_delivery *W[] = {m.at(m.sd, m.sized("ST1-A", 1), 3)};
    m.start();
    double cost = -1;
    EXPECT_EQ(pack_rec_heuristic_best_pack_wrapper(m.h, m.sd, W, 1, 0, &cost, 0), nullptr);
    EXPECT_EQ(cost, 0.0);
}

// Needs 3 and 3 beside a prior pack of three units of A: the need both
// leave at no prior inners is split 2 + 1, costing 1 + 2.
TEST(ComplementaryPack, CoversTheNeedThePriorPackLeaves)
{
    RecStoresModel m;
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
    store_sku_delivery *E[] = {m.at(m.sd, A, 3), m.at(m.sd, B, 3)};
    pack *prior = m.add_pack("P", 1, {{A, 3}});
    m.start();
    double cost = -1;
    pack *c = pack_rec_heuristic_complementary_pack_wrapper(m.h, m.sd, E, 2, 3, &cost, prior);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, prior);
    EXPECT_EQ(counts_of(c), (Counts{{A, 2}, {B, 1}}));
    EXPECT_DOUBLE_EQ(cost, 3.0);
}

// Needs 4 and 2 against a prior pack of 2 A and 1 B: every inner count of
// the prior leaves a need best met by the prior pack itself, so there is
// no complementary pack; a prior pack holding none of the SKUs gives none
// either.
TEST(ComplementaryPack, NoneWhenOnlyThePriorPackFits)
{
    RecStoresModel m;
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2), *C = m.sized("ST1-C", 3);
    store_sku_delivery *E[] = {m.at(m.sd, A, 4), m.at(m.sd, B, 2)};
    pack *prior = m.add_pack("P", 1, {{A, 2}, {B, 1}});
    pack *other = m.add_pack("Q", 1, {{C, 3}});
    m.start();
    double cost = -1;
    EXPECT_EQ(pack_rec_heuristic_complementary_pack_wrapper(m.h, m.sd, E, 2, 3, &cost, prior), nullptr);
    EXPECT_EQ(cost, 0.0);
    EXPECT_EQ(pack_rec_heuristic_build_best_pack_given_prior(m.h, 2, E, 2, 3, &cost, other), nullptr);
}

// Infos tie-break: a later info with an equal share goes before the
// earlier one, and a share that is not a number never moves ahead.
TEST(BestPack, InfoOrderings)
{
    best_pack_sku_info a{}, b{};
    struct Case {
        double x, y;
        int want;
    } cases[] = {{0.5, 0.25, -1}, {0.25, 0.5, 1}, {0.5, 0.5, 0}, {std::nan(""), 0.5, 1}, {0.5, std::nan(""), 1}};
    for (const Case &c : cases) {
        a.share = a.cost_diff = c.x;
        b.share = b.cost_diff = c.y;
        EXPECT_EQ(sort_elem_fn_sku_infos_by_need(&a, &b), c.want);
        EXPECT_EQ(sort_elem_fn_sku_infos_by_cost_diff(&a, &b), c.want);
    }
}

// The inner counts of a prior pack the complementary pack is sought at,
// and the step across them: every count up to the limit, beyond it a step
// that keeps the counts sought within the limit, whatever the need (a need
// past what an int holds, or past 2^53, must not wrap or hang).
TEST(ComplementaryPack, PriorInnerCountsAndStep)
{
    struct Case {
        double need_a;
        long long counts, step;
    } cases[] = {
        {1, 1, 1},                                   // less than one inner: still the count 0
        {6, 2, 1},                                   // 6 / 3 units of A per inner
        {30000, 10000, 1},                           // exactly at the limit
        {30003, 10001, 2},                           // one past it
        {3e10, 10000000000LL, 1000000},              // beyond an int
        {1e300, 9007199254740992LL, 900719925475LL}, // held at 2^53
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.need_a);
        RecStoresModel m;
        sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
        store_sku_delivery *E[] = {m.at(m.sd, A, c.need_a), m.at(m.sd, B, 1e300)};
        pack *prior = m.add_pack("P", 1, {{A, 3}});
        m.start();
        int64_t counts = pack_rec_heuristic_prior_inner_counts(prior, E, 2);
        EXPECT_EQ(counts, c.counts);
        int64_t step = pack_rec_heuristic_prior_inner_step(counts);
        EXPECT_EQ(step, c.step);
        EXPECT_LE((counts + step - 1) / step, PRIOR_INNER_COUNT_LIMIT);
    }
}
