#include "io_id_registry.h"

#include <cstring>

#include "base.h"

io_id_registry *io_id_registry_new(pool_handle pool)
{
    io_id_registry *reg = BASE_NEW(pool, io_id_registry);
    reg->pool = pool;
    for (int k = 0; k < IO_ID_KINDS; ++k)
        NEW_HASH_MAP(reg->kinds[k].ids, 64, hash_map_string_hash, hash_map_string_eq, pool);
    NEW_HASH_MAP(reg->cut_named, 16, hash_map_string_hash, hash_map_string_eq, pool);
    return reg;
}

int io_id_registry_enter(io_id_registry *reg, int kind, const char *kept, const char *whole, int64_t length,
                         const char *table, const char *column, const io_id_whole **first)
{
    ZDL_ASSERT(kind >= 0 && kind < IO_ID_KINDS);
    io_id_names *names = &reg->kinds[kind];
    io_id_whole *seen = static_cast<io_id_whole *>(GET_HASH_MAP(names->ids, kept));
    if (!seen) {
        /* One block: the record, the kept id (the map's key) and, when it
         * differs from the kept id, the whole id. Most ids are kept whole. */
        size_t kept_length = std::strlen(kept);
        int same = static_cast<int64_t>(kept_length) == length && std::memcmp(kept, whole, kept_length) == 0;
        uint64_t bytes = sizeof(io_id_whole) + kept_length + 1 + (same ? 0 : static_cast<uint64_t>(length));
        io_id_whole *w = static_cast<io_id_whole *>(BASE_MALLOC(reg->pool, bytes));
        char *key = reinterpret_cast<char *>(w + 1);
        std::memcpy(key, kept, kept_length + 1);
        char *copy = key;
        if (!same) {
            copy = key + kept_length + 1;
            if (length > 0) std::memcpy(copy, whole, static_cast<size_t>(length));
        }
        w->bytes = copy;
        w->length = length;
        w->table = table;
        w->column = column;
        ADD_HASH_MAP(names->ids, key, w);
        return IO_ID_AGREES;
    }
    if (seen->length == length && (length == 0 || std::memcmp(seen->bytes, whole, static_cast<size_t>(length)) == 0))
        return IO_ID_AGREES;
    *first = seen;
    if (seen->said) return IO_ID_COLLIDED_AGAIN;
    seen->said = 1;
    return IO_ID_COLLIDES;
}

int io_id_registry_first_naming(io_id_registry *reg, const char *shown)
{
    if (GET_HASH_MAP(reg->cut_named, shown)) return 0;
    size_t length = std::strlen(shown) + 1;
    char *key = static_cast<char *>(BASE_MALLOC(reg->pool, length));
    std::memcpy(key, shown, length);
    ADD_HASH_MAP(reg->cut_named, key, key);
    return 1;
}
