/*
 * A node of the product hierarchy. A node at the style level stands for a
 * style and one at the SKU level for a SKU; the request makes both the node
 * and the record it stands for.
 */
#ifndef ZDL_PRODUCT_H
#define ZDL_PRODUCT_H

#include <cstdint>

#include "array_list.h"
#include "hash_map.h"

struct request;
struct profile;

/* Longest id, in bytes, an input row can give a node; a longer one is cut
 * to this, between two characters. */
#define PRODUCT_ID_LENGTH 32

/* Node kinds, decided once from the level when the node is made. */
enum {
    PRODUCT_TYPE_OTHER = 2,
    PRODUCT_TYPE_TOP = 3,
    PRODUCT_TYPE_STYLE = 7,
    PRODUCT_TYPE_SKU = 8
};

struct product {
    struct request *request;
    uint32_t serial;                     /* the record's serial in the run (request_next_serial) */
    int32_t sk;
    char *id;                       /* a buffer of the node's own */
    product *parent;                /* the direct parent, one level up */
    ARRAY_LIST_FIELDS(parents);     /* every ancestor, each once, in the order added */
    ARRAY_LIST_FIELDS(children);    /* every descendant, each once */
    HASH_MAP_FIELDS(attributes);    /* attribute sk -> value text */
    int32_t type;
    int32_t level;                  /* 1 is the top */
    void *type_object;              /* the style or sku the node stands for */
    HASH_MAP_FIELDS(profiles);      /* profile id -> profile */
};

/* The node's id holds the start of `id` that fits PRODUCT_ID_LENGTH bytes
 * without ending inside a character. */
product *product_new(struct request *r, const char *id, int sk, int level);
/* The same, keeping the whole id however long: for nodes the run names
 * itself, whose ids must not be cut into another node's id. */
product *product_new_whole_id(struct request *r, const char *id, int sk, int level);

void product_set_parent(product *p, product *parent);
product *product_get_parent(const product *p);
void product_add_parent(product *p, product *ancestor);
void product_add_child(product *p, product *descendant);
int product_get_level(const product *p);
int product_get_type(const product *p);
void product_set_type_object(product *p, void *object);
void product_add_attribute(product *p, int attr_sk, char *value);
/* The value of the node or its nearest ancestor that has one; a new
 * "UNDEFINED" text when none has. Never null. */
char *product_get_attribute_value(product *p, int attr_sk);
/* The first ancestor in `parents` at `level`, or null; never the node itself. */
product *product_get_level_parent(const product *p, int level);
/* A new profile of the node, entered in its profiles under the id
 * (replacing one of that id); the request's profiles are not touched. */
struct profile *product_add_profile(product *p, int id, int start_dt, int end_dt, int published_dt,
                                    int store_cat_id);
void product_dump(product *p);

/* Hash of a map key that is a product: its serial, never its address. */
uint32_t product_hash(uintptr_t key);

#endif
