// The pack and DC-store readers and the pack master, in process against
// small libraries: the model they leave and the messages they log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_loader_fixture.h"
#include "dc.h"
#include "dc_delivery.h"
#include "delivery.h"
#include "geo.h"
#include "pack.h"
#include "pack_sku.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "profile_plan.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"

using zdl::test::Loader;
using zdl::test::loader_model_sql;

namespace {

std::vector<int> V(std::initializer_list<int> v) { return v; }

// Stores S30 and S31 plan STYLE-A in delivery 7; S30 needs sizes 1 and 2
// (2 is shared by two vendors: a virtual SKU), S31 size 1. A second DC.
std::string with_needs(const std::string &sql = "")
{
    return std::string(loader_model_sql()) +
           "INSERT INTO T_GEOGRAPHY_DM VALUES (41,'DC41',2,2);"
           "INSERT INTO REQ_PROD_GEO VALUES (7,10,30,10,-1,-1),(7,10,31,10,-1,-1);"
           "INSERT INTO REQ_STORE_SIZE_NEED VALUES (7,'STYLE-A','S30',1,'',4),(7,'STYLE-A','S30',2,'',3),"
           " (7,'STYLE-A','S31',1,'',2);" +
           sql;
}

void load_needs(Loader &t)
{
    t.type(REQ_OPT);
    t.load_model();
    t.load_all({init_imp_prod_geo, init_imp_store_size_need});
    populate_sku_array_lists(t.r);
}

store_delivery *store_delivery_of(request *r, int geo_sk, int delivery_id)
{
    store *s = request_get_store(r, request_get_geo_by_sk(r, geo_sk));
    return s ? store_get_delivery(s, request_get_delivery(r, delivery_id)) : nullptr;
}

dc *dc_of(request *r, int geo_sk) { return request_get_dc(r, request_get_geo_by_sk(r, geo_sk)); }

sku *sku_of(request *r, const char *id) { return request_get_sku(r, request_get_product(r, id)); }

std::vector<pack *> packs_of(request *r)
{
    std::vector<pack *> out;
    for (int i = 0; i < r->packs_size; ++i) out.push_back(GET_ARRAY_LIST(r->packs, pack *, i));
    return out;
}

}  // namespace

TEST(DataLoaderPacks, LaterDcRowMovesTheStoreDeliveryCleanly)
{
    Loader t("pk_dc", with_needs("INSERT INTO REQ_DC_STORE VALUES (7,'S30','DC40'),(7,'S31','DC40'),"
                                 " (7,'S30','DC41'),(7,'S30','DC41'),(8,'S30','DC40');"));
    load_needs(t);
    request *r = t.r;
    t.load(init_imp_dc_store);
    // One warning for the move (the repeated row changes nothing), one for
    // the store without a delivery 8.
    EXPECT_EQ(t.messages(), V({360, 527}));

    delivery *d7 = request_get_delivery(r, 7);
    store_delivery *s30 = store_delivery_of(r, 30, 7);
    store_delivery *s31 = store_delivery_of(r, 31, 7);
    dc_delivery *dc40 = dc_get_delivery(dc_of(r, 40), d7);
    dc_delivery *dc41 = dc_get_delivery(dc_of(r, 41), d7);
    ASSERT_NE(dc40, nullptr);
    ASSERT_NE(dc41, nullptr);
    EXPECT_EQ(store_deliv_get_dc(s30), dc_of(r, 41));
    EXPECT_EQ(store_deliv_get_dc_delivery(s30), dc41);
    // S30 left DC40's delivery and is in DC41's once.
    ASSERT_EQ(dc40->store_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(dc40->store_deliveries, store_delivery *, 0), s31);
    ASSERT_EQ(dc41->store_deliveries_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(dc41->store_deliveries, store_delivery *, 0), s30);
    // The row for a delivery the store does not take still leaves the DC's
    // (empty) record of that delivery.
    dc_delivery *dc40_d8 = dc_get_delivery(dc_of(r, 40), request_get_delivery(r, 8));
    ASSERT_NE(dc40_d8, nullptr);
    EXPECT_EQ(dc40_d8->store_deliveries_size, 0);
}

TEST(DataLoaderPacks, DefaultDcFillsOnlyStoreDeliveriesWithoutOne)
{
    Loader t("pk_pdc", with_needs("INSERT INTO REQ_DC_STORE VALUES (7,'S30','DC41');"
                                  // wrong product level, wrong node kinds, then the two that apply
                                  "INSERT INTO PROD_DC_STORE VALUES (2,31,41),(1,40,41),(1,30,30),(1,30,40),(1,31,40);"));
    load_needs(t);
    request *r = t.r;
    t.load_all({init_imp_dc_store, init_imp_prod_dc_store});
    EXPECT_EQ(t.messages(), V({}));
    EXPECT_EQ(store_deliv_get_dc(store_delivery_of(r, 30, 7)), dc_of(r, 41));
    EXPECT_EQ(store_deliv_get_dc(store_delivery_of(r, 31, 7)), dc_of(r, 40));
    EXPECT_EQ(dc_get_delivery(dc_of(r, 40), request_get_delivery(r, 7))->store_deliveries_size, 1);
}

TEST(DataLoaderPacks, OnePackIdWithTwoTypesIsTwoPacksOfOneContent)
{
    Loader t("pk_types", with_needs("INSERT INTO REQ_PACK VALUES ('P1','A-S',2),('P1','B-S',1);"
                                    "INSERT INTO REQ_PACK_HIER VALUES ('P1',4,1),('P1',6,2),('P1',-5,-3);"));
    load_needs(t);
    request *r = t.r;
    t.load_all({init_imp_pack, init_imp_pack_hier});
    EXPECT_EQ(t.messages(), V({444}));
    std::vector<pack *> packs = packs_of(r);
    ASSERT_EQ(packs.size(), 3u);
    const int inners[] = {4, 6, -1};
    const int types[] = {1, 2, -1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pack_get_num_inners(packs[i]), inners[i]);
        EXPECT_EQ(pack_get_type(packs[i]), types[i]);
        EXPECT_EQ(pack_get_source_flg(packs[i]), 2);
        EXPECT_STREQ(pack_get_id(packs[i]), "P1");
        ASSERT_EQ(packs[i]->actual_pack_skus_size, 2);
        EXPECT_EQ(pack_get_sku(packs[i], sku_of(r, "B-S"))->count, 1);
    }
    // Types 0 and -1 are never known types.
    ASSERT_EQ(r->pack_types_size, 2);
    EXPECT_EQ(request_get_pack_type(r, 1), 1);
    EXPECT_EQ(request_get_pack_type(r, 2), 2);
}

TEST(DataLoaderPacks, TwoVendorsOfOneSizeInOnePackStopTheRun)
{
    Loader t("pk_654", with_needs("INSERT INTO REQ_PACK VALUES ('PV','A-M-V1',1),('PV','A-M-V2',1),('PW','A-M-V1',3);"));
    load_needs(t);
    request *r = t.r;
    t.load(init_imp_pack);
    EXPECT_EQ(t.messages(), V({654}));
    EXPECT_TRUE(terminate_flg);
    sku *v1 = sku_of(r, "A-M-V1");
    ASSERT_NE(v1->virtual_sku, nullptr);
    // PW holds the actual SKU and, for planning, its virtual SKU with the same count.
    pack *pw = request_get_pack_by_id(r, "PW");
    ASSERT_NE(pack_get_sku(pw, v1->virtual_sku), nullptr);
    EXPECT_EQ(pack_get_sku(pw, v1->virtual_sku)->count, 3);
    populate_pack_sku_array_lists(r);
    ASSERT_EQ(pw->pack_skus_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(pw->pack_skus, pack_sku *, 0)->sku, v1->virtual_sku);
}

TEST(DataLoaderPacks, AStyleInAPackDropsItsContentsAndStopsTheRun)
{
    Loader t("pk_422", with_needs("INSERT INTO REQ_PACK VALUES ('P3','B-S',1),('P3','STYLE-A',1),('P3','A-S',2),"
                                  " ('P3','NOPE',1);"));
    load_needs(t);
    request *r = t.r;
    t.load(init_imp_pack);
    EXPECT_EQ(t.messages(), V({422, 517, 517}));
    EXPECT_TRUE(terminate_flg);
    // Read on to the end of the table: only what came after the style is left.
    pack *p3 = request_get_pack_by_id(r, "P3");
    ASSERT_EQ(p3->actual_pack_skus_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(p3->actual_pack_skus, pack_sku *, 0)->sku, sku_of(r, "A-S"));
}

TEST(DataLoaderPacks, PackListsTakeStyleAndBulkFromTheirSkus)
{
    Loader t("pk_lists", with_needs("INSERT INTO REQ_PACK VALUES ('ONE','A-S',2),('TWO','A-S',1),('TWO','A-M-V1',1),"
                                    " ('MIX','A-S',1),('MIX','B-S',1);"));
    load_needs(t);
    request *r = t.r;
    t.load(init_imp_pack);
    populate_pack_sku_array_lists(r);
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    pack *one = request_get_pack_by_id(r, "ONE");
    pack *two = request_get_pack_by_id(r, "TWO");
    pack *mix = request_get_pack_by_id(r, "MIX");
    EXPECT_EQ(pack_get_style(one), a);
    EXPECT_EQ(pack_get_is_bulk(one), 1);
    EXPECT_EQ(pack_get_style(two), a);
    EXPECT_EQ(pack_get_is_bulk(two), 0);
    EXPECT_EQ(pack_get_style(mix), nullptr);
    EXPECT_EQ(pack_get_is_bulk(mix), 0);
    EXPECT_EQ(pack_get_qty(two), 2);
}

TEST(DataLoaderPacks, ValidationReportsEveryGapOfEveryPack)
{
    Loader t("pk_valid", with_needs("INSERT INTO REQ_PACK VALUES ('P1','A-S',0),('P1','B-S',NULL),('P2','A-S',1);"
                                    "INSERT INTO REQ_PACK_HIER VALUES ('P1',2,1),('P2',NULL,7),('P3',2,1);"
                                    "INSERT INTO REQ_PACK_TYPE_CONSTR VALUES (7,30,1,1,2),(7,30,9,1,2);"));
    load_needs(t);
    request *r = t.r;
    t.load_all({init_imp_pack, init_imp_pack_hier});
    populate_pack_sku_array_lists(r);
    t.load(init_imp_pack_type_constr);
    EXPECT_EQ(t.messages(), V({444}));
    validate_packs_are_fully_specified(r);
    // P1: both counts; P2: inners; P3: no SKUs; type 9 is no pack's type.
    EXPECT_EQ(t.messages(), V({444, 441, 441, 441, 427, 532}));
    EXPECT_NE(t.message_text(4).find("P3"), std::string::npos);
    EXPECT_NE(t.message_text(5).find("Pack type 9 limited at store S30 in delivery 7"), std::string::npos)
        << t.message_text(5);
}

TEST(DataLoaderPacks, ReconcileAddsAnUnrequestedSkuOnce)
{
    Loader t("pk_recon", with_needs());
    load_needs(t);
    request *r = t.r;
    store_delivery *sd = store_delivery_of(r, 31, 7);
    sku *b = sku_of(r, "B-S");
    sku *small = sku_of(r, "A-S");
    // A SKU the store asked for.
    EXPECT_EQ(reconcile_pack_skus_at_stores(r, small, sd), 1);

    int style_delivs = sd->store_style_delivs_size;
    int sku_delivs = sd->store_sku_delivs_size;
    EXPECT_EQ(reconcile_pack_skus_at_stores(r, b, sd), 0);
    store *s = sd->store;
    store_style *sst = store_get_style(s, b->style);
    ASSERT_NE(sst, nullptr);
    EXPECT_EQ(store_style_get_sizeset_score(sst), 10);
    EXPECT_EQ(store_style_get_hier_penalty(sst), 1);
    EXPECT_EQ(store_style_get_min_score(sst), 0);
    store_style_delivery *ssd = store_deliv_get_style(sd, b->style);
    ASSERT_NE(ssd, nullptr);
    EXPECT_EQ(store_style_delivery_get_requested(ssd), 0);
    store_sku_delivery *x = static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, b));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(store_sku_deliv_get_requested(x), 0);
    EXPECT_EQ(x->store_style_delivery, ssd);
    EXPECT_EQ(sd->store_style_delivs_size, style_delivs + 1);
    EXPECT_EQ(sd->store_sku_delivs_size, sku_delivs + 1);

    // The second time nothing is added and the answer is still "not requested".
    EXPECT_EQ(reconcile_pack_skus_at_stores(r, b, sd), 0);
    EXPECT_EQ(sd->store_style_delivs_size, style_delivs + 1);
    EXPECT_EQ(sd->store_sku_delivs_size, sku_delivs + 1);
    EXPECT_EQ(ssd->store_sku_delivs_size, 1);
    EXPECT_EQ(t.messages(), V({}));
}

TEST(DataLoaderPacks, ReconcileOfAVirtualSkuCoversItsActualSkus)
{
    Loader t("pk_reconv", with_needs());
    load_needs(t);
    request *r = t.r;
    store_delivery *sd = store_delivery_of(r, 31, 7);  // S31 asked for size 1 only
    sku *v = sku_of(r, "A-M-V1")->virtual_sku;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reconcile_pack_skus_at_stores(r, v, sd), 0);
    for (int i = 0; i < v->actual_skus_size; ++i) {
        sku *a = GET_ARRAY_LIST(v->actual_skus, sku *, i);
        store_sku *as = store_get_sku(sd->store, a);
        ASSERT_NE(as, nullptr);
        ASSERT_NE(store_sku_get_delivery(as, sd->delivery), nullptr);
        // Filed by kind, not in the planning list or map.
        EXPECT_EQ(GET_HASH_MAP(sd->store_sku_delivs_by_sku, a), nullptr);
    }
    EXPECT_NE(GET_HASH_MAP(sd->store_sku_delivs_by_sku, v), nullptr);
}

TEST(DataLoaderPacks, ReconcileGivesTheChosenClusterTheSizeWithoutAShare)
{
    Loader t("pk_reconp", with_needs());
    load_needs(t);
    request *r = t.r;
    store_delivery *sd = store_delivery_of(r, 31, 7);  // S31 asked for size 1 only
    style *a = request_get_style(r, request_get_product_by_sk(r, 10));
    store_style_delivery *ssd = store_deliv_get_style(sd, a);
    profile *p = product_add_profile(a->product, 5, 0, 0, 0, 0);
    profile_cluster *pc = profile_add_cluster(p, 1);
    profile_cluster_add_size(pc, 91, 1.0);
    profile_plan *plan = profile_plan_new(ssd);
    profile_plan_set_cluster(plan, pc);
    store_style_delivery_add_profile(ssd, plan);
    int requested_sizes = pc->num_requested_sizes;

    sku *v = sku_of(r, "A-M-V1")->virtual_sku;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reconcile_pack_skus_at_stores(r, v, sd), 0);
    profile_cluster_size *added = profile_cluster_get_size(pc, 92);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->contrib_pct, 0.0);
    EXPECT_EQ(added->requested, 0);
    EXPECT_EQ(pc->num_requested_sizes, requested_sizes);
    // A size the cluster has keeps its share.
    EXPECT_EQ(reconcile_pack_skus_at_stores(r, sku_of(r, "A-S"), sd), 1);
    EXPECT_EQ(profile_cluster_get_size(pc, 91)->contrib_pct, 1.0);
}

TEST(DataLoaderPacks, PackMasterCreatesDefaultPacks)
{
    Loader t("pk_create", with_needs("INSERT INTO PACK_DM VALUES (900,901,4,'D1',1,1,1),(910,911,6,'D2',2,1,0),"
                                     " (920,921,3,'D3',3,1,1);"
                                     "INSERT INTO PACK_PROD VALUES (901,100,2),(901,110,0),(921,999,1),(911,100,1);"));
    load_needs(t);
    request *r = t.r;
    ASSERT_FALSE(t.host.run([&] { lookup_default_pack_definitions(r, t.wm); }));
    // D2 is inactive; D3 names a product the request does not hold and goes silently.
    std::vector<pack *> packs = packs_of(r);
    ASSERT_EQ(packs.size(), 1u);
    pack *d1 = packs[0];
    EXPECT_STREQ(pack_get_id(d1), "D1");
    EXPECT_EQ(request_get_pack_by_id(r, "D3"), nullptr);
    EXPECT_EQ(pack_get_num_inners(d1), 4);
    EXPECT_EQ(pack_get_type(d1), 1);
    EXPECT_EQ(d1->default_pack_type, 1);
    EXPECT_EQ(pack_get_is_default_pack(d1), 1);
    EXPECT_EQ(d1->sk, 900);
    EXPECT_EQ(d1->child_sk, 901);
    // No units in an inner is no count at all: said while reading, refused
    // at validation, and never a divisor.
    EXPECT_EQ(t.messages(), V({444}));
    EXPECT_EQ(pack_get_sku(d1, sku_of(r, "B-S"))->count, -1);
    populate_pack_sku_array_lists(r);
    validate_packs_are_fully_specified(r);
    EXPECT_EQ(t.messages(), V({444, 441}));
}

TEST(DataLoaderPacks, PackMasterWithNothingUsableStopsWith424)
{
    Loader t("pk_424", with_needs("INSERT INTO PACK_DM VALUES (920,921,3,'D3',3,1,1);"
                                  "INSERT INTO PACK_PROD VALUES (921,999,1);"));
    load_needs(t);
    ASSERT_FALSE(t.host.run([&] { lookup_default_pack_definitions(t.r, t.wm); }));
    EXPECT_EQ(t.messages(), V({424}));
    EXPECT_EQ(t.r->packs_size, 0);
}

TEST(DataLoaderPacks, PackMasterFillsOnlyWhatTheRequestLeftOpen)
{
    Loader t("pk_fill", with_needs("INSERT INTO REQ_PACK VALUES ('P1','A-S',2),('P2','A-S',NULL);"
                                   "INSERT INTO REQ_PACK_HIER VALUES ('P1',6,1),('P2',NULL,NULL);"
                                   "INSERT INTO PACK_DM VALUES (900,901,12,'P1',5,1,0),(910,911,12,'P2',5,1,1);"
                                   "INSERT INTO PACK_PROD VALUES (901,110,3),(911,100,4),(911,110,5);"));
    load_needs(t);
    request *r = t.r;
    t.load_all({init_imp_pack, init_imp_pack_hier});
    ASSERT_FALSE(t.host.run([&] { lookup_default_pack_definitions(r, t.wm); }));
    EXPECT_EQ(t.messages(), V({}));
    pack *p1 = request_get_pack_by_id(r, "P1");
    pack *p2 = request_get_pack_by_id(r, "P2");
    // P1's own inners and type stay; its master row (inactive rows count
    // here) gives keys and the default type; PACK_PROD adds B-S to it.
    EXPECT_EQ(pack_get_num_inners(p1), 6);
    EXPECT_EQ(pack_get_type(p1), 1);
    EXPECT_EQ(p1->default_pack_type, 5);
    EXPECT_EQ(p1->sk, 900);
    EXPECT_EQ(pack_get_sku(p1, sku_of(r, "A-S"))->count, 2);
    EXPECT_EQ(pack_get_sku(p1, sku_of(r, "B-S"))->count, 3);
    // P2 takes inners, type and the missing count from the master.
    EXPECT_EQ(pack_get_num_inners(p2), 12);
    EXPECT_EQ(pack_get_type(p2), 5);
    EXPECT_EQ(pack_get_sku(p2, sku_of(r, "A-S"))->count, 4);
    EXPECT_EQ(pack_get_sku(p2, sku_of(r, "B-S"))->count, 5);
    EXPECT_EQ(request_get_pack_type(r, 5), 5);
}

TEST(DataLoaderPacks, PackDeletedByTheMasterLeavesNoReferenceBehind)
{
    // Case 1: REQ_PACK_HIER gives P1 type 3 and then a copy without type,
    // which shares P1's entries. The master types the copy 3, so P1 goes:
    // the copy must own the entries it kept.
    Loader t("pk_del", with_needs("INSERT INTO REQ_PACK VALUES ('P1','A-S',2),('P1','B-S',1);"
                                  "INSERT INTO REQ_PACK_HIER VALUES ('P1',2,3),('P1',4,NULL);"
                                  "INSERT INTO PACK_DM VALUES (900,901,4,'P1',3,1,1);"));
    load_needs(t);
    request *r = t.r;
    t.load_all({init_imp_pack, init_imp_pack_hier});
    std::vector<pack *> before = packs_of(r);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_FALSE(t.host.run([&] { lookup_default_pack_definitions(r, t.wm); }));
    std::vector<pack *> after = packs_of(r);
    ASSERT_EQ(after.size(), 1u);
    pack *kept = after[0];
    EXPECT_EQ(kept, before[1]);
    EXPECT_EQ(pack_get_type(kept), 3);
    EXPECT_EQ(pack_get_num_inners(kept), 4);
    ASSERT_EQ(kept->actual_pack_skus_size, 2);
    for (int i = 0; i < kept->actual_pack_skus_size; ++i)
        EXPECT_EQ(GET_ARRAY_LIST(kept->actual_pack_skus, pack_sku *, i)->pack, kept);
    EXPECT_EQ(request_get_pack_by_id(r, "P1"), kept);

}

TEST(DataLoaderPacks, PackDeletedByTheMasterKeepsItsIdFindable)
{
    // The untyped pack is the first and the lookup by id named the copy
    // that goes: the id must still find the pack that stays.
    std::vector<pack *> before;
    Loader u("pk_del2", with_needs("INSERT INTO REQ_PACK VALUES ('P1','A-S',2);"
                                   "INSERT INTO REQ_PACK_HIER VALUES ('P1',4,NULL),('P1',2,3);"
                                   "INSERT INTO PACK_DM VALUES (900,901,4,'P1',3,1,1);"));
    load_needs(u);
    u.load_all({init_imp_pack, init_imp_pack_hier});
    before = packs_of(u.r);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(request_get_pack_by_id(u.r, "P1"), before[1]);
    ASSERT_FALSE(u.host.run([&] { lookup_default_pack_definitions(u.r, u.wm); }));
    ASSERT_EQ(u.r->packs_size, 1);
    EXPECT_EQ(request_get_pack_by_id(u.r, "P1"), before[0]);
    EXPECT_EQ(pack_get_type(before[0]), 3);
}

TEST(DataLoaderPacks, PackMasterRefusesUnitsBeyondAnInner)
{
    Loader t("pk_huge", with_needs("INSERT INTO PACK_DM VALUES (900,901,4,'D1',1,1,1);"
                                   "INSERT INTO PACK_PROD VALUES (901,100,1e15),(901,110,2);"));
    load_needs(t);
    request *r = t.r;
    // The reader ends the run once PACK_PROD is read; the model is gone then.
    t.stopped = t.host.run([&] { lookup_default_pack_definitions(r, t.wm); });
    EXPECT_TRUE(t.stopped);
    EXPECT_EQ(t.host.exit_code(), 1012);
    EXPECT_EQ(t.host.count_logged("is above 1000000"), 1);
    EXPECT_TRUE(t.host.logged("NUMBER_OF_UNITS 2147483647 of pack D1 in table PACK_PROD is above 1000000"));
}
