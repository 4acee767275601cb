#include "platform/FileHash.h"

#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <xxhash.h>

namespace platform {

Result<uint64_t> HashFileContent(const std::string& path) {
    const Result<FileHandle> opened = OpenForReading(path, true);
    if (!opened)
        return opened.error();
    const FileHandle h = opened.value();
    // Direct reads need memory aligned to the device's unit, which a page is a multiple of. A large file
    // is read in large pieces, each a request the disk serves at its speed; a small one in one read of
    // a buffer no larger than itself.
    constexpr int64_t kPage = 4096;
    constexpr int64_t kLargest = int64_t{8} << 20;
    const auto facts = GetFileFacts(h);
    const int64_t size = facts ? facts.value().Size : kLargest;
    const auto bufferSize = static_cast<size_t>(std::clamp((size + kPage) / kPage * kPage, kPage, kLargest));
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(kPage, bufferSize), &std::free);
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!buffer || !state) {
        (void)CloseFile(h);
        return Error::FromErrno(ENOMEM, path);
    }
    XXH3_64bits_reset(state.get());
    for (;;) {
        // A direct read at the end of the file returns what is left, however short.
        const Result<int64_t> read = ReadFile(h, buffer.get(), static_cast<int64_t>(bufferSize));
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
        if (n < static_cast<int64_t>(bufferSize))
            break;
    }
    (void)CloseFile(h);
    return static_cast<uint64_t>(XXH3_64bits_digest(state.get()));
}

} // namespace platform
