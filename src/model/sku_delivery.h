/*
 * What is decided for one SKU in one delivery: its order limits over all
 * stores, and those limits as carried over between deliveries.
 */
#ifndef ZDL_SKU_DELIVERY_H
#define ZDL_SKU_DELIVERY_H

#include <cstdint>

struct request;
struct sku;
struct delivery;

struct sku_delivery {
    struct sku *sku;
    struct delivery *delivery;
    int32_t order_min;              /* units over all stores; -1 or 0 none */
    int32_t order_max;              /* -1 none */
    int32_t order_min_adj_mismatch;
    int32_t order_max_adj_mismatch;
};

/* Made through sku_add_delivery. */
sku_delivery *sku_delivery_new(struct request *r, struct sku *k, struct delivery *d);
void sku_delivery_set_order_min(sku_delivery *kd, int v);
int sku_delivery_get_order_min(const sku_delivery *kd);
void sku_delivery_set_order_max(sku_delivery *kd, int v);
int sku_delivery_get_order_max(const sku_delivery *kd);
void sku_delivery_set_order_min_adj_mismatch(sku_delivery *kd, int v);
void sku_delivery_set_order_max_adj_mismatch(sku_delivery *kd, int v);
int sku_delivery_violates_order_min(const sku_delivery *kd, int qty);
int sku_delivery_violates_order_max(const sku_delivery *kd, int qty);
void sku_delivery_dump(sku_delivery *kd);

#endif
