#pragma once

// The system's ordinary file copy, as the small-files copier uses it: cached, one call per file.

#include <string>

namespace platform {

/// Copies the regular file from to the path to, replacing a file that is there, and gives the copy
/// the source's permission bits and last-write time. The copy is made under a temporary name in the
/// destination's folder and renamed over the destination only when complete, so a failed copy (a
/// full disk, an unreadable source) leaves an existing destination as it was and no partial file.
/// On failure the error number is in LastSystemError().
bool CopyFileReplacing(const std::string& from, const std::string& to);

} // namespace platform
