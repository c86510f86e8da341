/*
 * Checks how store cost items get their sort keys and how lists of items and packs are ordered.
 * The purchase-order key scales the cost by a constraint score, and the repair key adds penalties
 * for violations created and corrected. Items sort by key with ties kept in insertion order, and
 * packs go into an ordered array by inner size, largest first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "array_list.h"
#include "optimization_unit_fixture.h"
#include "store_cost_items.h"

using zdl::test::UnitModel;

// The expected keys fit cost × (1 − 999 × score). Cost 10 with score 1 gives 10 × −998 = −9980,
// and score −1 gives 10 × 1000 = 10000, so a positive score sorts far ahead and a negative one far
// behind. A zero cost stays zero whatever the score.
TEST(StoreCostItems, PurchaseOrderKeyPutsMendingFirstAndBreakingLast)
{
    struct Case {
        double cost;
        int score;
        double key;
    } cases[] = {{10.0, 0, 10.0}, {10.0, 1, -9980.0}, {10.0, -1, 10000.0}, {0.0, 3, 0.0}};
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(store_cost_item_calc_key(c.cost, c.score), c.key) << c.score;
}

// The expected keys fit cost change − corrected + 2000 × created. A change of 2 with one
// correction gives 1 and −2 gives −3, while one created violation lifts 2 to 2002 and −2 to 1998.
TEST(StoreCostItems, RepairKeyWeighsCreatedAndCorrectedMarks)
{
    UnitModel m;
    struct Case {
        double change;
        int created, corrected;
        double key;
    } cases[] = {{2.0, 0, 1, 1.0}, {-2.0, 0, 1, -3.0}, {2.0, 1, 0, 2002.0}, {-2.0, 1, 0, 1998.0}};
    for (const Case &c : cases) {
        store_cost_item *item = store_cost_item_new(m.r, nullptr, nullptr, 0.0);
        item->cost_change = c.change;
        item->violations_created = c.created;
        item->violations_corrected = c.corrected;
        store_cost_item_set_repair_step_key(item);
        EXPECT_DOUBLE_EQ(item->key, c.key) << c.change << " " << c.created << " " << c.corrected;
        store_cost_item_delete(item);
    }
    // Deleting a null item must be harmless.
    store_cost_item_delete(nullptr);
}

TEST(StoreCostItems, ConstraintScoreWeighsPackTypeSkuAndOrder)
{
    UnitModel m;
    store_cost_item *item = store_cost_item_new(m.r, nullptr, nullptr, 5.0);
    EXPECT_EQ(item->constraint_score, 0);
    EXPECT_DOUBLE_EQ(item->key, 0.0);
    // pack type created 3, order corrected 3, SKU corrected 1
    store_cost_item_set_constraint_score(item, 3, 0, 0, 0, 3, 1);
    // Pack-type creations count −3 each, order corrections +1 each and SKU corrections +2 each: 3
    // × −3 + 3 × 1 + 1 × 2 = −4.
    EXPECT_EQ(item->constraint_score, -9 + 3 + 2);
    store_cost_item_set_key(item);
    // With cost 5 and score −4 the key is 5 × (1 + 3996) = 19985, the same rule as the
    // purchase-order key.
    EXPECT_DOUBLE_EQ(item->key, 5.0 * (1.0 - 999.0 * -4));
    store_cost_item_delete(item);
}

TEST(StoreCostItems, SortByKeyIsStable)
{
    UnitModel m;
    double keys[] = {3.0, 1.0, 3.0, 2.0, 1.0, -5.0};
    std::vector<store_cost_item *> made;
    struct {
        ARRAY_LIST_FIELDS(items);
    } list;
    NEW_ARRAY_LIST(list.items, 2, store_cost_item *, 0, m.r->pool);
    for (double k : keys) {
        store_cost_item *item = store_cost_item_new(m.r, nullptr, nullptr, 0.0);
        item->key = k;
        made.push_back(item);
        ADD_ARRAY_LIST(list.items, item);
    }
    SORT_ARRAY_LIST(list.items, sort_elem_fn_sc_enforce);
    std::vector<store_cost_item *> order;
    for (int i = 0; i < list.items_size; ++i) order.push_back(GET_ARRAY_LIST(list.items, store_cost_item *, i));
    // Ascending keys, with equal keys in insertion order: −5, the two 1s, 2, then the two 3s.
    std::vector<store_cost_item *> expect = {made[5], made[1], made[4], made[3], made[0], made[2]};
    EXPECT_EQ(order, expect);
    DELETE_ARRAY_LIST(list.items);
}

TEST(StoreCostItems, PackSizeOrderPutsLargerInnersFirstAndLaterEqualsBefore)
{
    UnitModel m;
    style *st = m.add_style("ST");
    sku *a = m.add_sku("A", st);
    pack *small = m.add_pack("P2", 1, {{a, 2}});
    pack *big = m.add_pack("P6", 1, {{a, 6}});
    pack *small2 = m.add_pack("Q2", 1, {{a, 2}});
    struct {
        ARRAY_LIST_FIELDS(items);
    } list;
    NEW_ARRAY_LIST(list.items, 3, pack *, 0, m.r->pool);
    // Each insert lands in its sorted place by inners, so Q2, added after P2 with the same size,
    // ends up ahead of it.
    for (pack *p : {small, big, small2}) ADD_ORDERED_ARRAY(list.items, p, sort_key_fn_pack_size, key_fn_pack_size);
    ASSERT_EQ(list.items_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(list.items, pack *, 0), big);
    EXPECT_EQ(GET_ARRAY_LIST(list.items, pack *, 1), small2);
    EXPECT_EQ(GET_ARRAY_LIST(list.items, pack *, 2), small);
    EXPECT_EQ(sort_elem_fn_pack_size(big, small), -1);
    EXPECT_EQ(sort_elem_fn_pack_size(small, small2), 0);
    DELETE_ARRAY_LIST(list.items);
}
