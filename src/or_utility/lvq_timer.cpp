/*
 * Keeps one timer's CPU time, read from environment snapshots, beside a wall-clock reading, and a
 * profile of named CPU timers. A timer is created with both limits at DBL_MAX and started once.
 * Every later query calls LVQ_timerStop again, so each reading measures from that same start and
 * the start never moves. The kind field routes the generic get, set, used, left and reach calls to
 * the CPU or wall-clock variant. The profile sets itself up on its first start, matches names to
 * slots, adds each start-to-stop span to that slot's CPU seconds and prints a table through the
 * environment's print object.
 */
#include "lvq_timer.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "proc_log_handler.h"

LVQ_timer *LVQ_timerCreate(LVQ_env *env, int *rc)
{
    *rc = LVQ_OK;
    // On allocation failure *rc becomes LVQ_NO_MEMORY and null is returned; otherwise the caller
    // owns the timer and gives it back with LVQ_timerFree.
    LVQ_timer *t = static_cast<LVQ_timer *>(LVQ_malloc(env, sizeof(LVQ_timer), LVQ_ALLOC_ZERO));
    if (!t) {
        *rc = LVQ_NO_MEMORY;
        return nullptr;
    }
    std::memset(t, 0, sizeof *t);
    t->env = env;
    t->kind = 0;
    t->ticksPerSecond = 1e6;
    t->cpuLimit = DBL_MAX;
    t->realLimit = DBL_MAX;
    return t;
}

int LVQ_timerFree(LVQ_timer **timer)
{
    // A null handle or an already freed timer is accepted, and clearing *timer makes a second free
    // do nothing.
    if (!timer || !*timer) return LVQ_OK;
    LVQ_free((*timer)->env, *timer);
    *timer = nullptr;
    return LVQ_OK;
}

int LVQ_timerStart(LVQ_timer *t)
{
    LVQ_cpuSnap(t->env, &t->cpuStart);
    t->realStart = wzdtgmt(0);
    return LVQ_OK;
}

static double seconds_between(LVQ_env *env, const LVQ_cpuSnapshot *from, const LVQ_cpuSnapshot *to,
                              double ticksPerSecond)
{
    // Whole seconds plus the remainder in clock ticks: s = 2 and us = 500000 at 1e6 ticks per
    // second give 2.5 seconds.
    uint32_t s = 0, us = 0;
    LVQ_cpuElapsed(env, from, to, &s, &us);
    return static_cast<double>(s) + static_cast<double>(us) / ticksPerSecond;
}

int LVQ_timerStop(LVQ_timer *t)
{
    LVQ_cpuSnap(t->env, &t->cpuStop);
    // Both spans run from the starts kept by LVQ_timerStart, which this call leaves in place.
    t->cpuUsed = seconds_between(t->env, &t->cpuStart, &t->cpuStop, t->ticksPerSecond);
    t->realStop = wzdtgmt(0);
    t->realUsed = t->realStop - t->realStart;
    return LVQ_OK;
}

int LVQ_timerCpuUsedTime(LVQ_timer *t, double *out)
{
    // Each reading takes a fresh stop, so the value reflects the moment of the call, not the last
    // explicit stop.
    LVQ_timerStop(t);
    *out = t->cpuUsed;
    return LVQ_OK;
}

int LVQ_timerRealUsedTime(LVQ_timer *t, double *out)
{
    LVQ_timerStop(t);
    *out = t->realUsed;
    return LVQ_OK;
}

double LVQ_timerInterval(LVQ_timer *t)
{
    double v = 0.0;
    LVQ_timerCpuUsedTime(t, &v);
    return v;
}

double LVQ_timerRealInterval(LVQ_timer *t)
{
    double v = 0.0;
    LVQ_timerRealUsedTime(t, &v);
    return v;
}

int LVQ_timerCpuLeftTime(LVQ_timer *t, double *out)
{
    LVQ_timerStop(t);
    *out = t->cpuLimit - t->cpuUsed;
    return LVQ_OK;
}

int LVQ_timerRealLeftTime(LVQ_timer *t, double *out)
{
    LVQ_timerStop(t);
    *out = t->realLimit - t->realUsed;
    return LVQ_OK;
}

int LVQ_timerReachCpuLimit(LVQ_timer *t, int *out)
{
    LVQ_timerStop(t);
    *out = t->cpuLimit > t->cpuUsed ? 0 : 1;
    return LVQ_OK;
}

int LVQ_timerReachRealLimit(LVQ_timer *t, int *out)
{
    LVQ_timerStop(t);
    *out = t->realLimit > t->realUsed ? 0 : 1;
    return LVQ_OK;
}

int LVQ_timerGetCpuLimit(LVQ_timer *t, double *out)
{
    *out = t->cpuLimit;
    return LVQ_OK;
}
int LVQ_timerGetRealLimit(LVQ_timer *t, double *out)
{
    *out = t->realLimit;
    return LVQ_OK;
}
int LVQ_timerSetCpuLimit(LVQ_timer *t, double value)
{
    t->cpuLimit = value;
    return LVQ_OK;
}
int LVQ_timerSetRealLimit(LVQ_timer *t, double value)
{
    t->realLimit = value;
    return LVQ_OK;
}

int LVQ_timerGetLimit(LVQ_timer *t, double *out)
{
    return t->kind == 0 ? LVQ_timerGetCpuLimit(t, out) : LVQ_timerGetRealLimit(t, out);
}
int LVQ_timerSetLimit(LVQ_timer *t, double value)
{
    return t->kind == 0 ? LVQ_timerSetCpuLimit(t, value) : LVQ_timerSetRealLimit(t, value);
}
int LVQ_timerUsedTime(LVQ_timer *t, double *out)
{
    return t->kind == 0 ? LVQ_timerCpuUsedTime(t, out) : LVQ_timerRealUsedTime(t, out);
}
int LVQ_timerLeftTime(LVQ_timer *t, double *out)
{
    return t->kind == 0 ? LVQ_timerCpuLeftTime(t, out) : LVQ_timerRealLeftTime(t, out);
}
int LVQ_timerReachLimit(LVQ_timer *t, int *out)
{
    return t->kind == 0 ? LVQ_timerReachCpuLimit(t, out) : LVQ_timerReachRealLimit(t, out);
}

/* ---- the timer profile ---- */

static bool name_is(const LVQ_timerProfile *p, int i, const char *name)
{
    // Compares at most LVQ_TIMER_NAME_LEN characters, so a longer name matches the slot holding
    // its first 32 characters.
    return std::strncmp(p->names[i], name, LVQ_TIMER_NAME_LEN) == 0;
}

/* The index of a name, entering an unknown one; -1 for an empty name or a full profile. */
static int search_timer(LVQ_timerProfile *p, const char *name)
{
    // The slot used last is tried first, so repeated starts and stops of one name skip the scans.
    if (p->current >= 0 && p->current < p->count && name_is(p, p->current, name)) return p->current;
    for (int i = 0; i < p->count; ++i)
        if (p->active[i] && name_is(p, i, name)) return i;
    for (int i = 0; i < p->count; ++i)
        if (name_is(p, i, name)) return i;
    // A name is entered only when no slot matches, so each name holds one slot; once LVQ_TIMER_MAX
    // names are known, a new name gets -1 and its start and stop do nothing.
    if (p->count >= LVQ_TIMER_MAX || !name || !name[0]) return -1;
    int i = p->count++;
    // strncpy pads the rest of the slot with zeros and leaves a 32-character name without a
    // terminator.
    std::strncpy(p->names[i], name, LVQ_TIMER_NAME_LEN);
    return i;
}

static void init_profile(LVQ_timerProfile *p)
{
    p->ticksPerSecond = 1e6;
    p->current = p->running = p->count = 0;
    for (int i = 0; i < LVQ_TIMER_MAX; ++i) {
        p->active[i] = 0;
        p->passes[i] = 0;
        p->cpuSeconds[i] = 0.0;
    }
}

int LVQ_startTimer(LVQ_env *env, LVQ_timerProfile *p, const char *name)
{
    // A ticksPerSecond of zero marks a profile not yet in use, so the first start clears every
    // slot and sets the clock rate.
    if (std::fabs(p->ticksPerSecond) <= 1e-14) init_profile(p);
    int i = search_timer(p, name);
    // Starting a timer that is already running keeps its first start snapshot, so nested starts of
    // one name count once.
    if (i < 0 || p->active[i]) return LVQ_OK;
    LVQ_cpuSnap(env, &p->start[i]);
    p->active[i] = 1;
    p->running += 1;
    p->current = i;
    return LVQ_OK;
}

int LVQ_stopTimer(LVQ_env *env, LVQ_timerProfile *p, const char *name)
{
    int i = search_timer(p, name);
    if (i < 0 || !p->active[i]) return LVQ_OK;
    LVQ_cpuSnap(env, &p->stop[i]);
    // Each completed start-stop pair adds its CPU span and one pass; stopping a timer that is not
    // running changes nothing.
    p->cpuSeconds[i] += seconds_between(env, &p->start[i], &p->stop[i], p->ticksPerSecond);
    p->active[i] = 0;
    p->running -= 1;
    p->passes[i] += 1;
    return LVQ_OK;
}

int LVQ_exportTimer(LVQ_env *env, LVQ_timerProfile *p, const char *name, double *out)
{
    (void)env;
    // An unknown name is entered here as in a start, so it reads 0 CPU seconds; -1 comes only from
    // an empty name or a full profile.
    int i = search_timer(p, name);
    if (i < 0) return -1;
    *out = p->cpuSeconds[i];
    return LVQ_OK;
}

int LVQ_printTimers(LVQ_env *env, LVQ_timerProfile *p)
{
    if (p->count == 0 || !env || !env->printObject) return LVQ_OK;
    ProcLogHandler *h = env->printObject;
    // The longest stored name becomes the field width, so the printed names line up right-aligned.
    int width = 0;
    for (int i = 0; i < p->count; ++i) {
        int n = static_cast<int>(strnlen(p->names[i], LVQ_TIMER_NAME_LEN));
        if (n > width) width = n;
    }
    h->printText(h, 0, L"\n", 0);
    h->printText(h, 0, L"      PROFILE: Number of Timers is %d (max number = %d, max length = %d)\n", 0, p->count,
                 LVQ_TIMER_MAX, LVQ_TIMER_NAME_LEN);
    h->printText(h, 0, L"      (\n", 0);
    for (int i = 0; i < p->count; ++i) {
        /* A name of 32 characters has no terminator of its own. */
        char name[LVQ_TIMER_NAME_LEN + 1];
        std::memcpy(name, p->names[i], LVQ_TIMER_NAME_LEN);
        name[LVQ_TIMER_NAME_LEN] = 0;
        h->printText(h, 0, L"          %*hs   ---   cpu  = %10g   passes  =  %d\n", 0, width, name, p->cpuSeconds[i],
                     p->passes[i]);
    }
    h->printText(h, 0, L"      )\n", 0);
    h->printText(h, 0, L"\n", 0);
    return LVQ_OK;
}
