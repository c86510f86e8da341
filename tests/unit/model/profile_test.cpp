// The size profile records: what the profile lookup and apply ask of a
// profile, its clusters, their shares, plans and attribute groups.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base.h"
#include "delivery.h"
#include "error.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "profile.h"
#include "profile_attr_group.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "request_attribute.h"
#include "sku.h"
#include "store.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "test_model_builder.h"

namespace {

// One style (product 11 below the top product 1), three stores and one
// delivery dated 150.
struct ProfileModel : zdl::test::ModelBuilder {
    // The level-1 product "ALL", made before the style so the hierarchy has a top.
    product *top = nullptr;
    // The style's own product node, which every profile that make_profile makes belongs to.
    product *sp = nullptr;
    style *st = nullptr;
    // Three stores with sks 501 to 503; the cluster tests give each of them a different cluster
    // flag.
    store *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;

    ProfileModel() : ModelBuilder(zdl::test::ModelSetup().levels(2, 3, 2).max_msgs(100))
    {
        // The order matters: the top node, then the style, the chain geography, the stores and
        // last the delivery, which add_delivery builds from an id and a date.
        top = request_add_product(r, "ALL", 1, 1);
        st = add_style("STY", 11);
        sp = st->product;
        request_add_geo(r, "CHAIN", 1, 1, 0);
        s1 = add_store("S1", 501);
        s2 = add_store("S2", 502);
        s3 = add_store("S3", 503);
        // d comes from ModelBuilder; its date of 150 lies inside make_profile's default window of
        // 100 to 200, so a default profile has not expired for it.
        d = add_delivery(7, 150);
    }

    // Defaults: a window of 100 to 200, a published date of 90 and category -1, which the coverage
    // test shows never counts as the default category.
    profile *make_profile(int id, int start = 100, int end = 200, int cat = -1)
    {
        // request_create_profile hands back any profile that already has this id, so a second
        // make_profile with the same id returns the first profile unchanged.
        return request_create_profile(r, sp, id, start, end, 90, cat);
    }

    // A store-style delivery at s1 with one SKU per standard size; the
    // flags say which are requested.
    store_style_delivery *make_ssd(std::vector<std::pair<int64_t, int>> sizes)
    {
        // Every SKU below hangs from this one store-style delivery of the style at s1, for
        // delivery d.
        store_style_delivery *ssd = store_style_add_delivery(store_add_style(s1, st), d);
        // Keys count up from 1100, so {{7, 1}, {8, 1}, {9, 0}} gives STY-1100 in size 7, STY-1101
        // in size 8 and STY-1102 in size 9, the last one not requested.
        int sk = 1100;
        for (auto [size, requested] : sizes) {
            char id[16];
            xpsstr(id, sizeof(id), "STY-%d", sk);
            // A level-3 node, which request_get_sku turns into a SKU record; the options' SKU
            // level must match for that to work.
            sku *k = request_get_sku(r, request_add_product(r, id, sk++, 3));
            sku_set_style(k, st);
            sku_set_std_size(k, size);
            store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s1, k), d);
            // The flag is set on the SKU's delivery, and get_profile_percent_adjustment reads it
            // there to choose the sizes it sums.
            x->requested = requested;
            x->store_style_delivery = ssd;
            // Listing the SKU on the store-style delivery is what lets the plan code reach it from
            // the delivery.
            store_style_delivery_list_sku(ssd, x);
        }
        return ssd;
    }
};

// Builds a std::vector<int> from a brace list so that EXPECT_EQ can compare it with messages();
// V({}) means no message was kept.
std::vector<int> V(std::initializer_list<int> v) { return v; }

// The clusters in the order the profile's map walks them.
std::vector<profile_cluster *> walk(profile *p)
{
    // The walk order comes from the hash map and not from the order clusters were added, so tests
    // that depend on ties pick clusters by their place in this list.
    std::vector<profile_cluster *> v;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, p->clusters);
    while (it.has_next) v.push_back(static_cast<profile_cluster *>(it.next(&it)->value));
    return v;
}

}  // namespace

TEST(Profile, NewProfileDefaults)
{
    ProfileModel m;
    // Category 3 is stored as given; only the coverage test compares it with the options.
    profile *p = m.make_profile(42, 100, 200, 3);
    EXPECT_EQ(p->request, m.r);
    EXPECT_EQ(p->id, 42);
    EXPECT_EQ(p->product, m.sp);
    EXPECT_EQ(p->start_dt, 100);
    EXPECT_EQ(p->end_dt, 200);
    EXPECT_EQ(p->published_dt, 90);
    EXPECT_EQ(p->store_cat_id, 3);
    EXPECT_EQ(p->eligible, 1);
    EXPECT_EQ(p->is_user_profile, 0);
    // Stays null until a cluster whose id is the options' average cluster id is added.
    EXPECT_EQ(p->average_cluster, nullptr);
    EXPECT_EQ(p->clusters_size, 0);
    // 32 is the profile's starting bucket count; the capacity of 5 is for its attribute groups.
    EXPECT_EQ(p->clusters_bucket_count, 32);
    EXPECT_EQ(p->attr_groups_size, 0);
    EXPECT_EQ(p->attr_groups_capacity, 5);
}

TEST(Profile, ExpiresOutsideItsWindowOnly)
{
    ProfileModel m;
    profile *p = m.make_profile(1, 100, 200);
    const struct {
        int date;
        int expired;
    } cases[] = {{99, 1}, {100, 0}, {150, 0}, {200, 0}, {201, 1}};
    for (auto c : cases) {
        // The same delivery is moved to each date in turn, so only the date changes from one check
        // to the next.
        m.d->date = c.date;
        EXPECT_EQ(profile_is_expired(p, m.d), c.expired) << c.date;
    }
}

TEST(Profile, CoversAllStoresForTheDefaultCategoryOnly)
{
    ProfileModel m;
    // A profile covers all stores only when its store category equals this option; -1 is not
    // treated as a wildcard.
    m.r->options->default_store_cat = 5;
    EXPECT_EQ(profile_covers_all_stores(m.make_profile(1, 0, 0, 5)), 1);
    EXPECT_EQ(profile_covers_all_stores(m.make_profile(2, 0, 0, 3)), 0);
    EXPECT_EQ(profile_covers_all_stores(m.make_profile(3, 0, 0, -1)), 0);
}

TEST(Profile, CreateProfileReturnsTheLibraryProfileOfThatIdWhateverItsProduct)
{
    ProfileModel m;
    profile *p = m.make_profile(9);
    EXPECT_EQ(request_get_profile_by_id(m.r, 9), p);
    EXPECT_EQ(request_get_profile(m.r, 9, m.sp), p);
    // A lookup by id and product also checks the product, so the style's profile 9 does not count
    // as the top's.
    EXPECT_EQ(request_get_profile(m.r, 9, m.top), nullptr);
    // Asked for the top product, the request still answers with the
    // style's profile 9 and makes no second one.
    EXPECT_EQ(request_create_profile(m.r, m.top, 9, 1, 2, 3, 4), p);
    EXPECT_EQ(m.top->profiles_size, 0);
    EXPECT_EQ(m.r->profiles_size, 1);
    // The second call's dates are ignored: the profile keeps the start date of 100 it was made
    // with.
    EXPECT_EQ(p->start_dt, 100);
}

TEST(Profile, AverageClusterIsTheClusterWithTheAverageId)
{
    ProfileModel m;
    profile *p = m.make_profile(1);
    profile_cluster *c3 = profile_add_cluster(p, 3);
    // Cluster 3 does not set the average; cluster 0 does, because 0 is the average cluster id when
    // the option is left as set up here.
    EXPECT_EQ(p->average_cluster, nullptr);
    profile_cluster *c0 = profile_add_cluster(p, 0);
    EXPECT_EQ(p->average_cluster, c0);
    EXPECT_EQ(profile_get_cluster(p, 3), c3);
    EXPECT_EQ(profile_get_cluster(p, 0), c0);
    EXPECT_EQ(profile_get_cluster(p, 4), nullptr);
    // A second cluster of the same id replaces the first in the map.
    profile_cluster *again = profile_add_cluster(p, 3);
    EXPECT_EQ(profile_get_cluster(p, 3), again);
    // Three clusters were added but the count is two, because the repeated id took the first one's
    // place.
    EXPECT_EQ(p->clusters_size, 2);

    // The option is read when a cluster is added: in a profile made after the change, cluster 0 is
    // no longer the average and cluster 5 is.
    m.r->options->average_cluster_id = 5;
    profile *q = m.make_profile(2);
    profile_add_cluster(q, 0);
    EXPECT_EQ(q->average_cluster, nullptr);
    EXPECT_EQ(profile_add_cluster(q, 5), q->average_cluster);
}

TEST(Profile, StoreClusterFlagsPlainClassifiedAndAverage)
{
    ProfileModel m;
    profile *p = m.make_profile(1);
    profile_cluster *avg = profile_add_cluster(p, 0);
    profile_cluster *c1 = profile_add_cluster(p, 1);
    // The last argument flags the store as plain (0) or classified (1).
    profile_cluster_add_store(c1, m.s1, 0);
    // Classified first, listed plainly later: it stays classified.
    profile_cluster_add_store(c1, m.s2, 1);
    profile_cluster_add_store(c1, m.s2, 0);
    // The plain and classified counts are kept apart, and profile_cluster_get_store finds only
    // plain stores, so s2 (502) is not found.
    EXPECT_EQ(c1->stores_size, 1);
    EXPECT_EQ(c1->classified_stores_size, 1);
    EXPECT_EQ(profile_cluster_get_store(c1, 501), m.s1);
    EXPECT_EQ(profile_cluster_get_store(c1, 502), nullptr);

    const struct {
        store *s;
        profile_cluster *cluster;
        int flag;
    } cases[] = {{m.s1, c1, 0}, {m.s2, c1, 1}, {m.s3, avg, -1}};
    for (auto c : cases) {
        // The flag starts at 99 so that the check proves the call wrote it.
        int flag = 99;
        EXPECT_EQ(profile_get_store_cluster(p, c.s, &flag), c.cluster);
        EXPECT_EQ(flag, c.flag);
    }

    // Without a cluster of the average id a store in no cluster has none.
    profile *q = m.make_profile(2);
    profile_add_cluster(q, 4);
    int flag = 99;
    // Even when no cluster is found the call writes -1 into the flag.
    EXPECT_EQ(profile_get_store_cluster(q, m.s1, &flag), nullptr);
    EXPECT_EQ(flag, -1);
}

TEST(Profile, ClusterWithMaxStoresKeepsTheEarlierOnTies)
{
    ProfileModel m;
    profile *p = m.make_profile(1);
    profile_add_cluster(p, 1);
    profile_add_cluster(p, 2);
    profile_add_cluster(p, 3);
    // While every cluster has no stores the answer is null; a maximum of zero picks no cluster.
    EXPECT_EQ(profile_get_cluster_with_max_stores(p), nullptr);

    // Classified stores do not count.
    std::vector<profile_cluster *> order = walk(p);
    // A classified store alone does not make order[2] a candidate.
    profile_cluster_add_store(order[2], m.s3, 1);
    EXPECT_EQ(profile_get_cluster_with_max_stores(p), nullptr);
    profile_cluster_add_store(order[1], m.s1, 0);
    profile_cluster_add_store(order[2], m.s2, 0);
    // order[1] and order[2] now have one plain store each; the tie goes to order[1], the one the
    // walk meets first.
    EXPECT_EQ(profile_get_cluster_with_max_stores(p), order[1]);
    profile_cluster_add_store(order[2], m.s1, 0);
    // A second plain store gives order[2] a count of 2, and it takes the lead.
    EXPECT_EQ(profile_get_cluster_with_max_stores(p), order[2]);
}

TEST(Profile, AttributeTestsLookAtTheirGroupOnly)
{
    ProfileModel m;
    profile *p = m.make_profile(1);
    char red[] = "RED", all[] = "_OVERALL_", wool[] = "WOOL";
    // The last argument is the group: attribute 7 RED and attribute 8 _OVERALL_ go to group 1,
    // attribute 8 WOOL goes to group 2.
    profile_add_attribute(p, 7, red, 1);
    profile_add_attribute(p, 8, all, 1);
    profile_add_attribute(p, 8, wool, 2);
    ASSERT_EQ(profile_get_num_attr_groups(p), 2);
    // Group 1 holds two attributes, so a group collects several attribute keys.
    EXPECT_EQ(profile_get_attr_group(p, 1)->attributes_size, 2);
    // An existing group is not made again; attributes join it.
    EXPECT_EQ(profile_add_attr_group(p, 1), nullptr);
    EXPECT_EQ(profile_get_num_attr_groups(p), 2);
    request_attribute *a = GET_ARRAY_LIST(profile_get_attr_group(p, 1)->attributes, request_attribute *, 0);
    EXPECT_EQ(a->sk, 7);
    // An attribute added through a profile carries its key and value, with no name and priority 0.
    EXPECT_EQ(a->name, nullptr);
    EXPECT_EQ(a->priority, 0);

    const struct {
        int sk;
        const char *value;
        int group;
        int match, mismatch, all;
    } cases[] = {
        {7, "RED", 1, 1, 0, 0},
        {7, "BLUE", 1, 0, 1, 0},
        {7, "RED ", 1, 1, 0, 0},   // blank-padded comparison
        {7, "red", 1, 0, 1, 0},    // case matters
        {8, "COTTON", 1, 0, 0, 1}, // "_OVERALL_" is never a mismatch
        {8, "COTTON", 2, 0, 1, 0},
        {8, "WOOL", 2, 1, 0, 0},
        {9, "RED", 1, 0, 0, 0},    // no requirement on that attribute
    };
    // Each case looks up one key and value in one group; a key with no requirement in that group
    // gives 0 from all three checks.
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.sk) + " " + c.value + " group " + std::to_string(c.group));
        EXPECT_EQ(profile_is_attribute_match(p, c.sk, c.value, c.group), c.match);
        EXPECT_EQ(profile_is_attribute_mismatch(p, c.sk, c.value, c.group), c.mismatch);
        EXPECT_EQ(profile_has_attr_value_all(p, c.sk, c.group), c.all);
    }
}

TEST(ProfileCluster, SameSizeTwiceKeepsTheSecondShareAndCountsTwice)
{
    ProfileModel m;
    profile_cluster *pc = profile_add_cluster(m.make_profile(1), 1);
    profile_cluster_size *first = profile_cluster_add_size(pc, 7, 0.4);
    // A newly added size counts as requested.
    EXPECT_EQ(first->requested, 1);
    profile_cluster_size *second = profile_cluster_add_size(pc, 7, 0.6);
    EXPECT_EQ(profile_cluster_get_size(pc, 7), second);
    EXPECT_EQ(second->contrib_pct, 0.6);
    // The map holds one entry for size 7, yet the requested count went up on each add, so it
    // stands at 2.
    EXPECT_EQ(pc->size_pcts_size, 1);
    EXPECT_EQ(pc->num_requested_sizes, 2);
    // Marking a size unrequested lowers the cluster's count by one.
    profile_cluster_size_set_requested(second, pc, 0);
    EXPECT_EQ(second->requested, 0);
    EXPECT_EQ(pc->num_requested_sizes, 1);
    profile_cluster_size_set_requested(second, pc, 1);
    EXPECT_EQ(pc->num_requested_sizes, 1);
    // Size codes are 64-bit.
    profile_cluster_add_size(pc, 5000000000LL, 0.1);
    EXPECT_EQ(profile_cluster_get_size(pc, 5000000000LL)->size, 5000000000LL);
    // 5000000000 - 4294967296 = 705032704, so a map keyed on only the low 32 bits would wrongly
    // find the size here.
    EXPECT_EQ(profile_cluster_get_size(pc, 705032704LL), nullptr);  // the same low 32 bits
}

TEST(ProfileClusterSize, ShareAndInverse)
{
    ProfileModel m;
    profile_cluster_size *pcs = profile_cluster_size_new(m.r->pool, 3, 0.25);
    // 0.25 × 2.0 = 0.5.
    EXPECT_EQ(profile_cluster_size_get_contrib_pct(pcs, 2.0), 0.5);
    const struct {
        int flag;
        double factor, inverse;
    } cases[] = {{1, 4.0, 1.0}, {1, 2.0, 0.5}, {1, 1.0, 0.75}, {0, 2.0, 1.0}, {0, 4.0, 1.0}};
    for (auto c : cases)
        EXPECT_EQ(profile_cluster_size_get_inverse(pcs, c.flag, c.factor), c.inverse) << c.flag << " " << c.factor;
}

// A share is stored as the library gave it (-1 when not given) and counted
// through one reader: what cannot count is a share of 0 wherever shares are
// summed or applied; any finite share from 0 up counts as it is.
TEST(ProfileClusterSize, CountedShare)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        double stored;
        int valid;
        double counted;
    } cases[] = {
        {"a share", 0.25, 1, 0.25},
        {"exactly 0", 0.0, 1, 0.0},
        {"a tiny share", 1e-300, 1, 1e-300},
        {"above 1 (the shares are scaled)", 28.0, 1, 28.0},
        {"the largest number", DBL_MAX, 1, DBL_MAX},
        {"not given", -1.0, 0, 0.0},
        {"below 0", -0.2, 0, 0.0},
        {"endless", inf, 0, 0.0},
        {"no number", std::numeric_limits<double>::quiet_NaN(), 0, 0.0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new model so that its size comes from a pool of its own.
        ProfileModel m;
        profile_cluster_size *pcs = profile_cluster_size_new(m.r->pool, 3, c.stored);
        EXPECT_EQ(profile_share_is_valid(c.stored), c.valid);
        EXPECT_EQ(profile_cluster_size_get_share(pcs), c.counted);
        // The contribution is the counted share times the factor, so an invalid share contributes
        // 0 and not -0.5 or NaN.
        EXPECT_EQ(profile_cluster_size_get_contrib_pct(pcs, 0.5), 0.5 * c.counted);
        // A share that does not count gives 1.0, as a share of 0 would: 1 - 0 × 2.0.
        if (!c.valid) EXPECT_EQ(profile_cluster_size_get_inverse(pcs, 1, 2.0), 1.0);
    }
}

TEST(ProfilePlan, PercentAdjustmentScalesTheRequestedSharesToOne)
{
    const struct {
        const char *name;
        double share7, share8;
        double factor;
    } cases[] = {
        {"0.3 and 0.2", 0.3, 0.2, 2.0},
        {"all zero", 0.0, 0.0, 1.0},
        {"whole", 0.75, 0.25, 1.0},
        // A share not given counts as 0, not as the -1 it is stored as.
        {"0.3 and one not given", 0.3, -1.0, 1.0 / 0.3},
        // Shares as large as a sum can hold still scale.
        {"1e308 and 0.2", 1e308, 0.2, 1e-308},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        ProfileModel m;
        // Size 9 is not requested: its share is not part of the sum.
        store_style_delivery *ssd = m.make_ssd({{7, 1}, {8, 1}, {9, 0}});
        profile_cluster *pc = profile_add_cluster(m.make_profile(1), 1);
        profile_cluster_add_size(pc, 7, c.share7);
        profile_cluster_add_size(pc, 8, c.share8);
        profile_cluster_add_size(pc, 9, 0.5);
        profile_plan *plan = profile_plan_new(ssd);
        // The plan is tied to the cluster, but the factor is still read from the cluster passed as
        // the third argument.
        profile_plan_set_cluster(plan, pc);
        EXPECT_DOUBLE_EQ(get_profile_percent_adjustment(ssd, plan, pc), c.factor);
        // Every case, including the all-zero one, passes without a message.
        EXPECT_EQ(m.messages(), V({}));
    }
}

// Shares whose sum is endless never reach a plan (the import refuses them):
// scaled by 1 / endless they would leave every size without need, unseen.
TEST(ProfilePlan, PercentAdjustmentOfAnEndlessSumStopsTheRun)
{
    ProfileModel m;
    store_style_delivery *ssd = m.make_ssd({{7, 1}, {8, 1}});
    profile_cluster *pc = profile_add_cluster(m.make_profile(12), 3);
    // 1e308 + 1e308 overflows to infinity, which fails the isfinite assertion.
    profile_cluster_add_size(pc, 7, 1e308);
    profile_cluster_add_size(pc, 8, 1e308);
    // run returns true when the call stopped the run; no plan is passed, as the sum does not need
    // one.
    EXPECT_TRUE(m.run([&] { get_profile_percent_adjustment(ssd, nullptr, pc); }));
    EXPECT_TRUE(m.host.logged("Assertion failed: std::isfinite(sum)"));
}

TEST(ProfilePlan, PercentAdjustmentWithoutAShareForARequestedSizeIsFatal)
{
    ProfileModel m;
    store_style_delivery *ssd = m.make_ssd({{7, 1}, {8, 1}});
    profile_cluster *pc = profile_add_cluster(m.make_profile(12), 3);
    profile_cluster_add_size(pc, 7, 0.5);
    // Size 8 is requested but the cluster has no share for it: the call returns 0, keeps message
    // 643, sets terminate_flg and logs which cluster and profile it was.
    EXPECT_EQ(get_profile_percent_adjustment(ssd, nullptr, pc), 0.0);
    EXPECT_EQ(m.messages(), V({643}));
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_TRUE(m.host.logged("Cluster 3 of profile 12"));
}

TEST(ProfilePlan, NewPlanAndItsFields)
{
    ProfileModel m;
    store_style_delivery *ssd = m.make_ssd({});
    profile_plan *plan = profile_plan_new(ssd);
    EXPECT_EQ(plan->store_style_delivery, ssd);
    EXPECT_EQ(plan->profile_cluster, nullptr);
    EXPECT_EQ(plan->is_near_match, 0);
    EXPECT_EQ(plan->total_score, 0.0);
    // A null plan is allowed and has no cluster.
    EXPECT_EQ(profile_plan_get_cluster(nullptr), nullptr);
    // A plan reaches its profile only through its cluster, so before a cluster is set it has none.
    EXPECT_EQ(profile_plan_get_profile(plan), nullptr);
    profile *p = m.make_profile(4);
    profile_plan_set_cluster(plan, profile_add_cluster(p, 2));
    EXPECT_EQ(profile_plan_get_profile(plan), p);
    profile_plan_set_near_match(plan, 1);
    profile_plan_set_score(plan, 12.5);
    EXPECT_EQ(profile_plan_get_near_match_flg(plan), 1);
    EXPECT_EQ(profile_plan_get_score(plan), 12.5);
}

TEST(Profile, DumpsWriteTheirLabels)
{
    ProfileModel m;
    profile *p = m.make_profile(4);
    profile_cluster *pc = profile_add_cluster(p, 2);
    // The 64-bit size code is printed in full and not cut to 32 bits.
    profile_cluster_add_size(pc, 5000000000LL, 0.125);
    char v[] = "RED";
    profile_add_attribute(p, 7, v, 1);
    profile_plan *plan = profile_plan_new(m.make_ssd({}));
    profile_plan_set_cluster(plan, pc);
    profile_plan_set_score(plan, 3.5);

    // Without the dump switch only the profile's own lines are written.
    dump = 0;
    m.host.clear_log();
    // With dump at 0, profile_dump still writes the profile and cluster-size lines, but no
    // attribute group; profile_plan_dump writes nothing.
    profile_dump(p);
    profile_plan_dump(plan);
    EXPECT_TRUE(m.host.logged("PROFILE: id: 4"));
    EXPECT_TRUE(m.host.logged("    PROFILE_CLUSTER_SIZE: size: 5000000000"));
    EXPECT_TRUE(m.host.logged("    PROFILE_CLUSTER_SIZE: contrib_pct: 0.125"));
    EXPECT_FALSE(m.host.logged("PROFILE_ATTR_GROUP"));
    EXPECT_FALSE(m.host.logged("PROFILE_PLAN"));

    dump = 1;
    m.host.clear_log();
    profile_dump(p);
    profile_plan_dump(plan);
    // dump is a global switch, so it is turned off again as soon as the calls under test are done.
    dump = 0;
    EXPECT_TRUE(m.host.logged("    PROFILE_ATTR_GROUP: group_id: 1"));
    EXPECT_TRUE(m.host.logged("        REQUEST_ATTRIBUTE: value: RED"));
    EXPECT_TRUE(m.host.logged("PROFILE: eligible: 1"));
    // The plan names the profile and the cluster through its cluster and prints its score with
    // three decimals.
    EXPECT_TRUE(m.host.logged("                PROFILE_PLAN: profile_cluster: profile: 4"));
    EXPECT_TRUE(m.host.logged("                PROFILE_PLAN: profile_cluster: cluster: 2"));
    EXPECT_TRUE(m.host.logged("                PROFILE_PLAN: total_score: 3.500"));
}

// Marking a size unrequested twice takes it off the cluster's count once.
TEST(ProfileCluster, UnrequestingTwiceCountsOnce)
{
    ProfileModel m;
    profile_cluster *pc = profile_add_cluster(m.make_profile(1), 1);
    profile_cluster_add_size(pc, 1, 0.5);
    profile_cluster_size *pcs = profile_cluster_add_size(pc, 2, 0.5);
    ASSERT_EQ(pc->num_requested_sizes, 2);
    profile_cluster_size_set_requested(pcs, pc, 0);
    // The second call finds the size already unrequested and leaves the count at 1.
    profile_cluster_size_set_requested(pcs, pc, 0);
    EXPECT_EQ(pc->num_requested_sizes, 1);
}
