/*
 * The inbound limit of a pack at a DC in one delivery, held as whole outers
 * plus fewer loose inners than an outer holds.
 */
#ifndef ZDL_DC_ORDER_IN_H
#define ZDL_DC_ORDER_IN_H

#include <cstdint>

struct dc;
struct pack;
struct delivery;
struct dc_delivery;

struct dc_order_in {
    struct dc *dc;
    struct pack *pack;
    struct delivery *delivery;
    int32_t num_loose_inners;
    int32_t num_outers_min;
    int32_t num_outers_max;
    int32_t enforce_fair_sharing;
};

/* Whole outers among `inners` are folded into both limits. */
dc_order_in *dc_order_in_new(struct dc *d, struct pack *p, struct delivery *dl, int min_outers, int max_outers,
                             int inners);
/* Takes it out of the DC delivery's orders in and frees it; null is ignored. */
void dc_order_in_delete(dc_order_in *oi, struct dc_delivery *dcd);
int dc_order_in_get_num_outers_min(const dc_order_in *oi);
int dc_order_in_get_num_outers_max(const dc_order_in *oi);
void dc_order_in_dump(dc_order_in *oi);

#endif
