/*
 * Size-set lookup: attaches to a style delivery, for one store category,
 * every eligible profile up the style's product hierarchy whose average
 * cluster holds requested sizes, without scoring.
 */
#ifndef ZDL_SIZESET_LOOKUP_WORKFLOW_H
#define ZDL_SIZESET_LOOKUP_WORKFLOW_H

struct request;
struct style_delivery;

void perform_sizeset_lookup(struct request *r, struct style_delivery *sd, int store_cat);

#endif
