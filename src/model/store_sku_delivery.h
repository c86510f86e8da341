/*
 * One SKU at one store in one delivery: the need, the stock, the order
 * minimum, what the solve gives, and the cost model that prices any
 * quantity against the need. Every solver prices a store's SKU quantity
 * through store_sku_deliv_calc_cost.
 */
#ifndef ZDL_STORE_SKU_DELIVERY_H
#define ZDL_STORE_SKU_DELIVERY_H

#include <cstdint>

#include "array_list.h"

struct store;
struct sku;
struct style;
struct delivery;
struct store_sku;
struct store_style_delivery;
struct store_delivery;
struct cost_setting;
struct penalty_range;

struct store_sku_delivery {
    struct store *store;
    struct sku *sku;
    struct delivery *delivery;
    struct store_style_delivery *store_style_delivery; /* the SKU's style at this store and delivery */
    double need;                  /* net need; may be negative */
    double gross_need;            /* before on-hand and on-order stock */
    int32_t on_order_amt;         /* the setter adds */
    int32_t on_hand_amt;          /* the setter adds */
    double optimal_qty;           /* what the solve gives */
    double mismatch;              /* carried in from the previous delivery */
    double current_mismatch_cost; /* cost of optimal_qty */
    double max_over_penalty;      /* per unit over at the full rate; -1.0 not given */
    double max_under_penalty;     /* per unit short at the full rate; -1.0 not given */
    int32_t requested;            /* 0 for a SKU the input did not ask for here */
    int32_t breakpoints_are_set;  /* 1 once the last cost setting was read */
    /* The cost model's three lists hold their entries in place and keep the
     * order and growth of every ordered list (among equal keys the newest
     * first). A record that never prices anything has none: each is made on
     * first use, from the pool of the record's request. Cost settings with a
     * capacity of 0 are the request's default breakpoints, shared read-only
     * (cost_settings_size of them); adding a setting copies them first. */
    struct cost_setting *cost_settings;   /* ascending from_mismatch_pct */
    int32_t cost_settings_size;
    int32_t cost_settings_capacity;
    struct penalty_range *over_penalties; /* ascending from_qty */
    int32_t over_penalties_size;
    int32_t over_penalties_capacity;
    struct penalty_range *under_penalties; /* ascending from_qty */
    int32_t under_penalties_size;
    int32_t under_penalties_capacity;
    int32_t order_min;            /* units; -1 none */
    int32_t order_min_prod_lvl;   /* product level of the row that gave order_min */
    int32_t order_min_geo_lvl;    /* geography level of that row */
    int32_t in_store_deliv;       /* 1 once listed by its own store delivery (store_deliv_add_sku) */
};

/* Only store_sku_add_delivery makes these. */
store_sku_delivery *store_sku_delivery_new(struct store_sku *ss, struct delivery *d);

void store_sku_deliv_add_cost_setting(store_sku_delivery *sskud, double from_mismatch_pct, double apply_rate);
/* Copy the piece into its list, in key order. */
void store_sku_deliv_add_over_penalty_range(store_sku_delivery *sskud, const struct penalty_range *pr);
void store_sku_deliv_add_under_penalty_range(store_sku_delivery *sskud, const struct penalty_range *pr);
/* Rebuilds both range lists from the cost settings (or the default rate
 * mode); the scales matter only for the default settings. */
void store_sku_deliv_calc_penalty_ranges(store_sku_delivery *sskud, double under_scale, double over_scale);
/* Mismatch cost of qty units against need. */
double store_sku_deliv_calc_cost(const store_sku_delivery *sskud, int qty, double need, double mismatch_factor,
                                 double over_factor, double under_factor);
/* optimal_qty = qty, priced with the run's factors. */
void store_sku_deliv_update_current_mismatch(store_sku_delivery *sskud, int qty);
/* Units of this SKU in the store delivery's orders out. */
int store_sku_deliv_get_order_qty(const store_sku_delivery *sskud, struct store_delivery *sd);

void store_sku_deliv_set_need(store_sku_delivery *sskud, double need);
double store_sku_deliv_get_need(const store_sku_delivery *sskud);
void store_sku_deliv_set_gross_need(store_sku_delivery *sskud, double gross_need);
double store_sku_deliv_get_gross_need(const store_sku_delivery *sskud);
/* Both add to what is there: one call per inventory row. */
void store_sku_deliv_set_on_hand_amt(store_sku_delivery *sskud, int n);
void store_sku_deliv_set_on_order_amt(store_sku_delivery *sskud, int n);
void store_sku_deliv_set_penalty(store_sku_delivery *sskud, double over, double under);
void store_sku_deliv_set_max_over_penalty(store_sku_delivery *sskud, double v);
void store_sku_deliv_set_max_under_penalty(store_sku_delivery *sskud, double v);
double store_sku_deliv_get_max_over_penalty(const store_sku_delivery *sskud);
double store_sku_deliv_get_max_under_penalty(const store_sku_delivery *sskud);
void store_sku_deliv_set_mismatch(store_sku_delivery *sskud, double mismatch);
/* This delivery's own mismatch, optimal_qty - need (not the carried one). */
double store_sku_deliv_get_mismatch(const store_sku_delivery *sskud);
void store_sku_deliv_set_optimal_qty(store_sku_delivery *sskud, double qty);
double store_sku_deliv_get_optimal_qty(const store_sku_delivery *sskud);
struct sku *store_sku_deliv_get_sku(const store_sku_delivery *sskud);
struct style *store_sku_deliv_get_style(const store_sku_delivery *sskud);
int64_t store_sku_deliv_get_std_size(const store_sku_delivery *sskud);
void store_sku_deliv_set_requested(store_sku_delivery *sskud, int requested);
int store_sku_deliv_get_requested(const store_sku_delivery *sskud);
void store_sku_deliv_set_order_min(store_sku_delivery *sskud, int order_min);
int store_sku_deliv_get_order_min(const store_sku_delivery *sskud);

/* Writes whenever called; the store and DC delivery dumps reach it only
 * when dumping is on. */
void store_sku_deliv_dump(store_sku_delivery *sskud);

#endif
