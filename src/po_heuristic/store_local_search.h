/*
 * The choice of packs at one store in one delivery: a start from the
 * cheapest eligible prepack, then single moves (add, remove, exchange) and a
 * fill by bulk packs when prepacks alone cannot serve the store.
 *
 * solve_po_local_search also runs without an optimization unit (unit null):
 * then no unit cost or violation score is kept, no prepack eligibility is
 * checked and no bulk preference applies.
 */
#ifndef ZDL_STORE_LOCAL_SEARCH_H
#define ZDL_STORE_LOCAL_SEARCH_H

struct dc_delivery;
struct optimization_unit;
struct store_delivery;
struct store_sku_delivery;
struct store_style_delivery;
struct pack;

/* The evaluation budget shared by all styles of one search. */
#define PO_SEARCH_EVALUATION_BUDGET 2000.0

void solve_po_store_delivery(struct store_delivery *sd, struct optimization_unit *unit, struct pack **packs,
                             int pack_count, int rebuild);

/* Rebuilds, in one walk of the unit's records, the relevant lists of every
 * store delivery of dcd that the unit's store loop searches, as the rebuild
 * of solve_po_store_delivery makes them store by store; the loop then calls
 * it with rebuild 0. Returns 0 (and changes nothing) when two of those store
 * deliveries share a store, where the one-walk lists could differ. */
int po_rebuild_relevant_lists(struct optimization_unit *unit, struct dc_delivery *dcd);

/* Returns the store's cost when the search ends. status_out (may be null):
 * -2 a SKU minimum is broken, otherwise stepped per style as the store's
 * limits are kept or broken, then the score of the last accepted move. */
double solve_po_local_search(struct optimization_unit *unit, struct store_delivery *sd, int num_bulk_packs,
                             struct store_style_delivery **ssds, int ssd_count, struct store_sku_delivery **sskuds,
                             int sskud_count, struct pack **packs, int pack_count, int *status_out, int skip_start);

void solve_po_init_local_search(struct optimization_unit *unit, struct store_delivery *sd, struct pack **packs,
                                int pack_count, struct store_sku_delivery **sskuds, int sskud_count,
                                int eligibility_check);

/* The store's cost over its relevant SKUs and orders; unit and status_out
 * may be null. */
double po_get_cost(struct store_delivery *sd, struct store_sku_delivery **sskuds, int sskud_count, int *status_out,
                   struct optimization_unit *unit, double mismatch_factor, double over_factor, double under_factor);

/* 1 when exchanging one inner of from_pack for one of to_pack lowers the
 * store's cost below base_cost (the new cost in new_cost_out); changes
 * nothing. */
int solve_po_simple_replace(struct store_delivery *sd, struct pack *from_pack, struct pack *to_pack,
                            struct store_sku_delivery **sskuds, int sskud_count, struct store_style_delivery **ssds,
                            double base_cost, int ssd_count, double *new_cost_out);

#endif
