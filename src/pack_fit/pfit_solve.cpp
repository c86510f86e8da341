/*
 * The pack-fit solve of one optimization unit: sets up the solver, builds
 * the working data, solves the whole unit or store by store, rounds the
 * solution into orders out, drops unused packs and releases all it made.
 */
#include <cfloat>
#include <climits>
#include <cmath>

#include "base.h"
#include "dc.h"
#include "error_handler.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec_delivery.h"
#include "pfit.h"
#include "request.h"
#include "store.h"
#include "zandrel_milp_options.h"

/* A solution value that cannot be an order quantity. */
#define MSG_PFIT_VALUE_OUT_OF_RANGE 307

// Rounds half up: a fraction of one half or more takes the ceiling, and a smaller fraction takes
// the floor, with a floor of zero or below giving 0. For example, 2.5 gives 3, 2.4 gives 2, and
// -0.7 (floor -1, fraction 0.3) gives 0.
double PFit_Round(double v)
{
    double f = std::floor(v);
    if (v - f < 0.5) return f > 0.0 ? f : 0.0;
    return std::ceil(v);
}

// Converts a solution value to an int order quantity and reports any substitution through the
// optional flag. NaN and either infinity give 0, and a rounded value above INT_MAX gives INT_MAX.
// Both cases set the flag, so the caller can refuse the value instead of writing it.
int PFit_RoundToInt(double v, int *clipped)
{
    // The flag is reset first, so a caller may reuse one variable across many calls.
    if (clipped) *clipped = 0;
    if (!std::isfinite(v)) {
        if (clipped) *clipped = 1;
        return 0;
    }
    double r = PFit_Round(v);
    if (r > static_cast<double>(INT_MAX)) {
        if (clipped) *clipped = 1;
        return INT_MAX;
    }
    return static_cast<int>(r); /* never negative */
}

/* ---- log plumbing ---- */

static void pfit_log_message(int number, const msg_arg *args, int count)
{
    // Formats message `number` with at most three of its arguments and writes it to the log. A
    // count above three still passes only the first three. A count of three or more reads three
    // entries of `args`.
    char text[1024];
    switch (count) {
    case 0: xpmstr(text, sizeof text, 959, number); break;
    case 1: xpmstr(text, sizeof text, 959, number, {args[0]}); break;
    case 2: xpmstr(text, sizeof text, 959, number, {args[0], args[1]}); break;
    default: xpmstr(text, sizeof text, 959, number, {args[0], args[1], args[2]}); break;
    }
    // The formatted text goes in as an argument rather than as the format, so a '%' inside a
    // message argument is printed as it is.
    xpslog("%s", text);
}


/* ---- statistics ---- */

void PFit_StatsCalc(int separable, int nStores, PFit_Stats *stats)
{
    // In separable mode there is one slot per store and the total status starts at 10. With no
    // stores, every total is zeroed and nothing else is read. Otherwise there is a single slot,
    // and the total status starts from that slot's own status.
    int count;
    if (separable) {
        stats->totalSolStat = 10;
        count = nStores;
        if (nStores <= 0) {
            stats->totalBestLB = stats->totalBestUB = stats->totalRelGap = stats->totalAbsGap = 0.0;
            stats->totalSolTime = 0.0;
            return;
        }
    } else {
        stats->totalSolStat = stats->solStat[0];
        count = 1;
    }
    // Status 14 in any slot becomes the total status at once, and the bounds, gaps and times keep
    // whatever they held before.
    for (int i = 0; i < count; ++i)
        if (stats->solStat[i] == 14) {
            stats->totalSolStat = 14;
            return;
        }
    double lb = 0.0, ub = 0.0, ag = 0.0, st = 0.0;
    int solved = 0;
    for (int i = 0; i < count; ++i) {
        lb += stats->bestLB[i];
        ub += stats->bestUB[i];
        ag += stats->absGap[i];
        st += stats->solTime[i];
        solved += stats->feasible[i];
    }
    stats->totalBestLB = lb;
    stats->totalBestUB = ub;
    stats->totalAbsGap = ag;
    stats->totalSolTime = st;
    // The relative gap is taken over the summed lower bound, and the 1e-10 keeps a zero bound from
    // dividing by zero. For example, an absolute gap of 2 over a lower bound of 100 gives 0.02.
    stats->totalRelGap = ag / (lb + 1e-10);
    // This adds to whatever count the stats already held rather than replacing it.
    stats->n_stores_solved += solved;
    // When some slot has no solution, the first such slot's status decides the total, with 62 used
    // when that status is 0. When every slot was solved, the first status other than 10 decides
    // it. If there is none, the starting value stays.
    if (stats->n_stores_solved < count) {
        for (int i = 0; i < count; ++i)
            if (stats->feasible[i] == 0) {
                stats->totalSolStat = stats->solStat[i] != 0 ? stats->solStat[i] : 62;
                break;
            }
    } else {
        for (int i = 0; i < count; ++i)
            if (stats->solStat[i] != 10) {
                stats->totalSolStat = stats->solStat[i];
                break;
            }
    }
}

// Copies the totals onto the unit. The objective reported is the best upper bound, not the lower
// bound.
void PFit_StatsSetMacro_ou(optimization_unit *unit, PFit_Stats *stats)
{
    unit->solution_status = stats->totalSolStat;
    unit->obj_value = stats->totalBestUB;
    unit->rel_gap = stats->totalRelGap;
    unit->abs_gap = stats->totalAbsGap;
}

// Prints nothing without a log handler. When it prints, it gives one line per slot and then the
// totals, between blank lines.
void PFit_StatsPrint(int separable, int nStores, pFitInfo *info, PFit_Stats *stats)
{
    ProcLogHandler *h = info->logHandler;
    if (!h) return;
    h->printText(h, 0, L"", 0); /* an empty line */
    int count = separable ? nStores : 1;
    for (int i = 0; i < count; ++i)
        h->printText(h, 0, L"s: %d\tsolStat: %d\tsolTime: %5.3f\tbestLB: %8.5f\tbestUB: %8.5f\trelGap: %5.3f", 0, i,
                     stats->solStat[i], stats->solTime[i], stats->bestLB[i], stats->bestUB[i], stats->relGap[i]);
    h->printText(h, 0, L"n_stores_solved: %d", 0, stats->n_stores_solved);
    h->printText(h, 0, L"TOTAL\tsolStat: %d\tsolTime: %5.3f\tbestLB: %8.5f\tbestUB: %8.5f\trelGap: %5.3f", 0,
                 stats->totalSolStat, stats->totalSolTime, stats->totalBestLB, stats->totalBestUB,
                 stats->totalRelGap);
    h->printText(h, 0, L"", 0); /* an empty line */
}

/* ---- export ---- */

void PFit_Export(pFitInfo *info, optimization_unit *unit)
{
    // Packs that are not recommended packs fall back to the unit's first delivery record, or null
    // when the unit has none.
    request *r = unit->request;
    const int nP = info->nPacks, nD = info->nDCs, nS = info->nStores;
    pack_rec_delivery *first_prd =
        unit->pack_rec_deliveries_size > 0 ? GET_ARRAY_LIST(unit->pack_rec_deliveries, pack_rec_delivery *, 0) : nullptr;
    /* The pack list as it was: deleting a pack must not shift the positions
     * the result arrays are indexed by. */
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        pack_rec_delivery *prd = pk->pack_source == PACK_SOURCE_RECOMMENDED ? pack_get_pack_rec_delivery(pk) : first_prd;
        int64_t outers = 0;
        // The results are laid out DC-major, with entry d * nP + p. A pack with any outers at any
        // DC gets an order out for every DC and every store of the unit, zeros included.
        for (int d = 0; d < nD; ++d) outers += info->dcOuters[d * nP + p];
        if (nD > 0 && outers > 0) {
            for (int d = 0; d < nD; ++d)
                opt_unit_create_dc_order_out(unit, GET_ARRAY_LIST(unit->dcs, dc *, d), pk, info->dcOuters[d * nP + p], 0);
            for (int t = 0; t < nS; ++t)
                opt_unit_create_store_order_out(unit, GET_ARRAY_LIST(unit->stores, store *, t), pk,
                                                info->storeOuters[t * nP + p], info->storeLooseInners[t * nP + p]);
        } else if (r->options->opt_algorithm_cd != 4) {
            request_delete_pack_from_delivery(r, pk, unit->delivery, unit, prd);
            GET_ARRAY_LIST(unit->packs, pack *, p) = nullptr;
        }
    }
    // Compacts the surviving packs to the front, keeping their order, and shortens the list to
    // match.
    int kept = 0;
    for (int p = 0; p < unit->packs_size; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        if (pk) GET_ARRAY_LIST(unit->packs, pack *, kept++) = pk;
    }
    unit->packs_size = kept;
}

/* ---- one instance ---- */

/* Adds a rounded solution value to an int result, or says it cannot. */
static int add_rounded(pFitInfo *info, PFit_Model *m, int col, int base, int *out)
{
    // Adds in 64 bits, so a sum past INT_MAX is caught rather than wrapped. For example, a base of
    // INT_MAX - 1 plus a value of 2 fails. On failure the message names the column and its raw
    // value, `out` is left unchanged, and LVQ_INVALID_ARG is returned.
    int clipped = 0;
    int v = PFit_RoundToInt(info->x[col], &clipped);
    int64_t sum = static_cast<int64_t>(base) + v;
    if (clipped || sum > INT_MAX) {
        request *r = info->unit->request;
        log_message(r->error_handler, MSG_PFIT_VALUE_OUT_OF_RANGE, MSG_FATAL, {m->colNames[col], info->x[col]});
        return LVQ_INVALID_ARG;
    }
    *out = static_cast<int>(sum);
    return 0;
}

/* A store order holds fewer loose inners than one outer has: the order
 * written for store position c takes every whole outer out of its loose
 * inners, so the DC ships those outers unopened and opens that many fewer.
 * The model does not know that limit and may plan a store a whole outer or
 * more of loose inners (a plan the search left unfinished, or outers dearer
 * to handle than their inners and the opening). Counts what the fold
 * changes, and what it changes in the model's own objective, for the log. */
static void count_folds(pFitInfo *info, PFit_Model *m, int c)
{
    const int nP = info->nPacks;
    const int t = info->instStores[c];
    // The loop keeps the last matching position. A store whose DC is not in this instance leaves
    // -1, so no DC term enters the change.
    int dcPos = -1; /* the instance's position of the store's DC, if it has one */
    for (int d = 0; d < info->nInstDCs; ++d)
        if (info->instDCs[d] == info->storeDC[t]) dcPos = d;
    int folded = 0;
    for (int p = 0; p < nP; ++p) {
        const int n = pack_get_num_inners(GET_ARRAY_LIST(info->unit->packs, pack *, p));
        const int loose = info->storeLooseInners[t * nP + p];
        // Packs with one inner or fewer cannot fold, nor can a store holding less than a full
        // outer of loose inners. For example, n = 6 and 14 loose inners give 2 outers and 12
        // folded inners.
        if (n <= 1 || loose < n) continue;
        const int outers = loose / n;
        // The change per folded outer, in the model's own prices, is one store outer minus n loose
        // inners, minus one opened DC outer when the DC is part of this instance.
        double change = m->obj[PFit_colNUO(info, c, p)] - n * m->obj[PFit_colNLI(info, c, p)];
        if (dcPos >= 0) change -= m->obj[PFit_colNOODC(info, dcPos, p)];
        info->foldedInners += static_cast<int64_t>(outers) * n;
        info->foldedOuters += outers;
        info->foldedCost += outers * change;
        folded = 1;
    }
    info->foldedStores += folded;
}

// DC outers are added onto what earlier instances wrote, using the current value as the base.
// Store values are written from zero and so replace any earlier value. The first value out of
// range stops the pass, and everything already written stays.
static int round_results(pFitInfo *info, PFit_Model *m)
{
    const int nP = info->nPacks;
    for (int d = 0; d < info->nInstDCs; ++d) {
        int u = info->instDCs[d];
        for (int p = 0; p < nP; ++p)
            if (int rc = add_rounded(info, m, PFit_colNODC(info, d, p), info->dcOuters[u * nP + p],
                                     &info->dcOuters[u * nP + p]))
                return rc;
    }
    for (int c = 0; c < info->nInstStores; ++c) {
        int t = info->instStores[c];
        for (int p = 0; p < nP; ++p) {
            if (int rc = add_rounded(info, m, PFit_colNUO(info, c, p), 0, &info->storeOuters[t * nP + p])) return rc;
            if (int rc = add_rounded(info, m, PFit_colNLI(info, c, p), 0, &info->storeLooseInners[t * nP + p]))
                return rc;
        }
        // Runs after both of this store's values for every pack are written, because it reads the
        // loose inners just stored.
        count_folds(info, m, c);
    }
    return 0;
}

// One solver integer parameter and its value, so the trailing settings can be applied from a table
// in order.
struct ParamInt {
    int id;
    int value;
};

// Builds, loads and solves one instance and records its figures in stats slot `s`. It then writes
// the rounded plan into the shared result arrays when a solution exists. Slot 0 is used for a
// whole-unit solve and the store index for a store-by-store solve.
int PFit_solveInstance_ou(int s, pFitInfo *info)
{
    optimization_unit *unit = info->unit;
    zandrel_milp_options *mo = opt_unit_get_milp_options(unit);
    zdl_milp *milp = info->milp;
    PFit_Stats *stats = info->stats;
    const int whole = unit->separable_by_store == 0;
    int rc = 0;

    PFit_Model *m = PFit_ModelPopulate_ou(info, &rc);
    if (rc) return rc;
    // Runs before any of the matrix arrays are read for loading.
    if ((rc = LVQ_matrixRemoveBuf(m->matrix))) return rc;

    const char *const *colNames = m->colNames;
    const char *const *rowNames = m->rowNames;
    rc = milp_loadProblem(milp, m->nCols, m->nRows, LVQ_matrixGetNumElements(m->matrix), 1, m->obj, m->colType,
                          m->colLower, m->colUpper, m->rowType, m->rhs, m->range, LVQ_matrixGetMatBeg(m->matrix),
                          LVQ_matrixGetMatLen(m->matrix), LVQ_matrixGetMatInd(m->matrix),
                          LVQ_matrixGetMatVal(m->matrix), colNames, rowNames, 200);
    if (rc) return rc;
    if ((rc = milp_setPriorities(milp, m->nPriorities, m->priorityCols, m->priorityValues, m->priorityDirs)))
        return rc;

    if ((rc = milp_setIntParam(milp, 100550, -1))) return rc;
    // Parameters 190 and 100 are set only for a whole-unit solve.
    if (whole) {
        if ((rc = milp_setIntParam(milp, 190, 0))) return rc;
        if ((rc = milp_setIntParam(milp, 100, 0))) return rc;
    }
    if ((rc = milp_setIntParam(milp, 100001, 888))) return rc;
    if ((rc = milp_setIntParam(milp, 100340, unit->pfloglevel - 2))) return rc;
    if ((rc = milp_setDblParam(milp, 120, mo->maxtime))) return rc;
    if ((rc = milp_setIntParam(milp, 3190, mo->maxnodes))) return rc;
    if ((rc = milp_setIntParam(milp, 3200, mo->maxsols))) return rc;
    if ((rc = milp_setDblParam(milp, 3125, mo->cutoff))) return rc;
    if ((rc = milp_setDblParam(milp, 3290, mo->target))) return rc;
    if ((rc = milp_setDblParam(milp, 3020, mo->absobjgap))) return rc;
    if ((rc = milp_setDblParam(milp, 3260, mo->relobjgap))) return rc;
    if ((rc = milp_setDblParam(milp, 3180, mo->inttol))) return rc;
    const ParamInt tail[] = {{150, mo->printfreq}, {140, mo->printlevel2}, {3030, mo->mipcuts}, {3110, 0},
                             {3170, mo->mipheur},  {100550, 0},            {3240, 1},           {3220, 0},
                             {3300, 0},            {3250, 0}};
    for (const ParamInt &pi : tail)
        if ((rc = milp_setIntParam(milp, pi.id, pi.value))) return rc;

    // The heuristic callback receives `info`, so it works on the same shared state as this solve.
    if (whole) {
        /* The node heuristics run from the solver's callback of a whole-unit search. */
        if ((rc = milp_setHeuristicCallback(milp, PFit_HeurCallback_ou, info))) return rc;
        // A warm start is offered only when the unit's heuristic already found a feasible plan.
        // That plan is written into `info->x` and handed to the solver.
        if (unit->heur_feasible_flg == 1) {
            PFit_PopulateInitialSolution(info, m, info->x);
            if ((rc = milp_setWarmStart(milp, m->nCols, info->x))) return rc;
        }
        // In whole-unit mode, earlier orders out are cleared here. The store-by-store driver
        // clears them once before its loop, so that one store's solve cannot erase another's.
        opt_unit_clear_dc_orders_out(unit);
        opt_unit_clear_store_orders_out(unit);
    }

    rc = milp_solve(milp);
    /* A fatal stop inside one of the solver's callbacks only stopped the
     * search; the run ends once this solve has released what it made. */
    if (terminate_flg) return rc ? rc : LVQ_INVALID_ARG;
    if (rc) return rc;

    int status = 0, nsol = 0;
    if ((rc = milp_getIntInfo(milp, 130, &status))) return rc;
    if ((rc = milp_getIntInfo(milp, 260, &nsol))) {
        xpslog("%%1zFailed to get number of solutions.");
        return rc;
    }
    // An instance without a solution clears the unit's feasible flag. In store-by-store mode, one
    // store without a solution is enough to clear it. `feasible[s]` is only ever set here, never
    // reset.
    if (nsol < 1)
        unit->milp_feasible_flg = 0;
    else
        stats->feasible[s] = 1;
    stats->solStat[s] = status;

    double rootTime = 0.0, searchTime = 0.0;
    if ((rc = milp_getDblInfo(milp, 150, &stats->bestUB[s]))) return rc;
    if ((rc = milp_getDblInfo(milp, 1389, &stats->relGap[s]))) return rc;
    if ((rc = milp_getDblInfo(milp, 1387, &stats->absGap[s]))) return rc;
    if ((rc = milp_getDblInfo(milp, 180, &rootTime))) return rc;
    if ((rc = milp_getDblInfo(milp, 190, &searchTime))) return rc;
    stats->solTime[s] = rootTime + searchTime;

    if (stats->feasible[s] == 1) {
        // Inverts the relative gap, g = (UB - LB) / (LB + 1e-10), as StatsCalc computes it. For
        // example, UB 102 with g 0.02 gives LB of about 100.
        stats->bestLB[s] = (stats->bestUB[s] - 1e-10 * stats->relGap[s]) / (1.0 + stats->relGap[s]);
    } else {
        // Without a solution, the bounds are pushed to the extremes rather than left at what the
        // solver reported.
        stats->bestLB[s] = -DBL_MAX;
        stats->bestUB[s] = stats->relGap[s] = stats->absGap[s] = DBL_MAX;
    }
    if (unit->pfloglevel > 0 && info->logHandler) {
        /* Two lines: the C library would take a "%n" in the format for a store through a pointer. */
        info->logHandler->printText(info->logHandler, 0, L"s = %d  OBJ: %12.10f  GAP: %6.3f", 0, s, stats->bestUB[s],
                                    stats->relGap[s]);
        info->logHandler->printText(info->logHandler, 0, L"TIME: %g  STAT: %d", 0, stats->solTime[s], status);
    }

    // The solution vector is read either way, but it is rounded into results only when the
    // instance has a solution.
    if ((rc = milp_getSolution(milp, 200, m->nCols, info->x, 0))) return rc;
    if (stats->feasible[s] == 1)
        if ((rc = round_results(info, m))) return rc;

    PFit_ModelFree(&m, info);
    return 0;
}

/* ---- the driver ---- */

static void echo_settings(pFitInfo *info, optimization_unit *u, zandrel_milp_options *o)
{
    // Writes the unit and MILP option values to the log, one per line, and does nothing without a
    // log handler.
    ProcLogHandler *h = info->logHandler;
    if (!h) return;
    h->printText(h, 0, L"optimization unit options: ", 0);
    h->printText(h, 0, L"benchmark          %d", 0, u->benchmark);
    h->printText(h, 0, L"handling_factor    %g", 0, u->handling_factor);
    h->printText(h, 0, L"mismatch_factor    %g", 0, u->mismatch_factor);
    h->printText(h, 0, L"over_factor        %g", 0, u->over_factor);
    h->printText(h, 0, L"under_factor       %g", 0, u->under_factor);
    h->printText(h, 0, L"separable_by_store   %d", 0, u->separable_by_store);
    h->printText(h, 0, L"solver             %d", 0, u->solver);
    h->printText(h, 0, L"pfLogLevel         %d", 0, u->pfloglevel);
    h->printText(h, 0, L"doOrderUnitCount   %d", 0, u->doorderunitcount);
    h->printText(h, 0, L"doBenchOne         %d", 0, u->dobenchone);
    h->printText(h, 0, L"doBenchEachNO      %d", 0, u->dobencheachno);
    h->printText(h, 0, L"doMain             %d", 0, u->domain);
    h->printText(h, 0, L"MILP options: ", 0);
    h->printText(h, 0, L"maxtime            %g", 0, o->maxtime);
    h->printText(h, 0, L"maxnodes           %d", 0, o->maxnodes);
    h->printText(h, 0, L"maxsols            %d", 0, o->maxsols);
    h->printText(h, 0, L"cutoff             %g", 0, o->cutoff);
    h->printText(h, 0, L"target             %g", 0, o->target);
    h->printText(h, 0, L"absobjgap          %g", 0, o->absobjgap);
    h->printText(h, 0, L"relobjgap          %g", 0, o->relobjgap);
    h->printText(h, 0, L"inttol             %g", 0, o->inttol);
    h->printText(h, 0, L"printfreq          %d", 0, o->printfreq);
    h->printText(h, 0, L"printlevel         %d", 0, o->printlevel);
    h->printText(h, 0, L"printlevel2        %d", 0, o->printlevel2);
    h->printText(h, 0, L"mipcuts            %d", 0, o->mipcuts);
    h->printText(h, 0, L"mipheur            %d", 0, o->mipheur);
}

/* Whether some instance of the solve returned a solution: without one
 * there is no plan to write, and no pack may be judged unused. */
static int some_instance_solved(const pFitInfo *info, int separable)
{
    int count = separable ? info->nStores : 1;
    for (int i = 0; i < count; ++i)
        if (info->stats->feasible[i] == 1) return 1;
    return 0;
}

int PFit_Solve_ou(optimization_unit *unit)
{
    zandrel_milp_options *mo = opt_unit_get_milp_options(unit);
    int result = 0;
    LVQ_env *env = nullptr;
    ProcLogHandler *envPrint = nullptr;
    ProcLogHandler *milpPrint = nullptr;
    zdl_milp *milp = nullptr;
    pFitInfo *info = nullptr;

    // A do-while(0) block, so any setup or solve failure can break straight to the shared release
    // code below.
    do {
        if (!milp_available()) {
            xpslog("%%1zFailed to create hqemilp extension.");
            result = LVQ_NO_MEMORY;
            // Every setup failure records solution status 22 on the unit.
            unit->solution_status = 22;
            break;
        }
        int st = 0;
        env = LVQ_createEnvironment(&st);
        if (!env) {
            xpslog("%%1zFailed to create hqemilp instance.");
            result = LVQ_NO_MEMORY;
            unit->solution_status = 22;
            break;
        }
        env->logLine = xpslog;
        env->logMessage = pfit_log_message;
        // The environment and the MILP instance each get their own log handler, and each handler
        // is released separately at the end.
        envPrint = GetProcLogHandler();
        env->printObject = envPrint;

        int rc = 0;
        milp = milp_createInstance("ZandrelMILP", &rc);
        if (!milp) {
            xpslog("%%1zFailed to create MILP instance.");
            result = rc ? rc : LVQ_NO_MEMORY;
            unit->solution_status = 22;
            break;
        }
        milpPrint = GetProcLogHandler();
        // A missing handler counts as a failure with code 1, so the solve never runs without a
        // print object.
        rc = milpPrint ? milp_setPrintObject(milp, milpPrint, proc_log_print_line) : 1;
        if (rc) {
            xpslog("%%1zFailed to set printing object.");
            result = rc;
            unit->solution_status = 22;
            break;
        }

        info = PFit_InfoCreate_ou(unit, env, milp, &rc);
        if (rc || !info) {
            xpslog("%%1zFailed to create pFitInfo.");
            result = rc ? rc : LVQ_NO_MEMORY;
            unit->solution_status = 22;
            break;
        }
        if (unit->pfloglevel > 0) echo_settings(info, unit, mo);
        // The timer is read between stores in the store-by-store loop. A store is started only if
        // the time used so far is within maxtime, but a started solve may run past it.
        LVQ_timerStart(info->timer);

        xpslog("Number of packs:   %d", unit->packs_size);
        xpslog("Number of stores:  %d", unit->stores_size);
        xpslog("Number of options: %d", unit->skus_size);
        xpslog("Number of dcs:     %d", unit->dcs_size);
        xpslog("Number of styles:  %d", unit->styles_size);

        // Benchmark mode forces one whole-unit solve with a single node, a single solution and no
        // cuts. The settings are written into the unit's own MILP options.
        if (unit->benchmark != 0) {
            unit->separable_by_store = 0;
            mo->maxnodes = 1;
            mo->maxsols = 1;
            mo->mipcuts = 0;
            unit->dobenchone = 1;
            unit->dobencheachno = 0;
            unit->domain = 0;
        }
        // Set before solving, and cleared by any instance that ends without a solution.
        unit->milp_feasible_flg = 1;

        const int separable = unit->separable_by_store != 0;
        int failed = 0;
        if (separable) {
            opt_unit_clear_dc_orders_out(unit);
            opt_unit_clear_store_orders_out(unit);
            // Each store becomes its own instance: the instance is set, its variables are filled,
            // and the column count is recomputed before the solve. The first failing store ends
            // the loop.
            for (int i = 0; i < info->nStores; ++i) {
                // For example, with maxtime 60 and 61 seconds already used before store 5, stores
                // 5 onward are not solved and keep their starting stats.
                if (LVQ_timerInterval(info->timer) > mo->maxtime) {
                    if (unit->pfloglevel > 1 && info->logHandler)
                        info->logHandler->printText(info->logHandler, 0, L"HIT MAX TIME separable_by_store case", 0);
                    break;
                }
                PFit_InfoSetStoreInstance(info, i);
                PFit_PopulateVars_ou(info);
                info->nCols = PFit_ModelCalcNumCols_ou(info);
                rc = PFit_solveInstance_ou(i, info);
                if (rc) {
                    xpslog("%%1zFailed to solve instance %d.", i);
                    result = rc;
                    failed = 1;
                    break;
                }
            }
        } else {
            rc = PFit_solveInstance_ou(0, info);
            if (rc) {
                xpslog("%%1zFailed to solve instance.");
                result = rc;
                failed = 1;
            }
        }
        // Orders are written and unused packs removed only when no instance failed and at least
        // one instance has a solution. The statistics are computed and copied to the unit in every
        // case.
        const int exported = !failed && some_instance_solved(info, separable);
        if (exported) PFit_Export(info, unit);
        PFit_StatsCalc(separable, info->nStores, info->stats);
        PFit_StatsSetMacro_ou(unit, info->stats);
        /* The written objective prices the plan as written; the solver's
         * figure is that of its own plan. Where they part, say why. */
        if (exported && info->foldedOuters > 0 && trace)
            xpslog("The MILP's plan changed when written: loose inners that fill whole outers became outers the DCs "
                   "no longer open (%lld inners, %lld outers, %d stores); objective %.2f as solved, %.2f as written "
                   "(%+.2f).",
                   static_cast<long long>(info->foldedInners), static_cast<long long>(info->foldedOuters),
                   info->foldedStores, info->stats->totalBestUB, info->stats->totalBestUB + info->foldedCost,
                   info->foldedCost);
        if (unit->pfloglevel > 0) PFit_StatsPrint(separable, info->nStores, info, info->stats);
    } while (0);

    // Releases run in a fixed order: the info, the environment's handler, and the environment,
    // then the MILP's print object and finally the instance.
    PFit_InfoFree_ou(&info);
    if (envPrint) envPrint->freeProcLogHandler(envPrint);
    if (env) LVQ_freeEnvironment(&env);
    if (milp) {
        // The print object is taken back from the instance and released there. It is then
        // detached, and `milpPrint` is cleared so the last release cannot free it again.
        void *object = milp_getPrintObject(milp);
        if (object) {
            static_cast<ProcLogHandler *>(object)->freeProcLogHandler(static_cast<ProcLogHandler *>(object));
            milpPrint = nullptr;
            int rc = milp_setPrintObject(milp, nullptr, nullptr);
            if (rc) {
                xpslog("%%1zFailed to free the MILP print object.");
                return rc;
            }
        }
        int rc = milp_freeInstance(milp);
        if (rc) {
            xpslog("%%1zFailed to free the MILP instance.");
            return rc;
        }
    }
    /* A print object the instance never took is still ours. */
    if (milpPrint) milpPrint->freeProcLogHandler(milpPrint);
    // Returns the code of the first failure, or 0. A failure while releasing the instance returns
    // early with that code instead.
    return result;
}
