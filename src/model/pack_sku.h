/*
 * One SKU of a pack's inner: how many units of the SKU one inner holds.
 */
#ifndef ZDL_PACK_SKU_H
#define ZDL_PACK_SKU_H

#include <cstdint>

struct pack;
struct sku;

struct pack_sku {
    struct pack *pack; /* none for an entry made without a pack */
    struct sku *sku;
    int32_t count;     /* units of the SKU in one inner; -1 until set */
    /* The units this entry has put into its pack's units_per_inner, so that
     * setting the count again replaces its share instead of adding to it. */
    int32_t counted_units;
};

/* An entry with count -1, from the SKU's request pool. */
pack_sku *pack_sku_new(struct pack *p, struct sku *s);
/* Sets the count and keeps the pack's units_per_inner and size_key. */
void pack_sku_set_count(pack_sku *e, int count);
/* Back to no count (-1): the entry's units leave the pack's units_per_inner. */
void pack_sku_unset_count(pack_sku *e);
int pack_sku_get_count(const pack_sku *e);
void pack_sku_dump(pack_sku *e);

#endif
