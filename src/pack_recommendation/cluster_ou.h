/*
 * Costing a pack subset for a cluster with the purchase-order solve itself,
 * for delivery-wide order limits (the recommended-pack order minimum, style
 * minimums and maximums) that a store-by-store estimate cannot see. Each
 * costing builds a temporary unit of the whole delivery, solves it, turns
 * the outcome into one figure and removes every trace of the solve from the
 * model again; only the cluster's inners ordered per pack remain.
 */
#ifndef ZDL_CLUSTER_OU_H
#define ZDL_CLUSTER_OU_H

struct cluster;
struct delivery;
struct optimization_unit;
struct style;

#include "array_list.h"

/* The cost of the pack list for the cluster in the delivery; -1.0 for an
 * empty list (nothing else happens). repair 1 lets the solve repair. The
 * out arguments may be null: the unsatisfied need and the summed relative
 * deviation from style order limits. */
double cluster_solve_ou(struct cluster *c, array_list *packs, struct delivery *d, struct style *st, int repair,
                        double *unsatisfied_out, double *off_by_out);
/* The temporary unit of the delivery (every store the DCs serve in it) with
 * the packs, their limits, and the cluster's SKUs and styles. */
struct optimization_unit *cluster_create_ou(struct cluster *c, struct delivery *d, array_list *packs,
                                            struct style *st);
/* Clears the solve's orders and quantities from the model, drops the
 * temporary limits, writes the unsatisfied need (may be null) and deletes
 * the unit. */
void cluster_delete_ou(struct cluster *c, struct optimization_unit *u, double *unsatisfied_out);

#endif
