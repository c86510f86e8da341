/*
 * The initial clustering of a pack recommendation run: every store delivery
 * (or attribute-value group of one) that needs packs gets its candidate
 * packs and a cluster of its own, and a cluster equal on SKUs and packs to
 * one the run already holds is absorbed into it at once.
 */
#include "base.h"
#include "build_candidate_packs.h"
#include "cluster.h"
#include "delivery.h"
#include "delivery_type.h"
#include "geo.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_rec_heuristic.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

#define INIT_SKU_TEXT_BYTES 8000

static const char *const kNoNeedLine =
    "         no SKUs with positive need found at this store (or SKUs eliminated for not being common sizes).";

/* The number a cluster goes by in the run's log lines. */
static int cluster_number(cluster *c) { return c->number; }

static int ptr_index(void *items, int32_t size, const void *p)
{
    for (int32_t i = 0; i < size; ++i)
        if (static_cast<void **>(items)[i] == p) return i;
    return -1;
}

/* Shared configurations are built over the group's common sizes only; a
 * SKU of another size takes no part in the store's candidate packs. */
static void add_relevant(pack_rec_heuristic *h, store_delivery *sd, store_sku_delivery *e)
{
    if (h->use_shared_pack_configs != 0 && !pack_rec_delivery_has_common_size(h->ref_prd, e->sku->std_size_cd)) return;
    ADD_ARRAY_LIST(sd->relevant_sskuds, e);
    store_style_delivery *ssd = e->store_style_delivery;
    if (ssd && ptr_index(sd->relevant_ssds, sd->relevant_ssds_size, ssd) < 0) ADD_ARRAY_LIST(sd->relevant_ssds, ssd);
}

static void clear_relevant(store_delivery *sd)
{
    sd->relevant_sskuds_size = 0;
    sd->relevant_ssds_size = 0;
}

/* The three places an order minimum of a style can sit at a store with no
 * need: the store's style, the style in the delivery, and each of its SKUs.
 * A multi-style run stops at the first that holds. */
static int style_has_order_min(store_delivery *sd, style *st, delivery *d, int stop_at_first)
{
    int found = 0;
    store_style_delivery *ssd = store_deliv_get_style(sd, st);
    if (ssd && ssd->order_min > 0) {
        if (trace)
            xpslog("        store %s has 0 need but an order min exists on %s.", sd->store->geo ? sd->store->geo->id : "",
                   st->product->id);
        found = 1;
        if (stop_at_first) return 1;
    }
    style_delivery *std = style_get_delivery(st, d);
    if (std && std->order_min > 0) {
        if (trace) xpslog("        style %s has an order min constraint", st->product->id);
        found = 1;
        if (stop_at_first) return 1;
    }
    for (int32_t i = 0; i < st->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(st->skus, sku *, i);
        sku_delivery *kd = sku_get_delivery(k, d);
        if (!kd || kd->order_min <= 0) continue;
        if (trace) xpslog("        sku %s has an order min constraint", k->product->id);
        found = 1;
        if (stop_at_first) return 1;
    }
    return found;
}

static int store_has_order_min(pack_rec_heuristic *h, store_delivery *sd, delivery *d)
{
    if (h->style) return style_has_order_min(sd, h->style, d, 0);
    pack_rec_delivery *ref = h->ref_prd;
    for (int32_t i = 0; i < ref->styles_size; ++i)
        if (style_has_order_min(sd, GET_ARRAY_LIST(ref->styles, style *, i), d, 1)) return 1;
    return 0;
}

void pack_rec_heuristic_init_clusters(pack_rec_heuristic *h, sku **skus, int k)
{
    request *r = h->request;
    pool_handle pool = h->pool;
    delivery_type *t = h->delivery_type;
    pack_rec_delivery *ref = h->ref_prd;

    array_list *scratch = BASE_NEW(pool, array_list);
    NEW_ARRAY_LIST(scratch->items, 10, pack *, 0, pool);
    /* Membership of the run's SKUs, asked once per store-SKU delivery. */
    HASH_MAP_FIELDS(wanted);
    NEW_HASH_MAP(wanted, k, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    for (int i = 0; i < k; ++i) ADD_HASH_MAP(wanted, skus[i], skus[i]);

    if (trace) {
        char *text = static_cast<char *>(BASE_MALLOC(pool, INIT_SKU_TEXT_BYTES));
        for (int i = 0; i < k; ++i) {
            wzstcat(text, INIT_SKU_TEXT_BYTES, skus[i]->product->id, -1);
            wzstcat(text, INIT_SKU_TEXT_BYTES, " ", 1);
        }
        xpslog("  Initializing clusters for ");
        xpslog("    - SKUs: %s", text);
        xpslog("    - Stores: %d", r->stores_size);
        xpslog("    - Delivery Type: %d", t->id);
        BASE_FREE(pool, text, INIT_SKU_TEXT_BYTES);
    }

    for (int32_t di = 0; di < t->deliveries_size; ++di) {
        delivery *d = GET_ARRAY_LIST(t->deliveries, delivery *, di);
        if (trace) xpslog("  Delivery %d", d->id);
        for (int32_t si = 0; si < r->stores_size; ++si) {
            store *s = GET_ARRAY_LIST(r->stores, store *, si);
            store_delivery *sd = store_get_delivery(s, d);
            if (!sd) continue;
            if (trace) xpslog("    Store %s", s->geo ? s->geo->id : "");
            /* These carry over from one attribute group of the store to the
             * next: a minimum found in one group lets the later ones in. */
            int has_need = 0, has_min = 0;
            cluster *K = nullptr;
            int groups = 0;

            hash_map_iterator it;
            INIT_HASH_MAP_ITERATOR(it, sd->sskuds_by_attr_value);
            while (it.has_next) {
                hash_map_entry *g = it.next(&it);
                array_list *group = static_cast<array_list *>(g->value);
                ++groups;
                if (trace && ref->subsetting_attr.names)
                    xpslog("      Constructing Packs for Attribute Value %s", reinterpret_cast<const char *>(g->key));
                clear_relevant(sd);
                for (int32_t i = 0; group && i < group->items_size; ++i) {
                    store_sku_delivery *e = GET_ARRAY_LIST(group->items, store_sku_delivery *, i);
                    if (!GET_HASH_MAP(wanted, e->sku)) continue;
                    add_relevant(h, sd, e);
                    /* A SKU left out for its size still counts for need and
                     * minimums. */
                    if (e->order_min > 0) {
                        has_min = 1;
                        has_need = 1;
                    } else if (e->need > 0.0 || has_min == 1) {
                        has_need = 1;
                    }
                }
                if (sd->relevant_sskuds_size == 0) {
                    if (trace) xpslog("%s", kNoNeedLine);
                    continue;
                }
                if (has_need == 0) {
                    if (store_has_order_min(h, sd, d)) has_min = 1;
                    if (has_min == 0) {
                        if (trace) xpslog("%s", kNoNeedLine);
                        continue;
                    }
                }
                if (k == 1 && h->clusters_size > 0) {
                    /* One SKU leaves one pack to choose: later stores share the
                     * first cluster's candidates. */
                    cluster *first = GET_ARRAY_LIST(h->clusters, cluster *, 0);
                    ADD_ARRAY_LIST(first->store_deliveries, sd);
                    cluster_update(first);
                    continue;
                }
                scratch->items_size = 0;
                store_sku_delivery **E = static_cast<store_sku_delivery **>(sd->relevant_sskuds);
                int n = sd->relevant_sskuds_size;
                pack_rec_heuristic_build_candidate_packs(h, sd, E, n, scratch, has_min);
                if (!K)
                    K = cluster_new(h, E, n, sd, scratch);
                else
                    cluster_add_skus(K, E, n, scratch);
                if (trace) cluster_print(K, "      ");
            }

            if (groups > 1) {
                clear_relevant(sd);
                for (int32_t i = 0; i < sd->store_sku_delivs_size; ++i) {
                    store_sku_delivery *e = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i);
                    if (GET_HASH_MAP(wanted, e->sku)) add_relevant(h, sd, e);
                }
            }

            if (!K) continue;
            cluster *same = nullptr;
            for (int32_t ci = 0; ci < h->clusters_size && !same; ++ci) {
                cluster *c = GET_ARRAY_LIST(h->clusters, cluster *, ci);
                if (cluster_equals_on_skus(K, c) && cluster_equals_on_packs(K, c)) same = c;
            }
            if (same) {
                cluster_absorb(same, K);
                if (trace) xpslog("      Cluster was absorbed upon creation by Cluster %d", cluster_number(same));
                cluster_delete(K);
            } else {
                if (trace) xpslog("      Cluster was added.");
                pack_rec_heuristic_add_cluster(h, K);
            }
        }

        array_list *vendor = static_cast<array_list *>(GET_HASH_MAP(h->vendor_packs, d));
        for (int32_t ci = 0; vendor && ci < h->clusters_size; ++ci) {
            cluster *c = GET_ARRAY_LIST(h->clusters, cluster *, ci);
            for (int32_t vi = 0; vi < vendor->items_size; ++vi) {
                pack *p = GET_ARRAY_LIST(vendor->items, pack *, vi);
                if (ptr_index(c->packs, c->packs_size, p) >= 0) continue;
                ADD_ARRAY_LIST(c->packs, p);
                if (trace) xpslog("      Added Pack %s to Cluster %d", p->id, cluster_number(c));
            }
        }
    }

    DELETE_HASH_MAP(wanted);
    DELETE_ARRAY_LIST(scratch->items);
    BASE_FREE(pool, scratch, sizeof(array_list));
}
