// Candidate packs of a store delivery: the coin, the order of the SKUs, the
// budget and the inner sizes that are tried.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "build_candidate_packs.h"
#include "rec_stores_fixture.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_heuristic.h"
#include "store_delivery_fixture.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "style.h"

using zdl::test::PackModel;

namespace {

struct CandidateModel : PackModel {
    pack_rec_delivery *prd = nullptr;
    pack_rec_heuristic *h = nullptr;
    std::vector<store_sku_delivery *> E;
    array_list out{};
    CandidateModel(int R, int T, std::vector<int> inners, std::vector<double> needs)
    {
        delivery_type *t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, R, -1, T, 12, 0, -1.0, -1.0, 0.5, 0, 0, 0, 0);
        for (int u : inners) pack_rec_delivery_add_inner(prd, u);
        delivery_type_add_prd_to_group(t, prd, 1);
        h = pack_rec_heuristic_new(r, st, t, static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))), 0);
        int i = 0;
        for (double q : needs) {
            std::string id = "SKU" + std::to_string(i++);
            store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s, add_sku(id.c_str())), d);
            x->need = q;
            E.push_back(x);
        }
        NEW_ARRAY_LIST(out.items, 10, pack *, 0, r->pool);
    }
    ~CandidateModel() { pack_rec_heuristic_delete(h); }
    void build() { pack_rec_heuristic_build_candidate_packs(h, sd, E.data(), static_cast<int>(E.size()), &out, 0); }
};

const double kSecondDraw = (4182529786.0 + 0.5) / 4294967296.0;

}  // namespace

// No recommended packs allowed and no total: nothing is built, but the coin
// is still drawn (the first draw from seed 1, 0.88, sorts by descending need,
// equal needs keeping their order).
TEST(CandidatePacks, NoBudgetStillDrawsOnceAndSorts)
{
    CandidateModel m(0, -1, {2, 3}, {1.0, 5.0, 1.0, 3.0});
    std::vector<store_sku_delivery *> before = m.E;
    trace = 1;
    m.build();
    trace = 0;
    EXPECT_EQ(m.out.items_size, 0);
    EXPECT_TRUE(m.host.logged("Find Best Packs (Desc)"));
    EXPECT_EQ(m.E, (std::vector<store_sku_delivery *>{before[1], before[3], before[0], before[2]}));
    double draw = 0.0;
    ASSERT_EQ(host_random_uniform(m.h->random_stream, &draw), 0);
    EXPECT_DOUBLE_EQ(draw, kSecondDraw);
}

// A run whose random stream gives no draw cannot choose packs by its rules:
// it stops instead of flipping a coin of its own.
TEST(CandidatePacks, NoDrawStopsTheRun)
{
    CandidateModel m(2, -1, {2, 3}, {1.0, 5.0});
    host_random_close(m.h->random_stream);
    m.h->random_stream = nullptr;
    EXPECT_TRUE(m.run([&] { m.build(); }));
    EXPECT_TRUE(m.host.logged("Assertion failed: drawn == 0"));
    EXPECT_GE(m.host.exit_code(), RC_FATAL);
    EXPECT_EQ(m.out.items_size, 0);
}

// Eight SKUs: inner sizes 1 and 2 (at most a quarter of the SKUs) are not
// tried, so no window is costed.
TEST(CandidatePacks, SmallInnerSizesAreSkipped)
{
    CandidateModel m(2, -1, {1, 2}, {1, 1, 1, 1, 1, 1, 1, 1});
    trace = 1;
    EXPECT_FALSE(m.host.run([&] { m.build(); }));
    trace = 0;
    EXPECT_EQ(m.host.count_logged("Creating Packs for Unit Count = "), 2);
    EXPECT_EQ(m.out.items_size, 0);
}

TEST(CandidatePacks, UncoveredNeedTerm)
{
    struct Case {
        double U;
        int budget, left_out, n;
        double want;
    } cases[] = {
        {6.0, 2, 1, 2, 1.5},
        {6.0, 2, 0, 2, 0.0},
        {0.0, 0, 1, 2, 0.0},  // nothing left uncovered: no division by an empty budget
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(pack_rec_uncovered_term(c.U, c.budget, c.left_out, c.n), c.want);
    EXPECT_TRUE(std::isinf(pack_rec_uncovered_term(5.0, 0, 1, 2)));
}

// Needs 5, 1 and 0 with inners of 6 and a high include threshold. Asked to
// hold every SKU, only the window of all three is tried and the threshold
// does not apply, so the SKU without need gets a unit; otherwise the best
// pack leaves it out and covers 5 + 1 exactly.
TEST(CandidatePacks, PacksHoldingEverySku)
{
    struct Case {
        int all;
        int skus;
    } cases[] = {{1, 3}, {0, 2}};
    for (const Case &c : cases) {
        zdl::test::RecStoresModel::Settings s;
        s.inners = {6};
        s.threshold = 0.9;
        zdl::test::RecStoresModel m(s);
        m.o->rec_packs_contain_all_skus = c.all;
        std::vector<store_sku_delivery *> E;
        int size = 1;
        for (double need : {5.0, 1.0, 0.0}) {
            std::string id = "ST1-" + std::to_string(size);
            E.push_back(m.at(m.sd, m.sized(id.c_str(), size++), need));
        }
        m.start();
        array_list out{};
        NEW_ARRAY_LIST(out.items, 10, pack *, 0, m.r->pool);
        pack_rec_heuristic_build_candidate_packs(m.h, m.sd, E.data(), 3, &out, 0);
        ASSERT_GE(out.items_size, 1) << c.all;
        pack *best = GET_ARRAY_LIST(out.items, pack *, 0);
        EXPECT_EQ(best->pack_skus_size, c.skus) << c.all;
        EXPECT_EQ(best->units_per_inner, 6);
        EXPECT_EQ(pack_get_qty_by_sku(best, E[0]->sku), c.all ? 4 : 5);
        EXPECT_STREQ(best->id, c.all ? "PR600003_1" : "PR600002_1");
    }
}
