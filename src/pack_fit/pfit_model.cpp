/*
 * The pack-fit model record: its arrays, the names, types, bounds and
 * branching priorities of every column, and the objective.
 */
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_in.h"
#include "dc_pack_delivery.h"
#include "optimization_unit.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_type_constraint.h"
#include "penalty_range.h"
#include "pfit.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_pack_delivery.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor.h"
#include "vendor_order_in.h"

/* Element room the matrix reserves before the rows come. */
static const int64_t kMaxReservedElements = 2621440;

// Takes the record and every array from info's pool. Once the record exists, any failure returns
// it partly built with rc set (LVQ_NO_MEMORY or the matrix status), so callers must test rc, not
// the pointer, and still hand m to PFit_ModelFree.
PFit_Model *PFit_ModelCreate_ou(pFitInfo *info, int nCols, int nRows, int *rc)
{
    *rc = 0;
    pool_handle pool = info->pool;
    PFit_Model *m = static_cast<PFit_Model *>(PFit_Alloc(pool, sizeof(PFit_Model)));
    if (!m) {
        *rc = LVQ_NO_MEMORY;
        return nullptr;
    }
    m->env = info->env;
    m->nCols = nCols;
    m->nRows = nRows;
    // Counts are clamped to at least 1 so a model with no rows or columns still gets real arrays.
    const uint64_t nc = static_cast<uint64_t>(nCols > 0 ? nCols : 1);
    const uint64_t nr = static_cast<uint64_t>(nRows > 0 ? nRows : 1);
// Each failed allocation returns at once, leaving the later fields unset.
#define PFIT_ALLOC_FIELD(field, type, count)                                                 \
    if (!(m->field = static_cast<type *>(PFit_Alloc(pool, (count) * sizeof(type))))) {      \
        *rc = LVQ_NO_MEMORY;                                                                 \
        return m;                                                                            \
    }
    PFIT_ALLOC_FIELD(obj, double, nc)
    PFIT_ALLOC_FIELD(rhs, double, nr)
    PFIT_ALLOC_FIELD(range, double, nr)
    PFIT_ALLOC_FIELD(rowType, char, nr)
    PFIT_ALLOC_FIELD(rowLower, double, nr)
    PFIT_ALLOC_FIELD(rowUpper, double, nr)
    PFIT_ALLOC_FIELD(colLower, double, nc)
    PFIT_ALLOC_FIELD(colUpper, double, nc)
    PFIT_ALLOC_FIELD(colType, char, nc)
    PFIT_ALLOC_FIELD(isInt, char, nc)
    PFIT_ALLOC_FIELD(rowInd, int, nc)
    PFIT_ALLOC_FIELD(rowVal, double, nc)
    PFIT_ALLOC_FIELD(priorityCols, int, nc)
    PFIT_ALLOC_FIELD(priorityValues, int, nc)
    PFIT_ALLOC_FIELD(priorityDirs, int, nc)
    PFIT_ALLOC_FIELD(colNames, char *, nc)
    PFIT_ALLOC_FIELD(rowNames, char *, nr + 1)
#undef PFIT_ALLOC_FIELD
    for (int j = 0; j < nCols; ++j)
        if (!(m->colNames[j] = static_cast<char *>(PFit_Alloc(pool, PFIT_NAME_SIZE)))) {
            *rc = LVQ_NO_MEMORY;
            return m;
        }
    // Row names number nRows+1, one more than the rows, matching the nr + 1 allocation and the <=
    // bound PFit_ModelFree uses.
    for (int i = 0; i <= nRows; ++i)
        if (!(m->rowNames[i] = static_cast<char *>(PFit_Alloc(pool, PFIT_NAME_SIZE)))) {
            *rc = LVQ_NO_MEMORY;
            return m;
        }
    int st = 0;
    // The matrix starts with nCols columns and no elements; rows are added later into the room
    // reserved below.
    m->matrix = LVQ_matrixCreate(info->env, 1, 0, nCols, 0, nullptr, nullptr, nullptr, nullptr, &st);
    if (!m->matrix || st) {
        *rc = st ? st : LVQ_NO_MEMORY;
        return m;
    }
    /* 2% of a dense matrix, formed in 64 bits so a large unit cannot overflow it. */
    int64_t dense = static_cast<int64_t>(nRows) * static_cast<int64_t>(nCols);
    // E.g. 10,000 rows × 5,000 columns is 5e7 dense, 2% reserves 1,000,000; at 100,000 × 100,000
    // the 2e8 is capped at kMaxReservedElements, which also keeps the int cast below in range.
    int64_t reserve = static_cast<int64_t>(0.02 * static_cast<double>(dense));
    if (reserve > kMaxReservedElements) reserve = kMaxReservedElements;
    *rc = LVQ_matrixReserve(m->matrix, nRows, static_cast<int>(reserve));
    // rc carries the reserve call's status; the record is returned either way.
    return m;
}

// Uses m->nCols and m->nRows to free each name before its array, then the matrix, the numeric
// arrays and the record, and nulls the caller's pointer so a second call returns at once.
void PFit_ModelFree(PFit_Model **modelRef, pFitInfo *info)
{
    if (!modelRef || !*modelRef) return;
    PFit_Model *m = *modelRef;
    pool_handle pool = info->pool;
    if (m->colNames) {
        for (int j = 0; j < m->nCols; ++j) PFit_Free(pool, m->colNames[j]);
        PFit_Free(pool, m->colNames);
    }
    if (m->rowNames) {
        for (int i = 0; i <= m->nRows; ++i) PFit_Free(pool, m->rowNames[i]);
        PFit_Free(pool, m->rowNames);
    }
    if (m->matrix) LVQ_matrixFree(&m->matrix);
    void *arrays[] = {m->obj,    m->rhs,    m->range,  m->rowType, m->rowLower,     m->rowUpper,
                      m->colLower, m->colUpper, m->colType, m->isInt, m->rowInd,   m->rowVal,
                      m->priorityCols, m->priorityValues, m->priorityDirs};
    for (void *a : arrays) PFit_Free(pool, a);
    PFit_Free(pool, m);
    *modelRef = nullptr;
}

/* ---- columns ---- */

static const char *pack_type_text(const pack *p, char *buf)
{
    // Writes the pack type in decimal into the caller's 16-byte buffer.
    xpsstr(buf, 16, "%d", p->pack_type);
    return buf;
}

// Builds a name from the family, the optional geo id, the pack id and the pack type, joined by the
// separators PFit_NameAddId is given.
static void name_pack(char *name, const char *family, const char *geo_id, const pack *p)
{
    char type[16];
    PFit_NameBegin(name, family);
    if (geo_id) PFit_NameAddId(name, geo_id, ",");
    PFit_NameAddId(name, pack_get_id(p), ",");
    PFit_NameAddId(name, pack_type_text(p, type), ")");
}

static void set_type(PFit_Model *m, int j, char type)
{
    m->colType[j] = type;
    // 'I' and 'B' columns are flagged integer; 'C' columns are not.
    m->isInt[j] = (type == 'I' || type == 'B') ? 1 : 0;
}

static void add_priority(PFit_Model *m, int col, int value, int dir)
{
    // Appends at nPriorities, which must start at zero; each call names a distinct column, so the
    // count stays within the nCols-sized arrays.
    m->priorityCols[m->nPriorities] = col;
    m->priorityValues[m->nPriorities] = value;
    m->priorityDirs[m->nPriorities] = dir;
    m->nPriorities += 1;
}

static double min_d(double a, double b) { return a < b ? a : b; }
static double max_d(double a, double b) { return a > b ? a : b; }

/* A limit of units over whole outers of u units: how many outers fit, never
 * below 0. An outer without units is not limited by it. */
static double outers_within(int limit, int inners, int units)
{
    // DBL_MAX leaves the bound unchanged when min_d applies it.
    if (inners <= 0 || units <= 0) return DBL_MAX;
    // E.g. limit 100 with 6 inners of 2 units gives floor(100/12)=8; a negative limit gives 0.
    return max_d(0.0, std::floor(static_cast<double>(limit) / (static_cast<double>(inners) * units)));
}

/* Whether a PRD's limit for these counts cannot bind. */
static int rec_free(const pack_rec_delivery *prd, int count)
{
    // A negative maximum means no limit and never counts as free; otherwise the limit cannot bind
    // when the count is within it.
    return prd->num_pack_rec_max >= 0 && count <= prd->num_pack_rec_max;
}
static int vendor_free(const pack_rec_delivery *prd, int count)
{
    return prd->num_vendor_pack_max >= 0 && count <= prd->num_vendor_pack_max;
}
static int total_free(const pack_rec_delivery *prd, int count)
{
    return prd->num_total_pack_max >= 0 && count <= prd->num_total_pack_max;
}

// Names every column, then sets types and bounds in numbered stages whose order matters: stage 1
// resets everything, stage 4 sums the DC bounds set in stage 3, and stages 11 to 13 only lower
// upper bounds through min_d. Returns 0.
int PFit_ModelPopulateColumns_ou(pFitInfo *info, PFit_Model *m)
{
    optimization_unit *unit = info->unit;
    delivery *dl = unit->delivery;
    const int nP = info->nPacks, nO = info->nSkus;
    const int nSi = info->nInstStores, nDi = info->nInstDCs;

    /* Names. */
    for (int c = 0; c < nSi; ++c) {
        // instStores maps an instance index to a store in the unit's list.
        const char *sid = store_get_geo_id(GET_ARRAY_LIST(unit->stores, store *, info->instStores[c]));
        for (int p = 0; p < nP; ++p) {
            pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
            name_pack(m->colNames[PFit_colNLI(info, c, p)], "NumLooseInners", sid, pk);
            name_pack(m->colNames[PFit_colNUO(info, c, p)], "NumUnopenedOuters", sid, pk);
        }
        for (int k = 0; k < nO; ++k) {
            const char *kid = sku_get_product_id(GET_ARRAY_LIST(unit->skus, sku *, k));
            // i selects this store instance and SKU in varInfo's per-pair counts.
            int i = c * nO + k;
            for (int r = 0; r < info->varInfo->overCount[i]; ++r) {
                char *name = m->colNames[PFit_colOver(info, c, k, r)];
                PFit_NameBegin(name, "NumOver");
                PFit_NameAddId(name, sid, ",");
                PFit_NameAddId(name, kid, ",");
                PFit_NameAddNum(name, r, ")");
            }
            for (int r = 0; r < info->varInfo->underCount[i]; ++r) {
                char *name = m->colNames[PFit_colUnder(info, c, k, r)];
                PFit_NameBegin(name, "NumUnder");
                PFit_NameAddId(name, sid, ",");
                PFit_NameAddId(name, kid, ",");
                PFit_NameAddNum(name, r, ")");
            }
            char *name = m->colNames[PFit_colNPO(info, c, k)];
            PFit_NameBegin(name, "NumPlannedOrder");
            PFit_NameAddId(name, sid, ",");
            PFit_NameAddId(name, kid, ")");
        }
    }
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        name_pack(m->colNames[PFit_colNO(info, p)], "NumOuters", nullptr, pk);
        name_pack(m->colNames[PFit_colUsePack(info, p)], "UsePack", nullptr, pk);
        for (int d = 0; d < nDi; ++d) {
            const char *did = dc_get_geo_id(GET_ARRAY_LIST(unit->dcs, dc *, info->instDCs[d]));
            name_pack(m->colNames[PFit_colNODC(info, d, p)], "NumOutersDC", did, pk);
            name_pack(m->colNames[PFit_colNOODC(info, d, p)], "NumOpenedOutersDC", did, pk);
        }
    }

    /* 1. Every column continuous and free above. */
    for (int j = 0; j < m->nCols; ++j) {
        set_type(m, j, 'C');
        m->colLower[j] = 0.0;
        m->colUpper[j] = DBL_MAX;
    }

    /* 2. The vendor's limits on each pack. */
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        vendor_order_in *vo = unit->vendor ? vendor_get_order_in(unit->vendor, pk, dl) : nullptr;
        if (!vo) continue;
        int j = PFit_colNO(info, p);
        // -1 leaves that side unlimited.
        if (vo->num_outers_min != -1) m->colLower[j] = vo->num_outers_min;
        if (vo->num_outers_max != -1) m->colUpper[j] = vo->num_outers_max;
    }

    /* 3. A DC orders only packs it stocks, within its own limits. */
    for (int d = 0; d < nDi; ++d) {
        dc *dcc = GET_ARRAY_LIST(unit->dcs, dc *, info->instDCs[d]);
        dc_delivery *dcd = dc_get_delivery(dcc, dl);
        for (int p = 0; p < nP; ++p) {
            pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
            int j = PFit_colNODC(info, d, p);
            // A DC without a pack delivery for this pack is fixed at zero outers.
            if (!dc_get_pack_delivery(dcc, pk, dl)) {
                m->colUpper[j] = 0.0;
                continue;
            }
            dc_order_in *oi = dcd ? dc_deliv_get_dc_order_in(dcd, pk) : nullptr;
            if (!oi) continue;
            if (oi->num_outers_min != -1) m->colLower[j] = oi->num_outers_min;
            if (oi->num_outers_max != -1) m->colUpper[j] = oi->num_outers_max;
        }
    }

    /* 4. The vendor ships what the DCs order. */
    for (int p = 0; p < nP; ++p) {
        double lo = 0.0, up = 0.0;
        for (int d = 0; d < nDi; ++d) {
            int j = PFit_colNODC(info, d, p);
            lo += m->colLower[j];
            // The upper sum saturates at DBL_MAX once any DC is unbounded; e.g. DC bounds [2,5]
            // and [1,DBL_MAX] give NO at least 3 and no upper limit. With no DC instances, up
            // stays 0 and the pack ships nothing.
            up = (up == DBL_MAX || m->colUpper[j] == DBL_MAX) ? DBL_MAX : up + m->colUpper[j];
        }
        int j = PFit_colNO(info, p);
        m->colLower[j] = max_d(m->colLower[j], lo);
        m->colUpper[j] = min_d(m->colUpper[j], up);
    }

    /* 5. Whole outers and inners at the stores; no loose inners of a pack of one inner. */
    for (int c = 0; c < nSi; ++c)
        for (int p = 0; p < nP; ++p) {
            pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
            int jl = PFit_colNLI(info, c, p);
            set_type(m, jl, 'I');
            set_type(m, PFit_colNUO(info, c, p), 'I');
            // A pack of one inner cannot have loose inners, so that column is fixed at 0.
            if (pk->num_inners == 1) m->colLower[jl] = m->colUpper[jl] = 0.0;
        }

    /* 6. Over and under ranges. */
    for (int c = 0; c < nSi; ++c)
        for (int k = 0; k < nO; ++k) {
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
            if (!x) continue;
            for (int r = 0; r < x->over_penalties_size; ++r) {
                const penalty_range *pr = &x->over_penalties[r];
                int j = PFit_colOver(info, c, k, r);
                // The lower bound is positive only when need+from_qty is negative, and is clipped
                // to the upper bound; e.g. need −8, from 3 gives 5, and with to_qty 4 the width 1
                // clips it to 1.
                m->colLower[j] = max_d(0.0, -(x->need + pr->from_qty));
                if (pr->to_qty != -1.0) {
                    m->colUpper[j] = pr->to_qty - pr->from_qty;
                    m->colLower[j] = min_d(m->colLower[j], m->colUpper[j]);
                }
            }
            for (int r = 0; r < x->under_penalties_size; ++r) {
                const penalty_range *pr = &x->under_penalties[r];
                int j = PFit_colUnder(info, c, k, r);
                // The shortfall past from_qty cannot exceed need−from_qty; e.g. need 10, from 4
                // gives 6, and a range to 7 narrows it to the width 3.
                m->colUpper[j] = max_d(0.0, x->need - pr->from_qty);
                if (pr->to_qty != -1.0) m->colUpper[j] = min_d(m->colUpper[j], pr->to_qty - pr->from_qty);
            }
        }

    /* 7. Outers shipped and ordered branch first, before the opened ones. */
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        int j = PFit_colNO(info, p);
        set_type(m, j, 'I');
        // Priority values 2 for NO and 1 for NODC, against 3 for UsePack, set the branching order;
        // the direction is 0 here and 1 for UsePack.
        add_priority(m, j, 2, 0);
        for (int d = 0; d < nDi; ++d) {
            int jd = PFit_colNODC(info, d, p);
            set_type(m, jd, 'I');
            add_priority(m, jd, 1, 0);
            int jo = PFit_colNOODC(info, d, p);
            set_type(m, jo, 'I');
            // Outers of a single-inner pack are never opened at a DC either.
            if (pk->num_inners == 1) m->colLower[jo] = m->colUpper[jo] = 0.0;
        }
    }

    /* 8. Planned units, at least a store SKU's minimum. */
    for (int c = 0; c < nSi; ++c)
        for (int k = 0; k < nO; ++k) {
            int j = PFit_colNPO(info, c, k);
            set_type(m, j, 'I');
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
            // -1 means no store SKU minimum, leaving the bound at 0.
            if (x && x->order_min != -1) m->colLower[j] = x->order_min;
        }

    /* 9. Which packs are used; a vendor's bulk pack always is. */
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        int j = PFit_colUsePack(info, p);
        set_type(m, j, 'B');
        m->colUpper[j] = 1.0;
        add_priority(m, j, 3, 1);
        // Input bulk packs are forced in; stage 10 only considers non-bulk input packs.
        if (pk->pack_source == PACK_SOURCE_INPUT && pk->is_bulk == 1) m->colLower[j] = 1.0;
    }

    /* 10. Packs that no configuration limit can keep out are used. */
    for (int u = 0; u < info->nPRDs; ++u) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, u);
        if (!prd) continue;
        for (int p = 0; p < nP; ++p) {
            pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
            // rec marks a recommended pack from this PRD, vend an input pack that is not bulk.
            int rec = pk->pack_source == PACK_SOURCE_RECOMMENDED && pk->pack_rec_delivery == prd;
            int vend = pk->pack_source == PACK_SOURCE_INPUT && pk->is_bulk != 1;
            int fix = 0;
            // Without multi-style packs, counts come from the pack's style, otherwise from the
            // PRD. A total maximum of 0 or more is checked alone; otherwise the recommended and
            // vendor maxima are checked separately.
            if (prd->allow_multi_style_pack_rec == 0) {
                for (int y = 0; y < info->nStyles; ++y) {
                    style *st = GET_ARRAY_LIST(unit->styles, style *, y);
                    if (pk->style != st) continue;
                    if (prd->num_total_pack_max < 0) {
                        if (rec && rec_free(prd, info->styleNumRec[y])) fix = 1;
                        if (vend && vendor_free(prd, info->styleNumVendor[y])) fix = 1;
                    } else if ((rec || vend) && total_free(prd, info->styleNumTotal[y])) {
                        fix = 1;
                    }
                }
            } else if (prd->num_total_pack_max < 0) {
                if (rec && rec_free(prd, info->prdNumRec[u])) fix = 1;
                if (vend && vendor_free(prd, info->prdNumVendor[u])) fix = 1;
            } else if ((rec || vend) && total_free(prd, info->prdNumTotal[u])) {
                fix = 1;
            }
            // A pack that no limit can exclude gets UsePack's lower bound raised to 1.
            if (fix) m->colLower[PFit_colUsePack(info, p)] = 1.0;
        }
    }

    /* 11. No more outers than a style's maximum takes. */
    for (int y = 0; y < info->nStyles; ++y) {
        style *st = GET_ARRAY_LIST(unit->styles, style *, y);
        style_delivery *sd = style_get_delivery(st, dl);
        if (!sd || sd->order_max == -1) continue;
        for (int p = 0; p < nP; ++p) {
            pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
            int u = 0;
            for (int k = 0; k < nO; ++k) {
                sku *kk = GET_ARRAY_LIST(unit->skus, sku *, k);
                // u sums the style's units per inner of this pack over the SKUs of that style.
                if (sku_get_style(kk) == st) u += pack_get_qty_by_sku(pk, kk);
            }
            if (u <= 0) continue;
            int j = PFit_colNO(info, p);
            // E.g. style maximum 50, 4 inners, 3 units of the style per inner gives floor(50/12)=4
            // outers.
            m->colUpper[j] = min_d(m->colUpper[j], outers_within(sd->order_max, pk->num_inners, u));
        }
    }

    /* 12. Nor than a SKU's maximum takes. */
    for (int k = 0; k < nO; ++k) {
        sku *kk = GET_ARRAY_LIST(unit->skus, sku *, k);
        sku_delivery *kd = sku_get_delivery(kk, dl);
        if (!kd || kd->order_max == -1) continue;
        for (int p = 0; p < nP; ++p) {
            pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
            int n = pack_get_qty_by_sku(pk, kk);
            if (n <= 0) continue;
            int j = PFit_colNO(info, p);
            // The same cut with only this SKU's units per inner.
            m->colUpper[j] = min_d(m->colUpper[j], outers_within(kd->order_max, pk->num_inners, n));
        }
    }

    /* 13. A store's pack-type maximum in inners. */
    for (int c = 0; c < nSi; ++c) {
        store_delivery *sd = info->storeDelivs[info->instStores[c]];
        if (!sd) continue;
        for (int i = 0; i < sd->pack_type_constraints_size; ++i) {
            pack_type_constraint *tc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
            if (tc->max == -1) continue;
            for (int p = 0; p < nP; ++p) {
                pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
                if (pk->pack_type != tc->pack_type) continue;
                int jl = PFit_colNLI(info, c, p), ju = PFit_colNUO(info, c, p);
                // Loose inners of a matching pack type are capped at the maximum itself, unopened
                // outers at floor(max/inners); e.g. maximum 20 with 6 inners allows 3 outers.
                m->colUpper[jl] = min_d(m->colUpper[jl], tc->max);
                if (pk->num_inners > 0)
                    m->colUpper[ju] =
                        min_d(m->colUpper[ju], max_d(0.0, std::floor(static_cast<double>(tc->max) / pk->num_inners)));
            }
        }
    }
    return 0;
}

// Sets handling costs on store loose inners and unopened outers, opening costs on DC opened
// outers, and over and under penalty costs, each scaled by the unit's factors. It reads colUpper,
// so it must run after the columns; obj entries it skips keep whatever they held.
void PFit_ModelPopulateObjective_ou(pFitInfo *info, PFit_Model *m)
{
    optimization_unit *unit = info->unit;
    delivery *dl = unit->delivery;
    const int nP = info->nPacks, nO = info->nSkus;
    const double hf = unit->handling_factor, mf = unit->mismatch_factor;
    const double of = unit->over_factor, uf = unit->under_factor;

    for (int c = 0; c < info->nInstStores; ++c) {
        store_delivery *sd = info->storeDelivs[info->instStores[c]];
        if (hf > 0 && sd)
            for (int p = 0; p < nP; ++p) {
                pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
                store_pack_delivery *spd = store_deliv_get_pack_delivery(sd, pk, dl);
                if (!spd) continue;
                int jl = PFit_colNLI(info, c, p), ju = PFit_colNUO(info, c, p);
                // Columns fixed at zero, such as the loose inners of a single-inner pack, get no
                // cost.
                if (m->colUpper[jl] > 0) m->obj[jl] = spd->inner_handle_cost * hf;
                if (m->colUpper[ju] > 0) m->obj[ju] = spd->outer_handle_cost * hf;
            }
    }
    for (int d = 0; d < info->nInstDCs; ++d) {
        dc *dcc = GET_ARRAY_LIST(unit->dcs, dc *, info->instDCs[d]);
        for (int p = 0; p < nP; ++p) {
            int j = PFit_colNOODC(info, d, p);
            // Skipped when handling is off or the opened outers are fixed at zero.
            if (!(m->colUpper[j] > 0) || !(hf > 0)) continue;
            dc_pack_delivery *dpd = dc_get_pack_delivery(dcc, GET_ARRAY_LIST(unit->packs, pack *, p), dl);
            if (dpd) m->obj[j] = dc_pack_delivery_get_opening_cost(dpd) * hf;
        }
    }
    // The mismatch factor gates both the over and under penalties; if it is not positive, neither
    // gets a cost.
    if (!(mf > 0)) return;
    for (int c = 0; c < info->nInstStores; ++c)
        for (int k = 0; k < nO; ++k) {
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
            if (!x) continue;
            if (of > 0)
                for (int r = 0; r < x->over_penalties_size; ++r) {
                    int j = PFit_colOver(info, c, k, r);
                    if (m->colUpper[j] > 0)
                        m->obj[j] = mf * of * x->over_penalties[r].cost;
                }
            if (uf > 0)
                for (int r = 0; r < x->under_penalties_size; ++r) {
                    int j = PFit_colUnder(info, c, k, r);
                    if (m->colUpper[j] > 0)
                        m->obj[j] = mf * uf * x->under_penalties[r].cost;
                }
        }
}
