// Whether moving inners of a pack at one store would break the store's own
// style order limits or send it a style it did not ask for.
#include <gtest/gtest.h>

#include "optimization_unit_fixture.h"
#include "store_order_out.h"

using zdl::test::UnitModel;

namespace {

TEST(StoreDeliveryOrderLimits, PackWillViolateOrderMinMax)
{
    // Style A at the store: min 6, max 12. A pack of 2 A-units per inner.
    // Style B is in the unit but not requested at the store.
    struct Case {
        int ordered_inners; // inners of PA already at the store
        int delta;
        int expected;
        const char *why;
    };
    const Case cases[] = {
        {3, -1, 1, "6 -> 4 crosses the minimum"},
        {2, -1, 0, "4 -> 2 was already below the minimum"},
        {4, -1, 0, "8 -> 6 stays at the minimum"},
        {6, +1, 1, "12 -> 14 crosses the maximum"},
        {7, +1, 0, "14 -> 16 was already above the maximum"},
        {5, +1, 0, "10 -> 12 stays at the maximum"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        UnitModel m;
        style *a = m.add_style("A");
        style *b = m.add_style("B");
        sku *a1 = m.add_sku("A1", a);
        sku *b1 = m.add_sku("B1", b);
        store *s = m.add_store("S1");
        m.need(s, a1, 10);
        store_style_delivery *ssd = m.style_at(s, a);
        ssd->order_min = 6;
        ssd->order_max = 12;
        pack *pa = m.add_pack("PA", 2, {{a1, 2}});
        optimization_unit *u = optimization_unit_new(m.r, m.d);
        opt_unit_add_style(u, a);
        opt_unit_add_style(u, b);
        store_delivery *sd = m.sd_of(s);
        store_deliv_add_store_order_out(sd, pa, 0, c.ordered_inners, nullptr);
        EXPECT_EQ(store_deliv_pack_will_violate_order_min_max(sd, pa, u, c.delta), c.expected);

        // A pack of a style the store has no record of, or did not request.
        pack *pb = m.add_pack("PB", 1, {{b1, 1}});
        EXPECT_EQ(store_deliv_pack_will_violate_order_min_max(sd, pb, u, +1), 1);
        m.need(s, b1, 3);
        store_style_delivery_set_requested(m.style_at(s, b), 0);
        EXPECT_EQ(store_deliv_pack_will_violate_order_min_max(sd, pb, u, +1), 1);
        store_style_delivery_set_requested(m.style_at(s, b), 1);
        EXPECT_EQ(store_deliv_pack_will_violate_order_min_max(sd, pb, u, +1), 0);
        optimization_unit_delete(u);
    }
}

}  // namespace
