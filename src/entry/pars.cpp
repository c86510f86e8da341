#include <climits>
#include <cmath>
#include <cstring>

#include "base.h"
#include "entry/zandrel.h"
#include "entry/zandrelg.h"
#include "options.h"
#include "request.h"
#include "workflow_manager.h"

enum {
    SLOT_LIB = 1, SLOT_PRINTFREQ = 2, SLOT_PRINTLEVEL = 3, SLOT_PRINTLEVEL2 = 4, SLOT_MIPCUTS = 5,
    SLOT_MIPHEUR = 6, SLOT_MAXTIME = 7, SLOT_MAXNODES = 8, SLOT_MAXSOLS = 9, SLOT_CUTOFF = 10,
    SLOT_TARGET = 11, SLOT_ABSOBJGAP = 12, SLOT_RELOBJGAP = 13, SLOT_INTTOL = 14, SLOT_PFLOGLEVEL = 15,
    SLOT_DOORDERUNITCOUNT = 17, SLOT_DOBENCHONE = 18, SLOT_DOBENCHEACHNO = 19, SLOT_DOMAIN = 20,
    SLOT_SOLVER = 21, SLOT_VERBOSITY = 22, SLOT_MEMTRACE = 23
};

/* Integer options take the parser's double truncated toward zero; values
 * beyond the 32-bit range are held at its ends rather than overflowing. */
static int to_int(double v)
{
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

    manager->libref[0] = 0;
    if (s->slot[SLOT_LIB].given) std::memcpy(manager->libref, s->lib, sizeof(manager->libref));

    auto given = [s](int slot) { return s->slot[slot].given != 0; };
    auto num = [s](int slot, double dflt) { return s->slot[slot].given ? s->slot[slot].value : dflt; };
    auto integer = [s](int slot, int dflt) { return s->slot[slot].given ? to_int(s->slot[slot].value) : dflt; };
    /* Node and solution limits are held at the largest 32-bit value. */
    auto limit = [s](int slot) {
        if (!s->slot[slot].given || s->slot[slot].value > 2147483647.0) return INT_MAX;
        return to_int(s->slot[slot].value);
    };

    int verbosity = integer(SLOT_VERBOSITY, 0);
    options_set_trace(o, verbosity);
    options_set_dump(o, verbosity == 2 ? 1 : 0);
    options_set_memtrace(o, integer(SLOT_MEMTRACE, 0));
    options_set_printfreq(o, integer(SLOT_PRINTFREQ, 100));
    options_set_printlevel(o, integer(SLOT_PRINTLEVEL, 0));
    options_set_printlevel2(o, integer(SLOT_PRINTLEVEL2, 3));
    options_set_mipcuts(o, integer(SLOT_MIPCUTS, -1));
    options_set_milp_heuristics(o, integer(SLOT_MIPHEUR, -1));
    options_set_max_time_optimize(o, num(SLOT_MAXTIME, -1.0));
    if (given(SLOT_MAXTIME) && !(options_get_max_time_optimize(o) > 0.0))
        options_set_max_time_optimize(o, 30.0);
    options_set_maxnodes(o, limit(SLOT_MAXNODES));
    options_set_maxsols(o, limit(SLOT_MAXSOLS));
    options_set_target(o, num(SLOT_TARGET, -1.7976931348623157e308));
    options_set_cutoff(o, num(SLOT_CUTOFF, 1.7976931348623157e308));
    options_set_absobjgap(o, num(SLOT_ABSOBJGAP, 0.0001));
    options_set_rel_obj_gap(o, num(SLOT_RELOBJGAP, 0.05));
    options_set_inttol(o, num(SLOT_INTTOL, 0.00001));
    options_set_pfloglevel(o, integer(SLOT_PFLOGLEVEL, 0));
    options_set_doorderunitcount(o, integer(SLOT_DOORDERUNITCOUNT, 1));
    options_set_dobenchone(o, integer(SLOT_DOBENCHONE, 1));
    options_set_dobencheachno(o, integer(SLOT_DOBENCHEACHNO, 1));
    options_set_domainre(o, integer(SLOT_DOMAIN, 1));
    options_set_solver(o, integer(SLOT_SOLVER, 2));
    return 0;
}
