/*
 * Limits and print settings of one MILP solve. Every optimization unit
 * carries one: a new unit gets the defaults, and the optimization dispatch
 * hangs a fresh record filled from the run options on a unit right before
 * its MILP solve. The MILP optimizer reads the fields and passes them to the
 * solver as its parameters.
 */
#ifndef ZDL_ZANDREL_MILP_OPTIONS_H
#define ZDL_ZANDREL_MILP_OPTIONS_H

#include <cstdint>

struct request;

struct zandrel_milp_options {
    double maxtime;      /* seconds; 30.0 */
    int32_t maxnodes;    /* 2147483647 */
    int32_t maxsols;     /* 2147483647 */
    double cutoff;       /* largest finite double */
    double target;       /* negative largest finite double */
    double absobjgap;    /* 0.0001 */
    double relobjgap;    /* 0.05 */
    double inttol;       /* 0.00001 */
    int32_t printfreq;   /* 100 */
    int32_t printlevel;  /* 0 */
    int32_t printlevel2; /* 3 */
    int32_t mipcuts;     /* -1 */
    int32_t mipheur;     /* -1 */
};

/* A record with the defaults, from the request's pool; never freed on its own. */
zandrel_milp_options *zandrel_milp_options_new(struct request *r);

void zandrel_milp_options_set_maxtime(zandrel_milp_options *o, double v);
void zandrel_milp_options_set_maxnodes(zandrel_milp_options *o, int v);
void zandrel_milp_options_set_maxsols(zandrel_milp_options *o, int v);
void zandrel_milp_options_set_cutoff(zandrel_milp_options *o, double v);
void zandrel_milp_options_set_target(zandrel_milp_options *o, double v);
void zandrel_milp_options_set_absobjgap(zandrel_milp_options *o, double v);
void zandrel_milp_options_set_relobjgap(zandrel_milp_options *o, double v);
void zandrel_milp_options_set_inttol(zandrel_milp_options *o, double v);
void zandrel_milp_options_set_printfreq(zandrel_milp_options *o, int v);
void zandrel_milp_options_set_printlevel(zandrel_milp_options *o, int v);
void zandrel_milp_options_set_printlevel2(zandrel_milp_options *o, int v);
void zandrel_milp_options_set_mipcuts(zandrel_milp_options *o, int v);
void zandrel_milp_options_set_mipheur(zandrel_milp_options *o, int v);

void zandrel_milp_options_dump(zandrel_milp_options *o);

#endif
