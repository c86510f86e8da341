/*
 * One attribute value: a style's requested attribute (with its name and
 * priority) or a profile's attribute requirement (no name, priority 0).
 */
#ifndef ZDL_REQUEST_ATTRIBUTE_H
#define ZDL_REQUEST_ATTRIBUTE_H

#include <cstdint>

struct request;

struct request_attribute {
    uint32_t serial;  /* the record's serial in the run: tells records of one sk apart in the dump */
    int32_t sk;       /* the attribute's sk */
    char *name;       /* the attribute's name, or null */
    char *value;
    int32_t priority;
    int32_t names_nothing; /* 1: a requirement whose key cell named no attribute, which no attribute meets */
};

/* Keeps the given texts; it does not copy them. */
request_attribute *request_attribute_new(struct request *r, int sk, char *name, char *value, int priority);
char *req_attr_get_value(request_attribute *a);
void req_attr_set_value(request_attribute *a, char *value);
int req_attr_get_priority(request_attribute *a);
/* Marks a profile's requirement read from a key cell that names no
 * attribute: it is never the requirement of an attribute key, however the
 * attributes are keyed, and no product has a value of it. */
void req_attr_set_names_nothing(request_attribute *a);

void request_attribute_dump(request_attribute *a);

#endif
