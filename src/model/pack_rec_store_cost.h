/* One store's cost of handling one inner of a given size of a recommended pack. */
#ifndef ZDL_PACK_REC_STORE_COST_H
#define ZDL_PACK_REC_STORE_COST_H

#include <cstdint>

struct store;
struct pack_rec_delivery;

struct pack_rec_store_cost {
    struct store *store;
    int32_t units_per_inner;
    double inner_handling_cost; /* -1.0 until set */
    int32_t prod_level;         /* levels of the row that set the cost */
    int32_t geo_level;
};

pack_rec_store_cost *pack_rec_store_cost_new(struct pack_rec_delivery *prd, struct store *s, int units);
double pack_rec_store_cost_get_inner_cost(const pack_rec_store_cost *c);
void pack_rec_store_cost_set_inner_cost(pack_rec_store_cost *c, double cost);
void pack_rec_store_cost_dump(pack_rec_store_cost *c);

#endif
