// Clusters and recommended packs over two SKUs A and B, shared by the
// merging and the selection tests.
#ifndef ZDL_TEST_TWO_SKU_CLUSTER_H
#define ZDL_TEST_TWO_SKU_CLUSTER_H

#include "cluster.h"
#include "pack.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"

namespace zdl::test {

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
