/*
 * The benchmark heuristic of a whole-unit search: an integer plan built
 * from scratch inside the node's column bounds, without any LP. The forced
 * outers are placed first, then every DC orders for its stores (a greedy
 * start pack per store and a local search on the store's mismatch cost),
 * each DC rounds its requests to whole outers within its maximum, and the
 * inners are handed to the stores one at a time, neediest store first. The
 * plan is then checked, repaired, checked by the solver and offered when it
 * beats the incumbent. The node problem itself is never changed.
 *
 * Instance positions are unit positions here: the heuristic only runs on the
 * whole-unit instance.
 */
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pfit.h"
#include "request.h"
#include "saturating.h"
#include "sku.h"
#include "store.h"
#include "store_sku_delivery.h"
#include "style.h"

namespace {

// Start value of the cheapest-choice searches: a cost at or above 1e20 is never picked as best.
const double kBig = 1e20;

pack *pack_at(const pFitInfo *info, int p) { return GET_ARRAY_LIST(info->unit->packs, pack *, p); }
sku *sku_at(const pFitInfo *info, int k) { return GET_ARRAY_LIST(info->unit->skus, sku *, k); }
int n_inners(const pFitInfo *info, int p) { return pack_get_num_inners(pack_at(info, p)); }
// Used as the units of SKU k that one inner of pack p adds to a store.
int cnt(const pFitInfo *info, int p, int k) { return pack_get_qty_by_sku(pack_at(info, p), sku_at(info, k)); }
int r_int(double v) { return PFit_RoundToInt(v, nullptr); }

/* r(v / n) of a pack's inners or units; a pack without inners or units
 * (never set up) takes nothing rather than dividing by zero. */
int r_div(double v, int n) { return n > 0 ? r_int(v / n) : 0; }

// Row-major store x SKU index, formed in 64 bits so that s * nSkus cannot overflow int.
double &rem_need(pFitInfo *info, int s, int k) { return info->remNeed[static_cast<int64_t>(s) * info->nSkus + k]; }
int &sku_units(pFitInfo *info, int s, int k) { return info->storeSkuUnits[static_cast<int64_t>(s) * info->nSkus + k]; }
int &store_inners(pFitInfo *info, int s, int p) { return info->storeInners[static_cast<int64_t>(s) * info->nPacks + p]; }
int &dc_inners(pFitInfo *info, int d, int p) { return info->dcInners[static_cast<int64_t>(d) * info->nPacks + p]; }
// Row-major DC x pack maximum of outers, as build_plan sets it from the node's bounds.
int max_dc(const pFitInfo *info, int d, int p) { return info->maxDcOuters[static_cast<int64_t>(d) * info->nPacks + p]; }

const options *run_options(const pFitInfo *info) { return info->unit->request->options; }

double sku_cost(const pFitInfo *info, store_sku_delivery *x, int q, double need)
{
    const options *o = run_options(info);
    // The three penalty factors come from the run's options, so every cost in the heuristic uses
    // the same weights.
    return store_sku_deliv_calc_cost(x, q, need, o->mismatch_penalty_factor, o->over_penalty_factor,
                                     o->under_penalty_factor);
}

/* cost(s, storeSkuUnits[s]): the store's mismatch over the SKUs it has a
 * delivery for. */
double store_cost(pFitInfo *info, int s)
{
    double c = 0.0;
    for (int k = 0; k < info->nSkus; ++k) {
        store_sku_delivery *x = PFit_StoreSkuDeliv(info, s, k);
        // SKUs without a delivery at the store add nothing.
        if (x) c += sku_cost(info, x, sku_units(info, s, k), store_sku_deliv_get_need(x));
    }
    return c;
}

/* Adds (sign 1) or takes away (sign -1) one inner of pack p at store s. */
void move_units(pFitInfo *info, int s, int p, int sign)
{
    for (int k = 0; k < info->nSkus; ++k) sku_units(info, s, k) += sign * cnt(info, p, k);
}

/* The store's cost after `sign` inners of p, units put back afterwards. */
double cost_with(pFitInfo *info, int s, int p, int sign)
{
    move_units(info, s, p, sign);
    double c = store_cost(info, s);
    // Taking away the same counts restores the units exactly, so pricing a move leaves the plan
    // unchanged.
    move_units(info, s, p, -sign);
    return c;
}

double min_rem_need(pFitInfo *info, int s)
{
    double m = kBig;
    for (int k = 0; k < info->nSkus; ++k)
        if (k == 0 || rem_need(info, s, k) < m) m = rem_need(info, s, k);
    return m;
}

// A pack already in use stays usable after its kind has closed.
int usable(const pFitInfo *info, int p) { return info->packInUse[p] || info->packAllowed[p]; }

void take_into_use(pFitInfo *info, int p)
{
    // Each pack counts once towards the distinct-pack limits, however many inners it gets.
    if (info->packInUse[p]) return;
    info->packInUse[p] = 1;
    PFit_Update_Num_Distinct_Packs(info, p);
}

/* ---- pack kinds of a PRD ---- */

enum { KIND_REC = 1, KIND_VENDOR = 2, KIND_TOTAL = 3 };

int is_rec_of(const pack *pk, const pack_rec_delivery *prd)
{
    return pack_get_source_flg(pk) == PACK_SOURCE_RECOMMENDED && pack_get_pack_rec_delivery(pk) == prd;
}
int is_vendor(const pack *pk) { return pack_get_source_flg(pk) == PACK_SOURCE_INPUT && pack_get_is_bulk(pk) != 1; }

int of_kind(const pack *pk, const pack_rec_delivery *prd, int kind)
{
    // Recommended packs count for their own PRD only, vendor packs (input, not bulk) for any PRD,
    // and the total kind takes both.
    return (kind != KIND_VENDOR && is_rec_of(pk, prd)) || (kind != KIND_REC && is_vendor(pk));
}

/* The pack belongs to the PRD's kind: any style of the PRD when it does not
 * allow multi-style packs and st is none, only style st when given. */
int in_kind(pFitInfo *info, int p, pack_rec_delivery *prd, int kind, style *st)
{
    pack *pk = pack_at(info, p);
    if (!of_kind(pk, prd, kind)) return 0;
    if (st) return pack_get_style(pk) == st;
    if (prd->allow_multi_style_pack_rec == 1) return 1;
    style *own = pack_get_style(pk);
    return own && INDEX_ARRAY_LIST(prd->styles, own) >= 0;
}

void set_allowed(pFitInfo *info, pack_rec_delivery *prd, int kind, style *st, int value)
{
    for (int p = 0; p < info->nPacks; ++p)
        if (in_kind(info, p, prd, kind, st)) info->packAllowed[p] = value;
}

/* One count of a kind up; at the limit the kind's packs close. */
void count_kind(pFitInfo *info, int p, pack_rec_delivery *prd, int kind, style *st, int limit, int *used)
{
    // A negative limit means no limit and nothing is counted. Reaching the limit closes every pack
    // of the kind, or only those of style st when it is given.
    if (limit < 0 || !in_kind(info, p, prd, kind, st)) return;
    *used += 1;
    if (*used >= limit) set_allowed(info, prd, kind, st, 0);
}

} // namespace

void PFit_Update_Num_Distinct_Packs(pFitInfo *info, int p)
{
    optimization_unit *unit = info->unit;
    pack *pk = pack_at(info, p);
    pack_rec_delivery *prd = nullptr;
    // A recommended pack is counted against its own PRD; any other pack against the unit's first
    // PRD, when the unit has one.
    if (pack_get_source_flg(pk) == PACK_SOURCE_RECOMMENDED)
        prd = pack_get_pack_rec_delivery(pk);
    else if (info->nPRDs > 0)
        prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, 0);
    if (!prd) return;
    const int rec = prd->num_pack_rec_max, vend = prd->num_vendor_pack_max, tot = prd->num_total_pack_max;
    if (prd->allow_multi_style_pack_rec == 1) {
        int i = INDEX_ARRAY_LIST(unit->pack_rec_deliveries, prd);
        if (i < 0 || i >= info->nPRDs) return;
        // A negative total limit counts recommended and vendor packs separately; otherwise one
        // total count is kept.
        if (tot < 0) {
            count_kind(info, p, prd, KIND_REC, nullptr, rec, &info->prdUsedRec[i]);
            count_kind(info, p, prd, KIND_VENDOR, nullptr, vend, &info->prdUsedVendor[i]);
        } else {
            count_kind(info, p, prd, KIND_TOTAL, nullptr, tot, &info->prdUsedTotal[i]);
        }
        return;
    }
    style *st = pack_get_style(pk);
    int y = st ? INDEX_ARRAY_LIST(unit->styles, st) : -1;
    // A pack without a style, or whose style is not one of the unit's, is not counted.
    if (y < 0 || y >= info->nStyles) return;
    if (tot < 0) {
        count_kind(info, p, prd, KIND_REC, st, rec, &info->styleUsedRec[y]);
        count_kind(info, p, prd, KIND_VENDOR, st, vend, &info->styleUsedVendor[y]);
    } else {
        count_kind(info, p, prd, KIND_TOTAL, st, tot, &info->styleUsedTotal[y]);
    }
}

void PFit_BenchHeur_Allocate_Inner(pFitInfo *info, int *store, int *packOut)
{
    *store = -1;
    *packOut = -1;
    const LVQ_IntArr *stores = info->allocStores, *packs = info->allocPacks;
    // With no candidate store or pack, both outputs stay -1 and the caller stops handing out.
    if (stores->count == 0 || packs->count == 0) return;
    int s = -1;
    double best = -kBig;
    // The store with the largest remaining total need wins, and on ties the first of them.
    for (int i = 0; i < stores->count; ++i)
        if (info->storeRemNeed[stores->items[i]] > best) {
            best = info->storeRemNeed[stores->items[i]];
            s = stores->items[i];
        }
    /* Needs at or below -1e20 leave no store ahead of the start value; the
     * inner still goes to a candidate, the first. */
    if (s < 0) s = stores->items[0];
    int p = -1;
    best = kBig;
    // The pack whose next inner leaves that store cheapest wins, and on ties the first.
    for (int i = 0; i < packs->count; ++i) {
        double c = cost_with(info, s, packs->items[i], 1);
        if (c < best) {
            best = c;
            p = packs->items[i];
        }
    }
    /* Every candidate priced at 1e20 or more: hand out the first. */
    if (p < 0) p = packs->items[0];
    // Only remaining needs and units move here; the caller adds the inner to the store's and the
    // DC's counts.
    for (int k = 0; k < info->nSkus; ++k) {
        int c = cnt(info, p, k);
        if (c <= 0) continue;
        rem_need(info, s, k) -= c;
        info->storeRemNeed[s] -= c;
        sku_units(info, s, k) += c;
    }
    info->storeMinRemNeed[s] = min_rem_need(info, s);
    *store = s;
    *packOut = p;
}

void PFit_BenchHeur_Allocate(pFitInfo *info)
{
    const double *X = info->benchX;
    for (int s = 0; s < info->nStores; ++s) {
        // Inners and units are reloaded from benchX, so a round of allocation starts from what the
        // last one wrote.
        for (int p = 0; p < info->nPacks; ++p) store_inners(info, s, p) = PFit_TruncToInt(X[PFit_colNLI(info, s, p)]);
        store *sto = GET_ARRAY_LIST(info->unit->stores, store *, s);
        double sum = 0.0;
        for (int k = 0; k < info->nSkus; ++k) {
            int u = PFit_TruncToInt(X[PFit_colNPO(info, s, k)]);
            sku_units(info, s, k) = u;
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, s, k);
            // Remaining need is the delivery's need minus the units. A SKU the store carries
            // without a delivery counts its units as negative need, and any other SKU counts
            // nothing.
            double r = 0.0;
            if (x)
                r = store_sku_deliv_get_need(x) - u;
            else if (sto && store_get_sku(sto, sku_at(info, k)))
                r = -static_cast<double>(u);
            rem_need(info, s, k) = r;
            sum += r;
        }
        info->storeRemNeed[s] = sum;
    }
    for (int d = 0; d < info->nInstDCs; ++d) {
        // The DC's total is read once, so one inner is handed out per counted inner, unless the
        // time runs out first.
        const int times = info->dcTotalInners[d];
        for (int t = 0; t < times; ++t) {
            if (PFit_TimeIsUp(info)) break;
            LVQ_IntArr *ap = info->allocPacks, *as = info->allocStores;
            ap->count = as->count = 0;
            for (int p = 0; p < info->nPacks; ++p)
                if (dc_inners(info, d, p) > 0) ap->items[ap->count++] = p;
            for (int i = 0; i < info->dcNumStores[d]; ++i) {
                int s = info->dcStores[d][i];
                // Only stores still short of every SKU are candidates; when none is, all of the
                // DC's stores are.
                if (info->storeMinRemNeed[s] > 0) as->items[as->count++] = s;
            }
            if (as->count == 0)
                for (int i = 0; i < info->dcNumStores[d]; ++i) as->items[as->count++] = info->dcStores[d][i];
            int s = -1, p = -1;
            PFit_BenchHeur_Allocate_Inner(info, &s, &p);
            /* A DC without stores, or with fewer inners than it counted
             * (inconsistent node bounds), keeps what is left. */
            if (s < 0 || p < 0) break;
            store_inners(info, s, p) += 1;
            dc_inners(info, d, p) -= 1;
        }
    }
    double *W = info->benchX;
    // The allocation is written back, so benchX holds the stores' inners and units for the next
    // step.
    for (int s = 0; s < info->nStores; ++s) {
        for (int p = 0; p < info->nPacks; ++p) W[PFit_colNLI(info, s, p)] = store_inners(info, s, p);
        for (int k = 0; k < info->nSkus; ++k) W[PFit_colNPO(info, s, k)] = sku_units(info, s, k);
    }
}

int PFit_BenchHeur_LocalSearch_Add(pFitInfo *info, int s)
{
    int moves = 0;
    const LVQ_IntArr *op = info->orderPacks;
    for (;;) {
        if (PFit_TimeIsUp(info)) return moves;
        // One pack is added per round: the cheapest usable one, and only if it lowers the store's
        // cost strictly. Ties or no usable pack end the search.
        double cur = store_cost(info, s), best = kBig;
        int bp = -1;
        for (int i = 0; i < op->count; ++i) {
            int p = op->items[i];
            if (!usable(info, p)) continue;
            double c = cost_with(info, s, p, 1);
            if (c < best) {
                best = c;
                bp = p;
            }
        }
        if (bp < 0 || !(best < cur)) return moves;
        store_inners(info, s, bp) += 1;
        move_units(info, s, bp, 1);
        take_into_use(info, bp);
        ++moves;
    }
}

int PFit_BenchHeur_LocalSearch_Remove(pFitInfo *info, int s)
{
    int moves = 0;
    const LVQ_IntArr *op = info->orderPacks;
    for (;;) {
        if (PFit_TimeIsUp(info)) return moves;
        double cur = store_cost(info, s), best = kBig;
        int bp = -1;
        for (int i = 0; i < op->count; ++i) {
            int p = op->items[i];
            // Only packs the store holds can lose an inner; removing needs no permission check.
            if (store_inners(info, s, p) == 0) continue;
            double c = cost_with(info, s, p, -1);
            if (c < best) {
                best = c;
                bp = p;
            }
        }
        if (bp < 0 || !(best < cur)) return moves;
        store_inners(info, s, bp) -= 1;
        move_units(info, s, bp, -1);
        ++moves;
    }
}

int PFit_BenchHeur_LocalSearch_Replace(pFitInfo *info, int s)
{
    int moves = 0;
    const LVQ_IntArr *op = info->orderPacks;
    for (;;) {
        if (PFit_TimeIsUp(info)) return moves;
        double cur = store_cost(info, s), best = kBig;
        int bj = -1, bm = -1;
        for (int a = 0; a < op->count; ++a) {
            int j = op->items[a];
            if (store_inners(info, s, j) == 0) continue;
            // Pack j's inner is taken out while every replacement m is priced, then put back
            // before the next j, so each pair is priced from the same plan.
            move_units(info, s, j, -1);
            for (int b = 0; b < op->count; ++b) {
                int m = op->items[b];
                if (m == j || !usable(info, m)) continue;
                double c = cost_with(info, s, m, 1);
                if (c < best) {
                    best = c;
                    bj = j;
                    bm = m;
                }
            }
            move_units(info, s, j, 1);
        }
        if (bj < 0 || !(best < cur)) return moves;
        store_inners(info, s, bj) -= 1;
        move_units(info, s, bj, -1);
        store_inners(info, s, bm) += 1;
        move_units(info, s, bm, 1);
        take_into_use(info, bm);
        ++moves;
    }
}

int PFit_BenchHeur_Order_d(pFitInfo *info, int d)
{
    const LVQ_IntArr *op = info->orderPacks, *os = info->orderStores;
    double *W = info->benchX;
    for (int i = 0; i < os->count; ++i) {
        int s = os->items[i];
        // The order packs restart at zero inners. Units are reloaded from benchX, so they hold
        // only what earlier allocations gave the store.
        for (int a = 0; a < op->count; ++a) store_inners(info, s, op->items[a]) = 0;
        for (int k = 0; k < info->nSkus; ++k) sku_units(info, s, k) = PFit_TruncToInt(W[PFit_colNPO(info, s, k)]);
    }
    for (int i = 0; i < os->count; ++i) {
        int s = os->items[i];
        int start = -1;
        double best = kBig;
        for (int a = 0; a < op->count; ++a) {
            int p = op->items[a];
            if (!usable(info, p)) continue;
            double c = 0.0;
            for (int k = 0; k < info->nSkus; ++k) {
                store_sku_delivery *x = PFit_StoreSkuDeliv(info, s, k);
                if (!x) continue;
                /* The share truncates: only a pack holding nothing but this
                 * SKU counts one unit of it. */
                c += sku_cost(info, x, PFit_TruncToInt(info->packSkuShare[static_cast<int64_t>(p) * info->nSkus + k]),
                              rem_need(info, s, k) / info->storeRemNeed[s]);
            }
            if (c < best) {
                best = c;
                start = p;
            }
        }
        if (start >= 0) {
            double S = 0.0;
            // S is the remaining need over the SKUs the start pack carries.
            for (int k = 0; k < info->nSkus; ++k)
                if (cnt(info, start, k) > 0) S += rem_need(info, s, k);
            store_inners(info, s, start) = 0;
            if (S >= 0) {
                // The start pack gets round(S / units per inner) inners; S = 25 with 12 units per
                // inner gives r(2.08) = 2. A negative S gives none.
                int q = r_div(S, info->packUnitsPerInner[start]);
                store_inners(info, s, start) += q;
                for (int k = 0; k < info->nSkus; ++k) sku_units(info, s, k) += q * cnt(info, start, k);
                if (q > 0) take_into_use(info, start);
            }
        }
        // Add, remove and replace repeat until one whole pass makes no move.
        for (;;) {
            int a = PFit_BenchHeur_LocalSearch_Add(info, s);
            int b = PFit_BenchHeur_LocalSearch_Remove(info, s);
            if (a + b + PFit_BenchHeur_LocalSearch_Replace(info, s) == 0) break;
        }
    }
    int direct = 1;
    for (int a = 0; a < op->count && direct; ++a) {
        int p = op->items[a];
        // Stores order directly only when every order pack is one inner per outer and has no DC
        // maximum (INT_MAX); then inners are outers one for one.
        if (n_inners(info, p) != 1 || max_dc(info, d, p) != INT_MAX) direct = 0;
    }
    if (direct) {
        for (int i = 0; i < os->count; ++i) {
            int s = os->items[i];
            for (int a = 0; a < op->count; ++a) {
                int p = op->items[a];
                int q = store_inners(info, s, p);
                W[PFit_colNLI(info, s, p)] += q;
                W[PFit_colNODC(info, d, p)] += q;
                W[PFit_colNO(info, p)] += q;
            }
            for (int k = 0; k < info->nSkus; ++k) W[PFit_colNPO(info, s, k)] = sku_units(info, s, k);
        }
        // A direct order leaves nothing for the DC to hand out, so it adds no inners to the next
        // round.
        return 0;
    }
    for (int a = 0; a < op->count; ++a) {
        int j = op->items[a];
        int64_t sum = 0;
        for (int i = 0; i < os->count; ++i) sum += store_inners(info, os->items[i], j);
        dc_inners(info, d, j) = r_int(static_cast<double>(sum));
        // The stores' inners become whole outers, capped by the DC's room. With 14 inners asked, 4
        // inners per outer and room for 10 outers, r(3.5) = 4 outers, so the DC gets 16 inners.
        double w = std::fmin(r_div(dc_inners(info, d, j), n_inners(info, j)),
                             max_dc(info, d, j) - W[PFit_colNODC(info, d, j)]);
        int wi = PFit_TruncToInt(w);
        dc_inners(info, d, j) = r_int(static_cast<double>(n_inners(info, j)) * wi);
        W[PFit_colNODC(info, d, j)] += wi;
        W[PFit_colNO(info, j)] += wi;
    }
    int64_t total = 0;
    for (int p = 0; p < info->nPacks; ++p) total += dc_inners(info, d, p);
    // The sum covers every pack's DC inners, and build_plan uses it as the DC's total for the next
    // allocation.
    return r_int(static_cast<double>(total));
}

namespace {

/* Step 2 of a run: every pack open, then each PRD's limits of 0 close its
 * kinds (a later PRD overwrites an earlier one). */
void set_permissions(pFitInfo *info)
{
    optimization_unit *unit = info->unit;
    // Every pack starts open, and the loop below only closes or reopens whole kinds.
    for (int p = 0; p < info->nPacks; ++p) info->packAllowed[p] = 1;
    for (int i = 0; i < info->nPRDs; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, i);
        if (!prd) continue;
        if (prd->allow_multi_style_pack_rec == 1) {
            // Counters are reset for each PRD, so the distinct-pack counts start from zero on
            // every run.
            info->prdUsedRec[i] = info->prdUsedVendor[i] = info->prdUsedTotal[i] = 0;
        } else {
            for (int y = 0; y < info->nStyles; ++y) {
                style *st = GET_ARRAY_LIST(unit->styles, style *, y);
                if (INDEX_ARRAY_LIST(prd->styles, st) < 0) continue;
                info->styleUsedRec[y] = info->styleUsedVendor[y] = info->styleUsedTotal[y] = 0;
            }
        }
        const int rec = prd->num_pack_rec_max, vend = prd->num_vendor_pack_max, tot = prd->num_total_pack_max;
        if (tot < 0) {
            // A limit of 0 closes the kind and a positive one opens it again, while a negative
            // limit leaves it as it was.
            if (rec >= 0) set_allowed(info, prd, KIND_REC, nullptr, rec > 0);
            if (vend >= 0) set_allowed(info, prd, KIND_VENDOR, nullptr, vend > 0);
        } else {
            set_allowed(info, prd, KIND_TOTAL, nullptr, tot > 0);
        }
    }
}

// Logs only above the given level and only when a log handler is set.
int logs(const pFitInfo *info, int level) { return info->unit->pfloglevel > level && info->logHandler; }

/* The forced outers of pack p that no DC took yet go round the DCs in
 * order, one outer to each DC with room per round, until none is left or no
 * DC has room. Whole rounds are counted at once: a round changes nothing
 * but the counts, so k rounds in a row give every DC with room k outers as
 * long as each keeps room and outers remain for all of them. */
void deal_outers_round_robin(pFitInfo *info, int p, int np)
{
    const int nD = info->nInstDCs;
    double *W = info->benchX;
    while (info->remMinOuters[p] > 0) {
        int64_t withRoom = 0;
        double fewest = 0.0;
        for (int d = 0; d < nD; ++d) {
            const double room = max_dc(info, d, p) - W[PFit_colNODC(info, d, p)];
            if (!(room > 0)) continue;
            // fewest is the smallest room among the DCs that still have room.
            fewest = withRoom == 0 ? room : std::fmin(fewest, room);
            withRoom += 1;
        }
        if (withRoom == 0) return;
        /* Rounds in which every DC with room still has room afterwards: a
         * DC with a fraction of an outer of room takes one more outer and
         * then has none, as one round at a time would do. */
        int64_t rounds = std::min<int64_t>(static_cast<int64_t>(std::ceil(fewest)) - 1,
                                           info->remMinOuters[p] / withRoom);
        if (rounds >= 1) {
            for (int d = 0; d < nD; ++d) {
                const int c = PFit_colNODC(info, d, p);
                // Same test as room > 0, so exactly the DCs counted in withRoom take the rounds.
                if (!(W[c] < max_dc(info, d, p))) continue;
                dc_inners(info, d, p) = sat_int(dc_inners(info, d, p) + rounds * np);
                info->dcTotalInners[d] = sat_int(info->dcTotalInners[d] + rounds * np);
                W[c] += static_cast<double>(rounds);
            }
            info->remMinOuters[p] -= static_cast<int>(rounds * withRoom);
            continue;
        }
        // A single round in DC order, which can end partway when the forced outers run out.
        for (int d = 0; d < nD && info->remMinOuters[p] > 0; ++d) {
            const int c = PFit_colNODC(info, d, p);
            if (!(W[c] < max_dc(info, d, p))) continue;
            dc_inners(info, d, p) += np;
            info->dcTotalInners[d] += np;
            W[c] += 1;
            info->remMinOuters[p] -= 1;
        }
    }
}

/* Steps 4 to 12: the plan in benchX. */
int build_plan(pFitInfo *info)
{
    const int nS = info->nStores, nO = info->nSkus, nP = info->nPacks, nD = info->nInstDCs;
    const int sel = info->unit->solver;
    for (int s = 0; s < nS; ++s) {
        double sum = 0.0;
        for (int k = 0; k < nO; ++k) {
            sku_units(info, s, k) = 0;
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, s, k);
            rem_need(info, s, k) = x ? store_sku_deliv_get_need(x) : 0.0;
            sum += rem_need(info, s, k);
        }
        info->storeMinRemNeed[s] = min_rem_need(info, s);
        info->storeRemNeed[s] = sum;
    }
    double *W = info->benchX;
    for (int j = 0; j < info->nCols; ++j) W[j] = 0.0;
    const double *lb = nullptr, *ub = nullptr;
    // The plan is built inside the node's current column bounds.
    if (int rc = PFitLP_getColLB(sel, info->milp, &lb)) return rc;
    if (int rc = PFitLP_getColUB(sel, info->milp, &ub)) return rc;
    // Without bounds the plan stays all zero and the call reports success.
    if (!lb || !ub) return 0;

    for (int p = 0; p < nP; ++p) {
        info->packInUse[p] = 0;
        const int up = PFit_colUsePack(info, p), no = PFit_colNO(info, p);
        // UsePack starts at its lower bound. A pack forced into use is counted at once against its
        // kind's limits.
        W[up] = lb[up];
        if (lb[up] > 0.5) take_into_use(info, p);
        // A pack closed at the node (upper bound below 0.5) gets neither minimum nor maximum
        // outers.
        if (ub[up] < 0.5) {
            info->minOuters[p] = info->maxOuters[p] = 0;
        } else {
            int mn = r_int(lb[no]);
            info->minOuters[p] = mn > 0 ? mn : 0;
            info->maxOuters[p] = r_int(ub[no]);
        }
        if (info->minOuters[p] > 0) take_into_use(info, p);
        W[no] = info->minOuters[p];
    }
    for (int d = 0; d < nD; ++d)
        for (int p = 0; p < nP; ++p) {
            const int c = PFit_colNODC(info, d, p);
            const int64_t i = static_cast<int64_t>(d) * nP + p;
            int mn = r_int(lb[c]);
            info->minDcOuters[i] = mn > 0 ? mn : 0;
            int mx = r_int(ub[c]);
            // A DC's maximum never exceeds the pack's own maximum.
            info->maxDcOuters[i] = mx < info->maxOuters[p] ? mx : info->maxOuters[p];
            if (info->minDcOuters[i] > 0) take_into_use(info, p);
            W[c] = info->minDcOuters[i];
            W[PFit_colNOODC(info, d, p)] = info->minDcOuters[i];
        }

    for (int p = 0; p < nP; ++p) info->remMinOuters[p] = info->minOuters[p];
    for (int d = 0; d < nD; ++d) {
        int64_t tot = 0;
        for (int p = 0; p < nP; ++p) {
            const int64_t i = static_cast<int64_t>(d) * nP + p;
            info->dcInners[i] = r_int(static_cast<double>(n_inners(info, p)) * info->minDcOuters[i]);
            tot += info->dcInners[i];
            // remMinOuters ends as the pack's forced outers not covered by the DCs' forced outers,
            // floored at 0.
            int rest = info->remMinOuters[p] - info->minDcOuters[i];
            info->remMinOuters[p] = rest > 0 ? rest : 0;
        }
        info->dcTotalInners[d] = r_int(static_cast<double>(tot));
    }
    // The first allocation hands the inners of the DCs' forced outers to their stores.
    PFit_BenchHeur_Allocate(info);

    /* Where the forced outers not yet at a DC are needed: simulated only, the
     * next allocation reloads units and inners from benchX. */
    int64_t T = 0;
    for (int p = 0; p < nP; ++p) {
        info->remMinInners[p] = r_int(static_cast<double>(n_inners(info, p)) * info->remMinOuters[p]);
        T += info->remMinInners[p];
    }
    // The remaining forced inners go to stores one at a time, only in storeInners, to see where
    // they are needed.
    for (int64_t t = 0; t < T && !PFit_TimeIsUp(info); ++t) {
        LVQ_IntArr *ap = info->allocPacks, *as = info->allocStores;
        ap->count = as->count = 0;
        for (int p = 0; p < nP; ++p)
            if (info->remMinInners[p] > 0) ap->items[ap->count++] = p;
        for (int s = 0; s < nS; ++s)
            if (info->storeMinRemNeed[s] > 0) as->items[as->count++] = s;
        if (as->count == 0)
            for (int s = 0; s < nS; ++s) as->items[as->count++] = s;
        int s = -1, p = -1;
        PFit_BenchHeur_Allocate_Inner(info, &s, &p);
        if (s < 0 || p < 0) break;
        store_inners(info, s, p) += 1;
        info->remMinInners[p] -= 1;
    }

    for (int d = 0; d < nD; ++d) info->dcTotalInners[d] = 0;
    for (int p = 0; p < nP; ++p) {
        if (info->remMinOuters[p] <= 0) continue;
        const int np = n_inners(info, p);
        // Each DC takes, in whole outers, what its stores asked for in the simulation, bounded by
        // its room and by the outers still forced.
        for (int d = 0; d < nD && info->remMinOuters[p] > 0; ++d) {
            int64_t sum = 0;
            for (int i = 0; i < info->dcNumStores[d]; ++i) sum += store_inners(info, info->dcStores[d][i], p);
            dc_inners(info, d, p) = r_int(static_cast<double>(sum));
            const int c = PFit_colNODC(info, d, p);
            double w = std::fmin(std::fmin(r_div(dc_inners(info, d, p), np), max_dc(info, d, p) - W[c]),
                                 info->remMinOuters[p]);
            int wi = PFit_TruncToInt(w);
            dc_inners(info, d, p) = r_int(static_cast<double>(np) * wi);
            info->dcTotalInners[d] += dc_inners(info, d, p);
            W[c] += wi;
            info->remMinOuters[p] -= wi;
        }
        // Forced outers that no store asked for are dealt out over the DCs.
        deal_outers_round_robin(info, p, np);
    }

    int64_t total = 0;
    // Each round hands out the DC inners of the last round, then lets every DC order again. Rounds
    // end when no DC ordered any inners or the time is up.
    do {
        PFit_BenchHeur_Allocate(info);
        total = 0;
        for (int d = 0; d < nD; ++d) {
            info->dcTotalInners[d] = 0;
            LVQ_IntArr *op = info->orderPacks, *os = info->orderStores;
            op->count = os->count = 0;
            for (int p = 0; p < nP; ++p)
                if (info->maxOuters[p] > W[PFit_colNO(info, p)] && max_dc(info, d, p) > W[PFit_colNODC(info, d, p)])
                    op->items[op->count++] = p;
            for (int i = 0; i < info->dcNumStores[d]; ++i) {
                int s = info->dcStores[d][i];
                if (info->storeRemNeed[s] > 0) os->items[os->count++] = s;
            }
            if (op->count == 0 || os->count == 0) continue;
            int k = PFit_BenchHeur_Order_d(info, d);
            info->dcTotalInners[d] += k;
            total += k;
        }
    } while (total != 0 && !PFit_TimeIsUp(info));
    return 0;
}

/* Step 13: the plan's checks and repairs; 1 when it passes. */
int plan_passes(pFitInfo *info, double *W)
{
    // The checks run in order and the first failure ends them; the adjust steps can change W as
    // they go.
    if (!PFit_AdjustForUsePack(info, W) || !PFit_StyleMinMax_IsFeasible(info, W) ||
        !PFit_SkuMinMax_IsFeasible(info, W))
        return 0;
    // The store-style repair runs for every style and DC, but only when the model has store-style
    // rows.
    if (info->nStoreStyleRows > 0)
        for (int y = 0; y < info->nStyles; ++y)
            for (int d = 0; d < info->nInstDCs; ++d)
                if (!PFit_AdjustForStoreStyleMinMax_y_d(y, d, info, W)) return 0;
    return PFit_StorePackTypeMinMax_IsFeasible(info, W);
}

int run(pFitInfo *info, int *found, double *x, double *incumbent, LVQ_timer *timer)
{
    zdl_milp *milp = info->milp;
    int node = 0, pass = 0, n = 0;
    if (int rc = milp_getNodeNumber(milp, &node)) return rc;
    if (int rc = milp_getCutPass(milp, &pass)) return rc;
    *found = 0;
    if (int rc = milp_getNumCols(milp, &n)) return rc;
    if (n > info->nCols) n = info->nCols; /* the node's cuts add rows, never columns */
    // Permissions and distinct-pack counts are reset on every run, so each node starts fresh.
    set_permissions(info);
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== BEGIN BenchHeur Node: %d, Pass: %d", 0, node,
                                    pass);
    int rc = build_plan(info);
    double *W = info->benchX;
    /* A plan the solve's time limit cut short is no plan: the search keeps
     * what it had and ends on its limit. */
    if (!rc && info->timeIsUp) {
        *found = 0;
        if (logs(info, 1))
            info->logHandler->printText(info->logHandler, 0, L"END BENCH on the time limit Node: %d Pass: %d", 0,
                                        node, pass);
    } else if (!rc && !plan_passes(info, W)) {
        *found = 0;
    } else if (!rc) {
        // A one-pass loop, so the first failing call leaves with its status.
        do {
            if ((rc = PFit_MainHeur_ImproveSol_ou(info, W))) break;
            if ((rc = PFit_MainHeur_FixRest_ou(info, W))) break;
            int accepted = 0;
            if ((rc = milp_checkCandidate(milp, W, 1, 1, 0, &accepted))) break;
            if (!accepted) {
                // A rejected plan is logged only at the root node and with no side constraints.
                // The search continues either way.
                if (node == 0) {
                    int flag = 0;
                    if ((rc = milp_getNodeLPFlag(milp, &flag))) break;
                    if (info->noSideConstraints == 1 && flag == 0 && logs(info, 2))
                        info->logHandler->printText(info->logHandler, 0,
                                                    L"FAILED Bench at Node: %d, CutPass: %d --> ERROR", 0, node, pass);
                }
                break;
            }
            const double *obj = nullptr;
            if ((rc = milp_getObjCoefficients(milp, &obj))) break;
            double o = 0.0;
            // The objective is taken over the node's columns only.
            for (int j = 0; j < n; ++j) o += obj[j] * W[j];
            if (logs(info, 1))
                info->logHandler->printText(info->logHandler, 0,
                                            L"END BENCH obj: %g curr: %g Node: %d Pass: %d TIME: %g %hs", 0, o,
                                            *incumbent, node, pass, LVQ_timerInterval(timer),
                                            *incumbent > o ? " -->**BETTER**" : " ");
            // Lower is better: the plan replaces the incumbent only when it is strictly cheaper.
            if (*incumbent > o) {
                *incumbent = o;
                *found = 1;
                for (int j = 0; j < n; ++j) x[j] = W[j];
            }
        } while (0);
    }
    if (rc) return rc;
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== END   BenchHeur Node: %d, Pass: %d", 0, node,
                                    pass);
    return 0;
}

} // namespace

int PFit_BenchHeur_ou(pFitInfo *info, int *found, double *x, double *incumbent)
{
    int rc = 0;
    // The timer serves only the timings in the log lines. It is freed whether or not the run
    // succeeds.
    LVQ_timer *timer = LVQ_timerCreate(info->env, &rc);
    if (rc) return rc;
    if ((rc = LVQ_timerStart(timer)) == 0) rc = run(info, found, x, incumbent, timer);
    LVQ_timerFree(&timer);
    return rc;
}
