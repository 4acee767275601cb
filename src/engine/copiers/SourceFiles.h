#pragma once

// The source side of a copy: opening a source for reading and measuring it. Neither throws: an open
// that fails returns its error as a platform::Result.

#include <cstdint>
#include <string>

#include "platform/RawFile.h"
#include "platform/Result.h"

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

/// The size of a file by name, 0 when there is none.
int64_t GetFileSize64(const std::string& fileName);

} // namespace tolva
