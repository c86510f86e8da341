#include "pack_sku.h"

#include "base.h"
#include "pack.h"
#include "product.h"
#include "request.h"
#include "sku.h"

pack_sku *pack_sku_new(struct pack *p, struct sku *s)
{
    request *r = s && s->request ? s->request : global_request;
    pack_sku *e = BASE_NEW(r->pool, pack_sku);
    e->pack = p;
    e->sku = s;
    e->count = -1;
    return e;
}

void pack_sku_set_count(pack_sku *e, int count)
{
    e->count = count;
    pack *p = e->pack;
    if (!p) return;

    /* An input pack's virtual entries stand for actual entries whose units
     * are already in units_per_inner; counting them again would double the
     * inner. A recommended pack holds only planning entries, all counted. */
    int counts = !e->sku->is_virtual_sku || p->pack_source == PACK_SOURCE_RECOMMENDED;

    /* Setting a count again replaces the entry's share of the inner; adding
     * on top would make the inner look larger than it is, and every cost
     * and need test that divides by it would go wrong. */
    int previous = e->counted_units;
    p->units_per_inner -= previous;
    e->counted_units = 0;
    if (counts) {
        p->units_per_inner += count;
        e->counted_units = count;
    }
    if (counts || previous != 0) p->size_key = 1000 - p->units_per_inner;
}

void pack_sku_unset_count(pack_sku *e)
{
    pack *p = e->pack;
    if (p && e->counted_units != 0) {
        p->units_per_inner -= e->counted_units;
        p->size_key = 1000 - p->units_per_inner;
    }
    e->counted_units = 0;
    e->count = -1;
}

int pack_sku_get_count(const pack_sku *e) { return e->count; }

void pack_sku_dump(pack_sku *e)
{
    xpslog("            PACK_SKU: ");
    xpslog("                PACK_SKU: pack: %s", e->pack && e->pack->id ? e->pack->id : "");
    xpslog("                PACK_SKU: sku: %s", e->sku && e->sku->product ? e->sku->product->id : "");
    xpslog("                PACK_SKU: count: %d", e->count);
    /* Only tells entries apart in the log: the SKU's serial, which (unlike
     * its address) is the same in every run. */
    xpslog("                PACK_SKU: sku pointer: %d", e->sku ? static_cast<int>(e->sku->serial) : 0);
}
