/*
 * Style sets: styles that the same stores request with identical sizes,
 * with the volume of each style. Multi-colour packs combine the packs of
 * the styles of one style set.
 */
#ifndef ZDL_STYLE_SET_H
#define ZDL_STYLE_SET_H

#include <cstdint>

#include "array_list.h"

struct delivery;
struct pack_rec_delivery;
struct pack_rec_heuristic;
struct store_delivery;
struct store_style_delivery;
struct style;

struct style_volume {
    struct style *style;
    double volume; /* the store-style need, 0 when it is not positive */
};

struct style_set {
    ARRAY_LIST_FIELDS(deliveries);       /* each once */
    ARRAY_LIST_FIELDS(style_volumes);    /* largest volume first; equal volumes newest first */
    ARRAY_LIST_FIELDS(store_deliveries);
    ARRAY_LIST_FIELDS(sizes);            /* size_object, each one standard size code */
};

style_volume *style_volume_new(struct pack_rec_heuristic *h, struct style *st, double need);
void style_volume_delete(style_volume *v, struct pack_rec_heuristic *h);

/* With a store-style delivery the set takes its qualifying sizes (requested,
 * positive need, a common size of the run's reference PRD); without one it
 * has no sizes. */
style_set *style_set_new(struct pack_rec_heuristic *h, struct delivery *d, struct store_style_delivery *ssd);
void style_set_add_style(style_set *set, struct pack_rec_heuristic *h, struct store_style_delivery *ssd);
void style_set_add_store_delivery(style_set *set, struct store_delivery *sd);
/* The first of the sets whose sizes are exactly the qualifying sizes of the
 * store-style delivery, or none. */
style_set *style_set_get_set_with_identical_sizes(style_set **sets, int count, struct store_style_delivery *ssd,
                                                  struct pack_rec_delivery *prd);
/* The first of the sets with the same styles (at least one), or none. */
style_set *style_set_get_identical_set(style_set *set, style_set **sets, int count);
int style_set_has_style(style_set *set, struct style *st);
/* 1 when one of the set's sizes is that standard size code, else 0. */
int style_set_has_size(style_set *set, int64_t code);
/* Takes over the store deliveries and adds the volumes of shared styles;
 * the target's volume order is not redone. */
void style_set_absorb(style_set *target, style_set *set);
void style_set_delete(style_set *set, struct pack_rec_heuristic *h);

/* Orderings of style volumes, largest first: the key of an element, the
 * comparison of two keys, the comparison of two elements. */
const void *key_fn_style_by_volume(const void *element);
int sort_key_fn_style_by_volume(const void *a, const void *b);
int sort_elem_fn_style_by_volume(const void *a, const void *b);
/* Style sets by their number of styles, fewest first. */
int sort_elem_fn_style_set_by_num_styles(const void *a, const void *b);

#endif
