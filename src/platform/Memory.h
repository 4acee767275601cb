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

struct PhysicalMemory {
    int64_t Total = 0;
    /// The part available to new work without swapping.
    int64_t Available = 0;
};

/// The machine's physical memory.
Result<PhysicalMemory> QueryPhysicalMemory();

} // namespace platform
