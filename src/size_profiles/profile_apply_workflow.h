/*
 * Profile apply: the chosen cluster of each store-style delivery splits the
 * style's need at the store over its SKUs, net of stock and of what the
 * previous delivery left over; then the style's geography and total
 * settings are enforced. Rounding follows in profile_rounding.
 */
#ifndef ZDL_PROFILE_APPLY_WORKFLOW_H
#define ZDL_PROFILE_APPLY_WORKFLOW_H

struct request;
struct style;
struct delivery;
struct store_style_delivery;

/* Our own number: the requested sizes have no share at all in the chosen
 * cluster, so none of the style's need reaches a size. */
#define MSG_PROFILE_SHARES_SUM_TO_ZERO 381

void profile_apply(struct request *r, struct store_style_delivery *ssd);
void profile_apply_geo_qty_flag(struct store_style_delivery *ssd);
void profile_apply_total_qty_flag(struct request *r, struct style *st, struct delivery *d);

#endif
