/*
 * A style: what a store plans and a customer sees, a product node at the
 * style level. Its SKUs are the sizes it comes in; when two or more of them
 * share a standard size (the same size bought from different vendors) the
 * style plans that size through one virtual SKU that stands for them all.
 */
#ifndef ZDL_STYLE_H
#define ZDL_STYLE_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct product;
struct sku;
struct delivery;
struct style_delivery;
struct pack_rec_delivery;
struct request_attribute;

struct style {
    struct request *request;
    uint32_t serial;                     /* the record's serial in the run (request_next_serial) */
    struct product *product;                /* the style's node (dump label "prod") */
    ARRAY_LIST_FIELDS(skus);                /* planning SKUs: actual ones without a virtual SKU, and each virtual SKU */
    ARRAY_LIST_FIELDS(actual_skus);         /* the SKUs of the product hierarchy, each once */
    ARRAY_LIST_FIELDS(virtual_skus);        /* the virtual SKUs made for the style, each once */
    ARRAY_LIST_FIELDS(style_deliveries);    /* at most one per delivery */
    int32_t use_on_hand;                    /* profile-apply settings; -1 not given */
    int32_t use_on_order;
    int32_t use_stored;
    int32_t round_type;
    int32_t enforce_total;
    int32_t enforce_geo;
    int32_t has_multi_vendor_skus;          /* 1 once a virtual SKU was made for the style */
    HASH_MAP_FIELDS(requested_attributes);  /* attribute sk -> request_attribute */
    HASH_MAP_FIELDS(pack_rec_deliveries);   /* delivery -> pack_rec_delivery */
    ARRAY_LIST_FIELDS(subsetting_attr_values); /* texts; made only when the run recommends packs */
};

/* Only request_add_product makes styles. */
style *style_new(struct request *r);
void style_set_product(style *s, struct product *p);
struct product *style_get_product(const style *s);
const char *style_get_prod_id(const style *s);

void style_add_sku(style *s, struct sku *k);
void style_add_virtual_sku(style *s, struct sku *k);
/* Takes the SKU out of skus, virtual_skus and actual_skus. */
void style_remove_sku(style *s, struct sku *k);
void style_set_has_multi_vendor_skus(style *s, int v);
int style_get_has_multi_vendor_skus(const style *s);
/* Enters a requested attribute under its sk, replacing that sk's entry; the
 * texts are kept, not copied. */
struct request_attribute *style_add_attribute(style *s, int attr_sk, char *name, char *value, int priority);

void style_set_options(style *s, int use_on_hand, int use_on_order, int use_stored, int enforce_total,
                       int enforce_geo, int round_type);
int style_get_on_hand_flg(const style *s);
void style_set_on_hand_flg(style *s, int v);
int style_get_on_order_flg(const style *s);
void style_set_on_order_flg(style *s, int v);
int style_get_stored_flg(const style *s);
void style_set_stored_flg(style *s, int v);
int style_get_round_type(const style *s);
void style_set_round_type(style *s, int v);
int style_get_enforce_total(const style *s);
void style_set_enforce_total(style *s, int v);
int style_get_enforce_geo(const style *s);
void style_set_enforce_geo(style *s, int v);

/* The SKU of a source size: translated to a standard size first; a source
 * size without a translation logs fatal message 687 and gives null. */
struct sku *style_get_sku_by_src_size(style *s, int64_t src_size_cd);
/* The SKU of a standard size, or null when no actual SKU has it. A size
 * that two or more actual SKUs share is answered by the style's virtual
 * SKU of that size, made on the first question. src_size_cd names the
 * virtual SKU; 0 takes it from the SKUs themselves. */
struct sku *style_get_sku_by_std_size(style *s, int64_t std_size_cd, int64_t src_size_cd);

/* Null when the style has a style delivery for d already. */
struct style_delivery *style_add_delivery(style *s, struct delivery *d);
struct style_delivery *style_get_delivery(const style *s, const struct delivery *d);
/* Enters the settings under their delivery, replacing that delivery's entry. */
void style_set_pack_rec_delivery(style *s, struct pack_rec_delivery *prd);
struct pack_rec_delivery *style_get_pack_rec_delivery(style *s, struct delivery *d);

void style_dump(style *s);

/* Hash of a map key that is a style: its serial, never its address. */
uint32_t style_hash(uintptr_t key);

#endif
