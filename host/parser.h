// The statement parser: applies the grammar the module describes to the
// text of one procedure statement.
//
// Accepted: "PROC <procedure> option... ;" with options in any order
// (keyword or alias, "=", value), keywords compared without regard to case,
// then optionally a BY statement ("BY [DESCENDING] variables [NOTSORTED];",
// variables being names, name ranges a1-a5 or a--b, _NUMERIC_, _CHARACTER_,
// _CHAR_, _ALL_), which is accepted and ignored. Values:
//   name     a name token (letter or underscore, then letters, digits,
//            underscores; at most 8 characters) or a quoted literal
//            ('...' or "...", a doubled quote stands for itself, 1 to 8
//            characters) -> the option record's lib field, blank padded;
//   integer  an integer token with an optional sign, or one of the option's
//            keyword values;
//   number   an integer, a decimal (1.5, .5, 1e-3), a date constant
//            'ddMONyyyy'd (days since 1 January 1960), a time constant
//            'hh:mm[:ss]'t (seconds), a datetime constant
//            'ddMONyyyy:hh:mm[:ss]'dt (seconds since 1960), or a keyword value.
// Ranges are checked while parsing. Any fault (unknown keyword, wrong value
// kind, value out of range, option given twice, missing "=", missing
// semicolon, text after the statement) gives error = 1 and one message that
// names the offending token.
#pragma once

#include <string>

#include "host_api.h"

namespace zdl::host {

struct ParseResult {
    zdl_statement_options options{};  // error != 0 when the statement failed
    std::string message;              // the parser's complaint, empty on success
};

ParseResult parse_statement(const zdl_grammar &grammar, const std::string &text);

}  // namespace zdl::host
