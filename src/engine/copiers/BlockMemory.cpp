#include "engine/copiers/BlockMemory.h"

#include "platform/Memory.h"

namespace tolva {

bool AllocBlock(void*& p, int32_t size, bool noCache, std::string& reason) {
    if (size <= 0) {
        p = nullptr;
        reason = "Pointer not assigned";
        return false;
    }
    p = platform::AllocPages(size, p, noCache);
    if (!p) {
        reason = "Could not reserve or commit memory";
        return false;
    }
    return true;
}

void FreeBlock(void* p, int32_t size) {
    platform::FreePages(p, size);
}

} // namespace tolva
