#include "lvq_env.h"

#include <cstring>

/*
 * Blocks carry their size in a 16-byte header (which keeps the block 16-byte
 * aligned), because the host pool wants the size back on free while the
 * library's callers free by address alone.
 */
static const uint64_t kHeader = 16;

LVQ_env *LVQ_createEnvironment(int *status)
{
    if (status) *status = LVQ_OK;
    pool_handle pool = nullptr;
    if (wmtpc(&pool, 0, 65536, 0, 0) != 0 || !pool) {
        if (status) *status = LVQ_NO_MEMORY;
        return nullptr;
    }
    LVQ_env *env = static_cast<LVQ_env *>(vmalcp_handler(pool, sizeof(LVQ_env), 0));
    if (!env) {
        xmpoold(pool);
        if (status) *status = LVQ_NO_MEMORY;
        return nullptr;
    }
    std::memset(env, 0, sizeof *env);
    env->pool = pool;
    return env;
}

void LVQ_freeEnvironment(LVQ_env **env)
{
    if (!env || !*env) return;
    /* The record lives in its own pool, so deleting the pool frees it too. */
    xmpoold((*env)->pool);
    *env = nullptr;
}

void *LVQ_malloc(LVQ_env *env, uint64_t size, uint32_t flags)
{
    if (!env || !env->pool || size > UINT64_MAX - kHeader) return nullptr;
    char *block = static_cast<char *>(vmalcp_handler(env->pool, size + kHeader, 0));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    /* Host blocks come zero-filled, which serves both flag values. */
    (void)flags;
    return block + kHeader;
}

void LVQ_free(LVQ_env *env, void *block)
{
    if (!env || !block) return;
    char *base = static_cast<char *>(block) - kHeader;
    uint64_t size = 0;
    std::memcpy(&size, base, sizeof size);
    vmfree_handler(env->pool, base, size + kHeader, 0);
}

void LVQ_cpuSnap(LVQ_env *env, LVQ_cpuSnapshot *snapshot)
{
    (void)env;
    host_cpu_snapshot(snapshot->bytes);
}

void LVQ_cpuElapsed(LVQ_env *env, const LVQ_cpuSnapshot *from, const LVQ_cpuSnapshot *to, uint32_t *seconds,
                    uint32_t *microseconds)
{
    (void)env;
    host_cpu_elapsed(from->bytes, to->bytes, seconds, microseconds);
}
