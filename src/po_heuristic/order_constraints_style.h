/*
 * Unit-wide order limits of one style's SKUs and of the style itself: every
 * SKU delivery and style delivery of an optimization unit may limit the
 * total units all its stores order. The enforcement adds or takes away
 * single inners where that costs least, a few units at a time, re-costing
 * the stores between steps, until each total is within its limits (or the
 * round limit is reached).
 */
#ifndef ZDL_ORDER_CONSTRAINTS_STYLE_H
#define ZDL_ORDER_CONSTRAINTS_STYLE_H

struct optimization_unit;
struct store_cost_item;
struct store_delivery;
struct pack;
struct style;

/* Brings the unit's SKU limits, and for a unit of at most one style its
 * style limits, within their bounds. Changes store and DC orders out and
 * marks DC orders in for fair sharing where a limit is far off. */
void solve_po_enforce_order_constraints(optimization_unit *unit);

/* Re-costs a candidate after its move of d inners was applied, so that it
 * can be taken again. */
void solve_po_recalc_store_cost(store_cost_item *item, int d);

/* Units of the style in the store's orders of the given packs. */
int po_get_style_qty(store_delivery *sd, pack **packs, int pack_count, style *st);

/* Units moved before the candidates are costed again, for a limit `off`
 * units away in a unit of `store_count` stores. */
int po_order_constraint_step(int off, int store_count);

#endif
