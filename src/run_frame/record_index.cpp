#include "record_index.h"

/* The slot a key's probe starts at: the maps' own mixing spreads keys
 * whose low bits agree. */
static inline uint32_t home(uintptr_t key, hash_map_hash_fn hash, int32_t capacity)
{
    return hash_map_supplemental_hash(hash(key)) & static_cast<uint32_t>(capacity - 1);
}

static inline uint32_t next_slot(uint32_t i, int32_t capacity) { return (i + 1) & static_cast<uint32_t>(capacity - 1); }

void *record_index_get(void *const *slots, int32_t capacity, uintptr_t key, hash_map_hash_fn hash,
                       record_index_key_fn key_of)
{
    if (!slots || capacity <= 0) return nullptr;
    for (uint32_t i = home(key, hash, capacity); slots[i]; i = next_slot(i, capacity))
        if (key_of(slots[i]) == key) return slots[i];
    return nullptr;
}

/* Places a record whose key is not in the table; there is a free slot. */
static void place(void **slots, int32_t capacity, void *record, hash_map_hash_fn hash, record_index_key_fn key_of)
{
    uint32_t i = home(key_of(record), hash, capacity);
    while (slots[i]) i = next_slot(i, capacity);
    slots[i] = record;
}

void *record_index_put(void ***slots, int32_t *size, int32_t *capacity, void *record, hash_map_hash_fn hash,
                       record_index_key_fn key_of, pool_handle pool)
{
    ZDL_ASSERT(record != nullptr);
    uintptr_t key = key_of(record);
    if (*slots) {
        for (uint32_t i = home(key, hash, *capacity); (*slots)[i]; i = next_slot(i, *capacity)) {
            if (key_of((*slots)[i]) == key) {
                void *old = (*slots)[i];
                (*slots)[i] = record;
                return old;
            }
        }
    }
    /* At most three quarters full, so that a probe for a key that is not
     * there meets a free slot soon. */
    if (!*slots || static_cast<int64_t>(*size + 1) * 4 > static_cast<int64_t>(*capacity) * 3) {
        int32_t grown = *capacity > 0 ? *capacity * 2 : 16;
        ZDL_ASSERT(grown > 0 && grown <= (1 << 30));
        void **table = static_cast<void **>(
            base_malloc(pool, static_cast<uint64_t>(grown) * sizeof(void *), ZDL_FILE, __LINE__));
        for (int32_t i = 0; i < *capacity; ++i)
            if ((*slots)[i]) place(table, grown, (*slots)[i], hash, key_of);
        if (*slots) base_free(pool, *slots, static_cast<uint64_t>(*capacity) * sizeof(void *), ZDL_FILE, __LINE__);
        *slots = table;
        *capacity = grown;
    }
    place(*slots, *capacity, record, hash, key_of);
    *size += 1;
    return nullptr;
}

void record_index_reserve(void ***slots, int32_t *capacity, int32_t count, pool_handle pool)
{
    if (*slots || count <= 0) return;
    /* The growth rule of record_index_put: 16 slots, doubled until the
     * records fill at most three quarters. */
    int32_t wanted = 16;
    while (static_cast<int64_t>(count) * 4 > static_cast<int64_t>(wanted) * 3) {
        ZDL_ASSERT(wanted <= (1 << 29));
        wanted *= 2;
    }
    *slots = static_cast<void **>(base_malloc(pool, static_cast<uint64_t>(wanted) * sizeof(void *), ZDL_FILE, __LINE__));
    *capacity = wanted;
}

int record_index_remove(void **slots, int32_t *size, int32_t capacity, uintptr_t key, hash_map_hash_fn hash,
                        record_index_key_fn key_of)
{
    if (!slots || capacity <= 0) return 0;
    uint32_t i = home(key, hash, capacity);
    while (slots[i] && key_of(slots[i]) != key) i = next_slot(i, capacity);
    if (!slots[i]) return 0;
    /* Close the gap: each later record of the run moves back into it
     * unless its own probe starts after the gap (cyclically), so that every
     * probe still meets its record before a free slot. */
    uint32_t gap = i;
    for (uint32_t j = next_slot(gap, capacity); slots[j]; j = next_slot(j, capacity)) {
        uint32_t h = home(key_of(slots[j]), hash, capacity);
        uint32_t mask = static_cast<uint32_t>(capacity - 1);
        /* The record may fill the gap when its home is not within (gap, j]. */
        if (((j - h) & mask) >= ((j - gap) & mask)) {
            slots[gap] = slots[j];
            gap = j;
        }
    }
    slots[gap] = nullptr;
    *size -= 1;
    return 1;
}
