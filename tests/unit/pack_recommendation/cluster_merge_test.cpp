// Reducing a run's clusters: pooling, bulk packs, and the pack selection
// going on after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster.h"
#include "cluster_merge.h"
#include "delivery_type.h"
#include "error.h"
#include "error_handler.h"
#include "pack_rec.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "store_delivery_fixture.h"
#include "rec_test_models.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "style.h"

using zdl::test::PackModel;

namespace {

struct MergeModel : PackModel {
    pack_rec_delivery *prd = nullptr;
    pack_rec_heuristic *h = nullptr;
    sku *a = nullptr, *b = nullptr;
    explicit MergeModel(int R, std::vector<int> inners = {})
    {
        style_add_delivery(st, d);
        delivery_type *t = delivery_type_new(r, 1);
        request_add_delivery_type(r, t);
        delivery_type_add_delivery(t, d);
        prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, R, -1, -1, 12, 1, -1.0, -1.0, 0.5, 0, 0, 0, 0);
        for (int u : inners) pack_rec_delivery_add_inner(prd, u);
        delivery_type_add_prd_to_group(t, prd, 1);
        h = pack_rec_heuristic_new(r, st, t, static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))), 0);
        a = add_sku("ST1-A");
        b = add_sku("ST1-B");
    }
    ~MergeModel() { pack_rec_heuristic_delete(h); }
    cluster *add_cluster(const char *store_id, int sk)
    {
        return zdl::test::add_two_sku_cluster(h, r, d, a, b, store_id, sk);
    }
    pack *rec_pack(cluster *c, int count_a) { return zdl::test::add_two_sku_rec_pack(h, r, a, b, c, count_a); }
};

}  // namespace

TEST(ClusterMerge, NoClustersNothingToDo)
{
    MergeModel m(2, {2});
    trace = 1;
    EXPECT_FALSE(m.host.run([&] { pack_rec_heuristic_merge_clusters(m.h, 0); }));
    trace = 0;
    EXPECT_TRUE(m.host.logged("There are no clusters to merge, terminating..."));
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 0);
}

// Two recommended packs against a maximum of 2 (at most ten per allowed
// one): every cluster joins the first in one pass; within the limits and
// without inner sizes to make bulk packs of, nothing is left to select.
TEST(ClusterMerge, FewCandidatesPoolAllClustersIntoTheFirst)
{
    MergeModel m(2);
    cluster *first = m.add_cluster("S1", 31);
    cluster *second = m.add_cluster("S2", 32);
    m.add_cluster("S3", 33);
    pack *p = m.rec_pack(first, 1);
    pack *q = m.rec_pack(second, 2);
    EXPECT_FALSE(m.host.run([&] { pack_rec_heuristic_merge_clusters(m.h, 0); }));
    ASSERT_EQ(m.h->clusters_size, 1);
    cluster *c = GET_ARRAY_LIST(m.h->clusters, cluster *, 0);
    EXPECT_EQ(c, first);
    EXPECT_EQ(c->store_deliveries_size, 3);
    ASSERT_EQ(c->packs_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(c->packs, pack *, 0), p);
    EXPECT_EQ(GET_ARRAY_LIST(c->packs, pack *, 1), q);
}

// Inner sizes 2, 6 and 3 give bulk packs of 3 then 2 for each SKU, none of
// 6; the selection then runs over them.
TEST(ClusterMerge, BulkPacksFromTheLastInnerSizeBackwards)
{
    MergeModel m(2, {2, 6, 3});
    m.add_cluster("S1", 31);
    trace = 1;
    bool ended = m.host.run([&] { pack_rec_heuristic_merge_clusters(m.h, 0); });
    trace = 0;
    ASSERT_FALSE(ended);
    std::vector<std::string> made;
    for (const std::string &line : m.host.log())
        if (line.rfind("Create Bulk for : ", 0) == 0) made.push_back(line.substr(18));
    EXPECT_EQ(made, (std::vector<std::string>{"ST1-A: 3", "ST1-B: 3", "ST1-A: 2", "ST1-B: 2"}));
}

// Recommended packs in the registry that no cluster holds: the selection
// over the one cluster has nothing to drop, so the counts never come within
// the maximum of 1. The reduction gives up after its round limit with a
// warning naming the counts, and the run goes on.
TEST(ClusterMerge, LimitsThatCannotBeMetEndTheReductionWithAWarning)
{
    MergeModel m(1);
    cluster *c = m.add_cluster("S1", 31);
    for (int count : {1, 2, 3}) {
        pack *p = m.rec_pack(c, count);
        REMOVE_ARRAY_LIST(c->packs, p);
    }
    ASSERT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 3);
    EXPECT_FALSE(m.host.run([&] { pack_rec_heuristic_merge_clusters(m.h, 0); }));
    error_handler *eh = m.r->error_handler;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < eh->errors_size; ++i) {
        error *e = GET_ARRAY_LIST(eh->errors, error *, i);
        if (e->sk == 382) texts.push_back(e->text);
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("ST1"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(std::to_string(PACK_REC_MERGE_ROUNDS_MAX) + " rounds"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("(3 recommended, 0 vendor, 3 packs"), std::string::npos) << texts[0];
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(m.h), 3);
}

// Bulk packs of a setting that breaks packs fill the outer maximum with
// whole inners; an inner larger than the maximum (warned of when the
// settings are read) still makes a pack of one inner per outer, never one
// of none.
TEST(ClusterMerge, BulkPacksHoldAtLeastOneInnerPerOuter)
{
    struct Case {
        int outer_max;
        int inners_of_4, inners_of_2;
    } cases[] = {
        {12, 3, 6},
        {3, 1, 1},
        {1, 1, 1},
    };
    for (const Case &c : cases) {
        MergeModel m(-1, {2, 4});
        pack_rec_delivery_set_options(m.prd, -1, -1, 8, c.outer_max, 1, -1.0, -1.0, 0.5, 0, 0, 0, 0);
        m.h->num_total_pack_max = 8;
        m.add_cluster("S1", 31);
        ASSERT_FALSE(m.host.run([&] { pack_rec_heuristic_merge_clusters(m.h, 0); }));
        ASSERT_EQ(m.h->clusters_size, 1);
        cluster *kept = GET_ARRAY_LIST(m.h->clusters, cluster *, 0);
        int bulk = 0;
        for (int32_t i = 0; i < kept->packs_size; ++i) {
            pack *p = GET_ARRAY_LIST(kept->packs, pack *, i);
            if (!p->is_bulk) continue;
            ++bulk;
            EXPECT_EQ(p->num_inners, pack_get_qty(p) == 4 ? c.inners_of_4 : c.inners_of_2) << c.outer_max;
        }
        EXPECT_GT(bulk, 0) << c.outer_max;
    }
}
