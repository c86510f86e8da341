// The profile and size-need result tables, written from a model filled by
// hand with profile plans and needs into a library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data_loader_out.h"
#include "error_handler.h"
#include "module_runner.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "size_translation.h"
#include "store_delivery_fixture.h"
#include "style_delivery.h"

using zdl::test::PackModel;

namespace {

using Rows = std::vector<std::string>;

/* Style ST1 (under department DEPT) in delivery 7 at STORE1 and STORE2,
 * both of which chose cluster 1 of profile 5 (store category 3, SMALL);
 * cluster 1 holds standard sizes 100 (SKU A, source size 10), 200 (no SKU;
 * the department translates source size 20 to it) and 300, which no
 * request row asks for. STORE2 also has cluster 2 (size 100 only). */
struct ProfileModel : PackModel {
    store *s2 = nullptr;
    store_style_delivery *ssd2 = nullptr;
    profile *prof = nullptr;
    profile_cluster *c1 = nullptr;
    profile_cluster *c2 = nullptr;
    sku *a = nullptr;
    std::string lib; /* the library of the last write */

    ProfileModel()
    {
        r->id = 42;
        o->run_opt = 0;
        o->run_plk = 1;
        o->size_trans_prod_lvl = 1;
        product *dept = request_add_product(r, "DEPT", 1, 1);
        product_add_parent(st->product, dept);
        request_add_size_translation(r, dept, 20, 200);
        ADD_HASH_MAP(o->store_cat_nm_by_id, static_cast<intptr_t>(3), const_cast<char *>("SMALL"));
        a = add_sku("A");
        sku_set_req_src_size(a, 10);
        sku_set_std_size(a, 100);
        style_add_delivery(st, d);
        s2 = add_store("STORE2", 12);
        store_in(s2);
        ssd2 = store_style_add_delivery(store_add_style(s2, st), d);

        prof = request_create_profile(r, st->product, 5, 20240101, 20241231, 20231201, 3);
        c1 = profile_add_cluster(prof, 1);
        profile_cluster_add_size(c1, 100, 0.25);
        profile_cluster_add_size(c1, 200, 0.75);
        profile_cluster_size_set_requested(profile_cluster_add_size(c1, 300, 0.0), c1, 0);
        c2 = profile_add_cluster(prof, 2);
        profile_cluster_add_size(c2, 100, 1.0);
        plan(ssd, c1, 7.5, 0);
        plan(ssd2, c1, 6.0, 1);
        plan(ssd2, c2, 5.0, 0);
    }

    profile_plan *plan(store_style_delivery *at, profile_cluster *pc, double score, int near)
    {
        profile_plan *x = profile_plan_new(at);
        profile_plan_set_cluster(x, pc);
        profile_plan_set_score(x, score);
        profile_plan_set_near_match(x, near);
        store_style_delivery_add_profile(at, x);
        return x;
    }

    Rows write(const std::string &name, io_table_info *(*init)(io_table_info *), bool *stopped = nullptr)
    {
        io_table_info info{};
        init(&info);
        lib = zdl::test::make_library(name);
        zdl::test::exec(lib, std::string("INSERT INTO ") + info.table_name + " (REQUEST_ID) VALUES (-99);");
        host.kernel().tables().map_library("OUT", lib);
        std::memcpy(wm->libref, "OUT     ", 8);
        bool s = host.run([&] { io_export_table(r, wm, &info); });
        if (stopped) *stopped = s;
        else EXPECT_FALSE(s);
        return zdl::test::query(lib, std::string("SELECT * FROM ") + info.table_name + " ORDER BY rowid");
    }
};

Rows sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

TEST(ResProdGeoProfile, OneRowPerPlanOfARequestedStoreStyle)
{
    ProfileModel m;
    EXPECT_EQ(m.write("res_prod_geo_profile", init_exp_res_prod_geo_profile),
              (Rows{"7|ST1|STORE1|5|1|7.5|20240101|20241231|0|SMALL|42",
                    "7|ST1|STORE2|5|1|6|20240101|20241231|1|SMALL|42",
                    "7|ST1|STORE2|5|2|5|20240101|20241231|0|SMALL|42"}));
}

TEST(ResProdGeoProfile, UnrequestedStoreStyleWritesNoRow)
{
    ProfileModel m;
    store_style_delivery_set_requested(m.ssd2, 0);
    EXPECT_EQ(m.write("res_prod_geo_profile_unreq", init_exp_res_prod_geo_profile),
              (Rows{"7|ST1|STORE1|5|1|7.5|20240101|20241231|0|SMALL|42"}));
}

TEST(ResProdGeoProfile, SizeSetLookupWritesTheTopGeographyForEachEligiblePlan)
{
    ProfileModel m;
    m.o->run_pss = 1;
    m.o->top_geo_sk = 1;
    request_add_geo(m.r, "CHAIN", 1, 1, 0);
    style_delivery *sd = style_get_delivery(m.st, m.d);
    profile_plan *x = profile_plan_new(nullptr);
    profile_plan_set_cluster(x, m.c2);
    profile_plan_set_score(x, 3.0);
    style_delivery_add_profile_plan(sd, 3, x);
    EXPECT_EQ(m.write("res_prod_geo_profile_pss", init_exp_res_prod_geo_profile),
              (Rows{"7|ST1|CHAIN|5|2|3|20240101|20241231|0|SMALL|42"}));
}

/* Cluster 1, chosen at both stores, is written once; its size 300 is not
 * requested. Within a cluster the sizes follow the cluster's size map. */
TEST(ResProfileClusterContrib, EachClusterOnceWithTheStylesSizeCodes)
{
    struct Case {
        int use_std;
        Rows rows;
    };
    const Case cases[] = {
        {0, {"7|ST1|5|1|10|0.25|42", "7|ST1|5|1|20|0.75|42", "7|ST1|5|2|10|1|42"}},
        {1, {"7|ST1|5|1|100|0.25|42", "7|ST1|5|1|200|0.75|42", "7|ST1|5|2|100|1|42"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use_std);
        ProfileModel m;
        m.o->use_std_size_cd = c.use_std;
        Rows rows = m.write("res_profile_cluster_contrib", init_exp_res_profile_cluster_contrib);
        ASSERT_EQ(rows.size(), 3u);
        /* Cluster 1's rows come before cluster 2's. */
        EXPECT_EQ(sorted(Rows(rows.begin(), rows.begin() + 2)), (Rows{c.rows[0], c.rows[1]}));
        EXPECT_EQ(rows[2], c.rows[2]);
    }
}

/* Through the export: the table is closed, the run stops at the check
 * after it, and the fatal stop writes RES_MESSAGE; the size-need table
 * after it is not written. */
TEST(ResProfileClusterContrib, SizeTheStyleCannotNameStopsTheRun)
{
    ProfileModel m;
    profile_cluster_add_size(m.c2, 400, 0.0);
    m.o->run_lkd = 1;
    m.o->output_switches[OUT_RES_PROD_GEO_PROFILE] = 0;
    m.lib = zdl::test::make_library("res_profile_cluster_contrib_617");
    zdl::test::exec(m.lib, "INSERT INTO RES_STORE_SIZE_NEED (REQUEST_ID) VALUES (-99);");
    m.host.kernel().tables().map_library("OUT", m.lib);
    std::memcpy(m.wm->libref, "OUT     ", 8);
    all_wm = m.wm;
    EXPECT_TRUE(m.host.run([&] { export_response_data(m.r, m.wm); }));
    m.wm = nullptr; /* the fatal stop freed the run */
    EXPECT_EQ(zdl::test::query(m.lib, "SELECT REQUEST_ID, MESSAGE_SK FROM RES_MESSAGE"), (Rows{"42|617"}));
    EXPECT_EQ(zdl::test::query(m.lib, "SELECT REQUEST_ID FROM RES_STORE_SIZE_NEED"), (Rows{"-99"}));
    EXPECT_TRUE(m.host.logged("Size 400 of profile 5"));
}

TEST(ResProfileClusterContrib, SizeSetLookupWritesTheStandardCodes)
{
    ProfileModel m;
    m.o->run_pss = 1;
    profile_plan *x = profile_plan_new(nullptr);
    profile_plan_set_cluster(x, m.c2);
    style_delivery_add_profile_plan(style_get_delivery(m.st, m.d), 3, x);
    EXPECT_EQ(m.write("res_profile_cluster_contrib_pss", init_exp_res_profile_cluster_contrib),
              (Rows{"7|ST1|5|2|100|1|42"}));
}

/* STORE1: A need 2.5; B need 0 and not requested (no row); C need 0 and
 * requested; the virtual SKU VX (source size 40) stands for X1, which gets
 * no row of its own. */
TEST(ResStoreSizeNeed, RequestedOrPositiveNeedsOfPlanningSkus)
{
    ProfileModel m;
    sku *b = m.add_sku("B");
    sku *c = m.add_sku("C");
    sku *vx = m.add_sku("VX");
    sku *x1 = m.add_sku("X1");
    sku_set_req_src_size(b, 20);
    sku_set_req_src_size(c, 30);
    sku_set_attr_src_size(vx, 40);
    sku_set_attr_src_size(x1, 40);
    sku_set_is_virtual_sku(vx, 1);
    sku_set_virtual_sku(x1, vx);
    m.need(m.a, 2.5);
    store_sku_deliv_set_requested(m.need(b, 0.0), 0);
    m.need(c, 0.0);
    m.need(x1, 3.0);
    m.need(vx, 3.0);
    EXPECT_EQ(m.write("res_store_size_need", init_exp_res_store_size_need),
              (Rows{"7|ST1|STORE1|10|A|2.5|42", "7|ST1|STORE1|30|C|0|42", "7|ST1|STORE1|40||3|42"}));
}
