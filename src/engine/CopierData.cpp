/*
 * Obtains and frees memory of the task's block size, keeping a failed allocation's error text
 * until it is taken.
 */
#include "engine/CopierData.h"

#include "engine/TolvaCommon.h"

namespace tolva {

std::string TCopierData::TakeErrorText() {
    std::string text;
    text.swap(errorText_);
    return text;
}

char* TCopierData::AllocateMemory() {
    void* p = nullptr;
    if (!AllocBlock(p, task_.Profile.BlockSize, errorText_))
        return nullptr;
    return static_cast<char*>(p);
}

// Nulling the caller's pointer makes a second call do nothing.
void TCopierData::ReleaseMemory(char*& memory) {
    if (memory != nullptr) {
        FreeBlock(memory, task_.Profile.BlockSize);
        memory = nullptr;
    }
}

} // namespace tolva
