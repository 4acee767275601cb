#pragma once

// The platform's ordinary copy of one file: the bytes, the permission bits and the last-write time,
// as the system's own file copy gives them. Used where copying needs no planning of its own: the
// small files of a copy task and the copy of images when the copy engine is off.

#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

/// Called after each piece with the bytes of this file copied so far; returning false stops the copy.
using CopyProgress = std::function<bool(int64_t copied)>;

/// Copies source to dest, replacing a file already there; the folder of dest must exist. The kernel
/// moves the bytes where it can (copy_file_range), plain reads and writes are the fallback. The copy gets
/// the source's permission bits and last-write time.
/// A copy that fails or is stopped through progress removes what it wrote of dest, so that no
/// half-written file is left under the name; a stop is reported as ECANCELED.
SysResult CopyFileKeepingTime(const std::string& source, const std::string& dest,
                              const CopyProgress& progress = {});

} // namespace platform
