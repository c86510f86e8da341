/*
 * Fixed-size records carved from pool blocks that hold many of them.
 *
 * The pool rounds every block up to 16 bytes, so a record of 168 or 40
 * bytes made on its own costs 176 or 48. Records that a run makes by the
 * million (one per store, SKU and delivery) come from a slab instead: a
 * block of records back to back, each zero-filled like any pool block. A
 * record given back is kept for the next one the slab hands out (cleared
 * again); the blocks go with the pool.
 *
 * Like the containers, the slab is embedded in its owner (the request) and
 * starts zero-filled; every call names the pool and the record size, which
 * must be the same at every call of one slab.
 */
#ifndef ZDL_RECORD_SLAB_H
#define ZDL_RECORD_SLAB_H

#include <cstdint>

#include "base.h"

struct record_slab {
    char *next;        /* the next record of the current block never handed out */
    int32_t left;      /* records left in the current block */
    void *given_back;  /* records given back, each holding the address of the next */
};

/* A zero-filled record of record_size bytes (a multiple of 8). file and
 * line are the caller's, for the allocation trace of a new block. */
void *record_slab_take(record_slab *slab, pool_handle pool, uint64_t record_size, const char *file, int line);
/* Keeps the record for the next take; null is ignored. */
void record_slab_give_back(record_slab *slab, void *record);

#define RECORD_SLAB_NEW(slab, pool, T) static_cast<T *>(record_slab_take((slab), (pool), sizeof(T), ZDL_FILE, __LINE__))

#endif
