/*
 * Checks and repairs of an integer plan W that a node heuristic built (one
 * double per column of the whole-unit instance). They switch UsePack on for
 * ordered packs and test the pack-count limits, test the style, SKU and store
 * pack-type limits, move single inners between a DC's stores until their
 * store-style limits hold, fold loose inners back into unopened outers and
 * make the dependent columns agree with the order decisions. None of them
 * touches the solver's node problem; a failed check writes nothing and
 * leaves the decision to the caller.
 */
#include <cfloat>
#include <climits>
#include <cmath>

#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_type_constraint.h"
#include "penalty_range.h"
#include "pfit.h"
#include "request.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

/* ---- small helpers ---- */

static int r_int(double v) { return PFit_RoundToInt(v, nullptr); }

// Truncates toward zero, so -2.7 gives -2 and 2.7 gives 2. INT_MIN is the out-of-range result, so
// callers that can meet huge or non-finite values must test for it, as the loose-inner fold below
// does.
int PFit_TruncToInt(double v)
{
    /* A value the int cannot hold (the open bounds are DBL_MAX) becomes the
     * smallest int, as a plain conversion would give on the platforms the
     * plans were tuned on; it is held in double first so it never overflows. */
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return INT_MIN;
    return static_cast<int>(v);
}

// Position j in the unit's pack, SKU, style and store lists is the same index the column helpers
// take, so these accessors and the PFit_col* calls stay in step.
static pack *pack_at(const pFitInfo *info, int p) { return GET_ARRAY_LIST(info->unit->packs, pack *, p); }
static sku *sku_at(const pFitInfo *info, int k) { return GET_ARRAY_LIST(info->unit->skus, sku *, k); }
static style *style_at(const pFitInfo *info, int y) { return GET_ARRAY_LIST(info->unit->styles, style *, y); }
static store *store_at(const pFitInfo *info, int t) { return GET_ARRAY_LIST(info->unit->stores, store *, t); }

static int n_inners(const pFitInfo *info, int p) { return pack_get_num_inners(pack_at(info, p)); }
// In the caller that rebuilds NPO, this count is multiplied by the outer's inner count plus the
// loose inners. So it is the quantity of SKU k in one inner of pack p.
static int cnt(const pFitInfo *info, int p, int k) { return pack_get_qty_by_sku(pack_at(info, p), sku_at(info, k)); }
static int qty_style(const pFitInfo *info, int p, int y) { return pack_get_qty_by_style(pack_at(info, p), style_at(info, y)); }

// Gives null when the store has no record for the style, or the record has none for this delivery.
// Both ss_min and ss_max then fall back to no limit.
static store_style_delivery *ss_deliv(const pFitInfo *info, int t, int y)
{
    store_style *ss = store_get_style(store_at(info, t), style_at(info, y));
    return ss ? store_style_get_delivery(ss, info->unit->delivery) : nullptr;
}

/* A missing store-style record is no limit: minimum 0, no maximum. */
static int ss_min(const pFitInfo *info, int t, int y)
{
    store_style_delivery *x = ss_deliv(info, t, y);
    return x ? store_style_delivery_get_order_min(x) : 0;
}
// -1 is the "no maximum" marker that within() and the donee tests recognise.
static int ss_max(const pFitInfo *info, int t, int y)
{
    store_style_delivery *x = ss_deliv(info, t, y);
    return x ? store_style_delivery_get_order_max(x) : -1;
}

// Returns a reference into the row-major table storeStyleUnits, so callers can assign through it.
// Each store takes nStyles entries: with 4 styles, store 2 and style 1 sit at index 9.
static int &units_of(pFitInfo *info, int t, int y) { return info->storeStyleUnits[t * info->nStyles + y]; }

// A linear scan; the lists stay no longer than the stores of one DC.
static int list_has(const LVQ_IntArr *a, int v)
{
    for (int i = 0; i < a->count; ++i)
        if (a->items[i] == v) return 1;
    return 0;
}

// Removes only the first match and shifts the tail left by one, so order is kept. An absent value
// leaves the list as it was.
static void list_remove_first(LVQ_IntArr *a, int v)
{
    for (int i = 0; i < a->count; ++i)
        if (a->items[i] == v) {
            for (int j = i + 1; j < a->count; ++j) a->items[j - 1] = a->items[j];
            a->count -= 1;
            return;
        }
}

static const options *run_options(const pFitInfo *info) { return info->unit->request->options; }

/* ---- UsePack and pack-count limits ---- */

static int is_rec_of(const pack *p, const pack_rec_delivery *prd)
{
    // Admits recommended packs of this particular PRD only; recommended packs of other PRDs count
    // for none of its limits.
    return pack_get_source_flg(p) == PACK_SOURCE_RECOMMENDED && pack_get_pack_rec_delivery(p) == prd;
}
// Vendor configurations are input packs that are not bulk. Bulk input packs match neither test, so
// they count in no kind.
static int is_vendor_config(const pack *p) { return pack_get_source_flg(p) == PACK_SOURCE_INPUT && pack_get_is_bulk(p) != 1; }

static int prd_has_style(pack_rec_delivery *prd, style *st)
{
    return INDEX_ARRAY_LIST(prd->styles, st) >= 0;
}

// KIND_TOTAL admits both tests in used_of_kind. kind != KIND_VENDOR lets recommended packs in, and
// kind != KIND_REC lets vendor packs in.
enum { KIND_REC = 1, KIND_VENDOR = 2, KIND_TOTAL = 3 };

/* S: packs in use of one kind, of one style when st is given. */
static int used_of_kind(const pFitInfo *info, const double *W, pack_rec_delivery *prd, style *st, int kind)
{
    int s = 0;
    for (int j = 0; j < info->nPacks; ++j) {
        pack *pk = pack_at(info, j);
        if (st && pack_get_style(pk) != st) continue;
        int in = (kind != KIND_VENDOR && is_rec_of(pk, prd)) || (kind != KIND_REC && is_vendor_config(pk));
        if (in) s += r_int(W[PFit_colUsePack(info, j)]);
    }
    return s;
}

// First turns UsePack on for each pack with an order (NO above 0.5); it never turns one off. Then
// it tests every PRD's pack-count limits against those switches and returns 1 only if none is
// exceeded. The UsePack writes stay in W either way.
int PFit_AdjustForUsePack(pFitInfo *info, double *W)
{
    for (int p = 0; p < info->nPacks; ++p)
        if (W[PFit_colNO(info, p)] > 0.5) W[PFit_colUsePack(info, p)] = 1.0;
    int result = 1;
    optimization_unit *unit = info->unit;
    // A multi-style PRD has one PRD-wide count; any other PRD is tested once per style it lists,
    // counting that style's packs only.
    for (int i = 0; i < info->nPRDs; ++i) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, i);
        if (!prd) continue;
        const int rec = prd->num_pack_rec_max, vend = prd->num_vendor_pack_max, tot = prd->num_total_pack_max;
        if (prd->allow_multi_style_pack_rec == 1) {
            // A total maximum of 0 or more replaces the separate recommended and vendor maxima; a
            // negative value means there is no total limit.
            if (tot >= 0) {
                // A limit is only tested when the PRD has more candidate packs than it allows,
                // since otherwise it cannot be broken. A total of 3 with 2 candidate packs is
                // skipped.
                if (tot < info->prdNumTotal[i] && used_of_kind(info, W, prd, nullptr, KIND_TOTAL) > tot) result = 0;
            } else {
                if (rec >= 0 && rec < info->prdNumRec[i] && used_of_kind(info, W, prd, nullptr, KIND_REC) > rec)
                    result = 0;
                if (vend >= 0 && vend < info->prdNumVendor[i] &&
                    used_of_kind(info, W, prd, nullptr, KIND_VENDOR) > vend)
                    result = 0;
            }
            continue;
        }
        for (int y = 0; y < info->nStyles; ++y) {
            style *st = style_at(info, y);
            if (!prd_has_style(prd, st)) continue;
            if (tot >= 0) {
                // The break leaves the remaining styles of this PRD untested, because the result
                // is already 0; the recommended/vendor branch does not break, but result never
                // returns to 1.
                if (tot < info->styleNumTotal[y] && used_of_kind(info, W, prd, st, KIND_TOTAL) > tot) {
                    result = 0;
                    break;
                }
            } else {
                if (rec >= 0 && rec < info->styleNumRec[y] && used_of_kind(info, W, prd, st, KIND_REC) > rec)
                    result = 0;
                if (vend >= 0 && vend < info->styleNumVendor[y] && used_of_kind(info, W, prd, st, KIND_VENDOR) > vend)
                    result = 0;
            }
        }
    }
    return result;
}

/* ---- style, SKU and pack-type limits ---- */

static int within(int u, int min, int max) { return !(u < min || (max != -1 && u > max)); }

// Sums the rounded NPO column of every instance store for each SKU of the style and compares the
// sum with the style's delivery minimum and maximum. The first style outside its range gives 0.
// Styles without a delivery record are skipped, and a minimum of 0 or -1 is met by any sum of
// non-negative values.
int PFit_StyleMinMax_IsFeasible(pFitInfo *info, const double *W)
{
    for (int y = 0; y < info->nStyles; ++y) {
        style_delivery *sd = style_get_delivery(style_at(info, y), info->unit->delivery);
        if (!sd) continue;
        int u = 0;
        for (int k = 0; k < info->nSkus; ++k) {
            if (sku_get_style(sku_at(info, k)) != style_at(info, y)) continue;
            for (int c = 0; c < info->nInstStores; ++c) u += r_int(W[PFit_colNPO(info, c, k)]);
        }
        if (!within(u, style_delivery_get_order_min(sd), style_delivery_get_order_max(sd))) return 0;
    }
    return 1;
}

// The SKU-level twin of the style check: one sum per SKU over all instance stores, tested against
// the SKU's delivery minimum and maximum.
int PFit_SkuMinMax_IsFeasible(pFitInfo *info, const double *W)
{
    for (int k = 0; k < info->nSkus; ++k) {
        sku_delivery *kd = sku_get_delivery(sku_at(info, k), info->unit->delivery);
        if (!kd) continue;
        int u = 0;
        for (int c = 0; c < info->nInstStores; ++c) u += r_int(W[PFit_colNPO(info, c, k)]);
        if (!within(u, sku_delivery_get_order_min(kd), sku_delivery_get_order_max(kd))) return 0;
    }
    return 1;
}

/* Inners of packs of one type planned at instance store c. */
static int inners_of_type(const pFitInfo *info, const double *W, int c, int type)
{
    int n = 0;
    for (int p = 0; p < info->nPacks; ++p) {
        if (pack_at(info, p)->pack_type != type) continue;
        n += r_int(n_inners(info, p) * W[PFit_colNUO(info, c, p)]) + r_int(W[PFit_colNLI(info, c, p)]);
    }
    return n;
}

// storeDelivs is indexed by the unit's store index, reached through instStores. Pack types the
// unit has no packs of are skipped, just as the row builder writes no row for them.
int PFit_StorePackTypeMinMax_IsFeasible(pFitInfo *info, const double *W)
{
    for (int c = 0; c < info->nInstStores; ++c) {
        store_delivery *sd = info->storeDelivs[info->instStores[c]];
        if (!sd) continue;
        for (int i = 0; i < sd->pack_type_constraints_size; ++i) {
            pack_type_constraint *pc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
            if (!opt_unit_has_packs_of_type(info->unit, pc->pack_type)) continue;
            if (!within(inners_of_type(info, W, c, pc->pack_type), pc->min, pc->max)) return 0;
        }
    }
    return 1;
}

/* ---- store-style repair ---- */

static void set_deviation(pFitInfo *info, int t, int y)
{
    // Relative deviation of a store's units from its need for the style. Units 12 and need 10 give
    // 0.2, units 7 and need 10 give -0.3, and any units over a need of 0 give 1e20. storeDeviation
    // holds one value per store, so it only describes the style currently being repaired.
    double units = units_of(info, t, y);
    double need = info->storeStyleNeed[t * info->nStyles + y];
    double v;
    if (std::fabs(units - need) <= 1e-14)
        v = 0.0;
    else if (need <= 0)
        v = 1e20;
    else
        v = (units - need) / need;
    info->storeDeviation[t] = v;
}

/* L(s, type): loose inners of a pack type at store s. */
static int loose_of_type(const pFitInfo *info, const double *W, int s, int type)
{
    // Only loose inners are counted: the repair turns every outer into loose inners before it
    // tests these limits.
    int n = 0;
    for (int j = 0; j < info->nPacks; ++j)
        if (pack_at(info, j)->pack_type == type) n += r_int(W[PFit_colNLI(info, s, j)]);
    return n;
}

// Store s can give one loose inner of pack p for style y when four things hold. The pack carries
// the style. The store has a loose inner of it. Losing the inner's units keeps the store-style
// minimum. Each pack-type constraint of that type keeps its minimum. The strict test loose > min
// means that, with a minimum of 4, a store with 5 loose inners may give one and a store with 4 may
// not.
int PFit_isDonorPack(int s, int y, int p, pFitInfo *info, const double *W)
{
    int q = qty_style(info, p, y);
    if (q <= 0 || !(W[PFit_colNLI(info, s, p)] > 0.5)) return 0;
    if (units_of(info, s, y) - q < ss_min(info, s, y)) return 0;
    store_delivery *sd = info->storeDelivs[s];
    const int type = pack_at(info, p)->pack_type;
    for (int i = 0; sd && i < sd->pack_type_constraints_size; ++i) {
        pack_type_constraint *pc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
        if (pc->pack_type == type && !(loose_of_type(info, W, s, type) > pc->min)) return 0;
    }
    return 1;
}

// Store s can take one inner of pack p when the added units stay within its store-style maximum
// and, for each pack-type limit of that type, the loose count is still below the maximum. With a
// maximum of 6, a store with 5 loose inners may take one.
int PFit_isDoneePack(int s, int y, int p, pFitInfo *info, const double *W)
{
    int q = qty_style(info, p, y);
    if (q <= 0) return 0;
    int max = ss_max(info, s, y);
    if (max != -1 && units_of(info, s, y) + q > max) return 0;
    store_delivery *sd = info->storeDelivs[s];
    const int type = pack_at(info, p)->pack_type;
    for (int i = 0; sd && i < sd->pack_type_constraints_size; ++i) {
        pack_type_constraint *pc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
        if (pc->pack_type == type && pc->max != -1 && !(loose_of_type(info, W, s, type) < pc->max)) return 0;
    }
    return 1;
}

// A store already under its store-style minimum, or holding no units of the style, never gives;
// otherwise it needs at least one pack that passes the donor test.
int PFit_isDonor(int s, int y, pFitInfo *info, const double *W)
{
    int units = units_of(info, s, y);
    if (!(units > 0) || units < ss_min(info, s, y)) return 0;
    for (int p = 0; p < info->nPacks; ++p)
        if (PFit_isDonorPack(s, y, p, info, W)) return 1;
    return 0;
}

// A store without a record or without a maximum is always a donee, even before any pack is tested.
// A store above its maximum never is.
int PFit_isDonee(int s, int y, pFitInfo *info, const double *W)
{
    store_style_delivery *x = ss_deliv(info, s, y);
    if (!x || store_style_delivery_get_order_max(x) == -1) return 1;
    if (units_of(info, s, y) > store_style_delivery_get_order_max(x)) return 0;
    for (int p = 0; p < info->nPacks; ++p)
        if (PFit_isDoneePack(s, y, p, info, W)) return 1;
    return 0;
}

// Both sides must accept the same pack, since a move takes one inner of one pack from s to t.
int PFit_isPair(int s, int t, int y, pFitInfo *info, const double *W)
{
    for (int p = 0; p < info->nPacks; ++p)
        if (PFit_isDonorPack(s, y, p, info, W) && PFit_isDoneePack(t, y, p, info, W)) return 1;
    return 0;
}

/* The lists were made with room for every store (and every pair of
 * stores) of the unit, and a store enters a list at most once per use. */
static void pairs_push(LVQ_IntIntArr *a, int u, int t)
{
    // The donor is stored as key and the donee as value; the pair selection reads them back the
    // same way.
    a->items[a->count].key = u;
    a->items[a->count].value = t;
    a->count += 1;
}

static void list_push(LVQ_IntArr *a, int v)
{
    a->items[a->count++] = v;
}

/* Mismatch cost of store t's SKU l at q units (nothing without its record). */
static double sku_cost(const pFitInfo *info, int t, int l, int q)
{
    store_sku_delivery *x = PFit_StoreSkuDeliv(info, t, l);
    if (!x) return 0.0;
    const options *o = run_options(info);
    return store_sku_deliv_calc_cost(x, q, store_sku_deliv_get_need(x), o->mismatch_penalty_factor,
                                     o->over_penalty_factor, o->under_penalty_factor);
}

// Repairs the store-style limits of style y among the stores of DC d by moving single loose inners
// between them. It returns 1 once no store is under or over and 0 when time runs out or no move
// can be found. Each step picks the pair with the largest deviation gap and the pack of least
// mismatch cost. It then updates NLI, NPO, the unit table and the deviations in place, so later
// steps see the new plan.
int PFit_AdjustForStoreStyleMinMax_y_d(int y, int d, pFitInfo *info, double *W)
{
    optimization_unit *unit = info->unit;
    if (unit->pfloglevel > 3 && info->logHandler)
        info->logHandler->printText(info->logHandler, 0, L"========== BEGIN AdjustForStoreStyleMinMax y:%d, d:%d", 0,
                                    y, d);
    const int nDS = info->dcNumStores[d];
    const int *ds = info->dcStores[d];
    for (int i = 0; i < nDS; ++i) {
        // Units are rebuilt from the rounded NPO columns so the lists below start from the plan as
        // it stands.
        int t = ds[i], u = 0;
        for (int k = 0; k < info->nSkus; ++k)
            if (sku_get_style(sku_at(info, k)) == style_at(info, y)) u += r_int(W[PFit_colNPO(info, t, k)]);
        units_of(info, t, y) = u;
    }
    for (int i = 0; i < nDS; ++i) set_deviation(info, ds[i], y);

    LVQ_IntArr *under = info->underMinStores, *over = info->overMaxStores;
    LVQ_IntArr *donors = info->donorStores, *donees = info->doneeStores;
    LVQ_IntIntArr *pairs = info->storePairs;
    // under and over persist through the whole loop and shrink as stores are fixed; the donor,
    // donee and pair lists are rebuilt at each step.
    under->count = over->count = 0;
    for (int i = 0; i < nDS; ++i) {
        int t = ds[i];
        store_style_delivery *x = ss_deliv(info, t, y);
        // A store without a record for the style never enters either list, so it is never counted
        // as off its limits.
        if (!x) continue;
        int units = units_of(info, t, y), mx = store_style_delivery_get_order_max(x);
        if (units < store_style_delivery_get_order_min(x))
            list_push(under, t);
        else if (mx != -1 && units > mx)
            list_push(over, t);
    }
    /* The repair trades loose inners only. */
    for (int i = 0; i < nDS; ++i)
        for (int p = 0; p < info->nPacks; ++p) {
            int t = ds[i];
            // Every outer becomes loose inners, so 2 outers of 6 inners add 12 to NLI and NUO
            // becomes 0. This runs before the early return, so even a plan that needs no repair
            // comes back with all outers loose.
            W[PFit_colNLI(info, t, p)] += n_inners(info, p) * PFit_Round(W[PFit_colNUO(info, t, p)]);
            W[PFit_colNUO(info, t, p)] = 0.0;
        }
    if (under->count == 0 && over->count == 0) return 1;

    // Once set, secondKind stays set for the rest of the call; later steps go straight to the
    // wider search.
    int secondKind = 0;
    for (;;) {
        /* One inner moves per step: a plan far off its limits can take longer
         * than the solve has left, and is then given up. */
        if (PFit_TimeIsUp(info)) return 0;
        donors->count = donees->count = pairs->count = 0;
        if (!secondKind) {
            for (int i = 0; i < over->count; ++i)
                if (PFit_isDonor(over->items[i], y, info, W)) list_push(donors, over->items[i]);
            for (int i = 0; i < under->count; ++i)
                if (PFit_isDonee(under->items[i], y, info, W)) list_push(donees, under->items[i]);
            for (int i = 0; i < donors->count; ++i)
                for (int j = 0; j < donees->count; ++j)
                    if (PFit_isPair(donors->items[i], donees->items[j], y, info, W))
                        pairs_push(pairs, donors->items[i], donees->items[j]);
            // Over stores that can give paired with under stores that can take form the first kind
            // of move; if there is none, the search widens.
            if (pairs->count == 0) secondKind = 1;
        }
        if (secondKind) {
            donors->count = donees->count = pairs->count = 0;
            for (int i = 0; i < nDS; ++i)
                if (PFit_isDonor(ds[i], y, info, W)) list_push(donors, ds[i]);
            for (int i = 0; i < nDS; ++i)
                if (PFit_isDonee(ds[i], y, info, W)) list_push(donees, ds[i]);
            for (int i = 0; i < nDS; ++i)
                for (int j = 0; j < nDS; ++j) {
                    int u = ds[i], t = ds[j];
                    int uMax = ss_max(info, u, y);
                    int uOver = uMax != -1 && units_of(info, u, y) > uMax;
                    int tUnder = units_of(info, t, y) < ss_min(info, t, y);
                    // An over store paired with an under store was already tried in the first kind
                    // and gave no pair, so it is skipped.
                    if (uOver && tUnder) continue;
                    int cond = 0;
                    // At least one side must be off its limit: either a donor feeding an under
                    // store, or an over store feeding any donee.
                    if (list_has(donors, u) && list_has(under, t))
                        cond = 1;
                    else if (list_has(over, u) && list_has(donees, t))
                        cond = 1;
                    if (!cond) continue;
                    for (int m = 0; m < info->nPacks; ++m)
                        if (PFit_isDonorPack(u, y, m, info, W) && PFit_isDoneePack(t, y, m, info, W)) {
                            pairs_push(pairs, u, t);
                            break;
                        }
                }
            if (pairs->count == 0) return 0;
        }

        int u = -1, t = -1;
        double best = -2e20;
        // Picks the pair with the largest donor deviation minus donee deviation; a tie keeps the
        // earlier pair. A donor at 0.5 and a donee at -0.3 give 0.8.
        for (int i = 0; i < pairs->count; ++i) {
            int a = pairs->items[i].key, b = pairs->items[i].value;
            double v = info->storeDeviation[a] - info->storeDeviation[b];
            if (v > best) {
                best = v;
                u = a;
                t = b;
            }
        }
        /* Deviations of 1e20 on both sides leave no pair above the start:
         * then the first pair is the one to try. */
        if (u < 0) {
            u = pairs->items[0].key;
            t = pairs->items[0].value;
        }

        int m = -1;
        double bestCost = 1e20;
        // Prices each pack both stores accept by the mismatch cost of both stores after moving one
        // inner. For each SKU that means the donor's NPO minus the per-inner count and the donee's
        // NPO plus it. A tie keeps the lower pack index.
        for (int j = 0; j < info->nPacks; ++j) {
            if (!PFit_isDonorPack(u, y, j, info, W) || !PFit_isDoneePack(t, y, j, info, W)) continue;
            double cost = 0.0;
            for (int l = 0; l < info->nSkus; ++l) {
                if (PFit_StoreSkuDeliv(info, u, l))
                    cost += sku_cost(info, u, l, PFit_TruncToInt(W[PFit_colNPO(info, u, l)] - cnt(info, j, l)));
                if (PFit_StoreSkuDeliv(info, t, l))
                    cost += sku_cost(info, t, l, PFit_TruncToInt(cnt(info, j, l) + W[PFit_colNPO(info, t, l)]));
            }
            if (cost < bestCost) {
                bestCost = cost;
                m = j;
            }
        }
        /* No pack prices below the start value: the move cannot be made. */
        if (m < 0) return 0;

        // The inner and its SKU units move together, so NLI and NPO stay consistent for the next
        // step's tests and costs.
        W[PFit_colNLI(info, u, m)] -= 1.0;
        W[PFit_colNLI(info, t, m)] += 1.0;
        for (int l = 0; l < info->nSkus; ++l) {
            W[PFit_colNPO(info, u, l)] -= cnt(info, m, l);
            W[PFit_colNPO(info, t, l)] += cnt(info, m, l);
        }
        units_of(info, u, y) -= qty_style(info, m, y);
        units_of(info, t, y) += qty_style(info, m, y);
        set_deviation(info, u, y);
        set_deviation(info, t, y);

        // A store leaves its list only once it meets its limit. The donor tests keep a donor from
        // falling under its minimum, and the donee tests keep a donee from going over its maximum.
        if (list_has(under, t) && units_of(info, t, y) >= ss_min(info, t, y)) list_remove_first(under, t);
        if (list_has(over, u)) {
            int mx = ss_max(info, u, y);
            if (mx == -1 || units_of(info, u, y) <= mx) list_remove_first(over, u);
        }
        if (under->count == 0 && over->count == 0) return 1;
    }
}

/* ---- folding and dependent columns ---- */

static int node_and_pass(pFitInfo *info, int *node, int *pass)
{
    // Node number and cut pass are read only for the log lines; the first nonzero solver code is
    // handed back.
    if (int rc = milp_getNodeNumber(info->milp, node)) return rc;
    return milp_getCutPass(info->milp, pass);
}

// Rounds each of the solver's integer columns in W; indices outside 0 to nCols-1 are skipped.
static int round_int_cols(pFitInfo *info, double *W)
{
    int n = 0;
    const int *cols = nullptr;
    if (int rc = milp_getNumIntCols(info->milp, &n)) return rc;
    if (int rc = milp_getIntCols(info->milp, &n, &cols)) return rc;
    for (int i = 0; i < n; ++i)
        if (cols[i] >= 0 && cols[i] < info->nCols) W[cols[i]] = PFit_Round(W[cols[i]]);
    return 0;
}

// Rounds the integer columns and then folds loose inners back into whole outers at each store. 14
// loose inners of a 6-inner pack add 2 outers and leave 2 loose. Last, each DC's opened-outer
// column is set to its ordered outers minus the outers sent whole to its stores. Returns a nonzero
// solver code on failure and 0 otherwise.
int PFit_MainHeur_ImproveSol_ou(pFitInfo *info, double *W)
{
    int node = 0, pass = 0;
    if (int rc = node_and_pass(info, &node, &pass)) return rc;
    const int log = info->unit->pfloglevel > 2 && info->logHandler;
    if (log) info->logHandler->printText(info->logHandler, 0, L"========== BEGIN ImproveSol Node: %d, Pass: %d", 0, node, pass);
    if (int rc = round_int_cols(info, W)) return rc;
    for (int s = 0; s < info->nInstStores; ++s)
        for (int p = 0; p < info->nPacks; ++p) {
            int n = n_inners(info, p);
            if (n <= 0) continue; /* a pack without inners folds nothing */
            double &li = W[PFit_colNLI(info, s, p)];
            W[PFit_colNUO(info, s, p)] += std::floor(li / n);
            int whole = PFit_TruncToInt(li);
            // The INT_MIN marker from the truncation means the value could not be held, and it
            // leaves no loose inners.
            li = whole == INT_MIN ? 0.0 : static_cast<double>(whole % n);
        }
    for (int d = 0; d < info->nInstDCs; ++d)
        for (int p = 0; p < info->nPacks; ++p) {
            // The result is the outers the DC opens to send loose inners, the same balance the
            // nodc_def row states.
            double v = W[PFit_colNODC(info, d, p)];
            for (int i = 0; i < info->dcNumStores[d]; ++i) v -= W[PFit_colNUO(info, info->dcStores[d][i], p)];
            W[PFit_colNOODC(info, d, p)] = v;
        }
    if (log) info->logHandler->printText(info->logHandler, 0, L"========== END  ImproveSol Node: %d, Pass: %d", 0, node, pass);
    return 0;
}

// Rounds the integer columns and then rebuilds every store's NPO from its outers and loose inners.
// From that it sets the over and under pieces of the SKU's penalty ranges. With need 10, 17 units,
// and ranges from 0 to 5 and from 5 with no end, the over pieces are 5 and 2. The under pieces are
// 0.
int PFit_MainHeur_FixRest_ou(pFitInfo *info, double *W)
{
    int node = 0, pass = 0;
    if (int rc = node_and_pass(info, &node, &pass)) return rc;
    const int log = info->unit->pfloglevel > 2 && info->logHandler;
    if (log) info->logHandler->printText(info->logHandler, 0, L"========== BEGIN FixRest Node: %d, Pass: %d", 0, node, pass);
    if (int rc = round_int_cols(info, W)) return rc;
    for (int k = 0; k < info->nSkus; ++k)
        for (int s = 0; s < info->nInstStores; ++s) {
            double P = 0.0;
            for (int p = 0; p < info->nPacks; ++p) {
                int c = cnt(info, p, k);
                if (c == 0) continue;
                // Each outer brings all its inners; c units of the SKU come per inner.
                P += c * (n_inners(info, p) * W[PFit_colNUO(info, s, p)] + W[PFit_colNLI(info, s, p)]);
            }
            W[PFit_colNPO(info, s, k)] = P;
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[s], k);
            if (!x) continue;
            const double need = store_sku_deliv_get_need(x);
            for (int r = 0; r < x->over_penalties_size; ++r) {
                const penalty_range *pr = &x->over_penalties[r];
                // The piece of a range is the excess past its start, capped by its width when it
                // has an end (to_qty -1 means none).
                double v = std::fmax(0.0, P - need - pr->from_qty);
                if (pr->to_qty != -1.0) v = std::fmin(v, pr->to_qty - pr->from_qty);
                W[PFit_colOver(info, s, k, r)] = v;
            }
            for (int r = 0; r < x->under_penalties_size; ++r) {
                const penalty_range *pr = &x->under_penalties[r];
                double v = std::fmax(0.0, need - P - pr->from_qty);
                if (pr->to_qty != -1.0) v = std::fmin(v, pr->to_qty - pr->from_qty);
                W[PFit_colUnder(info, s, k, r)] = v;
            }
        }
    if (log) info->logHandler->printText(info->logHandler, 0, L"========== END  FixRest Node: %d, Pass: %d", 0, node, pass);
    return 0;
}
