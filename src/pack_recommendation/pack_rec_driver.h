/*
 * The pack recommendation driver: for every PRD group of a delivery type,
 * runs the heuristic per style, over all styles together, or per style with
 * a common-configuration pass, publishes the packs it keeps into the model,
 * and withdraws a group's vendor packs when none are allowed.
 */
#ifndef ZDL_PACK_REC_DRIVER_H
#define ZDL_PACK_REC_DRIVER_H

#include "array_list.h"

struct delivery_type;
struct pack_rec_heuristic;
struct pack_solution;

/* Recommends and publishes packs for every PRD group of the type. */
void run_pack_rec_heuristic(delivery_type *type);

/* Publishes the candidate packs of every cluster of the heuristic: new packs
 * become request packs named "PR<request id>_<n>" with the group id; every
 * pack is offered in the deliveries of the group's settings that hold one of
 * its styles. */
void pack_rec_heuristic_publish(pack_rec_heuristic *h, int group_id);

/* Withdraws, for each setting of the group, every request pack holding units
 * of one of its styles from the setting's delivery. */
void pack_rec_heuristic_unpublish_all_vendor_packs(array_list *prd_group);

/* Raises the per-pack quantities of the costed records (pack_store_cost) for
 * every pack of the solution ordered below m. */
void pack_rec_heuristic_adjust_pack_qty_to_meet_rec_pack_order_min(array_list *records, pack_solution *solution,
                                                                   int m);

#endif
