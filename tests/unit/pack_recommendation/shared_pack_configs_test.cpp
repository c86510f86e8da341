// Shared pack configurations: every candidate of one style becomes a set
// with an equal copy for each other style, and the sets are kept within the
// group's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "shared_pack_configs.h"
#include "store_delivery_fixture.h"
#include "store_style_delivery.h"
#include "style.h"
#include "rec_test_models.h"

using zdl::test::PackModel;

namespace {

// ST1 and ST2 in one group of delivery 7, each of sizes 1, 2, 3; one
// heuristic per style with one (empty) cluster.
struct SharedModel : PackModel {
    pack_rec_delivery *prd = nullptr;
    delivery_type *t = nullptr;
    style *st2 = nullptr;
    std::vector<sku *> a, b; /* the SKUs of ST1 and ST2 by size */
    pack_rec_heuristic *h1 = nullptr, *h2 = nullptr;
    array_list kept{};

    SharedModel(int R, int V, int T)
    {
        dc_delivery *dcd = dc_add_delivery(dc1, d);
        dc_delivery_add_store_delivery(dcd, sd);
        st2 = add_style("ST2");
        style_add_delivery(st, d);
        style_add_delivery(st2, d);
        prd = zdl::test::add_single_prd_group(r, d, &t);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_add_style(prd, st2);
        pack_rec_delivery_set_options(prd, R, V, T, 12, 0, -1.0, -1.0, 0.5, 0, 0, 1, 0);
        for (int size = 1; size <= 3; ++size) {
            std::string n = std::to_string(size);
            a.push_back(sized(("ST1-" + n).c_str(), st, size));
            b.push_back(sized(("ST2-" + n).c_str(), st2, size));
        }
        array_list *group = static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1)));
        h1 = pack_rec_heuristic_new(r, st, t, group, 1);
        h2 = pack_rec_heuristic_new(r, st2, t, group, 1);
        pack_rec_heuristic_add_cluster(h1, cluster_new(h1, nullptr, 0, nullptr, nullptr));
        pack_rec_heuristic_add_cluster(h2, cluster_new(h2, nullptr, 0, nullptr, nullptr));
        NEW_ARRAY_LIST(kept.items, 2, pack_rec_heuristic *, 0, r->pool);
        ADD_ARRAY_LIST(kept.items, h1);
        ADD_ARRAY_LIST(kept.items, h2);
    }
    sku *sized(const char *id, style *of, int size)
    {
        sku *k = add_sku(id, of);
        sku_set_std_size(k, size);
        return k;
    }
    cluster *cluster_of(pack_rec_heuristic *h) { return GET_ARRAY_LIST(h->clusters, cluster *, 0); }
    // A recommended candidate of h with these counts of sizes 1, 2, 3.
    pack *candidate(pack_rec_heuristic *h, const std::vector<sku *> &skus, std::vector<int> counts)
    {
        pack *p = pack_new(r, "PR");
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > 0) pack_sku_set_count(pack_add_sku(p, skus[i]), counts[i]);
        p->num_inners = 1;
        pack_rec_heuristic_add_rec_pack(h, p, pack_get_qty(p));
        ADD_ARRAY_LIST(cluster_of(h)->packs, p);
        return p;
    }
};

std::vector<int> counts_of(pack *p, const std::vector<sku *> &skus)
{
    std::vector<int> out;
    for (sku *k : skus) out.push_back(pack_get_qty_by_sku(p, k));
    return out;
}

// The first style's candidates A and B become sets with copies for the
// second style, which takes the copies as its candidates; when the second
// style's turn comes, every style already has them and no set is added.
TEST(SharedPackConfigs, CandidatesOfOneStyleAreCopiedToTheOther)
{
    SharedModel m(-1, -1, -1);
    pack *A = m.candidate(m.h1, m.a, {2, 2, 0});
    pack *B = m.candidate(m.h1, m.a, {1, 1, 1});
    array_list *common = construct_common_packs(m.prd, &m.kept);
    ASSERT_NE(common, nullptr);
    ASSERT_EQ(common->items_size, 2);
    cluster *c2 = m.cluster_of(m.h2);
    ASSERT_EQ(c2->packs_size, 2);
    pack *expect_own[] = {A, B};
    for (int i = 0; i < 2; ++i) {
        pack_set *ps = GET_ARRAY_LIST(common->items, pack_set *, i);
        EXPECT_EQ(ps->source, PACK_SOURCE_RECOMMENDED);
        EXPECT_EQ(GET_HASH_MAP(ps->packs_by_style, m.st), expect_own[i]);
        pack *copy = static_cast<pack *>(GET_HASH_MAP(ps->packs_by_style, m.st2));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy, GET_ARRAY_LIST(c2->packs, pack *, i));
        EXPECT_EQ(counts_of(copy, m.b), counts_of(expect_own[i], m.a));
        EXPECT_EQ(copy->pack_rec_delivery, m.prd);
    }
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h2), 2);
}

TEST(SharedPackConfigs, OneKeptStyleHasNoSets)
{
    SharedModel m(-1, -1, -1);
    m.candidate(m.h1, m.a, {2, 2, 0});
    m.kept.items_size = 1;
    EXPECT_EQ(construct_common_packs(m.prd, &m.kept), nullptr);
}

// Within the total limit every set stays, without costing any of them.
TEST(SharedPackConfigs, TotalLimitAboveTheSetsKeepsThemAll)
{
    SharedModel m(-1, -1, 4);
    m.candidate(m.h1, m.a, {2, 2, 0});
    m.candidate(m.h1, m.a, {1, 1, 1});
    m.candidate(m.h1, m.a, {0, 2, 2});
    array_list *common = construct_common_packs(m.prd, &m.kept);
    ASSERT_EQ(common->items_size, 3);
    trace = 1;
    narrow_down_common_pack_sets(m.prd, &m.kept, common);
    trace = 0;
    EXPECT_EQ(common->items_size, 3);
    EXPECT_EQ(m.cluster_of(m.h1)->packs_size, 3);
    EXPECT_EQ(m.cluster_of(m.h2)->packs_size, 3);
    EXPECT_TRUE(m.host.logged("       ... Selecting all pack sets"));
    EXPECT_FALSE(m.host.logged("Evaluating cost of pack set"));
}

// A style set whose volumes are 100 and 30 at one store: seeds of 1 to 4
// times the first style's pack (ceil(100 / 30) = 4), each combined with 1 up
// to as many times the second style's pack as the seed's multiplier. The
// seeds themselves are never offered.
TEST(SharedPackConfigs, VolumesBuildSeedsOfOneToFourTimesTheFirstStylesPack)
{
    SharedModel m(-1, -1, -1);
    m.prd->units_per_outer_max = 48;
    pack_rec_delivery_add_common_size(m.prd, 1);
    pack_rec_delivery_add_common_size(m.prd, 2);
    store_style_delivery *ssd2 = m.style_at_store(m.st2);
    struct {
        store_style_delivery *ssd;
        std::vector<sku *> skus;
        double volume;
    } styles[] = {{m.ssd, m.a, 100.0}, {ssd2, m.b, 30.0}};
    for (auto &x : styles) {
        for (int i = 0; i < 2; ++i) {
            store_sku_delivery *e = m.need(x.skus[i], x.volume / 2, 1.0, 1.0, x.ssd);
            e->requested = 1;
            store_style_delivery_list_sku(x.ssd, e);
        }
        x.ssd->need = x.volume;
        store_style_delivery_set_requested(x.ssd, 1);
    }
    array_list *group = static_cast<array_list *>(GET_HASH_MAP(m.t->prd_groups, static_cast<intptr_t>(1)));
    pack_rec_heuristic *b = pack_rec_heuristic_new(m.r, nullptr, m.t, group, 1);
    pack_rec_heuristic_add_cluster(b, cluster_new(b, nullptr, 0, nullptr, nullptr));
    pack *p0 = m.candidate(m.h1, m.a, {1, 1, 0});
    pack *pb = m.candidate(m.h2, m.b, {1, 1, 0});
    array_list common;
    NEW_ARRAY_LIST(common.items, 1, pack_set *, 0, m.r->pool);
    pack_set *ps = pack_set_new(m.r);
    ps->source = PACK_SOURCE_RECOMMENDED;
    ADD_HASH_MAP(ps->packs_by_style, m.st, p0);
    ADD_HASH_MAP(ps->packs_by_style, m.st2, pb);
    ADD_ARRAY_LIST(common.items, ps);

    pack_rec_heuristic_build_packs_from_bundles(b, &common);

    cluster *c = GET_ARRAY_LIST(b->clusters, cluster *, 0);
    std::vector<std::pair<int, int>> made; /* (multiple of the first style's pack, of the second's) */
    for (int32_t i = 0; i < c->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(c->packs, pack *, i);
        made.emplace_back(pack_get_qty_by_sku(p, m.a[0]), pack_get_qty_by_sku(p, m.b[0]));
        EXPECT_EQ(pack_get_qty_by_sku(p, m.a[1]), made.back().first);
        EXPECT_EQ(pack_get_qty_by_sku(p, m.b[1]), made.back().second);
        EXPECT_EQ(p->num_inners, 1);
    }
    std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3},
                                                 {4, 1}, {4, 2}, {4, 3}, {4, 4}};
    EXPECT_EQ(made, expected);
}

// The bundle's one cluster holds every store delivery of the type, the SKUs
// of every store (not only of the first), and every kept style's packs.
TEST(SharedPackConfigs, BundleClusterTakesEveryStoreAndEveryKeptPack)
{
    SharedModel m(2, -1, -1);
    for (int size = 1; size <= 3; ++size) pack_rec_delivery_add_common_size(m.prd, size);
    m.need(m.a[0], 4);
    store *s2 = m.add_store("STORE2", 12);
    store_delivery *sd2 = store_add_delivery(s2, m.d);
    store_style_delivery *ssd2 = store_style_add_delivery(store_add_style(s2, m.st2), m.d);
    store_deliv_add_style(sd2, ssd2);
    store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s2, m.b[1]), m.d);
    store_sku_deliv_set_need(x, 3);
    x->store_style_delivery = ssd2;
    ADD_ARRAY_LIST(sd2->store_sku_delivs, x);
    ADD_HASH_MAP(sd2->store_sku_delivs_by_sku, m.b[1], x);
    store_deliv_add_sku(sd2, x);

    pack *A = m.candidate(m.h1, m.a, {2, 2, 0});
    pack *B = m.candidate(m.h2, m.b, {1, 1, 1});
    array_list *group = static_cast<array_list *>(GET_HASH_MAP(m.t->prd_groups, static_cast<intptr_t>(1)));
    pack_rec_heuristic *b = pack_rec_heuristic_new(m.r, nullptr, m.t, group, 1);
    pack_rec_heuristic_add_stores_and_bundles(b, &m.kept);

    ASSERT_EQ(b->clusters_size, 1);
    cluster *c = GET_ARRAY_LIST(b->clusters, cluster *, 0);
    EXPECT_EQ(c->store_deliveries_size, 2);
    std::vector<sku *> skus;
    for (int32_t i = 0; i < c->skus_size; ++i) skus.push_back(GET_ARRAY_LIST(c->skus, sku *, i));
    EXPECT_EQ(skus, (std::vector<sku *>{m.a[0], m.b[1]}));
    ASSERT_EQ(c->packs_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(c->packs, pack *, 0), A);
    EXPECT_EQ(GET_ARRAY_LIST(c->packs, pack *, 1), B);
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(b), 2);
    EXPECT_EQ(b->num_pack_rec_max, 2);
}

}  // namespace
