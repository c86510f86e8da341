// The message catalogue: finding a text and inserting its arguments.
//
// Insertion is one pass over the catalogue text. An argument's own text is
// copied in as it stands, so a value such as "{1}" or "%d" read from a table
// comes out literally and can never pull in another argument or reach a
// formatter.
#include "catalogue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace zdl::host {

namespace {

uint64_t key(int set, int number)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(set)) << 32) | static_cast<uint32_t>(number);
}

const std::unordered_map<uint64_t, const char *> &index()
{
    static const std::unordered_map<uint64_t, const char *> by_key = [] {
        std::unordered_map<uint64_t, const char *> m;
        for (const MessageEntry &e : message_entries()) m.emplace(key(e.set, e.number), e.text);
        return m;
    }();
    return by_key;
}

// A double as a reader wants it: no trailing zeros, no exponent for the
// sizes a plan deals in, and as few significant digits as read back to the
// very same number. 15 suffice for most (30, 0.25, 12.5); a number a hair
// from another needs up to 17 (30.000000000000004 is not 30, and a message
// that says why a value was refused must not show one that was not).
std::string real_text(double v)
{
    char buffer[64];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        if (!std::isfinite(v) || std::strtod(buffer, nullptr) == v) break;
    }
    return buffer;
}

// A text argument comes from a table cell or a record of the model; a
// message goes to the log and to RES_MESSAGE, whose readers decode UTF-8, so
// a byte that starts no character is inserted as U+FFFD instead of making
// the whole message unreadable.
std::string valid_text(const char *text)
{
    if (!text) return "";
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    std::string out(static_cast<size_t>(length) * 3 + 1, '\0');
    const int64_t n = zdl_text_make_valid(text, length, out.data(), static_cast<int64_t>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string argument_text(const zdl_msg_arg &a)
{
    switch (a.kind) {
    case ZDL_ARG_TEXT: return valid_text(a.text);
    case ZDL_ARG_INT: return std::to_string(a.integer);
    case ZDL_ARG_DOUBLE: return real_text(a.real);
    default: return "";
    }
}

}  // namespace

const char *message_template(int set, int number)
{
    auto it = index().find(key(set, number));
    return it == index().end() ? nullptr : it->second;
}

std::string message_text(int set, int number, const zdl_msg_arg *args, int count)
{
    if (!args || count < 0) count = 0;

    const char *text = message_template(set, number);
    std::string out;
    if (!text) {
        // Still say which message it was and with what, so that nothing the
        // module meant to report is lost for want of a catalogue line.
        out = "Message " + std::to_string(set) + "-" + std::to_string(number);
        if (count == 0) return out + ": no arguments";
        out += ": arguments: ";
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += ", ";
            out += argument_text(args[i]);
        }
        return out;
    }

    for (const char *p = text; *p; ++p) {
        if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
            int position = p[1] - '0';
            if (position <= count) out += argument_text(args[position - 1]);
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace zdl::host
