/*
 * Allocates a size translation from the request's pool and stores its product node and both size
 * codes.
 */
#include "size_translation.h"

#include "base.h"
#include "request.h"

size_translation *size_translation_new(request *r, product *p, int64_t src_size_cd, int64_t std_size_cd)
{
    size_translation *t = BASE_NEW(r->pool, size_translation);
    t->product = p;
    t->src_size_cd = src_size_cd;
    t->std_size_cd = std_size_cd;
    return t;
}
