#include "geo.h"

#include "base.h"
#include "host/host.h"
#include "options.h"
#include "request.h"

geo *geo_new(request *r, const char *id, int sk, int level, int facility_type)
{
    geo *g = BASE_NEW(r->pool, geo);
    g->request = r;
    g->sk = sk;
    g->id = static_cast<char *>(BASE_MALLOC(r->pool, GEO_ID_LENGTH + 1));
    if (id) wzstcat(g->id, GEO_ID_LENGTH + 1, id, -1);
    NEW_ARRAY_LIST(g->parents, 10, geo *, 0, r->pool);
    NEW_ARRAY_LIST(g->children, 50, geo *, 0, r->pool);
    g->level = level;
    /* The top node is the top whatever its facility type: a chain whose
     * head office is also a DC still has one root. A DC sits outside the
     * level scheme, so no level-based walk mistakes it for a store. */
    if (level == 1) {
        g->type = GEO_TYPE_TOP;
    } else if (facility_type == GEO_FACILITY_DC) {
        g->type = GEO_TYPE_DC;
        g->level = -1;
    } else if (level == r->options->store_level) {
        g->type = GEO_TYPE_STORE;
    } else {
        g->type = GEO_TYPE_OTHER;
    }
    return g;
}

void geo_add_parent(geo *g, geo *ancestor)
{
    if (INDEX_ARRAY_LIST(g->parents, ancestor) >= 0) return;
    ADD_ARRAY_LIST(g->parents, ancestor);
}

void geo_add_child(geo *g, geo *descendant)
{
    if (INDEX_ARRAY_LIST(g->children, descendant) >= 0) return;
    ADD_ARRAY_LIST(g->children, descendant);
}

int geo_get_level(const geo *g) { return g->level; }

int geo_get_type(const geo *g) { return g->type; }

void geo_set_type_obj(geo *g, void *object) { g->type_obj = object; }

void geo_dump(geo *g)
{
    if (!dump) return;
    xpslog("    GEO: ");
    xpslog("        GEO: id: %s", g->id);
    xpslog("        GEO: sk: %d", g->sk);
    xpslog("        GEO: level: %d", g->level);
    xpslog("        GEO: type: %d", g->type);
}
