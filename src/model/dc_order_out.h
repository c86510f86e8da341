/*
 * The result for a pack at a DC in one delivery: whole outers and loose
 * inners bought from the vendor.
 */
#ifndef ZDL_DC_ORDER_OUT_H
#define ZDL_DC_ORDER_OUT_H

#include <cstdint>

struct dc;
struct pack;
struct delivery;
struct dc_delivery;

struct dc_order_out {
    struct dc *dc;
    struct pack *pack;
    struct delivery *delivery;
    int32_t num_loose_inners;
    int32_t num_outers;
};

dc_order_out *dc_order_out_new(struct dc *d, struct pack *p, struct delivery *dl, int outers, int inners);
void dc_order_out_update(dc_order_out *oo, int outers, int inners);
int dc_order_out_get_num_outers(const dc_order_out *oo);
/* Takes it out of the DC delivery's orders out and frees it; null is ignored. */
void dc_order_out_delete(dc_order_out *oo, struct dc_delivery *dcd);
void dc_order_out_dump(dc_order_out *oo);

#endif
