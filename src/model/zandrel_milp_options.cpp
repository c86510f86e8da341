/*
 * Allocates a solver-options record from the request's pool, fills every field with a fixed
 * default, and lets callers overwrite each field through its own setter. The setters store the
 * value as given, with no range check. When the global dump switch is on, the dump logs every
 * field.
 */
#include "zandrel_milp_options.h"

#include <cfloat>

#include "base.h"
#include "host/host.h"
#include "options.h"
#include "request.h"

zandrel_milp_options *zandrel_milp_options_new(request *r)
{
    zandrel_milp_options *o = BASE_NEW(r->pool, zandrel_milp_options);
    // The time limit comes from the shared options default, not a literal, so it follows any
    // change there.
    o->maxtime = OPTION_DEFAULT_MAXTIME;
    // The node and solution counts start at the largest value an int32_t holds.
    o->maxnodes = 2147483647;
    o->maxsols = 2147483647;
    /* No cutoff and no target: the solver's bounds stay open on both sides. */
    o->cutoff = DBL_MAX;
    o->target = -DBL_MAX;
    // The gap and integrality tolerances are fixed literals; only maxtime depends on the options
    // header.
    o->absobjgap = 0.0001;
    o->relobjgap = 0.05;
    o->inttol = 0.00001;
    o->printfreq = 100;
    // The two print levels are kept apart: printlevel starts at 0 and printlevel2 at 3, and each
    // has its own setter.
    o->printlevel = 0;
    o->printlevel2 = 3;
    o->mipcuts = -1;
    o->mipheur = -1;
    return o;
}

void zandrel_milp_options_set_maxtime(zandrel_milp_options *o, double v) { o->maxtime = v; }
void zandrel_milp_options_set_maxnodes(zandrel_milp_options *o, int v) { o->maxnodes = v; }
void zandrel_milp_options_set_maxsols(zandrel_milp_options *o, int v) { o->maxsols = v; }
void zandrel_milp_options_set_cutoff(zandrel_milp_options *o, double v) { o->cutoff = v; }
void zandrel_milp_options_set_target(zandrel_milp_options *o, double v) { o->target = v; }
void zandrel_milp_options_set_absobjgap(zandrel_milp_options *o, double v) { o->absobjgap = v; }
void zandrel_milp_options_set_relobjgap(zandrel_milp_options *o, double v) { o->relobjgap = v; }
void zandrel_milp_options_set_inttol(zandrel_milp_options *o, double v) { o->inttol = v; }
void zandrel_milp_options_set_printfreq(zandrel_milp_options *o, int v) { o->printfreq = v; }
void zandrel_milp_options_set_printlevel(zandrel_milp_options *o, int v) { o->printlevel = v; }
void zandrel_milp_options_set_printlevel2(zandrel_milp_options *o, int v) { o->printlevel2 = v; }
void zandrel_milp_options_set_mipcuts(zandrel_milp_options *o, int v) { o->mipcuts = v; }
void zandrel_milp_options_set_mipheur(zandrel_milp_options *o, int v) { o->mipheur = v; }

void zandrel_milp_options_dump(zandrel_milp_options *o)
{
    // Returns at once unless the global dump switch is set, so nothing is logged in normal runs.
    if (!dump) return;
    xpslog("            ZANDREL_MILP_OPTIONS: ");
    // Doubles print with three decimals, so inttol 0.00001 and absobjgap 0.0001 both show as
    // 0.000, and the default cutoff and target print as very long numbers.
    xpslog("                ZANDREL_MILP_OPTIONS: maxtime: %.3f", o->maxtime);
    xpslog("                ZANDREL_MILP_OPTIONS: maxnodes: %d", o->maxnodes);
    xpslog("                ZANDREL_MILP_OPTIONS: maxsols: %d", o->maxsols);
    xpslog("                ZANDREL_MILP_OPTIONS: cutoff: %.3f", o->cutoff);
    xpslog("                ZANDREL_MILP_OPTIONS: target: %.3f", o->target);
    xpslog("                ZANDREL_MILP_OPTIONS: absobjgap: %.3f", o->absobjgap);
    xpslog("                ZANDREL_MILP_OPTIONS: relobjgap: %.3f", o->relobjgap);
    xpslog("                ZANDREL_MILP_OPTIONS: inttol: %.3f", o->inttol);
    xpslog("                ZANDREL_MILP_OPTIONS: printfreq: %d", o->printfreq);
    xpslog("                ZANDREL_MILP_OPTIONS: printlevel: %d", o->printlevel);
    xpslog("                ZANDREL_MILP_OPTIONS: printlevel2: %d", o->printlevel2);
    xpslog("                ZANDREL_MILP_OPTIONS: mipcuts: %d", o->mipcuts);
    xpslog("                ZANDREL_MILP_OPTIONS: mipheur: %d", o->mipheur);
}
