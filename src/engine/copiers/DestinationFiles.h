#pragma once

// The destination side of a copy: each destination is written into a temporary file beside it and
// renamed over it when complete, so that a copy that stops never leaves a half-written file under the
// destination's name. None of them throws: a routine that can fail returns a platform::Result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeepAttributes.h"
#include "platform/RawFile.h"
#include "platform/Result.h"

namespace platform {
class TTempFile;
}

namespace tolva {

struct TFileListRecord;
struct THardLink;

/// Creates the temporary file that a destination is written into, beside fileName (its folder made
/// first with every missing parent), past the system cache when flags ask for it, and with preSize > 0
/// at that length at once (its blocks reserved, the pointer at 0). cleanFolder is set for the first
/// file a copy writes into a folder: the folder is then made when missing, and our temporary files in
/// it that no running copy holds are removed; the files after it find the folder ready.
platform::Result<void> CreateDestTemp(const std::string& fileName, uint32_t flags, int64_t preSize,
                                      bool cleanFolder, platform::TTempFile& temp);

/// How a destination written into its temporary file is completed.
struct TDestCompletion {
    std::optional<platform::FileTime> LastWrite; // the source's, when times are kept
    int64_t Size = 0;
    bool Flush = false;
    /// The writer wrote Size bytes and no more into a file that was not sized ahead, and moved past no
    /// hole: the file's length is then not asked for.
    bool ExactLength = false;
    /// How the file grows to Size where its end is short of it: a hole moved past at the end stays one.
    platform::TGrowth Growth = platform::TGrowth::Reserve;
};

/// Completes the content of a destination written into temp, before anything is renamed: cuts the sector
/// padding off (or makes up the length of a trailing hole), gives it the source's last-write time and
/// flushes it to the disk when asked. On a failure temp is left for the caller to discard.
platform::Result<void> CompleteDestTemp(platform::TTempFile& temp, const TDestCompletion& completion);

/// Renames a completed temp over fileName (a link there is replaced, never written through), giving it
/// first the attributes of its source as platform::KeepAttributes does; what it could not keep is told in
/// warnings. With flush the folder entry is flushed after the rename. From then on the copy stays. On a
/// failure temp is left for the caller to discard.
platform::Result<void> PlaceDestTemp(platform::TTempFile& temp, const std::string& source,
                                     const std::string& fileName, bool flush,
                                     std::vector<std::string>& warnings,
                                     const platform::TKeptAttributes& keep = {});

/// Makes each of the task's hard links once its files are in place; a file system that cannot link gets a
/// copy of the linked file instead, with a warning line (WarningLine) in warnings. A failure names the
/// link's destination.
platform::Result<void> MakeHardLinks(const std::vector<THardLink>& links,
                                     const platform::TKeptAttributes& keep,
                                     std::vector<std::string>& warnings);

/// Writes the system's buffers of a file to the disk; a file that cannot be opened is left alone.
void FlushFile(const std::string& fileName);

/// Writes the buffers of every file system that holds one of the files' destinations to the disk, each
/// file system once (asked once per folder). A file system that refuses is flushed file by file; the
/// first file that fails then is the error, after every file was tried.
platform::Result<void> FlushDestinationFileSystems(const std::vector<TFileListRecord>& files);

} // namespace tolva
