#include "product.h"

#include "base.h"
#include "host/host.h"
#include "options.h"
#include "profile.h"
#include "request.h"

/* The text every attribute lookup gives when no node up the hierarchy has a
 * value; its buffer is as wide as an attribute value cell. */
#define PRODUCT_UNDEFINED_BYTES 41

static product *product_make(request *r, const char *id, int sk, int level, int64_t max_id_length)
{
    product *p = BASE_NEW(r->pool, product);
    p->request = r;
    p->serial = request_next_serial(r);
    p->sk = sk;

    if (!id) id = "";
    int64_t length = wzstlen(id);
    if (max_id_length >= 0 && length > max_id_length) length = host_text_cut_length(id, length, max_id_length);
    /* Never smaller than an input id's buffer, so callers may rely on room
     * for PRODUCT_ID_LENGTH characters whatever the node's own id is. */
    int64_t bytes = length < PRODUCT_ID_LENGTH ? PRODUCT_ID_LENGTH + 1 : length + 1;
    p->id = static_cast<char *>(BASE_MALLOC(r->pool, static_cast<uint64_t>(bytes)));
    wzstcat(p->id, bytes, id, length);

    NEW_ARRAY_LIST(p->parents, 10, product *, 0, r->pool);
    NEW_ARRAY_LIST(p->children, 15, product *, 0, r->pool);
    NEW_HASH_MAP(p->attributes, 10, hash_map_int_hash, hash_map_int_eq, r->pool);
    p->level = level;
    /* The top wins over the style and SKU levels: a hierarchy whose style
     * level is 1 still has its single top node. */
    if (level == 1)
        p->type = PRODUCT_TYPE_TOP;
    else if (level == r->options->style_level)
        p->type = PRODUCT_TYPE_STYLE;
    else if (level == r->options->sku_level)
        p->type = PRODUCT_TYPE_SKU;
    else
        p->type = PRODUCT_TYPE_OTHER;
    NEW_HASH_MAP(p->profiles, 10, hash_map_int_hash, hash_map_int_eq, r->pool);
    return p;
}

product *product_new(request *r, const char *id, int sk, int level)
{
    return product_make(r, id, sk, level, PRODUCT_ID_LENGTH);
}

product *product_new_whole_id(request *r, const char *id, int sk, int level)
{
    return product_make(r, id, sk, level, -1);
}

void product_set_parent(product *p, product *parent) { p->parent = parent; }

product *product_get_parent(const product *p) { return p->parent; }

void product_add_parent(product *p, product *ancestor)
{
    if (INDEX_ARRAY_LIST(p->parents, ancestor) >= 0) return;
    ADD_ARRAY_LIST(p->parents, ancestor);
}

void product_add_child(product *p, product *descendant)
{
    if (INDEX_ARRAY_LIST(p->children, descendant) >= 0) return;
    ADD_ARRAY_LIST(p->children, descendant);
}

int product_get_level(const product *p) { return p->level; }

int product_get_type(const product *p) { return p->type; }

void product_set_type_object(product *p, void *object) { p->type_object = object; }

void product_add_attribute(product *p, int attr_sk, char *value)
{
    ADD_HASH_MAP(p->attributes, static_cast<intptr_t>(attr_sk), value);
}

product *product_get_level_parent(const product *p, int level)
{
    for (int32_t i = 0; i < p->parents_size; ++i) {
        product *a = GET_ARRAY_LIST(p->parents, product *, i);
        if (a->level == level) return a;
    }
    return nullptr;
}

char *product_get_attribute_value(product *p, int attr_sk)
{
    char *value = static_cast<char *>(GET_HASH_MAP(p->attributes, static_cast<intptr_t>(attr_sk)));
    if (value) return value;
    /* The nearest level above that has a node decides: a value set on a
     * class reaches every style and SKU below it unless one of them, or a
     * nearer ancestor, has its own. */
    for (int level = p->level - 1; level >= 1; --level) {
        product *a = product_get_level_parent(p, level);
        if (a) return product_get_attribute_value(a, attr_sk);
    }
    char *undefined = static_cast<char *>(BASE_MALLOC(p->request->pool, PRODUCT_UNDEFINED_BYTES));
    wzstcat(undefined, PRODUCT_UNDEFINED_BYTES, "UNDEFINED", -1);
    return undefined;
}

profile *product_add_profile(product *p, int id, int start_dt, int end_dt, int published_dt, int store_cat_id)
{
    profile *pr = profile_new(id, p, start_dt, end_dt, published_dt, store_cat_id);
    ADD_HASH_MAP(p->profiles, static_cast<intptr_t>(id), pr);
    return pr;
}

void product_dump(product *p)
{
    if (!dump) return;
    xpslog("    PRODUCT: ");
    xpslog("        PRODUCT: id: %s", p->id);
    xpslog("        PRODUCT: sk: %d", p->sk);
    xpslog("        PRODUCT: level: %d", p->level);
    if (p->parent) xpslog("        PRODUCT: parent: id: %s, sk: %d", p->parent->id, p->parent->sk);
    xpslog("        PRODUCT: type: %d", p->type);
    xpslog("        PRODUCT: profiles: (%d)", p->profiles_size);
    /* The map is keyed by the profile's id, so the dump needs nothing of the
     * profile record itself. */
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, p->profiles);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        xpslog("            PRODUCT: profile: id: %d", static_cast<int>(static_cast<intptr_t>(e->key)));
    }
}

uint32_t product_hash(uintptr_t key)
{
    return key ? reinterpret_cast<const product *>(key)->serial : 0;
}
