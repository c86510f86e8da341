/*
 * Reads the procedure statement through the generated grammar and fills the request's options from
 * it. The statement is parsed once, the library reference is copied only when given, and each
 * option then takes its slot's value or its default through small helpers, with integers truncated
 * and clamped by to_int. The manager and its request must already exist, since the options are
 * reached through them. Returns RC_PARSE when parsing fails or finds no statement, and 0
 * otherwise.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include "base.h"
#include "entry/zandrel.h"
#include "entry/zandrelg.h"
#include "options.h"
#include "request.h"
#include "workflow_manager.h"


/* Integer options take the parser's double truncated toward zero; values
 * beyond the 32-bit range are held at its ends rather than overflowing. */
static int to_int(double v)
{
    // NaN becomes 0, because every comparison with NaN is false and the cast would otherwise be
    // undefined; for example 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v > static_cast<double>(INT_MAX)) return INT_MAX;
    if (v < static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

int pars(workflow_manager *manager)
{
    options *o = manager->request->options;
    xinit();
    zdl_grammar *grammar = zandrelg();
    const zdl_statement_options *s = xsparse(grammar, 0);
    if (!s || s->error != 0 || !s->has_statement) return RC_PARSE;

    // Emptied first so that an omitted LIB leaves an empty reference rather than an earlier one.
    manager->libref[0] = 0;
    if (s->slot[ZANDREL_SLOT_LIB].given) std::memcpy(manager->libref, s->lib, sizeof(manager->libref));

    auto given = [s](int slot) { return s->slot[slot].given != 0; };
    auto num = [s](int slot, double dflt) { return s->slot[slot].given ? s->slot[slot].value : dflt; };
    auto integer = [s](int slot, int dflt) { return s->slot[slot].given ? to_int(s->slot[slot].value) : dflt; };
    /* Node and solution limits are held at the largest 32-bit value. */
    auto limit = [s](int slot) {
        // An absent slot means no limit (INT_MAX); a value above INT_MAX is held there, while
        // negative values still pass through to_int.
        if (!s->slot[slot].given || s->slot[slot].value > 2147483647.0) return INT_MAX;
        return to_int(s->slot[slot].value);
    };

    // One verbosity value sets both trace and dump, and only 2 turns the dump on.
    int verbosity = integer(ZANDREL_SLOT_VERBOSITY, OPTION_DEFAULT_VERBOSITY);
    options_set_trace(o, verbosity);
    options_set_dump(o, verbosity == 2 ? 1 : 0);
    options_set_memtrace(o, integer(ZANDREL_SLOT_MEMTRACE, OPTION_DEFAULT_MEMTRACE));
    options_set_printfreq(o, integer(ZANDREL_SLOT_PRINTFREQ, OPTION_DEFAULT_PRINTFREQ));
    options_set_printlevel(o, integer(ZANDREL_SLOT_PRINTLEVEL, OPTION_DEFAULT_PRINTLEVEL));
    options_set_printlevel2(o, integer(ZANDREL_SLOT_PRINTLEVEL2, OPTION_DEFAULT_PRINTLEVEL2));
    options_set_mipcuts(o, integer(ZANDREL_SLOT_MIPCUTS, OPTION_DEFAULT_MIPCUTS));
    options_set_milp_heuristics(o, integer(ZANDREL_SLOT_MIPHEUR, OPTION_DEFAULT_MIPHEUR));
    options_set_max_time_optimize(o, num(ZANDREL_SLOT_MAXTIME, OPTION_MAXTIME_NOT_GIVEN));
    // A given MAXTIME that is zero, negative or NaN (the negated test catches NaN) falls back to
    // the default; an omitted one keeps the not-given marker.
    if (given(ZANDREL_SLOT_MAXTIME) && !(options_get_max_time_optimize(o) > 0.0))
        options_set_max_time_optimize(o, OPTION_DEFAULT_MAXTIME);
    options_set_maxnodes(o, limit(ZANDREL_SLOT_MAXNODES));
    options_set_maxsols(o, limit(ZANDREL_SLOT_MAXSOLS));
    options_set_target(o, num(ZANDREL_SLOT_TARGET, OPTION_DEFAULT_TARGET));
    options_set_cutoff(o, num(ZANDREL_SLOT_CUTOFF, OPTION_DEFAULT_CUTOFF));
    options_set_absobjgap(o, num(ZANDREL_SLOT_ABSOBJGAP, OPTION_DEFAULT_ABSOBJGAP));
    options_set_rel_obj_gap(o, num(ZANDREL_SLOT_RELOBJGAP, OPTION_DEFAULT_RELOBJGAP));
    options_set_inttol(o, num(ZANDREL_SLOT_INTTOL, OPTION_DEFAULT_INTTOL));
    options_set_pfloglevel(o, integer(ZANDREL_SLOT_PFLOGLEVEL, OPTION_DEFAULT_PFLOGLEVEL));
    options_set_doorderunitcount(o, integer(ZANDREL_SLOT_DOORDERUNITCOUNT, OPTION_DEFAULT_DOORDERUNITCOUNT));
    options_set_dobenchone(o, integer(ZANDREL_SLOT_DOBENCHONE, OPTION_DEFAULT_DOBENCHONE));
    options_set_dobencheachno(o, integer(ZANDREL_SLOT_DOBENCHEACHNO, OPTION_DEFAULT_DOBENCHEACHNO));
    options_set_domainre(o, integer(ZANDREL_SLOT_DOMAIN, OPTION_DEFAULT_DOMAIN));
    options_set_solver(o, integer(ZANDREL_SLOT_SOLVER, OPTION_DEFAULT_SOLVER));
    return 0;
}
