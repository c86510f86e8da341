#include "catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zdl::host {
namespace {

zdl_msg_arg T(const char *text) { return {ZDL_ARG_TEXT, text, 0, 0.0}; }
zdl_msg_arg N(int64_t value) { return {ZDL_ARG_INT, nullptr, value, 0.0}; }
zdl_msg_arg R(double value) { return {ZDL_ARG_DOUBLE, nullptr, 0, value}; }

std::string M(int number, std::vector<zdl_msg_arg> args)
{
    return message_text(959, number, args.data(), static_cast<int>(args.size()));
}

TEST(Catalogue, ArgumentsAreInsertedByPosition)
{
    EXPECT_EQ(M(492, {N(171), N(20)}),
              "Message 171 was logged 20 times; further messages with this number are not shown.");
    EXPECT_EQ(M(171, {T("SCENARIO_CD"), T("REQUEST"), N(0)}),
              "SCENARIO_CD in table REQUEST is missing or not valid; the value 0 is used.");
    EXPECT_EQ(M(301, {T("XYZ"), N(7)}),
              "Request 7 has the unknown request type XYZ (valid types: PSS, PLK, LKD, LDO, OPT, "
              "LDRO, RECO, REC, LDR); the run stops.");
}

// A number is written with as few digits as read back to the very same
// number: ordinary values as a planner types them, and a number a hair from
// a round one with the digits that tell them apart (a message that says why
// 30.000000000000004 was refused must not call it 30).
TEST(Catalogue, ArgumentKindsAreWrittenReadably)
{
    struct Case {
        zdl_msg_arg arg;
        const char *text;
    };
    const Case cases[] = {
        {R(2.5), "2.5"},        {R(20.0), "20"},         {R(0.25), "0.25"},
        {R(-0.125), "-0.125"},  {R(1234567.0), "1234567"}, {R(1e20), "1e+20"},
        {R(24.5), "24.5"},      {R(0.1), "0.1"},         {R(1.0 / 3.0), "0.3333333333333333"},
        {R(0.1 * 3 * 100), "30.000000000000004"},        {R(0.1 + 0.2), "0.30000000000000004"},
        {R(0.57 * 100), "56.99999999999999"},            {R(2147483647.0), "2147483647"},
        {R(300.0000000001), "300.0000000001"},           {R(1e15), "1e+15"},
        {R(123456789012345.67), "123456789012345.67"},
        {N(-9000000000), "-9000000000"}, {N(0), "0"},
        {T(""), ""},            {T(nullptr), ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(M(400, {c.arg}), std::string("Delivery ") + c.text +
                                       " appears more than once in REQ_DELIVERY; the run stops.");
    }
}

TEST(Catalogue, InsertionIsOnePass)
{
    EXPECT_EQ(M(171, {T("{2}"), T("%d %s"), T("{1}")}),
              "{2} in table %d %s is missing or not valid; the value {1} is used.");
}

TEST(Catalogue, MissingArgumentsAreEmpty)
{
    EXPECT_EQ(M(171, {T("SCENARIO_CD")}), "SCENARIO_CD in table  is missing or not valid; the value  is used.");
    EXPECT_EQ(message_text(959, 166, nullptr, 3), " in table  is required but is missing or not valid; the run stops.");
}

// A message goes to RES_MESSAGE, whose readers decode UTF-8: a text argument
// that is not UTF-8 (an id typed in another encoding) shows each byte that
// starts no character as U+FFFD instead of spoiling the whole row.
TEST(Catalogue, TextArgumentsAreInsertedAsValidUtf8)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string arg;
        std::string shown;
    };
    const Case cases[] = {
        {"D\xC3\xA9p\xC3\xB4t \xE6\x9D\xB1", "D\xC3\xA9p\xC3\xB4t \xE6\x9D\xB1"},
        {"caf\xE9", "caf" + fffd},
        {"\xE6\x9D", fffd + fffd},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(M(400, {T(c.arg.c_str())}), "Delivery " + c.shown + " appears more than once in REQ_DELIVERY; the run stops.");
        EXPECT_EQ(M(123, {T(c.arg.c_str())}), "Message 959-123: arguments: " + c.shown);
    }
}

TEST(Catalogue, NumberWithoutEntryNamesEverything)
{
    EXPECT_EQ(message_template(959, 123), nullptr);
    EXPECT_EQ(M(123, {T("a"), N(5), R(2.5)}), "Message 959-123: arguments: a, 5, 2.5");
    EXPECT_EQ(M(123, {}), "Message 959-123: no arguments");
    zdl_msg_arg arg = T("{1}");
    EXPECT_EQ(message_text(958, 492, &arg, 1), "Message 958-492: arguments: {1}");
}

// Each message the module raises has its text, and the text uses every
// argument the module passes, so no id is lost from what the planner reads.
TEST(Catalogue, EntriesUseAllTheirArguments)
{
    const std::pair<int, int> uses[] = {
        {476, 2}, {477, 3}, {513, 4}, {514, 4}, {535, 4}, {536, 4}, {537, 4}, {538, 4}, {539, 4}, {540, 4},
        {541, 4}, {542, 4}, {543, 5}, {544, 5}, {545, 4}, {546, 4}, {547, 4}, {548, 4}, {549, 5}, {550, 5},
        {552, 4}, {553, 5}, {554, 5}, {555, 4}, {557, 2}, {564, 4}, {575, 2}, {589, 5}, {590, 5}, {591, 5},
        {592, 4}, {598, 5}, {599, 3}, {600, 5}, {601, 5}, {602, 5}, {603, 5}, {604, 5}, {605, 4}, {630, 5},
        {632, 4}, {635, 5}, {636, 5}, {638, 6}, {639, 6}, {640, 6}, {660, 4}, {661, 5}, {662, 4}, {663, 3},
        {664, 2}, {665, 5}, {666, 4}, {667, 2}, {698, 5}, {699, 6},
        {404, 3}, {501, 4}, {594, 3}, {595, 3}, {606, 2}, {607, 2}, {615, 3}, {616, 3}, {631, 4}, {633, 4},
        {634, 5}, {637, 5}, {644, 3}, {645, 3}, {646, 2}, {647, 2},
        {492, 2}, {171, 3}, {160, 2}, {166, 2}, {400, 1}, {301, 2}, {302, 0}, {687, 2}, {680, 4}, {330, 4}, {434, 3}, {681, 3},
        {161, 5}, {167, 5}, {173, 3}, {184, 0}, {350, 3}, {351, 3}, {352, 4}, {353, 3}, {354, 4}, {355, 3}, {356, 4}, {402, 2}, {403, 2},
        {405, 2}, {409, 3}, {411, 1}, {412, 2}, {416, 2}, {419, 2}, {432, 4}, {440, 2}, {468, 2}, {470, 3},
        {472, 3}, {475, 3}, {483, 2}, {489, 2}, {500, 3}, {520, 2}, {521, 2}, {522, 4}, {523, 4}, {524, 4},
        {164, 5}, {169, 4}, {170, 2}, {174, 5}, {175, 4}, {176, 3}, {177, 6}, {178, 6}, {179, 5}, {180, 5},
        {360, 4}, {361, 2}, {362, 3}, {410, 1}, {417, 2}, {422, 2}, {424, 0}, {425, 2}, {427, 1}, {441, 2},
        {442, 3}, {443, 5}, {444, 3}, {445, 3}, {447, 2}, {449, 3}, {465, 2}, {466, 2}, {473, 2}, {490, 1},
        {494, 2}, {497, 4}, {498, 4}, {502, 3}, {507, 2}, {508, 1}, {517, 3}, {525, 3}, {526, 1}, {527, 3},
        {528, 3}, {529, 5}, {530, 4}, {532, 3}, {558, 1}, {565, 1}, {572, 0}, {596, 1}, {597, 4}, {611, 2},
        {618, 3}, {627, 2}, {654, 1},
        {430, 4}, {450, 3}, {648, 4}, {649, 1}, {650, 2}, {651, 1}, {689, 2},
        {608, 2}, {609, 2}, {610, 2}, {612, 2}, {613, 2}, {614, 1}, {623, 1}, {641, 5}, {686, 4}, {688, 3},
        {162, 4}, {370, 3}, {371, 3}, {372, 2}, {373, 4}, {428, 3}, {431, 4}, {446, 4}, {464, 4}, {519, 3},
        {593, 1}, {642, 4}, {643, 2}, {652, 4},
        {534, 0}, {560, 2}, {574, 2}, {588, 2}, {628, 2}, {629, 4},
        {453, 3}, {458, 0}, {478, 0}, {481, 0}, {566, 0}, {567, 0}, {568, 0}, {569, 0}, {570, 0}, {571, 0},
        {395, 5}, {396, 3}, {397, 4}, {398, 2}, {617, 2}, {655, 3}, {656, 2}, {657, 3}, {658, 2}, {678, 2}, {679, 2},
        {163, 3}, {380, 3}, {381, 5}, {423, 2}, {452, 6}, {459, 4}, {484, 2}, {491, 5}, {495, 2}, {515, 3},
        {347, 4}, {358, 4}, {359, 5}, {363, 2}, {364, 3}, {365, 5}, {366, 4}, {368, 4}, {376, 4}, {377, 6}, {369, 5},
        {374, 5}, {375, 8}, {348, 4}, {349, 6}, {331, 3},
    };
    for (auto [number, count] : uses) {
        SCOPED_TRACE(number);
        ASSERT_NE(message_template(959, number), nullptr);
        std::vector<zdl_msg_arg> args;
        std::vector<std::string> marks;
        for (int i = 0; i < count; ++i) marks.push_back("<arg" + std::to_string(i + 1) + ">");
        for (const std::string &m : marks) args.push_back(T(m.c_str()));
        std::string text = M(number, args);
        for (const std::string &m : marks) EXPECT_NE(text.find(m), std::string::npos) << text;
        EXPECT_EQ(text.find('{'), std::string::npos) << text;
    }
}

// The module counts its messages in a table of 700 counters indexed by
// number: a planner's message numbered beyond it could not be counted, and
// the run would stop on the module's own check instead of saying it.
TEST(Catalogue, PlannerMessagesAreNumberedBelow700)
{
    for (const MessageEntry &e : message_entries())
        if (e.set == 959 || e.set == 960) EXPECT_LT(e.number, 700) << e.text;
}

// A number the module logs at two levels has a text for each, and each text
// tells what its level does: 519 warns of a library share and stops the run
// for a request's.
TEST(Catalogue, AMessageOfTwoLevelsSaysWhatEachDoes)
{
    const struct {
        int set;
        bool stops;
    } cases[] = {{959, false}, {960, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.set);
        std::vector<zdl_msg_arg> args = {T("<arg1>"), T("<arg2>"), T("<arg3>")};
        std::string text = message_text(c.set, 519, args.data(), 3);
        for (const char *m : {"<arg1>", "<arg2>", "<arg3>"}) EXPECT_NE(text.find(m), std::string::npos) << text;
        EXPECT_EQ(text.find("run stops") != std::string::npos, c.stops) << text;
    }
}

TEST(Catalogue, EachEntryIsUnique)
{
    std::set<std::pair<int, int>> seen;
    for (const MessageEntry &e : message_entries()) {
        EXPECT_TRUE(seen.insert({e.set, e.number}).second) << e.set << "-" << e.number;
        EXPECT_NE(e.text, nullptr);
        EXPECT_EQ(message_template(e.set, e.number), e.text);
    }
}

}  // namespace
}  // namespace zdl::host
