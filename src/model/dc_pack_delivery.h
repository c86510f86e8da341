/* A pack at a DC in one delivery, with the cost of opening one outer there. */
#ifndef ZDL_DC_PACK_DELIVERY_H
#define ZDL_DC_PACK_DELIVERY_H

struct dc;
struct pack;
struct delivery;

struct dc_pack_delivery {
    struct dc *dc;
    struct pack *pack;
    struct delivery *delivery;
    double opening_cost; /* -1.0 until set */
};

dc_pack_delivery *dc_pack_delivery_new(struct dc *d, struct pack *p, struct delivery *dl);
void dc_pack_delivery_set_opening_cost(dc_pack_delivery *dpd, double cost);
double dc_pack_delivery_get_opening_cost(const dc_pack_delivery *dpd);
void dc_pack_deliv_dump(dc_pack_delivery *dpd);

#endif
