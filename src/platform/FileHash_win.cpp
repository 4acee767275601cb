#include "platform/FileHash.h"

#include "platform/Memory.h"
#include "platform/RawFile.h"

#include <cerrno>
#include <memory>
#include <xxhash.h>

namespace platform {

Result<uint64_t> HashFileContent(const std::string& path) {
    // Unbuffered reads need sector-aligned memory; whole pages of a megabyte suit every disk.
    constexpr int64_t kBuffer = 1 << 20;
    const Result<void*> pages = AllocPages(kBuffer, nullptr, false);
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!pages || !state) {
        if (pages)
            FreePages(pages.value(), kBuffer);
        return Error::FromErrno(ENOMEM, path);
    }
    void* buffer = pages.value();
    // A copy is checked while its writer still holds it, before it is renamed into place.
    const Result<FileHandle> opened = OpenForReadingShared(path, true);
    if (!opened) {
        FreePages(buffer, kBuffer);
        return opened.error();
    }
    const FileHandle h = opened.value();
    XXH3_64bits_reset(state.get());
    Result<uint64_t> result = Error::FromErrno(EIO, path);
    for (;;) {
        // An unbuffered read at the end of the file returns what is left, however short.
        const Result<int64_t> read = ReadFile(h, buffer, kBuffer);
        if (!read) {
            Error e = read.error();
            e.Path = path;
            result = e;
            break;
        }
        const int64_t n = read.value();
        if (n > 0)
            XXH3_64bits_update(state.get(), buffer, static_cast<size_t>(n));
        if (n < kBuffer) {
            result = static_cast<uint64_t>(XXH3_64bits_digest(state.get()));
            break;
        }
    }
    (void)CloseFile(h);
    FreePages(buffer, kBuffer);
    return result;
}

} // namespace platform
