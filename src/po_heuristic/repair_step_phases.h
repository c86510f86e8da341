/*
 * The phases of the repair step, shared by the DC-by-DC repair and the
 * whole-unit repair of the DC split, which differ only in the stores and
 * packs each phase walks and in how a swap treats the DCs.
 */
#ifndef ZDL_REPAIR_STEP_PHASES_H
#define ZDL_REPAIR_STEP_PHASES_H

#include "array_list.h"

struct optimization_unit;
struct request;
struct dc_delivery;
struct store_delivery;

struct repair_ctx {
    optimization_unit *unit;
    request *r;
    int allow_additional; /* handed on to recursive repair steps */
    int dc_split;         /* 1: swaps may cross DCs and move a loose inner with them */
    /* Packs that could make up for a unit limit a store repair broke; only
     * their count is read. */
    ARRAY_LIST_FIELDS(comp);
};

void repair_ctx_init(repair_ctx *c, optimization_unit *unit, int allow_additional, int dc_split);
void repair_ctx_free(repair_ctx *c);

/* Style order limits and SKU minimums of one store, repaired with the packs of D. */
void repair_phase_store_limits(repair_ctx *c, dc_delivery *dcd, store_delivery *s);
/* The unit-wide enforcement, when a store repair found packs to make up. */
void repair_phase_enforce(repair_ctx *c, const char *line);
/* Pack-type limits of one store. */
void repair_phase_pack_types(repair_ctx *c, dc_delivery *dcd, store_delivery *s);
/* Rounds of single-inner trades between the given stores, pack by pack;
 * dcd is the DC delivery whose order in decides fair sharing (null in the
 * DC split). */
void repair_phase_swaps(repair_ctx *c, dc_delivery *dcd, void *packs, int32_t pack_count, void *sds,
                        int32_t sd_count);
/* Adds, removes or replaces single inners of one-inner packs of D at the
 * store while its cost falls. */
void repair_phase_improve(repair_ctx *c, dc_delivery *dcd, store_delivery *s);

#endif
