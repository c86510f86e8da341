/*
 * The part of one delivery that one solve works on: the DCs, stores,
 * packs, styles and SKUs that belong together and the delivery-level records
 * that link them. A unit holds references only; every listed object belongs
 * to the request's model and outlives the unit. Besides its lists a unit
 * carries what a solve needs (cost factors, MILP options, switches) and what
 * a solve leaves (feasibility flags, MILP status and gaps, the heuristic's
 * running cost, a violation score per store delivery).
 */
#ifndef ZDL_OPTIMIZATION_UNIT_H
#define ZDL_OPTIMIZATION_UNIT_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct delivery;
struct vendor;
struct dc;
struct store;
struct dc_delivery;
struct store_delivery;
struct pack;
struct pack_delivery;
struct dc_pack_delivery;
struct store_pack_delivery;
struct store_style_delivery;
struct sku;
struct style;
struct store_sku_delivery;
struct style_delivery;
struct sku_delivery;
struct dc_order_in;
struct vendor_order_in;
struct dc_order_out;
struct store_order_out;
struct pack_rec_delivery;
struct zandrel_milp_options;

struct optimization_unit {
    struct request *request;
    struct delivery *delivery;
    struct vendor *vendor;                    /* whose order limits apply */
    ARRAY_LIST_FIELDS(dcs);
    ARRAY_LIST_FIELDS(stores);
    ARRAY_LIST_FIELDS(dc_deliveries);
    ARRAY_LIST_FIELDS(store_deliveries);
    ARRAY_LIST_FIELDS(packs);                 /* the packs the solve may use */
    ARRAY_LIST_FIELDS(pack_deliveries);       /* never filled by the builder; only removal acts on it */
    ARRAY_LIST_FIELDS(dc_pack_deliveries);
    ARRAY_LIST_FIELDS(store_pack_deliveries);
    ARRAY_LIST_FIELDS(store_style_deliveries);
    ARRAY_LIST_FIELDS(skus);
    ARRAY_LIST_FIELDS(styles);
    ARRAY_LIST_FIELDS(store_sku_deliveries);
    ARRAY_LIST_FIELDS(style_deliveries);
    ARRAY_LIST_FIELDS(sku_deliveries);
    ARRAY_LIST_FIELDS(dc_orders_in);
    ARRAY_LIST_FIELDS(vendor_orders_in);
    ARRAY_LIST_FIELDS(dc_orders_out);
    ARRAY_LIST_FIELDS(store_orders_out);
    ARRAY_LIST_FIELDS(pack_rec_deliveries);   /* settings whose limits bind the unit */
    double abs_gap;                           /* MILP results; -1.0 before a solve */
    double obj_value;
    double rel_gap;
    int32_t solution_status;                  /* -1 before a solve */
    double solve_time;
    double handling_factor;                   /* copies of the run's cost factors */
    double mismatch_factor;
    double over_factor;
    double under_factor;
    int32_t separable_by_store;               /* 1 store by store, 0 whole, -1 the MILP decides */
    int32_t solver;
    int32_t pfloglevel;
    int32_t doorderunitcount;
    int32_t dobenchone;
    int32_t dobencheachno;
    int32_t domain;
    int32_t benchmark;
    int32_t heur_feasible_flg;                /* -1 not run, 0 infeasible, 1 feasible */
    int32_t milp_feasible_flg;                /* -1 not run, 0 infeasible, 1 feasible */
    int32_t is_cluster_unit;                  /* 1 for the temporary units of pack recommendation */
    void *saved_inbound_limits;               /* a cluster unit's inbound limits as they were before it was built */
    int32_t has_pack_constraints;             /* 1 once an order-in with a limit was attached */
    int32_t is_separable_by_dc;
    int32_t num_bulk_packs;
    struct zandrel_milp_options *milp_options;
    double current_cost;                      /* running cost of the heuristic's solution */
    HASH_MAP_FIELDS(violations);              /* store_delivery -> violation score (the int in the value) */
};

/* Construction and release. The unit gets no MILP options record here. */
optimization_unit *optimization_unit_new(struct request *r, struct delivery *d);
/* Deletes the lists and the violations map and frees the unit; the listed
 * objects and the MILP options record stay. */
void optimization_unit_delete(optimization_unit *u);

/* Lists. Appending never checks for duplicates. */
void opt_unit_add_dc(optimization_unit *u, struct dc *d);
void opt_unit_add_store(optimization_unit *u, struct store *s);
void opt_unit_add_dc_delivery(optimization_unit *u, struct dc_delivery *dcd);
void opt_unit_add_store_delivery(optimization_unit *u, struct store_delivery *sd);
void opt_unit_add_pack(optimization_unit *u, struct pack *p);
void opt_unit_remove_pack(optimization_unit *u, struct pack *p);
int opt_unit_has_pack(optimization_unit *u, struct pack *p);
void opt_unit_remove_pack_delivery(optimization_unit *u, struct pack_delivery *pd);
void opt_unit_add_dc_pack_delivery(optimization_unit *u, struct dc_pack_delivery *dpd);
void opt_unit_remove_dc_pack_delivery(optimization_unit *u, struct dc_pack_delivery *dpd);
void opt_unit_add_store_pack_delivery(optimization_unit *u, struct store_pack_delivery *spd);
void opt_unit_remove_store_pack_delivery(optimization_unit *u, struct store_pack_delivery *spd);
void opt_unit_add_store_style_delivery(optimization_unit *u, struct store_style_delivery *ssd);
int opt_unit_has_store_style_delivery(optimization_unit *u, struct store_style_delivery *ssd);
void opt_unit_add_sku(optimization_unit *u, struct sku *k);
int opt_unit_has_sku(optimization_unit *u, struct sku *k);
void opt_unit_add_style(optimization_unit *u, struct style *st);
int opt_unit_has_style(optimization_unit *u, struct style *st);
void opt_unit_add_store_sku_delivery(optimization_unit *u, struct store_sku_delivery *sskud);
void opt_unit_add_style_delivery(optimization_unit *u, struct style_delivery *sd);
void opt_unit_add_sku_delivery(optimization_unit *u, struct sku_delivery *kd);
void opt_unit_add_dc_order_in(optimization_unit *u, struct dc_order_in *oi);
void opt_unit_add_vendor_order_in(optimization_unit *u, struct vendor_order_in *oi);
void opt_unit_add_dc_order_out(optimization_unit *u, struct dc_order_out *oo);
void opt_unit_add_store_order_out(optimization_unit *u, struct store_order_out *oo);
void opt_unit_add_pack_rec_delivery(optimization_unit *u, struct pack_rec_delivery *prd);

/* Fields. */
void opt_unit_set_abs_gap(optimization_unit *u, double v);
double opt_unit_get_abs_gap(const optimization_unit *u);
void opt_unit_set_obj_value(optimization_unit *u, double v);
double opt_unit_get_obj_value(const optimization_unit *u);
void opt_unit_set_rel_gap(optimization_unit *u, double v);
double opt_unit_get_rel_gap(const optimization_unit *u);
void opt_unit_set_benchmark(optimization_unit *u, int v);
int opt_unit_get_benchmark(const optimization_unit *u);
void opt_unit_set_milp_options(optimization_unit *u, struct zandrel_milp_options *o);
struct zandrel_milp_options *opt_unit_get_milp_options(const optimization_unit *u);
void opt_unit_set_separable_by_store(optimization_unit *u, int v);
void opt_unit_set_solver(optimization_unit *u, int v);
void opt_unit_set_pfloglevel(optimization_unit *u, int v);
void opt_unit_set_doorderunitcount(optimization_unit *u, int v);
void opt_unit_set_dobenchone(optimization_unit *u, int v);
void opt_unit_set_dobencheachno(optimization_unit *u, int v);
void opt_unit_set_domain(optimization_unit *u, int v);
void opt_unit_set_has_pack_constraints(optimization_unit *u, int v);
int opt_unit_get_has_pack_constraints(const optimization_unit *u);
void opt_unit_set_heur_feasible_flg(optimization_unit *u, int v);
int opt_unit_get_heur_feasible_flg(const optimization_unit *u);
void opt_unit_set_milp_feasible_flg(optimization_unit *u, int v);
int opt_unit_get_milp_feasible_flg(const optimization_unit *u);
void opt_unit_set_is_separable_by_dc(optimization_unit *u, int v);
int opt_unit_get_is_separable_by_dc(const optimization_unit *u);

/* current_cost = current_cost - old_cost + new_cost. */
void opt_unit_update_current_cost(optimization_unit *u, double old_cost, double new_cost);
int opt_unit_has_packs_of_type(optimization_unit *u, int type);
/* Units ordered over the unit's store deliveries. */
int opt_unit_get_style_order_qty(optimization_unit *u, struct style *st);
int opt_unit_get_sku_order_qty(optimization_unit *u, struct sku *k);

/* Orders out written back by a solver: nothing when the store (DC) has no
 * record of the unit's delivery. */
void opt_unit_create_store_order_out(optimization_unit *u, struct store *s, struct pack *p, int outers, int inners);
void opt_unit_create_dc_order_out(optimization_unit *u, struct dc *d, struct pack *p, int a, int b);
/* Take the orders of the unit's packs out of the DC (store) records and
 * empty the unit's list; nothing is freed. */
void opt_unit_clear_dc_orders_out(optimization_unit *u);
void opt_unit_clear_store_orders_out(optimization_unit *u);

/* Order-limit tests: 1 when the change of n (outers; inners for the pack
 * type test) breaks a limit, else 0. n > 0 adds, n < 0 removes. */
int ou_will_violate_vendor_order_in(optimization_unit *u, struct pack *p, int n);
int ou_will_violate_dc_order_in(optimization_unit *u, struct pack *p, struct dc_delivery *dcd, int n);
int ou_will_violate_pack_constr(optimization_unit *u, struct dc_delivery *dcd, struct pack *p, int n);
int ou_will_violate_style_order_constr(optimization_unit *u, struct pack *p, int n);
int ou_will_violate_sku_order_constr(optimization_unit *u, struct pack *p, int n);
int ou_will_violate_style_order_constr2(optimization_unit *u, struct pack *p1, int count1, struct pack *p2,
                                        int count2);
int ou_will_violate_sku_order_constr2(optimization_unit *u, struct pack *p1, int count1, struct pack *p2,
                                      int count2);
int ou_will_violate_pack_type_constr(optimization_unit *u, struct store_delivery *sd, struct pack *p, int n);
/* 1 when the stores of the DC delivery can together take (n > 0) or give up
 * (n < 0) |n| outers of the pack within their style, pack-type and SKU
 * limits; the flags say which kind of limit fell short. */
int ou_can_stores_accomodate_packs(optimization_unit *u, struct pack *p, int n, struct dc_delivery *dcd,
                                   int *style_short, int *type_short, int *sku_short);

/* Violation score of one store delivery, recomputed and stored; the unit's total. */
void opt_unit_update_store_violations(optimization_unit *u, struct store_delivery *sd);
int opt_unit_get_total_violations(optimization_unit *u);

/* After a solved MILP, warns about the packs kept against each setting's
 * limits on the number of configurations. */
void opt_unit_check_milp_feasibility(optimization_unit *u);

void opt_unit_dump(optimization_unit *u);

#endif
