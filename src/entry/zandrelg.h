/*
 * The grammar of the PROC ZANDREL statement, as the host's statement parser
 * applies it: every option's keyword, alias, option-record slot, value kind,
 * keyword values and range, and the words of the accompanying BY statement.
 */
#ifndef ZDL_ZANDRELG_H
#define ZDL_ZANDRELG_H

#include "host/host.h"

/* Option-record slots of the statement's options (0 and 16 carry nothing). */
enum {
    ZANDREL_SLOT_LIB = 1,
    ZANDREL_SLOT_PRINTFREQ = 2,
    ZANDREL_SLOT_PRINTLEVEL = 3,
    ZANDREL_SLOT_PRINTLEVEL2 = 4,
    ZANDREL_SLOT_MIPCUTS = 5,
    ZANDREL_SLOT_MIPHEUR = 6,
    ZANDREL_SLOT_MAXTIME = 7,
    ZANDREL_SLOT_MAXNODES = 8,
    ZANDREL_SLOT_MAXSOLS = 9,
    ZANDREL_SLOT_CUTOFF = 10,
    ZANDREL_SLOT_TARGET = 11,
    ZANDREL_SLOT_ABSOBJGAP = 12,
    ZANDREL_SLOT_RELOBJGAP = 13,
    ZANDREL_SLOT_INTTOL = 14,
    ZANDREL_SLOT_PFLOGLEVEL = 15,
    ZANDREL_SLOT_DOORDERUNITCOUNT = 17,
    ZANDREL_SLOT_DOBENCHONE = 18,
    ZANDREL_SLOT_DOBENCHEACHNO = 19,
    ZANDREL_SLOT_DOMAIN = 20,
    ZANDREL_SLOT_SOLVER = 21,
    ZANDREL_SLOT_VERBOSITY = 22,
    ZANDREL_SLOT_MEMTRACE = 23
};

/*
 * A new grammar block from the host's procedure pool, filled as
 * zandrelg_fill does. Ends the procedure with 1016 when the pool cannot
 * give the block.
 */
zdl_grammar *zandrelg();

/* Fills `block` with the statement's grammar; every table it points to is static. */
void zandrelg_fill(zdl_grammar *block);

/* The static option table and, through `count`, its number of entries. */
const zdl_grammar_option *zandrel_grammar_options(int *count);

/* The words of the BY statement's list, null-ended. */
const char *const *zandrel_grammar_by_keywords();

#endif
