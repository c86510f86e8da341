/*
 * Feasibility checks of a delivery before it is optimized: can the packs on
 * offer and the order limits (style, SKU, store, DC, vendor and pack type)
 * satisfy one another at all? The checks never change the model; they log
 * numbered messages, most of them fatal, so that a planner learns every
 * contradiction of the input in one run instead of one per run.
 */
#ifndef ZDL_FEASIBILITY_H
#define ZDL_FEASIBILITY_H

#include <cstdint>

struct request;
struct delivery;
struct store_delivery;
struct store_style_delivery;
struct store_sku_delivery;
struct sku;
struct style;
struct dc;
struct dc_delivery;
struct geo;

/* Runs every check over the delivery: packs at the DCs, style totals
 * against SKU and store limits, DC order-in limits, store pack-type limits
 * (those three only when scenario_cd is 0 or exact_pack_constr_flg is not 1)
 * and the order-in and pack-type checks of the scenario. `check_requested`
 * 1 also warns about requested styles and SKUs that no DC pack holds. */
void perform_feasibility_checks(request *r, delivery *d, int check_requested);

/* The store delivery's store SKU delivery of the SKU, or none. */
store_sku_delivery *store_deliv_get_sku_by_sku(store_delivery *sd, sku *k);

/* ---- the checks, in the order perform_feasibility_checks runs them ---- */

/* Packs at the DCs: styles with a minimum (fatal 476) or requested styles and
 * SKUs (warnings 477, 605) that no pack of a DC holds. */
void check_packs_at_dcs(request *r, delivery *d, int check_requested);
/* Style totals against the SKU totals and the store limits (631, 637, 535,
 * 536, 632, 633, 537, 538, 540, 539). */
void check_style_totals(request *r, delivery *d);
/* DC order-in limits against the style and SKU totals (541, 542, 557, 598,
 * 599, 600 or their warnings 660-667 when packs are recommended). */
void check_dc_order_in_limits(request *r, delivery *d);
/* Store pack-type limits against the style and SKU totals (545-548, 601, 602). */
void check_store_pack_type_limits(request *r, delivery *d);

/* Order-in and pack-type feasibility by scenario: per DC for scenario_cd 0
 * and 1, against the vendor for 2, nothing for any other code. All fatal. */
void check_order_in_feasibility(request *r, delivery *d);
void check_order_in_feasibility_by_dc(request *r, delivery *d);
void check_order_in_feasibility_by_vendor(request *r, delivery *d);

/* How a pack counts as available to a store in the capacity walks. */
enum {
    FEAS_AVAIL_DC = 0,    /* the store's DC stocks the pack in the delivery */
    FEAS_AVAIL_VENDOR = 1 /* the vendor has an order-in record of the pack for the delivery */
};

/* Pack-type capacity of a style (st non-null) or a SKU (k non-null) at a
 * store delivery: adds the minimum units into *min_units and the maximum
 * units into the bounded sum *max_units (-2 none, -1 unbounded). With
 * `other_types_only_unconstrained` 0 any available pack of another type that
 * holds the item makes the maximum unbounded; with 1 only a pack of a type
 * the store does not constrain does. */
void feas_pack_type_capacity(request *r, store_delivery *sd, style *st, sku *k, int availability,
                             int other_types_only_unconstrained, int64_t *min_units, int64_t *max_units);

/* Store-level checks of the order-in check by scenario: a store-style delivery's limits
 * against its SKU minimums (634, only with `with_sku_minimums` 1) and the
 * store's pack-type limits (544, 543), and each of its SKU minimums against
 * the pack-type limits (636, 639). A pack of another type is unbounded
 * supply here only when the store does not limit that type. */
void check_store_style_feasibility(request *r, store_delivery *sd, store_style_delivery *ssd, int availability,
                                   int with_sku_minimums);
void check_store_sku_feasibility(request *r, store_delivery *sd, store_style_delivery *ssd, int availability);

/* Adds `term` to a bounded sum: none (-2) takes the term, unbounded (-1)
 * stays unbounded, any other value grows by it. */
void feas_bounded_add(int64_t *sum, int64_t term);

#endif
