/*
 * One style at one store in one delivery: the style-level need and limits
 * of the store, the quantity ordered so far in a solve, the chosen profile
 * plans and requested sizes, and the store SKU deliveries of the style.
 */
#ifndef ZDL_STORE_STYLE_DELIVERY_H
#define ZDL_STORE_STYLE_DELIVERY_H

#include <cstdint>

#include "array_list.h"

struct store;
struct style;
struct delivery;
struct store_style;
struct store_delivery;
struct store_sku_delivery;
struct profile_plan;

struct store_style_delivery {
    struct store_style *store_style; /* the owner */
    struct store *store;
    struct style *style;
    struct delivery *delivery;
    double need;                     /* summary need read from the input */
    double net_need;                 /* after stock, from profile apply; -1.0 unset */
    double gross_need;               /* before stock; -1.0 unset */
    int32_t order_min;               /* units; -1 or 0 none */
    int32_t order_max;               /* units; -1 none */
    int32_t order_min_adj_mismatch;  /* the minimum as read, for the carry-over */
    int32_t order_max_adj_mismatch;
    double markdown_cost;            /* a unit too many */
    double lost_sale_cost;           /* a unit too few */
    int32_t requested;               /* 0 for a style the input did not ask for here */
    int32_t num_requested_sizes;     /* counted once; -1 not yet */
    int32_t ordered_qty;             /* units ordered in the current solve */
    /* Compact lists (one record per store, style and delivery): their
     * pool is the request's. */
    COMPACT_LIST_FIELDS(profile_plans, struct profile_plan *, 0);
    COMPACT_LIST_FIELDS(store_sku_delivs, struct store_sku_delivery *, 0);         /* every store SKU delivery of the style here */
    COMPACT_LIST_FIELDS(actual_store_sku_delivs, struct store_sku_delivery *, 0);  /* those of non-virtual SKUs, each once */
    COMPACT_LIST_FIELDS(virtual_store_sku_delivs, struct store_sku_delivery *, 0); /* those of virtual SKUs, each once */
    COMPACT_LIST_FIELDS(requested_sizes, int64_t, 1);                             /* source size codes, by value */
    int32_t requested_size_prod_lvl;
    int32_t requested_size_geo_lvl;
};

/* Only store_style_add_delivery makes these. */
store_style_delivery *store_style_delivery_new(struct store_style *ss, struct delivery *d);

void store_style_delivery_set_need(store_style_delivery *ssd, double need);
double store_style_delivery_get_need(const store_style_delivery *ssd);
void store_style_delivery_set_net_need(store_style_delivery *ssd, double net_need);
double store_style_delivery_get_net_need(const store_style_delivery *ssd);
void store_style_delivery_set_gross_need(store_style_delivery *ssd, double gross_need);
double store_style_delivery_get_gross_need(const store_style_delivery *ssd);
void store_style_delivery_set_minmax(store_style_delivery *ssd, int min, int max);
void store_style_delivery_set_minmax_adj_mismatch(store_style_delivery *ssd, int min, int max);
int store_style_delivery_get_order_min(const store_style_delivery *ssd);
int store_style_delivery_get_order_max(const store_style_delivery *ssd);
void store_style_delivery_set_costs(store_style_delivery *ssd, double markdown, double lost_sale);
void store_style_delivery_set_requested(store_style_delivery *ssd, int requested);
int store_style_delivery_get_requested(const store_style_delivery *ssd);
struct store *store_style_delivery_get_store(const store_style_delivery *ssd);
struct delivery *store_style_delivery_get_delivery(const store_style_delivery *ssd);
struct store_style *store_style_delivery_get_store_style(const store_style_delivery *ssd);
struct style *store_style_delivery_get_style(const store_style_delivery *ssd);
int store_style_delivery_get_num_sizes(const store_style_delivery *ssd);

/* The pool of the record's lists. */
pool_handle store_style_delivery_pool(const store_style_delivery *ssd);
/* Appends to store_sku_delivs (no check for one listed already). */
void store_style_delivery_list_sku(store_style_delivery *ssd, struct store_sku_delivery *sskud);
/* Appends a requested source size code. */
void store_style_delivery_add_requested_size(store_style_delivery *ssd, int64_t size_cd);

void store_style_delivery_add_profile(store_style_delivery *ssd, struct profile_plan *plan);
/* The i-th plan, or null when there are fewer. */
struct profile_plan *store_style_delivery_get_profile_plan(const store_style_delivery *ssd, int i);
/* Empties the list; the plans stay where they are. */
void store_style_delivery_remove_profile_plans(store_style_delivery *ssd);
/* Into the actual or the virtual list by the SKU's kind, each once. */
void store_style_delivery_add_sku(store_style_delivery *ssd, struct store_sku_delivery *sskud);

/* Sums over store_sku_delivs. */
double store_style_delivery_get_total_on_hand(const store_style_delivery *ssd);
double store_style_delivery_get_total_on_order(const store_style_delivery *ssd);
double store_style_delivery_get_total_mismatch(const store_style_delivery *ssd);
double store_style_delivery_get_sum_gross_sku_needs(const store_style_delivery *ssd);
double store_style_delivery_get_sum_pos_sku_needs(const store_style_delivery *ssd);

/* Counted at the first call and kept, also when the lists change later. */
int store_style_delivery_get_num_requested_sizes(store_style_delivery *ssd);
/* The requested source size of the first requested SKU; -1 when none. */
int64_t store_style_delivery_get_single_requested_size(const store_style_delivery *ssd);
/* Units of this style in the store delivery's orders out. */
int store_style_deliv_get_order_qty(const store_style_delivery *ssd, struct store_delivery *sd);

/* Scales the positive SKU needs so that they sum to net_need. */
void store_style_delivery_rebalance_size_needs(store_style_delivery *ssd);
/* Multiplies every positive SKU need by factor. */
void store_style_delivery_adjust_size_needs(store_style_delivery *ssd, double factor);

void store_style_delivery_dump(store_style_delivery *ssd);

#endif
