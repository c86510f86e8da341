/*
 * Style order limits of a unit of several styles, where one pack may carry
 * several styles (multi-colour packs) and one inner moves several totals at
 * once: inners are first taken from the packs carrying the most styles over
 * their maximum, then added to the packs carrying the most styles under
 * their minimum and the fewest others.
 */
#ifndef ZDL_ORDER_CONSTRAINTS_STYLES_H
#define ZDL_ORDER_CONSTRAINTS_STYLES_H

struct optimization_unit;

void solve_po_enforce_order_constraints_multistyle(optimization_unit *unit);

#endif
