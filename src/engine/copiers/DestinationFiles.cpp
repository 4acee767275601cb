#include "engine/copiers/DestinationFiles.h"

#include "engine/progress/WorkerMessages.h"
#include "engine/tasks/CopyTask.h"
#include "mapfiles/PathTests.h"
#include "platform/FileCopy.h"
#include "platform/FileSystemFlush.h"
#include "platform/Files.h"
#include "platform/KeepAttributes.h"
#include "platform/TempFiles.h"

#include <algorithm>
#include <cerrno>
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

platform::Result<void> CompleteDestTemp(platform::TTempFile& temp, const TDestCompletion& completion) {
    const FileHandle h = temp.Fd();
    const int64_t size = completion.Size;
    // The last write may have gone up to a sector past the end, or the file was pre-sized longer.
    auto at = [&](SeekOrigin origin) {
        const auto position = SeekFile(h, origin, 0);
        return position ? position.value() : -1;
    };
    if (!completion.ExactLength && (at(SeekOrigin::FromCurrent) != size || at(SeekOrigin::FromEnd) != size)) {
        if (auto cut = platform::SetFileLength(h, size, completion.Growth); !cut)
            return cut;
    }
    if (completion.LastWrite) {
        if (auto timed = platform::SetLastWriteTime(h, *completion.LastWrite); !timed)
            return timed;
    }
    if (completion.Flush) {
        if (auto flushed = platform::FlushToDisk(h); !flushed)
            return flushed;
    }
    return {};
}

platform::Result<void> PlaceDestTemp(platform::TTempFile& temp, const std::string& source,
                                     const std::string& fileName, bool flush,
                                     std::vector<std::string>& warnings,
                                     const platform::TKeptAttributes& keep) {
    platform::KeepAttributes(source, temp.Fd(), warnings, keep);
    return temp.Commit(fileName, true, flush);
}

platform::Result<void> MakeHardLinks(const std::vector<THardLink>& links,
                                     const platform::TKeptAttributes& keep,
                                     std::vector<std::string>& warnings) {
    for (const THardLink& link : links) {
        auto linked = platform::LinkIntoPlace(link.Existing, link.Dest, false);
        if (linked)
            continue;
        // A file system without hard links (FAT, some network shares) or a file at its limit of names
        // gets a second copy: the bytes arrive, only their sharing is lost.
        const int code = linked.code();
        if (code != EXDEV && code != EPERM && code != EMLINK && code != ENOTSUP && code != EOPNOTSUPP)
            return linked;
        std::vector<std::string> kept;
        platform::TCopyExtras extras;
        extras.AttributeWarnings = &kept;
        extras.Keep = keep;
        if (auto copied = platform::CopyFileIntoPlace(link.Existing, link.Dest, -1, {}, false, extras);
            !copied)
            return copied;
        warnings.push_back(WarningLine(link.Dest, "cannot keep it as a hard link of " + link.Existing + ": " +
                                                      platform::SystemErrorText(code) + "; copied instead"));
        for (const auto& text : kept)
            warnings.push_back(WarningLine(link.Dest, text));
    }
    return {};
}

platform::Result<void> FlushDestinationFileSystems(const std::vector<TFileListRecord>& files) {
    std::vector<uint64_t> flushed;
    std::vector<uint64_t> refused;
    std::vector<uint64_t> fileSystemOf(files.size(), 0); // asked once per folder, kept for the fallback
    std::string lastFolder;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& dest = files[i].Dest;
        std::string folder = platform::PathDir(dest);
        if (i > 0 && folder == lastFolder) {
            fileSystemOf[i] = fileSystemOf[i - 1];
            continue;
        }
        lastFolder = std::move(folder);
        const uint64_t fs = fileSystemOf[i] = platform::FileSystemIdOf(dest);
        if (fs == 0 || std::find(flushed.begin(), flushed.end(), fs) != flushed.end() ||
            std::find(refused.begin(), refused.end(), fs) != refused.end())
            continue;
        if (platform::FlushFileSystemOf(dest))
            flushed.push_back(fs);
        else
            refused.push_back(fs);
    }
    if (refused.empty())
        return {};
    // A file system that cannot be flushed whole (on Windows only an administrator may open a volume)
    // has the files of this copy flushed one by one instead; only a file that then fails is an error.
    platform::Result<void> result;
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::find(refused.begin(), refused.end(), fileSystemOf[i]) == refused.end())
            continue;
        if (auto done = FlushOneFile(files[i].Dest); !done && result)
            result = done;
    }
    return result;
}

void FlushFile(const std::string& fileName) {
    (void)FlushOneFile(fileName);
}

} // namespace tolva
