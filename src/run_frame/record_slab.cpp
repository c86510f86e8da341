#include "record_slab.h"

#include <cstring>

/* Records per block: large enough that a block's own rounding and the
 * unused tail of the last block vanish against millions of records, small
 * enough for a run of a few stores. */
enum { RECORDS_PER_BLOCK = 256 };

void *record_slab_take(record_slab *slab, pool_handle pool, uint64_t record_size, const char *file, int line)
{
    ZDL_ASSERT(record_size >= sizeof(void *) && record_size % 8 == 0);
    if (slab->given_back) {
        void *record = slab->given_back;
        slab->given_back = *static_cast<void **>(record);
        std::memset(record, 0, record_size);
        return record;
    }
    if (slab->left == 0) {
        slab->next = static_cast<char *>(base_malloc(pool, record_size * RECORDS_PER_BLOCK, file, line));
        slab->left = RECORDS_PER_BLOCK;
    }
    void *record = slab->next;
    slab->next += record_size;
    slab->left -= 1;
    return record;
}

void record_slab_give_back(record_slab *slab, void *record)
{
    if (!record) return;
    *static_cast<void **>(record) = slab->given_back;
    slab->given_back = record;
}
