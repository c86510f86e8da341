// Clusters of a pack recommendation run: their size profile and the
// distance between two of them.
#include <gtest/gtest.h>

#include "cluster.h"
#include "dc.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_heuristic.h"
#include "store_delivery_fixture.h"
#include "store_sku.h"
#include "store_sku_delivery.h"

using zdl::test::PackModel;

namespace {

// Two stores of ST1 in delivery 7 under one setting; SKUs A and B.
struct ClusterModel : PackModel {
    pack_rec_heuristic *h = nullptr;
    store_delivery *sd2 = nullptr;
    sku *a = nullptr, *b = nullptr;
    ClusterModel()
    {
        delivery_type *t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        delivery_type_add_prd_to_group(t, prd, 1);
        h = pack_rec_heuristic_new(r, st, t, static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))), 0);
        a = add_sku("ST1-A");
        b = add_sku("ST1-B");
        store *s2 = add_store("STORE2", 12);
        sd2 = store_add_delivery(s2, d);
        sd->dc = sd2->dc = dc1;
    }
    ~ClusterModel() { pack_rec_heuristic_delete(h); }
    store_sku_delivery *at(store_delivery *x, sku *k, double need)
    {
        store_sku_delivery *y = store_sku_add_delivery(store_add_sku(x->store, k), d);
        y->need = need;
        ADD_HASH_MAP(x->store_sku_delivs_by_sku, k, y);
        return y;
    }
    cluster *of(store_delivery *x, std::initializer_list<std::pair<sku *, double>> needs)
    {
        store_sku_delivery *list[8];
        int n = 0;
        for (auto [k, q] : needs) list[n++] = at(x, k, q);
        return cluster_new(h, list, n, x, nullptr);
    }
};

double share(cluster *c, int i) { return GET_ARRAY_LIST(c->size_profile, double, i); }

}  // namespace

// Each SKU's need over the need of the SKUs up to it: (2, 2) gives (1.0, 0.5).
TEST(Cluster, SizeProfileIsARunningShare)
{
    ClusterModel m;
    cluster *c = m.of(m.sd, {{m.a, 2.0}, {m.b, 2.0}});
    EXPECT_DOUBLE_EQ(c->total_need, 4.0);
    ASSERT_EQ(c->size_profile_size, 2);
    EXPECT_DOUBLE_EQ(share(c, 0), 1.0);
    EXPECT_DOUBLE_EQ(share(c, 1), 0.5);

    // A second store of the same SKUs joins; negative needs count as none.
    cluster *e = m.of(m.sd2, {{m.a, -3.0}, {m.b, 4.0}});
    EXPECT_DOUBLE_EQ(share(e, 0), 0.0);
    EXPECT_DOUBLE_EQ(share(e, 1), 1.0);
    ASSERT_TRUE(cluster_equals_on_skus(c, e));
    ASSERT_TRUE(cluster_equals_on_packs(c, e));
    cluster_absorb(c, e);
    cluster_delete(e);
    EXPECT_EQ(c->store_deliveries_size, 2);
    EXPECT_DOUBLE_EQ(c->total_need, 8.0);
    EXPECT_DOUBLE_EQ(share(c, 1), 6.0 / 8.0);
}

TEST(Cluster, Distance)
{
    {
        // Same SKUs and profiles, one DC; mean needs 0.2 (rounded up to 1) and 12 (capped at 10).
        ClusterModel m;
        cluster *low = m.of(m.sd, {{m.a, 0.2}, {m.b, 0.2}});
        cluster *high = m.of(m.sd2, {{m.a, 12.0}, {m.b, 12.0}});
        EXPECT_DOUBLE_EQ(cluster_distance(low, high), 45.0);
        EXPECT_DOUBLE_EQ(cluster_distance(high, low), 45.0);
    }
    {
        // Two DCs, the clusters on different ones: the DC term is whole.
        ClusterModel m;
        m.sd2->dc = request_get_dc(m.r, request_add_geo(m.r, "DC2", 22, 2, GEO_FACILITY_DC));
        cluster *x = m.of(m.sd, {{m.a, 2.0}, {m.b, 2.0}});
        cluster *y = m.of(m.sd2, {{m.a, 2.0}, {m.b, 2.0}});
        EXPECT_DOUBLE_EQ(cluster_distance_dc(x, y), 1.0);
        EXPECT_DOUBLE_EQ(cluster_distance(x, y), 100.0);
    }
    {
        // No SKU in common: size set and profile both count in full.
        ClusterModel m;
        cluster *x = m.of(m.sd, {{m.a, 2.0}});
        cluster *y = m.of(m.sd2, {{m.b, 2.0}});
        EXPECT_DOUBLE_EQ(cluster_distance_size_profile(x, y), 1.0);
        EXPECT_GE(cluster_distance(x, y), 1100.0);
    }
}

// Log lines name clusters 1, 2, 3 in the order the run made them, whatever
// their addresses, so that two runs' logs compare line by line; a new run
// counts from 1 again.
TEST(Cluster, NumberedInCreationOrderPerRun)
{
    ClusterModel m;
    cluster *c1 = m.of(m.sd, {{m.a, 1.0}});
    cluster *c2 = m.of(m.sd2, {{m.b, 1.0}});
    cluster *c3 = m.of(m.sd, {{m.b, 2.0}});
    EXPECT_EQ(c1->number, 1);
    EXPECT_EQ(c2->number, 2);
    EXPECT_EQ(c3->number, 3);
    trace = 1;
    m.host.run([&] {
        pack_rec_heuristic_remove_cluster(m.h, c2);
        cluster_print(c3, "");
    });
    trace = 0;
    EXPECT_TRUE(m.host.logged("Cluster 2 not in PRH"));
    EXPECT_TRUE(m.host.logged("Cluster 3 - stores_deliveries_size=1, skus_size=1"));

    delivery_type *t = m.h->delivery_type;
    pack_rec_heuristic *other = pack_rec_heuristic_new(
        m.r, m.st, t, static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))), 0);
    EXPECT_EQ(cluster_new(other, nullptr, 0, nullptr, nullptr)->number, 1);
    pack_rec_heuristic_delete(other);
}

TEST(Cluster, RemovingAClusterNotInTheRunIsLogged)
{
    ClusterModel m;
    cluster *c = m.of(m.sd, {{m.a, 1.0}});
    pack_rec_heuristic_add_cluster(m.h, c);
    pack_rec_heuristic_remove_cluster(m.h, c);
    EXPECT_EQ(m.h->clusters_size, 0);
    pack_rec_heuristic_remove_cluster(m.h, c);
    EXPECT_EQ(m.host.count_logged("not in PRH"), 1);
}
