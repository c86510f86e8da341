/*
 * Builds and holds a style: its SKU lists, one style delivery per delivery, requested attributes
 * and pack recommendation settings, all allocated from the request's pool. Size lookups go from
 * style_get_sku_by_src_size, which translates a source size into a standard size, to
 * style_get_sku_by_std_size. That function gives the only actual SKU of the size or, when several
 * actual SKUs share it, a virtual SKU that it finds in virtual_skus or asks the request to create.
 * The profile-apply settings stay at -1 until style_set_options or a single setter gives them a
 * value.
 */
#include "style.h"

#include "base.h"
#include "error_handler.h"
#include "host/host.h"
#include "options.h"
#include "pack_rec_delivery.h"
#include "delivery.h"
#include "product.h"
#include "request.h"
#include "request_attribute.h"
#include "sku.h"
#include "style_delivery.h"

style *style_new(request *r)
{
    // Every list and map below uses the request's pool, so each lives as long as the request does;
    // style_hash later keys maps by the serial taken here.
    style *s = BASE_NEW(r->pool, style);
    s->request = r;
    s->serial = request_next_serial(r);
    NEW_ARRAY_LIST(s->skus, 15, sku *, 0, r->pool);
    NEW_ARRAY_LIST(s->actual_skus, 15, sku *, 0, r->pool);
    NEW_ARRAY_LIST(s->virtual_skus, 15, sku *, 0, r->pool);
    NEW_ARRAY_LIST(s->style_deliveries, 6, style_delivery *, 0, r->pool);
    // -1 means not given, for each of the six settings, until style_set_options or a setter
    // replaces it.
    s->use_on_hand = -1;
    s->use_on_order = -1;
    s->use_stored = -1;
    s->round_type = -1;
    s->enforce_total = -1;
    s->enforce_geo = -1;
    // Keys are attribute sks stored as integers, so the integer hash and equality apply.
    NEW_HASH_MAP(s->requested_attributes, 3, hash_map_int_hash, hash_map_int_eq, r->pool);
    // Keys are delivery pointers, hashed by delivery_hash and compared by address.
    NEW_HASH_MAP(s->pack_rec_deliveries, 3, delivery_hash, hash_map_ptr_eq, r->pool);
    /* Only pack recommendation subsets SKUs by attribute value. */
    if (r->options->run_rec) NEW_ARRAY_LIST(s->subsetting_attr_values, 10, char *, 0, r->pool);
    return s;
}

void style_set_product(style *s, product *p) { s->product = p; }

product *style_get_product(const style *s) { return s->product; }

// An empty text rather than null when no product is set yet, so callers can print or compare the
// result directly.
const char *style_get_prod_id(const style *s) { return s->product ? s->product->id : ""; }

void style_add_sku(style *s, sku *k)
{
    // Only actual_skus grows here, not skus; the linear search keeps each SKU once, so repeating
    // the call changes nothing.
    if (INDEX_ARRAY_LIST(s->actual_skus, k) >= 0) return;
    ADD_ARRAY_LIST(s->actual_skus, k);
}

void style_add_virtual_sku(style *s, sku *k)
{
    if (INDEX_ARRAY_LIST(s->virtual_skus, k) >= 0) return;
    ADD_ARRAY_LIST(s->virtual_skus, k);
}

void style_remove_sku(style *s, sku *k)
{
    REMOVE_ARRAY_LIST(s->skus, k);
    REMOVE_ARRAY_LIST(s->virtual_skus, k);
    REMOVE_ARRAY_LIST(s->actual_skus, k);
}

void style_set_has_multi_vendor_skus(style *s, int v) { s->has_multi_vendor_skus = v; }

int style_get_has_multi_vendor_skus(const style *s) { return s->has_multi_vendor_skus; }

// A new request_attribute is made at every call, even when the sk already has an entry.
request_attribute *style_add_attribute(style *s, int attr_sk, char *name, char *value, int priority)
{
    request_attribute *a = request_attribute_new(s->request, attr_sk, name, value, priority);
    ADD_HASH_MAP(s->requested_attributes, static_cast<intptr_t>(attr_sk), a);
    return a;
}

void style_set_options(style *s, int use_on_hand, int use_on_order, int use_stored, int enforce_total,
                       int enforce_geo, int round_type)
{
    s->use_on_hand = use_on_hand;
    s->use_on_order = use_on_order;
    s->use_stored = use_stored;
    s->enforce_total = enforce_total;
    s->enforce_geo = enforce_geo;
    s->round_type = round_type;
}

int style_get_on_hand_flg(const style *s) { return s->use_on_hand; }
void style_set_on_hand_flg(style *s, int v) { s->use_on_hand = v; }
int style_get_on_order_flg(const style *s) { return s->use_on_order; }
void style_set_on_order_flg(style *s, int v) { s->use_on_order = v; }
int style_get_stored_flg(const style *s) { return s->use_stored; }
void style_set_stored_flg(style *s, int v) { s->use_stored = v; }
int style_get_round_type(const style *s) { return s->round_type; }
void style_set_round_type(style *s, int v) { s->round_type = v; }
int style_get_enforce_total(const style *s) { return s->enforce_total; }
void style_set_enforce_total(style *s, int v) { s->enforce_total = v; }
int style_get_enforce_geo(const style *s) { return s->enforce_geo; }
void style_set_enforce_geo(style *s, int v) { s->enforce_geo = v; }

sku *style_get_sku_by_src_size(style *s, int64_t src_size_cd)
{
    // Both sizes go on, so a virtual SKU made for a shared size is named by the source size the
    // caller asked for.
    int64_t std_size_cd = request_get_size_translation(s->request, s->product, src_size_cd);
    if (std_size_cd == -1) {
        log_detailed_message(s->request->error_handler, 687, s->product, nullptr, nullptr, MSG_FATAL,
                             {static_cast<long long>(src_size_cd), style_get_prod_id(s)});
        return nullptr;
    }
    return style_get_sku_by_std_size(s, std_size_cd, src_size_cd);
}

sku *style_get_sku_by_std_size(style *s, int64_t std_size_cd, int64_t src_size_cd)
{
    // Counts the actual SKUs of the size and keeps the last one seen. Example: actual SKUs sized
    // 38, 40, 40 with std_size_cd 40 give count 2, so the virtual lookup follows; with 38 the
    // count is 1 and that SKU returns at once.
    int32_t count = 0;
    sku *last = nullptr;
    for (int32_t i = 0; i < s->actual_skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(s->actual_skus, sku *, i);
        if (k->std_size_cd == std_size_cd) {
            ++count;
            last = k;
        }
    }
    if (count == 0) return nullptr;
    if (count == 1) return last;

    /* Several vendors' SKUs of one size: every question about the size must
     * get the same virtual SKU, or needs and packs would split over copies. */
    for (int32_t i = 0; i < s->virtual_skus_size; ++i) {
        // The first virtual SKU with the size answers, whatever source size it was named by.
        sku *v = GET_ARRAY_LIST(s->virtual_skus, sku *, i);
        if (v->std_size_cd == std_size_cd) return v;
    }

    // With src_size_cd 0 the name comes from the last matching actual SKU: its requested source
    // size, or its attribute source size when the requested one is -1.
    if (src_size_cd == 0) src_size_cd = last->req_src_size_cd != -1 ? last->req_src_size_cd : last->attr_src_size_cd;
    sku *made = request_create_virtual_sku(s->request, s, src_size_cd, std_size_cd);
    // The new SKU is checked with assert_fn instead of being handed back as null to a caller
    // asking about a shared size.
    assert_fn(made != nullptr, "sku != 0", ZDL_FILE, __LINE__);
    return made;
}

style_delivery *style_add_delivery(style *s, delivery *d)
{
    // The search over style_deliveries keeps at most one record per delivery; on null the caller
    // reaches the existing record through style_get_delivery.
    if (style_get_delivery(s, d)) return nullptr;
    style_delivery *sd = style_delivery_new(s->request, s, d);
    ADD_ARRAY_LIST(s->style_deliveries, sd);
    return sd;
}

style_delivery *style_get_delivery(const style *s, const delivery *d)
{
    for (int32_t i = 0; i < s->style_deliveries_size; ++i) {
        style_delivery *sd = GET_ARRAY_LIST(s->style_deliveries, style_delivery *, i);
        // Deliveries match by address, not by id.
        if (sd->delivery == d) return sd;
    }
    return nullptr;
}

void style_set_pack_rec_delivery(style *s, pack_rec_delivery *prd)
{
    // The key is the settings' own delivery, so style_get_pack_rec_delivery with that delivery
    // finds them.
    ADD_HASH_MAP(s->pack_rec_deliveries, prd->delivery, prd);
}

pack_rec_delivery *style_get_pack_rec_delivery(style *s, delivery *d)
{
    return static_cast<pack_rec_delivery *>(GET_HASH_MAP(s->pack_rec_deliveries, d));
}

// Labels a SKU in the dump by its product id, or "(none)" when the SKU or its product is missing.
static const char *sku_id_or_none(const sku *k) { return k && k->product ? k->product->id : "(none)"; }

void style_dump(style *s)
{
    xpslog("STYLE: ");
    xpslog("    STYLE: prod: %s", style_get_prod_id(s));
    xpslog("    STYLE: skus: (%d)", s->skus_size);
    for (int32_t i = 0; i < s->skus_size; ++i)
        xpslog("        STYLE: sku: %s", sku_id_or_none(GET_ARRAY_LIST(s->skus, sku *, i)));
    xpslog("    STYLE: virtual_skus: (%d)", s->virtual_skus_size);
    for (int32_t i = 0; i < s->virtual_skus_size; ++i)
        xpslog("        STYLE: virtual sku: %s", sku_id_or_none(GET_ARRAY_LIST(s->virtual_skus, sku *, i)));
    xpslog("    STYLE: actual_skus: (%d)", s->actual_skus_size);
    for (int32_t i = 0; i < s->actual_skus_size; ++i)
        xpslog("        STYLE: actual sku: %s", sku_id_or_none(GET_ARRAY_LIST(s->actual_skus, sku *, i)));
    xpslog("    STYLE: subsetting attr values: (%d)", s->subsetting_attr_values_size);
    for (int32_t i = 0; i < s->subsetting_attr_values_size; ++i)
        xpslog("        STYLE: subsetting attr value: %s", GET_ARRAY_LIST(s->subsetting_attr_values, char *, i));
    xpslog("    STYLE: use_on_hand: %d", s->use_on_hand);
    xpslog("    STYLE: use_on_order: %d", s->use_on_order);
    xpslog("    STYLE: use_stored: %d", s->use_stored);
    xpslog("    STYLE: enforce_geo: %d", s->enforce_geo);
    xpslog("    STYLE: enforce_total: %d", s->enforce_total);
    xpslog("    STYLE: requested_attributes: (%d)", s->requested_attributes_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, s->requested_attributes);
    while (it.has_next) request_attribute_dump(static_cast<request_attribute *>(it.next(&it)->value));
    xpslog("    STYLE: style_deliveries: (%d)", s->style_deliveries_size);
    for (int32_t i = 0; i < s->style_deliveries_size; ++i)
        style_delivery_dump(GET_ARRAY_LIST(s->style_deliveries, style_delivery *, i));
    // Only the count of pack recommendation settings is printed, not the entries.
    xpslog("    STYLE: pack_rec_deliveries: (%d)", s->pack_rec_deliveries_size);
}

uint32_t style_hash(uintptr_t key)
{
    // A null key hashes to 0; any other key hashes to its serial, so the hash does not depend on
    // where the pool placed the style.
    return key ? reinterpret_cast<const style *>(key)->serial : 0;
}
