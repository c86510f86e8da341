#include "request.h"

#include <cstring>

#include "base.h"
#include "dc.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "geo.h"
#include "string_equals.h"
#include "options.h"
#include "pack.h"
#include "pack_rec.h"
#include "pack_sku.h"
#include "product.h"
#include "profile.h"
#include "size_translation.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_style_delivery.h"
#include "style.h"
#include "vendor.h"

const char *const REQ_TYPE_PSS = "PSS";
const char *const REQ_TYPE_PLK = "PLK";
const char *const REQ_TYPE_LKD = "LKD";
const char *const REQ_TYPE_LDO = "LDO";
const char *const REQ_TYPE_OPT = "OPT";
const char *const REQ_TYPE_LDRO = "LDRO";
const char *const REQ_TYPE_RECO = "RECO";
const char *const REQ_TYPE_REC = "REC";
const char *const REQ_TYPE_LDR = "LDR";

/* A virtual SKU's node is named after its style and source size; when that
 * name is already another product's id, the other product keeps it. */
#define MSG_VIRTUAL_SKU_ID_TAKEN 680

/* Longest text a 64-bit size code prints as, sign included. */
#define SIZE_CODE_DIGITS 20

/* ---- the ordered list of delivery types ---- */

/* A delivery type begins with its int id, so the record is its own key. */
static const void *key_fn_del_types(const void *element) { return element; }

static int sort_key_fn_del_types(const void *a, const void *b)
{
    int32_t x = *static_cast<const int32_t *>(a);
    int32_t y = *static_cast<const int32_t *>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

request *request_new(struct workflow_manager *wm)
{
    pool_handle pool = nullptr;
    if (wmtpc(&pool, 0, 1024, 6, 1) != 0 || !pool) {
        base_raise_rc(RC_NO_MEMORY);
        xexit(rc, 0);
    }
    base_register_run_pool(pool);
    request *r = BASE_NEW(pool, request);
    r->pool = pool;
    r->workflow_manager = wm;
    r->options = options_new(r, pool);

    NEW_ARRAY_LIST(r->products, 10, product *, 0, pool);
    NEW_HASH_MAP(r->products_by_sk, 10, hash_map_int_hash, hash_map_int_eq, pool);
    NEW_HASH_MAP(r->products_by_id, 10, hash_map_string_hash, hash_map_string_eq, pool);
    NEW_ARRAY_LIST(r->geos, 1000, geo *, 0, pool);
    NEW_HASH_MAP(r->geos_by_sk, 1000, hash_map_int_hash, hash_map_int_eq, pool);
    NEW_HASH_MAP(r->geos_by_id, 1000, hash_map_string_hash, hash_map_string_eq, pool);
    NEW_ARRAY_LIST(r->skus, 100, sku *, 0, pool);
    NEW_HASH_MAP(r->skus_by_sk, 100, hash_map_int_hash, hash_map_int_eq, pool);
    NEW_ARRAY_LIST(r->dcs, 11, dc *, 0, pool);
    NEW_ARRAY_LIST(r->stores, 1000, store *, 0, pool);
    NEW_ARRAY_LIST(r->packs, 50, pack *, 0, pool);
    NEW_HASH_MAP(r->packs_by_id, 50, hash_map_string_hash, hash_map_string_eq, pool);
    NEW_ARRAY_LIST(r->styles, 15, style *, 0, pool);
    NEW_ARRAY_LIST(r->deliveries, 10, delivery *, 0, pool);
    NEW_HASH_MAP(r->deliveries_by_id, 10, hash_map_int_hash, hash_map_int_eq, pool);
    /* Size codes are 64-bit: the key is compared whole, so two codes that
     * agree in their low 32 bits stay apart. The hash is the same low 32
     * bits an int key would give. */
    NEW_HASH_MAP(r->size_translations, 10000, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    NEW_HASH_MAP(r->profiles, 100, hash_map_int_hash, hash_map_int_eq, pool);
    NEW_ARRAY_LIST(r->pack_types, 10, int32_t, 1, pool);
    NEW_ARRAY_LIST(r->delivery_types, 2, delivery_type *, 0, pool);
    NEW_HASH_MAP(r->delivery_types_by_delivery, 10, delivery_hash, hash_map_ptr_eq, pool);

    r->vendor = vendor_new(r);
    r->error_handler = error_handler_new(pool, &r->options);
    return r;
}

void request_set_id(request *r, int id) { r->id = id; }

vendor *request_get_vendor(request *r) { return r->vendor; }

pack_rec *request_add_pack_rec(request *r)
{
    if (!r->pack_rec) r->pack_rec = pack_rec_new(r);
    return r->pack_rec;
}

pack_rec *request_get_pack_rec(request *r) { return r->pack_rec; }

/* ---- products, styles and SKUs ---- */

/* Enters a new node in the request and makes the style or SKU it stands
 * for. keep_id_entry: an existing products_by_id entry of the same id text
 * stays (returns 0 then, else 1). */
static int request_enter_product(request *r, product *p, int keep_id_entry)
{
    ADD_ARRAY_LIST(r->products, p);
    ADD_HASH_MAP(r->products_by_sk, static_cast<intptr_t>(p->sk), p);
    int entered = 1;
    if (keep_id_entry && GET_HASH_MAP(r->products_by_id, p->id))
        entered = 0;
    else
        ADD_HASH_MAP(r->products_by_id, p->id, p);

    options *o = r->options;
    if (p->level == o->sku_level) {
        sku *s = sku_new(r);
        sku_set_product(s, p);
        product_set_type_object(p, s);
        request_add_sku(r, s);
    } else if (p->level == o->style_level) {
        style *st = style_new(r);
        style_set_product(st, p);
        product_set_type_object(p, st);
        request_add_style(r, st);
    }
    return entered;
}

product *request_add_product(request *r, const char *id, int sk, int level)
{
    ZDL_ASSERT(GET_HASH_MAP(r->products_by_sk, sk) == 0);
    product *p = product_new(r, id, sk, level);
    request_enter_product(r, p, 0);
    return p;
}

void request_add_sku(request *r, sku *s)
{
    ADD_ARRAY_LIST(r->skus, s);
    ADD_HASH_MAP(r->skus_by_sk, static_cast<intptr_t>(s->product->sk), s);
}

void request_add_style(request *r, style *s) { ADD_ARRAY_LIST(r->styles, s); }

void request_remove_sku(request *r, sku *s)
{
    REMOVE_ARRAY_LIST(r->skus, s);
    if (GET_HASH_MAP(r->skus_by_sk, static_cast<intptr_t>(s->product->sk)) == s)
        REMOVE_HASH_MAP(r->skus_by_sk, static_cast<intptr_t>(s->product->sk));
    if (s->style) style_remove_sku(s->style, s);
}

product *request_get_product_by_sk(request *r, int sk)
{
    return static_cast<product *>(GET_HASH_MAP(r->products_by_sk, static_cast<intptr_t>(sk)));
}

product *request_get_product(request *r, const char *id)
{
    if (!request_id_names(id)) return nullptr;
    return static_cast<product *>(GET_HASH_MAP(r->products_by_id, id));
}

sku *request_get_sku_by_sk(request *r, int product_sk)
{
    return static_cast<sku *>(GET_HASH_MAP(r->skus_by_sk, static_cast<intptr_t>(product_sk)));
}

style *request_get_style(request *r, product *p)
{
    if (!p || p->level != r->options->style_level) return nullptr;
    return static_cast<style *>(p->type_object);
}

sku *request_get_sku(request *r, product *p)
{
    if (!p || p->level != r->options->sku_level) return nullptr;
    return static_cast<sku *>(p->type_object);
}

int request_get_virtual_prod_sk(request *r)
{
    /* Below every sk in use, positive or negative, so a virtual node never
     * takes the key of a product read from the input, whatever the order
     * in which the products were added. */
    int32_t lowest = 0;
    for (int32_t i = 0; i < r->products_size; ++i) {
        int32_t sk = GET_ARRAY_LIST(r->products, product *, i)->sk;
        int32_t candidate = sk > 0 ? -sk : sk;
        if (candidate < lowest) lowest = candidate;
    }
    if (lowest > INT32_MIN) return lowest - 1;
    /* A product keyed -2147483648 leaves no key below it: the first key
     * counting down from -1 that no product holds. There is one, as there
     * are fewer products than keys. */
    int32_t sk = -1;
    while (GET_HASH_MAP(r->products_by_sk, static_cast<intptr_t>(sk))) --sk;
    return sk;
}

sku *request_create_virtual_sku(request *r, style *st, int64_t src_size_cd, int64_t std_size_cd)
{
    options *o = r->options;
    product *style_node = st->product;

    if (src_size_cd == 0) {
        for (int32_t i = 0; i < st->actual_skus_size; ++i) {
            sku *a = GET_ARRAY_LIST(st->actual_skus, sku *, i);
            if (a->std_size_cd != std_size_cd) continue;
            src_size_cd = sku_get_src_size(a);
            break;
        }
    }

    /* Room for the whole name: a style id of any length, the word and a
     * 64-bit code. A shorter buffer would cut the code off and could give
     * two virtual SKUs, or a virtual SKU and an input product, one id. */
    const char *style_id = style_node->id ? style_node->id : "";
    uint64_t bytes = static_cast<uint64_t>(wzstlen(style_id)) + sizeof(" size ") + SIZE_CODE_DIGITS;
    char *id = static_cast<char *>(BASE_MALLOC(r->pool, bytes));
    xpsstr(id, bytes, "%s size %lld", style_id, static_cast<long long>(src_size_cd));

    int sk = request_get_virtual_prod_sk(r);
    ZDL_ASSERT(GET_HASH_MAP(r->products_by_sk, sk) == 0);
    product *node = product_new_whole_id(r, id, sk, o->sku_level);
    BASE_FREE(r->pool, id, bytes);
    if (!request_enter_product(r, node, 1)) {
        product *other = request_get_product(r, node->id);
        log_detailed_message(r->error_handler, MSG_VIRTUAL_SKU_ID_TAKEN, style_node, nullptr, nullptr,
                             MSG_WARNING,
                             {node->id, style_node->id, static_cast<long long>(src_size_cd), other->sk});
    }

    product_set_parent(node, style_node);
    product_add_child(style_node, node);

    sku *vsku = request_get_sku(r, node);
    ZDL_ASSERT(vsku != 0);
    sku_set_attr_src_size(vsku, src_size_cd);
    sku_set_std_size(vsku, std_size_cd);
    sku_set_style(vsku, st);
    sku_set_is_virtual_sku(vsku, 1);
    style_set_has_multi_vendor_skus(st, 1);
    style_add_virtual_sku(st, vsku);

    for (int32_t i = 0; i < st->actual_skus_size; ++i) {
        sku *a = GET_ARRAY_LIST(st->actual_skus, sku *, i);
        if (a->std_size_cd != std_size_cd) continue;
        sku_set_virtual_sku(a, vsku);
        sku_add_actual_sku(vsku, a);
        product *an = a->product;
        for (int32_t j = 0; j < an->parents_size; ++j) {
            product *ancestor = GET_ARRAY_LIST(an->parents, product *, j);
            if (ancestor->level < o->sku_level) product_add_parent(node, ancestor);
        }
    }
    return vsku;
}

/* Vendor texts: none matches nothing, not even another none. */
static int vendor_equals(const char *a, const char *b)
{
    if (!a || !b) return 0;
    return string_equals(a, b);
}

/* 1 when one of the SKU's actual SKUs has vendor c. */
static int sku_has_actual_vendor(const sku *s, const char *c)
{
    for (int32_t i = 0; i < s->actual_skus_size; ++i)
        if (vendor_equals(GET_ARRAY_LIST(s->actual_skus, sku *, i)->vendor, c)) return 1;
    return 0;
}

/* 1 when vendor c can supply every SKU after index i: an actual SKU of
 * that vendor settles it at once, a SKU with an actual SKU of that vendor
 * passes, any other SKU rules c out. */
static int later_skus_accept_vendor(sku **skus, int n, int i, const char *c)
{
    for (int k = i + 1; k < n; ++k) {
        sku *t = skus[k];
        if (!t->is_virtual_sku && vendor_equals(t->vendor, c)) return 1;
        if (sku_has_actual_vendor(t, c)) continue;
        return 0;
    }
    return 1;
}

/* 1 when c can be the vendor of the pack from the SKU at index i on. */
static int vendor_candidate_fits(sku **skus, int n, int i, const char *c)
{
    if (!c) return 0;
    return i == n - 1 || later_skus_accept_vendor(skus, n, i, c);
}

char *request_get_common_vendor(request *r, sku **skus, int n)
{
    char *v = nullptr;
    for (int i = 0; i < n; ++i) {
        sku *s = skus[i];

        /* A pack that already holds the SKU names the vendor first. The
         * scan ends as soon as a vendor is known after an entry or a pack,
         * so with one from an earlier SKU only the first pack is looked at. */
        for (int32_t pi = 0; pi < r->packs_size; ++pi) {
            pack *p = GET_ARRAY_LIST(r->packs, pack *, pi);
            for (int32_t ei = 0; ei < p->pack_skus_size; ++ei) {
                pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, ei);
                if (e->sku != s) continue;
                if (p->vendor) {
                    v = p->vendor;
                } else if (p->pack_source == 1) {
                    if (!s->is_virtual_sku) v = s->vendor;
                } else if (s->is_virtual_sku) {
                    for (int32_t ai = 0; ai < p->actual_pack_skus_size; ++ai) {
                        pack_sku *a = GET_ARRAY_LIST(p->actual_pack_skus, pack_sku *, ai);
                        if (a->sku->virtual_sku == s) v = a->sku->vendor;
                    }
                }
                if (v) break;
            }
            if (v) break;
        }

        if (!s->is_virtual_sku && !s->virtual_sku) {
            if (!v) v = s->vendor;
            continue;
        }
        /* An actual SKU under a virtual one: its virtual SKU decides. */
        if (s->actual_skus_size == 0) continue;

        sku *a0 = GET_ARRAY_LIST(s->actual_skus, sku *, 0);
        if (v && vendor_equals(v, a0->vendor)) continue;

        /* A virtual SKU can come from any of its actual SKUs' vendors: the
         * first that the later SKUs can come from too is the pack's vendor,
         * and the later SKUs are not looked at again. With no vendor yet the
         * candidates are A0's, A1's, ...; with one that A0 lacks, that vendor
         * itself (unless s is the last SKU), then A1's, A2's, ... */
        int32_t first = 0;
        if (v) {
            if (i != n - 1 && vendor_candidate_fits(skus, n, i, v)) return v;
            first = 1;
        }
        for (int32_t ci = first; ci < s->actual_skus_size; ++ci) {
            char *c = GET_ARRAY_LIST(s->actual_skus, sku *, ci)->vendor;
            if (vendor_candidate_fits(skus, n, i, c)) return c;
        }
        /* No vendor serves this SKU and all after it: start afresh. */
        v = nullptr;
    }
    return v;
}

/* ---- geography ---- */

geo *request_add_geo(request *r, const char *id, int sk, int level, int facility_type)
{
    ZDL_ASSERT(GET_HASH_MAP(r->geos_by_sk, sk) == 0);
    geo *g = geo_new(r, id, sk, level, facility_type);
    ADD_ARRAY_LIST(r->geos, g);
    ADD_HASH_MAP(r->geos_by_sk, static_cast<intptr_t>(sk), g);
    ADD_HASH_MAP(r->geos_by_id, g->id, g);
    if (g->type == GEO_TYPE_STORE) {
        store *s = store_new(r);
        store_set_geo(s, g);
        geo_set_type_obj(g, s);
        ADD_ARRAY_LIST(r->stores, s);
    } else if (g->type == GEO_TYPE_DC) {
        dc *d = dc_new(r);
        dc_set_geo(d, g);
        geo_set_type_obj(g, d);
        request_add_dc(r, d);
    }
    return g;
}

void request_add_dc(request *r, dc *d) { ADD_ARRAY_LIST(r->dcs, d); }

geo *request_get_geo_by_sk(request *r, int sk)
{
    return static_cast<geo *>(GET_HASH_MAP(r->geos_by_sk, static_cast<intptr_t>(sk)));
}

geo *request_get_geo(request *r, const char *id)
{
    if (!request_id_names(id)) return nullptr;
    return static_cast<geo *>(GET_HASH_MAP(r->geos_by_id, id));
}

store *request_get_store(request *r, geo *g)
{
    (void)r;
    if (!g || g->type != GEO_TYPE_STORE) return nullptr;
    return static_cast<store *>(g->type_obj);
}

dc *request_get_dc(request *r, geo *g)
{
    (void)r;
    if (!g || g->type != GEO_TYPE_DC) return nullptr;
    return static_cast<dc *>(g->type_obj);
}

/* ---- packs and pack types ---- */

pack *request_add_pack(request *r, const char *id)
{
    pack *p = pack_new(r, id);
    request_add_existing_pack(r, p);
    return p;
}

void request_add_existing_pack(request *r, pack *p)
{
    if (INDEX_ARRAY_LIST(r->packs, p) >= 0) return;
    ADD_ARRAY_LIST(r->packs, p);
    ADD_HASH_MAP(r->packs_by_id, p->id, p);
}

void request_delete_pack(request *r, pack *p)
{
    pack_remove_skus(p);
    REMOVE_ARRAY_LIST(r->packs, p);
    /* Another pack of the same name may own the entry by now; its entry
     * stays. */
    if (GET_HASH_MAP(r->packs_by_id, p->id) == p) REMOVE_HASH_MAP(r->packs_by_id, p->id);
}

void request_rename_pack(request *r, pack *p, const char *id)
{
    /* The map's key is the pack's own id buffer and its entry keeps the hash
     * of the text it was added under: the entry must leave before the text
     * changes or neither name would find it again. */
    int in_request = GET_HASH_MAP(r->packs_by_id, p->id) == p || INDEX_ARRAY_LIST(r->packs, p) >= 0;
    if (in_request && GET_HASH_MAP(r->packs_by_id, p->id) == p) {
        REMOVE_HASH_MAP(r->packs_by_id, p->id);
        /* A pack of the same name that the entry shadowed takes it back, as
         * when a pack is deleted. */
        for (int32_t i = 0; i < r->packs_size; ++i) {
            pack *q = GET_ARRAY_LIST(r->packs, pack *, i);
            if (q == p || !string_equals(q->id, p->id)) continue;
            ADD_HASH_MAP(r->packs_by_id, q->id, q);
            break;
        }
    }
    char text[PACK_ID_LENGTH + 1];
    size_t n = id ? std::strlen(id) : 0;
    if (n > PACK_ID_LENGTH) n = static_cast<size_t>(host_text_cut_length(id, static_cast<int64_t>(n), PACK_ID_LENGTH));
    if (n > 0) std::memcpy(text, id, n);
    pack_clear_id(p);
    if (n > 0) std::memcpy(p->id, text, n);
    if (in_request) ADD_HASH_MAP(r->packs_by_id, p->id, p);
}

pack *request_get_pack_by_id(request *r, const char *id)
{
    if (!request_id_names(id)) return nullptr;
    return static_cast<pack *>(GET_HASH_MAP(r->packs_by_id, id));
}

pack *request_get_pack_by_sk(request *r, int sk)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (pack_is_sk(p, sk)) return p;
    }
    return nullptr;
}

pack *request_get_pack_by_child_sk(request *r, int sk)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (pack_is_child_sk(p, sk)) return p;
    }
    return nullptr;
}

pack *request_get_pack(request *r, const char *id, int pack_type)
{
    if (!request_id_names(id)) return nullptr;
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (string_equals(p->id, id) && p->pack_type == pack_type) return p;
    }
    return nullptr;
}

pack *request_get_duplicate_pack(request *r, pack *p, int mode, delivery *d)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *q = GET_ARRAY_LIST(r->packs, pack *, i);
        if (q == p) continue;
        if (mode == 0 && q->pack_source != 1) continue;
        if (q->num_inners != p->num_inners || !pack_equals_inners(q, p)) continue;
        if (mode == 1 && q->pack_source != 1) {
            /* An input pack makes the new one superfluous only where it is
             * offered: at every DC of the delivery. */
            for (int32_t k = 0; k < r->dcs_size; ++k)
                if (!dc_get_pack_delivery(GET_ARRAY_LIST(r->dcs, dc *, k), q, d)) return nullptr;
        }
        return q;
    }
    return nullptr;
}

int request_add_pack_type(request *r, int type)
{
    if (type == 0 || type == -1) return 0;
    int32_t t = type;
    if (INDEX_ARRAY_LIST(r->pack_types, &t) >= 0) return 0;
    ADD_ARRAY_LIST(r->pack_types, &t);
    return type;
}

int request_get_pack_type(request *r, int type)
{
    int32_t t = type;
    return INDEX_ARRAY_LIST(r->pack_types, &t) >= 0 ? type : 0;
}

int request_get_pack_type_has_constr(request *r, int type, delivery *d)
{
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);)
        if (store_deliv_has_pack_type_constr(w.store_delivery, type)) return 1;
    return 0;
}

int request_has_pack_type_constr(request *r)
{
    for (store_delivery_walk w = store_delivery_walk_all(r); store_delivery_walk_next(&w);)
        if (w.store_delivery->pack_type_constraints_size > 0) return 1;
    return 0;
}

int request_get_style_has_store_constr(request *r, style *st, delivery *d)
{
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store_style_delivery *ssd = store_deliv_get_style(w.store_delivery, st);
        if (ssd && (ssd->order_min > 0 || ssd->order_max > 0)) return 1;
    }
    return 0;
}

int request_is_sku_used_this_delivery_type(request *r, delivery_type *t, sku *s)
{
    for (store_delivery_walk w = store_delivery_walk_type(r, t); store_delivery_walk_next(&w);)
        if (GET_HASH_MAP(w.store_delivery->store_sku_delivs_by_sku, s)) return 1;
    return 0;
}

/* ---- deliveries and delivery types ---- */

delivery *request_add_delivery(request *r, int id, int date, int eligibility_check_flg)
{
    if (GET_HASH_MAP(r->deliveries_by_id, static_cast<intptr_t>(id))) {
        log_message(r->error_handler, 400, MSG_FATAL, {id});
        return nullptr;
    }
    delivery *d = delivery_new(r, id, date, eligibility_check_flg);
    ADD_ARRAY_LIST(r->deliveries, d);
    ADD_HASH_MAP(r->deliveries_by_id, static_cast<intptr_t>(id), d);
    return d;
}

delivery *request_get_delivery(request *r, int id)
{
    return static_cast<delivery *>(GET_HASH_MAP(r->deliveries_by_id, static_cast<intptr_t>(id)));
}

/* Deliveries are worked through by date, then by id; nothing keeps the
 * list sorted, so every step of the walk scans it. */
static int delivery_before(const delivery *a, const delivery *b)
{
    return a->date < b->date || (a->date == b->date && a->id < b->id);
}

delivery *request_get_first_delivery(request *r)
{
    delivery *first = nullptr;
    for (int32_t i = 0; i < r->deliveries_size; ++i) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, i);
        if (!first || delivery_before(d, first)) first = d;
    }
    return first;
}

delivery *request_get_last_delivery(request *r)
{
    delivery *last = nullptr;
    for (int32_t i = 0; i < r->deliveries_size; ++i) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, i);
        if (!last || delivery_before(last, d)) last = d;
    }
    return last;
}

delivery *request_get_next_delivery(request *r, delivery *d)
{
    if (r->deliveries_size == 1) return nullptr;
    delivery *next = nullptr;
    for (int32_t i = 0; i < r->deliveries_size; ++i) {
        delivery *x = GET_ARRAY_LIST(r->deliveries, delivery *, i);
        if (!delivery_before(d, x)) continue;
        if (!next || delivery_before(x, next)) next = x;
    }
    return next;
}

delivery *request_get_next_delivery_by_date(request *r, int date)
{
    delivery *d = request_get_first_delivery(r);
    while (d && d->date < date) d = request_get_next_delivery(r, d);
    return d;
}

void request_add_delivery_type(request *r, delivery_type *t)
{
    ADD_ORDERED_ARRAY(r->delivery_types, t, sort_key_fn_del_types, key_fn_del_types);
}

delivery_type *request_get_delivery_type_by_id(request *r, int id)
{
    for (int32_t i = 0; i < r->delivery_types_size; ++i) {
        delivery_type *t = GET_ARRAY_LIST(r->delivery_types, delivery_type *, i);
        if (t->id == id) return t;
    }
    return nullptr;
}

delivery_type *request_get_delivery_type_by_delivery(request *r, delivery *d)
{
    return static_cast<delivery_type *>(GET_HASH_MAP(r->delivery_types_by_delivery, d));
}

/* ---- size translations ---- */

size_translation *request_add_size_translation(request *r, product *p, int64_t src_size_cd, int64_t std_size_cd)
{
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(r->size_translations, src_size_cd));
    if (!list) {
        list = BASE_NEW(r->pool, array_list);
        NEW_ARRAY_LIST(list->items, 3, size_translation *, 0, r->pool);
        ADD_HASH_MAP(r->size_translations, src_size_cd, list);
    }
    for (int32_t i = 0; i < list->items_size; ++i) {
        size_translation *t = GET_ARRAY_LIST(list->items, size_translation *, i);
        if (t->product != p) continue;
        if (t->std_size_cd == std_size_cd) return t;
        /* The first translation stays: the SKUs translated so far used it. */
        xpslog(" there is a size translation conflict!!!");
        return nullptr;
    }
    size_translation *t = size_translation_new(r, p, src_size_cd, std_size_cd);
    ADD_ARRAY_LIST(list->items, t);
    return t;
}

int64_t request_get_size_translation(request *r, product *p, int64_t src_size_cd)
{
    product *owner = p ? product_get_level_parent(p, r->options->size_trans_prod_lvl) : nullptr;
    if (!owner) return -1;
    array_list *list = static_cast<array_list *>(GET_HASH_MAP(r->size_translations, src_size_cd));
    if (!list) return -1;
    for (int32_t i = 0; i < list->items_size; ++i) {
        size_translation *t = GET_ARRAY_LIST(list->items, size_translation *, i);
        if (t->product == owner) return t->std_size_cd;
    }
    return -1;
}

int64_t request_get_any_src_size_cd(request *r, product *p, int64_t std_size_cd)
{
    product *owner = p ? product_get_level_parent(p, r->options->size_trans_prod_lvl) : nullptr;
    if (!owner) return -1;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, r->size_translations);
    while (it.has_next) {
        array_list *list = static_cast<array_list *>(it.next(&it)->value);
        for (int32_t i = 0; i < list->items_size; ++i) {
            size_translation *t = GET_ARRAY_LIST(list->items, size_translation *, i);
            if (t->product == owner && t->std_size_cd == std_size_cd) return t->src_size_cd;
        }
    }
    return -1;
}

/* ---- settings read through the request ---- */

int request_use_store_cat(request *r) { return r->options->allow_store_cat; }
int request_use_adapter(request *r) { return r->options->use_adapter; }
int request_use_gross_needs(request *r) { return r->options->use_gross_needs; }
int request_get_enforce_total_qty_method(request *r) { return r->options->enforce_total_qty_method; }
int request_get_scenario_cd(request *r) { return r->options->scenario_cd; }
int request_get_opt_geo_result_cd(request *r) { return r->options->opt_geo_result_cd; }
int request_get_average_cluster(request *r) { return r->options->average_cluster_id; }
int request_get_include_all_skus(request *r) { return r->options->rec_packs_contain_all_skus; }
int request_get_mismatch_rate_default_setting(request *r) { return r->options->mismatch_rate_default; }
int request_get_default_store_cat(request *r) { return r->options->default_store_cat; }

const char *request_get_store_cat_nm(request *r, int id) { return options_get_store_cat_by_id(r->options, id); }

int request_get_store_cat_by_name(request *r, const char *name)
{
    return options_get_store_cat_by_name(r->options, name);
}

attr_ref request_get_attr_ref(request *r, const char *name)
{
    if (!name || !name[0]) return attr_ref();
    /* The map keeps the key as its value, and a key of 0 as a value of 0:
     * only the entry tells an attribute keyed 0 from a name not listed. */
    hash_map_entry *e = GET_HASH_MAP_ENTRY(r->options->attr_sk_by_nm, name);
    if (!e) return attr_ref();
    return attr_ref(static_cast<int32_t>(reinterpret_cast<intptr_t>(e->value)));
}

attr_ref request_get_size_attribute(request *r) { return request_get_attr_ref(r, r->options->src_size_attr); }

attr_ref request_get_vendor_attribute(request *r) { return request_get_attr_ref(r, r->options->vendor_attr); }

const char *request_get_attr_nm_by_sk(request *r, int sk)
{
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, r->options->attr_sk_by_nm);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        if (static_cast<int>(reinterpret_cast<intptr_t>(e->value)) == sk)
            return reinterpret_cast<const char *>(e->key);
    }
    return nullptr;
}

/* ---- dump ---- */

void request_dump(request *r)
{
    if (!dump) return;
    xpslog("REQUEST: ");
    options_dump(r->options);
    xpslog("    REQUEST: id: %d", r->id);
    xpslog("    REQUEST: req_type: %d", r->req_type);

    xpslog("    REQUEST: products: (%d)", r->products_size);
    for (int32_t i = 0; i < r->products_size; ++i) product_dump(GET_ARRAY_LIST(r->products, product *, i));
    xpslog("    REQUEST: geos: (%d)", r->geos_size);
    for (int32_t i = 0; i < r->geos_size; ++i) geo_dump(GET_ARRAY_LIST(r->geos, geo *, i));
    xpslog("    REQUEST: skus: (%d)", r->skus_size);
    for (int32_t i = 0; i < r->skus_size; ++i) sku_dump(GET_ARRAY_LIST(r->skus, sku *, i));
    xpslog("    REQUEST: dcs: (%d)", r->dcs_size);
    for (int32_t i = 0; i < r->dcs_size; ++i) dc_dump(GET_ARRAY_LIST(r->dcs, dc *, i));
    xpslog("    REQUEST: stores: (%d)", r->stores_size);
    for (int32_t i = 0; i < r->stores_size; ++i) store_dump(GET_ARRAY_LIST(r->stores, store *, i));
    xpslog("    REQUEST: packs: (%d)", r->packs_size);
    for (int32_t i = 0; i < r->packs_size; ++i) pack_dump(GET_ARRAY_LIST(r->packs, pack *, i));
    xpslog("    REQUEST: styles: (%d)", r->styles_size);
    for (int32_t i = 0; i < r->styles_size; ++i) style_dump(GET_ARRAY_LIST(r->styles, style *, i));
    xpslog("    REQUEST: deliveries: (%d)", r->deliveries_size);
    for (int32_t i = 0; i < r->deliveries_size; ++i) delivery_dump(GET_ARRAY_LIST(r->deliveries, delivery *, i));

    /* The number of source size codes, not of translations. */
    xpslog("    REQUEST: size_translations: (%d)", r->size_translations_size);
    xpslog("    REQUEST: profiles: (%d)", r->profiles_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, r->profiles);
    while (it.has_next) profile_dump(static_cast<profile *>(it.next(&it)->value));
    xpslog("    REQUEST: pack_types: (%d)", r->pack_types_size);
    for (int32_t i = 0; i < r->pack_types_size; ++i)
        xpslog("        REQUEST: pack_type: %d", GET_ARRAY_LIST(r->pack_types, int32_t, i));
    xpslog("    REQUEST: delivery_types: (%d)", r->delivery_types_size);
    xpslog("    REQUEST: vendor: ");
    vendor_dump(r->vendor);
    xpslog("    REQUEST: pack_rec: ");
    pack_rec_dump(r->pack_rec);
}

uint32_t request_next_serial(request *r) { return ++r->last_serial; }
