#include "hash_map.h"

#include "host/host.h"

uint32_t hash_map_supplemental_hash(uint32_t h)
{
    /* Unsigned 32-bit arithmetic, logical shifts: the buckets are picked by
     * the low bits only, and record addresses share theirs. */
    h += ~(h << 9);
    h ^= (h >> 14);
    h += (h << 4);
    h ^= (h >> 10);
    return h;
}

static inline uint32_t bucket_of(uint32_t h, int32_t bucket_count)
{
    return h & static_cast<uint32_t>(bucket_count - 1);
}

/* The entry with an equal key in its chain, or null. The stored hash is
 * compared first so that the equality function (a text compare for text
 * keys) runs only for likely matches. */
static hash_map_entry *find_entry(hash_map_entry *head, uint32_t h, uintptr_t key, hash_map_eq_fn eq)
{
    for (hash_map_entry *e = head; e; e = e->next)
        if (e->hash == h && eq(key, e->key)) return e;
    return nullptr;
}

void new_hash_map(hash_map_entry ***buckets, int32_t *size, int32_t *bucket_count, pool_handle pool,
                  const char *file, int line)
{
    (void)file;
    (void)line;
    ZDL_ASSERT(*bucket_count <= (1 << 30));
    /* A power of two, so the bucket is a mask of the hash's low bits. */
    int32_t count = 1;
    while (count < *bucket_count) count <<= 1;
    *bucket_count = count;
    /* The pool's blocks are zero-filled: every chain starts empty. */
    *buckets = static_cast<hash_map_entry **>(
        base_malloc(pool, static_cast<uint64_t>(count) * sizeof(hash_map_entry *), ZDL_FILE, __LINE__));
    *size = 0;
}

/*
 * Doubles the bucket array. Entries keep their stored hash (no rehash);
 * taking the old buckets in order and each chain from its head and pushing
 * every entry onto its new chain's head reverses the order of entries that
 * meet in one new bucket. Iteration after a doubling depends on that.
 */
static void grow_hash_map(hash_map_entry ***buckets, int32_t *bucket_count, pool_handle pool)
{
    int32_t old_count = *bucket_count;
    int32_t new_count = old_count * 2;
    hash_map_entry **old_buckets = *buckets;
    hash_map_entry **new_buckets = static_cast<hash_map_entry **>(
        base_malloc(pool, static_cast<uint64_t>(new_count) * sizeof(hash_map_entry *), ZDL_FILE, __LINE__));
    for (int32_t i = 0; i < old_count; ++i) {
        hash_map_entry *e = old_buckets[i];
        while (e) {
            hash_map_entry *next = e->next;
            uint32_t b = bucket_of(e->hash, new_count);
            e->next = new_buckets[b];
            new_buckets[b] = e;
            e = next;
        }
    }
    base_free(pool, old_buckets, static_cast<uint64_t>(old_count) * sizeof(hash_map_entry *), ZDL_FILE, __LINE__);
    *buckets = new_buckets;
    *bucket_count = new_count;
}

void add_hash_map(hash_map_entry ***buckets, int32_t *size, int32_t *bucket_count, uintptr_t key, void *value,
                  hash_map_hash_fn hash, hash_map_eq_fn eq, pool_handle pool, hash_map_key_release_fn release,
                  const char *file, int line)
{
    (void)file;
    (void)line;
    /* A map that was never created or was deleted has nowhere to put it. */
    ZDL_ASSERT(*buckets != nullptr && *bucket_count > 0);

    uint32_t h = hash_map_supplemental_hash(hash(key));
    uint32_t b = bucket_of(h, *bucket_count);
    hash_map_entry *e = find_entry((*buckets)[b], h, key, eq);
    if (e) {
        /* The entry stays where it is: replacing never changes the size or
         * the iteration order. */
        if (release) release(pool, e->key);
        e->key = key;
        e->value = value;
        return;
    }

    e = static_cast<hash_map_entry *>(base_malloc(pool, sizeof(hash_map_entry), ZDL_FILE, __LINE__));
    e->key = key;
    e->value = value;
    e->hash = h;
    e->next = (*buckets)[b];
    (*buckets)[b] = e;
    *size += 1;

    /* Load 0.75, compared in single precision. */
    if (static_cast<float>(*size) >= static_cast<float>(*bucket_count) * 0.75f)
        grow_hash_map(buckets, bucket_count, pool);
}

void *get_hash_map(hash_map_entry **buckets, int32_t bucket_count, uintptr_t key, hash_map_hash_fn hash,
                   hash_map_eq_fn eq)
{
    hash_map_entry *e = get_hash_map_entry(buckets, bucket_count, key, hash, eq);
    return e ? e->value : nullptr;
}

hash_map_entry *get_hash_map_entry(hash_map_entry **buckets, int32_t bucket_count, uintptr_t key,
                                   hash_map_hash_fn hash, hash_map_eq_fn eq)
{
    if (!buckets || bucket_count <= 0) return nullptr;
    uint32_t h = hash_map_supplemental_hash(hash(key));
    return find_entry(buckets[bucket_of(h, bucket_count)], h, key, eq);
}

int remove_hash_map(hash_map_entry **buckets, int32_t *size, int32_t bucket_count, uintptr_t key,
                    hash_map_hash_fn hash, hash_map_eq_fn eq, pool_handle pool, hash_map_key_release_fn release)
{
    if (!buckets || bucket_count <= 0) return 0;
    uint32_t h = hash_map_supplemental_hash(hash(key));
    hash_map_entry **link = &buckets[bucket_of(h, bucket_count)];
    for (hash_map_entry *e = *link; e; link = &e->next, e = e->next) {
        if (e->hash == h && eq(key, e->key)) {
            *link = e->next;
            if (release) release(pool, e->key);
            base_free(pool, e, sizeof(hash_map_entry), ZDL_FILE, __LINE__);
            *size -= 1;
            return 1;
        }
    }
    return 0;
}

void clear_hash_map(hash_map_entry **buckets, int32_t *size, int32_t bucket_count, pool_handle pool,
                    hash_map_key_release_fn release)
{
    if (buckets) {
        for (int32_t i = 0; i < bucket_count; ++i) {
            hash_map_entry *e = buckets[i];
            while (e) {
                hash_map_entry *next = e->next;
                if (release) release(pool, e->key);
                base_free(pool, e, sizeof(hash_map_entry), ZDL_FILE, __LINE__);
                e = next;
            }
            buckets[i] = nullptr;
        }
    }
    *size = 0;
}

void delete_hash_map(hash_map_entry ***buckets, int32_t *size, int32_t *bucket_count, pool_handle pool,
                     hash_map_key_release_fn release)
{
    clear_hash_map(*buckets, size, *bucket_count, pool, release);
    if (*buckets)
        base_free(pool, *buckets, static_cast<uint64_t>(*bucket_count) * sizeof(hash_map_entry *), ZDL_FILE,
                  __LINE__);
    *buckets = nullptr;
    *size = 0;
    *bucket_count = 0;
}

void init_hash_map_iterator(hash_map_iterator *iter, hash_map_entry **buckets, int32_t bucket_count)
{
    iter->next = hash_map_iterator_next;
    iter->buckets = buckets;
    iter->bucket_count = bucket_count;
    iter->position = 0;
    iter->e = nullptr;
    iter->has_next = 0;
    if (bucket_count > 0 && buckets) {
        while (iter->position < bucket_count) {
            hash_map_entry *head = buckets[iter->position++];
            if (head) {
                iter->e = head;
                iter->has_next = 1;
                break;
            }
        }
    }
    ZDL_ASSERT(!iter->has_next || iter->e);
}

hash_map_entry *hash_map_iterator_next(hash_map_iterator *iter)
{
    hash_map_entry *current = iter->e;
    if (!current) {
        iter->has_next = 0;
        return nullptr;
    }
    if (current->next) {
        iter->e = current->next;
    } else {
        /* At a chain's end: the head of the next non-empty bucket. With none
         * left, e stays at the entry just returned. */
        iter->has_next = 0;
        while (iter->position < iter->bucket_count) {
            hash_map_entry *head = iter->buckets[iter->position++];
            if (head) {
                iter->e = head;
                iter->has_next = 1;
                break;
            }
        }
    }
    ZDL_ASSERT(!iter->has_next || iter->e);
    return current;
}

uint32_t hash_map_ptr_hash(uintptr_t key)
{
    /* The low 32 bits: addresses and integer keys alike. */
    return static_cast<uint32_t>(key & 0xFFFFFFFFu);
}

int16_t hash_map_ptr_eq(uintptr_t a, uintptr_t b)
{
    return static_cast<uint64_t>(a) == static_cast<uint64_t>(b) ? 1 : 0;
}

uint32_t hash_map_string_hash(uintptr_t k)
{
    ZDL_ASSERT(k != 0);
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(k); *p; ++p) h = h * 31u + *p;
    return h;
}

int16_t hash_map_string_eq(uintptr_t a, uintptr_t b)
{
    const char *x = reinterpret_cast<const char *>(a);
    const char *y = reinterpret_cast<const char *>(b);
    return wzstcom(x, wzstlen(x), y, wzstlen(y)) == 0 ? 1 : 0;
}

uint32_t hash_map_int_hash(uintptr_t key)
{
    return static_cast<uint32_t>(static_cast<int32_t>(key));
}

int16_t hash_map_int_eq(uintptr_t a, uintptr_t b)
{
    return static_cast<int32_t>(a) == static_cast<int32_t>(b) ? 1 : 0;
}
