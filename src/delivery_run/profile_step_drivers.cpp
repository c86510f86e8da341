/*
 * Request-level drivers of the size-profile steps: the size-set lookup per
 * style delivery, the profile lookup per store-style delivery, and profile
 * apply per delivery. Each walks the model in the request's order and hands
 * every record to the size-profile services.
 */
#include <cstdint>

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "hash_map.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "store.h"
#include "store_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "workflow_steps.h"

void run_profile_apply(request *r, delivery *d)
{
    if (!d) return;
    double start = wzdtgmt(0);
    if (trace) xpslog("Performing Profile Apply For Delivery %d", d->id);
    for (int32_t t = 0; t < r->styles_size; ++t) {
        style *st = GET_ARRAY_LIST(r->styles, style *, t);
        if (trace) xpslog("    Profile Apply: Style: %s", style_get_prod_id(st));
        for (int32_t i = 0; i < r->stores_size; ++i) {
            store_style *ss = store_get_style(GET_ARRAY_LIST(r->stores, store *, i), st);
            store_style_delivery *ssd = ss ? store_style_get_delivery(ss, d) : nullptr;
            if (!ssd) continue;
            profile_apply(r, ssd);
            check_terminate();
            profile_apply_geo_qty_flag(ssd);
            check_terminate();
        }
        profile_apply_total_qty_flag(r, st, d);
        check_terminate();
        profile_apply_round(r, st, d);
        check_terminate();
    }
    profile_apply_balance_to_profile(r, d);
    if (trace) xpslog("TIME: Total time for Profile Apply = %f", wzdtgmt(0) - start);
}

void run_profile_lookup(request *r)
{
    if (trace) xpslog("Performing Profile Lookup... ");
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(r->stores, store *, i);
        for (int32_t j = 0; j < s->store_styles_size; ++j) {
            store_style *ss = GET_ARRAY_LIST(s->store_styles, store_style *, j);
            for (int32_t k = 0; k < ss->store_style_delivs_size; ++k) {
                store_style_delivery *ssd = GET_ARRAY_LIST(ss->store_style_delivs, store_style_delivery *, k);
                /* A plan given by the input or an earlier lookup stands. */
                if (ssd->profile_plans_size > 0) continue;
                profile_plan *plan = find_best_profile(r, ssd);
                check_terminate();
                if (plan) {
                    store_style_delivery_add_profile(ssd, plan);
                    continue;
                }
                style *st = ssd->style;
                log_detailed_message(r->error_handler, 453, style_get_product(st), s->geo, ssd->delivery, MSG_WARNING,
                                     {style_get_prod_id(st), store_get_geo_id(s), ssd->delivery->id});
                /* Applying needs a profile for every store style; without one
                 * the apply would split the need by nothing. */
                if (r->options->run_lkd)
                    log_detailed_message(r->error_handler, 458, style_get_product(st), s->geo, ssd->delivery,
                                         MSG_FATAL);
            }
        }
    }
    check_terminate();
}

/* Runs the lookup for a store category other than the default once, when
 * some store of that category plans the style in this delivery. */
static void lookup_store_category(request *r, style_delivery *sd, style *st, delivery *d, int cat)
{
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store *s = GET_ARRAY_LIST(r->stores, store *, i);
        if (!store_has_store_cat(s, cat)) continue;
        store_delivery *sdl = store_get_delivery(s, d);
        if (!sdl || !store_deliv_get_style(sdl, st)) continue;
        perform_sizeset_lookup(r, sd, cat);
        return;
    }
}

void run_sizeset_lookup(request *r)
{
    options *o = r->options;
    if (trace) xpslog("Performing Size Set Lookup... ");
    for (int32_t i = 0; i < r->deliveries_size; ++i) {
        delivery *d = GET_ARRAY_LIST(r->deliveries, delivery *, i);
        for (int32_t t = 0; t < r->styles_size; ++t) {
            style *st = GET_ARRAY_LIST(r->styles, style *, t);
            style_delivery *sd = style_get_delivery(st, d);
            if (!sd) continue;
            perform_sizeset_lookup(r, sd, o->default_store_cat);
            if (o->allow_store_cat == 1) {
                hash_map_iterator it;
                INIT_HASH_MAP_ITERATOR(it, o->store_cat_nm_by_id);
                while (it.has_next) {
                    hash_map_entry *e = it.next(&it);
                    int cat = static_cast<int>(static_cast<intptr_t>(e->key));
                    if (cat != o->default_store_cat) lookup_store_category(r, sd, st, d, cat);
                }
            }
            if (sd->profile_plans_by_store_cat_size == 0) {
                /* The warning names the top of the geography; a request
                 * without that node names all stores instead. */
                geo *top = request_get_geo_by_sk(r, 1);
                log_detailed_message(r->error_handler, 453, style_get_product(st), top, d, MSG_WARNING,
                                     {style_get_prod_id(st), top ? top->id : "all stores", d->id});
            }
        }
    }
    check_terminate();
}

