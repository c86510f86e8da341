/* One attribute value, requested for a style or required by a profile. */
#include "request_attribute.h"

#include "base.h"
#include "request.h"

request_attribute *request_attribute_new(request *r, int sk, char *name, char *value, int priority)
{
    request_attribute *a = BASE_NEW(r->pool, request_attribute);
    a->serial = request_next_serial(r);
    a->sk = sk;
    a->name = name;
    a->value = value;
    a->priority = priority;
    return a;
}

char *req_attr_get_value(request_attribute *a) { return a->value; }
void req_attr_set_value(request_attribute *a, char *value) { a->value = value; }
int req_attr_get_priority(request_attribute *a) { return a->priority; }
void req_attr_set_names_nothing(request_attribute *a) { a->names_nothing = 1; }

void request_attribute_dump(request_attribute *a)
{
    if (!dump) return;
    /* Several records may carry the same sk; the serial tells them apart
     * and, unlike the address, reads the same in every run. */
    xpslog("    REQUEST_ATTRIBUTE %d: ", static_cast<int>(a->serial));
    xpslog("        REQUEST_ATTRIBUTE: name: %s", a->name ? a->name : "");
    xpslog("        REQUEST_ATTRIBUTE: sk: %d", a->sk);
    xpslog("        REQUEST_ATTRIBUTE: value: %s", a->value ? a->value : "");
    xpslog("        REQUEST_ATTRIBUTE: priority: %d", a->priority);
}
