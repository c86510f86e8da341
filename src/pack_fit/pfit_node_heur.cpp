/*
 * The node heuristic of a whole-unit search. At selected nodes the solver
 * calls PFit_HeurCallback_ou: it saves the node problem, fixes the integer
 * column families one after the other by rounding the node LP and solving
 * it again, turns the last LP point into a plan that meets the side limits,
 * offers that plan when it beats the incumbent, and puts the node problem
 * back. Node operations go through the node-LP wrappers with the unit's
 * solver selector.
 */
#include <cfloat>
#include <cmath>

#include "optimization_unit.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "lvq_sort.h"
#include "pfit.h"
#include "store.h"
#include "store_style.h"
#include "store_style_delivery.h"
#include "style.h"
#include "zandrel_milp_options.h"

// Returned by the callback when it gets no context, and also when the node LP is not feasible
// after the node problem has been put back.
static const int kNoContext = -1001;
// Returned by the callback when either LP-state buffer cannot be allocated; it frees whichever
// buffer it did get.
static const int kNoMemory = -1086;

/* ---- small helpers ---- */

static double dist_int(double v) { return std::fmin(v - std::floor(v), std::ceil(v) - v); }

// Compares the shared timer in info->timer against the MILP options' maxtime. The heuristic's own
// timer plays no part here. With no options object this never reports that time is up.
static int time_is_up(pFitInfo *info)
{
    zandrel_milp_options *mo = opt_unit_get_milp_options(info->unit);
    return mo && LVQ_timerInterval(info->timer) > mo->maxtime;
}

// Reads the node number and then the cut pass. It returns the first nonzero code, so the pass is
// not read when reading the node fails.
static int node_and_pass(pFitInfo *info, int *node, int *pass)
{
    if (int rc = milp_getNodeNumber(info->milp, node)) return rc;
    return milp_getCutPass(info->milp, pass);
}

// Dot product of the objective coefficients with v over the first n columns. For example,
// coefficients {2, 3} and v {1, 0.5} give 3.5. The caller must keep n within the coefficient
// count.
static int objective_of(pFitInfo *info, const double *v, int n, double *out)
{
    const double *obj = nullptr;
    if (int rc = milp_getObjCoefficients(info->milp, &obj)) return rc;
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += obj[j] * v[j];
    *out = s;
    return 0;
}

// True only when the unit's log level is strictly above level and a handler is set. Level 2 gates
// the BEGIN and END banners; level 1 gates result lines.
static int logs(const pFitInfo *info, int level) { return info->unit->pfloglevel > level && info->logHandler; }

/* The failure line of a node-0 LP that failed in a model without side rows. */
static int node0_failure(pFitInfo *info, int node, int pass, const wchar_t *format, int anyLevel)
{
    // Reading the node LP flag is the only error passed up; a failed LP by itself is not treated
    // as an error here.
    int flag = 0;
    if (int rc = milp_getNodeLPFlag(info->milp, &flag)) return rc;
    // Prints only in a model without side rows and when the node LP flag is 0. anyLevel lets the
    // line through whatever the log level.
    if (info->noSideConstraints == 1 && flag == 0 && (anyLevel || logs(info, 1)) && info->logHandler)
        info->logHandler->printText(info->logHandler, 0, format, 0, node, pass);
    return 0;
}

/* Whether the pack-count limits that govern pack p cut into its candidates. */
static int pack_limits_bind(const pFitInfo *info, int p)
{
    // The pack's own delivery is used when its source flag is 1; otherwise the unit's first
    // delivery is used, if there is one. The result is 1 when a set maximum (>= 0) is below the
    // counted candidates.
    optimization_unit *unit = info->unit;
    pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
    pack_rec_delivery *prd = nullptr;
    if (pack_get_source_flg(pk) == 1)
        prd = pack_get_pack_rec_delivery(pk);
    else if (info->nPRDs > 0)
        prd = GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, 0);
    if (!prd) return 0;
    // The delivery's index must fall inside the counter arrays; an index outside them is treated
    // as not binding.
    int u = INDEX_ARRAY_LIST(unit->pack_rec_deliveries, prd);
    if (u < 0 || u >= info->nPRDs) return 0;
    const int rec = pack_rec_delivery_get_num_pack_rec_max(prd);
    const int vend = pack_rec_delivery_get_num_vendor_pack_max(prd);
    const int tot = pack_rec_delivery_get_num_total_pack_max(prd);
    // For multi-style deliveries the total maximum takes precedence over the other two. For
    // example, tot = 5 with prdNumTotal = 7 binds; with tot < 0, the record and vendor maxima are
    // checked instead.
    if (pack_rec_delivery_get_allow_multi_style_pack_rec(prd) == 1) {
        if (tot >= 0) return tot < info->prdNumTotal[u];
        return (rec >= 0 && rec < info->prdNumRec[u]) || (vend >= 0 && vend < info->prdNumVendor[u]);
    }
    int binding = 0;
    // Only styles that belong to the delivery count. A total maximum below a style's count returns
    // 1 at once. Record and vendor maxima are looked at only when no total maximum is set.
    for (int y = 0; y < info->nStyles; ++y) {
        style *st = GET_ARRAY_LIST(unit->styles, style *, y);
        if (INDEX_ARRAY_LIST(prd->styles, st) < 0) continue;
        if (tot >= 0) {
            if (tot < info->styleNumTotal[y]) return 1;
        } else if ((rec >= 0 && rec < info->styleNumRec[y]) || (vend >= 0 && vend < info->styleNumVendor[y])) {
            binding = 1;
        }
    }
    return binding;
}

/* ---- the first two passes: least fractional outers ---- */

struct PassState {
    // The node and cut pass read at the start of a pass, used in the log lines.
    int node, pass;
    // Set to 0 by a pass to tell the caller to stop the heuristic: bound reached, time up or LP
    // failure.
    int cont;
    // Set when a benchmark run made during the pass found a better plan.
    int benchFound;
};

/* FixNO_LF (dc = 0) or FixNODC_LF (dc = 1). */
static int fix_least_frac(pFitInfo *info, int dcs, int *found, double *x, double *incumbent, PassState *ps)
{
    optimization_unit *unit = info->unit;
    zdl_milp *milp = info->milp;
    const int sel = unit->solver;
    const wchar_t *begin = dcs ? L"========== BEGIN FixNODC_LF Node: %d, Pass: %d" : L"========== BEGIN FixNO_LF Node: %d, Pass: %d";
    const wchar_t *end = dcs ? L"========== END   FixNODC_LF Node: %d, Pass: %d" : L"========== END   FixNO_LF Node: %d, Pass: %d";
    // Reset on entry because the same PassState is reused across passes.
    ps->cont = 1;
    ps->benchFound = 0;
    if (int rc = node_and_pass(info, &ps->node, &ps->pass)) return rc;
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, begin, 0, ps->node, ps->pass);
    const double *lp = nullptr;
    if (int rc = PFitLP_getRelColSolution(sel, milp, &lp)) return rc;
    // The DC pass covers every (DC, pack) pair. Index i maps to DC i / nPacks and pack i % nPacks;
    // for example, nPacks = 4 and i = 9 give DC 2, pack 1.
    const int nCand = dcs ? info->nInstDCs * info->nPacks : info->nPacks;
    auto col_of = [info, dcs](int i) {
        return dcs ? PFit_colNODC(info, i / info->nPacks, i % info->nPacks) : PFit_colNO(info, i);
    };
    // Each step fixes one column, so at most nCand steps run.
    for (int step = 0; step < nCand; ++step) {
        int c = -1, ci = -1;
        double best = 0.0, dmax = 0.0;
        // Picks the unfixed candidate nearest to an integer, keeping the first one on ties. dmax
        // tracks the largest distance among the unfixed candidates.
        for (int i = 0; i < nCand; ++i) {
            int col = col_of(i);
            if (info->fixedCols[col]) continue;
            double dd = dist_int(lp[col]);
            if (c < 0 || dd < best) {
                c = col;
                ci = i;
                best = dd;
            }
            if (dd > dmax) dmax = dd;
        }
        // Every candidate is already fixed.
        if (c < 0) break;
        int binding = dcs ? 0 : pack_limits_bind(info, step);
        // When every unfixed value is within 1e-6 of an integer and no limit binds, all candidates
        // are fixed to their rounded values and the loop ends without another resolve.
        if (!binding && dmax < 1e-6) {
            for (int i = 0; i < nCand; ++i)
                if (int rc = PFitLP_setColFixed(sel, col_of(i), milp, PFit_Round(lp[col_of(i)]))) return rc;
            break;
        }
        // Rounds and fixes the chosen column, then marks it so later steps skip it.
        double v = PFit_Round(lp[c]);
        if (int rc = PFitLP_setColFixed(sel, c, milp, v)) return rc;
        info->fixedCols[c] = 1;
        // In the outer pass, a positive pack count also forces that pack's use column to 1.
        if (!dcs && v > 0)
            if (int rc = PFitLP_setColFixed(sel, PFit_colUsePack(info, ci), milp, 1.0)) return rc;
        // The resolve refreshes lp, so the next step ranks the new LP point.
        if (int rc = PFitLP_resolve(sel, milp, &lp)) return rc;
        int ok = PFitLP_success(sel, milp);
        if (ps->node == 0 && !ok) {
            const wchar_t *f = dcs ? L"FAILED LP FixNODC_LeastFrac at Node: %d, CutPass: %d --> ERROR"
                                   : L"FAILED LP FixNO_LeastFrac at Node: %d, CutPass: %d --> ERROR";
            if (int rc = node0_failure(info, ps->node, ps->pass, f, 0)) return rc;
        }
        double obj = 0.0;
        // The objective is taken from the new point even when the LP failed.
        if (int rc = objective_of(info, lp, info->nCols, &obj)) return rc;
        // Once the node LP can no longer beat the incumbent, further fixing is pointless. cont = 0
        // then stops the whole heuristic.
        if (obj >= *incumbent) {
            ps->cont = 0;
            if (logs(info, 1))
                info->logHandler->printText(info->logHandler, 0, L"END MAIN early due to bound %g at Node: %d, CutPass: %d",
                                            0, obj, ps->node, ps->pass);
            break;
        }
        if (time_is_up(info) || !ok) {
            ps->cont = 0;
            break;
        }
        // An optional benchmark runs after each fix. It may replace x and the incumbent.
        if (unit->dobencheachno) {
            int bf = 0;
            if (int rc = PFit_BenchHeur_ou(info, &bf, x, incumbent)) return rc;
            if (bf == 1) ps->benchFound = 1;
        }
    }
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, end, 0, ps->node, ps->pass);
    // found is only ever raised here, never cleared.
    if (ps->benchFound) *found = 1;
    return 0;
}

/* ---- per DC: unopened outers, then loose inners ---- */

static int fix_nuo(pFitInfo *info, int d, PassState *ps)
{
    zdl_milp *milp = info->milp;
    const int sel = info->unit->solver;
    ps->cont = 1;
    if (int rc = node_and_pass(info, &ps->node, &ps->pass)) return rc;
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== BEGIN FixNUO Node: %d, Pass: %d", 0, ps->node,
                                    ps->pass);
    const double *lp = nullptr;
    if (int rc = PFitLP_getRelColSolution(sel, milp, &lp)) return rc;
    // The stores served by DC d.
    const int nDS = info->dcNumStores[d];
    const int *ds = info->dcStores[d];
    // Packs are handled one at a time, each followed by a resolve; the loop stops once cont is
    // cleared.
    for (int p = 0; p < info->nPacks && ps->cont; ++p) {
        for (int i = 0; i < nDS; ++i) {
            int col = PFit_colNUO(info, ds[i], p);
            // Store-level columns are floored and clamped at zero. For example, 2.7 becomes 2 and
            // -0.3 becomes 0.
            if (int rc = PFitLP_setColFixed(sel, col, milp, std::fmax(0.0, std::floor(lp[col])))) return rc;
        }
        // For single-inner packs, the DC's rounded pack count (3.4 gives 3) caps the DC-level
        // column and each store's NLI column.
        if (pack_get_num_inners(GET_ARRAY_LIST(info->unit->packs, pack *, p)) == 1) {
            double v = PFit_Round(lp[PFit_colNODC(info, d, p)]);
            if (int rc = PFitLP_setColUB(sel, PFit_colNOODC(info, d, p), milp, v)) return rc;
            for (int i = 0; i < nDS; ++i)
                if (int rc = PFitLP_setColUB(sel, PFit_colNLI(info, ds[i], p), milp, v)) return rc;
        }
        if (int rc = PFitLP_resolve(sel, milp, &lp)) return rc;
        int ok = PFitLP_success(sel, milp);
        // Running out of time takes precedence over an LP failure; either one stops the pass.
        if (time_is_up(info)) {
            ps->cont = 0;
        } else if (!ok) {
            if (ps->node == 0) {
                int flag = 0;
                if (int rc = milp_getNodeLPFlag(milp, &flag)) return rc;
            }
            ps->cont = 0;
        }
    }
    // Only when every pack went through are the DC-level columns fixed to their rounded values and
    // solved once more.
    if (ps->cont) {
        for (int p = 0; p < info->nPacks; ++p) {
            int col = PFit_colNOODC(info, d, p);
            if (int rc = PFitLP_setColFixed(sel, col, milp, PFit_Round(lp[col]))) return rc;
        }
        if (int rc = PFitLP_resolve(sel, milp, &lp)) return rc;
        int ok = PFitLP_success(sel, milp);
        if (ps->node == 0 && !ok)
            if (int rc = node0_failure(info, ps->node, ps->pass,
                                       L"FAILED LP FixNOO at Node: %d, CutPass: %d --> ERROR", 0))
                return rc;
        if (time_is_up(info) || !ok) ps->cont = 0;
    }
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== END   FixNUO Node: %d, Pass: %d", 0, ps->node,
                                    ps->pass);
    return 0;
}

// True within 1e-4 of either neighbouring integer; for example, 2.99995 is near.
static int near_int(double v) { return std::fabs(v - std::floor(v)) < 1e-4 || std::fabs(std::ceil(v) - v) < 1e-4; }

static int fix_nli(pFitInfo *info, int d, PassState *ps)
{
    zdl_milp *milp = info->milp;
    const int sel = info->unit->solver;
    ps->cont = 1;
    if (int rc = node_and_pass(info, &ps->node, &ps->pass)) return rc;
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== BEGIN FixNLI Node: %d, Pass: %d", 0, ps->node,
                                    ps->pass);
    int n = 0;
    if (int rc = milp_getNumCols(milp, &n)) return rc;
    const double *lp = nullptr;
    if (int rc = PFitLP_getRelColSolution(sel, milp, &lp)) return rc;
    const int nDS = info->dcNumStores[d];
    const int *ds = info->dcStores[d];
    // When every NLI value of this DC is already near an integer, the rounding loop below is
    // skipped entirely.
    int allInt = 1;
    for (int i = 0; i < nDS && allInt; ++i)
        for (int p = 0; p < info->nPacks; ++p)
            if (!near_int(lp[PFit_colNLI(info, ds[i], p)])) {
                allInt = 0;
                break;
            }
    // Reused scratch list. It must hold at least as many entries as DC d has stores.
    LVQ_IntDblArr *frac = info->fracList;
    // Goes through packs in packUnits order; each entry's key is a pack index.
    for (int e = 0; !allInt && e < info->packUnits->count; ++e) {
        const int j = info->packUnits->items[e].key;
        frac->count = 0;
        // R is the target number of inner units: the pack's inner count times its DC-level LP
        // value, rounded.
        double R = PFit_Round(pack_get_num_inners(GET_ARRAY_LIST(info->unit->packs, pack *, j)) *
                              lp[PFit_colNOODC(info, d, j)]);
        // Each store is floored and fixed, its fraction is recorded, and its floor is taken off R.
        // What is left in R is the number of units still to place.
        for (int i = 0; i < nDS; ++i) {
            int col = PFit_colNLI(info, ds[i], j);
            double v = lp[col], f = std::fmax(0.0, std::floor(v));
            frac->items[frac->count].key = col;
            frac->items[frac->count].value = v - f;
            frac->count += 1;
            R -= f;
            if (int rc = PFitLP_setColFixed(sel, col, milp, f)) return rc;
        }
        if (frac->count > 0) LVQ_QSortIntDblDec(frac->items, 0, frac->count - 1);
        // The k stores with the largest fractions get one unit more. For example, with 2 inners
        // and a DC value of 1.5, R = 3. Stores at 1.4, 0.9 and 0.7 floor to 1, 0 and 0, leaving R
        // = 2. The sorted fractions are 0.9, 0.7 and 0.4, so the last two stores rise to 1, giving
        // 1, 1, 1. A k of zero or below adds nothing.
        int k = PFit_RoundToInt(R, nullptr);
        for (int i = 0; i < k && i < frac->count; ++i) {
            int col = frac->items[i].key;
            if (int rc = PFitLP_setColFixed(sel, col, milp, std::fmax(0.0, std::floor(lp[col])) + 1.0)) return rc;
        }
        // One resolve per pack, after its stores are fixed.
        if (int rc = PFitLP_resolve(sel, milp, &lp)) return rc;
        if (time_is_up(info)) {
            ps->cont = 0;
            break;
        }
        if (!PFitLP_success(sel, milp)) {
            if (ps->node == 0)
                if (int rc = node0_failure(info, ps->node, ps->pass,
                                           L"FAILED LP FixNLI at Node: %d, CutPass: %d --> ERROR", 1))
                    return rc;
            ps->cont = 0;
            break;
        }
    }
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== END   FixNLI Node: %d, Pass: %d", 0, ps->node,
                                    ps->pass);
    return 0;
}

/* ---- the main heuristic ---- */

/* The plan in W checked, repaired and offered; 0 or a solver code. */
static int final_phase(pFitInfo *info, int *found, double *x, double *incumbent, int node, int pass, LVQ_timer *own,
                       int n)
{
    const double *lp = nullptr;
    if (int rc = PFitLP_getRelColSolution(info->unit->solver, info->milp, &lp)) return rc;
    // info->x is scratch space for the candidate plan. x is touched only when the plan wins.
    double *W = info->x;
    for (int j = 0; j < n; ++j) W[j] = lp[j];
    // The checks short-circuit: each one runs only if those before it passed. The adjust calls may
    // change W in place.
    int ok = PFit_AdjustForUsePack(info, W) && PFit_StyleMinMax_IsFeasible(info, W) &&
             PFit_SkuMinMax_IsFeasible(info, W);
    // The store-style repair runs for every style and DC pair, but only when the model has
    // store-style rows.
    if (ok && info->nStoreStyleRows > 0)
        for (int y = 0; y < info->nStyles && ok; ++y)
            for (int d = 0; d < info->nInstDCs && ok; ++d)
                if (!PFit_AdjustForStoreStyleMinMax_y_d(y, d, info, W)) ok = 0;
    if (ok && !PFit_StorePackTypeMinMax_IsFeasible(info, W)) ok = 0;
    /* A rejected plan offers nothing of its own; a benchmark plan of this
     * call stays offered: x and the incumbent already hold that checked,
     * better point, and withdrawing it would lose it. */
    if (!ok) return 0;
    // Improvement and the fixing of the remaining columns both change W before its objective is
    // taken.
    if (int rc = PFit_MainHeur_ImproveSol_ou(info, W)) return rc;
    if (int rc = PFit_MainHeur_FixRest_ou(info, W)) return rc;
    double obj = 0.0;
    if (int rc = objective_of(info, W, n, &obj)) return rc;
    if (logs(info, 1))
        info->logHandler->printText(info->logHandler, 0, L"END MAIN obj: %g curr: %g Node: %d Pass: %d TIME: %g %hs", 0,
                                    obj, *incumbent, node, pass, LVQ_timerInterval(own),
                                    *incumbent > obj ? " -->**BETTER**" : " ");
    // Only a strictly lower objective replaces the incumbent.
    if (*incumbent > obj) {
        *incumbent = obj;
        *found = 1;
        for (int j = 0; j < n; ++j) x[j] = W[j];
    }
    return 0;
}

int PFit_MainHeur_ou(pFitInfo *info, int *found, double *x, double *incumbent)
{
    *found = 0;
    optimization_unit *unit = info->unit;
    int node = 0, pass = 0, n = 0;
    if (int rc = node_and_pass(info, &node, &pass)) return rc;
    if (int rc = milp_getNumCols(info->milp, &n)) return rc;
    if (n > info->nCols) n = info->nCols; /* the node's cuts add rows, never columns */
    int rc = 0;
    // This timer only measures this call for the END MAIN line. The time limit uses info->timer.
    LVQ_timer *own = LVQ_timerCreate(info->env, &rc);
    if (rc) return rc;

    // A single-pass loop, so every break still reaches the timer release below.
    do {
        if (unit->dobenchone) {
            int benchFound = 0;
            if ((rc = PFit_BenchHeur_ou(info, &benchFound, x, incumbent))) break;
            if (benchFound == 1) *found = 1;
        }
        // With domain 0, only the optional benchmark runs.
        if (unit->domain == 0) break;
        LVQ_timerStart(own);
        // Clears the marks left by an earlier call.
        for (int j = 0; j < info->nCols; ++j) info->fixedCols[j] = 0;
        PassState ps{};
        // Outer packs are fixed first, then the per-DC counts. Either pass may stop the run.
        if ((rc = fix_least_frac(info, 0, found, x, incumbent, &ps)) || !ps.cont) break;
        if ((rc = fix_least_frac(info, 1, found, x, incumbent, &ps)) || !ps.cont) break;
        // Frees the store-style rows so the per-DC fixing is not blocked by them. restore_node
        // puts their bounds back afterwards.
        for (int i = 0; i < info->nStoreStyleRows && !rc; ++i) {
            if ((rc = milp_setRowLowerBound(info->milp, info->storeStyleRows[i], -DBL_MAX))) break;
            rc = milp_setRowUpperBound(info->milp, info->storeStyleRows[i], DBL_MAX);
        }
        if (rc) break;
        int stopped = 0;
        // For each DC, the unopened outers are fixed first, then the loose inners; this order is
        // kept because the inner step reads the DC-level values the first step fixed.
        for (int d = 0; d < info->nInstDCs && !stopped; ++d) {
            if ((rc = fix_nuo(info, d, &ps)) || !ps.cont) {
                stopped = 1;
                break;
            }
            if ((rc = fix_nli(info, d, &ps)) || !ps.cont) stopped = 1;
        }
        if (stopped) break;
        rc = final_phase(info, found, x, incumbent, node, pass, own, n);
    } while (0);
    LVQ_timerFree(&own);
    return rc;
}

/* ---- the callback ---- */

/* Puts the node problem back as the callback found it: column bounds,
 * store-style row bounds and the LP state. The first failing code. */
static int restore_node(pFitInfo *info, int n, const unsigned char *colState, const unsigned char *rowState)
{
    zdl_milp *milp = info->milp;
    // Every restore call is still made after a failure. Only the first failing code is kept.
    int first = 0;
    auto keep = [&first](int rc) {
        if (rc && !first) first = rc;
    };
    for (int j = 0; j < n; ++j) {
        keep(milp_setColLowerBound(milp, j, info->savedColLower[j]));
        keep(milp_setColUpperBound(milp, j, info->savedColUpper[j]));
    }
    // The next row is taken by position. So this walk — instance stores, then styles, counting
    // only pairs with a delivery whose ModelMinMaxBound call succeeds — must list the rows in the
    // same order as storeStyleRows.
    if (info->nStoreStyleRows > 0) {
        optimization_unit *unit = info->unit;
        int next = 0;
        for (int c = 0; c < info->nInstStores; ++c) {
            store *s = GET_ARRAY_LIST(unit->stores, store *, info->instStores[c]);
            for (int y = 0; y < info->nStyles; ++y) {
                store_style *ss = store_get_style(s, GET_ARRAY_LIST(unit->styles, style *, y));
                store_style_delivery *x = ss ? store_style_get_delivery(ss, unit->delivery) : nullptr;
                if (!x) continue;
                double lo = 0, up = 0, rhs = 0, range = 0;
                char sense = 0;
                int rc = 0;
                if (!PFit_ModelMinMaxBound(store_style_delivery_get_order_min(x), store_style_delivery_get_order_max(x),
                                           &lo, &up, &rhs, &range, &sense, &rc))
                    continue;
                // Rows beyond the recorded count are not touched.
                if (next >= info->nStoreStyleRows) break;
                int row = info->storeStyleRows[next++];
                keep(milp_setRowLowerBound(milp, row, lo));
                keep(milp_setRowUpperBound(milp, row, up));
            }
        }
    }
    // The LP state goes back last, after the bounds it must match.
    keep(milp_setLPState(milp, colState, rowState));
    return first;
}

int PFit_HeurCallback_ou(void *solverHandle, void *context, int *found, double *incumbent, double *x, int *resultFlag)
{
    (void)solverHandle;
    *found = 0;
    *resultFlag = 1;
    if (!context) return kNoContext;
    pFitInfo *info = static_cast<pFitInfo *>(context);
    zdl_milp *milp = info->milp;
    int node = 0, pass = 0;
    if (int rc = node_and_pass(info, &node, &pass)) return rc;
    // Runs at every node up to 20, then at every 20th node up to 2000. For example, node 40 runs,
    // while 45 and 2020 do not.
    if (node > 2000 || (node > 20 && node % 20 != 0)) return 0;

    const double *lower = nullptr, *upper = nullptr;
    int n = 0, m = 0;
    // The heuristic measures its plans against the solver's current incumbent.
    if (int rc = milp_getIncumbentObjective(milp, incumbent)) return rc;
    if (int rc = milp_getColLowerBounds(milp, &lower)) return rc;
    if (int rc = milp_getColUpperBounds(milp, &upper)) return rc;
    if (int rc = milp_getNumCols(milp, &n)) return rc;
    if (int rc = milp_getNumRows(milp, &m)) return rc;
    // Only the model's own columns are saved and restored.
    if (n > info->nCols) n = info->nCols;
    if (logs(info, 2))
        info->logHandler->printText(info->logHandler, 0, L"========== BEGIN HEURcallback() Node: %d, Pass: %d", 0, node,
                                    pass);
    unsigned char *colState = static_cast<unsigned char *>(PFit_Alloc(info->pool, static_cast<uint64_t>(n)));
    unsigned char *rowState = static_cast<unsigned char *>(PFit_Alloc(info->pool, static_cast<uint64_t>(m)));
    if (!colState || !rowState) {
        PFit_Free(info->pool, colState);
        PFit_Free(info->pool, rowState);
        return kNoMemory;
    }
    // Bounds are saved before any fixing, for restore_node.
    for (int j = 0; j < n; ++j) {
        info->savedColLower[j] = lower[j];
        info->savedColUpper[j] = upper[j];
    }
    // If the LP state cannot be read, the heuristic does not run.
    int rc = milp_getLPState(milp, colState, rowState);
    if (!rc) {
        int heurRc = PFit_MainHeur_ou(info, found, x, incumbent);
        /* The node problem goes back also after a failure: the search would
         * otherwise go on below the heuristic's fixings. */
        int restoreRc = restore_node(info, n, colState, rowState);
        if (logs(info, 2))
            info->logHandler->printText(info->logHandler, 0, L"========== END HEURcallback() Node: %d, Pass: %d", 0,
                                        node, pass);
        // A heuristic failure is reported ahead of a restore failure.
        rc = heurRc ? heurRc : restoreRc;
        // Solves the restored node LP again with selector 2. The callback reports kNoContext if
        // that LP is not feasible.
        if (!rc) rc = PFitLP_resolve(2, milp, nullptr);
        if (!rc && !PFitLP_isFeas(2, milp)) rc = kNoContext;
    }
    // Both buffers are freed on every path after allocation.
    PFit_Free(info->pool, colState);
    PFit_Free(info->pool, rowState);
    return rc;
}
