#pragma once

// Memory for data that the map list holds by the hundred thousand: small blocks carved from large
// regions that the system may back with huge pages.
//
// Filling such a list from separate small allocations touches tens of thousands of fresh pages, and
// on a virtual machine each first touch of a page costs more than reading the file the data came
// from. A region of large pages is touched once per region instead. A region goes back to the
// system when its last block is released.

#include <cstddef>
#include <new>

namespace platform {

/// A block of at least bytes bytes, aligned for any type. Throws std::bad_alloc when memory runs out.
/// Safe to call from several threads.
void* BulkAllocate(std::size_t bytes);

/// Gives back a block from BulkAllocate with the size it was asked for.
void BulkRelease(void* block, std::size_t bytes) noexcept;

/// BulkAllocate as a standard allocator, for the containers of such data.
template <class T> struct TBulkAllocator {
    using value_type = T;

    TBulkAllocator() = default;
    template <class U> TBulkAllocator(const TBulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(BulkAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { BulkRelease(p, n * sizeof(T)); }

    template <class U> bool operator==(const TBulkAllocator<U>&) const noexcept { return true; }
};

} // namespace platform
