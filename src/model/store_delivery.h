/*
 * One store in one delivery: everything a solve needs about the store (its
 * DC, pack-type limits, store-SKU and store-style deliveries, the packs it
 * may receive with their handling costs, its orders out and its running
 * cost), and the what-if operations that price a planned change before the
 * heuristics make it.
 */
#ifndef ZDL_STORE_DELIVERY_H
#define ZDL_STORE_DELIVERY_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"
#include "record_index.h"

struct store;
struct delivery;
struct dc;
struct dc_delivery;
struct pack;
struct sku;
struct style;
struct pack_type_constraint;
struct store_sku_delivery;
struct store_style_delivery;
struct store_pack_delivery;
struct store_order_out;
struct optimization_unit;

struct store_delivery {
    uint32_t serial;                             /* the record's serial in the run (request_next_serial) */
    struct store *store;
    struct delivery *delivery;
    struct dc *dc;                               /* the DC that serves the store here */
    struct dc_delivery *dc_delivery;             /* that DC's record of the delivery */
    double current_cost;                         /* mismatch plus handling of the orders out */
    double current_mismatch_cost;                /* the mismatch part of current_cost */
    ARRAY_LIST_FIELDS(pack_type_constraints);    /* pack_type_constraint */
    ARRAY_LIST_FIELDS(store_sku_delivs);         /* every store-SKU delivery of the store here */
    ARRAY_LIST_FIELDS(actual_store_sku_delivs);  /* of non-virtual SKUs, each once */
    ARRAY_LIST_FIELDS(virtual_store_sku_delivs); /* of virtual SKUs, each once */
    HASH_MAP_FIELDS(store_sku_delivs_by_sku);    /* sku -> store_sku_delivery */
    ARRAY_LIST_FIELDS(store_style_delivs);       /* each once */
    HASH_MAP_FIELDS(store_style_delivs_by_style);/* style -> store_style_delivery */
    RECORD_INDEX_FIELDS(store_pack_deliveries);  /* store_pack_delivery by pack; nothing walks it */
    ARRAY_LIST_FIELDS(store_orders_out);         /* store_order_out */
    HASH_MAP_FIELDS(store_orders_out_by_pack);   /* pack -> store_order_out */
    ARRAY_LIST_FIELDS(relevant_sskuds);          /* scratch: the SKUs a solve step works on */
    ARRAY_LIST_FIELDS(relevant_ssds);            /* scratch: the styles, each once */
    ARRAY_LIST_FIELDS(relevant_orders_out);      /* orders made since the last clear */
    HASH_MAP_FIELDS(sskuds_by_attr_value);       /* text -> array_list of store_sku_delivery; run_rec only */
    int32_t foreign_sskuds;                      /* listed store-SKU deliveries of another store or delivery */
};

/* Only store_add_delivery calls it. */
store_delivery *store_delivery_new(struct store *s, struct delivery *d);

pack_type_constraint *store_deliv_add_pack_type_constr(store_delivery *sd, int type, int min, int max);
pack_type_constraint *store_deliv_get_pack_type_constr(store_delivery *sd, int type);
int store_deliv_has_pack_type_constr(store_delivery *sd, int type);

void store_deliv_add_sku(store_delivery *sd, struct store_sku_delivery *sskud);
struct store_sku_delivery *store_deliv_get_sku(store_delivery *sd, struct sku *s);
void store_deliv_add_style(store_delivery *sd, struct store_style_delivery *ssd);
struct store_style_delivery *store_deliv_get_style(store_delivery *sd, struct style *st);

struct store_pack_delivery *store_deliv_add_pack_delivery(store_delivery *sd, struct pack *p, struct delivery *d);
struct store_pack_delivery *store_deliv_get_pack_delivery(store_delivery *sd, struct pack *p, struct delivery *d);
/* Room for `count` pack records in a store delivery that has none yet,
 * made once rather than by growing as they come. */
void store_deliv_reserve_pack_deliveries(store_delivery *sd, int32_t count);
void store_deliv_remove_pack_delivery(store_delivery *sd, struct store_pack_delivery *spd);
/* Takes every reference to the pack out of the store delivery (pack
 * delivery, orders out, which are emptied first so the store's cost stays
 * right); used when a pack leaves the model. Nothing is freed. */
void store_deliv_unlink_pack(store_delivery *sd, struct pack *p);

void store_deliv_set_dc(store_delivery *sd, struct dc *d);
struct dc *store_deliv_get_dc(const store_delivery *sd);
void store_deliv_set_dc_delivery(store_delivery *sd, struct dc_delivery *dcd);
struct dc_delivery *store_deliv_get_dc_delivery(const store_delivery *sd);

struct store_order_out *store_deliv_get_store_order_out(store_delivery *sd, struct pack *p);
int store_deliv_is_pack_ordered(store_delivery *sd, struct pack *p);

void store_deliv_clear_relevant_arrays(store_delivery *sd);
void store_deliv_add_relevant_sskud(store_delivery *sd, struct store_sku_delivery *sskud);
void store_deliv_add_relevant_ssd(store_delivery *sd, struct store_style_delivery *ssd);

/* Orders out; `unit` is the optimization unit whose cost follows the
 * change, or null. */
struct store_order_out *store_deliv_add_store_order_out(store_delivery *sd, struct pack *p, int outers, int inners,
                                                        struct optimization_unit *unit);
struct store_order_out *store_deliv_set_pack_qty(store_delivery *sd, struct pack *p, int outers, int inners,
                                                 struct optimization_unit *unit);
/* The order when one existed; null when one was made or nothing changed. */
struct store_order_out *store_deliv_add_pack_qty(store_delivery *sd, struct pack *p, int outers, int inners,
                                                 struct optimization_unit *unit);
double store_deliv_calc_pack_handling_cost(store_delivery *sd, struct store_order_out **orders, int count);

int store_deliv_get_style_order_qty(store_delivery *sd, struct style *st);
int store_deliv_get_sku_order_qty(store_delivery *sd, struct sku *s);
/* The ordered units of each SKU of store_sku_delivs, into qtys[k] for its k-th
 * entry (qtys holds store_sku_delivs_size ints). */
void store_deliv_get_sku_order_qtys(store_delivery *sd, int *qtys);
int store_deliv_get_pack_type_order_qty(store_delivery *sd, int type);

int store_deliv_violates_sku_min(store_delivery *sd);
int store_deliv_violates_specific_pack_type_min(store_delivery *sd, int type);
int store_deliv_violates_specific_pack_type_max(store_delivery *sd, int type);
int store_deliv_violates_store_order_min(store_delivery *sd);
int store_deliv_violates_store_order_max(store_delivery *sd);
int store_deliv_violates_store_order_min_max(store_delivery *sd);
int store_deliv_pack_will_violate_sku_min(store_delivery *sd, struct pack *p, int delta);
/* 1 when adding (delta > 0) or removing inners of the pack would send the
 * store a style of the unit it did not ask for, or take one of its style
 * totals across its store order minimum or maximum. */
int store_deliv_pack_will_violate_order_min_max(store_delivery *sd, struct pack *p, struct optimization_unit *unit,
                                                int delta);
/* 1 = eligible. */
int store_deliv_check_pre_pack_eligibility(store_delivery *sd, struct pack *p);

/* What-if costs. */
int store_deliv_calc_num_inners_to_meet_need(store_delivery *sd, struct pack *p, double *cost_out,
                                             struct store_sku_delivery **sskuds, int count);
double store_deliv_calc_pack_cost(store_delivery *sd, struct pack *p, int inners, struct store_sku_delivery **sskuds,
                                  int count);
double store_deliv_whatif_cost_add(store_delivery *sd, struct pack *p, int delta, struct store_sku_delivery **sskuds,
                                   int sskud_count, struct store_style_delivery **ssds, int ssd_count,
                                   struct store_order_out **orders, int order_count, int *style_created,
                                   int *pack_type_created, int *style_corrected, int *pack_type_corrected,
                                   int compute_violations, int *exceeds_need, int *sku_min_created,
                                   int *sku_min_corrected, int *adds_unrequested);
double store_deliv_whatif_cost_add2(store_delivery *sd, struct pack *pack_from, int delta_from, struct pack *pack_to,
                                    int delta_to, struct store_sku_delivery **sskuds, int sskud_count,
                                    struct store_style_delivery **ssds, int ssd_count,
                                    struct store_order_out **orders, int order_count, int *style_created,
                                    int *pack_type_created, int *style_corrected, int *pack_type_corrected,
                                    int compute_violations, int *sku_min_created, int *sku_min_corrected,
                                    int *adds_unrequested);

/* Writes whenever called; its callers test `dump`. */
void store_deliv_dump(store_delivery *sd);

/* Hash of a map key that is a store delivery: its serial, never its address. */
uint32_t store_deliv_hash(uintptr_t key);

#endif
