#include "parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace zdl::host {

namespace {

// Bounds on what the parser accepts from outside. The statement is data
// typed by a user; nothing in it may make the parser loop or allocate
// without limit.
constexpr size_t kMaxStatementBytes = 1u << 20;
constexpr size_t kMaxNameLength = 32;   // a variable name of the BY statement
constexpr size_t kMaxLibLength = 8;     // the option record's lib field
constexpr size_t kMaxShownLength = 40;  // bytes of a token quoted in a message

// Bounds on the grammar record: it comes from the module, which is code we
// load, so it is checked before any of its pointers is followed far.
constexpr int32_t kMaxOptions = 256;
constexpr int32_t kMaxWords = 64;
constexpr int kMaxByKeywords = 64;
constexpr size_t kMaxKeywordLength = 32;

// ---- characters --------------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_start(char c) { return is_alpha(c) || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Keywords and keyword values are compared without regard to case (ASCII).
bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (to_upper(a[i]) != to_upper(b[i])) return false;
    return true;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = to_upper(c);
    return out;
}

// ---- tokens --------------------------------------------------------------

enum class Tok {
    End,        // no more text
    Name,       // letter or underscore, then letters, digits, underscores
    Integer,    // digits
    Decimal,    // digits with a point or an exponent
    Literal,    // '...' or "..."
    Date,       // '...'d
    Time,       // '...'t
    DateTime,   // '...'dt
    Equals,
    Semicolon,
    Minus,
    Plus,
    Malformed,  // a run of name and number characters that is neither (1abc, 1.2.3)
    Broken      // a lexical fault that stands whatever the context: see fault
};

struct Token {
    Tok kind = Tok::End;
    std::string text;     // as typed
    std::string content;  // Literal, Date, Time, DateTime: between the quotes, doubled quotes undone
    std::string fault;    // Broken: the complete complaint
};

// A token as a message shows it: cut to a bounded length, without control
// characters, so that the message stays one line of reasonable size.
std::string shown(std::string_view text)
{
    bool cut = text.size() > kMaxShownLength;
    size_t length = cut ? kMaxShownLength : text.size();
    // Do not end inside a multi-byte character.
    while (cut && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::string out;
    out.reserve(length + 3);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    if (cut) out += "...";
    return out;
}

// `"FOO"`, `'abc'd` (a literal shows its own quotes), or `end of statement`.
std::string describe(const Token &t)
{
    switch (t.kind) {
    case Tok::End:
        return "end of statement";
    case Tok::Literal:
    case Tok::Date:
    case Tok::Time:
    case Tok::DateTime:
        return shown(t.text);
    default:
        return "\"" + shown(t.text) + "\"";
    }
}

class Lexer {
public:
    explicit Lexer(const std::string &text) : s_(text) {}

    Token next()
    {
        Token t;
        if (!skip_blanks_and_comments(t)) return t;
        if (pos_ >= s_.size()) return t;  // Tok::End
        const size_t start = pos_;
        const char c = s_[pos_];
        if (is_name_start(c)) {
            while (pos_ < s_.size() && is_name_char(s_[pos_])) ++pos_;
            t.kind = Tok::Name;
        } else if (is_digit(c) || (c == '.' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1]))) {
            t.kind = scan_number();
        } else if (c == '\'' || c == '"') {
            scan_literal(t);
            return t;
        } else {
            ++pos_;
            switch (c) {
            case '=': t.kind = Tok::Equals; break;
            case ';': t.kind = Tok::Semicolon; break;
            case '-': t.kind = Tok::Minus; break;
            case '+': t.kind = Tok::Plus; break;
            default:
                // Keep a multi-byte character whole in the message.
                while (pos_ < s_.size() && (static_cast<unsigned char>(s_[pos_]) & 0xC0) == 0x80 &&
                       pos_ - start < 4)
                    ++pos_;
                t.kind = Tok::Broken;
                t.fault = "Unexpected character \"" + shown(s_.substr(start, pos_ - start)) + "\".";
                break;
            }
        }
        t.text = s_.substr(start, pos_ - start);
        return t;
    }

private:
    // Steps over blanks and /* ... */ comments; false (with t Broken) when a
    // comment is not closed.
    bool skip_blanks_and_comments(Token &t)
    {
        for (;;) {
            while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
            if (s_.compare(pos_, 2, "/*") != 0) return true;
            size_t close = s_.find("*/", pos_ + 2);
            if (close == std::string::npos) {
                t.kind = Tok::Broken;
                t.text = s_.substr(pos_, 2);
                t.fault = "Comment is not ended by \"*/\".";
                pos_ = s_.size();
                return false;
            }
            pos_ = close + 2;
        }
    }

    // A run of name characters and points that starts like a number (an
    // exponent's sign included), classified as a whole so that "1abc" is
    // one token the message can name rather than 1 followed by abc.
    Tok scan_number()
    {
        const size_t start = pos_;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (is_name_char(c) || c == '.') {
                ++pos_;
            } else if ((c == '+' || c == '-') && (s_[pos_ - 1] == 'e' || s_[pos_ - 1] == 'E') &&
                       pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1]) && mantissa_only(start, pos_ - 1)) {
                ++pos_;
            } else {
                break;
            }
        }
        return classify_number(std::string_view(s_).substr(start, pos_ - start));
    }

    bool mantissa_only(size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
            if (!is_digit(s_[i]) && s_[i] != '.') return false;
        return true;
    }

    // digits [. digits] [e [sign] digits], at least one mantissa digit.
    static Tok classify_number(std::string_view run)
    {
        size_t i = 0, mantissa_digits = 0;
        bool decimal = false;
        while (i < run.size() && is_digit(run[i])) ++i, ++mantissa_digits;
        if (i < run.size() && run[i] == '.') {
            decimal = true;
            ++i;
            while (i < run.size() && is_digit(run[i])) ++i, ++mantissa_digits;
        }
        if (mantissa_digits == 0) return Tok::Malformed;
        if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
            decimal = true;
            ++i;
            if (i < run.size() && (run[i] == '+' || run[i] == '-')) ++i;
            size_t exponent_digits = 0;
            while (i < run.size() && is_digit(run[i])) ++i, ++exponent_digits;
            if (exponent_digits == 0) return Tok::Malformed;
        }
        if (i != run.size()) return Tok::Malformed;
        return decimal ? Tok::Decimal : Tok::Integer;
    }

    // '...' or "...": a doubled quote stands for itself; a suffix d, t or dt
    // written against the closing quote makes a date, time or datetime.
    void scan_literal(Token &t)
    {
        const size_t start = pos_;
        const char quote = s_[pos_++];
        for (;;) {
            if (pos_ >= s_.size()) {
                t.kind = Tok::Broken;
                t.text = s_.substr(start);
                t.fault = "Quoted string " + shown(t.text) + " is not ended by " + quote + ".";
                return;
            }
            char c = s_[pos_];
            if (c == quote) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == quote) {
                    t.content += quote;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            t.content += c;
            ++pos_;
        }
        const size_t suffix_start = pos_;
        while (pos_ < s_.size() && is_name_char(s_[pos_])) ++pos_;
        std::string_view suffix = std::string_view(s_).substr(suffix_start, pos_ - suffix_start);
        t.text = s_.substr(start, pos_ - start);
        if (suffix.empty()) {
            t.kind = Tok::Literal;
        } else if (same_word(suffix, "d")) {
            t.kind = Tok::Date;
        } else if (same_word(suffix, "t")) {
            t.kind = Tok::Time;
        } else if (same_word(suffix, "dt")) {
            t.kind = Tok::DateTime;
        } else {
            t.kind = Tok::Broken;
            t.fault = "Quoted string " + shown(t.text) + " has an unknown suffix \"" + shown(suffix) + "\".";
        }
    }

    const std::string &s_;
    size_t pos_ = 0;
};

// ---- numbers -------------------------------------------------------------

// Shortest of 15 or 17 significant digits that gives the value back.
std::string format_number(double v)
{
    char buffer[64];
    for (int precision : {15, 17}) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
        if (ec != std::errc()) return "?";
        double back = 0;
        std::from_chars(buffer, end, back);
        if (back == v || precision == 17) return std::string(buffer, end);
    }
    return "?";
}

// An integer or decimal token as a double; false when it does not fit.
bool to_double(std::string_view text, double &value)
{
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Reads 1 to max_digits digits at text[i]; false when there are none.
bool read_digits(std::string_view text, size_t &i, size_t max_digits, int &value, size_t &count)
{
    value = 0;
    count = 0;
    while (i < text.size() && is_digit(text[i]) && count < max_digits) {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++count;
    }
    return count > 0;
}

// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// ddMONyy or ddMONyyyy at text[i] -> days since 1 January 1960.
// A two-digit year falls in 1960 to 2059: 60-99 are 19xx, 00-59 are 20xx,
// so that the window starts where the day count does.
bool read_date(std::string_view text, size_t &i, double &days)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int day = 0, year = 0;
    size_t count = 0;
    if (!read_digits(text, i, 2, day, count)) return false;
    if (i + 3 > text.size()) return false;
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (same_word(text.substr(i, 3), months[m])) month = m + 1;
    if (month == 0) return false;
    i += 3;
    if (!read_digits(text, i, 4, year, count)) return false;
    if (count == 2) {
        year += year >= 60 ? 1900 : 2000;
    } else if (count != 4 || year < 1582) {
        return false;
    }
    int last = month_days[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
    if (day < 1 || day > last) return false;
    days = static_cast<double>(days_from_civil(year, month, day) - days_from_civil(1960, 1, 1));
    return true;
}

// hh:mm[:ss[.fff]] at text[i] -> seconds since midnight.
bool read_time(std::string_view text, size_t &i, double &seconds)
{
    int hours = 0, minutes = 0, whole_seconds = 0;
    size_t count = 0;
    double fraction = 0;
    if (!read_digits(text, i, 2, hours, count) || hours > 23) return false;
    if (i >= text.size() || text[i] != ':') return false;
    ++i;
    if (!read_digits(text, i, 2, minutes, count) || minutes > 59) return false;
    if (i < text.size() && text[i] == ':') {
        ++i;
        if (!read_digits(text, i, 2, whole_seconds, count) || whole_seconds > 59) return false;
        if (i < text.size() && text[i] == '.') {
            const size_t start = i;
            ++i;
            while (i < text.size() && is_digit(text[i]) && i - start <= 9) ++i;
            if (i - start < 2 || !to_double(text.substr(start, i - start), fraction)) return false;
        }
    }
    seconds = hours * 3600.0 + minutes * 60.0 + whole_seconds + fraction;
    return true;
}

// The value of a date, time or datetime constant; false when it is not one.
bool constant_value(const Token &t, double &value)
{
    std::string_view text = t.content;
    size_t i = 0;
    double days = 0, seconds = 0;
    switch (t.kind) {
    case Tok::Date:
        if (!read_date(text, i, days)) return false;
        value = days;
        break;
    case Tok::Time:
        if (!read_time(text, i, seconds)) return false;
        value = seconds;
        break;
    case Tok::DateTime:
        if (!read_date(text, i, days) || i >= text.size() || text[i] != ':') return false;
        ++i;
        if (!read_time(text, i, seconds)) return false;
        value = days * 86400.0 + seconds;
        break;
    default:
        return false;
    }
    return i == text.size();
}

// ---- the grammar record ---------------------------------------------------

bool bounded_text(const char *text, size_t max)
{
    return text && text[0] != '\0' && strnlen(text, max + 1) <= max;
}

// Empty when the module's grammar is usable, else what is wrong with it.
std::string check_grammar(const zdl_grammar &g)
{
    if (std::memcmp(g.magic, "ZDLGRAM", sizeof g.magic) != 0) return "its magic is not ZDLGRAM";
    if (!bounded_text(g.procedure, kMaxKeywordLength)) return "its procedure name is missing or too long";
    if (g.slot_count < 1 || g.slot_count > ZDL_OPTION_SLOTS) return "its slot count is out of range";
    if (g.option_count < 0 || g.option_count > kMaxOptions) return "its option count is out of range";
    if (g.option_count > 0 && !g.options) return "its option table is missing";
    for (int32_t k = 0; k < g.option_count; ++k) {
        const zdl_grammar_option &o = g.options[k];
        const std::string which = "option " + std::to_string(k);
        if (!bounded_text(o.keyword, kMaxKeywordLength)) return which + " has no usable keyword";
        if (o.alias && !bounded_text(o.alias, kMaxKeywordLength)) return which + " has an unusable alias";
        if (o.slot < 0 || o.slot >= g.slot_count) return which + " has a slot out of range";
        if (o.kind != ZDL_VALUE_NAME && o.kind != ZDL_VALUE_INTEGER && o.kind != ZDL_VALUE_NUMBER)
            return which + " has an unknown value kind";
        if ((o.has_min && !std::isfinite(o.min)) || (o.has_max && !std::isfinite(o.max)) ||
            (o.has_min && o.has_max && o.min > o.max))
            return which + " has an unusable range";
        if (o.word_count < 0 || o.word_count > kMaxWords || (o.word_count > 0 && !o.words))
            return which + " has an unusable keyword-value table";
        for (int32_t w = 0; w < o.word_count; ++w)
            if (!bounded_text(o.words[w].word, kMaxKeywordLength) || !std::isfinite(o.words[w].value))
                return which + " has an unusable keyword value";
    }
    if (g.by_keywords) {
        int n = 0;
        while (n <= kMaxByKeywords && g.by_keywords[n]) {
            if (!bounded_text(g.by_keywords[n], kMaxKeywordLength)) return "a BY keyword is unusable";
            ++n;
        }
        if (n > kMaxByKeywords) return "its BY keyword list is not ended";
    }
    return {};
}

// ---- the parser ------------------------------------------------------------

class Parser {
public:
    Parser(const zdl_grammar &grammar, const std::string &text) : g_(grammar), lexer_(text) {}

    // Empty on success, else the complaint (without the "ERROR: " prefix).
    std::string run(zdl_statement_options &out)
    {
        std::memset(out.lib, ' ', sizeof out.lib);
        advance();
        if (t_.kind == Tok::End) return "No statement was given.";
        if (!is_name("PROC")) return complain("Expected PROC at start of statement, found " + describe(t_) + ".");
        advance();
        if (t_.kind != Tok::Name || !same_word(t_.text, g_.procedure))
            return complain("Expected procedure " + std::string(g_.procedure) + " after PROC, found " +
                            describe(t_) + ".");
        advance();
        for (;;) {
            if (t_.kind == Tok::Semicolon) break;
            if (t_.kind == Tok::End) return "Expected \";\" at end of statement.";
            if (t_.kind != Tok::Name) return complain("Expected an option or \";\", found " + describe(t_) + ".");
            std::string fault = option(out);
            if (!fault.empty()) return fault;
        }
        advance();
        if (is_name("BY")) {
            std::string fault = by_statement();
            if (!fault.empty()) return fault;
            advance();
        }
        if (t_.kind != Tok::End)
            return complain("Unexpected text " + describe(t_) + " after the end of the statement.");
        return {};
    }

private:
    void advance() { t_ = lexer_.next(); }

    bool is_name(const char *word) const { return t_.kind == Tok::Name && same_word(t_.text, word); }

    // A lexical fault outranks what the grammar expected at that place.
    std::string complain(std::string expected) const
    {
        return t_.kind == Tok::Broken ? t_.fault : expected;
    }

    const zdl_grammar_option *find_option(std::string_view word) const
    {
        for (int32_t k = 0; k < g_.option_count; ++k) {
            const zdl_grammar_option &o = g_.options[k];
            if (same_word(word, o.keyword) || (o.alias && same_word(word, o.alias))) return &o;
        }
        return nullptr;
    }

    bool by_keyword(std::string_view word) const
    {
        for (int n = 0; g_.by_keywords && g_.by_keywords[n]; ++n)
            if (same_word(word, g_.by_keywords[n])) return true;
        return false;
    }

    // keyword "=" value, with t_ on the keyword; leaves t_ after the value.
    std::string option(zdl_statement_options &out)
    {
        const zdl_grammar_option *o = find_option(t_.text);
        if (!o) return "Unknown option \"" + shown(t_.text) + "\".";
        const std::string name = upper(shown(t_.text));
        if (given_[o->slot]) return "Option " + name + " is given more than once.";
        advance();
        if (t_.kind != Tok::Equals)
            return complain("Expected \"=\" after option " + name + ", found " + describe(t_) + ".");
        advance();
        std::string fault = o->kind == ZDL_VALUE_NAME ? name_value(name, out) : number_value(*o, name, out);
        if (!fault.empty()) return fault;
        given_[o->slot] = true;
        out.slot[o->slot].given = 1;
        advance();
        return {};
    }

    std::string name_value(const std::string &name, zdl_statement_options &out)
    {
        std::string_view value;
        if (t_.kind == Tok::Name) {
            if (t_.text.size() > kMaxLibLength)
                return "Option " + name + ": name " + describe(t_) + " is longer than 8 characters.";
            value = t_.text;
        } else if (t_.kind == Tok::Literal) {
            // A literal may hold any character but a control character, as
            // long as it is 1 to 8 bytes and not all blanks: the field is
            // blank padded, so an all-blank name would read as no name.
            const std::string &c = t_.content;
            if (c.size() > kMaxLibLength)
                return "Option " + name + ": literal " + describe(t_) + " is longer than 8 characters.";
            bool blank = true;
            for (char ch : c) {
                unsigned char u = static_cast<unsigned char>(ch);
                if (u < 0x20 || u == 0x7F)
                    return "Option " + name + ": literal " + describe(t_) + " holds a control character.";
                if (ch != ' ') blank = false;
            }
            if (blank) return "Option " + name + ": literal " + describe(t_) + " is empty or blank.";
            value = c;
        } else {
            return complain("Option " + name + ": expected a name or a quoted literal, found " + describe(t_) + ".");
        }
        std::memset(out.lib, ' ', sizeof out.lib);
        std::memcpy(out.lib, value.data(), value.size());
        return {};
    }

    std::string expected_number(const zdl_grammar_option &o) const
    {
        std::string what;
        for (int32_t w = 0; w < o.word_count; ++w) {
            what += o.words[w].word;
            what += w + 1 < o.word_count ? ", " : " or ";
        }
        return what + (o.kind == ZDL_VALUE_INTEGER ? "an integer" : "a number");
    }

    std::string number_value(const zdl_grammar_option &o, const std::string &name, zdl_statement_options &out)
    {
        const std::string prefix = "Option " + name + ": ";
        bool negative = false;
        if (t_.kind == Tok::Minus || t_.kind == Tok::Plus) {
            negative = t_.kind == Tok::Minus;
            advance();
            if (t_.kind != Tok::Integer && t_.kind != Tok::Decimal)
                return complain(prefix + "expected a number after the sign, found " + describe(t_) + ".");
        }
        double value = 0;
        switch (t_.kind) {
        case Tok::Name: {
            int32_t w = 0;
            while (w < o.word_count && !same_word(t_.text, o.words[w].word)) ++w;
            if (w == o.word_count)
                return prefix + "expected " + expected_number(o) + ", found " + describe(t_) + ".";
            value = o.words[w].value;
            break;
        }
        case Tok::Decimal:
            if (o.kind == ZDL_VALUE_INTEGER)
                return prefix + "value " + (negative ? "-" : "") + shown(t_.text) + " is not an integer.";
            [[fallthrough]];
        case Tok::Integer:
            if (!to_double(t_.text, value))
                return prefix + "value " + describe(t_) + " is too large or too small to hold.";
            break;
        case Tok::Date:
        case Tok::Time:
        case Tok::DateTime:
            if (o.kind == ZDL_VALUE_INTEGER)
                return prefix + "expected " + expected_number(o) + ", found " + describe(t_) + ".";
            if (!constant_value(t_, value)) {
                const char *what = t_.kind == Tok::Date ? "date" : t_.kind == Tok::Time ? "time" : "datetime";
                return prefix + describe(t_) + " is not a valid " + what + " constant.";
            }
            break;
        default:
            return complain(prefix + "expected " + expected_number(o) + ", found " + describe(t_) + ".");
        }
        if (negative) value = -value;
        if (value == 0) value = 0;  // no negative zero in the record or in messages
        const bool below = o.has_min && value < o.min;
        const bool above = o.has_max && value > o.max;
        if (below || above) {
            std::string range = o.has_min && o.has_max ? format_number(o.min) + " to " + format_number(o.max)
                                : o.has_min           ? "at least " + format_number(o.min)
                                                      : "at most " + format_number(o.max);
            return prefix + "value " + format_number(value) + " is out of range (" + range + ").";
        }
        out.slot[o.slot].value = value;
        return {};
    }

    // BY [DESCENDING] variables [NOTSORTED] ";" with t_ on BY; leaves t_ on the ";".
    // Variables are names, ranges a1-a5 and a--b, and the list words of
    // the grammar (_ALL_ and the like), which cannot end a range.
    std::string by_statement()
    {
        if (!g_.by_keywords) return "Procedure " + std::string(g_.procedure) + " does not accept a BY statement.";
        advance();
        if (is_name("DESCENDING") && by_keyword("DESCENDING")) advance();
        int variables = 0;
        for (;;) {
            if (t_.kind == Tok::Semicolon) break;
            if (is_name("NOTSORTED") && by_keyword("NOTSORTED")) {
                advance();
                if (t_.kind != Tok::Semicolon)
                    return complain("Expected \";\" after NOTSORTED, found " + describe(t_) + ".");
                break;
            }
            if (t_.kind == Tok::End) return "Expected \";\" at end of the BY statement.";
            if (t_.kind != Tok::Name)
                return complain("Expected a variable in the BY statement, found " + describe(t_) + ".");
            std::string fault = by_variable();
            if (!fault.empty()) return fault;
            ++variables;
        }
        if (variables == 0) return "Expected a variable in the BY statement, found " + describe(t_) + ".";
        return {};
    }

    // One name or range, with t_ on its first name; leaves t_ after it.
    std::string by_variable()
    {
        if (t_.text.size() > kMaxNameLength)
            return "Variable name " + describe(t_) + " is longer than 32 characters.";
        const std::string first = t_.text;
        advance();
        if (t_.kind != Tok::Minus) return {};
        advance();
        bool any_order = false;  // a--b: every variable from a to b in table order
        if (t_.kind == Tok::Minus) {
            any_order = true;
            advance();
        }
        if (t_.kind != Tok::Name)
            return complain("Expected a variable after \"-\" in the BY statement, found " + describe(t_) + ".");
        if (t_.text.size() > kMaxNameLength)
            return "Variable name " + describe(t_) + " is longer than 32 characters.";
        const std::string range = shown(first) + (any_order ? "--" : "-") + shown(t_.text);
        if (by_keyword(first) || by_keyword(t_.text))
            return "Variable range \"" + range + "\" is not valid.";
        if (!any_order && !numbered_range(first, t_.text))
            return "Variable range \"" + range + "\" is not valid: both ends need the same prefix and a number.";
        advance();
        return {};
    }

    // a1-a5: the same prefix, each end a number after it.
    static bool numbered_range(std::string_view a, std::string_view b)
    {
        auto split = [](std::string_view v) {
            size_t i = v.size();
            while (i > 0 && is_digit(v[i - 1])) --i;
            return i;
        };
        size_t pa = split(a), pb = split(b);
        return pa > 0 && pb > 0 && pa < a.size() && pb < b.size() && same_word(a.substr(0, pa), b.substr(0, pb));
    }

    const zdl_grammar &g_;
    Lexer lexer_;
    Token t_;
    bool given_[ZDL_OPTION_SLOTS] = {};
};

}  // namespace

ParseResult parse_statement(const zdl_grammar &grammar, const std::string &text)
{
    ParseResult result;
    // Nothing may escape to the kernel, which hands the result across a C
    // boundary: an allocation failure becomes a parse failure.
    try {
        std::string fault = check_grammar(grammar);
        if (!fault.empty()) {
            fault = "The procedure's grammar record is not usable: " + fault + ".";
        } else if (text.size() > kMaxStatementBytes) {
            fault = "The statement is longer than " + std::to_string(kMaxStatementBytes) + " bytes.";
        } else {
            Parser parser(grammar, text);
            fault = parser.run(result.options);
        }
        if (fault.empty()) {
            result.options.error = 0;
            result.options.has_statement = 1;
            return result;
        }
        result.options = zdl_statement_options{};
        result.options.error = 1;
        result.message = "ERROR: " + fault;
    } catch (...) {
        result.options = zdl_statement_options{};
        result.options.error = 1;
        try {
            result.message = "ERROR: Out of memory while parsing the statement.";
        } catch (...) {
            result.message.clear();
        }
    }
    return result;
}

}  // namespace zdl::host
