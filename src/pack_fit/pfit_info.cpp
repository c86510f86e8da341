/*
 * Working data of one pack-fit solve: the unit's dimensions, the current
 * instance, the column layout, candidate-pack counts, index maps, need and
 * pack composition tables, the solution vector, statistics and results.
 */
#include <cstring>

#include "base.h"
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "lvq_sort.h"
#include "lvq_vector.h"
#include "optimization_unit.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pfit.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"
#include "zandrel_milp_options.h"

/* ---- instance-pool blocks ---- */

/* The pool wants a block's size back when it is freed; the size rides in a
 * header in front of the block, which keeps the block 16-byte aligned. */
static const uint64_t kBlockHeader = 16;

// Puts a 16-byte header in front of each block, stores the requested size in its first bytes and
// returns the address just past the header. For example, a request for 40 bytes takes 56 from the
// pool. A null pool, a size too large to add the header to, or a failed pool call gives null.
void *PFit_Alloc(pool_handle pool, uint64_t size)
{
    // Guards the addition of the header so that size + kBlockHeader cannot wrap around to a small
    // request.
    if (!pool || size > UINT64_MAX - kBlockHeader) return nullptr;
    char *block = static_cast<char *>(vmalcp_handler(pool, size + kBlockHeader, 0));
    if (!block) return nullptr;
    // Zeroing the whole block matters because the creation code later accumulates into these
    // arrays with += and ++ without clearing them first. Examples are the candidate counts,
    // storeStyleNeed and dcNumStores.
    std::memset(block, 0, size + kBlockHeader);
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHeader;
}

// Only accepts pointers returned by PFit_Alloc. It steps back over the header, reads the stored
// size and hands size + 16 bytes back to the pool. A null block is ignored, so arrays that were
// never allocated can be passed freely.
void PFit_Free(pool_handle pool, void *block)
{
    if (!pool || !block) return;
    char *base = static_cast<char *>(block) - kBlockHeader;
    uint64_t size = 0;
    std::memcpy(&size, base, sizeof size);
    vmfree_handler(pool, base, size + kBlockHeader, 0);
}

/* n elements of T from the instance's pool; none for a count that would
 * overflow the size. */
template <typename T> static T *pool_array(pool_handle pool, int64_t n)
{
    // A negative count gives null. A count of zero is raised to one element, so an empty dimension
    // (no styles, no PRDs) still yields a non-null array and does not trip the out-of-memory
    // checks.
    if (n < 0) return nullptr;
    uint64_t count = static_cast<uint64_t>(n > 0 ? n : 1);
    // The extra halving keeps count * sizeof(T) far below UINT64_MAX, so PFit_Alloc's header check
    // cannot be the first thing to fail.
    if (count > UINT64_MAX / sizeof(T) / 2) return nullptr;
    return static_cast<T *>(PFit_Alloc(pool, count * sizeof(T)));
}

/* ---- bounded names ---- */

void PFit_NameBegin(char *name, const char *family)
{
    // Clears the buffer, then writes the family with its blanks removed, followed by "(".
    name[0] = 0;
    PFit_NameAddId(name, family, "(");
}

// Appends until the buffer holds PFIT_NAME_SIZE - 1 characters, so the terminator always fits.
// Longer text is cut off without notice, and a null text appends nothing.
static void name_append(char *name, const char *text, int skip_blanks)
{
    size_t len = std::strlen(name);
    for (const char *s = text; s && *s && len + 1 < PFIT_NAME_SIZE; ++s) {
        if (skip_blanks && *s == ' ') continue;
        name[len++] = *s;
    }
    name[len] = 0;
}

void PFit_NameAddId(char *name, const char *id, const char *sep)
{
    // Blanks are dropped from ids but kept in separators, so an id such as "A B" with separator
    // "," adds "AB,".
    name_append(name, id, 1);
    name_append(name, sep, 0);
}

void PFit_NameAddNum(char *name, int n, const char *sep)
{
    char digits[16];
    // A 16-byte buffer holds any 32-bit int in decimal, including its sign.
    xpsstr(digits, sizeof digits, "%d", n);
    name_append(name, digits, 0);
    name_append(name, sep, 0);
}

/* ---- column layout ---- */

int PFit_colNLI(const pFitInfo *info, int c, int p) { return info->varInfo->nli.start + c * info->nPacks + p; }
// Families indexed by (store or DC, pack) are laid out row-major with stride nPacks. For example,
// with nPacks = 5, nli for store 2 and pack 3 is nli.start + 13. Here c and d are positions within
// the current instance, not unit indices.
int PFit_colNO(const pFitInfo *info, int p) { return info->varInfo->no.start + p; }
int PFit_colNODC(const pFitInfo *info, int d, int p) { return info->varInfo->nodc.start + d * info->nPacks + p; }
int PFit_colNUO(const pFitInfo *info, int c, int p) { return info->varInfo->nuo.start + c * info->nPacks + p; }
int PFit_colNOODC(const pFitInfo *info, int d, int p) { return info->varInfo->noodc.start + d * info->nPacks + p; }
// Over and under columns form variable-length runs, one per (instance store, SKU), found through
// overStart or underStart at c * nSkus + k. Here r is the penalty piece within that run and is not
// checked against overCount.
int PFit_colOver(const pFitInfo *info, int c, int k, int r)
{
    return info->varInfo->overStart[c * info->nSkus + k] + r;
}
int PFit_colUnder(const pFitInfo *info, int c, int k, int r)
{
    return info->varInfo->underStart[c * info->nSkus + k] + r;
}
int PFit_colNPO(const pFitInfo *info, int c, int k) { return info->varInfo->npo.start + c * info->nSkus + k; }
int PFit_colUsePack(const pFitInfo *info, int p) { return info->varInfo->usePack.start + p; }

// Once timeIsUp is set it stays set. The zeroed allocation leaves clockAsksLeft at 0, so the first
// call reads the timer and the next 63 calls answer 0 without reading it.
int PFit_TimeIsUp(pFitInfo *info)
{
    /* A reading costs a call into the kernel; the steps between two readings
     * are far shorter than the limit's slack. */
    enum { kAsksPerReading = 64 };
    if (info->timeIsUp) return 1;
    if (info->clockAsksLeft > 0) {
        info->clockAsksLeft -= 1;
        return 0;
    }
    info->clockAsksLeft = kAsksPerReading - 1;
    zandrel_milp_options *mo = opt_unit_get_milp_options(info->unit);
    // With no MILP options or no timer, the limit is never reached. Otherwise the elapsed interval
    // is compared against maxtime.
    if (mo && info->timer && LVQ_timerInterval(info->timer) > mo->maxtime) info->timeIsUp = 1;
    return info->timeIsUp;
}

// The table is store-major: entry t * nSkus + k. The product is computed in 64 bits so that large
// units do not overflow int. A negative index or a missing table gives null.
store_sku_delivery *PFit_StoreSkuDeliv(const pFitInfo *info, int t, int k)
{
    if (t < 0 || k < 0 || !info->storeSkuDelivs) return nullptr;
    return info->storeSkuDelivs[static_cast<int64_t>(t) * info->nSkus + k];
}

// Sizes the four run tables for every (store, SKU) of the unit, which covers any instance with at
// most nStores stores. On failure *rc is LVQ_NO_MEMORY, but the partly filled block is still
// returned so that the free routine can release it.
PFit_VarInfo *PFit_VarInfoCreate(pFitInfo *info, int *rc)
{
    *rc = 0;
    PFit_VarInfo *v = pool_array<PFit_VarInfo>(info->pool, 1);
    int64_t n = static_cast<int64_t>(info->nStores) * info->nSkus;
    if (v) {
        v->overStart = pool_array<int>(info->pool, n);
        v->overCount = pool_array<int>(info->pool, n);
        v->underStart = pool_array<int>(info->pool, n);
        v->underCount = pool_array<int>(info->pool, n);
    }
    if (!v || !v->overStart || !v->overCount || !v->underStart || !v->underCount) *rc = LVQ_NO_MEMORY;
    return v;
}

// Assigns columns in this order: nli, no, nodc, nuo, noodc, then all over runs, all under runs,
// npo and usePack. For example, with one store, one DC and 3 packs (e = b = 3), nli gets 0-2, no
// 3-5, nodc 6-8, nuo 9-11, noodc 12-14, and the over runs start at 15.
int PFit_PopulateVars_ou(pFitInfo *info)
{
    PFit_VarInfo *v = info->varInfo;
    const int nP = info->nPacks, nO = info->nSkus;
    const int e = info->nInstStores * nP, b = info->nInstDCs * nP;
    v->nli = {0, e};
    v->no = {e, nP};
    v->nodc = {e + nP, b};
    v->nuo = {e + nP + b, e};
    v->noodc = {2 * e + nP + b, b};
    int next = v->noodc.start + v->noodc.size;
    // All over runs come before any under run. A pair without a store_sku_delivery gets count 0
    // and an empty run that starts at the next free column.
    for (int c = 0; c < info->nInstStores; ++c)
        for (int k = 0; k < nO; ++k) {
            int i = c * nO + k;
            // The delivery is looked up by unit store instStores[c], but the run is stored at
            // instance position c.
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
            v->overStart[i] = next;
            v->overCount[i] = x ? x->over_penalties_size : 0;
            next += v->overCount[i];
        }
    for (int c = 0; c < info->nInstStores; ++c)
        for (int k = 0; k < nO; ++k) {
            int i = c * nO + k;
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
            v->underStart[i] = next;
            v->underCount[i] = x ? x->under_penalties_size : 0;
            next += v->underCount[i];
        }
    v->npo = {next, info->nInstStores * nO};
    v->usePack = {v->npo.start + v->npo.size, nP};
    return 0;
}

// Adds the same sizes that the layout used, so the result equals usePack.start + usePack.size. It
// must run after PFit_PopulateVars_ou for the same instance.
int PFit_ModelCalcNumCols_ou(pFitInfo *info)
{
    PFit_VarInfo *v = info->varInfo;
    int n = v->nli.size + v->no.size + v->nodc.size + v->nuo.size + v->noodc.size;
    for (int i = 0; i < info->nInstStores * info->nSkus; ++i) n += v->overCount[i] + v->underCount[i];
    return n + v->npo.size + v->usePack.size;
}

// Narrows the instance to store t and its DC without rebuilding the column layout. The creation
// code calls PFit_PopulateVars_ou and PFit_ModelCalcNumCols_ou right after this. storeDC must
// already be filled.
void PFit_InfoSetStoreInstance(pFitInfo *info, int t)
{
    info->nInstStores = 1;
    info->instStores[0] = t;
    int d = info->storeDC[t];
    /* A store whose DC is outside the unit forms an instance without a DC. */
    info->nInstDCs = d >= 0 ? 1 : 0;
    // With nInstDCs at 0, the DC-based families get size 0, so the placeholder 0 in instDCs[0] is
    // not reached by the layout.
    info->instDCs[0] = d >= 0 ? d : 0;
}

/* ---- candidate counts ---- */

static int is_vendor_config(const pack *p) { return p->pack_source == PACK_SOURCE_INPUT && p->is_bulk != 1; }
// A recommended pack counts only for the PRD it was recommended under.
static int is_rec_of(const pack *p, const pack_rec_delivery *prd)
{
    return p->pack_source == PACK_SOURCE_RECOMMENDED && p->pack_rec_delivery == prd;
}

// Counts are added to whatever is already in the counters, which rely on zeroed arrays. With no
// total limit (negative), recommended and vendor packs are counted separately, and each only where
// its own limit is set. With a total limit, both kinds go into the total.
static void count_candidates(pack *p, pack_rec_delivery *prd, style *st, int *rec, int *vendor, int *total)
{
    int style_ok = !st || p->style == st;
    if (!style_ok) return;
    if (prd->num_total_pack_max < 0) {
        if (prd->num_pack_rec_max >= 0 && is_rec_of(p, prd)) *rec += 1;
        if (prd->num_vendor_pack_max >= 0 && is_vendor_config(p)) *vendor += 1;
    } else if (is_rec_of(p, prd) || is_vendor_config(p)) {
        *total += 1;
    }
}

/* A PRD's limit on the number of configurations cuts into the candidates. */
static int prd_limit_binds(const pFitInfo *info, int u)
{
    optimization_unit *unit = info->unit;
    pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, u);
    if (!prd) return 0;
    // A limit binds when it is set and there are more candidates than it allows. For example,
    // num_total_pack_max = 2 with 3 candidates binds.
    auto binds = [prd](int rec, int vendor, int total) {
        if (prd->num_total_pack_max < 0)
            return (prd->num_pack_rec_max >= 0 && prd->num_pack_rec_max < rec) ||
                   (prd->num_vendor_pack_max >= 0 && prd->num_vendor_pack_max < vendor);
        return prd->num_total_pack_max < total;
    };
    // Multi-style PRDs are judged on their PRD-wide counts. Otherwise the per-style counts of
    // every style are checked against this PRD's limits.
    if (prd->allow_multi_style_pack_rec == 1)
        return binds(info->prdNumRec[u], info->prdNumVendor[u], info->prdNumTotal[u]) ? 1 : 0;
    for (int y = 0; y < info->nStyles; ++y)
        if (binds(info->styleNumRec[y], info->styleNumVendor[y], info->styleNumTotal[y])) return 1;
    return 0;
}

// A min of 0 with a max of -1 means no limit; any positive min or any other max counts as a limit.
static int order_limit_set(int min, int max) { return min > 0 || max != -1; }

/* 0 when some limit ties the stores together, else 1. */
static int decide_separable(pFitInfo *info)
{
    optimization_unit *unit = info->unit;
    delivery *d = unit->delivery;
    // A pack with more than one inner, or a vendor order limit on any pack, makes the stores
    // dependent on each other.
    for (int p = 0; p < info->nPacks; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        if (pk->num_inners > 1) return 0;
        vendor_order_in *vo = unit->vendor ? vendor_get_order_in(unit->vendor, pk, d) : nullptr;
        if (vo && order_limit_set(vo->num_outers_min, vo->num_outers_max)) return 0;
    }
    // Outer-count limits on any DC order-in have the same effect.
    for (int i = 0; i < unit->dc_deliveries_size; ++i) {
        dc_delivery *dcd = GET_ARRAY_LIST(unit->dc_deliveries, dc_delivery *, i);
        for (int j = 0; j < dcd->dc_orders_in_size; ++j) {
            dc_order_in *oi = GET_ARRAY_LIST(dcd->dc_orders_in, dc_order_in *, j);
            if (order_limit_set(oi->num_outers_min, oi->num_outers_max)) return 0;
        }
    }
    // Style and SKU order limits for this delivery are checked next. An entity without a delivery
    // record imposes none.
    for (int y = 0; y < info->nStyles; ++y) {
        style_delivery *sd = style_get_delivery(GET_ARRAY_LIST(unit->styles, style *, y), d);
        if (sd && order_limit_set(sd->order_min, sd->order_max)) return 0;
    }
    for (int k = 0; k < info->nSkus; ++k) {
        sku_delivery *kd = sku_get_delivery(GET_ARRAY_LIST(unit->skus, sku *, k), d);
        if (kd && order_limit_set(kd->order_min, kd->order_max)) return 0;
    }
    for (int u = 0; u < info->nPRDs; ++u)
        if (prd_limit_binds(info, u)) return 0;
    return 1;
}

/* ---- creation and release ---- */

pFitInfo *PFit_InfoCreate_ou(optimization_unit *unit, LVQ_env *env, zdl_milp *milp, int *rc)
{
    // On most failures *rc is set and the partly built info is still returned, so the caller can
    // release it through PFit_InfoFree_ou. Null is returned only when the info block itself cannot
    // be allocated. Arrays come from the MILP's pool; the sorted and paired lists come from the
    // env.
    zandrel_milp_options *mo = opt_unit_get_milp_options(unit);
    int prc = 0;
    pool_handle pool = milp_getPool(milp, &prc);
    *rc = 0;
    pFitInfo *info = pool_array<pFitInfo>(pool, 1);
    if (!info) {
        *rc = LVQ_NO_MEMORY;
        return nullptr;
    }
    info->pool = pool;
    info->unit = unit;
    info->env = env;
    info->milp = milp;
    info->logHandler = GetProcLogHandler();
    info->noSideConstraints = 1;

    const int nD = info->nDCs = unit->dcs_size;
    const int nS = info->nStores = unit->stores_size;
    const int nP = info->nPacks = unit->packs_size;
    const int nO = info->nSkus = unit->skus_size;
    const int nY = info->nStyles = unit->styles_size;
    const int nU = info->nPRDs = unit->pack_rec_deliveries_size;
    // The instance starts as the whole unit: every store and every DC, with identity index lists.
    info->nInstStores = nS;
    info->nInstDCs = nD;
    info->instStores = pool_array<int>(pool, nS);
    info->instDCs = pool_array<int>(pool, nD);
    info->storeDelivs = pool_array<store_delivery *>(pool, nS);
    info->storeSkuDelivs = pool_array<store_sku_delivery *>(pool, static_cast<int64_t>(nS) * nO);
    if (!info->instStores || !info->instDCs || !info->storeDelivs || !info->storeSkuDelivs) {
        *rc = LVQ_NO_MEMORY;
        return info;
    }
    LVQ_IotaN(info->instStores, nS, 0);
    LVQ_IotaN(info->instDCs, nD, 0);
    delivery *d = unit->delivery;
    for (int t = 0; t < nS; ++t) {
        store *s = GET_ARRAY_LIST(unit->stores, store *, t);
        info->storeDelivs[t] = store_get_delivery(s, d);
        for (int k = 0; k < nO; ++k) {
            store_sku *ss = store_get_sku(s, GET_ARRAY_LIST(unit->skus, sku *, k));
            // A store that does not carry a SKU gets a null entry, which the layout reads as empty
            // over and under runs.
            info->storeSkuDelivs[static_cast<int64_t>(t) * nO + k] = ss ? store_sku_get_delivery(ss, d) : nullptr;
        }
    }

    // The run tables must exist before PFit_PopulateVars_ou writes into them.
    info->varInfo = PFit_VarInfoCreate(info, rc);
    if (*rc) return info;

    if (unit->pfloglevel > 2 && info->logHandler) {
        ProcLogHandler *h = info->logHandler;
        h->printText(h, 0, L"n_dcs    : %d", 0, nD);
        h->printText(h, 0, L"n_stores : %d", 0, nS);
        h->printText(h, 0, L"n_packs  : %d", 0, nP);
        h->printText(h, 0, L"n_options: %d", 0, nO);
        h->printText(h, 0, L"n_styles : %d", 0, nY);
        h->printText(h, 0, L"n_prds   : %d", 0, nU);
    }

    info->storeDC = pool_array<int>(pool, nS);
    info->prdNumRec = pool_array<int>(pool, nU);
    info->styleNumRec = pool_array<int>(pool, nY);
    info->prdNumVendor = pool_array<int>(pool, nU);
    info->styleNumVendor = pool_array<int>(pool, nY);
    info->prdNumTotal = pool_array<int>(pool, nU);
    info->styleNumTotal = pool_array<int>(pool, nY);
    if (!info->storeDC || !info->prdNumRec || !info->styleNumRec || !info->prdNumVendor || !info->styleNumVendor ||
        !info->prdNumTotal || !info->styleNumTotal) {
        *rc = LVQ_NO_MEMORY;
        return info;
    }

    // This first layout covers the whole unit. Its nCols sizes the per-column arrays below. The
    // single-store layout set later for separable units sums a subset of these sizes, so it needs
    // no more columns.
    PFit_PopulateVars_ou(info);
    info->nCols = PFit_ModelCalcNumCols_ou(info);

    // Per-style counts use the PRD that each style has for this delivery and consider only that
    // style's packs.
    for (int y = 0; y < nY; ++y) {
        style *st = GET_ARRAY_LIST(unit->styles, style *, y);
        pack_rec_delivery *prd = style_get_pack_rec_delivery(st, d);
        if (!prd) continue;
        for (int p = 0; p < nP; ++p)
            count_candidates(GET_ARRAY_LIST(unit->packs, pack *, p), prd, st, &info->styleNumRec[y],
                             &info->styleNumVendor[y], &info->styleNumTotal[y]);
    }
    // Per-PRD counts consider every pack, whatever its style.
    for (int u = 0; u < nU; ++u) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, u);
        if (!prd) continue;
        for (int p = 0; p < nP; ++p)
            count_candidates(GET_ARRAY_LIST(unit->packs, pack *, p), prd, nullptr, &info->prdNumRec[u],
                             &info->prdNumVendor[u], &info->prdNumTotal[u]);
    }

    // -1 means undecided. A 0 or 1 already set on the unit is kept as it is.
    if (unit->separable_by_store == -1) unit->separable_by_store = decide_separable(info);

    info->timer = LVQ_timerCreate(env, rc);
    if (*rc) return info;

    const int64_t nSP = static_cast<int64_t>(nS) * nP, nDP = static_cast<int64_t>(nD) * nP;
    const int64_t nSY = static_cast<int64_t>(nS) * nY;
    const int n = info->nCols;
    info->packUnitsPerInner = pool_array<int>(pool, nP);
    info->dcStores = pool_array<int *>(pool, nD);
    info->dcNumStores = pool_array<int>(pool, nD);
    info->savedColLower = pool_array<double>(pool, n);
    info->savedColUpper = pool_array<double>(pool, n);
    info->benchX = pool_array<double>(pool, n);
    info->x = pool_array<double>(pool, n);
    info->fixedCols = pool_array<int>(pool, n);
    info->storeStyleNeed = pool_array<double>(pool, nSY);
    info->storeStyleUnits = pool_array<int>(pool, nSY);
    info->storeDeviation = pool_array<double>(pool, nS);
    info->packSkuShare = pool_array<double>(pool, static_cast<int64_t>(nP) * nO);
    const int64_t nSO = static_cast<int64_t>(nS) * nO;
    info->remNeed = pool_array<double>(pool, nSO);
    info->storeRemNeed = pool_array<double>(pool, nS);
    info->storeMinRemNeed = pool_array<double>(pool, nS);
    info->minOuters = pool_array<int>(pool, nP);
    info->maxOuters = pool_array<int>(pool, nP);
    info->minDcOuters = pool_array<int>(pool, nDP);
    info->maxDcOuters = pool_array<int>(pool, nDP);
    info->remMinOuters = pool_array<int>(pool, nP);
    info->remMinInners = pool_array<int>(pool, nP);
    info->dcInners = pool_array<int>(pool, nDP);
    info->dcTotalInners = pool_array<int>(pool, nD);
    info->storeInners = pool_array<int>(pool, nSP);
    info->storeSkuUnits = pool_array<int>(pool, nSO);
    info->packInUse = pool_array<int>(pool, nP);
    info->styleUsedRec = pool_array<int>(pool, nY);
    info->prdUsedRec = pool_array<int>(pool, nU);
    info->styleUsedVendor = pool_array<int>(pool, nY);
    info->prdUsedVendor = pool_array<int>(pool, nU);
    info->styleUsedTotal = pool_array<int>(pool, nY);
    info->prdUsedTotal = pool_array<int>(pool, nU);
    info->packAllowed = pool_array<int>(pool, nP);
    if (!info->remNeed || !info->storeRemNeed || !info->storeMinRemNeed || !info->minOuters || !info->maxOuters ||
        !info->minDcOuters || !info->maxDcOuters || !info->remMinOuters || !info->remMinInners || !info->dcInners ||
        !info->dcTotalInners || !info->storeInners || !info->storeSkuUnits || !info->packInUse ||
        !info->styleUsedRec || !info->prdUsedRec || !info->styleUsedVendor || !info->prdUsedVendor ||
        !info->styleUsedTotal || !info->prdUsedTotal || !info->packAllowed) {
        *rc = LVQ_NO_MEMORY;
        return info;
    }
    {
        int sa = 0;
        info->allocPacks = LVQ_IntArrNew(env, nP, &sa);
        if (!sa) info->allocStores = LVQ_IntArrNew(env, nS, &sa);
        if (!sa) info->orderPacks = LVQ_IntArrNew(env, nP, &sa);
        if (!sa) info->orderStores = LVQ_IntArrNew(env, nS, &sa);
        if (sa) {
            *rc = sa;
            return info;
        }
    }
    info->dcOuters = pool_array<int>(pool, nDP);
    info->storeOuters = pool_array<int>(pool, nSP);
    info->storeLooseInners = pool_array<int>(pool, nSP);
    info->styleRows = pool_array<int>(pool, nY);
    info->storeStyleRows = pool_array<int>(pool, nSY);
    info->skuRows = pool_array<int>(pool, nO);
    if (!info->packUnitsPerInner || !info->dcStores || !info->dcNumStores || !info->savedColLower ||
        !info->savedColUpper || !info->benchX || !info->x || !info->fixedCols || !info->storeStyleNeed ||
        !info->storeStyleUnits || !info->storeDeviation || !info->packSkuShare || !info->dcOuters ||
        !info->storeOuters || !info->storeLooseInners || !info->styleRows || !info->storeStyleRows ||
        !info->skuRows) {
        *rc = LVQ_NO_MEMORY;
        return info;
    }
    for (int c = 0; c < nD; ++c) {
        info->dcStores[c] = pool_array<int>(pool, nS);
        if (!info->dcStores[c]) {
            *rc = LVQ_NO_MEMORY;
            return info;
        }
    }
    int st = 0;
    info->underMinStores = LVQ_IntArrNew(env, nS, &st);
    if (!st) info->overMaxStores = LVQ_IntArrNew(env, nS, &st);
    if (!st) info->donorStores = LVQ_IntArrNew(env, nS, &st);
    if (!st) info->doneeStores = LVQ_IntArrNew(env, nS, &st);
    // The cap keeps the capacity within int: 46340 squared is 2,147,395,600, just under INT32_MAX.
    // With 100 stores the capacity is 10,000.
    if (!st) info->storePairs = LVQ_IntIntArrNew(env, static_cast<int>(nS > 46340 ? 46340 * 46340 : nS * nS), &st);
    if (!st) info->fracList = LVQ_IntDblArrNew(env, static_cast<int>(nSP > INT32_MAX ? INT32_MAX : nSP), &st);
    if (!st) info->packUnits = LVQ_IntIntArrNew(env, nP, &st);
    if (st) {
        *rc = st;
        return info;
    }

    // Lists, in store order, the stores whose delivery goes to DC c. dcNumStores counts up from
    // its zeroed start.
    for (int c = 0; c < nD; ++c) {
        dc *dcc = GET_ARRAY_LIST(unit->dcs, dc *, c);
        for (int t = 0; t < nS; ++t) {
            store_delivery *sd = info->storeDelivs[t];
            if (sd && store_deliv_get_dc(sd) == dcc) {
                info->dcStores[c][info->dcNumStores[c]++] = t;
            }
        }
    }
    /* A store whose DC is not one of the unit's has none. */
    for (int t = 0; t < nS; ++t) {
        store_delivery *sd = info->storeDelivs[t];
        dc *own = sd ? store_deliv_get_dc(sd) : nullptr;
        // The result stays -1 for a store without a delivery or whose DC is not among the unit's
        // DCs.
        int found = -1;
        for (int c = 0; c < nD && own; ++c)
            if (GET_ARRAY_LIST(unit->dcs, dc *, c) == own) found = c;
        info->storeDC[t] = found;
    }

    // Each store's need is summed by style. A SKU whose style is not in the unit's list adds to no
    // entry.
    for (int t = 0; t < nS; ++t)
        for (int k = 0; k < nO; ++k) {
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, t, k);
            if (!x) continue;
            style *of = sku_get_style(GET_ARRAY_LIST(unit->skus, sku *, k));
            for (int y = 0; y < nY; ++y)
                if (GET_ARRAY_LIST(unit->styles, style *, y) == of) info->storeStyleNeed[t * nY + y] += x->need;
        }

    // packUnitsPerInner is the total of all unit SKUs in one inner of the pack. packUnits pairs
    // each pack with that total. When doorderunitcount is non-zero the pairs are sorted by units,
    // largest first (6, 12, 4 gives packs 1, 0, 2); otherwise they stay in pack order.
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        int units = 0;
        for (int k = 0; k < nO; ++k) units += pack_get_qty_by_sku(pk, GET_ARRAY_LIST(unit->skus, sku *, k));
        info->packUnitsPerInner[p] = units;
        info->packUnits->items[p].key = p;
        info->packUnits->items[p].value = units;
    }
    info->packUnits->count = nP;
    if (unit->doorderunitcount != 0 && nP > 0) LVQ_QSortIntIntDec(info->packUnits->items, 0, nP - 1);

    // Share of each SKU in a pack's units. For example, 2 of SKU A and 4 of SKU B give 6 units and
    // shares of 1/3 and 2/3.
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        for (int k = 0; k < nO; ++k) {
            int n_k = pack_get_qty_by_sku(pk, GET_ARRAY_LIST(unit->skus, sku *, k));
            /* A pack that holds none of the unit's SKUs has no share of any. */
            info->packSkuShare[p * nO + k] =
                info->packUnitsPerInner[p] > 0 ? static_cast<double>(n_k) / info->packUnitsPerInner[p] : 0.0;
        }
    }

    // For a separable unit the instance becomes a single store, starting with store 0, or no store
    // when the unit has none. The layout is then rebuilt for that size. Dividing absobjgap by nS
    // makes the nS per-store gaps add up to the original value; for example, 10 across 4 stores
    // gives 2.5 each.
    if (unit->separable_by_store != 0) {
        PFit_InfoSetStoreInstance(info, 0);
        if (nS == 0) info->nInstStores = 0;
        PFit_PopulateVars_ou(info);
        info->nCols = PFit_ModelCalcNumCols_ou(info);
        if (mo && nS > 0) mo->absobjgap = mo->absobjgap / nS;
    }

    // The total bounds and gaps start at the ±1e20 sentinels. Per-store entries start at zero from
    // the allocation.
    PFit_Stats *stats = pool_array<PFit_Stats>(pool, 1);
    if (!stats) {
        *rc = LVQ_NO_MEMORY;
        return info;
    }
    info->stats = stats;
    stats->env = env;
    stats->totalBestLB = -1e20;
    stats->totalBestUB = 1e20;
    stats->totalRelGap = 1e20;
    stats->totalAbsGap = 1e20;
    stats->bestLB = pool_array<double>(pool, nS);
    stats->solStat = pool_array<int>(pool, nS);
    stats->bestUB = pool_array<double>(pool, nS);
    stats->relGap = pool_array<double>(pool, nS);
    stats->absGap = pool_array<double>(pool, nS);
    stats->solTime = pool_array<double>(pool, nS);
    stats->feasible = pool_array<int>(pool, nS);
    if (!stats->bestLB || !stats->solStat || !stats->bestUB || !stats->relGap || !stats->absGap ||
        !stats->solTime || !stats->feasible) {
        *rc = LVQ_NO_MEMORY;
        return info;
    }
    info->nStyleRows = info->nStoreStyleRows = info->nSkuRows = 0;
    return info;
}

// Releases everything InfoCreate may have set up, including partly built states, and nulls the
// caller's pointer so that a second call does nothing. Pool blocks that were never allocated are
// null and are skipped by PFit_Free.
void PFit_InfoFree_ou(pFitInfo **infoRef)
{
    if (!infoRef || !*infoRef) return;
    pFitInfo *info = *infoRef;
    pool_handle pool = info->pool;
    LVQ_env *env = info->env;
    // The log handler is released through its own callback, not through the pool.
    if (info->logHandler) info->logHandler->freeProcLogHandler(info->logHandler);
    if (info->stats) {
        PFit_Stats *s = info->stats;
        PFit_Free(pool, s->bestLB);
        PFit_Free(pool, s->solStat);
        PFit_Free(pool, s->bestUB);
        PFit_Free(pool, s->relGap);
        PFit_Free(pool, s->absGap);
        PFit_Free(pool, s->solTime);
        PFit_Free(pool, s->feasible);
        PFit_Free(pool, s);
    }
    if (info->timer) LVQ_timerFree(&info->timer);
    void *arrays[] = {info->packUnitsPerInner, info->dcNumStores, info->savedColLower, info->savedColUpper,
                      info->benchX, info->x, info->fixedCols, info->instStores, info->instDCs, info->storeDC,
                      info->storeStyleNeed, info->storeStyleUnits, info->storeDeviation, info->packSkuShare,
                      info->styleRows, info->storeStyleRows, info->skuRows, info->prdNumRec, info->styleNumRec,
                      info->prdNumVendor, info->styleNumVendor, info->prdNumTotal, info->styleNumTotal,
                      info->dcOuters, info->storeOuters, info->storeLooseInners, info->storeDelivs,
                      info->storeSkuDelivs, info->remNeed, info->storeRemNeed, info->storeMinRemNeed,
                      info->minOuters, info->maxOuters, info->minDcOuters, info->maxDcOuters, info->remMinOuters,
                      info->remMinInners, info->dcInners, info->dcTotalInners, info->storeInners,
                      info->storeSkuUnits, info->packInUse, info->styleUsedRec, info->prdUsedRec,
                      info->styleUsedVendor, info->prdUsedVendor, info->styleUsedTotal, info->prdUsedTotal,
                      info->packAllowed};
    // These are all flat pool arrays. dcStores and the run tables are handled separately below
    // because their inner arrays must be freed before the block that holds them.
    for (void *a : arrays) PFit_Free(pool, a);
    LVQ_IntArrFree(env, &info->allocPacks);
    LVQ_IntArrFree(env, &info->allocStores);
    LVQ_IntArrFree(env, &info->orderPacks);
    LVQ_IntArrFree(env, &info->orderStores);
    LVQ_IntArrFree(env, &info->underMinStores);
    LVQ_IntArrFree(env, &info->overMaxStores);
    LVQ_IntArrFree(env, &info->donorStores);
    LVQ_IntArrFree(env, &info->doneeStores);
    LVQ_IntIntArrFree(env, &info->storePairs);
    LVQ_IntDblArrFree(env, &info->fracList);
    LVQ_IntIntArrFree(env, &info->packUnits);
    if (info->dcStores) {
        // nDCs is the unit's count, matching the number of inner arrays created. Entries left null
        // after a failed creation are skipped.
        for (int c = 0; c < info->nDCs; ++c) PFit_Free(pool, info->dcStores[c]);
        PFit_Free(pool, info->dcStores);
    }
    if (info->varInfo) {
        PFit_Free(pool, info->varInfo->overStart);
        PFit_Free(pool, info->varInfo->overCount);
        PFit_Free(pool, info->varInfo->underStart);
        PFit_Free(pool, info->varInfo->underCount);
        PFit_Free(pool, info->varInfo);
    }
    // The info block goes last, because every release above reads fields from it.
    PFit_Free(pool, info);
    *infoRef = nullptr;
}
