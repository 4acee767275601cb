#pragma once

// The source side of a copy: opening a source for reading and measuring it. Neither throws: an open
// that fails returns its error as a platform::Result.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/RawFile.h"
#include "platform/Result.h"

namespace tolva {

struct TFileListRecord;

using platform::FileHandle;
using platform::FileTime;
using platform::kInvalidFile;
using platform::SeekOrigin;

/// Moves the file pointer: SeekFile(handle, origin, offset) gives the new position.
using platform::SeekFile;

/// Opens an existing file for reading at position 0. With kFileFlagNoBuffering in flags the system cache
/// is bypassed where the file system allows it, and the file is opened cached where it does not.
/// The caller reports a failure.
platform::Result<FileHandle> OpenSourceFile(const std::string& fileName, uint32_t flags);

/// Reads the sources of a task into the system cache ahead of its reading thread, on a thread of its
/// own, so that the disk has several files' reads to serve at once instead of one after the other. It
/// keeps at most a window of files and bytes ahead of the reader, and stops and is joined when it goes.
class TSourcePrefetch {
public:
    explicit TSourcePrefetch(const std::vector<TFileListRecord>& files);
    ~TSourcePrefetch();
    TSourcePrefetch(const TSourcePrefetch&) = delete;
    TSourcePrefetch& operator=(const TSourcePrefetch&) = delete;

    /// The file the reader is at; the window moves on with it.
    void ReaderAt(int index) { readerAt_.store(index, std::memory_order_relaxed); }

private:
    void Run();

    const std::vector<TFileListRecord>& files_;
    std::atomic<int> readerAt_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// The size of a file by name, 0 when there is none.
int64_t GetFileSize64(const std::string& fileName);

} // namespace tolva
