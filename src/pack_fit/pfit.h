/*
 * The pack-fit MILP of an optimization unit: its working data, the column
 * layout and model record, the rows, the start point taken from the
 * heuristic's orders, the solve driver and the node-LP wrappers the node
 * heuristics call.
 *
 * One call of PFit_Solve_ou owns everything here: the working data and each
 * instance's model come from the MILP instance's pool (the matrix and the
 * pair arrays from the environment's) and are given back before it returns;
 * the unit keeps only its new orders out, its pack list and its MILP results.
 */
#ifndef ZDL_PFIT_H
#define ZDL_PFIT_H

#include <cstdint>

#include "host.h"
#include "lvq_arrays.h"
#include "lvq_env.h"
#include "lvq_matrix.h"
#include "lvq_timer.h"
#include "proc_log_handler.h"

struct optimization_unit;
struct store_sku_delivery;
struct store_delivery;

/* Room of every row and column name, terminator included. */
#define PFIT_NAME_SIZE 128

/* Solve statistics of one PFit_Solve_ou; per-instance arrays have one
 * entry per store (store by store) and use entry 0 otherwise. */
struct PFit_Stats {
    LVQ_env *env;
    int n_stores_solved;
    double totalBestLB;
    double *bestLB;
    int *solStat;
    double *bestUB;
    double *relGap;
    double *absGap;
    double *solTime;
    int *feasible;
    int totalSolStat;
    double totalBestUB;
    double totalRelGap;
    double totalAbsGap;
    double totalSolTime;
};

/* A run of columns: its first index and its length. */
struct PFit_Span {
    int start;
    int size;
};

/* Column layout of the current instance. */
struct PFit_VarInfo {
    PFit_Span nli;   /* NumLooseInners(c, p) */
    PFit_Span no;    /* NumOuters(p) */
    PFit_Span nodc;  /* NumOutersDC(d, p) */
    PFit_Span nuo;   /* NumUnopenedOuters(c, p) */
    PFit_Span noodc; /* NumOpenedOutersDC(d, p) */
    int *overStart;  /* per instance store x SKU: first NumOver column and count */
    int *overCount;
    int *underStart;
    int *underCount;
    PFit_Span npo;     /* NumPlannedOrder(c, k) */
    PFit_Span usePack; /* UsePack(p) */
};

struct pFitInfo {
    LVQ_env *env;
    zdl_milp *milp;
    ProcLogHandler *logHandler;
    pool_handle pool;
    PFit_Stats *stats;
    LVQ_timer *timer;
    optimization_unit *unit;
    int nDCs, nStores, nPacks, nSkus, nStyles, nPRDs;
    int nInstStores, nInstDCs;
    PFit_VarInfo *varInfo;
    int *packUnitsPerInner;
    int noSideConstraints;
    int nCols, nRows;
    int **dcStores;
    int *dcNumStores;
    double *savedColLower, *savedColUpper;
    double *benchX;
    double *x;
    int *fixedCols;
    int *instStores, *instDCs;
    int *storeDC;
    double *storeStyleNeed;
    int *storeStyleUnits;
    double *storeDeviation;
    double *packSkuShare;
    /* The benchmark heuristic's scratch (store x SKU, DC x pack and store x
     * pack arrays are row-major); only packAllowed outlives one run. */
    double *remNeed, *storeRemNeed, *storeMinRemNeed;
    int *minOuters, *maxOuters, *minDcOuters, *maxDcOuters, *remMinOuters, *remMinInners;
    int *dcInners, *dcTotalInners, *storeInners, *storeSkuUnits, *packInUse;
    int *styleUsedRec, *prdUsedRec, *styleUsedVendor, *prdUsedVendor, *styleUsedTotal, *prdUsedTotal;
    int *packAllowed;
    LVQ_IntArr *allocPacks, *allocStores, *orderPacks, *orderStores;
    LVQ_IntArr *underMinStores, *overMaxStores, *donorStores, *doneeStores;
    LVQ_IntIntArr *storePairs;
    LVQ_IntDblArr *fracList;
    LVQ_IntIntArr *packUnits;
    int nStyleRows, *styleRows;
    int nStoreStyleRows, *storeStyleRows;
    int nSkuRows, *skuRows;
    int *prdNumRec, *styleNumRec, *prdNumVendor, *styleNumVendor, *prdNumTotal, *styleNumTotal;
    int *dcOuters;
    int *storeOuters;
    int *storeLooseInners;
    /* What writing the plan changes in the solver's plan: a store's loose
     * inners that fill whole outers become outers in its order, which its
     * DC then ships unopened. foldedCost is the change that makes in the
     * model's objective. */
    int64_t foldedInners, foldedOuters;
    int foldedStores;
    double foldedCost;
    /* Lookups made once: each store's delivery record and store-SKU
     * delivery of every unit SKU (none where the store lacks it). */
    store_delivery **storeDelivs;
    store_sku_delivery **storeSkuDelivs;
    /* The solve's clock as the loops of the node heuristics ask it (see
     * PFit_TimeIsUp): asks left before the next reading, and 1 once the
     * solve's time is up. */
    int clockAsksLeft;
    int timeIsUp;
};

/* One MILP as loaded. */
struct PFit_Model {
    LVQ_env *env;
    int nCols, nRows;
    double *obj;
    double *rhs, *range;
    char *rowType;
    double *rowLower, *rowUpper;
    double *colLower, *colUpper;
    char *colType;
    char *isInt;
    LVQ_matrix *matrix;
    char **rowNames; /* nRows + 1; the last is "objective" */
    char **colNames;
    int nRowsAdded;
    int *rowInd;
    double *rowVal;
    int nPriorities;
    int *priorityCols, *priorityValues, *priorityDirs;
};

/* ---- the solve driver ---- */
int PFit_Solve_ou(optimization_unit *unit);
int PFit_solveInstance_ou(int s, pFitInfo *info);
void PFit_StatsCalc(int separable, int nStores, PFit_Stats *stats);
void PFit_StatsSetMacro_ou(optimization_unit *unit, PFit_Stats *stats);
void PFit_StatsPrint(int separable, int nStores, pFitInfo *info, PFit_Stats *stats);
void PFit_Export(pFitInfo *info, optimization_unit *unit);
/* The rounding of every solution value: below half up to the floor (never
 * below 0), else the ceiling. */
double PFit_Round(double v);
/* r(v) as an int: 0 for a value that is not finite, the int bounds for one
 * beyond them. *clipped = 1 (when given) when the value had to be held. */
int PFit_RoundToInt(double v, int *clipped);

/* The node heuristics' entry, called back by the solver during a
 * whole-unit search with the working data as its context. */
int PFit_HeurCallback_ou(void *solverHandle, void *info, int *found, double *incumbent, double *x, int *resultFlag);

/* ---- working data ---- */
pFitInfo *PFit_InfoCreate_ou(optimization_unit *unit, LVQ_env *env, zdl_milp *milp, int *rc);
PFit_VarInfo *PFit_VarInfoCreate(pFitInfo *info, int *rc);
void PFit_InfoFree_ou(pFitInfo **infoRef);
/* The instance of one store of the unit and its DC (none when the store's
 * DC is not one of the unit's). */
void PFit_InfoSetStoreInstance(pFitInfo *info, int t);

/* ---- columns and objective ---- */
int PFit_PopulateVars_ou(pFitInfo *info);
int PFit_ModelCalcNumCols_ou(pFitInfo *info);
PFit_Model *PFit_ModelCreate_ou(pFitInfo *info, int nCols, int nRows, int *rc);
int PFit_ModelPopulateColumns_ou(pFitInfo *info, PFit_Model *model);
void PFit_ModelPopulateObjective_ou(pFitInfo *info, PFit_Model *model);
void PFit_ModelFree(PFit_Model **modelRef, pFitInfo *info);

/* Column indices of the current instance (c instance store position, d
 * instance DC position, p pack, k SKU, r a range's position). */
int PFit_colNLI(const pFitInfo *info, int c, int p);
int PFit_colNO(const pFitInfo *info, int p);
int PFit_colNODC(const pFitInfo *info, int d, int p);
int PFit_colNUO(const pFitInfo *info, int c, int p);
int PFit_colNOODC(const pFitInfo *info, int d, int p);
int PFit_colOver(const pFitInfo *info, int c, int k, int r);
int PFit_colUnder(const pFitInfo *info, int c, int k, int r);
int PFit_colNPO(const pFitInfo *info, int c, int k);
int PFit_colUsePack(const pFitInfo *info, int p);

/* Whether the solve's time is up: the CPU seconds since the solve driver
 * started `timer` exceed maxtime. For loops that walk one inner or one move
 * at a time inside the solver's callback: the clock is read on every 64th
 * ask only, and once the time is up every later ask says so at once. */
int PFit_TimeIsUp(pFitInfo *info);

/* The store-SKU delivery of unit store t and unit SKU k, or none. */
store_sku_delivery *PFit_StoreSkuDeliv(const pFitInfo *info, int t, int k);

/* ---- rows ---- */
PFit_Model *PFit_ModelPopulate_ou(pFitInfo *info, int *rc);
int PFit_ModelCalcNumRows_ou(pFitInfo *info);
int PFit_ModelMinMaxBound(int min, int max, double *lower, double *upper, double *rhs, double *range, char *sense,
                          int *rc);
int PFit_ModelPopulateMatBalance_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateDemandFit_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateNPODef_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateNODCDef_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateStoreStyleMinMax_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateStyleMinMax_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateStorePackTypeMinMax_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateNumRecPacksMaxDef_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateNumVendorPacksMaxDef_ou(pFitInfo *info, PFit_Model *model);
int PFit_ModelPopulateNumTotalPacksMaxDef_ou(pFitInfo *info, PFit_Model *model);

/* ---- the start point ---- */
int PFit_PopulateInitialSolution(pFitInfo *info, PFit_Model *model, double *x);

/* ---- node-LP wrappers (selector 1 or 2; any other does nothing) ---- */
double PFitLP_getRelObjValue(int selector, zdl_milp *milp);
int PFitLP_isFeas(int selector, zdl_milp *milp);
int PFitLP_success(int selector, zdl_milp *milp);
int PFitLP_resolve(int selector, zdl_milp *milp, const double **lp);
int PFitLP_getRelColSolution(int selector, zdl_milp *milp, const double **x);
int PFitLP_setColLB(int selector, int col, zdl_milp *milp, double value);
int PFitLP_setColUB(int selector, int col, zdl_milp *milp, double value);
int PFitLP_setColFixed(int selector, int col, zdl_milp *milp, double value);
int PFitLP_getColLB(int selector, zdl_milp *milp, const double **lower);
int PFitLP_getColUB(int selector, zdl_milp *milp, const double **upper);

/* ---- node heuristics (during the whole-unit search) ---- */
int PFit_MainHeur_ou(pFitInfo *info, int *found, double *x, double *incumbent);
int PFit_BenchHeur_ou(pFitInfo *info, int *found, double *x, double *incumbent);
/* The benchmark heuristic's steps on benchX (whole-unit instance). */
int PFit_BenchHeur_Order_d(pFitInfo *info, int d);
void PFit_BenchHeur_Allocate(pFitInfo *info);
void PFit_BenchHeur_Allocate_Inner(pFitInfo *info, int *store, int *pack);
int PFit_BenchHeur_LocalSearch_Add(pFitInfo *info, int s);
int PFit_BenchHeur_LocalSearch_Remove(pFitInfo *info, int s);
int PFit_BenchHeur_LocalSearch_Replace(pFitInfo *info, int s);
void PFit_Update_Num_Distinct_Packs(pFitInfo *info, int p);

/* ---- checks and repairs of a heuristic's plan W (whole-unit instance) ---- */
int PFit_AdjustForUsePack(pFitInfo *info, double *W);
int PFit_StyleMinMax_IsFeasible(pFitInfo *info, const double *W);
int PFit_SkuMinMax_IsFeasible(pFitInfo *info, const double *W);
int PFit_StorePackTypeMinMax_IsFeasible(pFitInfo *info, const double *W);
int PFit_AdjustForStoreStyleMinMax_y_d(int y, int d, pFitInfo *info, double *W);
int PFit_isDonor(int s, int y, pFitInfo *info, const double *W);
int PFit_isDonee(int s, int y, pFitInfo *info, const double *W);
int PFit_isDonorPack(int s, int y, int p, pFitInfo *info, const double *W);
int PFit_isDoneePack(int s, int y, int p, pFitInfo *info, const double *W);
int PFit_isPair(int s, int t, int y, pFitInfo *info, const double *W);
int PFit_MainHeur_ImproveSol_ou(pFitInfo *info, double *W);
int PFit_MainHeur_FixRest_ou(pFitInfo *info, double *W);
/* int(v) with truncation; a value the int cannot hold gives the smallest int. */
int PFit_TruncToInt(double v);

/* ---- bounded names ---- */
/* Starts the name `family(` in a PFIT_NAME_SIZE buffer. */
void PFit_NameBegin(char *name, const char *family);
/* Appends an identifier without its blanks, then `sep` (none for none); cuts to fit. */
void PFit_NameAddId(char *name, const char *id, const char *sep);
/* Appends a number, then `sep`; cuts to fit. */
void PFit_NameAddNum(char *name, int n, const char *sep);

/* Instance-pool blocks of the working data and the models (zero-filled). */
void *PFit_Alloc(pool_handle pool, uint64_t size);
void PFit_Free(pool_handle pool, void *block);

#endif
