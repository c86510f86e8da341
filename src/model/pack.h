/*
 * A pack: the unit in which goods are bought and shipped. An outer holds
 * num_inners inners; every inner holds a fixed count of units of each of
 * the pack's SKUs (a prepack) or of a single SKU (a bulk pack).
 *
 * Packs come from the input (pack_source 2, the vendor's packs) or are made
 * by the pack recommendation (pack_source 1). All quantities of a pack are
 * read from pack_skus, the SKUs as planning sees them: for an input pack
 * the loaders fill it after import, mapping actual SKUs that have a virtual
 * SKU to that virtual SKU's entry.
 */
#ifndef ZDL_PACK_H
#define ZDL_PACK_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct sku;
struct style;
struct delivery;
struct pack_sku;
struct pack_delivery;
struct pack_rec_delivery;
struct store_order_out;

/* Longest pack id in bytes; a longer name is cut to fit, between two
 * characters. */
#define PACK_ID_LENGTH 32

/* pack_source values. */
enum { PACK_SOURCE_RECOMMENDED = 1, PACK_SOURCE_INPUT = 2 };

struct pack {
    struct request *request;
    uint32_t serial;                     /* the record's serial in the run (request_next_serial) */
    char *id;                            /* PACK_ID_LENGTH + 1 bytes of the pack's own */
    int32_t sk;                          /* PACK_SK of PACK_DM, when has_sk */
    int32_t child_sk;                    /* CHILD_PACK_SK of PACK_DM, when has_child_sk */
    int32_t has_sk;                      /* 1: PACK_DM gave the pack an outer key */
    int32_t has_child_sk;                /* 1: PACK_DM gave the pack an inner key */
    int32_t units_per_inner;             /* summed by pack_sku_set_count */
    ARRAY_LIST_FIELDS(pack_skus);        /* the planning SKUs of an inner */
    ARRAY_LIST_FIELDS(actual_pack_skus); /* entries of actual SKUs */
    ARRAY_LIST_FIELDS(virtual_pack_skus);/* entries of virtual SKUs */
    HASH_MAP_FIELDS(pack_deliveries);    /* delivery -> pack_delivery */
    HASH_MAP_FIELDS(pack_skus_by_sku);   /* sku -> its entry of pack_skus */
    int32_t num_inners;                  /* inners per outer; -1 until set */
    int32_t inner_group_id;
    int32_t outer_group_id;
    int32_t pack_type;                   /* -2 until set */
    int32_t is_default_pack_flg;
    int32_t default_pack_type;
    struct style *style;                 /* none for a pack of several styles */
    int32_t pack_source;                 /* 2 input, 1 recommended */
    int32_t in_result;                   /* 0: the pack result tables skip it */
    char *vendor;                        /* vendor of a recommended pack */
    int32_t is_heur_pack;
    int32_t votes;
    int32_t is_bulk;                     /* 1 while pack_skus holds at most one entry */
    int32_t prd_group_id;
    int32_t size_key;                    /* 1000 - units_per_inner, or a ranking key */
    struct pack_rec_delivery *pack_rec_delivery; /* the settings that made a recommended pack */
};

/* A pack with its defaults; not entered in the request (request_add_pack does that). */
pack *pack_new(struct request *r, const char *name);
/* Takes the pack out of the request and unlinks it from every DC, store
 * delivery, vendor limit and recommendation setting that refers to it. */
void pack_delete(pack *p);
/* Frees the pack's own lists and maps and nothing else. */
void pack_release_lists(pack *p);

pack_sku *pack_add_sku(pack *p, struct sku *s);
pack_sku *pack_get_sku(pack *p, struct sku *s);
void pack_remove_skus(pack *p);
void pack_copy_pack_skus(pack *target, pack *source);
pack *pack_create_copy(pack *p);
void pack_absorb_style(pack *p, pack *source, int multiple);

pack_delivery *pack_add_delivery(pack *p, struct delivery *d);
pack_delivery *pack_get_delivery(pack *p, struct delivery *d);
void pack_remove_delivery(pack *p, struct delivery *d);

int pack_get_qty(pack *p);
int pack_get_qty_by_style(pack *p, struct style *st);
int pack_get_qty_by_sku(pack *p, struct sku *s);
int pack_equals_inners(pack *a, pack *b);

/* The change of a store's handling cost when `inners` inners of the pack are
 * added (> 0) or removed (< 0); `order` is the store's order out of the pack
 * or none; inner_cost and outer_cost are the store's rates. */
double pack_get_whatif_handling_cost(pack *p, struct store_order_out *order, int inners, double inner_cost,
                                     double outer_cost);

void pack_clear_id(pack *p);
void pack_dump(pack *p);

const char *pack_get_id(const pack *p);
/* The pack master's keys. A pack that has none (no PACK_DM row, or one
 * whose key cell named nothing) is found by no key: every number may be a
 * pack's key, -1 and 0 among them. */
void pack_set_sk(pack *p, int sk);
void pack_set_child_sk(pack *p, int sk);
void pack_clear_sk(pack *p);
void pack_clear_child_sk(pack *p);
/* 1 when the pack's outer (inner) key is sk. */
int pack_is_sk(const pack *p, int sk);
int pack_is_child_sk(const pack *p, int sk);
void pack_set_inner_group_id(pack *p, int id);
void pack_set_outer_group_id(pack *p, int id);
int pack_get_type(const pack *p);
void pack_set_type(pack *p, int type);
int pack_get_num_inners(const pack *p);
void pack_set_num_inners(pack *p, int n);
struct style *pack_get_style(const pack *p);
void pack_set_style(pack *p, struct style *st);
int pack_get_source_flg(const pack *p);
void pack_set_source_flg(pack *p, int source);
struct pack_rec_delivery *pack_get_pack_rec_delivery(const pack *p);
void pack_set_pack_rec_delivery(pack *p, struct pack_rec_delivery *prd);
int pack_get_is_bulk(const pack *p);
void pack_set_is_bulk(pack *p, int is_bulk);
int pack_get_prd_group_id(const pack *p);
void pack_set_prd_group_id(pack *p, int id);
int pack_get_is_default_pack(const pack *p);
void pack_set_is_default_pack(pack *p, int flg);

/* Hash of a map key that is a pack: its serial, never its address. */
uint32_t pack_hash(uintptr_t key);

#endif
