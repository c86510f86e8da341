// The feasibility checks before a delivery is optimized: each message with
// its number, arguments, level and the records it is kept against.
#include "feasibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dc_delivery.h"
#include "error.h"
#include "error_handler.h"
#include "feasibility_test_model.h"
#include "sku_delivery.h"
#include "style_delivery.h"
#include "vendor.h"

using zdl::test::FeasModel;

namespace {

// Packs at the DCs for a style with a store minimum or a request.
TEST(FeasibilityPacksAtDcs, StyleWithoutAPackAtItsDc)
{
    // Each row sets the store-style minimum, the request flag, whether a stocked pack holds the
    // style and whether requests are checked at all. A minimum without a pack keeps fatal 476 even
    // when the style is also requested, a request alone keeps non-fatal 477, and with requests
    // unchecked, nothing requested or the style stocked, nothing is kept.
    struct Case {
        const char *name;
        int ssd_min, requested, pack_holds_style, check_requested;
        int number, fatal;
    } cases[] = {
        {"minimum, no pack", 5, 0, 0, 1, 476, 1},
        {"minimum and request, no pack", 5, 1, 0, 1, 476, 1},
        {"request only, no pack", 0, 1, 0, 1, 477, 0},
        {"request only, requests not checked", 0, 1, 0, 0, 0, 0},
        {"neither minimum nor request", 0, 0, 0, 1, 0, 0},
        {"minimum, a pack holds the style", 5, 1, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        m.ssd->order_min = c.ssd_min;
        m.ssd->requested = c.requested;
        sku *k = m.add_sku("K1");
        // Only this row stocks a pack holding the style at the DC, so only here can the minimum of
        // 5 be met.
        if (c.pack_holds_style) m.stock(m.add_pack("P1", 2, {{k, 1}}));
        check_packs_at_dcs(m.r, m.d, c.check_requested);
        // 476 and 477 are both kept against the style at DC1; 477 also names the DC and is not
        // fatal.
        if (c.number == 476)
            m.expect_only(476, {"ST1", 7}, m.st->product, m.dc1->geo, 1);
        else if (c.number == 477)
            m.expect_only(477, {"ST1", "DC1", 7}, m.st->product, m.dc1->geo, 0);
        else
            EXPECT_EQ(m.kept(), 0);
    }
}

TEST(FeasibilityPacksAtDcs, RequestedSkuWithoutAPack)
{
    // P1 holds only K1, so K2's need must come from a pack that is not there; a virtual K2 is
    // reported with its style and source size instead of its own name.
    struct Case {
        const char *name;
        double need;
        int is_virtual;
        int number;
    } cases[] = {
        {"plain SKU with a need", 3.0, 0, 477},
        {"virtual SKU with a need", 3.0, 1, 605},
        {"zero need", 0.0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k1 = m.add_sku("K1");
        sku *k2 = m.add_sku("K2");
        if (c.is_virtual) {
            k2->is_virtual_sku = 1;
            k2->req_src_size_cd = 40;
        }
        m.stock(m.add_pack("P1", 2, {{k1, 1}}));
        // K2 gets the given need and is requested; its store minimum is left at -1.
        m.sku_need(k2, c.need, 1, -1);
        check_packs_at_dcs(m.r, m.d, 1);
        // The size is passed as 40LL because 605 carries the source size as a 64-bit argument, and
        // the message is kept against the style, not K2.
        if (c.number == 477)
            m.expect_only(477, {"K2", "DC1", 7}, k2->product, m.dc1->geo, 0);
        else if (c.number == 605)
            m.expect_only(605, {"ST1", 40LL, "DC1", 7}, m.st->product, m.dc1->geo, 0);
        else
            EXPECT_EQ(m.kept(), 0);
    }
}

// The style's limits against its SKUs' and stores' limits.
TEST(FeasibilityStyleTotals, StyleAgainstSkuAndStoreLimits)
{
    // Traced rows: minimums 5 + 5 = 10 above a style maximum of 8 give 535; maximums 3 + 4 = 7
    // below a minimum of 10 give 536; a store-style maximum of 6 below SKU minimums 4 + 4 = 8
    // gives 540; SKU maximums 2 + 2 = 4 below a store-style minimum of 5 give 539. A SKU without a
    // maximum, or without a SKU delivery, leaves the sum open and keeps nothing.
    struct Case {
        const char *name;
        int min_s, max_s;
        int k1_min, k1_max, k2_min, k2_max; // k2_max -2: K2 has no SKU delivery
        int store_min_k1;                   // order_min of K1 at the store
        int ssd_min, ssd_max;
        int number;
        std::vector<FeasModel::Arg> args;
    } cases[] = {
        {"SKU minimums above the style maximum", -1, 8, 5, -1, 5, -1, -1, -1, -1, 535, {"ST1", 7, 10, 8}},
        {"SKU maximums below the style minimum", 10, -1, -1, 3, -1, 4, -1, -1, -1, 536, {"ST1", 7, 7, 10}},
        {"one SKU without a maximum", 10, -1, -1, 3, -1, -1, -1, -1, -1, 0, {}},
        {"one SKU without a SKU delivery", 10, -1, -1, 3, -1, -2, -1, -1, -1, 0, {}},
        {"store minimums of a SKU above its maximum", -1, -1, -1, 4, -1, 20, 6, -1, -1, 631, {"K1", 7, 6, 4}},
        {"store minimums above the SKU maximums", -1, -1, -1, 4, -1, 0, 6, -1, -1, 632, {"ST1", 7, 6, 4}},
        {"store minimums above the style maximum", -1, 3, -1, -1, -1, -1, 4, -1, -1, 633, {"ST1", 7, 4, 3}},
        {"store-style minimums above the style maximum", -1, 3, -1, -1, -1, -1, -1, 5, -1, 537, {"ST1", 5, 3, 7}},
        {"store-style maximums below the style minimum", 9, -1, -1, -1, -1, -1, -1, -1, 6, 538, {"ST1", 6, 9, 7}},
        {"store-style maximums below the SKU minimums", -1, -1, 4, -1, 4, -1, -1, -1, 6, 540, {"ST1", 6, 8, 7}},
        {"SKU maximums below the store-style minimums", -1, -1, -1, 2, -1, 2, -1, 5, -1, 539, {"ST1", 5, 4, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k1 = m.add_sku("K1");
        sku *k2 = m.add_sku("K2");
        m.style_limit(m.st, c.min_s, c.max_s);
        m.sku_limit(k1, c.k1_min, c.k1_max);
        // Skipping the limit leaves K2 without a SKU delivery, the -2 row of the table.
        if (c.k2_max != -2) m.sku_limit(k2, c.k2_min, c.k2_max);
        // K1 gets a need of 1 with its request set and the row's store minimum; for 632, K1's
        // store minimum of 6 exceeds the SKU maxima 4 + 0 = 4.
        m.sku_need(k1, 1.0, 1, c.store_min_k1);
        m.ssd->order_min = c.ssd_min;
        m.ssd->order_max = c.ssd_max;
        check_style_totals(m.r, m.d);
        if (c.number == 0) {
            EXPECT_EQ(m.kept(), 0);
            continue;
        }
        // Only 631, a store minimum above one SKU's own maximum, is kept against K1; every other
        // message here belongs to the style.
        product *node = c.number == 631 ? k1->product : m.st->product;
        // expect checks that this message is kept with these arguments at no geo and as fatal;
        // unlike expect_only it does not require it to be the only one.
        m.expect(c.number, c.args, node, nullptr, 1);
    }
}

// DC order-in limits, and their warnings when packs are recommended.
TEST(FeasibilityDcOrderIn, StyleThatNoDcMayOrder)
{
    // The style needs at least 10 units but no DC stocks a pack for it. Only a heuristic
    // recommendation (run_rec 1, algorithm 0) that covers the style turns fatal 557 into warning
    // 667; the candidate-pack MILP or an uncovered style keeps 557.
    struct Case {
        const char *name;
        int run_rec, algorithm, covered;
        int number, fatal;
    } cases[] = {
        {"no recommendation", 0, 0, 1, 557, 1},
        {"recommended with the heuristic", 1, 0, 1, 667, 0},
        {"recommended by the candidate-pack MILP", 1, 1, 1, 557, 1},
        {"recommendation does not cover the style", 1, 0, 0, 557, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        m.r->options->run_rec = c.run_rec;
        m.r->options->opt_algorithm_cd = c.algorithm;
        sku *k = m.add_sku("K1");
        style_delivery *sdl = style_add_delivery(m.st, m.d);
        sdl->order_min = 10;
        sdl->covered_by_pack_rec = c.covered;
        // The DC delivery lists the pack but the DC does not stock it here.
        dc_delivery_add_pack(m.dcd1, m.add_pack("P1", 2, {{k, 1}}));
        // Every row keeps exactly one message against the style with no geo; only the number and
        // level change.
        check_dc_order_in_limits(m.r, m.d);
        m.expect_only(c.number, {"ST1", 7}, m.st->product, nullptr, c.fatal);
    }
}

TEST(FeasibilityDcOrderIn, LimitsOfStyleAndSku)
{
    // oi_min and oi_max are outers: a minimum of 2 is 2 x 6 = 12 units, above a maximum of 11,
    // giving 541; a maximum of 1 is 6 units, below a minimum of 7, giving 542. A missing maximum
    // or a stocked pack with no order-in record limits nothing. An order-in maximum of 0 against a
    // SKU minimum gives 557 instead of 542.
    struct Case {
        const char *name;
        int oi_min, oi_max, with_record;
        int min_s, max_s, sku_min, sku_max;
        int number;
        int sku_node; // the message is kept against the SKU
        std::vector<FeasModel::Arg> args;
    } cases[] = {
        // P1: 2 inners per outer, 3 units of K1 per inner: 6 units per outer.
        {"style maximum below the order-in minimum", 2, 10, 1, -1, 11, -1, -1, 541, 0, {11, "ST1", 7, 12}},
        {"style minimum above the order-in maximum", -1, 1, 1, 7, -1, -1, -1, 542, 0, {7, "ST1", 7, 6}},
        {"order-in without a maximum", -1, -1, 1, 7, -1, -1, -1, 0, 0, {}},
        {"stocked pack without an order-in", -1, -1, 0, 7, -1, -1, -1, 0, 0, {}},
        {"SKU maximum below the order-in minimum", 2, 10, 1, -1, -1, -1, 11, 541, 1, {11, "K1", 7, 12}},
        {"SKU minimum above the order-in maximum", -1, 1, 1, -1, -1, 7, -1, 542, 1, {7, "K1", 7, 6}},
        {"SKU minimum, order-in maximum 0", -1, 0, 1, -1, -1, 7, -1, 557, 1, {"K1", 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k = m.add_sku("K1");
        pack *p = m.add_pack("P1", 2, {{k, 3}});
        m.stock(p);
        // Without a record the stocked pack's supply is unbounded, so the style minimum of 7
        // cannot fail.
        if (c.with_record) dc_delivery_add_order_in(m.dcd1, p, c.oi_min, c.oi_max, 0);
        m.style_limit(m.st, c.min_s, c.max_s);
        m.sku_limit(k, c.sku_min, c.sku_max);
        check_dc_order_in_limits(m.r, m.d);
        if (c.number == 0) {
            EXPECT_EQ(m.kept(), 0);
            continue;
        }
        // sku_node picks K1 for the rows where the SKU's own limit conflicts; the others are kept
        // against the style.
        m.expect(c.number, c.args, c.sku_node ? k->product : m.st->product, nullptr, 1);
    }
}

TEST(FeasibilityDcOrderIn, VirtualSkuNamesItsStyleAndSize)
{
    FeasModel m;
    sku *k = m.add_sku("K1");
    k->is_virtual_sku = 1;
    k->req_src_size_cd = 38;
    pack *p = m.add_pack("P1", 2, {{k, 3}});
    m.stock(p);
    // An order-in maximum of 1 outer is 2 x 3 = 6 units of V38, one short of the SKU minimum of 7.
    dc_delivery_add_order_in(m.dcd1, p, -1, 1, 0);
    style_add_delivery(m.st, m.d); // SKUs are checked within their style's delivery
    sku_delivery *kd = sku_add_delivery(k, m.d);
    kd->order_min = 7;
    // 600 names the style and size 38 in place of the virtual SKU, then the minimum 7 and the 6
    // units that may come in.
    check_dc_order_in_limits(m.r, m.d);
    m.expect_only(600, {7, "ST1", 38LL, 7, 6}, m.st->product, nullptr, 1);
}

// The stores' pack-type limits against the style and SKU totals.
TEST(FeasibilityStorePackTypes, StyleAndSkuAgainstPackTypeLimits)
{
    // The inner limits are turned into units by the pack's content, 3 style units and 2 K1 units
    // per inner. A maximum of 4 inners gives 12 style units, below a minimum of 13 (545), and 8 K1
    // units, below 9 (547). A minimum of 2 inners gives 6 style units, above a maximum of 5 (546),
    // and 4 K1 units, above 3 (548).
    struct Case {
        const char *name;
        int second_type_pack; // a stocked pack of type 2 also holds the style
        int constrain_second; // the store limits type 2 as well
        int c_min, c_max;     // the store's limit of type 1 (inners)
        int min_s, max_s, sku_min, sku_max;
        int number;
        std::vector<FeasModel::Arg> args;
    } cases[] = {
        // P1 of type 1 holds 2 units of K1 and 1 of K2 per inner: 3 units of the style.
        {"style minimum above the maximum units", 0, 0, -1, 4, 13, -1, -1, -1, 545, {"ST1", 7, 13, 12}},
        {"style maximum below the minimum units", 0, 0, 2, -1, -1, 5, -1, -1, 546, {"ST1", 7, 5, 6}},
        {"SKU minimum above its maximum units", 0, 0, -1, 4, -1, -1, 9, -1, 547, {"K1", 7, 9, 8}},
        {"SKU maximum below its minimum units", 0, 0, 2, -1, -1, -1, -1, 3, 548, {"K1", 7, 3, 4}},
        {"an unconstrained type supplies the style", 1, 0, -1, 4, 13, -1, -1, -1, 0, {}},
        {"two constrained types: each sees the other unbounded", 1, 1, -1, 4, 13, -1, -1, -1, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k1 = m.add_sku("K1");
        sku *k2 = m.add_sku("K2");
        // The last argument of add_pack is the pack type; P1 is type 1.
        m.stock(m.add_pack("P1", 2, {{k1, 2}, {k2, 1}}, 1));
        // P2 of type 2 also holds K1; with type 2 open or limited to one inner, no 545 is kept in
        // these rows.
        if (c.second_type_pack) m.stock(m.add_pack("P2", 2, {{k1, 1}}, 2));
        store_deliv_add_pack_type_constr(m.sd, 1, c.c_min, c.c_max);
        if (c.constrain_second) store_deliv_add_pack_type_constr(m.sd, 2, -1, 1);
        m.style_limit(m.st, c.min_s, c.max_s);
        m.sku_limit(k1, c.sku_min, c.sku_max);
        check_store_pack_type_limits(m.r, m.d);
        if (c.number == 0) {
            EXPECT_EQ(m.kept(), 0);
            continue;
        }
        // 547 and 548 concern K1's own limits and are kept against K1; 545 and 546 against the
        // style.
        product *node = (c.number == 547 || c.number == 548) ? k1->product : m.st->product;
        m.expect(c.number, c.args, node, nullptr, 1);
    }
}

TEST(FeasibilityStorePackTypes, StoreWithoutLimitsAddsNothing)
{
    FeasModel m;
    sku *k1 = m.add_sku("K1");
    m.stock(m.add_pack("P1", 2, {{k1, 2}}, 1));
    // A style minimum of 100 with a maximum of 0 would conflict with any finite supply; with no
    // pack-type limit at the store the check keeps nothing.
    m.style_limit(m.st, 100, 0);
    check_store_pack_type_limits(m.r, m.d);
    EXPECT_EQ(m.kept(), 0);
}

// Order-in supply at each DC against the store limits.
TEST(FeasibilityOrderInByDc, StoreMinimumsAgainstOrderInMaximum)
{
    // With a maximum of 1 outer of P1, 2 x 3 = 6 units may come in against store-style minimums of
    // 10, giving 513 at DC1. A 476 already kept for the style at this DC stops 513, and so does a
    // missing record or an unbounded maximum.
    struct Case {
        const char *name;
        int oi_max, with_record, drew_476;
        int number;
    } cases[] = {
        {"maximum below the store-style minimums", 1, 1, 0, 513},
        {"style already drew 476 at this DC", 1, 1, 1, 0},
        {"stocked pack without an order-in record", 1, 0, 0, 0},
        {"order-in without a maximum", -1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k = m.add_sku("K1");
        pack *p = m.add_pack("P1", 2, {{k, 3}});
        m.stock(p);
        if (c.with_record) dc_delivery_add_order_in(m.dcd1, p, -1, c.oi_max, 0);
        // 476 is logged by hand here as fatal against the style at DC1, as the packs-at-DCs check
        // would keep it.
        if (c.drew_476)
            log_detailed_message(m.r->error_handler, 476, m.st->product, m.dc1->geo, m.d, MSG_FATAL, {"ST1", 7});
        m.ssd->order_min = 10;
        check_order_in_feasibility_by_dc(m.r, m.d);
        // Counting 513 alone covers the rows that expect none without asserting on any other
        // message.
        EXPECT_EQ(m.count(513), c.number == 513 ? 1 : 0);
        if (c.number == 513) m.expect_only(513, {"ST1", 7, 6, 10}, m.st->product, m.dc1->geo, 1);
    }
}

TEST(FeasibilityOrderInByDc, OrderInMinimumAboveStoreMaximums)
{
    FeasModel m;
    sku *k = m.add_sku("K1");
    pack *p = m.add_pack("P1", 2, {{k, 3}});
    m.stock(p);
    // An order-in minimum of 2 outers is 12 units, above the store-style maximum of 10, so 514
    // carries 12 and 10.
    dc_delivery_add_order_in(m.dcd1, p, 2, -1, 0);
    m.ssd->order_max = 10;
    check_order_in_feasibility_by_dc(m.r, m.d);
    m.expect_only(514, {"ST1", 7, 12, 10}, m.st->product, m.dc1->geo, 1);
}

TEST(FeasibilityOrderInByDc, StoreSkuMinimumsAgainstOrderIn)
{
    FeasModel m;
    sku *k1 = m.add_sku("K1");
    sku *k2 = m.add_sku("K2");
    // One inner per outer with one unit of each SKU: a maximum of 2 outers lets 2 units of K1 and
    // 2 of K2 in.
    pack *p = m.add_pack("P1", 1, {{k1, 1}, {k2, 1}});
    m.stock(p);
    dc_delivery_add_order_in(m.dcd1, p, -1, 2, 0);
    m.sku_need(k1, 1.0, 1, 3);
    m.sku_need(k2, 1.0, 1, 1);
    check_order_in_feasibility_by_dc(m.r, m.d);
    // Style: 4 units of store minimums, 4 may come in: no 635 for the style.
    // K1: 3 units of store minimums, only 2 may come in.
    m.expect_only(635, {"DC1", "K1", 7, 2, 3}, k1->product, m.dc1->geo, 1);
}

// Here the counts are inners of type 1: a maximum of 1 outer is 2 inners against store minimums of
// 3 (550), and a minimum of 2 outers is 4 inners against store maximums of 3 (549). A store with
// no limit of the type, or a limit with no minimum, keeps nothing.
TEST(FeasibilityOrderInByDc, PackTypeSupplyAgainstStoreLimits)
{
    struct Case {
        const char *name;
        int oi_min, oi_max;
        int c_min, c_max, constrain; // the store's limit of type 1, or no limit
        int number;
        std::vector<FeasModel::Arg> args;
    } cases[] = {
        // P1 of type 1, 2 inners per outer.
        {"store minimums above the order-in maximum", -1, 1, 3, -1, 1, 550, {1, "DC1", 7, 2, 3}},
        {"store maximums below the order-in minimum", 2, -1, -1, 3, 1, 549, {1, "DC1", 7, 4, 3}},
        {"a store without a limit of the type", 2, -1, -1, 3, 0, 0, {}},
        {"a limit without a minimum", -1, 1, -1, -1, 1, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k = m.add_sku("K1");
        pack *p = m.add_pack("P1", 2, {{k, 1}}, 1);
        // Registers pack type 1 with the request, which the per-type supply check walks.
        request_add_pack_type(m.r, 1);
        m.stock(p);
        dc_delivery_add_order_in(m.dcd1, p, c.oi_min, c.oi_max, 0);
        if (c.constrain) store_deliv_add_pack_type_constr(m.sd, 1, c.c_min, c.c_max);
        check_order_in_feasibility_by_dc(m.r, m.d);
        if (c.number == 0) {
            EXPECT_EQ(m.kept(), 0);
            continue;
        }
        // Pack-type messages name the type and DC and are kept at DC1 without a product.
        m.expect_only(c.number, c.args, nullptr, m.dc1->geo, 1);
    }
}

// Order-in is unbounded, so only the store's own limits meet. K1's store minimum 4 tops the style
// maximum 3 (634). A type minimum of 2 inners is 6 units, above 5 (544); a type maximum of 2
// inners is 6 units, below 7 (543), and 4 units of K1, below 5 (636).
TEST(FeasibilityOrderInByDc, StoreStyleAndSkuAgainstPackTypeLimits)
{
    struct Case {
        const char *name;
        int ssd_min, ssd_max, sku_min, c_min, c_max;
        int number;
        std::vector<FeasModel::Arg> args;
    } cases[] = {
        // P1 of type 1 holds 2 units of K1 and 1 of K2 per inner.
        {"SKU minimums above the style maximum", -1, 3, 4, -1, -1, 634, {"ST1", "STORE1", 7, 4, 3}},
        {"style maximum below the pack-type minimum", -1, 5, -1, 2, -1, 544, {"ST1", "STORE1", 7, 5, 6}},
        {"style minimum above the pack-type maximum", 7, -1, -1, -1, 2, 543, {"ST1", "STORE1", 7, 7, 6}},
        {"SKU minimum above the pack-type maximum", -1, -1, 5, -1, 2, 636, {"K1", "STORE1", 7, 5, 4}},
        {"no limit on the style, none on the SKU", -1, -1, -1, -1, 2, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k1 = m.add_sku("K1");
        sku *k2 = m.add_sku("K2");
        pack *p = m.add_pack("P1", 2, {{k1, 2}, {k2, 1}}, 1);
        m.stock(p);
        dc_delivery_add_order_in(m.dcd1, p, -1, -1, 0);
        m.ssd->order_min = c.ssd_min;
        m.ssd->order_max = c.ssd_max;
        m.sku_need(k1, 1.0, 1, c.sku_min);
        // The pack-type limit is added only when the row gives a bound, so the last row has a
        // single maximum of 2 inners and no conflicting minimum.
        if (c.c_min != -1 || c.c_max != -1) store_deliv_add_pack_type_constr(m.sd, 1, c.c_min, c.c_max);
        check_order_in_feasibility_by_dc(m.r, m.d);
        if (c.number == 0) {
            EXPECT_EQ(m.kept(), 0);
            continue;
        }
        // These messages name the store and are kept at its geo; only 636 is kept against K1.
        m.expect_only(c.number, c.args, c.number == 636 ? k1->product : m.st->product, m.s->geo, 1);
    }
}

// At one store, a pack of another type is unbounded supply only when the
// store does not limit that type; a limited type adds its own limit.
TEST(FeasibilityOrderInByDc, OtherPackTypesAtTheStore)
{
    // With both types limited to one inner the store can receive 3 + 1 = 4 units, below the
    // minimum of 5, giving 543; when type 2 has no limit its pack makes the supply unbounded.
    struct Case {
        const char *name;
        int constrain_second;
        int number;
    } cases[] = {
        {"both types limited: 3 + 1 units at most", 1, 543},
        {"the second type not limited: unbounded", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *k = m.add_sku("K1");
        pack *p1 = m.add_pack("P1", 2, {{k, 3}}, 1);
        pack *p2 = m.add_pack("P2", 2, {{k, 1}}, 2);
        m.stock(p1);
        m.stock(p2);
        dc_delivery_add_order_in(m.dcd1, p1, -1, -1, 0);
        dc_delivery_add_order_in(m.dcd1, p2, -1, -1, 0);
        store_deliv_add_pack_type_constr(m.sd, 1, -1, 1);
        if (c.constrain_second) store_deliv_add_pack_type_constr(m.sd, 2, -1, 1);
        m.ssd->order_min = 5;
        check_order_in_feasibility_by_dc(m.r, m.d);
        if (c.number == 0)
            EXPECT_EQ(m.kept(), 0);
        else
            m.expect_only(543, {"ST1", "STORE1", 7, 5, 4}, m.st->product, m.s->geo, 1);
    }
}

// Order-in supply from the vendor (scenario 2).
TEST(FeasibilityOrderInByVendor, PackWithoutVendorRecordSuppliesNothing)
{
    // In scenario 2 a pack stocked at the DC supplies nothing without a vendor record, so the
    // minimums of 4 and 2 face 0 units. The messages are kept at the node of key 1 when there is
    // one, else at no geo, and 635 names that node or VENDOR as its source.
    struct Case {
        const char *name;
        int top_node;
        const char *geo_name;
    } cases[] = {
        {"no node of key 1", 0, "VENDOR"},
        {"the node of key 1 names the source", 1, "ALL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        m.r->options->scenario_cd = 2;
        geo *top = c.top_node ? request_add_geo(m.r, "ALL", 1, 1, 0) : nullptr;
        sku *k = m.add_sku("K1");
        m.stock(m.add_pack("P1", 2, {{k, 3}}));
        m.ssd->order_min = 4;
        m.sku_need(k, 1.0, 1, 2);
        check_order_in_feasibility(m.r, m.d);
        // Both 635 messages carry the same source: one for the style's store minimums and one for
        // K1's.
        m.expect(513, {"ST1", 7, 0, 4}, m.st->product, top, 1);
        m.expect(635, {c.geo_name, "ST1", 7, 0, 2}, m.st->product, top, 1);
        m.expect(635, {c.geo_name, "K1", 7, 0, 2}, k->product, top, 1);
        // Exactly these three messages; no DC-based message is added in this scenario.
        EXPECT_EQ(m.kept(), 3);
    }
}

TEST(FeasibilityOrderInByVendor, AvailabilityIsTheVendorRecord)
{
    FeasModel m;
    m.r->options->scenario_cd = 2;
    sku *k = m.add_sku("K1");
    pack *p = m.add_pack("P1", 2, {{k, 3}}, 1);
    // The DC does not stock the pack; the vendor's record makes it available.
    vendor_add_order_in(request_get_vendor(m.r), p, m.d, -1, -1, 0);
    // One inner of type 1 is 3 units, below the store-style minimum of 7, so 543 carries 7 and 3.
    store_deliv_add_pack_type_constr(m.sd, 1, -1, 1);
    m.ssd->order_min = 7;
    check_order_in_feasibility(m.r, m.d);
    m.expect_only(543, {"ST1", "STORE1", 7, 7, 3}, m.st->product, m.s->geo, 1);
}

TEST(FeasibilityOrderIn, OtherScenariosCheckNothing)
{
    FeasModel m;
    m.r->options->scenario_cd = 3;
    sku *k = m.add_sku("K1");
    pack *p = m.add_pack("P1", 2, {{k, 3}});
    m.stock(p);
    // An order-in maximum of 0 against a minimum of 10 would fail in the DC scenario; scenario 3
    // runs no order-in check.
    dc_delivery_add_order_in(m.dcd1, p, -1, 0, 0);
    m.ssd->order_min = 10;
    check_order_in_feasibility(m.r, m.d);
    EXPECT_EQ(m.kept(), 0);
}

// A virtual SKU's messages name its style and source size and are kept
// against the style.
TEST(FeasibilityChecks, VirtualSkusNameTheirStyleAndSize)
{
    // type_max -2 adds no type limit, -3 adds a type minimum of 2 inners, and 0 or more adds that
    // maximum. Traced: a type maximum of 2 inners is 6 units (601), a minimum of 2 inners is 6
    // units (602), an order-in maximum of 1 outer is 6 units (638), and a type maximum of 1 inner
    // is 3 units (639).
    struct Case {
        const char *name;
        int check; // 'T' style totals, 'P' store pack types, 'O' order-in at the DC
        int type_max, order_in_max, store_min, sku_min, sku_max;
        int number;
        std::vector<FeasModel::Arg> args;
        int at_store, at_dc;
    } cases[] = {
        // P1 (type 1) holds 3 units of V38 per inner, 2 inners per outer.
        {"store minimums above the size's maximum", 'T', -2, -1, 6, -1, 4, 637, {7, "ST1", 38LL, 6, 4}, 0, 0},
        {"size minimum above the pack-type limits", 'P', 2, -1, -1, 7, -1, 601, {"ST1", 38LL, 7, 7, 6}, 0, 0},
        {"size maximum below the pack-type minimums", 'P', -3, -1, -1, -1, 5, 602, {"ST1", 38LL, 7, 5, 6}, 0, 0},
        {"store minimums above the order-in maximum", 'O', -2, 1, 7, -1, -1, 638, {"DC1", "ST1", 38LL, 7, 6, 7}, 0,
         1},
        {"store minimum above the store's pack-type limit", 'O', 1, -1, 5, -1, -1, 639,
         {"ST1", 38LL, "STORE1", 7, 5, 3}, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeasModel m;
        sku *v = m.add_sku("V38");
        v->is_virtual_sku = 1;
        v->req_src_size_cd = 38;
        pack *p = m.add_pack("P1", 2, {{v, 3}}, 1);
        m.stock(p);
        dc_delivery_add_order_in(m.dcd1, p, -1, c.order_in_max, 0);
        if (c.type_max >= 0) store_deliv_add_pack_type_constr(m.sd, 1, -1, c.type_max);
        if (c.type_max == -3) store_deliv_add_pack_type_constr(m.sd, 1, 2, -1);
        style_add_delivery(m.st, m.d);
        m.sku_limit(v, c.sku_min, c.sku_max);
        m.sku_need(v, 1.0, 1, c.store_min);
        if (c.check == 'T') check_style_totals(m.r, m.d);
        if (c.check == 'P') check_store_pack_type_limits(m.r, m.d);
        if (c.check == 'O') check_order_in_feasibility_by_dc(m.r, m.d);
        // 639 is kept at the store, 638 at DC1 and the rest at no geo, all against the style.
        m.expect(c.number, c.args, m.st->product, c.at_store ? m.s->geo : c.at_dc ? m.dc1->geo : nullptr, 1);
    }
}

// The whole check: the totals, DC order-in and store pack-type checks are
// skipped for exact pack limits outside scenario 0; the packs at the DCs and
// the order-in check by scenario still run.
TEST(FeasibilityChecks, ExactPackLimitsSkipTheTotalsChecks)
{
    // A style minimum of 10 against K1's maximum of 4 gives 536; it is missing only when exact
    // pack limits are set outside scenario 0, here scenario 1.
    struct Case {
        int scenario, exact;
        int expect_536;
    } cases[] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scenario " << c.scenario << " exact " << c.exact);
        FeasModel m;
        m.r->options->scenario_cd = c.scenario;
        m.r->options->exact_pack_constr_flg = c.exact;
        sku *k = m.add_sku("K1");
        style_delivery *sdl = style_add_delivery(m.st, m.d);
        sdl->order_min = 10;
        sku_delivery *kd = sku_add_delivery(k, m.d);
        kd->order_max = 4;
        m.ssd->order_min = 2; // no pack at the DC: 476 from the packs at the DCs
        m.ssd->order_max = 2;
        m.sku_need(k, 1.0, 1, 3);
        // Passing 1 checks requested styles as well in the packs-at-DCs step.
        perform_feasibility_checks(m.r, m.d, 1);
        EXPECT_EQ(m.count(476), 1);
        EXPECT_EQ(m.count(536), c.expect_536);
        // K1's store minimum of 3 above the store-style maximum of 2 gives 634 in every row.
        EXPECT_EQ(m.count(634), 1); // the order-in check at the DC still runs
        EXPECT_EQ(m.count(513), 0); // the style's 476 at this DC says it already
        // At least one fatal message was kept, and the run is marked to end.
        EXPECT_EQ(terminate_flg, 1);
    }
}

TEST(FeasibilityChecks, StoreSkuDeliveryByItsSku)
{
    FeasModel m;
    sku *k1 = m.add_sku("K1");
    sku *k2 = m.add_sku("K2");
    store_sku_delivery *x = m.sku_need(k1, 1.0, 1, -1);
    // The lookup returns the store SKU delivery made for K1 and null for a SKU the store delivery
    // does not hold.
    EXPECT_EQ(store_deliv_get_sku_by_sku(m.sd, k1), x);
    EXPECT_EQ(store_deliv_get_sku_by_sku(m.sd, k2), nullptr);
}

TEST(FeasibilityChecks, BoundedSum)
{
    // A start of -2 takes the term as it is, 5 or 0; a start of -1 stays -1 whatever is added;
    // otherwise the term is added, as 3 + 4 = 7 and 3 + -5 = -2.
    struct Case {
        int64_t start, term, result;
    } cases[] = {{-2, 5, 5}, {-2, 0, 0}, {3, 4, 7}, {-1, 4, -1}, {3, -5, -2}};
    for (const Case &c : cases) {
        int64_t sum = c.start;
        feas_bounded_add(&sum, c.term);
        EXPECT_EQ(sum, c.result) << c.start << " + " << c.term;
    }
}

}  // namespace
