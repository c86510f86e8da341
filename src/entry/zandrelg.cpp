#include "entry/zandrelg.h"

#include <cstring>

namespace {

/*
 * Keyword values: the parser turns each word into its number, so the
 * options record never sees the word. Several spellings of one solver
 * mean the same algorithm.
 */
const zdl_grammar_word printlevel2_words[] = {
    {"NONE", 0}, {"BASIC", 1}, {"MODERATE", 2}, {"AGGRESSIVE", 3}};

const zdl_grammar_word mipcuts_words[] = {
    {"AUTOMATIC", -1}, {"NONE", 0}, {"MODERATE", 1}, {"AGGRESSIVE", 2}};

const zdl_grammar_word mipheur_words[] = {
    {"AUTOMATIC", -1}, {"NONE", 0}, {"BASIC", 1}, {"MODERATE", 2}, {"AGGRESSIVE", 3}};

const zdl_grammar_word solver_words[] = {
    {"PRIMAL", 1}, {"PRIMAL_SIMPLEX", 1}, {"PRIMAL_SPX", 1}, {"PS", 1},
    {"DUAL", 2},   {"DUAL_SIMPLEX", 2},   {"DUAL_SPX", 2},   {"DS", 2}};

template <size_t N>
constexpr int32_t count_of(const zdl_grammar_word (&)[N])
{
    return static_cast<int32_t>(N);
}

constexpr int32_t NAME = ZDL_VALUE_NAME;
constexpr int32_t INTEGER = ZDL_VALUE_INTEGER;
constexpr int32_t NUMBER = ZDL_VALUE_NUMBER;

/*
 * Ranges are part of the grammar: a value outside its range fails the
 * statement, so the option setters never see one. An "any" option has
 * neither limit; MAXNODES has no upper limit because the parse clamps a
 * larger count to the largest 32-bit one instead of refusing it.
 */
const zdl_grammar_option options[] = {
    /* keyword          alias  slot                           kind     min? max? min  max  words */
    {"LIB",              nullptr, ZANDREL_SLOT_LIB,              NAME,    0, 0, 0,  0, nullptr, 0},
    {"PRINTFREQ",        nullptr, ZANDREL_SLOT_PRINTFREQ,        INTEGER, 0, 0, 0,  0, nullptr, 0},
    {"PRINTLEVEL",       nullptr, ZANDREL_SLOT_PRINTLEVEL,       INTEGER, 1, 1, 0,  1, nullptr, 0},
    {"PRINTLEVEL2",      nullptr, ZANDREL_SLOT_PRINTLEVEL2,      INTEGER, 1, 1, 0,  3,
     printlevel2_words, count_of(printlevel2_words)},
    {"MIPCUTS",          nullptr, ZANDREL_SLOT_MIPCUTS,          INTEGER, 1, 1, -1, 2,
     mipcuts_words, count_of(mipcuts_words)},
    {"MIPHEUR",          nullptr, ZANDREL_SLOT_MIPHEUR,          INTEGER, 1, 1, -1, 3,
     mipheur_words, count_of(mipheur_words)},
    {"MAXTIME",          nullptr, ZANDREL_SLOT_MAXTIME,          NUMBER,  1, 0, 0,  0, nullptr, 0},
    {"MAXNODES",         nullptr, ZANDREL_SLOT_MAXNODES,         INTEGER, 1, 0, 0,  0, nullptr, 0},
    {"MAXSOLS",          nullptr, ZANDREL_SLOT_MAXSOLS,          INTEGER, 1, 0, 1,  0, nullptr, 0},
    {"CUTOFF",           nullptr, ZANDREL_SLOT_CUTOFF,           NUMBER,  0, 0, 0,  0, nullptr, 0},
    {"TARGET",           nullptr, ZANDREL_SLOT_TARGET,           NUMBER,  0, 0, 0,  0, nullptr, 0},
    {"ABSOBJGAP",        nullptr, ZANDREL_SLOT_ABSOBJGAP,        NUMBER,  1, 0, 0,  0, nullptr, 0},
    {"RELOBJGAP",        nullptr, ZANDREL_SLOT_RELOBJGAP,        NUMBER,  1, 1, 0,  1, nullptr, 0},
    {"INTTOL",           nullptr, ZANDREL_SLOT_INTTOL,           NUMBER,  1, 1, 0,  1, nullptr, 0},
    {"PFLOGLEVEL",       nullptr, ZANDREL_SLOT_PFLOGLEVEL,       INTEGER, 0, 0, 0,  0, nullptr, 0},
    {"DOORDERUNITCOUNT", nullptr, ZANDREL_SLOT_DOORDERUNITCOUNT, INTEGER, 1, 1, 0,  1, nullptr, 0},
    {"DOBENCHONE",       nullptr, ZANDREL_SLOT_DOBENCHONE,       INTEGER, 1, 1, 0,  1, nullptr, 0},
    {"DOBENCHEACHNO",    nullptr, ZANDREL_SLOT_DOBENCHEACHNO,    INTEGER, 1, 1, 0,  1, nullptr, 0},
    {"DOMAIN",           nullptr, ZANDREL_SLOT_DOMAIN,           INTEGER, 1, 1, 0,  1, nullptr, 0},
    {"SOLVER",           "SOL",   ZANDREL_SLOT_SOLVER,           INTEGER, 1, 1, 1,  2,
     solver_words, count_of(solver_words)},
    {"VERBOSITY",        "V",     ZANDREL_SLOT_VERBOSITY,        INTEGER, 1, 1, 0,  2, nullptr, 0},
    {"MEMTRACE",         "MEM",   ZANDREL_SLOT_MEMTRACE,         INTEGER, 1, 1, 0,  1, nullptr, 0},
};

/* The BY statement is accepted with the procedure, but the procedure never reads it. */
const char *const by_keywords[] = {
    "DESCENDING", "NOTSORTED", "_NUMERIC_", "_CHARACTER_", "_CHAR_", "_ALL_", nullptr};

}  // namespace

const zdl_grammar_option *zandrel_grammar_options(int *count)
{
    if (count) *count = static_cast<int>(sizeof options / sizeof options[0]);
    return options;
}

const char *const *zandrel_grammar_by_keywords() { return by_keywords; }

void zandrelg_fill(zdl_grammar *block)
{
    int count = 0;
    std::memcpy(block->magic, "ZDLGRAM", sizeof block->magic); /* 7 letters and the NUL */
    block->procedure = "ZANDREL";
    block->options = zandrel_grammar_options(&count);
    block->option_count = count;
    block->slot_count = ZDL_OPTION_SLOTS;
    block->by_keywords = by_keywords;
}

zdl_grammar *zandrelg()
{
    /* The host keeps the block after the parse, so it comes from the host's
     * procedure pool rather than from a pool of the run. */
    zdl_grammar *block = static_cast<zdl_grammar *>(host_proc_alloc(sizeof(zdl_grammar)));
    if (!block) xexit(1016, 0);
    zandrelg_fill(block);
    return block;
}
