// The host's log formatting.
//
// The format is parsed here one directive at a time; only a directive that
// parsed cleanly reaches snprintf, and then through a format this file
// builds itself, so no text of the caller is ever read by the C library as a
// format. A directive that is not understood is copied out as it stands and
// takes no argument, so one mistake in a log line cannot shift the
// arguments of the directives after it onto the wrong types (it still can
// when the unknown directive was meant to take one; better the literal text
// in the log than a crash).
#include "format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "host_api.h"

namespace zdl::host {

namespace {

// Widths and precisions beyond this are cut to it: no log line needs more,
// and a stray '*' argument must not make us allocate gigabytes.
constexpr int kMaxField = 4096;

// Where the formatted bytes go: up to `cap` bytes are kept, the rest are
// dropped (and the caller may stop early once full()).
class Sink {
public:
    Sink(char *buffer, uint64_t cap) : buffer_(buffer), cap_(cap) {}
    explicit Sink(std::string *text) : text_(text), cap_(UINT64_MAX) {}

    void put(const char *bytes, uint64_t n)
    {
        if (n > cap_ - length_) cut_ = true;
        n = std::min(n, cap_ - length_);
        if (n == 0) return;
        if (text_) text_->append(bytes, n);
        else std::memcpy(buffer_ + length_, bytes, n);
        length_ += n;
    }
    void fill(char c, uint64_t n)
    {
        if (n > cap_ - length_) cut_ = true;
        n = std::min(n, cap_ - length_);
        if (n == 0) return;
        if (text_) text_->append(n, c);
        else std::memset(buffer_ + length_, c, n);
        length_ += n;
    }
    bool full() const { return length_ >= cap_; }
    uint64_t length() const { return length_; }
    // Whether bytes were dropped for want of room.
    bool cut() const { return cut_; }

private:
    char *buffer_ = nullptr;
    std::string *text_ = nullptr;
    uint64_t cap_;
    uint64_t length_ = 0;
    bool cut_ = false;
};

enum class Length { none, hh, h, l, ll, z, j, t, L };

struct Directive {
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    bool width_star = false, precision_star = false;
    int width = -1;       // -1: none
    int precision = -1;   // -1: none
    bool width_only = true;  // nothing but digits between '%' and the conversion
    Length length = Length::none;
    char conversion = 0;
    int text_bound = -1;  // %sN: at most N bytes; -1: none
    bool error_mark = false;  // %Nz
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits, saturating at kMaxField.
int read_number(const char *&p)
{
    long value = 0;
    while (is_digit(*p)) {
        value = std::min<long>(value * 10 + (*p - '0'), kMaxField);
        ++p;
    }
    return static_cast<int>(value);
}

bool is_integer_conversion(char c) { return std::strchr("diouxX", c) != nullptr && c != 0; }
bool is_float_conversion(char c) { return std::strchr("fFeEgGaA", c) != nullptr && c != 0; }

// Parses the directive after '%' at p. On success sets end to the first byte
// after it and returns true; false when it is not a directive we know.
bool parse(const char *p, Directive &d, const char *&end)
{
    for (;; ++p) {
        if (*p == '-') d.minus = true;
        else if (*p == '+') d.plus = true;
        else if (*p == ' ') d.space = true;
        else if (*p == '#') d.hash = true;
        else if (*p == '0') d.zero = true;
        else break;
        d.width_only = false;
    }
    if (*p == '*') {
        d.width_star = true;
        d.width_only = false;
        ++p;
    } else if (is_digit(*p)) {
        d.width = read_number(p);
    }
    if (*p == '.') {
        d.width_only = false;
        ++p;
        if (*p == '*') {
            d.precision_star = true;
            ++p;
        } else {
            d.precision = read_number(p);  // "." alone means precision 0
        }
    }

    // The error mark: digits and a 'z' that no integer conversion follows.
    if (*p == 'z' && d.width_only && d.width >= 0 && !is_integer_conversion(p[1])) {
        d.error_mark = true;
        end = p + 1;
        return true;
    }

    switch (*p) {
    case 'h':
        d.length = p[1] == 'h' ? Length::hh : Length::h;
        p += p[1] == 'h' ? 2 : 1;
        break;
    case 'l':
        d.length = p[1] == 'l' ? Length::ll : Length::l;
        p += p[1] == 'l' ? 2 : 1;
        break;
    case 'z': d.length = Length::z; ++p; break;
    case 'j': d.length = Length::j; ++p; break;
    case 't': d.length = Length::t; ++p; break;
    case 'L': d.length = Length::L; ++p; break;
    default: break;
    }

    d.conversion = *p;
    if (d.conversion == 0) return false;
    if (is_integer_conversion(d.conversion)) {
        if (d.length == Length::L) return false;
    } else if (is_float_conversion(d.conversion)) {
        if (d.length != Length::none && d.length != Length::l && d.length != Length::L) return false;
    } else if (d.conversion == 's' || d.conversion == 'c' || d.conversion == 'p') {
        if (d.length != Length::none) return false;
    } else {
        return false;
    }
    ++p;
    if (d.conversion == 's' && is_digit(*p)) d.text_bound = read_number(p);
    end = p;
    return true;
}

// A printf format this file builds for one directive: "%", the flags, width
// and precision, a length and the conversion. Widths and precisions are cut
// to kMaxField, so the longest is "%-+ #04096.4096Lf" and the buffer never
// fills.
class Spec {
public:
    Spec(const Directive &d, bool allow_hash, bool allow_zero)
    {
        add('%');
        if (d.minus) add('-');
        if (d.plus) add('+');
        if (d.space) add(' ');
        if (d.hash && allow_hash) add('#');
        if (d.zero && allow_zero && !d.minus) add('0');
        if (d.width >= 0) add_number(d.width);
        if (d.precision >= 0) {
            add('.');
            add_number(d.precision);
        }
    }
    void add(char c)
    {
        if (length_ + 1 < sizeof text_) text_[length_++] = c;
        text_[length_] = 0;
    }
    void add(const char *more)
    {
        while (*more) add(*more++);
    }
    const char *c_str() const { return text_; }

private:
    void add_number(int n)
    {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        for (const char *q = digits; ec == std::errc() && q < end; ++q) add(*q);
    }
    char text_[40] = {};
    size_t length_ = 0;
};

template <typename T>
void put_printf(Sink &out, const char *spec, T value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec, value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.put(small, static_cast<uint64_t>(n));
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), spec, value);
    out.put(large.data(), static_cast<uint64_t>(n));
}

// Pads `bytes` to the directive's width, left or right.
void put_padded(Sink &out, const Directive &d, const char *bytes, uint64_t n)
{
    uint64_t width = d.width > 0 ? static_cast<uint64_t>(d.width) : 0;
    uint64_t pad = width > n ? width - n : 0;
    if (!d.minus) out.fill(' ', pad);
    out.put(bytes, n);
    if (d.minus) out.fill(' ', pad);
}

// A %d, %i or %u with no flag, width or precision: the digits alone, as
// printf writes them. Ids, rows and counts in keys and log lines are
// formatted so by the million, where printf's own parsing costs the most.
template <typename T>
bool put_plain_integer(Sink &out, const Directive &d, T value)
{
    if (d.minus || d.plus || d.space || d.hash || d.zero || d.width >= 0 || d.precision >= 0) return false;
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    if (ec != std::errc()) return false;
    out.put(digits, static_cast<uint64_t>(end - digits));
    return true;
}

void put_integer(Sink &out, const Directive &d, va_list *args)
{
    bool is_signed = d.conversion == 'd' || d.conversion == 'i';
    Spec spec(d, !is_signed && d.conversion != 'u', true);
    spec.add("ll");
    spec.add(d.conversion);
    if (is_signed) {
        long long v;
        switch (d.length) {
        case Length::hh: v = static_cast<signed char>(va_arg(*args, int)); break;
        case Length::h: v = static_cast<short>(va_arg(*args, int)); break;
        case Length::l: v = va_arg(*args, long); break;
        case Length::ll: v = va_arg(*args, long long); break;
        case Length::z: v = static_cast<std::make_signed_t<size_t>>(va_arg(*args, size_t)); break;
        case Length::j: v = static_cast<long long>(va_arg(*args, intmax_t)); break;
        case Length::t: v = static_cast<long long>(va_arg(*args, ptrdiff_t)); break;
        default: v = va_arg(*args, int); break;
        }
        if (!put_plain_integer(out, d, v)) put_printf(out, spec.c_str(), v);
    } else {
        unsigned long long v;
        switch (d.length) {
        case Length::hh: v = static_cast<unsigned char>(va_arg(*args, unsigned)); break;
        case Length::h: v = static_cast<unsigned short>(va_arg(*args, unsigned)); break;
        case Length::l: v = va_arg(*args, unsigned long); break;
        case Length::ll: v = va_arg(*args, unsigned long long); break;
        case Length::z: v = va_arg(*args, size_t); break;
        case Length::j: v = static_cast<unsigned long long>(va_arg(*args, uintmax_t)); break;
        case Length::t: v = static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(*args, ptrdiff_t)); break;
        default: v = va_arg(*args, unsigned); break;
        }
        if (d.conversion == 'u' && put_plain_integer(out, d, v)) return;
        put_printf(out, spec.c_str(), v);
    }
}

// A finite %f, %e or %g with no flag or width: std::to_chars writes what
// printf writes in the "C" locale, digit for digit (its contract), without
// printf's parsing, which costs the most in the timing and trace lines.
bool put_plain_float(Sink &out, const Directive &d, double value)
{
    if (d.minus || d.plus || d.space || d.hash || d.zero || d.width >= 0 || !std::isfinite(value)) return false;
    std::chars_format format;
    switch (d.conversion) {
    case 'f': format = std::chars_format::fixed; break;
    case 'e': format = std::chars_format::scientific; break;
    case 'g': format = std::chars_format::general; break;
    default: return false;
    }
    char digits[128];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, format, d.precision >= 0 ? d.precision : 6);
    if (ec != std::errc()) return false;
    out.put(digits, static_cast<uint64_t>(end - digits));
    return true;
}

void put_float(Sink &out, const Directive &d, va_list *args)
{
    Spec spec(d, true, true);
    if (d.length == Length::L) {
        spec.add('L');
        spec.add(d.conversion);
        put_printf(out, spec.c_str(), va_arg(*args, long double));
    } else {
        double value = va_arg(*args, double);
        if (put_plain_float(out, d, value)) return;
        spec.add(d.conversion);
        put_printf(out, spec.c_str(), value);
    }
}

void put_text(Sink &out, const Directive &d, va_list *args)
{
    const char *text = va_arg(*args, const char *);
    if (!text) text = "(null)";
    // Never read past the bound or the precision: a bounded text need not
    // be NUL-terminated.
    int64_t limit = -1;
    if (d.text_bound >= 0) limit = d.text_bound;
    if (d.precision >= 0 && (limit < 0 || d.precision < limit)) limit = d.precision;
    uint64_t n = limit < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(limit));
    // A bounded text is a fixed-width field: its blank padding is not part of the value.
    if (d.text_bound >= 0)
        while (n > 0 && text[n - 1] == ' ') --n;
    put_padded(out, d, text, n);
}

void format_to(Sink &out, const char *format, va_list *args)
{
    if (!format) return;
    const char *p = format;
    while (*p && !out.full()) {
        const char *percent = std::strchr(p, '%');
        if (!percent) {
            out.put(p, std::strlen(p));
            break;
        }
        out.put(p, static_cast<uint64_t>(percent - p));
        if (percent[1] == '%') {
            out.put("%", 1);
            p = percent + 2;
            continue;
        }

        Directive d;
        const char *end = nullptr;
        if (!parse(percent + 1, d, end)) {
            // Copy the '%' and what follows up to and including the byte
            // that did not fit, so the reader sees what was written.
            const char *q = percent + 1;
            while (*q && std::strchr("-+ #0123456789.*hlzjtL", *q)) ++q;
            if (*q) ++q;
            out.put(percent, static_cast<uint64_t>(q - percent));
            p = q;
            continue;
        }
        p = end;
        if (d.error_mark) {
            out.put("ERROR: ", 7);
            continue;
        }

        // Arguments are taken only now, once the whole directive is known.
        if (d.width_star) {
            int w = va_arg(*args, int);
            if (w < 0) {
                d.minus = true;
                w = w == INT32_MIN ? kMaxField : -w;
            }
            d.width = std::min(w, kMaxField);
        }
        if (d.precision_star) {
            int prec = va_arg(*args, int);
            d.precision = prec < 0 ? -1 : std::min(prec, kMaxField);
        }

        switch (d.conversion) {
        case 's': put_text(out, d, args); break;
        case 'c': {
            char c = static_cast<char>(va_arg(*args, int));
            put_padded(out, d, &c, 1);
            break;
        }
        case 'p': {
            // Only '-' and a width mean anything for a pointer.
            Directive only;
            only.minus = d.minus;
            only.width = d.width;
            Spec spec(only, false, false);
            spec.add('p');
            put_printf(out, spec.c_str(), va_arg(*args, void *));
            break;
        }
        default:
            if (is_integer_conversion(d.conversion)) put_integer(out, d, args);
            else put_float(out, d, args);
            break;
        }
    }
}

}  // namespace

int format_into(char *buffer, uint64_t max, const char *format, va_list args)
{
    if (!buffer || max == 0) return 0;
    uint64_t cap = std::min<uint64_t>(max - 1, INT32_MAX);
    Sink out(buffer, cap);
    va_list copy;
    va_copy(copy, args);
    format_to(out, format, &copy);
    va_end(copy);
    uint64_t length = out.length();
    // A buffer that holds half a character holds no text a reader can
    // decode (the module formats ids into buffers of a fixed width).
    if (out.cut())
        length = static_cast<uint64_t>(zdl_text_cut_length(buffer, static_cast<int64_t>(length),
                                                           static_cast<int64_t>(length)));
    buffer[length] = '\0';
    return static_cast<int>(length);
}

std::string format_string(const char *format, va_list args)
{
    std::string text;
    Sink out(&text);
    va_list copy;
    va_copy(copy, args);
    format_to(out, format, &copy);
    va_end(copy);
    return text;
}

}  // namespace zdl::host
