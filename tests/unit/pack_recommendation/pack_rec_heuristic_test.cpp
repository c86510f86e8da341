// A pack recommendation run's record and its registry of recommended and
// vendor packs.
#include <gtest/gtest.h>

#include <string>

#include "dc.h"
#include "dc_delivery.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "store_delivery_fixture.h"
#include "store_pack_delivery.h"
#include "style.h"
#include "rec_test_models.h"

using zdl::test::PackModel;

namespace {

// STORE1 is served by DC1 in delivery 7; one setting governs ST1 there; the
// setting's group is the run's group.
struct RunModel : PackModel {
    pack_rec_delivery *prd = nullptr;
    delivery_type *t = nullptr;
    sku *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
    RunModel(int R = 3, int V = -1, int T = -1)
    {
        dc_delivery *dcd = dc_add_delivery(dc1, d);
        dc_delivery_add_store_delivery(dcd, sd);
        style_add_delivery(st, d);
        prd = zdl::test::add_single_prd_group(r, d, &t);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, R, V, T, 12, 0, -1.0, -1.0, 0.5, 0, 0, 0, 0);
        s1 = add_sku("ST1-S");
        s2 = add_sku("ST1-M");
        s3 = add_sku("ST1-L");
    }
    array_list *group() { return static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))); }
    pack_rec_heuristic *heuristic() { return pack_rec_heuristic_new(r, st, t, group(), 1); }
    pack *candidate(std::initializer_list<std::pair<sku *, int>> counts)
    {
        pack *p = pack_new(r, "PR");
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        for (auto [k, c] : counts) pack_sku_set_count(pack_add_sku(p, k), c);
        request_add_existing_pack(r, p);
        return p;
    }
};

}  // namespace

TEST(PackRecHeuristic, NewRunTakesTheGroupsLimitsAndItsOwnStream)
{
    RunModel m(4, 2, 3);
    pack_rec_heuristic *h = m.heuristic();
    EXPECT_EQ(h->ref_prd, m.prd);
    EXPECT_EQ(h->num_pack_rec_max, -1);
    EXPECT_EQ(h->num_vendor_pack_max, -1);
    EXPECT_EQ(h->orig_num_pack_rec_max, -1);
    EXPECT_EQ(h->num_total_pack_max, 3);
    EXPECT_EQ(m.prd->valid_styles_size, 1);
    double draw = 0.0;
    ASSERT_EQ(host_random_uniform(h->random_stream, &draw), 0);
    EXPECT_DOUBLE_EQ(draw, (3796174982.0 + 0.5) / 4294967296.0);
    EXPECT_EQ(m.host.kernel().live_random_streams(), 1u);
    pack_rec_heuristic_delete(h);
    EXPECT_EQ(m.host.kernel().live_random_streams(), 0u);
}

// A vendor pack while vendor packs are not allowed leaves the delivery.
TEST(PackRecHeuristic, VendorPackWithdrawnWhenNoneAllowed)
{
    RunModel m(2, 0, -1);
    pack *v = m.add_pack("V1", 2, {{m.s1, 2}, {m.s2, 2}});
    pack_set_source_flg(v, PACK_SOURCE_INPUT);
    pack_rec_delivery_assign_pack_to_geos(m.prd, v, 0);
    pack_rec_heuristic *h = m.heuristic();
    EXPECT_EQ(pack_get_delivery(v, m.d), nullptr);
    EXPECT_EQ(pack_rec_heuristic_get_num_distinct_vendor_packs(h), 0);
    pack_rec_heuristic_delete(h);
}

// 6 units per inner over 3 SKUs: key 600003. Packs of one key are numbered
// in the order they are registered, and offered in the group's delivery.
TEST(PackRecHeuristic, RegistryNamesPacksByKeyAndOrder)
{
    RunModel m;
    pack_rec_heuristic *h = m.heuristic();
    pack *a = m.candidate({{m.s1, 1}, {m.s2, 2}, {m.s3, 3}});
    pack *b = m.candidate({{m.s1, 2}, {m.s2, 2}, {m.s3, 2}});
    EXPECT_EQ(pack_rec_heuristic_get_pack_key(a, 6), 600003);
    pack_rec_heuristic_add_rec_pack(h, a, 6);
    pack_rec_heuristic_add_rec_pack(h, b, 6);
    pack_rec_heuristic_add_rec_pack(h, a, 6);  // already there: nothing changes
    EXPECT_STREQ(a->id, "PR600003_1");
    EXPECT_STREQ(b->id, "PR600003_2");
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(h), 2);
    EXPECT_NE(store_deliv_get_pack_delivery(m.sd, a, m.d), nullptr);
    EXPECT_EQ(a->pack_rec_delivery, m.prd);

    // Same key, other counts: not identical; same counts: the registered one.
    pack *c = m.candidate({{m.s1, 2}, {m.s2, 2}, {m.s3, 2}});
    EXPECT_EQ(pack_rec_heuristic_get_identical_pack(h, c, 6, 1), b);
    pack *e = m.candidate({{m.s1, 3}, {m.s2, 2}, {m.s3, 1}});
    EXPECT_EQ(pack_rec_heuristic_get_identical_pack(h, e, 6, 1), nullptr);

    pack_rec_heuristic_remove_rec_pack(h, a, 6);
    EXPECT_FALSE(pack_rec_heuristic_has_rec_pack(h, a, 6));
    EXPECT_EQ(store_deliv_get_pack_delivery(m.sd, a, m.d), nullptr);
    // Removing a pack the registry does not hold still withdraws it.
    pack_rec_delivery_assign_pack_to_geos(m.prd, e, 0);
    pack_rec_heuristic_remove_rec_pack(h, e, 6);
    EXPECT_EQ(pack_get_delivery(e, m.d), nullptr);
    pack_rec_heuristic_delete(h);
}

// A candidate that is already a request pack is found by the registry's
// name, and its old name goes with it.
TEST(PackRecHeuristic, RegisteredRequestPackIsFoundByItsNewName)
{
    RunModel m;
    pack_rec_heuristic *h = m.heuristic();
    pack *a = m.candidate({{m.s1, 1}, {m.s2, 2}, {m.s3, 3}});
    ASSERT_EQ(request_get_pack_by_id(m.r, "PR"), a);
    pack_rec_heuristic_add_rec_pack(h, a, 6);
    EXPECT_EQ(request_get_pack_by_id(m.r, "PR600003_1"), a);
    EXPECT_EQ(request_get_pack_by_id(m.r, "PR"), nullptr);
    pack_rec_heuristic_delete(h);
}

TEST(PackRecHeuristic, PackOfNoValidStyleIsNamedButOfferedNowhere)
{
    RunModel m;
    pack_rec_heuristic *h = m.heuristic();
    style *other = m.add_style("ST2");
    pack *p = m.candidate({{m.add_sku("ST2-S", other), 4}});
    pack_rec_heuristic_add_rec_pack(h, p, 4);
    EXPECT_STREQ(p->id, "PR400001_1");
    EXPECT_EQ(pack_get_delivery(p, m.d), nullptr);
    pack_rec_heuristic_delete(h);
}

// An inner of 21475 units or more takes the key past the int range: keys
// stay apart by units and SKU count, lists and names follow them, and an
// identical pack is still found only among packs of its own units.
TEST(PackRecHeuristic, KeysOfLargeInnersStayApart)
{
    RunModel m;
    pack_rec_heuristic *h = m.heuristic();
    EXPECT_EQ(pack_rec_heuristic_get_pack_key_by_skus(1, 100008), 10000800001LL);
    pack *a = m.candidate({{m.s1, 100008}});
    pack *b = m.candidate({{m.s1, 100008}, {m.s2, 1}});
    pack *c = m.candidate({{m.s1, 142949}});
    EXPECT_EQ(pack_rec_heuristic_get_pack_key(a, 100008), 10000800001LL);
    pack_rec_heuristic_add_rec_pack(h, a, 100008);
    pack_rec_heuristic_add_rec_pack(h, b, 100009);
    pack_rec_heuristic_add_rec_pack(h, c, 142949);
    EXPECT_STREQ(a->id, "PR10000800001_1");
    EXPECT_STREQ(b->id, "PR10000900002_1");
    EXPECT_STREQ(c->id, "PR14294900001_1");
    EXPECT_EQ(pack_rec_heuristic_get_num_rec_packs(h), 3);
    EXPECT_EQ(pack_rec_heuristic_get_identical_pack(h, m.candidate({{m.s1, 100008}}), 100008, 1), a);
    EXPECT_EQ(pack_rec_heuristic_get_identical_pack(h, m.candidate({{m.s1, 142949}}), 142949, 1), c);
    pack_rec_heuristic_delete(h);
}
