#include "candidate_pack_milp.h"

#include <cfloat>
#include <cmath>

#include "array_list.h"
#include "base.h"
#include "delivery.h"
#include "optimization_unit.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pack_sku.h"
#include "proc_log_handler.h"
#include "product.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "string_equals.h"
#include "style.h"

/* The value a SKU without the subsetting attribute stands under, as the
 * loader files it. */
static const char *const kUndefinedValue = "UNDEFINED";

/* ---- buffers ---- */

static void *model_alloc(pool_handle pool, uint64_t size)
{
    // A zero size is raised to one byte, so a model sized for a delivery with no store SKUs (c =
    // 0) still asks the pool for real blocks.
    return vmalcp_handler(pool, size == 0 ? 1 : size, static_cast<int>(0x80000000u));
}

PFitCand_Model *PFitCand_Model_Create(zdl_milp *instance, int nCols, int nRows, int nElements, int *status)
{
    *status = 0;
    pool_handle pool = nullptr;
    // Every buffer of the model lives in this one pool, so a single xmpoold releases them all,
    // both on the failure path below and in PFitCand_Model_Free.
    if (wmtpc(&pool, 0, 65536, 0, 0) != 0 || !pool) {
        xpslog("%%1zFailed to create pool for model.");
        *status = 1;
        return nullptr;
    }
    PFitCand_Model *m = static_cast<PFitCand_Model *>(model_alloc(pool, sizeof(PFitCand_Model)));
    if (m) {
        m->pool = pool;
        m->instance = instance;
        m->maxCols = nCols;
        m->maxRows = nRows;
        m->maxElements = nElements;
        m->obj = static_cast<double *>(model_alloc(pool, sizeof(double) * nCols));
        m->colType = static_cast<char *>(model_alloc(pool, static_cast<uint64_t>(nCols)));
        m->colLower = static_cast<double *>(model_alloc(pool, sizeof(double) * nCols));
        m->colUpper = static_cast<double *>(model_alloc(pool, sizeof(double) * nCols));
        m->rowType = static_cast<char *>(model_alloc(pool, static_cast<uint64_t>(nRows)));
        m->rhs = static_cast<double *>(model_alloc(pool, sizeof(double) * nRows));
        m->rowLength = static_cast<int32_t *>(model_alloc(pool, sizeof(int32_t) * nRows));
        // One more entry than rows, because PFitCand_Populate_Constraints closes the row starts
        // with rowStart[n + 1] = 4n.
        m->rowStart = static_cast<int32_t *>(model_alloc(pool, sizeof(int32_t) * (nRows + 1)));
        m->colIndex = static_cast<int32_t *>(model_alloc(pool, sizeof(int32_t) * nElements));
        m->value = static_cast<double *>(model_alloc(pool, sizeof(double) * nElements));
        // One flag per row is at least one per SKU, since the rows are sized n + 1 for n SKUs.
        m->excluded = static_cast<char *>(model_alloc(pool, static_cast<uint64_t>(nRows)));
        // Slot 0 records the caller's instance so that instance_for_shape can fall back to it;
        // PFitCand_Model_Free never releases it.
        m->shapes[0].instance = instance;
        m->nShapes = 1;
    }
    // Any single failed allocation fails the whole model; the pool is destroyed here, so the
    // caller gets null and status 1 with nothing left to free.
    if (!m || !m->obj || !m->colType || !m->colLower || !m->colUpper || !m->rowType || !m->rhs || !m->rowLength ||
        !m->rowStart || !m->colIndex || !m->value || !m->excluded) {
        xpslog("%%1zFailed to allocate memory for model.");
        xmpoold(pool);
        *status = 1;
        return nullptr;
    }
    return m;
}

PFitCand_Sol *PFitCand_Sol_Create(int nCols, int nCounts, int *status)
{
    *status = 0;
    pool_handle pool = nullptr;
    if (wmtpc(&pool, 0, 16384, 0, 0) != 0 || !pool) {
        xpslog("%%1zFailed to create pool for sol.");
        *status = 1;
        return nullptr;
    }
    PFitCand_Sol *s = static_cast<PFitCand_Sol *>(model_alloc(pool, sizeof(PFitCand_Sol)));
    if (s) {
        s->pool = pool;
        s->maxCols = nCols;
        s->maxCounts = nCounts;
        s->x = static_cast<double *>(model_alloc(pool, sizeof(double) * nCols));
        s->counts = static_cast<int32_t *>(model_alloc(pool, sizeof(int32_t) * nCounts));
    }
    // As for the model, one failed block discards the pool and everything already taken from it.
    if (!s || !s->x || !s->counts) {
        xpslog("%%1zFailed to allocate memory for sol.");
        xmpoold(pool);
        *status = 1;
        return nullptr;
    }
    return s;
}

int PFitCand_Model_Free(PFitCand_Model **model)
{
    PFitCand_Model *m = model ? *model : nullptr;
    if (!m) return 0;
    int result = 0;
    /* Slot 0 is the caller's instance; the others are the model's own. */
    for (int k = 1; k < m->nShapes; ++k) {
        zdl_milp *in = m->shapes[k].instance;
        if (!in) continue;
        int r = milp_setPrintObject(in, nullptr, nullptr);
        if (r == 0) r = milp_freeInstance(in);
        if (r && !result) result = r;
    }
    // Destroying the pool also releases every buffer of the model, so the pointer is nulled for
    // the caller.
    xmpoold(m->pool);
    *model = nullptr;
    return result;
}

int PFitCand_Sol_Free(PFitCand_Sol **sol)
{
    PFitCand_Sol *s = sol ? *sol : nullptr;
    if (!s) return 0;
    xmpoold(s->pool);
    *sol = nullptr;
    return 0;
}

/* ---- one store's MILP ---- */

static store_sku_delivery *sskud_at(store_delivery *sd, int i)
{
    return GET_ARRAY_LIST(sd->store_sku_delivs, store_sku_delivery *, i);
}

static const char *sku_attr_value(sku *k, int attr_sk)
{
    // A SKU whose product has no value for the attribute is compared under kUndefinedValue, so it
    // belongs to the group of that value.
    const char *v = product_get_attribute_value(k->product, attr_sk);
    return v ? v : kUndefinedValue;
}

/* A SKU outside the question asked: not of the setting's styles, of
 * another style than the one asked for, or of another attribute value. */
static int sku_excluded(pack_rec_delivery *prd, sku *k, style *st, const char *attr_value)
{
    style *of = k->style;
    // Pulls out SKUs whose style is not in the setting's style list; the style test applies only
    // when a style is given (null on the multi-style path) and the attribute test only when the
    // setting has a subsetting attribute and a value is asked for.
    if (INDEX_ARRAY_LIST(prd->styles, of) < 0) return 1;
    if (st && of != st) return 1;
    if (prd->subsetting_attr.names && attr_value &&
        !string_equals(sku_attr_value(k, prd->subsetting_attr.sk()), attr_value))
        return 1;
    return 0;
}

/* Needs are shares of the store's total so that one inner's units match
 * them; with no need at all any scale serves, 1 keeps the row finite. */
static double need_scale(store_delivery *sd, int n, const char *excluded)
{
    // Only SKUs inside the question count toward the sum. Example: included needs 3, 5 and 2 give
    // scale 10; needs +2 and -2 sum to 0, so the largest absolute need, 2, is used instead.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        if (!excluded[i]) sum += store_sku_deliv_get_need(sskud_at(sd, i));
    double scale = std::fabs(sum);
    if (scale < 0.01) {
        if (trace) xpslog("scale_factor = %g, using max(abs(need))) instead...", scale);
        double largest = 0.0;
        for (int i = 0; i < n; ++i) {
            if (excluded[i]) continue;
            double a = std::fabs(store_sku_deliv_get_need(sskud_at(sd, i)));
            if (a > largest) largest = a;
        }
        scale = largest;
        if (scale < 0.01) {
            if (trace) xpslog("scale_factor = %g, using scale_factor = 1 instead...", scale);
            scale = 1.0;
        }
    }
    return scale;
}

int PFitCand_Populate_Constraints(PFitCand_Model *m, store_delivery *sd, int u, pack_rec_delivery *prd, style *st,
                                  const char *attr_value)
{
    const int n = sd->store_sku_delivs_size;
    char *excluded = m->excluded;
    // The flags are written first because both the scale here and the column bounds in
    // populate_columns read them.
    for (int i = 0; i < n; ++i) excluded[i] = static_cast<char>(sku_excluded(prd, sskud_at(sd, i)->sku, st, attr_value));
    const double scale = need_scale(sd, n, excluded);
    const double du = static_cast<double>(u);

    // Row 0 makes the inner hold exactly u units: it is the sum of the n x columns, which take
    // element slots 0 to n - 1.
    m->rowType[0] = 'E';
    m->rhs[0] = du;
    m->rowStart[0] = 0;
    m->rowLength[0] = n;
    for (int i = 0; i < n; ++i) {
        m->colIndex[i] = i;
        m->value[i] = 1.0;
    }
    // Row 1 + i reads x_i - u o_i + u s_i = u need_i / scale, with x_i in column i, o_i in column
    // n + i and s_i in column 2n + i, and its three elements start at n + 3i. Example: u = 4 with
    // needs 3, 5, 2 and scale 10 gives right-hand sides 1.2, 2.0 and 0.8, so x = 1, 2, 1 leaves
    // s_0 = 0.05, o_2 = 0.05 and the other shares at 0.
    for (int i = 0; i < n; ++i) {
        int row = 1 + i, e = n + 3 * i;
        m->rowType[row] = 'E';
        m->rhs[row] = du * store_sku_deliv_get_need(sskud_at(sd, i)) / scale;
        m->rowStart[row] = e;
        m->rowLength[row] = 3;
        m->colIndex[e] = i;
        m->value[e] = 1.0;
        m->colIndex[e + 1] = n + i;
        m->value[e + 1] = -du;
        m->colIndex[e + 2] = 2 * n + i;
        m->value[e + 2] = du;
    }
    // Closes the last row: n elements in row 0 plus 3n in the others make 4n, matching nElements.
    m->rowStart[n + 1] = 4 * n;
    return 0;
}

/* Column bounds, types and objective; the rows must be filled first (they
 * mark the excluded SKUs). */
static void populate_columns(PFitCand_Model *m, store_delivery *sd, int u)
{
    const int n = sd->store_sku_delivs_size;
    request *r = sd->store->request;
    // When the request includes all SKUs and every SKU of the store can get a unit, each SKU
    // inside the question needs at least one. Example: n = 3 and u = 4 give a lower bound of 1,
    // while n = 5 and u = 4 give 0.
    const double lb = (request_get_include_all_skus(r) != 0 && n <= u) ? 1.0 : 0.0;
    for (int i = 0; i < n; ++i) {
        store_sku_delivery *x = sskud_at(sd, i);
        // An excluded SKU has its x fixed at 0 and its shares made free in the objective, so its
        // row still holds at no cost while it stays out of the inner.
        int out = m->excluded[i];
        m->colLower[i] = out ? 0.0 : lb;
        m->colUpper[i] = out ? 0.0 : static_cast<double>(u);
        m->obj[i] = 0.0;
        m->colType[i] = 'I';
        m->colLower[n + i] = 0.0;
        m->colUpper[n + i] = DBL_MAX;
        // The over- and under-shares cost the store SKU's maximum over and under penalties; the x
        // columns carry no cost, so the objective only weighs how far the inner is from the needs.
        m->obj[n + i] = out ? 0.0 : store_sku_deliv_get_max_over_penalty(x);
        m->colType[n + i] = 'C';
        m->colLower[2 * n + i] = 0.0;
        m->colUpper[2 * n + i] = DBL_MAX;
        m->obj[2 * n + i] = out ? 0.0 : store_sku_deliv_get_max_under_penalty(x);
        m->colType[2 * n + i] = 'C';
    }
}

/* The instance holding the problem of this shape, loading it when no
 * instance does; *fresh is 1 when the whole problem was loaded. */
static int instance_for_shape(PFitCand_Model *m, int n, int u, int *fresh)
{
    *fresh = 0;
    // A slot matches only when it has an instance and the same n and u, since the matrix depends
    // on nothing else; the match leaves *fresh at 0 so that the caller pushes in the changed
    // values.
    for (int k = 0; k < m->nShapes; ++k) {
        if (m->shapes[k].n == n && m->shapes[k].u == u && m->shapes[k].instance) {
            m->instance = m->shapes[k].instance;
            return 0;
        }
    }
    int slot;
    if (m->nShapes < PFITCAND_SHAPES) {
        slot = m->nShapes;
        int rc = 0;
        zdl_milp *in = milp_createInstance("GenerateCandidatePacks", &rc);
        /* Without a second instance the first one serves every shape. */
        if (!in) {
            slot = 0;
        } else {
            if (m->printObject) milp_setPrintObject(in, m->printObject, m->printFn);
            m->shapes[slot].instance = in;
            m->nShapes += 1;
        }
    } else {
        // With every slot taken, the slots are reloaded in turn, starting from nextShape.
        slot = m->nextShape;
        m->nextShape = (m->nextShape + 1) % PFITCAND_SHAPES;
    }
    // The slot is marked unused before loading, so if the load fails no later call can match it
    // with a half-loaded problem.
    m->shapes[slot].n = 0;
    m->shapes[slot].u = 0;
    m->instance = m->shapes[slot].instance;
    int rc = milp_loadProblem(m->instance, m->nCols, m->nRows, m->nElements, 1, m->obj, m->colType, m->colLower,
                              m->colUpper, m->rowType, m->rhs, nullptr, m->rowStart, m->rowLength, m->colIndex,
                              m->value, nullptr, nullptr, 0);
    if (rc) return rc;
    m->shapes[slot].n = n;
    m->shapes[slot].u = u;
    *fresh = 1;
    return 0;
}

/* Puts this store's bounds, objective and right-hand sides into the loaded
 * problem of its shape. */
static int update_loaded_problem(PFitCand_Model *m)
{
    // Row types, column types and matrix entries are left as loaded: for a fixed n and u they come
    // out the same for every store, style and value.
    int rc = milp_setColBounds(m->instance, 0, m->nCols, m->colLower, m->colUpper);
    if (rc == 0) rc = milp_setObjCoefficients(m->instance, 0, m->nCols, m->obj);
    if (rc == 0) rc = milp_setRhs(m->instance, 0, m->nRows, m->rhs);
    return rc;
}

static void forget_shape(PFitCand_Model *m)
{
    // Every slot holding the current instance is cleared, so the next call with this shape reloads
    // the whole problem rather than trusting a partial update.
    for (int k = 0; k < m->nShapes; ++k)
        if (m->shapes[k].instance == m->instance) m->shapes[k].n = m->shapes[k].u = 0;
}

/* The MILP rule: a fraction below one half rounds down (never below 0),
 * any other rounds up. */
static int round_count(double v)
{
    // Values that are not finite or lie beyond a billion give 0 before the cast to int. Example:
    // 2.4 gives 2, 2.5 and 2.6 give 3, and 0.3 gives 0.
    if (!std::isfinite(v) || v > 1e9 || v < -1e9) return 0;
    double f = std::floor(v);
    if (v - f < 0.5) return f > 0.0 ? static_cast<int>(f) : 0;
    return static_cast<int>(std::ceil(v));
}

int PFitCand_Create_Best_Pack(pack_rec_delivery *prd, PFitCand_Model *m, PFitCand_Sol *sol, store_delivery *sd,
                              int u, pack *p, style *st, const char *attr_value)
{
    const int n = sd->store_sku_delivs_size;
    // The counts hold for this store only; the buffers were sized for the largest store delivery,
    // so they fit.
    m->nCols = 3 * n;
    m->nRows = n + 1;
    m->nElements = 4 * n;

    // Rows before columns: populate_columns reads the exclusion flags written while the rows are
    // filled.
    PFitCand_Populate_Constraints(m, sd, u, prd, st, attr_value);
    populate_columns(m, sd, u);

    int fresh = 0;
    int rc = instance_for_shape(m, n, u, &fresh);
    // A matching loaded problem only needs new bounds, objective and right-hand sides; if the
    // solver refuses them, the shape is dropped and the full problem is loaded again.
    if (rc == 0 && !fresh) {
        rc = update_loaded_problem(m);
        /* A solver without changes in place gets the whole problem again. */
        if (rc) {
            forget_shape(m);
            rc = instance_for_shape(m, n, u, &fresh);
        }
    }
    if (rc) {
        forget_shape(m);
        xpslog("%%1zFailed to input data.");
        return rc;
    }

    // The time limit and presolve level are set before every solve, on whichever instance the
    // shape selected.
    rc = milp_setDblParam(m->instance, ZDL_MILP_DBL_TIME_LIMIT, 30.0);
    if (rc) {
        xpslog("Failed to set time limit.");
        return rc;
    }
    rc = milp_setIntParam(m->instance, ZDL_MILP_INT_PRESOLVE, 0);
    if (rc) {
        xpslog("Failed to set presolve level.");
        return rc;
    }
    rc = milp_solve(m->instance);
    if (rc) {
        xpslog("%%1zFailed to solve milp.");
        return rc;
    }
    int status = 0, solutions = 0;
    rc = milp_getIntInfo(m->instance, ZDL_MILP_INFO_STATUS, &status);
    if (rc) {
        xpslog("%%1zFailed to get solution status.");
        return rc;
    }
    rc = milp_getIntInfo(m->instance, ZDL_MILP_INFO_SOLUTIONS, &solutions);
    if (rc) {
        xpslog("%%1zFailed to get number of solutions.");
        return rc;
    }
    // Without a solution the call returns the solver status, or ZDL_MILP_NOT_SOLVED when that
    // status is 0, so the caller still sees a nonzero result and does not publish the pack.
    if (solutions < 1) {
        xpslog("%%1zFailed to solve milp solStatus = %d", status);
        return status ? status : ZDL_MILP_NOT_SOLVED;
    }
    rc = milp_getSolution(m->instance, ZDL_MILP_SOLUTION_PRIMAL, m->nCols, sol->x, 0);
    if (rc) {
        xpslog("%%1zFailed to get solution vector.");
        return rc;
    }

    // Only the first n entries of the solution are x columns; the over- and under-share columns
    // are not read.
    for (int i = 0; i < n; ++i) {
        sol->counts[i] = round_count(sol->x[i]);
        if (trace) xpslog("OptionCount[%d] = %d", i, sol->counts[i]);
    }
    // A SKU rounded to zero units is left out of the pack.
    for (int i = 0; i < n; ++i)
        if (sol->counts[i] > 0) pack_sku_set_count(pack_add_sku(p, sskud_at(sd, i)->sku), sol->counts[i]);
    return 0;
}

/* ---- votes ---- */

const void *vote_key_fn(const void *p) { return &static_cast<const pack *>(p)->votes; }

// Compares two int32 vote counts in descending order. Example: 5 against 3 gives -1, so the pack
// with 5 votes comes first.
int vote_sort_key_fn(const void *a, const void *b)
{
    int va = *static_cast<const int32_t *>(a), vb = *static_cast<const int32_t *>(b);
    return vb < va ? -1 : (vb > va ? 1 : 0);
}

int vote_sort_elem_fn(const void *a, const void *b) { return vote_sort_key_fn(vote_key_fn(a), vote_key_fn(b)); }

int PFitCand_Keep_Count(int num_stores, int num_pack_rec_max)
{
    /* Without stores there is nothing to spread; the maximum alone holds. */
    if (num_stores <= 0) return num_pack_rec_max;
    // Integer division. Example: 400 stores spread to 25, so a maximum of 30 keeps 30; with 20000
    // stores the spread is 0 and the maximum is kept.
    int spread = 10000 / num_stores;
    return spread > num_pack_rec_max ? spread : num_pack_rec_max;
}

/* ---- the driver ---- */

static void collect_attr_values(pack_rec_delivery *prd, array_list *values)
{
    // Builds the list of attribute values that the multi-style path loops over, one MILP per value
    // across all styles; a value is added only when the lookup in the list so far returns 0.
    for (int32_t i = 0; i < prd->styles_size; ++i) {
        style *st = GET_ARRAY_LIST(prd->styles, style *, i);
        for (int32_t k = 0; k < st->subsetting_attr_values_size; ++k) {
            char *v = GET_ARRAY_LIST(st->subsetting_attr_values, char *, k);
            if (!index_array_list_char(static_cast<char **>(values->items), values->items_size, v))
                ADD_ARRAY_LIST(values->items, v);
        }
    }
}

/* A recommended pack named "PR<n>" that no pack of the request is named. */
static pack *new_candidate(request *r, char *vendor, style *st)
{
    pack *p = pack_new(r, nullptr);
    // The id number starts at the new pack's serial and rises until no pack of the request has
    // that id. Example: with PR7 taken and PR8 free, a pack with serial 7 becomes PR8.
    uint32_t number = p->serial;
    do {
        xpsstr(p->id, PACK_ID_LENGTH + 1, "PR%u", number++);
    } while (request_get_pack_by_id(r, p->id));
    pack_set_source_flg(p, PACK_SOURCE_RECOMMENDED);
    p->vendor = vendor;
    // Multi-style candidates pass a null style and get none set.
    if (st) pack_set_style(p, st);
    return p;
}

static int inner_size_at(pack_rec_delivery *prd, int i) { return GET_ARRAY_LIST(prd->units_per_inner, int32_t, i); }

static void best_packs_of_store(pack_rec_delivery *prd, PFitCand_Model *m, PFitCand_Sol *sol, store_delivery *sd,
                                int s, array_list *values, char **vendor)
{
    request *r = sd->store->request;
    for (int32_t ui = 0; ui < prd->units_per_inner_size; ++ui) {
        int u = inner_size_at(prd, ui);
        // Inners of one unit get no MILP; bulk_packs covers sizes below 5, and 1 is among them.
        if (u == 1) continue;
        // In multi-style mode each attribute value gets one pack across all the setting's styles,
        // solved with no style filter.
        if (prd->allow_multi_style_pack_rec == 1) {
            for (int32_t vi = 0; vi < values->items_size; ++vi) {
                char *v = GET_ARRAY_LIST(values->items, char *, vi);
                pack *p = new_candidate(r, *vendor, nullptr);
                if (trace) {
                    xpslog("");
                    xpslog("");
                    xpslog("Create best pack: style: multi-style, attribute: %s, Source: %d", v, 1);
                    xpslog("Create best pack: s:%d, u:%d, unit_count:%d", s, ui, u);
                }
                if (PFitCand_Create_Best_Pack(prd, m, sol, sd, u, p, nullptr, v) == 0) {
                    // The vote goes to the pack that publish returns, which need not be p; a
                    // failed solve leaves p unpublished and unvoted.
                    pack *q = pack_rec_delivery_publish(prd, p, 1, nullptr, 1);
                    q->votes += 1;
                }
            }
            continue;
        }
        for (int32_t y = 0; y < prd->styles_size; ++y) {
            style *t = GET_ARRAY_LIST(prd->styles, style *, y);
            // Styles the store delivery lacks are skipped; for the rest the vendor is recomputed
            // from the style's own SKUs, and through the pointer it carries over to later packs.
            if (!store_deliv_get_style(sd, t)) continue;
            if (t->skus_size > 0) *vendor = request_get_common_vendor(r, static_cast<sku **>(t->skus), t->skus_size);
            // A style that lists no subsetting attribute values yields no pack here.
            for (int32_t vi = 0; vi < t->subsetting_attr_values_size; ++vi) {
                char *v = GET_ARRAY_LIST(t->subsetting_attr_values, char *, vi);
                pack *p = new_candidate(r, *vendor, t);
                if (trace) {
                    xpslog("");
                    xpslog("");
                    xpslog("Create best pack: style: %s, attribute: %s, Source: %d", style_get_prod_id(t), v, 1);
                    xpslog("Create best pack: s:%d, u:%d, unit_count:%d, y:%d", s, ui, u, y);
                }
                if (PFitCand_Create_Best_Pack(prd, m, sol, sd, u, p, t, v) == 0) {
                    pack *q = pack_rec_delivery_publish(prd, p, 1, t, 1);
                    q->votes += 1;
                }
            }
        }
    }
}

/* Walks the setting's packs by votes, most first (the later pack first
 * among equal votes); recommended packs beyond `keep` leave the delivery. */
static void keep_most_voted(pack_rec_delivery *prd, style *st, int keep)
{
    request *r = global_request;
    array_list ordered;
    NEW_ARRAY_LIST(ordered.items, r->packs_size > 0 ? r->packs_size : 1, pack *, 0, r->pool);
    // Only packs of this setting are ranked, and with a style given only those holding a positive
    // quantity of it, so in per-style mode each style keeps its own count.
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (p->pack_rec_delivery != prd) continue;
        if (st && pack_get_qty_by_style(p, st) <= 0) continue;
        ADD_ORDERED_ARRAY(ordered.items, p, vote_sort_key_fn, vote_key_fn);
    }
    /* The model's withdrawal leaves a recommended pack alone unless a unit
     * working under its setting asks; a unit of nothing but the setting
     * asks, and its own (empty) lists are all the unit steps touch. */
    optimization_unit *asking = optimization_unit_new(r, prd->delivery);
    ADD_ARRAY_LIST(asking->pack_rec_deliveries, prd);
    int kept = 0;
    for (int32_t i = 0; i < ordered.items_size; ++i) {
        pack *p = GET_ARRAY_LIST(ordered.items, pack *, i);
        // Packs of another source and heuristic packs neither count toward keep nor get withdrawn.
        if (p->pack_source != PACK_SOURCE_RECOMMENDED || p->is_heur_pack == 1) continue;
        if (kept < keep)
            kept += 1;
        else
            request_delete_pack_from_delivery(r, p, prd->delivery, asking, prd);
    }
    // The asking unit lives only for this trim and is released once every withdrawal is done.
    optimization_unit_delete(asking);
    DELETE_ARRAY_LIST(ordered.items);
}

static void bulk_packs(pack_rec_delivery *prd, char **vendor)
{
    request *r = global_request;
    // Bulk packs take the vendor common to all SKUs of the request, not just the setting's.
    if (r->skus_size > 0) *vendor = request_get_common_vendor(r, static_cast<sku **>(r->skus), r->skus_size);
    for (int32_t si = 0; si < prd->styles_size; ++si) {
        style *st = GET_ARRAY_LIST(prd->styles, style *, si);
        for (int32_t o = 0; o < st->skus_size; ++o) {
            sku *k = GET_ARRAY_LIST(st->skus, sku *, o);
            // A SKU that is not itself virtual but points to a virtual SKU is skipped, so only the
            // virtual SKU gets bulk packs.
            if (!k->is_virtual_sku && k->virtual_sku) continue;
            for (int32_t ui = 0; ui < prd->units_per_inner_size; ++ui) {
                int u = inner_size_at(prd, ui);
                // Only inner sizes below 5 get bulk packs, each holding u units of the single SKU.
                if (u >= 5) continue;
                if (trace) {
                    xpslog("");
                    xpslog("");
                    xpslog("Create bulk pack: o:%d, u:%d, unit_count:%d", o, ui, u);
                }
                pack *p = new_candidate(r, *vendor, k->style);
                pack_sku_set_count(pack_add_sku(p, k), u);
                // These packs gain no vote and are published after keep_most_voted, so the trim
                // never withdraws them.
                pack_rec_delivery_publish(prd, p, 1, k->style, 1);
            }
        }
    }
}


int PFitCand_Generate_Candidate_Packs(pack_rec_delivery *prd)
{
    request *r = global_request;
    delivery *d = prd->delivery;

    array_list values;
    // The values are collected before the solver checks, so every early return below must release
    // this list.
    NEW_ARRAY_LIST(values.items, 10, char *, 0, r->pool);
    collect_attr_values(prd, &values);

    if (!milp_available()) {
        xpslog("%%1zFailed to create hqeormp extension.");
        DELETE_ARRAY_LIST(values.items);
        return 2;
    }
    int rc = 0;
    zdl_milp *instance = milp_createInstance("GenerateCandidatePacks", &rc);
    if (!instance) {
        xpslog("%%1zFailed to create hqeormp milp instance.");
        DELETE_ARRAY_LIST(values.items);
        return 2;
    }
    ProcLogHandler *handler = GetProcLogHandler();
    // A missing handler or a refused print object ends the run with code 2 after releasing what
    // was created so far.
    if (!handler || milp_setPrintObject(instance, handler, proc_log_print_line) != 0) {
        xpslog("%%1zFailed to set printing object.");
        if (handler) handler->freeProcLogHandler(handler);
        milp_freeInstance(instance);
        DELETE_ARRAY_LIST(values.items);
        return 2;
    }

    // c is the largest number of store-SKU deliveries of any store for this delivery; one model of
    // 3c columns, c + 1 rows and 4c elements then serves every store.
    int c = 0;
    for (int32_t i = 0; i < r->stores_size; ++i) {
        store_delivery *sd = store_get_delivery(GET_ARRAY_LIST(r->stores, store *, i), d);
        if (sd && sd->store_sku_delivs_size > c) c = sd->store_sku_delivs_size;
    }
    int status = 0;
    PFitCand_Model *model = PFitCand_Model_Create(instance, 3 * c, c + 1, 4 * c, &status);
    PFitCand_Sol *sol = model ? PFitCand_Sol_Create(3 * c, c, &status) : nullptr;
    // The run's result reflects only the creation of the model and solution; failed solves for
    // single stores are logged and skipped.
    int result = status;
    if (model && sol) {
        model->printObject = handler;
        model->printFn = proc_log_print_line;
        // Votes on every pack of the request start at zero, so the ranking counts only this run's
        // published answers.
        for (int32_t i = 0; i < r->packs_size; ++i) GET_ARRAY_LIST(r->packs, pack *, i)->votes = 0;

        char *vendor = nullptr;
        array_list skus;
        // All SKUs of the setting's styles, used to name a common vendor for multi-style packs.
        NEW_ARRAY_LIST(skus.items, 100, sku *, 0, r->pool);
        for (int32_t si = 0; si < prd->styles_size; ++si) {
            style *st = GET_ARRAY_LIST(prd->styles, style *, si);
            for (int32_t k = 0; k < st->skus_size; ++k) ADD_ARRAY_LIST(skus.items, GET_ARRAY_LIST(st->skus, sku *, k));
        }
        for (int32_t s = 0; s < r->stores_size; ++s) {
            store_delivery *sd = store_get_delivery(GET_ARRAY_LIST(r->stores, store *, s), d);
            /* A store delivery without SKUs has no inner to fill: its MILP
             * would have no column. */
            if (!sd || sd->store_sku_delivs_size == 0) continue;
            /* Packs published so far may name the vendor of their SKUs. */
            if (prd->allow_multi_style_pack_rec == 1 && skus.items_size > 0)
                vendor = request_get_common_vendor(r, static_cast<sku **>(skus.items), skus.items_size);
            best_packs_of_store(prd, model, sol, sd, s, &values, &vendor);
        }
        DELETE_ARRAY_LIST(skus.items);

        // In multi-style mode one ranking covers all the setting's packs; otherwise each style
        // keeps its own most-voted packs.
        int keep = PFitCand_Keep_Count(r->stores_size, prd->num_pack_rec_max);
        if (prd->allow_multi_style_pack_rec == 1) {
            keep_most_voted(prd, nullptr, keep);
        } else {
            for (int32_t si = 0; si < prd->styles_size; ++si)
                keep_most_voted(prd, GET_ARRAY_LIST(prd->styles, style *, si), keep);
        }
        bulk_packs(prd, &vendor);
    }
    DELETE_ARRAY_LIST(values.items);

    // The model's own instances are released first, while the handler they were detached from
    // still exists; on failure the run returns before the handler and the caller's instance are
    // freed.
    int r1 = PFitCand_Model_Free(&model);
    if (r1) {
        xpslog("%%1zFailed to free model.");
        return r1;
    }
    PFitCand_Sol_Free(&sol);
    // The handler is freed through the caller's instance, and clearing the local pointer keeps it
    // from being freed a second time below.
    void *object = milp_getPrintObject(instance);
    if (object) {
        static_cast<ProcLogHandler *>(object)->freeProcLogHandler(static_cast<ProcLogHandler *>(object));
        handler = nullptr;
        int r2 = milp_setPrintObject(instance, nullptr, nullptr);
        if (r2) {
            xpslog("%%1zFailed to free hqeormp log object.");
            return r2;
        }
    }
    // Reached with a handler only when the instance reported no print object.
    if (handler) handler->freeProcLogHandler(handler);
    int r3 = milp_freeInstance(instance);
    if (r3) {
        xpslog("%%1zFailed to free hqeormp milp instance.");
        return r3;
    }
    return result;
}
