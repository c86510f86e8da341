// The order and pack result tables, written from a small model with orders
// out into a library: which rows, with which values, in which order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data_loader_out.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "dc_pack_delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "module_runner.h"
#include "pack_rec_delivery.h"
#include "store_delivery_fixture.h"

using zdl::test::PackModel;

namespace {

typedef io_table_info *(*descriptor_fn)(io_table_info *);

// A library whose result table already holds a row of an earlier run, and
// the model's workflow manager pointed at it.
std::string library_for(PackModel &m, const std::string &name, const char *table)
{
    std::string lib = zdl::test::make_library(name);
    zdl::test::exec(lib, std::string("INSERT INTO ") + table + " (REQUEST_ID) VALUES (-99);");
    m.host.kernel().tables().map_library("OUT", lib);
    std::memcpy(m.wm->libref, "OUT     ", 8);
    return lib;
}

// Writes the tables in turn (as the export does) and returns the rows of the
// last, in the order written.
std::vector<std::string> write_tables(PackModel &m, const std::string &name, std::vector<descriptor_fn> inits)
{
    io_table_info last{};
    inits.back()(&last);
    std::string lib = library_for(m, name, last.table_name);
    for (descriptor_fn init : inits) {
        io_table_info info{};
        init(&info);
        EXPECT_FALSE(m.host.run([&] { io_export_table(m.r, m.wm, &info); })) << info.table_name;
    }
    return zdl::test::query(lib, std::string("SELECT * FROM ") + last.table_name + " ORDER BY rowid");
}

using Rows = std::vector<std::string>;

/* Delivery 7 at one DC serving two stores. Pack P (input, type 1, one unit
 * of SKU A per inner, 6 inners per outer): the DC bought 10 outers, STORE1
 * took 4 outers and 2 loose inners, STORE2 3 outers; 3 outers were opened
 * at 2.5 each. Pack Q (input, type 2) is offered at the DC without orders.
 * Pack R was recommended for delivery 7 and nobody ordered it. Pack U is
 * nowhere. */
struct OrderModel : PackModel {
    store *s2 = nullptr;
    store_delivery *sd2 = nullptr;
    dc_delivery *dcd = nullptr;
    sku *a = nullptr;
    sku *b = nullptr;
    pack *p = nullptr, *q = nullptr, *rec = nullptr, *u = nullptr;
    store_sku_delivery *a1 = nullptr; /* A at STORE1: need 20 */
    store_sku_delivery *a2 = nullptr; /* A at STORE2: need 18 */

    OrderModel()
    {
        r->id = 42;
        o->opt_geo_result_cd = 2;
        s2 = add_store("STORE2", 12);
        sd2 = store_add_delivery(s2, d);
        dcd = dc_add_delivery(dc1, d);
        dc_delivery_add_store_delivery(dcd, sd);
        dc_delivery_add_store_delivery(dcd, sd2);
        a = add_sku("A");
        b = add_sku("B");
        sku_set_req_src_size(a, 10);
        sku_set_std_size(a, 100);
        sku_set_req_src_size(b, 20);
        sku_set_std_size(b, 200);
        p = input_pack("P", 1, a);
        q = input_pack("Q", 2, b);
        rec = add_pack("R", 6, {{a, 1}}, 3);
        pack_rec_delivery *prd = pack_rec_delivery_new(r->pack_rec, d);
        pack_set_pack_rec_delivery(rec, prd);
        u = input_pack("U", 4, a);

        /* The stores' SKU records exist before any order reaches them. */
        a1 = need(a, 20.0);
        a2 = need_at_store2(a, 18.0);
        offer_at_dc(p, 2.5);
        offer_at_dc(q, 100.0);
        offer_at_dc(rec, 1.0);
        dc_delivery_add_order_out(dcd, p, 10, 0);
        offer(p, 0.5, 2.0);
        store_pack_delivery_set_costs(store_deliv_add_pack_delivery(sd2, p, d), 3.0, 1.0);
        store_deliv_add_store_order_out(sd, p, 4, 2, nullptr);
        store_deliv_add_store_order_out(sd2, p, 3, 0, nullptr);
    }

    store_sku_delivery *need_at_store2(sku *k, double qty)
    {
        store_style_delivery *ssd2 = store_style_get_delivery(store_add_style(s2, st), d);
        if (!ssd2) ssd2 = store_style_add_delivery(store_get_style(s2, st), d);
        if (INDEX_ARRAY_LIST(sd2->store_style_delivs, ssd2) < 0) store_deliv_add_style(sd2, ssd2);
        store_sku_delivery *x = store_sku_add_delivery(store_add_sku(s2, k), d);
        store_sku_deliv_set_need(x, qty);
        store_sku_deliv_set_penalty(x, 1.0, 1.0);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        x->store_style_delivery = ssd2;
        ADD_ARRAY_LIST(sd2->store_sku_delivs, x);
        ADD_HASH_MAP(sd2->store_sku_delivs_by_sku, k, x);
        store_deliv_add_sku(sd2, x);
        return x;
    }

    pack *input_pack(const char *id, int type, sku *k)
    {
        pack *x = add_pack(id, 6, {{k, 1}}, type);
        pack_set_source_flg(x, PACK_SOURCE_INPUT);
        return x;
    }

    void offer_at_dc(pack *x, double opening_cost)
    {
        dc_pack_delivery *dpd = dc_add_pack_delivery(dc1, x, d);
        dc_pack_delivery_set_opening_cost(dpd, opening_cost);
        dc_delivery_add_dc_pack_delivery(dcd, dpd);
    }
};

}  // namespace

TEST(ResPackTotal, OneRowPerOfferedPackAndNoneForAnUnorderedRecommendation)
{
    OrderModel m;
    Rows rows = write_tables(m, "res_pack_total", {init_exp_res_pack_total});
    EXPECT_EQ(rows, (Rows{"7|P|1|7.5|10|3|42", "7|Q|2|0|0|0|42"}));
    /* Only this run's rows: the earlier run's row is gone. */
    EXPECT_EQ(m.p->in_result, 1);
    EXPECT_EQ(m.q->in_result, 1);
    EXPECT_EQ(m.rec->in_result, 0);
    EXPECT_EQ(m.u->in_result, 0);
    EXPECT_EQ(m.host.count_logged("Recommended pack R for style ST1 in delivery 7"), 1);
}

TEST(ResPackTotal, RecommendationWarningNamesTheDeliveryTypeWhenThereAreTypes)
{
    OrderModel m;
    m.o->has_packrec_delivery_types = 1;
    delivery_type *t = delivery_type_new(m.r, 31);
    pack_rec_delivery_set_delivery_type(pack_get_pack_rec_delivery(m.rec), t);
    write_tables(m, "res_pack_total_types", {init_exp_res_pack_total});
    EXPECT_EQ(m.host.count_logged("Recommended pack R for style ST1 in delivery type 31"), 1);
}

/* R is recommended for a later delivery 8 but bought in delivery 7 only:
 * a row for 7, neither a row nor a warning for 8, and it stays published. */
TEST(ResPackTotal, RecommendationOrderedInAnEarlierDeliveryKeepsItsRow)
{
    OrderModel m;
    delivery *d8 = request_add_delivery(m.r, 8, 101, 0);
    pack_get_pack_rec_delivery(m.rec)->delivery = d8;
    dc_delivery_add_order_out(m.dcd, m.rec, 2, 0);
    dc_delivery *dcd8 = dc_add_delivery(m.dc1, d8);
    dc_pack_delivery *dpd8 = dc_add_pack_delivery(m.dc1, m.rec, d8);
    dc_pack_delivery_set_opening_cost(dpd8, 1.0);
    dc_delivery_add_dc_pack_delivery(dcd8, dpd8);
    Rows rows = write_tables(m, "res_pack_total_earlier", {init_exp_res_pack_total});
    EXPECT_EQ(rows, (Rows{"7|P|1|7.5|10|3|42", "7|Q|2|0|0|0|42", "7|R|3|2|2|2|42"}));
    EXPECT_EQ(m.rec->in_result, 1);
    EXPECT_FALSE(m.host.logged("Recommended pack R"));
    EXPECT_EQ(write_tables(m, "res_pack_earlier", {init_exp_res_pack}), (Rows{"P|A|1|42", "Q|B|1|42", "R|A|1|42"}));
}

TEST(ResPackGeoQty, LevelCodeChoosesStoreAndDcRows)
{
    struct Case {
        int code;
        Rows rows;
    };
    const Rows store_rows = {"7|P|1|STORE1|8|1|4|2|42", "7|P|1|STORE2|9|0|3|0|42"};
    const Case cases[] = {
        {0, store_rows},
        {1, {"7|P|1|DC1|17|1|7|2|42", "7|Q|2|DC1|0|0|0|0|42"}},
        {2, {store_rows[0], store_rows[1], "7|P|1|DC1|17|1|7|2|42", "7|Q|2|DC1|0|0|0|0|42"}},
        {3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        OrderModel m;
        m.o->opt_geo_result_cd = c.code;
        /* The pack total marks R and U as without result: they get no rows. */
        EXPECT_EQ(write_tables(m, "res_pack_geo_qty", {init_exp_res_pack_total, init_exp_res_pack_geo_qty}), c.rows);
    }
}

TEST(ResPackGeoQty, WithoutThePackTotalEveryPackIsWritten)
{
    OrderModel m;
    m.o->opt_geo_result_cd = 1;
    Rows rows = write_tables(m, "res_pack_geo_qty_all", {init_exp_res_pack_geo_qty});
    EXPECT_EQ(rows, (Rows{"7|P|1|DC1|17|1|7|2|42", "7|Q|2|DC1|0|0|0|0|42", "7|R|3|DC1|0|0|0|0|42",
                          "7|U|4|DC1|0|0|0|0|42"}));
}

TEST(ResPackGeoQty, NegativeHandlingRateIsAFatalMessage)
{
    // STORE2 takes 3 outers and no loose inner of P; STORE1 4 outers at 2.
    // The message names the cost and what it is: an infinite rate times no
    // inners is not a number, not a negative cost.
    struct Case {
        double outer, inner;  // STORE2's rates
        const char *says;
    } cases[] = {
        {-5.0, 1.0, "Pack P at DC DC1 in delivery 7: the outer handling cost of its stores' orders is -7,"},
        {3.0, HUGE_VAL, "Pack P at DC DC1 in delivery 7: the inner handling cost of its stores' orders is not a number,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        OrderModel m;
        m.o->opt_geo_result_cd = 1;
        store_pack_delivery_set_costs(store_deliv_get_pack_delivery(m.sd2, m.p, m.d), c.outer, c.inner);
        write_tables(m, "res_pack_geo_qty_neg", {init_exp_res_pack_geo_qty});
        EXPECT_EQ(terminate_flg, 1);
        terminate_flg = 0;
        EXPECT_TRUE(m.host.logged(c.says));
    }
}

/* STORE1: A need 2.5 planned 2.9, B need 1 planned 3; STORE2: A need 4
 * planned 4, B not requested and planned 0 (passed over). */
TEST(ResProdGeoSizeQty, PlannedQuantityIsTruncatedAndDcRowsSumTheStores)
{
    struct Case {
        int code;
        int use_std;
        Rows rows;
    };
    const Case cases[] = {
        {2, 0, {"7|ST1|STORE1|10|2|0|0.5|42", "7|ST1|STORE2|10|4|0|0|42", "7|ST1|DC1|10|6|0|0.5|42",
                "7|ST1|STORE1|20|3|2|0|42", "7|ST1|DC1|20|3|2|0|42"}},
        {1, 1, {"7|ST1|DC1|100|6|0|0.5|42", "7|ST1|DC1|200|3|2|0|42"}},
        {0, 0, {"7|ST1|STORE1|10|2|0|0.5|42", "7|ST1|STORE2|10|4|0|0|42", "7|ST1|STORE1|20|3|2|0|42"}},
        {3, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        OrderModel m;
        m.o->opt_geo_result_cd = c.code;
        m.o->use_std_size_cd = c.use_std;
        store_sku_deliv_set_need(m.a1, 2.5);
        store_sku_deliv_set_optimal_qty(m.a1, 2.9);
        store_sku_deliv_set_optimal_qty(m.need(m.b, 1.0), 3.0);
        store_sku_deliv_set_need(m.a2, 4.0);
        store_sku_deliv_set_optimal_qty(m.a2, 4.0);
        store_sku_delivery *b2 = m.need_at_store2(m.b, 0.0);
        store_sku_deliv_set_optimal_qty(b2, 0.0);
        store_sku_deliv_set_requested(b2, 0);
        EXPECT_EQ(write_tables(m, "res_prod_geo_size_qty", {init_exp_res_prod_geo_size_qty}), c.rows);
    }
}

TEST(ResProdGeoSizeQty, PlannedQuantityThatIsNotANumberIsAFatalMessage)
{
    OrderModel m;
    store_sku_deliv_set_optimal_qty(m.a1, std::nan(""));
    Rows rows = write_tables(m, "res_prod_geo_size_qty_nan", {init_exp_res_prod_geo_size_qty});
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_TRUE(m.host.logged("SKU A at store STORE1 in delivery 7"));
}

/* STORE1 orders 4 outers and 2 inners of P: 26 units of A against a need
 * of 20 (6 over at 1 each); handling 4 x 2.0 + 2 x 0.5 = 9; STORE2 orders
 * 3 outers (18 units against a need of 18): handling 9; the DC opened 3
 * outers at 2.5. */
TEST(ResOptObjectiveValue, TotalRowAndDcRowsByLevelCode)
{
    struct Case {
        int code;
        Rows rows;
    };
    const std::string row = "|25.5|6|31.5|42";
    const Case cases[] = {
        {0, {"7|DC1" + row}},
        {1, {"7|ALL" + row}},
        {2, {"7|ALL" + row, "7|DC1" + row}},
        {3, {"7|ALL" + row}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        OrderModel m;
        request_add_geo(m.r, "ALL", 1, 1, 0);
        m.o->opt_geo_result_cd = c.code;
        EXPECT_EQ(write_tables(m, "res_opt_objective_value", {init_exp_res_opt_objective_value}), c.rows);
    }
}

TEST(ResOptObjectiveValue, NegativeCostIsAFatalMessage)
{
    OrderModel m;
    m.o->opt_geo_result_cd = 1;
    dc_pack_delivery_set_opening_cost(dc_get_pack_delivery(m.dc1, m.p, m.d), -10.0);
    Rows rows = write_tables(m, "res_opt_objective_value_neg", {init_exp_res_opt_objective_value});
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(terminate_flg, 1);
}

TEST(ResPack, PacksWithAResultAndTheVendorsActualSku)
{
    OrderModel m;
    /* Recommended pack V of the virtual SKU VX (actual SKUs X1 of ACME and
     * X2 of BETA), bought from BETA and ordered at the DC. */
    sku *vx = m.add_sku("VX");
    sku *x1 = m.add_sku("X1");
    sku *x2 = m.add_sku("X2");
    sku_set_is_virtual_sku(vx, 1);
    sku_set_vendor(x1, const_cast<char *>("ACME"));
    sku_set_vendor(x2, const_cast<char *>("BETA"));
    for (sku *x : {x1, x2}) {
        sku_set_virtual_sku(x, vx);
        sku_add_actual_sku(vx, x);
    }
    pack *v = m.add_pack("V", 2, {{vx, 0}}, 5);
    v->vendor = const_cast<char *>("BETA");
    m.offer_at_dc(v, 0.0);
    dc_delivery_add_order_out(m.dcd, v, 1, 0);
    Rows rows = write_tables(m, "res_pack", {init_exp_res_pack_total, init_exp_res_pack});
    EXPECT_EQ(rows, (Rows{"P|A|1|42", "Q|B|1|42", "V|X2|0|42"}));
    EXPECT_EQ(m.host.count_logged("Recommended pack V holds fewer than one unit of SKU X2"), 1);
}

TEST(ResPackHier, OneRowPerPackWithAResult)
{
    OrderModel m;
    Rows rows = write_tables(m, "res_pack_hier", {init_exp_res_pack_total, init_exp_res_pack_hier});
    EXPECT_EQ(rows, (Rows{"P|1|6|42", "Q|2|6|42"}));
}

TEST(ResPackGeoConstr, OrderedOutersOrMinusOneWithoutOptimization)
{
    struct Case {
        int req_type;
        Rows rows;
    };
    const Case cases[] = {
        {REQ_OPT, {"7|P|1|DC1|10|10|42", "7|Q|2|DC1|0|0|42"}},
        {REQ_REC, {"7|P|1|DC1|-1|-1|42", "7|Q|2|DC1|-1|-1|42"}},
        {REQ_LDR, {"7|P|1|DC1|-1|-1|42", "7|Q|2|DC1|-1|-1|42"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.req_type);
        OrderModel m;
        m.r->req_type = c.req_type;
        EXPECT_EQ(write_tables(m, "res_pack_geo_constr", {init_exp_res_pack_total, init_exp_res_pack_geo_constr}),
                  c.rows);
    }
}
