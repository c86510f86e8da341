// Host memory pools: zero-filled blocks carved from extents, with the
// statistics the module traces (total bytes, bytes free, extents) and an
// optional size limit so that running out of memory can be tested for real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <vector>

namespace zdl::host {

class Pool {
public:
    // limit: the most bytes the pool's extents may total; 0 means no limit.
    explicit Pool(uint64_t limit = 0);
    ~Pool();
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    // A zero-filled block of `size` bytes (at least 1), 16-byte aligned;
    // nullptr when the limit would be passed.
    void *allocate(uint64_t size);
    // Gives back a block of `size` bytes that this pool handed out.
    void release(void *block, uint64_t size);

    uint64_t total_bytes() const { return total_; }      // bytes held in extents
    uint64_t free_bytes() const { return total_ - used_; } // total minus live blocks
    uint64_t extents() const { return extents_.size(); }
    uint64_t live_bytes() const { return used_; }

private:
    struct Extent;
    // A new extent of `bytes`: the one made ahead when it has that size,
    // otherwise one made now. Throws std::bad_alloc like the extent itself.
    std::unique_ptr<Extent> new_extent(uint64_t bytes);
    // Puts n bytes (a multiple of 16) at block on the free list of their size.
    void keep_free(char *block, uint64_t n);
    // The smallest released large block that holds n bytes, cleared; null if none.
    void *take_large(uint64_t n);
    std::vector<std::unique_ptr<Extent>> extents_;
    // Freed blocks by rounded size class, reused (and cleared) first.
    std::vector<std::vector<void *>> free_lists_;
    // Released large blocks by size, so that best fit is a logarithmic lookup:
    // a run frees many grown list arrays and must not scan them all per request.
    std::multimap<uint64_t, char *> large_free_;
    uint64_t limit_;
    uint64_t total_ = 0;
    uint64_t used_ = 0;
    char *cursor_ = nullptr;
    char *end_ = nullptr;
    // A large pool's next standard extent, mapped and first touched on
    // another thread while this one fills the current extent.
    std::future<std::unique_ptr<Extent>> ahead_;
    uint64_t ahead_bytes_ = 0;
};

}  // namespace zdl::host
