/*
 * One delivery date of the plan. Everything needed, ordered and shipped is
 * planned per delivery; the delivery owns the optimization units it is
 * split into for solving.
 */
#ifndef ZDL_DELIVERY_H
#define ZDL_DELIVERY_H

#include <cstdint>

#include "array_list.h"

struct request;
struct optimization_unit;

struct delivery {
    struct request *request;
    uint32_t serial;                     /* the record's serial in the run (request_next_serial) */
    int32_t position;                    /* 0, 1, 2, ... in the order deliveries are made: a slot index */
    int32_t id;
    int32_t date;                  /* the host's date value, in days */
    int32_t eligibility_check_flg; /* 1: the heuristic prefers prepacks over bulk packs */
    ARRAY_LIST_FIELDS(optimization_units);
};

/* Only request_add_delivery makes deliveries. */
delivery *delivery_new(struct request *r, int id, int date, int eligibility_check_flg);
/* A new unit of the delivery with default MILP options, appended to its units. */
struct optimization_unit *delivery_add_optimization_unit(delivery *d);
void delivery_dump(delivery *d);

/* Makes room in a record's slot array by delivery position (`*slots` of
 * `*count` pointers, from the request's pool) for d: as many slots as the
 * request has deliveries, more when a delivery made later needs them. The
 * new slots are null. */
void delivery_make_slot(struct request *r, void ***slots, int32_t *count, const delivery *d);

/* Hash of a map key that is a delivery: its serial, never its address. */
uint32_t delivery_hash(uintptr_t key);

#endif
