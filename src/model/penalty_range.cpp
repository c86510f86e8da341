#include "penalty_range.h"

#include "base.h"
#include "delivery.h"
#include "sku.h"
#include "store.h"
#include "store_sku_delivery.h"

void penalty_range_dump(const store_sku_delivery *owner, const penalty_range *pr)
{
    if (!dump || !pr) return;
    xpslog("PENALTY_RANGE: ");
    if (owner) {
        xpslog("    PENALTY_RANGE: store: %s", store_get_geo_id(owner->store));
        xpslog("    PENALTY_RANGE: sku: %s", owner->sku ? sku_get_product_id(owner->sku) : "");
        xpslog("    PENALTY_RANGE: delivery: %d", owner->delivery ? owner->delivery->id : -1);
    }
    xpslog("    PENALTY_RANGE: from_qty: %.3f", pr->from_qty);
    xpslog("    PENALTY_RANGE: to_qty: %.3f", pr->to_qty);
    xpslog("    PENALTY_RANGE: cost: %.3f", pr->cost);
    xpslog("    PENALTY_RANGE: type: %d", pr->type);
}

/* Both lists order their pieces by where they start. A start that is not a
 * number compares as greater, so it is never smaller than another and does
 * not keep its place at either end of the list. */
static int compare_qty(const void *a, const void *b)
{
    double x = *static_cast<const double *>(a);
    double y = *static_cast<const double *>(b);
    if (x < y) return -1;
    if (x == y) return 0;
    return 1;
}

const void *open_key_fn(const void *element) { return &static_cast<const penalty_range *>(element)->from_qty; }
int open_sort_key_fn(const void *a, const void *b) { return compare_qty(a, b); }
int open_sort_elem_fn(const void *a, const void *b) { return open_sort_key_fn(open_key_fn(a), open_key_fn(b)); }

const void *upen_key_fn(const void *element) { return &static_cast<const penalty_range *>(element)->from_qty; }
int upen_sort_key_fn(const void *a, const void *b) { return compare_qty(a, b); }
int upen_sort_elem_fn(const void *a, const void *b) { return upen_sort_key_fn(upen_key_fn(a), upen_key_fn(b)); }
