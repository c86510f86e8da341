// The checks and defaults after the import, in process against small
// libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "delivery.h"
#include "geo.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

std::vector<int> V(std::initializer_list<int> v) { return v; }

// STYLE-A at S30 (sizes 1 and 2, size 2 through a virtual SKU of A-M-V1 and
// A-M-V2) and S31 (size 1) in delivery 7, both served by DC40. STYLE-B's
// SKUs B-S and B-M are planned nowhere.
std::string validation_model(const std::string &sql = "")
{
    return std::string(loader_model_sql()) +
           "INSERT INTO T_PRODUCT_DM VALUES (111,'B-M',4);"
           "INSERT INTO T_PROD_HIER_ASSOC_DM VALUES (111,11,4,3);"
           "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,10,-1,-1),(7,10,31,10,-1,-1);"
           "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',4),(7,'STYLE-A','S30',2,'',3),"
           " (7,'STYLE-A','S31',1,'',2);"
           "INSERT INTO REQ_DC_STORE VALUES (7,'S30','DC40'),(7,'S31','DC40');" +
           sql;
}

void load_model(Loader &t, int type = REQ_OPT)
{
    t.type(type);
    t.r->options->use_adapter = 0;
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    populate_sku_array_lists(t.r);
    t.load(init_imp_dc_store);
}

sku *sku_of(request *r, const char *id) { return request_get_sku(r, request_get_product(r, id)); }

store *store_of(request *r, int geo_sk) { return request_get_store(r, request_get_geo_by_sk(r, geo_sk)); }

// A profile of the style with clusters of the given ids and sizes; ids
// below 0 make no cluster.
profile *make_profile(request *r, int id, std::vector<std::pair<int, std::vector<int64_t>>> clusters,
                      std::vector<store *> stores_of_first = {})
{
    product *style_a = request_get_product_by_sk(r, 10);
    profile *p = product_add_profile(style_a, id, 0, 0, 0, 0);
    for (size_t i = 0; i < clusters.size(); ++i) {
        profile_cluster *pc = profile_add_cluster(p, clusters[i].first);
        for (int64_t size : clusters[i].second) profile_cluster_add_size(pc, size, 0.5);
        if (i == 0)
            for (store *s : stores_of_first) profile_cluster_add_store(pc, s, 0);
    }
    return p;
}

profile_plan *plan_for(request *r, int geo_sk, profile_cluster *pc)
{
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    store_delivery *sd = store_get_delivery(store_of(r, geo_sk), request_get_delivery(r, 7));
    store_style_delivery *ssd = store_deliv_get_style(sd, a);
    profile_plan *plan = profile_plan_new(ssd);
    profile_plan_set_cluster(plan, pc);
    store_style_delivery_add_profile(ssd, plan);
    return plan;
}

// Pack recommendation settings of STYLE-A in delivery 7: recommended-pack
// maximum, largest outer, break packs, multi-style, shared configurations,
// and the inner sizes in order.
pack_rec_delivery *rec_settings(request *r, int rec_max, int outer_max, int breaks, int multi, int shared,
                                std::vector<int> inners)
{
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(r), request_get_delivery(r, 7));
    pack_rec_delivery_set_options(prd, rec_max, -1, -1, outer_max, breaks, -1.0, -1.0, -1.0, multi, 0, shared, 0);
    pack_rec_delivery_add_style(prd, a);
    style_set_pack_rec_delivery(a, prd);
    for (int u : inners) pack_rec_delivery_add_inner(prd, u);
    return prd;
}

// A store's inner handling cost for u units; -9 when it has none.
double rec_cost(request *r, pack_rec_delivery *prd, int geo_sk, int u)
{
    pack_rec_store_cost *c = pack_rec_delivery_get_cost(prd, u, store_of(r, geo_sk));
    return c ? pack_rec_store_cost_get_inner_cost(c) : -9.0;
}

std::vector<int> inners_of(pack_rec_delivery *prd)
{
    std::vector<int> out;
    for (int i = 0; i < prd->units_per_inner_size; ++i) out.push_back(GET_ARRAY_LIST(prd->units_per_inner, int32_t, i));
    return out;
}

// The messages of the pack recommendation checks, in order.
std::vector<int> rec_messages(const std::vector<int> &numbers)
{
    std::vector<int> out;
    for (int x : numbers)
        if (x == 534 || x == 560 || x == 574 || x == 588 || x == 628 || x == 629) out.push_back(x);
    return out;
}

int count(const std::vector<int> &numbers, int number)
{
    int n = 0;
    for (int x : numbers) n += x == number;
    return n;
}

}  // namespace

TEST(DataValidation, StoreDeliveryWithoutDcStopsTheRun)
{
    Loader t("val_nodc", validation_model("DELETE FROM REQ_DC_STORE WHERE GEO_ID = 'S31';"));
    load_model(t);
    EXPECT_TRUE(t.host.run([&] { perform_data_validation(t.r); }));
    EXPECT_EQ(t.host.exit_code(), 1012);
    // The fatal stop gave the run's pools back: nothing of the model is left to look at.
    t.wm = nullptr;
    EXPECT_EQ(t.host.count_logged("Store S31 has no DC in delivery 7"), 1);
    EXPECT_EQ(t.host.count_logged("Store S30 has no DC"), 0);
    // The stop comes before the SKUs are looked at: no penalty defaults.
    EXPECT_EQ(t.host.count_logged("is not given; the default"), 0);
}

TEST(DataValidation, UnusedSkusLeaveAndPenaltiesGetDefaults)
{
    Loader t("val_skus", validation_model());
    load_model(t);
    request *r = t.r;
    sku *bs = sku_of(r, "B-S");
    sku *bm = sku_of(r, "B-M");
    style *b = bs->style;
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    // Two unused SKUs in a row: both go, from the request and their style.
    EXPECT_EQ(INDEX_ARRAY_LIST(r->skus, bs), -1);
    EXPECT_EQ(INDEX_ARRAY_LIST(r->skus, bm), -1);
    EXPECT_EQ(b->actual_skus_size, 0);
    EXPECT_GE(INDEX_ARRAY_LIST(r->skus, sku_of(r, "A-S")), 0);

    // A-S at two stores, then the virtual SKU at S30, named by its two actual SKUs.
    EXPECT_EQ(t.messages(), V({174, 174, 174, 174, 174, 174, 174, 174}));
    EXPECT_NE(t.message_text(0).find("OVER_PENALTY of SKU A-S at store S30"), std::string::npos) << t.message_text(0);
    EXPECT_NE(t.message_text(4).find("OVER_PENALTY of SKU A-M-V1 at store S30"), std::string::npos)
        << t.message_text(4);
    EXPECT_NE(t.message_text(5).find("OVER_PENALTY of SKU A-M-V2"), std::string::npos) << t.message_text(5);
    EXPECT_NE(t.message_text(6).find("UNDER_PENALTY of SKU A-M-V1"), std::string::npos) << t.message_text(6);
    sku *v = sku_of(r, "A-M-V1")->virtual_sku;
    store_delivery *sd = store_get_delivery(store_of(r, 30), request_get_delivery(r, 7));
    store_sku_delivery *x = static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, v));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->max_over_penalty, 1.0);
    EXPECT_EQ(x->max_under_penalty, 1.0);
}

TEST(DataValidation, PenaltiesStayUnsetWhereTheyAreNotTheValidationsToGive)
{
    // With the cost adapter, or for a SKU with its own order limits.
    Loader t("val_keep", validation_model("INSERT INTO REQ_ORDER_QTY_CONSTR VALUES (7,'A-S',1,50);"));
    load_model(t);
    request *r = t.r;
    t.load(init_imp_order_qty_constr);
    r->options->use_adapter = 0;
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    // Only the virtual SKU's four warnings: A-S has a SKU delivery.
    EXPECT_EQ(t.messages(), V({174, 174, 174, 174}));
    store_delivery *sd = store_get_delivery(store_of(r, 30), request_get_delivery(r, 7));
    store_sku_delivery *x =
        static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, sku_of(r, "A-S")));
    EXPECT_EQ(x->max_over_penalty, -1.0);
}

TEST(DataValidation, NoPenaltyDefaultsWithTheAdapter)
{
    Loader t("val_adapt", validation_model());
    load_model(t);
    request *r = t.r;
    r->options->use_adapter = 1;
    // The adapter prices through each store style's plan.
    profile *p = make_profile(r, 9, {{0, {91, 92}}});
    plan_for(r, 30, profile_get_cluster(p, 0));
    plan_for(r, 31, profile_get_cluster(p, 0));
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    EXPECT_EQ(t.messages(), V({}));
}

TEST(DataValidation, StoreStyleWeightsAndStoreCategoriesForProfileLookups)
{
    Loader t("val_plk", validation_model());
    load_model(t, REQ_PLK);
    request *r = t.r;
    r->options->allow_store_cat = 1;
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    store_style *s30 = store_get_style(store_of(r, 30), a);
    store_style_set_date_score(s30, 7);
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    // S30 keeps its date score; S31 gets all five; then both stores lack a category.
    EXPECT_EQ(t.messages(), V({175, 175, 175, 175, 175, 175, 175, 175, 175, 490, 490}));
    EXPECT_EQ(store_style_get_date_score(s30), 7);
    EXPECT_EQ(store_style_get_sizeset_score(s30), 10);
    EXPECT_EQ(store_style_get_classified_penalty(s30), 1);
    EXPECT_EQ(t.message_text(0), "SIZE_SET_MATCH_SCORE of style STYLE-A at store S30 is not given; the default 10 is "
                                 "used.");
}

TEST(DataValidation, ApplySettingsOfStylesForProfileApply)
{
    Loader t("val_lkd", validation_model());
    load_model(t, REQ_LDR);
    request *r = t.r;
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    style *b = request_get_style(r, request_get_product_by_sk(r, 11));
    style_set_options(a, 1, 1, 1, 1, 1, 1);
    style_set_round_type(b, 4);
    // LDR recommends: settings without packs to recommend let the pass end.
    rec_settings(r, 0, 8, 0, 0, 0, {});
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    // Step 3's weights first (LDR looks profiles up); then B's five unset
    // settings; A's stored needs are of no use to a recommendation.
    std::vector<int> numbers = t.messages();
    std::vector<int> tail(numbers.end() - 6, numbers.end());
    EXPECT_EQ(tail, V({572, 176, 176, 176, 176, 176}));
    EXPECT_EQ(style_get_round_type(b), 4);
    EXPECT_EQ(style_get_stored_flg(b), 0);
}

TEST(DataValidation, StoreStyleNeedsOutsideTheirLimitsAreSaid)
{
    // S30 needs 7 of STYLE-A with a maximum of 6; S31 needs 2 within 1..5.
    Loader t("val_500", validation_model("UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = 6 WHERE GEO_HIER_SK = 30;"
                                         "UPDATE REQ_PROD_GEO SET STORE_ORDER_MIN = 1, STORE_ORDER_MAX = 5 "
                                         "WHERE GEO_HIER_SK = 31;"));
    load_model(t);
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(t.r); }));
    std::vector<int> numbers = t.messages();
    ASSERT_EQ(count(numbers, 500), 1);
    int at = 0;
    while (numbers[at] != 500) ++at;
    EXPECT_NE(t.message_text(at).find("STYLE-A at S30 in delivery 7"), std::string::npos) << t.message_text(at);
}

TEST(DataValidation, ProfilesThatCannotSplitANeedAreNotEligible)
{
    Loader t("val_prof", validation_model());
    load_model(t, REQ_PSS);
    request *r = t.r;
    r->options->average_cluster_id = 0;
    store *s30 = store_of(r, 30);
    store *s31 = store_of(r, 31);
    struct Case {
        profile *p;
        int eligible;
    };
    const Case cases[] = {
        {make_profile(r, 1, {}), 0},                                        // no cluster: 651
        {make_profile(r, 2, {{0, {91, 92}}, {1, {91, 92, 94}}}), 0},        // other size count: 649
        {make_profile(r, 3, {{0, {91, 92}}, {1, {91, 94}}}), 0},            // lacks an average size: 649
        {make_profile(r, 4, {{0, {91}}, {1, {}}}), 0},                      // a cluster without sizes: 689
        {make_profile(r, 5, {{3, {91, 92}}, {4, {91, 92}}}, {s30, s31}), 1}, // average taken from cluster 3: 650
        {make_profile(r, 6, {{0, {91}}, {1, {91}}}), 1},
        {make_profile(r, 7, {{3, {91}}}), 0},                               // no cluster serves a store: 651
    };
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    for (const Case &c : cases) EXPECT_EQ(profile_is_eligible(c.p), c.eligible) << c.p->id;
    std::vector<int> numbers = t.messages();
    EXPECT_EQ(numbers.size(), 6u);
    EXPECT_EQ(count(numbers, 651), 2);
    EXPECT_EQ(count(numbers, 649), 2);
    EXPECT_EQ(count(numbers, 689), 1);
    EXPECT_EQ(count(numbers, 650), 1);
    EXPECT_EQ(cases[4].p->average_cluster, profile_get_cluster(cases[4].p, 3));
}

TEST(DataValidation, SingleSizePlanScoresTheDefaultedWeights)
{
    Loader t("val_score", validation_model());
    load_model(t, REQ_PLK);
    request *r = t.r;
    profile *p = make_profile(r, 8, {{0, {91, 92}}});
    profile_plan *one = plan_for(r, 31, profile_get_cluster(p, 0));  // S31 asks for one size
    profile_plan *two = plan_for(r, 30, profile_get_cluster(p, 0));  // S30 for two
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    EXPECT_EQ(profile_plan_get_score(one), 30.0);
    EXPECT_EQ(profile_plan_get_score(two), 0.0);
}

TEST(DataValidation, ChosenClustersMustHoldTheRequestedSizes)
{
    Loader t("val_plan", validation_model());
    load_model(t, REQ_LKD);
    request *r = t.r;
    profile *p = make_profile(r, 9, {{0, {91}}});
    profile_plan *s30 = plan_for(r, 30, profile_get_cluster(p, 0));
    profile_plan *s31 = plan_for(r, 31, profile_get_cluster(p, 0));
    ASSERT_TRUE(t.host.run([&] { perform_data_validation(r); }));
    EXPECT_EQ(t.host.exit_code(), 1012);
    t.wm = nullptr;
    (void)s30;
    (void)s31;
    // S30 asks for sizes 1 and 2; the cluster holds only the first.
    EXPECT_EQ(t.host.count_logged("asks for source size 2, which the chosen profile cluster does not hold"), 1);
    EXPECT_EQ(t.host.count_logged("asks for source size 1"), 0);
}

TEST(DataValidation, NearMatchWhenTheClusterHasOtherSizes)
{
    Loader t("val_near", validation_model());
    load_model(t, REQ_LKD);
    request *r = t.r;
    profile *p = make_profile(r, 9, {{0, {91, 92}}});
    profile_plan *s30 = plan_for(r, 30, profile_get_cluster(p, 0));
    profile_plan *s31 = plan_for(r, 31, profile_get_cluster(p, 0));
    ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); }));
    EXPECT_EQ(profile_plan_get_near_match_flg(s30), 0);
    EXPECT_EQ(profile_plan_get_near_match_flg(s31), 1);
}

TEST(DataValidation, TheAdapterNeedsAPlanForEveryStoreStyle)
{
    Loader t("val_450", validation_model());
    load_model(t);
    request *r = t.r;
    r->options->use_adapter = 1;
    profile *p = make_profile(r, 9, {{0, {91, 92}}});
    plan_for(r, 30, profile_get_cluster(p, 0));
    ASSERT_TRUE(t.host.run([&] { perform_data_validation(r); }));
    t.wm = nullptr;
    EXPECT_EQ(t.host.count_logged("has no size profile to split its need by"), 1);
    EXPECT_TRUE(t.host.logged("Style STYLE-A at store S31 in delivery 7")) << "S30 has its plan";
}

TEST(DataValidation, InnerSizesTooLargeForAnOuterLeaveWithTheirStoreCosts)
{
    struct Cost {
        int geo_sk, units;
        double cost;
    };
    struct Case {
        const char *name;
        int breaks, multi, shared;
        std::vector<int> sizes;
        std::vector<Cost> given;
        std::vector<int> expected;
        std::vector<int> inners_after;
        std::vector<Cost> after;  // -9: no record
    };
    const std::vector<Cost> all = {{30, 4, 0.3}, {30, 12, 0.2}, {31, 4, 0.5}, {31, 12, 0.2}};
    const Case cases[] = {
        // Broken packs: 12 goes, and so do the stores' costs of 12; S31 had no cost of 4.
        {"rec_break", 1, 0, 0, {4, 12}, {{30, 4, 0.3}, {30, 12, 0.2}, {31, 12, 0.2}}, {560}, {4},
         {{30, 4, 0.3}, {31, 4, 0.1}, {30, 12, -9}, {31, 12, -9}}},
        // Shared configurations across styles: 12 goes, the stores keep their costs of it.
        {"rec_shared", 0, 1, 1, {4, 12}, all, {}, {4}, {{30, 12, 0.2}, {31, 12, 0.2}}},
        // One inner per outer: every inner size stays.
        {"rec_unshared", 0, 1, 0, {4, 12}, all, {}, {4, 12}, {{30, 12, 0.2}, {31, 12, 0.2}}},
        {"rec_single", 0, 0, 1, {4, 12}, all, {}, {4, 12}, {{30, 12, 0.2}}},
        // A cost given as -1 is no cost, and a size without costs has none at
        // any store: each is defaulted with the warning.
        {"rec_unset", 1, 0, 0, {4, 8}, {{30, 4, -1.0}, {31, 4, 0.5}}, {560, 560, 560}, {4, 8},
         {{30, 4, 0.1}, {31, 4, 0.5}, {30, 8, 0.1}, {31, 8, 0.1}}},
    };
    for (const Case &c : cases) {
        Loader t(c.name, validation_model());
        load_model(t, REQ_REC);
        request *r = t.r;
        pack_rec_delivery *prd = rec_settings(r, 2, 8, c.breaks, c.multi, c.shared, c.sizes);
        for (const Cost &g : c.given)
            pack_rec_store_cost_set_inner_cost(pack_rec_delivery_add_cost(prd, store_of(r, g.geo_sk), g.units), g.cost);
        ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); })) << c.name;
        EXPECT_EQ(rec_messages(t.messages()), c.expected) << c.name;
        EXPECT_EQ(inners_of(prd), c.inners_after) << c.name;
        for (const Cost &g : c.after)
            EXPECT_EQ(rec_cost(r, prd, g.geo_sk, g.units), g.cost) << c.name << " " << g.geo_sk << "/" << g.units;
    }
}

TEST(DataValidation, PackRecommendationWithoutSettingsOrSizesStopsTheRun)
{
    struct Case {
        const char *name;
        int settings;  // 0: no root; 1: settings with the sizes below
        int rec_max;
        std::vector<int> inners;
        const char *said;  // nullptr: the run goes on
    };
    const Case cases[] = {
        {"rec_none", 0, 2, {}, "gives no settings for any delivery"},
        {"rec_nosize", 1, 2, {}, "Style STYLE-A has pack recommendation settings in delivery 7 but no inner size"},
        {"rec_allbig", 1, 2, {12, 16},
         "Every inner size of style STYLE-A in delivery 7 is larger than the largest outer"},
        // No packs to recommend: the sizes are not looked at.
        {"rec_nomax", 1, 0, {}, nullptr},
    };
    for (const Case &c : cases) {
        Loader t(c.name, validation_model());
        load_model(t, REQ_REC);
        request *r = t.r;
        pack_rec_delivery *prd = c.settings ? rec_settings(r, c.rec_max, 8, 1, 0, 0, c.inners) : nullptr;
        if (prd)
            for (int geo_sk : {30, 31})
                for (int u : c.inners)
                    pack_rec_store_cost_set_inner_cost(pack_rec_delivery_add_cost(prd, store_of(r, geo_sk), u), 0.2);
        bool stopped = t.host.run([&] { perform_data_validation(r); });
        EXPECT_EQ(stopped, c.said != nullptr) << c.name;
        if (!stopped) {
            EXPECT_EQ(rec_messages(t.messages()), V({})) << c.name;
            continue;
        }
        t.wm = nullptr;
        EXPECT_EQ(t.host.exit_code(), 1012) << c.name;
        EXPECT_EQ(t.host.count_logged(c.said), 1) << c.name;
        // The stores' costs of the sizes that went went with them: no store got a default.
        EXPECT_EQ(t.host.count_logged("has no handling cost for an inner"), 0) << c.name;
    }
}

TEST(DataValidation, InnerSizesThatCannotHoldEverySkuOfAStore)
{
    struct Case {
        const char *name;
        const char *sql;
        std::vector<int> inners;
        std::vector<int> expected;
        const char *first;
    };
    const Case cases[] = {
        // S30 plans two SKUs of STYLE-A, S31 one: 1 unit fits S31 only, 2 fit both.
        {"all_fit", "", {1, 2}, {629},
         "An inner of 1 units in delivery 7 cannot hold one unit of each of the 2 SKUs of style STYLE-A"},
        // Both stores plan two SKUs: no inner size holds them all.
        {"all_none", "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S31',2,'',1);", {1}, {629, 629, 628},
         "An inner of 1 units"},
    };
    for (const Case &c : cases) {
        Loader t(c.name, validation_model(c.sql));
        load_model(t, REQ_REC);
        request *r = t.r;
        r->options->rec_packs_contain_all_skus = 1;
        pack_rec_delivery *prd = rec_settings(r, 2, 8, 1, 0, 0, c.inners);
        for (int geo_sk : {30, 31})
            for (int u : c.inners)
                pack_rec_store_cost_set_inner_cost(pack_rec_delivery_add_cost(prd, store_of(r, geo_sk), u), 0.2);
        ASSERT_FALSE(t.host.run([&] { perform_data_validation(r); })) << c.name;
        std::vector<int> numbers = t.messages();
        EXPECT_EQ(rec_messages(numbers), c.expected) << c.name;
        int at = 0;
        while (at < static_cast<int>(numbers.size()) && numbers[at] != 629) ++at;
        ASSERT_LT(at, static_cast<int>(numbers.size())) << c.name;
        EXPECT_NE(t.message_text(at).find(c.first), std::string::npos) << t.message_text(at);
    }
}
