/*
 * The vendor's limit for one pack in one delivery, in whole outers plus
 * loose inners.
 */
#ifndef ZDL_VENDOR_ORDER_IN_H
#define ZDL_VENDOR_ORDER_IN_H

#include <cstdint>

struct vendor;
struct pack;
struct delivery;

struct vendor_order_in {
    struct vendor *vendor;
    struct pack *pack;
    struct delivery *delivery;
    int32_t num_loose_inners;  /* loose inners allowed besides whole outers */
    int32_t num_outers_min;    /* -1 none */
    int32_t num_outers_max;    /* -1 none */
    int32_t enforce_fair_sharing;
};

/*
 * Folds the whole outers held in the loose inners into both limits: with n
 * inners per outer, min + loose / n, max + loose / n and loose mod n are
 * kept. A pack without a positive inner count has no outers to fold into:
 * its limits and loose inners are kept as given. Not yet listed.
 */
vendor_order_in *vendor_order_in_new(struct vendor *v, struct pack *p, struct delivery *d, int num_outers_min,
                                     int num_outers_max, int num_loose_inners);
/* Takes the record out of the vendor's list and frees it. */
void vendor_order_in_delete(vendor_order_in *o, struct vendor *v);
int vendor_order_in_get_num_outers_min(const vendor_order_in *o);
int vendor_order_in_get_num_outers_max(const vendor_order_in *o);
void vendor_order_in_dump(vendor_order_in *o);

#endif
