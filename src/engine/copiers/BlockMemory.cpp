/*
 * Obtains and returns page memory, turning a bad size or a refused request into an error value
 * that the caller must check.
 */
#include "engine/copiers/BlockMemory.h"

#include "platform/Memory.h"

namespace tolva {

platform::Result<void*> AllocBlock(int32_t size, bool noCache) {
    if (size <= 0)
        return platform::Error{0, {}, "Pointer not assigned"};
    auto p = platform::AllocPages(size, nullptr, noCache);
    if (!p)
        return platform::Error{p.code(), {}, "Could not reserve or commit memory"};
    return p;
}

void FreeBlock(void* p, int32_t size) {
    platform::FreePages(p, size);
}

} // namespace tolva
