#pragma once

// Writing a whole file system's buffers to its disk at once.

#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace platform {

/// An id of the file system that holds path (its device), or 0 when path cannot be examined.
uint64_t FileSystemIdOf(const std::string& path);

/// Writes the buffers of every file on the file system that holds path to the disk, in one go.
/// Fails when path cannot be opened or the system refuses.
Result<void> FlushFileSystemOf(const std::string& path);

} // namespace platform
