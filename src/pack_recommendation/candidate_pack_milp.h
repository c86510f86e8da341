/*
 * Candidate packs from small MILPs: per store delivery, inner size and style
 * (or attribute value) the one inner that best matches the store's size
 * needs at that inner size. Equal answers vote for one pack; only the packs
 * with the most votes stay offered, next to single-SKU bulk packs of the
 * small inner sizes.
 *
 * The MILP of a store delivery with n store-SKU deliveries has 3n columns
 * (units x_i of SKU i in the inner, over-share o_i, under-share s_i) and
 * n + 1 equality rows (sum x = u; x_i - u o_i + u s_i = u need_i / scale).
 * Its matrix depends only on n and u, so one loaded problem per (n, u)
 * serves every store, style and attribute value of that shape: between
 * solves only bounds, objective and right-hand sides change.
 */
#ifndef ZDL_CANDIDATE_PACK_MILP_H
#define ZDL_CANDIDATE_PACK_MILP_H

#include <cstdint>

#include "host/host.h"

struct pack;
struct pack_rec_delivery;
struct store_delivery;
struct style;

/* Loaded problems kept per (n, u); beyond this the oldest is reloaded. */
#define PFITCAND_SHAPES 16

struct PFitCand_Shape {
    zdl_milp *instance;
    int32_t n;      /* store-SKU deliveries; 0 while the slot is unused */
    int32_t u;      /* inner size */
};

/* The MILP buffers, sized once for the largest store delivery. */
struct PFitCand_Model {
    zdl_milp *instance; /* the instance of the current shape */
    pool_handle pool;
    int32_t nCols, nRows, nElements;
    int32_t maxCols, maxRows, maxElements;
    double *obj;
    char *colType;
    double *colLower;
    double *colUpper;
    char *rowType;
    double *rhs;
    int32_t *rowLength;
    int32_t *rowStart;
    int32_t *colIndex;
    double *value;
    char *excluded; /* per SKU of the store: 1 when it is outside the question */
    /* Shape slot 0 holds the caller's instance; the others are made on
     * demand with the same print object. */
    PFitCand_Shape shapes[PFITCAND_SHAPES];
    int32_t nShapes;
    int32_t nextShape;
    void *printObject;
    milp_print_fn printFn;
};

struct PFitCand_Sol {
    pool_handle pool;
    double *x;       /* column values */
    int32_t *counts; /* rounded units per SKU */
    int32_t maxCols, maxCounts;
};

PFitCand_Model *PFitCand_Model_Create(zdl_milp *instance, int nCols, int nRows, int nElements, int *status);
PFitCand_Sol *PFitCand_Sol_Create(int nCols, int nCounts, int *status);
/* 0, or the code of the first instance that could not be released. */
int PFitCand_Model_Free(PFitCand_Model **model);
int PFitCand_Sol_Free(PFitCand_Sol **sol);

/* Fills the n + 1 rows of the store delivery for inner size u; always 0. */
int PFitCand_Populate_Constraints(PFitCand_Model *model, store_delivery *sd, int u, pack_rec_delivery *prd,
                                  style *st, const char *attr_value);
/* Solves the store's MILP and fills the pack's inner; 0 when it did, else
 * the solver's status or code. */
int PFitCand_Create_Best_Pack(pack_rec_delivery *prd, PFitCand_Model *model, PFitCand_Sol *sol,
                              store_delivery *sd, int u, pack *p, style *st, const char *attr_value);

/* The pack's vote count, the key of the vote-ordered list. */
const void *vote_key_fn(const void *p);
/* Larger vote counts first. */
int vote_sort_key_fn(const void *a, const void *b);
/* Two packs compared by their vote counts, larger first. */
int vote_sort_elem_fn(const void *a, const void *b);

/* How many of the most-voted packs stay: 10000 stores' worth spread over
 * the request's stores, at least the recommended-pack maximum. */
int PFitCand_Keep_Count(int num_stores, int num_pack_rec_max);

/* 0, or the status of the first failure. */
int PFitCand_Generate_Candidate_Packs(pack_rec_delivery *prd);

#endif
