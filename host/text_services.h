// The kernel's string and conversion services.
#pragma once

#include <cstdint>

namespace zdl::host {

// 0 when equal, the shorter text padded with blanks; case-sensitive.
// A null text counts as empty; a length < 0 reads to the NUL. Negative/
// positive like memcmp otherwise (bytes compared unsigned).
int text_compare(const char *a, int64_t length_a, const char *b, int64_t length_b);

// Upper-cases ASCII letters in place (to the NUL when length < 0).
void text_upper(char *text, int64_t length);

// Both conversions read `length` bytes, up to a NUL within them, or to the
// NUL when length < 0.
//
// 0 when the text (length bytes, or to its NUL when length < 0) is an
// integer: optional surrounding blanks, an optional sign, digits, and a
// decimal part of zeros only ("12", " -3 ", "+7", "4.0", "4." convert;
// "", "1.5", "1e3", "12a", "- 3" do not); also fails on overflow.
int text_to_integer(const char *text, int64_t length, int64_t *value);

// 0 when the text is a finite decimal number: optional surrounding blanks,
// optional sign, digits with an optional decimal point and fraction, an
// optional exponent ("1.5", "-.5", "2e3", " 7 "); "", ".", "nan", "inf",
// "1,5" do not convert.
int text_to_number(const char *text, int64_t length, double *value);

// A host date (days since 1 January 1960, the proleptic Gregorian calendar)
// as "YYYY-MM-DD", NUL-terminated within max bytes (cut to fit); returns the
// length written.
int date_text(int32_t days, char *buffer, uint64_t max);

}  // namespace zdl::host
