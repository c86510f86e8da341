// Candidate packs from the per-store MILP: the inner that matches a store's
// need shares, the lower bounds that make every SKU take part, the scale
// fallbacks, votes of equal answers, how many packs stay, and bulk packs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "candidate_pack_milp.h"
#include "dc.h"
#include "dc_delivery.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "store_delivery_fixture.h"

using zdl::test::PackModel;

namespace {

// STORE1 (and, on demand, more stores) served by DC1 in delivery 7; one
// setting governs ST1 there with the inner sizes given.
struct CandModel : PackModel {
    pack_rec_delivery *prd = nullptr;
    dc_delivery *dcd = nullptr;
    std::vector<sku *> skus;

    explicit CandModel(std::initializer_list<int> inner_sizes, int rec_max = 3)
    {
        dcd = dc_add_delivery(dc1, d);
        dc_delivery_add_store_delivery(dcd, sd);
        style_add_delivery(st, d);
        prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, rec_max, -1, -1, 12, 0, -1.0, -1.0, 0.5, 0, 0, 0, 0);
        for (int u : inner_sizes) pack_rec_delivery_add_inner(prd, u);
        /* One subsetting value: the value every SKU has without the attribute. */
        NEW_ARRAY_LIST(st->subsetting_attr_values, 4, char *, 0, r->pool);
        ADD_ARRAY_LIST(st->subsetting_attr_values, const_cast<char *>("UNDEFINED"));
        for (const char *id : {"ST1-S", "ST1-M", "ST1-L"}) skus.push_back(add_sku(id));
    }

    // Another store of DC1 in the delivery, with needs of the three SKUs.
    store_delivery *store_with_needs(const char *id, int sk, std::initializer_list<double> needs)
    {
        store *saved_s = s;
        store_delivery *saved_sd = sd;
        store_style_delivery *saved_ssd = ssd;
        s = add_store(id, sk);
        sd = store_add_delivery(s, d);
        dc_delivery_add_store_delivery(dcd, sd);
        ssd = style_at_store(st);
        set_needs(needs);
        store_delivery *made = sd;
        s = saved_s;
        sd = saved_sd;
        ssd = saved_ssd;
        return made;
    }
    void set_needs(std::initializer_list<double> needs)
    {
        int i = 0;
        for (double q : needs) need(skus[i++], q);
    }

    std::vector<pack *> packs_of_setting()
    {
        std::vector<pack *> out;
        for (int32_t i = 0; i < r->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
            if (p->pack_rec_delivery == prd) out.push_back(p);
        }
        return out;
    }
};

// Counts of the three SKUs in one inner of the pack.
std::vector<int> inner_of(pack *p, const std::vector<sku *> &skus)
{
    std::vector<int> out;
    for (sku *k : skus) out.push_back(pack_get_qty_by_sku(p, k));
    return out;
}

// One store's MILP through a model sized for it.
struct OneMilp {
    zdl_milp *instance = nullptr;
    PFitCand_Model *model = nullptr;
    PFitCand_Sol *sol = nullptr;
    explicit OneMilp(int c)
    {
        int rc = 0, status = 0;
        instance = milp_createInstance("GenerateCandidatePacks", &rc);
        model = PFitCand_Model_Create(instance, 3 * c, c + 1, 4 * c, &status);
        sol = PFitCand_Sol_Create(3 * c, c, &status);
    }
    ~OneMilp()
    {
        PFitCand_Sol_Free(&sol);
        PFitCand_Model_Free(&model);
        milp_freeInstance(instance);
    }
};

struct BestPackCase {
    const char *what;
    std::vector<double> needs;
    int u;
    int all_skus;
    std::vector<int> inner;
    double lower_bound; /* of the units of each SKU */
};

// gtest prints a case by its name: in the test list that ctest takes its
// test names from, and in failure lines. Without it the case prints as a
// byte dump that holds the vectors' heap addresses.
void PrintTo(const BestPackCase &c, std::ostream *os) { *os << c.what; }

class CandidateBestPack : public ::testing::TestWithParam<BestPackCase> {};

TEST_P(CandidateBestPack, InnerMatchesTheNeedShares)
{
    const BestPackCase &c = GetParam();
    CandModel m({c.u});
    m.o->rec_packs_contain_all_skus = c.all_skus;
    m.set_needs({c.needs[0], c.needs[1], c.needs[2]});
    OneMilp milp(3);
    ASSERT_NE(milp.model, nullptr);
    pack *p = pack_new(m.r, "PR");
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    ASSERT_EQ(PFitCand_Create_Best_Pack(m.prd, milp.model, milp.sol, m.sd, c.u, p, m.st, "UNDEFINED"), 0);
    EXPECT_EQ(inner_of(p, m.skus), c.inner);
    EXPECT_EQ(pack_get_qty(p), c.u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(milp.model->colLower[i], c.lower_bound) << "SKU " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateBestPack,
    ::testing::Values(
        /* shares 0.75, 0.25, 0 are met exactly */
        BestPackCase{"exact", {3, 1, 0}, 4, 0, {3, 1, 0}, 0.0},
        /* every SKU takes at least one unit when all must be in the pack */
        BestPackCase{"allSkus", {3, 1, 0}, 4, 1, {2, 1, 1}, 1.0},
        /* more SKUs than units: no lower bound */
        BestPackCase{"allSkusTooSmall", {5, 1, 0}, 2, 1, {2, 0, 0}, 0.0},
        /* shares of a total near zero are taken from the largest need */
        BestPackCase{"cancellingNeeds", {2, -2, 0}, 2, 0, {2, 0, 0}, 0.0}));

// With no need at all both fallbacks are traced and the scale is 1: the
// rows ask for no share, and the inner still holds u units.
TEST(CandidatePackMilp, AllZeroNeedsScaleByOne)
{
    CandModel m({4});
    m.set_needs({0, 0, 0});
    trace = 1;
    OneMilp milp(3);
    pack *p = pack_new(m.r, "PR");
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    ASSERT_EQ(PFitCand_Create_Best_Pack(m.prd, milp.model, milp.sol, m.sd, 4, p, m.st, "UNDEFINED"), 0);
    trace = 0;
    EXPECT_TRUE(m.host.logged("scale_factor = 0, using max(abs(need))) instead..."));
    EXPECT_TRUE(m.host.logged("scale_factor = 0, using scale_factor = 1 instead..."));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(milp.model->rhs[i], 0.0);
    EXPECT_EQ(pack_get_qty(p), 4);
}

// A SKU of another style is no part of this style's question: its units
// are fixed at 0 whatever its need.
TEST(CandidatePackMilp, SkuOfAnotherStyleIsLeftOut)
{
    CandModel m({4});
    style *other = m.add_style("ST2");
    pack_rec_delivery_add_style(m.prd, other);
    store_style_delivery *at = m.style_at_store(other);
    sku *k = m.add_sku("ST2-S", other);
    m.set_needs({3, 1, 0});
    m.need(k, 50, 1.0, 1.0, at);
    OneMilp milp(4);
    pack *p = pack_new(m.r, "PR");
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    ASSERT_EQ(PFitCand_Create_Best_Pack(m.prd, milp.model, milp.sol, m.sd, 4, p, m.st, "UNDEFINED"), 0);
    EXPECT_EQ(inner_of(p, m.skus), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(pack_get_qty_by_sku(p, k), 0);
    EXPECT_EQ(milp.model->colUpper[3], 0.0);
}

// Two stores with the same shares give one pack with two votes; the single
// units make one bulk pack per SKU and no best pack.
TEST(CandidatePackMilp, EqualAnswersVoteForOnePackAndSmallInnersAreBulk)
{
    CandModel m({1, 4});
    m.set_needs({3, 1, 0});
    m.store_with_needs("STORE2", 12, {6, 2, 0});
    ASSERT_EQ(PFitCand_Generate_Candidate_Packs(m.prd), 0);

    std::vector<pack *> best, bulk;
    for (pack *p : m.packs_of_setting()) (p->pack_skus_size > 1 ? best : bulk).push_back(p);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(inner_of(best[0], m.skus), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(best[0]->votes, 2);
    EXPECT_EQ(best[0]->pack_source, PACK_SOURCE_RECOMMENDED);
    EXPECT_NE(pack_get_delivery(best[0], m.d), nullptr);
    EXPECT_EQ(std::string(best[0]->id).rfind("PR", 0), 0u);

    /* u = 1 is no best-pack size, only a bulk size (as is 4 below 5). */
    ASSERT_EQ(bulk.size(), 6u);
    for (size_t i = 0; i < bulk.size(); ++i) {
        EXPECT_EQ(bulk[i]->votes, 0);
        EXPECT_EQ(pack_get_qty(bulk[i]), i % 2 == 0 ? 1 : 4);
        EXPECT_EQ(pack_get_qty_by_sku(bulk[i], m.skus[i / 2]), pack_get_qty(bulk[i]));
    }
}

TEST(CandidatePackMilp, OnlyUnitInnersGiveBulkPacksOnly)
{
    CandModel m({1});
    m.set_needs({3, 1, 0});
    ASSERT_EQ(PFitCand_Generate_Candidate_Packs(m.prd), 0);
    std::vector<pack *> packs = m.packs_of_setting();
    ASSERT_EQ(packs.size(), 3u);
    for (size_t i = 0; i < packs.size(); ++i) {
        EXPECT_EQ(packs[i]->pack_skus_size, 1);
        EXPECT_EQ(pack_get_qty_by_sku(packs[i], m.skus[i]), 1);
    }
}

// With more than 5,000 stores in the request one pack per style stays:
// the most voted, or among equal votes the later one; the other leaves the
// delivery (and, offered nowhere else, the request).
TEST(CandidatePackMilp, PacksBeyondKeepLeaveTheDelivery)
{
    struct {
        const char *what;
        std::vector<std::vector<double>> needs; /* per store; (3,1,0) shares make A, (1,1,2) make B */
        std::vector<int> kept;                  /* the inner of the pack that stays */
    } cases[] = {
        {"moreVotes", {{3, 1, 0}, {1, 1, 2}, {6, 2, 0}}, {3, 1, 0}},
        {"equalVotesLaterFirst", {{3, 1, 0}, {1, 1, 2}}, {1, 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CandModel m({4}, 1);
        m.set_needs({c.needs[0][0], c.needs[0][1], c.needs[0][2]});
        for (size_t i = 1; i < c.needs.size(); ++i) {
            std::string id = "STORE" + std::to_string(i + 1);
            m.store_with_needs(id.c_str(), 100 + static_cast<int>(i), {c.needs[i][0], c.needs[i][1], c.needs[i][2]});
        }
        for (int i = 0; i < 5001; ++i) {
            std::string id = "IDLE" + std::to_string(i);
            m.add_store(id.c_str(), 1000000 + i);
        }
        ASSERT_EQ(PFitCand_Generate_Candidate_Packs(m.prd), 0);
        std::vector<pack *> best;
        for (pack *p : m.packs_of_setting())
            if (p->pack_skus_size > 1) best.push_back(p);
        ASSERT_EQ(best.size(), 1u);
        EXPECT_EQ(inner_of(best[0], m.skus), c.kept);
        EXPECT_NE(pack_get_delivery(best[0], m.d), nullptr);
    }
}

// Packs compared by votes, most first; a list sorted with it keeps packs of
// equal votes in their order.
TEST(CandidatePackMilp, PacksCompareByVotesMostFirst)
{
    CandModel m({4});
    pack *p[4];
    int votes[4] = {2, 5, 2, 0};
    for (int i = 0; i < 4; ++i) {
        std::string id = "V" + std::to_string(i);
        p[i] = m.add_pack(id.c_str(), 1, {{m.skus[0], 1}});
        p[i]->votes = votes[i];
    }
    EXPECT_EQ(vote_sort_elem_fn(p[1], p[0]), -1);
    EXPECT_EQ(vote_sort_elem_fn(p[3], p[0]), 1);
    EXPECT_EQ(vote_sort_elem_fn(p[0], p[2]), 0);

    array_list list{};
    NEW_ARRAY_LIST(list.items, 4, pack *, 0, m.r->pool);
    for (pack *x : p) ADD_ARRAY_LIST(list.items, x);
    SORT_ARRAY_LIST(list.items, vote_sort_elem_fn);
    std::vector<pack *> sorted(static_cast<pack **>(list.items), static_cast<pack **>(list.items) + 4);
    EXPECT_EQ(sorted, (std::vector<pack *>{p[1], p[0], p[2], p[3]}));
}

TEST(CandidatePackMilp, KeepSpreadsTenThousandStoresOverTheRequest)
{
    struct {
        int stores, rec_max, keep;
    } cases[] = {
        {5000, 3, 3},
        {100, 3, 100},
        {3, 3, 3333},
        {20000, 0, 0},
        {0, 3, 3}, /* no store: the maximum alone, never a division by 0 */
    };
    for (auto c : cases) EXPECT_EQ(PFitCand_Keep_Count(c.stores, c.rec_max), c.keep) << c.stores << " stores";
}

}  // namespace
