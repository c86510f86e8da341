// Host memory pools.
//
// Blocks come from extents by bumping a cursor, so the millions of small
// records a run makes cost a compare and an add each. Every size is rounded
// up to 16 bytes, which keeps each block 16-byte aligned because extents are.
// A released block goes to a free list: small blocks by size class, larger
// ones to one list where a block records its own size in its first bytes
// while it is free. A block handed out again is cleared, because the module
// relies on every block being zero-filled.
//
// Fresh extents are zero-filled when made and the bump region is never
// written before it is handed out, so only reused blocks need clearing.
#include "pool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zdl::host {

namespace {

constexpr uint64_t kAlign = 16;
constexpr uint64_t kExtentBytes = 64 * 1024;
// Blocks up to this size are reused only by exact size class; bigger ones
// are reused best-fit from one list and split.
constexpr uint64_t kSmallLimit = 1024;
constexpr size_t kSmallClasses = kSmallLimit / kAlign + 1;

// 16 bytes at 16-byte alignment: an array of these is aligned memory that
// std::make_unique value-initialises (zero-fills) for us.
struct alignas(kAlign) Chunk {
    unsigned char bytes[kAlign];
};

uint64_t round_up(uint64_t size)
{
    if (size == 0) size = 1;
    if (size > UINT64_MAX - (kAlign - 1)) return 0;  // cannot be satisfied
    return (size + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

struct Pool::Extent {
    std::unique_ptr<Chunk[]> chunks;
    uint64_t bytes;

    explicit Extent(uint64_t n) : chunks(std::make_unique<Chunk[]>(n / kAlign)), bytes(n) {}
    char *begin() { return reinterpret_cast<char *>(chunks.get()); }
};

Pool::Pool(uint64_t limit) : free_lists_(kSmallClasses), limit_(limit) {}

Pool::~Pool() = default;

void *Pool::allocate(uint64_t size)
{
    uint64_t n = round_up(size);
    if (n == 0) return nullptr;

    // A released block comes back before the pool grows, so a pool that
    // frees as much as it takes stops growing: a small one by its size
    // class, a larger one by best fit, split when it has more than n.
    if (n <= kSmallLimit) {
        std::vector<void *> &list = free_lists_[n / kAlign];
        if (!list.empty()) {
            void *block = list.back();
            list.pop_back();
            std::memset(block, 0, n);
            used_ += n;
            return block;
        }
    } else if (void *block = take_large(n)) {
        return block;
    }

    // The common case: a fresh block from the current extent, already zero.
    if (static_cast<uint64_t>(end_ - cursor_) >= n) {
        char *block = cursor_;
        cursor_ += n;
        used_ += n;
        return block;
    }

    // A small block whose class is empty may still come out of a larger
    // released one rather than a new extent.
    if (n <= kSmallLimit) {
        if (void *block = take_large(n)) return block;
    }

    // A new extent: a block bigger than a standard extent gets one of its own
    // size; otherwise the extent is standard, or what is left under the limit.
    uint64_t bytes = std::max(n, kExtentBytes);
    if (limit_ != 0) {
        if (total_ >= limit_ || limit_ - total_ < n) return nullptr;
        bytes = std::min(bytes, limit_ - total_);
    }
    // Running out of real memory is reported the same way as the limit:
    // an exception must not cross into the module.
    std::unique_ptr<Extent> extent;
    try {
        extent = std::make_unique<Extent>(bytes);
        extents_.reserve(extents_.size() + 1);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    char *base = extent->begin();
    extents_.push_back(std::move(extent));
    total_ += bytes;
    used_ += n;
    if (bytes - n >= static_cast<uint64_t>(end_ - cursor_)) {
        // The new extent has more room left than the current one: bump from
        // it, and keep the old one's tail for reuse.
        keep_free(cursor_, static_cast<uint64_t>(end_ - cursor_));
        cursor_ = base + n;
        end_ = base + bytes;
    } else {
        keep_free(base + n, bytes - n);
    }
    return base;
}

void *Pool::take_large(uint64_t n)
{
    size_t best = large_free_.size();
    uint64_t best_bytes = UINT64_MAX;
    for (size_t i = 0; i < large_free_.size(); ++i) {
        uint64_t have;
        std::memcpy(&have, large_free_[i], sizeof have);
        if (have < n || have >= best_bytes) continue;
        best = i;
        best_bytes = have;
        if (have == n) break;
    }
    if (best == large_free_.size()) return nullptr;

    char *block = static_cast<char *>(large_free_[best]);
    large_free_[best] = large_free_.back();
    large_free_.pop_back();
    if (best_bytes > n) keep_free(block + n, best_bytes - n);
    std::memset(block, 0, n);
    used_ += n;
    return block;
}

void Pool::release(void *block, uint64_t size)
{
    if (!block) return;
    uint64_t n = round_up(size);
    if (n == 0) return;
    used_ -= std::min(used_, n);
    keep_free(static_cast<char *>(block), n);
}

void Pool::keep_free(char *block, uint64_t n)
{
    if (n < kAlign) return;
    if (n <= kSmallLimit) {
        free_lists_[n / kAlign].push_back(block);
    } else {
        std::memcpy(block, &n, sizeof n);
        large_free_.push_back(block);
    }
}

}  // namespace zdl::host
