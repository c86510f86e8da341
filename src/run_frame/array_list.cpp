#include "array_list.h"

#include <cstring>

#include "host/host.h"
#include "string_equals.h"

/* The sort swaps by-value elements through a buffer of this size; larger
 * records belong in by-pointer lists. */
enum { SORT_SWAP_BYTES = 1024 };

static inline char *value_at(void *items, int32_t i, uint64_t type_size)
{
    return static_cast<char *>(items) + static_cast<uint64_t>(i) * type_size;
}

static inline const char *value_at(const void *items, int32_t i, uint64_t type_size)
{
    return static_cast<const char *>(items) + static_cast<uint64_t>(i) * type_size;
}

/* By-pointer lists keep their slots as void* whatever the owner's record
 * type is; the element size of such a list is one address. */
static inline uint64_t slot_bytes(uint64_t type_size, int16_t by_value)
{
    return by_value ? type_size : sizeof(void *);
}

void new_array_list(void **items, int32_t *size, int32_t *capacity, uint64_t type_size, int16_t by_value,
                    pool_handle pool)
{
    ZDL_ASSERT(*capacity >= 0);
    /* A list with room for nothing would have to grow before its first
     * element anyway; owners that ask for 0 get one place. */
    if (*capacity == 0) *capacity = 1;
    if (!by_value) ZDL_ASSERT(sizeof(void*) >= type_size);
    *items = base_malloc(pool, static_cast<uint64_t>(*capacity) * type_size, ZDL_FILE, __LINE__);
    *size = 0;
}

void delete_array_list(void **items, int32_t *size, int32_t *capacity, uint64_t type_size, pool_handle pool)
{
    if (*items) base_free(pool, *items, static_cast<uint64_t>(*capacity) * type_size, ZDL_FILE, __LINE__);
    *items = nullptr;
    *size = 0;
    *capacity = 0;
}

void add_array_list(void **items, int32_t *size, int32_t *capacity, const void *element, int32_t index,
                    uint64_t type_size, int16_t by_value, pool_handle pool)
{
    if (*size >= *capacity) {
        /* Half again plus one: amortised constant insertion, and a deleted
         * list (capacity 0) comes back with one place. */
        int32_t grown = *capacity * 3 / 2 + 1;
        uint64_t old_bytes = static_cast<uint64_t>(*capacity) * type_size;
        void *array = base_malloc(pool, static_cast<uint64_t>(grown) * type_size, ZDL_FILE, __LINE__);
        if (*items && old_bytes > 0) std::memcpy(array, *items, old_bytes);
        base_free(pool, *items, old_bytes, ZDL_FILE, __LINE__);
        *items = array;
        *capacity = grown;
    }
    ZDL_ASSERT(*capacity > *size);

    if (index < 0 || index >= *size) index = *size;

    uint64_t slot = slot_bytes(type_size, by_value);
    char *base = static_cast<char *>(*items);
    if (index < *size)
        std::memmove(base + static_cast<uint64_t>(index + 1) * slot, base + static_cast<uint64_t>(index) * slot,
                     static_cast<uint64_t>(*size - index) * slot);
    if (by_value)
        std::memcpy(base + static_cast<uint64_t>(index) * slot, element, type_size);
    else
        static_cast<void **>(*items)[index] = const_cast<void *>(element);
    *size += 1;
}

int32_t index_array_list(const void *items, int32_t size, const void *element, uint64_t type_size,
                         int16_t by_value)
{
    /* From the end: the recently added elements are the ones callers look
     * for, and "the last equal element" is what removal takes out. */
    if (by_value) {
        for (int32_t i = size - 1; i >= 0; --i)
            if (std::memcmp(value_at(items, i, type_size), element, type_size) == 0) return i;
    } else {
        const void *const *slots = static_cast<const void *const *>(items);
        for (int32_t i = size - 1; i >= 0; --i)
            if (slots[i] == element) return i;
    }
    return -1;
}

void remove_array_list(void *items, int32_t *size, const void *element, uint64_t type_size, int16_t by_value)
{
    int32_t i = index_array_list(items, *size, element, type_size, by_value);
    if (i < 0) return;
    uint64_t slot = slot_bytes(type_size, by_value);
    char *base = static_cast<char *>(items);
    if (i < *size - 1)
        std::memmove(base + static_cast<uint64_t>(i) * slot, base + static_cast<uint64_t>(i + 1) * slot,
                     static_cast<uint64_t>(*size - 1 - i) * slot);
    *size -= 1;
}

int32_t find_first_index_ge_ordered_array(const void *items, int32_t size, array_list_compare_fn compare,
                                          array_list_key_fn key_of, const void *key)
{
    const void *const *slots = static_cast<const void *const *>(items);
    int32_t lo = 0;
    int32_t hi = size - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (compare(key_of(slots[mid]), key) < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    /* The search may stop one place past the first candidate; the forward
     * scan settles it, so equal keys always resolve to the first of them. */
    for (int32_t i = lo - 1 > 0 ? lo - 1 : 0; i < size; ++i)
        if (compare(key_of(slots[i]), key) >= 0) return i;
    return -1;
}

void *find_first_ge_ordered_array(const void *items, int32_t size, array_list_compare_fn compare,
                                  array_list_key_fn key_of, const void *key)
{
    int32_t i = find_first_index_ge_ordered_array(items, size, compare, key_of, key);
    return i < 0 ? nullptr : static_cast<void *const *>(items)[i];
}

void add_ordered_array(void **items, int32_t *size, int32_t *capacity, const void *element,
                       array_list_compare_fn compare, array_list_key_fn key_of, pool_handle pool)
{
    /* Before the first element whose key is not less: among equal keys the
     * newest comes first, which later walks of these arrays rely on. */
    int32_t index = find_first_index_ge_ordered_array(*items, *size, compare, key_of, key_of(element));
    add_array_list(items, size, capacity, element, index, sizeof(void *), 0, pool);
}

void sort_ordered_array(void *items, int32_t size, uint64_t type_size, int16_t by_value,
                        array_list_compare_fn compare)
{
    /* A plain bubble sort with every pass run: only a strictly smaller later
     * element moves forward, so equal elements keep their order. */
    if (by_value) {
        ZDL_ASSERT(type_size <= SORT_SWAP_BYTES);
        char swap[SORT_SWAP_BYTES];
        int32_t n = size - 1;
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k <= size - 2 - j; ++k) {
                char *a = value_at(items, k, type_size);
                char *b = value_at(items, k + 1, type_size);
                if (compare(b, a) < 0) {
                    std::memcpy(swap, a, type_size);
                    std::memcpy(a, b, type_size);
                    std::memcpy(b, swap, type_size);
                }
            }
        }
    } else {
        void **slots = static_cast<void **>(items);
        int32_t n = size - 1;
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k <= size - 2 - j; ++k) {
                if (compare(slots[k + 1], slots[k]) < 0) {
                    void *t = slots[k];
                    slots[k] = slots[k + 1];
                    slots[k + 1] = t;
                }
            }
        }
    }
}

int array_list_ptr_eq(const void *a, const void *b)
{
    return a == b ? 1 : 0;
}

int array_list_string_eq(const void *a, const void *b)
{
    const char *x = static_cast<const char *>(a);
    const char *y = static_cast<const char *>(b);
    return wzstcom(x, wzstlen(x), y, wzstlen(y)) == 0 ? 1 : 0;
}

int index_array_list_char(char **texts, int32_t count, const char *text)
{
    for (int32_t i = 0; i < count; ++i)
        if (string_equals(texts[i], text)) return 1;
    return 0;
}
