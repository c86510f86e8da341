// The statement parser against the procedure's own grammar: which
// statements parse to which option slots, and which fail with which message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entry/zandrelg.h"
#include "parser.h"

namespace {

using zdl::host::parse_statement;
using zdl::host::ParseResult;

// Starts from a zeroed record and lets zandrelg_fill set it up. Each call returns a fresh copy, so
// a test that spoils one copy, as RejectsAnUnusableGrammar does, leaves the grammar of every other
// parse untouched.
zdl_grammar module_grammar()
{
    zdl_grammar g{};
    zandrelg_fill(&g);
    return g;
}

// Every parse rebuilds the grammar, so no state carries over from one statement to the next.
ParseResult parse(const std::string &text) { return parse_statement(module_grammar(), text); }

// One statement that must parse, together with the exact set of option slots it has to mark as
// given.
struct Accepted {
    const char *statement;
    std::vector<std::pair<int, double>> slots;  // every slot given, with its value
    const char *lib;                            // the 8 bytes of lib, or null when LIB is absent
};

// Slot numbers index options.slot, and any slot not listed must stay ungiven. LIB marks slot 1
// with the value 0, and its name goes to lib instead. For example, "MEM=1 SOL=DS LIB=x
// PRINTFREQ=-5" gives slot 23 the value 1, slot 21 the value 2, slot 1 the value 0 and slot 2 the
// value -5, and lib holds "x" followed by seven blanks.
const Accepted accepted[] = {
    // LIB alone: only slot 1, the name as typed and blank padded.
    {"PROC ZANDREL LIB=x;", {{1, 0}}, "x       "},
    {"proc Zandrel lib=Plan_01;", {{1, 0}}, "Plan_01 "},
    {"PROC ZANDREL;", {}, nullptr},
    // Any order; aliases; keyword values in any case.
    {"PROC ZANDREL MEM=1 SOL=DS LIB=x PRINTFREQ=-5;", {{23, 1}, {21, 2}, {1, 0}, {2, -5}}, "x       "},
    {"PROC ZANDREL SOLVER=PRIMAL_SPX;", {{21, 1}}, nullptr},
    {"PROC ZANDREL sol=dual_simplex V=2;", {{21, 2}, {22, 2}}, nullptr},
    {"PROC ZANDREL MIPCUTS=AUTOMATIC MIPHEUR=aggressive PRINTLEVEL2=None;", {{5, -1}, {6, 3}, {4, 0}}, nullptr},
    {"PROC ZANDREL VERBOSITY=1 MEMTRACE=0 PFLOGLEVEL=-7;", {{22, 1}, {23, 0}, {15, -7}}, nullptr},
    {"PROC ZANDREL DOORDERUNITCOUNT=0 DOBENCHONE=1 DOBENCHEACHNO=0 DOMAIN=1;",
     {{17, 0}, {18, 1}, {19, 0}, {20, 1}}, nullptr},
    // Integers beyond 32 bits stay doubles; the module clamps them later.
    {"PROC ZANDREL MAXNODES=3000000000 MAXSOLS=2147483648;", {{8, 3e9}, {9, 2147483648.0}}, nullptr},
    // Range limits are inclusive.
    {"PROC ZANDREL PRINTLEVEL=0 PRINTLEVEL2=3 MIPCUTS=-1 MAXSOLS=1 RELOBJGAP=1 INTTOL=0 MAXTIME=0;",
     {{3, 0}, {4, 3}, {5, -1}, {9, 1}, {13, 1}, {14, 0}, {7, 0}}, nullptr},
    // A number option takes integers, decimals and signed exponents.
    {"PROC ZANDREL ABSOBJGAP=2 RELOBJGAP=.5 INTTOL=1e-5 TARGET=-1.5E+3 CUTOFF=+7;",
     {{12, 2}, {13, 0.5}, {14, 1e-5}, {11, -1500}, {10, 7}}, nullptr},
    // Dates count days from 1 January 1960; two-digit years fall in 1960-2059.
    {"PROC ZANDREL MAXTIME='01JAN2020'd;", {{7, 21915}}, nullptr},
    {"PROC ZANDREL MAXTIME=\"02jan1960\"D CUTOFF='31DEC1959'd;", {{7, 1}, {10, -1}}, nullptr},
    {"PROC ZANDREL MAXTIME='29FEB2000'd TARGET='15OCT1582'd;", {{7, 14669}, {11, -137774}}, nullptr},
    {"PROC ZANDREL MAXTIME='1jan60'd CUTOFF='01JAN59'd TARGET='31dec99'd;",
     {{7, 0}, {10, 36160}, {11, 14609}}, nullptr},
    // Times in seconds; datetimes in seconds since 1960.
    {"PROC ZANDREL MAXTIME='01:30't CUTOFF='0:00:01.5'T;", {{7, 5400}, {10, 1.5}}, nullptr},
    {"PROC ZANDREL MAXTIME='01JAN2020:12:00'dt CUTOFF='02JAN1960:00:00:10'DT;",
     {{7, 1893499200.0}, {10, 86410}}, nullptr},
    // Comments and line breaks between tokens.
    {"/* plan */ PROC /* a */ ZANDREL\n\tLIB = /* b */ x /* c */ ; /* after */", {{1, 0}}, "x       "},
    // A BY statement is accepted and changes nothing.
    {"PROC ZANDREL LIB=x; BY store;", {{1, 0}}, "x       "},
    {"PROC ZANDREL LIB=x; by descending a1-a5 b--c _ALL_ _numeric_ NOTSORTED ;", {{1, 0}}, "x       "},
    // A literal holds any characters up to 8, a doubled quote standing for one.
    {"PROC ZANDREL LIB='my lib';", {{1, 0}}, "my lib  "},
    {"PROC ZANDREL LIB='it''s';", {{1, 0}}, "it's    "},
    {"PROC ZANDREL LIB=\"ABCDEFGH\";", {{1, 0}}, "ABCDEFGH"},
};

// Each statement must parse with error 0, an empty message and has_statement set.
TEST(ParserTest, AcceptedStatements)
{
    for (const Accepted &c : accepted) {
        SCOPED_TRACE(c.statement);
        ParseResult r = parse(c.statement);
        ASSERT_EQ(r.options.error, 0) << r.message;
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(r.options.has_statement, 1);
        // Marks the slots the table lists, so the loop after the checks can require every other
        // slot to be ungiven; a statement that sets an unexpected slot fails there. Every slot
        // number in the table must be below ZDL_OPTION_SLOTS, since it indexes this array.
        bool expected_given[ZDL_OPTION_SLOTS] = {};
        for (const auto &[slot, value] : c.slots) {
            expected_given[slot] = true;
            EXPECT_EQ(r.options.slot[slot].given, 1) << "slot " << slot;
            EXPECT_DOUBLE_EQ(r.options.slot[slot].value, value) << "slot " << slot;
        }
        for (int k = 0; k < ZDL_OPTION_SLOTS; ++k) {
            if (!expected_given[k]) {
                EXPECT_EQ(r.options.slot[k].given, 0) << "slot " << k;
            }
        }
        // Compares exactly 8 bytes, blank padding included, so lib need not end in a NUL. It is
        // checked only when the case gives a name.
        if (c.lib) {
            EXPECT_EQ(std::string(r.options.lib, 8), c.lib);
        }
    }
}

// A statement that must fail, and the whole message it must fail with.
struct Rejected {
    const char *statement;
    const char *message;
};

// Messages are compared whole, so any change of wording in the parser has to be made here as well.
// The cases with a valid option before the fault, such as LIB=x, also show that earlier options do
// not leak into the result.
const Rejected rejected[] = {
    // Ranges.
    {"PROC ZANDREL LIB=x PRINTLEVEL=2;", "ERROR: Option PRINTLEVEL: value 2 is out of range (0 to 1)."},
    {"PROC ZANDREL MIPHEUR=4;", "ERROR: Option MIPHEUR: value 4 is out of range (-1 to 3)."},
    {"PROC ZANDREL MAXSOLS=0;", "ERROR: Option MAXSOLS: value 0 is out of range (at least 1)."},
    {"PROC ZANDREL MAXTIME=-0.5;", "ERROR: Option MAXTIME: value -0.5 is out of range (at least 0)."},
    {"PROC ZANDREL MAXTIME='31DEC1959'd;", "ERROR: Option MAXTIME: value -1 is out of range (at least 0)."},
    {"PROC ZANDREL v=3;", "ERROR: Option V: value 3 is out of range (0 to 2)."},
    {"PROC ZANDREL SOL=0;", "ERROR: Option SOL: value 0 is out of range (1 to 2)."},
    // Keywords and structure.
    {"PROC ZANDREL FOO=1;", "ERROR: Unknown option \"FOO\"."},
    {"PROC ZANDREL LIB=x", "ERROR: Expected \";\" at end of statement."},
    {"PROC ZANDREL LIB x;", "ERROR: Expected \"=\" after option LIB, found \"x\"."},
    {"PROC ZANDREL PRINTLEVEL", "ERROR: Expected \"=\" after option PRINTLEVEL, found end of statement."},
    {"PROC ZANDREL 5;", "ERROR: Expected an option or \";\", found \"5\"."},
    {"PROC ZANDREL V=1 VERBOSITY=2;", "ERROR: Option VERBOSITY is given more than once."},
    {"", "ERROR: No statement was given."},
    {"  /* nothing */ ", "ERROR: No statement was given."},
    {"ZANDREL LIB=x;", "ERROR: Expected PROC at start of statement, found \"ZANDREL\"."},
    {"PROC OTHER LIB=x;", "ERROR: Expected procedure ZANDREL after PROC, found \"OTHER\"."},
    {"PROC ZANDREL LIB=x; run;", "ERROR: Unexpected text \"run\" after the end of the statement."},
    {"PROC ZANDREL LIB=x;;", "ERROR: Unexpected text \";\" after the end of the statement."},
    // Value kinds.
    {"PROC ZANDREL LIB=1abc;", "ERROR: Option LIB: expected a name or a quoted literal, found \"1abc\"."},
    {"PROC ZANDREL LIB=abcdefghi;", "ERROR: Option LIB: name \"abcdefghi\" is longer than 8 characters."},
    {"PROC ZANDREL LIB='toolongname';",
     "ERROR: Option LIB: literal 'toolongname' is longer than 8 characters."},
    {"PROC ZANDREL LIB='  ';", "ERROR: Option LIB: literal '  ' is empty or blank."},
    {"PROC ZANDREL LIB='a\tb';", "ERROR: Option LIB: literal 'a?b' holds a control character."},
    {"PROC ZANDREL PRINTFREQ=1.5;", "ERROR: Option PRINTFREQ: value 1.5 is not an integer."},
    {"PROC ZANDREL MAXNODES=-1e3;", "ERROR: Option MAXNODES: value -1e3 is not an integer."},
    {"PROC ZANDREL PRINTFREQ='01JAN2020'd;", "ERROR: Option PRINTFREQ: expected an integer, found '01JAN2020'd."},
    {"PROC ZANDREL MIPCUTS=BASIC;",
     "ERROR: Option MIPCUTS: expected AUTOMATIC, NONE, MODERATE, AGGRESSIVE or an integer, found \"BASIC\"."},
    {"PROC ZANDREL MAXTIME=x;", "ERROR: Option MAXTIME: expected a number, found \"x\"."},
    {"PROC ZANDREL MAXTIME=1.2.3;", "ERROR: Option MAXTIME: expected a number, found \"1.2.3\"."},
    {"PROC ZANDREL PRINTFREQ=-x;", "ERROR: Option PRINTFREQ: expected a number after the sign, found \"x\"."},
    {"PROC ZANDREL MAXTIME=1e999;", "ERROR: Option MAXTIME: value \"1e999\" is too large or too small to hold."},
    {"PROC ZANDREL LIB=;", "ERROR: Option LIB: expected a name or a quoted literal, found \";\"."},
    // Constants.
    {"PROC ZANDREL MAXTIME='31FEB2020'd;", "ERROR: Option MAXTIME: '31FEB2020'd is not a valid date constant."},
    {"PROC ZANDREL MAXTIME='01XYZ2020'd;", "ERROR: Option MAXTIME: '01XYZ2020'd is not a valid date constant."},
    {"PROC ZANDREL MAXTIME='01JAN202'd;", "ERROR: Option MAXTIME: '01JAN202'd is not a valid date constant."},
    {"PROC ZANDREL MAXTIME='24:00't;", "ERROR: Option MAXTIME: '24:00't is not a valid time constant."},
    {"PROC ZANDREL MAXTIME='01JAN2020 10:00'dt;",
     "ERROR: Option MAXTIME: '01JAN2020 10:00'dt is not a valid datetime constant."},
    // Lexical faults name what is wrong, wherever they stand.
    {"PROC ZANDREL LIB='x;", "ERROR: Quoted string 'x; is not ended by '."},
    {"PROC ZANDREL /* open LIB=x;", "ERROR: Comment is not ended by \"*/\"."},
    {"PROC ZANDREL LIB=x #;", "ERROR: Unexpected character \"#\"."},
    {"PROC ZANDREL LIB='x'q;", "ERROR: Quoted string 'x'q has an unknown suffix \"q\"."},
    // BY statement.
    {"PROC ZANDREL LIB=x; BY;", "ERROR: Expected a variable in the BY statement, found \";\"."},
    {"PROC ZANDREL LIB=x; BY a", "ERROR: Expected \";\" at end of the BY statement."},
    {"PROC ZANDREL LIB=x; BY a-b;",
     "ERROR: Variable range \"a-b\" is not valid: both ends need the same prefix and a number."},
    {"PROC ZANDREL LIB=x; BY a NOTSORTED b;", "ERROR: Expected \";\" after NOTSORTED, found \"b\"."},
    {"PROC ZANDREL LIB=x; BY a; x", "ERROR: Unexpected text \"x\" after the end of the statement."},
};

// A failed parse must report error 1 and has_statement 0, and must give the exact message.
TEST(ParserTest, RejectedStatements)
{
    for (const Rejected &c : rejected) {
        SCOPED_TRACE(c.statement);
        ParseResult r = parse(c.statement);
        EXPECT_EQ(r.options.error, 1);
        EXPECT_EQ(r.options.has_statement, 0);
        EXPECT_EQ(r.message, c.message);
        // A failed statement sets no option, not even those before the fault.
        for (int k = 0; k < ZDL_OPTION_SLOTS; ++k) EXPECT_EQ(r.options.slot[k].given, 0) << "slot " << k;
    }
}

// The 5000-character name stands in the unknown option, in an unended literal that also holds a
// newline, and in a BY variable. In each case the message must stay under 200 characters and on a
// single line, so offending text is shortened or replaced rather than quoted whole.
TEST(ParserTest, MessagesStayOneBoundedLine)
{
    const std::string long_name(5000, 'Q');
    const std::string cases[] = {
        "PROC ZANDREL " + long_name + "=1;",
        "PROC ZANDREL LIB='" + long_name + "\n';",
        "PROC ZANDREL LIB=x; BY " + long_name + ";",
    };
    for (const std::string &text : cases) {
        ParseResult r = parse(text);
        EXPECT_EQ(r.options.error, 1);
        EXPECT_LT(r.message.size(), 200u) << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    }
    // 2u << 20 spaces is 2 MiB, placed inside a comment after an otherwise valid statement. The
    // parse must fail on the length limit of 1048576 bytes alone, before the comment or the
    // statement is looked at.
    ParseResult huge = parse("PROC ZANDREL LIB=x; /*" + std::string(2u << 20, ' ') + "*/");
    EXPECT_EQ(huge.options.error, 1);
    EXPECT_EQ(huge.message, "ERROR: The statement is longer than 1048576 bytes.");
}

// A grammar that fails its own checks must be refused with a message that names what is wrong,
// even for a valid statement.
TEST(ParserTest, RejectsAnUnusableGrammar)
{
    // Copies the module's option table into a vector, so one entry can be changed without altering
    // the table the other parses use.
    int count = 0;
    const zdl_grammar_option *table = zandrel_grammar_options(&count);
    std::vector<zdl_grammar_option> options(table, table + count);

    // One changed byte of the magic is enough for the grammar to be refused.
    zdl_grammar wrong_magic = module_grammar();
    wrong_magic.magic[0] = 'X';

    // Slot ZDL_OPTION_SLOTS is one past the last valid index. bad_slot points at the vector's
    // storage, so the vector must outlive the parse below.
    zdl_grammar bad_slot = module_grammar();
    options[0].slot = ZDL_OPTION_SLOTS;
    bad_slot.options = options.data();

    const std::pair<const zdl_grammar *, const char *> cases[] = {
        {&wrong_magic, "ERROR: The procedure's grammar record is not usable: its magic is not ZDLGRAM."},
        {&bad_slot, "ERROR: The procedure's grammar record is not usable: option 0 has a slot out of range."},
    };
    for (const auto &[grammar, message] : cases) {
        // The statement itself is valid, so an error here can come only from checking the grammar.
        ParseResult r = parse_statement(*grammar, "PROC ZANDREL LIB=x;");
        EXPECT_EQ(r.options.error, 1);
        EXPECT_EQ(r.message, message);
    }
}

}  // namespace
