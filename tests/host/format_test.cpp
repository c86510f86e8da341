#include "format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zdl::host {
namespace {

std::string F(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_string(format, args);
    va_end(args);
    return text;
}

// format_into with a buffer of `max` bytes inside a larger one filled with
// 'Z', so that a write past max shows.
struct Into {
    std::string text;
    int returned;
    bool overran;
};
Into I(uint64_t max, const char *format, ...)
{
    char buffer[256];
    std::memset(buffer, 'Z', sizeof buffer);
    va_list args;
    va_start(args, format);
    int n = format_into(buffer, max, format, args);
    va_end(args);
    bool overran = false;
    for (size_t i = max; i < sizeof buffer; ++i) overran |= buffer[i] != 'Z';
    std::string text = max ? std::string(buffer) : std::string();
    return {text, n, overran};
}

// The C library's answer for the same standard directive, as an oracle.
std::string C(const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

#define SAME(format, ...) EXPECT_EQ(F(format, __VA_ARGS__), C(format, __VA_ARGS__)) << format

TEST(Format, StandardDirectivesMatchTheCLibrary)
{
    SAME("%d|%i", 0, -7);
    SAME("%d", INT_MIN);
    SAME("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42);
    SAME("%.3d|%8.3d|%-+8.3d|", 7, -7, 7);
    SAME("%x %X %#x %#o %o", 255u, 255u, 255u, 8u, 8u);
    SAME("%u", UINT_MAX);
    SAME("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
    SAME("%ld %lu", LONG_MIN, ULONG_MAX);
    SAME("%lld %llu %llx", LLONG_MIN, ULLONG_MAX, ULLONG_MAX);
    SAME("%zu %zd %5zu", SIZE_MAX, static_cast<ptrdiff_t>(-3), static_cast<size_t>(12));
    SAME("%jd %ju", INTMAX_MIN, UINTMAX_MAX);
    SAME("%f %.2f %10.3f %-10.1f|", 2.5, 3.14159, -1.0005, 0.25);
    SAME("%e %E %.0e %+.3e", 12345.678, 0.000123, 5.5, -1.0);
    SAME("%g %g %G %#g %g", 0.0001, 1e-5, 1e20, 2.0, 100000.0);
    SAME("%lf %010.2f %+f", 1.5, -3.25, 0.0);
    SAME("%Lf", static_cast<long double>(1.25));
    SAME("%c%c %3c|%-3c|", 'a', 'b', 'c', 'd');
    SAME("[%s][%5s][%-5s][%.2s][%7.3s]", "abc", "abc", "abc", "abc", "abcdef");
    SAME("%p %20p %-20p|", static_cast<void *>(&errno), static_cast<void *>(nullptr),
         static_cast<void *>(&errno));
    SAME("%*d|%-*d|%*d|", 5, 42, 5, 42, -5, 42);
    SAME("%.*f|%.*f|%*.*f|", 2, 3.14159, -1, 3.14159, 8, 1, 2.25);
    SAME("%s", "");
    SAME("%%|100%%|%d%%", 5);
}

// Plain integers and finite %f, %e and %g without flags or width take a
// shorter road than the C library's: the same text for exact halves (0.125
// to two places, 2.5 to none), the ends of the ranges, the smallest and
// largest doubles, negative zero and numbers that print long.
TEST(Format, PlainNumbersMatchTheCLibrary)
{
    SAME("%d %d %d %i %u %u", 0, INT_MIN, INT_MAX, -1, 0u, UINT_MAX);
    SAME("%lld %lld %llu %zu %ld", LLONG_MIN, LLONG_MAX, ULLONG_MAX, SIZE_MAX, LONG_MIN);
    SAME("%hd %hhd %hu", 70000, 300, 70000);
    const double values[] = {0.0, -0.0, 0.125, 0.375, 2.5, 1.005, 2.675, 0.30000000000000004, 30.000000000000004,
                             1e15, 1e16, 123456789.125, 9.9999999e-5, 1e-4, 1e-5, 2147483647.0, 1e300, 5e-324,
                             1.7976931348623157e308, -1234.5678, 1.0 / 3.0};
    const char *formats[] = {"%f", "%.0f", "%.2f", "%.3f", "%e", "%.0e", "%.3e", "%g", "%.0g", "%.2g",
                             "%.15g", "%.16g", "%.17g"};
    for (double v : values)
        for (const char *format : formats) {
            if (format[std::strlen(format) - 1] == 'f' && v > 1e100) continue;
            SAME(format, v);
            SAME(format, -v);
        }
    // Longer than the short road's buffer: the C library's text, whole.
    EXPECT_EQ(F("%.4096f", 1e300), F("%.0f", 1e300) + "." + std::string(4096, '0'));
    SAME("%f %g %e", 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0);
}

TEST(Format, HostDirectives)
{
    // An 8-byte field with no terminator, followed by more text in memory.
    struct {
        char lib[8];
        char next[8];
    } field = {{'S', 'T', 'O', 'R', 'E', 'L', 'I', 'B'}, {'X', 'X', 'X', 'X', 'X', 'X', 'X', 0}};
    EXPECT_EQ(F("[%s8]", field.lib), "[STORELIB]");
    EXPECT_EQ(F("[%s8]", "AB"), "[AB]");                // stops at the NUL
    EXPECT_EQ(F("[%s3]", "ABCDEF"), "[ABC]");
    EXPECT_EQ(F("[%-10s8]", field.lib), "[STORELIB  ]");
    EXPECT_EQ(F("[%.2s8]", field.lib), "[ST]");
    EXPECT_EQ(F("%s8%d", field.lib, 5), "STORELIB5");

    EXPECT_EQ(F("%1zTable missing"), "ERROR: Table missing");
    EXPECT_EQ(F("%1z%s|%d", "x", 3), "ERROR: x|3");     // takes no argument
    EXPECT_EQ(F("%12z"), "ERROR: ");
    EXPECT_EQ(F("%5zu|%zd", static_cast<size_t>(7), static_cast<ptrdiff_t>(-1)), "    7|-1");
}

TEST(Format, ArgumentsAreNeverReadAsFormat)
{
    EXPECT_EQ(F("%s", "100% %d %s %n %%"), "100% %d %s %n %%");
    EXPECT_EQ(F("%s|%d", "%s%s%s", 9), "%s%s%s|9");
    EXPECT_EQ(F("%s", static_cast<const char *>(nullptr)), "(null)");
}

TEST(Format, UnknownDirectivesAreCopiedAndTakeNoArgument)
{
    EXPECT_EQ(F("%q %d", 5), "%q 5");
    EXPECT_EQ(F("%n%d", 7), "%n7");
    EXPECT_EQ(F("%-5y|%d", 7), "%-5y|7");
    EXPECT_EQ(F("%hf|%d", 3), "%hf|3");
    EXPECT_EQ(F("%*y|%d", 8), "%*y|8");   // a '*' of an unknown directive takes nothing
    EXPECT_EQ(F("%lc|%d", 1), "%lc|1");
    EXPECT_EQ(F("tail %5"), "tail %5");
    EXPECT_EQ(F("tail %"), "tail %");
    EXPECT_EQ(F("%z"), "%z");
}

TEST(Format, IntoIsBoundedAndTerminated)
{
    // Every case is formatted with the arguments ("ab", 123456).
    struct Case {
        uint64_t max;
        const char *format;
        const char *expected;
    };
    const Case cases[] = {
        {6, "abcdefgh", "abcde"},
        {9, "abcdefgh", "abcdefgh"},
        {8, "abcdefgh", "abcdefg"},
        {1, "abcdefgh", ""},
        {6, "%s%d", "ab123"},  // cut inside a number
        {5, "%1zY", "ERRO"},
        {10, "%-20s|", "ab       "},
        {3, "%%%%%%", "%%"},
        {4, "%s8", "ab"},
        // A cut never leaves part of a character (东 3 bytes, 😀 4).
        {6, "ab\xE4\xB8\x9C\xE4\xB8\x9C", "ab\xE4\xB8\x9C"},
        {5, "ab\xE4\xB8\x9C", "ab"},
        {6, "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {5, "a\xF0\x9F\x98\x80", "a"},
        {5, "%s\xC3\xA9\xC3\xA9", "ab\xC3\xA9"},
        // A byte that is no character is cut like any byte.
        {4, "ab\xFF\xFE\xFD", "ab\xFF"},
    };
    for (const Case &c : cases) {
        Into r = I(c.max, c.format, "ab", 123456);
        EXPECT_EQ(r.text, c.expected) << c.format << " max " << c.max;
        EXPECT_EQ(r.returned, static_cast<int>(std::strlen(c.expected))) << c.format;
        EXPECT_FALSE(r.overran) << c.format << " max " << c.max;
    }

    Into none = I(0, "abc");
    EXPECT_EQ(none.returned, 0);
    EXPECT_FALSE(none.overran);
}

TEST(Format, StringHasNoLengthLimit)
{
    std::string long_text(10000, 'q');
    EXPECT_EQ(F("<%s>", long_text.c_str()), "<" + long_text + ">");
    EXPECT_EQ(F("%600d", 1), std::string(599, ' ') + "1");
}

}  // namespace
}  // namespace zdl::host
