// Host memory pools.
//
// Blocks come from extents by bumping a cursor, so the millions of small
// records a run makes cost a compare and an add each. Every size is rounded
// up to 16 bytes, which keeps each block 16-byte aligned because extents are.
// A released block goes to a free list: small blocks by size class, larger
// ones to a map by size for best fit. A block handed out again is cleared, because the module
// relies on every block being zero-filled.
//
// Fresh extents are zero-filled when made and the bump region is never
// written before it is handed out, so only reused blocks need clearing.
#include "pool.h"

#include "quiet_thread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define ZDL_POOL_MAP_EXTENTS 1
#endif

namespace zdl::host {

namespace {

constexpr uint64_t kAlign = 16;
constexpr uint64_t kExtentBytes = 64 * 1024;
constexpr uint64_t kMaxExtentBytes = 4 * 1024 * 1024;
// Blocks up to this size are reused only by exact size class; bigger ones
// are reused best-fit from one list and split.
constexpr uint64_t kSmallLimit = 1024;
constexpr size_t kSmallClasses = kSmallLimit / kAlign + 1;

uint64_t round_up(uint64_t size)
{
    if (size == 0) size = 1;
    if (size > UINT64_MAX - (kAlign - 1)) return 0;  // cannot be satisfied
    return (size + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

// Extents come from the system already zero, so a pool of gigabytes is not
// cleared byte by byte. Small ones come from calloc. One of 2 MiB or more is
// mapped on a 2 MiB boundary and offered for huge pages: a large run touches
// gigabytes of fresh records once each, and with 4 KiB pages that first
// touch (a page fault per page) and the TLB misses of the lookups that
// follow cost more than building the records. The extent sizes, and so
// the pool's statistics, do not depend on where the memory comes from.
#if ZDL_POOL_MAP_EXTENTS
constexpr uint64_t kHugePage = 2 * 1024 * 1024;
#endif

// A pool that has grown this far is a large run's: from here on its next
// extent is made ahead. The first touch of fresh memory costs the system a
// page fault and a cleared page (a cleared 2 MiB page with huge pages);
// for a run building gigabytes of records that is a sixth of its time or
// more, and it can overlap the work on the extent before. A small run never
// starts the thread.
constexpr uint64_t kAheadFrom = 64 * 1024 * 1024;

struct Pool::Extent {
    char *memory = nullptr;
    uint64_t bytes;
    uint64_t mapped = 0;  // the length of the mapping, 0 for calloc

    explicit Extent(uint64_t n) : bytes(n)
    {
#if ZDL_POOL_MAP_EXTENTS
        if (n >= kHugePage && map(n)) return;
#endif
        memory = static_cast<char *>(std::calloc(n / kAlign, kAlign));
        if (!memory) throw std::bad_alloc();
    }
    ~Extent()
    {
#if ZDL_POOL_MAP_EXTENTS
        if (mapped) {
            munmap(memory, mapped);
            return;
        }
#endif
        std::free(memory);
    }
    Extent(const Extent &) = delete;
    Extent &operator=(const Extent &) = delete;
    char *begin() { return memory; }

    // Writes a zero into every page, so that the system maps and clears
    // them now rather than at the first record placed there. The extent
    // stays all zero.
    void touch()
    {
        const uint64_t page = 4096;
        volatile char *p = memory;
        for (uint64_t at = 0; at < bytes; at += page) p[at] = 0;
    }

private:
#if ZDL_POOL_MAP_EXTENTS
    // Maps n bytes (rounded up to whole pages) on a huge-page boundary by
    // mapping a huge page more and giving back what lies outside. False when
    // the system refuses; calloc is tried then.
    bool map(uint64_t n)
    {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        const uint64_t length = (n + page - 1) / page * page;
        const uint64_t span = length + kHugePage;
        void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
        if (aligned > start) munmap(raw, aligned - start);
        const uintptr_t end = aligned + length;
        if (start + span > end) munmap(reinterpret_cast<void *>(end), start + span - end);
#ifdef MADV_HUGEPAGE
        // Only advice: without huge pages the extent works as before.
        madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
#endif
        memory = reinterpret_cast<char *>(aligned);
        mapped = length;
        return true;
    }
#endif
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
    // Extents grow with the pool (64 KiB doubling to 4 MiB), so a small pool
    // stays small and a large one needs few extents.
    uint64_t standard = kExtentBytes;
    while (standard < kMaxExtentBytes && standard < total_ / 4) standard *= 2;
    uint64_t bytes = std::max(n, standard);
    if (limit_ != 0) {
        if (total_ >= limit_ || limit_ - total_ < n) return nullptr;
        bytes = std::min(bytes, limit_ - total_);
    }
    // Running out of real memory is reported the same way as the limit:
    // an exception must not cross into the module.
    std::unique_ptr<Extent> extent;
    try {
        extent = new_extent(bytes);
        // Grow the extent list geometrically: reserving one more place each
        // time would copy the whole list for every extent a large run adds.
        if (extents_.size() == extents_.capacity()) extents_.reserve(std::max<size_t>(16, extents_.capacity() * 2));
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

std::unique_ptr<Pool::Extent> Pool::new_extent(uint64_t bytes)
{
    std::unique_ptr<Extent> extent;
    if (ahead_.valid()) {
        // get() hands on what the other thread made, or rethrows its
        // bad_alloc; one of another size is unmapped when it goes.
        std::unique_ptr<Extent> made = ahead_.get();
        if (ahead_bytes_ == bytes) extent = std::move(made);
    }
    if (!extent) extent = std::make_unique<Extent>(bytes);
    // The next one, when this is a large pool's standard extent and the
    // limit leaves room for it.
    if (bytes == kMaxExtentBytes && total_ + bytes >= kAheadFrom &&
        (limit_ == 0 || limit_ - total_ - bytes >= 2 * bytes)) {
        ahead_bytes_ = bytes;
        try {
            ahead_ = async_without_ending_signals([bytes] {
                auto next = std::make_unique<Extent>(bytes);
                next->touch();
                return next;
            });
        } catch (const std::system_error &) {
            // No thread to be had: the next extent is made when needed.
        }
    }
    return extent;
}

void *Pool::take_large(uint64_t n)
{
    auto it = large_free_.lower_bound(n);
    if (it == large_free_.end()) return nullptr;
    uint64_t have = it->first;
    char *block = it->second;
    large_free_.erase(it);
    if (have > n) keep_free(block + n, have - n);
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
        large_free_.emplace(n, block);
    }
}

}  // namespace zdl::host
