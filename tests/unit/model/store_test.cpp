/*
 * Tests the store record and the records hung from it: one store SKU, style and delivery per key;
 * store category membership; SKU deliveries split by actual or virtual SKU; unrequested deliveries
 * with their cost setting; store style scores; store pack delivery costs; and the dump. Each test
 * builds a StoreModel, whose request, store, style and delivery serve as keys, and reads results
 * from the records and from the test host's log. Two tests shift record addresses with pool
 * padding. They show that map iteration order and dump text follow each record's serial rather
 * than its address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cost_setting.h"
#include "store_pack_delivery.h"
#include "store_test_model.h"

using zdl::test::StoreModel;

namespace {

// Matches whole log lines only, so a header such as "STORE: " needs a line that is exactly that.
bool has_line(const zdl::test::TestHost &host, const std::string &line)
{
    for (const std::string &l : host.log())
        if (l == line) return true;
    return false;
}

}  // namespace

TEST(Store, RecordsAreMadeOncePerKey)
{
    StoreModel m;
    sku *k = m.make_sku("K1");
    store_sku *ss = store_add_sku(m.s, k);
    // A second add with the same key returns the record made first, and each size field counts one
    // record.
    EXPECT_EQ(store_add_sku(m.s, k), ss);
    EXPECT_EQ(store_get_sku(m.s, k), ss);
    EXPECT_EQ(store_get_sku(m.s, m.make_sku("K2")), nullptr);
    EXPECT_EQ(m.s->store_skus_size, 1);

    store_style *sst = store_add_style(m.s, m.st);
    EXPECT_EQ(store_add_style(m.s, m.st), sst);
    EXPECT_EQ(store_get_style(m.s, m.st), sst);
    EXPECT_EQ(m.s->store_styles_size, 1);

    store_delivery *sd = store_add_delivery(m.s, m.d);
    EXPECT_EQ(store_add_delivery(m.s, m.d), sd);
    EXPECT_EQ(store_get_delivery(m.s, m.d), sd);
    // A delivery that has no record under the store gets null from the lookup.
    delivery *other = delivery_new(m.r, 8, 20001, 0);
    EXPECT_EQ(store_get_delivery(m.s, other), nullptr);
    EXPECT_EQ(m.s->store_deliveries_size, 1);
}

TEST(Store, StoreCategories)
{
    // The store is always in the default category, and with no default (-1) only listed categories
    // count. Asking for -1 when the default is -1 also gives 1.
    struct Case {
        int default_cat;
        std::vector<int> listed;
        int asked;
        int expected;
    } cases[] = {
        {4, {}, 4, 1}, /* the default category holds every store */
        {4, {}, 5, 0},
        {-1, {2, 5}, 5, 1},
        {-1, {2, 5}, 3, 0},
        {-1, {}, -1, 1},
    };
    for (const Case &c : cases) {
        StoreModel m;
        // The default comes from the request's options, so it is set before any lookup.
        m.r->options->default_store_cat = c.default_cat;
        for (int cat : c.listed) store_add_store_cat(m.s, cat);
        EXPECT_EQ(store_has_store_cat(m.s, c.asked), c.expected) << c.default_cat << " asked " << c.asked;
    }
}

TEST(StoreSku, DeliveriesAreKeptApartByKindOfSku)
{
    StoreModel m;
    sku *a = m.make_sku("A");
    sku *v = m.make_virtual("V", {a});
    store_sku *sa = store_add_sku(m.s, a);
    store_sku *sv = store_add_sku(m.s, v);

    store_sku_delivery *xa = store_sku_add_delivery(sa, m.d);
    ASSERT_NE(xa, nullptr);
    // Unlike store_add_sku, a second add of the same delivery returns null instead of the existing
    // record.
    EXPECT_EQ(store_sku_add_delivery(sa, m.d), nullptr);
    EXPECT_EQ(store_sku_get_delivery(sa, m.d), xa);
    EXPECT_EQ(sa->actual_store_sku_delivs_size, 1);
    EXPECT_EQ(sa->virtual_store_sku_delivs_size, 0);
    EXPECT_EQ(sa->store_sku_delivs_size, 0) << "the need readers fill that list";

    store_sku_delivery *xv = store_sku_add_delivery(sv, m.d);
    ASSERT_NE(xv, nullptr);
    EXPECT_EQ(sv->virtual_store_sku_delivs_size, 1);
    EXPECT_EQ(sv->actual_store_sku_delivs_size, 0);
    EXPECT_EQ(store_sku_get_delivery(sv, m.d), xv);
    EXPECT_EQ(xv->sku, v);
    EXPECT_EQ(xv->store, m.s);
}

TEST(StoreSku, UnrequestedDeliveryIsPricedAtTheFullPenalty)
{
    StoreModel m;
    store_sku *ss = store_add_sku(m.s, m.make_sku("K1"));
    store_sku_delivery *x = store_sku_add_unrequested_delivery(ss, m.d);
    EXPECT_EQ(x->need, 0.0);
    EXPECT_EQ(x->requested, 0);
    // The unrequested record has need 0, requested 0 and a single cost setting that applies the
    // full rate from a mismatch of 0.
    ASSERT_EQ(x->cost_settings_size, 1);
    const cost_setting *cs = &x->cost_settings[0];
    EXPECT_EQ(cs->from_mismatch_pct, 0.0);
    EXPECT_EQ(cs->apply_rate, 1.0);
    /* The record's own setting, not a shared default one. */
    EXPECT_GT(x->cost_settings_capacity, 0);
}

TEST(StoreSku, UnrequestedDeliveryTwiceIsAnInternalFault)
{
    StoreModel m;
    store_sku *ss = store_add_sku(m.s, m.make_sku("K1"));
    store_sku_add_unrequested_delivery(ss, m.d);
    // The second call for the same delivery ends in an assertion, which host.run contains; the log
    // and exit code then show it.
    EXPECT_TRUE(m.host.run([&] { store_sku_add_unrequested_delivery(ss, m.d); }));
    m.stopped = true;
    EXPECT_TRUE(m.host.logged("Assertion failed: sskud != 0"));
    EXPECT_GE(m.host.exit_code(), RC_FATAL);
}

TEST(StoreStyle, WeightsAndDeliveries)
{
    StoreModel m;
    store_style *ss = store_add_style(m.s, m.st);
    // Scores read -1, and the minimum score -9999, until set_scores writes all six in argument
    // order.
    EXPECT_EQ(store_style_get_sizeset_score(ss), -1);
    EXPECT_EQ(store_style_get_date_score(ss), -1);
    EXPECT_EQ(store_style_get_attr_score(ss), -1);
    EXPECT_EQ(store_style_get_hier_penalty(ss), -1);
    EXPECT_EQ(store_style_get_classified_penalty(ss), -1);
    EXPECT_EQ(store_style_get_min_score(ss), -9999);
    store_style_set_scores(ss, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(store_style_get_sizeset_score(ss), 1);
    EXPECT_EQ(store_style_get_date_score(ss), 2);
    EXPECT_EQ(store_style_get_attr_score(ss), 3);
    EXPECT_EQ(store_style_get_hier_penalty(ss), 4);
    EXPECT_EQ(store_style_get_classified_penalty(ss), 5);
    EXPECT_EQ(store_style_get_min_score(ss), 6);

    // The lookup finds the unrequested record before it is listed. store_style_add_st_sty_deliv is
    // what puts it on the list counted by store_style_delivs_size.
    store_style_delivery *ssd = store_style_add_unrequested_delivery(ss, m.d);
    EXPECT_EQ(store_style_get_delivery(ss, m.d), ssd);
    EXPECT_EQ(ssd->need, 0.0);
    EXPECT_EQ(ssd->gross_need, 0.0);
    EXPECT_EQ(ssd->order_min, 0);
    EXPECT_EQ(ssd->order_max, -1);
    EXPECT_EQ(ssd->requested, 0);
    store_style_add_st_sty_deliv(ss, ssd);
    EXPECT_EQ(ss->store_style_delivs_size, 1);

    // A delivery made after the store style has no record yet; a second
    // record of a delivery is listed, and the first is still the one found.
    delivery *later = delivery_new(m.r, 8, 20010, 0);
    EXPECT_EQ(store_style_get_delivery(ss, later), nullptr);
    store_style_delivery *next = store_style_add_delivery(ss, later);
    // m.d already has a record, yet add_delivery lists a new one; lookups keep returning the
    // first.
    store_style_delivery *again = store_style_add_delivery(ss, m.d);
    EXPECT_EQ(ss->store_style_delivs_size, 3);
    EXPECT_EQ(store_style_get_delivery(ss, later), next);
    EXPECT_EQ(store_style_get_delivery(ss, m.d), ssd);
    EXPECT_NE(again, ssd);
}

TEST(StorePackDelivery, CostsOuterFirst)
{
    StoreModel m;
    pack *p = m.make_pack("P1", 4, {});
    // The request counts costs still unset, for the pass that fills them.
    int64_t unset = m.r->pack_costs_unset;
    store_pack_delivery *spd = store_pack_delivery_new(m.s, p, m.d);
    store_pack_delivery *other = store_pack_delivery_new(m.s, p, m.d);
    // Each new record adds its outer and inner costs as unset, so two records add 4.
    EXPECT_EQ(m.r->pack_costs_unset, unset + 4);
    EXPECT_EQ(store_pack_delivery_get_outer_cost(spd), -1.0);
    EXPECT_EQ(store_pack_delivery_get_inner_cost(spd), -1.0);
    store_pack_delivery_set_costs(spd, 2.5, 0.75);
    EXPECT_EQ(store_pack_delivery_get_outer_cost(spd), 2.5);
    EXPECT_EQ(store_pack_delivery_get_inner_cost(spd), 0.75);
    // Both costs at 0 or above clear spd's two. For other, an outer cost of -1 stays unset, so
    // only the inner one clears.
    EXPECT_EQ(m.r->pack_costs_unset, unset + 2);
    store_pack_delivery_set_costs(other, -1.0, 0.5);
    EXPECT_EQ(m.r->pack_costs_unset, unset + 1);
    // Deleting takes a record's still-unset costs off the count: one for other and none for spd.
    // Deleting null changes nothing.
    store_pack_delivery_delete(other);
    EXPECT_EQ(m.r->pack_costs_unset, unset);
    store_pack_delivery_delete(spd);
    store_pack_delivery_delete(nullptr);
}

TEST(Store, DumpOnlyWhenDumping)
{
    StoreModel m;
    store_add_store_cat(m.s, 3);
    store_style_set_scores(store_add_style(m.s, m.st), 1, 2, 3, 4, 5, 6);
    store_dump(m.s);
    // With the global dump switch off, store_dump writes nothing.
    EXPECT_TRUE(m.host.log().empty());

    // With dump on, lines are indented by nesting depth, and each list is headed by its count in
    // parentheses.
    dump = 1;
    store_dump(m.s);
    for (const char *line : {"STORE: ", "    STORE: geo: S1", "    STORE: store_styles: (1)",
                             "        STORE_STYLE: hier_mismatch_penalty: 4", "        STORE_STYLE: min_score: 6",
                             "    STORE: store_categories: (1)", "    STORE: store_categories: 3"})
        EXPECT_TRUE(has_line(m.host, line)) << line;
}

namespace {

/* The SKU ids of a store delivery's map by SKU, in iteration order, made in
 * a fresh model; `padding` bytes are taken from the pool before each SKU so
 * that the records land at other addresses. */
std::vector<std::string> map_order_of_skus(int padding, std::vector<uint32_t> *serials = nullptr)
{
    StoreModel m;
    store_delivery *sd = store_add_delivery(m.s, m.d);
    // Forty SKUs, each preceded by padding*(i%7+1) bytes. With padding 48, the shifts run from 48
    // to 336 bytes.
    for (int i = 0; i < 40; ++i) {
        if (padding) BASE_MALLOC(m.r->pool, static_cast<uint64_t>(padding * (i % 7 + 1)));
        std::string id = "K" + std::to_string(i);
        sku *k = m.make_sku(id.c_str());
        // The keys are SKU pointers, so an order that followed addresses would change with the
        // padding.
        ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, m.sskud(k, 1.0));
    }
    std::vector<std::string> order;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, sd->store_sku_delivs_by_sku);
    // Records each key's id and serial in iteration order.
    while (it.has_next) {
        sku *k = reinterpret_cast<sku *>(it.next(&it)->key);
        order.push_back(k->product->id);
        if (serials) serials->push_back(k->serial);
    }
    return order;
}

}  // namespace

TEST(Store, MapsKeyedByRecordsIterateTheSameWhateverTheAddresses)
{
    std::vector<uint32_t> serials;
    std::vector<std::string> plain = map_order_of_skus(0, &serials);
    ASSERT_EQ(plain.size(), 40u);
    // Shifts of 48 and 4112 bytes per step leave the order the same as with no padding.
    EXPECT_EQ(map_order_of_skus(48), plain);
    EXPECT_EQ(map_order_of_skus(4096 + 16), plain);

    /* The order is the map's own for the serials as keys: buckets by the
     * mixed hash, newest first in a chain, chains reversed by each doubling. */
    struct {
        HASH_MAP_FIELDS(map);
    } by_serial{};
    zdl::test::TestHost host;
    // The reference map keys the serials themselves with the pointer hash, starting at size 100.
    // Inserting them in creation order rebuilds the SKU map's order only if that map hashes each
    // key by its serial.
    NEW_HASH_MAP(by_serial.map, 100, hash_map_ptr_hash, hash_map_ptr_eq, host.pool());
    std::vector<uint32_t> sorted = serials;
    std::sort(sorted.begin(), sorted.end()); /* creation order */
    for (uint32_t s : sorted) ADD_HASH_MAP(by_serial.map, s, nullptr);
    std::vector<uint32_t> expected;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, by_serial.map);
    while (it.has_next) expected.push_back(static_cast<uint32_t>(it.next(&it)->key));
    EXPECT_EQ(serials, expected);
    DELETE_HASH_MAP(by_serial.map);
}

TEST(Store, DumpNamesRecordsBySerialNotAddress)
{
    /* Two models whose SKUs sit at different addresses write the same dump. */
    auto dump_of = [](int padding) {
        StoreModel m;
        dump = 1;
        store_delivery *sd = store_add_delivery(m.s, m.d);
        for (int i = 0; i < 6; ++i) {
            // 208 bytes go before each of the six SKUs, so no SKU sits where it sits in the
            // unpadded model.
            if (padding) BASE_MALLOC(m.r->pool, static_cast<uint64_t>(padding));
            std::string id = "K" + std::to_string(i);
            sku *k = m.make_sku(id.c_str());
            ADD_HASH_MAP(sd->store_sku_delivs_by_sku, k, m.sskud(k, 1.0));
        }
        // Clears the setup's output so only dump lines are compared. dump is reset before
        // returning, so the next model starts with it off.
        m.host.clear_log();
        store_dump(m.s);
        dump = 0;
        return m.host.log();
    };
    std::vector<std::string> a = dump_of(0);
    // Equal dumps that include a "SKU pointer: " line show that this line names each record
    // without its address.
    EXPECT_EQ(dump_of(208), a);
    EXPECT_TRUE(std::find_if(a.begin(), a.end(), [](const std::string &l) {
                    return l.find("SKU pointer: ") != std::string::npos;
                }) != a.end());
}
