#pragma once

// Small helpers shared by the POSIX platform files. Private to them.

#include "platform/Files.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::detail {

/// The umask as it was when first asked (read once per process), read without changing it where the
/// system allows that.
mode_t CurrentUmask();

/// Flushes a folder's entries to disk, so that a rename or a new name in it survives a power loss.
/// A failure is not reported: the data itself is already safe when this is called.
void SyncFolder(const std::string& dir);

/// Appends what is left of the file open at fd to bytes; the error names path.
Result<void> ReadToEnd(int fd, std::string& bytes, const std::string& path);

/// What a file was, from what stat said of it.
TFileStamp StampOf(const struct stat& st);

} // namespace platform::detail
