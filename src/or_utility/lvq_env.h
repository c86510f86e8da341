/*
 * The operations-research environment: the memory pool, CPU clock, print
 * object and log functions that every allocating function of the library
 * takes as its first argument.
 *
 * The library reports failures by status codes and never stops the run: a
 * pool that runs dry gives LVQ_NO_MEMORY, so callers inside a solver
 * callback can unwind on their own.
 */
#ifndef ZDL_LVQ_ENV_H
#define ZDL_LVQ_ENV_H

#include <cstdint>

#include "host.h"

/* Status codes of the library. */
enum {
    LVQ_OK = 0,
    LVQ_NO_MEMORY = -1086,      /* a pool request failed */
    LVQ_MISSING_OBJECT = -1099, /* a required object is missing */
    LVQ_INVALID_ARG = -1137,    /* an invalid argument or index */
    LVQ_TOO_FEW_ROWS = -1144,   /* a matrix asked for fewer rows than it holds */
    LVQ_TOO_FEW_COLS = -1031    /* fewer columns than it holds, or more vectors to delete than held */
};

/* Allocation flag: a zero-filled block. */
#define LVQ_ALLOC_ZERO 0x80000000u

struct ProcLogHandler;

/* A CPU snapshot of the host clock. */
struct LVQ_cpuSnapshot {
    unsigned char bytes[ZDL_CPU_SNAPSHOT_SIZE];
};

struct LVQ_env {
    pool_handle pool;            /* every block of the library comes from here */
    ProcLogHandler *printObject; /* where the library's and the solver's texts go; none keeps them silent */
    /* The procedure's log-line function and its numbered-message function, filled by the caller. */
    void (*logLine)(const char *format, ...);
    void (*logMessage)(int number, const msg_arg *args, int count);
};

/* A new environment with a pool of its own; none with *status LVQ_NO_MEMORY. */
LVQ_env *LVQ_createEnvironment(int *status);
/* Deletes the pool with every block still in it; tolerates none; clears *env. */
void LVQ_freeEnvironment(LVQ_env **env);

/* size bytes from the environment's pool (flags 0 or LVQ_ALLOC_ZERO); none when it runs dry. */
void *LVQ_malloc(LVQ_env *env, uint64_t size, uint32_t flags);
/* Gives back a block of LVQ_malloc; tolerates none. */
void LVQ_free(LVQ_env *env, void *block);

/* The environment's CPU clock. */
void LVQ_cpuSnap(LVQ_env *env, LVQ_cpuSnapshot *snapshot);
void LVQ_cpuElapsed(LVQ_env *env, const LVQ_cpuSnapshot *from, const LVQ_cpuSnapshot *to, uint32_t *seconds,
                    uint32_t *microseconds);

#endif
