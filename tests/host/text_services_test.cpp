#include "text_services.h"

#include "host_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace zdl::host {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(TextServices, CompareRightPadsWithBlanks)
{
    struct Case {
        const char *a;
        int64_t la;
        const char *b;
        int64_t lb;
        int expected;
    };
    const Case cases[] = {
        {"S", 1, "S  ", 3, 0},
        {"S  ", 3, "S", 1, 0},
        {nullptr, 0, "", 0, 0},
        {nullptr, 5, "   ", 3, 0},   // null is empty whatever its length
        {"", 0, "  ", 2, 0},
        {"a", 1, "A", 1, 1},        // case-sensitive
        {"A", 1, "a", 1, -1},
        {"ab", 2, "abc", 3, -1},    // 'c' sorts after the padding blank
        {"ab\t", 3, "ab", 2, -1},   // a tab sorts before a blank
        {"PSS", -1, "PSS   ", 6, 0},  // to the NUL when length < 0
        {"PSSX", 3, "PSS", 3, 0},   // only length bytes count
        {"\xe9", 1, "z", 1, 1},     // bytes compare unsigned
        {"abc", 3, nullptr, 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(text_compare(c.a, c.la, c.b, c.lb)), c.expected)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    }
}

TEST(TextServices, UpperTouchesOnlyAsciiLettersWithinLength)
{
    char text[] = "ab1_z\xe9yz";
    text_upper(text, 7);
    EXPECT_STREQ(text, "AB1_Z\xe9Yz");
    char whole[] = "req type";
    text_upper(whole, -1);
    EXPECT_STREQ(whole, "REQ TYPE");
}

TEST(TextServices, TextToInteger)
{
    struct Case {
        const char *text;
        int64_t length;  // -1: to the NUL
        bool converts;
        int64_t value;
    };
    const Case cases[] = {
        {"12", -1, true, 12},
        {" -3 ", -1, true, -3},
        {"+7", -1, true, 7},
        {"4.0", -1, true, 4},
        {"4.", -1, true, 4},
        {"\t 0009 \t", -1, true, 9},
        {"9223372036854775807", -1, true, INT64_MAX},
        {"-9223372036854775808", -1, true, INT64_MIN},
        {"12345", 3, true, 123},        // only length bytes
        {"42\0\0\0", 5, true, 42},      // a NUL ends a fixed field
        {"", -1, false, 0},
        {"   ", -1, false, 0},
        {"1.5", -1, false, 0},
        {"1e3", -1, false, 0},
        {"12a", -1, false, 0},
        {"- 3", -1, false, 0},
        {"+", -1, false, 0},
        {".0", -1, false, 0},
        {"1 2", -1, false, 0},
        {"9223372036854775808", -1, false, 0},
        {"-9223372036854775809", -1, false, 0},
        {"99999999999999999999999", -1, false, 0},
    };
    for (const Case &c : cases) {
        int64_t value = -12345;
        int r = text_to_integer(c.text, c.length, &value);
        EXPECT_EQ(r == 0, c.converts) << '"' << c.text << '"';
        if (c.converts) EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        else EXPECT_EQ(value, -12345) << "a failed conversion leaves the value: " << c.text;
    }
    int64_t value = 0;
    EXPECT_NE(text_to_integer(nullptr, 4, &value), 0);
}

TEST(TextServices, TextToNumber)
{
    struct Case {
        const char *text;
        int64_t length;
        bool converts;
        double value;
    };
    const Case cases[] = {
        {"1.5", -1, true, 1.5},
        {"-.5", -1, true, -0.5},
        {"2e3", -1, true, 2000},
        {" 7 ", -1, true, 7},
        {"+3.", -1, true, 3},
        {"1.25E-2", -1, true, 0.0125},
        {"6e+1", -1, true, 60},
        {"0.1", -1, true, 0.1},
        {"1e-400", -1, true, 0.0},   // too small to hold is zero
        {"2.5xx", 3, true, 2.5},
        {"", -1, false, 0},
        {".", -1, false, 0},
        {"-", -1, false, 0},
        {"nan", -1, false, 0},
        {"inf", -1, false, 0},
        {"-infinity", -1, false, 0},
        {"1,5", -1, false, 0},
        {"0x10", -1, false, 0},
        {"1e", -1, false, 0},
        {"1e+", -1, false, 0},
        {"e5", -1, false, 0},
        {"1e400", -1, false, 0},     // not finite
        {"1.5 x", -1, false, 0},
        {"- 1", -1, false, 0},
    };
    for (const Case &c : cases) {
        double value = -99.0;
        int r = text_to_number(c.text, c.length, &value);
        EXPECT_EQ(r == 0, c.converts) << '"' << c.text << '"';
        if (c.converts) EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        else EXPECT_EQ(value, -99.0) << c.text;
    }
    double value = 0;
    EXPECT_NE(text_to_number(nullptr, 3, &value), 0);
}

// Host dates count days from 1 January 1960.
TEST(TextServices, DateText)
{
    struct Case {
        int32_t days;
        const char *text;
    } cases[] = {
        {0, "1960-01-01"}, {-1, "1959-12-31"}, {59, "1960-02-29"}, {24503, "2027-02-01"},
        {3653, "1970-01-01"}, {-3652, "1950-01-01"},
    };
    for (const Case &c : cases) {
        char buffer[33];
        EXPECT_EQ(date_text(c.days, buffer, sizeof buffer), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text) << c.days;
    }
    char small[5];
    EXPECT_EQ(date_text(0, small, sizeof small), 4);
    EXPECT_STREQ(small, "1960");
}

// Both sides of the boundary cut a text being cut to a width here: never
// inside a UTF-8 character, whatever its length, and a byte that starts no
// character is a unit of its own. (é is 2 bytes, 東 3, 😀 4.)
TEST(TextServices, CutsFallBetweenCharacters)
{
    struct Case {
        const char *name;
        std::string text;  // the bytes at hand
        int64_t max;
        int64_t expected;
    };
    const Case cases[] = {
        {"ascii", "ABCDEFGH", 6, 6},
        {"ascii shorter", "ABC", 6, 3},
        {"2-byte fits", "ABCD\xC3\xA9", 6, 6},
        {"2-byte across", "ABCDE\xC3\xA9", 6, 5},
        {"3-byte fits", "A\xE6\x9D\xB1\xE4\xBA\xAC", 7, 7},
        {"3-byte across by 1", "A\xE6\x9D\xB1\xE4\xBA\xAC", 6, 4},
        {"3-byte across by 2", "A\xE6\x9D\xB1\xE4\xBA\xAC", 5, 4},
        {"4-byte fits", "AB\xF0\x9F\x98\x80x", 6, 6},
        {"4-byte across", "ABC\xF0\x9F\x98\x80", 6, 3},
        {"4-byte across by 3", "AB\xF0\x9F\x98\x80", 5, 2},
        // Only part of the character is at hand: the text goes on beyond it.
        {"cut short at hand", "AB\xE6\x9D", 6, 2},
        {"cut short at the width", "AB\xE6\x9D", 4, 2},
        // Bytes that are no character each stand alone and are kept.
        {"stray continuation", "AB\x80" "CD", 4, 4},
        {"invalid lead", "AB\xFF\xFE" "C", 4, 4},
        {"lead without its continuation", "AB\xE6" "CD", 4, 4},
        {"overlong form", "A\xC0\xAF" "B", 3, 3},
        {"surrogate", "A\xED\xA0\x80", 3, 3},
        {"beyond U+10FFFF", "A\xF4\x90\x80\x80", 3, 3},
        {"nothing", "", 5, 0},
        {"no room", "ABC", 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zdl_text_cut_length(c.text.data(), static_cast<int64_t>(c.text.size()), c.max), c.expected)
            << c.name;
    // The width may lie beyond the bytes at hand (a text being cut by the host).
    EXPECT_EQ(zdl_text_cut_length("ABCDE\xC3", 6, 6), 5);
}

// A message shows every id, whatever bytes the input gave it: each byte that
// starts no character becomes U+FFFD, and a text cut to the room left ends
// between characters.
TEST(TextServices, TextsAreMadeValidByReplacingBytesThatStartNoCharacter)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char *name;
        std::string text;
        int64_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"valid stays", "A\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80", 64, "A\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80"},
        {"latin-1 byte", "caf\xE9", 64, "caf" + fffd},
        {"cut character at the end", "AB\xE6\x9D", 64, "AB" + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", 64, fffd + fffd + fffd},
        {"room ends inside a character", "AB\xE6\x9D\xB1", 5, "AB"},
        {"room ends inside a replacement", "AB\xFF", 5, "AB"},
        {"empty", "", 4, ""},
    };
    for (const Case &c : cases) {
        std::string out(static_cast<size_t>(c.size), '#');
        int64_t n = zdl_text_make_valid(c.text.data(), static_cast<int64_t>(c.text.size()), out.data(), c.size);
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), c.expected) << c.name;
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0') << c.name;
    }
}

}  // namespace
}  // namespace zdl::host
