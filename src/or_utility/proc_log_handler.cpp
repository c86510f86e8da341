/*
 * Routes the module's printing into a host journal: printMsg formats solver messages by number,
 * printText formats wide format strings, and each first offers the call to an optional callback
 * before printing itself. The journal writes through the embedded multiplex IO, whose line
 * function sends directive lines to stream 17 and all other lines to stream 18. copyToLog can pass
 * another journal's lines through a mapping journal, whose IO rewrites each line into a buffer
 * journal; the buffer is then copied into the main journal under the handler's lock.
 * GetProcLogHandler builds the host objects in a fixed order and undoes everything when one fails.
 */
#include "proc_log_handler.h"

#include <cstddef>
#include <cstring>
#include <cwchar>

/* Host status values, as the handler returns and tests them. */
static const int32_t kNotHandled = static_cast<int32_t>(ZDL_STATUS_NOT_HANDLED);
static const int32_t kTruncated = static_cast<int32_t>(ZDL_STATUS_TRUNCATED);
static const int32_t kNoJournal = static_cast<int32_t>(ZDL_STATUS_NO_JOURNAL);
static const int32_t kNoWrite = static_cast<int32_t>(ZDL_STATUS_NO_WRITE);

// Stored in the tag field of both IO objects by fill_io.
static const uint32_t kIoTag = 0x6f76656e;

/* The IO objects reach the handler that holds them. */
static ProcLogHandler *handler_of_multiplex(zdl_io *io)
{
    // Steps back from the embedded member to the handler that holds it, so it is only valid for an
    // io that is some handler's multiplexIO.
    return reinterpret_cast<ProcLogHandler *>(reinterpret_cast<char *>(io) - offsetof(ProcLogHandler, multiplexIO));
}

static ProcLogHandler *handler_of_map(zdl_io *io)
{
    // Same step back as handler_of_multiplex, valid only for the address of a handler's mapIO.
    return reinterpret_cast<ProcLogHandler *>(reinterpret_cast<char *>(io) - offsetof(ProcLogHandler, mapIO));
}

/*
 * Doubles every "%" of text so that the journal's directive line shows it as
 * written. The text is first cut so that the escaped result stays within
 * PLH_TEXT_MAX characters without splitting a doubled "%". Returns the
 * escaped length; out holds at least PLH_TEXT_MAX + 1 characters.
 */
static int escape_text(const wchar_t *text, int64_t n, wchar_t *out)
{
    // A text longer than the limit is cut first, so the loop below sees at most PLH_TEXT_MAX
    // characters.
    if (n > PLH_TEXT_MAX) n = PLH_TEXT_MAX;
    int keep = 0, pct = 0;
    for (int i = 0; i < n; ++i) {
        int add = text[i] == L'%' ? 1 : 0;
        // A character is kept only if it still fits after its own doubling; with 1023 plain
        // characters followed by a "%", i = 1023 gives 1024 + 0 + 1 > 1024, so keep stays 1023 and
        // the "%" is dropped. The break makes the kept part a prefix.
        if (i + 1 + pct + add > PLH_TEXT_MAX) break;
        pct += add;
        keep = i + 1;
    }
    // total never exceeds PLH_TEXT_MAX, so the terminator lands inside a buffer of PLH_TEXT_MAX +
    // 1.
    int total = keep + pct;
    out[total] = 0;
    /* From the end, so that the copy can share the source's buffer. */
    for (int i = keep - 1, j = total - 1; i >= 0; --i) {
        out[j--] = text[i];
        // j stays ahead of i by the number of "%" not yet copied, so a write never reaches a
        // source character that is still unread.
        if (text[i] == L'%') out[j--] = L'%';
    }
    return total;
}

static int32_t write_escaped(zdl_journal *journal, const wchar_t *text, int64_t n)
{
    wchar_t escaped[PLH_TEXT_MAX + 1];
    int len = escape_text(text, n, escaped);
    // The "%%" prints one "%", which makes the line begin with the "%-3z" directive that
    // writeLineProcLogIO sends to stream 17; the text goes as an argument, so its doubled "%" are
    // not read as directives.
    return host_journal_print(journal, 1, L"%%-3z%.*S", len, escaped);
}

static void flush_for_task()
{
    int state = host_current_task_state();
    // Every print and copy path ends here, so host output is flushed after each one except in task
    // states -1 and 1.
    if (state != -1 && state != 1) host_flush_output();
}

static int64_t text_length(const wchar_t *buffer, int64_t max)
{
    int64_t n = 0;
    while (n < max && buffer[n]) ++n;
    return n;
}

static int32_t plh_printMsg(ProcLogHandler *h, int32_t level, int32_t id, ...)
{
    va_list ap;
    va_start(ap, id);
    int32_t r = kNotHandled;
    if (h->msgCallback) {
        va_list cp;
        // Each consumer gets its own copy, so ap is still unread for whichever path comes next.
        va_copy(cp, ap);
        r = h->msgCallback(h, level, id, cp);
        va_end(cp);
    }
    if (r == kNotHandled) {
        // Only the two direct levels are formatted here. Any other level, or a direct message that
        // no formatter handled, goes to the journal's own message printing.
        bool direct = level == PLH_LEVEL_DIRECT || level == PLH_LEVEL_DIRECT2;
        if (direct) {
            wchar_t buffer[PLH_TEXT_MAX + 1];
            buffer[0] = 0;
            va_list cp;
            va_copy(cp, ap);
            int32_t f = h->useMessageExtension
                            ? host_message_handler_vformat(h->msgHandler, buffer, PLH_TEXT_MAX + 1, id, cp)
                            : host_journal_vformat_message(h->journal, buffer, PLH_TEXT_MAX + 1, id, cp);
            va_end(cp);
            // A truncated text is still written, cut to PLH_TEXT_MAX. A formatter status other
            // than not-handled becomes the result and skips the fallback below.
            if (f == 0 || f == kTruncated) r = write_escaped(h->journal, buffer, text_length(buffer, PLH_TEXT_MAX));
            else if (f != kNotHandled) r = f;
        }
        if (r == kNotHandled || !direct) {
            va_list cp;
            va_copy(cp, ap);
            // A direct level is printed at level 0, because the host journal is not given the
            // handler's own levels.
            r = host_journal_vprint_message(h->journal, direct ? 0 : level, id, cp);
            va_end(cp);
        }
    }
    va_end(ap);
    flush_for_task();
    return r;
}

static int32_t plh_printText(ProcLogHandler *h, int32_t level, const wchar_t *format, int32_t length, ...)
{
    /* A counted format is copied so that the host sees it terminated. */
    wchar_t counted[PLH_TEXT_MAX + 1];
    // A length of zero or less means the format is already terminated and is used as given; a
    // counted one is cut at PLH_TEXT_MAX characters.
    if (length > 0) {
        int n = length < PLH_TEXT_MAX ? length : PLH_TEXT_MAX;
        std::wmemcpy(counted, format, static_cast<size_t>(n));
        counted[n] = 0;
        format = counted;
    }
    va_list ap;
    va_start(ap, length);
    int32_t r = kNotHandled;
    if (h->textCallback) {
        va_list cp;
        va_copy(cp, ap);
        // The callback sees the copied format but the caller's length, which can be longer than
        // what was copied.
        r = h->textCallback(h, level, format, length, cp);
        va_end(cp);
    }
    if (r == kNotHandled) {
        va_list cp;
        va_copy(cp, ap);
        if (level == PLH_LEVEL_DIRECT || level == PLH_LEVEL_DIRECT2) {
            wchar_t buffer[PLH_TEXT_MAX + 1];
            buffer[0] = 0;
            int32_t f = host_journal_vformat(h->journal, buffer, PLH_TEXT_MAX + 1, format, cp);
            // Unlike printMsg there is no fallback: any status other than success or truncation,
            // including not-handled, is returned as it is.
            if (f == 0 || f == kTruncated) r = write_escaped(h->journal, buffer, text_length(buffer, PLH_TEXT_MAX));
            else r = f;
        } else {
            r = host_journal_vprint(h->journal, level, format, cp);
        }
        va_end(cp);
    }
    va_end(ap);
    flush_for_task();
    return r;
}

static int32_t plh_copyToLog(ProcLogHandler *h, zdl_journal *source)
{
    // An empty source returns success at once, without taking the lock or flushing.
    if (host_journal_is_empty(source)) return 0;
    int32_t r;
    if (!h->mapOutput) {
        r = host_journal_copy(h->journal, source);
    } else {
        // bufJnl and mapJnl are shared by every copy on this handler, so the whole pass through
        // them is held under the lock.
        host_lock_acquire(h->lock);
        int locale = host_journal_locale(h->journal);
        bool ok = true;
        // bufJnl is cleared on each copy, so it holds only this source's mapped lines.
        if (h->bufJnl) host_journal_clear(h->bufJnl);
        else if (host_journal_create("ProcLogHandler bufJnl", nullptr, 0x10001, locale, &h->bufJnl) != 0 || !h->bufJnl)
            ok = false;
        // mapJnl is made once and writes through mapIO, so every line copied into it reaches
        // writeLineMapIO, which prints it into bufJnl.
        if (ok && !h->mapJnl &&
            (host_journal_create("ProcLogHandler mapJnl", &h->mapIO, 0x10001, locale, &h->mapJnl) != 0 || !h->mapJnl))
            ok = false;
        if (!ok) {
            // A journal that was made before the failure stays on the handler until
            // release_objects.
            r = kNoJournal;
        } else {
            // The copy into mapJnl fills bufJnl as a side effect. mapJnl is cleared right away,
            // and bufJnl reaches the main journal only when that copy succeeded.
            r = host_journal_copy(h->mapJnl, source);
            host_journal_clear(h->mapJnl);
            if (r == 0) r = host_journal_copy(h->journal, h->bufJnl);
        }
        host_lock_release(h->lock);
    }
    flush_for_task();
    return r;
}

static zdl_journal *plh_getJnl(ProcLogHandler *h) { return h->journal; }

static void release_objects(ProcLogHandler *h)
{
    // Also runs on a partly built handler from GetProcLogHandler, where members not yet made are
    // still null from its memset.
    host_flush_output();
    host_journal_release(h->mapJnl);
    h->mapJnl = nullptr;
    host_journal_release(h->bufJnl);
    h->bufJnl = nullptr;
    host_lock_destroy(h->lock);
    h->lock = nullptr;
    host_message_handler_release(h->msgHandler);
    h->msgHandler = nullptr;
    host_extension_release(h->msgExtension);
    h->msgExtension = nullptr;
    // The journal, whose IO writes to the two streams, is released before them.
    host_journal_release(h->journal);
    h->journal = nullptr;
    host_stream_release(h->stream17);
    h->stream17 = nullptr;
    host_stream_release(h->stream18);
    h->stream18 = nullptr;
}

/*
 * A run makes handlers for every MILP it solves; each gives its block back,
 * so that a long recommending run does not hold them all until it ends.
 */
static void plh_free(ProcLogHandler *h)
{
    // A null handler is ignored.
    if (!h) return;
    release_objects(h);
    host_proc_free(h, sizeof *h);
}

int32_t destroyDummy(zdl_io *) { return 0; }
int32_t flushDummy(zdl_io *) { return 0; }
// Only write_line carries output; a plain write reports kNoWrite.
int32_t writeDummy(zdl_io *, const wchar_t *, int64_t) { return kNoWrite; }

// The zero test is needed because wcschr finds the terminator itself when asked for 0.
static bool is_directive_letter(wchar_t c) { return c != 0 && std::wcschr(L"ahkmtwz", c) != nullptr; }

/* The text after the first ": ", or none. */
static const wchar_t *after_colon(const wchar_t *text, int64_t length)
{
    // Needs two characters, so a trailing ":" alone never matches and a text shorter than two has
    // no rest.
    for (int64_t i = 0; i + 1 < length; ++i)
        if (text[i] == L':' && text[i + 1] == L' ') return text + i + 2;
    return nullptr;
}

int32_t writeLineProcLogIO(zdl_io *io, const wchar_t *text, int64_t length, int32_t kind)
{
    ProcLogHandler *h = handler_of_multiplex(io);
    // Kind 0 lines go to stream 18 exactly as written.
    if (kind == 0) return host_stream_write_line(h->stream18, text, length, 0);
    if (kind == 1) {
        int64_t i = 0;
        while (i < length && text[i] == L' ') ++i;
        // A directive is blanks, "%", an optional sign, digits and a directive letter; "
        // %-3zText" goes to stream 17 as "%-3zText", without the blanks.
        if (i < length && text[i] == L'%') {
            int64_t p = i + 1;
            if (p < length && (text[p] == L'+' || text[p] == L'-')) ++p;
            while (p < length && text[p] >= L'0' && text[p] <= L'9') ++p;
            if (p < length && is_directive_letter(text[p]))
                return host_stream_write_line(h->stream17, text + i, length - i, 0);
        }
        return host_stream_write_line(h->stream18, text, length, 0);
    }
    // For any other kind a leading prefix up to the first ": " is dropped, so "abc: def" is
    // written as "def", with the kind passed on.
    const wchar_t *rest = after_colon(text, length);
    if (rest) {
        length -= rest - text;
        text = rest;
    }
    return host_stream_write_line(h->stream18, text, length, kind);
}

int32_t writeLineMapIO(zdl_io *io, const wchar_t *text, int64_t length, int32_t kind)
{
    ProcLogHandler *h = handler_of_map(io);
    // Kind 0 lines become escaped "%-3z" directive lines in bufJnl.
    if (kind == 0) return write_escaped(h->bufJnl, text, length);
    // The printed precision is an int, so the length is cut to PLH_TEXT_MAX first.
    int n = static_cast<int>(length < PLH_TEXT_MAX ? length : PLH_TEXT_MAX);
    if (kind == 1) return host_journal_print(h->bufJnl, 0, L"%.*S", n, text);
    const wchar_t *rest = after_colon(text, length);
    if (rest) {
        length -= rest - text;
        text = rest;
        // The cut is taken again because the length shrank with the dropped prefix.
        n = static_cast<int>(length < PLH_TEXT_MAX ? length : PLH_TEXT_MAX);
    }
    return host_journal_print(h->bufJnl, kind, L"%.*S", n, text);
}

static void fill_io(zdl_io *io, const char *name, int32_t (*write_line)(zdl_io *, const wchar_t *, int64_t, int32_t))
{
    // Zeroing leaves every IO member not set here empty.
    std::memset(io, 0, sizeof *io);
    io->tag = kIoTag;
    io->name = name;
    io->destroy = destroyDummy;
    io->flush = flushDummy;
    io->write = writeDummy;
    io->write_line = write_line;
}

ProcLogHandler *GetProcLogHandler()
{
    ProcLogHandler *h = static_cast<ProcLogHandler *>(host_proc_alloc(sizeof(ProcLogHandler)));
    if (!h) return nullptr;
    // Zeroing lets release_objects tell, on a failure below, which host objects were already made.
    std::memset(h, 0, sizeof *h);
    // Each step succeeds only with status 0 and a non-null object. The steps run in order, and the
    // first failure skips the rest.
    bool ok = host_stream_open(18, &h->stream18) == 0 && h->stream18 && host_stream_open(17, &h->stream17) == 0 &&
              h->stream17;
    if (ok) {
        // The multiplex IO is filled before the journal is created with its address.
        fill_io(&h->multiplexIO, "ProcLogHandler multiplex IO", writeLineProcLogIO);
        ok = host_journal_create("ProcLogHandler journal", &h->multiplexIO, 0x10000, host_current_locale(),
                                 &h->journal) == 0 &&
             h->journal;
    }
    if (ok) {
        h->msgExtension = host_extension_load(L"hqormsgh", 8, 0);
        ok = h->msgExtension && host_message_handler_create(h->msgExtension, host_current_locale(), &h->msgHandler) == 0 &&
             h->msgHandler;
    }
    if (ok) ok = host_lock_create("ProcLogHandler lock", &h->lock) == 0 && h->lock;
    // Any failed step gives the block back with whatever was made, and the caller gets null.
    if (!ok) {
        release_objects(h);
        host_proc_free(h, sizeof *h);
        return nullptr;
    }
    // mapIO is only filled here; the journal that writes through it is made by the first mapped
    // copyToLog.
    fill_io(&h->mapIO, "ProcLogHandler mapping IO", writeLineMapIO);
    h->useMessageExtension = 1;
    h->mapOutput = 1;
    // msgCallback and textCallback stay null from the memset, so both print paths format by
    // themselves.
    h->printMsg = plh_printMsg;
    h->printText = plh_printText;
    h->copyToLog = plh_copyToLog;
    h->getJnl = plh_getJnl;
    h->freeProcLogHandler = plh_free;
    return h;
}

int proc_log_print_line(void *object, int level, int number, const char *text, int64_t length)
{
    (void)level;
    (void)number;
    ProcLogHandler *h = static_cast<ProcLogHandler *>(object);
    if (!h || !text) return 0;
    char line[PLH_TEXT_MAX + 1];
    // A negative length writes an empty line; a longer one is cut to PLH_TEXT_MAX bytes.
    int64_t n = length < 0 ? 0 : (length > PLH_TEXT_MAX ? PLH_TEXT_MAX : length);
    for (int64_t i = 0; i < n; ++i) line[i] = text[i];
    line[n] = 0;
    // The bytes go in as a "%hs" argument with length 0, so a "%" in the solver's line is not read
    // as a format.
    return h->printText(h, 0, L"%hs", 0, line);
}
