/*
 * What is decided for a style as a whole in one delivery: the order limits
 * over all stores, those limits as carried over between deliveries, the
 * size profiles the size-set lookup found per store category, and whether
 * recommended packs can serve the style.
 */
#ifndef ZDL_STYLE_DELIVERY_H
#define ZDL_STYLE_DELIVERY_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct style;
struct delivery;
struct profile_plan;

struct style_delivery {
    struct style *style;
    struct delivery *delivery;
    int32_t order_min;              /* units over all stores; -1 or 0 none */
    int32_t order_max;              /* -1 none */
    int32_t order_min_adj_mismatch; /* order_min as carried over between deliveries */
    int32_t order_max_adj_mismatch;
    int32_t covered_by_pack_rec;    /* -1 not yet asked, else the cached answer */
    HASH_MAP_FIELDS(profile_plans_by_store_cat); /* store category id -> array_list of profile_plan */
};

/* Made through style_add_delivery. */
style_delivery *style_delivery_new(struct request *r, struct style *s, struct delivery *d);
void style_delivery_set_order_min(style_delivery *sd, int v);
int style_delivery_get_order_min(const style_delivery *sd);
void style_delivery_set_order_max(style_delivery *sd, int v);
int style_delivery_get_order_max(const style_delivery *sd);
void style_delivery_set_order_min_adj_mismatch(style_delivery *sd, int v);
void style_delivery_set_order_max_adj_mismatch(style_delivery *sd, int v);
/* 1 when a minimum above 0 is set and qty is below it. */
int style_delivery_violates_order_min(const style_delivery *sd, int qty);
/* 1 when a maximum of 0 or more is set and qty is above it. */
int style_delivery_violates_order_max(const style_delivery *sd, int qty);
/* 1 when recommended packs can serve the style in this delivery, from its
 * own settings or, when they allow it, from an earlier delivery's; asked
 * once, then cached. */
int style_delivery_is_covered_by_pack_rec(style_delivery *sd);
/* Appends the plan to the store category's list, made on first use. */
void style_delivery_add_profile_plan(style_delivery *sd, int store_cat_id, struct profile_plan *plan);
void style_delivery_dump(style_delivery *sd);

#endif
