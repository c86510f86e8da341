/*
 * Splitting one delivery into optimization units: parts that can be solved
 * one at a time without one solve changing what another may do.
 *
 * SKUs that share a pack, a style limit or a recommendation limit must be
 * solved together, or two solves would each spend the same limit; SKUs that
 * nothing ties together become units of their own; and a unit whose limits
 * do not reach across DCs is solved once per DC, which keeps each solve
 * small. The scan orders below decide which unit survives a merge and so the
 * order of the solves: they are part of the result.
 */
#include <cstdint>

#include "calc_request_optimization_units.h"

#include "array_list.h"
#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_order_out.h"
#include "delivery.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_sku.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_delivery_walk.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

namespace {

struct scratch {
    ARRAY_LIST_FIELDS(bound_styles); /* styles of recommendation settings that bind their SKUs together */
    ARRAY_LIST_FIELDS(placed_skus);  /* SKUs already given to a recommendation unit */
};

int sku_delivery_has_limit(const sku_delivery *kd)
{
    return kd && (kd->order_min > 0 || kd->order_max >= 0) ? 1 : 0;
}

int style_delivery_has_limit(const style_delivery *sd)
{
    return sd && (sd->order_min > 0 || sd->order_max >= 0) ? 1 : 0;
}

int pack_rec_delivery_is_limited(const pack_rec_delivery *p)
{
    return p->num_total_pack_max >= 0 || p->num_pack_rec_max > 0 || p->num_vendor_pack_max >= 0 ? 1 : 0;
}

int unit_has_pack_rec_delivery(optimization_unit *u, pack_rec_delivery *p)
{
    return INDEX_ARRAY_LIST(u->pack_rec_deliveries, p) >= 0 ? 1 : 0;
}

/* Takes a unit out of the delivery's list and frees it. */
void drop_unit(delivery *d, optimization_unit *u)
{
    REMOVE_ARRAY_LIST(d->optimization_units, u);
    optimization_unit_delete(u);
}

/* 1 when the pack ties the unit: it carries one of the unit's SKUs, or a
 * SKU of a style whose limits the unit's SKUs of that style share. */
int unit_relates_to_pack(request *r, delivery *d, scratch *sc, optimization_unit *u, pack *k)
{
    for (int32_t i = 0; i < k->pack_skus_size; ++i) {
        sku *s = GET_ARRAY_LIST(k->pack_skus, pack_sku *, i)->sku;
        for (int32_t j = 0; j < u->skus_size; ++j) {
            sku *x = GET_ARRAY_LIST(u->skus, sku *, j);
            if (x == s) return 1;
            style *st = x->style;
            if (!st || st != s->style) continue;
            if (style_delivery_has_limit(style_get_delivery(st, d))) return 1;
            if (INDEX_ARRAY_LIST(sc->bound_styles, st) >= 0) return 1;
            if (request_get_style_has_store_constr(r, st, d)) return 1;
        }
    }
    return 0;
}

/* What a merged unit brings along: its SKUs and settings the owner lacks. */
void take_skus_and_settings(optimization_unit *owner, optimization_unit *u)
{
    for (int32_t i = 0; i < u->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(u->skus, sku *, i);
        if (!opt_unit_has_sku(owner, k)) opt_unit_add_sku(owner, k);
    }
    for (int32_t i = 0; i < u->pack_rec_deliveries_size; ++i) {
        pack_rec_delivery *p = GET_ARRAY_LIST(u->pack_rec_deliveries, pack_rec_delivery *, i);
        if (!unit_has_pack_rec_delivery(owner, p)) opt_unit_add_pack_rec_delivery(owner, p);
    }
}

/* Whether a store of the delivery limits each of the request's pack types,
 * asked once per delivery: the answer is a scan of every store, and the
 * pairwise test below would otherwise repeat it for every pair of units. */
struct constrained_types {
    int32_t count;
    int32_t *types;
    int32_t *has;
};

int constrained_type_has(request *r, delivery *d, const constrained_types *ct, int type)
{
    for (int32_t i = 0; i < ct->count; ++i)
        if (ct->types[i] == type) return ct->has[i];
    return request_get_pack_type_has_constr(r, type, d);
}

/* 1 when a pack of a and a pack of b share a pack type that a store of the
 * delivery limits: the store's limit counts the inners of both. */
int units_share_constrained_type(request *r, delivery *d, const constrained_types *ct, optimization_unit *a,
                                 optimization_unit *b)
{
    for (int32_t i = 0; i < a->packs_size; ++i) {
        int type = GET_ARRAY_LIST(a->packs, pack *, i)->pack_type;
        if (type <= 0) continue;
        for (int32_t j = 0; j < b->packs_size; ++j) {
            if (GET_ARRAY_LIST(b->packs, pack *, j)->pack_type != type) continue;
            if (constrained_type_has(r, d, ct, type)) return 1;
        }
    }
    return 0;
}

int unit_has_style_in_delivery(optimization_unit *u, delivery *d)
{
    for (int32_t i = 0; i < u->skus_size; ++i) {
        style *st = GET_ARRAY_LIST(u->skus, sku *, i)->style;
        if (st && style_get_delivery(st, d)) return 1;
    }
    return 0;
}

/* A unit whose limits reach across DCs must be solved whole. */
int unit_is_separable_by_dc(optimization_unit *u, delivery *d)
{
    for (int32_t i = 0; i < u->pack_rec_deliveries_size; ++i)
        if (pack_rec_delivery_is_limited(GET_ARRAY_LIST(u->pack_rec_deliveries, pack_rec_delivery *, i))) return 0;
    for (int32_t i = 0; i < u->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(u->skus, sku *, i);
        if (sku_delivery_has_limit(sku_get_delivery(k, d))) return 0;
        if (k->style && style_delivery_has_limit(style_get_delivery(k->style, d))) return 0;
    }
    return 1;
}

/* 1 when some store of the request needs the SKU in this delivery. */
int sku_is_needed_at_a_store(request *r, delivery *d, sku *k)
{
    for (store_delivery_walk w = store_delivery_walk_one(r, d); store_delivery_walk_next(&w);)
        if (GET_HASH_MAP(w.store_delivery->store_sku_delivs_by_sku, k)) return 1;
    return 0;
}

void build_recommendation_units(request *r, delivery *d, scratch *sc)
{
    pack_rec *root = request_get_pack_rec(r);
    for (int32_t i = 0; i < root->pack_rec_deliveries_size; ++i) {
        pack_rec_delivery *p = GET_ARRAY_LIST(root->pack_rec_deliveries, pack_rec_delivery *, i);
        if (p->delivery != d || !pack_rec_delivery_is_limited(p)) continue;
        if (p->allow_multi_style_pack_rec != 1) {
            for (int32_t j = 0; j < p->styles_size; ++j) ADD_ARRAY_LIST(sc->bound_styles, GET_ARRAY_LIST(p->styles, style *, j));
            continue;
        }
        /* Packs may span the setting's styles: they are one unit. */
        optimization_unit *u = delivery_add_optimization_unit(d);
        opt_unit_add_pack_rec_delivery(u, p);
        for (int32_t j = 0; j < p->styles_size; ++j) {
            style *st = GET_ARRAY_LIST(p->styles, style *, j);
            for (int32_t s = 0; s < st->skus_size; ++s) {
                sku *k = GET_ARRAY_LIST(st->skus, sku *, s);
                opt_unit_add_sku(u, k);
                ADD_ARRAY_LIST(sc->placed_skus, k);
            }
            for (int32_t s = 0; s < r->packs_size; ++s) {
                pack *k = GET_ARRAY_LIST(r->packs, pack *, s);
                if (pack_get_qty_by_style(k, st) != 0 && pack_get_delivery(k, d) && !opt_unit_has_pack(u, k))
                    opt_unit_add_pack(u, k);
            }
        }
    }
}

void build_sku_units(request *r, delivery *d, scratch *sc)
{
    for (int32_t i = 0; i < r->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(r->skus, sku *, i);
        ZDL_ASSERT(k != 0);
        /* An actual SKU is planned through the virtual SKU that stands for it. */
        if (k->is_virtual_sku == 0 && k->virtual_sku) continue;
        if (INDEX_ARRAY_LIST(sc->placed_skus, k) >= 0) continue;
        sku_delivery *kd = sku_get_delivery(k, d);
        style_delivery *sd = k->style ? style_get_delivery(k->style, d) : nullptr;
        if (!sku_is_needed_at_a_store(r, d, k) && !(kd && kd->order_min > 0) && !(sd && sd->order_min > 0)) continue;
        optimization_unit *u = delivery_add_optimization_unit(d);
        opt_unit_add_sku(u, k);
        pack_rec_delivery *p = k->style ? style_get_pack_rec_delivery(k->style, d) : nullptr;
        if (p && !unit_has_pack_rec_delivery(u, p)) opt_unit_add_pack_rec_delivery(u, p);
    }
}

void tie_units_by_pack(request *r, delivery *d, scratch *sc)
{
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *k = GET_ARRAY_LIST(r->packs, pack *, i);
        if (!pack_get_delivery(k, d)) continue;
        optimization_unit *owner = nullptr;
        for (int32_t j = 0; j < d->optimization_units_size; ++j) {
            optimization_unit *u = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, j);
            if (u->skus_size == 0 || !unit_relates_to_pack(r, d, sc, u, k)) continue;
            if (!owner) {
                owner = u;
                if (!opt_unit_has_pack(owner, k)) opt_unit_add_pack(owner, k);
                continue;
            }
            for (int32_t s = 0; s < u->packs_size; ++s) {
                pack *q = GET_ARRAY_LIST(u->packs, pack *, s);
                if (!opt_unit_has_pack(owner, q)) opt_unit_add_pack(owner, q);
            }
            take_skus_and_settings(owner, u);
            drop_unit(d, u);
            --j; /* the next unit has moved into this place */
        }
    }
}

void tie_units_by_pack_type(request *r, delivery *d)
{
    /* Nothing below adds or removes a limit, so the answers hold for the
     * whole walk. */
    constrained_types ct{};
    ct.count = r->pack_types_size;
    uint64_t bytes = static_cast<uint64_t>(ct.count > 0 ? ct.count : 1) * sizeof(int32_t);
    ct.types = static_cast<int32_t *>(BASE_MALLOC(r->pool, bytes));
    ct.has = static_cast<int32_t *>(BASE_MALLOC(r->pool, bytes));
    for (int32_t i = 0; i < ct.count; ++i) {
        ct.types[i] = GET_ARRAY_LIST(r->pack_types, int32_t, i);
        ct.has[i] = request_get_pack_type_has_constr(r, ct.types[i], d);
    }
    for (int32_t a = 0; a < d->optimization_units_size; ++a) {
        optimization_unit *ua = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, a);
        int32_t b = a + 1;
        while (b < d->optimization_units_size) {
            optimization_unit *ub = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, b);
            if (!units_share_constrained_type(r, d, &ct, ua, ub)) {
                ++b;
                continue;
            }
            for (int32_t s = 0; s < ub->packs_size; ++s) opt_unit_add_pack(ua, GET_ARRAY_LIST(ub->packs, pack *, s));
            take_skus_and_settings(ua, ub);
            drop_unit(d, ub);
        }
    }
    BASE_FREE(r->pool, ct.types, bytes);
    BASE_FREE(r->pool, ct.has, bytes);
}

void prune_units(delivery *d)
{
    for (int32_t i = 0; i < d->optimization_units_size;) {
        optimization_unit *u = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i);
        if (u->packs_size == 0 || u->skus_size == 0 || !unit_has_style_in_delivery(u, d)) {
            drop_unit(d, u);
            continue;
        }
        ++i;
    }
}

/* One unit per DC of the delivery, each with the unit's SKUs and packs. */
void split_unit_by_dc(request *r, delivery *d, optimization_unit *u)
{
    for (int32_t i = 0; i < r->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (!dcd) continue;
        optimization_unit *n = delivery_add_optimization_unit(d);
        for (int32_t s = 0; s < u->skus_size; ++s) opt_unit_add_sku(n, GET_ARRAY_LIST(u->skus, sku *, s));
        for (int32_t s = 0; s < u->packs_size; ++s) opt_unit_add_pack(n, GET_ARRAY_LIST(u->packs, pack *, s));
        opt_unit_add_dc(n, c);
        opt_unit_add_dc_delivery(n, dcd);
    }
}

void complete_dc(optimization_unit *u, dc *c, dc_delivery *dcd, delivery *d)
{
    for (int32_t i = 0; i < u->packs_size; ++i) {
        dc_pack_delivery *dpd = dc_get_pack_delivery(c, GET_ARRAY_LIST(u->packs, pack *, i), d);
        if (dpd) opt_unit_add_dc_pack_delivery(u, dpd);
    }
    for (int32_t i = 0; i < dcd->dc_orders_in_size; ++i) {
        dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, i);
        if (!opt_unit_has_pack(u, oi->pack)) continue;
        opt_unit_add_dc_order_in(u, oi);
        if (oi->num_outers_min > 0 || oi->num_outers_max >= 0) opt_unit_set_has_pack_constraints(u, 1);
    }
    for (int32_t i = 0; i < dcd->dc_orders_out_size; ++i) {
        dc_order_out *oo = GET_ARRAY_LIST(dcd->dc_orders_out, dc_order_out *, i);
        if (opt_unit_has_pack(u, oo->pack)) opt_unit_add_dc_order_out(u, oo);
    }
    for (int32_t i = 0; i < dcd->store_deliveries_size; ++i) {
        store_delivery *sd = GET_ARRAY_LIST(dcd->store_deliveries, store_delivery *, i);
        opt_unit_add_store_delivery(u, sd);
        opt_unit_add_store(u, sd->store);
        for (int32_t j = 0; j < sd->store_orders_out_size; ++j) {
            store_order_out *o = GET_ARRAY_LIST(sd->store_orders_out, store_order_out *, j);
            if (opt_unit_has_pack(u, o->pack)) opt_unit_add_store_order_out(u, o);
        }
        for (int32_t j = 0; j < u->packs_size; ++j) {
            store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, GET_ARRAY_LIST(u->packs, pack *, j), d);
            if (spd) opt_unit_add_store_pack_delivery(u, spd);
        }
        for (int32_t j = 0; j < sd->store_sku_delivs_size; ++j) {
            store_sku_delivery *e = GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, j);
            if (opt_unit_has_sku(u, e->sku)) opt_unit_add_store_sku_delivery(u, e);
        }
        for (int32_t j = 0; j < sd->store_style_delivs_size; ++j) {
            store_style_delivery *e = GET_ARRAY_LIST(sd->store_style_delivs, store_style_delivery *, j);
            if (opt_unit_has_style(u, e->style) && !opt_unit_has_store_style_delivery(u, e))
                opt_unit_add_store_style_delivery(u, e);
        }
    }
}

void complete_unit(request *r, delivery *d, int algo, optimization_unit *u)
{
    options *o = r->options;
    if (u->dcs_size == 0) {
        for (int32_t i = 0; i < r->dcs_size; ++i) {
            dc *c = GET_ARRAY_LIST(r->dcs, dc *, i);
            dc_delivery *dcd = dc_get_delivery(c, d);
            if (!dcd) continue;
            opt_unit_add_dc(u, c);
            opt_unit_add_dc_delivery(u, dcd);
        }
    }
    u->handling_factor = o->handling_cost_factor;
    u->mismatch_factor = o->mismatch_penalty_factor;
    u->over_factor = o->over_penalty_factor;
    u->under_factor = o->under_penalty_factor;
    for (int32_t i = 0; i < u->skus_size; ++i) {
        sku *k = GET_ARRAY_LIST(u->skus, sku *, i);
        sku_delivery *kd = sku_get_delivery(k, d);
        if (sku_delivery_has_limit(kd)) opt_unit_add_sku_delivery(u, kd);
        style *st = k->style;
        if (!st || opt_unit_has_style(u, st)) continue;
        opt_unit_add_style(u, st);
        style_delivery *sd = style_get_delivery(st, d);
        if (style_delivery_has_limit(sd)) opt_unit_add_style_delivery(u, sd);
    }
    if ((algo == 1 || algo == 2) && o->run_rec) {
        for (int32_t i = 0; i < u->styles_size; ++i) {
            pack_rec_delivery *p = style_get_pack_rec_delivery(GET_ARRAY_LIST(u->styles, style *, i), d);
            if (p && pack_rec_delivery_is_limited(p) && !unit_has_pack_rec_delivery(u, p))
                opt_unit_add_pack_rec_delivery(u, p);
        }
    }
    for (int32_t i = 0; i < u->dcs_size; ++i) {
        dc *c = GET_ARRAY_LIST(u->dcs, dc *, i);
        dc_delivery *dcd = dc_get_delivery(c, d);
        if (dcd) complete_dc(u, c, dcd, d);
    }
    vendor *v = request_get_vendor(r);
    if (v) {
        for (int32_t i = 0; i < v->vendor_orders_in_size; ++i) {
            vendor_order_in *oi = GET_ARRAY_LIST(v->vendor_orders_in, vendor_order_in *, i);
            if (oi->delivery != d || !opt_unit_has_pack(u, oi->pack)) continue;
            opt_unit_add_vendor_order_in(u, oi);
            if (oi->num_outers_min > 0 || oi->num_outers_max >= 0) opt_unit_set_has_pack_constraints(u, 1);
        }
    }
}

} // namespace

void calc_request_optimization_units(request *r, delivery *d, int algo)
{
    scratch sc{};
    NEW_ARRAY_LIST(sc.bound_styles, r->styles_size, style *, 0, r->pool);
    NEW_ARRAY_LIST(sc.placed_skus, r->skus_size, sku *, 0, r->pool);

    if ((algo == 1 || algo == 2) && r->options->run_rec && request_get_pack_rec(r)) build_recommendation_units(r, d, &sc);
    build_sku_units(r, d, &sc);

    if (d->optimization_units_size > 0) {
        tie_units_by_pack(r, d, &sc);
        tie_units_by_pack_type(r, d);
        prune_units(d);
        if (r->options->scenario_cd != 2) {
            for (int32_t i = 0; i < d->optimization_units_size; ++i) {
                optimization_unit *u = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i);
                opt_unit_set_is_separable_by_dc(u, unit_is_separable_by_dc(u, d));
            }
        }
        /* The list grows (per-DC units) and shrinks (split or empty units)
         * while it is walked: a unit that leaves makes room for the next. */
        for (int32_t i = 0; i < d->optimization_units_size;) {
            optimization_unit *u = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, i);
            if (opt_unit_get_is_separable_by_dc(u) == 1) {
                split_unit_by_dc(r, d, u);
                opt_unit_set_is_separable_by_dc(u, 0);
                REMOVE_ARRAY_LIST(d->optimization_units, u);
                continue;
            }
            complete_unit(r, d, algo, u);
            if (u->store_sku_deliveries_size == 0) {
                REMOVE_ARRAY_LIST(d->optimization_units, u);
                continue;
            }
            ++i;
        }
    }

    DELETE_ARRAY_LIST(sc.bound_styles);
    DELETE_ARRAY_LIST(sc.placed_skus);
}
