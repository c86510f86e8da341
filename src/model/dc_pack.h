/* A pack stocked at a DC. */
#ifndef ZDL_DC_PACK_H
#define ZDL_DC_PACK_H

struct dc;
struct pack;

struct dc_pack {
    struct dc *dc;
    struct pack *pack;
};

dc_pack *dc_pack_new(struct dc *d, struct pack *p);
void dc_pack_dump(dc_pack *dp);

#endif
