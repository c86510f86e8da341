/*
 * A DC in one delivery: the packs offered there with their DC pack
 * deliveries, the stores it serves, its inbound limits and the inbound
 * orders of the current solution.
 */
#ifndef ZDL_DC_DELIVERY_H
#define ZDL_DC_DELIVERY_H

#include <cstdint>

#include "array_list.h"

struct request;
struct dc;
struct delivery;
struct pack;
struct dc_pack_delivery;
struct store_delivery;
struct dc_order_in;
struct dc_order_out;

struct dc_delivery {
    struct dc *dc;
    struct delivery *delivery;
    ARRAY_LIST_FIELDS(dc_pack_deliveries); /* each once */
    ARRAY_LIST_FIELDS(packs);              /* each once */
    ARRAY_LIST_FIELDS(store_deliveries);
    ARRAY_LIST_FIELDS(dc_orders_in);
    ARRAY_LIST_FIELDS(dc_orders_out);
};

/* Only dc_add_delivery calls it. */
dc_delivery *dc_delivery_new(struct request *r, struct dc *d, struct delivery *dl);

void dc_delivery_add_pack(dc_delivery *dcd, struct pack *p);
int dc_delivery_has_pack(dc_delivery *dcd, struct pack *p);
void dc_delivery_remove_pack(dc_delivery *dcd, struct pack *p);
void dc_delivery_add_dc_pack_delivery(dc_delivery *dcd, struct dc_pack_delivery *dpd);
int dc_delivery_has_dc_pack_delivery(dc_delivery *dcd, struct dc_pack_delivery *dpd);
void dc_delivery_remove_dc_pack_delivery(dc_delivery *dcd, struct dc_pack_delivery *dpd);
void dc_delivery_add_store_delivery(dc_delivery *dcd, struct store_delivery *sd);

dc_order_in *dc_delivery_add_order_in(dc_delivery *dcd, struct pack *p, int min_outers, int max_outers, int inners);
dc_order_out *dc_delivery_add_order_out(dc_delivery *dcd, struct pack *p, int outers, int inners);
dc_order_in *dc_deliv_get_dc_order_in(dc_delivery *dcd, struct pack *p);
dc_order_out *dc_deliv_get_dc_order_out(dc_delivery *dcd, struct pack *p);

/* The cost of the outers the DC opens in this delivery. */
double dc_deliv_calc_opening_costs(dc_delivery *dcd);

void dc_delivery_dump(dc_delivery *dcd);

#endif
