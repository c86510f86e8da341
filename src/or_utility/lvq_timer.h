/*
 * CPU timers on the environment's clock. The MILP time limits are CPU
 * seconds, so LVQ_timer measures CPU time first and wall-clock time beside
 * it; LVQ_timerProfile keeps up to 60 named timers that add up CPU seconds
 * and passes.
 */
#ifndef ZDL_LVQ_TIMER_H
#define ZDL_LVQ_TIMER_H

#include "lvq_env.h"

struct LVQ_timer {
    LVQ_env *env;
    int kind;               /* 0 CPU timer, otherwise wall clock */
    double ticksPerSecond;  /* 1e6: the clock gives microseconds */
    double cpuLimit;
    double cpuUsed;
    LVQ_cpuSnapshot cpuStart;
    LVQ_cpuSnapshot cpuStop;
    double realLimit;
    double realStart;
    double realStop;
    double realUsed;
};

LVQ_timer *LVQ_timerCreate(LVQ_env *env, int *rc);
int LVQ_timerFree(LVQ_timer **timer);
int LVQ_timerStart(LVQ_timer *timer);
/* Measures from the last start; the start stays, so stops can repeat. */
int LVQ_timerStop(LVQ_timer *timer);
int LVQ_timerCpuUsedTime(LVQ_timer *timer, double *out);
int LVQ_timerRealUsedTime(LVQ_timer *timer, double *out);
/* CPU (real) seconds since the start. */
double LVQ_timerInterval(LVQ_timer *timer);
double LVQ_timerRealInterval(LVQ_timer *timer);
int LVQ_timerCpuLeftTime(LVQ_timer *timer, double *out);
int LVQ_timerRealLeftTime(LVQ_timer *timer, double *out);
/* *out = 1 once the time used reaches the limit. */
int LVQ_timerReachCpuLimit(LVQ_timer *timer, int *out);
int LVQ_timerReachRealLimit(LVQ_timer *timer, int *out);
int LVQ_timerGetCpuLimit(LVQ_timer *timer, double *out);
int LVQ_timerGetRealLimit(LVQ_timer *timer, double *out);
int LVQ_timerSetCpuLimit(LVQ_timer *timer, double value);
int LVQ_timerSetRealLimit(LVQ_timer *timer, double value);
/* The CPU variant when kind is 0, else the wall-clock one. */
int LVQ_timerGetLimit(LVQ_timer *timer, double *out);
int LVQ_timerSetLimit(LVQ_timer *timer, double value);
int LVQ_timerUsedTime(LVQ_timer *timer, double *out);
int LVQ_timerLeftTime(LVQ_timer *timer, double *out);
int LVQ_timerReachLimit(LVQ_timer *timer, int *out);

#define LVQ_TIMER_MAX 60
#define LVQ_TIMER_NAME_LEN 32

/* Named CPU timers; held inside another record, in use once ticksPerSecond is set. */
struct LVQ_timerProfile {
    int current;
    int running;
    int count;
    int active[LVQ_TIMER_MAX];
    double ticksPerSecond;
    LVQ_cpuSnapshot start[LVQ_TIMER_MAX];
    LVQ_cpuSnapshot stop[LVQ_TIMER_MAX];
    double cpuSeconds[LVQ_TIMER_MAX];
    int passes[LVQ_TIMER_MAX];
    char names[LVQ_TIMER_MAX][LVQ_TIMER_NAME_LEN]; /* a name of 32 characters has no terminator */
};

int LVQ_startTimer(LVQ_env *env, LVQ_timerProfile *owner, const char *name);
int LVQ_stopTimer(LVQ_env *env, LVQ_timerProfile *owner, const char *name);
/* *out = the timer's CPU seconds; -1 (out untouched) when the name has no timer. */
int LVQ_exportTimer(LVQ_env *env, LVQ_timerProfile *owner, const char *name, double *out);
int LVQ_printTimers(LVQ_env *env, LVQ_timerProfile *owner);

#endif
