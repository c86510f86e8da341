#include "io_id_registry.h"

#include <cstring>

#include "base.h"

/* Kept ids compare byte for byte: they end at their first NUL and carry no
 * trailing blanks, so the blank-padded comparison of the model's texts
 * would say nothing more, and every id of every need row passes here. */
static int16_t io_id_equal(uintptr_t a, uintptr_t b)
{
    return std::strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b)) == 0 ? 1 : 0;
}

/* A kept id hashed eight bytes at a time: the registry is asked for every
 * id of every row, and the model's byte-by-byte string hash costs more
 * than the rest of the look-up. The maps are never walked, so their order
 * decides nothing. */
static uint32_t io_id_hash(uintptr_t k)
{
    const char *p = reinterpret_cast<const char *>(k);
    size_t n = std::strlen(p);
    uint64_t h = static_cast<uint64_t>(n) * 0x9e3779b97f4a7c15ull;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

io_id_registry *io_id_registry_new(pool_handle pool)
{
    io_id_registry *reg = BASE_NEW(pool, io_id_registry);
    reg->pool = pool;
    for (int k = 0; k < IO_ID_KINDS; ++k) NEW_HASH_MAP(reg->kinds[k].ids, 64, io_id_hash, io_id_equal, pool);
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
        *first = w;
        return IO_ID_AGREES;
    }
    *first = seen;
    if (seen->length == length && (length == 0 || std::memcmp(seen->bytes, whole, static_cast<size_t>(length)) == 0))
        return IO_ID_AGREES;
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
