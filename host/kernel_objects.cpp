/*
 * Builds the one services record of kernel objects that every kernel shares, and keeps each
 * kernel's object state in a process-wide map keyed by the kernel's address. Each entry that needs
 * that state finds it through its ctx argument, so install_kernel_objects must register a kernel
 * before journal_create or stream_open can succeed. Journals format wide text, split it at "\n"
 * into lines, keep those lines when asked, and pass each to their output. Streams 17 and 18 send
 * their lines to the kernel's log. The live counter rises with each created journal or stream and
 * falls with each release.
 */
#include "kernel_objects.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "kernel.h"

namespace zdl::host {

namespace {

// Journal flags: bit 0 keeps the lines (to be copied or tested for content);
// without it a journal only passes its lines to its output.
constexpr uint32_t kKeepLines = 0x1;

// kind is the value the writer passed, stored unchanged and replayed by journal_copy.
struct Line {
    int kind;
    std::wstring text;
};

struct State;

}  // namespace
}  // namespace zdl::host

// lines is filled only when flags has kKeepLines. state points back to the kernel's State so that
// a release can lower its live count, and output is only borrowed.
struct zdl_journal {
    zdl::host::State *state;
    std::string name;
    zdl_io *output;
    uint32_t flags;
    int32_t locale;
    std::vector<zdl::host::Line> lines;
};

// number is always 17 or 18, because stream_open refuses any other.
struct zdl_stream {
    zdl::host::State *state;
    int number;
};

// std::mutex is not recursive, so a thread must release a lock before it acquires that lock again.
struct zdl_lock {
    std::mutex mutex;
};

struct zdl_extension {
    std::wstring name;
};

struct zdl_msg_handler {
    int32_t locale;
};

struct zdl_file {
    std::FILE *fp;
};

namespace zdl::host {
namespace {

// live counts journals and streams only; locks, extensions, message handlers and files are not
// counted.
struct State {
    Kernel *kernel = nullptr;
    std::vector<StreamLine> stream_lines;
    bool keep_stream_lines = false;
    int live = 0;
};

std::map<const void *, std::unique_ptr<State>> &states()
{
    static std::map<const void *, std::unique_ptr<State>> s;
    return s;
}

// Returns null for a ctx that install_kernel_objects never registered, and the callers then fail
// with -1.
State *state_of(void *ctx)
{
    auto &s = states();
    auto it = s.find(ctx);
    return it == s.end() ? nullptr : it->second.get();
}

// The solver's numbered messages that the message extension formats.
const wchar_t *solver_message(int32_t id)
{
    // An id outside 1 to 3 gives null, which sends the callers to their fallback (NOT_HANDLED, or
    // a generic "Solver message N." line).
    switch (id) {
    case 1: return L"%ls";
    case 2: return L"%d%% done";
    case 3: return L"Solver status %d, objective %g.";
    default: return nullptr;
    }
}

// Rewrites the conversions whose meaning differs between wide printf
// dialects into the C library's own: %S -> %ls, %hs -> %s. "%n" is the line
// break of the solver's log formats; handed to the C library it would store
// through the next argument, so it becomes "\n" and takes no argument.
std::wstring portable_format(const wchar_t *format)
{
    // Example: L"%5S%n" becomes L"%5ls\n", and L"%-3hs" becomes L"%-3s". For 'n', any length
    // modifier is dropped with it, so L"%ln" also becomes just "\n".
    std::wstring out;
    for (const wchar_t *p = format; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        const wchar_t *start = p++;
        // "%%" is copied as a pair so that vswprintf still prints a single "%".
        if (*p == L'%') {
            out += L"%%";
            continue;
        }
        while (*p && std::wcschr(L"-+ #0123456789.*", *p)) ++p;
        const wchar_t *length = p;
        while (*p && std::wcschr(L"hlLqjzt", *p)) ++p;
        // A format that ends inside a conversion (L"50%") is copied as it stands, and vswprintf
        // then judges it.
        if (!*p) {
            out.append(start, p);
            break;
        }
        std::wstring head(start, length);
        std::wstring mod(length, p);
        if (*p == L'n') {
            out += L'\n';
        } else if (*p == L'S') {
            out += head + L"ls";
        } else if (*p == L's' && mod == L"h") {
            out += head + L"s";
        } else {
            out += head + mod + *p;
        }
    }
    return out;
}

}  // namespace

// A null format is treated as empty. The tried sizes are 256, 1024, 4096, … up to 4194304 (1 <<
// 22), eight attempts in all. Each attempt takes a fresh va_copy because vswprintf consumes the
// list.
bool format_wide(std::wstring &out, const wchar_t *format, va_list args)
{
    std::wstring f = portable_format(format ? format : L"");
    size_t size = 256;
    // vswprintf reports -1 for a short buffer as for a bad conversion, so the
    // buffer grows up to a bound and then the format counts as failed.
    while (size <= (1u << 22)) {
        std::vector<wchar_t> buffer(size);
        va_list cp;
        va_copy(cp, args);
        int n = std::vswprintf(buffer.data(), size, f.c_str(), cp);
        va_end(cp);
        // Requiring n < size guarantees that the terminator fit, so the output is complete.
        if (n >= 0 && static_cast<size_t>(n) < size) {
            out.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        size *= 4;
    }
    return false;
}

// Each wchar_t is encoded on its own by value. Example: U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
std::string narrow_text(const wchar_t *text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// max counts wide characters including the terminator. Example: 10 characters with max 5 copies 4,
// terminates, and returns TRUNCATED. A null buffer or a max of 0 or less writes nothing and also
// returns TRUNCATED.
int32_t copy_out(const std::wstring &text, wchar_t *buffer, int64_t max)
{
    if (!buffer || max <= 0) return static_cast<int32_t>(ZDL_STATUS_TRUNCATED);
    size_t room = static_cast<size_t>(max - 1);
    size_t n = text.size() < room ? text.size() : room;
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n < text.size() ? static_cast<int32_t>(ZDL_STATUS_TRUNCATED) : 0;
}

// One line into a journal: kept when the journal keeps lines, and handed to its output.
int32_t journal_line(zdl_journal *j, int kind, const std::wstring &text)
{
    // The line is kept even when the output then reports failure, and the output's status is what
    // the caller gets.
    if (j->flags & kKeepLines) j->lines.push_back(Line{kind, text});
    if (j->output && j->output->write_line)
        return j->output->write_line(j->output, text.data(), static_cast<int64_t>(text.size()), kind);
    return 0;
}

// A formatted text is one line per "\n"; a final "\n" ends the last line.
int32_t journal_text(zdl_journal *j, int kind, const std::wstring &text)
{
    // Examples: "a\nb" gives "a" and "b"; "a\n" gives only "a"; "a\n\nb" gives "a", "", "b". The
    // result is the first nonzero status, yet every line is still written.
    int32_t result = 0;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find(L'\n', start);
        if (nl == std::wstring::npos) {
            // start == 0 means no "\n" was found, so an empty text still produces one empty line.
            if (start < text.size() || start == 0) {
                int32_t r = journal_line(j, kind, text.substr(start));
                if (result == 0) result = r;
            }
            return result;
        }
        int32_t r = journal_line(j, kind, text.substr(start, nl - start));
        if (result == 0) result = r;
        start = nl + 1;
        if (start == text.size()) return result;
    }
}

// Levels below 2 get no prefix.
const wchar_t *severity(int level)
{
    if (level == 2) return L"NOTE: ";
    if (level == 3) return L"WARNING: ";
    if (level >= 4) return L"ERROR: ";
    return L"";
}

// False for an unknown id as well as for a format that failed.
bool message_text(int32_t id, va_list args, std::wstring &out)
{
    const wchar_t *f = solver_message(id);
    if (!f) return false;
    return format_wide(out, f, args);
}

// The log line of a stream-17 line: the directive is taken off ("%1z" marks
// an error line, as in the host's own formats) and doubled "%" undone.
std::string directive_line(const std::wstring &line)
{
    // The caller has already checked that line[0] is '%'. Example: "%1zDisk full" becomes "ERROR:
    // Disk full"; "%+1zx" becomes "x" with no prefix; "%5dsaved 100%%" becomes "saved 100%".
    size_t p = 1;
    if (p < line.size() && (line[p] == L'+' || line[p] == L'-')) ++p;
    size_t digits = p;
    while (p < line.size() && line[p] >= L'0' && line[p] <= L'9') ++p;
    std::wstring number = line.substr(digits, p - digits);
    wchar_t letter = p < line.size() ? line[p] : 0;
    std::wstring rest = p < line.size() ? line.substr(p + 1) : std::wstring();
    std::wstring text;
    for (size_t i = 0; i < rest.size(); ++i) {
        text += rest[i];
        if (rest[i] == L'%' && i + 1 < rest.size() && rest[i + 1] == L'%') ++i;
    }
    // Only an unsigned "1" with letter z counts as an error line. A signed form such as "%+1z"
    // leaves the text unprefixed.
    if (letter == L'z' && number == L"1" && line[1] != L'-' && line[1] != L'+') text = L"ERROR: " + text;
    return narrow_text(text.data(), text.size());
}

zdl_objects make_objects()
{
    zdl_objects o{};
    o.size = sizeof(zdl_objects);

    // The buffer is ZDL_CPU_SNAPSHOT_SIZE bytes, zeroed, and its first sizeof(timespec) bytes hold
    // the process CPU time. That size must be at least sizeof(timespec).
    o.cpu_snapshot = [](void *, void *snapshot) {
        std::memset(snapshot, 0, ZDL_CPU_SNAPSHOT_SIZE);
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        std::memcpy(snapshot, &ts, sizeof ts);
    };
    // Example: from 1.9 s to 3.1 s gives 2000000 + (100000000 - 900000000)/1000 = 1200000 µs,
    // reported as 1 s and 200000 µs. A negative span is reported as zero.
    o.cpu_elapsed = [](void *, const void *from, const void *to, uint32_t *seconds, uint32_t *micro) {
        timespec a{}, b{};
        std::memcpy(&a, from, sizeof a);
        std::memcpy(&b, to, sizeof b);
        int64_t us = (static_cast<int64_t>(b.tv_sec) - a.tv_sec) * 1000000 + (b.tv_nsec - a.tv_nsec) / 1000;
        if (us < 0) us = 0;
        *seconds = static_cast<uint32_t>(us / 1000000);
        *micro = static_cast<uint32_t>(us % 1000000);
    };

    o.current_locale = [](void *) -> int32_t { return 0; };
    // A null name is stored as empty. The output is not owned and must outlive the journal.
    o.journal_create = [](void *ctx, const char *name, zdl_io *output, uint32_t flags, int32_t locale,
                          zdl_journal **journal) -> int32_t {
        State *s = state_of(ctx);
        if (!journal || !s) return -1;
        *journal = new zdl_journal{s, name ? name : "", output, flags, locale, {}};
        s->live += 1;
        return 0;
    };
    o.journal_vprint = [](void *, zdl_journal *j, int32_t kind, const wchar_t *format, va_list args) -> int32_t {
        if (!j) return -1;
        std::wstring text;
        if (!format_wide(text, format, args)) return -1;
        return journal_text(j, kind, text);
    };
    // The journal argument is ignored, so this formats into the buffer exactly as vformat_wide
    // does.
    o.journal_vformat = [](void *, zdl_journal *, wchar_t *buffer, int64_t max, const wchar_t *format,
                           va_list args) -> int32_t {
        std::wstring text;
        if (!format_wide(text, format, args)) return -1;
        return copy_out(text, buffer, max);
    };
    // An unknown id returns NOT_HANDLED and leaves the buffer untouched.
    o.journal_vformat_message = [](void *, zdl_journal *, wchar_t *buffer, int64_t max, int32_t id,
                                   va_list args) -> int32_t {
        std::wstring text;
        if (!message_text(id, args, text)) return static_cast<int32_t>(ZDL_STATUS_NOT_HANDLED);
        return copy_out(text, buffer, max);
    };
    // The kind passed on is the level capped at 2, so levels 0 and 1 stay as they are and every
    // higher level is written as kind 2. The severity prefix, however, follows the uncapped level.
    o.journal_vprint_message = [](void *, zdl_journal *j, int32_t level, int32_t id, va_list args) -> int32_t {
        if (!j) return -1;
        std::wstring text;
        if (!message_text(id, args, text)) text = L"Solver message " + std::to_wstring(id) + L".";
        return journal_text(j, level < 2 ? level : 2, severity(level) + text);
    };
    o.journal_copy = [](void *, zdl_journal *target, zdl_journal *source) -> int32_t {
        if (!target || !source) return -1;
        int32_t result = 0;
        // Only kept lines exist to copy, so a source made without kKeepLines copies nothing.
        std::vector<Line> lines = source->lines;  // a journal may be copied into itself
        for (const Line &l : lines) {
            int32_t r = journal_line(target, l.kind, l.text);
            if (result == 0) result = r;
        }
        return result;
    };
    // Only the kept lines are dropped; what already went to the output stays there.
    o.journal_clear = [](void *, zdl_journal *j) -> int32_t {
        if (!j) return -1;
        j->lines.clear();
        return 0;
    };
    // A null journal, or one made without kKeepLines, always reports empty.
    o.journal_is_empty = [](void *, zdl_journal *j) -> int32_t { return !j || j->lines.empty() ? 1 : 0; };
    o.journal_locale = [](void *, zdl_journal *j) -> int32_t { return j ? j->locale : 0; };
    o.journal_release = [](void *, zdl_journal *j) {
        if (!j) return;
        j->state->live -= 1;
        delete j;
    };

    // Fails with -1 for an unregistered ctx or a number other than 17 or 18.
    o.stream_open = [](void *ctx, int32_t number, zdl_stream **stream) -> int32_t {
        State *s = state_of(ctx);
        if (!stream || !s || (number != 17 && number != 18)) return -1;
        *stream = new zdl_stream{s, number};
        s->live += 1;
        return 0;
    };
    // kind survives only in the kept StreamLine copy, since the log receives the text alone.
    // Directive parsing applies only to stream 17 lines that start with '%'.
    o.stream_write_line = [](void *, zdl_stream *stream, const wchar_t *text, int64_t length, int32_t kind) -> int32_t {
        if (!stream || !text || length < 0) return -1;
        std::wstring line(text, static_cast<size_t>(length));
        State *s = stream->state;
        if (s->keep_stream_lines) s->stream_lines.push_back(StreamLine{stream->number, kind, line});
        if (s->kernel) {
            bool directive = stream->number == 17 && !line.empty() && line[0] == L'%';
            s->kernel->log(directive ? directive_line(line) : narrow_text(line.data(), line.size()));
        }
        return 0;
    };
    o.stream_release = [](void *, zdl_stream *stream) {
        if (!stream) return;
        stream->state->live -= 1;
        delete stream;
    };
    o.flush_output = [](void *) { std::fflush(stdout); };
    o.current_task_state = [](void *) -> int32_t { return 0; };

    // The name is ignored.
    o.lock_create = [](void *, const char *, zdl_lock **lock) -> int32_t {
        if (!lock) return -1;
        *lock = new zdl_lock;
        return 0;
    };
    o.lock_acquire = [](void *, zdl_lock *lock) {
        if (lock) lock->mutex.lock();
    };
    o.lock_release = [](void *, zdl_lock *lock) {
        if (lock) lock->mutex.unlock();
    };
    o.lock_destroy = [](void *, zdl_lock *lock) { delete lock; };

    // Only the single eight-character name compared here yields an extension; any other name or
    // length gives null.
    o.extension_load = [](void *, const wchar_t *name, int32_t length, int32_t) -> zdl_extension * {
        if (!name || length != 8 || std::wcsncmp(name, L"hqormsgh", 8) != 0) return nullptr;
        return new zdl_extension{std::wstring(name, 8)};
    };
    o.extension_release = [](void *, zdl_extension *e) { delete e; };
    // Requires a loaded extension. The locale is stored in the handler.
    o.message_handler_create = [](void *, zdl_extension *e, int32_t locale, zdl_msg_handler **h) -> int32_t {
        if (!e || !h) return -1;
        *h = new zdl_msg_handler{locale};
        return 0;
    };
    o.message_handler_vformat = [](void *, zdl_msg_handler *h, wchar_t *buffer, int64_t max, int32_t id,
                                   va_list args) -> int32_t {
        if (!h) return -1;
        std::wstring text;
        if (!message_text(id, args, text)) return static_cast<int32_t>(ZDL_STATUS_NOT_HANDLED);
        return copy_out(text, buffer, max);
    };
    o.message_handler_release = [](void *, zdl_msg_handler *h) { delete h; };

    o.vformat_wide = [](void *, wchar_t *buffer, int64_t max, const wchar_t *format, va_list args) -> int32_t {
        std::wstring text;
        if (!format_wide(text, format, args)) return -1;
        return copy_out(text, buffer, max);
    };
    // Only the one eight-character extension name is accepted. spec1 is taken as a narrow path and
    // opened with "w", which truncates an existing file.
    o.file_create = [](void *, const wchar_t *ext, int32_t ext_length, const char *, const void *spec1,
                       const void *, int32_t, int32_t, int32_t, zdl_file **file) -> int32_t {
        if (!file || !ext || ext_length != 8 || std::wcsncmp(ext, L"hqfileio", 8) != 0 || !spec1) return -1;
        std::FILE *fp = std::fopen(static_cast<const char *>(spec1), "w");
        if (!fp) return -1;
        *file = new zdl_file{fp};
        return 0;
    };
    // Each record is written as UTF-8 followed by '\n'. A short fwrite returns -1.
    o.file_write_record = [](void *, zdl_file *f, const wchar_t *text, int64_t length) -> int32_t {
        if (!f || !f->fp || !text || length < 0) return -1;
        std::string line = narrow_text(text, static_cast<size_t>(length));
        line += '\n';
        return std::fwrite(line.data(), 1, line.size(), f->fp) == line.size() ? 0 : -1;
    };
    // fp is cleared so that file_release does not close it a second time, and a second file_close
    // returns -1.
    o.file_close = [](void *, zdl_file *f) -> int32_t {
        if (!f || !f->fp) return -1;
        int r = std::fclose(f->fp);
        f->fp = nullptr;
        return r == 0 ? 0 : -1;
    };
    o.file_release = [](void *, zdl_file *f) {
        if (!f) return;
        if (f->fp) std::fclose(f->fp);
        delete f;
    };
    return o;
}

}  // namespace

// The record is built once and shared by every kernel. Each call replaces this kernel's State,
// which drops its kept stream lines and resets its live count to zero.
const zdl_objects *install_kernel_objects(Kernel *kernel)
{
    static const zdl_objects objects = make_objects();
    auto &s = states();
    auto st = std::make_unique<State>();
    st->kernel = kernel;
    s[kernel] = std::move(st);
    return &objects;
}

// Has no effect for a kernel that was never installed.
void keep_stream_lines(const Kernel *kernel, bool keep)
{
    auto &s = states();
    auto it = s.find(kernel);
    if (it != s.end()) it->second->keep_stream_lines = keep;
}

// An unregistered kernel gets a shared empty vector. The reference is valid only until that
// kernel's state is replaced or cleared.
const std::vector<StreamLine> &stream_lines(const Kernel *kernel)
{
    static const std::vector<StreamLine> none;
    auto &s = states();
    auto it = s.find(kernel);
    return it == s.end() ? none : it->second->stream_lines;
}

void clear_stream_lines(const Kernel *kernel)
{
    auto &s = states();
    auto it = s.find(kernel);
    if (it != s.end()) it->second->stream_lines.clear();
}

// Returns 0 for an unregistered kernel, the same as for one whose objects were all released.
int live_kernel_objects(const Kernel *kernel)
{
    auto &s = states();
    auto it = s.find(kernel);
    return it == s.end() ? 0 : it->second->live;
}

}  // namespace zdl::host
