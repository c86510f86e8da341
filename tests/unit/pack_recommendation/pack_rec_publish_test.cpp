// Publishing what a pack recommendation run kept, withdrawing a group's
// packs when its settings allow none, and the order-minimum adjustment of
// costed quantities.
#include <gtest/gtest.h>

#include <string>

#include "cluster.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_driver.h"
#include "pack_rec_heuristic.h"
#include "pack_selection.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "store_delivery_fixture.h"
#include "store_pack_delivery.h"
#include "style.h"
#include "vendor.h"
#include "vendor_order_in.h"
#include "rec_test_models.h"

using zdl::test::PackModel;

namespace {

// STORE1 is served by DC1 in delivery 7; one setting (group 1) governs ST1
// there: 6 units per inner, outers of at most 24 units broken into inners.
struct PublishModel : PackModel {
    pack_rec_delivery *prd = nullptr;
    delivery_type *t = nullptr;
    sku *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
    PublishModel(int order_min)
    {
        r->id = 7;
        dc_delivery *dcd = dc_add_delivery(dc1, d);
        dc_delivery_add_store_delivery(dcd, sd);
        style_add_delivery(st, d);
        prd = zdl::test::add_single_prd_group(r, d, &t);
        pack_rec_delivery_add_style(prd, st);
        pack_rec_delivery_set_options(prd, 3, -1, -1, 24, 1, -1.0, -1.0, 0.5, 0, 0, 0, 0);
        pack_rec_delivery_add_inner(prd, 6);
        prd->rec_pack_order_min = order_min;
        s1 = add_sku("ST1-S");
        s2 = add_sku("ST1-M");
        s3 = add_sku("ST1-L");
    }
    array_list *group() { return static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, static_cast<intptr_t>(1))); }

    // A candidate of the run (not yet a request pack), registered as the
    // selection leaves it.
    pack *candidate(pack_rec_heuristic *h, std::initializer_list<std::pair<sku *, int>> counts)
    {
        pack *p = pack_new(r, "PR");
        pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
        int units = 0;
        for (auto [k, c] : counts) {
            pack_sku_set_count(pack_add_sku(p, k), c);
            units += c;
        }
        pack_rec_heuristic_add_rec_pack(h, p, units);
        return p;
    }

    // The run's last cluster, holding the given packs.
    cluster *last_cluster(pack_rec_heuristic *h, std::initializer_list<pack *> packs)
    {
        cluster *c = BASE_NEW(h->pool, cluster);
        c->heuristic = h;
        NEW_ARRAY_LIST(c->skus, 4, sku *, 0, h->pool);
        NEW_ARRAY_LIST(c->store_deliveries, 4, store_delivery *, 0, h->pool);
        NEW_ARRAY_LIST(c->packs, 4, pack *, 0, h->pool);
        for (pack *p : packs) ADD_ARRAY_LIST(c->packs, p);
        pack_rec_heuristic_add_cluster(h, c);
        return c;
    }
};

}  // namespace

// New packs are named on from the request's pack count and carry the
// group; each gets a vendor minimum of whole outers holding the minimum
// order: 10 inners in outers of 4 inners -> 3 outers.
TEST(PackRecPublish, NewPacksJoinTheRequestWithTheGroupsMinimumOrder)
{
    PublishModel m(10);
    for (int i = 0; i < 12; ++i) m.add_pack(("OLD" + std::to_string(i)).c_str(), 1, {{m.s1, 1}}, 0);
    pack_rec_heuristic *h = pack_rec_heuristic_new(m.r, m.st, m.t, m.group(), 1);
    pack *a = m.candidate(h, {{m.s1, 2}, {m.s2, 2}, {m.s3, 2}});
    pack *b = m.candidate(h, {{m.s1, 1}, {m.s2, 3}, {m.s3, 2}});
    m.last_cluster(h, {a, b});

    pack_rec_heuristic_publish(h, 5);

    EXPECT_STREQ(a->id, "PR7_13");
    EXPECT_STREQ(b->id, "PR7_14");
    EXPECT_EQ(m.r->packs_size, 14);
    EXPECT_EQ(request_get_pack_by_id(m.r, "PR7_14"), b);
    for (pack *p : {a, b}) {
        EXPECT_EQ(p->num_inners, 4);
        EXPECT_EQ(p->is_heur_pack, 1);
        EXPECT_EQ(p->prd_group_id, 5);
        EXPECT_EQ(p->pack_rec_delivery, m.prd);
        EXPECT_NE(store_deliv_get_pack_delivery(m.sd, p, m.d), nullptr);
        vendor_order_in *vo = vendor_get_order_in(request_get_vendor(m.r), p, m.d);
        ASSERT_NE(vo, nullptr);
        EXPECT_EQ(vendor_order_in_get_num_outers_min(vo), 3);
        EXPECT_EQ(vendor_order_in_get_num_outers_max(vo), -1);
    }
    pack_rec_heuristic_delete(h);
}

// Without a minimum order no vendor limit is added.
TEST(PackRecPublish, NoMinimumOrderNoVendorLimit)
{
    PublishModel m(-1);
    pack_rec_heuristic *h = pack_rec_heuristic_new(m.r, m.st, m.t, m.group(), 1);
    pack *a = m.candidate(h, {{m.s1, 2}, {m.s2, 2}, {m.s3, 2}});
    m.last_cluster(h, {a});
    pack_rec_heuristic_publish(h, 1);
    EXPECT_EQ(vendor_get_order_in(request_get_vendor(m.r), a, m.d), nullptr);
    pack_rec_heuristic_delete(h);
}

// A candidate equal to a recommended pack the request has (same inners per
// outer, same inner) gives way to it: the existing pack keeps its name, the
// cluster holds it instead, and the candidate is no longer orderable.
TEST(PackRecPublish, ExistingRecommendedPackStandsForItsDuplicate)
{
    PublishModel m(-1);
    pack *old = m.add_pack("PR7_1", 4, {{m.s1, 2}, {m.s2, 2}, {m.s3, 2}}, 0);
    pack_rec_heuristic *h = pack_rec_heuristic_new(m.r, m.st, m.t, m.group(), 1);
    pack *a = m.candidate(h, {{m.s1, 2}, {m.s2, 2}, {m.s3, 2}});
    ASSERT_NE(store_deliv_get_pack_delivery(m.sd, a, m.d), nullptr);
    cluster *c = m.last_cluster(h, {a});

    pack_rec_heuristic_publish(h, 1);

    EXPECT_EQ(GET_ARRAY_LIST(c->packs, pack *, 0), old);
    EXPECT_STREQ(old->id, "PR7_1");
    EXPECT_EQ(m.r->packs_size, 1);
    EXPECT_EQ(pack_get_delivery(a, m.d), nullptr);
    EXPECT_NE(store_deliv_get_pack_delivery(m.sd, old, m.d), nullptr);
    pack_rec_heuristic_delete(h);
}

// Every pack holding units of the group's styles leaves the group's
// delivery, recommended or the vendor's; a pack of another style stays.
TEST(PackRecPublish, WithdrawingTakesEveryPackOfTheGroupsStyles)
{
    PublishModel m(-1);
    style *other = m.add_style("ST2");
    sku *o1 = m.add_sku("ST2-S", other);
    sku *o2 = m.add_sku("ST2-M", other);
    pack *mine = m.add_pack("V1", 2, {{m.s1, 2}, {m.s2, 1}}, 0);
    pack_set_source_flg(mine, PACK_SOURCE_INPUT);
    pack *rec = m.add_pack("PR7_1", 2, {{m.s3, 3}}, 0);
    pack *theirs = m.add_pack("V2", 2, {{o1, 2}, {o2, 1}}, 0);
    pack_set_source_flg(theirs, PACK_SOURCE_INPUT);
    for (pack *p : {mine, rec, theirs}) pack_rec_delivery_assign_pack_to_geos(m.prd, p, 0);

    pack_rec_heuristic_unpublish_all_vendor_packs(m.group());

    EXPECT_EQ(pack_get_delivery(mine, m.d), nullptr);
    EXPECT_EQ(pack_get_delivery(rec, m.d), nullptr);
    EXPECT_EQ(store_deliv_get_pack_delivery(m.sd, mine, m.d), nullptr);
    EXPECT_NE(pack_get_delivery(theirs, m.d), nullptr);
}

// Quantities of a pack ordered below the minimum m: spread as q + m / n
// over the n records when nothing was ordered, else scaled by m / c
// (whole numbers); a pack at the minimum and a record without the pack
// stay as they are.
TEST(PackRecPublish, OrderMinimumRaisesCostedQuantities)
{
    PublishModel m(12);
    pack_rec_heuristic *h = pack_rec_heuristic_new(m.r, m.st, m.t, m.group(), 1);
    pack *none = m.add_pack("P0", 1, {{m.s1, 1}});
    pack *few = m.add_pack("P1", 1, {{m.s2, 1}});
    pack *enough = m.add_pack("P2", 1, {{m.s3, 1}});
    array_list kept{};
    NEW_ARRAY_LIST(kept.items, 3, pack *, 0, h->pool);
    for (pack *p : {none, few, enough}) ADD_ARRAY_LIST(kept.items, p);
    pack_solution *s = pack_solution_new(h, m.last_cluster(h, {}), &kept, 0.0, 0.0);
    ASSERT_NE(s->pack_order_mins, nullptr);
    ADD_HASH_MAP(s->pack_order_mins, few, static_cast<intptr_t>(4));
    ADD_HASH_MAP(s->pack_order_mins, enough, static_cast<intptr_t>(12));

    array_list records{};
    NEW_ARRAY_LIST(records.items, 3, pack_store_cost *, 0, h->pool);
    int q[3][3] = {{1, 2, 5}, {3, 1, 0}, {0, 0, 0}};  // per record: none, few, enough
    for (int i = 0; i < 3; ++i) {
        pack_store_cost *rec = pack_store_cost_new(h, m.sd);
        if (i < 2)
            for (int j = 0; j < 3; ++j)
                ADD_HASH_MAP(rec->pack_inners, (j == 0 ? none : j == 1 ? few : enough), static_cast<intptr_t>(q[i][j]));
        ADD_ARRAY_LIST(records.items, rec);
    }

    pack_rec_heuristic_adjust_pack_qty_to_meet_rec_pack_order_min(&records, s, 12);

    auto qty = [&](int i, pack *p) {
        return static_cast<int>(
            reinterpret_cast<intptr_t>(GET_HASH_MAP(GET_ARRAY_LIST(records.items, pack_store_cost *, i)->pack_inners, p)));
    };
    EXPECT_EQ(qty(0, none), 1 + 12 / 3);
    EXPECT_EQ(qty(1, none), 3 + 12 / 3);
    EXPECT_EQ(qty(0, few), 2 * (12 / 4));
    EXPECT_EQ(qty(1, few), 1 * (12 / 4));
    EXPECT_EQ(qty(0, enough), 5);
    EXPECT_EQ(GET_ARRAY_LIST(records.items, pack_store_cost *, 2)->pack_inners_size, 0);
    pack_rec_heuristic_delete(h);
}
