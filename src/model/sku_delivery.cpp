/*
 * Creates and tests the order limits of one SKU in one delivery. All four limits start at -1. The
 * two violation tests read that sentinel differently: a minimum counts only above 0, and a maximum
 * counts from 0 up.
 */
#include "sku_delivery.h"

#include "base.h"
#include "delivery.h"
#include "host/host.h"
#include "request.h"
#include "sku.h"

sku_delivery *sku_delivery_new(request *r, sku *k, delivery *d)
{
    sku_delivery *kd = BASE_NEW(r->pool, sku_delivery);
    kd->sku = k;
    kd->delivery = d;
    kd->order_min = -1;
    kd->order_max = -1;
    kd->order_min_adj_mismatch = -1;
    kd->order_max_adj_mismatch = -1;
    return kd;
}

void sku_delivery_set_order_min(sku_delivery *kd, int v) { kd->order_min = v; }
int sku_delivery_get_order_min(const sku_delivery *kd) { return kd->order_min; }
void sku_delivery_set_order_max(sku_delivery *kd, int v) { kd->order_max = v; }
int sku_delivery_get_order_max(const sku_delivery *kd) { return kd->order_max; }
void sku_delivery_set_order_min_adj_mismatch(sku_delivery *kd, int v) { kd->order_min_adj_mismatch = v; }
void sku_delivery_set_order_max_adj_mismatch(sku_delivery *kd, int v) { kd->order_max_adj_mismatch = v; }

/* A minimum of 0 asks for nothing, while a maximum of 0 forbids any order. */
int sku_delivery_violates_order_min(const sku_delivery *kd, int qty)
{
    // For example, a minimum of 5 with qty 3 gives 1, and a minimum of 0 or -1 never gives 1,
    // whatever the qty.
    return kd->order_min > 0 && qty < kd->order_min ? 1 : 0;
}

int sku_delivery_violates_order_max(const sku_delivery *kd, int qty)
{
    // For example, a maximum of 0 with qty 1 gives 1, and a maximum of -1 never gives 1.
    return kd->order_max >= 0 && qty > kd->order_max ? 1 : 0;
}

void sku_delivery_dump(sku_delivery *kd)
{
    // Writes nothing unless the global dump switch is on.
    if (!dump) return;
    xpslog("SKU_DELIVERY: ");
    xpslog("    SKU_DELIVERY: sku: %s", kd->sku ? sku_get_product_id(kd->sku) : "(none)");
    xpslog("    SKU_DELIVERY: delivery: %d", kd->delivery ? kd->delivery->id : -1);
    xpslog("    SKU_DELIVERY: order_min: %d", kd->order_min);
    xpslog("    SKU_DELIVERY: order_max: %d", kd->order_max);
    xpslog("    SKU_DELIVERY: order_min_adj_mismatch: %d", kd->order_min_adj_mismatch);
    xpslog("    SKU_DELIVERY: order_max_adj_mismatch: %d", kd->order_max_adj_mismatch);
}
