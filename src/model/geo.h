/*
 * A node of the geography hierarchy. A node of store type stands for a
 * store and one of DC type for a DC; the request makes both the node and the
 * record it stands for.
 */
#ifndef ZDL_GEO_H
#define ZDL_GEO_H

#include <cstdint>

#include "array_list.h"

struct request;

/* Longest id in bytes; a longer one is cut to fit, between two characters. */
#define GEO_ID_LENGTH 32

/* FACILITY_TYPE of a distribution centre. */
#define GEO_FACILITY_DC 2

/* Node kinds, decided once from the level and the facility type. */
enum {
    GEO_TYPE_OTHER = 1,
    GEO_TYPE_TOP = 3,
    GEO_TYPE_DC = 4,
    GEO_TYPE_STORE = 5
};

struct geo {
    struct request *request;
    int32_t sk;
    char *id;                    /* a buffer of the node's own */
    ARRAY_LIST_FIELDS(parents);  /* ancestors, each once */
    ARRAY_LIST_FIELDS(children); /* descendants, each once */
    int32_t type;
    int32_t level;               /* GEO_LVL; -1 for a DC */
    void *type_obj;              /* the store or dc the node stands for */
};

geo *geo_new(struct request *r, const char *id, int sk, int level, int facility_type);
void geo_add_parent(geo *g, geo *ancestor);
void geo_add_child(geo *g, geo *descendant);
int geo_get_level(const geo *g);
int geo_get_type(const geo *g);
void geo_set_type_obj(geo *g, void *object);
void geo_dump(geo *g);

#endif
