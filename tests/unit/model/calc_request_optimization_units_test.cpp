// Splitting a delivery into optimization units: which SKUs are solved
// together, which units are split per DC or dropped, and what a finished
// unit gathers, in which order.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "data_loader_workflow.h"
#include "dc_order_in.h"
#include "module_runner.h"
#include "optimization_unit_fixture.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_type_constraint.h"
#include "vendor.h"
#include "workflow_steps.h"
#include "zandrel_milp_options.h"

using zdl::test::dc_ids;
using zdl::test::pack_ids;
using zdl::test::sku_ids;
using zdl::test::store_ids;
using zdl::test::style_ids;
using zdl::test::UnitModel;

namespace {

// The SKUs of each unit, units in the delivery's order, separated by "|".
std::string unit_skus(const UnitModel &m)
{
    // Builds a string such as "A1,B1|B2": each unit's SKU ids from sku_ids, units joined by "|" in
    // the order m.units() gives them, and an empty string when the delivery has no unit.
    std::string s;
    for (optimization_unit *u : m.units()) s += (s.empty() ? "" : "|") + sku_ids(u);
    return s;
}

// Styles A and B without limits; SKU A1 of A and the given SKUs of B, each
// needed 4 at store S1 of DC1. A recommending run makes its styles and
// store records with the lists recommendation fills.
struct TwoStyleModel : UnitModel {
    // a1 is A's only SKU, bs holds B's SKUs in the order given, and s is the one store, served by
    // DC1, where every SKU is needed 4.
    style *a = nullptr, *b = nullptr;
    sku *a1 = nullptr;
    std::vector<sku *> bs;
    store *s = nullptr;

    // By default B has the single SKU B1.
    explicit TwoStyleModel(std::initializer_list<const char *> b_skus = {"B1"}, bool recommending = false)
    {
        // run_rec is set before any style or store record is made, so those records are built as a
        // recommending run builds them.
        if (recommending) o->run_rec = 1;
        a = add_style("A");
        b = add_style("B");
        // Both styles get a delivery record with no minimum or maximum, so a style alone binds
        // none of its SKUs together; only packs or constraints join them.
        style_limit(a, -1, -1);
        style_limit(b, -1, -1);
        a1 = add_sku("A1", a);
        for (const char *id : b_skus) bs.push_back(add_sku(id, b));
        dc *c = add_dc("DC1");
        s = add_store("S1");
        serve(s, c);
        need(s, a1, 4);
        for (sku *k : bs) need(s, k, 4);
    }
};

}  // namespace

TEST(CalcRequestOptimizationUnits, NoNeedAndNoMinimumGivesNoUnit)
{
    UnitModel m;
    style *a = m.add_style("A");
    // A maximum alone is set and no store need is added, so although P1 offers A1 nothing asks for
    // a unit.
    m.style_limit(a, -1, 10); // a maximum alone does not ask for a unit
    sku *a1 = m.add_sku("A1", a);
    dc *c = m.add_dc("DC1");
    store *s = m.add_store("S1");
    m.serve(s, c);
    m.add_pack("P1", 2, {{a1, 1}});
    // The last argument is the algorithm code; 0 is used in most cases here, and the
    // limited-setting cases show it decides whether a setting joins SKUs.
    calc_request_optimization_units(m.r, m.d, 0);
    EXPECT_EQ(m.d->optimization_units_size, 0);
}

TEST(CalcRequestOptimizationUnits, SkusOfDifferentStylesInOnePackShareAUnit)
{
    TwoStyleModel m({"B1", "B2"});
    // P1 holds B1 and A1 together; P2 holds only B1's sibling B2.
    m.add_pack("P1", 2, {{m.bs[0], 1}, {m.a1, 1}});
    m.add_pack("P2", 2, {{m.bs[1], 1}});
    calc_request_optimization_units(m.r, m.d, 0);
    // The pack ties A1 and B1 (A1's unit owns it, B1's merges in); B2 shares
    // only a style without limits and stays alone.
    ASSERT_EQ(unit_skus(m), "A1,B1|B2");
    optimization_unit *u = m.units()[0];
    EXPECT_EQ(pack_ids(u), "P1");
    EXPECT_EQ(style_ids(u), "A,B");
    EXPECT_EQ(store_ids(u), "S1");
    EXPECT_EQ(dc_ids(u), "DC1");
    // Two store-SKU records: A1 and B1 at S1; B2's record belongs to the second unit.
    EXPECT_EQ(u->store_sku_deliveries_size, 2);
    EXPECT_EQ(pack_ids(m.units()[1]), "P2");
}

TEST(CalcRequestOptimizationUnits, SkusOfOneStyleJoinOnlyWhenTheStyleBindsThem)
{
    struct Case {
        const char *name;
        int style_max;       // style delivery maximum (-1 none)
        int store_style_min; // store-style minimum at S1 (-1 none)
        bool bound_by_setting;
        int algo;
        bool a2_is_stood_for; // A2 is an actual SKU behind a virtual one
        const char *expected;
    };
    // Each case gives A1 and A2 a pack of their own and a need of 4 at S1, so only the bound being
    // tested can put them in one unit.
    const Case cases[] = {
        {"nothing binds", -1, -1, false, 0, false, "A1|A2"},
        {"style delivery limit", 20, -1, false, 0, false, "A1,A2"},
        {"store style constraint", -1, 3, false, 0, false, "A1,A2"},
        {"limited setting, MILP recommendation", -1, -1, true, 1, false, "A1,A2"},
        {"limited setting, heuristic", -1, -1, true, 0, false, "A1|A2"},
        {"actual SKU behind a virtual SKU", -1, -1, false, 0, true, "A1"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        UnitModel m;
        style *a = m.add_style("A");
        m.style_limit(a, -1, t.style_max);
        sku *a1 = m.add_sku("A1", a);
        sku *a2 = m.add_sku("A2", a);
        dc *c = m.add_dc("DC1");
        store *s = m.add_store("S1");
        m.serve(s, c);
        m.need(s, a1, 4);
        m.need(s, a2, 4);
        m.add_pack("P1", 2, {{a1, 1}});
        m.add_pack("P2", 2, {{a2, 1}});
        // The store-style minimum is written straight into the record style_at returns, only when
        // the case asks for one.
        if (t.store_style_min >= 0) m.style_at(s, a)->order_min = t.store_style_min;
        // A recommendation setting for the delivery, capped at 2 recommended packs, covers style
        // A; it joins A1 and A2 under algorithm 1 but leaves them apart under algorithm 0.
        if (t.bound_by_setting) {
            m.o->run_rec = 1;
            pack_rec_delivery *p = pack_rec_add_delivery(request_add_pack_rec(m.r), m.d);
            p->num_pack_rec_max = 2;
            pack_rec_delivery_add_style(p, a);
            style_set_pack_rec_delivery(a, p);
        }
        // With A1 as A2's virtual SKU, A2 appears in no unit and the result is "A1" alone.
        if (t.a2_is_stood_for) a2->virtual_sku = a1;
        calc_request_optimization_units(m.r, m.d, t.algo);
        EXPECT_EQ(unit_skus(m), t.expected);
    }
}

TEST(CalcRequestOptimizationUnits, MultiStyleSettingMakesOneUnitWithThePacksOfItsStyles)
{
    TwoStyleModel m({"B1"}, true);
    m.add_pack("PB", 2, {{m.bs[0], 1}});
    m.add_pack("PA", 2, {{m.a1, 1}});
    // One setting spans both styles with a total of 3 packs and multi-style recommendation
    // allowed; under algorithm 2 it puts A1 and B1 in one unit although no pack holds both.
    pack_rec_delivery *p = pack_rec_add_delivery(request_add_pack_rec(m.r), m.d);
    p->num_total_pack_max = 3;
    p->allow_multi_style_pack_rec = 1;
    pack_rec_delivery_add_style(p, m.a);
    pack_rec_delivery_add_style(p, m.b);
    calc_request_optimization_units(m.r, m.d, 2);
    ASSERT_EQ(m.d->optimization_units_size, 1);
    optimization_unit *u = m.units()[0];
    // Packs by style of the setting, then request order within a style.
    EXPECT_EQ(sku_ids(u), "A1,B1");
    // PA comes first though PB was added first, because the setting lists style A before B.
    EXPECT_EQ(pack_ids(u), "PA,PB");
    ASSERT_EQ(u->pack_rec_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(u->pack_rec_deliveries, pack_rec_delivery *, 0), p);
    EXPECT_EQ(u->is_separable_by_dc, 0); // the setting's limit spans DCs
}

TEST(CalcRequestOptimizationUnits, SharedPackTypeMergesOnlyWhenAStoreConstrainsIt)
{
    for (bool constrained : {false, true}) {
        SCOPED_TRACE(constrained ? "constrained" : "free");
        TwoStyleModel m;
        // Both packs get the same pack type 5 and share no SKU.
        m.add_pack("P1", 2, {{m.a1, 1}}, 5);
        m.add_pack("P2", 2, {{m.bs[0], 1}}, 5);
        // S1's constraint names type 5 with -1 and 10 as its other two values; only with it do A1
        // and B1 merge, and then the unit holds both packs.
        if (constrained) store_deliv_add_pack_type_constr(m.sd_of(m.s), 5, -1, 10);
        calc_request_optimization_units(m.r, m.d, 0);
        if (constrained) {
            ASSERT_EQ(unit_skus(m), "A1,B1");
            EXPECT_EQ(pack_ids(m.units()[0]), "P1,P2");
        } else {
            EXPECT_EQ(unit_skus(m), "A1|B1");
        }
    }
}

TEST(CalcRequestOptimizationUnits, UnitWithoutCrossDcLimitsIsSolvedPerDc)
{
    struct Case {
        const char *name;
        int scenario;
        int sku_max;
        const char *dcs;    // per unit, "|" between units
        const char *stores; // the same
    };
    // S1 and S3 are served by DC1, S2 by DC2. With no limits the unit is split into one piece per
    // DC (DC1 with S1,S3; DC2 with S2); scenario code 2 or a SKU maximum of 30 keeps one unit
    // whose stores run S1,S3,S2.
    const Case cases[] = {
        {"no limits", 0, -1, "DC1|DC2", "S1,S3|S2"},
        {"DC split scenario", 2, -1, "DC1,DC2", "S1,S3,S2"},
        {"SKU maximum spans DCs", 1, 30, "DC1,DC2", "S1,S3,S2"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        UnitModel m;
        m.o->scenario_cd = t.scenario;
        style *a = m.add_style("A");
        m.style_limit(a, -1, -1);
        sku *a1 = m.add_sku("A1", a);
        m.sku_limit(a1, -1, t.sku_max);
        dc *c1 = m.add_dc("DC1");
        dc *c2 = m.add_dc("DC2");
        store *s1 = m.add_store("S1");
        store *s2 = m.add_store("S2");
        store *s3 = m.add_store("S3");
        m.serve(s1, c1);
        m.serve(s2, c2);
        m.serve(s3, c1);
        m.need(s1, a1, 4);
        m.need(s2, a1, 4);
        m.need(s3, a1, 4);
        m.add_pack("P1", 2, {{a1, 1}});
        calc_request_optimization_units(m.r, m.d, 0);
        std::string dcs, stores;
        for (optimization_unit *u : m.units()) {
            dcs += (dcs.empty() ? "" : "|") + dc_ids(u);
            stores += (stores.empty() ? "" : "|") + store_ids(u);
            EXPECT_EQ(sku_ids(u), "A1");
            EXPECT_EQ(pack_ids(u), "P1");
            // Even the per-DC pieces report is_separable_by_dc as 0 once built.
            EXPECT_EQ(u->is_separable_by_dc, 0);
            // One SKU per unit, so each store brings exactly one store-SKU record.
            EXPECT_EQ(u->store_sku_deliveries_size, u->stores_size);
        }
        EXPECT_EQ(dcs, t.dcs);
        EXPECT_EQ(stores, t.stores);
    }
}

TEST(CalcRequestOptimizationUnits, UnitsWithoutPackStyleOrStoreNeedAreDropped)
{
    struct Case {
        const char *name;
        bool pack;
        bool style_delivery;
        bool store_need; // else only a SKU minimum asks for the unit
        int expected_units;
    };
    const Case cases[] = {
        {"complete", true, true, true, 1},
        {"no pack", false, true, true, 0},
        {"style not in the delivery", true, false, true, 0},
        {"no store needs the SKU", true, true, false, 0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        UnitModel m;
        style *a = m.add_style("A");
        if (t.style_delivery) m.style_limit(a, -1, -1);
        sku *a1 = m.add_sku("A1", a);
        // A1's minimum of 5 asks for a unit even when no store needs it, so each missing piece
        // alone is what drops the unit to 0.
        m.sku_limit(a1, 5, -1);
        dc *c = m.add_dc("DC1");
        store *s = m.add_store("S1");
        m.serve(s, c);
        if (t.store_need) m.need(s, a1, 4);
        if (t.pack) m.add_pack("P1", 2, {{a1, 1}});
        calc_request_optimization_units(m.r, m.d, 0);
        EXPECT_EQ(m.d->optimization_units_size, t.expected_units);
    }
}

TEST(CalcRequestOptimizationUnits, CompletedUnitGathersTheDeliveryRecordsOfItsDcsAndStores)
{
    UnitModel m;
    // These four option values are copied into the finished unit as its handling, mismatch, over
    // and under factors.
    m.o->handling_cost_factor = 2.5;
    m.o->mismatch_penalty_factor = 0.5;
    m.o->over_penalty_factor = 3.0;
    m.o->under_penalty_factor = 4.0;
    style *a = m.add_style("A");
    style *b = m.add_style("B");
    style_delivery *a_limit = m.style_limit(a, 2, -1);
    m.style_limit(b, -1, -1);
    sku *a1 = m.add_sku("A1", a);
    sku *a2 = m.add_sku("A2", a);
    sku *b1 = m.add_sku("B1", b);
    sku_delivery *a2_limit = m.sku_limit(a2, 3, -1);
    // A1 gets a SKU record without limits, so A2's record with its minimum of 3 is the only one
    // the unit gathers.
    m.sku_limit(a1, -1, -1); // a record without a limit stays out
    dc *c = m.add_dc("DC1");
    store *s1 = m.add_store("S1");
    store *s2 = m.add_store("S2");
    m.serve(s1, c);
    m.serve(s2, c);
    m.need(s1, a1, 4);
    m.need(s1, a2, 4);
    m.need(s2, a1, 4);
    m.need(s2, b1, 4); // another unit's SKU at the same store
    pack *p1 = m.add_pack("P1", 2, {{a1, 1}, {a2, 1}});
    pack *p2 = m.add_pack("P2", 3, {{a1, 2}});
    pack *pb = m.add_pack("PB", 3, {{b1, 2}});
    // DC order-ins for P1 (A's unit) and PB (B's unit), and a vendor order-in for P2; each unit
    // keeps only the orders of its own packs.
    dc_delivery_add_order_in(m.dcd_of(c), p1, 2, -1, 0);
    dc_delivery_add_order_in(m.dcd_of(c), pb, 1, -1, 0);
    vendor_add_order_in(request_get_vendor(m.r), p2, m.d, -1, -1, 0);
    calc_request_optimization_units(m.r, m.d, 0);

    ASSERT_EQ(unit_skus(m), "A1,A2|B1");
    optimization_unit *u = m.units()[0];
    EXPECT_EQ(pack_ids(u), "P1,P2");
    EXPECT_EQ(style_ids(u), "A");
    EXPECT_EQ(dc_ids(u), "DC1");
    EXPECT_EQ(store_ids(u), "S1,S2");
    EXPECT_EQ(u->handling_factor, 2.5);
    EXPECT_EQ(u->mismatch_factor, 0.5);
    EXPECT_EQ(u->over_factor, 3.0);
    EXPECT_EQ(u->under_factor, 4.0);
    ASSERT_EQ(u->sku_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(u->sku_deliveries, sku_delivery *, 0), a2_limit);
    ASSERT_EQ(u->style_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(u->style_deliveries, style_delivery *, 0), a_limit);
    EXPECT_EQ(u->dc_deliveries_size, 1);
    // Two DC pack records (P1 and P2 at DC1) and four store pack records: two packs times two
    // stores.
    EXPECT_EQ(u->dc_pack_deliveries_size, 2);
    EXPECT_EQ(u->store_pack_deliveries_size, 4);
    // Store by store: S1's A1 and A2, then S2's A1 (S2's B1 belongs elsewhere).
    ASSERT_EQ(u->store_sku_deliveries_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(u->store_sku_deliveries, store_sku_delivery *, 2)->store, s2);
    // Style A at S1 and at S2.
    EXPECT_EQ(u->store_style_deliveries_size, 2);
    ASSERT_EQ(u->dc_orders_in_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(u->dc_orders_in, dc_order_in *, 0)->pack, p1);
    EXPECT_EQ(u->vendor_orders_in_size, 1);
    // Both units report pack constraints: A's has P1's DC order-in with a minimum of 2, B's has
    // PB's with a minimum of 1.
    EXPECT_EQ(u->has_pack_constraints, 1);
    ASSERT_NE(u->milp_options, nullptr);
    // The unit gets MILP options with a time limit of 30 although no option here sets one.
    EXPECT_EQ(u->milp_options->maxtime, 30.0);

    optimization_unit *ub = m.units()[1];
    EXPECT_EQ(pack_ids(ub), "PB");
    // B's unit lists both of DC1's stores though only S2 needs B1, and holds that one store-SKU
    // record.
    EXPECT_EQ(store_ids(ub), "S1,S2");
    EXPECT_EQ(ub->store_sku_deliveries_size, 1);
    EXPECT_EQ(ub->has_pack_constraints, 1);
}

TEST(CalcRequestOptimizationUnits, VendorLimitWithoutBoundsLeavesNoPackConstraint)
{
    UnitModel m;
    m.o->scenario_cd = 2;
    style *a = m.add_style("A");
    m.style_limit(a, -1, -1);
    sku *a1 = m.add_sku("A1", a);
    dc *c = m.add_dc("DC1");
    store *s = m.add_store("S1");
    m.serve(s, c);
    m.need(s, a1, 4);
    pack *p1 = m.add_pack("P1", 2, {{a1, 1}});
    // The vendor order-in for P1 is gathered into the unit, but with these values it adds no pack
    // constraint.
    vendor_add_order_in(request_get_vendor(m.r), p1, m.d, 0, -1, 0);
    calc_request_optimization_units(m.r, m.d, 0);
    ASSERT_EQ(m.d->optimization_units_size, 1);
    EXPECT_EQ(m.units()[0]->vendor_orders_in_size, 1);
    EXPECT_EQ(m.units()[0]->has_pack_constraints, 0);
}

// The example request, imported in process: two styles that share no pack
// and carry only store-level limits, stores split over two DCs. Each style
// becomes one unit per DC, every unit with its DC's four stores.
TEST(CalcRequestOptimizationUnits, ExampleRequestGivesOneUnitPerStyleAndDc)
{
    // The SQL is read from the source tree and turned into a library the kernel maps under the
    // name UT.
    std::ifstream in(std::string(ZDL_SOURCE_DIR) + "/examples/example_request.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    zdl::test::TestHost host;
    std::string path = zdl::test::make_library("units_example", sql.str());
    host.kernel().tables().map_library("UT", path);
    workflow_manager *wm = new_workflow_manager();
    request *r = wm->request;
    // libref holds exactly 8 characters, blank-padded.
    std::memcpy(wm->libref, "UT      ", 8);
    std::vector<std::string> got;
    bool stopped = host.run([&] {
        // The module code reads terminate_flg, all_wm and global_request, so they are set inside
        // the run before the import.
        terminate_flg = 0;
        all_wm = wm;
        global_request = r;
        import_request_data(r, wm);
        for (delivery *d = request_get_first_delivery(r); d; d = request_get_next_delivery(r, d)) {
            calc_request_optimization_units(r, d, r->options->opt_algorithm_cd);
            for (int32_t i = 0; i < d->optimization_units_size; ++i) {
                optimization_unit *u = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i);
                got.push_back(std::to_string(d->id) + " " + dc_ids(u) + " " + store_ids(u) + " " + sku_ids(u) +
                              " " + pack_ids(u) + " " + std::to_string(u->store_sku_deliveries_size) + " " +
                              std::to_string(u->store_style_deliveries_size));
            }
        }
    });
    // all_wm is cleared as soon as the run returns, before any assertion can leave the test early.
    all_wm = nullptr;
    ASSERT_FALSE(stopped) << host.exit_code();
    // Each line is delivery id, DC, stores, SKUs, packs, store-SKU count and store-style count:
    // crew has 5 SKUs at 4 stores, giving 20; v-neck 4 SKUs at 4 stores, giving 16; each unit has
    // one style record per store, giving 4.
    const std::string crew = "TEE_CREW_XS,TEE_CREW_S,TEE_CREW_M,TEE_CREW_L,TEE_CREW_XL PP_TEE_CREW,BK_TEE_CREW_XS,"
                             "BK_TEE_CREW_S,BK_TEE_CREW_M,BK_TEE_CREW_L,BK_TEE_CREW_XL 20 4";
    const std::string vneck = "TEE_VNECK_S,TEE_VNECK_M,TEE_VNECK_L,TEE_VNECK_XL PP_TEE_VNECK,BK_TEE_VNECK_S,"
                              "BK_TEE_VNECK_M,BK_TEE_VNECK_L,BK_TEE_VNECK_XL 16 4";
    const std::string east = "DC_EAST STORE_001,STORE_002,STORE_003,STORE_004 ";
    const std::string west = "DC_WEST STORE_005,STORE_006,STORE_007,STORE_008 ";
    std::vector<std::string> expected;
    // Within each delivery the units come by style, then by DC: east crew, west crew, east v-neck,
    // west v-neck.
    for (const char *d : {"1 ", "2 "})
        for (const std::string &unit : {east + crew, west + crew, east + vneck, west + vneck})
            expected.push_back(d + unit);
    EXPECT_EQ(got, expected);
    workflow_manager_delete_pools(wm);
}
