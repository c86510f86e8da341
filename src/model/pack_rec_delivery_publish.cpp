/*
 * Publishing recommended packs: a pack made under a pack recommendation
 * delivery's settings joins the model (unless an existing pack makes it
 * superfluous), gets its inners per outer, and is offered in the setting's
 * delivery at every DC and store with opening and handling costs.
 * Withdrawing takes it out of the delivery again, and a carry-over offers
 * packs recommended for earlier deliveries once more.
 */
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_pack.h"
#include "dc_pack_delivery.h"
#include "delivery.h"
#include "delivery_type.h"
#include "host/host.h"
#include "options.h"
#include "pack.h"
#include "pack_delivery.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_rec_store_cost.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_pack_delivery.h"

#define DEFAULT_HANDLING_COST 0.1

static request *prd_request(pack_rec_delivery *prd)
{
    return prd->pack_rec && prd->pack_rec->request ? prd->pack_rec->request : global_request;
}

int pack_rec_delivery_get_inners_per_outer(const pack_rec_delivery *prd, int units)
{
    /* Only a positive inner size divides. An empty pack holds one inner; a
     * negative size would turn a negative maximum into a positive count, and
     * the least int divided by -1 is no int at all. */
    if (!prd || prd->break_packs == 0 || units <= 0) return 1;
    /* A pack that may be broken fills the largest outer with whole inners.
     * An outer maximum below the inner size (warned of when the settings
     * were read) or none at all (-1) would give outers without inners; such
     * a pack holds one inner per outer. */
    int q = prd->units_per_outer_max / units;
    return q > 0 ? q : 1;
}

void pack_rec_delivery_determine_pack_multiples(pack_rec_delivery *prd, pack *p)
{
    pack_set_num_inners(p, pack_rec_delivery_get_inners_per_outer(prd, pack_get_qty(p)));
    pack_set_type(p, 0);
}

/* The store pack delivery of the pack at the store in delivery `dl` that
 * carries costs, or null. */
static store_pack_delivery *priced_store_pack_delivery(store *s, pack *p, delivery *dl)
{
    store_delivery *sd = store_get_delivery(s, dl);
    return sd ? store_deliv_get_pack_delivery(sd, p, dl) : nullptr;
}

/* Copies the handling costs of a carried-over pack from the first delivery
 * that offered it at this store. Costs that were never set (-1.0) are not
 * copied: they would make the pack's handling cost negative. Returns 1 when
 * costs were copied. */
static int copy_carried_costs(store_pack_delivery *spd, store_pack_delivery *from)
{
    if (!from || from->outer_handle_cost < 0.0 || from->inner_handle_cost < 0.0) return 0;
    store_pack_delivery_set_costs(spd, from->outer_handle_cost, from->inner_handle_cost);
    return 1;
}

static void carried_store_costs(pack_rec_delivery *prd, pack *p, store *s, store_pack_delivery *spd)
{
    request *r = prd_request(prd);
    if (r->options->has_packrec_delivery_types == 0) {
        /* The first delivery that offers the pack; d itself offers it by now. */
        delivery *first = nullptr;
        for (delivery *dl = request_get_first_delivery(r); dl; dl = request_get_next_delivery(r, dl)) {
            if (pack_get_delivery(p, dl)) {
                first = dl;
                break;
            }
        }
        if (first && copy_carried_costs(spd, priced_store_pack_delivery(s, p, first))) return;
        xpslog("WARNING: pack handling costs couldn't be found for pack %s, using default of 0.1", p->id);
        store_pack_delivery_set_costs(spd, DEFAULT_HANDLING_COST, DEFAULT_HANDLING_COST);
        return;
    }
    /* Delivery types: the types before the setting's own, in id order. */
    int looked = 0, last_offered = 0;
    for (int32_t ti = 0; ti < r->delivery_types_size; ++ti) {
        delivery_type *t = GET_ARRAY_LIST(r->delivery_types, delivery_type *, ti);
        if (t == prd->delivery_type) break;
        for (int32_t di = 0; di < t->deliveries_size; ++di) {
            delivery *dl = GET_ARRAY_LIST(t->deliveries, delivery *, di);
            looked = 1;
            last_offered = pack_get_delivery(p, dl) != nullptr;
            if (last_offered && copy_carried_costs(spd, priced_store_pack_delivery(s, p, dl))) return;
        }
    }
    if (!looked || !last_offered) xpslog("ERROR: we cannot identify the original pack_delivery for pack %s", p->id);
    xpslog("WARNING: pack handling costs couldn't be found for pack %s, using default of 0", p->id);
    store_pack_delivery_set_costs(spd, DEFAULT_HANDLING_COST, DEFAULT_HANDLING_COST);
}

void pack_rec_delivery_assign_pack_to_geos(pack_rec_delivery *prd, pack *p, int carry)
{
    if (!prd) {
        if (trace) xpslog("ERROR: Cannot publish packs, Pack Rec Delivery is null");
        return;
    }
    request *r = prd_request(prd);
    int units = pack_get_qty(p);
    delivery *d = prd->delivery;
    pack_rec_delivery *own = pack_get_pack_rec_delivery(p);
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(x, d);
        if (!dcd) continue;
        dc_pack *dp = dc_get_pack(x, p);
        pack_delivery *pd = pack_get_delivery(p, d);
        dc_pack_delivery *dpd = dc_get_pack_delivery(x, p, d);
        if (trace && (!dp || !pd || !dpd))
            xpslog("NULL %d %d %d %d %d", p != nullptr, prd != nullptr, dpd != nullptr, dp != nullptr, pd != nullptr);
        if (!dp) dp = dc_add_pack(x, p);
        if (!pd) pd = pack_add_delivery(p, d);
        if (!dpd) dpd = dc_add_pack_delivery(x, p, d);
        if (!dc_delivery_has_pack(dcd, p)) dc_delivery_add_pack(dcd, p);
        if (!dc_delivery_has_dc_pack_delivery(dcd, dpd)) dc_delivery_add_dc_pack_delivery(dcd, dpd);

        double rate = prd->outer_handle_dsct_rate;
        if (rate < 0.0) {
            if (carry == 1 && own) rate = own->outer_handle_dsct_rate;
            if (rate < 0.0) rate = 0.0;
        }

        if (prd->open_cost_per_inner != -1.0) {
            dc_pack_delivery_set_opening_cost(dpd, p->num_inners * prd->open_cost_per_inner);
        } else if (carry == 1) {
            if (own)
                dc_pack_delivery_set_opening_cost(
                    dpd, own->open_cost_per_inner < 0.0 ? 0.0 : p->num_inners * own->open_cost_per_inner);
            else if (dpd->opening_cost < 0.0)
                /* Kept as it was, but never the unset -1.0, which would pay
                 * the DC for opening the pack. */
                dc_pack_delivery_set_opening_cost(dpd, 0.0);
        } else {
            dc_pack_delivery_set_opening_cost(dpd, 0.0);
        }

        for (int32_t j = 0; j < dcd->store_deliveries_size; ++j) {
            store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, j);
            pack_rec_store_cost *c = pack_rec_delivery_get_cost(prd, units, sd->store);
            store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
            if (!spd) spd = store_deliv_add_pack_delivery(sd, p, d);
            double h = c ? pack_rec_store_cost_get_inner_cost(c) : -1.0;
            if (c && h != -1.0) {
                if (p->num_inners < 2)
                    store_pack_delivery_set_costs(spd, h, h);
                else
                    store_pack_delivery_set_costs(spd, (1.0 - rate) * h * p->num_inners, h);
            } else if (carry == 0) {
                store_pack_delivery_set_costs(spd, DEFAULT_HANDLING_COST, DEFAULT_HANDLING_COST);
            } else {
                carried_store_costs(prd, p, sd->store, spd);
            }
        }
    }
}

pack *pack_rec_delivery_publish(pack_rec_delivery *prd, pack *p, int mode, style *st, int is_new)
{
    request *r = prd_request(prd);
    if (is_new == 1) {
        pack_rec_delivery_determine_pack_multiples(prd, p);
        pack *dup = request_get_duplicate_pack(r, p, mode, prd->delivery);
        if (dup)
            p = dup;
        else
            request_add_existing_pack(r, p);
    }
    if (!pack_get_delivery(p, prd->delivery)) pack_rec_delivery_assign_pack_to_geos(prd, p, 0);
    if (!pack_get_pack_rec_delivery(p) || prd->allow_prior_delivery_packs == 0) pack_set_pack_rec_delivery(p, prd);
    if (prd->allow_multi_style_pack_rec == 0 && !p->style) pack_set_style(p, st);
    return p;
}

void pack_rec_delivery_carryover_prior_packs(pack_rec_delivery *prd)
{
    if (prd->allow_prior_delivery_packs != 1) return;
    request *r = prd_request(prd);
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (p->pack_source != PACK_SOURCE_RECOMMENDED) continue;
        for (int32_t k = 0; k < prd->styles_size; ++k) {
            if (pack_get_qty_by_style(p, GET_ARRAY_LIST(prd->styles, style *, k)) > 0) {
                pack_rec_delivery_assign_pack_to_geos(prd, p, 1);
                break;
            }
        }
    }
}

void pack_rec_delivery_unpublish(pack_rec_delivery *prd, pack *p)
{
    /* The vendor's bulk packs are what every store can always fall back on. */
    if (p->pack_source == PACK_SOURCE_INPUT && p->is_bulk == 1) return;
    request *r = prd_request(prd);
    delivery *d = prd->delivery;
    pack_delivery *pd = pack_get_delivery(p, d);
    if (pd) {
        pack_remove_delivery(p, d);
        BASE_FREE(r->pool, pd, sizeof(pack_delivery));
    }
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);) {
        store_delivery *sd = w.store_delivery;
        store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, p, d);
        if (!spd) continue;
        store_deliv_remove_pack_delivery(sd, spd);
        store_pack_delivery_delete(spd);
    }
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *x = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(x, d);
        dc_pack_delivery *dpd = dcd ? dc_get_pack_delivery(x, p, d) : nullptr;
        if (!dpd) continue;
        dc_remove_pack_delivery(x, dpd);
        dc_delivery_remove_dc_pack_delivery(dcd, dpd);
        dc_delivery_remove_pack(dcd, p);
        BASE_FREE(r->pool, dpd, sizeof(dc_pack_delivery));
        if (p->pack_deliveries_size == 0) {
            dc_pack *dp = dc_get_pack(x, p);
            if (dp) {
                dc_remove_pack(x, dp);
                BASE_FREE(r->pool, dp, sizeof(dc_pack));
            }
        }
    }
}
