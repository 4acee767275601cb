#include "platform/FileHash.h"

#include "platform/RawFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <xxhash.h>

namespace platform {

SysResult HashFileContent(const std::string& path, uint64_t& hash) {
    // Direct reads need memory aligned to the device's unit; a page-aligned megabyte suits them all.
    constexpr size_t kBuffer = 1 << 20;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, kBuffer), &std::free);
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!buffer || !state)
        return SysResult::FromErrno(ENOMEM);
    const FileHandle h = OpenForReading(path, true);
    if (h == kInvalidFile)
        return SysResult::FromErrno(LastSystemError());
    XXH3_64bits_reset(state.get());
    for (;;) {
        // A direct read at the end of the file returns what is left, however short.
        const int64_t n = ReadFile(h, buffer.get(), kBuffer);
        if (n < 0) {
            const int e = LastSystemError();
            CloseFile(h);
            return SysResult::FromErrno(e);
        }
        if (n == 0)
            break;
        XXH3_64bits_update(state.get(), buffer.get(), static_cast<size_t>(n));
        if (n < static_cast<int64_t>(kBuffer))
            break;
    }
    CloseFile(h);
    hash = XXH3_64bits_digest(state.get());
    return SysResult::Success();
}

} // namespace platform
