/*
 * The settings under which packs are recommended for a group of styles in
 * one delivery: configuration limits, allowed inner sizes, the largest
 * outer, opening and handling costs of recommended packs, and the flags for
 * multi-style packs, packs of earlier deliveries and shared configurations.
 */
#ifndef ZDL_PACK_REC_DELIVERY_H
#define ZDL_PACK_REC_DELIVERY_H

#include <cstdint>

#include "array_list.h"
#include "attr_ref.h"
#include "hash_map.h"

struct pack_rec;
struct delivery;
struct delivery_type;
struct product;
struct style;
struct store;
struct pack_rec_store_cost;
struct pack;

struct pack_rec_delivery {
    ARRAY_LIST_FIELDS(styles);                /* the styles these settings govern */
    struct pack_rec *pack_rec;
    struct delivery *delivery;
    struct product *product;                  /* the node of the settings row */
    int32_t num_pack_rec_max;
    int32_t num_vendor_pack_max;
    int32_t num_total_pack_max;               /* 0 or more replaces the two above */
    int32_t units_per_outer_max;
    double open_cost_per_inner;
    double outer_handle_dsct_rate;
    int32_t break_packs;
    double include_sku_threshold;
    int32_t allow_multi_style_pack_rec;
    int32_t allow_prior_delivery_packs;
    int32_t use_shared_pack_configs;
    /* The attribute that splits the SKUs into groups: none when the
     * setting asks for none or names one ATTRIBUTE_KEYS lacks. */
    attr_ref subsetting_attr;
    int32_t rec_pack_order_min;               /* outers */
    int32_t allow_additional_configs;
    int32_t packrec_setting_level;
    int32_t units_per_inner_level;
    ARRAY_LIST_FIELDS(units_per_inner);       /* int32 by value, each once */
    HASH_MAP_FIELDS(pack_rec_store_costs);    /* store -> array_list of pack_rec_store_cost */
    ARRAY_LIST_FIELDS(common_sizes);          /* int64 size codes by value, each once */
    HASH_MAP_FIELDS(pack_qty_by_pack);        /* pack -> boxed int, kept by the pack recommendation */
    HASH_MAP_FIELDS(order_min_by_product);    /* product -> size_object holding the order minimum */
    ARRAY_LIST_FIELDS(valid_styles);
    struct delivery_type *delivery_type;
    double cluster_merge_tolerance;
    int32_t cluster_merge_mode;
};

pack_rec_delivery *pack_rec_delivery_new(struct pack_rec *root, struct delivery *d);
void pack_rec_delivery_set_options(pack_rec_delivery *prd, int num_pack_rec_max, int num_vendor_pack_max,
                                   int num_total_pack_max, int units_per_outer_max, int break_packs,
                                   double open_cost_per_inner, double outer_handle_dsct_rate,
                                   double include_sku_threshold, int allow_multi_style_pack_rec,
                                   int allow_prior_delivery_packs, int use_shared_pack_configs,
                                   int allow_additional_configs);
/* The discount on handling a whole outer, as the store costs use it: a
 * rate that was not given (-1.0) discounts nothing; it never raises the
 * outer's cost above its inners handled one by one. */
double pack_rec_delivery_get_outer_discount(const pack_rec_delivery *prd);
void pack_rec_delivery_add_style(pack_rec_delivery *prd, struct style *st);
/* Deletes the record when its last style goes. */
void pack_rec_delivery_remove_style(pack_rec_delivery *prd, struct style *st);
void pack_rec_delivery_delete(pack_rec_delivery *prd);

/* ---- publishing recommended packs ---- */
struct pack;
/* Makes a recommended pack part of the model in the setting's delivery
 * (is_new 1: unless an existing pack makes it superfluous); returns the pack
 * that now stands for it, the given one or the existing duplicate. */
struct pack *pack_rec_delivery_publish(pack_rec_delivery *prd, struct pack *p, int mode, struct style *st,
                                       int is_new);
/* Inners per outer of a recommended pack of `units` units per inner: whole
 * inners within the largest outer when packs may be broken, at least 1;
 * else 1. prd may be null. */
int pack_rec_delivery_get_inners_per_outer(const pack_rec_delivery *prd, int units);
/* Inners per outer (pack_rec_delivery_get_inners_per_outer of the pack's
 * units) and pack type 0; prd may be null. */
void pack_rec_delivery_determine_pack_multiples(pack_rec_delivery *prd, struct pack *p);
/* Offers the pack in the setting's delivery at every DC and store with
 * opening and handling costs; carry is 1 for a pack recommended earlier. */
void pack_rec_delivery_assign_pack_to_geos(pack_rec_delivery *prd, struct pack *p, int carry);
/* Offers the recommended packs of the setting's styles again when the
 * setting allows packs of earlier deliveries. */
void pack_rec_delivery_carryover_prior_packs(pack_rec_delivery *prd);
/* Withdraws the pack from the setting's delivery (never a vendor bulk pack). */
void pack_rec_delivery_unpublish(pack_rec_delivery *prd, struct pack *p);

void pack_rec_delivery_add_inner(pack_rec_delivery *prd, int units);
void pack_rec_delivery_remove_inner(pack_rec_delivery *prd, int units);
int pack_rec_delivery_is_valid_inner_size(pack_rec_delivery *prd, int units);
void pack_rec_delivery_add_common_size(pack_rec_delivery *prd, int64_t size_cd);
int pack_rec_delivery_has_common_size(pack_rec_delivery *prd, int64_t size_cd);

pack_rec_store_cost *pack_rec_delivery_add_cost(pack_rec_delivery *prd, struct store *s, int units);
pack_rec_store_cost *pack_rec_delivery_get_cost(pack_rec_delivery *prd, int units, struct store *s);
void pack_rec_delivery_remove_store_cost(pack_rec_delivery *prd, pack_rec_store_cost *c);

void pack_rec_delivery_add_product_order_mins(pack_rec_delivery *prd, struct style *st);
/* The order minimum kept for the node, or -1 when there is none. */
int pack_rec_delivery_get_product_order_min(pack_rec_delivery *prd, struct product *p);

int pack_rec_delivery_get_num_pack_rec_max(const pack_rec_delivery *prd);
int pack_rec_delivery_get_num_vendor_pack_max(const pack_rec_delivery *prd);
int pack_rec_delivery_get_num_total_pack_max(const pack_rec_delivery *prd);
double pack_rec_delivery_get_include_sku_threshold(const pack_rec_delivery *prd);
int pack_rec_delivery_get_allow_multi_style_pack_rec(const pack_rec_delivery *prd);
int pack_rec_delivery_get_allow_breaks(const pack_rec_delivery *prd);
int pack_rec_delivery_get_max_units(const pack_rec_delivery *prd);
void pack_rec_delivery_set_subsetting_attr(pack_rec_delivery *prd, attr_ref attr);
int pack_rec_delivery_get_rec_pack_order_min(const pack_rec_delivery *prd);
void pack_rec_delivery_set_rec_pack_order_min(pack_rec_delivery *prd, int n);
struct delivery_type *pack_rec_delivery_get_delivery_type(const pack_rec_delivery *prd);
void pack_rec_delivery_set_delivery_type(pack_rec_delivery *prd, struct delivery_type *t);

/* Logs warnings (never stops the run) for the packs of the array that break
 * the settings' limits: inner sizes, outer size, configurations of other
 * styles and the numbers of recommended, vendor and all configurations.
 * rec_limit and total_limit are the caller's own limits. */
void pack_rec_delivery_validate_constraints(pack_rec_delivery *prd, struct pack **packs, int n, int rec_limit,
                                            int total_limit);
void pack_rec_delivery_dump(pack_rec_delivery *prd);

#endif
