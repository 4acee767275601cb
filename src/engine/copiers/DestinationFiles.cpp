#include "engine/copiers/DestinationFiles.h"

#include "engine/tasks/CopyTask.h"
#include "mapfiles/PathTests.h"
#include "platform/Files.h"
#include "platform/TempFiles.h"

#include <vector>

namespace tolva {

using platform::FileHandle;
using platform::kInvalidFile;
using platform::SeekFile;
using platform::SeekOrigin;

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

int CommitDestTemp(platform::TTempFile& temp, const std::string& fileName, platform::FileTime lastWrite,
                   int64_t size, bool flush) {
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

} // namespace tolva
