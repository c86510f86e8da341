#include "cost_setting.h"

#include "base.h"
#include "delivery.h"
#include "sku.h"
#include "store.h"
#include "store_sku_delivery.h"

void cost_setting_dump(const store_sku_delivery *owner, const cost_setting *cs)
{
    if (!dump || !cs) return;
    xpslog("COST SETTING: ");
    if (owner) {
        xpslog("    COST SETTING: store: %s", store_get_geo_id(owner->store));
        xpslog("    COST SETTING: sku: %s", owner->sku ? sku_get_product_id(owner->sku) : "");
        xpslog("    COST SETTING: delivery: %d", owner->delivery ? owner->delivery->id : -1);
    }
    xpslog("    COST SETTING: from_mismatch_pct: %.3f", cs->from_mismatch_pct);
    xpslog("    COST SETTING: apply_rate: %.3f", cs->apply_rate);
}

const void *cost_key_fn(const void *element)
{
    return &static_cast<const cost_setting *>(element)->from_mismatch_pct;
}

int cost_sort_key_fn(const void *a, const void *b)
{
    double x = *static_cast<const double *>(a);
    double y = *static_cast<const double *>(b);
    if (x < y) return -1;
    if (x == y) return 0;
    /* Greater, or not comparable. A key that is not a number is never
     * smaller than another, so the ordered insert puts a new entry with one
     * in front of the first entry of the list; the range build relies on the
     * readers never storing such a breakpoint. */
    return 1;
}

int cost_sort_elem_fn(const void *a, const void *b)
{
    return cost_sort_key_fn(cost_key_fn(a), cost_key_fn(b));
}
