#include "store_order_out.h"

#include <cstdint>

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "request.h"
#include "saturating.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"

/* Message: a pack without a positive count of inners per outer was ordered in inners. */
#define MSG_PACK_WITHOUT_INNERS 330

/* Inners one outer of the pack holds. A pack whose count is not positive
 * holds none: its outers carry no goods and every inner stays loose, so no
 * quantity is ever divided by it. */
static int32_t inners_per_outer(const pack *p)
{
    return p->num_inners > 0 ? p->num_inners : 0;
}

/* A solver's quantity as whole units, truncated towards zero. A value that
 * is not a number counts as none; one beyond the integers is held at the
 * nearest bound. */
static int32_t truncate_units(double x)
{
    if (x != x) return 0;
    if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(x);
}

static void report_pack_without_inners(const store_order_out *o)
{
    store_delivery *sd = o->store_delivery;
    store *s = sd ? sd->store : nullptr;
    request *r = s ? s->request : global_request;
    log_detailed_message(r->error_handler, MSG_PACK_WITHOUT_INNERS, nullptr, s ? s->geo : nullptr, o->delivery,
                         MSG_FATAL,
                         {pack_get_id(o->pack), o->pack->num_inners, store_get_geo_id(s),
                          o->delivery ? o->delivery->id : -1});
}

/* Whole outers out of the inners: total inners = n x outers + inners. */
static void fold(store_order_out *o, int outers, int inners)
{
    int32_t n = inners_per_outer(o->pack);
    if (n == 0) {
        if (inners != 0) report_pack_without_inners(o);
        o->num_outers = outers;
        o->num_loose_inners = inners;
        return;
    }
    o->num_outers = sat_add(outers, inners / n);
    o->num_loose_inners = inners % n;
}

store_order_out *store_order_out_new(struct store_delivery *sd, struct pack *p, struct delivery *d, int outers,
                                     int inners)
{
    store_order_out *o = BASE_NEW(sd->store->request->pool, store_order_out);
    o->pack = p;
    o->delivery = d;
    o->store_delivery = sd;
    o->inner_handle_cost = -1.0;
    o->outer_handle_cost = -1.0;
    fold(o, outers, inners);
    return o;
}

void store_order_out_update(store_order_out *o, int outers, int inners, struct optimization_unit *unit)
{
    store_delivery *sd = o->store_delivery;
    double t0 = sd->current_cost;
    double h0 = o->current_handling_cost;
    double m0 = sd->current_mismatch_cost;
    int32_t n = inners_per_outer(o->pack);

    /* Inners taken away beyond the loose ones open one outer. */
    if (inners < 0 && outers > 0 && n > 0) {
        outers -= 1;
        inners += n;
    }

    int32_t change = sat_int(static_cast<int64_t>(n) * (static_cast<int64_t>(outers) - o->num_outers) +
                             (static_cast<int64_t>(inners) - o->num_loose_inners));
    fold(o, outers, inners);
    store_order_out_update_handling_cost(o);

    pack *p = o->pack;
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *e = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        int32_t u = e->count;
        store_sku_delivery *sskud =
            static_cast<store_sku_delivery *>(GET_HASH_MAP(sd->store_sku_delivs_by_sku, e->sku));
        /* The readers give a store every SKU (and its style) of each pack
         * it can receive; a gap here is a fault of the model, not of the
         * input. */
        ZDL_ASSERT(sskud != 0);
        ZDL_ASSERT(sskud->store_style_delivery != 0);
        sd->current_mismatch_cost -= sskud->current_mismatch_cost;
        store_sku_deliv_update_current_mismatch(sskud,
                                                truncate_units(static_cast<double>(u) * change + sskud->optimal_qty));
        sd->current_mismatch_cost += sskud->current_mismatch_cost;
        sskud->store_style_delivery->ordered_qty =
            sat_int(sskud->store_style_delivery->ordered_qty + static_cast<int64_t>(u) * change);
    }

    sd->current_cost = ((t0 - h0) - m0) + o->current_handling_cost + sd->current_mismatch_cost;

    /* The unit's violation score and total cost follow the store's. */
    if (unit) {
        opt_unit_update_store_violations(unit, sd);
        opt_unit_update_current_cost(unit, t0, sd->current_cost);
    }
}

void store_order_out_update_handling_cost(store_order_out *o)
{
    options *opt = o->store_delivery->store->request->options;
    o->current_handling_cost =
        (o->num_outers * o->outer_handle_cost + o->num_loose_inners * o->inner_handle_cost) * opt->handling_cost_factor;
}

void store_order_out_delete(store_order_out *o, struct store_delivery *sd)
{
    REMOVE_ARRAY_LIST(sd->store_orders_out, o);
    if (GET_HASH_MAP(sd->store_orders_out_by_pack, o->pack) == o) REMOVE_HASH_MAP(sd->store_orders_out_by_pack, o->pack);
    /* Also out of the scratch list, so no later walk of it meets freed memory. */
    REMOVE_ARRAY_LIST(sd->relevant_orders_out, o);
    BASE_FREE(sd->store->request->pool, o, sizeof(store_order_out));
}

int store_order_out_get_num_outers(const store_order_out *o) { return o ? o->num_outers : 0; }

int store_order_out_get_num_inners(const store_order_out *o)
{
    if (!o) return 0;
    return sat_int(static_cast<int64_t>(o->num_outers) * inners_per_outer(o->pack) + o->num_loose_inners);
}

int store_order_out_get_qty_by_style(const store_order_out *o, struct style *st)
{
    return sat_mul(store_order_out_get_num_inners(o), pack_get_qty_by_style(o->pack, st));
}

int store_order_out_get_qty_by_sku(const store_order_out *o, struct sku *k)
{
    return sat_mul(store_order_out_get_num_inners(o), pack_get_qty_by_sku(o->pack, k));
}

double store_order_out_get_order_qty(const store_order_out *o)
{
    return static_cast<double>(store_order_out_get_num_inners(o)) * pack_get_qty(o->pack);
}

void store_order_out_dump(store_order_out *o)
{
    store *s = o->store_delivery ? o->store_delivery->store : nullptr;
    xpslog("            STORE_ORDER_OUT: ");
    xpslog("                STORE_ORDER_OUT: store: %s", store_get_geo_id(s));
    xpslog("                STORE_ORDER_OUT: pack: %s", o->pack ? pack_get_id(o->pack) : "");
    xpslog("                STORE_ORDER_OUT: delivery: %d", o->delivery ? o->delivery->id : -1);
    xpslog("                STORE_ORDER_OUT: num_outers: %d", o->num_outers);
    xpslog("                STORE_ORDER_OUT: num_loose_inners: %d", o->num_loose_inners);
    xpslog("                STORE_ORDER_OUT: inner_handle_cost: %.3f", o->inner_handle_cost);
    xpslog("                STORE_ORDER_OUT: outer_handle_cost: %.3f", o->outer_handle_cost);
    xpslog("                STORE_ORDER_OUT: current_handling_cost: %.3f", o->current_handling_cost);
}
