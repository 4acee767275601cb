#include "platform/BulkMemory.h"

#include "platform/Memory.h"

#include <cstdint>
#include <mutex>

namespace platform {
namespace {

// One huge page on x86-64 and most ARM systems. A region is aligned to its size, so the region of a
// block is found from the block's address alone.
constexpr std::size_t RegionSize = std::size_t{2} << 20;
// Larger blocks come from the ordinary heap: a few of them would leave a region mostly empty.
constexpr std::size_t LargeBlock = std::size_t{64} << 10;
constexpr std::size_t Alignment = alignof(std::max_align_t);

struct TRegion {
    std::size_t Live = 0; // blocks handed out and not yet released
};
constexpr std::size_t HeaderSize = (sizeof(TRegion) + Alignment - 1) / Alignment * Alignment;

struct TState {
    std::mutex Lock;
    TRegion* Current = nullptr; // the region new blocks are carved from
    std::size_t Used = 0;       // bytes of it handed out, header included
};

// Never destroyed: blocks may still be released while the program's statics go away.
TState& State() {
    static TState* state = new TState;
    return *state;
}

TRegion* RegionOf(void* block) {
    return reinterpret_cast<TRegion*>(reinterpret_cast<std::uintptr_t>(block) & ~(RegionSize - 1));
}

TRegion* NewRegion() {
    const Result<void*> region = AllocAlignedPages(static_cast<int64_t>(RegionSize));
    if (!region)
        throw std::bad_alloc();
    return new (region.value()) TRegion;
}

} // namespace

void* BulkAllocate(std::size_t bytes) {
    if (bytes > LargeBlock)
        return ::operator new(bytes);
    const std::size_t size = bytes == 0 ? Alignment : (bytes + Alignment - 1) / Alignment * Alignment;
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Current || s.Used + size > RegionSize) {
        TRegion* fresh = NewRegion();
        if (s.Current && s.Current->Live == 0)
            FreeAlignedPages(s.Current, static_cast<int64_t>(RegionSize));
        s.Current = fresh;
        s.Used = HeaderSize;
    }
    void* block = reinterpret_cast<char*>(s.Current) + s.Used;
    s.Used += size;
    ++s.Current->Live;
    return block;
}

void BulkRelease(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    if (bytes > LargeBlock) {
        ::operator delete(block);
        return;
    }
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    TRegion* region = RegionOf(block);
    if (--region->Live > 0)
        return;
    if (region == s.Current)
        s.Used = HeaderSize; // empty again: new blocks start at its front
    else
        FreeAlignedPages(region, static_cast<int64_t>(RegionSize));
}

} // namespace platform
