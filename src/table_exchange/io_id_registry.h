/*
 * The ids one run has read, one registry per kind of id: products (every
 * level: styles, SKUs and the levels above them), places (every level of
 * the geography: stores, DCs and the nodes above them) and packs.
 *
 * The model keeps an id in at most IO_ID_LENGTH bytes and nothing from a
 * NUL byte on, so two different ids can be kept alike: a 33-byte id and
 * the 32 bytes it starts with, two ids cut inside one character, "DC" and
 * "DC" followed by a NUL and more bytes. Kept alike they would name one
 * product, place or pack, and the run would plan two as one. The registry
 * holds, for each kept id of a kind, the whole id (every byte the cell
 * gave) that the run first read as it, and where; any table that later
 * gives another whole id kept alike is caught, whichever of the two is
 * longer and in whichever table and column either appears. A kind is its
 * own name space: a store may share its id with a product.
 *
 * Which reads are entered: every id of the tables that make the nodes
 * (T_PRODUCT_DM, T_GEOGRAPHY_DM and the pack tables that make packs), every
 * id not kept whole, and, once its kind holds an id not kept whole, every
 * id of the kind. An id kept whole that a later table gives another whole
 * form of is then still caught: if it names a node, the node's own table
 * entered it; if it names none, neither form can reach a plan.
 *
 * The run's workflow manager holds the registry, made from its pool at the
 * first import: a new run starts with none, and it goes with the pools at
 * the run's end.
 */
#ifndef ZDL_IO_ID_REGISTRY_H
#define ZDL_IO_ID_REGISTRY_H

#include <cstdint>

#include "hash_map.h"
#include "host/host.h"

/* What an id column names. Every reader says it when it reads an id. */
enum io_id_kind { IO_ID_PRODUCT = 0, IO_ID_PLACE = 1, IO_ID_PACK = 2 };
#define IO_ID_KINDS 3

/* The whole id first read as a kept id, and where it was read: a table and
 * column name of the reading descriptor (constant texts). */
struct io_id_whole {
    const char *bytes; /* `length` bytes, NULs among them; not terminated */
    int64_t length;
    const char *table;
    const char *column;
    int said; /* 1 once a collision of this kept id was reported */
};

struct io_id_names {
    HASH_MAP_FIELDS(ids); /* kept id -> io_id_whole */
    /* Ids of the kind read so far that were not kept whole (cut, or with a
     * NUL byte). Two ids can be kept alike only when one of them is such an
     * id: while there is none, an id kept whole in a table that names nodes
     * (rather than making them) needs no entry. */
    int32_t not_whole;
};

struct io_id_registry {
    pool_handle pool;
    io_id_names kinds[IO_ID_KINDS];
    HASH_MAP_FIELDS(cut_named); /* shown whole ids already named as cut -> itself */
};

io_id_registry *io_id_registry_new(pool_handle pool);

enum {
    IO_ID_AGREES = 0,        /* new, or read before as the same whole id */
    IO_ID_COLLIDES = 1,      /* read before as another whole id: *first says which; the first time for this kept id */
    IO_ID_COLLIDED_AGAIN = 2 /* the same, for a kept id whose collision was reported already */
};
/* Enters one read of an id of `kind`: `kept` as the model keeps it (a NUL-
 * terminated text), `whole` the `length` bytes of the cell. The first read
 * of a kept id records its whole id with the table and column; a later one
 * is compared with it byte for byte. *first receives that record, whatever
 * the answer. */
int io_id_registry_enter(io_id_registry *reg, int kind, const char *kept, const char *whole, int64_t length,
                         const char *table, const char *column, const io_id_whole **first);

/* 1 the first time this run names `shown` (a cut id as a message shows
 * it), else 0: a cut id is named once a run, in whichever kind. */
int io_id_registry_first_naming(io_id_registry *reg, const char *shown);

#endif
