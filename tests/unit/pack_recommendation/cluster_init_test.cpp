// The initial clustering of a run: which store deliveries form clusters,
// and clusters equal on SKUs and packs absorbed as they are made.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cluster.h"
#include "rec_stores_fixture.h"
#include "sku_delivery.h"
#include "style_delivery.h"

using zdl::test::RecStoresModel;

namespace {

cluster *cluster_at(pack_rec_heuristic *h, int i) { return GET_ARRAY_LIST(h->clusters, cluster *, i); }

RecStoresModel::Settings two_unit_inners()
{
    RecStoresModel::Settings s;
    s.inners = {2};
    return s;
}

}  // namespace

// Two stores with the same needs get the same candidate packs (the second
// finds the first one's packs registered) and end in one cluster.
TEST(InitClusters, EqualClustersAreAbsorbedOnCreation)
{
    RecStoresModel m(two_unit_inners());
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
    store_delivery *a = m.store_at(), *b = m.store_at();
    for (store_delivery *x : {a, b}) {
        m.at(x, A, 2);
        m.at(x, B, 2);
    }
    m.start();
    sku *skus[] = {A, B};
    trace = 1;
    pack_rec_heuristic_init_clusters(m.h, skus, 2);
    trace = 0;

    ASSERT_EQ(m.h->clusters_size, 1);
    cluster *c = cluster_at(m.h, 0);
    EXPECT_EQ(c->store_deliveries_size, 2);
    EXPECT_GE(c->packs_size, 1);
    EXPECT_EQ(c->skus_size, 2);
    EXPECT_DOUBLE_EQ(c->total_need, 8.0);
    EXPECT_EQ(m.host.count_logged("      Cluster was added."), 1);
    EXPECT_EQ(m.host.count_logged("      Cluster was absorbed upon creation by Cluster "), 1);
    EXPECT_TRUE(m.host.logged("    - Delivery Type: 1"));
    EXPECT_TRUE(m.host.logged("    - SKUs: ST1-A ST1-B "));
    // Every candidate is registered under its key and named after it.
    for (int i = 0; i < c->packs_size; ++i)
        EXPECT_EQ(std::string(GET_ARRAY_LIST(c->packs, pack *, i)->id).rfind("PR2000", 0), 0u);
}

// A store whose needs are all 0 joins only when an order minimum sits on
// one of its SKUs, its style at the store, the style in the delivery or a
// SKU in the delivery.
TEST(InitClusters, StoresWithoutNeedQualifyOnlyThroughOrderMinimums)
{
    struct Case {
        const char *what;
        std::function<void(RecStoresModel &, store_sku_delivery *)> set;
        int clusters;
    } cases[] = {
        {"nothing", [](RecStoresModel &, store_sku_delivery *) {}, 0},
        {"store SKU minimum", [](RecStoresModel &, store_sku_delivery *e) { e->order_min = 1; }, 1},
        {"store style minimum", [](RecStoresModel &m, store_sku_delivery *) { m.style_of(m.sd, m.st)->order_min = 2; }, 1},
        {"style minimum", [](RecStoresModel &m, store_sku_delivery *) { style_add_delivery(m.st, m.d)->order_min = 5; }, 1},
        {"SKU minimum", [](RecStoresModel &m, store_sku_delivery *e) { sku_add_delivery(e->sku, m.d)->order_min = 3; }, 1},
    };
    for (auto &c : cases) {
        RecStoresModel m(two_unit_inners());
        sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
        store_sku_delivery *e = m.at(m.store_at(), A, 0);
        m.at(m.sd, B, 0);
        c.set(m, e);
        m.start();
        sku *skus[] = {A, B};
        trace = 1;
        pack_rec_heuristic_init_clusters(m.h, skus, 2);
        trace = 0;
        EXPECT_EQ(m.h->clusters_size, c.clusters) << c.what;
        EXPECT_EQ(m.host.logged("no SKUs with positive need found at this store"), c.clusters == 0) << c.what;
    }
}

// With one SKU the later stores join the first cluster without packs of
// their own; its profile and total follow.
TEST(InitClusters, SingleSkuStoresJoinTheFirstCluster)
{
    RecStoresModel m(two_unit_inners());
    sku *A = m.sized("ST1-A", 1);
    for (double need : {4.0, 6.0, 1.0}) m.at(m.store_at(), A, need);
    m.start();
    sku *skus[] = {A};
    trace = 1;
    pack_rec_heuristic_init_clusters(m.h, skus, 1);
    trace = 0;
    ASSERT_EQ(m.h->clusters_size, 1);
    cluster *c = cluster_at(m.h, 0);
    EXPECT_EQ(c->store_deliveries_size, 3);
    EXPECT_DOUBLE_EQ(c->total_need, 11.0);
    ASSERT_EQ(c->size_profile_size, 1);
    EXPECT_DOUBLE_EQ(GET_ARRAY_LIST(c->size_profile, double, 0), 1.0);
    EXPECT_EQ(m.host.count_logged("Find Best Packs"), 1);
}

// With shared configurations a SKU of another size is left out of the
// store's relevant SKUs, but its need still lets the store in.
TEST(InitClusters, SharedConfigurationsKeepOnlyCommonSizes)
{
    RecStoresModel::Settings s = two_unit_inners();
    s.shared = 1;
    RecStoresModel m(s);
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2), *C = m.sized("ST1-C", 3);
    pack_rec_delivery_add_common_size(m.prd, 1);
    pack_rec_delivery_add_common_size(m.prd, 2);
    store_delivery *x = m.store_at();
    m.at(x, A, 0);
    m.at(x, B, 0);
    m.at(x, C, 5);
    m.start();
    sku *skus[] = {A, B, C};
    pack_rec_heuristic_init_clusters(m.h, skus, 3);
    ASSERT_EQ(m.h->clusters_size, 1);
    cluster *c = cluster_at(m.h, 0);
    EXPECT_EQ(c->skus_size, 2);
    EXPECT_EQ(x->relevant_sskuds_size, 2);
    for (int i = 0; i < c->skus_size; ++i) EXPECT_NE(GET_ARRAY_LIST(c->skus, sku *, i), C);
}

// The run's vendor packs of the delivery join every cluster once.
TEST(InitClusters, VendorPacksJoinEveryCluster)
{
    RecStoresModel m(two_unit_inners());
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2);
    m.at(m.store_at(), A, 3);
    m.at(m.sd, B, 1);
    store_delivery *y = m.store_at();
    m.at(y, A, 1);
    m.at(y, B, 9);
    pack *v = m.add_pack("V1", 4, {{A, 1}, {B, 1}});
    v->pack_source = PACK_SOURCE_INPUT;
    m.start();
    pack_rec_heuristic_add_vendor_pack(m.h, v, m.d);
    pack_rec_heuristic_add_vendor_pack(m.h, v, m.d);
    sku *skus[] = {A, B};
    trace = 1;
    pack_rec_heuristic_init_clusters(m.h, skus, 2);
    trace = 0;
    ASSERT_GE(m.h->clusters_size, 1);
    for (int i = 0; i < m.h->clusters_size; ++i) {
        cluster *c = cluster_at(m.h, i);
        int held = 0;
        for (int j = 0; j < c->packs_size; ++j) held += GET_ARRAY_LIST(c->packs, pack *, j) == v;
        EXPECT_EQ(held, 1);
    }
    EXPECT_EQ(m.host.count_logged("      Added Pack V1 to Cluster "), m.h->clusters_size);
}

// A store split into attribute groups builds candidates group by group
// into one cluster; afterwards its relevant SKUs are those of all groups,
// in the store's own order.
TEST(InitClusters, AttributeGroupsOfAStoreShareOneCluster)
{
    RecStoresModel m(two_unit_inners());
    pack_rec_delivery_set_subsetting_attr(m.prd, attr_ref(9));
    sku *A = m.sized("ST1-A", 1), *B = m.sized("ST1-B", 2), *C = m.sized("ST1-C", 3);
    store_delivery *x = m.store_at();
    store_sku_delivery *a = m.at(x, A, 3), *b = m.at(x, B, 1), *c = m.at(x, C, 2);
    CLEAR_HASH_MAP(x->sskuds_by_attr_value);
    auto group = [&](const char *value, std::vector<store_sku_delivery *> members) {
        array_list *g = BASE_NEW(m.r->pool, array_list);
        NEW_ARRAY_LIST(g->items, 10, store_sku_delivery *, 0, m.r->pool);
        for (store_sku_delivery *e : members) ADD_ARRAY_LIST(g->items, e);
        ADD_HASH_MAP(x->sskuds_by_attr_value, value, g);
    };
    group("RED", {c, a});
    group("BLUE", {b});
    m.start();
    sku *skus[] = {A, B, C};
    trace = 1;
    pack_rec_heuristic_init_clusters(m.h, skus, 3);
    trace = 0;

    ASSERT_EQ(m.h->clusters_size, 1);
    EXPECT_EQ(cluster_at(m.h, 0)->skus_size, 3);
    EXPECT_EQ(cluster_at(m.h, 0)->store_deliveries_size, 1);
    EXPECT_TRUE(m.host.logged("      Constructing Packs for Attribute Value RED"));
    EXPECT_TRUE(m.host.logged("      Constructing Packs for Attribute Value BLUE"));
    ASSERT_EQ(x->relevant_sskuds_size, 3);
    std::vector<store_sku_delivery *> relevant(static_cast<store_sku_delivery **>(x->relevant_sskuds),
                                               static_cast<store_sku_delivery **>(x->relevant_sskuds) + 3);
    EXPECT_EQ(relevant, (std::vector<store_sku_delivery *>{a, b, c}));
}
