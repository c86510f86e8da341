/*
 * Exercises the pack record end to end. It covers defaults and the capped id, and the per-sku
 * counts that drive units_per_inner and size_key. It also covers the style and bulk flags a pack
 * derives from its skus, inner equality, copying, absorbing, per-delivery records, the what-if
 * handling cost with its fatal path, deletion and the dump. PackModel::add_pack enters packs in
 * the request, while pack_new alone does not. Totals and the size key change as each pack_sku
 * count is set, so tests check them after every change. Deletion is checked against every DC,
 * vendor and store structure that can point at a pack.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "dc_pack_delivery.h"
#include "error_handler.h"
#include "pack_delivery.h"
#include "store_delivery_fixture.h"
#include "vendor.h"
#include "vendor_order_in.h"

using zdl::test::PackModel;

TEST(Pack, NewPackHasItsDefaultsAndACutName)
{
    PackModel m;
    pack *p = pack_new(m.r, "A_NAME_THAT_IS_LONGER_THAN_THIRTY_TWO_CHARACTERS");
    // The ASCII name is cut to its first 32 characters.
    EXPECT_EQ(std::string(p->id), std::string("A_NAME_THAT_IS_LONGER_THAN_THIRT"));
    /* "P" and eleven 3-byte characters: the cut falls between two of them. */
    const char *east = "P\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1";
    // The expected id is 31 bytes, one fewer than the ASCII cut, so the limit counts bytes and
    // keeps only whole characters.
    EXPECT_EQ(std::string(pack_new(m.r, east)->id), std::string(east, 31));
    // A fresh pack has no inner count (-1) and starts as bulk until its skus are known.
    EXPECT_EQ(p->num_inners, -1);
    EXPECT_EQ(p->pack_type, -2);
    EXPECT_EQ(p->is_bulk, 1);
    EXPECT_EQ(p->pack_source, 0);
    EXPECT_EQ(p->default_pack_type, -1);
    EXPECT_EQ(p->in_result, -1);
    EXPECT_EQ(p->prd_group_id, -1);
    /* Not entered in the request by itself. */
    EXPECT_EQ(m.r->packs_size, 0);
    // Clearing leaves an empty string in the id.
    pack_clear_id(p);
    EXPECT_EQ(p->id[0], '\0');
}

TEST(Pack, StyleAndBulkFollowTheSkusOfARecommendedPack)
{
    PackModel m;
    style *other = m.add_style("ST2");
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B", other);
    pack *one = m.add_pack("ONE", 4, {{a, 2}});
    // One sku of one style keeps the pack bulk and gives it that style. Adding a sku of a second
    // style clears both.
    EXPECT_EQ(one->is_bulk, 1);
    EXPECT_EQ(one->style, m.st);
    pack *two = m.add_pack("TWO", 4, {{a, 2}, {b, 1}});
    EXPECT_EQ(two->is_bulk, 0);
    EXPECT_EQ(two->style, nullptr);
    // Quantities sum the per-inner counts: 2 of A plus 1 of B gives 3. A sku the pack lacks reads
    // 0, and looking up its entry gives null.
    EXPECT_EQ(pack_get_qty(two), 3);
    EXPECT_EQ(pack_get_qty_by_style(two, other), 1);
    EXPECT_EQ(pack_get_qty_by_sku(two, b), 1);
    EXPECT_EQ(pack_get_qty_by_sku(one, b), 0);
    EXPECT_EQ(pack_get_sku(one, b), nullptr);
    EXPECT_EQ(pack_get_sku(two, b)->count, 1);
}

TEST(Pack, VirtualSkuCountsOnlyInARecommendedPack)
{
    PackModel m;
    sku *v = m.add_sku("V");
    sku_set_is_virtual_sku(v, 1);
    struct Case {
        int source;
        int units;
    };
    // Either way the entry is listed as virtual and starts at count -1. An input pack then keeps
    // units_per_inner at 0, while a recommended pack adds the 3.
    for (Case c : {Case{PACK_SOURCE_INPUT, 0}, Case{PACK_SOURCE_RECOMMENDED, 3}}) {
        SCOPED_TRACE(c.source);
        pack *p = pack_new(m.r, "P");
        pack_set_source_flg(p, c.source);
        pack_sku *e = pack_add_sku(p, v);
        EXPECT_EQ(e->count, -1);
        EXPECT_EQ(p->virtual_pack_skus_size, 1);
        pack_sku_set_count(e, 3);
        EXPECT_EQ(p->units_per_inner, c.units);
    }
}

TEST(Pack, SettingACountAgainReplacesItsUnits)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    for (int source : {PACK_SOURCE_INPUT, PACK_SOURCE_RECOMMENDED}) {
        SCOPED_TRACE(source);
        pack *p = pack_new(m.r, "P");
        pack_set_source_flg(p, source);
        pack_sku *ea = pack_add_sku(p, a);
        pack_sku *eb = pack_add_sku(p, b);
        pack_sku_set_count(ea, 2);
        pack_sku_set_count(eb, 3);
        // Setting A again to 5 replaces its 2, giving 5 + 3 = 8 rather than 10. The size key is
        // 1000 - 8 = 992.
        pack_sku_set_count(ea, 5);
        EXPECT_EQ(p->units_per_inner, 8);
        EXPECT_EQ(p->size_key, 992);
        // Setting the same count a second time changes nothing.
        pack_sku_set_count(ea, 5);
        EXPECT_EQ(p->units_per_inner, 8);
    }
}

/* Every count set on a counted entry goes into the inner as it is, also 0
 * and below; the size key follows. */
TEST(Pack, EveryCountIsSummedIntoTheInner)
{
    struct Case {
        int count_a, count_b;
        int units, size_key;
    };
    // Units are a plain sum, so a count of -1 takes one unit away. 2 + -1 = 1 gives key 999, and
    // two counts of -1 give -2 and key 1002.
    const Case cases[] = {
        {2, 3, 5, 995}, {2, 0, 2, 998}, {2, -1, 1, 999}, {-2, 5, 3, 997}, {-1, -1, -2, 1002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count_a << ", " << c.count_b);
        PackModel m;
        sku *a = m.add_sku("A");
        sku *b = m.add_sku("B");
        pack *p = m.add_pack("P", 4, {{a, c.count_a}, {b, c.count_b}});
        EXPECT_EQ(p->units_per_inner, c.units);
        EXPECT_EQ(p->size_key, c.size_key);
        EXPECT_EQ(pack_get_qty(p), c.count_a + c.count_b);
    }
}

TEST(Pack, RemovingSkusLeavesNoCountsBehind)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    pack *p = m.add_pack("P", 4, {{a, 2}, {b, 3}});
    pack_sku *old_entry = pack_get_sku(p, a);
    // Clearing empties both the entry list and the actual-sku list and zeroes units, so the totals
    // start again from nothing.
    pack_remove_skus(p);
    EXPECT_EQ(p->pack_skus_size, 0);
    EXPECT_EQ(p->actual_pack_skus_size, 0);
    EXPECT_EQ(p->units_per_inner, 0);
    EXPECT_EQ(pack_get_qty_by_sku(p, a), 0);
    EXPECT_EQ(pack_get_qty(p), 0);
    /* Refilled, the pack counts only its new entries; an entry it let go no
     * longer reaches it. */
    pack_sku_set_count(pack_add_sku(p, b), 4);
    EXPECT_EQ(p->units_per_inner, 4);
    EXPECT_EQ(p->size_key, 996);
    // The removed entry's pack pointer is null, so setting its count cannot reach p and units stay
    // at 4.
    pack_sku_set_count(old_entry, 1);
    EXPECT_EQ(p->units_per_inner, 4);
    EXPECT_EQ(old_entry->pack, nullptr);
}

TEST(Pack, EqualInners)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    pack *p = m.add_pack("P", 4, {{a, 2}, {b, 1}});
    pack *same = m.add_pack("SAME", 6, {{b, 1}, {a, 2}});
    pack *differs = m.add_pack("DIFF", 4, {{a, 2}, {b, 2}});
    pack *fewer = m.add_pack("FEWER", 4, {{a, 2}});
    pack *empty1 = m.add_pack("E1", 4, {});
    pack *empty2 = m.add_pack("E2", 4, {});
    // Equality ignores sku order and inners per outer (4 against 6). It fails when either side has
    // one extra sku, and it holds for two empty packs.
    EXPECT_EQ(pack_equals_inners(p, same), 1);
    EXPECT_EQ(pack_equals_inners(p, differs), 0);
    EXPECT_EQ(pack_equals_inners(p, fewer), 0);
    EXPECT_EQ(pack_equals_inners(fewer, p), 0);
    EXPECT_EQ(pack_equals_inners(empty1, empty2), 1);
}

TEST(Pack, CopyAndAbsorb)
{
    PackModel m;
    sku *a = m.add_sku("A");
    sku *b = m.add_sku("B");
    pack *p = m.add_pack("P", 4, {{a, 2}, {b, 1}});
    // The copy takes the id PR and the recommended source whatever the original had. It matches
    // the original's inners and is not entered in the request's pack list.
    pack *c = pack_create_copy(p);
    EXPECT_STREQ(c->id, "PR");
    EXPECT_EQ(c->pack_source, PACK_SOURCE_RECOMMENDED);
    EXPECT_EQ(pack_equals_inners(p, c), 1);
    EXPECT_EQ(c->units_per_inner, 3);
    EXPECT_EQ(INDEX_ARRAY_LIST(m.r->packs, c), -1);

    pack *x = m.add_pack("X", 1, {});
    // Absorbing with 3 adds three times p's counts into the empty X: A gets 2 x 3 = 6, and units
    // are 3 x 3 = 9.
    pack_absorb_style(x, p, 3);
    EXPECT_EQ(pack_get_qty_by_sku(x, a), 6);
    EXPECT_EQ(x->units_per_inner, 9);
}

TEST(Pack, Deliveries)
{
    PackModel m;
    pack *p = m.add_pack("P", 4, {});
    pack_delivery *first = pack_add_delivery(p, m.d);
    // A second add for the same delivery replaces the first record with a new one, so the list
    // stays at one.
    pack_delivery *second = pack_add_delivery(p, m.d);
    EXPECT_EQ(p->pack_deliveries_size, 1);
    EXPECT_EQ(pack_get_delivery(p, m.d), second);
    EXPECT_NE(first, second);
    pack_remove_delivery(p, m.d);
    EXPECT_EQ(pack_get_delivery(p, m.d), nullptr);
}

/* The handling-cost change of a pack of n inners per outer at a store with
 * inner rate 1 and outer rate 3. */
TEST(Pack, WhatIfHandlingCost)
{
    struct Case {
        int n;
        bool has_order;
        int loose;
        int outers;
        int inners;
        double change;
        bool fatal;
    };
    // A negative change takes loose inners first and then opens outers. When too few outers exist,
    // the call still returns the same change but raises a fatal error, as the paired -2.0 and -7.0
    // rows show.
    const Case cases[] = {
        {4, false, 0, 0, 6, 5.0, false},   // 1 outer + 2 loose inners
        {4, false, 0, 0, -2, 0.0, false},  // nothing to take from
        {4, false, 0, 0, 0, 0.0, false},
        {1, false, 0, 0, 3, 9.0, false},   // every inner is an outer
        {4, true, 3, 0, 2, 1.0, false},    // (5 mod 4 - 3) x 1 + 1 x 3
        {4, true, 1, 0, 2, 2.0, false},    // stays loose
        {4, true, 3, 1, -2, -2.0, false},  // only loose inners go
        {4, true, 1, 2, -3, -2.0, false},  // one outer opened: (4 - 3) x 1 - 3
        {4, true, 1, 0, -3, -2.0, true},   // the same without an outer to open
        {4, true, 1, 3, -10, -7.0, false}, // three outers opened: (12 - 10) x 1 - 9
        {4, true, 1, 2, -10, -7.0, true},  // the same with only two outers
        {1, true, 0, 2, -2, -6.0, false},
        {0, false, 0, 0, 6, 6.0, false},   // no valid inner count: all loose
        {0, true, 0, 0, -5, -5.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " order=" << c.has_order << " L=" << c.loose
                                        << " O=" << c.outers << " a=" << c.inners);
        PackModel m;
        pack *p = m.add_pack("PK", c.n, {});
        store_order_out *order = nullptr;
        if (c.has_order) {
            order = store_order_out_new(m.sd, p, m.d, 0, 0);
            order->num_outers = c.outers;
            order->num_loose_inners = c.loose;
        }
        EXPECT_DOUBLE_EQ(pack_get_whatif_handling_cost(p, order, c.inners, 1.0, 3.0), c.change);
        // Non-fatal cases follow fatal ones and expect terminate_flg 0, so each new PackModel has
        // to start with it cleared.
        EXPECT_EQ(terminate_flg, c.fatal ? 1 : 0);
        EXPECT_EQ(m.r->error_handler->errors_size, c.fatal ? 1 : 0);
        EXPECT_EQ(m.host.logged("the run stops"), c.fatal);
        if (c.fatal) {
            EXPECT_EQ(rc, RC_FATAL);
            // The recorded error carries the store's geo and the delivery, and its text names the
            // pack, the store and delivery 7.
            error *e = GET_ARRAY_LIST(m.r->error_handler->errors, error *, 0);
            EXPECT_EQ(e->sk, 681);
            EXPECT_EQ(e->geo, m.s->geo);
            EXPECT_EQ(e->delivery, m.d);
            std::string text = e->text;
            EXPECT_NE(text.find("PK"), std::string::npos) << text;
            EXPECT_NE(text.find("STORE1"), std::string::npos) << text;
            EXPECT_NE(text.find("7"), std::string::npos) << text;
        }
    }
}

TEST(Pack, DeleteLeavesNoReferenceBehind)
{
    PackModel m;
    sku *a = m.add_sku("A");
    m.need(a, 10.0, 2.0, 1.0);
    pack *p = m.add_pack("GONE", 4, {{a, 1}});
    pack *kept = m.add_pack("KEPT", 4, {{a, 1}});

    dc_add_pack(m.dc1, p);
    dc_add_pack(m.dc1, kept);
    dc_delivery *dcd = dc_add_delivery(m.dc1, m.d);
    dc_pack_delivery *dpd = dc_add_pack_delivery(m.dc1, p, m.d);
    dc_delivery_add_pack(dcd, p);
    dc_delivery_add_dc_pack_delivery(dcd, dpd);
    dc_delivery_add_order_in(dcd, p, 1, 5, 0);
    dc_delivery_add_order_out(dcd, p, 2, 0);
    dc_delivery_add_order_out(dcd, kept, 1, 0);
    vendor_add_order_in(m.r->vendor, p, m.d, 1, 4, 0);
    pack_add_delivery(p, m.d);

    m.offer(p, 1.0, 3.0);
    store_deliv_add_store_order_out(m.sd, p, 0, 6, nullptr);
    /* 4 units short, and 1 outer at 3 plus 2 loose inners at 1. */
    EXPECT_DOUBLE_EQ(m.sd->current_cost, 9.0);

    // Deleting must unhook p from the request, the DC's packs and pack deliveries, the DC
    // delivery's packs and orders, the vendor's orders and the store's offer and orders. kept must
    // be left in place.
    pack_delete(p);

    EXPECT_EQ(request_get_pack_by_id(m.r, "GONE"), nullptr);
    EXPECT_EQ(INDEX_ARRAY_LIST(m.r->packs, p), -1);
    EXPECT_EQ(request_get_pack_by_id(m.r, "KEPT"), kept);
    EXPECT_EQ(dc_get_pack(m.dc1, p), nullptr);
    EXPECT_NE(dc_get_pack(m.dc1, kept), nullptr);
    EXPECT_EQ(dc_get_pack_delivery(m.dc1, p, m.d), nullptr);
    EXPECT_EQ(dc_delivery_has_pack(dcd, p), 0);
    EXPECT_EQ(dc_delivery_has_dc_pack_delivery(dcd, dpd), 0);
    EXPECT_EQ(dc_deliv_get_dc_order_in(dcd, p), nullptr);
    EXPECT_EQ(dc_deliv_get_dc_order_out(dcd, p), nullptr);
    EXPECT_NE(dc_deliv_get_dc_order_out(dcd, kept), nullptr);
    EXPECT_EQ(vendor_get_order_in(m.r->vendor, p, m.d), nullptr);
    EXPECT_EQ(store_deliv_get_pack_delivery(m.sd, p, m.d), nullptr);
    EXPECT_EQ(store_deliv_get_store_order_out(m.sd, p), nullptr);
    EXPECT_EQ(m.sd->store_orders_out_size, 0);
    EXPECT_EQ(m.sd->relevant_orders_out_size, 0);
    /* The store no longer pays for the units of a pack it cannot get: all
     * 10 units are short again and nothing is handled. */
    EXPECT_DOUBLE_EQ(m.sd->current_cost, 10.0);
    EXPECT_EQ(store_deliv_get_sku_order_qty(m.sd, a), 0);
    EXPECT_EQ(terminate_flg, 0);
}

TEST(Pack, DumpWritesLabelledLines)
{
    PackModel m;
    sku *a = m.add_sku("A");
    pack *p = m.add_pack("P", 4, {{a, 2}});
    pack_add_delivery(p, m.d);
    dump = 1;
    pack_dump(p);
    dump = 0;
    // Pack lines are indented eight spaces, sku lines sixteen and the delivery line four, and each
    // starts with its record label.
    EXPECT_TRUE(m.host.logged("        PACK: num_inners: 4"));
    EXPECT_TRUE(m.host.logged("        PACK: child sk: 0"));
    EXPECT_TRUE(m.host.logged("        PACK: pack_skus: (1)"));
    EXPECT_TRUE(m.host.logged("                PACK_SKU: count: 2"));
    EXPECT_TRUE(m.host.logged("        PACK: pack_deliveries: (1)"));
    EXPECT_TRUE(m.host.logged("    PACK_DELIVERY: delivery 7"));
}
