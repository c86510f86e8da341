/*
 * A style at a store: owns the store's style deliveries of that style and
 * carries the weights the profile lookup scores this store's profiles by.
 */
#ifndef ZDL_STORE_STYLE_H
#define ZDL_STORE_STYLE_H

#include <cstdint>

#include "array_list.h"

struct store;
struct style;
struct delivery;
struct store_style_delivery;

/* The minimum score that accepts any profile. */
#define STORE_STYLE_NO_MIN_SCORE (-9999)

struct store_style {
    struct store *store;
    struct style *style;
    ARRAY_LIST_FIELDS(store_style_delivs); /* one per delivery, each once */
    /* The first of store_style_delivs of each delivery, in a slot per
     * delivery position (null where none), so that finding the record of a
     * delivery touches no record of another. */
    void **delivs_by_position; /* each a struct store_style_delivery * */
    int32_t delivs_by_position_slots;
    int32_t sizeset_score;                 /* weight of the size-set match */
    int32_t date_score;                    /* weight of the date match */
    int32_t attr_score;                    /* weight of the attribute match */
    int32_t hier_mismatch_penalty;         /* per hierarchy level between product and profile */
    int32_t classified_store_penalty;      /* for a classified cluster */
    int32_t min_score;                     /* lowest acceptable total; -9999 none */
};

/* Only store_add_style makes these. */
store_style *store_style_new(struct store *s, struct style *st);
store_style_delivery *store_style_add_delivery(store_style *ss, struct delivery *d);
/* Need 0, gross need 0, minimum 0, no maximum, not requested. */
store_style_delivery *store_style_add_unrequested_delivery(store_style *ss, struct delivery *d);
void store_style_add_st_sty_deliv(store_style *ss, store_style_delivery *ssd);
store_style_delivery *store_style_get_delivery(store_style *ss, struct delivery *d);

void store_style_set_scores(store_style *ss, int sizeset, int date, int attr, int hier_mismatch, int classified,
                            int min);
int store_style_get_sizeset_score(const store_style *ss);
int store_style_get_date_score(const store_style *ss);
int store_style_get_attr_score(const store_style *ss);
int store_style_get_hier_penalty(const store_style *ss);
int store_style_get_classified_penalty(const store_style *ss);
int store_style_get_min_score(const store_style *ss);
void store_style_set_sizeset_score(store_style *ss, int v);
void store_style_set_date_score(store_style *ss, int v);
void store_style_set_attr_score(store_style *ss, int v);
void store_style_set_hier_penalty(store_style *ss, int v);
void store_style_set_classified_penalty(store_style *ss, int v);
void store_style_set_min_score(store_style *ss, int v);

void store_style_dump(store_style *ss);

#endif
