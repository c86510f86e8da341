// Small pack recommendation models shared by the tests: a setting group of
// one delivery, clusters and recommended packs over two SKUs A and B.
#ifndef ZDL_TEST_REC_TEST_MODELS_H
#define ZDL_TEST_REC_TEST_MODELS_H

#include "cluster.h"
#include "pack.h"
#include "delivery_type.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"

namespace zdl::test {

// One delivery type of delivery d and one setting for it, the only member
// of product group 1.
inline pack_rec_delivery *add_single_prd_group(request *r, delivery *d, delivery_type **type_out)
{
    delivery_type *t = delivery_type_new(r, 1);
    request_add_delivery_type(r, t);
    delivery_type_add_delivery(t, d);
    pack_rec_delivery *prd = pack_rec_add_delivery(request_add_pack_rec(r), d);
    pack_rec_delivery_set_delivery_type(prd, t);
    delivery_type_add_pack_rec_delivery(t, prd);
    delivery_type_add_prd_to_group(t, prd, 1);
    *type_out = t;
    return prd;
}

// A cluster of a new store with need 1 of A and of B in delivery d.
inline cluster *add_two_sku_cluster(pack_rec_heuristic *h, request *r, delivery *d, sku *a, sku *b,
                                    const char *store_id, int geo_sk)
{
    store *x = request_get_store(r, request_add_geo(r, store_id, geo_sk, 2, 0));
    store_delivery *xd = store_add_delivery(x, d);
    store_sku_delivery *list[2];
    int n = 0;
    for (sku *k : {a, b}) {
        store_sku_delivery *y = store_sku_add_delivery(store_add_sku(x, k), d);
        y->need = 1.0;
        ADD_HASH_MAP(xd->store_sku_delivs_by_sku, k, y);
        list[n++] = y;
    }
    cluster *c = cluster_new(h, list, n, xd, nullptr);
    pack_rec_heuristic_add_cluster(h, c);
    return c;
}

// A registered recommended pack of count_a units of A and one of B, among
// the cluster's candidates when a cluster is given.
inline pack *add_two_sku_rec_pack(pack_rec_heuristic *h, request *r, sku *a, sku *b, cluster *c, int count_a)
{
    pack *p = pack_new(r, "PR");
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    pack_sku_set_count(pack_add_sku(p, a), count_a);
    pack_sku_set_count(pack_add_sku(p, b), 1);
    request_add_existing_pack(r, p);
    pack_rec_heuristic_add_rec_pack(h, p, count_a + 1);
    if (c) ADD_ARRAY_LIST(c->packs, p);
    return p;
}

}  // namespace zdl::test

#endif
