/* A logical group of a profile's attribute requirements. */
#include "profile_attr_group.h"

#include "base.h"
#include "profile.h"
#include "request.h"
#include "request_attribute.h"

// Allocates the group from the pool of the profile's request, so p and its request must be set;
// the attribute list starts with room for five entries.
profile_attr_group *profile_attr_group_new(profile *p, int group_id)
{
    pool_handle pool = p->request->pool;
    profile_attr_group *g = BASE_NEW(pool, profile_attr_group);
    g->profile = p;
    g->group_id = group_id;
    NEW_ARRAY_LIST(g->attributes, 5, request_attribute *, 0, pool);
    return g;
}

void profile_attr_group_add_attribute(profile_attr_group *g, request_attribute *a)
{
    // Appends with no duplicate check: a requirement added twice is listed, and compared, twice.
    ADD_ARRAY_LIST(g->attributes, a);
}

void profile_attr_group_dump(profile_attr_group *g)
{
    // Prints nothing unless the global dump switch is on.
    if (!dump) return;
    xpslog("PROFILE_ATTR_GROUP: ");
    // A group with no owning profile prints -1 as its profile id.
    xpslog("    PROFILE_ATTR_GROUP: profile id: %d", g->profile ? g->profile->id : -1);
    xpslog("    PROFILE_ATTR_GROUP: group_id: %d", g->group_id);
    xpslog("    PROFILE_ATTR_GROUP: attributes: (%d)", g->attributes_size);
    for (int32_t i = 0; i < g->attributes_size; ++i)
        request_attribute_dump(GET_ARRAY_LIST(g->attributes, request_attribute *, i));
}
