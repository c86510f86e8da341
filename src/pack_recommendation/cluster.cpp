/*
 * Builds and maintains the clusters of a pack recommendation run and measures how far apart two
 * clusters are. cluster_new and cluster_add_skus add SKUs and candidate packs without duplicates,
 * then call cluster_update, which recomputes total need and the size profile from the store
 * deliveries. cluster_absorb moves another cluster's store deliveries and cached costings into one
 * cluster, and cluster_delete frees what a cluster holds in the run's pool. cluster_distance adds
 * weighted partial distances over SKU sets, size profiles, DCs and mean sales. Any change to a
 * cluster's SKUs or store deliveries must be followed by cluster_update so that total_need and
 * size_profile match them.
 */
#include "cluster.h"

#include <cmath>

#include "base.h"
#include "geo.h"
#include "host/host.h"
#include "pack.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"

// Size of the scratch buffer that cluster_print fills with SKU ids or store geo ids before each
// log line.
#define CLUSTER_TEXT_BYTES 30000

// Finds pointer p in a raw pointer array by identity and returns its position, or -1 when absent;
// it is a linear scan, so each membership test costs O(size).
static int ptr_index(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return i;
    return -1;
}

// Keeps list and map capacities at 1 or more when a cluster starts with no SKUs or no packs.
static int max1(int n) { return n > 1 ? n : 1; }

// Appends the SKUs of the given store-SKU deliveries and the packs of packs, skipping any already
// present, so skus and packs hold each pointer once in order of first insertion; either input may
// be empty (n of 0, packs null).
static void add_skus_and_packs(cluster *c, store_sku_delivery **sskuds, int n, array_list *packs)
{
    for (int i = 0; i < n; ++i) {
        sku *k = sskuds[i]->sku;
        if (ptr_index(c->skus, c->skus_size, k) < 0) ADD_ARRAY_LIST(c->skus, k);
    }
    for (int32_t i = 0; packs && i < packs->items_size; ++i) {
        pack *p = GET_ARRAY_LIST(packs->items, pack *, i);
        if (ptr_index(c->packs, c->packs_size, p) < 0) ADD_ARRAY_LIST(c->packs, p);
    }
}

cluster *cluster_new(pack_rec_heuristic *h, store_sku_delivery **sskuds, int n, store_delivery *sd, array_list *packs)
{
    pool_handle pool = h->pool;
    int npacks = packs ? packs->items_size : 0;
    cluster *c = BASE_NEW(pool, cluster);
    c->heuristic = h;
    // Pre-increment, so the first cluster of a run gets number 1.
    c->number = ++h->last_cluster_number;
    NEW_ARRAY_LIST(c->skus, max1(n), sku *, 0, pool);
    NEW_ARRAY_LIST(c->store_deliveries, max1(n), store_delivery *, 0, pool);
    NEW_ARRAY_LIST(c->packs, max1(npacks), pack *, 0, pool);
    NEW_HASH_MAP(c->pack_store_costs, max1(npacks), hash_map_ptr_hash, hash_map_ptr_eq, pool);
    NEW_HASH_MAP(c->pack_order_qtys, max1(npacks), hash_map_ptr_hash, hash_map_ptr_eq, pool);
    // Adds the SKUs, then the store delivery, then the packs, using two calls that each leave the
    // other input empty.
    add_skus_and_packs(c, sskuds, n, nullptr);
    if (sd) ADD_ARRAY_LIST(c->store_deliveries, sd);
    add_skus_and_packs(c, nullptr, 0, packs);
    // Created after the SKUs are in, so its capacity matches the SKU count; cluster_update fills
    // one entry per SKU.
    NEW_ARRAY_LIST(c->size_profile, max1(c->skus_size), double, 1, pool);
    cluster_update(c);
    return c;
}

// Adds SKUs and packs to an existing cluster but no store delivery; the profile is rebuilt
// afterwards because it has one entry per SKU.
void cluster_add_skus(cluster *c, store_sku_delivery **sskuds, int n, array_list *packs)
{
    add_skus_and_packs(c, sskuds, n, packs);
    cluster_update(c);
}

void cluster_update(cluster *c)
{
    c->total_need = 0.0;
    c->size_profile_size = 0;
    // With no store deliveries the need stays 0 and the profile empty;
    // cluster_distance_size_profile then reads the missing entries as 0.
    if (c->store_deliveries_size == 0) return;
    for (int32_t i = 0; i < c->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(c->skus, sku *, i);
        double v = 0.0;
        for (int32_t j = 0; j < c->store_deliveries_size; ++j) {
            store_delivery *sd = GET_ARRAY_LIST(c->store_deliveries, store_delivery *, j);
            // A SKU missing from a store delivery's map, or with need 0 or below, adds nothing to
            // v or to total_need.
            store_sku_delivery *x = static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, k));
            if (x && x->need > 0.0) {
                v += x->need;
                c->total_need += x->need;
            }
        }
        /* Divided by the running total, not the final one: each SKU's share
         * of the need of the SKUs up to it. Recommendations depend on this
         * profile as it is. */
        double share = c->total_need > 0.0 ? v / c->total_need : 0.0;
        // Example: SKU A with need 3, then SKU B with need 1, gives shares 3/3 = 1.0 and 1/4 =
        // 0.25.
        ADD_ARRAY_LIST(c->size_profile, &share);
    }
}

// Compares without regard to order: the counts must be equal and every member of a must be found
// in b. For lists that hold each pointer once, as skus and packs do here, this is set equality.
static int same_members(void *a, int32_t na, void *b, int32_t nb)
{
    if (na != nb) return 0;
    for (int32_t i = 0; i < na; ++i)
        if (ptr_index(b, nb, static_cast<void **>(a)[i]) < 0) return 0;
    return 1;
}

// Returns 0 when either cluster is null.
int cluster_equals_on_skus(cluster *a, cluster *b)
{
    return a && b && same_members(a->skus, a->skus_size, b->skus, b->skus_size);
}

int cluster_equals_on_packs(cluster *a, cluster *b)
{
    return a && b && same_members(a->packs, a->packs_size, b->packs, b->packs_size);
}

// Only store deliveries and cached costings move; into's SKUs and packs stay as they are, and
// store deliveries are appended without a duplicate check.
void cluster_absorb(cluster *into, cluster *from)
{
    for (int32_t i = 0; i < from->store_deliveries_size; ++i)
        ADD_ARRAY_LIST(into->store_deliveries, GET_ARRAY_LIST(from->store_deliveries, store_delivery *, i));
    /* The cached costs move with their store deliveries; `from` keeps no
     * claim on them. */
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, from->pack_store_costs);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        ADD_HASH_MAP(into->pack_store_costs, e->key, e->value);
    }
    // Emptying from's map means a later cluster_delete(from) does not free the costing lists that
    // into now holds.
    CLEAR_HASH_MAP(from->pack_store_costs);
    cluster_update(into);
}

// Frees the cluster's own lists and maps, and the costing lists held as pack_store_costs values;
// the SKUs, packs and store deliveries they point to are left alone.
void cluster_delete(cluster *c)
{
    pool_handle pool = c->heuristic->pool;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, c->pack_store_costs);
    while (it.has_next) {
        array_list *list = static_cast<array_list *>(it.next(&it)->value);
        DELETE_ARRAY_LIST(list->items);
        BASE_FREE(pool, list, sizeof(array_list));
    }
    DELETE_HASH_MAP(c->pack_store_costs);
    DELETE_HASH_MAP(c->pack_order_qtys);
    DELETE_ARRAY_LIST(c->skus);
    DELETE_ARRAY_LIST(c->store_deliveries);
    DELETE_ARRAY_LIST(c->packs);
    DELETE_ARRAY_LIST(c->size_profile);
    BASE_FREE(pool, c, sizeof(cluster));
}

void pack_rec_heuristic_add_cluster(pack_rec_heuristic *h, cluster *c) { ADD_ARRAY_LIST(h->clusters, c); }

/* Numbered by creation, not by address, so that two runs log alike. */
static int cluster_number(cluster *c) { return c->number; }

void pack_rec_heuristic_remove_cluster(pack_rec_heuristic *h, cluster *c)
{
    // A cluster that is not in the run is logged, and the list is left unchanged.
    if (ptr_index(h->clusters, h->clusters_size, c) < 0) {
        xpslog("Cluster %d not in PRH", cluster_number(c));
        return;
    }
    REMOVE_ARRAY_LIST(h->clusters, c);
}

double cluster_distance_sizeset(cluster *a, cluster *b) { return cluster_equals_on_skus(a, b) ? 0.0 : 1.0; }

// Returns the mean squared difference of profile shares over the SKUs both clusters hold, matched
// by pointer, or 1.0 when they share none. Example: one shared SKU with shares 0.5 and 0.25 gives
// 0.0625. Each share lies between 0 and 1, so the result does too.
double cluster_distance_size_profile(cluster *a, cluster *b)
{
    double sum = 0.0;
    int pairs = 0;
    for (int32_t j = 0; j < a->skus_size; ++j) {
        sku *k = GET_ARRAY_LIST(a->skus, sku *, j);
        for (int32_t i = 0; i < b->skus_size; ++i) {
            if (GET_ARRAY_LIST(b->skus, sku *, i) != k) continue;
            /* Profiles exist only for clusters with store deliveries. */
            double pa = j < a->size_profile_size ? GET_ARRAY_LIST(a->size_profile, double, j) : 0.0;
            double pb = i < b->size_profile_size ? GET_ARRAY_LIST(b->size_profile, double, i) : 0.0;
            sum += (pa - pb) * (pa - pb);
            ++pairs;
        }
    }
    return pairs == 0 ? 1.0 : sum / pairs;
}

/* Mean need per store delivery and SKU, rounded up, as a whole number; 0 for
 * a cluster without store deliveries or SKUs rather than a division by 0. */
static int mean_sales(cluster *c)
{
    if (c->store_deliveries_size == 0 || c->skus_size == 0) return 0;
    // Example: total need 25 over 2 store deliveries and 3 SKUs is 25/6, about 4.17, rounded up to
    // 5. A non-finite or negative mean gives 0, and values above 1e9 are clamped before the int
    // conversion.
    double m = std::ceil(c->total_need / c->store_deliveries_size / c->skus_size);
    if (!std::isfinite(m) || m < 0.0) return 0;
    return m > 1e9 ? 1000000000 : static_cast<int>(m);
}

// Both means are capped at 10, so the result lies between 0 and 1. Example: means 3 and 15 become
// 3 and 10, giving 0.7.
double cluster_distance_sales(cluster *a, cluster *b)
{
    int ma = mean_sales(a), mb = mean_sales(b);
    if (ma > 10) ma = 10;
    if (mb > 10) mb = 10;
    return std::abs(ma - mb) / 10.0;
}

// Collects up to cap distinct DC pointers of the cluster's store deliveries into dcs, in order of
// first appearance, and returns how many it found.
static int distinct_dcs(cluster *c, void **dcs, int cap)
{
    int n = 0;
    for (int32_t i = 0; i < c->store_deliveries_size && n < cap; ++i) {
        void *x = GET_ARRAY_LIST(c->store_deliveries, store_delivery *, i)->dc;
        int seen = 0;
        for (int k = 0; k < n && !seen; ++k) seen = dcs[k] == x;
        if (!seen) dcs[n++] = x;
    }
    return n;
}

double cluster_distance_dc(cluster *a, cluster *b)
{
    request *r = a->heuristic->request;
    // A request with a single DC puts every pair of clusters at DC distance 0 without allocating.
    if (r->dcs_size == 1) return 0.0;
    int cap = r->dcs_size + 1;
    // One allocation holds both arrays: da takes the first cap slots and db the next cap.
    void **da = static_cast<void **>(BASE_MALLOC(a->heuristic->pool, sizeof(void *) * 2 * cap));
    void **db = da + cap;
    int na = distinct_dcs(a, da, cap), nb = distinct_dcs(b, db, cap);
    int m = na < nb ? na : nb;
    int s = 0;
    for (int i = 0; i < na; ++i)
        for (int k = 0; k < nb; ++k)
            if (da[i] == db[k]) ++s;
    BASE_FREE(a->heuristic->pool, da, sizeof(void *) * 2 * cap);
    /* A whole-number quotient on purpose: any shared DC counts as near. */
    if (m == 0) return 0.0;
    // Both lists hold distinct DCs, so s never exceeds m, and the integer quotient is 1 only when
    // s is 0. Example: m = 3 and s = 1 give 2/3, which truncates to 0.
    return static_cast<double>((m - s) / m);
}

// Example: different SKU sets alone contribute 1000; the size profile and DC distances, each at
// most 1, add at most 200, and sales add at most 50.
double cluster_distance(cluster *a, cluster *b)
{
    return (cluster_distance_size_profile(a, b) + cluster_distance_dc(a, b)) * 100 +
           (1000 * cluster_distance_sizeset(a, b) + 50 * cluster_distance_sales(a, b));
}

// Logs the cluster header, its SKU product ids, its stores' geo ids (empty for a store without
// geo) and one line per candidate pack listing SKU:count. The text buffer is reused and reset
// before each list.
void cluster_print(cluster *c, const char *prefix)
{
    char *text = static_cast<char *>(BASE_MALLOC(c->heuristic->pool, CLUSTER_TEXT_BYTES));
    xpslog("%sCluster %d - stores_deliveries_size=%d, skus_size=%d", prefix, cluster_number(c),
           c->store_deliveries_size, c->skus_size);
    text[0] = 0;
    for (int32_t i = 0; i < c->skus_size; ++i) {
        wzstcat(text, CLUSTER_TEXT_BYTES, GET_ARRAY_LIST(c->skus, sku *, i)->product->id, -1);
        wzstcat(text, CLUSTER_TEXT_BYTES, " ", 1);
    }
    xpslog("%s  SKUs: %s", prefix, text);
    text[0] = 0;
    for (int32_t i = 0; i < c->store_deliveries_size; ++i) {
        store *s = GET_ARRAY_LIST(c->store_deliveries, store_delivery *, i)->store;
        wzstcat(text, CLUSTER_TEXT_BYTES, s->geo ? s->geo->id : "", -1);
        wzstcat(text, CLUSTER_TEXT_BYTES, " ", 1);
    }
    xpslog("%s  Stores: %s", prefix, text);
    for (int32_t i = 0; i < c->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(c->packs, pack *, i);
        text[0] = 0;
        for (int32_t j = 0; j < p->pack_skus_size; ++j) {
            pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, j);
            char item[80];
            // Each SKU:count item is formatted into an 80-byte buffer before it is appended.
            xpsstr(item, sizeof item, "%s:%d ", ps->sku->product->id, ps->count);
            wzstcat(text, CLUSTER_TEXT_BYTES, item, -1);
        }
        xpslog("%s  Pack (%d: %s): %s", prefix, i, p->id, text);
    }
    BASE_FREE(c->heuristic->pool, text, CLUSTER_TEXT_BYTES);
}
