/*
 * Trading bulk packs (one SKU each) for prepacks (a fixed mix) and back:
 * the bulk fill that prices what a store still lacks in bulk inners, the
 * refill of an over-served store with bulk, and the end-of-solve exchange of
 * bulk inners for prepack inners whose content they make up exactly.
 */
#ifndef ZDL_BULK_PACK_ADJUST_H
#define ZDL_BULK_PACK_ADJUST_H

#include <cstdint>

struct array_list;
struct optimization_unit;
struct store_delivery;
struct store_sku_delivery;
struct store_style_delivery;
struct pack;

/* Inners to add per given pack (int64_t by value, in the packs' order, 0
 * for packs not used) and, through cost_out, the store's cost with them.
 * The store's order is not changed. Free with bulk_fill_delete. */
array_list *solve_po_adjust_bulk(struct store_delivery *sd, struct store_style_delivery **ssds, int ssd_count,
                                 struct store_sku_delivery **sskuds, int sskud_count, struct pack **packs,
                                 int pack_count, double *cost_out);
/* The same, but a SKU's need counts in whole units rounded up above a half. */
array_list *solve_po_adjust_bulk_2(struct store_delivery *sd, struct store_style_delivery **ssds, int ssd_count,
                                   struct store_sku_delivery **sskuds, int sskud_count, struct pack **packs,
                                   int pack_count, double *cost_out);
int64_t bulk_fill_get(const array_list *fill, int i);
void bulk_fill_delete(array_list *fill);

void prefer_bulk_over_pre_packs(struct optimization_unit *unit, struct store_delivery *sd,
                                struct store_style_delivery **ssds, int ssd_count, struct store_sku_delivery **sskuds,
                                int sskud_count, struct pack **packs, int pack_count, struct store_style_delivery *ssd);

void prefer_pre_over_bulk_packs(struct optimization_unit *unit);

#endif
