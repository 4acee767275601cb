/*
 * Gives the copy workers their file and memory routines, and planning its system facts, as thin
 * layers over the platform calls. A destination takes one of two paths: CreateDestFile then
 * FinishFile writes under the final name and ignores failures on completion, while CreateDestTemp
 * then CommitDestTemp writes beside it, renames at the end and returns the first failure of
 * completion. Both paths allow for a last write that ran past the file's size.
 */
#include "engine/copiers/EngineFiles.h"

#include "mapfiles/PathTests.h"
#include "platform/Disks.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TempFiles.h"

#include <cerrno>
#include <vector>

namespace tolva {

platform::Result<FileHandle> OpenSourceFile(const std::string& fileName, uint32_t flags) {
    return platform::OpenForReading(fileName, (flags & kFileFlagNoBuffering) != 0);
}

namespace {

// Makes the folder of a destination with every missing parent.
platform::Result<void> MakeDestFolder(const std::string& dir) {
    // An empty dir means the name has no folder part, so nothing is made. A non-folder under that
    // name still goes to MakeDirs, whose result decides.
    if (!dir.empty() && !(mapfiles::ShellPathExists(dir) && mapfiles::ShellPathIsDir(dir)))
        return platform::MakeDirs(dir);
    return {};
}

} // namespace

platform::Result<FileHandle> CreateDestFile(const std::string& fileName, uint32_t flags, int64_t preSize) {
    if (auto made = MakeDestFolder(platform::PathDir(fileName)); !made)
        return made.error();
    auto h = platform::CreateForWriting(fileName, (flags & kFileFlagNoBuffering) != 0);
    // Pre-sizing only reserves the space early; a file system that cannot do it is written all the same.
    if (h && preSize > 0)
        (void)platform::SetFileLength(h.value(), preSize);
    return h;
}

bool FinishFile(FileHandle h, const std::string& fileName, FileTime lastWrite, int64_t size) {
    const auto position = SeekFile(h, SeekOrigin::FromCurrent, 0);
    // With a size of 10000 and 4096-byte sectors, a padded last write leaves the pointer at 12288,
    // so the file goes on to be cut; a failed seek takes that way too.
    if (position && position.value() == size) {
        (void)platform::SetLastWriteTime(h, lastWrite);
        (void)platform::CloseFile(h);
        return true;
    }
    // The last write went up to a sector past the end (or the file was pre-sized longer): cut it back
    // through a cached handle, which may end the file anywhere.
    (void)platform::CloseFile(h);
    // The length is changed before the time is set, because changing it can renew the last-write
    // time.
    if (const auto w = platform::OpenForWriting(fileName)) {
        (void)platform::SetFileLength(w.value(), size);
        (void)platform::SetLastWriteTime(w.value(), lastWrite);
        (void)platform::CloseFile(w.value());
    }
    return true;
}

platform::Result<void> CreateDestTemp(const std::string& fileName, uint32_t flags, int64_t preSize,
                                      bool cleanFolder, platform::TTempFile& temp) {
    const std::string dir = platform::PathDir(fileName);
    if (auto made = MakeDestFolder(dir); !made)
        return made;
    // The sweep comes before Create, while this destination's own temporary file does not exist
    // yet.
    if (cleanFolder) {
        std::vector<std::string> removed;
        platform::RemoveStaleTempFiles(dir, removed);
    }
    if (auto created = platform::TTempFile::Create(dir, temp, (flags & kFileFlagNoBuffering) != 0); !created)
        return created;
    // As in CreateDestFile: the reservation is a help, not a condition.
    if (preSize > 0)
        (void)platform::SetFileLength(temp.Fd(), preSize);
    return {};
}

platform::Result<void> CommitDestTemp(platform::TTempFile& temp, const std::string& fileName,
                                      FileTime lastWrite, int64_t size, bool flush) {
    const FileHandle h = temp.Fd();
    // The last write may have gone up to a sector past the end, or the file was pre-sized longer.
    auto at = [&](SeekOrigin origin) {
        const auto position = SeekFile(h, origin, 0);
        return position ? position.value() : -1;
    };
    // The pointer is asked for first, since seeking to the end moves it. A failed seek gives -1,
    // which matches no real size and so forces the cut.
    if (at(SeekOrigin::FromCurrent) != size || at(SeekOrigin::FromEnd) != size) {
        if (auto cut = platform::SetFileLength(h, size); !cut)
            return cut;
    }
    if (auto timed = platform::SetLastWriteTime(h, lastWrite); !timed)
        return timed;
    // The content is flushed before the rename, so that the final name does not come to stand for
    // data still in the cache.
    if (flush) {
        if (auto flushed = platform::FlushToDisk(h); !flushed)
            return flushed;
    }
    // Must precede Commit: after the rename the replaced file's mode can no longer be read under
    // that name.
    if (auto moded = temp.TakeModeOf(fileName); !moded)
        return moded;
    return temp.Commit(fileName, true, flush);
}

void FlushFile(const std::string& fileName) {
    const auto h = platform::OpenForWriting(fileName);
    if (!h)
        return;
    (void)platform::FlushToDisk(h.value());
    (void)platform::CloseFile(h.value());
}

int64_t GetFileSize64(const std::string& fileName) {
    int64_t size = platform::RegularFileSize(fileName);
    return size < 0 ? 0 : size;
}

platform::Result<void*> AllocBlock(int32_t size) {
    if (size <= 0)
        return platform::Error{0, {}, "Pointer not assigned"};
    auto p = platform::AllocPages(size, nullptr, ctMemAllocNoCache == 1);
    // Keeps the system's error code under a fixed text; the size check above gives code 0 instead.
    if (!p)
        return platform::Error{p.code(), {}, "Could not reserve or commit memory"};
    return p;
}

void FreeBlock(void* p, int32_t size) {
    platform::FreePages(p, size);
}

int64_t GetFreeSpace(const std::string& path) {
    return platform::FreeSpace(path);
}

bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize) {
    pageSize = platform::PageSize();
    const auto memory = platform::QueryPhysicalMemory();
    // On this failure pageSize is already set, while the two memory totals keep the caller's
    // values.
    if (!memory)
        return false;
    totalPhys = memory.value().Total;
    availPhys = memory.value().Available;
    return true;
}

int32_t GetClusterSize(const std::string& path) {
    return platform::ClusterSize(path);
}

int SameDevice(const std::string& driveA, const std::string& driveB) {
    return platform::SameDisk(driveA, driveB);
}

bool IsNetworkPath(const std::string& path) {
    return platform::IsNetworkPath(path);
}

} // namespace tolva
