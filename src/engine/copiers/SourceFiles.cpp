/*
 * Opens and measures source files, and warms the system cache for a reading thread from a second
 * thread. That thread polls the index set through ReaderAt and keeps a running byte total for the
 * files between the reader and its own position. The file list is held by reference and must
 * outlive the prefetcher.
 */
#include "engine/copiers/SourceFiles.h"

#include "engine/tasks/CopyTask.h"
#include "platform/Files.h"

#include <chrono>

namespace tolva {

platform::Result<FileHandle> OpenSourceFile(const std::string& fileName, uint32_t flags) {
    return platform::OpenForReading(fileName, (flags & kFileFlagNoBuffering) != 0);
}

namespace {
// Enough to keep the disk's queue busy with small files, little enough to stay in the cache until read.
constexpr int kAheadFiles = 64;
constexpr int64_t kAheadBytes = 64 * 1024 * 1024;
} // namespace

// The thread is the last member declared, so both atomics are ready before Run can look at them.
TSourcePrefetch::TSourcePrefetch(const std::vector<TFileListRecord>& files)
    : files_(files), thread_([this] { Run(); }) {}

TSourcePrefetch::~TSourcePrefetch() {
    stop_.store(true);
    thread_.join();
}

void TSourcePrefetch::Run() {
    const int count = static_cast<int>(files_.size());
    int64_t bytesAhead = 0;
    int windowStart = 0;
    for (int next = 0; next < count && !stop_.load();) {
        const int reader = readerAt_.load(std::memory_order_relaxed);
        for (; windowStart < reader && windowStart < next; ++windowStart)
            bytesAhead -= files_[static_cast<size_t>(windowStart)].Size;
        // With the reader at file 10, file 73 may still be fetched and file 74 waits. The byte
        // limit is tested before a file is added, so one large file can overshoot it.
        if (next - reader >= kAheadFiles || (bytesAhead >= kAheadBytes && next > reader)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (next >= reader) {
            platform::PrefetchFile(files_[static_cast<size_t>(next)].Source);
            bytesAhead += files_[static_cast<size_t>(next)].Size;
        } else {
            // This file's size was never added, so the window start must skip it or the next pass
            // would subtract it.
            windowStart = next + 1; // the reader has passed it already
        }
        ++next;
    }
}

int64_t GetFileSize64(const std::string& fileName) {
    int64_t size = platform::RegularFileSize(fileName);
    return size < 0 ? 0 : size;
}

} // namespace tolva
