/*
 * The limits on the inners of packs of one pack type at one store delivery.
 */
#ifndef ZDL_PACK_TYPE_CONSTRAINT_H
#define ZDL_PACK_TYPE_CONSTRAINT_H

#include <cstdint>

struct store_delivery;

struct pack_type_constraint {
    int32_t pack_type;
    int32_t min; /* inners; -1 none */
    int32_t max; /* inners; -1 none */
};

/* Made by store_deliv_add_pack_type_constr, which lists it. */
pack_type_constraint *pack_type_constraint_new(struct store_delivery *sd, int pack_type, int min, int max);
void pack_type_constraint_set_min_max(pack_type_constraint *c, int min, int max);
void pack_type_constraint_dump(pack_type_constraint *c);

#endif
