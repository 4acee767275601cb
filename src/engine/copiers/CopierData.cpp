/*
 * Keeps what the copier threads report until someone collects it, and manages block memory by the
 * task's settings. The Take methods empty what they return, so a second call finds nothing.
 * Failure details and warnings go through one mutex, since several threads may report them.
 */
#include "engine/copiers/CopierData.h"

#include "engine/copiers/BlockMemory.h"
#include "engine/progress/WorkerMessages.h"

namespace tolva {

std::string TCopierData::TakeErrorText() {
    std::string text;
    text.swap(errorText_);
    return text;
}

// The first failure wins: if code 5 is noted and then 32, LastError, line and path stay those of
// 5. Taking the line or path does not reopen this for later failures.
void TCopierData::NoteFailure(int32_t code, const std::string& path, const std::string& operation) {
    std::lock_guard lock(failureMutex_);
    if (failed_)
        return;
    failed_ = true;
    LastError = code;
    failureLine_ = FailureLine(operation, path);
    failurePath_ = path;
}

std::string TCopierData::TakeFailureLine() {
    std::lock_guard lock(failureMutex_);
    return std::exchange(failureLine_, {});
}

void TCopierData::NoteWarning(std::string line) {
    std::lock_guard lock(failureMutex_);
    warnings_.push_back(std::move(line));
}

std::vector<std::string> TCopierData::TakeWarnings() {
    std::lock_guard lock(failureMutex_);
    return std::exchange(warnings_, {});
}

std::string TCopierData::TakeFailurePath() {
    std::lock_guard lock(failureMutex_);
    return std::exchange(failurePath_, {});
}

char* TCopierData::AllocateMemory() {
    const auto p = AllocBlock(task_.Profile.BlockSize, task_.Settings.ctMemAllocNoCache == 1);
    if (!p) {
        errorText_ = p.error().Text;
        return nullptr;
    }
    return static_cast<char*>(p.value());
}

void TCopierData::ReleaseMemory(char*& memory) {
    if (memory != nullptr) {
        FreeBlock(memory, task_.Profile.BlockSize);
        memory = nullptr;
    }
}

} // namespace tolva
