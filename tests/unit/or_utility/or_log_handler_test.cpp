/*
 * Tests the procedure log handler made by GetProcLogHandler. It writes solver messages, formatted
 * texts and journal lines to host streams 17 or 18. On stream 17 a text gets the "%-3z" prefix and
 * each "%" is doubled, while the host log still shows the plain text. The LogHandler fixture
 * creates the OR environment, then the handler, and captures stream lines. Teardown frees the
 * handler and checks that no kernel objects are left before the environment goes. Other tests
 * cover copying another journal, text callbacks, pool blocks, cleanup when creation fails, and
 * library prints routed through the environment's print object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_objects.h"
#include "lvq_arrays.h"
#include "lvq_timer.h"
#include "or_test_env.h"
#include "proc_log_handler.h"

namespace {

using zdl::host::StreamLine;
using zdl::test::OrEnvTest;

class LogHandler : public OrEnvTest {
protected:
    void SetUp() override
    {
        // The environment must exist before the handler is made, and it is freed only after the
        // handler.
        OrEnvTest::SetUp();
        h = GetProcLogHandler();
        ASSERT_NE(h, nullptr);
        // Capture is switched on and emptied, so each test sees only the lines it wrote itself.
        zdl::host::keep_stream_lines(&host.kernel(), true);
        zdl::host::clear_stream_lines(&host.kernel());
    }
    void TearDown() override
    {
        // h is null only if the assertion in SetUp failed. The handler is freed before the
        // live-object count, so its own streams, journal and lock must already be released for the
        // count to be 0.
        if (h) h->freeProcLogHandler(h);
        EXPECT_EQ(zdl::host::live_kernel_objects(&host.kernel()), 0);
        OrEnvTest::TearDown();
    }
    const std::vector<StreamLine> &lines() { return zdl::host::stream_lines(&host.kernel()); }
    ProcLogHandler *h = nullptr;
};

TEST_F(LogHandler, ASolverMessageAtLevel100BecomesADirectiveLineOnStream17)
{
    // Level 100 sends the message to stream 17, with the prefix added and the "%" of "50%"
    // doubled.
    ASSERT_EQ(h->printMsg(h, 100, 2, 50), 0);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].stream, 17);
    EXPECT_EQ(lines()[0].text, L"%-3z50%% done");
    // The host log shows the text as the solver meant it.
    EXPECT_TRUE(host.logged("50% done"));
    EXPECT_FALSE(host.logged("%%"));

    // Another level: the journal writes the message itself.
    zdl::host::clear_stream_lines(&host.kernel());
    // At level 0 the same message goes to stream 18 unescaped.
    ASSERT_EQ(h->printMsg(h, 0, 2, 75), 0);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].stream, 18);
    EXPECT_EQ(lines()[0].text, L"75% done");
}

TEST_F(LogHandler, TextsAreEscapedOnlyAtTheDirectLevels)
{
    // A count of 0 uses the whole format. Level 0 writes to 18 as is; level 101 writes to 17
    // escaped.
    ASSERT_EQ(h->printText(h, 0, L"%ls at %d", 0, L"50% x", 3), 0);
    ASSERT_EQ(h->printText(h, 101, L"%ls", 0, L"a%b"), 0);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0].stream, 18);
    EXPECT_EQ(lines()[0].text, L"50% x at 3");
    EXPECT_EQ(lines()[1].stream, 17);
    EXPECT_EQ(lines()[1].text, L"%-3za%%b");

    // A text of 1024 characters with one "%" loses its last character, so
    // that the escaped text fits 1024 characters.
    std::wstring text(1024, L'x');
    // Escaping the single "%" would make the text 1025 characters long. The last "x" is dropped
    // instead, giving 10 + 2 + 1012 = 1024 characters after the 4-character prefix, 1028 in all.
    text[10] = L'%';
    zdl::host::clear_stream_lines(&host.kernel());
    ASSERT_EQ(h->printText(h, 100, L"%ls", 0, text.c_str()), 0);
    ASSERT_EQ(lines().size(), 1u);
    std::wstring want = L"%-3z" + text.substr(0, 10) + L"%%" + text.substr(11, 1012);
    EXPECT_EQ(lines()[0].text.size(), 4u + 1024u);
    EXPECT_EQ(lines()[0].text, want);

    // "%n" is a line break and takes no argument.
    zdl::host::clear_stream_lines(&host.kernel());
    // The "%n" splits the output into two lines, and "%S" takes the wide string "!".
    ASSERT_EQ(h->printText(h, 0, L"s = %d%nTIME %.1f%S", 0, 5, 1.5, L"!"), 0);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0].text, L"s = 5");
    EXPECT_EQ(lines()[1].text, L"TIME 1.5!");

    // A counted format stops at its count.
    zdl::host::clear_stream_lines(&host.kernel());
    ASSERT_EQ(h->printText(h, 0, L"abcdef", 3), 0);
    EXPECT_EQ(lines().back().text, L"abc");
}

TEST_F(LogHandler, JournalLinesAreRoutedByTheirKind)
{
    // Kind 1 lines that open with a directive such as "%2z" or "%+12a" go to 17, with leading
    // spaces trimmed. "%q", "100%" and the bare "%12" go to 18 unchanged. Kind 0 always goes to
    // 18. Kind 2 loses the text up to its ": ", and a kind 3 line with no colon is kept whole. The
    // stored kind is 0 below 2.
    struct Case {
        int kind;
        const wchar_t *line;
        int stream;
        const wchar_t *written;
    } cases[] = {
        {1, L"   %2z Note", 17, L"%2z Note"},
        {1, L"%+12a text", 17, L"%+12a text"},
        {1, L"%q odd", 18, L"%q odd"},
        {1, L"100% done", 18, L"100% done"},
        {1, L"%12", 18, L"%12"},
        {0, L"%1z plain", 18, L"%1z plain"},
        {2, L"ERROR: Bad bound.", 18, L"Bad bound."},
        {3, L"no colon", 18, L"no colon"},
    };
    for (const Case &c : cases) {
        zdl::host::clear_stream_lines(&host.kernel());
        ASSERT_EQ(host_journal_print(h->getJnl(h), c.kind, L"%ls", c.line), 0);
        ASSERT_EQ(lines().size(), 1u) << c.kind;
        EXPECT_EQ(lines()[0].stream, c.stream) << c.kind;
        EXPECT_EQ(lines()[0].text, c.written) << c.kind;
        EXPECT_EQ(lines()[0].kind, c.kind >= 2 ? c.kind : 0);
    }
    // The multiplexer's dummy writer accepts nothing.
    EXPECT_EQ(writeDummy(&h->multiplexIO, L"x", 1), static_cast<int32_t>(ZDL_STATUS_NO_WRITE));
}

TEST_F(LogHandler, CopyToLogMapsAnotherJournalsLines)
{
    zdl_journal *source = nullptr;
    ASSERT_EQ(host_journal_create("solver", nullptr, 0x10001, 0, &source), 0);

    // Nothing to copy: no journal is made.
    EXPECT_EQ(h->copyToLog(h, source), 0);
    EXPECT_EQ(h->bufJnl, nullptr);
    EXPECT_EQ(h->mapJnl, nullptr);
    EXPECT_TRUE(lines().empty());

    // Kind 0 is mapped like a level-100 text, kind 1 stays on 18 as written, and kind 2 loses its
    // "WARNING: ".
    host_journal_print(source, 0, L"%ls", L"gap 5%");
    host_journal_print(source, 1, L"%ls", L"%1zNo feasible point");
    host_journal_print(source, 2, L"%ls", L"WARNING: slow");
    ASSERT_EQ(h->copyToLog(h, source), 0);
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[0].stream, 17);
    EXPECT_EQ(lines()[0].text, L"%-3zgap 5%%");
    EXPECT_EQ(lines()[1].stream, 18);
    EXPECT_EQ(lines()[1].text, L"%1zNo feasible point");
    EXPECT_EQ(lines()[2].stream, 18);
    EXPECT_EQ(lines()[2].text, L"slow");
    EXPECT_TRUE(host.logged("gap 5%"));

    // A second copy reuses the journals and does not repeat the first one's lines.
    zdl::host::clear_stream_lines(&host.kernel());
    // Still 3 lines, not 6: only the source's lines are written again.
    ASSERT_EQ(h->copyToLog(h, source), 0);
    EXPECT_EQ(lines().size(), 3u);

    // Without mapping, the lines go through as they are.
    zdl::host::clear_stream_lines(&host.kernel());
    // With mapOutput cleared, the kind 0 line comes out as written, without the prefix or the
    // doubled "%".
    h->mapOutput = 0;
    ASSERT_EQ(h->copyToLog(h, source), 0);
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[0].text, L"gap 5%");
    host_journal_release(source);
}

TEST_F(LogHandler, CallbacksAnswerFirstAndCanPassTheRequestOn)
{
    // Static, because the callback is a captureless lambda and has to count through it; it is
    // reset for each run.
    static int calls;
    calls = 0;
    // The callback sees each printText first. Any result other than ZDL_STATUS_NOT_HANDLED is
    // returned to the caller and nothing is written.
    h->textCallback = [](ProcLogHandler *, int32_t level, const wchar_t *, int32_t, va_list) -> int32_t {
        ++calls;
        return level == 7 ? 42 : static_cast<int32_t>(ZDL_STATUS_NOT_HANDLED);
    };
    EXPECT_EQ(h->printText(h, 7, L"kept", 0), 42);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(h->printText(h, 0, L"passed on", 0), 0);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].text, L"passed on");

    // A message the extension does not know is written by the journal.
    zdl::host::clear_stream_lines(&host.kernel());
    // Message 999 has no text of its own, so the journal writes a generic line with the number.
    EXPECT_EQ(h->printMsg(h, 100, 999), 0);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].text, L"Solver message 999.");
}

// Every MILP solve makes handlers: each gives its block back to the
// procedure's pool when freed, so a long run holds none of them.
TEST_F(LogHandler, FreedHandlersGiveTheirBlocksBack)
{
    // The fixture's handler is already in the pool, so growth is measured from this baseline.
    uint64_t before = host.kernel().proc_pool_live_bytes();
    ProcLogHandler *held[3];
    for (ProcLogHandler *&x : held) {
        x = GetProcLogHandler();
        ASSERT_NE(x, nullptr);
    }
    EXPECT_GE(host.kernel().proc_pool_live_bytes(), before + 3 * sizeof(ProcLogHandler));
    for (ProcLogHandler *x : held) x->freeProcLogHandler(x);
    EXPECT_EQ(host.kernel().proc_pool_live_bytes(), before);

    // Each round also copies the fixture's journal through a new handler. The pool returning to
    // baseline shows that the journals copyToLog makes are freed with their handler.
    for (int i = 0; i < 500; ++i) {
        ProcLogHandler *x = GetProcLogHandler();
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->copyToLog(x, h->getJnl(h)), 0);
        x->freeProcLogHandler(x);
    }
    EXPECT_EQ(host.kernel().proc_pool_live_bytes(), before);
}

// The kernel's object services, except that the one named by fail_at fails.
namespace failing {
// The kernel's own object table; each wrapper forwards to it unless it is the one chosen to fail.
const zdl_objects *real;
int fail_at;  // 0 stream 17, 1 the journal, 2 the message handler, 3 the lock
// Only stream 17 fails, so other streams open normally.
int32_t stream_open(void *ctx, int32_t number, zdl_stream **stream)
{
    return fail_at == 0 && number == 17 ? -1 : real->stream_open(ctx, number, stream);
}
int32_t journal_create(void *ctx, const char *name, zdl_io *output, uint32_t flags, int32_t locale,
                       zdl_journal **journal)
{
    return fail_at == 1 ? -1 : real->journal_create(ctx, name, output, flags, locale, journal);
}
int32_t message_handler_create(void *ctx, zdl_extension *extension, int32_t locale, zdl_msg_handler **handler)
{
    return fail_at == 2 ? -1 : real->message_handler_create(ctx, extension, locale, handler);
}
int32_t lock_create(void *ctx, const char *name, zdl_lock **lock)
{
    return fail_at == 3 ? -1 : real->lock_create(ctx, name, lock);
}
}  // namespace failing

// A handler that cannot get one of its host objects is not made: what was
// made is released and its block goes back to the procedure's pool.
TEST_F(LogHandler, FailedCreationLeavesNothingBehind)
{
    // The kernel record and its object table are copied and four entries replaced; the real kernel
    // is never altered.
    const zdl_kernel *kernel = host.kernel().record();
    failing::real = kernel->objects;
    zdl_objects objects = *kernel->objects;
    objects.stream_open = failing::stream_open;
    objects.journal_create = failing::journal_create;
    objects.message_handler_create = failing::message_handler_create;
    objects.lock_create = failing::lock_create;
    zdl_kernel broken = *kernel;
    broken.objects = &objects;

    int live_objects = zdl::host::live_kernel_objects(&host.kernel());
    uint64_t before = host.kernel().proc_pool_live_bytes();
    for (int at = 0; at < 4; ++at) {
        SCOPED_TRACE(at);
        failing::fail_at = at;
        // GetProcLogHandler takes the kernel from Exported_HQHandle, so the broken copy is
        // installed only around the call and the real one is put back at once.
        Exported_HQHandle = &broken;
        ProcLogHandler *x = GetProcLogHandler();
        Exported_HQHandle = kernel;
        EXPECT_EQ(x, nullptr);
        // For each failure point, pool bytes and live objects are back at their baselines.
        EXPECT_EQ(host.kernel().proc_pool_live_bytes(), before);
        EXPECT_EQ(zdl::host::live_kernel_objects(&host.kernel()), live_objects);
    }
    // -1 matches no failure point, so the wrappers only forward from here on.
    failing::fail_at = -1;
}

TEST_F(LogHandler, LibraryPrintsGoThroughThePrintObject)
{
    int status = 0;
    // Room for 3 items, but count 2 limits printing to the first two.
    LVQ_IntArr *a = LVQ_IntArrNew(env, 3, &status);
    a->items[0] = 2;
    a->items[1] = 0;
    a->count = 2;
    LVQ_IntArrPrint(a, env);  // no print object: silent
    EXPECT_TRUE(lines().empty());

    // With the handler as print object, library prints become stream lines.
    env->printObject = h;
    LVQ_IntArrPrint(a, env);
    const int map[] = {10, 11, 12};
    // The map prints map[item] for each item: map[2] = 12 and map[0] = 10.
    LVQ_IntArrPrintMap(a, map, env);
    a->count = 0;
    // An empty array prints no line, so only two lines exist.
    LVQ_IntArrPrint(a, env);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0].text, L" 2 0");
    EXPECT_EQ(lines()[1].text, L" 12 10");
    LVQ_IntArrFree(env, &a);

    LVQ_IntDblArr *d = LVQ_IntDblArrNew(env, 1, &status);
    d->items[0] = {4, 0.5};
    d->count = 1;
    LVQ_IntDblArrPrint(d, env);
    EXPECT_EQ(lines().back().text, L"index: 0, i: 4, x: 0.5");
    LVQ_IntDblArrFree(env, &d);

    zdl::host::clear_stream_lines(&host.kernel());
    LVQ_timerProfile profile{};
    LVQ_startTimer(env, &profile, "build");
    LVQ_stopTimer(env, &profile, "build");
    LVQ_startTimer(env, &profile, "solve");
    LVQ_stopTimer(env, &profile, "solve");
    // Two timers give the count line. Each timer's row is at index 3 or 4 and begins with its
    // name, and a blank line opens the report.
    LVQ_printTimers(env, &profile);
    ASSERT_EQ(lines().size(), 7u);
    EXPECT_EQ(lines()[0].text, L"");
    EXPECT_EQ(lines()[1].text, L"      PROFILE: Number of Timers is 2 (max number = 60, max length = 32)");
    EXPECT_EQ(lines()[2].text, L"      (");
    EXPECT_EQ(lines()[3].text.substr(0, 18), L"          build   ");
    EXPECT_NE(lines()[3].text.find(L"passes  =  1"), std::wstring::npos);
    EXPECT_EQ(lines()[5].text, L"      )");
    // The environment stops referring to the handler before TearDown frees it.
    env->printObject = nullptr;
}

}  // namespace
