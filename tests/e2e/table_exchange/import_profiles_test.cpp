// The profile tables and the two profile steps of the import, in process:
// a small library, the readers through the table layer in the import's
// order, then the model and the stored messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base.h"
#include "data_loader_in.h"
#include "data_loader_workflow.h"
#include "delivery.h"
#include "error.h"
#include "error_handler.h"
#include "geo.h"
#include "import_fixture.h"
#include "module_runner.h"
#include "options.h"
#include "product.h"
#include "profile.h"
#include "profile_attr_group.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "request.h"
#include "request_attribute.h"
#include "sku.h"
#include "store.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace {

// The model of profile_model.sql: styles 10 and 11, SKUs 100 and 101
// (sizes 3 and 4) of style 10 and 110 (size 3) of style 11, stores 30 and
// 31 in region 2, deliveries 7 and 8.
std::string model_sql() { return zdl::test::source_text("tests/e2e/table_exchange/profile_model.sql"); }

// Every init_imp_* reader has this shape: it fills the io_table_info it is handed and returns it,
// and load passes that result straight to io_import_table, so a table is named by its function
// alone.
typedef io_table_info *(*descriptor_fn)(io_table_info *);

// Each test builds one ProfileImport, which makes and maps a library, then calls load, load_model
// or load_library in the order the import reads its tables; the helper lookups and messages() then
// inspect the request the readers filled.
class ProfileImport {
public:
    // Steps run in a fixed order: the library must be mapped under "PT" before any reader runs,
    // and the request's options must be set before the request attribute table is imported at the
    // end.
    ProfileImport(const std::string &name, const std::string &sql, int type)
    {
        path_ = zdl::test::make_library(name, sql);
        host.kernel().tables().map_library("PT", path_);
        wm = new_workflow_manager();
        r = wm->request;
        // The request is also published as global_request before any import call, so every reader
        // below sees the same request as r.
        global_request = r;
        // Copies exactly eight bytes, the mapped name "PT" padded with six blanks; no terminating
        // null is written.
        std::memcpy(wm->libref, "PT      ", 8);
        options *o = r->options;
        // These option values hold for every test; a test that needs others changes them after
        // construction and before load_model, as the size-set tests do with use_std_size_cd and
        // use_adapter.
        o->size_trans_prod_lvl = 2;
        o->style_level = 3;
        o->sku_level = 4;
        o->store_level = 3;
        o->use_std_size_cd = 0;
        o->max_msgs = 100;
        // The attribute name is copied into a member array so the pointer stored in src_size_attr
        // stays valid for as long as the fixture lives; sixteen bytes hold "SIZE_CD" with its
        // terminator.
        std::strcpy(size_attr_, "SIZE_CD");
        o->src_size_attr = size_attr_;
        // One row per request type, with columns in the order run_pss, run_plk, run_lkd, run_ldo,
        // run_opt, run_rec. For example, the row at index 3, {0,1,1,1,1,0}, turns on plk, lkd, ldo
        // and opt. The type must be below REQ_TYPE_COUNT, since it indexes this table directly.
        static const int flags[REQ_TYPE_COUNT][6] = {
            {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 1, 0},
            {0, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 1}, {0, 1, 1, 0, 0, 1},
        };
        r->req_type = type;
        o->run_pss = flags[type][0];
        o->run_plk = flags[type][1];
        o->run_lkd = flags[type][2];
        o->run_ldo = flags[type][3];
        o->run_opt = flags[type][4];
        o->run_rec = flags[type][5];
        // The request attribute table is read once here with no row counter, before any test calls
        // load.
        io_table_info info;
        io_import_table(o, wm, init_imp_attributes(&info), nullptr);
    }
    // The destructor body runs before the members are destroyed, so the pools are freed while host
    // still exists; setting stopped skips the release.
    ~ProfileImport()
    {
        if (!stopped) workflow_manager_delete_pools(wm);
    }

    // A fresh descriptor is filled on each call, and the row count the import writes into rows is
    // discarded.
    void load(descriptor_fn init)
    {
        io_table_info info;
        int32_t rows = 0;
        io_import_table(r, wm, init(&info), &rows);
    }
    // Tables are imported strictly in list order, so a reader later in the list can look up the
    // keys that earlier ones created.
    void load_all(std::initializer_list<descriptor_fn> inits)
    {
        for (descriptor_fn f : inits) load(f);
    }
    // The hierarchy, sizes and deliveries, the needs and requested sizes
    // (REQ_PROD_SIZE for a lookup type, REQ_STORE_SIZE_NEED otherwise) and
    // the SKU lists: what the import has built when it reaches the chosen
    // profiles.
    void load_model()
    {
        // Products and geos come before their hierarchies, and REQ_PROD_GEO comes last because its
        // rows name products, stores and deliveries read just before it.
        load_all({init_imp_products, init_imp_product_hierarchy, init_imp_geos, init_imp_geography_hierarchy,
                  init_imp_size_translation, init_imp_product_attr, init_imp_delivery, init_imp_prod_geo});
        int t = r->req_type;
        // Lookup types read REQ_PROD_SIZE and resolve the requested sizes to SKUs straight away;
        // OPT, RECO and REC read the store needs instead; a type in neither list reads neither
        // table.
        if (t == REQ_PLK || t == REQ_LKD || t == REQ_LDO || t == REQ_LDRO || t == REQ_LDR) {
            load(init_imp_req_prod_size);
            resolve_requested_sizes(r);
        }
        if (t == REQ_OPT || t == REQ_RECO || t == REQ_REC) load(init_imp_store_size_need);
        // The SKU lists are built only after the sizes or needs have been read, because that is
        // the state the import has reached when it gets to the profile tables.
        populate_sku_array_lists(r);
    }
    // Tests that depend on the whole library go through this path, because the end step for the
    // contribution table runs only after every contribution row is in; the endless-sum test relies
    // on that step to get its 519 messages.
    void load_library()
    {
        load_all({init_imp_profiles, init_imp_profile_attrs, init_imp_profile_cluster,
                  init_imp_profile_cluster_contrib});
        end_imp_profile_cluster_contrib(r);
    }
    // Numbers of the stored messages, in the order they were logged.
    std::vector<int> messages() const
    {
        // The list is read by index up to errors_size, keeping only each error's sk; the result is
        // empty when nothing was logged.
        std::vector<int> v;
        for (int i = 0; i < r->error_handler->errors_size; ++i)
            v.push_back(GET_ARRAY_LIST(r->error_handler->errors, error *, i)->sk);
        return v;
    }
    // The index must be below the number of messages, so callers check messages() before asking
    // for a text.
    std::string text(int i) const { return GET_ARRAY_LIST(r->error_handler->errors, error *, i)->text; }

    store *store_of(int geo_sk) { return request_get_store(r, request_get_geo_by_sk(r, geo_sk)); }
    style *style_of(int prod_sk) { return request_get_style(r, request_get_product_by_sk(r, prod_sk)); }
    product *product_of(int prod_sk) { return request_get_product_by_sk(r, prod_sk); }
    // This returns null when the store does not carry the style, which the score tests check
    // directly.
    store_style *ss_of(int geo_sk, int style_sk) { return store_get_style(store_of(geo_sk), style_of(style_sk)); }
    store_style_delivery *ssd_of(int geo_sk, int style_sk, int delivery_id)
    {
        store_style *ss = ss_of(geo_sk, style_sk);
        // A missing store-style pair short-circuits to null before the delivery is looked up.
        return ss ? store_style_get_delivery(ss, request_get_delivery(r, delivery_id)) : nullptr;
    }
    profile_plan *plan_rows(int geo_sk, int style_sk, int delivery_id)
    {
        store_style_delivery *ssd = ssd_of(geo_sk, style_sk, delivery_id);
        // Only the first profile plan of the store-style delivery is returned, or null when there
        // is no such delivery.
        return ssd ? store_style_delivery_get_profile_plan(ssd, 0) : nullptr;
    }

    // host is declared before wm and r, so it is constructed before the constructor body maps the
    // library through it.
    zdl::test::TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    // stays false unless a test sets it, and while false the destructor frees the pools.
    bool stopped = false;

private:
    std::string path_;
    char size_attr_[16];
};

// Turns a brace list into a vector so that it compares against messages() in EXPECT_EQ; V({})
// gives the empty expectation.
std::vector<int> V(std::initializer_list<int> v) { return v; }

// A size the cluster lacks gives NaN, which never compares equal, so tests check absence with
// std::isnan; a share stored as not given reads -1.
double share(profile_cluster *pc, int64_t size)
{
    profile_cluster_size *pcs = profile_cluster_get_size(pc, size);
    return pcs ? pcs->contrib_pct : NAN;
}

}  // namespace

// ---- the profile library ----

TEST(ImportProfiles, ProfileRowsAttachToTheirProductOrTheTopProduct)
{
    // Profile 5 appears twice, under products 10 and 11; profile 6 names unknown product 999; and
    // profile 7 leaves its dates and store category NULL.
    ProfileImport t("prof_profile", model_sql() +
                                        "INSERT INTO PROFILE VALUES (5,10,'five',100,200,90,3),(6,999,'lost',1,2,3,-1),"
                                        " (7,2,'seven',NULL,NULL,NULL,NULL),(5,11,'again',300,400,0,4);",
                    REQ_PLK);
    t.load_model();
    t.load(init_imp_profiles);
    // The repeated id is said, naming both rows.
    ASSERT_EQ(t.messages(), V({368}));
    EXPECT_NE(t.text(0).find("PROFILE_ID 5 in more than one row, with other values (rows 1 and 4)"), std::string::npos)
        << t.text(0);

    profile *p5 = request_get_profile_by_id(t.r, 5);
    ASSERT_NE(p5, nullptr);
    // A repeated id replaces the earlier profile in the request; the first
    // stays with its own product.
    EXPECT_EQ(p5->product, t.product_of(11));
    EXPECT_EQ(p5->start_dt, 300);
    EXPECT_EQ(p5->store_cat_id, 4);
    // Looking the profile up by id and product still finds the first row's profile under product
    // 10, with start_dt 100.
    EXPECT_EQ(request_get_profile(t.r, 5, t.product_of(10))->start_dt, 100);
    EXPECT_EQ(p5->eligible, 1);

    profile *p6 = request_get_profile_by_id(t.r, 6);
    ASSERT_NE(p6, nullptr);
    // The unknown product gives no message here: the profile moves to product 1 and is marked not
    // eligible.
    EXPECT_EQ(p6->product, t.product_of(1));
    EXPECT_EQ(p6->eligible, 0);
    EXPECT_EQ(request_get_profile(t.r, 6, t.product_of(1)), p6);

    profile *p7 = request_get_profile_by_id(t.r, 7);
    // NULL dates and a NULL store category are read as -1.
    EXPECT_EQ(p7->start_dt, -1);
    EXPECT_EQ(p7->published_dt, -1);
    EXPECT_EQ(p7->store_cat_id, -1);
}

TEST(ImportProfiles, ProfileOfAnUnknownProductWithoutATopProductIsFatal)
{
    // This library has only product 10, so the row for product 999 has nowhere to go.
    ProfileImport t("prof_no_top",
                    "INSERT INTO T_PRODUCT_DM VALUES (10,'STYLE-A',3);"
                    "INSERT INTO PROFILE VALUES (5,999,'x',1,2,3,-1),(6,10,'y',1,2,3,-1);",
                    REQ_PLK);
    t.load(init_imp_products);
    t.load(init_imp_profiles);
    // Row 1 alone gives 614 and sets terminate_flg, yet the reader still goes on to row 2.
    EXPECT_EQ(t.messages(), V({614}));
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_EQ(request_get_profile_by_id(t.r, 5), nullptr);
    // The fatal row does not end the table: the next row is read.
    EXPECT_NE(request_get_profile_by_id(t.r, 6), nullptr);
}

TEST(ImportProfiles, AttributeRequirementsAreUpperCasedIntoTheirGroups)
{
    // Attribute 7 and the _OVERALL_ row for attribute 8 form group 1, and 'wool' forms group 2;
    // values are given in lower case.
    ProfileImport t("prof_attr", model_sql() +
                                     "INSERT INTO PROFILE VALUES (5,10,'five',100,200,90,3);"
                                     "INSERT INTO PROFILE_ATTR VALUES (5,7,'red',1),(5,8,'_OVERALL_',1),"
                                     " (5,8,'wool',2);",
                    REQ_PLK);
    t.load_model();
    t.load_all({init_imp_profiles, init_imp_profile_attrs});
    EXPECT_EQ(t.messages(), V({}));
    profile *p = request_get_profile_by_id(t.r, 5);
    // Two groups result, and group 1 holds two attributes: 7 and 8.
    ASSERT_EQ(profile_get_num_attr_groups(p), 2);
    EXPECT_EQ(profile_get_attr_group(p, 1)->attributes_size, 2);
    // The match succeeds against "RED", which shows that the stored value was upper-cased.
    EXPECT_EQ(profile_is_attribute_match(p, 7, "RED", 1), 1);
    EXPECT_EQ(profile_has_attr_value_all(p, 8, 1), 1);
    // In group 2, attribute 8 requires WOOL, so COTTON mismatches and WOOL matches.
    EXPECT_EQ(profile_is_attribute_mismatch(p, 8, "COTTON", 2), 1);
    EXPECT_EQ(profile_is_attribute_match(p, 8, "WOOL", 2), 1);
}

TEST(ImportProfiles, RowsForAProfileNotInTheLibraryStopTheRun)
{
    struct Case {
        const char *table;
        const char *sql;
        descriptor_fn init;
    };
    // Every case names profile 9, which PROFILE lacks, in one of the three tables that depend on a
    // profile.
    const Case cases[] = {
        {"PROFILE_ATTR", "INSERT INTO PROFILE_ATTR VALUES (9,7,'red',1);", init_imp_profile_attrs},
        {"PROFILE_CLUSTER", "INSERT INTO PROFILE_CLUSTER VALUES (9,1,30,0);", init_imp_profile_cluster},
        {"PROFILE_CLUSTER_CONTRIB", "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (9,1,93,0.5);",
         init_imp_profile_cluster_contrib},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        ProfileImport t("prof_unknown", model_sql() + c.sql, REQ_PLK);
        t.load_model();
        // A bad row is a message, never an internal stop of the run.
        EXPECT_FALSE(t.host.run([&] { t.load(c.init); }));
        EXPECT_EQ(t.messages(), V({372}));
        EXPECT_EQ(terminate_flg, 1);
        EXPECT_NE(t.text(0).find("Profile 9 in table " + std::string(c.table)), std::string::npos) << t.text(0);
    }
}

TEST(ImportProfiles, ClusterStoresAndTheirClassifiedFlag)
{
    // The rows give: cluster 1 store 30 with a NULL flag, then store 31 with flags 1 and 0;
    // cluster 2 store 31 with flag 2; cluster 3 store 30 with flag 1 and store 31 with flag 0;
    // cluster 4 region 2 and the unknown key 999.
    ProfileImport t("prof_cluster", model_sql() +
                                        "INSERT INTO PROFILE VALUES (5,10,'five',100,200,90,3);"
                                        "INSERT INTO PROFILE_CLUSTER VALUES (5,1,30,NULL),(5,2,31,2),(5,3,30,1),"
                                        " (5,3,31,0),(5,4,2,0),(5,4,999,1),(5,1,31,1),(5,1,31,0);",
                    REQ_PLK);
    t.load_model();
    t.load_all({init_imp_profiles, init_imp_profile_cluster});
    // A store listed again with another flag keeps its first entry, and
    // the repeat is said.
    ASSERT_EQ(t.messages(), V({171, 366}));
    EXPECT_NE(t.text(0).find("CLASSIFIED_FLG in table PROFILE_CLUSTER"), std::string::npos) << t.text(0);
    EXPECT_NE(t.text(1).find("PROFILE_ID 5, CLUSTER_ID 1, GEO_HIER_SK 31 in more than one row, with other values"
                             " (rows 7 and 8)"),
              std::string::npos)
        << t.text(1);
    profile *p = request_get_profile_by_id(t.r, 5);
    const struct {
        // The two counts are kept apart: in cluster 3, store 30 (flag 1) counts as classified and
        // store 31 (flag 0) as plain, which gives 1 and 1.
        int cluster, stores, classified;
    } cases[] = {
        {1, 1, 1},  // a missing flag is plain; classified first, it stays classified
        {2, 1, 0},  // flag 2 is plain, with 171
        {3, 1, 1},
        {4, 0, 0},  // a region and an unknown key make the cluster but add no store
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.cluster);
        profile_cluster *pc = profile_get_cluster(p, c.cluster);
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(pc->stores_size, c.stores);
        EXPECT_EQ(pc->classified_stores_size, c.classified);
    }
}

// A library share that is missing or below 0 is reported, kept as not
// given (-1, as the results show it) and counts as no share of its size:
// counted as -1 it went into the sum the other shares are scaled by.
TEST(ImportProfiles, LibrarySharesMissingOrNegativeCountAsNone)
{
    // Size 93 is given twice (0.6, then 0.7); 94 is NULL; 95 is -0.2; and cluster 2 gives 94 a
    // share of 0.25.
    ProfileImport t("prof_contrib", model_sql() +
                                        "INSERT INTO PROFILE VALUES (5,10,'five',100,200,90,3);"
                                        "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (5,0,93,0.6),(5,0,94,NULL),"
                                        " (5,0,95,-0.2),(5,0,93,0.7),(5,2,94,0.25);",
                    REQ_PLK);
    t.load_model();
    t.load_all({init_imp_profiles, init_imp_profile_cluster_contrib});
    // Size 93 given twice: the second share stands and the cluster counts
    // the size twice, which is said (376).
    EXPECT_EQ(t.messages(), V({519, 519, 376}));
    EXPECT_EQ(terminate_flg, 0);
    EXPECT_NE(t.text(0).find("size 94 in cluster 0 of profile 5"), std::string::npos) << t.text(0);
    EXPECT_NE(t.text(1).find("size 95 in cluster 0 of profile 5"), std::string::npos) << t.text(1);
    profile *p = request_get_profile_by_id(t.r, 5);
    profile_cluster *avg = profile_get_cluster(p, 0);
    ASSERT_NE(avg, nullptr);
    EXPECT_EQ(p->average_cluster, avg);
    EXPECT_EQ(share(avg, 93), 0.7);
    EXPECT_EQ(share(avg, 94), -1.0);
    EXPECT_EQ(share(avg, 95), -1.0);
    EXPECT_EQ(profile_cluster_size_get_share(profile_cluster_get_size(avg, 94)), 0.0);
    EXPECT_EQ(profile_cluster_size_get_share(profile_cluster_get_size(avg, 95)), 0.0);
    // The count is four: 93, 94, 95 and the repeated 93, since the repeat is counted again.
    EXPECT_EQ(avg->num_requested_sizes, 4);
    EXPECT_EQ(share(profile_get_cluster(p, 2), 94), 0.25);
    EXPECT_EQ(t.text(0).find("run stops"), std::string::npos) << t.text(0);
}

// Shares whose sum is endless would scale every size of their cluster to
// no need. Each share too large for any sum of its cluster (above DBL_MAX /
// twice its sizes) is kept as not given (519); a cluster whose shares add up
// to a number keeps them, however large.
TEST(ImportProfiles, LibrarySharesPastAnySumAreKeptAsNotGiven)
{
    // With DBL_MAX about 1.797e308: cluster 0 has 4 sizes, so the bound is DBL_MAX/8, about
    // 2.2e307, and both 1e308 shares exceed it while their sum overflows. Cluster 1's 1e308 + 0.5
    // stays finite, so it is kept. Cluster 2 gives 1.2e308 + 6e307 = 1.8e308, which overflows, and
    // both exceed DBL_MAX/6.
    ProfileImport t("prof_endless", model_sql() +
                                        "INSERT INTO PROFILE VALUES (5,10,'five',100,200,90,3);"
                                        "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES"
                                        " (5,0,93,1e308),(5,0,94,1e308),(5,0,95,0.3),(5,0,96,0.2),"
                                        " (5,1,93,1e308),(5,1,94,0.5),"
                                        " (5,2,93,1.2e308),(5,2,94,6e307),(5,2,95,0.1);",
                    REQ_PLK);
    t.load_model();
    t.load_library();
    // Four messages: two from cluster 0 and two from cluster 2; none from cluster 1.
    EXPECT_EQ(t.messages(), V({519, 519, 519, 519}));
    EXPECT_EQ(terminate_flg, 0);
    profile *p = request_get_profile_by_id(t.r, 5);
    const struct {
        int cluster;
        int64_t size;
        double stored;
    } cases[] = {
        {0, 93, -1.0}, {0, 94, -1.0}, {0, 95, 0.3}, {0, 96, 0.2},
        {1, 93, 1e308}, {1, 94, 0.5},
        {2, 93, -1.0}, {2, 94, -1.0}, {2, 95, 0.1},
    };
    for (auto c : cases)
        EXPECT_EQ(share(profile_get_cluster(p, c.cluster), c.size), c.stored) << c.cluster << "/" << c.size;
}

// ---- lookup weights ----

TEST(ImportProfiles, ProfileScoresSetTheWeightsOfPlannedPairs)
{
    // The first row is the department at region EAST with a hierarchy penalty of -5, which gives
    // 162; the next two rows have an unknown product and then an unknown geo; the last row sets
    // style 11 at store 31 directly.
    ProfileImport t("prof_score", model_sql() +
                                      "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,5,NULL,NULL),(7,11,31,5,NULL,NULL);"
                                      "INSERT INTO REQ_PROFILE_SCORE VALUES (2,2,10,20,30,-5,-1,NULL),"
                                      " (999,2,1,1,1,1,1,1),(2,999,1,1,1,1,1,1),(11,31,7,7,7,7,7,50);",
                    REQ_PLK);
    t.load_model();
    t.load(init_imp_profile_score);
    // 162 per weight below -1, in the order size set, date, attribute,
    // hierarchy, classified; then the unknown keys.
    EXPECT_EQ(t.messages(), V({162, 612, 613}));
    EXPECT_NE(t.text(0).find("HIER_MISMATCH_PENALTY in table REQ_PROFILE_SCORE for product DEPT at EAST"),
              std::string::npos)
        << t.text(0);

    store_style *a30 = t.ss_of(30, 10);
    // The department-and-region row reaches the pair of store 30 and style 10 below it: its 10, 20
    // and 30 stand, its -5 becomes -1, and the -1 and NULL values read -1.
    EXPECT_EQ(a30->sizeset_score, 10);
    EXPECT_EQ(a30->attr_score, 20);
    EXPECT_EQ(a30->date_score, 30);
    EXPECT_EQ(a30->hier_mismatch_penalty, -1);
    EXPECT_EQ(a30->classified_store_penalty, -1);
    EXPECT_EQ(a30->min_score, -1);  // MIN_SCORE missing reads -1
    // A later row for the pair overwrites.
    EXPECT_EQ(t.ss_of(31, 11)->sizeset_score, 7);
    EXPECT_EQ(t.ss_of(31, 11)->min_score, 50);
    // Store 30 does not carry style B, store 31 not style A: untouched.
    EXPECT_EQ(t.ss_of(30, 11), nullptr);
    EXPECT_EQ(t.ss_of(31, 10), nullptr);
}

TEST(ImportProfiles, ScoreSettingsFillOnlyWhatTheRequestLeftOpen)
{
    ProfileImport t("prof_score_set", model_sql() +
                                          "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,5,NULL,NULL),(7,11,31,5,NULL,NULL),"
                                          " (7,10,31,5,NULL,NULL);"
                                          "INSERT INTO REQ_PROFILE_SCORE VALUES (10,30,10,-1,30,-1,4,NULL),"
                                          " (11,31,1,2,3,4,5,6);"
                                          "INSERT INTO PROFILE_SCORE_SETTING VALUES (999,2,1,1,1,1,1,1),"
                                          " (2,999,1,1,1,1,1,1),(2,2,70,-8,90,80,60,40);",
                    REQ_PLK);
    t.load_model();
    // The settings are read after the request's scores, so they see, and only fill in, what those
    // rows left open.
    t.load_all({init_imp_profile_score, init_imp_profile_score_setting});
    EXPECT_EQ(t.messages(), V({612}));

    struct Case {
        int store, style;
        int sizeset, attr, date, hier, classified, min;
    };
    const Case cases[] = {
        // The request's values stand; its -1s are filled; its missing MIN_SCORE (-1) is not -9999.
        {30, 10, 10, -1, 30, 80, 4, -1},
        {31, 11, 1, 2, 3, 4, 5, 6},
        // Untouched by the request: everything from the settings; a negative weight becomes -1.
        {31, 10, 70, -1, 90, 80, 60, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.store) + "/" + std::to_string(c.style));
        store_style *ss = t.ss_of(c.store, c.style);
        ASSERT_NE(ss, nullptr);
        EXPECT_EQ(ss->sizeset_score, c.sizeset);
        EXPECT_EQ(ss->attr_score, c.attr);
        EXPECT_EQ(ss->date_score, c.date);
        EXPECT_EQ(ss->hier_mismatch_penalty, c.hier);
        EXPECT_EQ(ss->classified_store_penalty, c.classified);
        EXPECT_EQ(ss->min_score, c.min);
    }
}

// ---- profiles chosen in advance ----

namespace {

// The model with the chosen-profile setting of chosen_profiles.sql (style A
// at stores 30 and 31, style B at 31; library profile 5), then `rows`.
std::string chosen_sql(const std::string &rows)
{
    // The model comes first, so the chosen-profile setting and the rows can name its styles,
    // stores and deliveries.
    return model_sql() + zdl::test::source_text("tests/e2e/table_exchange/chosen_profiles.sql") + rows;
}

}  // namespace

TEST(ImportProfiles, ChosenProfileRowsWithUnknownKeysStopTheRun)
{
    // The rows are: unknown delivery 9; unknown store 999; unknown product 999; a row with all
    // three unknown; and a valid row for style B at store 30, a pair REQ_PROD_GEO did not plan.
    ProfileImport t("prof_pgp_keys",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (9,10,'STYLE-A',30,'S30',5,1,10,NULL,0,NULL,NULL),"
                               " (7,10,'STYLE-A',999,'S?',5,1,10,NULL,0,NULL,NULL),"
                               " (7,999,'X',30,'S30',5,1,10,NULL,0,NULL,NULL),"
                               " (9,999,'X',999,'S?',5,1,10,NULL,0,NULL,NULL),"
                               " (7,11,'STYLE-B',30,'S30',5,1,10,NULL,0,NULL,NULL);"),
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_prod_geo_profile);
    // One message per row, in row order; a row naming a pair REQ_PROD_GEO
    // did not plan is a warning.
    EXPECT_EQ(t.messages(), V({419, 613, 612, 419, 446}));
    EXPECT_NE(t.text(4).find("REQ_PROD_GEO_PROFILE names style STYLE-B at store S30 in delivery 7"),
              std::string::npos)
        << t.text(4);
    // The only row for style A at store 30 names delivery 9, so that pair gets no plan.
    EXPECT_EQ(t.plan_rows(30, 10, 7), nullptr);
}

TEST(ImportProfiles, ChosenLibraryProfileTakesTheStoresClusterOrTheGivenOne)
{
    // Row 1 leaves the cluster open with a near-match flag of 1; row 2 leaves it open with score
    // 25; row 3 gives cluster 1 for style B by id.
    ProfileImport t("prof_pgp_lib",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',30,'S30',5,NULL,NULL,NULL,1,NULL,NULL),"
                               " (7,10,'STYLE-A',31,'S31',5,NULL,25,NULL,NULL,NULL,NULL),"
                               " (7,11,'STYLE-B',31,'S31',5,1,40,NULL,0,NULL,NULL);"),
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_prod_geo_profile);
    EXPECT_EQ(t.messages(), V({}));
    profile *p5 = request_get_profile_by_id(t.r, 5);

    profile_plan *a30 = t.plan_rows(30, 10, 7);
    ASSERT_NE(a30, nullptr);
    EXPECT_EQ(profile_plan_get_cluster(a30), profile_get_cluster(p5, 1));
    EXPECT_EQ(a30->is_near_match, 1);
    EXPECT_EQ(a30->total_score, 0.0);  // a missing score is 0

    // Store 31 is in no cluster of profile 5: its average cluster; the
    // library profile does not take the store in.
    profile_plan *a31 = t.plan_rows(31, 10, 7);
    ASSERT_NE(a31, nullptr);
    EXPECT_EQ(profile_plan_get_cluster(a31), p5->average_cluster);
    EXPECT_EQ(a31->is_near_match, -1);
    EXPECT_EQ(a31->total_score, 25.0);
    EXPECT_EQ(profile_cluster_get_store(p5->average_cluster, 31), nullptr);

    // The style's profile need not be its own: a cluster given by id.
    profile_plan *b31 = t.plan_rows(31, 11, 7);
    ASSERT_NE(b31, nullptr);
    EXPECT_EQ(profile_plan_get_cluster(b31), profile_get_cluster(p5, 1));
    // Assigning style B at store 31 to cluster 1 by id does not add store 31 to that cluster,
    // which still holds one store.
    EXPECT_EQ(profile_get_cluster(p5, 1)->stores_size, 1);
}

TEST(ImportProfiles, ChosenUnknownProfileBecomesAUserProfileOfTheProduct)
{
    // Profile 77 is not in the library: both rows create it as a user profile of product 10, with
    // cluster 4, and the first row's last column gives the end date 20005.
    ProfileImport t("prof_pgp_user",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',30,'S30',77,4,12,'NOSUCH',0,NULL,20005),"
                               " (7,10,'STYLE-A',31,'S31',77,4,13,NULL,0,NULL,NULL);"),
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_prod_geo_profile);
    EXPECT_EQ(t.messages(), V({}));
    // The user profile is found by id together with product, but not by id alone.
    EXPECT_EQ(request_get_profile_by_id(t.r, 77), nullptr);
    profile *u = request_get_profile(t.r, 77, t.product_of(10));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->eligible, 0);
    EXPECT_EQ(u->is_user_profile, 1);
    EXPECT_EQ(u->start_dt, 20000);  // the delivery's date
    EXPECT_EQ(u->end_dt, 20005);
    EXPECT_EQ(u->published_dt, 0);
    EXPECT_EQ(u->store_cat_id, t.r->options->default_store_cat);
    profile_cluster *c4 = profile_get_cluster(u, 4);
    ASSERT_NE(c4, nullptr);
    // The one cluster 4 collects both stores, one from each row.
    EXPECT_EQ(c4->stores_size, 2);
    EXPECT_EQ(profile_plan_get_cluster(t.plan_rows(30, 10, 7)), c4);
    EXPECT_EQ(profile_plan_get_cluster(t.plan_rows(31, 10, 7)), c4);
    EXPECT_EQ(t.plan_rows(31, 10, 7)->total_score, 13.0);
}

TEST(ImportProfiles, ChosenSingleSizeProfileNeedsTheOneRequestedSize)
{
    // Profile -3 is the single-size profile for style A; profile -4 is asked of style B.
    ProfileImport t("prof_pgp_single",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',31,'S31',-3,NULL,NULL,NULL,0,NULL,NULL),"
                               " (7,10,'STYLE-A',30,'S30',-3,NULL,NULL,NULL,0,NULL,NULL),"
                               " (7,11,'STYLE-B',31,'S31',-4,NULL,NULL,NULL,0,NULL,NULL);"),
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_prod_geo_profile);
    // Store 30 asks for two sizes, style B for size 3, not 4.
    EXPECT_EQ(t.messages(), V({642, 642}));
    EXPECT_NE(t.text(0).find("profile -3 without a cluster for style STYLE-A at store S30 in delivery 7"),
              std::string::npos)
        << t.text(0);
    profile *single = request_get_profile(t.r, -3, t.product_of(10));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->is_user_profile, 1);
    EXPECT_EQ(single->eligible, 0);
    profile_plan *a31 = t.plan_rows(31, 10, 7);
    ASSERT_NE(a31, nullptr);
    EXPECT_EQ(profile_plan_get_profile(a31), single);
    EXPECT_EQ(profile_cluster_get_store(profile_plan_get_cluster(a31), 31), t.store_of(31));
    // The failing pair of store 30 and style A gets no plan at all.
    EXPECT_EQ(t.plan_rows(30, 10, 7), nullptr);
}

TEST(ImportProfiles, SpreadSingleSizeProfileNeedsTheOneSizeAtEveryPair)
{
    // Style A below region EAST: store 30 (the first pair) asks only for
    // size 3; what store 31 asks for decides whether it may share profile -3.
    const struct {
        const char *name;
        const char *sizes31;
        std::vector<int> messages;
        bool plan31;
    } cases[] = {
        {"same single size", "(7,'STYLE-A','S31',3)", {}, true},
        {"two sizes", "(7,'STYLE-A','S31',3),(7,'STYLE-A','S31',4)", {642}, false},
        {"another single size", "(7,'STYLE-A','S31',4)", {642}, false},
    };
    // The counter gives each case its own library name, so no case reuses another case's library
    // file.
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProfileImport t("prof_pgp_spread_single" + std::to_string(i++),
                        model_sql() +
                            "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,5,NULL,NULL),(7,10,31,5,NULL,NULL);"
                            "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','S30',3)," +
                            c.sizes31 +
                            ";INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                            " (7,10,'STYLE-A',2,'EAST',-3,NULL,NULL,NULL,0,NULL,NULL);",
                        REQ_PLK);
        t.load_model();
        t.load(init_imp_prod_geo_profile);
        EXPECT_EQ(t.messages(), c.messages);
        if (!c.messages.empty())
            EXPECT_NE(t.text(0).find("profile -3 without a cluster for style STYLE-A at store S31 in delivery 7"),
                      std::string::npos)
                << t.text(0);
        profile *single = request_get_profile(t.r, -3, t.product_of(10));
        ASSERT_NE(single, nullptr);
        profile_cluster *pc = profile_plan_get_cluster(t.plan_rows(30, 10, 7));
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(pc->profile, single);
        // Store 31 joins profile -3's cluster and gets the plan only when it too asks for size 3
        // alone; otherwise it has neither.
        EXPECT_EQ(profile_plan_get_cluster(t.plan_rows(31, 10, 7)), c.plan31 ? pc : nullptr);
        EXPECT_EQ(profile_cluster_get_store(pc, 31) != nullptr, c.plan31);
    }
}

TEST(ImportProfiles, ChosenLibraryProfileWithoutTheClusterIsFatal)
{
    // Profile 5 has no cluster 9, so the row names a cluster that the library lacks.
    ProfileImport t("prof_pgp_nocl",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',30,'S30',5,9,NULL,NULL,0,NULL,NULL);"),
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_prod_geo_profile);
    EXPECT_EQ(t.messages(), V({652}));
    EXPECT_EQ(terminate_flg, 1);
    EXPECT_NE(t.text(0).find("cluster 9 of profile 5 for product STYLE-A in delivery 7"), std::string::npos)
        << t.text(0);
    // The failing row does not create the missing cluster.
    EXPECT_EQ(profile_get_cluster(request_get_profile_by_id(t.r, 5), 9), nullptr);
}

TEST(ImportProfiles, ChosenProfileReplacesEarlierPlansAndSpreadsBelowItsNodes)
{
    // Row 1 plans style A at store 30 with profile 5; row 2 names the department at the region
    // with user profile 88 and reaches every planned pair below both.
    ProfileImport t("prof_pgp_spread",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',30,'S30',5,1,10,NULL,0,NULL,NULL),"
                               " (7,2,'DEPT',2,'EAST',88,3,20,NULL,1,NULL,NULL);"),
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_prod_geo_profile);
    EXPECT_EQ(t.messages(), V({}));
    // Every planned pair below the department and the region: one user
    // profile of the department, one cluster holding both stores.
    profile *u = request_get_profile(t.r, 88, t.product_of(2));
    ASSERT_NE(u, nullptr);
    profile_cluster *c3 = profile_get_cluster(u, 3);
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(c3->stores_size, 2);
    const int pairs[][2] = {{30, 10}, {31, 10}, {31, 11}};
    for (auto p : pairs) {
        SCOPED_TRACE(std::to_string(p[0]) + "/" + std::to_string(p[1]));
        store_style_delivery *ssd = t.ssd_of(p[0], p[1], 7);
        // Each pair holds exactly one plan, so the later row's plan replaced the earlier one for
        // store 30 and style A.
        ASSERT_EQ(ssd->profile_plans_size, 1);
        EXPECT_EQ(profile_plan_get_cluster(t.plan_rows(p[0], p[1], 7)), c3);
        EXPECT_EQ(t.plan_rows(p[0], p[1], 7)->total_score, 20.0);
    }
}

// ---- request-specific shares ----

TEST(ImportProfiles, RequestSharesFillGapsOfExistingClusters)
{
    ProfileImport t("prof_req_contrib",
                    chosen_sql("INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES"
                               " (9,10,5,1,3,NULL,0.1),"      // unknown delivery
                               " (7,999,5,1,3,NULL,0.1),"     // unknown product
                               " (7,10,5,1,8,NULL,0.1),"      // size 8 has no translation
                               " (7,10,66,1,3,NULL,0.1),"     // no such profile
                               " (7,10,5,6,3,NULL,0.1),"      // no such cluster
                               " (7,10,5,1,3,NULL,0.9),"      // the library's share of 93 stands
                               " (7,10,5,0,4,NULL,0.4),"      // 94 joins the average cluster
                               " (7,10,5,0,NULL,97,0.3),"     // a standard size given as is
                               " (7,10,5,0,NULL,98,1.5),"     // out of range
                               " (7,10,5,0,NULL,99,NULL);"),  // missing
                    REQ_PLK);
    t.load_model();
    t.load_library();
    t.load(init_imp_req_profile_cluster_contrib);
    // The messages match rows 1 to 5 in order, then the two 519 messages for sizes 98 and 99; rows
    // 6 to 8 give none.
    EXPECT_EQ(t.messages(), V({419, 612, 593, 464, 464, 519, 519}));
    EXPECT_NE(t.text(2).find("Source size 8"), std::string::npos) << t.text(2);
    EXPECT_NE(t.text(3).find("cluster 1 of profile 66 for product STYLE-A in delivery 7"), std::string::npos)
        << t.text(3);
    // The row gives no source size: the message says so, not "-1".
    EXPECT_NE(t.text(5).find("share of source size (empty) in cluster 0 of profile 5 in REQ_PROFILE_CLUSTER_CONTRIB"),
              std::string::npos)
        << t.text(5);
    EXPECT_NE(t.text(5).find("the run stops"), std::string::npos) << t.text(5);
    EXPECT_EQ(terminate_flg, 1);
    profile *p5 = request_get_profile_by_id(t.r, 5);
    // The row giving 0.9 for size 93 changed nothing: cluster 1 keeps the library's 0.5.
    EXPECT_EQ(share(profile_get_cluster(p5, 1), 93), 0.5);
    EXPECT_EQ(share(p5->average_cluster, 94), 0.4);
    EXPECT_EQ(share(p5->average_cluster, 97), 0.3);
    // The rejected shares for 98 and 99 are not added, so those sizes are absent from the cluster.
    EXPECT_TRUE(std::isnan(share(p5->average_cluster, 98)));
    EXPECT_TRUE(std::isnan(share(p5->average_cluster, 99)));
}

// ---- the size-set check ----

TEST(ImportProfiles, SizeSetCheckNeedsSkusForLookupTypesOnly)
{
    const struct {
        int type;
        std::vector<int> messages;
    } cases[] = {{REQ_PLK, {428}}, {REQ_LKD, {428}}, {REQ_OPT, {}}};
    for (auto c : cases) {
        SCOPED_TRACE(c.type);
        // Style B at store 31 has no requested size at all.
        ProfileImport t("prof_vss_428", model_sql() +
                                            "INSERT INTO REQ_PROD_GEO VALUES (7,11,31,5,NULL,NULL);",
                        c.type);
        t.load_model();
        validate_size_sets(t.r);
        EXPECT_EQ(t.messages(), c.messages);
        if (!c.messages.empty()) {
            EXPECT_NE(t.text(0).find("Style STYLE-B at store S31 in delivery 7"), std::string::npos) << t.text(0);
            EXPECT_EQ(terminate_flg, 1);
        }
        EXPECT_EQ(t.plan_rows(31, 11, 7), nullptr);
    }
}

TEST(ImportProfiles, SizeSetCheckGivesASingleSizeItsOwnProfile)
{
    // With standard size codes the request names size 93 itself, and the
    // profile is named after it.
    const struct {
        int use_std_size_cd;
        int requested, profile_id;
        int64_t share_size;
    } cases[] = {{0, 3, -3, 93}, {1, 93, -93, 93}};
    for (auto c : cases) {
        SCOPED_TRACE(c.use_std_size_cd);
        std::string z = std::to_string(c.requested);
        ProfileImport t("prof_vss_single",
                        model_sql() +
                            "INSERT INTO REQ_PROD_GEO VALUES (7,11,31,5,NULL,NULL),(8,11,31,5,NULL,NULL);"
                            "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-B','S31'," + z + "),(8,'STYLE-B','S31'," + z +
                            ");",
                        REQ_PLK);
        t.r->options->use_std_size_cd = c.use_std_size_cd;
        if (c.use_std_size_cd) t.r->options->average_cluster_id = 2;
        t.load_model();
        validate_size_sets(t.r);
        EXPECT_EQ(t.messages(), V({}));
        profile *single = request_get_profile_by_id(t.r, c.profile_id);
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(request_get_profile(t.r, c.profile_id, t.product_of(11)), single);
        EXPECT_EQ(single->eligible, 0);
        EXPECT_EQ(single->is_user_profile, 0);
        EXPECT_EQ(single->start_dt, 20000);
        EXPECT_EQ(single->end_dt, 20010);
        EXPECT_EQ(single->published_dt, 20000);
        EXPECT_EQ(single->store_cat_id, -1);
        profile_cluster *avg = single->average_cluster;
        ASSERT_NE(avg, nullptr);
        EXPECT_EQ(avg->id, t.r->options->average_cluster_id);
        EXPECT_EQ(profile_cluster_get_store(avg, 31), t.store_of(31));
        EXPECT_EQ(avg->size_pcts_size, 1);
        // The single size carries the whole share, 1.0, as the cluster's only size.
        EXPECT_EQ(share(avg, c.share_size), 1.0);
        // Both deliveries share the one profile and cluster.
        EXPECT_EQ(profile_plan_get_cluster(t.plan_rows(31, 11, 7)), avg);
        EXPECT_EQ(profile_plan_get_cluster(t.plan_rows(31, 11, 8)), avg);
        EXPECT_EQ(t.plan_rows(31, 11, 8)->is_near_match, 0);
        EXPECT_EQ(t.plan_rows(31, 11, 8)->total_score, 0.0);
    }
}

TEST(ImportProfiles, SizeSetCheckWarnsWhenTheClusterHasMoreSizes)
{
    const struct {
        int type;
        int use_adapter;
        const char *word;
    } cases[] = {
        {REQ_PLK, 0, "in REQ_PROD_SIZE"},
        {REQ_OPT, 1, "in REQ_STORE_SIZE_NEED"},
        {REQ_OPT, 0, "in REQ_PROD_SIZE"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.word);
        // Store 31 asks style A for size 3 only; its chosen cluster has two.
        std::string needs = c.type == REQ_OPT
                                ? "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S31',3,'A-3',2);"
                                : "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','S31',3);";
        ProfileImport t("prof_vss_431",
                        model_sql() + "INSERT INTO REQ_PROD_GEO VALUES (7,10,31,5,NULL,NULL);" + needs +
                            "INSERT INTO PROFILE VALUES (5,10,'five',100,30000,90,-1);"
                            "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (5,1,93,0.5),(5,1,94,0.5);"
                            "INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                            " (7,10,'STYLE-A',31,'S31',5,1,NULL,NULL,0,NULL,NULL);",
                        c.type);
        // This is set before load_model so that the needs and the size-set check both see it.
        t.r->options->use_adapter = c.use_adapter;
        t.load_model();
        t.load_library();
        t.load(init_imp_prod_geo_profile);
        validate_size_sets(t.r);
        EXPECT_EQ(t.messages(), V({431}));
        EXPECT_NE(t.text(0).find("Style STYLE-A at store S31 in delivery 7 requests fewer sizes " +
                                 std::string(c.word)),
                  std::string::npos)
            << t.text(0);
        // 431 is a warning: terminate_flg stays 0.
        EXPECT_EQ(terminate_flg, 0);
    }
}

// ---- the plan of an unrequested SKU ----

TEST(ImportProfiles, UnrequestedSkuGetsAZeroShareOnTheStoresPlan)
{
    ProfileImport t("prof_unreq", chosen_sql(""), REQ_PLK);
    t.load_model();
    t.load_library();
    sku *b3 = request_get_sku_by_sk(t.r, 110);

    // Without a plan: profile -1 of the style, cluster 0, not in the library.
    store_style_delivery *b31 = t.ssd_of(31, 11, 7);
    // Style B at store 31 starts with no plan, so the call must make one.
    ASSERT_EQ(b31->profile_plans_size, 0);
    profile_plan *plan = create_profile_for_unrequested_prod(t.r, b31, b3);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(store_style_delivery_get_profile_plan(b31, 0), plan);
    profile *p = profile_plan_get_profile(plan);
    EXPECT_EQ(p, request_get_profile(t.r, -1, t.product_of(11)));
    // The new profile -1 belongs to the style but does not enter the by-id lookup.
    EXPECT_EQ(request_get_profile_by_id(t.r, -1), nullptr);
    EXPECT_EQ(p->eligible, 0);
    profile_cluster *c0 = profile_plan_get_cluster(plan);
    EXPECT_EQ(c0->id, 0);
    EXPECT_EQ(profile_cluster_get_store(c0, 31), t.store_of(31));
    profile_cluster_size *pcs = profile_cluster_get_size(c0, 93);
    ASSERT_NE(pcs, nullptr);
    // The unrequested size is held with share 0 and marked not requested, so the cluster's
    // requested count stays 0.
    EXPECT_EQ(pcs->contrib_pct, 0.0);
    EXPECT_EQ(pcs->requested, 0);
    EXPECT_EQ(c0->num_requested_sizes, 0);
    // Asked again, nothing new.
    EXPECT_EQ(create_profile_for_unrequested_prod(t.r, b31, b3), plan);
    EXPECT_EQ(b31->profile_plans_size, 1);
    EXPECT_EQ(c0->num_requested_sizes, 0);

}

TEST(ImportProfiles, UnrequestedSkuJoinsTheClusterOfTheStoresPlan)
{
    ProfileImport u("prof_unreq2",
                    chosen_sql("INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',31,'S31',5,0,NULL,NULL,0,NULL,NULL);"),
                    REQ_PLK);
    u.load_model();
    u.load_library();
    u.load(init_imp_prod_geo_profile);
    store_style_delivery *a31 = u.ssd_of(31, 10, 7);
    profile_plan *chosen = u.plan_rows(31, 10, 7);
    ASSERT_NE(chosen, nullptr);
    profile_cluster *avg = profile_plan_get_cluster(chosen);
    EXPECT_EQ(profile_cluster_get_store(avg, 31), nullptr);
    int before = avg->num_requested_sizes;
    // SKU 101 brings size 94: the call returns the chosen plan and adds the size with share 0, and
    // also adds the store to the cluster.
    EXPECT_EQ(create_profile_for_unrequested_prod(u.r, a31, request_get_sku_by_sk(u.r, 101)), chosen);
    EXPECT_EQ(a31->profile_plans_size, 1);
    EXPECT_EQ(share(avg, 94), 0.0);
    EXPECT_EQ(avg->num_requested_sizes, before);  // added, then marked not requested
    EXPECT_EQ(profile_cluster_get_store(avg, 31), u.store_of(31));
    // A size the cluster has keeps its share.
    create_profile_for_unrequested_prod(u.r, a31, request_get_sku_by_sk(u.r, 100));
    EXPECT_EQ(share(avg, 93), 1.0);
    EXPECT_EQ(profile_cluster_get_size(avg, 93)->requested, 1);
}

// ---- through the loaded module ----

namespace {

bool has_row(const std::vector<std::string> &rows, const std::string &row)
{
    // This is a linear scan for an exact match, so row order and repeated rows do not matter.
    for (const std::string &r : rows)
        if (r == row) return true;
    return false;
}

}  // namespace

TEST(ImportProfilesRun, StyleWithoutRequestedSizesStopsALookupAfterTheSizeSetCheck)
{
    using namespace zdl::test;
    using namespace zdl::test::import;
    // Style B at store 31 is planned in deliveries 7 and 8 without any REQ_PROD_SIZE row, so each
    // delivery fails the size-set check.
    std::string lib = zdl::test::make_library(
        "imp_prof_428",
        import_request_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'PLK';"
                               "INSERT INTO REQ_PROD_GEO VALUES (7,11,31,5,NULL,NULL),(8,11,31,5,NULL,NULL);");
    zdl::test::RunResult r = run_on("ip428", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    // One per store-style delivery, by delivery; the run stops before the
    // score tables.
    EXPECT_EQ(messages_among(lib, {428, 431}), (std::vector<int>{428, 428})) << r.joined();
    Rows rows = message_rows(lib);
    EXPECT_TRUE(has_row(rows, "428|7|STYLE-B|S31")) << r.joined();
    EXPECT_TRUE(has_row(rows, "428|8|STYLE-B|S31")) << r.joined();
    EXPECT_TRUE(r.logged("Time for importing table REQ_PROFILE_CLUSTER_CONTRIB")) << r.joined();
    EXPECT_FALSE(r.logged("Time for importing table REQ_PROFILE_SCORE")) << r.joined();
}

TEST(ImportProfilesRun, ClusterWithMoreSizesThanRequestedWarnsAndTheRunGoesOn)
{
    using namespace zdl::test;
    using namespace zdl::test::import;
    // Store 31 asks for size 1 only, while cluster 1 of profile 5 holds 91 and 92, so the size-set
    // check warns.
    std::string lib = zdl::test::make_library(
        "imp_prof_431",
        import_request_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'PLK';"
                               "INSERT INTO REQ_PROD_GEO VALUES (7,10,31,5,NULL,NULL);"
                               "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','S31',1);"
                               "INSERT INTO PROFILE VALUES (5,10,'five',100,30000,90,-1);"
                               "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (5,1,91,0.5),(5,1,92,0.5);"
                               "INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,10,'STYLE-A',31,'S31',5,1,NULL,NULL,0,NULL,NULL);");
    zdl::test::RunResult r = run_on("ip431", lib, "V=1");
    EXPECT_EQ(messages_among(lib, {428, 431}), std::vector<int>{431}) << r.joined();
    EXPECT_TRUE(has_row(message_rows(lib), "431|7|STYLE-A|S31")) << r.joined();
    EXPECT_EQ(message_texts(lib, 431),
              Rows{"Style STYLE-A at store S31 in delivery 7 requests fewer sizes in REQ_PROD_SIZE than its profile "
                   "cluster holds; only the requested sizes are planned, their shares scaled up to the whole need."});
    // A warning: the import reads on to the score tables.
    EXPECT_TRUE(r.logged("Time for importing table PROFILE_SCORE_SETTING")) << r.joined();
}

TEST(ImportProfilesRun, ProfileTableMessagesArriveInRowOrderUntilTheStop)
{
    using namespace zdl::test;
    using namespace zdl::test::import;
    // The rows give flag 2 (171), a missing share (519), an unplanned pair (446), delivery 9
    // (419), and a request share for the unknown profile 66.
    std::string lib = zdl::test::make_library(
        "imp_prof_order",
        import_request_sql() + "UPDATE REQUEST SET REQUEST_TYPE = 'PLK';"
                               "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,5,NULL,NULL);"
                               "INSERT INTO REQ_PROD_SIZE VALUES (7,'STYLE-A','S30',1);"
                               "INSERT INTO PROFILE VALUES (5,10,'five',100,30000,90,-1);"
                               "INSERT INTO PROFILE_CLUSTER VALUES (5,1,30,2);"
                               "INSERT INTO PROFILE_CLUSTER_CONTRIB VALUES (5,1,91,NULL);"
                               "INSERT INTO REQ_PROD_GEO_PROFILE VALUES"
                               " (7,11,'STYLE-B',30,'S30',5,1,NULL,NULL,0,NULL,NULL),"
                               " (9,10,'STYLE-A',30,'S30',5,1,NULL,NULL,0,NULL,NULL);"
                               "INSERT INTO REQ_PROFILE_CLUSTER_CONTRIB VALUES (7,10,66,1,1,NULL,0.5);");
    zdl::test::RunResult r = run_on("iporder", lib, "V=1");
    EXPECT_EQ(r.rc, 1012);
    // The fatal 419 stops the run at the check after its table: the request
    // shares (464) are never read.
    EXPECT_EQ(messages_among(lib, {171, 519, 446, 419, 464}), (std::vector<int>{171, 519, 446, 419})) << r.joined();
    EXPECT_TRUE(has_row(message_rows(lib), "446|7|STYLE-B|S30")) << r.joined();
    EXPECT_TRUE(r.logged("Time for importing table REQ_PROD_GEO_PROFILE")) << r.joined();
    // Because the run stopped, REQ_PROFILE_CLUSTER_CONTRIB is never read, which is why the 464
    // expected from profile 66 is missing.
    EXPECT_FALSE(r.logged("Time for importing table REQ_PROFILE_CLUSTER_CONTRIB")) << r.joined();
}
