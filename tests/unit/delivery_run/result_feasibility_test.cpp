// Tests of a solved result: the silent unit test and the delivery's report,
// each message with its number, arguments, level and records.
#include "result_feasibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dc_delivery.h"
#include "dc_order_out.h"
#include "feasibility_test_model.h"
#include "optimization_unit.h"
#include "sku_delivery.h"
#include "style_delivery.h"
#include "vendor.h"

using zdl::test::FeasModel;

namespace {

// Picks which record an expected message is tied to; product_of and geo_of map NONE, and any node
// of the other kind, to null.
enum Node { NONE, STYLE, SKU1, DC, STORE };

// K1 of ST1 at STORE1; P1 (type 1, 2 inners per outer, 3 units of K1 per
// inner) stocked at DC1.
struct ResultModel : FeasModel {
    sku *k1 = nullptr;
    pack *p1 = nullptr;
    store_sku_delivery *x1 = nullptr; // K1 at the store: requested, no need, no minimum
    // Every case starts from this state: DC1 stocks P1, and K1 at the store is requested with no
    // need and no minimum. Scenario 0 is the default that the scenario cases overwrite.
    ResultModel()
    {
        k1 = add_sku("K1");
        p1 = add_pack("P1", 2, {{k1, 3}}, 1);
        stock(p1);
        x1 = sku_need(k1, 0.0, 1, -1);
        r->options->scenario_cd = 0;
    }
    // Changes the one K1 store record the constructor made, instead of adding a second, and
    // returns it so a case can set its optimal quantity.
    store_sku_delivery *k1_at_store(double need, int requested, int order_min)
    {
        store_sku_deliv_set_need(x1, need);
        x1->requested = requested;
        x1->order_min = order_min;
        return x1;
    }
    // STYLE gives ST1's product and SKU1 gives K1's; the DC and STORE nodes give no product.
    product *product_of(Node n) { return n == STYLE ? st->product : n == SKU1 ? k1->product : nullptr; }
    geo *geo_of(Node n) { return n == DC ? dc1->geo : n == STORE ? s->geo : nullptr; }
};

// One row per case: the setup for a fresh model and the single message expected. The row gives the
// message number, its arguments in order, its product and geo records, and whether it is fatal.
struct Case {
    const char *name;
    std::function<void(ResultModel &)> setup;
    int number; // 0: nothing is reported
    std::vector<FeasModel::Arg> args;
    Node product, geo;
    int fatal;
};

// Each case runs the delivery report on its own fresh ResultModel. It then expects either no
// message at all or exactly one, with every field checked.
TEST(DeliveryResultFeasible, EachLimitTheResultMisses)
{
    const Case cases[] = {
        {"DC order of a pack the DC does not stock",
         [](ResultModel &m) { dc_delivery_add_order_out(m.dcd1, m.add_pack("P2", 4, {{m.k1, 1}}), 2, 1); },
         564, {2, "P2", "DC1", 7}, NONE, DC, 0},
        {"empty DC order of an unstocked pack",
         [](ResultModel &m) { dc_delivery_add_order_out(m.dcd1, m.add_pack("P2", 4, {{m.k1, 1}}), 0, 0); },
         0, {}, NONE, NONE, 0},
        {"store order of a pack its DC does not stock",
         [](ResultModel &m) { store_deliv_set_pack_qty(m.sd, m.add_pack("P2", 4, {{m.k1, 0}}), 1, 2, nullptr); },
         564, {6, "P2", "STORE1", 7}, NONE, STORE, 0},
        {"store SKU minimum missed",
         [](ResultModel &m) { store_sku_deliv_set_optimal_qty(m.k1_at_store(0.0, 1, 5), 3.9); },
         630, {3, "K1", "STORE1", 5, 7}, SKU1, STORE, 0},
        {"store SKU minimum that must be met",
         [](ResultModel &m) {
             m.r->options->must_meet_sku_min = 1;
             // The expected first argument is 3 here as it is in the case above, where the
             // quantity was 3.9, so the quantity is reported without its fraction.
             store_sku_deliv_set_optimal_qty(m.k1_at_store(0.0, 1, 5), 3.0);
         },
         698, {3, "K1", "STORE1", 5, 7}, SKU1, STORE, 1},
        {"virtual SKU minimum missed",
         [](ResultModel &m) {
             // A virtual SKU is reported by its style and size code, 38, against the style's
             // product. Its last two arguments come in the opposite order to those of a plain SKU
             // (7, 5 against 5, 7).
             sku *v = m.add_sku("V38");
             v->is_virtual_sku = 1;
             v->req_src_size_cd = 38;
             store_sku_deliv_set_optimal_qty(m.sku_need(v, 0.0, 1, 5), 3.0);
         },
         640, {3, "ST1", 38LL, "STORE1", 7, 5}, STYLE, STORE, 0},
        {"virtual SKU minimum that must be met",
         [](ResultModel &m) {
             // The same record as the case above, but with must_meet_sku_min set: 640 becomes 699
             // and fatal is expected.
             m.r->options->must_meet_sku_min = 1;
             sku *v = m.add_sku("V38");
             v->is_virtual_sku = 1;
             v->req_src_size_cd = 38;
             store_sku_deliv_set_optimal_qty(m.sku_need(v, 0.0, 1, 5), 3.0);
         },
         699, {3, "ST1", 38LL, "STORE1", 7, 5}, STYLE, STORE, 1},
        {"minimum met exactly",
         [](ResultModel &m) { store_sku_deliv_set_optimal_qty(m.k1_at_store(0.0, 1, 5), 5.0); }, 0, {}, NONE,
         NONE, 0},
        {"minimum of a SKU not requested",
         [](ResultModel &m) { store_sku_deliv_set_optimal_qty(m.k1_at_store(0.0, 0, 5), 0.0); }, 0, {}, NONE,
         NONE, 0},
        {"optimal quantity not a number",
         [](ResultModel &m) { store_sku_deliv_set_optimal_qty(m.k1_at_store(0.0, 1, 5), std::nan("")); }, 0, {},
         NONE, NONE, 0},
        {"DC order above its order-in maximum",
         [](ResultModel &m) {
             // The order-in limits are 2 to 4, and an order out of 5 exceeds the maximum, giving
             // 589 against DC1.
             dc_delivery_add_order_in(m.dcd1, m.p1, 2, 4, 0);
             dc_delivery_add_order_out(m.dcd1, m.p1, 5, 0);
         },
         589, {5, "P1", 7, 4, "DC1"}, NONE, DC, 0},
        {"DC order below its order-in minimum",
         [](ResultModel &m) {
             // An order out of 1 is below the order-in minimum of 2.
             dc_delivery_add_order_in(m.dcd1, m.p1, 2, 4, 0);
             dc_delivery_add_order_out(m.dcd1, m.p1, 1, 0);
         },
         552, {1, "P1", 2, 7}, NONE, DC, 0},
        {"vendor limit on the total over the DCs",
         [](ResultModel &m) {
             // Under scenario 2 the vendor's limits of 2 to 4 hold on the total over all DCs, so 5
             // is reported against the vendor with no geo, and the DC's own maximum of 5 plays no
             // part.
             m.r->options->scenario_cd = 2;
             vendor_add_order_in(request_get_vendor(m.r), m.p1, m.d, 2, 4, 0);
             dc_delivery_add_order_in(m.dcd1, m.p1, -1, 5, 0); // not the limit under scenario 2
             dc_delivery_add_order_out(m.dcd1, m.p1, 5, 0);
         },
         589, {5, "P1", 7, 4, "VENDOR"}, NONE, NONE, 0},
        {"vendor minimum",
         [](ResultModel &m) {
             m.r->options->scenario_cd = 2;
             vendor_add_order_in(request_get_vendor(m.r), m.p1, m.d, 2, 4, 0);
             dc_delivery_add_order_out(m.dcd1, m.p1, 1, 0);
         },
         552, {1, "P1", 2, 7}, NONE, NONE, 0},
        {"pack type maximum exceeded",
         [](ResultModel &m) {
             // The pack type 1 limits are 3 to 5, and P1 is of type 1. The expected count, 6, is
             // twice the quantity given here; in the next case 1 is reported as 2.
             store_deliv_add_pack_type_constr(m.sd, 1, 3, 5);
             store_deliv_set_pack_qty(m.sd, m.p1, 3, 0, nullptr);
         },
         590, {6, 1, 5, "STORE1", 7}, NONE, STORE, 0},
        {"pack type minimum missed",
         [](ResultModel &m) {
             store_deliv_add_pack_type_constr(m.sd, 1, 3, 5);
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         553, {2, 1, "STORE1", 7, 3}, NONE, STORE, 0},
        {"pack type minimum with no order of the type",
         [](ResultModel &m) { store_deliv_add_pack_type_constr(m.sd, 9, 3, -1); }, 553, {0, 9, "STORE1", 7, 3},
         NONE, STORE, 0},
        {"store-style maximum exceeded",
         [](ResultModel &m) {
             // One outer of P1 brings 6 units of ST1, 2 inners of 3, which is over the maximum of
             // 4.
             m.ssd->order_max = 4;
             m.ssd->order_min = 100; // not tested once the maximum is exceeded
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         591, {6, "ST1", 4, "STORE1", 7}, STYLE, STORE, 0},
        {"store-style minimum missed",
         [](ResultModel &m) {
             // The same 6 units, below the minimum of 8.
             m.ssd->order_min = 8;
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         554, {6, "ST1", "STORE1", 7, 8}, STYLE, STORE, 0},
        {"style total maximum exceeded",
         [](ResultModel &m) {
             // A style total has no store, so no geo is expected.
             style_delivery *sdl = style_add_delivery(m.st, m.d);
             sdl->order_max = 4;
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         592, {6, "ST1", 4, 7}, STYLE, NONE, 0},
        {"style total minimum missed",
         [](ResultModel &m) {
             style_delivery *sdl = style_add_delivery(m.st, m.d);
             sdl->order_min = 10;
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         555, {6, "ST1", 10, 7}, STYLE, NONE, 0},
        {"SKU total maximum exceeded",
         [](ResultModel &m) {
             // The same numbers as the style total case, but reported for K1 and its product.
             sku_add_delivery(m.k1, m.d)->order_max = 4;
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         592, {6, "K1", 4, 7}, SKU1, NONE, 0},
        {"SKU total minimum missed",
         [](ResultModel &m) {
             sku_add_delivery(m.k1, m.d)->order_min = 10;
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         555, {6, "K1", 10, 7}, SKU1, NONE, 0},
        {"virtual SKU total maximum exceeded",
         [](ResultModel &m) {
             // P2 holds 2 units of V38, and the order is reported as 2 against the maximum of 1.
             sku *v = m.add_sku("V38");
             v->is_virtual_sku = 1;
             v->req_src_size_cd = 38;
             sku_add_delivery(v, m.d)->order_max = 1;
             m.sku_need(v, 0.0, 1, -1);
             store_deliv_set_pack_qty(m.sd, m.add_pack("P2", 1, {{v, 2}}), 0, 1, nullptr);
             // Stocks P2, the last pack added, so the store order is not also reported as an
             // unstocked pack (564); only one message is expected.
             m.stock(m.r->packs_size ? GET_ARRAY_LIST(m.r->packs, pack *, m.r->packs_size - 1) : nullptr);
         },
         603, {2, "ST1", 38LL, 1, 7}, STYLE, NONE, 0},
        {"virtual SKU total minimum missed",
         [](ResultModel &m) {
             // Nothing is ordered, so the total is 0 against the minimum of 3.
             sku *v = m.add_sku("V38");
             v->is_virtual_sku = 1;
             v->req_src_size_cd = 38;
             sku_add_delivery(v, m.d)->order_min = 3;
         },
         604, {0, "ST1", 38LL, 3, 7}, STYLE, NONE, 0},
        {"less than half the need ordered, scenario 0",
         [](ResultModel &m) {
             // One outer gives 6 units against a need of 13, which is less than half the need.
             m.k1_at_store(13.0, 1, -1);
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         575, {"ST1", 7}, STYLE, NONE, 0},
        {"half the need ordered",
         [](ResultModel &m) {
             // 6 units against a need of 12 is exactly half, so nothing is reported.
             m.k1_at_store(12.0, 1, -1);
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         0, {}, NONE, NONE, 0},
        {"less than half the need ordered, scenario 1",
         [](ResultModel &m) {
             // The same order as the 575 case, but scenario 1 does not apply the half-need check.
             m.r->options->scenario_cd = 1;
             m.k1_at_store(13.0, 1, -1);
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         0, {}, NONE, NONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResultModel m;
        c.setup(m);
        // The report is called only for the messages it keeps; its return value is not checked.
        is_delivery_result_feasible(m.r, m.d);
        // Rows with number 0 expect no kept message and no stop of the run.
        if (c.number == 0) {
            EXPECT_EQ(m.kept(), 0);
            EXPECT_EQ(terminate_flg, 0);
            continue;
        }
        m.expect_only(c.number, c.args, m.product_of(c.product), m.geo_of(c.geo), c.fatal);
    }
}

// The silent test of one unit: 1 when every limit holds.
TEST(ResultFeasible, UnitTests)
{
    // feasible is the value is_result_feasible should return for the unit. Every case must also
    // keep no message.
    struct UnitCase {
        const char *name;
        std::function<void(ResultModel &, optimization_unit *)> setup;
        int feasible;
    } cases[] = {
        {"an order within every limit",
         [](ResultModel &m, optimization_unit *) { store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr); }, 1},
        {"a store order of a pack its DC does not stock",
         [](ResultModel &m, optimization_unit *u) {
             // P2 is part of the unit but DC1 does not stock it, so one ordered outer makes the
             // result infeasible.
             pack *p2 = m.add_pack("P2", 1, {{m.k1, 1}});
             opt_unit_add_pack(u, p2);
             store_deliv_set_pack_qty(m.sd, p2, 1, 0, nullptr);
         },
         0},
        {"an empty store order of an unstocked pack",
         [](ResultModel &m, optimization_unit *) {
             // An order of 0 of an unstocked pack does not count, as in the report test.
             store_deliv_set_pack_qty(m.sd, m.add_pack("P2", 1, {{m.k1, 1}}), 0, 0, nullptr);
         },
         1},
        {"a DC order above its order-in maximum",
         [](ResultModel &m, optimization_unit *u) {
             // The DC order-in limit is tested only when the unit has pack constraints; the next
             // case passes the same order without them.
             u->has_pack_constraints = 1;
             dc_delivery_add_order_in(m.dcd1, m.p1, -1, 2, 0);
             dc_delivery_add_order_out(m.dcd1, m.p1, 3, 0);
         },
         0},
        {"the same without pack constraints on the unit",
         [](ResultModel &m, optimization_unit *) {
             dc_delivery_add_order_in(m.dcd1, m.p1, -1, 2, 0);
             dc_delivery_add_order_out(m.dcd1, m.p1, 3, 0);
         },
         1},
        {"vendor limit on the total, scenario 2",
         [](ResultModel &m, optimization_unit *u) {
             // The vendor minimum of 4 against an order out of 3 fails under scenario 2.
             m.r->options->scenario_cd = 2;
             opt_unit_add_vendor_order_in(u, vendor_add_order_in(request_get_vendor(m.r), m.p1, m.d, 4, -1, 0));
             dc_delivery_add_order_out(m.dcd1, m.p1, 3, 0);
         },
         0},
        {"pack type maximum exceeded",
         [](ResultModel &m, optimization_unit *) {
             // This fails although the quantity given, 2, is under the maximum of 3, because the
             // report test counts such a quantity at twice its value.
             store_deliv_add_pack_type_constr(m.sd, 1, -1, 3);
             store_deliv_set_pack_qty(m.sd, m.p1, 2, 0, nullptr);
         },
         0},
        {"a pack type none of the unit's packs has",
         [](ResultModel &m, optimization_unit *) { store_deliv_add_pack_type_constr(m.sd, 9, 3, -1); }, 1},
        {"store-style maximum exceeded",
         [](ResultModel &m, optimization_unit *u) {
             // The limit counts only once the store-style record is in the unit. The 6 units of
             // one outer exceed the maximum of 5.
             opt_unit_add_store_style_delivery(u, m.ssd);
             m.ssd->order_max = 5;
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         0},
        {"style total minimum missed",
         [](ResultModel &m, optimization_unit *u) {
             // 6 units is below the minimum of 7 of the style total added to the unit.
             style_delivery *sdl = style_add_delivery(m.st, m.d);
             sdl->order_min = 7;
             opt_unit_add_style_delivery(u, sdl);
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         0},
        {"SKU total maximum exceeded",
         [](ResultModel &m, optimization_unit *u) {
             sku_delivery *kd = sku_add_delivery(m.k1, m.d);
             kd->order_max = 5;
             opt_unit_add_sku_delivery(u, kd);
             store_deliv_set_pack_qty(m.sd, m.p1, 1, 0, nullptr);
         },
         0},
    };
    // Each case builds a new model and unit holding DC1, the store, P1 and ST1, so a setup only
    // adds what differs.
    for (const UnitCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResultModel m;
        optimization_unit *u = optimization_unit_new(m.r, m.d);
        opt_unit_add_dc_delivery(u, m.dcd1);
        opt_unit_add_store_delivery(u, m.sd);
        opt_unit_add_pack(u, m.p1);
        opt_unit_add_style(u, m.st);
        c.setup(m, u);
        EXPECT_EQ(is_result_feasible(m.r, u), c.feasible);
        // The unit test is silent: it must keep no message, whatever its result.
        EXPECT_EQ(m.kept(), 0);
    }
}

}  // namespace
