// The kernel's string and conversion services.
//
// Texts from tables are fixed-width and blank-padded, so comparison pads the
// shorter text with blanks, and conversions accept blanks around a number.
// Conversions are done here rather than by strtol/strtod so that the
// accepted forms do not depend on the locale (a decimal comma would turn
// "1,5" into a number in some) and so that "nan", "inf" and hex never pass.
#include "text_services.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace zdl::host {

namespace {

// A text's extent: `length` bytes, cut at a NUL, or to its NUL when length < 0.
int64_t extent(const char *text, int64_t length)
{
    if (!text) return 0;
    if (length < 0) return static_cast<int64_t>(std::strlen(text));
    const void *nul = std::memchr(text, 0, static_cast<size_t>(length));
    return nul ? static_cast<const char *>(nul) - text : length;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Narrows [p, end) to the text between surrounding blanks.
void trim(const char *&p, const char *&end)
{
    while (p < end && is_blank(*p)) ++p;
    while (end > p && is_blank(end[-1])) --end;
}

}  // namespace

int text_compare(const char *a, int64_t length_a, const char *b, int64_t length_b)
{
    // Compared byte by byte over the full lengths given, as memcmp would.
    if (!a) length_a = 0;
    else if (length_a < 0) length_a = static_cast<int64_t>(std::strlen(a));
    if (!b) length_b = 0;
    else if (length_b < 0) length_b = static_cast<int64_t>(std::strlen(b));

    int64_t n = length_a > length_b ? length_a : length_b;
    for (int64_t i = 0; i < n; ++i) {
        unsigned char ca = i < length_a ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char cb = i < length_b ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

void text_upper(char *text, int64_t length)
{
    if (!text) return;
    if (length < 0) length = static_cast<int64_t>(std::strlen(text));
    for (int64_t i = 0; i < length; ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
}

int text_to_integer(const char *text, int64_t length, int64_t *value)
{
    if (!text) return 1;
    const char *p = text;
    const char *end = text + extent(text, length);
    trim(p, end);

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || !is_digit(*p)) return 1;

    // The magnitude is gathered unsigned so that INT64_MIN converts.
    const uint64_t most = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
    uint64_t magnitude = 0;
    for (; p < end && is_digit(*p); ++p) {
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (magnitude > (most - digit) / 10) return 1;
        magnitude = magnitude * 10 + digit;
    }
    // A decimal part is allowed only when it changes nothing.
    if (p < end && *p == '.') {
        for (++p; p < end && *p == '0'; ++p) {
        }
    }
    if (p != end) return 1;

    if (value) {
        *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }
    return 0;
}

int text_to_number(const char *text, int64_t length, double *value)
{
    if (!text) return 1;
    const char *p = text;
    const char *end = text + extent(text, length);
    trim(p, end);

    // Check the form first; only a text of this form reaches from_chars.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char *number = p;
    int64_t int_digits = 0, frac_digits = 0;
    for (; p < end && is_digit(*p); ++p) ++int_digits;
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p) ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return 1;
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p < end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
        if (p == end || !is_digit(*p)) return 1;
        for (; p < end && is_digit(*p); ++p) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (p != end) return 1;

    double result = 0;
    auto [stop, error] = std::from_chars(number, end, result, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large fails; too small to represent is zero. The power of ten
        // of the leading nonzero digit tells which.
        const char *q = number;
        int64_t place = int_digits;  // power of ten just above the first digit
        for (; q < end && (*q == '0' || *q == '.'); ++q) {
            if (*q == '0') --place;
        }
        if (place + exponent > 0) return 1;
        result = 0;
    } else if (error != std::errc() || stop != end || !std::isfinite(result)) {
        return 1;
    }
    if (value) *value = negative ? -result : result;
    return 0;
}

int date_text(int32_t days, char *buffer, uint64_t max)
{
    if (!buffer || max == 0) return 0;
    // Civil date from a day count (days since 1970-01-01 after the shift),
    // in 400-year eras so that every int32 day count converts exactly.
    int64_t z = static_cast<int64_t>(days) - 3653 + 719468;  // 3653 days from 1960 to 1970
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[32];
    int n = std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                          static_cast<long long>(month), static_cast<long long>(day));
    size_t length = std::min<size_t>(static_cast<size_t>(n > 0 ? n : 0), max - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

}  // namespace zdl::host
