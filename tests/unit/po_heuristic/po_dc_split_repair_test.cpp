// The whole-unit repair of the DC split: swaps may cross DCs and carry a
// loose inner between the DCs' orders, but never open an outer at the
// donor's DC for a mere cost gain.
#include <gtest/gtest.h>

#include "dc_split_repair.h"
#include "po_limits_fixture.h"
#include "repair_step.h"

using zdl::test::DcPairUnit;

namespace {

TEST(PoDcSplitRepair, SwapsAcrossDcsMoveALooseInnerButOpenNoOuter)
{
    // Pack of 2 inners. S1 (DC1) holds 3 of a need of 1, S3 (DC2) holds 1 of
    // a need of 3: DC1 buys 1 outer + 1 loose inner, DC2 1 loose inner.
    DcPairUnit m(2, 1, 3, 3, 1);
    dc *c1 = m.c1, *c2 = m.c2;
    store *s1 = m.s1, *s3 = m.s3;
    pack *p = m.p;
    repair_counter = 0;
    solve_po_repair_step_dc_split_changes(m.u, 0);
    EXPECT_EQ(repair_counter, 1);
    // One trade used DC1's loose inner; a second would open DC1's outer for
    // a receiver that mends nothing, so it is not made.
    EXPECT_EQ(m.store_inners(s1, p), 2);
    EXPECT_EQ(m.store_inners(s3, p), 2);
    dc_order_out *o1 = dc_deliv_get_dc_order_out(m.dcd_of(c1), p);
    dc_order_out *o2 = dc_deliv_get_dc_order_out(m.dcd_of(c2), p);
    EXPECT_EQ(o1->num_outers, 1);
    EXPECT_EQ(o1->num_loose_inners, 0);
    EXPECT_EQ(o2->num_outers, 1);
    EXPECT_EQ(o2->num_loose_inners, 0);
}

}  // namespace
