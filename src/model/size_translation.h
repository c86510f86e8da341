/*
 * One translation of a source size code into a standard size code, valid
 * for the products below one node of the size-translation level. The
 * request keeps and searches them.
 */
#ifndef ZDL_SIZE_TRANSLATION_H
#define ZDL_SIZE_TRANSLATION_H

#include <cstdint>

struct request;
struct product;

struct size_translation {
    struct product *product; /* the node at the size-translation level */
    int64_t src_size_cd;
    int64_t std_size_cd;
};

size_translation *size_translation_new(struct request *r, struct product *p, int64_t src_size_cd,
                                       int64_t std_size_cd);

#endif
