#include "cluster_merge.h"

#include "base.h"
#include "cluster.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "pack_sku.h"
#include "pack_store_cost.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "style.h"
#include "style_delivery.h"
#include "base.h"

/* Pack selection and costing come with their own steps; until then a run
 * that needs them stops here by name. */
void cluster_merge(cluster *, cluster *, int, int, int) { step_not_built("cluster_merge"); }
void cluster_absorb_packs(cluster *, cluster *) { step_not_built("cluster_absorb_packs"); }
int cluster_get_num_packs_by_source(cluster *, int) { step_not_built("cluster_get_num_packs_by_source"); }

static int cluster_count(pack_rec_heuristic *h) { return h->clusters_size; }
static cluster *cluster_at(pack_rec_heuristic *h, int i) { return GET_ARRAY_LIST(h->clusters, cluster *, i); }
static int cluster_number(cluster *c) { return static_cast<int>(reinterpret_cast<uintptr_t>(c) & 0x7fffffff); }

struct pack_counts {
    int rec, vendor, total;
};

static pack_counts count_packs(pack_rec_heuristic *h)
{
    pack_counts n;
    n.rec = pack_rec_heuristic_get_num_rec_packs(h);
    n.vendor = pack_rec_heuristic_get_num_distinct_vendor_packs(h);
    n.total = n.rec + n.vendor;
    return n;
}

static int has_pack(cluster *c, pack *p)
{
    for (int32_t i = 0; i < c->packs_size; ++i)
        if (GET_ARRAY_LIST(c->packs, pack *, i) == p) return 1;
    return 0;
}

static void remove_user_pack_duplicates(pack_rec_heuristic *h)
{
    if (trace) xpslog("  Removing candidate packs that are identical to user packs...");
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, h->user_packs);
    while (it.has_next) {
        array_list *users = static_cast<array_list *>(it.next(&it)->value);
        for (int32_t i = 0; i < users->items_size; ++i) {
            pack *u = GET_ARRAY_LIST(users->items, pack *, i);
            int units = pack_get_qty(u);
            pack *p = pack_rec_heuristic_get_identical_pack(h, u, units, 1);
            if (!p) continue;
            if (trace) xpslog("Remove pack %s because it is identical to a user pack", p->id);
            for (int32_t k = 0; k < cluster_count(h); ++k) {
                cluster *c = cluster_at(h, k);
                REMOVE_ARRAY_LIST(c->packs, p);
                cluster_remove_pack_store_costs(c, p);
            }
            pack_rec_heuristic_remove_rec_pack(h, p, units);
            pack_delete(p);
        }
    }
}

static void log_counts(const pack_counts &n)
{
    if (trace) xpslog("    rec packs %d: vendor packs %d: total packs %d", n.rec, n.vendor, n.total);
}

/* Every other cluster joins c1 at once: few enough candidates that one
 * selection over all of them is affordable. */
static void pool_into(pack_rec_heuristic *h, cluster *c1)
{
    for (int32_t i = 0; i < cluster_count(h);) {
        cluster *c2 = cluster_at(h, i);
        if (c2 == c1) {
            ++i;
            continue;
        }
        cluster_absorb(c1, c2);
        for (int32_t k = 0; k < c2->packs_size; ++k) {
            pack *p = GET_ARRAY_LIST(c2->packs, pack *, k);
            if (!has_pack(c1, p)) ADD_ARRAY_LIST(c1->packs, p);
        }
        pack_rec_heuristic_remove_cluster(h, c2);
        cluster_delete(c2);
    }
}

static void merge_pass(pack_rec_heuristic *h)
{
    int rmax = h->num_pack_rec_max;
    int r0 = pack_rec_heuristic_get_num_rec_packs(h);
    for (int32_t i = 0; i < cluster_count(h); ++i) {
        cluster *c1 = cluster_at(h, i);
        if (trace)
            xpslog("    Candidate cluster 1: %d - store_deliveries_size=%d, skus_size=%d, packs_size=%d",
                   cluster_number(c1), c1->store_deliveries_size, c1->skus_size, c1->packs_size);
        if (rmax >= 1 && r0 <= 10 * rmax) {
            pool_into(h, c1);
        } else {
            cluster *nearest = nullptr;
            double best = 1000000.0;
            for (int32_t k = 0; k < cluster_count(h); ++k) {
                cluster *c2 = cluster_at(h, k);
                if (c2 == c1) continue;
                double dist = cluster_distance(c1, c2);
                if (dist < best) {
                    best = dist;
                    nearest = c2;
                    if (trace)
                        xpslog("     - Cluster 2: %d - distance=%f - store_deliveries_size=%d, skus_size=%d, "
                               "packs_size=%d",
                               cluster_number(c2), dist, c2->store_deliveries_size, c2->skus_size, c2->packs_size);
                }
            }
            if (nearest) {
                cluster *absorber = c1, *absorbed = nearest;
                if (nearest->store_deliveries_size > c1->store_deliveries_size) {
                    absorber = nearest;
                    absorbed = c1;
                }
                cluster_merge(absorber, absorbed, 0, 0, 0);
                pack_rec_heuristic_remove_cluster(h, absorbed);
                if (trace) cluster_print(absorber, "         ");
            }
        }
        if (cluster_count(h) <= 1) break;
    }
}

/* Single-SKU packs of the small inner sizes, so that the selection can
 * always fill what prepacks leave. */
static void create_bulk_packs(pack_rec_heuristic *h)
{
    pack_rec_delivery *ref = h->ref_prd;
    cluster *c = cluster_at(h, 0);
    request *r = h->request;
    for (int32_t i = ref->units_per_inner_size - 1; i >= 0; --i) {
        int u = GET_ARRAY_LIST(ref->units_per_inner, int32_t, i);
        if (u >= 5) continue;
        for (int32_t k = 0; k < c->skus_size; ++k) {
            sku *s = GET_ARRAY_LIST(c->skus, sku *, k);
            pack *p = pack_new(r, "PR");
            pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
            p->is_bulk = 1;
            pack_set_pack_rec_delivery(p, ref);
            int inners = 1;
            if (ref->break_packs != 0) inners = ref->units_per_outer_max / u;
            pack_set_num_inners(p, inners);
            pack_sku_set_count(pack_add_sku(p, s), u);
            if (pack_rec_heuristic_get_identical_pack(h, p, u, 1)) {
                pack_delete(p);
                continue;
            }
            ADD_ARRAY_LIST(c->packs, p);
            pack_rec_heuristic_add_rec_pack(h, p, u);
            if (trace) xpslog("Create Bulk for : %s: %d", s->product->id, u);
        }
    }
}

static int uses_order_limits(pack_rec_heuristic *h, int per_style_pass)
{
    if (h->ref_prd->rec_pack_order_min > 0) return 1;
    if (per_style_pass != 0) return 0;
    for (int32_t i = 0; i < h->prds_size; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(h->prds, pack_rec_delivery *, i);
        for (int32_t k = 0; k < prd->styles_size; ++k) {
            style_delivery *sdl = style_get_delivery(GET_ARRAY_LIST(prd->styles, style *, k), prd->delivery);
            if (sdl && sdl->order_min > 0 && sdl->order_max > 0) return 1;
        }
    }
    return 0;
}

void pack_rec_heuristic_merge_clusters(pack_rec_heuristic *h, int per_style_pass)
{
    if (cluster_count(h) == 0) {
        if (trace) xpslog("There are no clusters to merge, terminating...");
        return;
    }
    pack_rec_delivery *ref = h->ref_prd;
    int smallest = -1;
    for (int32_t i = 0; i < ref->units_per_inner_size; ++i) {
        int u = GET_ARRAY_LIST(ref->units_per_inner, int32_t, i);
        if (smallest < 0 || u < smallest) smallest = u;
    }
    int created_bulk = (h->allow_multi_style_pack_rec == 1 && ref->use_shared_pack_configs == 1) ||
                       ref->units_per_inner_size == 0 || smallest >= 5;

    remove_user_pack_duplicates(h);
    pack_counts n = count_packs(h);
    if (trace) xpslog("Starting with rec packs %d: vendor packs %d: total packs %d", n.rec, n.vendor, n.total);

    int rmax = h->num_pack_rec_max;
    if (rmax >= 1 && n.rec / rmax > 10 && cluster_count(h) >= 2) {
        if (trace) xpslog("  Narrow down to top packs within each store before merging...");
        for (int32_t i = 0; i < cluster_count(h); ++i) cluster_merge(cluster_at(h, i), nullptr, 1, 0, 0);
    }

    if (trace) {
        xpslog("  Merging clusters loop");
        xpslog("  Determining number of distinct packs before merging...");
        log_counts(n);
    }
    while (cluster_count(h) > 1) {
        merge_pass(h);
        n = count_packs(h);
        if (trace) xpslog("Now there are %d clusters with", cluster_count(h));
        log_counts(n);
    }

    int R = h->num_pack_rec_max, V = h->num_vendor_pack_max, T = h->num_total_pack_max;
    int S = h->use_shared_pack_configs;
    while ((created_bulk == 0 && (R > 0 || T > 0)) || (R > 0 && n.rec > R) || (T > 0 && n.total > T && S == 0) ||
           (V > 0 && n.vendor > V && S == 0)) {
        if (trace) {
            xpslog("Now there are %d clusters with", cluster_count(h));
            log_counts(n);
            xpslog("    num_pack_rec_max %d: vendor_pack_max %d: total_pack_max %d", R, V, T);
            xpslog("    created_bulk %d: use_shared_pack_configs %d:", created_bulk, S);
        }
        if (((R > 0 && n.rec <= R) || (T > 0 && n.total <= T && S == 0) || (T > 0 && S == 1)) &&
            cluster_count(h) == 1 && created_bulk == 0) {
            created_bulk = 1;
            create_bulk_packs(h);
        }
        int use_ou = uses_order_limits(h, per_style_pass);
        cluster_merge(cluster_at(h, 0), nullptr, 1, ref->rec_pack_order_min, use_ou);
        n = count_packs(h);
        if (h->num_pack_rec_max > R)
            R = h->num_pack_rec_max;
        else if (h->num_total_pack_max > T)
            T = h->num_total_pack_max;
    }
}
