/*
 * Tests the request's vendor record and its incoming orders. VendorModel is the shared fixture: it
 * takes the vendor from the builder's request and makes packs with a given inner count. The tests
 * check four things: the empty vendor a fresh request carries, how vendor_order_in_new folds loose
 * inners into whole outers, lookup and deletion of listed orders by pack and delivery, and the
 * dump, which prints only while the global dump flag is set.
 */
#include <gtest/gtest.h>

#include "base.h"
#include "delivery.h"
#include "pack.h"
#include "request.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "vendor.h"
#include "vendor_order_in.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

struct VendorModel : zdl::test::ModelBuilder {
    // The request's only vendor, fetched once in the constructor; every order in these tests hangs
    // off it.
    vendor *v = nullptr;

    VendorModel()
    {
        v = request_get_vendor(r);
    }

    // Each call makes a new pack in the builder's request. Its inner count is the divisor
    // vendor_order_in_new folds loose inners by.
    pack *make_pack(const char *id, int inners)
    {
        pack *p = pack_new(r, id);
        pack_set_num_inners(p, inners);
        return p;
    }
};

}  // namespace

TEST(Vendor, RequestHasOneEmptyVendor)
{
    VendorModel m;
    ASSERT_NE(m.v, nullptr);
    EXPECT_EQ(m.v->request, m.r);
    EXPECT_EQ(m.v->vendor_orders_in_size, 0);
}

TEST(Vendor, LooseInnersAreFoldedIntoWholeOuters)
{
    // Each case gives the inner count, the outer limits and the loose inners, then the values
    // expected to be stored. For example, {4, 2, 5, 9}: 9 / 4 gives 2 whole outers with 1 inner
    // left, so min 2 + 2 = 4, max 5 + 2 = 7, loose 1. With {1, 0, 2, 5}, all 5 inners fold, giving
    // 5/7/0.
    struct Case {
        int inners, min, max, loose;
        int want_min, want_max, want_loose;
    } cases[] = {
        {4, 2, 5, 9, 4, 7, 1},   /* two outers of four fill eight of the nine inners */
        {4, 2, 5, 0, 2, 5, 0},   /* the readers' limits are stored as given */
        {4, 2, 5, 3, 2, 5, 3},   /* less than an outer stays loose */
        {4, 2, 5, 8, 4, 7, 0},
        {3, 0, 0, 3, 1, 1, 0},
        {1, 0, 2, 5, 5, 7, 0},
        /* No inner count: nothing to fold into, and no division by it. */
        {0, 2, 5, 9, 2, 5, 9},
        {-1, 2, 5, 9, 2, 5, 9},
        {-4, 2, 5, 9, 2, 5, 9},
    };
    VendorModel m;
    // One delivery serves every case. The dump test shows that the first argument is the id
    // printed for the delivery.
    delivery *d = request_add_delivery(m.r, 1, 100, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inners << " inners, " << c.min << "/" << c.max << " + " << c.loose);
        pack *p = m.make_pack("P", c.inners);
        vendor_order_in *o = vendor_order_in_new(m.v, p, d, c.min, c.max, c.loose);
        EXPECT_EQ(vendor_order_in_get_num_outers_min(o), c.want_min);
        EXPECT_EQ(vendor_order_in_get_num_outers_max(o), c.want_max);
        EXPECT_EQ(o->num_loose_inners, c.want_loose);
        // A new record starts with fair sharing off.
        EXPECT_EQ(o->enforce_fair_sharing, 0);
        EXPECT_EQ(o->pack, p);
        EXPECT_EQ(o->delivery, d);
        EXPECT_EQ(o->vendor, m.v);
    }
    /* vendor_order_in_new does not list its record. */
    EXPECT_EQ(m.v->vendor_orders_in_size, 0);
}

TEST(Vendor, OrderInIsFoundByPackAndDelivery)
{
    VendorModel m;
    delivery *d1 = request_add_delivery(m.r, 1, 100, 0);
    delivery *d2 = request_add_delivery(m.r, 2, 200, 0);
    pack *p = m.make_pack("P", 4);
    pack *q = m.make_pack("Q", 2);
    // first and second share a pack and a delivery, so lookup returns the one listed earlier.
    vendor_order_in *first = vendor_add_order_in(m.v, p, d1, 1, 3, 0);
    vendor_order_in *other = vendor_add_order_in(m.v, q, d1, 0, 9, 0);
    vendor_order_in *second = vendor_add_order_in(m.v, p, d1, 2, 4, 0);
    EXPECT_EQ(m.v->vendor_orders_in_size, 3);
    EXPECT_EQ(vendor_get_order_in(m.v, p, d1), first);
    EXPECT_EQ(vendor_get_order_in(m.v, q, d1), other);
    EXPECT_EQ(vendor_get_order_in(m.v, p, d2), nullptr);

    // Deletion takes the vendor so the record leaves its list. The duplicate that was listed later
    // then becomes the match.
    vendor_order_in_delete(first, m.v);
    EXPECT_EQ(m.v->vendor_orders_in_size, 2);
    EXPECT_EQ(vendor_get_order_in(m.v, p, d1), second);
    vendor_order_in_delete(second, m.v);
    EXPECT_EQ(vendor_get_order_in(m.v, p, d1), nullptr);
    EXPECT_EQ(vendor_get_order_in(m.v, q, d1), other);
}

TEST(Vendor, DumpOnlyWithTheDumpSwitch)
{
    VendorModel m;
    delivery *d = request_add_delivery(m.r, 7, 100, 0);
    vendor_add_order_in(m.v, m.make_pack("PK9", 4), d, 2, 5, 9);
    // Clears what setup and the order add logged, so only vendor_dump's output is checked.
    m.host.clear_log();
    vendor_dump(m.v);
    EXPECT_TRUE(m.host.log().empty());
    // dump is a global; it is reset right after so other tests are not affected.
    dump = 1;
    vendor_dump(m.v);
    dump = 0;
    EXPECT_TRUE(m.host.logged("    VENDOR: vendor_orders_in: (1)"));
    EXPECT_TRUE(m.host.logged("VENDOR_ORDER_IN: pack: PK9"));
    EXPECT_TRUE(m.host.logged("VENDOR_ORDER_IN: delivery: 7"));
    EXPECT_TRUE(m.host.logged("VENDOR_ORDER_IN: num_outers_min: 4"));
    // vendor_add_order_in folds like vendor_order_in_new: 9 loose inners at 4 per outer give 2/5
    // plus 2 outers, i.e. 4/7, with 1 inner left.
    EXPECT_TRUE(m.host.logged("VENDOR_ORDER_IN: num_outers_max: 7"));
    EXPECT_TRUE(m.host.logged("VENDOR_ORDER_IN: num_loose_inners: 1"));
}
