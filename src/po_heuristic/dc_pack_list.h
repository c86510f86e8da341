/*
 * The packs a DC offers its stores in a unit's delivery, in the order the
 * stores try them (larger inners first), and the bulk packs set aside as
 * duplicates of other bulk packs.
 */
#ifndef ZDL_DC_PACK_LIST_H
#define ZDL_DC_PACK_LIST_H

#include "array_list.h"

struct optimization_unit;
struct dc_delivery;
struct pack;

struct po_pack_lists {
    ARRAY_LIST_FIELDS(packs);   /* the current DC's offer, ascending size key */
    ARRAY_LIST_FIELDS(bulk);    /* bulk packs later ones are compared with */
    ARRAY_LIST_FIELDS(deduped); /* set aside; kept across DCs */
};

void po_pack_lists_init(po_pack_lists *lists, struct optimization_unit *unit);
void po_pack_lists_free(po_pack_lists *lists);

/* Empties the pack and bulk lists, fills the pack list for the DC delivery
 * and sets the unit's num_bulk_packs. */
void po_build_dc_pack_list(po_pack_lists *lists, struct optimization_unit *unit, struct dc_delivery *dcd);

#endif
