/* A size profile: its clusters, its attribute requirements, its window. */
#include "profile.h"

#include "base.h"
#include "delivery.h"
#include "geo.h"
#include "string_equals.h"
#include "product.h"
#include "profile_attr_group.h"
#include "profile_cluster.h"
#include "request.h"
#include "request_attribute.h"
#include "store.h"

// Uses global_request when there is no product. A new profile starts eligible (1), with an empty
// cluster map and an empty attribute group list.
profile *profile_new(int id, product *p, int start_dt, int end_dt, int published_dt, int store_cat_id)
{
    request *r = p ? p->request : global_request;
    pool_handle pool = r->pool;
    profile *pr = BASE_NEW(pool, profile);
    pr->request = r;
    pr->id = id;
    pr->product = p;
    pr->start_dt = start_dt;
    pr->end_dt = end_dt;
    pr->published_dt = published_dt;
    pr->store_cat_id = store_cat_id;
    pr->eligible = 1;
    NEW_HASH_MAP(pr->clusters, 20, hash_map_int_hash, hash_map_int_eq, pool);
    NEW_ARRAY_LIST(pr->attr_groups, 5, profile_attr_group *, 0, pool);
    return pr;
}

profile_cluster *profile_add_cluster(profile *p, int cluster_id)
{
    profile_cluster *pc = profile_cluster_new(p, cluster_id);
    ADD_HASH_MAP(p->clusters, cluster_id, pc);
    /* The average cluster serves every store that no cluster names. */
    if (cluster_id == request_get_average_cluster(p->request)) p->average_cluster = pc;
    return pc;
}

profile_cluster *profile_get_cluster(profile *p, int cluster_id)
{
    return static_cast<profile_cluster *>(GET_HASH_MAP(p->clusters, cluster_id));
}

// Each cluster's direct stores are checked before its classified stores, but cluster by cluster. A
// classified match in a cluster met earlier in the map's order therefore wins over a direct match
// in a later cluster. flag is 0 for a direct match, 1 for a classified match, and -1 for the
// average cluster.
profile_cluster *profile_get_store_cluster(profile *p, store *s, int *flag)
{
    if (s && s->geo) {
        int sk = s->geo->sk;
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, p->clusters);
        while (it.has_next) {
            profile_cluster *pc = static_cast<profile_cluster *>(it.next(&it)->value);
            if (GET_HASH_MAP(pc->stores, sk)) {
                *flag = 0;
                return pc;
            }
            if (GET_HASH_MAP(pc->classified_stores, sk)) {
                *flag = 1;
                return pc;
            }
        }
    }
    *flag = -1;
    return p->average_cluster;
}

profile_cluster *profile_get_cluster_with_max_stores(profile *p)
{
    profile_cluster *best = nullptr;
    int32_t best_count = 0;
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, p->clusters);
    while (it.has_next) {
        profile_cluster *pc = static_cast<profile_cluster *>(it.next(&it)->value);
        // The strict > keeps the first cluster met on a tie and skips clusters with no stores.
        // Null is returned when there are no clusters or every one is empty.
        if (pc->stores_size > best_count) {
            best = pc;
            best_count = pc->stores_size;
        }
    }
    return best;
}

int profile_is_expired(profile *p, delivery *d)
{
    // Both window ends are inclusive. With start 100 and end 200, dates 100 and 200 are live,
    // while 99 and 201 are expired.
    return (d->date < p->start_dt || d->date > p->end_dt) ? 1 : 0;
}

int profile_covers_all_stores(profile *p)
{
    return p->store_cat_id == request_get_default_store_cat(p->request) ? 1 : 0;
}

int profile_get_store_cat_id(profile *p) { return p->store_cat_id; }
const char *profile_get_store_cat_nm(profile *p) { return request_get_store_cat_nm(p->request, p->store_cat_id); }
int profile_is_eligible(profile *p) { return p->eligible; }
void profile_set_eligible(profile *p, int eligible) { p->eligible = eligible; }
int profile_get_is_user_profile(profile *p) { return p->is_user_profile; }
void profile_set_is_user_profile(profile *p, int is_user_profile) { p->is_user_profile = is_user_profile; }

/* ---- attribute requirements ---- */

profile_attr_group *profile_add_attr_group(profile *p, int group_id)
{
    // A duplicate group id adds nothing and returns null, not the existing group.
    // profile_add_attribute therefore looks the group up first.
    if (profile_get_attr_group(p, group_id)) return nullptr;
    profile_attr_group *g = profile_attr_group_new(p, group_id);
    ADD_ARRAY_LIST(p->attr_groups, g);
    return g;
}

profile_attr_group *profile_get_attr_group(profile *p, int group_id)
{
    for (int32_t i = 0; i < p->attr_groups_size; ++i) {
        profile_attr_group *g = GET_ARRAY_LIST(p->attr_groups, profile_attr_group *, i);
        if (g->group_id == group_id) return g;
    }
    return nullptr;
}

int profile_get_num_attr_groups(profile *p) { return p->attr_groups_size; }

request_attribute *profile_add_attribute(profile *p, int attr_sk, char *value, int group_id)
{
    // The attribute's value pointer is kept as given, and the attribute is added to the group even
    // when the same sk is already there. This lets one group hold several requirements for one
    // attribute.
    request_attribute *a = request_attribute_new(p->request, attr_sk, nullptr, value, 0);
    profile_attr_group *g = profile_get_attr_group(p, group_id);
    if (!g) g = profile_add_attr_group(p, group_id);
    profile_attr_group_add_attribute(g, a);
    return a;
}

// Null counts as empty text, so a null value equals "".
static int text_equals(const char *a, const char *b) { return string_equals(a ? a : "", b ? b : ""); }

/* The group's requirements of the attribute; a group the profile lacks
 * holds none, so every test below answers 0 for it. */
typedef int (*attr_test_fn)(const request_attribute *a, const char *value);

// Stops at the first requirement with this sk that names something and passes the test. It answers
// 0 when the group is missing or has no such requirement.
static int any_attribute(profile *p, int attr_sk, const char *value, int group_id, attr_test_fn test)
{
    profile_attr_group *g = profile_get_attr_group(p, group_id);
    if (!g) return 0;
    for (int32_t i = 0; i < g->attributes_size; ++i) {
        request_attribute *a = GET_ARRAY_LIST(g->attributes, request_attribute *, i);
        if (a->sk == attr_sk && !a->names_nothing && test(a, value)) return 1;
    }
    return 0;
}

static int is_match(const request_attribute *a, const char *value) { return text_equals(a->value, value); }
static int is_mismatch(const request_attribute *a, const char *value)
{
    // The ALL value never conflicts. Because a group can hold several requirements for one sk,
    // requirements "RED" and "BLUE" tested against "RED" make both match and mismatch answer 1.
    return !text_equals(a->value, value) && !text_equals(a->value, PROFILE_ATTR_VALUE_ALL);
}
static int is_all(const request_attribute *a, const char *) { return text_equals(a->value, PROFILE_ATTR_VALUE_ALL); }

int profile_is_attribute_match(profile *p, int attr_sk, const char *value, int group_id)
{
    return any_attribute(p, attr_sk, value, group_id, is_match);
}

int profile_is_attribute_mismatch(profile *p, int attr_sk, const char *value, int group_id)
{
    return any_attribute(p, attr_sk, value, group_id, is_mismatch);
}

int profile_has_attr_value_all(profile *p, int attr_sk, int group_id)
{
    // is_all ignores the value, so none is passed.
    return any_attribute(p, attr_sk, nullptr, group_id, is_all);
}

void profile_dump(profile *p)
{
    // Unlike the other dumps, this one logs even when the dump flag is off.
    xpslog("PROFILE: ");
    xpslog("PROFILE: id: %d", p->id);
    xpslog("PROFILE: clusters: (%d)", p->clusters_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, p->clusters);
    while (it.has_next) profile_cluster_dump(static_cast<profile_cluster *>(it.next(&it)->value));
    xpslog("PROFILE: attr_groups: (%d)", p->attr_groups_size);
    for (int32_t i = 0; i < p->attr_groups_size; ++i)
        profile_attr_group_dump(GET_ARRAY_LIST(p->attr_groups, profile_attr_group *, i));
    xpslog("PROFILE: eligible: %d", p->eligible);
}
