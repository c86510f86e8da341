#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "lvq_timer.h"
#include "or_test_env.h"

namespace {

using zdl::test::OrEnvTest;
using Timer = OrEnvTest;

// Spends CPU time until the timer has seen at least `seconds` of it.
void burn(LVQ_timer *t, double seconds)
{
    volatile double x = 0;
    while (LVQ_timerInterval(t) < seconds)
        for (int i = 0; i < 100000; ++i) x = x + i;
}

TEST_F(Timer, MeasuresCpuSecondsFromItsStart)
{
    int rc = -1;
    LVQ_timer *t = LVQ_timerCreate(env, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(t->kind, 0);
    EXPECT_EQ(t->ticksPerSecond, 1e6);
    EXPECT_EQ(t->cpuLimit, DBL_MAX);
    ASSERT_EQ(LVQ_timerStart(t), 0);
    burn(t, 0.05);
    double first = t->cpuUsed;
    EXPECT_GE(first, 0.05);
    EXPECT_LT(first, 5.0);
    EXPECT_GT(LVQ_timerRealInterval(t), 0.0);

    // Each stop measures from the same start.
    burn(t, first + 0.02);
    EXPECT_GT(t->cpuUsed, first);

    int reached = -1;
    ASSERT_EQ(LVQ_timerReachCpuLimit(t, &reached), 0);
    EXPECT_EQ(reached, 0);
    LVQ_timerSetLimit(t, 0.01);
    double left = 0;
    LVQ_timerLeftTime(t, &left);
    EXPECT_LT(left, 0.0);
    LVQ_timerReachLimit(t, &reached);
    EXPECT_EQ(reached, 1);
    LVQ_timerFree(&t);
    EXPECT_EQ(t, nullptr);
    LVQ_timerFree(&t);
}

TEST_F(Timer, NamedTimersCountPassesAndIgnoreRepeats)
{
    LVQ_timerProfile p{};
    double v = -1;
    LVQ_startTimer(env, &p, "model");
    LVQ_startTimer(env, &p, "model");  // already running: nothing
    EXPECT_EQ(p.running, 1);
    LVQ_stopTimer(env, &p, "model");
    LVQ_stopTimer(env, &p, "model");  // not running: nothing
    EXPECT_EQ(p.passes[0], 1);
    EXPECT_EQ(p.running, 0);
    EXPECT_EQ(LVQ_exportTimer(env, &p, "model", &v), 0);
    EXPECT_GE(v, 0.0);

    // Sixty names fit; the sixty-first is not entered.
    for (int i = 1; i < 60; ++i) LVQ_startTimer(env, &p, ("t" + std::to_string(i)).c_str());
    EXPECT_EQ(p.count, 60);
    LVQ_startTimer(env, &p, "one too many");
    EXPECT_EQ(p.count, 60);
    v = 7;
    EXPECT_EQ(LVQ_exportTimer(env, &p, "one too many", &v), -1);
    EXPECT_EQ(v, 7);

    // An empty name never becomes a timer.
    LVQ_timerProfile q{};
    LVQ_startTimer(env, &q, "");
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.ticksPerSecond, 1e6);

    // A name of 32 characters is kept whole, without a terminator.
    std::string longName(32, 'n');
    LVQ_startTimer(env, &q, longName.c_str());
    LVQ_stopTimer(env, &q, longName.c_str());
    EXPECT_EQ(q.passes[0], 1);
    EXPECT_EQ(std::string(q.names[0], 32), longName);
}

}  // namespace
