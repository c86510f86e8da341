#include "pack.h"

#include <cstring>

#include "base.h"
#include "dc.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "pack_delivery.h"
#include "pack_rec.h"
#include "pack_sku.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "vendor.h"
#include "vendor_order_in.h"

pack *pack_new(struct request *r, const char *name)
{
    pack *p = BASE_NEW(r->pool, pack);
    p->request = r;
    p->serial = request_next_serial(r);
    /* The id has a buffer of its own so that pack_clear_id and the renaming
     * of recommended packs can rewrite it in place. */
    p->id = static_cast<char *>(BASE_MALLOC(r->pool, PACK_ID_LENGTH + 1));
    if (name) {
        size_t n = std::strlen(name);
        /* Cut between two characters: half of one is no id a reader can decode. */
        if (n > PACK_ID_LENGTH) n = static_cast<size_t>(host_text_cut_length(name, static_cast<int64_t>(n), PACK_ID_LENGTH));
        std::memcpy(p->id, name, n);
    }
    NEW_ARRAY_LIST(p->pack_skus, 40, pack_sku *, 0, r->pool);
    NEW_ARRAY_LIST(p->actual_pack_skus, 40, pack_sku *, 0, r->pool);
    NEW_ARRAY_LIST(p->virtual_pack_skus, 40, pack_sku *, 0, r->pool);
    NEW_HASH_MAP(p->pack_deliveries, 6, delivery_hash, hash_map_ptr_eq, r->pool);
    NEW_HASH_MAP(p->pack_skus_by_sku, 40, sku_hash, hash_map_ptr_eq, r->pool);
    p->num_inners = -1;
    p->inner_group_id = -1;
    p->outer_group_id = -1;
    p->pack_type = -2;
    p->default_pack_type = -1;
    p->in_result = -1;
    p->is_bulk = 1;
    p->prd_group_id = -1;
    return p;
}

void pack_delete(pack *p)
{
    if (!p) return;
    request *r = p->request ? p->request : global_request;

    /* A pack leaving the model must leave nothing behind that still points
     * at it: DCs, store deliveries, the vendor's limits and the kept
     * quantities of the recommendation would otherwise hand a stale pack to
     * the next solve or to the result tables. The records themselves stay
     * in the pool until the run ends, since an optimization unit or a copy
     * made with pack_copy_pack_skus may still share them. */
    for (int i = 0; i < r->dcs_size; ++i) dc_unlink_pack(GET_ARRAY_LIST(r->dcs, dc *, i), p);
    for (int i = 0; i < r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(r->stores, store *, i);
        for (int j = 0; j < s->store_deliveries_size; ++j)
            store_deliv_unlink_pack(GET_ARRAY_LIST(s->store_deliveries, store_delivery *, j), p);
    }
    if (r->vendor) {
        vendor *v = r->vendor;
        for (int i = v->vendor_orders_in_size - 1; i >= 0; --i) {
            vendor_order_in *o = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, i);
            if (o->pack == p) REMOVE_ARRAY_LIST(v->vendor_orders_in, o);
        }
    }
    if (r->pack_rec) {
        pack_rec *root = r->pack_rec;
        for (int i = 0; i < root->pack_rec_deliveries_size; ++i) {
            pack_rec_delivery *prd = GET_ARRAY_LIST(root->pack_rec_deliveries, pack_rec_delivery *, i);
            REMOVE_HASH_MAP(prd->pack_qty_by_pack, p);
        }
    }

    REMOVE_ARRAY_LIST(r->packs, p);
    /* Another pack may have taken the id since; its entry stays. */
    if (GET_HASH_MAP(r->packs_by_id, p->id) == p) REMOVE_HASH_MAP(r->packs_by_id, p->id);

    pack_release_lists(p);
}

void pack_release_lists(pack *p)
{
    DELETE_ARRAY_LIST(p->pack_skus);
    DELETE_ARRAY_LIST(p->actual_pack_skus);
    DELETE_ARRAY_LIST(p->virtual_pack_skus);
    DELETE_HASH_MAP(p->pack_deliveries);
    DELETE_HASH_MAP(p->pack_skus_by_sku);
    p->units_per_inner = 0;
}

pack_sku *pack_add_sku(pack *p, struct sku *s)
{
    pack_sku *e = pack_sku_new(p, s);
    /* Input packs get their planning entries after import, once virtual
     * SKUs are known; a recommended pack is made of planning SKUs. */
    if (p->pack_source == PACK_SOURCE_RECOMMENDED) {
        ADD_ARRAY_LIST(p->pack_skus, e);
        ADD_HASH_MAP(p->pack_skus_by_sku, s, e);
    }
    if (s->is_virtual_sku)
        ADD_ARRAY_LIST(p->virtual_pack_skus, e);
    else
        ADD_ARRAY_LIST(p->actual_pack_skus, e);

    if (p->pack_skus_size == 1) {
        p->style = s->style;
    } else if (p->pack_skus_size >= 2) {
        p->is_bulk = 0;
        if (p->style && p->style != s->style) p->style = nullptr;
    }
    return e;
}

pack_sku *pack_get_sku(pack *p, struct sku *s)
{
    if (s->is_virtual_sku) {
        for (int i = 0; i < p->virtual_pack_skus_size; ++i) {
            pack_sku *e = GET_ARRAY_LIST(p->virtual_pack_skus, pack_sku *, i);
            if (e->sku == s) return e;
        }
    } else {
        for (int i = 0; i < p->actual_pack_skus_size; ++i) {
            pack_sku *e = GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, i);
            if (e->sku == s) return e;
        }
    }
    return nullptr;
}

/* The entries let go of the pack: a count set on one later reaches no pack. */
static void release_entries(pack *p, void *items, int32_t size)
{
    for (int i = 0; i < size; ++i) {
        pack_sku *e = static_cast<pack_sku **>(items)[i];
        if (e->pack != p) continue; /* shared with the pack it was copied from */
        e->counted_units = 0;
        e->pack = nullptr;
    }
}

void pack_remove_skus(pack *p)
{
    /* The inner is emptied with its entries: units left in units_per_inner
     * or entries left in the map would make the empty pack price and count
     * as if it still held its old SKUs. */
    release_entries(p, p->pack_skus, p->pack_skus_size);
    release_entries(p, p->actual_pack_skus, p->actual_pack_skus_size);
    release_entries(p, p->virtual_pack_skus, p->virtual_pack_skus_size);
    DELETE_ARRAY_LIST(p->pack_skus);
    DELETE_ARRAY_LIST(p->actual_pack_skus);
    DELETE_ARRAY_LIST(p->virtual_pack_skus);
    CLEAR_HASH_MAP(p->pack_skus_by_sku);
    p->units_per_inner = 0;
}

void pack_copy_pack_skus(pack *target, pack *source)
{
    for (int i = 0; i < source->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(source->pack_skus, pack_sku *, i);
        ADD_ARRAY_LIST(target->pack_skus, e);
        ADD_HASH_MAP(target->pack_skus_by_sku, e->sku, e);
    }
    for (int i = 0; i < source->actual_pack_skus_size; ++i)
        ADD_ARRAY_LIST(target->actual_pack_skus, GET_ARRAY_LIST(source->actual_pack_skus, pack_sku *, i));
    for (int i = 0; i < source->virtual_pack_skus_size; ++i)
        ADD_ARRAY_LIST(target->virtual_pack_skus, GET_ARRAY_LIST(source->virtual_pack_skus, pack_sku *, i));
    target->num_inners = source->num_inners;
}

pack *pack_create_copy(pack *p)
{
    pack *c = pack_new(global_request, "PR");
    c->pack_source = p->pack_source;
    c->pack_rec_delivery = p->pack_rec_delivery;
    for (int i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        pack_sku_set_count(pack_add_sku(c, e->sku), e->count);
    }
    return c;
}

void pack_absorb_style(pack *p, pack *source, int multiple)
{
    for (int i = 0; i < source->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(source->pack_skus, pack_sku *, i);
        pack_sku_set_count(pack_add_sku(p, e->sku), e->count * multiple);
    }
}

pack_delivery *pack_add_delivery(pack *p, struct delivery *d)
{
    pack_delivery *pd = pack_delivery_new(p, d);
    ADD_HASH_MAP(p->pack_deliveries, d, pd);
    return pd;
}

pack_delivery *pack_get_delivery(pack *p, struct delivery *d)
{
    return static_cast<pack_delivery *>(GET_HASH_MAP(p->pack_deliveries, d));
}

void pack_remove_delivery(pack *p, struct delivery *d) { REMOVE_HASH_MAP(p->pack_deliveries, d); }

int pack_get_qty(pack *p)
{
    int64_t total = 0;
    for (int i = 0; i < p->pack_skus_size; ++i) total += GET_ARRAY_LIST(p->pack_skus, pack_sku *, i)->count;
    return sat_int(total);
}

int pack_get_qty_by_style(pack *p, struct style *st)
{
    int64_t total = 0;
    for (int i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        if (e->sku->style == st) total += e->count;
    }
    return sat_int(total);
}

int pack_get_qty_by_sku(pack *p, struct sku *s)
{
    pack_sku *e = static_cast<pack_sku *>(GET_HASH_MAP(p->pack_skus_by_sku, s));
    return e ? e->count : 0;
}

int pack_equals_inners(pack *a, pack *b)
{
    if (a->pack_skus_size != b->pack_skus_size) return 0;
    for (int i = 0; i < a->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(a->pack_skus, pack_sku *, i);
        pack_sku *f = static_cast<pack_sku *>(GET_HASH_MAP(b->pack_skus_by_sku, e->sku));
        if (!f || f->count != e->count) return 0;
    }
    return 1;
}

double pack_get_whatif_handling_cost(pack *p, struct store_order_out *order, int a, double ci, double co)
{
    int n = p->num_inners;
    if (!order) {
        if (a <= 0) return 0.0;
        if (n == 1) return a * co;
        /* A pack without a valid inner count has no outers: everything it
         * ships goes as loose inners (and nothing is divided by it). */
        if (n <= 0) return a * ci;
        return (a / n) * co + (a % n) * ci;
    }
    if (n == 1) return a * co;
    if (n <= 0) return a * ci;

    int loose = order->num_loose_inners;
    int outers = order->num_outers;
    if (a > 0) {
        if (loose + a < n) return a * ci;
        /* The loose inners fold into whole outers. */
        return ((loose + a) % n - loose) * ci + ((loose + a) / n) * co;
    }
    if (loose + a >= 0) return a * ci; /* only loose inners are taken away */

    /* More than the loose inners go: whole outers are opened and what is
     * left of them stays as loose inners. */
    int opened = (-(loose + a) + n - 1) / n;
    if (opened > outers) {
        store_delivery *sd = order->store_delivery;
        struct geo *g = sd && sd->store ? sd->store->geo : nullptr;
        delivery *d = order->delivery;
        request *r = p->request ? p->request : global_request;
        log_detailed_message(r->error_handler, 681, nullptr, g, d, MSG_FATAL,
                             {p->id, g ? g->id : "", d ? d->id : -1});
    }
    return (n * opened + a) * ci - opened * co;
}

void pack_clear_id(pack *p) { std::memset(p->id, 0, PACK_ID_LENGTH + 1); }

void pack_dump(pack *p)
{
    xpslog("    PACK: ");
    xpslog("        PACK: id: %s", p->id ? p->id : "");
    xpslog("        PACK: sk: %d", p->sk);
    xpslog("        PACK: child sk: %d", p->child_sk);
    xpslog("        PACK: pack_type: %d", p->pack_type);
    xpslog("        PACK: default_pack_type: %d", p->default_pack_type);
    xpslog("        PACK: num_inners: %d", p->num_inners);
    xpslog("        PACK: inner_group_id: %d", p->inner_group_id);
    xpslog("        PACK: outer_group_id: %d", p->outer_group_id);
    xpslog("        PACK: is_default_pack_flg: %d", p->is_default_pack_flg);
    xpslog("        PACK: pack_source: %d", p->pack_source);
    xpslog("        PACK: is_heur_pack: %d", p->is_heur_pack);
    xpslog("        PACK: votes: %d", p->votes);
    xpslog("        PACK: pack_skus: (%d)", p->pack_skus_size);
    for (int i = 0; i < p->pack_skus_size; ++i) pack_sku_dump(GET_ARRAY_LIST(p->pack_skus, pack_sku *, i));
    xpslog("        PACK: virtual_pack_skus: (%d)", p->virtual_pack_skus_size);
    for (int i = 0; i < p->virtual_pack_skus_size; ++i)
        pack_sku_dump(GET_ARRAY_LIST(p->virtual_pack_skus, pack_sku *, i));
    xpslog("        PACK: actual_pack_skus: (%d)", p->actual_pack_skus_size);
    for (int i = 0; i < p->actual_pack_skus_size; ++i)
        pack_sku_dump(GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, i));
    xpslog("        PACK: pack_deliveries: (%d)", p->pack_deliveries_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, p->pack_deliveries);
    while (it.has_next) pack_delivery_dump(static_cast<pack_delivery *>(it.next(&it)->value));
}

const char *pack_get_id(const pack *p) { return p->id; }
void pack_set_sk(pack *p, int sk)
{
    p->sk = sk;
    p->has_sk = 1;
}
void pack_set_child_sk(pack *p, int sk)
{
    p->child_sk = sk;
    p->has_child_sk = 1;
}
void pack_clear_sk(pack *p)
{
    p->sk = -1;
    p->has_sk = 0;
}
void pack_clear_child_sk(pack *p)
{
    p->child_sk = -1;
    p->has_child_sk = 0;
}
int pack_is_sk(const pack *p, int sk) { return p->has_sk && p->sk == sk; }
int pack_is_child_sk(const pack *p, int sk) { return p->has_child_sk && p->child_sk == sk; }
void pack_set_inner_group_id(pack *p, int id) { p->inner_group_id = id; }
void pack_set_outer_group_id(pack *p, int id) { p->outer_group_id = id; }
int pack_get_type(const pack *p) { return p->pack_type; }
void pack_set_type(pack *p, int type) { p->pack_type = type; }
int pack_get_num_inners(const pack *p) { return p->num_inners; }
void pack_set_num_inners(pack *p, int n) { p->num_inners = n; }
struct style *pack_get_style(const pack *p) { return p->style; }
void pack_set_style(pack *p, struct style *st) { p->style = st; }
int pack_get_source_flg(const pack *p) { return p->pack_source; }
void pack_set_source_flg(pack *p, int source) { p->pack_source = source; }
struct pack_rec_delivery *pack_get_pack_rec_delivery(const pack *p) { return p->pack_rec_delivery; }
void pack_set_pack_rec_delivery(pack *p, struct pack_rec_delivery *prd) { p->pack_rec_delivery = prd; }
int pack_get_is_bulk(const pack *p) { return p->is_bulk; }
void pack_set_is_bulk(pack *p, int is_bulk) { p->is_bulk = is_bulk; }
int pack_get_prd_group_id(const pack *p) { return p->prd_group_id; }
void pack_set_prd_group_id(pack *p, int id) { p->prd_group_id = id; }
int pack_get_is_default_pack(const pack *p) { return p->is_default_pack_flg; }
void pack_set_is_default_pack(pack *p, int flg) { p->is_default_pack_flg = flg; }

uint32_t pack_hash(uintptr_t key)
{
    return key ? reinterpret_cast<const pack *>(key)->serial : 0;
}
