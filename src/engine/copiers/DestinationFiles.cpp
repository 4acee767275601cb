#include "engine/copiers/DestinationFiles.h"

#include "engine/tasks/CopyTask.h"
#include "mapfiles/PathTests.h"
#include "platform/FileSystemFlush.h"
#include "platform/Files.h"
#include "platform/TempFiles.h"

#include <algorithm>
#include <vector>

namespace tolva {

using platform::FileHandle;
using platform::FileTime;
using platform::kInvalidFile;
using platform::SeekFile;
using platform::SeekOrigin;

namespace {

// Makes the folder of a destination with every missing parent.
platform::Result<void> MakeDestFolder(const std::string& dir) {
    if (!dir.empty() && !(mapfiles::ShellPathExists(dir) && mapfiles::ShellPathIsDir(dir)))
        return platform::MakeDirs(dir);
    return {};
}

} // namespace

platform::Result<void> CreateDestTemp(const std::string& fileName, uint32_t flags, int64_t preSize,
                                      bool cleanFolder, platform::TTempFile& temp) {
    const std::string dir = platform::PathDir(fileName);
    if (cleanFolder) {
        if (auto made = MakeDestFolder(dir); !made)
            return made;
        std::vector<std::string> removed;
        platform::RemoveStaleTempFiles(dir, removed);
    }
    if (auto created = platform::TTempFile::Create(dir, temp, (flags & kFileFlagNoBuffering) != 0); !created)
        return created;
    // The reservation only claims the space early; a file system that cannot do it is written all the same.
    if (preSize > 0)
        (void)platform::SetFileLength(temp.Fd(), preSize);
    return {};
}

platform::Result<void> CommitDestTemp(platform::TTempFile& temp, const std::string& fileName,
                                      FileTime lastWrite, int64_t size, bool flush, bool exactLength) {
    const FileHandle h = temp.Fd();
    // The last write may have gone up to a sector past the end, or the file was pre-sized longer.
    auto at = [&](SeekOrigin origin) {
        const auto position = SeekFile(h, origin, 0);
        return position ? position.value() : -1;
    };
    if (!exactLength && (at(SeekOrigin::FromCurrent) != size || at(SeekOrigin::FromEnd) != size)) {
        if (auto cut = platform::SetFileLength(h, size); !cut)
            return cut;
    }
    if (auto timed = platform::SetLastWriteTime(h, lastWrite); !timed)
        return timed;
    if (flush) {
        if (auto flushed = platform::FlushToDisk(h); !flushed)
            return flushed;
    }
    if (auto moded = temp.TakeModeOf(fileName); !moded)
        return moded;
    return temp.Commit(fileName, true, flush);
}

platform::Result<void> FlushDestinationFileSystems(const std::vector<TFileListRecord>& files) {
    platform::Result<void> result;
    std::vector<uint64_t> flushed;
    std::string lastFolder;
    for (const auto& file : files) {
        std::string folder = platform::PathDir(file.Dest);
        if (folder == lastFolder)
            continue;
        lastFolder = std::move(folder);
        const uint64_t fs = platform::FileSystemIdOf(file.Dest);
        if (fs == 0 || std::find(flushed.begin(), flushed.end(), fs) != flushed.end())
            continue;
        flushed.push_back(fs);
        if (auto done = platform::FlushFileSystemOf(file.Dest); !done && result)
            result = done;
    }
    return result;
}

void FlushFile(const std::string& fileName) {
    const auto h = platform::OpenForWriting(fileName);
    if (!h)
        return;
    (void)platform::FlushToDisk(h.value());
    (void)platform::CloseFile(h.value());
}

} // namespace tolva
