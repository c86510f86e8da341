#include <gtest/gtest.h>

#include <string>

#include "base.h"
#include "error_handler.h"
#include "options.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

struct Log {
    TestHost host;
    workflow_manager *wm = nullptr;
    request *r = nullptr;
    error_handler *h = nullptr;
    Log()
    {
        wm = new_workflow_manager();
        r = wm->request;
        h = r->error_handler;
    }
    ~Log() { workflow_manager_delete_pools(wm); }
    void warn(int number, const char *text = "w") { log_new_error(h, number, MSG_WARNING, text, (int)strlen(text)); }
    void fatal(int number, const char *text = "f") { log_new_error(h, number, MSG_FATAL, text, (int)strlen(text)); }
    int kept(int number) const
    {
        int n = 0;
        for (int i = 0; i < h->errors_size; ++i)
            if (GET_ARRAY_LIST(h->errors, error *, i)->sk == number) ++n;
        return n;
    }
    void suppress(int number) { ADD_ARRAY_LIST(h->suppressed_msgs, &number); }
};

}  // namespace

TEST(ErrorHandler, LimitIsFollowedOnceBy492)
{
    Log l;
    for (int i = 0; i < 25; ++i) l.warn(171, "setting-171");
    EXPECT_EQ(l.kept(171), 20);
    EXPECT_EQ(l.kept(492), 1);
    /* The note follows the 20th message directly and names the number and the limit. */
    error *note = GET_ARRAY_LIST(l.h->errors, error *, 20);
    EXPECT_EQ(note->sk, 492);
    std::string text = note->text;
    EXPECT_NE(text.find("171"), std::string::npos) << text;
    EXPECT_NE(text.find("20"), std::string::npos) << text;
    EXPECT_EQ(rc, 4);
    EXPECT_EQ(terminate_flg, 0);
    /* 20 messages and one note reach the log; the five beyond the limit do not. */
    EXPECT_EQ(l.host.count_logged("setting-171"), 20);
    EXPECT_EQ(l.host.log().size(), 21u);
}

TEST(ErrorHandler, LimitZeroGivesOnlyTheNote)
{
    Log l;
    l.r->options->max_msgs = 0;
    l.warn(300);
    l.warn(300);
    EXPECT_EQ(l.kept(300), 0);
    EXPECT_EQ(l.kept(492), 1);
    EXPECT_EQ(l.host.log().size(), 1u);
}

// A limit below 0 (a setting not yet validated) counts as 20: the messages
// up to it are kept and the note follows, nothing is dropped unheard.
TEST(ErrorHandler, LimitBelowZeroCountsAsTheDefault)
{
    for (int32_t below : {-1, -2147483647 - 1}) {
        Log l;
        l.r->options->max_msgs = below;
        for (int i = 0; i < 22; ++i) l.warn(300);
        EXPECT_EQ(l.kept(300), 20) << below;
        ASSERT_EQ(l.kept(492), 1) << below;
        EXPECT_EQ(rc, 4);
    }
}

TEST(ErrorHandler, SuppressionKeepsOnlyFatalMessages)
{
    struct Case {
        int display_all;
        bool fatal;
        int kept;
    };
    for (Case c : {Case{0, false, 0}, Case{0, true, 1}, Case{1, false, 1}}) {
        Log l;
        l.r->options->display_all_warning_msgs = c.display_all;
        l.suppress(401);
        c.fatal ? l.fatal(401, "x") : l.warn(401, "x");
        EXPECT_EQ(l.kept(401), c.kept) << c.display_all << " " << c.fatal;
        EXPECT_TRUE(l.host.logged("x")); /* always written to the host log */
    }
}

TEST(ErrorHandler, SuppressedNumberHidesItsLimitNoteToo)
{
    Log l;
    l.r->options->display_all_warning_msgs = 0;
    l.r->options->max_msgs = 2;
    l.suppress(250);
    for (int i = 0; i < 3; ++i) l.warn(250);
    EXPECT_EQ(l.kept(250), 0);
    EXPECT_EQ(l.kept(492), 0);
}

TEST(ErrorHandler, ReturnCodeNeverGoesDown)
{
    Log l;
    l.warn(10);
    EXPECT_EQ(rc, 4);
    l.fatal(11);
    EXPECT_EQ(rc, 1012);
    EXPECT_EQ(terminate_flg, 1);
    l.warn(12);
    EXPECT_EQ(rc, 1012);
    rc = 1016;
    l.fatal(13);
    EXPECT_EQ(rc, 1016);
    /* Beyond the limit a fatal message still sets the flag. */
    terminate_flg = 0;
    l.r->options->max_msgs = 0;
    l.fatal(14);
    l.fatal(14);
    EXPECT_EQ(terminate_flg, 1);
}

TEST(ErrorHandler, TextIsKeptAndLoggedVerbatim)
{
    Log l;
    const char *text = "Store %s%d 100% done {1}";
    l.warn(5, text);
    ASSERT_EQ(l.host.log().size(), 1u);
    EXPECT_EQ(l.host.log()[0], text);
    EXPECT_STREQ(GET_ARRAY_LIST(l.h->errors, error *, 0)->text, text);
}

TEST(ErrorHandler, LongTextIsCutToTheField)
{
    Log l;
    std::string text(3000, 'a');
    log_new_error(l.h, 7, MSG_WARNING, text.c_str(), (int)text.size());
    EXPECT_EQ(strlen(GET_ARRAY_LIST(l.h->errors, error *, 0)->text), 1023u);
}

// RES_MESSAGE is read as UTF-8: a text cut to the field, by the catalogue's
// formatting or by the log, ends between characters, and an argument that
// is not UTF-8 reaches the text as U+FFFD.
TEST(ErrorHandler, TextsCutToTheFieldEndBetweenCharacters)
{
    Log l;
    std::string east = "A";
    for (int i = 0; i < 600; ++i) east += "\xE6\x9D\xB1";  // 1801 bytes
    // Cut by the field: 1 + 3 x 340 = 1021 bytes fit its 1023.
    log_new_error(l.h, 7, MSG_WARNING, east.c_str(), (int)east.size());
    // Cut by the message text: "Delivery A" and 337 characters make 1021.
    log_message(l.h, 400, MSG_WARNING, {east.c_str()});
    log_message(l.h, 400, MSG_WARNING, {"caf\xE9"});
    ASSERT_EQ(l.h->errors_size, 3);
    const char *field = GET_ARRAY_LIST(l.h->errors, error *, 0)->text;
    const char *message = GET_ARRAY_LIST(l.h->errors, error *, 1)->text;
    EXPECT_EQ(strlen(field), 1021u);
    EXPECT_EQ(std::string(field), east.substr(0, 1021));
    EXPECT_EQ(strlen(message), 1021u);
    EXPECT_EQ(std::string(message), "Delivery " + east.substr(0, 1012));
    EXPECT_STREQ(GET_ARRAY_LIST(l.h->errors, error *, 2)->text,
                 "Delivery caf\xEF\xBF\xBD appears more than once in REQ_DELIVERY; the run stops.");
}

TEST(ErrorHandler, GetErrorMatchesContextExactly)
{
    Log l;
    auto *product = reinterpret_cast<struct product *>(0x1000);
    auto *geo = reinterpret_cast<struct geo *>(0x2000);
    log_new_detailed_error(l.h, 433, product, nullptr, nullptr, MSG_WARNING, "m", 1);
    EXPECT_NE(error_handler_get_error(l.h, 433, product, nullptr, nullptr), nullptr);
    EXPECT_EQ(error_handler_get_error(l.h, 433, product, geo, nullptr), nullptr);
    EXPECT_EQ(error_handler_get_error(l.h, 434, product, nullptr, nullptr), nullptr);
}
