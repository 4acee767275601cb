#include "engine/copiers/EngineFiles.h"

#include "mapfiles/PathTests.h"
#include "platform/Disks.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TempFiles.h"

#include <cerrno>
#include <vector>

namespace tolva {

FileHandle OpenSourceFile(const std::string& fileName, uint32_t flags) {
    return platform::OpenForReading(fileName, (flags & kFileFlagNoBuffering) != 0);
}

namespace {

// Makes the folder of a destination with every missing parent: 0, or the system's error code.
int MakeDestFolder(const std::string& dir) {
    if (!dir.empty() && !(mapfiles::ShellPathExists(dir) && mapfiles::ShellPathIsDir(dir))) {
        if (!platform::MakeDirs(dir))
            return platform::LastSystemError();
    }
    return 0;
}

} // namespace

FileHandle CreateDestFile(const std::string& fileName, uint32_t flags, int64_t preSize) {
    if (const int error = MakeDestFolder(platform::PathDir(fileName)); error != 0) {
        EngineLastError = error;
        return kInvalidFile;
    }
    FileHandle h = platform::CreateForWriting(fileName, (flags & kFileFlagNoBuffering) != 0);
    if (h != kInvalidFile && preSize > 0)
        platform::SetFileLength(h, preSize);
    return h;
}

bool FinishFile(FileHandle h, const std::string& fileName, FileTime lastWrite, int64_t size) {
    if (SeekFile(h, SeekOrigin::FromCurrent, 0) == size) {
        platform::SetLastWriteTime(h, lastWrite);
        platform::CloseFile(h);
        return true;
    }
    // The last write went up to a sector past the end (or the file was pre-sized longer): cut it back
    // through a cached handle, which may end the file anywhere.
    platform::CloseFile(h);
    FileHandle w = platform::OpenForWriting(fileName);
    if (w != kInvalidFile) {
        platform::SetFileLength(w, size);
        platform::SetLastWriteTime(w, lastWrite);
        platform::CloseFile(w);
    }
    return true;
}

int CreateDestTemp(const std::string& fileName, uint32_t flags, int64_t preSize, bool cleanFolder,
                   platform::TTempFile& temp) {
    const std::string dir = platform::PathDir(fileName);
    if (const int error = MakeDestFolder(dir); error != 0)
        return error;
    if (cleanFolder) {
        std::vector<std::string> removed;
        platform::RemoveStaleTempFiles(dir, removed);
    }
    if (const auto r = platform::TTempFile::Create(dir, temp, (flags & kFileFlagNoBuffering) != 0); !r.Ok())
        return r.Code;
    if (preSize > 0)
        platform::SetFileLength(temp.Fd(), preSize);
    return 0;
}

int CommitDestTemp(platform::TTempFile& temp, const std::string& fileName, FileTime lastWrite, int64_t size,
                   bool flush) {
    const FileHandle h = temp.Fd();
    // The last write may have gone up to a sector past the end, or the file was pre-sized longer.
    if (SeekFile(h, SeekOrigin::FromCurrent, 0) != size || SeekFile(h, SeekOrigin::FromEnd, 0) != size) {
        if (!platform::SetFileLength(h, size))
            return platform::LastSystemError();
    }
    if (!platform::SetLastWriteTime(h, lastWrite))
        return platform::LastSystemError();
    if (flush && !platform::FlushToDisk(h))
        return platform::LastSystemError();
    if (const auto r = temp.TakeModeOf(fileName); !r.Ok())
        return r.Code;
    if (const auto r = temp.Commit(fileName, true, flush); !r.Ok())
        return r.Code;
    return 0;
}

void FlushFile(const std::string& fileName) {
    FileHandle h = platform::OpenForWriting(fileName);
    if (h == kInvalidFile)
        return;
    platform::FlushToDisk(h);
    platform::CloseFile(h);
}

int64_t GetFileSize64(const std::string& fileName) {
    int64_t size = platform::RegularFileSize(fileName);
    return size < 0 ? 0 : size;
}

bool AllocBlock(void*& p, int32_t size, std::string& reason) {
    if (size <= 0) {
        p = nullptr;
        reason = "Pointer not assigned";
        return false;
    }
    p = platform::AllocPages(size, p, ctMemAllocNoCache == 1);
    if (!p) {
        reason = "Could not reserve or commit memory";
        return false;
    }
    return true;
}

void FreeBlock(void* p, int32_t size) {
    platform::FreePages(p, size);
}

int64_t GetFreeSpace(const std::string& path) {
    return platform::FreeSpace(path);
}

bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize) {
    pageSize = platform::PageSize();
    return platform::QueryPhysicalMemory(totalPhys, availPhys);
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
