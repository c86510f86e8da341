// Profile lookup: the plan of an unrequested store style, the scores of the
// candidates, the tie-breaks between equal scores and the warnings on the
// winner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "limits_model.h"
#include "profile_attr_group.h"
#include "profile_lookup_workflow.h"
#include "profile_score.h"

using zdl::test::LimitsModel;

namespace {

// A style (level 2) below a department (level 1), each its own ancestor as a
// self row makes it; one store S1 with the style in delivery 7 (date 100),
// its sizes 1 and 2 requested; weights 10 for size set, date and attributes,
// 1 for hierarchy and classified penalties.
struct LookupModel : LimitsModel {
    style *st = nullptr;
    product *dept = nullptr;
    store *s = nullptr;
    store_style *ss = nullptr;
    store_style_delivery *x = nullptr;

    explicit LookupModel(int sizes = 2)
    {
        dept = request_add_product(r, "DEPT", next_sk++, 1);
        st = add_style("ST");
        product_add_parent(st->product, st->product);
        product_add_parent(st->product, dept);
        s = add_store("S1");
        for (int i = 1; i <= sizes; ++i) sskud(s, add_sku(("ST-" + std::to_string(i)).c_str(), st, i), 1.0);
        x = ssd_of(s, st);
        ss = x->store_style;
        store_style_set_scores(ss, 10, 10, 10, 1, 1, STORE_STYLE_NO_MIN_SCORE);
    }
    // A profile of the node valid over [start, end] with an average cluster
    // of the given sizes; the store is a member of cluster `member` (-1: none).
    profile *add_profile(product *at, int id, int start, int end, std::vector<int> sizes, int member = 0,
                         int published = 0)
    {
        profile *p = product_add_profile(at, id, start, end, published, o->default_store_cat);
        profile_cluster *avg = profile_add_cluster(p, 0);
        for (int z : sizes) profile_cluster_add_size(avg, z, 1.0 / sizes.size());
        if (member >= 0) {
            profile_cluster *pc = member == 0 ? avg : profile_add_cluster(p, member);
            profile_cluster_add_store(pc, s, 0);
        }
        return p;
    }
    profile_plan *lookup()
    {
        profile_plan *plan = nullptr;
        EXPECT_FALSE(run([&] { plan = find_best_profile(r, x); }));
        return plan;
    }
};

TEST(FindBestProfile, UnrequestedStoreStylesShareAProfileOfTheirOwn)
{
    LookupModel m(0);
    store_style_delivery_set_requested(m.x, 0);
    sku *k = m.add_sku("ST-9", m.st, 9);
    store_sku_delivery *e = m.sskud(m.s, k, 0.0);
    store_sku_deliv_set_requested(e, 0);
    store *s2 = m.add_store("S2");
    store_sku_delivery *e2 = m.sskud(s2, k, 0.0);
    store_sku_deliv_set_requested(e2, 0);
    store_style_delivery *x2 = m.ssd_of(s2, m.st);
    store_style_delivery_set_requested(x2, 0);

    profile_plan *plan = m.lookup();
    profile_plan *plan2 = nullptr;
    ASSERT_FALSE(m.run([&] { plan2 = find_best_profile(m.r, x2); }));
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(plan2, nullptr);
    profile *p = profile_plan_get_profile(plan);
    EXPECT_EQ(p->id, -1);
    EXPECT_EQ(p->product, m.st->product);
    EXPECT_EQ(p->eligible, 0);
    EXPECT_EQ(p->start_dt, 100);
    EXPECT_EQ(plan->total_score, 0.0);
    EXPECT_EQ(plan->is_near_match, 0);
    EXPECT_EQ(profile_plan_get_cluster(plan2), profile_plan_get_cluster(plan));
    profile_cluster *pc = profile_plan_get_cluster(plan);
    EXPECT_EQ(pc, p->average_cluster);
    EXPECT_NE(profile_cluster_get_store(pc, m.s->geo->sk), nullptr);
    EXPECT_NE(profile_cluster_get_store(pc, s2->geo->sk), nullptr);
    ASSERT_NE(profile_cluster_get_size(pc, 9), nullptr);
    EXPECT_EQ(profile_cluster_get_size(pc, 9)->contrib_pct, 0.0);
    EXPECT_TRUE(m.messages().empty());
}

TEST(FindBestProfile, RequestedStoreStyleWithoutSizesStops)
{
    LookupModel m(0);
    EXPECT_EQ(m.lookup(), nullptr);
    EXPECT_EQ(m.messages(), std::vector<int>{423});
    EXPECT_EQ(m.message(0)->geo, m.s->geo);
    EXPECT_EQ(terminate_flg, 1);
    terminate_flg = 0;
}

TEST(FindBestProfile, ScoresAndWarnings)
{
    struct Case {
        const char *name;
        int min_score, near_match_allowed, avg_sizes_third;
        int winner;  // profile id, 0 for none
        std::vector<int> messages;
    };
    // Profile 1 on the department (valid, member): 10 + 10 - 1 = 19.
    // Profile 2 on the style (expired, in no cluster): 10 + 0 - 1 = 9.
    const Case cases[] = {
        {"the best total wins", STORE_STYLE_NO_MIN_SCORE, -1, 0, 1, {}},
        {"a total equal to the minimum passes", 19, -1, 0, 1, {}},
        {"below the minimum no profile is chosen", 20, -1, 0, 0, {452}},
        // profile 1 with a third size: near match, ratio 2/3
        {"a near match may win", STORE_STYLE_NO_MIN_SCORE, -1, 1, 1, {459}},
        {"without near matches only profile 2 is left", STORE_STYLE_NO_MIN_SCORE, 0, 1, 2, {491, 495}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LookupModel m;
        m.o->allow_near_match = c.near_match_allowed;
        store_style_set_min_score(m.ss, c.min_score);
        std::vector<int> sizes = {1, 2};
        if (c.avg_sizes_third) sizes.push_back(3);
        m.add_profile(m.dept, 1, 50, 150, sizes);
        m.add_profile(m.st->product, 2, 10, 60, {1, 2}, -1);
        profile_plan *plan = m.lookup();
        EXPECT_EQ(m.messages(), c.messages);
        if (!c.winner) {
            EXPECT_EQ(plan, nullptr);
            continue;
        }
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(profile_plan_get_profile(plan)->id, c.winner);
        if (c.winner == 2) {
            EXPECT_EQ(plan->total_score, 9.0);
            // the dates of 491 are written as a person reads them
            EXPECT_NE(m.text(0).find("1960-04-10"), std::string::npos) << m.text(0);
            EXPECT_NE(m.text(0).find("1960-01-11"), std::string::npos) << m.text(0);
        } else {
            EXPECT_DOUBLE_EQ(plan->total_score, c.avg_sizes_third ? 10.0 * 2 / 3 + 10 - 1 : 19.0);
            EXPECT_EQ(plan->is_near_match, c.avg_sizes_third);
        }
    }
}

// A classified store pays the classified penalty as a store in no cluster
// does, but only the latter is told that the average cluster serves it.
TEST(FindBestProfile, ClassifiedStoresPayThePenaltyWithoutWarning)
{
    for (int classified : {0, 1}) {
        LookupModel m;
        profile *p = m.add_profile(m.dept, 1, 50, 150, {1, 2}, -1);
        if (classified) profile_cluster_add_store(profile_add_cluster(p, 4), m.s, 1);
        profile_plan *plan = m.lookup();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->total_score, 18.0);
        EXPECT_EQ(profile_plan_get_cluster(plan)->id, classified ? 4 : 0);
        EXPECT_EQ(m.messages(), classified ? std::vector<int>{} : std::vector<int>{495});
    }
}

// A profile whose average cluster lacks a requested size, or holds it only
// as a filler, is never chosen.
TEST(FindBestProfile, ProfilesThatCannotServeTheSizes)
{
    for (int filler : {0, 1}) {
        LookupModel m;
        profile *p = m.add_profile(m.dept, 1, 50, 150, filler ? std::vector<int>{1, 2} : std::vector<int>{1});
        if (filler) profile_cluster_size_set_requested(profile_cluster_get_size(p->average_cluster, 2), p->average_cluster, 0);
        EXPECT_EQ(m.lookup(), nullptr) << filler;
    }
}

TEST(FindBestProfile, AttributeScores)
{
    // The style requests attribute 7 = "RED" (priority 1) and 8 = "WOOL" (priority 2):
    // a group matching both sums 2/3 + 1/3 = 1, one matching 7 only 2/3.
    struct Case {
        const char *name;
        std::vector<std::vector<std::pair<int, const char *>>> groups;
        double attr;  // -1: the profile is dropped
    };
    const Case cases[] = {
        {"no groups score 0", {}, 0.0},
        {"both matched", {{{7, "RED"}, {8, "WOOL"}}}, 10.0},
        {"the best accepted group counts", {{{7, "RED"}}, {{7, "RED"}, {8, "WOOL"}}, {{7, "BLUE"}}}, 10.0},
        {"one matched, one any value", {{{7, "RED"}, {8, "_OVERALL_"}}}, 10.0 * 2 / 3},
        {"a mismatch rejects the group", {{{7, "BLUE"}}}, -1.0},
        {"an unrequested attribute must agree with the style", {{{7, "RED"}, {9, "X"}}}, -1.0},
        {"an unrequested attribute of any value is allowed", {{{7, "RED"}, {9, "_OVERALL_"}}}, 10.0 * 2 / 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LookupModel m;
        m.o->use_profile_attrs = 1;
        style_add_attribute(m.st, 7, nullptr, const_cast<char *>("RED"), 1);
        style_add_attribute(m.st, 8, nullptr, const_cast<char *>("WOOL"), 2);
        profile *p = m.add_profile(m.dept, 1, 50, 150, {1, 2});
        for (size_t g = 0; g < c.groups.size(); ++g)
            for (auto [sk, value] : c.groups[g]) profile_add_attribute(p, sk, const_cast<char *>(value), static_cast<int>(g + 1));
        profile_plan *plan = m.lookup();
        if (c.attr < 0) {
            EXPECT_EQ(plan, nullptr);
            continue;
        }
        ASSERT_NE(plan, nullptr);
        EXPECT_NEAR(plan->total_score, 19.0 + c.attr, 1e-12);
    }
}

// A weighted attribute score that happens to be -1.0 is a score like any
// other: only a profile without an accepted group is dropped.
TEST(FindBestProfile, AnAttributeScoreOfMinusOneIsAScore)
{
    LookupModel m;
    m.o->use_profile_attrs = 1;
    store_style_set_attr_score(m.ss, -3);
    style_add_attribute(m.st, 7, nullptr, const_cast<char *>("RED"), 1);
    style_add_attribute(m.st, 8, nullptr, const_cast<char *>("WOOL"), 2);
    profile *p = m.add_profile(m.dept, 1, 50, 150, {1, 2});
    profile_add_attribute(p, 8, const_cast<char *>("WOOL"), 1);  // 2^0 / 3, weighted -3: exactly -1
    int all = 0, accepted = 0;
    EXPECT_EQ(compute_attr_score(p, m.st, -3, &all, &accepted), -1.0);
    EXPECT_EQ(accepted, 1);
    profile_plan *plan = m.lookup();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->total_score, 18.0);

    profile *q = m.add_profile(m.dept, 2, 50, 150, {1, 2});
    profile_add_attribute(q, 7, const_cast<char *>("BLUE"), 1);
    EXPECT_EQ(compute_attr_score(q, m.st, -3, &all, &accepted), -1.0);
    EXPECT_EQ(accepted, 0);
}

// The tie-breaks between two candidates of equal total, delivery date 100.
TEST(CompareProfiles, TieBreaks)
{
    struct Side {
        int start, end, published, attr_all;
        double total;
    };
    struct Case {
        const char *name;
        Side best, candidate;
        bool candidate_wins;
    };
    const Case cases[] = {
        {"higher total", {0, 200, 0, 0, 5}, {0, 200, 0, 0, 6}, true},
        {"lower total", {0, 200, 0, 5, 6}, {0, 200, 0, 0, 5}, false},
        {"more any-value attributes", {0, 200, 0, 0, 5}, {0, 200, 0, 1, 5}, true},
        {"valid beats expired", {0, 50, 0, 0, 5}, {0, 200, 0, 0, 5}, true},
        {"expired loses", {0, 200, 0, 0, 5}, {150, 200, 0, 0, 5}, false},
        {"shorter validity", {0, 200, 0, 0, 5}, {50, 150, 0, 0, 5}, true},
        {"same length, later end", {0, 150, 0, 0, 5}, {50, 200, 0, 0, 5}, true},
        {"same window, later publication", {0, 200, 3, 0, 5}, {0, 200, 4, 0, 5}, true},
        {"a full tie keeps the first", {0, 200, 4, 0, 5}, {0, 200, 4, 0, 5}, false},
        {"both expired: ending after the date beats ending before", {0, 90, 0, 0, 5}, {120, 300, 0, 0, 5}, true},
        {"both expired before: the later end", {0, 80, 0, 0, 5}, {0, 90, 0, 0, 5}, true},
        {"both expired before, same end: publication", {0, 90, 2, 0, 5}, {10, 90, 1, 0, 5}, false},
        {"both expired after: the earlier start", {110, 300, 0, 0, 5}, {105, 400, 0, 0, 5}, true},
        {"ending on the date: the earlier start", {120, 100, 0, 0, 5}, {130, 300, 0, 0, 5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LookupModel m;
        auto make = [&](const Side &side, int id) {
            profile *p = product_add_profile(m.dept, id, side.start, side.end, side.published, m.o->default_store_cat);
            profile_score *score = profile_score_new(m.r);
            profile_score_set_profile(score, p);
            score->total_score = side.total;
            score->num_attr_all = side.attr_all;
            return score;
        };
        profile_score *best = make(c.best, 1);
        profile_score *candidate = make(c.candidate, 2);
        EXPECT_EQ(compare_profiles(best, candidate, m.d, m.x), c.candidate_wins ? candidate : best);
    }
}

// With store categories, a profile of the store's own category beats one
// for all stores when it reaches the minimum score.
TEST(CompareProfiles, StoreCategoryPreference)
{
    struct Case {
        double best_total, candidate_total;
        int best_all, min_score;
        bool candidate_wins;
    };
    const Case cases[] = {
        {9, 5, 1, 4, true},    // own category above the minimum beats all stores
        {9, 5, 1, 5, false},   // not above the minimum: the higher total
        {3, 6, 0, 5, true},    // own-category best below the minimum, all-stores candidate reaches it
        {6, 9, 0, 5, false},   // own-category best above the minimum stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.best_total << " vs " << c.candidate_total);
        LookupModel m;
        m.o->allow_store_cat = 1;
        m.o->default_store_cat = 1;
        store_style_set_min_score(m.ss, c.min_score);
        auto make = [&](int id, int all, double total) {
            profile *p = product_add_profile(m.dept, id, 0, 200, 0, all ? 1 : 2);
            profile_score *score = profile_score_new(m.r);
            profile_score_set_profile(score, p);
            score->total_score = total;
            return score;
        };
        profile_score *best = make(1, c.best_all, c.best_total);
        profile_score *candidate = make(2, !c.best_all, c.candidate_total);
        EXPECT_EQ(compare_profiles(best, candidate, m.d, m.x), c.candidate_wins ? candidate : best);
    }
}

}  // namespace
