/*
 * The size-mismatch penalties of the store SKU deliveries, prepared before
 * packs are recommended or orders are optimized.
 *
 * The cost adapter turns a store's style-level markdown and lost-sale costs
 * into per-SKU maximum penalties, weighted by how much of the style the
 * chosen profile cluster puts into each size. Mismatch-cost population then
 * rebuilds each store SKU delivery's penalty ranges; where the library gave
 * no cost settings, the default breakpoints are stretched or shrunk by how
 * far the DC or vendor order-in limits let the summed need be met.
 */
#ifndef ZDL_COST_ADAPTER_H
#define ZDL_COST_ADAPTER_H

#include <cstdint>

struct request;
struct delivery;

/* Once per run; ends through the fatal stop when a cost was missing. */
void cost_adapter(request *r);
/* Once or twice per delivery; ends through the fatal stop when a range
 * build logged a fatal message. */
void populate_mismatch_costs(request *r, delivery *d);

/*
 * The scales of the default breakpoints for a SKU whose order-in limits
 * allow min_units at least and max_units at most (-1 unbounded, -2 none
 * seen) against a summed positive need of need_total.
 */
void mismatch_limit_scales(int32_t min_units, int32_t max_units, double need_total, double *under_scale,
                           double *over_scale);

#endif
