/* The request's profiles: the library by id, and each node's own profiles. */
#include "base.h"
#include "product.h"
#include "profile.h"
#include "request.h"

void request_add_profile(request *r, profile *p) { ADD_HASH_MAP(r->profiles, p->id, p); }

profile *request_create_profile(request *r, product *p, int id, int start_dt, int end_dt, int published_dt,
                                int store_cat_id)
{
    /* A library profile of that id serves whatever node it was read for. */
    profile *existing = request_get_profile_by_id(r, id);
    if (existing) return existing;
    profile *pr = profile_new(id, p, start_dt, end_dt, published_dt, store_cat_id);
    ADD_HASH_MAP(p->profiles, id, pr);
    request_add_profile(r, pr);
    return pr;
}

profile *request_get_profile(request *, int id, product *p)
{
    return static_cast<profile *>(GET_HASH_MAP(p->profiles, id));
}

profile *request_get_profile_by_id(request *r, int id)
{
    return static_cast<profile *>(GET_HASH_MAP(r->profiles, id));
}
