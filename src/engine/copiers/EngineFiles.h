#pragma once

// The engine's core unit: the task records, the file and memory routines that the workers use, the
// system facts that planning asks for, and (through TolvaFormat.h) the texts for counts, sizes and times.
// None of them throws: a routine that can fail returns a platform::Result.

#include <cstdint>
#include <string>

#include "engine/tasks/CopyTask.h"
#include "engine/tasks/Validation.h"
#include "engine/progress/ProgressTexts.h"
#include "engine/settings/EngineSettings.h"
#include "platform/RawFile.h"

namespace platform {
class TTempFile;
}

namespace tolva {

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

/// Creates a destination for writing, replacing an existing file, after creating its folder with every
/// missing parent. With preSize > 0 the file has that length at once (its blocks reserved) and the
/// pointer stays at 0. A failure is that of the folder creation or of the file's.
platform::Result<FileHandle> CreateDestFile(const std::string& fileName, uint32_t flags, int64_t preSize);

/// Completes a destination whose last piece has been written: gives it the source's last-write time,
/// cuts the sector padding off when the pointer stands past size, and closes it. Ignores every failure.
bool FinishFile(FileHandle h, const std::string& fileName, FileTime lastWrite, int64_t size);

/// Creates the temporary file that a destination is written into, beside fileName (its folder made
/// first with every missing parent), past the system cache as CreateDestFile would, and pre-sized
/// as CreateDestFile does. Our temporary files in that folder that no running copy holds are removed
/// first when cleanFolder is set.
platform::Result<void> CreateDestTemp(const std::string& fileName, uint32_t flags, int64_t preSize,
                                      bool cleanFolder, platform::TTempFile& temp);

/// Completes a destination written into temp: cuts the sector padding off, gives it the source's
/// last-write time and the mode of the file it replaces (or a new file's), flushes it (and after the
/// rename its folder entry) to the disk when flush is set, and renames it over fileName. On a failure
/// temp is left for the caller to discard.
platform::Result<void> CommitDestTemp(platform::TTempFile& temp, const std::string& fileName,
                                      FileTime lastWrite, int64_t size, bool flush);

/// Writes the system's buffers of a file to the disk; a file that cannot be opened is left alone.
void FlushFile(const std::string& fileName);

/// The size of a file by name, 0 when there is none.
int64_t GetFileSize64(const std::string& fileName);

/// Obtains size bytes of page-aligned memory straight from the system. ctMemAllocNoCache asks for
/// uncached memory where the system has it. The error's text is "Could not reserve or commit memory"
/// when the system refuses, or "Pointer not assigned" when there is nothing to allocate (a size of 0
/// or less).
platform::Result<void*> AllocBlock(int32_t size);

/// Returns a piece from AllocBlock, whole, with the size it was asked for. nullptr is ignored.
void FreeBlock(void* p, int32_t size);

// System facts for planning.

/// Bytes available to this user on the drive of path; 0 when the query fails.
int64_t GetFreeSpace(const std::string& path);
/// Total and available physical memory and the page size; false when the query fails.
bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize);
/// The cluster size of the volume of path; 0 when the query fails.
int32_t GetClusterSize(const std::string& path);
/// 0 = cannot tell, 1 = one physical disk, 2 = different disks.
int SameDevice(const std::string& driveA, const std::string& driveB);
/// Whether path lies on a network share.
bool IsNetworkPath(const std::string& path);

} // namespace tolva
