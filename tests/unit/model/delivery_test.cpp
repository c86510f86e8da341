/*
 * Unit tests for deliveries and delivery types on a ModelBuilder request. They cover how
 * deliveries are made, added and walked in date-then-id order, how a repeated id is refused, how
 * types are ordered and looked up, how pack_rec_delivery groups shrink on removal, and how a store
 * cost is chosen. Plan adds a walk over the request's first/next accessors and a count of recorded
 * errors. prd_of makes placeholder pointers that group code stores but never reads. The dump tests
 * rely on the dump flag being off at first and on the host capturing each log line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "request.h"
#include "store_delivery.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

// Plan takes its request r and captured log host from ModelBuilder, and each test builds its own
// Plan.
struct Plan : zdl::test::ModelBuilder {

    /* The ids in the order of date and id, walked as the run driver walks them. */
    std::vector<int> walk()
    {
        std::vector<int> ids;
        for (delivery *d = request_get_first_delivery(r); d; d = request_get_next_delivery(r, d)) {
            ids.push_back(d->id);
            // Stops after 21 ids, so a successor chain that loops shows up as an over-long list in
            // the comparison rather than a test that never ends.
            if (ids.size() > 20) break; /* a cycle would be a fault; do not hang on it */
        }
        return ids;
    }

    // Counts the errors in the request's error handler whose sk equals number, so a test can check
    // that a fault was recorded exactly once.
    int kept(int number) const
    {
        int n = 0;
        error_handler *h = r->error_handler;
        for (int i = 0; i < h->errors_size; ++i)
            if (GET_ARRAY_LIST(h->errors, error *, i)->sk == number) ++n;
        return n;
    }
};

// Each n gives a distinct, non-null address, and it is only handed to code that stores or counts
// the pointer.
pack_rec_delivery *prd_of(int n)
{
    /* Groups only hold the address; no record behind it is read. */
    return reinterpret_cast<pack_rec_delivery *>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

// Returns -1 when the type has no group under that key, so a group that was emptied and dropped
// differs from one still present with zero items.
int group_size(delivery_type *t, int group)
{
    array_list *l = static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, group));
    return l ? l->items_size : -1;
}

}  // namespace

TEST(Delivery, NewDeliveryHoldsItsFieldsAndNoUnits)
{
    Plan p;
    delivery *d = delivery_new(p.r, 7, 22000, 1);
    EXPECT_EQ(d->request, p.r);
    EXPECT_EQ(d->id, 7);
    EXPECT_EQ(d->date, 22000);
    EXPECT_EQ(d->eligibility_check_flg, 1);
    EXPECT_EQ(d->optimization_units_size, 0);
    // A new delivery reserves room for 30 optimization units before any is added.
    EXPECT_EQ(d->optimization_units_capacity, 30);
    /* Made on its own, a delivery is not entered in the request. */
    EXPECT_EQ(p.r->deliveries_size, 0);
}

TEST(Delivery, OrderIsByDateThenIdComputedOnEachCall)
{
    struct Row {
        int id, date;
    };
    struct Case {
        const char *name;
        std::vector<Row> rows;
        std::vector<int> order;
        int first, last;
    } cases[] = {
        {"one", {{5, 100}}, {5}, 5, 5},
        {"by date", {{1, 300}, {2, 100}, {3, 200}}, {2, 3, 1}, 2, 1},
        {"equal dates by id", {{9, 100}, {4, 100}, {6, 50}}, {6, 4, 9}, 6, 9},
        {"all on one date", {{3, 10}, {1, 10}, {2, 10}}, {1, 2, 3}, 1, 3},
    };
    for (const Case &c : cases) {
        Plan p;
        for (const Row &row : c.rows) ASSERT_NE(request_add_delivery(p.r, row.id, row.date, 0), nullptr);
        // In "equal dates by id", 6 comes first on the earlier date 50, then 4 before 9, since
        // both share date 100 and the smaller id leads.
        EXPECT_EQ(p.walk(), c.order) << c.name;
        EXPECT_EQ(request_get_first_delivery(p.r)->id, c.first) << c.name;
        EXPECT_EQ(request_get_last_delivery(p.r)->id, c.last) << c.name;
        /* Nothing is sorted: the list keeps the row order. */
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(GET_ARRAY_LIST(p.r->deliveries, delivery *, i)->id, c.rows[i].id) << c.name;
    }
}

TEST(Delivery, WithOneDeliveryThereIsNoNextEvenForAnotherDelivery)
{
    Plan p;
    delivery *only = request_add_delivery(p.r, 1, 100, 0);
    // A lone delivery has no successor.
    EXPECT_EQ(request_get_next_delivery(p.r, only), nullptr);
    /* With a second, later delivery known only outside the request, the
     * one delivery still has no successor. */
    delivery *outside = delivery_new(p.r, 0, 50, 0);
    // outside has date 50, earlier than only's 100, yet with a single delivery in the request no
    // successor is returned at all.
    EXPECT_EQ(request_get_next_delivery(p.r, outside), nullptr);
    /* With two, a delivery before both has the first as its successor. */
    request_add_delivery(p.r, 2, 200, 0);
    EXPECT_EQ(request_get_next_delivery(p.r, outside), only);
}

TEST(Delivery, FirstAndLastOfNoDeliveriesAreNone)
{
    Plan p;
    EXPECT_EQ(request_get_first_delivery(p.r), nullptr);
    EXPECT_EQ(request_get_last_delivery(p.r), nullptr);
    // With no deliveries, even date 0 finds nothing.
    EXPECT_EQ(request_get_next_delivery_by_date(p.r, 0), nullptr);
}

TEST(Delivery, NextByDateIsTheFirstOnOrAfterTheDate)
{
    Plan p;
    request_add_delivery(p.r, 3, 300, 0);
    request_add_delivery(p.r, 1, 100, 0);
    request_add_delivery(p.r, 7, 200, 0);
    request_add_delivery(p.r, 2, 200, 0);
    struct Case {
        int date;
        int id; /* -1: none */
    } cases[] = {
        {0, 1}, {100, 1}, {101, 2}, {200, 2}, {201, 3}, {300, 3}, {301, -1},
    };
    // Date 200 matches both 7 and 2, and the smaller id 2 wins. Date 201 skips both and gives 3,
    // and 301, past the last date, gives none.
    for (const Case &c : cases) {
        delivery *d = request_get_next_delivery_by_date(p.r, c.date);
        EXPECT_EQ(d ? d->id : -1, c.id) << "date " << c.date;
    }
}

TEST(Delivery, NextByDateOfASingleDeliveryIsItOrNone)
{
    Plan p;
    request_add_delivery(p.r, 4, 100, 0);
    EXPECT_EQ(request_get_next_delivery_by_date(p.r, 99)->id, 4);
    EXPECT_EQ(request_get_next_delivery_by_date(p.r, 100)->id, 4);
    // Unlike request_get_next_delivery, a single delivery is still found by date when it falls on
    // or after the given date.
    EXPECT_EQ(request_get_next_delivery_by_date(p.r, 101), nullptr);
}

TEST(Delivery, ARepeatedIdIsFatalOnceAndTheFirstDeliveryStays)
{
    Plan p;
    delivery *first = request_add_delivery(p.r, 7, 100, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(terminate_flg, 0);

    // The repeated id is refused whatever its date or flag, and the call returns null.
    EXPECT_EQ(request_add_delivery(p.r, 7, 200, 0), nullptr);
    // Exactly one error with sk 400 and one log line are recorded, and the run is marked to
    // terminate with a fatal return code.
    EXPECT_EQ(p.kept(400), 1);
    EXPECT_EQ(p.host.count_logged("Delivery 7 appears more than once"), 1);
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_EQ(rc, RC_FATAL);

    // The first delivery keeps its date and flag, and nothing from the refused call is stored.
    EXPECT_EQ(p.r->deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(p.r->deliveries, delivery *, 0), first);
    EXPECT_EQ(request_get_delivery(p.r, 7), first);
    EXPECT_EQ(first->date, 100);
    EXPECT_EQ(first->eligibility_check_flg, 1);
    // An id that was never added is not found.
    EXPECT_EQ(request_get_delivery(p.r, 8), nullptr);
}

TEST(Delivery, DumpWritesOnlyWhenDumpIsOn)
{
    Plan p;
    delivery *d = request_add_delivery(p.r, 7, 22000, 1);
    // dump is still off here, so nothing is logged.
    delivery_dump(d);
    EXPECT_TRUE(p.host.log().empty());
    dump = 1;
    delivery_dump(d);
    // Date, id and flag follow the header line in that order, indented under it, and the unit list
    // is shown as its count in parentheses.
    const std::vector<std::string> expected = {
        "DELIVERY: ",
        "    DELIVERY: date: 22000",
        "    DELIVERY: id: 7",
        "    DELIVERY: eligibility_check_flg: 1",
        "    DELIVERY: optimization_units: (0)",
    };
    EXPECT_EQ(p.host.log(), expected);
}

TEST(DeliveryType, TypesAreKeptAscendingByIdAndFoundByIdOrDelivery)
{
    Plan p;
    // The repeated id 2 checks where ties are placed and that both copies are kept.
    int ids[] = {5, 2, 9, 2};
    delivery_type *types[4];
    for (int i = 0; i < 4; ++i) {
        types[i] = delivery_type_new(p.r, ids[i]);
        request_add_delivery_type(p.r, types[i]);
    }
    // Both types with id 2 are kept. Traced through the inserts: 5 gives [5], 2 goes in front, 9
    // goes at the end, and the second 2 stops at the first 2, so the order is types 3, 1, 0, 2.
    ASSERT_EQ(p.r->delivery_types_size, 4);
    /* A new type goes before the first one whose id is not smaller. */
    EXPECT_EQ(GET_ARRAY_LIST(p.r->delivery_types, delivery_type *, 0), types[3]);
    EXPECT_EQ(GET_ARRAY_LIST(p.r->delivery_types, delivery_type *, 1), types[1]);
    EXPECT_EQ(GET_ARRAY_LIST(p.r->delivery_types, delivery_type *, 2), types[0]);
    EXPECT_EQ(GET_ARRAY_LIST(p.r->delivery_types, delivery_type *, 3), types[2]);
    // Lookup by id 2 returns the earlier entry in the list, types[3], and the absent id 3 gives
    // null.
    EXPECT_EQ(request_get_delivery_type_by_id(p.r, 2), types[3]);
    EXPECT_EQ(request_get_delivery_type_by_id(p.r, 9), types[2]);
    EXPECT_EQ(request_get_delivery_type_by_id(p.r, 3), nullptr);
}

TEST(DeliveryType, ADeliveryInTwoTypesBelongsToTheSecond)
{
    Plan p;
    delivery *d = request_add_delivery(p.r, 1, 100, 0);
    delivery *e = request_add_delivery(p.r, 2, 200, 0);
    // Neither type is passed to request_add_delivery_type, yet
    // request_get_delivery_type_by_delivery finds both below.
    delivery_type *a = delivery_type_new(p.r, 1);
    delivery_type *b = delivery_type_new(p.r, 2);
    // A new type starts with room for two deliveries.
    EXPECT_EQ(a->deliveries_capacity, 2);
    // Before any type lists it, d belongs to no type.
    EXPECT_EQ(request_get_delivery_type_by_delivery(p.r, d), nullptr);
    delivery_type_add_delivery(a, d);
    delivery_type_add_delivery(a, e);
    delivery_type_add_delivery(b, d);
    EXPECT_EQ(a->deliveries_size, 2);
    EXPECT_EQ(b->deliveries_size, 1);
    // d is listed in both a and b, and the lookup answers with b, the later addition. e, listed
    // only in a, maps to a.
    EXPECT_EQ(request_get_delivery_type_by_delivery(p.r, d), b);
    EXPECT_EQ(request_get_delivery_type_by_delivery(p.r, e), a);
}

TEST(DeliveryType, GroupsKeepRepeatsAndLoseAnEmptyGroup)
{
    Plan p;
    delivery_type *t = delivery_type_new(p.r, 1);
    pack_rec_delivery *x = prd_of(1), *y = prd_of(2);
    // x goes twice into group 10, so a group can hold the same pointer more than once.
    delivery_type_add_prd_to_group(t, x, 10);
    delivery_type_add_prd_to_group(t, x, 10);
    delivery_type_add_prd_to_group(t, y, 10);
    delivery_type_add_prd_to_group(t, x, 20);
    delivery_type_add_prd_to_group(t, y, 30);
    EXPECT_EQ(group_size(t, 10), 3);
    // The three distinct keys 10, 20 and 30 give three groups.
    EXPECT_EQ(t->prd_groups_size, 3);

    delivery_type_remove_prd(t, x);
    /* One of the two occurrences leaves group 10 (the last); group 20 is
     * then empty and goes. */
    array_list *g10 = static_cast<array_list *>(GET_HASH_MAP(t->prd_groups, 10));
    ASSERT_NE(g10, nullptr);
    ASSERT_EQ(g10->items_size, 2);
    // Group 10 held x, x, y, and losing the second x leaves x then y in their original order.
    EXPECT_EQ(GET_ARRAY_LIST(g10->items, pack_rec_delivery *, 0), x);
    EXPECT_EQ(GET_ARRAY_LIST(g10->items, pack_rec_delivery *, 1), y);
    EXPECT_EQ(group_size(t, 20), -1);
    EXPECT_EQ(group_size(t, 30), 1);
    EXPECT_EQ(t->prd_groups_size, 2);

    delivery_type_remove_prd(t, y);
    // Removing y empties group 30, which is dropped, and leaves only x in group 10.
    EXPECT_EQ(group_size(t, 10), 1);
    EXPECT_EQ(group_size(t, 30), -1);
    delivery_type_remove_prd(t, x);
    // The last x leaves group 10 empty too, so no groups remain.
    EXPECT_EQ(t->prd_groups_size, 0);
    /* The type's own list of settings is not touched by removal. */
    delivery_type_add_pack_rec_delivery(t, x);
    delivery_type_remove_prd(t, x);
    EXPECT_EQ(t->pack_rec_deliveries_size, 1);
}

TEST(DeliveryType, StoreCostComesFromTheSettingOfTheStoreDeliverysOwnDelivery)
{
    Plan p;
    // With store_level 3, the level-3 geo S1 added below becomes a store, so request_get_store
    // finds it.
    p.r->options->store_level = 3;
    geo *g = request_add_geo(p.r, "S1", 1, 3, 0);
    store *s = request_get_store(p.r, g);
    ASSERT_NE(s, nullptr);
    delivery *d1 = request_add_delivery(p.r, 1, 100, 0);
    delivery *d2 = request_add_delivery(p.r, 2, 200, 0);
    pack_rec *root = request_add_pack_rec(p.r);
    pack_rec_delivery *prd1 = pack_rec_delivery_new(root, d1);
    pack_rec_delivery *prd2 = pack_rec_delivery_new(root, d2);
    // Only prd2, for d2, gets a cost, for store s at 4.
    pack_rec_store_cost *c2 = pack_rec_delivery_add_cost(prd2, s, 4);
    ASSERT_NE(c2, nullptr);

    delivery_type *t = delivery_type_new(p.r, 1);
    delivery_type_add_pack_rec_delivery(t, prd1);
    delivery_type_add_pack_rec_delivery(t, prd2);

    // These store deliveries are built by hand from the pool and are not entered in the request;
    // only their store and delivery are set.
    store_delivery *sd1 = BASE_NEW(p.r->pool, store_delivery);
    sd1->store = s;
    sd1->delivery = d1;
    store_delivery *sd2 = BASE_NEW(p.r->pool, store_delivery);
    sd2->store = s;
    sd2->delivery = d2;

    /* The type's other delivery has a cost for 4 units; this one has none. */
    EXPECT_EQ(delivery_type_get_pack_rec_store_cost(t, sd1, 4), nullptr);
    // sd1 gets null even though the type's other setting has a matching cost, because the setting
    // is picked by sd1's own delivery d1. sd2 at 6 gets null because c2 was added only for 4.
    EXPECT_EQ(delivery_type_get_pack_rec_store_cost(t, sd2, 4), c2);
    EXPECT_EQ(delivery_type_get_pack_rec_store_cost(t, sd2, 6), nullptr);
}

TEST(DeliveryType, DumpWritesOnlyWhenDumpIsOn)
{
    Plan p;
    delivery_type *t = delivery_type_new(p.r, 12);
    // The expected dump shows only the count of settings, so the placeholder's record is never
    // read.
    delivery_type_add_pack_rec_delivery(t, prd_of(1));
    delivery_type_dump(t);
    EXPECT_TRUE(p.host.log().empty());
    dump = 1;
    delivery_type_dump(t);
    const std::vector<std::string> expected = {
        "DELIVERY_TYPE: ",
        "    DELIVERY_TYPE: id: 12",
        "    DELIVERY_TYPE: pack_rec_deliveries: (1)",
    };
    EXPECT_EQ(p.host.log(), expected);
}
