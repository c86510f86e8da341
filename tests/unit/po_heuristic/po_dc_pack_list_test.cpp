/*
 * Tests the DC pack list builder. Each case builds a unit, readies a po_pack_lists for it, then
 * builds the list for one DC's delivery. It then checks the order of pack ids, the unit's
 * bulk-pack count and the list of packs set aside as duplicates. The lists are freed before the
 * unit is deleted.
 */
#include <gtest/gtest.h>

#include <string>

#include "dc_pack_list.h"
#include "po_unit_fixture.h"

using zdl::test::UnitModel;

namespace {

// Joins the pack ids in list order with commas, for example "PB,PC,PA,BA"; an empty list gives an
// empty string.
std::string list_ids(const po_pack_lists &l)
{
    std::string s;
    // Only entries after the first get a leading comma.
    for (int i = 0; i < l.packs_size; ++i) s += std::string(i ? "," : "") + pack_get_id(GET_ARRAY_LIST(l.packs, pack *, i));
    return s;
}

}  // namespace

TEST(DcPackList, LargerInnersFirstEqualSizesInReverseAndClosedPacksLeftOut)
{
    UnitModel m;
    style *st = m.add_style("ST");
    sku *a = m.add_sku("A", st);
    sku *b = m.add_sku("B", st);
    dc *c = m.add_dc("DC1");
    m.add_pack("PA", 1, {{a, 1}, {b, 1}});
    m.add_pack("PB", 1, {{a, 2}, {b, 2}});
    m.add_pack("PC", 1, {{a, 1}, {b, 1}});
    pack *closed = m.add_pack("PD", 1, {{a, 3}, {b, 3}});
    m.add_pack("BA", 1, {{a, 1}});
    // Giving PD an order in at DC1 is what keeps it out of the expected list, although its content
    // of 3+3 would otherwise put it first.
    dc_delivery_add_order_in(m.dcd_of(c), closed, 0, 0, 0);
    optimization_unit *u = zdl::test::whole_delivery_unit(m);
    po_pack_lists l;
    po_pack_lists_init(&l, u);
    po_build_dc_pack_list(&l, u, m.dcd_of(c));
    // PB, with 4 units, comes first. PA and PC hold 2 each and appear in reverse of the order they
    // were added, so PC comes before PA. BA, with 1 unit, comes last.
    EXPECT_EQ(list_ids(l), "PB,PC,PA,BA");
    EXPECT_EQ(u->num_bulk_packs, 1);
    // With no duplicate handling switched on here, nothing is set aside.
    EXPECT_EQ(l.deduped_size, 0);
    po_pack_lists_free(&l);
    optimization_unit_delete(u);
}

TEST(DcPackList, DuplicateBulkPacksOfAVirtualSkuKeepTheTrueSize)
{
    // Each case says whether X1 and X2, the actual SKUs behind B1 and B2, have their attribute
    // size equal to the requested size of 5.
    struct Case {
        bool first_true, second_true;
        const char *kept;
        const char *set_aside;
    } cases[] = {
        {false, false, "B1", "B2"},
        {true, false, "B1", "B2"},
        {false, true, "B2", "B1"},
    };
    for (const Case &c : cases) {
        UnitModel m;
        // Turns on duplicate bulk-pack handling, which the expected deduped list relies on.
        m.o->dedupe_multiple_bulk_packs = 1;
        style *st = m.add_style("ST");
        sku *v = m.add_sku("V", st);
        sku *x1 = m.add_sku("X1", st);
        sku *x2 = m.add_sku("X2", st);
        v->is_virtual_sku = 1;
        x1->req_src_size_cd = 5;
        x1->attr_src_size_cd = c.first_true ? 5 : 6;
        x2->req_src_size_cd = 5;
        x2->attr_src_size_cd = c.second_true ? 5 : 6;
        dc *dc1 = m.add_dc("DC1");
        pack *b1 = m.add_pack("B1", 1, {{v, 1}});
        pack *b2 = m.add_pack("B2", 1, {{v, 1}});
        // The actual SKU behind each pack's virtual entry.
        pack_sku *e1 = pack_sku_new(b1, x1);
        ADD_ARRAY_LIST(b1->actual_pack_skus, e1);
        pack_sku *e2 = pack_sku_new(b2, x2);
        ADD_ARRAY_LIST(b2->actual_pack_skus, e2);
        optimization_unit *u = zdl::test::whole_delivery_unit(m);
        po_pack_lists l;
        po_pack_lists_init(&l, u);
        po_build_dc_pack_list(&l, u, m.dcd_of(dc1));
        EXPECT_EQ(list_ids(l), c.kept) << c.first_true << c.second_true;
        ASSERT_EQ(l.deduped_size, 1);
        EXPECT_STREQ(pack_get_id(GET_ARRAY_LIST(l.deduped, pack *, 0)), c.set_aside);
        // The set-aside pack is B1 only in the case where X2 alone is true. Only then is B1
        // expected to be gone from the DC delivery; in the other two cases B2 is set aside from
        // the list but stays in the delivery.
        pack *out = c.second_true && !c.first_true ? b1 : b2;
        EXPECT_EQ(dc_delivery_has_pack(m.dcd_of(dc1), out), c.second_true && !c.first_true ? 0 : 1);
        // One bulk pack is still counted after a duplicate is set aside.
        EXPECT_EQ(u->num_bulk_packs, 1);
        po_pack_lists_free(&l);
        optimization_unit_delete(u);
    }
}
