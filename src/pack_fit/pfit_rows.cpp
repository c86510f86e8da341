/*
 * The rows of the pack-fit model, family by family, and the count that
 * sizes the model before they are written.
 */
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dc.h"
#include "optimization_unit.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_type_constraint.h"
#include "pfit.h"
#include "sku.h"
#include "sku_delivery.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "style_delivery.h"

// Maps a minimum and maximum to a row. Min 5 and max -1 give G at 5. Min 5 and max 8 give R with
// rhs 8 and range 3, the range measured down from rhs. Min 0 and max 8 give L at 8. Min 0 and max
// -1 give no row: the return is 0 and the outputs are left untouched. *rc is always 0.
int PFit_ModelMinMaxBound(int min, int max, double *lower, double *upper, double *rhs, double *range, char *sense,
                          int *rc)
{
    *rc = 0;
    /* A minimum of 0 or -1 is none; a maximum of 0 is a real maximum. */
    if (min > 0 && max == -1) {
        *sense = 'G';
        *lower = min;
        *upper = DBL_MAX;
        *rhs = min;
        *range = 0.0;
        return 1;
    }
    if (min > 0) {
        *sense = 'R';
        *lower = min;
        *upper = max;
        *rhs = max;
        *range = static_cast<double>(max) - min;
        return 1;
    }
    if (max != -1) {
        *sense = 'L';
        *lower = -DBL_MAX;
        *upper = max;
        *rhs = max;
        *range = 0.0;
        return 1;
    }
    return 0;
}

/* ---- one row ---- */

struct RowBuilder {
    // Terms gather in the model's shared rowInd and rowVal buffers, so only one row can be under
    // construction at a time.
    pFitInfo *info;
    PFit_Model *m;
    int n; /* terms so far */
};

static void term(RowBuilder &b, int col, double value)
{
    // No merge of repeated columns is done, so a family must add each column at most once per row.
    b.m->rowInd[b.n] = col;
    b.m->rowVal[b.n] = value;
    b.n += 1;
}

/* A term that only columns able to take a positive value carry. */
static void term_ub(RowBuilder &b, int col, double value)
{
    // Columns whose upper bound is 0 can only be 0, so leaving them out keeps the row sparse
    // without changing it. Loose-inner and a few defining terms use term() and are always written.
    if (b.m->colUpper[col] > 0) term(b, col, value);
}

/* Writes the row built so far under the name that `name` holds. */
static int finish(RowBuilder &b, const char *name, char sense, double rhs, double range, double lower, double upper)
{
    // Copies exactly PFIT_NAME_SIZE bytes of the name, so every caller passes a buffer of that
    // size. The count of terms is reset even when the matrix call fails, but nRowsAdded only
    // advances on success.
    PFit_Model *m = b.m;
    int i = m->nRowsAdded;
    /* The count sized every array; a row beyond it is a fault of the count. */
    if (i >= m->nRows) return LVQ_INVALID_ARG;
    m->rowType[i] = sense;
    m->rhs[i] = rhs;
    m->range[i] = range;
    m->rowLower[i] = lower;
    m->rowUpper[i] = upper;
    std::memcpy(m->rowNames[i], name, PFIT_NAME_SIZE);
    m->rowNames[i][PFIT_NAME_SIZE - 1] = 0;
    int rc = LVQ_matrixAddRow(m->matrix, b.n, m->rowInd, m->rowVal);
    b.n = 0;
    if (rc) return rc;
    m->nRowsAdded = i + 1;
    return 0;
}

// Equality rows carry rhs as both lower and upper bound.
static int finish_eq(RowBuilder &b, const char *name, double rhs) { return finish(b, name, 'E', rhs, 0.0, rhs, rhs); }

// The 'E' and zero defaults would only be written if the bound gave no row; each caller calls this
// after gives_row has returned true.
static int finish_bound(RowBuilder &b, const char *name, int min, int max)
{
    double lo = 0.0, up = 0.0, rhs = 0.0, range = 0.0;
    char sense = 'E';
    int rc = 0;
    PFit_ModelMinMaxBound(min, max, &lo, &up, &rhs, &range, &sense, &rc);
    return finish(b, name, sense, rhs, range, lo, up);
}

static pack *pack_at(const pFitInfo *info, int p) { return GET_ARRAY_LIST(info->unit->packs, pack *, p); }
static sku *sku_at(const pFitInfo *info, int k) { return GET_ARRAY_LIST(info->unit->skus, sku *, k); }
static style *style_at(const pFitInfo *info, int y) { return GET_ARRAY_LIST(info->unit->styles, style *, y); }
// c is an instance store index, translated through instStores to the unit's store list.
static const char *store_id(const pFitInfo *info, int c)
{
    return store_get_geo_id(GET_ARRAY_LIST(info->unit->stores, store *, info->instStores[c]));
}
static const char *dc_id(const pFitInfo *info, int d)
{
    return dc_get_geo_id(GET_ARRAY_LIST(info->unit->dcs, dc *, info->instDCs[d]));
}
// Pack rows end with the pack's id and its pack type; these names tell apart rows of the same
// family.
static void name_pack_end(char *name, const pack *p)
{
    PFit_NameAddId(name, pack_get_id(p), ",");
    PFit_NameAddNum(name, p->pack_type, ")");
}

static store_style_delivery *store_style_deliv(const pFitInfo *info, int c, int y)
{
    store *s = GET_ARRAY_LIST(info->unit->stores, store *, info->instStores[c]);
    store_style *ss = store_get_style(s, style_at(info, y));
    return ss ? store_style_get_delivery(ss, info->unit->delivery) : nullptr;
}

// The same rule as PFit_ModelMinMaxBound returning 1, so the count, the families and the bound
// stay in agreement.
static int gives_row(int min, int max) { return min > 0 || max != -1; }

// Every pack is either a bulk vendor pack, a vendor configuration or a recommended pack, by source
// flag and bulk flag.
static int is_bulk_vendor(const pack *p) { return p->pack_source == PACK_SOURCE_INPUT && p->is_bulk == 1; }
static int is_vendor_config(const pack *p) { return p->pack_source == PACK_SOURCE_INPUT && p->is_bulk != 1; }
static int is_rec(const pack *p) { return p->pack_source == PACK_SOURCE_RECOMMENDED; }

/* ---- families ---- */

int PFit_ModelPopulateMatBalance_ou(pFitInfo *info, PFit_Model *m)
{
    // For each DC and pack, the loose inners sent to the DC's stores equal the pack's inner count
    // times the DC's opened outers. A DC with no stores still gets its row, which the count relies
    // on.
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int d = 0; d < info->nInstDCs; ++d)
        for (int p = 0; p < info->nPacks; ++p) {
            pack *pk = pack_at(info, p);
            for (int c = 0; c < info->nInstStores; ++c)
                if (info->storeDC[info->instStores[c]] == info->instDCs[d]) term(b, PFit_colNLI(info, c, p), 1.0);
            term(b, PFit_colNOODC(info, d, p), -static_cast<double>(pk->num_inners));
            PFit_NameBegin(name, "material_balance");
            PFit_NameAddId(name, dc_id(info, d), ",");
            name_pack_end(name, pk);
            if (int rc = finish_eq(b, name, 0.0)) return rc;
        }
    return 0;
}

// For each store and SKU, the units of outers and loose inners minus the over pieces plus the
// under pieces equal the need. With need 10 and 12 units, the over pieces take 2.
int PFit_ModelPopulateDemandFit_ou(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int c = 0; c < info->nInstStores; ++c)
        for (int k = 0; k < info->nSkus; ++k) {
            store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
            if (x) {
                for (int r = 0; r < x->over_penalties_size; ++r) term_ub(b, PFit_colOver(info, c, k, r), -1.0);
                for (int r = 0; r < x->under_penalties_size; ++r) term_ub(b, PFit_colUnder(info, c, k, r), 1.0);
            }
            for (int p = 0; p < info->nPacks; ++p) {
                pack *pk = pack_at(info, p);
                int n = pack_get_qty_by_sku(pk, sku_at(info, k));
                if (n <= 0) continue;
                term_ub(b, PFit_colNUO(info, c, p), static_cast<double>(pk->num_inners) * n);
                term(b, PFit_colNLI(info, c, p), n);
            }
            PFit_NameBegin(name, "demand_fit");
            PFit_NameAddId(name, store_id(info, c), ",");
            PFit_NameAddId(name, sku_get_product_id(sku_at(info, k)), ")");
            /* A store without the SKU still gets its row, with nothing to meet. */
            if (int rc = finish_eq(b, name, x ? x->need : 0.0)) return rc;
        }
    return 0;
}

// Defines NPO as the units an instance store gets of a SKU, counting outers and loose inners; the
// checks and repairs read this column.
int PFit_ModelPopulateNPODef_ou(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int c = 0; c < info->nInstStores; ++c)
        for (int k = 0; k < info->nSkus; ++k) {
            term_ub(b, PFit_colNPO(info, c, k), 1.0);
            for (int p = 0; p < info->nPacks; ++p) {
                pack *pk = pack_at(info, p);
                int n = pack_get_qty_by_sku(pk, sku_at(info, k));
                if (n <= 0) continue;
                term_ub(b, PFit_colNUO(info, c, p), -static_cast<double>(pk->num_inners) * n);
                term(b, PFit_colNLI(info, c, p), -static_cast<double>(n));
            }
            PFit_NameBegin(name, "npo_def");
            PFit_NameAddId(name, store_id(info, c), ",");
            PFit_NameAddId(name, sku_get_product_id(sku_at(info, k)), ")");
            if (int rc = finish_eq(b, name, 0.0)) return rc;
        }
    return 0;
}

// A pack's ordered outers are the sum of its outers at every DC.
static int populate_no_def(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int p = 0; p < info->nPacks; ++p) {
        term_ub(b, PFit_colNO(info, p), 1.0);
        for (int d = 0; d < info->nInstDCs; ++d) term_ub(b, PFit_colNODC(info, d, p), -1.0);
        PFit_NameBegin(name, "no_def");
        name_pack_end(name, pack_at(info, p));
        if (int rc = finish_eq(b, name, 0.0)) return rc;
    }
    return 0;
}

// Each DC's outers are the outers it opens plus the outers it sends whole to its stores.
int PFit_ModelPopulateNODCDef_ou(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int d = 0; d < info->nInstDCs; ++d)
        for (int p = 0; p < info->nPacks; ++p) {
            term_ub(b, PFit_colNODC(info, d, p), 1.0);
            term(b, PFit_colNOODC(info, d, p), -1.0);
            for (int c = 0; c < info->nInstStores; ++c)
                if (info->storeDC[info->instStores[c]] == info->instDCs[d]) term_ub(b, PFit_colNUO(info, c, p), -1.0);
            PFit_NameBegin(name, "nodc_def");
            PFit_NameAddId(name, dc_id(info, d), ",");
            name_pack_end(name, pack_at(info, p));
            if (int rc = finish_eq(b, name, 0.0)) return rc;
        }
    return 0;
}

// The row index is taken before finish and stored only after success, so storeStyleRows lists the
// rows of this family in the order written.
int PFit_ModelPopulateStoreStyleMinMax_ou(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int c = 0; c < info->nInstStores; ++c)
        for (int y = 0; y < info->nStyles; ++y) {
            store_style_delivery *ssd = store_style_deliv(info, c, y);
            if (!ssd || !gives_row(ssd->order_min, ssd->order_max)) continue;
            for (int k = 0; k < info->nSkus; ++k)
                if (sku_get_style(sku_at(info, k)) == style_at(info, y)) term_ub(b, PFit_colNPO(info, c, k), 1.0);
            PFit_NameBegin(name, "store_style_minmax");
            PFit_NameAddId(name, store_id(info, c), ",");
            PFit_NameAddId(name, style_get_prod_id(style_at(info, y)), ")");
            int row = m->nRowsAdded;
            if (int rc = finish_bound(b, name, ssd->order_min, ssd->order_max)) return rc;
            info->storeStyleRows[info->nStoreStyleRows++] = row;
        }
    return 0;
}

// Sums the SKU's units over every instance store and records each written row's index in skuRows.
static int populate_sku_minmax(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int k = 0; k < info->nSkus; ++k) {
        sku_delivery *kd = sku_get_delivery(sku_at(info, k), info->unit->delivery);
        if (!kd || !gives_row(kd->order_min, kd->order_max)) continue;
        for (int c = 0; c < info->nInstStores; ++c) term_ub(b, PFit_colNPO(info, c, k), 1.0);
        PFit_NameBegin(name, "sku_minmax");
        PFit_NameAddId(name, sku_get_product_id(sku_at(info, k)), ")");
        int row = m->nRowsAdded;
        if (int rc = finish_bound(b, name, kd->order_min, kd->order_max)) return rc;
        info->skuRows[info->nSkuRows++] = row;
    }
    return 0;
}

// Sums units of every SKU of the style over every instance store; the written row's index goes to
// styleRows.
int PFit_ModelPopulateStyleMinMax_ou(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int y = 0; y < info->nStyles; ++y) {
        style_delivery *sd = style_get_delivery(style_at(info, y), info->unit->delivery);
        if (!sd || !gives_row(sd->order_min, sd->order_max)) continue;
        for (int c = 0; c < info->nInstStores; ++c)
            for (int k = 0; k < info->nSkus; ++k)
                if (sku_get_style(sku_at(info, k)) == style_at(info, y)) term_ub(b, PFit_colNPO(info, c, k), 1.0);
        PFit_NameBegin(name, "style_minmax");
        PFit_NameAddId(name, style_get_prod_id(style_at(info, y)), ")");
        int row = m->nRowsAdded;
        if (int rc = finish_bound(b, name, sd->order_min, sd->order_max)) return rc;
        info->styleRows[info->nStyleRows++] = row;
    }
    return 0;
}

// Counts inners, each outer as its full inner count plus loose inners, matching the feasibility
// check on these limits.
int PFit_ModelPopulateStorePackTypeMinMax_ou(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int c = 0; c < info->nInstStores; ++c) {
        store_delivery *sd = info->storeDelivs[info->instStores[c]];
        if (!sd) continue;
        for (int i = 0; i < sd->pack_type_constraints_size; ++i) {
            pack_type_constraint *tc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
            if (!opt_unit_has_packs_of_type(info->unit, tc->pack_type) || !gives_row(tc->min, tc->max)) continue;
            for (int p = 0; p < info->nPacks; ++p) {
                pack *pk = pack_at(info, p);
                if (pk->pack_type != tc->pack_type) continue;
                term_ub(b, PFit_colNUO(info, c, p), pk->num_inners);
                term(b, PFit_colNLI(info, c, p), 1.0);
            }
            PFit_NameBegin(name, "store_packtype_minmax");
            PFit_NameAddId(name, store_id(info, c), ",");
            PFit_NameAddNum(name, tc->pack_type, ")");
            if (int rc = finish_bound(b, name, tc->min, tc->max)) return rc;
        }
    }
    return 0;
}

// Writes NO - big * UsePack <= 0 for each pack except bulk vendor packs, so a pack can only be
// ordered with UsePack on. big is the smaller of NO's upper bound and 10000; a bound of 250 gives
// NO <= 250 UsePack, and a bound of 0 leaves NO <= 0.
static int populate_usepack_def(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    for (int p = 0; p < info->nPacks; ++p) {
        pack *pk = pack_at(info, p);
        if (is_bulk_vendor(pk)) continue;
        int jn = PFit_colNO(info, p);
        term(b, jn, 1.0);
        double big = m->colUpper[jn] < 10000.0 ? m->colUpper[jn] : 10000.0;
        if (big > 0) term(b, PFit_colUsePack(info, p), -big);
        PFit_NameBegin(name, "usepack_def");
        name_pack_end(name, pk);
        if (int rc = finish(b, name, 'L', 0.0, 0.0, -DBL_MAX, 0.0)) return rc;
    }
    return 0;
}

/* The limit families 11 to 13 share their shape: one row over the whole
 * PRD (multi-style) or one per style, over the packs `counts` admits. */
enum LimitKind { LIMIT_REC, LIMIT_VENDOR, LIMIT_TOTAL };

// A total maximum of 0 or more takes over the PRD, so the recommended and vendor families write no
// row for it.
static int limit_applies(const pack_rec_delivery *prd, LimitKind kind)
{
    switch (kind) {
    case LIMIT_REC: return prd->num_total_pack_max < 0 && prd->num_pack_rec_max >= 0;
    case LIMIT_VENDOR: return prd->num_total_pack_max < 0 && prd->num_vendor_pack_max >= 0;
    default: return prd->num_total_pack_max >= 0;
    }
}

static int limit_value(const pack_rec_delivery *prd, LimitKind kind)
{
    return kind == LIMIT_REC ? prd->num_pack_rec_max
                             : kind == LIMIT_VENDOR ? prd->num_vendor_pack_max : prd->num_total_pack_max;
}

static const char *limit_family(LimitKind kind)
{
    return kind == LIMIT_REC ? "num_pack_rec_max_def"
                             : kind == LIMIT_VENDOR ? "num_vendor_pack_max_def" : "num_total_pack_max_def";
}

/* Whether pack p counts in the row of `prd` (for style st, none for the whole PRD). */
static int limit_counts(const pack *p, const pack_rec_delivery *prd, const style *st, LimitKind kind)
{
    switch (kind) {
    case LIMIT_REC:
        if (!is_rec(p)) return 0;
        if (!st) return p->pack_rec_delivery == prd;
        return p->style == st && (prd->allow_prior_delivery_packs != 1 || p->pack_rec_delivery == prd);
    case LIMIT_VENDOR:
        return is_vendor_config(p) && (!st || p->style == st);
    default:
        if (!st) return !is_bulk_vendor(p) && !(is_rec(p) && p->pack_rec_delivery != prd);
        return p->style == st && (is_vendor_config(p) || (is_rec(p) && p->pack_rec_delivery == prd));
    }
}

static int prd_index_count(const pFitInfo *info, int u, LimitKind kind)
{
    return kind == LIMIT_REC ? info->prdNumRec[u] : kind == LIMIT_VENDOR ? info->prdNumVendor[u] : info->prdNumTotal[u];
}

static int style_count(const pFitInfo *info, int y, LimitKind kind)
{
    return kind == LIMIT_REC ? info->styleNumRec[y]
                             : kind == LIMIT_VENDOR ? info->styleNumVendor[y] : info->styleNumTotal[y];
}

/* Calls row(u, y) for every row of the family (y -1 for a PRD-wide row). */
template <typename F> static int for_each_limit_row(const pFitInfo *info, LimitKind kind, F row)
{
    optimization_unit *unit = info->unit;
    for (int u = 0; u < info->nPRDs; ++u) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, u);
        if (!prd || !limit_applies(prd, kind)) continue;
        int limit = limit_value(prd, kind);
        if (prd->allow_multi_style_pack_rec == 1) {
            if (prd_index_count(info, u, kind) > limit)
                if (int rc = row(prd, -1)) return rc;
            continue;
        }
        for (int y = 0; y < info->nStyles; ++y) {
            style *st = GET_ARRAY_LIST(unit->styles, style *, y);
            if (INDEX_ARRAY_LIST(prd->styles, st) < 0) continue;
            if (style_count(info, y, kind) > limit)
                if (int rc = row(prd, y)) return rc;
        }
    }
    return 0;
}

static int populate_limit_rows(pFitInfo *info, PFit_Model *m, LimitKind kind)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    // Each call writes one row over the UsePack of the packs that count, named by family and style
    // id, or by the family alone for a PRD-wide row.
    return for_each_limit_row(info, kind, [&](pack_rec_delivery *prd, int y) {
        style *st = y >= 0 ? style_at(info, y) : nullptr;
        for (int p = 0; p < info->nPacks; ++p)
            if (limit_counts(pack_at(info, p), prd, st, kind)) term(b, PFit_colUsePack(info, p), 1.0);
        if (st) {
            PFit_NameBegin(name, limit_family(kind));
            PFit_NameAddId(name, style_get_prod_id(st), ")");
        } else {
            name[0] = 0;
            PFit_NameAddId(name, limit_family(kind), nullptr);
        }
        int limit = limit_value(prd, kind);
        return finish(b, name, 'L', limit, 0.0, -DBL_MAX, limit);
    });
}

int PFit_ModelPopulateNumRecPacksMaxDef_ou(pFitInfo *info, PFit_Model *m)
{
    return populate_limit_rows(info, m, LIMIT_REC);
}
int PFit_ModelPopulateNumVendorPacksMaxDef_ou(pFitInfo *info, PFit_Model *m)
{
    return populate_limit_rows(info, m, LIMIT_VENDOR);
}
int PFit_ModelPopulateNumTotalPacksMaxDef_ou(pFitInfo *info, PFit_Model *m)
{
    return populate_limit_rows(info, m, LIMIT_TOTAL);
}

// For each PRD with a positive minimum and each recommended pack, writes NO - outers * UsePack >=
// 0. A minimum of 10 with 4 inners gives 3 outers, so an ordered pack brings at least 3. The
// pack's own PRD is not tested, so each such PRD adds a row per recommended pack, as the count
// expects.
static int populate_minpack_def(pFitInfo *info, PFit_Model *m)
{
    RowBuilder b{info, m, 0};
    char name[PFIT_NAME_SIZE];
    optimization_unit *unit = info->unit;
    for (int u = 0; u < info->nPRDs; ++u) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, u);
        if (!prd || prd->rec_pack_order_min <= 0) continue;
        for (int p = 0; p < info->nPacks; ++p) {
            pack *pk = pack_at(info, p);
            if (!is_rec(pk)) continue;
            term(b, PFit_colNO(info, p), 1.0);
            /* Whole outers that bring the minimum in; a pack without inners brings none. */
            double outers = pk->num_inners > 0
                                ? std::ceil(static_cast<double>(prd->rec_pack_order_min) / pk->num_inners)
                                : 0.0;
            term(b, PFit_colUsePack(info, p), -static_cast<double>(static_cast<int>(outers)));
            PFit_NameBegin(name, "minpack_def");
            name_pack_end(name, pk);
            if (int rc = finish(b, name, 'G', 0.0, 0.0, 0.0, DBL_MAX)) return rc;
        }
    }
    return 0;
}

/* ---- count and build ---- */

int PFit_ModelCalcNumRows_ou(pFitInfo *info)
{
    // Fixed families come first: one no_def row per pack, material balance and nodc_def rows per
    // DC and pack, and demand and npo rows per store and SKU. 3 packs, 2 DCs, 5 stores and 4 SKUs
    // give 3 + 12 + 40 = 55. noSideConstraints is only cleared here, never set: any side row
    // clears it.
    optimization_unit *unit = info->unit;
    delivery *dl = unit->delivery;
    const int nP = info->nPacks, nO = info->nSkus, nSi = info->nInstStores, nDi = info->nInstDCs;
    int n = nP + 2 * nDi * nP + 2 * nSi * nO;
    for (int y = 0; y < info->nStyles; ++y) {
        style_delivery *sd = style_get_delivery(style_at(info, y), dl);
        if (sd && gives_row(sd->order_min, sd->order_max)) {
            n += 1;
            info->noSideConstraints = 0;
        }
    }
    for (int c = 0; c < nSi; ++c)
        for (int y = 0; y < info->nStyles; ++y) {
            store_style_delivery *ssd = store_style_deliv(info, c, y);
            if (ssd && gives_row(ssd->order_min, ssd->order_max)) {
                n += 1;
                info->noSideConstraints = 0;
            }
        }
    for (int k = 0; k < nO; ++k) {
        sku_delivery *kd = sku_get_delivery(sku_at(info, k), dl);
        if (kd && gives_row(kd->order_min, kd->order_max)) {
            n += 1;
            info->noSideConstraints = 0;
        }
    }
    for (int c = 0; c < nSi; ++c) {
        store_delivery *sd = info->storeDelivs[info->instStores[c]];
        if (!sd) continue;
        for (int i = 0; i < sd->pack_type_constraints_size; ++i) {
            pack_type_constraint *tc = GET_ARRAY_LIST(sd->pack_type_constraints, pack_type_constraint *, i);
            if (opt_unit_has_packs_of_type(unit, tc->pack_type) && gives_row(tc->min, tc->max)) {
                n += 1;
                info->noSideConstraints = 0;
            }
        }
    }
    for (int p = 0; p < nP; ++p)
        if (!is_bulk_vendor(pack_at(info, p))) n += 1;
    // The same walk the families use, so each limit row counted here is one row written.
    for (LimitKind kind : {LIMIT_REC, LIMIT_VENDOR, LIMIT_TOTAL})
        for_each_limit_row(info, kind, [&](pack_rec_delivery *, int) {
            n += 1;
            info->noSideConstraints = 0;
            return 0;
        });
    for (int u = 0; u < info->nPRDs; ++u) {
        pack_rec_delivery *prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, u);
        if (!prd || prd->rec_pack_order_min <= 0) continue;
        for (int p = 0; p < nP; ++p)
            if (is_rec(pack_at(info, p))) n += 1;
    }
    // With no side rows yet, a store-SKU minimum still clears the flag. The break leaves the SKU
    // loop, and the store loop's condition then ends the search.
    if (info->noSideConstraints == 1)
        for (int c = 0; c < nSi && info->noSideConstraints == 1; ++c)
            for (int k = 0; k < nO; ++k) {
                store_sku_delivery *x = PFit_StoreSkuDeliv(info, info->instStores[c], k);
                if (x && x->order_min != -1) {
                    info->noSideConstraints = 0;
                    break;
                }
            }
    return n;
}

// Counts the rows, creates the model, fills columns and objective and then writes the families in
// a fixed order. The indices kept in the style, store-style and SKU row lists depend on that
// order. The model is returned even on failure, and *rc carries the code.
PFit_Model *PFit_ModelPopulate_ou(pFitInfo *info, int *rc)
{
    int nRows = PFit_ModelCalcNumRows_ou(info);
    info->nRows = nRows;
    PFit_Model *m = PFit_ModelCreate_ou(info, info->nCols, nRows, rc);
    if (*rc) return m;
    PFit_ModelPopulateColumns_ou(info, m);
    PFit_ModelPopulateObjective_ou(info, m);
    // The slot after the last constraint row holds the objective's name.
    std::strcpy(m->rowNames[nRows], "objective");
    m->nRowsAdded = 0;
    // The row-index lists are refilled by the families, so their counters start at 0 for each
    // build.
    info->nStyleRows = info->nStoreStyleRows = info->nSkuRows = 0;

    if ((*rc = PFit_ModelPopulateMatBalance_ou(info, m))) return m;
    if ((*rc = PFit_ModelPopulateDemandFit_ou(info, m))) return m;
    if ((*rc = PFit_ModelPopulateNPODef_ou(info, m))) return m;
    if ((*rc = populate_no_def(info, m))) return m;
    if ((*rc = PFit_ModelPopulateNODCDef_ou(info, m))) return m;
    if ((*rc = PFit_ModelPopulateStoreStyleMinMax_ou(info, m))) return m;
    if ((*rc = populate_sku_minmax(info, m))) return m;
    if ((*rc = PFit_ModelPopulateStyleMinMax_ou(info, m))) return m;
    if ((*rc = PFit_ModelPopulateStorePackTypeMinMax_ou(info, m))) return m;
    if ((*rc = populate_usepack_def(info, m))) return m;
    if ((*rc = PFit_ModelPopulateNumRecPacksMaxDef_ou(info, m))) return m;
    if ((*rc = PFit_ModelPopulateNumVendorPacksMaxDef_ou(info, m))) return m;
    if ((*rc = PFit_ModelPopulateNumTotalPacksMaxDef_ou(info, m))) return m;
    if ((*rc = populate_minpack_def(info, m))) return m;
    /* Every counted row was written. */
    if (m->nRowsAdded != nRows) {
        *rc = LVQ_INVALID_ARG;
        return m;
    }
    if (info->unit->pfloglevel > 2 && info->logHandler) {
        info->logHandler->printText(info->logHandler, 0, L"number of rows = %d", 0, m->nRows);
        info->logHandler->printText(info->logHandler, 0, L"number of cols = %d", 0, m->nCols);
    }
    return m;
}
