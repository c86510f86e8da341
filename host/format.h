// The host's log formatting. printf-like directives (%d %i %u %x %X %f %e %g
// %s %c %p %% with flags, width, precision (either may be *) and the
// hh/h/l/ll/z/j/t length modifiers; also %o %E %F %G %a %A and L for long
// double) plus two of the host's own:
//   %sN  (N digits right after %s): a text of at most N bytes, which need
//        not be NUL-terminated (library names are 8-byte fields);
//   %Nz  (N digits before z): the log directive that marks an error line;
//        it consumes no argument and writes "ERROR: ". When an integer
//        conversion (d i o u x X) follows the z, the directive is the size_t
//        length modifier instead ("%5zu"); write "%1z%s" to begin an error
//        line with such a letter.
// A directive that is not understood (an unknown conversion, "%n", a length
// modifier that does not fit its conversion) is copied out as it stands and
// consumes no argument.
// Output is always NUL-terminated and never longer than max - 1 bytes; output
// cut to fit ends between two UTF-8 characters.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace zdl::host {

// Formats into buffer (max bytes); returns the number of bytes written,
// without the terminator.
int format_into(char *buffer, uint64_t max, const char *format, va_list args);

// Formats into a string of any length.
std::string format_string(const char *format, va_list args);

}  // namespace zdl::host
