/*
 * A logical group of a profile's attribute requirements: the lookup
 * matches a style's requested attributes against each group on its own.
 */
#ifndef ZDL_PROFILE_ATTR_GROUP_H
#define ZDL_PROFILE_ATTR_GROUP_H

#include <cstdint>

#include "array_list.h"

struct profile;
struct request_attribute;

struct profile_attr_group {
    struct profile *profile;
    int32_t group_id;               /* LOGICAL_GROUP_ID */
    ARRAY_LIST_FIELDS(attributes);  /* request_attribute, in the order added */
};

/* Made through profile_add_attr_group only. */
profile_attr_group *profile_attr_group_new(struct profile *p, int group_id);
void profile_attr_group_add_attribute(profile_attr_group *g, struct request_attribute *a);

void profile_attr_group_dump(profile_attr_group *g);

#endif
