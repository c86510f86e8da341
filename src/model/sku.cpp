/*
 * Builds and queries SKU records that live in the request's pool. Each record gets a run serial
 * and starts with every size code at -1, meaning none. Source sizes come from two places, the
 * request rows and the attributes, and the standard size is looked up from the attribute code
 * through the request's size translations. A virtual and an actual SKU are linked by two separate
 * calls, one on each side, and the vendor lookup walks the virtual SKU's list. SKU deliveries are
 * kept at one per delivery by a scan before each add.
 */
#include "sku.h"

#include "base.h"
#include "host/host.h"
#include "string_equals.h"
#include "product.h"
#include "request.h"
#include "sku_delivery.h"
#include "style.h"

sku *sku_new(request *r)
{
    // Every size code is set to -1 here, and each getter and sku_get_src_size reads that value as
    // none. The serial, not the address, is what sku_hash later returns.
    sku *k = BASE_NEW(r->pool, sku);
    k->request = r;
    k->serial = request_next_serial(r);
    k->req_src_size_cd = -1;
    k->attr_src_size_cd = -1;
    k->std_size_cd = -1;
    NEW_ARRAY_LIST(k->sku_deliveries, 6, sku_delivery *, 0, r->pool);
    NEW_ARRAY_LIST(k->actual_skus, 5, sku *, 0, r->pool);
    return k;
}

void sku_set_product(sku *k, product *p) { k->product = p; }

const char *sku_get_product_id(const sku *k) { return k->product ? k->product->id : ""; }

void sku_set_style(sku *k, style *s) { k->style = s; }

style *sku_get_style(const sku *k) { return k->style; }

void sku_set_req_src_size(sku *k, int64_t code) { k->req_src_size_cd = code; }

void sku_set_attr_src_size(sku *k, int64_t code) { k->attr_src_size_cd = code; }

void sku_set_std_size(sku *k, int64_t code) { k->std_size_cd = code; }

int64_t sku_get_std_size(const sku *k) { return k->std_size_cd; }

int64_t sku_get_src_size(const sku *k)
{
    // For example, request code 12 and attribute code 7 give 12, request code -1 and attribute
    // code 7 give 7, and two -1 codes give -1.
    return k->req_src_size_cd != -1 ? k->req_src_size_cd : k->attr_src_size_cd;
}

void sku_translate_src_size_cd(sku *k)
{
    // Translates the attribute code even when a request code is set, so the request code never
    // affects std_size_cd here.
    k->std_size_cd = request_get_size_translation(k->request, k->product, k->attr_src_size_cd);
}

void sku_set_is_virtual_sku(sku *k, int v) { k->is_virtual_sku = v; }

void sku_set_virtual_sku(sku *actual, sku *virt) { actual->virtual_sku = virt; }

void sku_add_actual_sku(sku *virt, sku *actual) { ADD_ARRAY_LIST(virt->actual_skus, actual); }

void sku_set_vendor(sku *k, char *vendor) { k->vendor = vendor; }

sku *sku_get_actual_sku_by_vendor(sku *k, const char *vendor)
{
    // An actual SKU stands only for itself, so the vendor is not looked at.
    if (!k->is_virtual_sku) return k;
    if (k->actual_skus_size == 0) return nullptr;
    // With no vendor, the first actual SKU in insertion order answers.
    if (!vendor) return GET_ARRAY_LIST(k->actual_skus, sku *, 0);
    // A linear scan that compares vendors only where the actual SKU has one, so an actual SKU
    // without a vendor never matches.
    for (int32_t i = 0; i < k->actual_skus_size; ++i) {
        sku *a = GET_ARRAY_LIST(k->actual_skus, sku *, i);
        if (a->vendor && string_equals(a->vendor, vendor)) return a;
    }
    /* Output needs some actual SKU; the last one stands in for a vendor
     * that none of them has. */
    return GET_ARRAY_LIST(k->actual_skus, sku *, k->actual_skus_size - 1);
}

sku_delivery *sku_add_delivery(sku *k, delivery *d)
{
    // The scan in sku_get_delivery keeps one record per delivery, and a null return tells the
    // caller that nothing was added.
    if (sku_get_delivery(k, d)) return nullptr;
    sku_delivery *kd = sku_delivery_new(k->request, k, d);
    ADD_ARRAY_LIST(k->sku_deliveries, kd);
    return kd;
}

sku_delivery *sku_get_delivery(const sku *k, const delivery *d)
{
    for (int32_t i = 0; i < k->sku_deliveries_size; ++i) {
        sku_delivery *kd = GET_ARRAY_LIST(k->sku_deliveries, sku_delivery *, i);
        if (kd->delivery == d) return kd;
    }
    return nullptr;
}

static const char *style_id_or_none(const sku *k) { return k->style ? style_get_prod_id(k->style) : "(none)"; }

void sku_dump(sku *k)
{
    xpslog("    SKU: %s", sku_get_product_id(k));
    xpslog("        SKU: style: %s", style_id_or_none(k));
    xpslog("        SKU: std_size_cd: %lld", static_cast<long long>(k->std_size_cd));
    xpslog("        SKU: req_src_size_cd: %lld", static_cast<long long>(k->req_src_size_cd));
    xpslog("        SKU: attr_src_size_cd: %lld", static_cast<long long>(k->attr_src_size_cd));
    xpslog("        SKU: sku_deliveries: (%d)", k->sku_deliveries_size);
    xpslog("        SKU: is_virtual_sku: %d", k->is_virtual_sku);
    if (!k->is_virtual_sku && k->virtual_sku)
        xpslog("        SKU: virtual_sku: id = %s", sku_get_product_id(k->virtual_sku));
    if (k->is_virtual_sku) {
        for (int32_t i = 0; i < k->actual_skus_size; ++i)
            xpslog("        SKU: actual_sku: id = %s", sku_get_product_id(GET_ARRAY_LIST(k->actual_skus, sku *, i)));
    }
    for (int32_t i = 0; i < k->sku_deliveries_size; ++i)
        sku_delivery_dump(GET_ARRAY_LIST(k->sku_deliveries, sku_delivery *, i));
}

void sku_dump_debug(sku *k)
{
    xpslog("DEBUG: SKU: %s", sku_get_product_id(k));
    xpslog("DEBUG: Style: %s", style_id_or_none(k));
    xpslog("DEBUG: Standard Size Code: %lld", static_cast<long long>(k->std_size_cd));
    xpslog("DEBUG: Source Size Code Requested: %lld", static_cast<long long>(k->req_src_size_cd));
    xpslog("DEBUG: Source Size Code in Attributes: %lld", static_cast<long long>(k->attr_src_size_cd));
}

uint32_t sku_hash(uintptr_t key)
{
    // Key 0 hashes to 0. Any other key is read as a sku, so a map using this hash must hold only
    // sku keys.
    return key ? reinterpret_cast<const sku *>(key)->serial : 0;
}
