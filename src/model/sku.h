/*
 * A SKU: one size of a style, a product node at the SKU level. A virtual
 * SKU stands for the actual SKUs of several vendors that share one standard
 * size; needs, packs and solves see the virtual SKU, and the actual SKU is
 * found again by vendor for output.
 */
#ifndef ZDL_SKU_H
#define ZDL_SKU_H

#include <cstdint>

#include "array_list.h"

struct request;
struct product;
struct style;
struct delivery;
struct sku_delivery;

struct sku {
    struct request *request;
    uint32_t serial;                     /* the record's serial in the run (request_next_serial) */
    struct product *product;
    struct style *style;
    int64_t req_src_size_cd;   /* the source size the request rows used; -1 none */
    int64_t attr_src_size_cd;  /* the source size of the product attributes; -1 none */
    int64_t std_size_cd;       /* -1 none */
    int32_t is_std_size;       /* 1: the attribute row's source size is already standard */
    int32_t is_virtual_sku;
    sku *virtual_sku;          /* for an actual SKU: the virtual SKU that stands for it */
    char *vendor;              /* upper-cased by the attribute reader */
    ARRAY_LIST_FIELDS(sku_deliveries); /* at most one per delivery */
    ARRAY_LIST_FIELDS(actual_skus);    /* for a virtual SKU: the SKUs it stands for, in the order added */
};

/* Only request_add_product (directly or for a virtual SKU) makes SKUs. */
sku *sku_new(struct request *r);
void sku_set_product(sku *k, struct product *p);
const char *sku_get_product_id(const sku *k);
void sku_set_style(sku *k, struct style *s);
struct style *sku_get_style(const sku *k);
void sku_set_req_src_size(sku *k, int64_t code);
void sku_set_attr_src_size(sku *k, int64_t code);
void sku_set_std_size(sku *k, int64_t code);
int64_t sku_get_std_size(const sku *k);
/* The request's source size, else the attributes' one. */
int64_t sku_get_src_size(const sku *k);
/* std_size_cd becomes the translation of attr_src_size_cd (-1 when none). */
void sku_translate_src_size_cd(sku *k);
void sku_set_is_virtual_sku(sku *k, int v);
void sku_set_virtual_sku(sku *actual, sku *virt);
void sku_add_actual_sku(sku *virt, sku *actual);
void sku_set_vendor(sku *k, char *vendor);
/* An actual SKU answers itself. A virtual SKU answers the first of its
 * actual SKUs of that vendor, the first one when vendor is null, the last
 * one when none is of the vendor, and null when it has none. */
sku *sku_get_actual_sku_by_vendor(sku *k, const char *vendor);

/* Null when the SKU has a SKU delivery for d already. */
struct sku_delivery *sku_add_delivery(sku *k, struct delivery *d);
struct sku_delivery *sku_get_delivery(const sku *k, const struct delivery *d);

void sku_dump(sku *k);
/* Five "DEBUG:" lines, written whenever called: readers report size problems with it. */
void sku_dump_debug(sku *k);

/* Hash of a map key that is a sku: its serial, never its address. */
uint32_t sku_hash(uintptr_t key);

#endif
