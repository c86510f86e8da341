/*
 * A cluster of a pack recommendation run: store deliveries that share one
 * set of candidate packs, with their SKUs, a cache of costed pack subsets
 * and a size profile. Everything lives in the run's pool.
 */
#ifndef ZDL_CLUSTER_H
#define ZDL_CLUSTER_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct pack_rec_heuristic;
struct store_sku_delivery;
struct store_delivery;
struct sku;

struct cluster {
    struct pack_rec_heuristic *heuristic;
    ARRAY_LIST_FIELDS(skus);             /* each once, in order of first insertion */
    ARRAY_LIST_FIELDS(store_deliveries); /* in order of insertion */
    ARRAY_LIST_FIELDS(packs);            /* candidate packs, each once */
    HASH_MAP_FIELDS(pack_store_costs);   /* store_delivery -> array_list of costed subsets */
    HASH_MAP_FIELDS(pack_order_qtys);    /* pack -> inners ordered in the latest costing */
    double total_need;
    ARRAY_LIST_FIELDS(size_profile);     /* doubles by value, one per SKU */
    int32_t number;                      /* 1, 2, ... in the order the run created its clusters */
};

cluster *cluster_new(struct pack_rec_heuristic *h, struct store_sku_delivery **sskuds, int n, struct store_delivery *sd,
                     array_list *packs);
void cluster_add_skus(cluster *c, struct store_sku_delivery **sskuds, int n, array_list *packs);
void cluster_update(cluster *c);
int cluster_equals_on_skus(cluster *a, cluster *b);
int cluster_equals_on_packs(cluster *a, cluster *b);
void cluster_absorb(cluster *into, cluster *from);
void cluster_delete(cluster *c);
void pack_rec_heuristic_add_cluster(struct pack_rec_heuristic *h, cluster *c);
void pack_rec_heuristic_remove_cluster(struct pack_rec_heuristic *h, cluster *c);

double cluster_distance_sizeset(cluster *a, cluster *b);
double cluster_distance_size_profile(cluster *a, cluster *b);
double cluster_distance_sales(cluster *a, cluster *b);
double cluster_distance_dc(cluster *a, cluster *b);
/* Between 0 and 1250: size sets weigh most, then size profile and DCs,
 * then sales. */
double cluster_distance(cluster *a, cluster *b);
void cluster_print(cluster *c, const char *prefix);

/* The initial clustering of a run over the given SKUs: one cluster per
 * store delivery that needs packs, with its candidate packs; clusters equal
 * on SKUs and packs are absorbed at once. */
void pack_rec_heuristic_init_clusters(struct pack_rec_heuristic *h, struct sku **skus, int k);

#endif
