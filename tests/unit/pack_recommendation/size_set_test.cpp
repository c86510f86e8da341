// Size sets and style sets of a pack recommendation run.
#include <gtest/gtest.h>

#include <vector>

#include "rec_stores_fixture.h"
#include "size_set.h"
#include "style_set.h"

using zdl::test::RecStoresModel;

namespace {

std::vector<sku *> skus_of(size_set *s)
{
    return {static_cast<sku **>(s->skus), static_cast<sku **>(s->skus) + s->skus_size};
}

std::vector<store_delivery *> stores_of(size_set *s)
{
    return {static_cast<store_delivery **>(s->store_deliveries),
            static_cast<store_delivery **>(s->store_deliveries) + s->store_deliveries_size};
}

std::vector<style *> styles_of(style_set *s)
{
    std::vector<style *> out;
    for (int i = 0; i < s->style_volumes_size; ++i) out.push_back(GET_ARRAY_LIST(s->style_volumes, style_volume *, i)->style);
    return out;
}

}  // namespace

// Stores a and b ask for S, M, L; c for S and M (its L has no need, its XL
// is not a common size, and it did not ask for its XXL); d's sizes all have
// no need; e's style is not requested there. Two size sets result.
TEST(SizeSets, OneSetPerDistinctCombinationOfNeededCommonSizes)
{
    RecStoresModel m;
    sku *S = m.sized("ST1-S", 1), *M = m.sized("ST1-M", 2), *L = m.sized("ST1-L", 3);
    sku *XL = m.sized("ST1-XL", 4), *XXL = m.sized("ST1-XXL", 5);
    for (int64_t c : {1, 2, 3, 5}) pack_rec_delivery_add_common_size(m.prd, c);
    store_delivery *a = m.store_at(), *b = m.store_at(), *c = m.store_at(), *d = m.store_at(), *e = m.store_at();
    for (store_delivery *x : {a, b}) {
        m.at(x, S, 2);
        m.at(x, M, 3);
        m.at(x, L, 1);
    }
    m.at(c, S, 1);
    m.at(c, M, 1);
    m.at(c, L, 0);
    m.at(c, XL, 4);
    m.at(c, XXL, 2)->requested = 0;
    m.at(d, S, 0);
    m.at(d, M, -2);
    m.at(e, S, 5);
    m.style_of(e, m.st)->requested = 0;

    m.start();
    trace = 1;
    pack_rec_heuristic_determine_size_sets(m.h);
    trace = 0;

    ASSERT_EQ(m.h->size_sets_size, 2);
    size_set *first = GET_ARRAY_LIST(m.h->size_sets, size_set *, 0);
    size_set *second = GET_ARRAY_LIST(m.h->size_sets, size_set *, 1);
    EXPECT_EQ(skus_of(first), (std::vector<sku *>{S, M, L}));
    EXPECT_EQ(stores_of(first), (std::vector<store_delivery *>{a, b}));
    EXPECT_EQ(first->deliveries_size, 1);
    ASSERT_EQ(first->sizes_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(first->sizes, int64_t, 2), 3);
    EXPECT_EQ(skus_of(second), (std::vector<sku *>{S, M}));
    EXPECT_EQ(stores_of(second), (std::vector<store_delivery *>{c}));
    EXPECT_EQ(size_set_has_sku(second, L), -1);
    EXPECT_EQ(size_set_has_sku(second, M), 1);

    EXPECT_EQ(m.host.count_logged(" Keep Size Set "), 2);
    EXPECT_TRUE(m.host.logged(" Keep Size Set 2 for Style ST1: "));
    EXPECT_TRUE(m.host.logged("  SKU ST1-L: Size 3"));
}

TEST(StyleSets, VolumesKeepLargestFirstAndNewestAmongEquals)
{
    RecStoresModel m;
    style *st2 = m.add_style("ST2"), *st3 = m.add_style("ST3");
    m.start();
    style_volume *v = style_volume_new(m.h, m.st, -3.0);
    EXPECT_EQ(v->volume, 0.0);

    store_delivery *a = m.store_at();
    style_set *set = style_set_new(m.h, m.d, nullptr);
    struct {
        style *of;
        double need;
    } adds[] = {{m.st, 5.0}, {st3, 9.0}, {st2, 5.0}};
    for (auto x : adds) {
        store_style_delivery *y = m.style_of(a, x.of);
        y->need = x.need;
        style_set_add_style(set, m.h, y);
    }
    EXPECT_EQ(styles_of(set), (std::vector<style *>{st3, st2, m.st}));
    EXPECT_EQ(style_set_has_style(set, st2), 1);
}

// A set matches a store-style delivery when its sizes are exactly that
// delivery's needed, requested common sizes; a set without sizes matches
// only a delivery that has none.
TEST(StyleSets, SetsWithIdenticalSizes)
{
    RecStoresModel m;
    sku *S = m.sized("ST1-S", 1), *M = m.sized("ST1-M", 2), *L = m.sized("ST1-L", 3);
    for (int64_t c : {1, 2}) pack_rec_delivery_add_common_size(m.prd, c);
    store_delivery *a = m.store_at(), *b = m.store_at(), *c = m.store_at(), *d = m.store_at();
    m.at(a, S, 1);
    m.at(a, M, 2);
    m.at(a, L, 4);  // not a common size
    m.at(b, M, 3);
    m.at(b, S, 1);
    m.at(c, S, 2);
    m.at(c, M, 0);
    m.at(d, S, 0);
    m.start();

    style_set *sized = style_set_new(m.h, m.d, m.style_of(a, m.st));
    style_set *bare = style_set_new(m.h, m.d, nullptr);
    EXPECT_EQ(sized->sizes_size, 2);
    EXPECT_EQ(bare->sizes_size, 0);

    struct {
        store_delivery *at;
        std::vector<style_set *> sets;
        style_set *want;
    } cases[] = {
        {b, {bare, sized}, sized},    // same sizes in another order
        {c, {bare, sized}, nullptr},  // only S is needed
        {d, {sized, bare}, bare},     // no qualifying size at all
        {d, {sized}, nullptr},
    };
    for (auto &x : cases)
        EXPECT_EQ(style_set_get_set_with_identical_sizes(x.sets.data(), static_cast<int>(x.sets.size()),
                                                         m.style_of(x.at, m.st), m.prd),
                  x.want);
}

// Sets with the same styles are identical whatever their order; absorbing
// one adds its volumes to the shared styles and its store deliveries.
TEST(StyleSets, IdenticalSetsAbsorb)
{
    RecStoresModel m;
    style *st2 = m.add_style("ST2");
    store_delivery *a = m.store_at(), *b = m.store_at();
    m.start();
    auto make = [&](store_delivery *x, double n1, double n2) {
        style_set *s = style_set_new(m.h, m.d, nullptr);
        style_set_add_store_delivery(s, x);
        m.style_of(x, m.st)->need = n1;
        m.style_of(x, st2)->need = n2;
        style_set_add_style(s, m.h, m.style_of(x, m.st));
        style_set_add_style(s, m.h, m.style_of(x, st2));
        return s;
    };
    style_set *one = make(a, 10.0, 4.0);
    style_set *two = make(b, 1.0, 20.0);
    style_set *only = style_set_new(m.h, m.d, nullptr);
    style_set_add_style(only, m.h, m.style_of(a, m.st));
    style_set *empty = style_set_new(m.h, m.d, nullptr);

    style_set *sets[] = {empty, only, one};
    EXPECT_EQ(style_set_get_identical_set(two, sets, 3), one);
    EXPECT_EQ(style_set_get_identical_set(empty, sets, 3), nullptr);

    style_set_absorb(one, two);
    EXPECT_EQ(one->store_deliveries_size, 2);
    // Volumes add up in place; the order is not redone.
    EXPECT_EQ(styles_of(one), (std::vector<style *>{m.st, st2}));
    EXPECT_DOUBLE_EQ(GET_ARRAY_LIST(one->style_volumes, style_volume *, 0)->volume, 11.0);
    EXPECT_DOUBLE_EQ(GET_ARRAY_LIST(one->style_volumes, style_volume *, 1)->volume, 24.0);
    style_set_delete(two, m.h);
}

// A set's sizes are the qualifying sizes it was made with: a size the store
// did not need or that is not a common size is not among them.
TEST(StyleSets, HasSizeOnlyForItsQualifyingSizes)
{
    RecStoresModel m;
    sku *S = m.sized("ST1-S", 1), *M = m.sized("ST1-M", 2), *L = m.sized("ST1-L", 3);
    for (int64_t c : {1, 2}) pack_rec_delivery_add_common_size(m.prd, c);
    store_delivery *a = m.store_at();
    m.at(a, S, 1);
    m.at(a, M, 0);  // no need
    m.at(a, L, 4);  // not a common size
    m.start();
    style_set *sized = style_set_new(m.h, m.d, m.style_of(a, m.st));
    style_set *bare = style_set_new(m.h, m.d, nullptr);
    struct {
        style_set *set;
        int64_t code;
        int want;
    } cases[] = {{sized, 1, 1}, {sized, 2, 0}, {sized, 3, 0}, {sized, 9, 0}, {bare, 1, 0}};
    for (auto c : cases) EXPECT_EQ(style_set_has_size(c.set, c.code), c.want) << c.code;
}

// Style sets by their number of styles, fewest first; sets of equal counts
// keep their order in a list sort.
TEST(StyleSets, SortBySmallestStyleCountFirst)
{
    RecStoresModel m;
    style *st2 = m.add_style("ST2"), *st3 = m.add_style("ST3");
    store_delivery *a = m.store_at();
    m.start();
    auto make = [&](std::initializer_list<style *> styles) {
        style_set *s = style_set_new(m.h, m.d, nullptr);
        for (style *st : styles) style_set_add_style(s, m.h, m.style_of(a, st));
        return s;
    };
    style_set *three = make({m.st, st2, st3}), *one = make({st2}), *two = make({m.st, st3}), *also_one = make({st3});
    EXPECT_EQ(sort_elem_fn_style_set_by_num_styles(one, two), -1);
    EXPECT_EQ(sort_elem_fn_style_set_by_num_styles(three, two), 1);
    EXPECT_EQ(sort_elem_fn_style_set_by_num_styles(one, also_one), 0);

    array_list sets{};
    NEW_ARRAY_LIST(sets.items, 4, style_set *, 0, m.h->pool);
    for (style_set *s : {three, one, two, also_one}) ADD_ARRAY_LIST(sets.items, s);
    SORT_ARRAY_LIST(sets.items, sort_elem_fn_style_set_by_num_styles);
    std::vector<style_set *> sorted(static_cast<style_set **>(sets.items), static_cast<style_set **>(sets.items) + 4);
    EXPECT_EQ(sorted, (std::vector<style_set *>{one, also_one, two, three}));
}
