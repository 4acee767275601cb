#pragma once

// Copy memory straight from the system, and what the machine has of it.

#include "platform/Result.h"

#include <cstdint>

namespace platform {

/// The memory page size in bytes.
int32_t PageSize();

/// Maps size bytes of zeroed, page-aligned read-write memory. hint is a preferred address, nullptr to let the
/// system choose. noCache asks for memory that the processor does not cache; there is no such request from
/// user space here, so it is accepted and ignored.
Result<void*> AllocPages(int64_t size, void* hint, bool noCache);

/// Returns memory from AllocPages with the size it was asked for.
void FreePages(void* p, int64_t size);

/// Read-write memory of size bytes (a power of two, a multiple of the page size) that starts at a multiple
/// of size, so that the start of such a region is found from any address inside it. Where the system can,
/// it backs the region with huge pages.
Result<void*> AllocAlignedPages(int64_t size);

/// Returns memory from AllocAlignedPages with the size it was asked for.
void FreeAlignedPages(void* p, int64_t size);

struct PhysicalMemory {
    int64_t Total = 0;
    /// The part available to new work without swapping.
    int64_t Available = 0;
};

/// The machine's physical memory.
Result<PhysicalMemory> QueryPhysicalMemory();

} // namespace platform
