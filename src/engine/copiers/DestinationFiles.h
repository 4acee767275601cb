#pragma once

// The destination side of a copy: each destination is written into a temporary file beside it and
// renamed over it when complete, so that a copy that stops never leaves a half-written file under the
// destination's name. None of them throws: a routine that can fail returns a platform::Result.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/RawFile.h"
#include "platform/Result.h"

namespace platform {
class TTempFile;
}

namespace tolva {

struct TFileListRecord;

/// Creates the temporary file that a destination is written into, beside fileName (its folder made
/// first with every missing parent), past the system cache when flags ask for it, and with preSize > 0
/// at that length at once (its blocks reserved, the pointer at 0). cleanFolder is set for the first
/// file a copy writes into a folder: the folder is then made when missing, and our temporary files in
/// it that no running copy holds are removed; the files after it find the folder ready.
platform::Result<void> CreateDestTemp(const std::string& fileName, uint32_t flags, int64_t preSize,
                                      bool cleanFolder, platform::TTempFile& temp);

/// Completes a destination written into temp: cuts the sector padding off, gives it the source's
/// last-write time and the mode of the file it replaces (or a new file's), flushes it (and after the
/// rename its folder entry) to the disk when flush is set, and renames it over fileName. exactLength
/// says that the writer wrote size bytes and no more into a file that was not sized ahead: the file's
/// length is then not asked for. On a failure temp is left for the caller to discard.
platform::Result<void> CommitDestTemp(platform::TTempFile& temp, const std::string& fileName,
                                      platform::FileTime lastWrite, int64_t size, bool flush,
                                      bool exactLength = false);

/// Writes the system's buffers of a file to the disk; a file that cannot be opened is left alone.
void FlushFile(const std::string& fileName);

/// Writes the buffers of every file system that holds one of the files' destinations to the disk, each
/// file system once (asked once per folder). A file system that refuses is flushed file by file; the
/// first file that fails then is the error, after every file was tried.
platform::Result<void> FlushDestinationFileSystems(const std::vector<TFileListRecord>& files);

} // namespace tolva
