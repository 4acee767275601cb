#include "platform/FileHash.h"

#include "platform/RawFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <xxhash.h>

namespace platform {

Result<uint64_t> HashFileContent(const std::string& path) {
    // Direct reads need memory aligned to the device's unit; a page-aligned megabyte suits them all.
    constexpr size_t kBuffer = 1 << 20;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, kBuffer), &std::free);
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!buffer || !state)
        return Error::FromErrno(ENOMEM, path);
    const Result<FileHandle> opened = OpenForReading(path, true);
    if (!opened)
        return opened.error();
    const FileHandle h = opened.value();
    XXH3_64bits_reset(state.get());
    for (;;) {
        // A direct read at the end of the file returns what is left, however short.
        const Result<int64_t> read = ReadFile(h, buffer.get(), kBuffer);
        if (!read) {
            (void)CloseFile(h);
            Error e = read.error();
            e.Path = path;
            return e;
        }
        const int64_t n = read.value();
        if (n == 0)
            break;
        XXH3_64bits_update(state.get(), buffer.get(), static_cast<size_t>(n));
        if (n < static_cast<int64_t>(kBuffer))
            break;
    }
    (void)CloseFile(h);
    return static_cast<uint64_t>(XXH3_64bits_digest(state.get()));
}

} // namespace platform
