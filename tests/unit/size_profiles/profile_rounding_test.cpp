// Rounding of profile-applied SKU needs: the simple round types, the
// Huntington-Hill apportionment and the balancing of type 8 over styles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "limits_model.h"
#include "profile_rounding.h"

using zdl::test::LimitsModel;

namespace {

// Apportions `seats` over items with the given values (mode 1, sizes 1, 2, ...).
std::vector<double> apportion(LimitsModel &m, int seats, const std::vector<double> &values, double total)
{
    apportion_items items;
    apportion_items_new(&items, m.r->pool);
    std::vector<double_object *> cells;
    for (size_t i = 0; i < values.size(); ++i) {
        size_object *key = size_object_new(m.r->pool, i + 1);
        ADD_ARRAY_LIST(items.keys, key);
        cells.push_back(double_object_new(m.r->pool, values[i]));
        ADD_HASH_MAP(items.cells, key->value, cells.back());
    }
    huntington_hill_method(m.r, seats, &items, APPORTION_BY_SIZE, total);
    std::vector<double> out;
    for (double_object *c : cells) out.push_back(c->value);
    return out;
}

TEST(HuntingtonHill, Apportionments)
{
    struct Case {
        const char *name;
        int seats;
        std::vector<double> values;
        double total;
        std::vector<double> expected;
    };
    const double sixth = 1.0;  // six equal values over 5 seats: quotas 0.8333
    const Case cases[] = {
        {"initial seats stand", 10, {2.2, 3.3, 4.5}, 10.0, {2, 3, 5}},
        {"extra seat to the first of a tie", 10, {1.4, 1.4, 1.4, 5.8}, 10.0, {2, 1, 1, 6}},
        {"single seats: the first listed gives its seat up", 5, {sixth, sixth, sixth, sixth, sixth, sixth}, 6.0,
         {0, 1, 1, 1, 1, 1}},
        {"a quota of 0.3 starts with one seat", 1, {0.3}, 1.0, {1}},
        {"smallest quota gives a single seat up", 1, {0.7, 0.3}, 1.0, {1, 0}},
        {"no seats: every cell 0", 0, {2.0, 3.0}, 5.0, {0, 0}},
        {"seats but nothing positive: values stay", 5, {0.0, -1.0}, 0.0, {0.0, -1.0}},
        {"a total that is not positive divides nothing", 0, {3.6, -5.0}, -1.4, {0, 0}},
        {"a zero total with seats leaves the values", 3, {2.0, -2.0}, 0.0, {2.0, -2.0}},
        {"seats taken back from the smallest priority", 6, {3.6, 2.6}, 6.2, {3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitsModel m;
        std::vector<double> got = apportion(m, c.seats, c.values, c.total);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(HuntingtonHill, SeatsOfARoundedNeed)
{
    EXPECT_EQ(profile_round_seats(10.4), 10);
    EXPECT_EQ(profile_round_seats(0.4), 0);
    EXPECT_EQ(profile_round_seats(0.5), 1);
    EXPECT_EQ(profile_round_seats(-3.0), 0);
    EXPECT_EQ(profile_round_seats(std::nan("")), 0);
    EXPECT_EQ(profile_round_seats(1e300), 2147483647);
}

// One store and one style with SKUs of sizes 1, 2, ... and these needs.
struct RoundModel : LimitsModel {
    style *st = nullptr;
    store *s = nullptr;
    std::vector<store_sku_delivery *> x;

    RoundModel(int type, int enforce_geo, const std::vector<double> &needs, double net_need = 0.0)
    {
        st = add_style("ST");
        s = add_store("S1");
        style_set_options(st, 0, 0, 0, 0, enforce_geo, type);
        for (size_t i = 0; i < needs.size(); ++i)
            x.push_back(sskud(s, add_sku(("ST-" + std::to_string(i + 1)).c_str(), st, static_cast<int64_t>(i + 1)),
                              needs[i]));
        store_style_delivery_set_net_need(ssd_of(s, st), net_need);
    }
    std::vector<double> needs() const
    {
        std::vector<double> out;
        for (store_sku_delivery *e : x) out.push_back(e->need);
        return out;
    }
};

TEST(ProfileApplyRound, SimpleTypes)
{
    struct Case {
        int type, enforce_geo;
        std::vector<double> needs, expected;
    };
    const Case cases[] = {
        {1, 0, {2.5, 2.0, 0.1}, {3, 2, 1}},
        {2, 0, {2.5, 2.9}, {2, 2}},
        {3, 0, {0.4, 0.0, 2.7}, {1, 1, 2}},
        {3, 1, {0.4, 0.0, 2.7}, {1, 0, 2}},
        {4, 0, {2.5, 2.4, 0.0}, {3, 2, 0}},
        {5, 0, {0.4, 0.0, 2.5}, {1, 1, 3}},
        {5, 2, {0.4, 0.0, 2.5}, {1, 0, 3}},
        {6, 0, {2.3, 0.2, 0.0}, {2.3, 1, 1}},
        {6, 1, {2.3, 0.2, 0.0}, {2.3, 1, 0}},
        // negative needs are left alone by the simple types
        {1, 0, {-1.5, 1.2}, {-1.5, 2}},
        {0, 0, {2.5, 0.2}, {2.5, 0.2}},
        {8, 0, {2.5, 0.2}, {2.5, 0.2}},  // balanced later, store by store
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " geo " << c.enforce_geo);
        RoundModel m(c.type, c.enforce_geo, c.needs);
        ASSERT_FALSE(m.run([&] { profile_apply_round(m.r, m.st, m.d); }));
        EXPECT_EQ(m.needs(), c.expected);
    }
}

TEST(ProfileApplyRound, UnrequestedSkusKeepTheirNeedExceptUnderApportionment)
{
    for (int type : {4, 7}) {
        RoundModel m(type, 0, {2.6, 1.4}, 4.0);
        store_sku_deliv_set_requested(m.x[1], 0);
        ASSERT_FALSE(m.run([&] { profile_apply_round(m.r, m.st, m.d); }));
        EXPECT_EQ(m.needs(), (type == 4 ? std::vector<double>{3, 1.4} : std::vector<double>{3, 1})) << type;
    }
}

TEST(ProfileApplyRound, ApportionsTheRoundedNetNeed)
{
    struct Case {
        double net_need;
        std::vector<double> needs, expected;
    };
    const Case cases[] = {
        {10.4, {2.2, 3.3, 4.5}, {2, 3, 5}},
        {10.4, {1.4, 1.4, 1.4, 5.8}, {2, 1, 1, 6}},
        // a net need below 0.5 gives no seats: every need becomes 0
        {0.4, {0.3, -0.2, 0.1}, {0, 0, 0}},
        // nothing positive to apportion: the needs stay unrounded
        {3.0, {0.0, -0.5}, {0.0, -0.5}},
        // a negative need takes its apportioned count, 0
        {5.0, {-1.0, 2.5, 2.5}, {0, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "net " << c.net_need << " first " << c.needs[0]);
        RoundModel m(7, 0, c.needs, c.net_need);
        ASSERT_FALSE(m.run([&] { profile_apply_round(m.r, m.st, m.d); }));
        EXPECT_EQ(m.needs(), c.expected);
    }
}

// Two styles of type 8 at one store: sizes 1 and 2 total 3.6 and 2.6, which
// round to 3 and 3; size 1 splits 2.0 : 1.6 into 2 and 1, size 2 splits a
// tie of 1.3 : 1.3 (quotas 1.5, two seats each) by taking back the first.
TEST(ProfileApplyBalance, RoundsSizesThenSplitsThemOverStyles)
{
    LimitsModel m;
    store *s = m.add_store("S1");
    style *a = m.add_style("A");
    style *b = m.add_style("B");
    style *other = m.add_style("C");  // round type 4: not balanced
    style_set_options(a, 0, 0, 0, 0, 0, 8);
    style_set_options(b, 0, 0, 0, 0, 0, 8);
    style_set_options(other, 0, 0, 0, 0, 0, 4);
    store_sku_delivery *a1 = m.sskud(s, m.add_sku("A-1", a, 1), 2.0);
    store_sku_delivery *a2 = m.sskud(s, m.add_sku("A-2", a, 2), 1.3);
    store_sku_delivery *b1 = m.sskud(s, m.add_sku("B-1", b, 1), 1.6);
    store_sku_delivery *b2 = m.sskud(s, m.add_sku("B-2", b, 2), 1.3);
    store_sku_delivery *c1 = m.sskud(s, m.add_sku("C-1", other, 1), 7.7);

    ASSERT_FALSE(m.run([&] { profile_apply_balance_to_profile(m.r, m.d); }));
    EXPECT_EQ(a1->need, 2.0);
    EXPECT_EQ(b1->need, 1.0);
    EXPECT_EQ(a2->need, 1.0);
    EXPECT_EQ(b2->need, 2.0);
    EXPECT_EQ(c1->need, 7.7);
}

// A store whose balanced needs total 0 or less gets no units, and never a
// quota divided by that total.
TEST(ProfileApplyBalance, NonPositiveTotalGivesZeros)
{
    LimitsModel m;
    store *s = m.add_store("S1");
    style *a = m.add_style("A");
    style_set_options(a, 0, 0, 0, 0, 0, 8);
    store_sku_delivery *a1 = m.sskud(s, m.add_sku("A-1", a, 1), -1.0);
    store_sku_delivery *a2 = m.sskud(s, m.add_sku("A-2", a, 2), 0.5);
    ASSERT_FALSE(m.run([&] { profile_apply_balance_to_profile(m.r, m.d); }));
    EXPECT_EQ(a1->need, -1.0);  // a negative need is not balanced
    EXPECT_EQ(a2->need, 0.0);
    EXPECT_TRUE(std::isfinite(a2->need));
}

}  // namespace
