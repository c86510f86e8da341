#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery_type.h"
#include "store_delivery_walk.h"
#include "store_test_model.h"

using zdl::test::StoreModel;

namespace {

// Three stores and two deliveries; S2 has no store delivery of D7 and S3
// none of D8, so every walk must pass over a missing pair.
struct WalkModel : StoreModel {
    delivery *d8 = nullptr;
    store *stores[3] = {};

    WalkModel()
    {
        ADD_ARRAY_LIST(r->deliveries, d);
        d8 = delivery_new(r, 8, 20010, 0);
        ADD_ARRAY_LIST(r->deliveries, d8);
        const char *ids[3] = {"S1", "S2", "S3"};
        for (int i = 0; i < 3; ++i) {
            stores[i] = i == 0 ? s : store_new(r);
            if (i > 0) store_set_geo(stores[i], geo_new(r, ids[i], 502 + i, 3, 0));
            ADD_ARRAY_LIST(r->stores, stores[i]);
        }
        store_add_delivery(stores[0], d8);
        store_add_delivery(stores[0], d);
        store_add_delivery(stores[1], d8);
        store_add_delivery(stores[2], d);
    }

    // "delivery/store" per step; checks that each step's store delivery is
    // the store's own record of the delivery.
    std::vector<std::string> steps(store_delivery_walk w)
    {
        std::vector<std::string> out;
        while (store_delivery_walk_next(&w)) {
            EXPECT_EQ(w.store_delivery, store_get_delivery(w.store, w.delivery));
            out.push_back(std::to_string(w.delivery->id) + "/" + store_get_geo_id(w.store));
        }
        EXPECT_EQ(store_delivery_walk_next(&w), 0) << "a finished walk stays finished";
        return out;
    }
};

}  // namespace

TEST(StoreDeliveryWalk, DeliveriesOutsideStoresInsideInListOrder)
{
    WalkModel m;
    delivery_type *t = delivery_type_new(m.r, 1);
    delivery_type_add_delivery(t, m.d8);
    delivery_type_add_delivery(t, m.d);

    using V = std::vector<std::string>;
    EXPECT_EQ(m.steps(store_delivery_walk_all(m.r)), (V{"7/S1", "7/S3", "8/S1", "8/S2"}));
    // A type walks its own order of deliveries, not the request's.
    EXPECT_EQ(m.steps(store_delivery_walk_type(m.r, t)), (V{"8/S1", "8/S2", "7/S1", "7/S3"}));
    EXPECT_EQ(m.steps(store_delivery_walk_one(m.r, m.d8)), (V{"8/S1", "8/S2"}));
}

TEST(StoreDeliveryWalk, NothingToWalk)
{
    StoreModel m;  // its store is in no list and it lists no delivery
    store_delivery_walk all = store_delivery_walk_all(m.r);
    EXPECT_EQ(store_delivery_walk_next(&all), 0);
    store_delivery_walk one = store_delivery_walk_one(m.r, m.d);
    EXPECT_EQ(store_delivery_walk_next(&one), 0);
}
