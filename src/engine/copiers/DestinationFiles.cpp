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

platform::Result<void> FlushOneFile(const std::string& fileName) {
    auto h = platform::OpenForWriting(fileName);
    // A copy of a read-only source is read-only too; where the system flushes through any handle, one
    // for reading does.
    if (!h)
        h = platform::OpenForReading(fileName, false);
    if (!h)
        return h.error();
    auto flushed = platform::FlushToDisk(h.value());
    (void)platform::CloseFile(h.value());
    return flushed;
}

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
    std::vector<uint64_t> flushed;
    std::vector<uint64_t> refused;
    std::string lastFolder;
    for (const auto& file : files) {
        std::string folder = platform::PathDir(file.Dest);
        if (folder == lastFolder)
            continue;
        lastFolder = std::move(folder);
        const uint64_t fs = platform::FileSystemIdOf(file.Dest);
        if (fs == 0 || std::find(flushed.begin(), flushed.end(), fs) != flushed.end() ||
            std::find(refused.begin(), refused.end(), fs) != refused.end())
            continue;
        if (platform::FlushFileSystemOf(file.Dest))
            flushed.push_back(fs);
        else
            refused.push_back(fs);
    }
    if (refused.empty())
        return {};
    // A file system that cannot be flushed whole (on Windows only an administrator may open a volume)
    // has the files of this copy flushed one by one instead; only a file that then fails is an error.
    platform::Result<void> result;
    for (const auto& file : files) {
        const uint64_t fs = platform::FileSystemIdOf(file.Dest);
        if (std::find(refused.begin(), refused.end(), fs) == refused.end())
            continue;
        if (auto done = FlushOneFile(file.Dest); !done && result)
            result = done;
    }
    return result;
}

void FlushFile(const std::string& fileName) {
    (void)FlushOneFile(fileName);
}

} // namespace tolva
